/*
 * Finds the day files of the operation log and turns a chosen one into a table model. A day from
 * list goes to openDay, which points the connection at its file, and model then reads the table
 * through that connection.
 */
#include "settings/recorddays.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlTableModel>
#include <algorithm>

#include "core/main.h"
#include "monitor/recordlog.h"

namespace RecordDays {

QStringList list(const QString& today, const QString& dayDir)
{
    QStringList days{today};
    QStringList entries =
        QDir(dayDir).entryList({QStringLiteral("*.db")}, QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    std::reverse(entries.begin(), entries.end());
    for (QString& e : entries)
        days << e.remove(QStringLiteral(".db"));
    return days;
}

bool openDay(QSqlDatabase& db, const QString& dayDir, const QString& day)
{
    db.close();
    const QString file = QStringLiteral("%1//%2.db").arg(QDir(dayDir).absolutePath(), day);
    // SQLite creates a missing file when it opens it, so the file has to be tested first.
    if (!QFileInfo(file).isFile())
        return false;
    db.setDatabaseName(file);
    if (!db.open())
        return false;
    RecordLog::upgradeTable(db);
    return true;
}

std::unique_ptr<QSqlTableModel> model(const QSqlDatabase& db, QObject* parent)
{
    auto m = std::make_unique<QSqlTableModel>(parent, db);
    m->setEditStrategy(QSqlTableModel::OnManualSubmit);
    m->setTable(QStringLiteral("RECORD"));
    // The order is set before select, which builds its query from it; the headers come after
    // setTable, which clears the model.
    m->setSort(0, Qt::DescendingOrder);
    m->select();
    m->setHeaderData(0, Qt::Horizontal, gaLanStr[288][gLan], Qt::EditRole);
    m->setHeaderData(1, Qt::Horizontal, gaLanStr[289][gLan], Qt::EditRole);
    m->setHeaderData(2, Qt::Horizontal, gaLanStr[290][gLan], Qt::EditRole);
    m->setHeaderData(4, Qt::Horizontal, QCoreApplication::translate("WizardParaWidget", "用户名"), Qt::EditRole);
    return m;
}

} // namespace RecordDays

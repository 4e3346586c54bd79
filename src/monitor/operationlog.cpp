// The main window's operation log: MoJuWizard::InsertRecord and FLushAll.
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "core/parametermanager.h"
#include "monitor/mojuwizard.h"
#include "platform/clock.h"

namespace {

const QString kRecordConnection = QStringLiteral("dbRecord");
const QString kRecordFile = QStringLiteral("RECORD.db");

// The operation-log connection, opened on the existing file only (a
// missing RECORD.db is not created empty here).
QSqlDatabase recordDatabase()
{
    QSqlDatabase db = QSqlDatabase::contains(kRecordConnection)
                          ? QSqlDatabase::database(kRecordConnection, false)
                          : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kRecordConnection);
    if (!db.isOpen() && QFileInfo::exists(kRecordFile)) {
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
        db.setDatabaseName(QStringLiteral("file:") + kRecordFile + QStringLiteral("?mode=rw"));
        db.open();
    }
    return db;
}

} // namespace

void MoJuWizard::InsertRecord(QString remark, QString type)
{
    QSqlDatabase db = recordDatabase();
    if (!db.isOpen()) {
        qWarning("operation log cannot be opened: %s", qPrintable(remark));
        return;
    }
    QSqlQuery q(db);
    q.prepare(QStringLiteral("insert into RECORD (recordtime, recordpassword, remarks, recordtype, accountName) "
                             "values (?, ?, ?, ?, ?)"));
    q.addBindValue(Clock::currentDateTime().toString(QStringLiteral("hh.mm.ss")));
    q.addBindValue(QString());
    q.addBindValue(remark);
    q.addBindValue(type);
    q.addBindValue(QString());
    if (!q.exec())
        qWarning("operation log: %s", qPrintable(q.lastError().text()));
}

void MoJuWizard::FLushAll()
{
    if (ParameterManager::instance)
        ParameterManager::instance->releaseDB();
    if (QSqlDatabase::contains(kRecordConnection))
        QSqlDatabase::database(kRecordConnection, false).close();
    Clock::sleepMs(500);
}

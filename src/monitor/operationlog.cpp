// The main window's operation log: MoJuWizard::InsertRecord and FLushAll.
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "core/miscfunc.h"
#include "core/parametermanager.h"
#include "monitor/mojuwizard.h"
#include "platform/clock.h"
#include "stats/resstatisticsparam.h"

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

// At construction: the log connection on the existing RECORD.db, its table
// upgraded with the columns of later versions. A failure to open is not
// reported here; every write tries again.
void MoJuWizard::openRecordLog()
{
    QSqlDatabase db = recordDatabase();
    if (!db.isOpen())
        return;
    addColumnIfNotExists(db, QStringLiteral("RECORD"), QStringLiteral("recordtype"), QStringLiteral("TEXT"));
    addColumnIfNotExists(db, QStringLiteral("RECORD"), QStringLiteral("accountName"), QStringLiteral("TEXT"));
}

// When the window goes: the log connection is closed and dropped, so a
// later window opens the log of its own working directory.
void MoJuWizard::closeRecordLog()
{
    if (!QSqlDatabase::contains(kRecordConnection))
        return;
    QSqlDatabase::database(kRecordConnection, false).close();
    QSqlDatabase::removeDatabase(kRecordConnection);
}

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
    ResStatisticsParam::flushInstance(); // the production counts of the last minute first

    if (ParameterManager::instance)
        ParameterManager::instance->releaseDB();
    if (QSqlDatabase::contains(kRecordConnection))
        QSqlDatabase::database(kRecordConnection, false).close();
    Clock::sleepMs(500);
}

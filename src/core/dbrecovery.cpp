#include "core/dbrecovery.h"

#include <QFileInfo>
#include <QSqlError>

#include "platform/commandrunner.h"

namespace DbRecovery {

bool openExisting(QSqlDatabase& db, QSqlQuery& query, const QString& connection, const QString& file)
{
    query = QSqlQuery();
    if (db.isValid())
        db.close();
    db = QSqlDatabase::contains(connection) ? QSqlDatabase::database(connection, false)
                                            : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    // Open the existing file only: opening a missing one would create it
    // empty and what it held would be lost without a word.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
    db.setDatabaseName(QStringLiteral("file:") + file + QStringLiteral("?mode=rw"));
    if (!QFileInfo::exists(file) || !db.open()) {
        qWarning("%s cannot be opened: %s", qPrintable(file), qPrintable(db.lastError().text()));
        query = QSqlQuery(db);
        return false;
    }
    query = QSqlQuery(db);
    // A file that is not a database opens but fails its first statement.
    if (!query.exec(QStringLiteral("select count(*) from sqlite_master"))) {
        qWarning("%s cannot be read: %s", qPrintable(file), qPrintable(query.lastError().text()));
        db.close();
        query = QSqlQuery(db);
        return false;
    }
    query = QSqlQuery(db);
    return true;
}

void restoreFromSpareAndRestart(const QString& spareFolder, const QString& file)
{
    CommandRunner& runner = CommandRunner::instance();
    runner.system(QStringLiteral("cp -f %1/%2 ./").arg(spareFolder, file));
    runner.system(QStringLiteral("sync"));
    runner.system(QStringLiteral("reboot"));
}

} // namespace DbRecovery

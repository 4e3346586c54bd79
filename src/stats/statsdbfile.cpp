#include "stats/statsdbfile.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

StatsDbFile::StatsDbFile(const QString& connection, const QString& path, bool readOnly) : mConnection(connection)
{
    if (QSqlDatabase::contains(connection))
        QSqlDatabase::removeDatabase(connection);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    if (!QFileInfo(path).isFile()) {
        mError = QStringLiteral("missing");
        return;
    }
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
    db.setDatabaseName(QStringLiteral("file:") + QFileInfo(path).absoluteFilePath() +
                       (readOnly ? QStringLiteral("?mode=ro") : QStringLiteral("?mode=rw")));
    if (!db.open()) {
        mError = db.lastError().text();
        return;
    }
    // A file that is no database opens but fails its first statement.
    QSqlQuery probe(db);
    if (!probe.exec(QStringLiteral("select count(*) from sqlite_master"))) {
        mError = probe.lastError().text();
        probe = QSqlQuery();
        db.close();
        return;
    }
    mOpen = true;
}

StatsDbFile::~StatsDbFile()
{
    {
        QSqlDatabase db = QSqlDatabase::database(mConnection, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(mConnection);
}

QSqlDatabase StatsDbFile::database() const
{
    return QSqlDatabase::database(mConnection, false);
}

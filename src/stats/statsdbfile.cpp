#include "stats/statsdbfile.h"

#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include "core/dbrecovery.h"

StatsDbFile::StatsDbFile(const QString& connection, const QString& path, bool readOnly) : mConnection(connection)
{
    if (QSqlDatabase::contains(connection))
        QSqlDatabase::removeDatabase(connection);
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    if (!QFileInfo(path).isFile()) {
        mError = QStringLiteral("missing");
        return;
    }
    // A busy file answers at once; the first statement waits, through the clock seam.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=0"));
    db.setDatabaseName(QStringLiteral("file:") + QFileInfo(path).absoluteFilePath() +
                       (readOnly ? QStringLiteral("?mode=ro") : QStringLiteral("?mode=rw")));
    if (!db.open()) {
        mError = db.lastError().text();
        return;
    }
    // A file that is no database opens but fails its first statement.
    QSqlQuery probe(db);
    if (!DbRecovery::firstRead(probe, &mBusy)) {
        mError = probe.lastError().text();
        mReadOnly = !mBusy && DbRecovery::isReadOnlyError(probe.lastError());
        probe = QSqlQuery();
        db.close();
        return;
    }
    // The statements of the operation wait for a busy file as the driver does by default.
    probe.exec(QStringLiteral("PRAGMA busy_timeout = 5000"));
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

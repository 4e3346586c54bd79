#pragma once
// The installation's SQLite files that must never be created empty: they
// are opened on the existing file only, and a file that is missing or
// cannot be read is restored from its spare copy, after which the machine
// restarts.

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>

namespace DbRecovery {

// Opens `db` (added as `connection` when the process has no such
// connection yet) on the existing file `file`, never creating it, and checks
// that it is a readable database. On success `query` is a fresh query on it;
// otherwise the connection is closed, a warning names the file and the
// result is false.
bool openExisting(QSqlDatabase& db, QSqlQuery& query, const QString& connection, const QString& file);

// "cp -f <spareFolder>/<file> ./", "sync" and "reboot" through the command
// runner (recorded, not run, off the panel). The caller warns the user first.
void restoreFromSpareAndRestart(const QString& spareFolder, const QString& file);

} // namespace DbRecovery

#pragma once
// The installation's SQLite files that must never be created empty: they
// are opened on the existing file only, and a file that is missing or
// cannot be read is restored from its spare copy, after which the machine
// restarts; a restore that does not go through restarts nothing.

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QString>
#include <QStringList>

namespace DbRecovery {

// How long a file that another connection holds is asked again at its
// opening, and how often (through the clock seam).
constexpr int kBusyWaitMs = 5000;
constexpr int kBusyStepMs = 100;

// Opens `db` (added as `connection` when the process has no such
// connection yet) on the existing file `file`, never creating it, and checks
// that it is a readable database holding at least one of `tables` (when
// any are named: SQLite takes an empty file for an empty database, which is
// a damaged file here, not an older layout); while another connection holds
// the file it is asked again for up to `busyWaitMs`. It is opened for
// writing, so that SQLite rolls back a write that a kill or a power loss
// cut short (a hot journal beside it). On success `query` is a fresh query
// on it; otherwise the connection is closed, a warning names the file and
// the result is false (problem() then tells why, leftAsItIs() whether the
// file is no damaged one).
bool openExisting(QSqlDatabase& db, QSqlQuery& query, const QString& connection, const QString& file,
                  const QStringList& tables = {}, int busyWaitMs = kBusyWaitMs);

// Why `file` could not be used: "missing" for a file that is not there,
// else the reason of the last failed openExisting on it.
QString problem(const QString& file);
// Whether the last openExisting of `file` failed only because another
// connection still held it after the wait.
bool busy(const QString& file);
// Whether the last openExisting of `file` failed only because its disk is
// read-only while a write cut short waits beside it to be rolled back
// (SQLite cannot do that without writing).
bool readOnly(const QString& file);
// busy() or readOnly(): the file is no damaged one and is left as it is.
bool leftAsItIs(const QString& file);
// Notes that a statement on `file`, opened by openExisting, failed with
// `error` (`reason` says what was read): a busy or read-only file as
// openExisting notes one, anything else as damage.
void noteFailedRead(const QString& file, const QString& reason, const QSqlError& error);
// Whether a statement failed only because another connection holds the
// file (SQLITE_BUSY, SQLITE_LOCKED, with their extended codes).
bool isBusyError(const QSqlError& error);
// Whether a statement failed because the file cannot be written
// (SQLITE_READONLY and its extended codes: a read-only disk, or a hot
// journal that only a writer could roll back).
bool isReadOnlyError(const QSqlError& error);
// The first statement on a fresh connection (opened with a busy timeout of
// 0): a file that is no database opens but fails it. While another
// connection holds the file it is asked again for up to `busyWaitMs`
// (clock seam); `busy` tells whether it failed only for that. `file`, when
// given, is named in the log as the wait begins.
bool firstRead(QSqlQuery& query, bool* busy, const QString& file = QString(), int busyWaitMs = kBusyWaitMs);

// Says why the start waits before a recovery box is shown: one line on
// standard error (the log may not be open yet) and one in the log, naming
// the file, its problem and the text of the box.
void reportDamaged(const QString& file, const QString& boxText);

// Replaces `target` by a copy of `spare`: the copy goes to a temporary file
// beside the target, is synced and renamed over it, so the target is
// either the old file or the whole spare, never a part. Journal files left
// beside the old target ("-journal", "-wal", "-shm") go first, so SQLite
// cannot roll them into the restored copy. Done for real on every
// installation; the result is logged. False (and `error` set) when the
// spare cannot be read or the copy cannot be written.
bool restoreFile(const QString& spare, const QString& target, QString* error = nullptr);
// Removes the journal files SQLite keeps beside `file` ("-journal", "-wal",
// "-shm"), before another file takes its place, so that none is rolled
// into the new one.
void removeJournals(const QString& file);
// The same without a word in the log, for a caller that tries again and
// tells a lasting failure once.
bool copyFile(const QString& spare, const QString& target, QString* error);

// Whether `file` opens (read only, as it is) as a database holding at
// least one of `tables` (any, when none are named); else `error` tells why.
bool isUsable(const QString& file, const QStringList& tables, QString* error);

// At a start: removes the super-journals ("<file>.db-mj" and nine hex
// digits) that a kill inside a transaction over two files left in the
// folders `folders`. One that a journal beside still names is kept: SQLite
// rolls that journal back by it and removes it then. Returns how many went.
int removeSuperJournals(const QStringList& folders);

// "sync" and "reboot" through the command runner (recorded, not run, off
// the panel).
void syncAndRestart();

// restoreFile, then syncAndRestart. The caller warns the user first. A
// spare that is no usable database (isUsable with `tables`) is not copied.
// A restore that did not go through restarts nothing, since the restart
// would find the same: the failure is logged and the user told which file
// could not be restored and why (a user warning), and the caller goes on
// without the file. Returns the result of the restore.
bool restoreFromSpareAndRestart(const QString& spare, const QString& target, const QStringList& tables = {});

// The user warning of a restore that did not go through.
QString notRestoredText(const QString& target, const QString& why);

} // namespace DbRecovery

/*
 * Opens SQLite files without creating them, sorts each failure into damage, busy or read-only, and
 * replaces a damaged file by its spare copy. openExisting and noteFailedRead record the outcome
 * under a mutex, keyed by file; problem, busy, readOnly and leftAsItIs read it back, so they are
 * asked after a failed open. A restore runs from isUsable on the spare through copyFile, which
 * swaps the file in as a whole, to the restart, and a failure at any step ends it before the
 * restart. removeSuperJournals works apart from this, on the leftovers of transactions over
 * several files.
 */
#include "core/dbrecovery.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QSqlError>
#include <QVariant>
#include <algorithm>
#include <cstdio>

#include "core/logmanager.h"
#include "core/filecopy.h"
#include "core/savefile.h"
#include "core/userwarning.h"
#include "platform/clock.h"
#include "platform/commandrunner.h"

namespace DbRecovery {

namespace {

// Guards the three containers below. Their keys are the path strings as passed in, so the same
// file spelled another way is another entry.
QMutex gProblemMutex;
QHash<QString, QString> gProblems; // file -> reason of its last failed open
QSet<QString> gBusy;               // files whose last open failed on another connection's lock
QSet<QString> gReadOnly;           // files whose last open failed on a read-only disk

// Only Damage speaks for a restore; the other two mark a file that leftAsItIs tells the caller to
// keep.
enum class Failure
{
    Damage,
    Busy,
    ReadOnly
};

void noteProblem(const QString& file, const QString& reason, Failure failure = Failure::Damage)
{
    QMutexLocker lock(&gProblemMutex);
    gProblems.insert(file, reason);
    // Both sets are cleared before one is filled, so a file is in at most one of them and a note
    // of damage takes it out of both.
    gBusy.remove(file);
    gReadOnly.remove(file);
    if (failure == Failure::Busy)
        gBusy.insert(file);
    else if (failure == Failure::ReadOnly)
        gReadOnly.insert(file);
}

// SQLite's primary result code of a failed statement; the driver reports
// the extended one (SQLITE_BUSY_RECOVERY for SQLITE_BUSY, ...).
int primaryCode(const QSqlError& error)
{
    // The low byte of an extended code is the primary one: SQLITE_BUSY_RECOVERY is 261 (0x105),
    // and 261 & 0xFF gives 5. An error without a numeric code gives -1, which matches neither busy
    // nor read-only.
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? code & 0xFF : -1;
}

// Whether the database has a table of one of these names.
bool holdsAny(QSqlQuery& query, const QStringList& tables)
{
    // Prepared once and run again with each name, up to the first table found. The name is bound,
    // so it needs no quoting.
    query.prepare(QStringLiteral("select count(*) from sqlite_master where type = 'table' and name = ?"));
    for (const QString& table : tables) {
        query.bindValue(0, table);
        if (query.exec() && query.next() && query.value(0).toInt() > 0)
            return true;
    }
    return false;
}

} // namespace

bool isBusyError(const QSqlError& error)
{
    const int code = primaryCode(error);
    return code == 5 || code == 6; // SQLITE_BUSY, SQLITE_LOCKED
}

bool isReadOnlyError(const QSqlError& error)
{
    return primaryCode(error) == 8; // SQLITE_READONLY
}

bool firstRead(QSqlQuery& query, bool* busy, const QString& file, int busyWaitMs)
{
    // Counts the sleeps, not the time the statements take. With 5000 ms and steps of 100 ms the
    // statement runs up to 51 times with 50 sleeps between; with a wait of 0 it runs once. An
    // error other than busy ends the loop at once, and the query keeps that error for the caller.
    for (int waited = 0;; waited += kBusyStepMs) {
        if (query.exec(QStringLiteral("select count(*) from sqlite_master"))) {
            *busy = false;
            return true;
        }
        *busy = isBusyError(query.lastError());
        if (!*busy || waited >= busyWaitMs)
            return false;
        // Only the first round logs, so a long wait leaves one line and not one for each step.
        if (waited == 0 && !file.isEmpty())
            qWarning("%s is busy: asked again for up to %d s", qPrintable(file), busyWaitMs / 1000);
        Clock::sleepMs(kBusyStepMs);
    }
}

// Goes from the existence check through the open and the first read to the table check; each step
// that fails notes its reason before it returns. On every return the query belongs to this
// connection, closed or open, so a query the caller held before is gone.
bool openExisting(QSqlDatabase& db, QSqlQuery& query, const QString& connection, const QString& file,
                  const QStringList& tables, int busyWaitMs)
{
    // Lets go of the old statement before its connection is closed, since a live query still uses
    // the connection.
    query = QSqlQuery();
    if (db.isValid())
        db.close();
    // Adding a name that is already registered would replace that connection, so an existing one
    // is taken again. The false keeps it from being opened here, before its options and file name
    // are set.
    db = QSqlDatabase::contains(connection) ? QSqlDatabase::database(connection, false)
                                            : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    // Open the existing file only: opening a missing one would create it
    // empty and what it held would be lost without a word.
    // A busy file answers at once; firstRead waits, through the clock seam.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=0"));
    db.setDatabaseName(QStringLiteral("file:") + file + QStringLiteral("?mode=rw"));
    if (!QFileInfo::exists(file) || !db.open()) {
        const QString reason = QFileInfo::exists(file) ? QStringLiteral("cannot be opened: ") + db.lastError().text()
                                                       : QStringLiteral("missing");
        noteProblem(file, reason);
        qWarning("%s %s", qPrintable(file), qPrintable(reason));
        query = QSqlQuery(db);
        return false;
    }
    query = QSqlQuery(db);
    // A file that is not a database opens but fails its first statement,
    // which also rolls back a hot journal beside it.
    bool busy = false;
    if (!firstRead(query, &busy, file, busyWaitMs)) {
        // On a read-only disk SQLite opens the file for reading only and
        // cannot roll a hot journal back: the file is not damaged, and a
        // restore could not write either.
        const bool readOnly = !busy && isReadOnlyError(query.lastError());
        // The error text is taken here because closing the connection and replacing the query
        // below would lose it.
        const QString reason = (busy       ? QStringLiteral("busy (held by another connection): ")
                                : readOnly ? QStringLiteral("cannot be read on a read-only disk (a write cut short "
                                                            "cannot be rolled back): ")
                                           : QStringLiteral("cannot be read: ")) +
                               query.lastError().text();
        noteProblem(file, reason, busy ? Failure::Busy : readOnly ? Failure::ReadOnly : Failure::Damage);
        qWarning("%s %s", qPrintable(file), qPrintable(reason));
        db.close();
        query = QSqlQuery(db);
        return false;
    }
    if (!tables.isEmpty() && !holdsAny(query, tables)) {
        const QString reason = QStringLiteral("holds none of its tables (%1)").arg(tables.join(QStringLiteral(", ")));
        noteProblem(file, reason);
        qWarning("%s %s", qPrintable(file), qPrintable(reason));
        db.close();
        query = QSqlQuery(db);
        return false;
    }
    // The statements of the run wait for a busy file as the driver does by default.
    query.exec(QStringLiteral("PRAGMA busy_timeout = 5000"));
    query = QSqlQuery(db);
    {
        // A good open takes back an earlier busy or read-only mark, so leftAsItIs does not answer
        // for a state that has passed. The reason text in gProblems stays, as that of the last
        // failed open.
        QMutexLocker lock(&gProblemMutex);
        gBusy.remove(file);
        gReadOnly.remove(file);
    }
    return true;
}

// For a statement that fails after openExisting succeeded: the later failure is then judged by the
// same three kinds, and problem and leftAsItIs answer for it too.
void noteFailedRead(const QString& file, const QString& reason, const QSqlError& error)
{
    const Failure failure = isBusyError(error)       ? Failure::Busy
                            : isReadOnlyError(error) ? Failure::ReadOnly
                                                     : Failure::Damage;
    noteProblem(file, reason, failure);
    qWarning("%s %s", qPrintable(file), qPrintable(reason));
}

QString problem(const QString& file)
{
    // The disk is asked first, so a file that vanished after its failure was noted is reported as
    // missing. The fallback text below covers a file for which no failure was noted.
    if (!QFileInfo::exists(file))
        return QStringLiteral("missing");
    QMutexLocker lock(&gProblemMutex);
    return gProblems.value(file, QStringLiteral("holds no usable data"));
}

bool busy(const QString& file)
{
    QMutexLocker lock(&gProblemMutex);
    return gBusy.contains(file);
}

bool readOnly(const QString& file)
{
    QMutexLocker lock(&gProblemMutex);
    return gReadOnly.contains(file);
}

bool leftAsItIs(const QString& file)
{
    // Each call takes and releases the mutex itself. It is not recursive, so holding it around
    // both calls would deadlock.
    return busy(file) || readOnly(file);
}

void reportDamaged(const QString& file, const QString& boxText)
{
    QString oneLine = boxText;
    // Keeps the message on one line: "A\r\nB" becomes "A B", and simplified() below folds the runs
    // of spaces that empty lines leave.
    oneLine.replace(QLatin1String("\r"), QString()).replace(QLatin1Char('\n'), QLatin1Char(' '));
    // The arg() with three strings fills all places in one pass, so a "%1" inside the file name or
    // the box text stays plain text.
    const QString line = QStringLiteral("%1 %2; it is restored from its spare copy and the machine restarts once the "
                                        "warning on the screen is confirmed (\"%3\")")
                             .arg(file, problem(file), oneLine.simplified());
    std::fprintf(stderr, "MoldMonitor: %s\n", line.toLocal8Bit().constData());
    std::fflush(stderr);
    // Before the log is open a message would only reach standard error a
    // second time.
    if (LogManager::__instance)
        qWarning("%s", qPrintable(line));
}

// An empty reason stands for success throughout, and each step runs only while it is still empty.
// QSaveFile writes beside the target, which keeps its old content until the commit.
bool copyFile(const QString& spare, const QString& target, QString* error)
{
    QString why;
    QFile in(spare);
    QSaveFile out(target);
    if (!in.open(QIODevice::ReadOnly)) {
        why = QStringLiteral("%1: %2").arg(spare, in.errorString());
    } else if (!out.open(QIODevice::WriteOnly)) {
        why = QStringLiteral("%1: %2").arg(target, out.errorString());
    } else {
        const CopyResult copy = copyRest(in, out);
        if (copy == CopyResult::ReadFailed)
            why = QStringLiteral("%1: %2").arg(spare, in.errorString());
        else if (copy == CopyResult::WriteFailed)
            why = QStringLiteral("%1: %2").arg(target, out.errorString());
        // Every byte on the disk before the old file's journals go.
        if (why.isEmpty() && !out.flush())
            why = QStringLiteral("%1: the disk took only part of the copy (full?)").arg(target);
        // The journals go only once the whole copy is written, so a failed copy leaves the old
        // file with its journals. They go before the rename because a new file beside an old
        // journal could have that journal rolled into it.
        if (why.isEmpty()) {
            removeJournals(target);
            QString failed;
            if (!commitWhole(out, &failed))
                why = QStringLiteral("%1: %2").arg(target, failed);
        } else {
            out.cancelWriting();
        }
    }
    // Success sets the caller's text to empty, whereas restoreFile and isUsable leave it untouched
    // then.
    if (error)
        *error = why;
    return why.isEmpty();
}

void removeJournals(const QString& file)
{
    // The result of the remove is ignored, since a suffix with no file beside it is the usual
    // case.
    for (const char* suffix : {"-journal", "-wal", "-shm"})
        QFile::remove(file + QLatin1String(suffix));
}

bool restoreFile(const QString& spare, const QString& target, QString* error)
{
    QString why;
    if (!copyFile(spare, target, &why)) {
        qWarning("restore of %s from %s failed: %s", qPrintable(target), qPrintable(spare), qPrintable(why));
        if (error)
            *error = why;
        return false;
    }
    qInfo("%s restored from %s", qPrintable(target), qPrintable(spare));
    return true;
}

bool isUsable(const QString& file, const QStringList& tables, QString* error)
{
    // Each call gets its own connection name, so calls that overlap, even on different threads, do
    // not share or replace a connection.
    static QAtomicInt serial;
    const QString connection = QStringLiteral("dbrecovery-check-%1").arg(serial.fetchAndAddRelaxed(1));
    QString why;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
        // Read-only mode keeps the check from changing or creating the file. The path is made
        // absolute so that the URI does not depend on the working directory.
        db.setDatabaseName(QStringLiteral("file:") + QFileInfo(file).absoluteFilePath() + QStringLiteral("?mode=ro"));
        if (!QFileInfo(file).isFile()) {
            why = QStringLiteral("missing");
        } else if (!db.open()) {
            why = QStringLiteral("cannot be opened: ") + db.lastError().text();
        } else {
            QSqlQuery query(db);
            if (!query.exec(QStringLiteral("select count(*) from sqlite_master")))
                why = QStringLiteral("cannot be read: ") + query.lastError().text();
            else if (!tables.isEmpty() && !holdsAny(query, tables))
                why = QStringLiteral("holds none of its tables (%1)").arg(tables.join(QStringLiteral(", ")));
            query = QSqlQuery();
            db.close();
        }
    }
    // Stands after the block because the database and query objects must be destroyed before their
    // connection is removed; Qt warns that it is still in use otherwise.
    QSqlDatabase::removeDatabase(connection);
    if (error && !why.isEmpty())
        *error = QStringLiteral("%1 %2").arg(file, why);
    return why.isEmpty();
}

QString notRestoredText(const QString& target, const QString& why)
{
    // Tells the user that the machine does not restart and the program goes on, which is what
    // restoreFromSpareAndRestart does after showing it.
    return QCoreApplication::translate("DbRecovery",
                                       "%1 无法恢复：%2\n机器不重启，程序继续运行。\n请腾出磁盘空间或联系供应商。")
        .arg(target, why);
}

namespace {

// The super-journal a rollback journal names at its end (SQLite's layout:
// the name, its length and checksum as 4-byte big-endian numbers, then 8
// magic bytes); empty when it names none.
QString superJournalOf(const QString& journal)
{
    static const QByteArray kMagic("\xd9\xd5\x05\xf9\x20\xa1\x63\xd7", 8);
    QFile f(journal);
    if (!f.open(QIODevice::ReadOnly) || f.size() < 16 || !f.seek(f.size() - 16))
        return QString();
    const QByteArray tail = f.read(16);
    if (tail.size() != 16 || tail.right(8) != kMagic)
        return QString();
    const auto* b = reinterpret_cast<const uchar*>(tail.constData());
    // The bytes 00 00 00 1E give a length of 30; in a journal of 600 bytes the name then starts at
    // 600 - 16 - 30 = 554. A length of zero, or one reaching before the start of the file, counts
    // as no name.
    const qint64 length = qint64(b[0]) << 24 | qint64(b[1]) << 16 | qint64(b[2]) << 8 | qint64(b[3]);
    if (length <= 0 || length > f.size() - 16 || !f.seek(f.size() - 16 - length))
        return QString();
    return QFile::decodeName(f.read(length).constData());
}

} // namespace

int removeSuperJournals(const QStringList& folders)
{
    // The listing below matches more loosely: "a.db-mj12" passes its wildcard but not this
    // pattern, which wants exactly nine hex digits at the end, as in "a.db-mj1A2B3C4D5".
    static const QRegularExpression kName(QStringLiteral("\\.db-mj[0-9A-Fa-f]{9}$"));
    int removed = 0;
    for (const QString& folder : folders) {
        const QDir dir(folder);
        for (const QString& entry : dir.entryList({QStringLiteral("*.db-mj*")}, QDir::Files | QDir::Hidden)) {
            if (!kName.match(entry).hasMatch())
                continue;
            const QString path = dir.filePath(entry);
            QFile super(path);
            // One that cannot be read is kept, since it cannot be told whether a journal still
            // needs it.
            if (!super.open(QIODevice::ReadOnly))
                continue;
            // The journals of the transaction, each name ended by a zero byte.
            const QList<QByteArray> journals = super.readAll().split('\0');
            super.close();
            // A journal counts only if it exists and its own end names this super-journal,
            // compared by file name without the folder. The zero byte after the last name makes
            // split() yield an empty entry, which is skipped.
            const bool named = std::any_of(journals.cbegin(), journals.cend(), [&entry](const QByteArray& j) {
                const QString journal = QFile::decodeName(j);
                return !journal.isEmpty() && QFileInfo::exists(journal) &&
                       QFileInfo(superJournalOf(journal)).fileName() == entry;
            });
            if (named)
                continue;
            if (QFile::remove(path)) {
                ++removed;
                qInfo().noquote() << "removed the super-journal a cut transaction left:" << path;
            } else {
                qWarning().noquote() << "cannot remove the super-journal a cut transaction left:" << path;
            }
        }
    }
    return removed;
}

void syncAndRestart()
{
    CommandRunner& runner = CommandRunner::instance();
    // The sync comes first so that a restored file is written out before the machine goes down.
    runner.system(QStringLiteral("sync"));
    runner.system(QStringLiteral("reboot"));
}

bool restoreFromSpareAndRestart(const QString& spare, const QString& target, const QStringList& tables)
{
    QString why;
    // The order matters: the spare is checked before the target is touched, so a bad spare cannot
    // replace it. Whichever step fails fills the reason used below.
    if (!isUsable(spare, tables, &why) || !restoreFile(spare, target, &why)) {
        qCritical("%s not restored (%s): the machine does not restart", qPrintable(target), qPrintable(why));
        showUserWarning(notRestoredText(target, why));
        return false;
    }
    syncAndRestart();
    return true;
}

} // namespace DbRecovery

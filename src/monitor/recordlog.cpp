#include "monitor/recordlog.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <cstdio>
#include <utility>

#include "core/dbrecovery.h"
#include "core/miscfunc.h"
#include "core/savefile.h"
#include "net/recordanswer.h"

const QString RecordLog::kFile = QStringLiteral("RECORD.db");
const QString RecordLog::kTemplate = QStringLiteral("RECORDNULL.db");
const QString RecordLog::kDayDir = QStringLiteral("RECORD");
const QString RecordLog::kDateFile = QStringLiteral("time.txt");
const QString RecordLog::kNextFile = QStringLiteral("RECORD.db.new");

namespace {

const QString kTable = QStringLiteral("RECORD");
const QString kColumns = QStringLiteral("recordtime, recordpassword, remarks, recordtype, accountName");

std::function<void(RecordLog::MoveStep)>& moveSeam()
{
    static std::function<void(RecordLog::MoveStep)> seam;
    return seam;
}

void passMoveSeam(RecordLog::MoveStep step)
{
    if (moveSeam())
        moveSeam()(step);
}

// Opens the day file `dayFile` as `connection` for writing, never making
// it, its table brought up to date; false, `why` told, when it cannot be
// opened. The caller removes the connection.
bool openDayFile(QSqlDatabase& db, const QString& connection, const QString& dayFile, QString* why)
{
    db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
    db.setDatabaseName(QStringLiteral("file:") + dayFile + QStringLiteral("?mode=rw"));
    if (!db.open()) {
        *why = db.lastError().text();
        return false;
    }
    RecordLog::upgradeTable(db);
    return true;
}

} // namespace

void RecordLog::upgradeTable(QSqlDatabase& db)
{
    addColumnIfNotExists(db, kTable, QStringLiteral("recordtype"), QStringLiteral("TEXT"));
    addColumnIfNotExists(db, kTable, QStringLiteral("accountName"), QStringLiteral("TEXT"));
}

RecordLog::RecordLog(const QString& connection) : mConnection(connection)
{
}

RecordLog::~RecordLog()
{
    {
        const QMutexLocker lock(&OpenRecordDay::lock());
        OpenRecordDay::set(QDate());
    }
    flushBeforeEnd();
    close();
    mDb = QSqlDatabase();
    if (QSqlDatabase::contains(mConnection))
        QSqlDatabase::removeDatabase(mConnection);
}

bool RecordLog::open()
{
    if (mDb.isOpen())
        return true;
    QSqlQuery query;
    if (!DbRecovery::openExisting(mDb, query, mConnection, kFile, {kTable}))
        return false;
    upgradeTable(mDb);
    return true;
}

void RecordLog::close()
{
    if (mDb.isValid())
        mDb.close();
}

bool RecordLog::isOpen() const
{
    return mDb.isOpen();
}

bool RecordLog::insert(const Row& row, const QString& day)
{
    if (isValidDate(day)) {
        if (!isValidDate(mDate))
            loadDate(day);
        // The log moves to the row's day before it takes the row (and stops
        // waiting for a move when the clock is back on its day).
        if (day != mDate || mMoveDue)
            rotate(day);
    }
    // At the cap the held rows go in first when they can, making room.
    if (mHeld.size() >= kMaxHeldRows)
        storeHeld();
    if (mHeld.size() >= kMaxHeldRows) {
        if (mLost++ == 0)
            qWarning("operation log: %d records wait to be stored already; further ones are lost until they are, "
                     "the first: %s",
                     kMaxHeldRows, qPrintable(row.remarks));
        return false;
    }
    mHeld.append({isValidDate(day) ? day : mDate, row});
    return storeHeld();
}

bool RecordLog::flush()
{
    return storeHeld();
}

bool RecordLog::flushBeforeEnd()
{
    // Rows of a day whose move waits (a full disk at the day change, room
    // again since) go in after that move, made now.
    if (mMoveDue && !mHeld.isEmpty() && isValidDate(mHeld.constLast().day) && mHeld.constLast().day != mDate)
        rotate(mHeld.constLast().day);
    if (flush())
        return true;
    qWarning("operation log: %d records could not be stored and are lost", int(mHeld.size()));
    return false;
}

bool RecordLog::takeHoldBegun()
{
    return std::exchange(mHoldBegun, false);
}

bool RecordLog::clear()
{
    for (int i = mHeld.size() - 1; i >= 0; --i) {
        if (mHeld[i].day == mDate)
            mHeld.removeAt(i);
    }
    if (!open())
        return false;
    QSqlQuery q(mDb);
    if (!q.exec(QStringLiteral("DELETE FROM RECORD"))) {
        qWarning("operation log not cleared: %s", qPrintable(q.lastError().text()));
        return false;
    }
    return true;
}

bool RecordLog::settle()
{
    if (!QFileInfo::exists(kFile) && !finishMove()) {
        QString why;
        if (copyTemplate(kFile, &why)) {
            qWarning("%s was missing: made again from %s", qPrintable(kFile), qPrintable(kTemplate));
            mToldFile = false;
        } else if (!mToldFile) {
            mToldFile = true;
            qCritical("operation log of %s has no file (%s): its records wait in memory, the file is made at the "
                      "next check or record that can",
                      qPrintable(mDate), qPrintable(why));
        }
    }
    if (mDateOwed && isValidDate(mDate))
        writeDate(mDate);
    return QFileInfo::exists(kFile) && !mDateOwed;
}

bool RecordLog::copyTemplate(const QString& target, QString* why)
{
    return DbRecovery::isUsable(kTemplate, {kTable}, why) && DbRecovery::copyFile(kTemplate, target, why);
}

bool RecordLog::storeHeld()
{
    const int before = mHeld.size();
    QString why;
    while (!mHeld.isEmpty()) {
        const QString day = mHeld.first().day;
        const bool ownDay = day == mDate || !isValidDate(day);
        // Rows of another day go to its day file once the log has left
        // that day; while a move waits they wait for it (they may be of
        // the day it moves to).
        if (!ownDay && mMoveDue) {
            why = QStringLiteral("the move of the day %1 waits").arg(mDate);
            break;
        }
        // Rows of the log's own day go in only while "time.txt" names it.
        if (ownDay && !settle()) {
            why = mDateOwed ? QStringLiteral("%1 does not name %2 yet").arg(kDateFile, mDate)
                            : QStringLiteral("%1 missing").arg(kFile);
            break;
        }
        if (ownDay && !open()) {
            why = DbRecovery::problem(kFile);
            break;
        }
        QList<Row> rows;
        for (const HeldRow& held : qAsConst(mHeld)) {
            if (held.day != day)
                break;
            rows.append(held.row);
        }
        // Held while their day moved to its day file: they follow it there.
        if (!(ownDay ? storeRows(mDb, rows, &why) : storeInDayFile(day, rows, &why)))
            break;
        mHeld.erase(mHeld.begin(), mHeld.begin() + rows.size());
    }
    if (!mHeld.isEmpty()) {
        if (!mToldHeld) {
            mToldHeld = true;
            mHoldBegun = true;
            mHoldCause = causeNow();
            qWarning("operation log: records wait in memory until they can be stored (%s): %s", qPrintable(why),
                     qPrintable(mHeld.constLast().row.remarks));
        }
        return false;
    }
    if (mToldHeld || mLost > 0) {
        qWarning("operation log: the %d records held in memory are stored now%s", before,
                 mLost > 0 ? qPrintable(QStringLiteral("; %1 more were lost").arg(mLost)) : "");
        mToldHeld = false;
        mLost = 0;
    }
    return true;
}

RecordLog::HoldCause RecordLog::causeNow() const
{
    QString why;
    const bool there = QFileInfo::exists(kFile);
    // RECORD.db that is no log (not one another program only holds), or
    // a template that is no log when RECORD.db or the new day's file is to
    // be made from it: no free space would help.
    if (there && !isOpen() && !DbRecovery::leftAsItIs(kFile) && !DbRecovery::isUsable(kFile, {kTable}, &why))
        return HoldCause::Unusable;
    if ((!there || mMoveDue) && !DbRecovery::isUsable(kTemplate, {kTable}, &why))
        return HoldCause::Unusable;
    return HoldCause::NoRoom;
}

// One transaction: every row or none.
bool RecordLog::storeRows(QSqlDatabase& db, const QList<Row>& rows, QString* why)
{
    if (!db.transaction()) {
        *why = db.lastError().text();
        return false;
    }
    QSqlQuery q(db);
    q.prepare(QStringLiteral("INSERT INTO RECORD(%1) VALUES(?, ?, ?, ?, ?)").arg(kColumns));
    bool ok = true;
    for (const Row& row : rows) {
        int i = 0;
        for (const QString& value : {row.time, row.role, row.remarks, row.type, row.account})
            q.bindValue(i++, value.isNull() ? QStringLiteral("") : value);
        if (!q.exec()) {
            *why = q.lastError().text();
            ok = false;
            break;
        }
    }
    q.finish();
    if (ok && !db.commit()) {
        *why = db.lastError().text();
        ok = false;
    }
    if (!ok)
        db.rollback();
    return ok;
}

bool RecordLog::storeInDayFile(const QString& day, const QList<Row>& rows, QString* why)
{
    const QString dayFile = QStringLiteral("%1/%2.db").arg(kDayDir, day);
    if (!QFileInfo::exists(dayFile) && !(QDir().mkpath(kDayDir) && copyTemplate(dayFile, why)))
        return false;
    const QString connection = mConnection + QStringLiteral("-held");
    bool ok = false;
    {
        QSqlDatabase db;
        if (openDayFile(db, connection, dayFile, why)) {
            ok = storeRows(db, rows, why);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

void RecordLog::setMoveSeam(std::function<void(MoveStep)> seam)
{
    moveSeam() = std::move(seam);
}

bool RecordLog::isValidDate(const QString& text)
{
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    return shape.match(text).hasMatch() && QDate::fromString(text, QStringLiteral("yyyy-MM-dd")).isValid();
}

void RecordLog::loadDate(const QString& today)
{
    const QMutexLocker lock(&OpenRecordDay::lock());
    readDate(today);
    tellDate();
}

void RecordLog::tellDate() const
{
    OpenRecordDay::set(QDate::fromString(mDate, QStringLiteral("yyyy-MM-dd")));
}

void RecordLog::readDate(const QString& today)
{
    QFile file(kDateFile);
    if (file.open(QIODevice::ReadOnly)) {
        const QString word = QString::fromUtf8(file.read(64))
                                 .split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)
                                 .value(0);
        if (isValidDate(word)) {
            mDate = word;
            mDateOwed = false;
            return;
        }
        qWarning("%s holds no date (\"%s\"); the operation log is taken as of %s", qPrintable(kDateFile),
                 qPrintable(word), qPrintable(today));
    }
    mDate = today;
    writeDate(today);
}

// Until it goes through, the rows of the day wait in memory: RECORD.db
// never holds rows of a day that "time.txt" does not name.
bool RecordLog::writeDate(const QString& date)
{
    QString why;
    if (!writeWhole(kDateFile, date.toUtf8(), &why)) {
        if (!mDateOwed)
            qWarning("%s not written: %s; the records of %s wait in memory until it is", qPrintable(kDateFile),
                     qPrintable(why), qPrintable(date));
        mDateOwed = true;
        return false;
    }
    if (mDateOwed)
        qWarning("%s names %s now", qPrintable(kDateFile), qPrintable(date));
    mDateOwed = false;
    return true;
}

bool RecordLog::finishMove()
{
    if (!QFileInfo::exists(kNextFile))
        return QFileInfo::exists(kFile);
    if (QFileInfo::exists(kFile)) {
        // Cut before RECORD.db gave way: it holds the rows ("time.txt" names
        // their day), and the next move makes the new day's file again.
        if (!QFile::remove(kNextFile))
            qWarning("%s of a move that was cut off cannot be removed", qPrintable(kNextFile));
        return true;
    }
    if (!QFile::rename(kNextFile, kFile))
        return false;
    qWarning("%s: the new day's file of a move that was cut off is put in place", qPrintable(kFile));
    return true;
}

void RecordLog::settleDayFiles()
{
    const QDir dir(kDayDir);
    const QStringList journals = dir.entryList({QStringLiteral("*.db-journal")}, QDir::Files);
    for (const QString& journal : journals) {
        const QString file = dir.filePath(journal.chopped(int(sizeof("-journal") - 1)));
        if (!QFileInfo::exists(file))
            continue;
        const QString connection = QStringLiteral("recordSettle");
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
            db.setDatabaseName(file);
            QSqlQuery q(db);
            if (!db.open() || !q.exec(QStringLiteral("SELECT count(*) FROM sqlite_master")))
                qWarning("%s: the write a stop cut off cannot be rolled back: %s", qPrintable(file),
                         qPrintable(db.isOpen() ? q.lastError().text() : db.lastError().text()));
            else
                qInfo("%s: the write a stop cut off is rolled back", qPrintable(file));
            q.finish();
            db.close();
        }
        QSqlDatabase::removeDatabase(connection);
    }
}

// The live rows go after those of the day file and leave RECORD.db in one
// transaction over both files: whenever the power goes, each row is in one
// of them. Both tables are upgraded first so that the columns match.
bool RecordLog::mergeInto(const QString& dayFile, QString* why)
{
    const QString connection = mConnection + QStringLiteral("-day");
    bool ok = false;
    {
        QSqlDatabase day;
        if (openDayFile(day, connection, dayFile, why)) {
            QSqlQuery q(day);
            q.prepare(QStringLiteral("ATTACH DATABASE ? AS live"));
            q.addBindValue(QFileInfo(kFile).absoluteFilePath());
            if (!q.exec()) {
                *why = q.lastError().text();
            } else {
                ok = q.exec(QStringLiteral("BEGIN IMMEDIATE")) &&
                     q.exec(QStringLiteral("INSERT INTO main.RECORD(%1) SELECT %1 FROM live.RECORD").arg(kColumns)) &&
                     q.exec(QStringLiteral("DELETE FROM live.RECORD")) && q.exec(QStringLiteral("COMMIT"));
                if (!ok) {
                    *why = q.lastError().text();
                    q.exec(QStringLiteral("ROLLBACK"));
                }
                q.exec(QStringLiteral("DETACH DATABASE live"));
            }
            q.finish();
            day.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

bool RecordLog::rotate(const QString& today)
{
    // Record answers read no day while its file moves.
    const QMutexLocker lock(&OpenRecordDay::lock());
    settle();
    storeHeld();
    if (today == mDate) {
        // Rows of the day a move waited for go to its day file now.
        if (std::exchange(mMoveDue, false))
            storeHeld();
        return false;
    }
    if (!isValidDate(mDate)) {
        // No day to keep the rows under (the date was never loaded).
        mDate = today;
        writeDate(today);
        tellDate();
        mMoveDue = false;
        return false;
    }
    const QString dayFile = QStringLiteral("%1/%2.db").arg(kDayDir, mDate);
    QString why;
    bool ok = QDir().mkpath(kDayDir);
    if (!ok)
        why = QStringLiteral("cannot make the folder %1").arg(kDayDir);
    // The new day's file first: the day moves only when a file can take
    // the next records.
    ok = ok && copyTemplate(kNextFile, &why);
    if (ok)
        passMoveSeam(MoveStep::NextFileMade);
    if (ok && QFileInfo::exists(kFile)) {
        // Opening once brings the table up to date and lets SQLite finish
        // a journal left by an interrupted write before the file moves.
        open();
        close();
        if (QFileInfo::exists(dayFile))
            ok = mergeInto(dayFile, &why);
        else if (!(ok = QFile::rename(kFile, dayFile)))
            why = QStringLiteral("cannot move %1 to %2").arg(kFile, dayFile);
        if (ok)
            passMoveSeam(MoveStep::DayKept);
    }
    if (!ok) {
        mMoveDue = true;
        if (!mToldMove) {
            mToldMove = true;
            qWarning("operation log of %s not kept in %s (%s): it goes on in %s, tried again at the next check",
                     qPrintable(mDate), qPrintable(dayFile), qPrintable(why), qPrintable(kFile));
        }
        return false;
    }
    qInfo("operation log of %s kept as %s", qPrintable(mDate), qPrintable(dayFile));
    mDate = today;
    if (writeDate(today))
        passMoveSeam(MoveStep::DateWritten);
    tellDate();
    // RECORD.db (emptied by a merge, else moved) gives way to the new file,
    // and a journal of the old one must not roll into it.
    DbRecovery::removeJournals(kFile);
    if (std::rename(QFile::encodeName(kNextFile).constData(), QFile::encodeName(kFile).constData()) != 0)
        qWarning("%s not put in place of %s; done at the next check or record", qPrintable(kNextFile),
                 qPrintable(kFile));
    mMoveDue = false;
    mToldMove = false;
    storeHeld();
    return true;
}

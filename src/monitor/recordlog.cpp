#include "monitor/recordlog.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "core/dbrecovery.h"
#include "core/miscfunc.h"
#include "core/savefile.h"
#include "net/recordanswer.h"

const QString RecordLog::kFile = QStringLiteral("RECORD.db");
const QString RecordLog::kTemplate = QStringLiteral("RECORDNULL.db");
const QString RecordLog::kDayDir = QStringLiteral("RECORD");
const QString RecordLog::kDateFile = QStringLiteral("time.txt");

namespace {

const QString kTable = QStringLiteral("RECORD");
const QString kColumns = QStringLiteral("recordtime, recordpassword, remarks, recordtype, accountName");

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
    if (!DbRecovery::openExisting(mDb, query, mConnection, kFile))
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

bool RecordLog::insert(const Row& row)
{
    if (!open()) {
        qWarning("operation log not open, record lost: %s", qPrintable(row.remarks));
        return false;
    }
    QSqlQuery q(mDb);
    q.prepare(QStringLiteral("INSERT INTO RECORD(%1) VALUES(?, ?, ?, ?, ?)").arg(kColumns));
    for (const QString& value : {row.time, row.role, row.remarks, row.type, row.account})
        q.addBindValue(value.isNull() ? QStringLiteral("") : value);
    if (!q.exec()) {
        qWarning("operation log: record lost (%s): %s", qPrintable(q.lastError().text()), qPrintable(row.remarks));
        return false;
    }
    return true;
}

bool RecordLog::clear()
{
    if (!open())
        return false;
    QSqlQuery q(mDb);
    if (!q.exec(QStringLiteral("DELETE FROM RECORD"))) {
        qWarning("operation log not cleared: %s", qPrintable(q.lastError().text()));
        return false;
    }
    return true;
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
            return;
        }
        qWarning("%s holds no date (\"%s\"); the operation log is taken as of %s", qPrintable(kDateFile),
                 qPrintable(word), qPrintable(today));
    }
    mDate = today;
    writeDate(today);
}

bool RecordLog::writeDate(const QString& date)
{
    QString why;
    if (!writeWhole(kDateFile, date.toUtf8(), &why)) {
        qWarning("%s not written: %s", qPrintable(kDateFile), qPrintable(why));
        return false;
    }
    return true;
}

// The live rows go after those of the day file; both tables are upgraded
// first so that the columns match. One statement, so all rows or none.
bool RecordLog::appendTo(const QString& dayFile)
{
    const QString connection = mConnection + QStringLiteral("-day");
    bool ok = false;
    QString why;
    {
        QSqlDatabase day = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        day.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI"));
        day.setDatabaseName(QStringLiteral("file:") + dayFile + QStringLiteral("?mode=rw"));
        if (!day.open()) {
            why = day.lastError().text();
        } else {
            upgradeTable(day);
            QSqlQuery q(day);
            q.prepare(QStringLiteral("ATTACH DATABASE ? AS live"));
            q.addBindValue(QFileInfo(kFile).absoluteFilePath());
            if (!q.exec()) {
                why = q.lastError().text();
            } else {
                ok = q.exec(QStringLiteral("INSERT INTO main.RECORD(%1) SELECT %1 FROM live.RECORD").arg(kColumns));
                if (!ok)
                    why = q.lastError().text();
                q.exec(QStringLiteral("DETACH DATABASE live"));
            }
            q.finish();
            day.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    if (!ok)
        qWarning("operation log of %s not added to %s: %s", qPrintable(mDate), qPrintable(dayFile), qPrintable(why));
    return ok;
}

bool RecordLog::rotate(const QString& today)
{
    if (today == mDate)
        return false;
    // Record answers read no day while its file moves.
    const QMutexLocker lock(&OpenRecordDay::lock());
    if (!isValidDate(mDate)) {
        // No day to keep the rows under (the date was never loaded).
        mDate = today;
        writeDate(today);
        tellDate();
        return false;
    }
    const QString dayFile = QStringLiteral("%1/%2.db").arg(kDayDir, mDate);
    QDir().mkpath(kDayDir);
    bool appended = false;
    if (QFileInfo::exists(kFile)) {
        // Opening once brings the table up to date and lets SQLite finish
        // a journal left by an interrupted write before the file moves.
        open();
        close();
        if (QFileInfo::exists(dayFile)) {
            if (!appendTo(dayFile))
                return false;
            appended = true;
        } else if (!QFile::rename(kFile, dayFile)) {
            qWarning("operation log of %s not moved to %s; tried again at the next check", qPrintable(mDate),
                     qPrintable(dayFile));
            return false;
        }
    }
    QString error;
    if (!DbRecovery::restoreFile(kTemplate, kFile, &error)) {
        qCritical("operation log of %s has no file: %s", qPrintable(today), qPrintable(error));
        // The rows are in the day file; never append them a second time.
        if (appended)
            QFile::remove(kFile);
    }
    qInfo("operation log of %s kept as %s", qPrintable(mDate), qPrintable(dayFile));
    mDate = today;
    writeDate(today);
    tellDate();
    return true;
}

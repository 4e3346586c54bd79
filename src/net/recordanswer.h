#pragma once
// The answer of the record route: the operation-log rows of a time window,
// read day by day from the files that hold the days, written as the
// one-piece JSON reply {"code":0,"msg":"OK","result":{"record":[[time,
// operator, remarks, type], ...]}} would carry them, a batch of rows at a
// time. The answer of a busy year is far larger than memory may hold, so it
// goes to a device (a file beside) and never whole into memory.

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QMutex>
#include <QString>

#include <functional>
#include <memory>

class OwnedFile;
class QIODevice;

struct RecordWindow
{
    QDateTime start;
    QDateTime end;
    QString type; // null: every record type
    QString oper; // null: every operator
};

// The day the operation log's open file ("RECORD.db") holds, as the log
// tells it (its record date, which changes only when the log moves the file
// to "RECORD/<day>.db"; the log lives in a layer above). The log tells a
// new day and moves its file only holding lock(); an answer decides which
// files hold a day and reads them holding lock() as well, so a day is read
// from the files that hold it while it is read. Any thread.
class OpenRecordDay
{
public:
    static QMutex& lock();
    // Holding lock(): the day told, or the clock's date while no log has
    // told one.
    static QDate get();
    // Holding lock(): an invalid date withdraws the day (no log).
    static void set(const QDate& day);
};

// The files of the record answers and the bytes they hold on disk together,
// from the first byte written to the file's removal: at most the smaller of
// kMaxBytes and a quarter of the space free for them (what their folder has
// free, their own bytes included). Any thread.
class RecordAnswerFiles : public std::enable_shared_from_this<RecordAnswerFiles>
{
public:
    // A busy year of records is some 700 MiB: one such answer goes out
    // whole where the disk has room for it.
    static constexpr qint64 kMaxBytes = 1024LL * 1024 * 1024;

    // A new empty file "records-XXXXXX.json" in dir, counted until it is
    // removed (when the last holder lets go); null when none can be made.
    std::shared_ptr<const OwnedFile> make(const QString& dir);
    int count() const;
    qint64 heldBytes() const;
    // bytes more for the file at path: true when the answers together stay
    // within their budget, the bytes then counted for that file.
    bool grow(const QString& path, qint64 bytes);

private:
    void forget(const QString& path);

    mutable QMutex mutex_;
    QHash<QString, qint64> files_; // bytes of each file
    qint64 held_ = 0;
};

// Asked before each day is read (with 0) and before each write with the
// bytes it adds; false ends the reply there.
using RecordGrowth = std::function<bool(qint64 bytes)>;

// Writes the whole reply body for the window to out: days in ascending
// date, rows in table order. A day is read from its file in "RECORD" and,
// when it is OpenRecordDay's, from "RECORD.db" after it; a file of the
// layout before the column "recordtype" gives rows without a type. A day
// without a file has no rows. False when a day file that is there cannot
// be read (logged), out did not take every byte or mayGrow refused.
bool writeRecordReply(const RecordWindow& window, QIODevice& out, const RecordGrowth& mayGrow = nullptr);

// Test seam: runs on the writing thread before each day of a window is
// read (unset: nothing).
void setRecordDaySeam(std::function<void(const QDate& day)> call);

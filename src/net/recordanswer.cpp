#include "net/recordanswer.h"

#include "core/lograte.h"
#include "net/execobj.h"
#include "net/ownedfile.h"
#include "platform/clock.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStorageInfo>
#include <QTemporaryFile>

namespace {

// Rows held in memory at a time: a few hundred KiB.
constexpr int kBatchRows = 4096;

// The day OpenRecordDay was told (under its lock).
QDate gOpenDay;

QMutex gDaySeamMutex;
std::function<void(const QDate&)> gDaySeam;

void passDaySeam(const QDate& day)
{
    std::function<void(const QDate&)> seam;
    {
        const QMutexLocker lock(&gDaySeamMutex);
        seam = gDaySeam;
    }
    if (seam)
        seam(day);
}

// Rows go out in batches, each written as Qt writes the array whole, so
// the bytes are those of the one-piece reply.
class RowWriter
{
public:
    RowWriter(QIODevice& out, const RecordGrowth& mayGrow) : out_(out), mayGrow_(mayGrow) {}

    bool ok() const { return ok_; }

    void add(const QJsonArray& row)
    {
        batch_.append(row);
        if (batch_.size() >= kBatchRows)
            flush();
    }

    void flush()
    {
        if (batch_.isEmpty() || !ok_)
            return;
        const QByteArray bytes = QJsonDocument(batch_).toJson(QJsonDocument::Compact);
        batch_ = QJsonArray();
        // Without the batch's own brackets, joined by the array's comma.
        if (any_)
            write(",", 1);
        write(bytes.constData() + 1, bytes.size() - 2);
        any_ = true;
    }

    void write(const char* data, qint64 size) { ok_ = ok_ && mayGrow(size) && out_.write(data, size) == size; }

    // The writing may go on (asked between days).
    bool mayGoOn()
    {
        ok_ = ok_ && mayGrow(0);
        return ok_;
    }

private:
    bool mayGrow(qint64 bytes) const { return !mayGrow_ || mayGrow_(bytes); }

    QIODevice& out_;
    const RecordGrowth& mayGrow_;
    QJsonArray batch_;
    bool any_ = false;
    bool ok_ = true;
};

// The files that hold a day's rows, holding OpenRecordDay::lock(): its day
// file in "RECORD", then RECORD.db when the log's open file holds the day
// (the order the log's next move joins them in, when the clock was set back
// to a day kept already).
QStringList dayFiles(const QDate& day)
{
    QStringList files;
    const QString name = day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".db");
    if (QFileInfo(QDir(QStringLiteral("RECORD")).filePath(name)).isFile())
        files << QStringLiteral("./RECORD/") + name;
    if (day == OpenRecordDay::get() && QFileInfo(QStringLiteral("RECORD.db")).isFile())
        files << QStringLiteral("RECORD.db");
    return files;
}

// The columns of table RECORD in the open file; none when it has no such
// table or cannot be read.
QStringList recordColumns(const QSqlDatabase& db, QString* why)
{
    QStringList columns;
    QSqlQuery q(db);
    if (!q.exec(QStringLiteral("PRAGMA table_info(RECORD)"))) {
        *why = q.lastError().text();
        return columns;
    }
    while (q.next())
        columns << q.value(1).toString().toLower();
    if (columns.isEmpty())
        *why = QStringLiteral("no table RECORD");
    return columns;
}

// Rows of table RECORD of the open file `db`, filtered with bound values.
// A file of the layout before the column "recordtype" is read as it
// stands: its rows have no type (an empty one in the answer, matched by no
// type filter). False (and `why` set) when the file cannot be read.
bool readRecordRows(const QSqlDatabase& db, const QDate& day, const QString& from, const QString& to,
                    const RecordWindow& window, RowWriter& rows, QString* why)
{
    const QStringList columns = recordColumns(db, why);
    if (columns.isEmpty())
        return false;
    const QString type =
        columns.contains(QLatin1String("recordtype")) ? QStringLiteral("recordtype") : QStringLiteral("NULL");
    QString sql = QStringLiteral("SELECT recordtime, recordpassword, remarks, %1 FROM RECORD "
                                 "WHERE recordtime BETWEEN ? AND ?")
                      .arg(type);
    if (!window.type.isNull())
        sql += QStringLiteral(" AND %1 = ?").arg(type);
    if (!window.oper.isNull())
        sql += QStringLiteral(" AND recordpassword = ?");
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql + QStringLiteral(";"))) {
        *why = q.lastError().text();
        return false;
    }
    q.addBindValue(from);
    q.addBindValue(to);
    if (!window.type.isNull())
        q.addBindValue(window.type);
    if (!window.oper.isNull())
        q.addBindValue(window.oper);
    if (!q.exec()) {
        *why = q.lastError().text();
        return false;
    }
    const QString date = day.toString(QStringLiteral("yyyy-MM-dd"));
    while (rows.ok() && q.next()) {
        QString time = q.value(0).toString();
        time.replace(QLatin1Char('.'), QLatin1Char(':'));
        rows.add(QJsonArray{date + QLatin1Char(' ') + time, q.value(1).toString(), q.value(2).toString(),
                            q.value(3).toString()});
    }
    // A file that breaks off while it is read fails here.
    if (q.lastError().isValid()) {
        *why = q.lastError().text();
        return false;
    }
    return true;
}

// Rows of one operation-log day file (readRecordRows), on a read-only
// connection of its own. False (and `why` set) when the file cannot be read.
bool queryRecordDay(const QString& file, const QDate& day, const QString& from, const QString& to,
                    const RecordWindow& window, RowWriter& rows, QString* why)
{
    const QString connection = QStringLiteral("apiRecord_") + QFileInfo(file).fileName();
    bool ok = false;
    {
        if (QSqlDatabase::contains(connection))
            QSqlDatabase::removeDatabase(connection);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            *why = db.lastError().text();
        } else {
            ok = readRecordRows(db, day, from, to, window, rows, why);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    return ok;
}

} // namespace

QMutex& OpenRecordDay::lock()
{
    static QMutex mutex;
    return mutex;
}

QDate OpenRecordDay::get()
{
    return gOpenDay.isValid() ? gOpenDay : Clock::currentDateTime().date();
}

void OpenRecordDay::set(const QDate& day)
{
    gOpenDay = day;
}

std::shared_ptr<const OwnedFile> RecordAnswerFiles::make(const QString& dir)
{
    if (!QDir().mkpath(dir))
        return nullptr;
    QTemporaryFile t(dir + QStringLiteral("/records-XXXXXX.json"));
    t.setAutoRemove(false);
    if (!t.open())
        return nullptr;
    const QString path = t.fileName();
    t.close();
    {
        const QMutexLocker lock(&mutex_);
        files_.insert(path, 0);
    }
    const std::shared_ptr<RecordAnswerFiles> self = shared_from_this();
    return std::make_shared<const OwnedFile>(path, [self, path]() { self->forget(path); });
}

int RecordAnswerFiles::count() const
{
    const QMutexLocker lock(&mutex_);
    return files_.size();
}

qint64 RecordAnswerFiles::heldBytes() const
{
    const QMutexLocker lock(&mutex_);
    return held_;
}

bool RecordAnswerFiles::grow(const QString& path, qint64 bytes)
{
    const qint64 free = QStorageInfo(QFileInfo(path).path()).bytesAvailable();
    const QMutexLocker lock(&mutex_);
    const auto file = files_.find(path);
    if (file == files_.end() || held_ + bytes > std::min(kMaxBytes, (std::max<qint64>(free, 0) + held_) / 4))
        return false;
    held_ += bytes;
    file.value() += bytes;
    return true;
}

void RecordAnswerFiles::forget(const QString& path)
{
    const QMutexLocker lock(&mutex_);
    held_ -= files_.take(path);
}

bool writeRecordReply(const RecordWindow& window, QIODevice& out, const RecordGrowth& mayGrow)
{
    // The reply wrapper as the one-piece JSON message writes it, cut where
    // the rows go.
    CTask_FormData shell;
    shell.code = 0;
    shell.msg = QStringLiteral("OK");
    shell.json.insert(QStringLiteral("record"), QJsonArray());
    const QByteArray wrapper = SCI_ExecObj_Send::replyBody(shell);
    const int cut = wrapper.indexOf("[]") + 1;

    RowWriter rows(out, mayGrow);
    rows.write(wrapper.constData(), cut);
    const QString dayStart = QStringLiteral("00.00.00");
    const QString dayEnd = QStringLiteral("23.59.59");
    QDate day = window.start.date();
    QString from = window.start.time().toString(QStringLiteral("hh.mm.ss"));
    // A reversed window holds nothing, also across days.
    while (rows.ok() && window.start <= window.end) {
        const bool last = day >= window.end.date();
        const QString to = last ? window.end.time().toString(QStringLiteral("hh.mm.ss")) : dayEnd;
        passDaySeam(day);
        if (!rows.mayGoOn())
            break;
        bool read = true;
        {
            // The log moves no file while the day is read.
            const QMutexLocker lock(&OpenRecordDay::lock());
            for (const QString& file : dayFiles(day)) {
                QString why;
                read = queryRecordDay(file, day, from, to, window, rows, &why);
                if (!read) {
                    static LogRate rate("record answer: a day file cannot be read");
                    if (rate.admit())
                        qWarning("record answer: %s cannot be read (%s); the answer fails", qPrintable(file),
                                 qPrintable(why));
                    break;
                }
            }
        }
        // A day left out would pass for a day without records.
        if (!read)
            return false;
        if (last)
            break;
        day = day.addDays(1);
        from = dayStart;
    }
    rows.flush();
    rows.write(wrapper.constData() + cut, wrapper.size() - cut);
    return rows.ok();
}

void setRecordDaySeam(std::function<void(const QDate& day)> call)
{
    const QMutexLocker lock(&gDaySeamMutex);
    gDaySeam = std::move(call);
}

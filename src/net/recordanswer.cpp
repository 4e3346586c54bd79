#include "net/recordanswer.h"

#include "net/execobj.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Rows held in memory at a time: a few hundred KiB.
constexpr int kBatchRows = 4096;

// Rows go out in batches, each written as Qt writes the array whole, so
// the bytes are those of the one-piece reply.
class RowWriter
{
public:
    RowWriter(QIODevice& out, const std::atomic<bool>* stop) : out_(out), stop_(stop) {}

    bool ok() const { return ok_; }

    void add(const QJsonArray& row)
    {
        batch_.append(row);
        if (batch_.size() >= kBatchRows)
            flush();
    }

    void flush()
    {
        if (stop_ && stop_->load())
            ok_ = false;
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

    void write(const char* data, qint64 size) { ok_ = ok_ && out_.write(data, size) == size; }

private:
    QIODevice& out_;
    const std::atomic<bool>* stop_;
    QJsonArray batch_;
    bool any_ = false;
    bool ok_ = true;
};

// Rows of one operation-log day file, filtered with bound values.
void queryRecordDay(const QString& file, const QDate& day, const QString& from, const QString& to,
                    const RecordWindow& window, RowWriter& rows)
{
    const QString connection = QStringLiteral("apiRecord_") + QFileInfo(file).fileName();
    {
        if (QSqlDatabase::contains(connection))
            QSqlDatabase::removeDatabase(connection);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            qWarning() << "Cannot open database:" << db.lastError().text();
        } else {
            QString sql = QStringLiteral("SELECT recordtime, recordpassword, remarks, recordtype FROM RECORD "
                                         "WHERE recordtime BETWEEN ? AND ?");
            if (!window.type.isNull())
                sql += QStringLiteral(" AND recordtype = ?");
            if (!window.oper.isNull())
                sql += QStringLiteral(" AND recordpassword = ?");
            QSqlQuery q(db);
            q.setForwardOnly(true);
            q.prepare(sql + QStringLiteral(";"));
            q.addBindValue(from);
            q.addBindValue(to);
            if (!window.type.isNull())
                q.addBindValue(window.type);
            if (!window.oper.isNull())
                q.addBindValue(window.oper);
            if (!q.exec()) {
                qWarning() << "查询失败：" << q.lastError().text();
            } else {
                const QString date = day.toString(QStringLiteral("yyyy-MM-dd"));
                while (rows.ok() && q.next()) {
                    QString time = q.value(0).toString();
                    time.replace(QLatin1Char('.'), QLatin1Char(':'));
                    rows.add(QJsonArray{date + QLatin1Char(' ') + time, q.value(1).toString(), q.value(2).toString(),
                                        q.value(3).toString()});
                }
            }
            q.finish();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
}

} // namespace

bool writeRecordReply(const RecordWindow& window, QIODevice& out, const std::atomic<bool>* stop)
{
    // The reply wrapper as the one-piece JSON message writes it, cut where
    // the rows go.
    CTask_FormData shell;
    shell.code = 0;
    shell.msg = QStringLiteral("OK");
    shell.json.insert(QStringLiteral("record"), QJsonArray());
    const QByteArray wrapper = SCI_ExecObj_Send::replyBody(shell);
    const int cut = wrapper.indexOf("[]") + 1;

    RowWriter rows(out, stop);
    rows.write(wrapper.constData(), cut);
    const QString dayStart = QStringLiteral("00.00.00");
    const QString dayEnd = QStringLiteral("23.59.59");
    QDate day = window.start.date();
    QString from = window.start.time().toString(QStringLiteral("hh.mm.ss"));
    // A reversed window holds nothing, also across days.
    while (rows.ok() && window.start <= window.end) {
        const bool last = day >= window.end.date();
        const QString to = last ? window.end.time().toString(QStringLiteral("hh.mm.ss")) : dayEnd;
        QString file;
        if (day == window.today) {
            file = QStringLiteral("RECORD.db");
        } else {
            const QString name = day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".db");
            if (QFileInfo(QDir(QStringLiteral("RECORD")).filePath(name)).isFile())
                file = QStringLiteral("./RECORD/") + name;
        }
        if (!file.isEmpty() && QFileInfo(file).isFile())
            queryRecordDay(file, day, from, to, window, rows);
        if (last)
            break;
        day = day.addDays(1);
        from = dayStart;
    }
    rows.flush();
    rows.write(wrapper.constData() + cut, wrapper.size() - cut);
    return rows.ok();
}

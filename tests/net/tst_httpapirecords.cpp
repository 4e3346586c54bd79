// The HTTP API's record answers (the operation log of a time range, written
// beside day by day and sent from disk), against a running server on a free
// port, driven with curl.
#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <memory>
#include <tuple>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/lograte.h"
#include "core/main.h"
#include "core/mainhooks.h"
#include "net/apihooks.h"
#include "net/httpapiserver.h"
#include "net/network.h"
#include "net/pushdelivery.h"
#include "net/recordanswer.h"
#include "net/session.h"
#include "platform/clock.h"
#include "platform/commandrunner.h"
#include "apicall.h"
#include "diskfaults.h"
#include "logwatch.h"
#include "rawsocket.h"
#include "recordwriterhold.h"
#include "subscriber.h"
#include "testdb.h"
#include "testinstall.h"
#include "waits.h"

#include "httpapitest.h"

namespace {

// The request as a client sends it on a connection of its own.
QByteArray requestBytes(const QByteArray& body)
{
    return "POST /v18/http/get_records HTTP/1.1\r\nUser-Agent: records\r\nContent-Type: application/json\r\n"
           "Content-Length: " +
           QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

// Five days of a busy machine, 24,000 rows each, in RECORD/<day>.db while
// it lives.
struct BusyDays
{
    const QStringList days{"2025-03-01", "2025-03-02", "2025-03-03", "2025-03-04", "2025-03-05"};
    QList<QStringList> rows; // time, operator, remarks, type of each day

    BusyDays()
    {
        const int rowsPerDay = 24000;
        for (int i = 0; i < rowsPerDay; ++i) {
            const int s = i * 86400 / rowsPerDay;
            rows << QStringList{
                QStringLiteral("%1.%2.%3")
                    .arg(s / 3600, 2, 10, QLatin1Char('0'))
                    .arg(s / 60 % 60, 2, 10, QLatin1Char('0'))
                    .arg(s % 60, 2, 10, QLatin1Char('0')),
                i % 3 ? QStringLiteral("admin") : QStringLiteral("未登录"),
                QStringLiteral("修改参数 \"camera %1\": %2 -> %3 \\ \t").arg(i % 8 + 1).arg(i).arg(i + 1),
                i % 2 ? "set" : "API"};
        }
        QDir().mkpath(QStringLiteral("RECORD"));
        const QString first = file(days[0]);
        {
            TestDb db(first);
            db.exec(QStringLiteral("CREATE TABLE RECORD (recordtime TEXT, recordpassword TEXT, remarks TEXT, "
                                   "recordtype TEXT, accountName TEXT)"));
            db.database().transaction();
            QSqlQuery q = db.query();
            q.prepare(QStringLiteral("INSERT INTO RECORD VALUES (?, ?, ?, ?, 'x')"));
            for (const QStringList& r : rows) {
                for (int c = 0; c < 4; ++c)
                    q.bindValue(c, r[c]);
                q.exec();
            }
            db.database().commit();
        }
        for (int d = 1; d < days.size(); ++d)
            QFile::copy(first, file(days[d]));
    }
    ~BusyDays()
    {
        for (const QString& d : days)
            QFile::remove(file(d));
    }
    BusyDays(const BusyDays&) = delete;
    BusyDays& operator=(const BusyDays&) = delete;

    static QString file(const QString& day) { return QStringLiteral("RECORD/%1.db").arg(day); }
    static QByteArray window(const QString& first, const QString& last)
    {
        return QStringLiteral(R"({"datetime_start": "%1 00:00:00", "datetime_end": "%2 23:59:59"})")
            .arg(first, last)
            .toUtf8();
    }
    // The one-piece reply of every row of these days.
    QByteArray reply(const QStringList& of) const
    {
        QJsonArray all;
        for (const QString& d : of) {
            for (const QStringList& r : rows)
                all.append(QJsonArray{d + QLatin1Char(' ') + QString(r[0]).replace(QLatin1Char('.'), QLatin1Char(':')),
                                      r[1], r[2], r[3]});
        }
        const QJsonObject whole{{QStringLiteral("code"), 0},
                                {QStringLiteral("msg"), QStringLiteral("OK")},
                                {QStringLiteral("result"), QJsonObject{{QStringLiteral("record"), all}}}};
        return QJsonDocument(whole).toJson(QJsonDocument::Compact);
    }
};

} // namespace

class tst_HttpApiRecords : public QObject, public HttpApiTest
{
    Q_OBJECT

private slots:
    void initTestCase() { setUp(); }
    void cleanupTestCase() { tearDown(); }
    void records();
    void recordsOfEveryLayout();
    void recordRefusalsStayWithinTheirRate();
    void recordsOfBusyDays();
    void recordsWithinTheirBudgetOnDisk();
    void recordWriterStopsWhenItsPeerLeaves();
};

void tst_HttpApiRecords::records()
{
    auto makeDay = [](const QString& file, const QList<QStringList>& rows) {
        QDir().mkpath(QFileInfo(file).path());
        TestDb db(file);
        db.exec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS RECORD (recordtime TEXT, recordpassword TEXT, remarks TEXT, recordtype "
            "TEXT, accountName TEXT)"));
        for (const QStringList& r : rows) {
            QSqlQuery q = db.query();
            q.prepare(QStringLiteral("INSERT INTO RECORD VALUES (?, ?, ?, ?, 'x')"));
            for (const QString& v : r)
                q.addBindValue(v);
            QVERIFY(q.exec());
        }
    };
    makeDay(QStringLiteral("RECORD/2024-01-01.db"),
            {{"21.59.59", "operator", "early", "set"}, {"22.30.00", "operator", "late", "set"}});
    makeDay(QStringLiteral("RECORD/2024-01-02.db"),
            {{"00.00.00", "未登录", "midnight", "operate"}, {"23.59.59", "admin", "o'clock", "API"}});
    makeDay(QStringLiteral("RECORD/2024-01-03.db"),
            {{"01.00.00", "operator", "edge", "set"}, {"01.00.01", "operator", "after", "set"}});
    makeDay(QStringLiteral("RECORD.db"), {{"08.00.00", "admin", "today", "API"}});

    auto remarks = [this](const QByteArray& body) {
        const Answer a = call(QStringLiteral("/v18/http/get_records"), body);
        QStringList out;
        for (const QJsonValue& row : a.result().value(QStringLiteral("record")).toArray())
            out << row.toArray()[2].toString();
        return out;
    };
    const QByteArray window = R"("datetime_start": "2024-01-01 22:00:00", "datetime_end": "2024-01-03 01:00:00")";
    QCOMPARE(remarks("{" + window + "}"), (QStringList{"late", "midnight", "o'clock", "edge"}));
    const Answer full = call(QStringLiteral("/v18/http/get_records"), "{" + window + "}");
    QCOMPARE(full.result().value(QStringLiteral("record")).toArray()[0].toArray(),
             (QJsonArray{"2024-01-01 22:30:00", "operator", "late", "set"}));
    QCOMPARE(remarks("{" + window + R"(, "recordtype": "set"})"), (QStringList{"late", "edge"}));
    QCOMPARE(remarks("{" + window + R"(, "recordtype": "all", "operator": "all"})"),
             (QStringList{"late", "midnight", "o'clock", "edge"}));
    QCOMPARE(remarks("{" + window + R"(, "operator": ""})"), (QStringList{"midnight"}));
    // Values from the network are data, never SQL.
    QCOMPARE(remarks("{" + window + ", \"operator\": \"x' OR '1'='1\"}"), QStringList());
    QCOMPARE(remarks("{" + window + ", \"recordtype\": \"set' OR 'a'='a\"}"), QStringList());
    // A reversed window is empty; today reads RECORD.db.
    QCOMPARE(remarks(R"({"datetime_start": "2024-01-02 23:00:00", "datetime_end": "2024-01-02 01:00:00"})"),
             QStringList());
    QCOMPARE(remarks(R"({"datetime_start": "2024-01-03 00:00:00", "datetime_end": "2024-01-01 23:00:00"})"),
             QStringList());
    const QString today = Clock::currentDateTime().date().toString(QStringLiteral("yyyy-MM-dd"));
    QCOMPARE(
        remarks(
            QStringLiteral(R"({"datetime_start": "%1 00:00:00", "datetime_end": "%1 23:59:59"})").arg(today).toUtf8()),
        (QStringList{"today"}));

    const QByteArray badWindows[] = {
        R"({"datetime_start": "2024-01-01", "datetime_end": "2024-01-03 01:00:00"})",
        R"({"datetime_end": "2024-01-03 01:00:00"})",
        R"({"datetime_start": "2020-01-01 00:00:00", "datetime_end": "2024-01-03 01:00:00"})"};
    for (const QByteArray& body : badWindows) {
        const Answer a = call(QStringLiteral("/v18/http/get_records"), body);
        QCOMPARE(a.result().value(QStringLiteral("errorstring")).toString(), QStringLiteral("错误的时间格式"));
    }
}

// Day files of an older installation lack the columns "recordtype" and
// "accountName": their rows are answered all the same (an empty type, which
// no type filter matches), and the file is read as it is. A day whose file
// is there but cannot be read makes the answer an error, never a 200
// without that day.
void tst_HttpApiRecords::recordsOfEveryLayout()
{
    QDir().mkpath(QStringLiteral("RECORD"));
    const QString older = QStringLiteral("RECORD/2024-06-01.db");
    {
        TestDb db(older);
        db.exec(QStringLiteral("CREATE TABLE RECORD (recordtime, recordpassword, remarks)"));
        db.exec(QStringLiteral("INSERT INTO RECORD VALUES ('08.00.00', 'operator', 'old one')"));
        db.exec(QStringLiteral("INSERT INTO RECORD VALUES ('09.00.00', 'admin', 'old two')"));
    }
    {
        TestDb db(QStringLiteral("RECORD/2024-06-02.db"));
        db.exec(QStringLiteral("CREATE TABLE RECORD (recordtime TEXT, recordpassword TEXT, remarks TEXT, recordtype "
                               "TEXT, accountName TEXT)"));
        db.exec(QStringLiteral("INSERT INTO RECORD VALUES ('10.00.00', 'admin', 'new', 'set', 'a')"));
    }
    const auto cleanUp = qScopeGuard([] {
        for (const char* day : {"2024-06-01", "2024-06-02", "2024-06-03"})
            QFile::remove(QStringLiteral("RECORD/%1.db").arg(QLatin1String(day)));
    });
    QFile olderFile(older);
    QVERIFY(olderFile.open(QIODevice::ReadOnly));
    const QByteArray olderBytes = olderFile.readAll();
    olderFile.close();
    const QByteArray window = R"("datetime_start": "2024-06-01 00:00:00", "datetime_end": "2024-06-03 23:59:59")";

    const Answer both = call(QStringLiteral("/v18/http/get_records"), "{" + window + "}");
    QCOMPARE(both.status, 200);
    QStringList rows;
    for (const QJsonValue& row : both.result().value(QStringLiteral("record")).toArray()) {
        QStringList values;
        for (const QJsonValue& value : row.toArray())
            values << value.toString();
        rows << values.join(QLatin1Char('|'));
    }
    QCOMPARE(rows, (QStringList{"2024-06-01 08:00:00|operator|old one|", "2024-06-01 09:00:00|admin|old two|",
                                "2024-06-02 10:00:00|admin|new|set"}));
    const Answer set = call(QStringLiteral("/v18/http/get_records"), "{" + window + R"(, "recordtype": "set"})");
    QCOMPARE(set.result().value(QStringLiteral("record")).toArray().size(), 1);
    const Answer admin = call(QStringLiteral("/v18/http/get_records"), "{" + window + R"(, "operator": "admin"})");
    QCOMPARE(admin.result().value(QStringLiteral("record")).toArray().size(), 2);
    QVERIFY(olderFile.open(QIODevice::ReadOnly));
    QVERIFY(olderFile.readAll() == olderBytes);
    olderFile.close();

    const QByteArray unreadable[] = {QByteArray("no database at all, ").repeated(200), QByteArray()};
    for (const QByteArray& content : unreadable) {
        if (content.isEmpty()) {
            QFile::remove(QStringLiteral("RECORD/2024-06-03.db"));
            TestDb db(QStringLiteral("RECORD/2024-06-03.db"));
            db.exec(QStringLiteral("CREATE TABLE other (a TEXT)"));
        } else {
            QVERIFY(TestInstall::writeFile(install->path(QStringLiteral("RECORD/2024-06-03.db")), content));
        }
        const Answer failed = call(QStringLiteral("/v18/http/get_records"), "{" + window + "}");
        QCOMPARE(failed.status, 500);
        QCOMPARE(failed.json().value(QStringLiteral("msg")).toString(), QStringLiteral("记录查询失败"));
        QTRY_COMPARE_WITH_TIMEOUT(answerFiles(), QStringList(), kWaitMs);
    }
}

// Record requests refused again and again (an answer over what the answers
// may hold on disk, a day that cannot be read) write a few lines a second
// and a count of the rest, not a line each.
void tst_HttpApiRecords::recordRefusalsStayWithinTheirRate()
{
    const BusyDays busy;
    QDir().mkpath(QStringLiteral("RECORD"));
    QVERIFY(TestInstall::writeFile(install->path(QStringLiteral("RECORD/2025-03-06.db")),
                                   QByteArray("no database at all, ").repeated(200)));
    const auto cleanUp = qScopeGuard([] { QFile::remove(QStringLiteral("RECORD/2025-03-06.db")); });
    const TmpfsDisk disk(answerDir(), 1024 * 1024); // a quarter: less than a day
    QVERIFY2(disk.isSet(), qPrintable(disk.error()));
    Clock::setFrozen(true);
    const auto restoreClock = qScopeGuard([]() { Clock::reset(); });
    Clock::advance(LogRate::kWindowMs); // a second of its own
    LogWatch log;
    constexpr int kAsks = 12;
    for (int i = 0; i < kAsks; ++i)
        QCOMPARE(call(QStringLiteral("/v18/http/get_records"), busy.window(busy.days[0], busy.days[0])).status, 503);
    QCOMPARE(log.count(QStringLiteral("refused: the record answers' bytes on disk over their budget")),
             LogRate::kLinesPerSecond);
    const QByteArray unreadableDay = busy.window(QStringLiteral("2025-03-06"), QStringLiteral("2025-03-06"));
    for (int i = 0; i < kAsks; ++i)
        QCOMPARE(call(QStringLiteral("/v18/http/get_records"), unreadableDay).status, 500);
    QCOMPARE(log.count(QStringLiteral("2025-03-06\\.db")), LogRate::kLinesPerSecond);
    Clock::advance(LogRate::kWindowMs);
    LogRate::reportDue();
    QCOMPARE(log.count(QStringLiteral("^\\[log rate\\] %1 lines of .* left out").arg(kAsks - LogRate::kLinesPerSecond)),
             2);
}

// Days of a busy machine give an answer far larger than a connection may
// hold waiting to go out: it still arrives whole, byte for byte what the
// one-piece reply of those rows is, and the file it was sent from is gone
// afterwards. A temporary place that cannot take the answer gives an error,
// never a cut 200.
void tst_HttpApiRecords::recordsOfBusyDays()
{
    const BusyDays busy;
    const QByteArray expected = busy.reply(busy.days);
    QVERIFY(expected.size() > Session::maxPendingSendBytes());

    const QByteArray window = busy.window(busy.days.first(), busy.days.last());
    const Answer a = call(QStringLiteral("/v18/http/get_records"), window, 120);
    QCOMPARE(a.status, 200);
    QVERIFY(a.head.contains("\r\nContent-Type: application/json\r\nDevice-ID: SN-0042\r\nContent-Length: " +
                            QByteArray::number(expected.size())));
    QCOMPARE(a.body.size(), expected.size());
    QVERIFY(a.body == expected);
    QTRY_COMPARE_WITH_TIMEOUT(answerFiles(), QStringList(), kWaitMs);

    // A disk that fills while the answer is written beside.
    {
        const FileSizeLimit full(1024 * 1024);
        QVERIFY(full.isSet());
        const Answer cut = call(QStringLiteral("/v18/http/get_records"), window, 120);
        QCOMPARE(cut.status, 500);
        QCOMPARE(cut.json().value(QStringLiteral("msg")).toString(), QStringLiteral("记录查询失败"));
    }
    QCOMPARE(answerFiles(), QStringList());
}

// What record answers keep on disk together stays within a quarter of the
// space free for them: an answer that would go beyond is answered 503 and
// its file removed, also when it is the answers held for slow readers that
// fill the budget; once those are sent, the same request is answered.
void tst_HttpApiRecords::recordsWithinTheirBudgetOnDisk()
{
    const BusyDays busy;
    // A disk of 20 MiB for the answers: 5 MiB for them together. One day is
    // 2 MiB, five days 10 MiB.
    const TmpfsDisk disk(answerDir(), 20 * 1024 * 1024);
    QVERIFY2(disk.isSet(), qPrintable(disk.error()));

    const Answer fiveDays = call(QStringLiteral("/v18/http/get_records"), busy.window(busy.days[0], busy.days[4]), 120);
    QCOMPARE(fiveDays.status, 503);
    QCOMPARE(answerFiles(), QStringList());

    // A slow reader holds two days (4 MiB) while one more day is asked.
    QTcpSocket slow;
    holdBackReads(slow);
    slow.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(slow.waitForConnected(5000));
    slow.write(requestBytes(busy.window(busy.days[0], busy.days[1])));
    QTRY_VERIFY_WITH_TIMEOUT(slow.bytesAvailable() > 0, kWaitMs); // written whole, being sent
    QCOMPARE(answerFiles().size(), 1);
    const QByteArray oneDay = busy.window(busy.days[2], busy.days[2]);
    QCOMPARE(call(QStringLiteral("/v18/http/get_records"), oneDay, 120).status, 503);
    QCOMPARE(answerFiles().size(), 1);

    slow.abort();
    QTRY_COMPARE_WITH_TIMEOUT(answerFiles(), QStringList(), kWaitMs);
    const Answer later = call(QStringLiteral("/v18/http/get_records"), oneDay, 120);
    QCOMPARE(later.status, 200);
    QVERIFY(later.body == busy.reply({busy.days[2]}));
    QTRY_COMPARE_WITH_TIMEOUT(answerFiles(), QStringList(), kWaitMs);
}

// A peer that leaves while its answer is written stops the writing: no
// further day is read and the file goes, so other peers are not kept on 503
// by an answer nobody takes.
void tst_HttpApiRecords::recordWriterStopsWhenItsPeerLeaves()
{
    const BusyDays busy;
    RecordWriterHold writer;
    QTcpSocket peer;
    peer.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(peer.waitForConnected(5000));
    peer.write(requestBytes(busy.window(busy.days.first(), busy.days.last())));
    QVERIFY(writer.waitHeld(kWaitMs));
    QCOMPARE(answerFiles().size(), 1);
    peer.abort();
    QTRY_COMPARE_WITH_TIMEOUT(net->httpApi->reactor()->sessionCount(), 0, kWaitMs);

    writer.release();
    QTRY_COMPARE_WITH_TIMEOUT(answerFiles(), QStringList(), kWaitMs);
    QCOMPARE(writer.days(), QStringList{busy.days.first()});
}

QTEST_MAIN(tst_HttpApiRecords)
#include "tst_httpapirecords.moc"

// The HTTP API's subscriptions and the pushes of detection results and
// pictures, against a running server on a free port, driven with curl;
// subscribers are plain sockets of the test's own.
#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSettings>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <algorithm>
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
#include "net/pushreply.h"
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
#include "timepass.h"
#include "waits.h"

#include "httpapitest.h"

namespace {

const QString kTableFile = QStringLiteral("cnt_net/workspace/subscriber.ini");

// The table as QSettings reads it from "subscriber.ini" now: from a copy
// under a name not read before, as QSettings keeps what it read (or wrote)
// of a file and trusts it while the file's size and time stay the same.
QVariantMap tableOnDisk()
{
    static int copies = 0;
    const QString copy = QStringLiteral("cnt_net/workspace/read-%1.ini").arg(++copies);
    if (!QFile::copy(kTableFile, copy))
        return {};
    const auto remove = qScopeGuard([&copy]() { QFile::remove(copy); });
    return QSettings(copy, QSettings::IniFormat).value(QStringLiteral("subscriber_groups")).toMap();
}

// Markers of subscriberAddressesAndTopics' table: the API's own port, the
// Modbus server's port, an address of this machine beside the loopback.
constexpr int kApiPort = -10;
constexpr int kModbusPort = -11;
const QString kThisMachine = QStringLiteral("this machine");

// Every line passes its LogRate until the guard goes (the lines a test
// counts, whatever was written in the same second before).
auto linesNotLimited()
{
    LogRate::setLinesPerSecond(1 << 20);
    return qScopeGuard([]() { LogRate::setLinesPerSecond(0); });
}

// Descriptors and threads of this process now.
int openDescriptors()
{
    return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size();
}

int threadCount()
{
    return QDir(QStringLiteral("/proc/self/task")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size();
}

// Both clocks stand still and the subscriber table is empty until the guard
// goes, which lets them run and empties the table again.
auto frozenWithEmptyTable(HttpApiServer* api)
{
    Clock::setFrozen(true);
    api->subscribers.clear();
    return qScopeGuard([api]() {
        Clock::reset();
        api->subscribers.clear();
    });
}

// A subscriber (on 127.0.0.2) that answers every push with a flood that
// does not end while the connection stands: start, then pattern again and
// again as the connection drains; once the push came, or at once without
// taking it (when it holds back its reads). Counts the push connections
// made to it and those the monitor closed.
class Flooder : public QTcpServer
{
public:
    enum class Answers
    {
        ThePush,
        AtOnceUnread,
    };
    Flooder(const QByteArray& start, const QByteArray& pattern, Answers answers = Answers::ThePush) : start_(start)
    {
        while (chunk_.size() < kChunkBytes)
            chunk_ += pattern;
        listen(QHostAddress(QStringLiteral("127.0.0.2")), 0);
        connect(this, &QTcpServer::newConnection, this, [this, answers]() {
            while (QTcpSocket* s = nextPendingConnection()) {
                ++connections;
                connect(s, &QTcpSocket::readyRead, this, [this, s, answers]() {
                    if (answers == Answers::ThePush) {
                        s->readAll();
                        answer(s);
                    }
                });
                connect(s, &QTcpSocket::bytesWritten, this, [this, s]() { topUp(s); });
                connect(s, &QAbstractSocket::stateChanged, this, [this, s](QAbstractSocket::SocketState state) {
                    if (state != QAbstractSocket::UnconnectedState || s->property("closed").toBool())
                        return;
                    s->setProperty("closed", true);
                    ++closed;
                    s->deleteLater();
                });
                if (answers == Answers::AtOnceUnread) {
                    holdBackReads(*s);
                    answer(s);
                }
            }
        });
    }
    int connections = 0;
    int closed = 0;

private:
    static constexpr int kChunkBytes = 64 * 1024;
    void answer(QTcpSocket* s)
    {
        if (s->property("answered").toBool())
            return;
        s->setProperty("answered", true);
        s->write(start_);
        topUp(s);
    }
    void topUp(QTcpSocket* s)
    {
        while (s->state() == QAbstractSocket::ConnectedState && s->property("answered").toBool() &&
               s->bytesToWrite() < kChunkBytes)
            s->write(chunk_);
    }
    QByteArray start_;
    QByteArray chunk_;
};

// The pushes a subscriber got: "info" or "picture", a space and the uuid,
// sorted.
QStringList pushesOf(const Subscriber& s)
{
    QStringList out;
    static const QRegularExpression uaRe(QStringLiteral("User-Agent: *([^\\r\\n]*)"));
    for (const Subscriber::Message& m : s.messages) {
        const QString kind = m.head.startsWith("POST /v18/http/post_detected_picture?") ? QStringLiteral("picture")
                                                                                        : QStringLiteral("info");
        out << kind + QLatin1Char(' ') + uaRe.match(QString::fromLatin1(m.head)).captured(1);
    }
    out.sort();
    return out;
}

} // namespace

class tst_HttpApiPush : public QObject, public HttpApiTest
{
    Q_OBJECT

private slots:
    void initTestCase() { setUp(); }
    void cleanupTestCase() { tearDown(); }
    void subscriptionsAndPushes();
    void subscriptionTable();
    void unreachableSubscribersHoldUpNoOne();
    void pushesWaitingInAllStayBounded();
    void floodingSubscriberHoldsUpNoOne_data();
    void floodingSubscriberHoldsUpNoOne();
    void floodBeforeThePushIsTakenLosesIt();
    void replyReadAsItComes_data();
    void replyReadAsItComes();
    void subscriberAddressesAndTopics_data();
    void subscriberAddressesAndTopics();
    void tableWrittenOnlyWhenItChanges();
    void tableWrittenOnceTheDiskTakesIt();
    void renewalOutlivesRestart();
    void subscriptionAgeIgnoresClockJumps();

private:
    QString finishCycleWithPicture(const QString& path);
    QString publishCycle(const QString& path);
};

void tst_HttpApiPush::subscriptionsAndPushes()
{
    Subscriber info;
    Subscriber pictures;
    const QByteArray body = QStringLiteral(R"({"subscriber": [
        {"subscriber_ip": "127.0.0.1", "subscriber_port": %1, "subscriber_topic": "detected_info"},
        {"subscriber_ip": "127.0.0.1", "subscriber_port": %2, "subscriber_topic": "detected_picture"}]})")
                                .arg(info.serverPort())
                                .arg(pictures.serverPort())
                                .toUtf8();
    const Answer a = call(QStringLiteral("/v18/http/subscriber_baseinfo"), body);
    const QJsonArray listed = a.result().value(QStringLiteral("subscribe_result")).toArray();
    QVERIFY(listed.contains(QStringLiteral("127.0.0.1;%1;detected_info").arg(info.serverPort())));
    QVERIFY(listed.contains(QStringLiteral("127.0.0.1;%1;detected_picture").arg(pictures.serverPort())));

    const QByteArray jpeg = jpegBytes();
    const QString path = install->path(QStringLiteral("alarmimage/camera1/detect1/NG/shot.jpg"));
    QVERIFY(TestInstall::writeFile(path, jpeg));
    // Saved after the finish on the image-saving thread: joins the published copy.
    const QString uuid = finishCycleWithPicture(path);
    QVERIFY(!uuid.isEmpty());
    // A cycle starting within the second neither replaces nor empties what is published.
    net->start_PeriodRecord();

    QVERIFY(pictures.waitForMessages(1));
    const Subscriber::Message& pic = pictures.messages.first();
    QVERIFY2(pic.head.startsWith("POST /v18/http/post_detected_picture?camera_index=0&camera_result=false&"
                                 "detect_index=0&picture_name=shot.jpg HTTP/1.1"),
             pic.head.constData());
    QVERIFY(pic.head.contains("Content-Type: image/jpeg"));
    QVERIFY(pic.head.contains("User-Agent: " + uuid.toUtf8()));
    QCOMPARE(pic.body, jpeg);

    QVERIFY(info.waitForMessages(1));
    const Subscriber::Message& msg = info.messages.first();
    QVERIFY(msg.head.startsWith("POST /v18/http/post_detected_info HTTP/1.1"));
    QVERIFY(msg.head.contains("Device-ID: SN-0042"));
    const QJsonObject pushed = QJsonDocument::fromJson(msg.body).object();
    QCOMPARE(pushed.value(QStringLiteral("uuid")).toString(), uuid);
    QCOMPARE(pushed.value(QStringLiteral("pictures")).toArray(),
             (QJsonArray{QJsonObject{
                 {"camera_index", 0}, {"detect_index", 0}, {"detect_result", false}, {"picture_name", "shot.jpg"}}}));
    QCOMPARE(info.messages.size(), 1);
    net->clear_PeriodRecord();
    // Let the push objects see their replies and go.
    QTest::qWait(300);
}

void tst_HttpApiPush::subscriptionTable()
{
    HttpApiServer* api = net->httpApi;
    QCOMPARE(call(QStringLiteral("/v18/http/subscriber_baseinfo"), R"({"subscriber": 5})")
                 .result()
                 .value(QStringLiteral("errorstring"))
                 .toString(),
             QStringLiteral("参数错误"));
    const QByteArray body = R"({"subscriber": [
        {"subscriber_ip": "10.0.0.9", "subscriber_port": "9000", "subscriber_topic": "detected_info"},
        {"subscriber_ip": "10.0.0.9", "subscriber_port": 9001, "subscriber_topic": "detected_infoX"},
        {"subscriber_ip": "10.0.0.9", "subscriber_port": 9002, "subscriber_topic": "other"},
        {"subscriber_port": 9003, "subscriber_topic": "detected_info"}]})";
    const QJsonArray listed = call(QStringLiteral("/v18/http/subscriber_baseinfo"), body)
                                  .result()
                                  .value(QStringLiteral("subscribe_result"))
                                  .toArray();
    QVERIFY(listed.contains(QStringLiteral("10.0.0.9;0;detected_info")));
    QVERIFY(listed.contains(QStringLiteral("10.0.0.9;9001;detected_infoX")));
    QVERIFY(!listed.contains(QStringLiteral("10.0.0.9;9002;other")));
    // Stored in the workspace and read again at the next start.
    QVERIFY(tableOnDisk().contains(QStringLiteral("10.0.0.9;0;detected_info")));
    configure(true);
    QVERIFY(api->subscribers.contains(QStringLiteral("10.0.0.9;9001;detected_infoX")));

    // An exact topic only; entries expire an hour after the last registration.
    QCOMPARE(api->getSubscriber_FromTopic(QStringLiteral("detected_info")).size(), 2); // incl. the earlier local one
    api->subscribers[QStringLiteral("10.0.0.9;0;detected_info")] =
        Clock::nowMs() - HttpApiServer::kSubscriptionLifeMs - 1;
    const QList<Skt_Session> live = api->getSubscriber_FromTopic(QStringLiteral("detected_info"));
    QCOMPARE(live.size(), 1);
    QVERIFY(!api->subscribers.contains(QStringLiteral("10.0.0.9;0;detected_info")));

    // The table is capped: a new entry is refused with the reason, known
    // entries still renew, and an expired one makes room.
    for (int i = api->subscribers.size(); i < HttpApiServer::kMaxSubscribers; ++i)
        api->subscribers.insert(QStringLiteral("10.1.0.%1;1;detected_info").arg(i), Clock::nowMs());
    const QByteArray newcomer = R"({"subscriber": [{"subscriber_ip": "10.2.0.1", "subscriber_port": 1,
                                    "subscriber_topic": "detected_info"}]})";
    const Answer full = call(QStringLiteral("/v18/http/subscriber_baseinfo"), newcomer);
    QCOMPARE(full.status, 403);
    QCOMPARE(full.json().value(QStringLiteral("msg")).toString(), QStringLiteral("订阅表已满"));
    QCOMPARE(api->subscribers.size(), HttpApiServer::kMaxSubscribers);
    QVERIFY(!api->subscribers.contains(QStringLiteral("10.2.0.1;1;detected_info")));
    const QString known = api->subscribers.lastKey();
    const Answer renewed = call(QStringLiteral("/v18/http/subscriber_baseinfo"),
                                QStringLiteral(R"({"subscriber": [{"subscriber_ip": "%1", "subscriber_port": %2,
                                                   "subscriber_topic": "%3"}]})")
                                    .arg(known.section(QLatin1Char(';'), 0, 0), known.section(QLatin1Char(';'), 1, 1),
                                         known.section(QLatin1Char(';'), 2))
                                    .toUtf8());
    QCOMPARE(renewed.status, 200);
    QCOMPARE(renewed.result().value(QStringLiteral("subscribe_result")).toArray().size(),
             HttpApiServer::kMaxSubscribers);
    api->subscribers[api->subscribers.firstKey()] = Clock::nowMs() - HttpApiServer::kSubscriptionLifeMs - 1;
    const Answer room = call(QStringLiteral("/v18/http/subscriber_baseinfo"), newcomer);
    QCOMPARE(room.status, 200);
    QVERIFY(room.result()
                .value(QStringLiteral("subscribe_result"))
                .toArray()
                .contains(QStringLiteral("10.2.0.1;1;detected_info")));
    api->subscribers.clear();
}

// A dozen subscribers whose connection attempts go unanswered (PCs switched
// off while their registrations live) and one good subscriber, all of both
// topics, the good one last in the table's order. Cycle after cycle the good
// one gets its pushes while every push to the others is still trying, each
// picture push with its picture although the file went right after its
// report; what the others hold stays within its bounds, and once their
// deadline has passed (monotonic clock) they are lost with a few log lines
// and the descriptors are back.
void tst_HttpApiPush::unreachableSubscribersHoldUpNoOne()
{
    HttpApiServer* api = net->httpApi;
    const auto restore = frozenWithEmptyTable(api);
    Clock::advance(LogRate::kWindowMs); // a second of its own for the log lines
    std::vector<std::unique_ptr<DeafPort>> deaf;
    QList<std::tuple<QString, int, QString>> entries;
    for (int i = 0; i < 12; ++i) {
        deaf.emplace_back(new DeafPort);
        QVERIFY(deaf.back()->isValid());
        for (const char* topic : {"detected_info", "detected_picture"})
            entries << std::make_tuple(QStringLiteral("127.0.0.1"), int(deaf.back()->port()), QString(topic));
    }
    Subscriber good(QHostAddress(QStringLiteral("127.0.0.9")));
    QVERIFY(good.isListening());
    for (const char* topic : {"detected_info", "detected_picture"})
        entries << std::make_tuple(QStringLiteral("127.0.0.9"), int(good.serverPort()), QString(topic));
    LogWatch log;
    QCOMPARE(subscribe(entries).size(), entries.size());
    const int descriptors = openDescriptors();
    const int threads = threadCount();

    const QByteArray jpeg = jpegBytes();
    constexpr int kCycles = 8;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        const QString path = install->path(QStringLiteral("alarmimage/camera1/detect1/NG/cycle%1.jpg").arg(cycle));
        QVERIFY(TestInstall::writeFile(path, jpeg));
        net->start_PeriodRecord();
        const QString uuid = net->lastDetectInfo.getValue().uuid;
        net->finish_PeriodRecord();
        std::unique_ptr<QThread> saver(QThread::create([this, path]() {
            // A picture pruned before its report is not pushed at all.
            net->add_PeriodRecord_Picture(1, 0, false, path + QStringLiteral(".gone"));
            net->add_PeriodRecord_Picture(0, 0, false, path);
        }));
        saver->start();
        QVERIFY(saver->wait(kWaitMs));
        QVERIFY(QFile::remove(path)); // pruned right after its report
        api->publishTimer.stop();
        api->slot_delay_publish_detectinfo(); // the publication of the cycle's second

        QVERIFY2(good.waitForMessages(2 * (cycle + 1)), qPrintable(QStringLiteral("cycle %1").arg(cycle)));
        QCOMPARE(log.count(QStringLiteral("ERROR NO CONNECTED")), 0);
        for (const Subscriber::Message& m : good.messages.mid(2 * cycle)) {
            QVERIFY(m.head.contains("User-Agent: " + uuid.toUtf8()));
            if (m.head.startsWith("POST /v18/http/post_detected_picture?"))
                QCOMPARE(m.body, jpeg);
            else
                QVERIFY(m.head.startsWith("POST /v18/http/post_detected_info HTTP/1.1"));
        }
        const PushDelivery& d = api->pushDelivery();
        QVERIFY(d.livePushes() <= 12 * PushDelivery::kLivePerSubscriber + 2);
        QVERIFY(d.waitingPushes() <= 12 * PushDelivery::kMaxWaitingPerSubscriber);
        QVERIFY2(openDescriptors() <= descriptors + 12 * PushDelivery::kLivePerSubscriber + 2 * kCycles,
                 qPrintable(QStringLiteral("%1 descriptors, %2 before").arg(openDescriptors()).arg(descriptors)));
        QTRY_VERIFY_WITH_TIMEOUT(threadCount() <= threads, kWaitMs);
    }
    QCOMPARE(good.messages.size(), 2 * kCycles);
    QCOMPARE(api->pushDelivery().waitingPushes(), 12 * PushDelivery::kMaxWaitingPerSubscriber);

    // The push lines pass their limiter (the wall clock stood still so far).
    QVERIFY(log.count(QStringLiteral("send success!")) <= LogRate::kLinesPerSecond);
    QVERIFY(log.count(QStringLiteral("^\\[POST_2_APP\\] - ")) <= LogRate::kLinesPerSecond);
    QVERIFY(log.count(QStringLiteral("^\\[POST_2_APP\\] ERROR")) <= LogRate::kLinesPerSecond);

    Clock::advance(LogRate::kWindowMs);
    Clock::advanceMonotonic(PushDelivery::kPushLifeMs);
    QTRY_COMPARE_WITH_TIMEOUT(api->pushDelivery().livePushes() + api->pushDelivery().waitingPushes(), 0, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(openDescriptors() <= descriptors + 2 * kCycles, kWaitMs);
    QVERIFY(log.count(QStringLiteral("^\\[POST_2_APP\\] ERROR NO CONNECTED")) > 0);
    QVERIFY(log.count(QStringLiteral("^\\[POST_2_APP\\] ERROR")) <= 2 * LogRate::kLinesPerSecond);
}

// Forty unreachable subscribers and ten publications: each has two pushes
// under way and at most eight waiting, and all of them together no more
// than the bound in all (the oldest go); a message larger than a subscriber
// may have waiting is not taken at all.
void tst_HttpApiPush::pushesWaitingInAllStayBounded()
{
    Clock::setFrozen(true);
    const auto restoreClock = qScopeGuard([]() { Clock::reset(); });
    std::vector<std::unique_ptr<DeafPort>> deaf;
    QList<Skt_Session> targets;
    for (int i = 0; i < 40; ++i) {
        deaf.emplace_back(new DeafPort);
        QVERIFY(deaf.back()->isValid());
        targets << Skt_Session{QStringLiteral("127.0.0.1"), deaf.back()->port()};
    }
    PushDelivery delivery;
    CTask_FormData message;
    message.url = QStringLiteral("/v18/http/post_detected_info");
    for (int i = 0; i < 10; ++i) {
        message.uuid = QStringLiteral("publication-%1").arg(i);
        message.json = QJsonObject{{"n", i}};
        delivery.deliver(targets, message, Clock::monotonicMs());
    }
    QCOMPARE(delivery.livePushes(), 40 * PushDelivery::kLivePerSubscriber);
    QCOMPARE(delivery.waitingPushes(), PushDelivery::kMaxWaiting);

    message.json = QJsonObject{{"pad", QString(PushDelivery::kMaxWaitingBytesPerSubscriber, QLatin1Char('p'))}};
    delivery.deliver(targets, message, Clock::monotonicMs());
    QCOMPARE(delivery.waitingPushes(), PushDelivery::kMaxWaiting);
    QVERIFY(delivery.waitingBytes() < 64 * 1024);

    Clock::advanceMonotonic(PushDelivery::kPushLifeMs);
    QTRY_COMPARE_WITH_TIMEOUT(delivery.livePushes() + delivery.waitingPushes(), 0, kWaitMs);
    QCOMPARE(delivery.waitingBytes(), qint64(0));
}

// A cycle finished and one picture of it saved after the finish on a
// thread of its own, as the monitor reports them; the cycle's uuid (empty
// when the saving thread hung).
QString tst_HttpApiPush::finishCycleWithPicture(const QString& path)
{
    net->start_PeriodRecord();
    const QString uuid = net->lastDetectInfo.getValue().uuid;
    net->finish_PeriodRecord();
    std::unique_ptr<QThread> saver(
        QThread::create([this, path]() { net->add_PeriodRecord_Picture(0, 0, false, path); }));
    saver->start();
    return saver->wait(kWaitMs) ? uuid : QString();
}

// The same, published at once (the second's wait cut short).
QString tst_HttpApiPush::publishCycle(const QString& path)
{
    const QString uuid = finishCycleWithPicture(path);
    net->httpApi->publishTimer.stop();
    net->httpApi->slot_delay_publish_detectinfo();
    return uuid;
}

void tst_HttpApiPush::floodingSubscriberHoldsUpNoOne_data()
{
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<QByteArray>("pattern");
    QTest::newRow("empty heads") << QByteArray() << QByteArray("\r\n\r\n");
    QTest::newRow("heads of header lines") << QByteArray() << QByteArray("X-Flood: 0123456789\r\n\r\n");
    QTest::newRow("a head of endless header lines")
        << QByteArray("HTTP/1.1 200 OK\r\n") << QByteArray("X-Flood: 0123456789\r\n");
    QTest::newRow("bare replies") << QByteArray() << QByteArray("HTTP/1.1 200 OK\r\n\r\n");
    QTest::newRow("replies of another uuid")
        << QByteArray() << QByteArray("HTTP/1.1 200 OK\r\nUser-Agent: other\r\nContent-Length: 2\r\n\r\n{}");
}

// A subscriber of both topics that answers every push with a flood that
// never ends, beside 16 good subscribers: while both clocks stand, so that
// no deadline passes, each of its pushes ends on its reply's bounds, and
// every good subscriber gets every result.
void tst_HttpApiPush::floodingSubscriberHoldsUpNoOne()
{
    QFETCH(QByteArray, start);
    QFETCH(QByteArray, pattern);
    HttpApiServer* api = net->httpApi;
    const auto restore = frozenWithEmptyTable(api);
    Flooder flooder(start, pattern);
    QVERIFY(flooder.isListening());
    std::vector<std::unique_ptr<Subscriber>> good;
    QList<std::tuple<QString, int, QString>> entries;
    for (const char* topic : {"detected_info", "detected_picture"})
        entries << std::make_tuple(QStringLiteral("127.0.0.2"), int(flooder.serverPort()), QString(topic));
    for (int i = 0; i < 16; ++i) {
        good.emplace_back(new Subscriber);
        QVERIFY(good.back()->isListening());
        for (const char* topic : {"detected_info", "detected_picture"})
            entries << std::make_tuple(QStringLiteral("127.0.0.1"), int(good.back()->serverPort()), QString(topic));
    }
    LogWatch log;
    QCOMPARE(subscribe(entries).size(), entries.size());

    constexpr int kCycles = 4;
    QStringList expected;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        const QString path = install->path(QStringLiteral("alarmimage/camera1/detect1/NG/flood%1.jpg").arg(cycle));
        QVERIFY(TestInstall::writeFile(path, jpegBytes()));
        Clock::advance(1000); // a uuid of its own (the monotonic clock stands)
        const QString uuid = publishCycle(path);
        QVERIFY(!uuid.isEmpty());
        expected << QStringLiteral("info ") + uuid << QStringLiteral("picture ") + uuid;
    }
    expected.sort();
    for (std::size_t i = 0; i < good.size(); ++i) {
        QVERIFY2(good[i]->waitForMessages(2 * kCycles), qPrintable(QStringLiteral("good subscriber %1 got %2 of %3")
                                                                       .arg(i)
                                                                       .arg(good[i]->messages.size())
                                                                       .arg(2 * kCycles)));
        QCOMPARE(pushesOf(*good[i]), expected);
    }
    QTRY_COMPARE_WITH_TIMEOUT(flooder.closed, 2 * kCycles, kWaitMs);
    QCOMPARE(flooder.connections, 2 * kCycles);
    QTRY_COMPARE_WITH_TIMEOUT(api->pushDelivery().livePushes() + api->pushDelivery().waitingPushes(), 0, kWaitMs);
    QCOMPARE(log.count(QStringLiteral("^\\[POST_2_APP\\] ERROR")), 0);
}

// A subscriber that floods the connection before it has taken the message
// (a large one, still being written): the push ends on its reply's bounds
// as not taken, one line through the lost pushes' LogRate.
void tst_HttpApiPush::floodBeforeThePushIsTakenLosesIt()
{
    Clock::setFrozen(true);
    const auto restoreClock = qScopeGuard([]() { Clock::reset(); });
    const auto everyLine = linesNotLimited();
    Flooder flooder("HTTP/1.1 200 OK\r\n", "X-Flood: 0123456789\r\n", Flooder::Answers::AtOnceUnread);
    QVERIFY(flooder.isListening());
    LogWatch log;
    PushDelivery delivery;
    CTask_FormData message;
    message.url = QStringLiteral("/v18/http/post_detected_info");
    message.uuid = QStringLiteral("large");
    message.json = QJsonObject{{"pad", QString(8 * 1024 * 1024, QLatin1Char('p'))}};
    delivery.deliver({Skt_Session{QStringLiteral("127.0.0.2"), flooder.serverPort()}}, message, Clock::monotonicMs());
    QTRY_COMPARE_WITH_TIMEOUT(delivery.livePushes(), 0, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(flooder.closed, 1, kWaitMs);
    QCOMPARE(log.count(QStringLiteral("^\\[POST_2_APP\\] ERROR NOT SENT .* its reply went beyond its bounds$")), 1);
}

void tst_HttpApiPush::replyReadAsItComes_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<bool>("answered");
    const auto reply = [](const QByteArray& uuid, const QByteArray& body) {
        return "HTTP/1.1 200 OK\r\nUser-Agent: " + uuid +
               "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" +
               body;
    };
    const QByteArray answer = reply("push-1", R"({"code":0,"msg":"OK","result":{"recv_time":3}})");
    QTest::newRow("the answer") << answer << true;
    // The other message's body is passed over by its length, not read as
    // the heads it holds.
    QTest::newRow("another uuid's body holding the answer's head, then the answer")
        << reply("other", "\r\n\r\n" + reply("push-1", "{}")) + answer << true;
    QTest::newRow("empty heads, then the answer within the bounds")
        << QByteArray("\r\n\r\n").repeated(int((PushReply::kMaxBytes - answer.size()) / 4)) + answer << true;
    QTest::newRow("empty heads up to the bounds, then the answer")
        << QByteArray("\r\n\r\n").repeated(int(PushReply::kMaxBytes / 4)) + answer << false;
    QTest::newRow("a head beyond its cap")
        << "HTTP/1.1 200 OK\r\nUser-Agent: push-1\r\nX: " + QByteArray(Session::kMaxHeadBytes, 'x') + "\r\n\r\n{}"
        << false;
    QTest::newRow("a body beyond its cap") << "HTTP/1.1 200 OK\r\nUser-Agent: push-1\r\nContent-Length: " +
                                                  QByteArray::number(PushReply::kMaxBodyBytes + 1) + "\r\n\r\n"
                                           << false;
}

// A subscriber's reply read as it comes, cut into reads of 1, 3 and 1460
// bytes and read whole: the answer carrying the push's uuid is found
// wherever the cuts fall, and only within the reply's bounds.
void tst_HttpApiPush::replyReadAsItComes()
{
    QFETCH(QByteArray, stream);
    QFETCH(bool, answered);
    for (int cut : {1, 3, 1460, stream.size()}) {
        PushReply reply(QStringLiteral("push-1"));
        QStringList got;
        PushReply::Next next = PushReply::Next::NeedMore;
        for (int at = 0; at < stream.size() && next != PushReply::Next::Ended && reply.room() > 0; at += cut) {
            reply.append(stream.mid(at, int(qMin<qint64>(cut, reply.room()))));
            CTask_FormData response;
            while ((next = reply.next(&response)) == PushReply::Next::Response)
                got << response.uuid + QLatin1Char(' ') +
                           QString::number(response.json.value(QStringLiteral("result"))
                                               .toObject()
                                               .value(QStringLiteral("recv_time"))
                                               .toInt());
        }
        QCOMPARE(got, answered ? QStringList{QStringLiteral("push-1 3")} : QStringList());
    }
}

void tst_HttpApiPush::subscriberAddressesAndTopics_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("port"); // kApiPort: the API's own, kModbusPort: the Modbus server's
    QTest::addColumn<QString>("topic");
    QTest::addColumn<bool>("taken");
    const QString info = QStringLiteral("detected_info");
    QTest::newRow("IPv4") << "192.168.1.20" << 9000 << info << true;
    QTest::newRow("IPv6") << "fd00::17" << 9000 << info << true;
    QTest::newRow("IPv6, 45 characters") << "ffff:ffff:ffff:ffff:ffff:ffff:255.255.255.255" << 9000 << info << true;
    QTest::newRow("60,000 characters") << QString(60000, QLatin1Char('7')) << 9000 << info << false;
    QTest::newRow("host name") << "press-7.local" << 9000 << info << false;
    QTest::newRow("address and more") << "10.0.0.1;9;detected_info" << 9000 << info << false;
    QTest::newRow("URL") << "file:///etc/passwd" << 9000 << info << false;
    QTest::newRow("empty") << "" << 9000 << info << false;
    QTest::newRow("any IPv4 address") << "0.0.0.0" << 9000 << info << false;
    QTest::newRow("any IPv6 address") << "::" << 9000 << info << false;
    QTest::newRow("any IPv4 address as IPv6") << "::ffff:0.0.0.0" << 9000 << info << false;
    QTest::newRow("loopback") << "127.0.0.1" << 9000 << info << true;
    QTest::newRow("loopback, the API's port") << "127.0.0.1" << kApiPort << info << false;
    QTest::newRow("IPv6 loopback, the API's port") << "::1" << kApiPort << info << false;
    QTest::newRow("loopback, the Modbus port") << "127.0.0.3" << kModbusPort << info << false;
    QTest::newRow("this machine, the API's port") << kThisMachine << kApiPort << info << false;
    QTest::newRow("this machine, another port") << kThisMachine << 9000 << info << true;
    QTest::newRow("another machine, the API's port") << "192.168.1.20" << kApiPort << info << true;
    const QString more = info + QString(HttpApiServer::kMaxTopicChars - info.size(), QLatin1Char('x'));
    QTest::newRow("topic and more text") << "192.168.1.20" << 9000 << more << true;
    QTest::newRow("topic and 60,000 characters")
        << "192.168.1.20" << 9000 << info + QString(60000, QLatin1Char('x')) << false;
}

// "subscriber_ip" is an IPv4 or IPv6 address of at most 45 characters, not
// the any-address, and not this machine's with one of the monitor's own
// listening ports; the topic has at most kMaxTopicChars; anything else is
// refused at the registration (one short log line), the other elements of
// the same request are taken.
void tst_HttpApiPush::subscriberAddressesAndTopics()
{
    QFETCH(QString, address);
    QFETCH(int, port);
    QFETCH(QString, topic);
    QFETCH(bool, taken);
    HttpApiServer* api = net->httpApi;
    const auto restore = frozenWithEmptyTable(api);
    const auto everyLine = linesNotLimited();
    if (address == kThisMachine) {
        const QList<QHostAddress> all = QNetworkInterface::allAddresses();
        const auto it = std::find_if(all.cbegin(), all.cend(), [](const QHostAddress& a) {
            return !a.isLoopback() && a.protocol() == QAbstractSocket::IPv4Protocol;
        });
        if (it == all.cend())
            QSKIP("this machine has no address beside the loopback");
        address = it->toString();
    }
    if (port == kApiPort)
        port = this->port;
    const QByteArray modbusBefore = qgetenv("MM_MODBUS_PORT");
    const auto restoreModbus = qScopeGuard([&modbusBefore]() { qputenv("MM_MODBUS_PORT", modbusBefore); });
    if (port == kModbusPort) {
        port = 1502;
        qputenv("MM_MODBUS_PORT", "1502");
    }
    LogWatch log;
    const QJsonArray listed =
        subscribe({std::make_tuple(address, port, topic),
                   std::make_tuple(QStringLiteral("10.0.0.8"), 9000, QStringLiteral("detected_info"))});
    const QString entry = address + QLatin1Char(';') + QString::number(port) + QLatin1Char(';') + topic;
    QCOMPARE(listed.contains(entry), taken);
    QCOMPARE(api->subscribers.contains(entry), taken);
    QVERIFY(listed.contains(QStringLiteral("10.0.0.8;9000;detected_info")));
    QCOMPARE(log.count(QStringLiteral("^\\[Subscriber\\] not registered")), taken ? 0 : 1);
    for (const QString& line : log.lines())
        QVERIFY(line.size() < 200);
}

// "subscriber.ini" is written when the table changes: a registration, a
// renewal whose stored time is a minute old, an expiry; never at a
// publication. Entries with no address, the any-address, a port of this
// monitor's own or an overlong topic (from an earlier version) are dropped
// when the table is loaded.
void tst_HttpApiPush::tableWrittenOnlyWhenItChanges()
{
    HttpApiServer* api = net->httpApi;
    const auto restore = frozenWithEmptyTable(api);
    const QString file = kTableFile;
    const auto stored = tableOnDisk;
    // Nothing listens there: the pushes of the publications are refused.
    const QString entry = QStringLiteral("127.0.0.5;9;detected_info");
    subscribe({std::make_tuple(QStringLiteral("127.0.0.5"), 9, QStringLiteral("detected_info"))});
    const qint64 registered = Clock::nowMs();
    QCOMPARE(stored().value(entry).toLongLong(), registered);

    QVERIFY(QFile::remove(file));
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(api->getSubscriber_FromTopic(QStringLiteral("detected_info")).size(), 1);
        net->start_PeriodRecord();
        net->finish_PeriodRecord();
        api->publishTimer.stop();
        api->slot_delay_publish_detectinfo();
    }
    QVERIFY2(!QFile::exists(file), "written at a publication");

    letTimePass(HttpApiServer::kRenewalStoreMs - 1);
    subscribe({std::make_tuple(QStringLiteral("127.0.0.5"), 9, QStringLiteral("detected_info"))});
    QVERIFY2(!QFile::exists(file), "a renewal within a minute written");
    QCOMPARE(api->subscribers.value(entry).toLongLong(), Clock::nowMs());
    letTimePass(1);
    subscribe({std::make_tuple(QStringLiteral("127.0.0.5"), 9, QStringLiteral("detected_info"))});
    QCOMPARE(stored().value(entry).toLongLong(), registered + HttpApiServer::kRenewalStoreMs);

    QVERIFY(QFile::remove(file));
    letTimePass(HttpApiServer::kSubscriptionLifeMs + 1);
    QVERIFY(api->getSubscriber_FromTopic(QStringLiteral("detected_info")).isEmpty());
    QVERIFY2(QFile::exists(file), "an expiry not written");
    QVERIFY(stored().isEmpty());

    {
        QSettings s(file, QSettings::IniFormat);
        s.setValue(QStringLiteral("subscriber_groups"),
                   QVariantMap{
                       {QString(60000, QLatin1Char('7')) + QStringLiteral(";9;detected_info"), Clock::nowMs()},
                       {QStringLiteral("127.0.0.6;9;detected_info") + QString(60000, QLatin1Char('x')), Clock::nowMs()},
                       {QStringLiteral("0.0.0.0;9;detected_info"), Clock::nowMs()},
                       {QStringLiteral("127.0.0.1;1502;detected_info"), Clock::nowMs()},
                       {entry, Clock::nowMs()}});
    }
    const QByteArray modbusBefore = qgetenv("MM_MODBUS_PORT");
    const auto restoreModbus = qScopeGuard([&modbusBefore]() { qputenv("MM_MODBUS_PORT", modbusBefore); });
    qputenv("MM_MODBUS_PORT", "1502"); // the Modbus server's port
    configure(true);
    QCOMPARE(api->subscribers.keys(), QStringList{entry});
    QCOMPARE(stored().keys(), QStringList{entry});
}

// A table that cannot be written (a full disk) leaves "subscriber.ini" as
// it was, whole, and a registration it holds is answered as not stored (a
// kill would lose it); a restart of the API keeps the table it holds, and the
// next publication once the disk takes it writes it: one line when it
// fails, one when it is written again. The file is the one QSettings writes
// for the same table.
void tst_HttpApiPush::tableWrittenOnceTheDiskTakesIt()
{
    HttpApiServer* api = net->httpApi;
    const auto restore = frozenWithEmptyTable(api);
    Clock::advance(LogRate::kWindowMs); // a second of its own for the log lines
    const QString first = QStringLiteral("127.0.0.5;9;detected_info");
    const QString second = QStringLiteral("fd00::17;9000;detected_picture");
    subscribe({std::make_tuple(QStringLiteral("127.0.0.5"), 9, QStringLiteral("detected_info"))});
    const QByteArray before = TestInstall::readFile(kTableFile);
    QCOMPARE(tableOnDisk().keys(), QStringList{first});

    LogWatch log;
    const QString failed = QStringLiteral("^\\[Subscriber\\] the table could not be written");
    const QString written = QStringLiteral("^\\[Subscriber\\] the table written again");
    {
        const FileSizeLimit full(rlim_t(before.size())); // no room for one entry more
        QVERIFY(full.isSet());
        // The registration is told as not stored; a renewal of a stored
        // entry needs no write and is answered as ever.
        const Answer refused = call(QStringLiteral("/v18/http/subscriber_baseinfo"),
                                    R"({"subscriber": [{"subscriber_ip": "fd00::17", "subscriber_port": 9000,
                                        "subscriber_topic": "detected_picture"}]})");
        QCOMPARE(refused.status, 500);
        QCOMPARE(refused.json().value(QStringLiteral("msg")).toString(), QStringLiteral("订阅无法保存"));
        QVERIFY(api->subscribers.contains(second));
        const Answer renewed = call(QStringLiteral("/v18/http/subscriber_baseinfo"),
                                    R"({"subscriber": [{"subscriber_ip": "127.0.0.5", "subscriber_port": 9,
                                        "subscriber_topic": "detected_info"}]})");
        QCOMPARE(renewed.status, 200);
        QCOMPARE(renewed.result().value(QStringLiteral("subscribe_result")).toArray().size(), 2);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(api->getSubscriber_FromTopic(QStringLiteral("detected_info")).size(), 1); // a publication
            Clock::advance(LogRate::kWindowMs);
        }
        configure(true); // the API started again: what it holds is not lost
        QVERIFY(api->subscribers.contains(second));
        QVERIFY2(TestInstall::readFile(kTableFile) == before, "the file left cut");
        QCOMPARE(log.count(failed), 1);
    }
    QCOMPARE(log.count(written), 0);
    QCOMPARE(api->getSubscriber_FromTopic(QStringLiteral("detected_info")).size(), 1); // the next publication
    QCOMPARE(tableOnDisk().keys(), (QStringList{first, second}));
    QCOMPARE(log.count(written), 1);
    QCOMPARE(log.count(failed), 1);

    // Byte for byte what QSettings writes for the same table.
    const QString reference = QStringLiteral("cnt_net/workspace/reference.ini");
    const auto remove = qScopeGuard([&reference]() { QFile::remove(reference); });
    QSettings(reference, QSettings::IniFormat).setValue(QStringLiteral("subscriber_groups"), api->subscribers);
    QCOMPARE(TestInstall::readFile(kTableFile), TestInstall::readFile(reference));
    configure(true);
    QCOMPARE(api->subscribers, tableOnDisk());
    QCOMPARE(api->subscribers.keys(), (QStringList{first, second}));
}

// A renewal within a minute of the stored time is not written, so a restart
// reads a time up to a minute older than the last registration: the entry
// still lives an hour after that registration, and at most a minute longer.
void tst_HttpApiPush::renewalOutlivesRestart()
{
    HttpApiServer* api = net->httpApi;
    const auto restore = frozenWithEmptyTable(api);
    const auto entry = std::make_tuple(QStringLiteral("127.0.0.5"), 9, QStringLiteral("detected_info"));
    subscribe({entry});
    letTimePass(HttpApiServer::kRenewalStoreMs - 1);
    subscribe({entry}); // renewed, its time not written
    configure(true);    // a restart
    letTimePass(HttpApiServer::kSubscriptionLifeMs - HttpApiServer::kRenewalStoreMs + 2);
    QCOMPARE(api->getSubscriber_FromTopic(QStringLiteral("detected_info")).size(), 1);
    letTimePass(HttpApiServer::kRenewalStoreMs);
    QVERIFY(api->getSubscriber_FromTopic(QStringLiteral("detected_info")).isEmpty());
}

// A registration's age is measured on the monotonic clock: the clock set
// forward drops no live subscriber, one set back keeps no dead one past its
// hour, and an entry read at a start with a time after now (the clock set
// back while the program was stopped) lives an hour of this run at most.
void tst_HttpApiPush::subscriptionAgeIgnoresClockJumps()
{
    HttpApiServer* api = net->httpApi;
    const auto restore = frozenWithEmptyTable(api);
    const auto entry = std::make_tuple(QStringLiteral("127.0.0.5"), 9, QStringLiteral("detected_info"));
    const auto live = [api]() { return api->getSubscriber_FromTopic(QStringLiteral("detected_info")).size(); };
    constexpr qint64 kDayMs = 24 * 3600 * 1000;

    subscribe({entry});
    Clock::advance(kDayMs);
    QCOMPARE(live(), 1);
    configure(true); // the API started again in this run (the network settings saved)
    QCOMPARE(live(), 1);
    letTimePass(HttpApiServer::kSubscriptionLifeMs + 1);
    QCOMPARE(live(), 0);

    subscribe({entry});
    Clock::advance(-2 * kDayMs);
    letTimePass(HttpApiServer::kSubscriptionLifeMs + 1);
    QCOMPARE(live(), 0);

    {
        QSettings s(kTableFile, QSettings::IniFormat);
        s.setValue(QStringLiteral("subscriber_groups"),
                   QVariantMap{{QStringLiteral("127.0.0.6;9;detected_info"), Clock::nowMs() + kDayMs}});
    }
    configure(true); // a start
    QCOMPARE(live(), 1);
    letTimePass(HttpApiServer::kSubscriptionLifeMs);
    QCOMPARE(live(), 1);
    // A time as read may be a renewal's minute behind.
    letTimePass(HttpApiServer::kRenewalStoreMs + 1);
    QCOMPARE(live(), 0);
}

QTEST_MAIN(tst_HttpApiPush)
#include "tst_httpapipush.moc"

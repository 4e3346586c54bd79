// The HTTP API's answers and its handling of requests, against a running
// server on a free port, driven with curl; the record answers and the
// subscriptions have programs of their own (tst_httpapirecords.cpp,
// tst_httpapipush.cpp).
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

// What a socket of the test's own reads until `mark` is in it (at most kWaitMs),
// while the handlers run on this thread.
QByteArray readUntil(QTcpSocket& socket, const QByteArray& mark)
{
    QByteArray got;
    QElapsedTimer t;
    t.start();
    while (!got.contains(mark) && t.elapsed() < kWaitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        socket.waitForReadyRead(10);
        got += socket.readAll();
    }
    return got;
}

} // namespace

class tst_HttpApi : public QObject, public HttpApiTest
{
    Q_OBJECT

private slots:
    void initTestCase() { setUp(); }
    void cleanupTestCase() { tearDown(); }
    void refusedWhileOff();
    void productInfos();
    void countByTime();
    void lastCycleRecord();
    void detectedPicture();
    void clearCounters();
    void localClock();
    void localClockNotSet_data();
    void localClockNotSet();
    void oversizedBodiesAreRefused();
    void refusedBodyDrainIsBounded_data();
    void refusedBodyDrainIsBounded();
    void floodedLogStaysWithinItsRate();
};

void tst_HttpApi::refusedWhileOff()
{
    configure(false);
    const char* routes[] = {
        "get_product_infos", "production_count_bytime", "get_last_detectinfo", "get_detected_picture",
        "get_records",       "set_clear_curcount",      "set_localclock",      "subscriber_baseinfo"};
    CommandRunner::instance().clearRecorded();
    for (const char* r : routes) {
        const Answer a = call(QStringLiteral("/v18/http/") + QLatin1String(r),
                              R"({"datetime": "2024-02-03 10:00:00", "subscriber": []})");
        QCOMPARE(a.status, 403);
        QCOMPARE(a.json().value(QStringLiteral("msg")).toString(), QStringLiteral("未启用API服务"));
    }
    QVERIFY(CommandRunner::instance().recorded().isEmpty());
    QCOMPARE(call(QStringLiteral("/v18/http/no_such_route"), "{}").status, 404);

    // Both services off: no record is opened, and the cycle's other steps only empty the cache.
    net->start_PeriodRecord();
    QVERIFY(net->lastDetectInfo.isEmpty());
    for (int step = 0; step < 2; ++step) {
        {
            QMutexLocker lock(&net->roiCacheMutex);
            net->roiCache.insert(QStringLiteral("0;0;0"), param_roi());
        }
        if (step == 0)
            net->finish_PeriodRecord();
        else
            net->add_PeriodRecord_Picture(0, 0, true, QStringLiteral("x.jpg"));
        QMutexLocker lock(&net->roiCacheMutex);
        QVERIFY(net->roiCache.isEmpty());
    }
    configure(true);
    QCOMPARE(call(QStringLiteral("/v18/http/no_such_route"), "{}").status, 404);
}

void tst_HttpApi::productInfos()
{
    apiHooks().machineState = []() {
        ApiMachineState s;
        s.runState = 3;
        s.alarmState = 2;
        s.curDetect = 1;
        s.allNum[0] = 5;
        s.allNum[1] = 6;
        s.allNum[2] = 99; // beyond the cameras in use
        s.failNum[1] = 2;
        s.allCycleNum[7] = 40; // the largest, also beyond the cameras
        s.allCycleNum[0] = 7;
        s.syncNGCycleNum = 3;
        return s;
    };
    const Answer a = call(QStringLiteral("/v18/http/get_product_infos"), "{}");
    QCOMPARE(a.status, 200);
    QVERIFY(a.head.contains("Access-Control-Allow-Origin: *"));
    QVERIFY(a.head.contains("Device-ID: SN-0042"));
    QCOMPARE(a.json().value(QStringLiteral("code")).toInt(-1), 0);
    const QJsonObject r = a.result();
    QCOMPARE(r.value(QStringLiteral("camera_count")).toInt(), 2);
    QCOMPARE(r.value(QStringLiteral("device_sn")).toString(), QStringLiteral("SN-0042"));
    QCOMPARE(r.value(QStringLiteral("device_id")).toString(), QStringLiteral("press-7"));
    QCOMPARE(r.value(QStringLiteral("run_status")).toInt(), 0);
    QCOMPARE(r.value(QStringLiteral("detect_status")).toInt(), 2);
    QCOMPARE(r.value(QStringLiteral("detect_all")).toInt(), 40);
    QCOMPARE(r.value(QStringLiteral("detect_ng")).toInt(), 3);
    QCOMPARE(r.value(QStringLiteral("detect_all_detail")).toArray(), (QJsonArray{5, 6}));
    QCOMPARE(r.value(QStringLiteral("detect_ng_detail")).toArray(), (QJsonArray{0, 2}));
    apiHooks().machineState = nullptr;
}

void tst_HttpApi::countByTime()
{
    QStringList seen;
    apiHooks().loadCount = [&seen](const QString& start, const QString& finish, QJsonObject& out) {
        seen << start << finish;
        out.insert(QStringLiteral("detect_all"), QJsonArray{1, 2});
    };
    const Answer a = call(QStringLiteral("/v18/http/production_count_bytime"),
                          R"({"starttime": "2024-01-01 08:00:00", "finishtime": "2024-01-01 09:59:59"})");
    QCOMPARE(seen, (QStringList{"2024-01-01 08:00:00", "2024-01-01 09:59:59"}));
    const QJsonObject r = a.result();
    QCOMPARE(r.value(QStringLiteral("detect_all")).toArray(), (QJsonArray{1, 2}));
    QCOMPARE(r.value(QStringLiteral("device_sn")).toString(), QStringLiteral("SN-0042"));
    QCOMPARE(r.value(QStringLiteral("device_id")).toString(), QStringLiteral("press-7"));

    // Missing, mistyped or unparsable times: an answer, not silence.
    const QByteArray bad[] = {R"({"starttime": "2024-01-01 08:00:00"})",
                              R"({"starttime": 5, "finishtime": "2024-01-01 09:59:59"})",
                              R"({"starttime": "yesterday", "finishtime": "2024-01-01 09:59:59"})"};
    for (const QByteArray& body : bad) {
        const Answer b = call(QStringLiteral("/v18/http/production_count_bytime"), body);
        QCOMPARE(b.status, 200);
        QCOMPARE(b.result().value(QStringLiteral("errorstring")).toString(), QStringLiteral("参数错误"));
    }
    QCOMPARE(seen.size(), 2);
    apiHooks().loadCount = nullptr;
}

void tst_HttpApi::lastCycleRecord()
{
    net->clear_PeriodRecord();
    Answer a = call(QStringLiteral("/v18/http/get_last_detectinfo"), "{}");
    QCOMPARE(a.status, 403);
    QCOMPARE(a.json().value(QStringLiteral("msg")).toString(), QStringLiteral("获取列表为空，需要先检测后获取信息。"));

    const qint64 before = Clock::nowMs();
    net->start_PeriodRecord();
    a = call(QStringLiteral("/v18/http/get_last_detectinfo"), "{}");
    QCOMPARE(a.status, 200);
    QCOMPARE(a.result(), (QJsonObject{{"pictures", QJsonArray()}}));

    auto roi = [](int camera, int detect, int index, int ok) {
        param_roi r;
        r.camera = camera;
        r.detect = detect;
        r.roi = index;
        r.funcType = 2;
        r.result = 77;
        r.param1 = -1;
        r.param2 = 0x0102;
        r.param3 = 3;
        r.isOk = ok;
        return r;
    };
    {
        QMutexLocker lock(&net->roiCacheMutex);
        for (const param_roi& r :
             {roi(1, 1, 10, 1), roi(1, 1, 2, 1), roi(0, 1, 0, 0), roi(1, 0, 0, 1), roi(0, 0, 0, 1)})
            net->roiCache.insert(QStringLiteral("%1;%2;%3").arg(r.camera).arg(r.detect).arg(r.roi), r);
    }
    net->add_PeriodRecord_Picture(0, 1, false, QStringLiteral("./alarmimage/camera1/detect2/NG/old.jpg"));
    net->add_PeriodRecord_Picture(0, 1, false, QStringLiteral("./alarmimage/camera1/detect2/NG/new.jpg"));
    net->finish_PeriodRecord();
    a = call(QStringLiteral("/v18/http/get_last_detectinfo"), "{}");
    const QJsonObject r = a.result();
    const QString uuid = r.value(QStringLiteral("uuid")).toString();
    QVERIFY2(uuid.startsWith(QStringLiteral("V18#press-7@")), qPrintable(uuid));
    const qint64 ms = uuid.mid(12).toLongLong(nullptr, 16);
    QVERIFY(ms >= before && ms <= Clock::nowMs());
    QCOMPARE(r.value(QStringLiteral("detect_result")).toBool(true), false);
    QCOMPARE(r.value(QStringLiteral("device_sn")).toString(), QStringLiteral("SN-0042"));
    QVERIFY(!r.value(QStringLiteral("starttime")).toString().isEmpty());
    QVERIFY(!r.value(QStringLiteral("finishtime")).toString().isEmpty());
    const QJsonArray groups = r.value(QStringLiteral("detail")).toArray();
    QStringList order;
    for (const QJsonValue& g : groups)
        order << QStringLiteral("%1/%2")
                     .arg(g[QStringLiteral("camera_index")].toInt())
                     .arg(g[QStringLiteral("detect_index")].toInt());
    QCOMPARE(order, (QStringList{"0/0", "0/1", "1/0", "1/1"}));
    QCOMPARE(groups[1][QStringLiteral("detect_result")].toBool(true), false);
    const QJsonArray rois = groups[3][QStringLiteral("rois")].toArray();
    QCOMPARE(rois[0][QStringLiteral("roi_index")].toInt(), 2);
    QCOMPARE(rois[1][QStringLiteral("roi_index")].toInt(), 10);
    QCOMPARE(rois[0][QStringLiteral("roi_algorithm")].toArray(), (QJsonArray{77, 255, 2, 3, 255, 1, 0}));
    QCOMPARE(r.value(QStringLiteral("pictures")).toArray(),
             (QJsonArray{QJsonObject{
                 {"camera_index", 0}, {"detect_index", 1}, {"detect_result", false}, {"picture_name", "new.jpg"}}}));

    // No ROI at all: an empty detail that counts as good.
    net->start_PeriodRecord();
    net->finish_PeriodRecord();
    QCOMPARE(net->lastDetectInfo.getValue().detail.value(QStringLiteral("detail")).toArray(), QJsonArray());
    QCOMPARE(net->lastDetectInfo.getValue().detail.value(QStringLiteral("detect_result")).toBool(false), true);
    net->clear_PeriodRecord();
    QVERIFY(net->lastDetectInfo.isEmpty());
}

void tst_HttpApi::detectedPicture()
{
    const QByteArray jpeg = jpegBytes();
    QVERIFY(TestInstall::writeFile(install->path(QStringLiteral("alarmimage/camera1/detect2/OK/a.jpg")), jpeg));
    QVERIFY(TestInstall::writeFile(install->path(QStringLiteral("alarmimage/camera1/detect2/secret.jpg")), jpeg));
    Answer a = call(QStringLiteral("/v18/http/get_detected_picture"),
                    R"({"camera_index": 0, "detect_index": 1, "detect_result": true, "picture_name": "a.jpg"})");
    QCOMPARE(a.status, 200);
    QVERIFY(a.head.contains("Content-Type: image/jpeg"));
    QCOMPARE(a.body, jpeg);

    const struct
    {
        const char* body;
        const char* error;
    } cases[] = {
        {R"({"camera_index": 2, "detect_index": 0, "picture_name": "a.jpg"})", "参数错误"},
        {R"({"detect_index": 0, "picture_name": "a.jpg"})", "参数错误"},
        {R"({"camera_index": 0, "detect_index": 2, "picture_name": "a.jpg"})", "参数错误"},
        {R"({"camera_index": 0, "detect_index": 1, "detect_result": false, "picture_name": "a.jpg"})", "未查询到图片"},
        {R"({"camera_index": 0, "detect_index": 1, "detect_result": true, "picture_name": "../secret.jpg"})",
         "未查询到图片"},
        {R"({"camera_index": 0, "detect_index": 1, "detect_result": true, "picture_name": ".."})", "未查询到图片"},
        {R"({"camera_index": 0, "detect_index": 1, "detect_result": true})", "未查询到图片"},
    };
    for (const auto& c : cases) {
        a = call(QStringLiteral("/v18/http/get_detected_picture"), c.body);
        QCOMPARE(a.status, 200);
        QCOMPARE(a.result().value(QStringLiteral("errorstring")).toString(), QString::fromUtf8(c.error));
    }

    // The OK picture of a cycle that also failed is kept beside its NG
    // picture; asked for as the cycle lists it, it is served.
    const QByteArray okJpeg = jpegBytes() + "ok";
    const QString besideNg = install->path(QStringLiteral("alarmimage/camera1/detect2/NG/1_2026-12-15_19.54.39.jpg"));
    QVERIFY(TestInstall::writeFile(besideNg, okJpeg));
    net->start_PeriodRecord();
    net->add_PeriodRecord_Picture(0, 1, true, besideNg);
    net->finish_PeriodRecord();
    const QJsonArray listed = call(QStringLiteral("/v18/http/get_last_detectinfo"), "{}")
                                  .result()
                                  .value(QStringLiteral("pictures"))
                                  .toArray();
    QCOMPARE(listed.size(), 1);
    QCOMPARE(listed[0][QStringLiteral("detect_result")].toBool(), true);
    a = call(QStringLiteral("/v18/http/get_detected_picture"), QJsonDocument(listed[0].toObject()).toJson());
    QCOMPARE(a.result().value(QStringLiteral("errorstring")).toString(), QString());
    QCOMPARE(a.status, 200);
    QCOMPARE(a.body, okJpeg);
    net->clear_PeriodRecord();
}

// A reset whose counter file could not be written is refused, not passed
// off as done, and not recorded as done.
void tst_HttpApi::clearCounters()
{
    RecordRows records;
    const auto restore = qScopeGuard([]() { apiHooks().clearCounters = nullptr; });
    int cleared = 0;
    bool stored = true;
    apiHooks().clearCounters = [&cleared, &stored]() {
        ++cleared;
        return stored;
    };
    Answer a = call(QStringLiteral("/v18/http/set_clear_curcount"), "{}");
    QCOMPARE(a.status, 200);
    QCOMPARE(a.json().value(QStringLiteral("code")).toInt(-1), 0);
    QCOMPARE(a.json().value(QStringLiteral("msg")).toString(), QStringLiteral("OK"));
    QCOMPARE(a.result(), QJsonObject());
    QCOMPARE(cleared, 1);
    QCOMPARE(records.rows, QStringList{QStringLiteral("API: 清除计数")});

    stored = false;
    a = call(QStringLiteral("/v18/http/set_clear_curcount"), "{}");
    QCOMPARE(a.status, 500);
    QCOMPARE(a.json().value(QStringLiteral("msg")).toString(), QStringLiteral("计数无法保存"));
    QCOMPARE(a.result(), QJsonObject());
    QCOMPARE(cleared, 2);
    QCOMPARE(records.rows.size(), 1);
}

void tst_HttpApi::localClock()
{
    RecordRows records;
    CommandRunner::instance().clearRecorded();
    Answer a = call(QStringLiteral("/v18/http/set_localclock"), R"({"datetime": "2024-02-03 10:00:00"})");
    QCOMPARE(a.result(), (QJsonObject{{"result", "success"}}));
    QCOMPARE(a.json().value(QStringLiteral("msg")).toString(), QStringLiteral("OK"));
    QCOMPARE(CommandRunner::instance().recorded(),
             (QStringList{"date -s \"2024-02-03 10:00:00\"", "hwclock --systohc"}));
    QCOMPARE(records.rows, QStringList{QStringLiteral("API: 修改系统时间,2024-02-03 10:00:00")});

    CommandRunner::instance().clearRecorded();
    for (const QByteArray& body : {QByteArray(R"({"datetime": "2024-02-30 10:00:00"})"),
                                   QByteArray(R"({"datetime": "2024-1-5 10:00:00"})"), QByteArray("{}")}) {
        a = call(QStringLiteral("/v18/http/set_localclock"), body);
        QCOMPARE(a.result(), (QJsonObject{{"result", "时间格式错误"}}));
    }
    QVERIFY(CommandRunner::instance().recorded().isEmpty());
}

void tst_HttpApi::localClockNotSet_data()
{
    QTest::addColumn<QString>("failing"); // the command that fails
    QTest::addColumn<bool>("timedOut");
    QTest::newRow("date refused") << "date" << false;
    QTest::newRow("date past its time") << "date" << true;
    QTest::newRow("hwclock refused") << "hwclock" << false;
}

// "success" and the record only for a clock the system took: a refused
// date answers that the clock was not set and runs nothing more; a good
// date whose hardware clock failed is a success whose reply text says the
// time is not kept. Either failure is logged with what the command said.
void tst_HttpApi::localClockNotSet()
{
    QFETCH(QString, failing);
    QFETCH(bool, timedOut);
    RecordRows records;
    LogWatch log;
    CommandRunner::Result failed;
    failed.exitCode = timedOut ? -1 : 1;
    failed.timedOut = timedOut;
    failed.err = failing.toUtf8() + ": cannot set date: Invalid argument";
    CommandRunner& runner = CommandRunner::instance();
    runner.script(QLatin1Char('^') + failing + QLatin1Char(' '), failed);
    const auto restore = qScopeGuard([&runner]() { runner.clearScripts(); });
    runner.clearRecorded();

    const Answer a = call(QStringLiteral("/v18/http/set_localclock"), R"({"datetime": "9999-12-31 23:59:59"})");
    QCOMPARE(a.status, 200);
    if (failing == QLatin1String("date")) {
        QCOMPARE(a.result(), (QJsonObject{{"result", "系统时间修改失败"}}));
        QCOMPARE(a.json().value(QStringLiteral("msg")).toString(), QStringLiteral("OK"));
        QCOMPARE(runner.recorded(), QStringList{"date -s \"9999-12-31 23:59:59\""});
        QVERIFY(records.rows.isEmpty());
        QCOMPARE(log.count(QStringLiteral("^system clock not set to 9999-12-31 23:59:59 - date -s ") +
                           (timedOut ? QStringLiteral("did not end in time")
                                     : QStringLiteral("exit 1: date: cannot set date"))),
                 1);
    } else {
        QCOMPARE(a.result(), (QJsonObject{{"result", "success"}}));
        QCOMPARE(a.json().value(QStringLiteral("msg")).toString(),
                 QStringLiteral("系统时间已修改，但未写入硬件时钟，断电或重启后不保留"));
        QCOMPARE(runner.recorded(), (QStringList{"date -s \"9999-12-31 23:59:59\"", "hwclock --systohc"}));
        QCOMPARE(records.rows, QStringList{QStringLiteral("API: 修改系统时间,9999-12-31 23:59:59")});
        QCOMPARE(log.count(QStringLiteral("^system clock set to 9999-12-31 23:59:59 but not kept across a power "
                                          "loss: hwclock --systohc exit 1: hwclock: cannot")),
                 1);
    }
}

// Every route takes a small JSON object: a body over 64 KiB is answered 413
// from its head on and the connection ends, without its bytes being kept.
void tst_HttpApi::oversizedBodiesAreRefused()
{
    LogWatch log;
    const QByteArray fits = "{\"pad\":\"" + QByteArray(64 * 1024 - 10, 'p') + "\"}";
    QCOMPARE(fits.size(), 64 * 1024);
    QCOMPARE(call(QStringLiteral("/v18/http/get_product_infos"), fits).status, 200);

    const Answer over = call(QStringLiteral("/v18/http/get_product_infos"), fits + " ");
    QCOMPARE(over.status, 413);
    QVERIFY2(over.head.startsWith("HTTP/1.1 413 Payload Too Large\r\n"), over.head.constData());
    QCOMPARE(over.json(), QJsonObject({{"code", -1}, {"msg", "request body too large"}, {"result", QJsonObject()}}));

    // A client announcing 60 MiB is told at once, while it still sends.
    QTcpSocket big;
    big.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(big.waitForConnected(5000));
    const quint16 bigPort = big.localPort();
    big.write("POST /v18/http/get_product_infos HTTP/1.1\r\nUser-Agent: big-1\r\nContent-Type: "
              "application/json\r\nContent-Length: 62914560\r\n\r\n{\"pad\":\"" +
              QByteArray(1024 * 1024, 'p'));
    const QByteArray got = readUntil(big, "\r\n\r\n{");
    QVERIFY2(got.startsWith("HTTP/1.1 413 Payload Too Large\r\n"), got.constData());
    QVERIFY(got.contains("\r\nUser-Agent: big-1\r\n"));
    QVERIFY(waitClosed(big));
    const QString line = QStringLiteral("from 127.0.0.1:%1 closed: body of 62914560 bytes over the cap of 65536, "
                                        "answered 413")
                             .arg(bigPort);
    QCOMPARE(log.count(line), 1);
    QCOMPARE(net->httpApi->reactor()->heldIncomingBytes(), qint64(0));
}

// After a 413 what the peer still sends is read and dropped only so long
// (in bytes and in time), as a lingering close does, then the connection is
// cut: a peer announcing 2,000,000,000 bytes does not keep the server
// reading them. The peer is one of plain system calls, which goes on
// sending after the server has shut its side down (a QTcpSocket would take
// that for the end and close).
void tst_HttpApi::refusedBodyDrainIsBounded_data()
{
    QTest::addColumn<bool>("slow"); // a trickle over the time bound; else a flood
    QTest::newRow("flood") << false;
    QTest::newRow("trickle") << true;
}

void tst_HttpApi::refusedBodyDrainIsBounded()
{
    QFETCH(bool, slow);
    LogWatch log;
    // Only the drain's own bound may end it (no idle limit on the wall clock).
    Clock::setFrozen(true);
    const auto restoreClock = qScopeGuard([]() { Clock::reset(); });
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    QVERIFY(fd >= 0);
    const auto closeFd = qScopeGuard([fd]() { ::close(fd); });
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QCOMPARE(::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    // Waits up to timeoutMs for `events`; false when they did not come.
    const auto ready = [fd](short events, int timeoutMs) {
        pollfd p{fd, events, 0};
        return ::poll(&p, 1, timeoutMs) == 1 && (p.revents & (events | POLLERR | POLLHUP)) != 0;
    };
    // Sends all of data; false when the connection refuses it.
    const auto sendAll = [fd, &ready](const QByteArray& data) {
        for (qint64 done = 0; done < data.size();) {
            if (!ready(POLLOUT, kWaitMs))
                return false;
            const ssize_t n = ::send(fd, data.constData() + done, size_t(data.size() - done), MSG_NOSIGNAL);
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    };
    QVERIFY(sendAll("POST /v18/http/get_product_infos HTTP/1.1\r\nUser-Agent: huge\r\nContent-Type: "
                    "application/json\r\nContent-Length: 2000000000\r\n\r\n{\"pad\":\""));
    QByteArray got;
    char buf[4096];
    while (!got.contains("\r\n\r\n{") && ready(POLLIN, kWaitMs)) {
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0)
            break;
        got.append(buf, int(n));
    }
    QVERIFY2(got.startsWith("HTTP/1.1 413 Payload Too Large\r\n"), got.constData());

    const QByteArray chunk(64 * 1024, 'p');
    // What the server takes beyond its bound waits in the socket buffers of
    // both ends: a few MiB.
    constexpr qint64 kMost = 64LL * 1024 * 1024;
    qint64 sent = 0;
    if (slow) {
        QVERIFY(sendAll(chunk));
        sent += chunk.size();
        Clock::advanceMonotonic(Session::kDrainMs);
    }
    while (sent < kMost && sendAll(chunk))
        sent += chunk.size();
    QVERIFY2(sent < kMost, qPrintable(QStringLiteral("%1 bytes taken after the 413").arg(sent)));
    // Cut at the bound it met: the trickle by time, well before its bytes.
    static const QRegularExpression cut(QStringLiteral("cut: after its refusal the peer sent (\\d+) bytes more$"));
    QString line;
    QTRY_VERIFY_WITH_TIMEOUT(!(line = log.lines().filter(cut).value(0)).isEmpty(), kWaitMs);
    const qint64 drained = cut.match(line).captured(1).toLongLong();
    QVERIFY2(slow ? drained < Session::kMaxDrainBytes : drained > Session::kMaxDrainBytes, qPrintable(line));
}

// Connections each sending 20 bodies that are not JSON and a request for a
// route that does not exist, second after second of the clock seam: what
// they add to the log stays within about 1 MiB a minute, and a line a
// second tells how many lines were left out and who sent the last.
void tst_HttpApi::floodedLogStaysWithinItsRate()
{
    Clock::setFrozen(true);
    const auto restoreClock = qScopeGuard([]() { Clock::reset(); });
    Clock::advance(LogRate::kWindowMs); // a second of its own
    LogWatch log;
    constexpr int kSeconds = 5;
    constexpr int kConnections = 20;
    constexpr int kBadBodies = 20;
    QList<quint16> lastPorts;
    for (int second = 0; second < kSeconds; ++second) {
        quint16 lastPort = 0;
        for (int c = 0; c < kConnections; ++c) {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, port);
            QVERIFY(s.waitForConnected(5000));
            lastPort = s.localPort();
            QByteArray requests;
            for (int i = 0; i < kBadBodies; ++i)
                requests += "POST /v18/http/get_product_infos HTTP/1.1\r\nUser-Agent: bad-" + QByteArray::number(i) +
                            "\r\nContent-Type: application/json\r\nContent-Length: 8\r\n\r\nnot json";
            requests += "POST /v18/http/no_such_route HTTP/1.1\r\nUser-Agent: lost\r\nContent-Type: "
                        "application/json\r\nContent-Length: 2\r\n\r\n{}";
            s.write(requests);
            // The one answer (404) comes after the server went through the rest.
            const QByteArray got = readUntil(s, "\r\n\r\n");
            QVERIFY2(got.startsWith("HTTP/1.1 404"), got.constData());
        }
        lastPorts << lastPort;
        Clock::advance(LogRate::kWindowMs);
    }
    LogRate::reportDue();

    // A line costs its text and glog's prefix ("I20240301 08:15:00.123456 4711 file.cpp:123] ").
    const QStringList lines = log.lines();
    qint64 bytes = 0;
    for (const QString& line : lines)
        bytes += line.toUtf8().size() + 60;
    const qint64 allowed = kSeconds * (1024 * 1024 / 60);
    QVERIFY2(bytes <= allowed,
             qPrintable(QStringLiteral("%1 lines, %2 bytes in %3 s of flood; at most %4 bytes allowed")
                            .arg(lines.size())
                            .arg(bytes)
                            .arg(kSeconds)
                            .arg(allowed)));
    const int leftOut = kConnections * kBadBodies - LogRate::kLinesPerSecond;
    for (int second = 0; second < kSeconds; ++second) {
        const QString count = QStringLiteral("^\\[log rate\\] %1 lines of \"analysisIntegrality_json json error\" left "
                                             "out, the last from 127\\.0\\.0\\.1:%2$")
                                  .arg(leftOut)
                                  .arg(lastPorts.at(second));
        QVERIFY2(log.count(count) == 1, qPrintable(count));
    }
    QCOMPARE(log.count(QStringLiteral("^\\[Short_RCV\\]\\[SlotRecvRequest\\] ")), kSeconds * LogRate::kLinesPerSecond);
}

QTEST_MAIN(tst_HttpApi)
#include "tst_httpapi.moc"

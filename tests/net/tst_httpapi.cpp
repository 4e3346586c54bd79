// The HTTP API and its pushes against a running server on a free port,
// driven with curl; subscribers are plain sockets of the test's own.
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

namespace {

using Answer = ApiAnswer;

// What a socket of the test's own reads until `mark` is in it (at most 10 s),
// while the handlers run on this thread.
QByteArray readUntil(QTcpSocket& socket, const QByteArray& mark)
{
    QByteArray got;
    QElapsedTimer t;
    t.start();
    while (!got.contains(mark) && t.elapsed() < 10000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        socket.waitForReadyRead(10);
        got += socket.readAll();
    }
    return got;
}

QByteArray jpegBytes()
{
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray out;
    QBuffer b(&out);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "JPG");
    return out;
}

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

class tst_HttpApi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void refusedWhileOff();
    void productInfos();
    void countByTime();
    void lastCycleRecord();
    void detectedPicture();
    void records();
    void recordsOfBusyDays();
    void recordsOfEveryLayout();
    void recordRefusalsStayWithinTheirRate();
    void recordsWithinTheirBudgetOnDisk();
    void recordWriterStopsWhenItsPeerLeaves();
    void clearCounters();
    void localClock();
    void localClockNotSet_data();
    void localClockNotSet();
    void subscriptionsAndPushes();
    void oversizedBodiesAreRefused();
    void refusedBodyDrainIsBounded_data();
    void refusedBodyDrainIsBounded();
    void subscriptionTable();
    void unreachableSubscribersHoldUpNoOne();
    void pushesWaitingInAllStayBounded();
    void subscriberAddressesAndTopics_data();
    void subscriberAddressesAndTopics();
    void tableWrittenOnlyWhenItChanges();
    void tableWrittenOnceTheDiskTakesIt();
    void renewalOutlivesRestart();
    void floodedLogStaysWithinItsRate();

private:
    void configure(bool api);
    Answer call(const QString& route, const QByteArray& body, int maxSeconds = 10);
    // Registers each (address, port, topic); the entries listed in the answer.
    QJsonArray subscribe(const QList<std::tuple<QString, int, QString>>& entries);
    QString answerDir() const { return QDir(net->workspace).filePath(QStringLiteral("tmp")); }
    // The record answers written beside now.
    QStringList answerFiles() const { return QDir(answerDir()).entryList(QDir::Files); }

    std::unique_ptr<TestInstall> install;
    ZORB_NETMN* net = nullptr;
    quint16 port = 0;
};

void tst_HttpApi::initTestCase()
{
    install.reset(new TestInstall);
    QVERIFY2(install->isValid(), qPrintable(install->error()));
    numCamera = 2;
    gDNum = 2;
    gDeviceID = QStringLiteral("SN-0042");
    HttpApiServer::setListenPort(0);
    net = ZORB_NETMN::getInstance();
    configure(true);
}

void tst_HttpApi::cleanupTestCase()
{
    apiHooks() = ApiHooks();
}

void tst_HttpApi::configure(bool api)
{
    QJsonObject o{{QStringLiteral("devicename"), QStringLiteral("press-7")},
                  {QStringLiteral("device_workapifunc"), api}};
    QVERIFY(TestInstall::writeFile(install->path(QStringLiteral("cnt_net/config.json")), QJsonDocument(o).toJson()));
    net->initStart();
    port = net->httpApi->listenPort();
    QVERIFY(port != 0);
}

Answer tst_HttpApi::call(const QString& route, const QByteArray& body, int maxSeconds)
{
    return callApi(port, route, body, maxSeconds);
}

QJsonArray tst_HttpApi::subscribe(const QList<std::tuple<QString, int, QString>>& entries)
{
    QJsonArray list;
    for (const auto& e : entries)
        list.append(QJsonObject{{"subscriber_ip", std::get<0>(e)},
                                {"subscriber_port", std::get<1>(e)},
                                {"subscriber_topic", std::get<2>(e)}});
    const QByteArray body = QJsonDocument(QJsonObject{{"subscriber", list}}).toJson(QJsonDocument::Compact);
    return call(QStringLiteral("/v18/http/subscriber_baseinfo"), body)
        .result()
        .value(QStringLiteral("subscribe_result"))
        .toArray();
}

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

void tst_HttpApi::records()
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
void tst_HttpApi::recordsOfEveryLayout()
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
void tst_HttpApi::recordRefusalsStayWithinTheirRate()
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
void tst_HttpApi::recordsOfBusyDays()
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
void tst_HttpApi::recordsWithinTheirBudgetOnDisk()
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
void tst_HttpApi::recordWriterStopsWhenItsPeerLeaves()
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

namespace {
// The operation-log rows the API writes, while it lives.
struct RecordRows : MainHooks
{
    QStringList rows;
    MainHooks* before = gpMainHooks;
    RecordRows() { gpMainHooks = this; }
    ~RecordRows() override { gpMainHooks = before; }
    void InsertRecord(QString remark, QString) override { rows << remark; }
    void FLushAll() override {}
    bool saveMode() const override { return false; }
    void setSaveMode(bool) override {}
};
} // namespace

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

void tst_HttpApi::subscriptionsAndPushes()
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
    net->start_PeriodRecord();
    const QString uuid = net->lastDetectInfo.getValue().uuid;
    net->finish_PeriodRecord();
    // Saved after the finish on the image-saving thread: joins the published copy.
    std::unique_ptr<QThread> saver(
        QThread::create([this, path]() { net->add_PeriodRecord_Picture(0, 0, false, path); }));
    saver->start();
    QVERIFY(saver->wait(10000));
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

void tst_HttpApi::subscriptionTable()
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

    // The table is capped; known entries still renew.
    for (int i = api->subscribers.size(); i < HttpApiServer::kMaxSubscribers; ++i)
        api->subscribers.insert(QStringLiteral("10.1.0.%1;1;detected_info").arg(i), Clock::nowMs());
    const QJsonArray full = call(QStringLiteral("/v18/http/subscriber_baseinfo"),
                                 R"({"subscriber": [{"subscriber_ip": "10.2.0.1", "subscriber_port": 1,
                                     "subscriber_topic": "detected_info"}]})")
                                .result()
                                .value(QStringLiteral("subscribe_result"))
                                .toArray();
    QCOMPARE(full.size(), HttpApiServer::kMaxSubscribers);
    QVERIFY(!full.contains(QStringLiteral("10.2.0.1;1;detected_info")));
}

namespace {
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
} // namespace

// A dozen subscribers whose connection attempts go unanswered (PCs switched
// off while their registrations live) and one good subscriber, all of both
// topics, the good one last in the table's order. Cycle after cycle the good
// one gets its pushes while every push to the others is still trying, each
// picture push with its picture although the file went right after its
// report; what the others hold stays within its bounds, and once their
// deadline has passed (monotonic clock) they are lost with a few log lines
// and the descriptors are back.
void tst_HttpApi::unreachableSubscribersHoldUpNoOne()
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
        QVERIFY(saver->wait(10000));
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
void tst_HttpApi::pushesWaitingInAllStayBounded()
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

void tst_HttpApi::subscriberAddressesAndTopics_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("topic");
    QTest::addColumn<bool>("taken");
    const QString info = QStringLiteral("detected_info");
    QTest::newRow("IPv4") << "192.168.1.20" << info << true;
    QTest::newRow("IPv6") << "fd00::17" << info << true;
    QTest::newRow("IPv6, 45 characters") << "ffff:ffff:ffff:ffff:ffff:ffff:255.255.255.255" << info << true;
    QTest::newRow("60,000 characters") << QString(60000, QLatin1Char('7')) << info << false;
    QTest::newRow("host name") << "press-7.local" << info << false;
    QTest::newRow("address and more") << "10.0.0.1;9;detected_info" << info << false;
    QTest::newRow("URL") << "file:///etc/passwd" << info << false;
    QTest::newRow("empty") << "" << info << false;
    const QString more = info + QString(HttpApiServer::kMaxTopicChars - info.size(), QLatin1Char('x'));
    QTest::newRow("topic and more text") << "192.168.1.20" << more << true;
    QTest::newRow("topic and 60,000 characters") << "192.168.1.20" << info + QString(60000, QLatin1Char('x')) << false;
}

// "subscriber_ip" is an IPv4 or IPv6 address of at most 45 characters and
// the topic has at most kMaxTopicChars; anything else is refused at the
// registration (one short log line), the other elements of the same request
// are taken.
void tst_HttpApi::subscriberAddressesAndTopics()
{
    QFETCH(QString, address);
    QFETCH(QString, topic);
    QFETCH(bool, taken);
    HttpApiServer* api = net->httpApi;
    const auto restore = frozenWithEmptyTable(api);
    Clock::advance(LogRate::kWindowMs); // a second of its own for the log line
    LogWatch log;
    const QJsonArray listed =
        subscribe({std::make_tuple(address, 9000, topic),
                   std::make_tuple(QStringLiteral("10.0.0.8"), 9000, QStringLiteral("detected_info"))});
    const QString entry = address + QStringLiteral(";9000;") + topic;
    QCOMPARE(listed.contains(entry), taken);
    QCOMPARE(api->subscribers.contains(entry), taken);
    QVERIFY(listed.contains(QStringLiteral("10.0.0.8;9000;detected_info")));
    QCOMPARE(log.count(QStringLiteral("^\\[Subscriber\\] not registered")), taken ? 0 : 1);
    for (const QString& line : log.lines())
        QVERIFY(line.size() < 200);
}

// "subscriber.ini" is written when the table changes: a registration, a
// renewal whose stored time is a minute old, an expiry; never at a
// publication. Entries with no address or an overlong topic (from an earlier
// version) are dropped when the table is loaded.
void tst_HttpApi::tableWrittenOnlyWhenItChanges()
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

    Clock::advance(HttpApiServer::kRenewalStoreMs - 1);
    subscribe({std::make_tuple(QStringLiteral("127.0.0.5"), 9, QStringLiteral("detected_info"))});
    QVERIFY2(!QFile::exists(file), "a renewal within a minute written");
    QCOMPARE(api->subscribers.value(entry).toLongLong(), Clock::nowMs());
    Clock::advance(1);
    subscribe({std::make_tuple(QStringLiteral("127.0.0.5"), 9, QStringLiteral("detected_info"))});
    QCOMPARE(stored().value(entry).toLongLong(), registered + HttpApiServer::kRenewalStoreMs);

    QVERIFY(QFile::remove(file));
    Clock::advance(HttpApiServer::kSubscriptionLifeMs + 1);
    QVERIFY(api->getSubscriber_FromTopic(QStringLiteral("detected_info")).isEmpty());
    QVERIFY2(QFile::exists(file), "an expiry not written");
    QVERIFY(stored().isEmpty());

    {
        QSettings s(file, QSettings::IniFormat);
        s.setValue(QStringLiteral("subscriber_groups"),
                   QVariantMap{
                       {QString(60000, QLatin1Char('7')) + QStringLiteral(";9;detected_info"), Clock::nowMs()},
                       {QStringLiteral("127.0.0.6;9;detected_info") + QString(60000, QLatin1Char('x')), Clock::nowMs()},
                       {entry, Clock::nowMs()}});
    }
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
void tst_HttpApi::tableWrittenOnceTheDiskTakesIt()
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
void tst_HttpApi::renewalOutlivesRestart()
{
    HttpApiServer* api = net->httpApi;
    const auto restore = frozenWithEmptyTable(api);
    const auto entry = std::make_tuple(QStringLiteral("127.0.0.5"), 9, QStringLiteral("detected_info"));
    subscribe({entry});
    Clock::advance(HttpApiServer::kRenewalStoreMs - 1);
    subscribe({entry}); // renewed, its time not written
    configure(true);    // a restart
    Clock::advance(HttpApiServer::kSubscriptionLifeMs - HttpApiServer::kRenewalStoreMs + 2);
    QCOMPARE(api->getSubscriber_FromTopic(QStringLiteral("detected_info")).size(), 1);
    Clock::advance(HttpApiServer::kRenewalStoreMs);
    QVERIFY(api->getSubscriber_FromTopic(QStringLiteral("detected_info")).isEmpty());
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
            if (!ready(POLLOUT, 10000))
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
    while (!got.contains("\r\n\r\n{") && ready(POLLIN, 10000)) {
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

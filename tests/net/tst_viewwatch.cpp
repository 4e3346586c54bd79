// The peer link against a fake relay on 127.0.0.1 (a server of our own
// messaging core on a free port): heartbeats and their answers, the reports
// in their formats, relay start and kill in the command record, and the
// video share read back from System V shared memory.
#include <QJsonArray>
#include <QProcess>
#include <QJsonDocument>
#include <QtTest>

#include <opencv2/imgproc.hpp>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>

#include <memory>

#include "core/main.h"
#include "fakerelay.h"
#include "net/httpmanager.h"
#include "net/httpapiserver.h"
#include "net/network.h"
#include "net/peerhooks.h"
#include "net/viewwatch.h"
#include "platform/clock.h"
#include "platform/commandrunner.h"
#include "testinstall.h"
#include "waits.h"

namespace {

using Received = FakeRelay::Received;

struct FakeWindow : PeerHooks
{
    int run = 1;
    int alarm = 0;
    int cycle = 0;
    QImage screen;
    int runState() const override { return run; }
    int alarmState() const override { return alarm; }
    int cycleTime() const override { return cycle; }
    QImage grabScreen() override { return screen; }
};

param_roi roi(int camera, int detect, int region, int isOk)
{
    param_roi p;
    p.camera = camera;
    p.detect = detect;
    p.roi = region;
    p.funcType = 2;
    p.result = 10 * region;
    p.param1 = 5;
    p.param2 = 7;
    p.isOk = isOk;
    return p;
}

QByteArray segment(int shmid, int size)
{
    void* at = ::shmat(shmid, nullptr, SHM_RDONLY);
    if (at == reinterpret_cast<void*>(-1))
        return QByteArray();
    QByteArray copy(static_cast<const char*>(at), size);
    ::shmdt(at);
    return copy;
}

} // namespace

Q_DECLARE_METATYPE(param_roi)

class TestViewWatch : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void reportsReachTheRelayInTheirFormats();
    void heartbeatAnswerFlags_data();
    void heartbeatAnswerFlags();
    void finishOnlyForAnAnnouncedAlarm();
    void finishRecordsTheAlarmDuration_data();
    void finishRecordsTheAlarmDuration();
    void workingTimeRecords();
    void workingWindowIgnoresASetClock();
    void linkSilenceIgnoresASetClock();
    void detectOnceBody_data();
    void detectOnceBody();
    void linkOffKillsTheRelayAndSendsNothing();
    void slowRelayGetsAGracePeriod();
    void videoShareWrittenWhileReporting();
    void videoShareWaitIsBounded();
    void ourRelayReadsTheSharedFrame();

private:
    void startLink(bool video = false);

    std::unique_ptr<TestInstall> install_;
    std::unique_ptr<FakeRelay> relay_;
    FakeWindow window_;
    ViewWatch2XELTO* vw_ = nullptr;
};

void TestViewWatch::init()
{
    install_ = std::make_unique<TestInstall>();
    QVERIFY(install_->isValid());
    QVERIFY(TestInstall::writeFile(install_->sysroot() + "/proc/sys/kernel/random/uuid",
                                   QByteArray("6f1c2d3e-0000-4a4a-8b8b-123456789abc\n")));
    relay_ = std::make_unique<FakeRelay>();
    QVERIFY(relay_->listen());
    window_ = FakeWindow();
    gpPeerHooks = &window_;
    numCamera = 2;
    HttpApiServer::setListenPort(0); // initStart restarts the API listener too
    vw_ = ZORB_NETMN::getInstance()->viewWatch;
    vw_->setRelayPort(relay_->port());
}

void TestViewWatch::cleanup()
{
    vw_->startVideo(false);
    vw_->destoryVideoShare();
    vw_->videoShares.clear();
    vw_->heartbeatTimer.stop();
    vw_->runningTimer.stop();
    vw_->startReactor(QHostAddress::LocalHost, 1, 1); // drops the connection
    // A heartbeat answer already queued to the link would set its flags
    // again in the next test.
    QCoreApplication::sendPostedEvents();
    vw_->handle_HeartBeat(CTask_FormData());
    vw_->alarmPhase = 0;
    vw_->alarmStartSent = false;
    gpPeerHooks = nullptr;
    relay_.reset();
    Clock::reset();
    install_.reset();
}

void TestViewWatch::startLink(bool video)
{
    QVERIFY(TestInstall::writeFile(
        install_->path("cnt_net/config.json"),
        QJsonDocument(QJsonObject{{"device_worknetfunc", true}, {"device_workvideo", video}}).toJson()));
    CommandRunner::instance().clearRecorded();
    ZORB_NETMN::getInstance()->initStart();
    QVERIFY(vw_->heartbeatTimer.isActive());
    vw_->heartbeatTimer.stop(); // the test drives the ticks
    QVERIFY(vw_->getSoftCnted());
}

void TestViewWatch::reportsReachTheRelayInTheirFormats()
{
    startLink();
    const QStringList cmds = CommandRunner::instance().recorded();
    QCOMPARE(cmds,
             QStringList({"killall -9 pynet_monitor", "killall -9 hls_avmn",
                          "./cnt_net/pynet_monitor/pynet_monitor " + install_->dir() + "/cnt_net/config.json &"}));
    QCOMPARE(vw_->isAllowSnd_2_VW(), -3); // alive, no answer yet

    // Reports before the answer are dropped.
    vw_->sndRecordOperate(QJsonObject{{"remarks", "dropped"}});

    window_.alarm = 2;
    vw_->sndHeartBeat();
    QTRY_COMPARE_WITH_TIMEOUT(vw_->isAllowSnd_2_VW(), 1, kWaitMs);
    QCOMPARE(relay_->of("heartbeat").size(), 1);
    const QJsonObject hb = relay_->of("heartbeat").first().json;
    QCOMPARE(hb.value("deviceBaseinfo").toString(), QStringLiteral("cpu：10%，memory：10%，disk：10%"));
    QCOMPARE(hb.value("deviceState").toString(), QStringLiteral("检测完毕NG"));
    QCOMPARE(hb.value("isPutVideo"), QJsonValue(false));
    QCOMPARE(hb.value("cameracount"), QJsonValue(2));

    const QJsonObject record{
        {"recordtime", "10.00.01"}, {"recordpassword", "admin"}, {"remarks", "x"}, {"recordtype", "set"}};
    vw_->sndRecordOperate(record);
    vw_->syncTempList(QJsonObject{{"camera", QJsonArray{0, 1}}, {"detect", QJsonArray{2, 3}}});
    vw_->sndAlarmStartTiming(1);
    vw_->addClearMethod(2, 5);
    vw_->addClearMethod(0, 9);
    vw_->alarmPhase = 2; // the main window clears the alarm
    vw_->sndAlarmFinishTiming();
    vw_->sndAlarmPicture(0, 1, true, "/a/ok.jpg", "cycle-1"); // good pictures not wanted
    vw_->sndAlarmPicture(1, 0, false, "/a/ng.jpg", "cycle-1");
    vw_->sndDetectOnceInfo("cycle-1");
    QTRY_COMPARE_WITH_TIMEOUT(relay_->of("detectonceinfo").size(), 1, kWaitMs);

    QCOMPARE(relay_->of("recordoperate").size(), 1);
    QCOMPARE(relay_->of("recordoperate").first().json, record);
    QCOMPARE(relay_->of("synctemplist").first().json,
             QJsonObject(
                 {{"cameraId", QJsonArray{0, 1}}, {"detectId", QJsonArray{2, 3}}, {"pagenum", 1}, {"pagesize", 10}}));
    const QString uuid = QStringLiteral("6f1c2d3e-0000-4a4a-8b8b-123456789abc");
    QCOMPARE(relay_->of("alarm_starttiming").first().json, QJsonObject({{"alarm_detect", 1}, {"uuid", uuid}}));
    QCOMPARE(relay_->of("alarm_finishtiming").first().json,
             QJsonObject({{"clear_method", QStringLiteral(" 相机3:添加为模板解除 相机1:unknow")}, {"uuid", uuid}}));
    QCOMPARE(vw_->alarmPhase, 0);
    QCOMPARE(relay_->of("alarmpicture").size(), 1);
    const Received pic = relay_->of("alarmpicture").first();
    QCOMPARE(pic.uuid, QStringLiteral("cycle-1"));
    QCOMPARE(
        pic.json,
        QJsonObject({{"camera", 1}, {"detect", 0}, {"result", 0}, {"alarmpic_path", "/a/ng.jpg"}, {"uuid", uuid}}));
    QCOMPARE(relay_->of("detectonceinfo").first().uuid, QStringLiteral("cycle-1"));

    // A reconnection clears the flags until the next answer.
    vw_->handle_HeartBeat(CTask_FormData());
    QCOMPARE(vw_->isAllowSnd_2_VW(), -3);
    vw_->addClearMethod(1, 4);
    QCOMPARE(vw_->clearMethod, QString());
}

void TestViewWatch::heartbeatAnswerFlags_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("needOk");
    QTest::newRow("both true") << QByteArray(R"({"result":{"cntserver":true,"register":true}})") << 1 << false;
    QTest::newRow("with needokimg") << QByteArray(R"({"result":{"cntserver":true,"register":true,"needokimg":true}})")
                                    << 1 << true;
    QTest::newRow("register as number") << QByteArray(R"({"result":{"cntserver":true,"register":1}})") << -4 << false;
    QTest::newRow("no server") << QByteArray(R"({"result":{"cntserver":false,"register":true}})") << -3 << false;
    QTest::newRow("result not an object") << QByteArray(R"({"result":[true,true]})") << -3 << false;
    QTest::newRow("no result") << QByteArray(R"({"cntserver":true,"register":true})") << -3 << false;
}

void TestViewWatch::heartbeatAnswerFlags()
{
    QFETCH(QByteArray, body);
    QFETCH(int, state);
    QFETCH(bool, needOk);
    startLink();
    CTask_FormData answer;
    answer.json = QJsonDocument::fromJson(body).object();
    vw_->handle_HeartBeat(answer);
    QCOMPARE(vw_->isAllowSnd_2_VW(), state);
    QCOMPARE(vw_->needOkImg.load(), needOk);
}

void TestViewWatch::finishOnlyForAnAnnouncedAlarm()
{
    startLink();
    vw_->sndHeartBeat();
    QTRY_COMPARE_WITH_TIMEOUT(vw_->isAllowSnd_2_VW(), 1, kWaitMs);
    // Cleared without a start at the peer (raised while the link was down).
    vw_->alarmPhase = 2;
    vw_->sndAlarmFinishTiming();
    QCOMPARE(vw_->alarmPhase, 0);
    // A phase 2 that meets another link state waits.
    vw_->alarmPhase = 2;
    relay_->answer = QJsonObject{{"cntserver", true}, {"register", false}};
    vw_->sndHeartBeat();
    QTRY_COMPARE_WITH_TIMEOUT(vw_->isAllowSnd_2_VW(), -4, kWaitMs);
    vw_->sndAlarmFinishTiming();
    QCOMPARE(vw_->alarmPhase, 2);
    vw_->sndRecordOperate(QJsonObject{{"remarks", "last"}});
    QTRY_COMPARE_WITH_TIMEOUT(relay_->of("heartbeat").size(), 2, kWaitMs);
    QTest::qWait(200);
    QCOMPARE(relay_->of("alarm_finishtiming").size(), 0);
    QCOMPARE(relay_->of("recordoperate").size(), 0);
}

void TestViewWatch::finishRecordsTheAlarmDuration_data()
{
    QTest::addColumn<qint64>("jumpMs"); // the system clock set meanwhile
    QTest::newRow("clock kept") << qint64(0);
    QTest::newRow("clock set back an hour") << qint64(-3600) * 1000;
    QTest::newRow("clock set forward a day") << qint64(86400) * 1000;
}

// The alarm's duration is the time it stood, whatever the clock was set to.
void TestViewWatch::finishRecordsTheAlarmDuration()
{
    QFETCH(qint64, jumpMs);
    startLink();
    vw_->sndHeartBeat();
    QTRY_COMPARE_WITH_TIMEOUT(vw_->isAllowSnd_2_VW(), 1, kWaitMs);
    Clock::setFrozen(true);
    // The manager's duration, armed as after an NG cycle.
    CVariant<int>& duration = ZORB_NETMN::getInstance()->alarmDuration;
    duration.setValue(0);
    vw_->sndAlarmStartTiming(0);
    Clock::advance(jumpMs + 4567);
    Clock::advanceMonotonic(4567);
    vw_->alarmPhase = 2;
    vw_->sndAlarmFinishTiming();
    QCOMPARE(duration.getValue(), 4567);
    duration.clear();
    QTRY_COMPARE_WITH_TIMEOUT(relay_->of("alarm_finishtiming").size(), 1, kWaitMs);
}

void TestViewWatch::workingTimeRecords()
{
    startLink();
    Clock::setFrozen(true);
    // To 30 s past the next full hour.
    const QDateTime now = Clock::currentDateTime();
    const QDateTime hour(now.date(), QTime(now.time().hour(), 0));
    Clock::advance(now.msecsTo(hour.addSecs(3600 + 30)));
    vw_->lastCycleStart = Clock::monotonicMs() - 180001; // the last cycle is too old: stopped
    window_.run = 1;
    const QDateTime first = hour.addSecs(3600 + 30);
    for (int tick = 0; tick < 14; ++tick) {
        if (tick == 3)
            ZORB_NETMN::getInstance()->start_PeriodRecord(); // a cycle: working from here
        if (tick == 6)
            window_.run = 3; // detection stopped: stopped whatever the cycles
        vw_->update_running_time();
        Clock::advance(60000);
        Clock::advanceMonotonic(60000);
    }
    // The first tick of the hour, then every 12th: each record names the
    // minute it was sent at, however late it reaches the relay.
    QTRY_COMPARE_WITH_TIMEOUT(relay_->of("working_time_record").size(), 2, kWaitMs);
    QList<int> sentAt;
    for (const FakeRelay::Received& r : relay_->of("working_time_record")) {
        const QDateTime at = QDateTime::fromString(r.json.value("record_timepart").toString(), "yyyy-MM-dd hh:mm:ss");
        sentAt << int(first.secsTo(at) / 60);
    }
    QCOMPARE(sentAt, QList<int>({0, 12}));
    const QJsonObject second = relay_->of("working_time_record").at(1).json;
    // Ticks 1..12: 1, 2 stopped (old cycle), 3, 4, 5 working, 6..12 stopped.
    QCOMPARE(second.value("working_time").toInt(), 3);
    QCOMPARE(second.value("stop_time").toInt(), 9);
    QCOMPARE(second.value("record_timepart").toString(),
             hour.addSecs(3600 + 12 * 60 + 30).toString("yyyy-MM-dd hh:mm:ss"));
}

// Working or stopped is judged by the time since the last cycle start: a
// clock set forward a day does not make a machine that cycled a minute ago
// look stopped, nor does one set back make a machine stopped for over
// 3 minutes look working. Each jump changes the hour, so each tick's count
// goes out at once.
void TestViewWatch::workingWindowIgnoresASetClock()
{
    startLink();
    vw_->runningTimer.stop();
    Clock::setFrozen(true);
    window_.run = 1;
    ZORB_NETMN::getInstance()->start_PeriodRecord(); // a cycle
    vw_->update_running_time();
    QTRY_VERIFY_WITH_TIMEOUT(!relay_->of("working_time_record").isEmpty(), kWaitMs);

    // The working and stopped minutes the tick sends ({-1, -1}: none sent).
    auto tick = [this](qint64 jumpMs, qint64 passedMs) {
        const int before = relay_->of("working_time_record").size();
        Clock::advance(jumpMs + passedMs);
        Clock::advanceMonotonic(passedMs);
        vw_->update_running_time();
        if (!QTest::qWaitFor([&] { return relay_->of("working_time_record").size() > before; }, kWaitMs))
            return qMakePair(-1, -1);
        const QJsonObject sent = relay_->of("working_time_record").last().json;
        return qMakePair(sent.value("working_time").toInt(), sent.value("stop_time").toInt());
    };
    QCOMPARE(tick(qint64(86400) * 1000, 60000), qMakePair(1, 0));
    QCOMPARE(tick(-qint64(2) * 86400 * 1000, 180001), qMakePair(0, 1));
}

// The link counts as alive while the relay spoke within 8 s: a clock set
// forward does not end it (a reconnection after every jump), nor does one
// set back keep a silent link alive for the jump's length.
void TestViewWatch::linkSilenceIgnoresASetClock()
{
    startLink();
    vw_->runningTimer.stop();
    Clock::setFrozen(true);
    vw_->sndHeartBeat();
    QTRY_COMPARE_WITH_TIMEOUT(vw_->isAllowSnd_2_VW(), 1, kWaitMs);
    Clock::advance(qint64(3600) * 1000);
    QVERIFY(vw_->getSoftCnted());
    Clock::advance(-qint64(2) * 3600 * 1000);
    Clock::advanceMonotonic(8001);
    QVERIFY(!vw_->getSoftCnted());
}

void TestViewWatch::detectOnceBody_data()
{
    QTest::addColumn<QList<param_roi>>("rois");
    QTest::addColumn<int>("cycleTime");
    QTest::addColumn<int>("durationMs"); // -1: none
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("empty") << QList<param_roi>{} << 125 << -1
                           << QByteArray(R"({"detect_detail":[],"dtime":12.5,"result":true})");
    QTest::newRow("alarm time taken off")
        << QList<param_roi>{roi(0, 0, 0, 1)} << 125 << 4567
        << QByteArray(R"({"detect_detail":[{"camera":0,"detect":0,"roi_detail":[{"algorithm_areaMin":7,)"
                      R"("algorithm_result":0,"algorithm_sensitivity":5,"algorithm_type":2,"is_alarm":1,)"
                      R"("roi_id":0}]}],"dtime":8,"result":true})");
    QTest::newRow("text order, one NG")
        << QList<param_roi>{roi(1, 0, 2, 1), roi(0, 1, 1, 1), roi(0, 1, 10, 0), roi(0, 1, 2, 1)} << 30 << 0
        << QByteArray(
               R"({"detect_detail":[{"camera":0,"detect":1,"roi_detail":[)"
               R"({"algorithm_areaMin":7,"algorithm_result":10,"algorithm_sensitivity":5,"algorithm_type":2,"is_alarm":1,"roi_id":1},)"
               R"({"algorithm_areaMin":7,"algorithm_result":100,"algorithm_sensitivity":5,"algorithm_type":2,"is_alarm":0,"roi_id":10},)"
               R"({"algorithm_areaMin":7,"algorithm_result":20,"algorithm_sensitivity":5,"algorithm_type":2,"is_alarm":1,"roi_id":2}]},)"
               R"({"camera":1,"detect":0,"roi_detail":[)"
               R"({"algorithm_areaMin":7,"algorithm_result":20,"algorithm_sensitivity":5,"algorithm_type":2,"is_alarm":1,"roi_id":2}]}],)"
               R"("dtime":3,"result":false})");
}

void TestViewWatch::detectOnceBody()
{
    QFETCH(QList<param_roi>, rois);
    QFETCH(int, cycleTime);
    QFETCH(int, durationMs);
    QFETCH(QByteArray, expected);
    QMap<QString, param_roi> cache;
    for (const param_roi& p : rois)
        cache.insert(QStringLiteral("%1;%2;%3").arg(p.camera).arg(p.detect).arg(p.roi), p);
    CVariant<int> duration;
    if (durationMs >= 0)
        duration.setValue(durationMs);
    const QJsonObject body = ViewWatch2XELTO::detectOnceBody(cache, cycleTime, &duration);
    QCOMPARE(QJsonDocument(body).toJson(QJsonDocument::Compact), expected);
}

void TestViewWatch::linkOffKillsTheRelayAndSendsNothing()
{
    startLink();
    QVERIFY(TestInstall::writeFile(install_->path("cnt_net/config.json"),
                                   QJsonDocument(QJsonObject{{"device_worknetfunc", false}}).toJson()));
    CommandRunner::instance().clearRecorded();
    ZORB_NETMN::getInstance()->initStart();
    QCOMPARE(CommandRunner::instance().recorded(), QStringList({"killall -9 pynet_monitor", "killall -9 hls_avmn"}));
    QVERIFY(!vw_->heartbeatTimer.isActive());
    QCOMPARE(vw_->isAllowSnd_2_VW(), -1);
}

void TestViewWatch::slowRelayGetsAGracePeriod()
{
    startLink();
    const quint16 port = relay_->port();
    relay_.reset(); // the relay dies
    QTRY_VERIFY_WITH_TIMEOUT(!vw_->getSoftCnted(), kWaitMs);
    CommandRunner::instance().clearRecorded();
    vw_->SlotTimerHB(); // reconnection fails, the relay was started just now
    QCOMPARE(CommandRunner::instance().recorded(), QStringList());
    // The grace is a duration: a clock set forward does not end it ...
    Clock::advance(qint64(3600) * 1000);
    vw_->SlotTimerHB();
    QCOMPARE(CommandRunner::instance().recorded(), QStringList());
    // ... nor does one set back make it last for the jump's length.
    Clock::advance(-qint64(2) * 3600 * 1000);
    Clock::advanceMonotonic(ViewWatch2XELTO::kRelayGraceMs);
    vw_->SlotTimerHB(); // grace over: killed and started again
    QCOMPARE(CommandRunner::instance().recorded().size(), 3);
    QVERIFY(CommandRunner::instance().recorded().at(2).startsWith("./cnt_net/pynet_monitor/pynet_monitor "));

    // The relay is back: the next tick reconnects and sends the heartbeat
    // and the video table at once.
    relay_ = std::make_unique<FakeRelay>();
    QVERIFY(relay_->startReactor(QHostAddress::LocalHost, port, 1));
    vw_->SlotTimerHB();
    QTRY_COMPARE_WITH_TIMEOUT(relay_->of("offervideomem").size(), 1, kWaitMs);
    QCOMPARE(relay_->of("heartbeat").size(), 1);
}

void TestViewWatch::videoShareWrittenWhileReporting()
{
    startLink(true);
    // init made the panel's share: 1920 x 1080, announced with its ids.
    QCOMPARE(vw_->videoShares.size(), 1);
    const VideoShareInfo big = vw_->videoShares.value(0);
    QVERIFY(big.shmid != -1 && big.semid != -1);
    QTRY_COMPARE_WITH_TIMEOUT(relay_->of("offervideomem").size(), 1, kWaitMs);
    QCOMPARE(relay_->of("offervideomem").first().json.value("memoryinfo").toArray(),
             QJsonArray({QJsonObject{{"shmid", big.shmid},
                                     {"semid", big.semid},
                                     {"cameraid", 0},
                                     {"size", 1920 * 1080 * 3 / 2},
                                     {"width", 1920},
                                     {"height", 1080},
                                     {"fps", 20}}}));
    shmid_ds ds{};
    QCOMPARE(::shmctl(big.shmid, IPC_STAT, &ds), 0);
    QCOMPARE(int(ds.shm_segsz), 1920 * 1080 * 3 / 2);
    QCOMPARE(int(ds.shm_perm.mode & 0777), 0600);
    QCOMPARE(::semctl(big.semid, 0, GETVAL), 1);

    // Made again: same objects, semaphore still 1, nothing written yet
    // (the link does not report).
    vw_->createVideoShare(0, 64, 48);
    const VideoShareInfo share = vw_->videoShares.value(0);
    QCOMPARE(::semctl(share.semid, 0, GETVAL), 1);
    QCOMPARE(share.semid, big.semid);
    window_.screen = QImage(100, 80, QImage::Format_RGB32); // another size than the share
    window_.screen.fill(QColor(200, 30, 90));
    vw_->startVideo(true);
    QTest::qWait(300);
    QCOMPARE(vw_->isAllowSnd_2_VW(), -3);

    vw_->sndHeartBeat();
    QTRY_COMPARE_WITH_TIMEOUT(vw_->isAllowSnd_2_VW(), 1, kWaitMs);
    // The expected frame, converted here on its own.
    cv::Mat bgra(48, 64, CV_8UC4, cv::Scalar(90, 30, 200, 255));
    cv::Mat i420;
    cv::cvtColor(bgra, i420, cv::COLOR_BGRA2YUV_I420);
    const QByteArray expected(reinterpret_cast<const char*>(i420.data), int(i420.total()));
    QTRY_COMPARE_WITH_TIMEOUT(segment(share.shmid, share.size), expected, kWaitMs);
    vw_->startVideo(false);
    QCOMPARE(::semctl(share.semid, 0, GETVAL), 1);

    vw_->destoryVideoShare();
    QCOMPARE(::semctl(share.semid, 0, GETVAL), -1);
}

void TestViewWatch::videoShareWaitIsBounded()
{
    const VideoShareInfo share = VideoShare::create(3, 16, 8);
    QVERIFY(share.shmid != -1 && share.semid != -1);
    QImage img(16, 8, QImage::Format_RGB32);
    img.fill(Qt::white);
    const QByteArray frame = VideoShare::toI420(img, 16, 8);
    QCOMPARE(frame.size(), 16 * 8 * 3 / 2);
    QVERIFY(VideoShare::write(share, frame));
    // A reader that took the frame and died without giving it back.
    QCOMPARE(::semctl(share.semid, 0, SETVAL, 0), 0);
    QVERIFY(!VideoShare::write(share, frame));
    // A wrong-sized frame is never copied.
    QCOMPARE(::semctl(share.semid, 0, SETVAL, 1), 0);
    QVERIFY(!VideoShare::write(share, frame.left(10)));
    QCOMPARE(::semctl(share.semid, 0, GETVAL), 1);
    VideoShare::remove(share);
}

void TestViewWatch::ourRelayReadsTheSharedFrame()
{
    QProcess relay;
    relay.start(TestInstall::buildDir() + QStringLiteral("/bin/mm_peerrelay"),
                {install_->path("cnt_net/config.json"), QStringLiteral("--port"), QStringLiteral("0")});
    QVERIFY(relay.waitForStarted(5000));
    QStringList lines;
    auto collect = [&]() {
        while (relay.canReadLine())
            lines << QString::fromUtf8(relay.readLine()).trimmed();
        return lines;
    };
    QTRY_VERIFY_WITH_TIMEOUT(!collect().filter(QRegularExpression("^listening \\d+$")).isEmpty(), kWaitMs);
    vw_->setRelayPort(lines.filter(QRegularExpression("^listening ")).first().section(' ', 1).toUShort());

    window_.screen = QImage(1920, 1080, QImage::Format_RGB32);
    window_.screen.fill(QColor(20, 160, 240));
    startLink(true);
    vw_->sndHeartBeat();
    QTRY_COMPARE_WITH_TIMEOUT(vw_->isAllowSnd_2_VW(), 1, kWaitMs);

    cv::Mat bgra(2, 2, CV_8UC4, cv::Scalar(240, 160, 20, 255));
    cv::Mat i420;
    cv::cvtColor(bgra, i420, cv::COLOR_BGRA2YUV_I420); // Y Y Y Y U V
    const quint64 pixels = 1920 * 1080;
    const quint64 sum = i420.data[0] * pixels + (i420.data[4] + i420.data[5]) * (pixels / 4);
    const QString want = QStringLiteral("frame 0 %1 %2").arg(pixels * 3 / 2).arg(sum);
    QTRY_VERIFY_WITH_TIMEOUT(collect().contains(want), kWaitMs);
    QVERIFY(!lines.filter(QRegularExpression("^message /inline/bymain/offervideomem ")).isEmpty());
    vw_->startVideo(false);
    relay.kill();
    relay.waitForFinished(5000);
}

QTEST_GUILESS_MAIN(TestViewWatch)
#include "tst_viewwatch.moc"

// Machine cycles of the main window reported over the peer link: a folder
// camera with a taught white-area region, the image-saving worker running,
// and a fake relay on 127.0.0.1 that keeps what the link posts. An NG cycle
// with the self-clearing alarm brings the cycle's results under the cycle
// record's uuid, the alarm's start and finish, and the saved NG picture;
// the next cycle's time is reported without the alarm.
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include "fakerelay.h"
#include "monitor/drawroiwidget.h"
#include "net/httpapiserver.h"
#include "net/network.h"
#include "platform/clock.h"
#include "vision/cammersingleton.h"
#include "vision/cammerwidget.h"
#include "waits.h"
#include "windowfixture.h"

namespace {

const QString kAlarmUuid = QStringLiteral("0c9a11e2-7d5b-4e0f-9a3c-5b2f6e8d1a40");

} // namespace

class TestPeerCycle : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void ngCycleReachesThePeer();
    void restoredAlarmAnnouncedOnce();

private:
    // The installation of machine "press7" with the peer link on, the
    // alarm's uuid fixed; parameters may change before startLinked.
    void install();
    // One camera whose mold check fails (a white-area region over the whole
    // frame: the grey pictures pass a threshold of 200 and fail one of 50),
    // the window built, the start's check taken as passed, the link to the
    // relay up. Null (the failure recorded) when that did not happen.
    MoJuWizard* startLinked();

    std::unique_ptr<WindowFixture> f;
    std::unique_ptr<FakeRelay> mRelay;
};

void TestPeerCycle::initTestCase()
{
    WindowFixture::initProgram();
    HttpApiServer::setListenPort(0); // the API listener is restarted too
}

void TestPeerCycle::cleanup()
{
    ViewWatch2XELTO* vw = ZORB_NETMN::getInstance()->viewWatch;
    vw->heartbeatTimer.stop();
    vw->runningTimer.stop();
    vw->startReactor(QHostAddress::LocalHost, 1, 1); // drops the connection
    f.reset();
    mRelay.reset();
}

void TestPeerCycle::install()
{
    f = std::make_unique<WindowFixture>(WindowFixture::Backup::SameAsRunning);
    QVERIFY2(f->inst->isValid(), qPrintable(f->inst->error()));
    QVERIFY(TestInstall::writeFile(f->inst->sysroot() + "/proc/sys/kernel/random/uuid", kAlarmUuid.toUtf8() + '\n'));
    QVERIFY(TestInstall::writeFile(
        f->inst->path("cnt_net/config.json"),
        QJsonDocument(QJsonObject{{"devicename", "press7"}, {"device_worknetfunc", true}}).toJson()));
}

MoJuWizard* TestPeerCycle::startLinked()
{
    f->startCameras(1, 2, 50);
    MoJuWizard* w = f->buildWindow();
    [&] {
        QCOMPARE(numCamera, 1);
        f->awaitFrames();
        // The cycles of a running machine: after a start, the release of an
        // NG of the mould not yet checked runs the check again.
        f->passStartCheck();
        f->teachWhiteArea(1);
        w->camWidgets[0]->liveModel->param1[1][0] = 50;
        // The link reaches the relay, which answers that it may report.
        mRelay = std::make_unique<FakeRelay>();
        QVERIFY(mRelay->listen());
        linkToRelay(*mRelay);
    }();
    return QTest::currentTestFailed() ? nullptr : w;
}

void TestPeerCycle::ngCycleReachesThePeer()
{
    install();
    // The mold check in mode 0 whose NG alarm clears itself after 0.3 s.
    f->para->numPicNG = 5;
    f->para->numPicOK = 5;
    f->para->isNGAlarmPulse1 = 1;
    f->para->pulse3 = 3;
    MoJuWizard* window = startLinked();
    QVERIFY(window);
    MoJuWizard& w = *window;
    CammerSingleton& m = *w.camWidgets[0]->liveModel;
    ZORB_NETMN* net = ZORB_NETMN::getInstance();
    ViewWatch2XELTO* vw = net->viewWatch;

    // NG cycle: the alarm is announced, the cycle's results go out under
    // the record's uuid; the alarm clears itself 4.567 s later by the clock.
    Clock::setFrozen(true);
    const qint64 t0 = Clock::nowMs();
    const qint64 m0 = Clock::monotonicMs();
    f->setInputs(1);
    w.Run();
    QCOMPARE(w.alarmState, 2);
    QCOMPARE(vw->lastCycleStart, m0);
    const int ngCycleTime = w.cycleTime;
    const QString ngUuid = QStringLiteral("V18#press7@") + QString::number(t0, 16);
    Clock::advance(4567);
    Clock::advanceMonotonic(4567);
    QTRY_VERIFY_WITH_TIMEOUT(w.alarmState != 2, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(mRelay->of("alarmpicture").size(), 1, kWaitMs);

    QCOMPARE(mRelay->of("alarm_starttiming").size(), 1);
    QCOMPARE(mRelay->of("alarm_starttiming").first().json, QJsonObject({{"alarm_detect", 1}, {"uuid", kAlarmUuid}}));
    QCOMPARE(mRelay->of("alarm_finishtiming").size(), 1);
    QCOMPARE(mRelay->of("alarm_finishtiming").first().json,
             QJsonObject({{"clear_method", QStringLiteral(" 相机1:不检测此模解除")}, {"uuid", kAlarmUuid}}));
    QCOMPARE(net->alarmDuration.getValue(), 4567);

    QCOMPARE(mRelay->of("detectonceinfo").size(), 1);
    const FakeRelay::Received ngInfo = mRelay->of("detectonceinfo").first();
    QCOMPARE(ngInfo.uuid, ngUuid);
    QCOMPARE(ngInfo.json.value("result"), QJsonValue(false));
    QCOMPARE(ngInfo.json.value("dtime").toDouble(), ngCycleTime / 10.0);
    const QJsonArray groups = ngInfo.json.value("detect_detail").toArray();
    QCOMPARE(groups.size(), 1);
    QCOMPARE(groups.at(0)["camera"], QJsonValue(0));
    QCOMPARE(groups.at(0)["detect"], QJsonValue(1));
    const QJsonObject region = groups.at(0)["roi_detail"].toArray().at(0).toObject();
    QCOMPARE(region.value("roi_id"), QJsonValue(0));
    QCOMPARE(region.value("algorithm_type"), QJsonValue(5));
    QCOMPARE(region.value("is_alarm"), QJsonValue(0));

    // The NG picture the worker saved after the alarm cleared belongs to
    // the NG cycle and to its alarm.
    const FakeRelay::Received picture = mRelay->of("alarmpicture").first();
    QCOMPARE(picture.uuid, ngUuid);
    QCOMPARE(picture.json.value("camera"), QJsonValue(0));
    QCOMPARE(picture.json.value("detect"), QJsonValue(1));
    QCOMPARE(picture.json.value("result"), QJsonValue(0));
    QCOMPARE(picture.json.value("uuid"), QJsonValue(kAlarmUuid));
    const QString path = picture.json.value("alarmpic_path").toString();
    QVERIFY2(path.contains(QLatin1String("/camera1/detect2/NG/")) && QFileInfo(path).isFile(), qPrintable(path));

    // The next cycle passes; its time counts from the NG cycle's start
    // and is reported without the 4.567 s the alarm stood.
    Clock::advance(1000);
    Clock::advanceMonotonic(1000);
    f->setInputs(0);
    w.Run();
    m.param1[1][0] = 200;
    f->setInputs(1);
    w.Run();
    QCOMPARE(w.alarmState, 1);
    QCOMPARE(vw->lastCycleStart, m0 + 5567);
    QVERIFY2(w.cycleTime >= 55, qPrintable(QString::number(w.cycleTime)));
    QTRY_COMPARE_WITH_TIMEOUT(mRelay->of("detectonceinfo").size(), 2, kWaitMs);
    const FakeRelay::Received okInfo = mRelay->of("detectonceinfo").at(1);
    QCOMPARE(okInfo.uuid, QStringLiteral("V18#press7@") + QString::number(t0 + 5567, 16));
    QCOMPARE(okInfo.json.value("result"), QJsonValue(true));
    QCOMPARE(okInfo.json.value("dtime").toDouble(), (w.cycleTime - 45) / 10.0);
    // An OK cycle is followed by no alarm to measure.
    QVERIFY(net->alarmDuration.isEmpty());
    QCOMPARE(mRelay->of("alarm_finishtiming").size(), 1);
}

// The NG alarm standing at a stop is raised again at the start, and yet
// announced and recorded once: no second alarm start to the peer and no
// second "run" row of it; its release at the next run finishes the alarm
// announced before the stop, timed from its start.
void TestPeerCycle::restoredAlarmAnnouncedOnce()
{
    install();
    MoJuWizard* w = startLinked();
    QVERIFY(w);

    Clock::setFrozen(true);
    f->setInputs(1);
    w->Run();
    QCOMPARE(w->alarmState, 2);
    QTRY_COMPARE_WITH_TIMEOUT(mRelay->of("alarm_starttiming").size(), 1, kWaitMs);
    Clock::advance(3000);
    Clock::advanceMonotonic(3000);
    f->closeWindow();

    f->setInputs(0); // the mould closed: no cycle, no check after the release
    w = f->buildWindow();
    QCOMPARE(w->alarmState, 2);
    Clock::advance(1000);
    Clock::advanceMonotonic(1000);
    w->drawROIWidget->notCheckcur();
    QVERIFY(w->alarmState != 2);
    const int duration = ZORB_NETMN::getInstance()->alarmDuration.getValue();
    QTRY_COMPARE_WITH_TIMEOUT(mRelay->of("alarm_finishtiming").size(), 1, kWaitMs);
    QCOMPARE(mRelay->of("alarm_starttiming").size(), 1);
    QCOMPARE(mRelay->of("alarm_finishtiming").first().json.value("uuid"), QJsonValue(kAlarmUuid));
    QCOMPARE(duration, 4000);
    QCOMPARE(WindowFixture::records().filter(QStringLiteral("报警|run")).size(), 1);
}

QTEST_MAIN(TestPeerCycle)
#include "tst_peercycle.moc"

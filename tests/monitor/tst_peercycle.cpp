// Machine cycles of the main window reported over the peer link: a folder
// camera with a taught white-area region, the image-saving worker running,
// and a fake relay on 127.0.0.1 that keeps what the link posts. An NG cycle
// with the self-clearing alarm brings the cycle's results under the cycle
// record's uuid, the alarm's start and finish, and the saved NG picture;
// the next cycle's time is reported without the alarm.
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QtTest>
#include <memory>
#include <vector>

#include "../vision/camtestutil.h"
#include "core/failimages.h"
#include "core/main.h"
#include "core/maininit.h"
#include "core/wizardpara.h"
#include "fakerelay.h"
#include "monitor/controlport.h"
#include "monitor/mojuwizard.h"
#include "net/httpapiserver.h"
#include "net/network.h"
#include "platform/clock.h"
#include "platform/commandrunner.h"
#include "testinstall.h"
#include "windowparts.h"
#include "vision/cameramanager.h"
#include "vision/cammerrecongnize.h"
#include "vision/cammersingleton.h"
#include "vision/cammerwidget.h"
#include "widgets/numberinput.h"

namespace {

const QSize kFrame(64, 48);
const QString kAlarmUuid = QStringLiteral("0c9a11e2-7d5b-4e0f-9a3c-5b2f6e8d1a40");

void setInputs(int word)
{
    QMutexLocker lock(pMutexIO);
    gDataIn = word;
}

} // namespace

class TestPeerCycle : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void ngCycleReachesThePeer();

private:
    QMutex mIOMutex;
    QMutex mFailMutex;
    std::unique_ptr<TestInstall> mInst;
    std::unique_ptr<WizardPara> mPara;
    std::unique_ptr<CameraManager> mMgr;
    std::unique_ptr<FakeRelay> mRelay;
    WindowParts::Buffers mFailBuffers;
    MoJuWizard* mWin = nullptr;
};

void TestPeerCycle::initTestCase()
{
    main_init();
    HttpApiServer::setListenPort(0); // the API listener is restarted too
    pMutexIO = &mIOMutex;
    pMutexSaveFail = &mFailMutex;
}

void TestPeerCycle::cleanup()
{
    ViewWatch2XELTO* vw = ZORB_NETMN::getInstance()->viewWatch;
    vw->heartbeatTimer.stop();
    vw->runningTimer.stop();
    vw->startReactor(QHostAddress::LocalHost, 1, 1); // drops the connection
    delete mWin;
    mWin = nullptr;
    gpWin = nullptr;
    delete gpControlIO;
    delete gpNumPad;
    delete gpNumCharPad;
    WindowParts::closeRecordConnection();
    WindowParts::returnFailBuffers(mFailBuffers);
    mRelay.reset();
    mMgr.reset();
    CameraManager::setApplicationDir(QString());
    gpWPara = nullptr;
    gpWParaBak = nullptr;
    mPara.reset();
    Clock::reset();
    mInst.reset();
}

void TestPeerCycle::ngCycleReachesThePeer()
{
    mInst = std::make_unique<TestInstall>();
    QVERIFY2(mInst->isValid(), qPrintable(mInst->error()));
    QVERIFY(TestInstall::writeFile(mInst->sysroot() + "/proc/sys/kernel/random/uuid", kAlarmUuid.toUtf8() + '\n'));
    QVERIFY(TestInstall::writeFile(
        mInst->path("cnt_net/config.json"),
        QJsonDocument(QJsonObject{{"devicename", "press7"}, {"device_worknetfunc", true}}).toJson()));

    // The mold check in mode 0 whose NG alarm clears itself after 0.3 s.
    mPara = std::make_unique<WizardPara>();
    mPara->numPicNG = 5;
    mPara->numPicOK = 5;
    mPara->isNGAlarmPulse1 = 1;
    mPara->pulse3 = 3;
    mPara->CheckParamRange();
    gpWPara = mPara.get();
    gpWParaBak = mPara.get();
    CameraManager::setApplicationDir(mInst->dir());
    CommandRunner::instance().clearRecorded();

    QVERIFY(CamTest::writeImages(QStringLiteral("pictures/c0"), {QColor(90, 90, 90), QColor(90, 90, 90)}, kFrame));
    QVERIFY(CamTest::writeConfig(
        QJsonArray{CamTest::camera(QStringLiteral("C0"), QStringLiteral("pictures/c0"), false, 50)}));
    mMgr = std::make_unique<CameraManager>();
    mMgr->init();
    mWin = new MoJuWizard();
    MoJuWizard& w = *mWin;
    QCOMPARE(numCamera, 1);
    WindowParts::lendFailBuffers(mFailBuffers, kFrame, 1);
    QTRY_VERIFY(w.camWidgets[0]->frameCount > 0);

    // A white-area region over the whole frame: the grey pictures pass a
    // threshold of 200 and fail one of 50.
    CammerWidget& view = *w.camWidgets[0];
    CammerSingleton& m = *view.liveModel;
    m.roiCount[1] = 1;
    m.roiType[1][0] = CammerSingleton::KindRect;
    m.funcType[1][0] = 5;
    m.param1[1][0] = 50;
    m.param2[1][0] = 10;
    ClustomRect& rect = m.rects[1][0];
    rect.rect.setCoords(0, 0, kFrame.width() - 1, kFrame.height() - 1);
    rect.setShowA(1.0f, 1.0f);
    rect.setImageRect();
    view.roiMask[1][0] = rect.UpdateMask();
    view.recong->VarTrain(1);

    // The link reaches the relay, which answers that it may report.
    mRelay = std::make_unique<FakeRelay>();
    QVERIFY(mRelay->listen());
    ZORB_NETMN* net = ZORB_NETMN::getInstance();
    ViewWatch2XELTO* vw = net->viewWatch;
    vw->setRelayPort(mRelay->port());
    net->initStart();
    vw->heartbeatTimer.stop(); // the test drives the link
    vw->runningTimer.stop();
    vw->sndHeartBeat();
    QTRY_COMPARE(net->isAllowSnd_2_VW(), 1);

    // NG cycle: the alarm is announced, the cycle's results go out under
    // the record's uuid; the alarm clears itself 4.567 s later by the clock.
    Clock::setFrozen(true);
    const qint64 t0 = Clock::nowMs();
    setInputs(1);
    w.Run();
    QCOMPARE(w.alarmState, 2);
    QCOMPARE(vw->lastCycleStart, t0);
    const int ngCycleTime = w.cycleTime;
    const QString ngUuid = QStringLiteral("V18#press7@") + QString::number(t0, 16);
    Clock::advance(4567);
    QTRY_VERIFY(w.alarmState != 2);
    QTRY_COMPARE(mRelay->of("alarmpicture").size(), 1);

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
    setInputs(0);
    w.Run();
    m.param1[1][0] = 200;
    setInputs(1);
    w.Run();
    QCOMPARE(w.alarmState, 1);
    QCOMPARE(vw->lastCycleStart, t0 + 5567);
    QVERIFY2(w.cycleTime >= 55, qPrintable(QString::number(w.cycleTime)));
    QTRY_COMPARE(mRelay->of("detectonceinfo").size(), 2);
    const FakeRelay::Received okInfo = mRelay->of("detectonceinfo").at(1);
    QCOMPARE(okInfo.uuid, QStringLiteral("V18#press7@") + QString::number(t0 + 5567, 16));
    QCOMPARE(okInfo.json.value("result"), QJsonValue(true));
    QCOMPARE(okInfo.json.value("dtime").toDouble(), (w.cycleTime - 45) / 10.0);
    // An OK cycle is followed by no alarm to measure.
    QVERIFY(net->alarmDuration.isEmpty());
    QCOMPARE(mRelay->of("alarm_finishtiming").size(), 1);
}

QTEST_MAIN(TestPeerCycle)
#include "tst_peercycle.moc"

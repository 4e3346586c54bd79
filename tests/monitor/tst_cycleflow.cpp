// The moulding cycle in the main window with folder cameras and a taught
// white-area region per camera: the output word through OK, NG, re-checks,
// pulses and the production quota (inputs set directly, ticks run by hand),
// then whole cycles through the IO board simulator on a pseudo-terminal.
#include <QElapsedTimer>
#include <QProcess>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>
#include <memory>
#include <vector>

#include "../vision/camtestutil.h"
#include "core/failimages.h"
#include "core/main.h"
#include "core/maininit.h"
#include "core/wizardpara.h"
#include "modalanswerer.h"
#include "monitor/controlport.h"
#include "monitor/counters.h"
#include "monitor/mojuwizard.h"
#include "monitor/savefailimagethread.h"
#include "platform/clock.h"
#include "platform/commandrunner.h"
#include "platform/devicecontrol.h"
#include "testinstall.h"
#include "windowparts.h"
#include "vision/cameramanager.h"
#include "vision/cammerrecongnize.h"
#include "vision/cammersingleton.h"
#include "vision/cammerwidget.h"
#include "widgets/numberinput.h"
#include "widgets/warnbox.h"

namespace {

const QSize kFrame(64, 48);

QStringList recordRows()
{
    QStringList out;
    QSqlQuery q(QSqlDatabase::database(QStringLiteral("dbRecord")));
    q.exec(QStringLiteral("select remarks, recordtype from RECORD"));
    while (q.next())
        out << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString();
    return out;
}

void setInputs(int word)
{
    QMutexLocker lock(pMutexIO);
    gDataIn = word;
}

// Outputs 0 to 3 of the published word (no inversion on them in mode 0).
int outs()
{
    QMutexLocker lock(pMutexIO);
    return gDataOut & 0xF;
}

void resetCounters()
{
    for (int c = 0; c < 8; ++c)
        gAllNum[c] = gFailNum[c] = gAllCycleNum[c] = gFailCycleNum[c] = 0;
    gSyncNGNum = gSyncNGCycleNum = 0;
}

} // namespace

class TestCycleFlow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void okReleasesAndNgAlarms();
    void reChecksCountOnlyTheFinalResult();
    void okAndNgPulsesKeepRunning();
    void productionQuotaLatches();
    void selfClearingAlarmSavesTheMarkedImage();
    void boardSimulatorCycles();

private:
    void startCameras(int n);
    void buildWindow();
    // A white-area region over the whole frame of every camera in `step`:
    // NG when more than 10 pixels are at or above the camera's threshold.
    void teach(int step);
    void setNG(int camera, int step, bool ng);
    // Input 0 rises (one tick), then falls (one tick).
    void cycle();
    // Every published output word from now on.
    void recordOutputs();

    QMutex mIOMutex;
    QMutex mFailMutex;
    std::unique_ptr<TestInstall> mInst;
    std::unique_ptr<WizardPara> mPara;
    std::unique_ptr<CameraManager> mMgr;
    WindowParts::Buffers mFailBuffers;
    MoJuWizard* mWin = nullptr;
    QList<int> mWords;
};

void TestCycleFlow::initTestCase()
{
    main_init();
    qRegisterMetaType<QList<bool>>();
    pMutexIO = &mIOMutex;
    pMutexSaveFail = &mFailMutex;
}

void TestCycleFlow::init()
{
    gLan = 0;
    gfLED = 0;
    mInst = std::make_unique<TestInstall>();
    QVERIFY2(mInst->isValid(), qPrintable(mInst->error()));
    mPara = std::make_unique<WizardPara>();
    mPara->CheckParamRange();
    mPara->numPicNG = 5;
    mPara->numPicOK = 5;
    gpWPara = mPara.get();
    gpWParaBak = mPara.get();
    CameraManager::setApplicationDir(mInst->dir());
    CommandRunner::instance().clearRecorded();
    DeviceControl::clearRecorded();
    resetCounters();
    for (auto& a : gisSaveFail)
        for (auto& b : a)
            b[0] = b[1] = false;
    mWords.clear();
    setInputs(0);
}

void TestCycleFlow::cleanup()
{
    delete mWin;
    mWin = nullptr;
    gpWin = nullptr;
    delete gpControlIO;
    delete gpNumPad;
    delete gpNumCharPad;
    WindowParts::closeRecordConnection();
    WindowParts::returnFailBuffers(mFailBuffers);
    mMgr.reset();
    CameraManager::setApplicationDir(QString());
    gpWPara = nullptr;
    gpWParaBak = nullptr;
    mPara.reset();
    Clock::reset();
    mInst.reset();
}

void TestCycleFlow::startCameras(int n)
{
    QJsonArray list;
    for (int i = 0; i < n; ++i) {
        const QString folder = QStringLiteral("pictures/c%1").arg(i);
        // Two pictures, so that the camera reads its files again and again.
        QVERIFY(CamTest::writeImages(folder, {QColor(90, 90, 90), QColor(90, 90, 90)}, kFrame));
        list.append(CamTest::camera(QStringLiteral("C%1").arg(i), folder, false, 50));
    }
    QVERIFY(CamTest::writeConfig(list));
    mMgr = std::make_unique<CameraManager>();
    mMgr->init();
}

void TestCycleFlow::buildWindow()
{
    mPara->CheckParamRange();
    mWin = new MoJuWizard();
    // These tests read the cycle's image requests; the window's image-saving
    // worker (tested on its own) would take them as they come.
    mWin->saveFailThread->stop();
    QCOMPARE(numCamera, mMgr ? mMgr->cameras.size() : 0);
    // The failure-image buffers the views render into, lent for the test.
    WindowParts::lendFailBuffers(mFailBuffers, kFrame);
    // Every camera has delivered a frame before the first cycle.
    for (int c = 0; c < numCamera; ++c)
        QTRY_VERIFY(mWin->camWidgets[c]->frameCount > 0);
}

void TestCycleFlow::teach(int step)
{
    WindowParts::teachWhiteArea(*mWin, step, kFrame);
}

void TestCycleFlow::setNG(int camera, int step, bool ng)
{
    // The grey 90 pictures pass a threshold of 200 and fail one of 50.
    mWin->camWidgets[camera]->liveModel->param1[step][0] = ng ? 50 : 200;
}

void TestCycleFlow::cycle()
{
    setInputs(1);
    mWin->Run();
    setInputs(0);
    mWin->Run();
}

void TestCycleFlow::recordOutputs()
{
    connect(gpControlIO, &ControlPort::sigIOChange, this, [this] { mWords << outs(); });
}

// Mode 0 with the mold check alone, delay 0.3 s: the cycle start cuts the
// clamp, the delay counts, an OK releases the clamp and is shown and
// counted; an NG of camera 2 withholds the clamp, raises the alarm, stops
// detection, holds the NG image and is counted as a failed cycle.
void TestCycleFlow::okReleasesAndNgAlarms()
{
    mPara->trigInDelay[1] = 3;
    mPara->isUseStatistics = 1;
    startCameras(2);
    buildWindow();
    teach(1);
    QSignalSpy records(mWin, &MoJuWizard::sendRecord);
    MoJuWizard& w = *mWin;

    setInputs(1);
    w.Run();
    QCOMPARE(outs(), 0x1);
    float remain = 0;
    QVERIFY(w.delayCounting(1, &remain));
    QCOMPARE(remain, 0.3f);
    QCOMPARE(w.cyclePhase, 1);
    QTRY_COMPARE(w.alarmState, 1); // the OK is shown
    QCOMPARE(outs(), 0x0);
    QCOMPARE(gAllNum[0].load(), 1);
    QCOMPARE(gAllCycleNum[1].load(), 1);
    QCOMPARE(gFailCycleNum[1].load(), 0);
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.at(0).at(0).toInt(), 1);
    QCOMPARE(records.at(0).at(2).value<QList<bool>>(), (QList<bool>{true, true}));
    QCOMPARE(records.at(0).at(3).toBool(), true);
    QVERIFY(gisSaveFail[0][1][1] && gisSaveFail[1][1][1]); // OK images requested
    QTRY_COMPARE(w.alarmState, 0);                         // the 2 s display ends
    setInputs(0);
    w.Run();

    setNG(1, 1, true);
    setInputs(1);
    w.Run();
    QTRY_COMPARE(w.alarmState, 2);
    QCOMPARE(outs(), 0x5); // clamp withheld, alarm on
    QCOMPARE(w.runState, 3);
    QCOMPARE(w.imageState[1][1], 3); // held until the alarm is cleared
    QCOMPARE(w.imageState[0][1], 2); // rendered; requested with the next OK
    QVERIFY(!gisSaveFail[1][1][0]);
    QCOMPARE(gFailNum[1].load(), 1);
    QCOMPARE(gFailNum[0].load(), 0);
    QCOMPARE(gFailCycleNum[1].load(), 1);
    QCOMPARE(gSyncNGCycleNum.load(), 1);
    QCOMPARE(gAllCycleNum[0].load(), 2);
    QCOMPARE(records.size(), 2);
    QCOMPARE(records.at(1).at(2).value<QList<bool>>(), (QList<bool>{true, false}));
    QVERIFY(recordRows().contains(QStringLiteral("2号相机 报警|run")));

    // The counter file is on disk after every counted cycle.
    QSettings file(QStringLiteral("cnt_net/workspace/count.ini"), QSettings::IniFormat);
    QCOMPARE(file.value(QStringLiteral("list_failcyclenum")).toStringList().value(1), QStringLiteral("1"));
    QCOMPARE(file.value(QStringLiteral("gSyncNGcycleNum")).toInt(), 1);

    // While the alarm shows, a new edge starts nothing.
    setInputs(0);
    w.Run();
    setInputs(1);
    w.Run();
    QTest::qWait(100);
    QCOMPARE(gAllCycleNum[0].load(), 2);
    QCOMPARE(w.alarmState, 2);
}

// Two re-checks: NG, NG, OK sets no alarm and counts one OK step; NG three
// times raises the alarm at the third evaluation and counts one NG.
void TestCycleFlow::reChecksCountOnlyTheFinalResult()
{
    mPara->reCheckTimes[1] = 2;
    startCameras(1);
    buildWindow();
    teach(1);
    recordOutputs();
    MoJuWizard& w = *mWin;

    setNG(0, 1, true);
    setInputs(1);
    w.Run(); // cycle start and first evaluation
    QCOMPARE(w.reChecking, 1);
    QCOMPARE(w.imageState[0][1], 1); // the image waits for the final result
    w.Run();                         // first re-check
    QCOMPARE(w.reCheckLeft[1], 1);
    setNG(0, 1, false);
    w.Run(); // second re-check passes
    QCOMPARE(w.reChecking, 0);
    QCOMPARE(w.alarmState, 1);
    QCOMPARE(outs(), 0x0);
    for (int word : mWords)
        QVERIFY2(!(word & 0x4), "the alarm output rose");
    QCOMPARE(gAllNum[0].load(), 1);
    QCOMPARE(gFailNum[0].load(), 0);
    QCOMPARE(gAllCycleNum[0].load(), 1);

    setInputs(0);
    w.Run();
    setNG(0, 1, true);
    setInputs(1);
    w.Run();
    w.Run();
    QCOMPARE(w.alarmState, 1); // still the earlier OK display
    w.Run();
    QCOMPARE(w.alarmState, 2);
    QCOMPARE(outs(), 0x5);
    QCOMPARE(gAllNum[0].load(), 2);
    QCOMPARE(gFailNum[0].load(), 1);
    QCOMPARE(w.imageState[0][1], 3);
}

// "OK and NG each pulse": an OK pulses the ejector output, an NG the clamp
// output with the alarm, each for pulse1 tenths; detection never stops.
void TestCycleFlow::okAndNgPulsesKeepRunning()
{
    mPara->isNG1OK2 = 1;
    mPara->pulse1 = 2;
    startCameras(1);
    buildWindow();
    teach(1);
    MoJuWizard& w = *mWin;

    cycle();
    QCOMPARE(outs(), 0x2);
    QTRY_COMPARE(outs(), 0x0);
    setNG(0, 1, true);
    cycle();
    QCOMPARE(outs(), 0x5);
    QCOMPARE(w.runState, 1);
    QVERIFY(w.alarmState != 2);
    QVERIFY(gisSaveFail[0][1][0]); // the NG image is saved at once
    QTRY_COMPARE(outs(), 0x0);
    QCOMPARE(gFailCycleNum[0].load(), 1);
}

// A quota of 3: the third OK of the mold check cuts the clamp, sets the
// alarm and latches; further triggers are ignored until it is confirmed.
void TestCycleFlow::productionQuotaLatches()
{
    mPara->productAlarmCount = 3;
    startCameras(1);
    buildWindow();
    teach(1);
    MoJuWizard& w = *mWin;
    for (int i = 0; i < 2; ++i)
        cycle();
    QCOMPARE(w.productOKCount, 2);
    QCOMPARE(w.productAlarm, 0);
    cycle();
    QCOMPARE(w.productAlarm, 1);
    QCOMPARE(outs(), 0x5);
    cycle();
    QCOMPARE(gAllCycleNum[0].load(), 3);
    QVERIFY(gpProductAlarmWarnBox->isVisible());
    w.clearProductAlarm();
    QCOMPARE(w.productOKCount, 0);
    QCOMPARE(outs(), 0x0);
    cycle();
    QCOMPARE(gAllCycleNum[0].load(), 4);
}

// The self-clearing alarm of the mold check: output 3 pulses for pulse3
// tenths, the alarm clears itself as "not detected", and the held NG image
// is marked and requested; the clearing is not counted.
void TestCycleFlow::selfClearingAlarmSavesTheMarkedImage()
{
    mPara->isNGAlarmPulse1 = 1;
    mPara->pulse3 = 3;
    startCameras(1);
    buildWindow();
    teach(1);
    MoJuWizard& w = *mWin;
    setNG(0, 1, true);
    setInputs(1);
    w.Run();
    QCOMPARE(w.alarmState, 2);
    QCOMPARE(outs(), 0xD); // clamp, alarm and output 3
    QCOMPARE(w.imageState[0][1], 3);
    QTRY_VERIFY(w.alarmState != 2);
    QTRY_COMPARE(outs(), 0x0);
    QCOMPARE(w.runState, 1);
    QVERIFY(gisSaveFail[0][1][0]);
    QCOMPARE(w.imageState[0][1], 0);
    QCOMPARE(gAllNum[0].load(), 1);
    QCOMPARE(gFailNum[0].load(), 1);
    QVERIFY(recordRows().contains(QStringLiteral("所有相机都不检测本模|run")));
}

// Whole cycles through the board simulator: the mold-open input rises, the
// permit is cut, the detection runs after 0.5 s; a good picture releases
// the permit, a bad one withholds it with the alarm. The tick keeps the
// link alive.
void TestCycleFlow::boardSimulatorCycles()
{
    QVERIFY(QDir().mkpath(mInst->sysroot() + QStringLiteral("/dev")));
    gisCOM = 2;
    mPara->isCom = 2;
    mPara->trigInDelay[1] = 5;
    QProcess sim;
    sim.setProgram(TestInstall::buildDir() + QStringLiteral("/bin/mm_iosim"));
    sim.setArguments({QStringLiteral("--link"), mInst->sysroot() + QStringLiteral("/dev/ttyS2")});
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start();
    QVERIFY(sim.waitForStarted(5000));
    auto line = [&sim](const QByteArray& cmd) {
        if (!cmd.isEmpty())
            sim.write(cmd + '\n');
        QElapsedTimer t;
        t.start();
        while (!sim.canReadLine() && t.elapsed() < 5000)
            sim.waitForReadyRead(100);
        return QString::fromUtf8(sim.readLine()).trimmed();
    };
    QVERIFY(line(QByteArray()).startsWith(QLatin1String("ready ")));
    auto boardOut = [&line] {
        const QString stats = line("stats");
        const int at = stats.indexOf(QLatin1String("out="));
        return at < 0 ? -1 : stats.mid(at + 4).section(QLatin1Char(' '), 0, 0).toInt();
    };

    startCameras(1);
    buildWindow();
    teach(1);
    MoJuWizard& w = *mWin;
    gpControlIO->InitIOThread();
    QTRY_COMPARE_WITH_TIMEOUT(boardOut() & 0xF, 0x0, 10000);

    QCOMPARE(line("set 0").left(5), QStringLiteral("ok"));
    QTRY_COMPARE_WITH_TIMEOUT(boardOut() & 0xF, 0x1, 5000); // permit cut
    QVERIFY(w.delayCounting(1, nullptr));
    QTRY_COMPARE_WITH_TIMEOUT(w.alarmState, 1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(boardOut() & 0xF, 0x0, 5000); // released on OK
    QCOMPARE(gAllCycleNum[0].load(), 1);
    line("clear 0");

    // The camera now serves bright pictures.
    QImage bright(kFrame, QImage::Format_RGB32);
    bright.fill(Qt::white);
    for (const QString& name : {QStringLiteral("00.png"), QStringLiteral("01.png")}) {
        QVERIFY(bright.save(QStringLiteral("pictures/c0/new.png")));
        QVERIFY(QFile::remove(QStringLiteral("pictures/c0/") + name));
        QVERIFY(QFile::rename(QStringLiteral("pictures/c0/new.png"), QStringLiteral("pictures/c0/") + name));
    }
    QTRY_COMPARE_WITH_TIMEOUT(int(w.camWidgets[0]->rawFrame[0]), 255, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(w.alarmState, 0, 5000);

    line("set 0");
    QTRY_COMPARE_WITH_TIMEOUT(w.alarmState, 2, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(boardOut() & 0xF, 0x5, 5000); // withheld, alarm on
    QCOMPARE(gFailCycleNum[0].load(), 1);
    QSettings counts(QStringLiteral("cnt_net/workspace/count.ini"), QSettings::IniFormat);
    QCOMPARE(counts.value(QStringLiteral("list_allcyclenum")).toStringList().value(0), QStringLiteral("2"));

    // The tick stamps the link: it is fresh, not 11 s old.
    QVERIFY(qAbs(gpControlIO->ioThread()->timeStamp() - ioTimeStamp()) <= 2);

    delete gpControlIO; // stops the IO thread before the simulator goes
    sim.write("quit\n");
    if (!sim.waitForFinished(3000))
        sim.kill();
}

QTEST_MAIN(TestCycleFlow)
#include "tst_cycleflow.moc"

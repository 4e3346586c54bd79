// The moulding cycle in the main window with folder cameras and a taught
// white-area region per camera: the output word through OK, NG, re-checks,
// pulses and the production quota (inputs set directly, ticks run by hand),
// then whole cycles through the IO board simulator on a pseudo-terminal.
#include <QSignalSpy>
#include <QtTest>

#include <modbus/modbus.h>

#include <cerrno>

#include "clientthread.h"
#include "diskfaults.h"
#include "core/failimages.h"
#include "monitor/controlport.h"
#include "monitor/counters.h"
#include "monitor/savefailimagethread.h"
#include "net/modbusserver.h"
#include "vision/cammersingleton.h"
#include "vision/cammerwidget.h"
#include "vision/imagefiles.h"
#include "waits.h"
#include "widgets/warnbox.h"
#include "windowfixture.h"

namespace {

const QSize kFrame = WindowFixture::kFrame;

void zeroCounters()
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
    void initTestCase() { WindowFixture::initProgram(); }
    void init();
    void cleanup() { f.reset(); }

    void okReleasesAndNgAlarms();
    void reChecksCountOnlyTheFinalResult();
    void okAndNgPulsesKeepRunning();
    void productionQuotaLatches();
    void selfClearingAlarmSavesTheMarkedImage();
    void boardSimulatorCycles();
    void counterResetsThatCannotBeStoredAreRefused();
    void countsNotWrittenAreTold();
    void testImageCutByAKillIsNeverAPicture();

private:
    // n folder cameras of two pictures each, so that every camera reads
    // its files again and again.
    void startCameras(int n) { f->startCameras(n, 2, 50); }
    void buildWindow();
    // A white-area region over the whole frame of every camera in `step`:
    // NG when more than 10 pixels are at or above the camera's threshold.
    void teach(int step);
    void setNG(int camera, int step, bool ng);
    // Input 0 rises (one tick), then falls (one tick).
    void cycle();
    // Every published output word from now on.
    void recordOutputs();
    // An image of camera c and detection d, NG or OK, waits in the saving
    // worker's queue.
    bool queued(int c, int d, bool ng) const;

    std::unique_ptr<WindowFixture> f;
    QList<int> mWords;
};

void TestCycleFlow::init()
{
    f = std::make_unique<WindowFixture>(WindowFixture::Backup::SameAsRunning);
    QVERIFY2(f->inst->isValid(), qPrintable(f->inst->error()));
    f->para->numPicNG = 5;
    f->para->numPicOK = 5;
    zeroCounters();
    mWords.clear();
}

void TestCycleFlow::buildWindow()
{
    f->buildWindow();
    // These tests read the images the cycle queues; the window's
    // image-saving worker (tested on its own) would take them as they come.
    f->win->saveFailThread->stop();
    // Every camera has delivered a frame before the first cycle.
    f->awaitFrames();
    f->passStartCheck();
}

void TestCycleFlow::teach(int step)
{
    f->teachWhiteArea(step);
}

void TestCycleFlow::setNG(int camera, int step, bool ng)
{
    // The grey 90 pictures pass a threshold of 200 and fail one of 50.
    f->win->camWidgets[camera]->liveModel->param1[step][0] = ng ? 50 : 200;
}

void TestCycleFlow::cycle()
{
    f->setInputs(1);
    f->win->Run();
    f->setInputs(0);
    f->win->Run();
}

bool TestCycleFlow::queued(int c, int d, bool ng) const
{
    for (const FailImageRecord& r : f->win->saveFailThread->queued())
        if (r.camera == c && r.detection == d && r.ng == ng)
            return true;
    return false;
}

void TestCycleFlow::recordOutputs()
{
    connect(gpControlIO, &ControlPort::sigIOChange, this, [this] { mWords << f->outs(); });
}

// Mode 0 with the mold check alone, delay 0.3 s: the cycle start cuts the
// clamp, the delay counts, an OK releases the clamp and is shown and
// counted; an NG of camera 2 withholds the clamp, raises the alarm, stops
// detection, holds the NG image and is counted as a failed cycle.
void TestCycleFlow::okReleasesAndNgAlarms()
{
    f->para->trigInDelay[1] = 3;
    f->para->isUseStatistics = 1;
    startCameras(2);
    buildWindow();
    teach(1);
    QSignalSpy records(f->win, &MoJuWizard::sendRecord);
    MoJuWizard& w = *f->win;

    f->setInputs(1);
    w.Run();
    QCOMPARE(f->outs(), 0x1);
    float remain = 0;
    QVERIFY(w.delayCounting(1, &remain));
    QCOMPARE(remain, 0.3f);
    QCOMPARE(w.cyclePhase, 1);
    QTRY_COMPARE_WITH_TIMEOUT(w.alarmState, 1, kWaitMs); // the OK is shown
    QCOMPARE(f->outs(), 0x0);
    QCOMPARE(gAllNum[0].load(), 1);
    QCOMPARE(gAllCycleNum[1].load(), 1);
    QCOMPARE(gFailCycleNum[1].load(), 0);
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.at(0).at(0).toInt(), 1);
    QCOMPARE(records.at(0).at(2).value<QList<bool>>(), (QList<bool>{true, true}));
    QCOMPARE(records.at(0).at(3).toBool(), true);
    QVERIFY(queued(0, 1, false) && queued(1, 1, false)); // OK images queued
    QTRY_COMPARE_WITH_TIMEOUT(w.alarmState, 0, kWaitMs); // the 2 s display ends
    f->setInputs(0);
    w.Run();

    setNG(1, 1, true);
    f->setInputs(1);
    w.Run();
    QTRY_COMPARE_WITH_TIMEOUT(w.alarmState, 2, kWaitMs);
    QCOMPARE(f->outs(), 0x5); // clamp withheld, alarm on
    QCOMPARE(w.runState, 3);
    QCOMPARE(w.imageState[1][1], 3); // held until the alarm is cleared
    QCOMPARE(w.imageState[0][1], 2); // rendered; requested with the next OK
    QVERIFY(!queued(1, 1, true));
    QCOMPARE(gFailNum[1].load(), 1);
    QCOMPARE(gFailNum[0].load(), 0);
    QCOMPARE(gFailCycleNum[1].load(), 1);
    QCOMPARE(gSyncNGCycleNum.load(), 1);
    QCOMPARE(gAllCycleNum[0].load(), 2);
    QCOMPARE(records.size(), 2);
    QCOMPARE(records.at(1).at(2).value<QList<bool>>(), (QList<bool>{true, false}));
    QVERIFY(WindowFixture::records().contains(QStringLiteral("2号相机 报警|run")));

    // The counter file is on disk after every counted cycle.
    QSettings file(QStringLiteral("cnt_net/workspace/count.ini"), QSettings::IniFormat);
    QCOMPARE(file.value(QStringLiteral("list_failcyclenum")).toStringList().value(1), QStringLiteral("1"));
    QCOMPARE(file.value(QStringLiteral("gSyncNGcycleNum")).toInt(), 1);

    // While the alarm shows, a new edge starts nothing.
    f->setInputs(0);
    w.Run();
    f->setInputs(1);
    w.Run();
    QTest::qWait(100);
    QCOMPARE(gAllCycleNum[0].load(), 2);
    QCOMPARE(w.alarmState, 2);
}

// Two re-checks: NG, NG, OK sets no alarm and counts one OK step; NG three
// times raises the alarm at the third evaluation and counts one NG.
void TestCycleFlow::reChecksCountOnlyTheFinalResult()
{
    f->para->reCheckTimes[1] = 2;
    startCameras(1);
    buildWindow();
    teach(1);
    recordOutputs();
    MoJuWizard& w = *f->win;

    setNG(0, 1, true);
    f->setInputs(1);
    w.Run(); // cycle start and first evaluation
    QCOMPARE(w.reChecking, 1);
    QCOMPARE(w.imageState[0][1], 1); // the image waits for the final result
    w.Run();                         // first re-check
    QCOMPARE(w.reCheckLeft[1], 1);
    setNG(0, 1, false);
    w.Run(); // second re-check passes
    QCOMPARE(w.reChecking, 0);
    QCOMPARE(w.alarmState, 1);
    QCOMPARE(f->outs(), 0x0);
    for (int word : mWords)
        QVERIFY2(!(word & 0x4), "the alarm output rose");
    QCOMPARE(gAllNum[0].load(), 1);
    QCOMPARE(gFailNum[0].load(), 0);
    QCOMPARE(gAllCycleNum[0].load(), 1);

    f->setInputs(0);
    w.Run();
    setNG(0, 1, true);
    f->setInputs(1);
    w.Run();
    w.Run();
    QCOMPARE(w.alarmState, 1); // still the earlier OK display
    w.Run();
    QCOMPARE(w.alarmState, 2);
    QCOMPARE(f->outs(), 0x5);
    QCOMPARE(gAllNum[0].load(), 2);
    QCOMPARE(gFailNum[0].load(), 1);
    QCOMPARE(w.imageState[0][1], 3);
}

// "OK and NG each pulse": an OK pulses the ejector output, an NG the clamp
// output with the alarm, each for pulse1 tenths; detection never stops.
void TestCycleFlow::okAndNgPulsesKeepRunning()
{
    f->para->isNG1OK2 = 1;
    f->para->pulse1 = 2;
    startCameras(1);
    buildWindow();
    teach(1);
    MoJuWizard& w = *f->win;

    cycle();
    QCOMPARE(f->outs(), 0x2);
    QTRY_COMPARE_WITH_TIMEOUT(f->outs(), 0x0, kWaitMs);
    setNG(0, 1, true);
    cycle();
    QCOMPARE(f->outs(), 0x5);
    QCOMPARE(w.runState, 1);
    QVERIFY(w.alarmState != 2);
    QVERIFY(queued(0, 1, true)); // the NG image is saved at once
    QTRY_COMPARE_WITH_TIMEOUT(f->outs(), 0x0, kWaitMs);
    QCOMPARE(gFailCycleNum[0].load(), 1);
}

// A quota of 3: the third OK of the mold check cuts the clamp, sets the
// alarm and latches; further triggers are ignored until it is confirmed.
void TestCycleFlow::productionQuotaLatches()
{
    f->para->productAlarmCount = 3;
    startCameras(1);
    buildWindow();
    teach(1);
    MoJuWizard& w = *f->win;
    for (int i = 0; i < 2; ++i)
        cycle();
    QCOMPARE(w.productOKCount, 2);
    QCOMPARE(w.productAlarm, 0);
    cycle();
    QCOMPARE(w.productAlarm, 1);
    QCOMPARE(f->outs(), 0x5);
    cycle();
    QCOMPARE(gAllCycleNum[0].load(), 3);
    QVERIFY(gpProductAlarmWarnBox->isVisible());
    w.clearProductAlarm();
    QCOMPARE(w.productOKCount, 0);
    QCOMPARE(f->outs(), 0x0);
    cycle();
    QCOMPARE(gAllCycleNum[0].load(), 4);
}

// The self-clearing alarm of the mold check: output 3 pulses for pulse3
// tenths, the alarm clears itself as "not detected", and the held NG image
// is marked and requested; the clearing is not counted.
void TestCycleFlow::selfClearingAlarmSavesTheMarkedImage()
{
    f->para->isNGAlarmPulse1 = 1;
    f->para->pulse3 = 3;
    startCameras(1);
    buildWindow();
    teach(1);
    MoJuWizard& w = *f->win;
    setNG(0, 1, true);
    f->setInputs(1);
    w.Run();
    QCOMPARE(w.alarmState, 2);
    QCOMPARE(f->outs(), 0xD); // clamp, alarm and output 3
    QCOMPARE(w.imageState[0][1], 3);
    QTRY_VERIFY_WITH_TIMEOUT(w.alarmState != 2, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(f->outs(), 0x0, kWaitMs);
    QCOMPARE(w.runState, 1);
    QVERIFY(queued(0, 1, true));
    QCOMPARE(w.imageState[0][1], 0);
    QCOMPARE(gAllNum[0].load(), 1);
    QCOMPARE(gFailNum[0].load(), 1);
    QVERIFY(WindowFixture::records().contains(QStringLiteral("所有相机都不检测本模|run")));
}

// Whole cycles through the board simulator: the mold-open input rises, the
// permit is cut, the detection runs after 0.5 s; a good picture releases
// the permit, a bad one withholds it with the alarm. The tick keeps the
// link alive.
void TestCycleFlow::boardSimulatorCycles()
{
    QVERIFY(QDir().mkpath(f->inst->sysroot() + QStringLiteral("/dev")));
    gisCOM = 2;
    f->para->isCom = 2;
    f->para->trigInDelay[1] = 5;
    IoBoardSim sim(f->inst->sysroot() + QStringLiteral("/dev/ttyS2"));
    QVERIFY(sim.isReady());

    startCameras(1);
    buildWindow();
    teach(1);
    MoJuWizard& w = *f->win;
    gpControlIO->InitIOThread();
    QTRY_COMPARE_WITH_TIMEOUT(sim.boardOut() & 0xF, 0x0, kWaitMs);

    QCOMPARE(sim.line("set 0").left(5), QStringLiteral("ok"));
    QTRY_COMPARE_WITH_TIMEOUT(sim.boardOut() & 0xF, 0x1, kWaitMs); // permit cut (the IO thread's first)
    QTRY_VERIFY_WITH_TIMEOUT(w.delayCounting(1, nullptr), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(w.alarmState, 1, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(sim.boardOut() & 0xF, 0x0, kWaitMs); // released on OK
    QCOMPARE(gAllCycleNum[0].load(), 1);
    sim.line("clear 0");

    // The camera now serves bright pictures.
    QImage bright(kFrame, QImage::Format_RGB32);
    bright.fill(Qt::white);
    for (const QString& name : {QStringLiteral("00.png"), QStringLiteral("01.png")}) {
        QVERIFY(bright.save(QStringLiteral("pictures/c0/new.png")));
        QVERIFY(QFile::remove(QStringLiteral("pictures/c0/") + name));
        QVERIFY(QFile::rename(QStringLiteral("pictures/c0/new.png"), QStringLiteral("pictures/c0/") + name));
    }
    QTRY_COMPARE_WITH_TIMEOUT(int(w.camWidgets[0]->rawFrame[0]), 255, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(w.alarmState, 0, kWaitMs);

    sim.line("set 0");
    QTRY_COMPARE_WITH_TIMEOUT(w.alarmState, 2, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(sim.boardOut() & 0xF, 0x5, kWaitMs); // withheld, alarm on
    QCOMPARE(gFailCycleNum[0].load(), 1);
    QSettings counts(QStringLiteral("cnt_net/workspace/count.ini"), QSettings::IniFormat);
    QCOMPARE(counts.value(QStringLiteral("list_allcyclenum")).toStringList().value(0), QStringLiteral("2"));

    // The tick stamps the link: it is fresh, not 11 s old.
    QVERIFY(qAbs(gpControlIO->ioThread()->timeStamp() - ioTimeStamp()) <= 2);
}

// With a folder in place of the counter file a reset cannot be stored: the
// Modbus write answers exception 04 and the clearing of every counter says
// so. Once the file can be written again both go through.
void TestCycleFlow::counterResetsThatCannotBeStoredAreRefused()
{
    startCameras(1);
    buildWindow();
    MoJuWizard& w = *f->win;
    const auto* modbus = w.findChild<ModbusServer*>();
    QVERIFY(modbus && modbus->isRunning());
    const quint16 port = modbus->boundPort();
    // A standard client writes 1 to register 4: 1 register written, or -errno.
    const auto resetOverModbus = [port]() {
        return onClientThread([port]() {
            int result = -1;
            modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
            if (ctx && modbus_connect(ctx) == 0) {
                const uint16_t one = 1;
                result = modbus_write_registers(ctx, 4, 1, &one);
                if (result < 0)
                    result = -errno;
                modbus_close(ctx);
            }
            if (ctx)
                modbus_free(ctx);
            return result;
        });
    };
    const QString file = QStringLiteral("cnt_net/workspace/count.ini");
    QFile::remove(file);
    QVERIFY(QDir().mkpath(file));
    gAllNum[0] = 7;
    gAllCycleNum[0] = 3;
    QCOMPARE(resetOverModbus(), -EMBXSFAIL);
    // A refused reset changes nothing: a later write must not store it.
    QCOMPARE(gAllNum[0].load(), 7);
    QVERIFY(!w.clearAllCounters());
    QCOMPARE(gAllNum[0].load(), 7);
    QCOMPARE(gAllCycleNum[0].load(), 3);

    QVERIFY(QDir().rmdir(file));
    gAllNum[0] = 7;
    gAllCycleNum[0] = 3;
    QCOMPARE(resetOverModbus(), 1);
    QCOMPARE(gAllNum[0].load(), 0);
    QCOMPARE(gAllCycleNum[0].load(), 3); // the Modbus reset leaves the cycle counts
    // What is on disk (another settings object of this process would share
    // the written values whether they were stored or not).
    const auto onDisk = [&file]() {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    };
    QVERIFY2(onDisk().contains(QLatin1String("list_allnum=0, 0")), qPrintable(onDisk()));
    QVERIFY(onDisk().contains(QLatin1String("list_allcyclenum=3, 0")));
    QVERIFY(w.clearAllCounters());
    QVERIFY2(onDisk().contains(QLatin1String("list_allcyclenum=0, 0")), qPrintable(onDisk()));
}

// Counts the counter file does not take are kept in memory and the
// operator is told once, with the file and why (a power loss now would lose
// them); told again only after a write went through in between.
void TestCycleFlow::countsNotWrittenAreTold()
{
    startCameras(1);
    buildWindow();
    teach(1);
    const QString file = QStringLiteral("cnt_net/workspace/count.ini");
    QFile::remove(file);
    QVERIFY(QDir().mkpath(file));         // a folder in its place: no write goes through
    QVERIFY(!f->win->clearAllCounters()); // a reset tells its own failure
    // The counter file's own box, which no other warning takes over.
    const auto told = [this] { return f->win->countsNoticeBox && f->win->countsNoticeBox->isVisible(); };
    QVERIFY(!told());
    cycle();
    QCOMPARE(gAllCycleNum[0].load(), 1);
    QVERIFY(told());
    const QString text = f->win->countsNoticeBox->text();
    QVERIFY2(text.contains(QStringLiteral("count.ini")), qPrintable(text));
    f->win->countsNoticeBox->hide();
    cycle();
    QCOMPARE(gAllCycleNum[0].load(), 2);
    QVERIFY(!told());

    QVERIFY(QDir().rmdir(file));
    cycle();
    QSettings counts(file, QSettings::IniFormat);
    QCOMPARE(counts.value(QStringLiteral("list_allcyclenum")).toStringList().value(0), QStringLiteral("3"));
    QVERIFY(!told());
    QFile::remove(file);
    QVERIFY(QDir().mkpath(file));
    cycle();
    QVERIFY(told());
    // Stored again (here by the next cycle): the box goes with the failure.
    QVERIFY(QDir().rmdir(file));
    cycle();
    QVERIFY(!told());
}

// Save mode keeps every frame a detection runs on as a test image. A kill
// while one is written leaves no picture under its name; the next
// detection writes its own whole.
void TestCycleFlow::testImageCutByAKillIsNeverAPicture()
{
    startCameras(1);
    buildWindow();
    teach(1);
    MoJuWizard& w = *f->win;
    w.isSaveMode = true;
    const QDir folder(f->inst->path(QStringLiteral("originalimage/cammer12")));
    QVERIFY(folder.exists());
    // Killed within its pixels (a grey picture of 64 x 48: 4,150 bytes).
    // The camera's thread stops first: the fork that is killed must not
    // start while that thread holds a lock the write needs (the image
    // plug-in table, the allocator's), which would hang it.
    w.camWidgets[0]->camera->StopGrab();
    QVERIFY(killedWhileWriting(2000, [&w] { w.RunAlgorithm(0, 1); }));
    QCOMPARE(folder.entryList(QDir::Files), QStringList());

    w.RunAlgorithm(0, 1);
    const QStringList pictures = folder.entryList(QDir::Files);
    QCOMPARE(pictures.size(), 1);
    const ImageFiles::Read read = ImageFiles::readWhole(folder.filePath(pictures.first()));
    QCOMPARE(read.state, ImageFiles::Read::Whole);
    QCOMPARE(read.image.size(), kFrame);
}

QTEST_MAIN(TestCycleFlow)
#include "tst_cycleflow.moc"

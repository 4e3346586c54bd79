// The moulding cycle of the main window in every machine mode, as output
// words over time: a table of parameter sets and scripts of input words,
// results and waits, each with the words the window publishes (inputs set
// directly, ticks run by hand, the cycle's timers shortened through the
// clock seam). Then the cycle's own faults: the first cycle time, the
// panels an NG alarm hides, the production quota's single publication and
// the image limits in force.
#include <QDir>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "core/failimages.h"
#include "core/wizardpara.h"
#include "cyclescript.h"
#include "cyclewindow.h"
#include "monitor/counters.h"
#include "monitor/drawroiwidget.h"
#include "monitor/indexbutton.h"
#include "platform/clock.h"
#include "waits.h"
#include "widgets/indexbutton.h"
#include "widgets/warnbox.h"

class TestCycleModes : public QObject, public CycleScriptTest
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        CycleWindow::initProgram();
        qRegisterMetaType<QList<bool>>();
    }
    void init();
    void cleanup() { tearDownScript(); }

    void outputWordsOverTime_data();
    void outputWordsOverTime();
    void turntableThroughTheBoard();
    void manualSnapshotLeavesTheCycleAlone_data();
    void manualSnapshotLeavesTheCycleAlone();
    void snapshotKeepsTheCycleFailureImages();
    void snapshotRefusedWhileStopped();
    void multiDetectionOnEveryTriggerInput_data();
    void multiDetectionOnEveryTriggerInput();
    void pairModesCloseTheStatisticsCycle_data();
    void pairModesCloseTheStatisticsCycle();
    void firstCycleTimeCountsFromTheStart();
    void cycleTimeIgnoresASetClock();
    void alarmHidesThePanelsAndTheReleaseIsShown();
    void imageLimitsAreThoseOfTheStart();
};

// Delays, pulses, time-outs and the OK display run at a tenth of their
// length (CycleScriptTest).
void TestCycleModes::init()
{
    setUpScript();
    f->para->numPicNG = 5;
    f->para->numPicOK = 5;
}

void TestCycleModes::outputWordsOverTime_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("words");

    // Mode 1, two-colour machine, both molds: input 0 opens the cycle and
    // cuts the clamp; the left (input 2) or right (input 3) mold signal runs
    // the mold check of that side; a right NG withholds the clamp with the
    // alarm.
    QTest::newRow("two-colour, left OK then right NG") << "sysFun=1 isLeftR=2 isUse0=0"
                                                       << "o0 i1 o1 i5 d1 o0 a0 i4 i0 i1 o1 ng3 i9 d3 a2"
                                                       << "1 0 1 5";
    // With the product check: input 0 cuts both permits and checks the
    // product of the side the last mold signal chose; the mold signal then
    // checks the mold of its own side.
    QTest::newRow("two-colour with product check") << "sysFun=1 isLeftR=2 isUse0=1"
                                                   << "i1 d0 o1 i5 d1 o0 a0 i4 i0 i1 d0 i9 d3 o0"
                                                   << "3 1 0 3 1 0";
    // Mode 2, turntable, both sides: the shift-left end (input 0) opens a
    // cycle on the left, the shift-right end (input 3) on the right; a
    // right NG is re-checked by the reset key (input 1) on the side the
    // levels show and releases the transfer permit and the alarm.
    QTest::newRow("turntable, left OK, right NG, reset key") << "sysFun=2 isLeftR=2 isUse0=0"
                                                             << "i1 d1 o0 a0 i0 ng3 i8 d3 a2 ok3 ia o0 d3"
                                                             << "1 0 1 5 4 0";
    // Right side only: input 0 does nothing, input 3 runs detections 2, 3.
    QTest::newRow("turntable, right side only") << "sysFun=2 isLeftR=1 isUse0=1"
                                                << "i1 o0 i0 i8 d3 o0"
                                                << "3 1 0";
    // Half-auto turntable: input 0 checks the product, the start key
    // (input 2) re-arms and starts the mold check after its delay.
    QTest::newRow("turntable, half-auto") << "sysFun=2 isLeftR=0 isUse0=1 isHalfAuto=1 trigInDelay[1]=2"
                                          << "i1 d0 o1 i5 o1 w0 d1"
                                          << "3 1 0";
    // Mode 3, three detections on inputs 0, 2, 3 with their own outputs
    // (1, 3, and the last on 0), each cutting only itself; every input opens
    // a cycle; the last detection's NG sets the alarm.
    QTest::newRow("multi-detection, cut self")
        << "sysFun=3 detectNum=3 CurOutDetectNo[0]=0 CurOutDetectNo[1]=1 CurOutDetectNo[2]=2 "
           "CurDetectTrigin[0]=0 CurDetectTrigin[1]=1 CurDetectTrigin[2]=2 "
           "CutOutputMode[0]=1 CutOutputMode[1]=1 CutOutputMode[2]=1"
        << "i1 d0 o0 i0 i4 d1 o0 i0 ng2 i8 d2 a2 o5"
        << "2 0 8 0 1 5";
    // In fixed order: the first input 0 after the start runs detection 0,
    // which cuts all outputs; an input out of turn does nothing; the last
    // detection closes the cycle.
    QTest::newRow("multi-detection in order, cut all")
        << "sysFun=3 detectNum=3 isOrderdetect=1 CurOutDetectNo[0]=0 CurOutDetectNo[1]=1 CurOutDetectNo[2]=2 "
           "CurDetectTrigin[0]=0 CurDetectTrigin[1]=1 CurDetectTrigin[2]=2 "
           "CutOutputMode[0]=0 CutOutputMode[1]=1 CutOutputMode[2]=1"
        << "i1 d0 o9 i0 i8 o9 i0 i4 d1 o1 i0 i8 d2 o0 i0 i8 o0"
        << "b 9 1 0";
    // Mode 3 with the defaults (every detection on input 0, the outputs of
    // detection 0, 1 and the last on 1, 3 and 0): a detection without delay
    // replays the input for the next one, so one edge runs the whole cycle
    // and closes it, in either order mode, with or without a later delay.
    QTest::newRow("multi-detection, no delays") << "sysFun=3 detectNum=3"
                                                << "i1 w0 d2 i0 i1 w0 d2"
                                                << "b 9 1 0 b 9 1 0";
    QTest::newRow("multi-detection, no first delay") << "sysFun=3 detectNum=2 trigInDelay[1]=5"
                                                     << "i1 w0 d1 i0 i1 w0 d1"
                                                     << "3 1 0 3 1 0";
    // In fixed order only the last detection cuts (all share one output
    // row), at its start.
    QTest::newRow("multi-detection in order, no delays") << "sysFun=3 detectNum=3 isOrderdetect=1"
                                                         << "i1 w1 w0 d2 i0 i1 w1 w0 d2"
                                                         << "1 0 1 0";
    QTest::newRow("multi-detection in order, no first delay") << "sysFun=3 detectNum=2 isOrderdetect=1 trigInDelay[1]=5"
                                                              << "i1 w1 w0 d1 i0 i1 w1 w0 d1"
                                                              << "1 0 1 0";
    // Half-auto standard machine ignoring two ejector edges: only the third
    // edge of input 2 starts the mold check; its OK restarts the count.
    QTest::newRow("half-auto, ignoreInput2Times 2")
        << "sysFun=0 isUse0=0 isHalfAuto=1 ignoreInput2Times=2"
        << "i1 o1 i0 i4 i0 i4 o1 i0 i4 o0 a0 i0 i1 o1 i0 i4 i0 i4 o1 i0 i4 o0"
        << "1 0 1 0";
    // Pre-cut 0.5 s of a 2 s delay: no cut at the cycle start; the clamp is
    // cut when 0.5 s remain and released by the OK.
    QTest::newRow("preCut 5 of 20") << "sysFun=0 isUse0=0 preCut=5 trigInDelay[1]=20"
                                    << "i1 o0 w1 w0"
                                    << "1 0";
    // A pre-cut of the whole range (100) cannot count down inside a delay:
    // the clamp is cut at the cycle start.
    QTest::newRow("preCut 100 cuts at the start") << "sysFun=0 isUse0=0 preCut=100 trigInDelay[1]=2"
                                                  << "i1 o1 w0"
                                                  << "1 0";
    // No new cycle within inTime: the clamp is cut and the warning shown;
    // the next cycle hides it without arming the time-out, the one after
    // arms it again.
    QTest::newRow("inTime 1 s") << "sysFun=0 isUse0=0 inTime=1"
                                << "i1 o0 T1 w1 T0 i0 i1 o0 T0 i0 i1 o0 T1"
                                << "1 0 1 0 1 0";
    // Product NG with the pulse option: the ejector and the extra output of
    // the region (4) pulse for pulse0 tenths, no alarm; the mold check
    // follows in the same pass.
    QTest::newRow("isNG0Pulse") << "sysFun=0 isUse0=1 isNG0Pulse=1 pulse0=2"
                                << "ng0 i1 o12 a1 w0 o0"
                                << "1 13 12 0";
    // Product OK with "no stop": the ejector is cut for pulse0 tenths after
    // the OK; a product NG sets the alarm output for that time, no alarm.
    QTest::newRow("isOK0NotStop") << "sysFun=0 isUse0=1 isOK0NotStop=1 pulse0=2"
                                  << "i1 o2 w0 a0 i0 ng0 i1 o4 a1 w0"
                                  << "1 3 2 0 1 5 4 0";
    // A mold NG alarm while the ejector's time of the product check runs:
    // its end releases the ejector and leaves the alarm output on with the
    // alarm shown.
    QTest::newRow("isOK0NotStop, mold NG after a product OK") << "sysFun=0 isUse0=1 isOK0NotStop=1 pulse0=2"
                                                              << "ng1 i1 a2 p o5"
                                                              << "1 3 7 5";
    QTest::newRow("isOK0NotStop, mold NG after a product NG") << "sysFun=0 isUse0=1 isOK0NotStop=1 pulse0=2"
                                                              << "ng0 ng1 i1 a2 p o5"
                                                              << "1 5";
    // The clamp pulse of a mold NG still runs when the next cycle's product
    // NG raises the alarm: its end keeps the alarm output on.
    QTest::newRow("isNG1Pulse, product NG alarm in the clamp pulse") << "sysFun=0 isUse0=1 isNG1Pulse=1 pulse1=20"
                                                                     << "ng1 i1 ok1 ng0 i0 i1 a2 p o6"
                                                                     << "2 0 5 7 6";
    // Multi-detection: the NG of detection 0 pulses the extra output of the
    // region (no step's output here), keeps its own output cut and raises
    // the alarm (alarm output set) as every NG of this mode; an OK re-check
    // (input 1) releases it and the sequence goes on with detection 1.
    QTest::newRow("isNG0Pulse, multi-detection") << "sysFun=3 detectNum=2 isNG0Pulse=1 pulse0=2"
                                                 << "ng0 i1 a2 p o7 ok0 i0 i2 a0 w0"
                                                 << "3 7 17 7 5 1 0";
    // Multi-detection with OK and NG pulses: an OK of detection 0 gives its
    // output back as its pulse on output 1 and leaves output 0, the last
    // detection's, cut; it replays the shared input, so the next tick runs
    // detection 1, whose OK gives output 0 back.
    QTest::newRow("isNG1OK2, multi-detection") << "sysFun=3 detectNum=2 isNG1OK2=1 pulse1=2"
                                               << "i1 t d1 p o0"
                                               << "3 2 0";
    // The production quota of 2, in every mode and option that counts the
    // OKs of the mold check: the second OK keeps the clamp cut and sets the
    // alarm in one publication (the permit never reaches the machine), and
    // both hold until the quota box is confirmed, whatever pulse runs out.
    QTest::newRow("production quota") << "sysFun=0 isUse0=0 productAlarmCount=2"
                                      << "i1 o0 i0 i1 o5 p o5"
                                      << "1 0 1 5";
    QTest::newRow("production quota, two-colour") << "sysFun=1 isLeftR=2 isUse0=0 productAlarmCount=2"
                                                  << "i1 i5 d1 o0 i4 i0 i1 i5 d1 o5"
                                                  << "1 0 1 5";
    QTest::newRow("production quota, turntable") << "sysFun=2 isLeftR=2 isUse0=0 productAlarmCount=2"
                                                 << "i1 d1 o0 i0 i8 d3 o5"
                                                 << "1 0 1 5";
    // Mode 3 in fixed order, two detections: the quota counts the OKs of
    // detection 1, the last one; one edge runs both.
    QTest::newRow("production quota, multi-detection") << "sysFun=3 detectNum=2 isOrderdetect=1 productAlarmCount=2"
                                                       << "i1 w1 w0 d1 i0 i1 w1 w5 d1 o5"
                                                       << "1 0 1 5";
    // Three detections: the quota counts the OKs of the last one, so the
    // middle detection never latches it and confirming the box after the
    // last one leaves no detection of the cycle behind.
    QTest::newRow("production quota, three detections in order")
        << "sysFun=3 detectNum=3 isOrderdetect=1 trigInDelay[0]=2 trigInDelay[1]=2 trigInDelay[2]=5 "
           "productAlarmCount=2"
        << "i1 w1 w0 d2 i0 i1 w1 w5 d2 p o5 c o0 t o0"
        << "1 0 1 5 0";
    QTest::newRow("production quota, three detections, no delays") << "sysFun=3 detectNum=3 productAlarmCount=1"
                                                                   << "i1 w5 d2 c o0 t o0"
                                                                   << "b 9 1 5 0";
    // NG on output 0, OK on output 1, pulsed for pulse1 tenths: the quota's
    // OK pulses output 1 with the clamp cut and the alarm, which outlast it.
    QTest::newRow("production quota, isNG1OK2") << "sysFun=0 isUse0=0 isNG1OK2=1 pulse1=2 productAlarmCount=2"
                                                << "i1 o2 p o0 i0 i1 o7 p o5"
                                                << "2 0 7 5";
    // A pulsed mold NG and a pulsed clamp permit (cut from the start): the
    // permit's pulse, which in this option ends by releasing the clamp and
    // the alarm, leaves the quota's outputs set.
    QTest::newRow("production quota, isNG1Pulse and isClosePulse")
        << "sysFun=0 isUse0=0 isNG1Pulse=1 isClosePulse=1 pulse1=2 productAlarmCount=2"
        << "i1 p o0 i0 i1 o5 p o5"
        << "0 5";
    // The OK of a re-check that releases an NG alarm reaches the quota: the
    // release keeps the clamp cut and the alarm on.
    QTest::newRow("production quota reached by a re-check") << "sysFun=0 isUse0=0 isInputRecheck=1 productAlarmCount=2"
                                                            << "i1 o0 i0 ng1 i1 a2 o5 ok1 i0 i4 o5"
                                                            << "1 0 1 5";
}

// The script tokens are CycleScript's.
void TestCycleModes::outputWordsOverTime()
{
    script->run(1);
}

// The turntable through the IO board simulator: the shift-left end runs
// the left mold check, the shift-right end the right one; a right NG holds
// the transfer permit with the alarm until the reset key re-checks it.
void TestCycleModes::turntableThroughTheBoard()
{
    const std::unique_ptr<IoBoardSim> sim = f->boardOnPort();
    IoBoardSim& board = *sim;
    QVERIFY(board.isReady());
    f->para->sysFun = 2;
    f->para->isLeftR = 2;
    f->para->trigInDelay[1] = 3;
    MoJuWizard* w = f->start(1);
    QVERIFY(w);
    gpControlIO->InitIOThread();
    QTRY_COMPARE_WITH_TIMEOUT(board.boardOut() & 0xF, 0x0, kWaitMs);

    QCOMPARE(board.line("set 0").left(2), QStringLiteral("ok"));
    QTRY_COMPARE_WITH_TIMEOUT(board.boardOut() & 0xF, 0x1, kWaitMs); // transfer cut
    QTRY_COMPARE_WITH_TIMEOUT(w->alarmState, 1, kWaitMs);
    QCOMPARE(w->curDetect, 1);
    QTRY_COMPARE_WITH_TIMEOUT(board.boardOut() & 0xF, 0x0, kWaitMs);
    board.line("clear 0");

    f->setNG(0, 3, true);
    board.line("set 3");
    QTRY_COMPARE_WITH_TIMEOUT(w->alarmState, 2, kWaitMs);
    QCOMPARE(w->curDetect, 3);
    QTRY_COMPARE_WITH_TIMEOUT(board.boardOut() & 0xF, 0x5, kWaitMs);

    f->setNG(0, 3, false);
    board.line("set 1"); // the reset key, the turntable still on the right
    QTRY_VERIFY_WITH_TIMEOUT(w->alarmState != 2, kWaitMs);
    QCOMPARE(w->curDetect, 3);
    QTRY_COMPARE_WITH_TIMEOUT(board.boardOut() & 0xF, 0x0, kWaitMs);
}

// A manual snapshot while a cycle is under way, over two cameras (the
// first one's pictures made to fail): the snapshot's result drives the
// snapshot's own output; each detection of the cycle still runs on its own
// trigger, drives its own output whatever the snapshot did meanwhile, and
// the cycle is counted. Mode 3 here has three detections on inputs 0, 2
// and 3 with the outputs 1, 3 and (the last) 0.
void TestCycleModes::manualSnapshotLeavesTheCycleAlone_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("words");

    const QString three = QStringLiteral(
        "sysFun=3 detectNum=3 isOrderdetect=1 CurOutDetectNo[0]=0 CurOutDetectNo[1]=1 CurOutDetectNo[2]=2 "
        "CurDetectTrigin[0]=0 CurDetectTrigin[1]=1 CurDetectTrigin[2]=2 ");
    // Detection 1 taken by hand during detection 0's 3 s delay: its OK
    // drives no output (a snapshot is no step); then detection 0 fails on a bad
    // picture and, "NG cut self", sets its own output (1) with the alarm.
    QTest::newRow("multi-detection, snapshot in a delay, then NG")
        << three + "CutOutputMode[0]=5 CutOutputMode[1]=5 CutOutputMode[2]=5 trigInDelay[0]=30"
        << "i1 m1 t o0 ng0 e a2 o6"
        << "4 6";
    // The same with good pictures, "cut self": detection 0's OK releases
    // its own output, and the cycle goes on with detection 1 on input 2 and
    // detection 2 on input 3, which closes and counts it.
    QTest::newRow("multi-detection, snapshot in a delay, then OK")
        << three + "CutOutputMode[0]=1 CutOutputMode[1]=1 CutOutputMode[2]=1 trigInDelay[0]=30"
        << "i1 o2 m1 t o2 e o0 d0 i0 i4 d1 i0 i8 d2 o0 n10"
        << "2 0 8 0 1 0";
    // A snapshot that fails raises the alarm and stops the delay that
    // counts; once a re-check releases it, the outputs are as before it
    // (detection 0's cut only), its delay counts on and the cycle goes on
    // where it was.
    QTest::newRow("multi-detection, failed snapshot in a delay, re-checked")
        << three + "CutOutputMode[0]=1 CutOutputMode[1]=1 CutOutputMode[2]=1 trigInDelay[0]=30"
        << "i1 ng1 m1 t a2 ok1 i2 a0 i0 e o0 i4 d1 i0 i8 d2 n10"
        << "2 e 2 0 8 0 1 0";
    // Detections 1 and 2 share input 2: a failed snapshot of detection 1,
    // the one due, released by a re-check, neither replays input 2 nor
    // takes detection 1 off the cycle, in either order mode.
    const QString shared = QStringLiteral(
        "detectNum=3 CurOutDetectNo[0]=0 CurOutDetectNo[1]=1 CurOutDetectNo[2]=2 CurDetectTrigin[0]=0 "
        "CurDetectTrigin[1]=1 CurDetectTrigin[2]=1 CutOutputMode[0]=1 CutOutputMode[1]=1 CutOutputMode[2]=1");
    const QString failedSnapshot = QStringLiteral("i1 d0 i0 ng1 m1 t a2 ok1 i2 a0 i0 i4 d1 i0 d2 o0 n10");
    QTest::newRow("multi-detection in order, failed snapshot of the detection due")
        << "sysFun=3 isOrderdetect=1 " + shared << failedSnapshot << "2 0 c 0 8 0 1 0";
    QTest::newRow("multi-detection by input, failed snapshot of the detection due")
        << "sysFun=3 isOrderdetect=0 " + shared << failedSnapshot << "2 0 c 0 8 0 1 0";
    // The last detection taken by hand while the cycle waits for input 2:
    // the clamp's output stays as the cycle holds it, the cycle stays open
    // and its own last detection closes it.
    QTest::newRow("multi-detection, snapshot of the last detection mid-cycle")
        << three + "CutOutputMode[0]=1 CutOutputMode[1]=1 CutOutputMode[2]=1"
        << "i1 o0 m2 t o0 i0 i4 d1 i0 i8 d2 o0 n10"
        << "2 0 8 0 1 0";
    // A snapshot between cycles: the next cycle starts at detection 0.
    QTest::newRow("multi-detection in order, snapshot between cycles")
        << three + "CutOutputMode[0]=1 CutOutputMode[1]=1 CutOutputMode[2]=1"
        << "m1 t o0 i1 d0 o0 i0 i4 d1 i0 i8 d2 o0 n10"
        << "2 0 8 0 1 0";
    // With the defaults (every detection on input 0, no delays) a snapshot
    // replays no input: it opens no cycle, counts none and moves no output.
    QTest::newRow("multi-detection by input, snapshot between cycles") << "sysFun=3 detectNum=3"
                                                                       << "m0 t d0 t t o0 n00"
                                                                       << "";
    // A snapshot of the very detection whose delay counts is that
    // detection's run: it is the cycle's, and the cycle is counted.
    QTest::newRow("standard, snapshot of the mold check in its delay") << "sysFun=0 isUse0=0 trigInDelay[1]=30"
                                                                       << "i1 o1 m1 t e o0 n10"
                                                                       << "1 0";
    QTest::newRow("multi-detection, snapshot of the last detection in its delay")
        << three + "CutOutputMode[0]=1 CutOutputMode[1]=1 CutOutputMode[2]=1 trigInDelay[2]=30"
        << "i1 o0 i0 i4 o0 i0 i8 o1 m2 t e o0 d2 n10"
        << "2 0 8 0 1 0";
}

void TestCycleModes::manualSnapshotLeavesTheCycleAlone()
{
    script->run(2);
}

// A snapshot asked for while the operator stopped detection is refused
// with a notice, and nothing of it runs at the start.
void TestCycleModes::snapshotRefusedWhileStopped()
{
    MoJuWizard* w = f->start(1);
    QVERIFY(w);
    ModalAnswerer::answerNext(true);
    w->SlotStartStop();
    QCOMPARE(w->runState, 3);
    QString seen;
    ModalAnswerer::answerNext(true, 5000, &seen);
    w->SlotManualTrig(1);
    QCOMPARE(seen, MoJuWizard::tr("提示：检测已停止，无法抓拍！"));
    w->SlotStartStop();
    QCOMPARE(w->runState, 1);
    f->tick(0);
    f->tick(0);
    QCOMPARE(w->alarmState, 0); // no result shown: nothing ran
}

// A snapshot of detection 1 in the middle of a mode-3 cycle takes its own
// OK image; the cycle's detection 1, failing later, still keeps its NG
// image for the clearing of the alarm.
void TestCycleModes::snapshotKeepsTheCycleFailureImages()
{
    QString bad;
    QVERIFY2(
        CycleScript::applySetup(*f->para,
                                "sysFun=3 detectNum=3 isOrderdetect=1 CurOutDetectNo[0]=0 CurOutDetectNo[1]=1 "
                                "CurOutDetectNo[2]=2 CurDetectTrigin[0]=0 CurDetectTrigin[1]=1 CurDetectTrigin[2]=2",
                                &bad),
        qPrintable(bad));
    MoJuWizard* w = f->start(1);
    QVERIFY(w);
    f->tick(1); // detection 0
    QCOMPARE(w->curDetect, 0);
    w->SlotManualTrig(1);
    f->tick(1);
    // Shown; the cycle goes on where it stood.
    QCOMPARE(w->alarmState, 1);
    QCOMPARE(w->curDetect, 0);
    f->setNG(0, 1, true);
    f->tick(0);
    f->tick(4); // the cycle's detection 1
    QCOMPARE(w->alarmState, 2);
    QCOMPARE(w->imageState[0][1], 3);
}

// Eight detections, each on its own input: the last one's trigger is the
// eighth choice of the IO page, board input 9 (input 8). Detection 0 cuts
// every output, each OK releases its own, and the last one's OK releases
// the clamp (output 0) and closes the cycle.
void TestCycleModes::multiDetectionOnEveryTriggerInput_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("words");

    QString eight = QStringLiteral("sysFun=3 detectNum=8 CutOutputMode[0]=0");
    for (int d = 1; d < 8; ++d)
        eight += QStringLiteral(" CutOutputMode[%1]=1").arg(d);
    for (int d = 0; d < 8; ++d)
        eight += QStringLiteral(" CurOutDetectNo[%1]=%1 CurDetectTrigin[%1]=%1").arg(d);
    const QString inputs = QStringLiteral("i1 i0 i4 i0 i8 i0 i10 i0 i20 i0 i40 i0 i80 i0 i100 d7 o0 n10");
    const QString words = QStringLiteral("1fb 1f9 1f1 1e1 1c1 181 101 1 0");
    QTest::newRow("in order") << eight + QStringLiteral(" isOrderdetect=1") << inputs << words;
    QTest::newRow("by input") << eight + QStringLiteral(" isOrderdetect=0") << inputs << words;
}

void TestCycleModes::multiDetectionOnEveryTriggerInput()
{
    script->run(2);
}

// In the two-pair modes the mold check of either side ends the cycle for
// the statistics as it does for the counters.
void TestCycleModes::pairModesCloseTheStatisticsCycle_data()
{
    QTest::addColumn<int>("sysFun");
    QTest::addColumn<int>("isLeftR");
    QTest::addColumn<int>("inputs"); // the word that runs the mold check
    QTest::addColumn<int>("detect");
    QTest::newRow("two-colour, left") << 1 << 0 << 0x5 << 1;
    QTest::newRow("turntable, left") << 2 << 0 << 0x1 << 1;
    QTest::newRow("turntable, right") << 2 << 1 << 0x8 << 3;
}

void TestCycleModes::pairModesCloseTheStatisticsCycle()
{
    QFETCH(int, sysFun);
    QFETCH(int, isLeftR);
    QFETCH(int, inputs);
    QFETCH(int, detect);
    f->para->sysFun = sysFun;
    f->para->isLeftR = isLeftR;
    f->para->isUseStatistics = 1;
    MoJuWizard* w = f->start(1);
    QVERIFY(w);
    QSignalSpy records(w, &MoJuWizard::sendRecord);
    f->tick(inputs & 0x1);
    f->tick(inputs);
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.at(0).at(0).toInt(), detect);
    QCOMPARE(records.at(0).at(3).toBool(), true);
    QCOMPARE(gAllCycleNum[0].load(), 1);
}

// The first cycle after the start measures from the start, not from 1970.
void TestCycleModes::firstCycleTimeCountsFromTheStart()
{
    Clock::setFrozen(true);
    MoJuWizard* w = f->start(1);
    QVERIFY(w);
    Clock::advanceMonotonic(12300);
    f->tick(1);
    QCOMPARE(w->cycleTime, 123);
    f->tick(0);
    Clock::advanceMonotonic(800);
    f->tick(1);
    QCOMPARE(w->cycleTime, 8);
}

// A cycle time is a duration: the clock set back an hour or forward a day
// between two cycle starts 5 s apart still gives 5.0 s (on the screen and
// to the peer link).
void TestCycleModes::cycleTimeIgnoresASetClock()
{
    Clock::setFrozen(true);
    MoJuWizard* w = f->start(1);
    QVERIFY(w);
    f->tick(1);
    for (const qint64 jumpMs : {qint64(-3600) * 1000, qint64(86400) * 1000}) {
        f->tick(0);
        Clock::advance(jumpMs);
        Clock::advanceMonotonic(5000);
        f->tick(1);
        QCOMPARE(w->cycleTime, 50);
    }
}

// An NG alarm hides the help page, the settings panel and the button bar;
// the OK that releases it is shown and the cycle moves on.
void TestCycleModes::alarmHidesThePanelsAndTheReleaseIsShown()
{
    f->para->isUse0 = 1;
    MoJuWizard* w = f->start(1);
    QVERIFY(w);
    w->show();
    f->pages.settings->show();
    f->pages.help->show();
    w->indexButton->show();
    QVERIFY(w->settingsShowing());

    f->setNG(0, 1, true);
    f->tick(1); // the product passes, the mold check fails
    QCOMPARE(w->alarmState, 2);
    QCOMPARE(w->curDetect, 1);
    QVERIFY(!f->pages.settings->isVisible());
    QVERIFY(!f->pages.help->isVisible());
    QVERIFY(!w->indexButton->isVisible());

    f->setNG(0, 1, false);
    w->drawROIWidget->SlotReCheck();
    QCOMPARE(w->alarmState, 1); // the OK is shown
    QCOMPARE(w->shownDetect, 1);
    QTRY_COMPARE_WITH_TIMEOUT(w->alarmState, 0, kWaitMs);
    QCOMPARE(w->curDetect, 0); // and the cycle moved on to the product check
}

// The image limits are those copied at the start: a limit changed in the
// parameters since then does not stop the images of this run.
void TestCycleModes::imageLimitsAreThoseOfTheStart()
{
    MoJuWizard* w = f->start(1);
    QVERIFY(w);
    QCOMPARE(gPicNumNG, 5);
    f->para->numPicNG = 0;
    f->para->numPicOK = 0;
    f->tick(1);
    // The OK image is saved.
    QTRY_VERIFY_WITH_TIMEOUT(
        !QDir(QStringLiteral("alarmimage/camera1/detect2/OK")).entryList({QStringLiteral("*.jpg")}).isEmpty(), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(w->alarmState, 0, kWaitMs);
    f->tick(0);
    f->setNG(0, 1, true);
    f->tick(1);
    QCOMPARE(w->alarmState, 2);
    QCOMPARE(w->imageState[0][1], 3); // the NG image is held for the clearing
}

QTEST_MAIN(TestCycleModes)
#include "tst_cyclemodes.moc"

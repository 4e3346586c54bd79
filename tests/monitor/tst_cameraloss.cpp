// A camera lost in the middle of a moulding cycle, through the whole main
// window over two folder cameras, the second unplugged by its loss file:
// scripts of input words, losses and waits in every machine mode and on
// every path a detection takes (CycleScript), and the same through the IO
// board simulator.
#include <QDir>
#include <QtTest>

#include "core/main.h"
#include "cyclescript.h"
#include "cyclewindow.h"
#include "monitor/counters.h"
#include "monitor/drawroiwidget.h"
#include "platform/clock.h"
#include "waits.h"

class TestCameraLoss : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { CycleWindow::initProgram(); }
    void init();
    void cleanup();

    void lostCameraGivesNoPermit_data();
    void lostCameraGivesNoPermit();
    void lostCameraThroughTheBoard();
    void addAsTempWaitsForAFrameAfterTheLoss();

private:
    std::unique_ptr<CycleWindow> f;
    std::unique_ptr<CycleScript> script;
};

void TestCameraLoss::init()
{
    f = std::make_unique<CycleWindow>();
    script = std::make_unique<CycleScript>(*f);
    QVERIFY2(f->inst->isValid(), qPrintable(f->inst->error()));
    CycleWindow::setInputs(0);
    // The cycle's timers at a tenth of their length, as in the cycle's
    // mode tests; the camera's own frame and loss checks run at full time.
    Clock::setScale(0.1);
}

void TestCameraLoss::cleanup()
{
    gSource = -1;
    f.reset();
    script.reset();
    CycleWindow::setInputs(0);
}

// Two cameras, the second lost in the middle of a cycle: whatever detection
// meets the loss judges that camera NG (no frame of it is looked at), so no
// permit goes out while it is lost and the cycle counts as failed; once it
// is back and delivering, the alarm is released as any NG (the safety door,
// input 1, re-checks on the new frames) and the next cycle runs and counts
// as before. The published words never show the clamp permitted (output 0
// clear) while the camera is lost.
void TestCameraLoss::lostCameraGivesNoPermit_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("words");

    // Lost during the mold check's delay, in each machine mode.
    QTest::newRow("standard, mold check's delay") << "sysFun=0 isUse0=0 trigInDelay[1]=30"
                                                  << "i1 o1 L1 a2 o5 n11 R1 i2 a1 o0 i0 i1 w0 n21"
                                                  << "1 5 4 0 1 0";
    QTest::newRow("two-colour, mold check's delay") << "sysFun=1 isLeftR=2 isUse0=0 trigInDelay[1]=30"
                                                    << "i1 i5 o1 L1 a2 o5 n11 R1 i2 a1 o0 i0 i1 i5 w0 n21"
                                                    << "1 5 4 0 1 0";
    QTest::newRow("turntable, mold check's delay") << "sysFun=2 isLeftR=2 isUse0=0 trigInDelay[1]=30"
                                                   << "i1 o1 L1 a2 o5 n11 R1 i2 a1 o0 i0 i1 w0 n21"
                                                   << "1 5 4 0 1 0";
    QTest::newRow("multi-detection in order, last detection's delay")
        << "sysFun=3 detectNum=2 isOrderdetect=1 trigInDelay[1]=30"
        << "i1 w1 L1 a2 o5 n11 R1 i2 a1 o0 i0 i1 w1 w0 n21"
        << "1 5 4 0 1 0";
    // The product check keeps the ejector cut; its release runs the mold
    // check at once.
    QTest::newRow("standard, product check's delay") << "sysFun=0 isUse0=1 trigInDelay[0]=30"
                                                     << "i1 o3 L1 a2 o7 d0 R1 i2 w0 n11 i0 i1 w0 n21"
                                                     << "3 7 5 1 0 3 1 0";
    // A detection of mode 3 keeps its own output (output 1) cut.
    QTest::newRow("multi-detection, first detection's delay") << "sysFun=3 detectNum=2 trigInDelay[0]=30"
                                                              << "i1 o3 L1 a2 o7 d0 R1 i2 a1 w0"
                                                              << "3 7 5 1 0";
    // An NG awaiting a re-check is re-checked on the first frames after
    // the camera is back, and only that result counts.
    QTest::newRow("standard, re-check") << "sysFun=0 isUse0=0 trigInDelay[1]=30 reCheckTimes[1]=1"
                                        << "i1 o1 L1 e o1 n00 R1 w0 a1 n10"
                                        << "1 0";
    // The automatic release of the alarm leaves the clamp cut while the
    // camera is lost.
    QTest::newRow("standard, automatic release") << "sysFun=0 isUse0=0 trigInDelay[1]=30 isNGAlarmPulse1=1 pulse3=2"
                                                 << "i1 o1 L1 w9 w1 p o1 n11 R1 o1 i0 i1 w0 n21"
                                                 << "1 5 d 9 1 0";
    // Detections run inside the tick that meets the loss, before the view
    // took its report: without delay, through the safety door (whose
    // closing takes the alarm output off), the manual snapshot (not
    // counted).
    QTest::newRow("standard, no delay") << "sysFun=0 isUse0=0"
                                        << "l1 i1 a2 o5 n11 L1 R1 i2 a1 o0 i0 i1 o0 n21"
                                        << "1 5 4 0 1 0";
    QTest::newRow("safety door") << "sysFun=0 isUse0=0 isAllSafeDoor=1"
                                 << "l1 i2 a2 o5 n11 L1 R1 i0 i2 a1 o0 i0 i1 o0 n21"
                                 << "5 1 0 1 0";
    QTest::newRow("manual snapshot") << "sysFun=0 isUse0=0"
                                     << "l1 m1 t a2 o5 n00 L1 R1 i2 a1 o0 i0 i1 o0 n10"
                                     << "5 4 0 1 0";
}

void TestCameraLoss::lostCameraGivesNoPermit()
{
    script->run(2);
}

// The same through the IO board: the mould open end starts the mold check's
// 3 s delay; the second camera is lost in it. The board is never told to
// permit the clamp, the alarm holds it cut until the camera is back and the
// safety door released it, and the cycle counts as failed.
void TestCameraLoss::lostCameraThroughTheBoard()
{
    const std::unique_ptr<IoBoardSim> sim = f->boardOnPort();
    IoBoardSim& board = *sim;
    QVERIFY(board.isReady());
    f->para->trigInDelay[1] = 30;
    MoJuWizard* w = f->start(2);
    QVERIFY(w);
    script->watchLosses();
    gpControlIO->InitIOThread();
    QTRY_COMPARE_WITH_TIMEOUT(board.boardOut() & 0xF, 0x0, kWaitMs);

    QCOMPARE(board.line("set 0").left(2), QStringLiteral("ok"));
    QTRY_COMPARE_WITH_TIMEOUT(board.boardOut() & 0xF, 0x1, kWaitMs); // clamp cut, the delay counts
    QVERIFY(w->delayCounting(1, nullptr));
    QVERIFY(script->unplug(1, true));
    QTRY_COMPARE_WITH_TIMEOUT(w->alarmState, 2, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(board.boardOut() & 0xF, 0x5, kWaitMs);
    QCOMPARE(CycleScript::hexText(f->words), QStringLiteral("1 5"));
    QCOMPARE(gAllCycleNum[1].load(), 1);
    QCOMPARE(gFailCycleNum[1].load(), 1);
    board.line("clear 0");

    QVERIFY(script->plugIn(1));
    board.line("set 1"); // the safety door
    QTRY_VERIFY_WITH_TIMEOUT(w->alarmState != 2, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(board.boardOut() & 0xF, 0x0, kWaitMs);
    board.line("clear 1");

    board.line("set 0");
    QTRY_COMPARE_WITH_TIMEOUT(gAllCycleNum[1].load(), 2, kWaitMs);
    QCOMPARE(gFailCycleNum[1].load(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(board.boardOut() & 0xF, 0x0, kWaitMs);
    QCOMPARE(CycleScript::hexText(f->words), QStringLiteral("1 5 4 0 1 0"));
}

// The alarm of a lost camera, cleared in the editor on the live picture by
// "Add As Temp": while the camera is lost its last frame (taken before the
// loss) is not taught and the camera stays NG, as the re-check keeps it;
// once a frame after the loss is there, it is taught and the camera released.
void TestCameraLoss::addAsTempWaitsForAFrameAfterTheLoss()
{
    QString bad;
    QVERIFY2(CycleScript::applySetup(*f->para, QStringLiteral("sysFun=0 isUse0=0"), &bad), qPrintable(bad));
    MoJuWizard* w = f->start(2);
    QVERIFY(w);
    script->watchLosses();
    for (const char* token : {"l1", "i1", "a2"})
        QVERIFY2(script->step(QLatin1String(token)), token);
    CammerWidget& v = *w->camWidgets[1];
    QVERIFY(!v.isOK);
    gSource = 1;
    const int templates = v.tempCount[1];
    const QDir folder(QStringLiteral("cammer22"));
    const QStringList files = folder.entryList(QDir::Files);
    gpWarnBox->hide(); // the loss's own box, closed

    w->drawROIWidget->AddTemp(1, 1);
    QCOMPARE(v.tempCount[1], templates);
    QCOMPARE(folder.entryList(QDir::Files), files);
    QVERIFY(!w->detectReleased[1][1]);
    QVERIFY(gpWarnBox->isVisible());
    QCOMPARE(gpWarnBox->text(), gaLanStr[39][gLan]);

    QVERIFY(script->plugIn(1));
    w->drawROIWidget->AddTemp(1, 1);
    QVERIFY(w->detectReleased[1][1]);
    QVERIFY(v.tempCount[1] > templates || folder.entryList(QDir::Files) != files);
}

QTEST_MAIN(TestCameraLoss)
#include "tst_cameraloss.moc"

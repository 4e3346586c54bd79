// A camera lost in the middle of a moulding cycle, through the whole main
// window over two folder cameras, the second unplugged by its loss file:
// scripts of input words, losses and waits in every machine mode and on
// every path a detection takes (CycleScript), and the same through the IO
// board simulator. A camera that comes back with pictures of another size,
// and a camera missing at the start of eight.
#include <QApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "../vision/camtestutil.h"
#include "core/main.h"
#include "cyclescript.h"
#include "cyclewindow.h"
#include "modalanswerer.h"
#include "monitor/counters.h"
#include "monitor/drawroiwidget.h"
#include "platform/clock.h"
#include "vision/cammerrecongnize.h"
#include "waits.h"
#include "widgets/warnbox.h"

namespace {

const QString kSerial = QStringLiteral("CAMERA-%1");

// The texts of the message boxes on screen.
QStringList shownBoxTexts()
{
    QStringList out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<WarnBox*>(w))
            if (box->isVisible())
                out << box->text();
    return out;
}

bool anyContains(const QStringList& list, const QString& part)
{
    for (const QString& s : list)
        if (s.contains(part))
            return true;
    return false;
}

// Camera c's only picture replaced by one of `size` in grey `value`.
bool replacePicture(int camera, QSize size, int value)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(QColor(value, value, value));
    return img.save(QStringLiteral("pictures/c%1/00.png").arg(camera));
}

} // namespace

class TestCameraLoss : public QObject, public CycleScriptTest
{
    Q_OBJECT
private slots:
    void initTestCase() { CycleWindow::initProgram(); }
    void init();
    void cleanup();

    void lostCameraGivesNoPermit_data();
    void lostCameraGivesNoPermit();
    void lostCameraThroughTheBoard();
    void outputsOnTheReturn_data();
    void outputsOnTheReturn();
    void mouldOpenedLateInALoss();
    void keptCycleWaitsForAFrameAfterTheReturn_data();
    void keptCycleWaitsForAFrameAfterTheReturn();
    void addAsTempWaitsForAFrameAfterTheLoss();
    void cameraBackWithSmallerPictures();
    void cameraMissingAtStart_data();
    void cameraMissingAtStart();
    void noPictureSinceTheStartIsNotJudged_data();
    void noPictureSinceTheStartIsNotJudged();
};

// The cycle's timers at a tenth of their length (CycleScriptTest); the
// camera's own frame and loss checks run at full time.
void TestCameraLoss::init()
{
    setUpScript();
}

void TestCameraLoss::cleanup()
{
    gSource = -1;
    tearDownScript();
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
    // camera is lost, and takes effect once it is back.
    QTest::newRow("standard, automatic release") << "sysFun=0 isUse0=0 trigInDelay[1]=30 isNGAlarmPulse1=1 pulse3=2"
                                                 << "i1 o1 L1 wd w1 p o1 n11 R1 o0 i0 i1 w0 n21"
                                                 << "1 5 d 1 0 1 0";
    // Detections run inside the tick that meets the loss, before the view
    // took its report: without delay, through the safety door (whose
    // closing takes the alarm output off; with no mould open its check
    // counts nothing), the manual snapshot (not counted; its release gives the outputs back as they stood before it).
    QTest::newRow("standard, no delay") << "sysFun=0 isUse0=0"
                                        << "l1 i1 a2 o5 n11 L1 R1 i2 a1 o0 i0 i1 o0 n21"
                                        << "1 5 4 0 1 0";
    QTest::newRow("safety door") << "sysFun=0 isUse0=0 isAllSafeDoor=1"
                                 << "l1 i2 a2 o5 n00 L1 R1 i0 i2 a1 o0 i0 i1 o0 n10"
                                 << "5 1 0 1 0";
    QTest::newRow("manual snapshot") << "sysFun=0 isUse0=0"
                                     << "l1 m1 t a2 o5 n00 L1 R1 i2 a1 o0 i0 i1 o0 n10"
                                     << "5 0 1 0";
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
    // The clamp cut (by the IO thread at the edge, then by the cycle), the
    // delay counts once the window's tick took the edge.
    QTRY_COMPARE_WITH_TIMEOUT(board.boardOut() & 0xF, 0x1, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(w->delayCounting(1, nullptr), kWaitMs);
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

// Whatever the cycle did while a camera was lost, the board kept the clamp
// cut; once the camera is back the word is the one the cycle has reached:
// a release that came during the loss (a pulse run out, the alarm's own
// release) takes effect, and a cycle still NG keeps its alarm. One row for
// each option that drives output 0, in the modes where its code differs
// (plain NG in every mode and isNGAlarmPulse1 in mode 0 are in
// lostCameraGivesNoPermit).
void TestCameraLoss::outputsOnTheReturn_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("words");

    QTest::newRow("plain NG, lost between cycles") << "sysFun=0 isUse0=0"
                                                   << "i1 o0 n10 i0 L1 o1 R1 o0 i1 o0 n20"
                                                   << "1 0 1 0 1 0";
    QTest::newRow("isNGAlarmPulse1, multi-detection")
        << "sysFun=3 detectNum=2 isOrderdetect=1 trigInDelay[1]=30 isNGAlarmPulse1=1 pulse3=2"
        << "i1 w1 L1 wd w1 p o1 n11 R1 o0"
        << "1 5 d 1 0";
    QTest::newRow("isNG1OK2") << "sysFun=0 isUse0=0 trigInDelay[1]=30 isNG1OK2=1 pulse1=2"
                              << "i1 L1 w5 p o1 n11 R1 o0"
                              << "1 5 1 0";
    QTest::newRow("isNG1Pulse") << "sysFun=0 isUse0=0 trigInDelay[1]=30 isNG1Pulse=1 pulse1=2"
                                << "i1 L1 w5 p o1 n11 R1 o0"
                                << "1 5 1 0";
    QTest::newRow("isNG0Pulse") << "sysFun=0 isUse0=1 trigInDelay[0]=30 isNG0Pulse=1 pulse0=2"
                                << "i1 o1 L1 e p R1 a2 o5"
                                << "1 3 7 5";
    QTest::newRow("isNG0Pulse, multi-detection") << "sysFun=3 detectNum=2 trigInDelay[0]=30 isNG0Pulse=1 pulse0=2"
                                                 << "i1 L1 e p R1 a2 o7"
                                                 << "3 7";
    QTest::newRow("isOK0NotStop") << "sysFun=0 isUse0=1 trigInDelay[0]=30 isOK0NotStop=1 pulse0=2"
                                  << "i1 o1 L1 e p R1 a2 o5"
                                  << "1 5";
    QTest::newRow("safety door") << "sysFun=0 isUse0=0 isAllSafeDoor=1"
                                 << "l1 i2 a2 L1 R1 a2 o5"
                                 << "5";
    QTest::newRow("safety door, multi-detection") << "sysFun=3 detectNum=2 isAllSafeDoor=1"
                                                  << "l1 i2 a2 L1 R1 a2 o5"
                                                  << "1 5";
}

void TestCameraLoss::outputsOnTheReturn()
{
    script->run(2);
}

// The IO board is polled through a camera loss however long it lasts (the
// loss's tick shows the program alive to the IO thread's watchdog): the
// mould opens 12 s into a loss, its edge is kept, and once the camera is
// back the cycle runs.
void TestCameraLoss::mouldOpenedLateInALoss()
{
    const std::unique_ptr<IoBoardSim> sim = f->boardOnPort();
    IoBoardSim& board = *sim;
    QVERIFY(board.isReady());
    Clock::setScale(0.1);
    Clock::setFrozen(true); // the monotonic clock moves only as the test says
    MoJuWizard* w = f->start(2);
    QVERIFY(w);
    script->watchLosses();
    gpControlIO->InitIOThread();
    QTRY_COMPARE_WITH_TIMEOUT(board.boardOut() & 0xF, 0x0, kWaitMs);

    QVERIFY(script->unplug(1, true));
    QTRY_COMPARE_WITH_TIMEOUT(board.boardOut() & 0xF, 0x1, kWaitMs);
    Clock::advanceMonotonic(12000);
    QCOMPARE(board.line("set 0").left(2), QStringLiteral("ok"));
    QTRY_VERIFY_WITH_TIMEOUT(w->cycleEngine->state().latched & 1, kWaitMs);
    board.line("clear 0");
    QCOMPARE(gAllCycleNum[1].load(), 0);

    QVERIFY(script->plugIn(1));
    QTRY_COMPARE_WITH_TIMEOUT(gAllCycleNum[1].load(), 1, kWaitMs);
    QCOMPARE(gFailCycleNum[1].load(), 0);
    QTRY_COMPARE_WITH_TIMEOUT(board.boardOut() & 0xF, 0x0, kWaitMs);
}

// The mould opened while the second camera was lost; the camera answers
// again but delivers no picture (trigger mode, not triggered). The cycle
// kept from the loss waits for a picture taken after the return, the clamp
// cut and nothing judged, and runs on it once it is there; a camera that
// delivers none for 5 s is judged NG on that cycle, with the alarm.
void TestCameraLoss::keptCycleWaitsForAFrameAfterTheReturn_data()
{
    QTest::addColumn<bool>("delivers");
    QTest::addColumn<QString>("setup");
    QTest::newRow("a picture comes") << true << "sysFun=0 isUse0=0";
    QTest::newRow("no picture for 5 s") << false << "sysFun=0 isUse0=0";
    // The NG of the kept cycle is re-checked: the re-check waits as long
    // again, then judges the camera NG.
    QTest::newRow("no picture for 5 s, a re-check due") << false << "sysFun=0 isUse0=0 reCheckTimes[1]=1";
}

void TestCameraLoss::keptCycleWaitsForAFrameAfterTheReturn()
{
    QFETCH(bool, delivers);
    QFETCH(QString, setup);
    Clock::setFrozen(true); // the 5 s pass only as the test says
    QString bad;
    QVERIFY2(CycleScript::applySetup(*f->para, setup, &bad), qPrintable(bad));
    MoJuWizard* w = f->start(2);
    QVERIFY(w);
    script->watchLosses();
    for (const char* token : {"i1", "o0", "n10", "i0", "L1", "i1", "o1", "n10"})
        QVERIFY2(script->step(QLatin1String(token)), token);
    CammerWidget& v = *w->camWidgets[1];
    v.camera->SetTriggerMode(true);
    QVERIFY(CamTest::setLost(QStringLiteral("C1"), false));
    QTRY_VERIFY_WITH_TIMEOUT(v.isWorking, kWaitMs);
    for (int i = 0; i < 3; ++i)
        f->tick(0);
    QCOMPARE(w->alarmState == 2, false);
    QCOMPARE(f->outs(), 1);
    QCOMPARE(gpControlIO->IOState(1, 0), f->para->trigOut[0] ? 0 : 1); // so the IO bar shows it
    QCOMPARE(gAllCycleNum[1].load(), 1);

    if (delivers) {
        v.camera->SetTriggerMode(false);
        QTRY_COMPARE_WITH_TIMEOUT(gAllCycleNum[1].load(), 2, kWaitMs);
        QCOMPARE(gFailCycleNum[1].load(), 0);
        QCOMPARE(f->outs(), 0);
    } else {
        Clock::advanceMonotonic(5000);
        if (f->para->reCheckTimes[1] > 0) {
            QTRY_COMPARE_WITH_TIMEOUT(w->reChecking, 1, kWaitMs);
            f->tick(0);
            QCOMPARE(w->alarmState == 2, false);
            QCOMPARE(f->outs(), 1);
            Clock::advanceMonotonic(5000);
        }
        QTRY_COMPARE_WITH_TIMEOUT(w->alarmState, 2, kWaitMs);
        QCOMPARE(gAllCycleNum[1].load(), 2);
        QCOMPARE(gFailCycleNum[1].load(), 1);
        QCOMPARE(f->outs(), 5);
    }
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
    gpWarnBox->hide();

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

// The second camera comes back from a loss with pictures a quarter of the
// size, of a part left in the mould (white), which fill only the top of
// its view's frame; its region looks at the bottom right, where the pixels
// from before the loss would pass. It is judged lost instead: no cycle
// runs, nothing is counted, the clamp stays cut, and the operator is told.
// Back with its own size it works again.
void TestCameraLoss::cameraBackWithSmallerPictures()
{
    QString bad;
    QVERIFY2(CycleScript::applySetup(*f->para, QStringLiteral("sysFun=0 isUse0=0"), &bad), qPrintable(bad));
    MoJuWizard* w = f->start(2);
    QVERIFY(w);
    script->watchLosses();
    CammerWidget& v = *w->camWidgets[1];
    for (int d = 0; d < gDNum && d < 8; ++d) {
        ClustomRect& rect = v.liveModel->rects[d][0];
        rect.rect.setCoords(32, 24, 63, 47);
        rect.setShowA(1.0f, 1.0f);
        rect.setImageRect();
        v.roiMask[d][0] = rect.UpdateMask();
        v.recong->VarTrain(d);
    }
    v.editModel->copyFrom(*v.liveModel);
    v.BackMask();
    for (const char* token : {"i1", "o0", "n10", "i0", "L1"})
        QVERIFY2(script->step(QLatin1String(token)), token);

    QVERIFY(replacePicture(1, QSize(32, 24), 255));
    QVERIFY(CamTest::setLost(QStringLiteral("C1"), false));
    QTRY_VERIFY_WITH_TIMEOUT(v.camera->IsWorking(), kWaitMs); // the view has reconnected it
    QTest::qWait(300);                                        // its new pictures are there
    for (const char* token : {"t", "i1", "o1", "n10", "i0"})
        QVERIFY2(script->step(QLatin1String(token)), token);
    QVERIFY(!v.isWorking);
    QVERIFY2(anyContains(shownBoxTexts(), QStringLiteral("32×24")), qPrintable(shownBoxTexts().join('|')));
    QVERIFY(anyContains(WindowFixture::records(), QStringLiteral("2号相机重新连接后的图像尺寸为32×24，不是64×48")));

    // Its own size again, after a loss: judged as before (the cycle of the
    // mould opening it kept runs on a picture taken after its return).
    script->watchLosses();
    Clock::setFrozen(true); // the wait for that picture does not run out on a busy machine
    QVERIFY(script->step(QStringLiteral("L1")));
    QVERIFY(replacePicture(1, CycleWindow::kFrame, 90));
    QVERIFY(script->step(QStringLiteral("R1")));
    QTRY_COMPARE_WITH_TIMEOUT(gAllCycleNum[1].load(), 2, kWaitMs);
    QCOMPARE(gFailCycleNum[1].load(), 0);
    QCOMPARE(f->outs(), 0);
}

// Eight cameras, the fourth (C3) unplugged before the start. Position p is
// camera p's: its regions, templates and counters. The fourth position
// stays without camera, judged lost, and told; the others keep their
// cameras. With no order saved and fewer cameras than the last run no
// camera can be placed: all are judged lost. Whichever, no cycle runs and
// the clamp stays cut. The question of the changed count is answered no.
void TestCameraLoss::cameraMissingAtStart_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QStringList>("positions");
    QTest::addColumn<bool>("allLost");
    QTest::addColumn<QStringList>("rowsAfter");

    QStringList saved, kept, shifted;
    for (int i = 0; i < 8; ++i) {
        saved << kSerial.arg(i);
        kept << (i == 3 ? QStringLiteral("missing ") : QString()) + kSerial.arg(i);
        if (i != 3)
            shifted << kSerial.arg(i);
    }
    QTest::newRow("order saved") << "saved" << kept << false << saved;
    QTest::newRow("order saved by the first start") << "first start" << kept << false << saved;
    QTest::newRow("nothing saved, eight cameras the last run")
        << "last run" << (shifted + QStringList{"missing "}) << true
        << QStringList{"0", "0", "0", "0", "0", "0", "0", "0"};
}

void TestCameraLoss::cameraMissingAtStart()
{
    QFETCH(QString, before);
    QFETCH(QStringList, positions);
    QFETCH(bool, allLost);
    QFETCH(QStringList, rowsAfter);
    QString bad;
    QVERIFY2(CycleScript::applySetup(*f->para, QStringLiteral("sysFun=0 isUse0=0"), &bad), qPrintable(bad));
    // Eight cameras whose serial numbers can be saved (8 characters at least).
    auto startCameras = [this] {
        QJsonArray list;
        for (int i = 0; i < 8; ++i) {
            const QString folder = QStringLiteral("pictures/c%1").arg(i);
            QVERIFY(CamTest::writeImages(folder, {QColor(90, 90, 90)}, CycleWindow::kFrame));
            list.append(CamTest::camera(kSerial.arg(i), folder));
        }
        QVERIFY(CamTest::writeConfig(list));
        f->cameras.reset();
        f->cameras = std::make_unique<CameraManager>();
        f->cameras->init();
        if (!f->accounts) {
            f->accounts = std::make_unique<AccountManager>();
            f->accounts->init();
        }
    };
    if (before == QLatin1String("saved")) {
        QStringList rows;
        for (int i = 0; i < 8; ++i)
            rows << kSerial.arg(i);
        CamTest::SnDb().setRows(rows);
    } else if (before == QLatin1String("first start")) {
        startCameras();
        QVERIFY(f->buildWindow());
        f->closeWindow();
    } else {
        QVERIFY(TestInstall::writeFile(f->inst->path(QStringLiteral("cnt_net/config.json")),
                                       QJsonDocument(QJsonObject{{QStringLiteral("camcount"), 8}}).toJson()));
    }
    QVERIFY(CamTest::setLost(kSerial.arg(3), true));
    startCameras();
    QString asked;
    ModalAnswerer::answerNext(false, 5000, &asked);
    MoJuWizard* w = f->buildWindow();
    QVERIFY(w);

    QStringList shown;
    for (int c = 0; c < numCamera; ++c) {
        const CammerWidget& v = *w->camWidgets[c];
        const QString sn = QString::fromUtf8(v.cameraSN);
        shown << (v.isOpen ? sn : QStringLiteral("missing ") + sn);
    }
    QCOMPARE(shown.join(QLatin1Char(' ')), positions.join(QLatin1Char(' ')));
    for (int c = 0; c < numCamera; ++c) {
        const CammerWidget& v = *w->camWidgets[c];
        if (v.isOpen)
            QTRY_VERIFY_WITH_TIMEOUT(v.frameCount > 0 || allLost, kWaitMs);
        QCOMPARE(v.isWorking, v.isOpen && !allLost);
        QVERIFY(!v.isHidden()); // every position has its tile
    }
    QCOMPARE(CamTest::SnDb().rows(), rowsAfter);
    QCOMPARE(asked, gaLanStr[360][gLan]);
    const QString told =
        allLost ? QStringLiteral("上次运行的8台") : QStringLiteral("4号相机（序列号 %1）").arg(kSerial.arg(3));
    QVERIFY2(anyContains(shownBoxTexts(), told), qPrintable(shownBoxTexts().join('|')));
    QVERIFY2(anyContains(WindowFixture::records(), allLost ? told : told + QStringLiteral("启动时没有找到")),
             qPrintable(WindowFixture::records().join('|')));

    // The mould opens: no detection runs, nothing is counted, the clamp stays cut.
    f->tick(1);
    f->tick(0);
    f->tick(1);
    QCOMPARE(f->outs() & 1, 1);
    for (int c = 0; c < 8; ++c)
        QCOMPARE(gAllCycleNum[c].load(), 0);
}

// A camera that answers but has delivered no picture since the start (it
// waits for the machine's trigger, which has not come) has nothing to be
// judged on: the mold check judges it NG and raises the alarm, instead of
// passing its empty buffer and counting an OK nothing looked at. Once it
// delivers, the safety door's re-check judges its picture and ends the
// start's hold. A re-check waits for its picture as for one after a loss,
// at most as long, and then judges it NG the same way; so does the start's
// mold check that the alarm's release (input 3) leaves due.
void TestCameraLoss::noPictureSinceTheStartIsNotJudged_data()
{
    QTest::addColumn<QString>("setup");
    QTest::newRow("judged at once") << "sysFun=0 isUse0=0";
    QTest::newRow("a re-check waits for its picture") << "sysFun=0 isUse0=0 reCheckTimes[1]=1";
    QTest::newRow("the start's check waits for its picture") << "sysFun=0 isUse0=0 isInput4NocheckCur=1";
}

void TestCameraLoss::noPictureSinceTheStartIsNotJudged()
{
    QFETCH(QString, setup);
    Clock::setFrozen(true); // the re-check's wait passes only as the test says
    QString bad;
    QVERIFY2(CycleScript::applySetup(*f->para, setup, &bad), qPrintable(bad));
    QJsonArray list;
    for (int i = 0; i < 2; ++i) {
        const QString folder = QStringLiteral("pictures/c%1").arg(i);
        QVERIFY(CamTest::writeImages(folder, {QColor(90, 90, 90)}, CycleWindow::kFrame));
        QJsonObject camera = CamTest::camera(QStringLiteral("C%1").arg(i), folder);
        if (i == 1)
            camera.insert(QStringLiteral("trigger"), true);
        list.append(camera);
    }
    QVERIFY(CamTest::writeConfig(list));
    f->cameras = std::make_unique<CameraManager>();
    f->cameras->init();
    f->accounts = std::make_unique<AccountManager>();
    f->accounts->init();
    MoJuWizard* w = f->buildWindow();
    QVERIFY(w);
    QTRY_VERIFY_WITH_TIMEOUT(w->camWidgets[0]->frameCount > 0, kWaitMs);
    CammerWidget& v = *w->camWidgets[1];
    QVERIFY(v.isWorking);
    QCOMPARE(v.frameCount, 0);
    f->teachWhiteArea(1);
    QVERIFY(w->cycle.startCheckPending);

    f->tick(1); // the mould opens: the mold check runs at once
    f->tick(1);
    if (f->para->reCheckTimes[1] > 0) {
        QCOMPARE(w->reChecking, 1);
        QCOMPARE(w->alarmState == 2, false);
        QCOMPARE(f->outs(), 1);
        Clock::advanceMonotonic(4900);
        f->tick(1);
        QCOMPARE(w->reChecking, 1);
        Clock::advanceMonotonic(100);
        f->tick(1);
    }
    QCOMPARE(w->alarmState, 2);
    QCOMPARE(f->outs(), 5);
    QCOMPARE(gAllCycleNum[1].load(), 1);
    QCOMPARE(gFailCycleNum[1].load(), 1);
    QVERIFY(w->cycle.startCheckPending);
    if (f->para->isInput4NocheckCur) {
        f->tick(9); // input 3 releases the mould, the start's check is due
        QVERIFY(w->alarmState != 2);
        f->tick(1);
        QCOMPARE(f->outs(), 1);
        Clock::advanceMonotonic(4900);
        f->tick(1);
        QVERIFY(w->alarmState != 2);
        Clock::advanceMonotonic(100);
        f->tick(1);
        QCOMPARE(w->alarmState, 2);
        QCOMPARE(f->outs(), 5);
        QCOMPARE(gAllCycleNum[1].load(), 1); // the check is not counted
    }

    v.camera->SoftTrigger(); // the machine's trigger
    QTRY_VERIFY_WITH_TIMEOUT(v.frameCount > 0, kWaitMs);
    f->tick(2); // the safety door: re-checked on the picture
    QTRY_VERIFY_WITH_TIMEOUT(w->alarmState != 2, kWaitMs);
    QCOMPARE(f->outs(), 0);
    QVERIFY(!w->cycle.startCheckPending);
}

QTEST_MAIN(TestCameraLoss)
#include "tst_cameraloss.moc"

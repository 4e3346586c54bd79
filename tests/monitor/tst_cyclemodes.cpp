// The moulding cycle of the main window in every machine mode, as output
// words over time: a table of parameter sets and scripts of input words,
// results and waits, each with the words the window publishes (inputs set
// directly, ticks run by hand, the cycle's timers shortened through the
// clock seam). Then the cycle's own faults: the first cycle time, the
// panels an NG alarm hides, the production quota's single publication and
// the image limits in force, and a camera lost in the middle of a cycle.
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>
#include <atomic>
#include <functional>
#include <map>

#include "../vision/camtestutil.h"
#include "core/failimages.h"
#include "core/wizardpara.h"
#include "cyclewindow.h"
#include "monitor/counters.h"
#include "monitor/drawroiwidget.h"
#include "monitor/indexbutton.h"
#include "platform/clock.h"
#include "waits.h"
#include "widgets/indexbutton.h"
#include "widgets/warnbox.h"

namespace {

// Names of the parameters a case sets, each to its field; "name[i]" picks
// entry i of an array.
int* field(WizardPara& p, const QString& name, int index)
{
    static const std::map<QString, int WizardPara::*> scalars{
        {"sysFun", &WizardPara::sysFun},
        {"isLeftR", &WizardPara::isLeftR},
        {"isUse0", &WizardPara::isUse0},
        {"isHalfAuto", &WizardPara::isHalfAuto},
        {"ignoreInput2Times", &WizardPara::ignoreInput2Times},
        {"preCut", &WizardPara::preCut},
        {"inTime", &WizardPara::inTime},
        {"isNG0Pulse", &WizardPara::isNG0Pulse},
        {"isOK0NotStop", &WizardPara::isOK0NotStop},
        {"pulse0", &WizardPara::pulse0},
        {"pulse1", &WizardPara::pulse1},
        {"detectNum", &WizardPara::detectNum},
        {"isOrderdetect", &WizardPara::isOrderdetect},
        {"productAlarmCount", &WizardPara::productAlarmCount},
        {"isNG1OK2", &WizardPara::isNG1OK2},
        {"isNG1Pulse", &WizardPara::isNG1Pulse},
        {"isClosePulse", &WizardPara::isClosePulse},
        {"isInputRecheck", &WizardPara::isInputRecheck},
        {"isAllSafeDoor", &WizardPara::isAllSafeDoor},
        {"isNGAlarmPulse1", &WizardPara::isNGAlarmPulse1},
        {"pulse3", &WizardPara::pulse3},
    };
    static const std::map<QString, int(WizardPara::*)[8]> arrays{
        {"CurOutDetectNo", &WizardPara::CurOutDetectNo},
        {"CurDetectTrigin", &WizardPara::CurDetectTrigin},
        {"CutOutputMode", &WizardPara::CutOutputMode},
    };
    if (name == QLatin1String("trigInDelay") && index >= 0 && index < 9)
        return &p.trigInDelay[index];
    if (name == QLatin1String("reCheckTimes") && index >= 0 && index < 2)
        return &p.reCheckTimes[index];
    const auto s = scalars.find(name);
    if (s != scalars.end() && index < 0)
        return &(p.*(s->second));
    const auto a = arrays.find(name);
    if (a != arrays.end() && index >= 0 && index < 8)
        return &(p.*(a->second))[index];
    return nullptr;
}

// "name=v name[i]=v ..." into the parameters; false on an unknown name.
bool applySetup(WizardPara& p, const QString& setup, QString* bad)
{
    static const QRegularExpression item(QStringLiteral("^(\\w+)(?:\\[(\\d)\\])?=(-?\\d+)$"));
    for (const QString& part : setup.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = item.match(part);
        int* f = m.hasMatch() ? field(p, m.captured(1), m.captured(2).isEmpty() ? -1 : m.captured(2).toInt()) : nullptr;
        if (!f) {
            *bad = part;
            return false;
        }
        *f = m.captured(3).toInt();
    }
    return true;
}

QList<int> hexList(const QString& text)
{
    QList<int> out;
    for (const QString& w : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        out << w.toInt(nullptr, 16);
    return out;
}

QString hexText(const QList<int>& words)
{
    QStringList out;
    for (int w : words)
        out << QString::number(w, 16);
    return out.join(QLatin1Char(' '));
}

} // namespace

class TestCycleModes : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        CycleWindow::initProgram();
        qRegisterMetaType<QList<bool>>();
    }
    void init();
    void cleanup();

    void outputWordsOverTime_data();
    void outputWordsOverTime();
    void turntableThroughTheBoard();
    void pairModesCloseTheStatisticsCycle_data();
    void pairModesCloseTheStatisticsCycle();
    void firstCycleTimeCountsFromTheStart();
    void alarmHidesThePanelsAndTheReleaseIsShown();
    void imageLimitsAreThoseOfTheStart();
    void lostCameraGivesNoPermit_data();
    void lostCameraGivesNoPermit();
    void lostCameraThroughTheBoard();

private:
    // The current row's setup and script on a window over `cameras`
    // cameras; then the words it published against the row's.
    void runScript(int cameras);
    // The IO board simulator on the window's port (the cycle at full
    // time); check isReady().
    std::unique_ptr<IoBoardSim> boardOnPort();
    // Runs one script token; false (with the failure recorded) when a
    // check failed.
    bool step(const QString& token);
    // Notes every loss the window's cameras report, from whatever thread.
    void watchLosses();
    // Camera c unplugged (its loss file written); returns once the camera
    // itself has reported the loss, with no event processed meanwhile: the
    // cycle's timers stand still and the report waits in the view's queue.
    // With `deliver` the view then takes the report (and the window its
    // loss). False (with the failure recorded) when that did not happen.
    bool unplug(int camera, bool deliver);
    // Camera c plugged in again: waits until its view works and took a
    // new frame.
    bool plugIn(int camera);

    std::unique_ptr<CycleWindow> f;
    int mWordsSeen = 0;            // the words published before the current token
    std::atomic<int> mReported{0}; // bit c: camera c reported its loss
};

void TestCycleModes::init()
{
    f = std::make_unique<CycleWindow>();
    QVERIFY2(f->inst->isValid(), qPrintable(f->inst->error()));
    f->para->numPicNG = 5;
    f->para->numPicOK = 5;
    CycleWindow::setInputs(0);
    // Delays, pulses, time-outs and the OK display run at a tenth of their
    // length; the cycle counts its delays in ticks of its own timers, so
    // the order of events does not change.
    Clock::setScale(0.1);
}

void TestCycleModes::cleanup()
{
    f.reset();
    CycleWindow::setInputs(0);
}

// Script tokens: i<hex> one tick with that input word; t one tick more;
// ng<d> / ok<d> detection d fails / passes on camera 1; w<hex> wait for that
// output word (or its publication since the token before, however short a
// pulse, so that a slow run does not miss it); o<hex> the output word now; a<n> wait for alarm state n;
// d<n> the detection the cycle is on; T<0|1> the input time-out running;
// p every output pulse has run out; c the production quota box is
// confirmed; m<d> the manual snapshot of detection d; e every trigger delay
// has run out; l<c> camera c unplugged, its report not yet taken by the
// view (the next tick is the one that meets the loss); L<c> camera c
// unplugged and its loss taken; R<c> camera c plugged in again and
// delivering; n<a><f> camera 2 counted a cycles, f of them failed.
bool TestCycleModes::step(const QString& token)
{
    MoJuWizard& w = *f->win;
    const QChar c = token.at(0);
    const QString rest = token.mid(1);
    bool ok = false;
    const int hex = rest.toInt(&ok, 16);
    if (token.startsWith(QLatin1String("ng")) || token.startsWith(QLatin1String("ok"))) {
        f->setNG(0, token.mid(2).toInt(), token.startsWith(QLatin1String("ng")));
        return true;
    }
    if (c == QLatin1Char('t')) {
        w.Run();
        return true;
    }
    if (token == QLatin1String("c")) {
        gpProductAlarmWarnBox->accept();
        return true;
    }
    if (token == QLatin1String("e")) {
        [&] {
            QTRY_VERIFY_WITH_TIMEOUT(
                !w.delayCounting(0, nullptr) && !w.delayCounting(1, nullptr) && !w.delayCounting(2, nullptr), kWaitMs);
        }();
        return !QTest::currentTestFailed();
    }
    if (token.size() == 2 && (c == QLatin1Char('l') || c == QLatin1Char('L') || c == QLatin1Char('R'))) {
        const int camera = token.mid(1).toInt();
        return c == QLatin1Char('R') ? plugIn(camera) : unplug(camera, c == QLatin1Char('L'));
    }
    if (c == QLatin1Char('n') && token.size() == 3) {
        [&] {
            QCOMPARE(gAllCycleNum[1].load(), token.mid(1, 1).toInt());
            QCOMPARE(gFailCycleNum[1].load(), token.mid(2, 1).toInt());
        }();
        return !QTest::currentTestFailed();
    }
    if (c == QLatin1Char('m')) {
        w.SlotManualTrig(token.mid(1).toInt());
        return true;
    }
    if (token == QLatin1String("p")) {
        const QTimer* pulses[] = {w.clampPulseTimer, w.ejectorPulseTimer, w.outNGTimer, w.ejectorReleaseTimer,
                                  w.seqOutTimer};
        [&] {
            for (const QTimer* t : pulses)
                QTRY_VERIFY_WITH_TIMEOUT(!t->isActive(), kWaitMs);
        }();
        return !QTest::currentTestFailed();
    }
    if (!ok)
        return false;
    switch (c.toLatin1()) {
    case 'i':
        f->tick(hex);
        return true;
    case 'w':
        [&] { QTRY_VERIFY_WITH_TIMEOUT(f->outs() == hex || f->words.mid(mWordsSeen).contains(hex), kWaitMs); }();
        return !QTest::currentTestFailed();
    case 'o':
        [&] { QCOMPARE(f->outs(), hex); }();
        return !QTest::currentTestFailed();
    case 'a':
        [&] { QTRY_COMPARE_WITH_TIMEOUT(w.alarmState, hex, kWaitMs); }();
        return !QTest::currentTestFailed();
    case 'd':
        [&] { QCOMPARE(w.curDetect, hex); }();
        return !QTest::currentTestFailed();
    case 'T':
        [&] { QCOMPARE(w.inputTimeoutTimer->isActive(), hex != 0); }();
        return !QTest::currentTestFailed();
    default:
        return false;
    }
}

void TestCycleModes::runScript(int cameras)
{
    QFETCH(QString, setup);
    QFETCH(QString, script);
    QFETCH(QString, words);
    QString bad;
    QVERIFY2(applySetup(*f->para, setup, &bad), qPrintable(bad));
    QVERIFY(f->start(cameras));
    watchLosses();
    mWordsSeen = 0;
    for (const QString& token : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const bool ran = step(token);
        mWordsSeen = f->words.size();
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("at %1, words so far: %2").arg(token, hexText(f->words))));
        QVERIFY2(ran, qPrintable(QStringLiteral("bad token ") + token));
    }
    QCOMPARE(hexText(f->words), hexText(hexList(words)));
}

std::unique_ptr<IoBoardSim> TestCycleModes::boardOnPort()
{
    Clock::setScale(1);
    QDir().mkpath(f->inst->sysroot() + QStringLiteral("/dev"));
    gisCOM = 2;
    f->para->isCom = 2;
    return std::make_unique<IoBoardSim>(f->inst->sysroot() + QStringLiteral("/dev/ttyS2"));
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

void TestCycleModes::outputWordsOverTime()
{
    runScript(1);
}

// The turntable through the IO board simulator: the shift-left end runs
// the left mold check, the shift-right end the right one; a right NG holds
// the transfer permit with the alarm until the reset key re-checks it.
void TestCycleModes::turntableThroughTheBoard()
{
    const std::unique_ptr<IoBoardSim> sim = boardOnPort();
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
    Clock::advance(12300);
    f->tick(1);
    QCOMPARE(w->cycleTime, 123);
    f->tick(0);
    Clock::advance(800);
    f->tick(1);
    QCOMPARE(w->cycleTime, 8);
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

void TestCycleModes::watchLosses()
{
    mReported = 0;
    for (int c = 0; c < numCamera; ++c)
        QObject::connect(f->win->camWidgets[c]->camera.get(), &CameraInterface::sigCameraLost,
                         [this, c] { mReported |= 1 << c; });
}

bool TestCycleModes::unplug(int camera, bool deliver)
{
    CammerWidget& v = *f->win->camWidgets[camera];
    [&] {
        QVERIFY(CamTest::setLost(QStringLiteral("C%1").arg(camera), true));
        QElapsedTimer waited;
        waited.start();
        while (!(mReported & (1 << camera)) && waited.elapsed() < kWaitMs)
            QThread::msleep(5);
        QVERIFY(mReported & (1 << camera));
        if (!deliver)
            return;
        QCoreApplication::sendPostedEvents(&v, QEvent::MetaCall);
        QVERIFY(!v.isWorking);
    }();
    return !QTest::currentTestFailed();
}

bool TestCycleModes::plugIn(int camera)
{
    CammerWidget& v = *f->win->camWidgets[camera];
    [&] {
        const int frames = v.frameCount;
        mReported &= ~(1 << camera);
        QVERIFY(CamTest::setLost(QStringLiteral("C%1").arg(camera), false));
        QTRY_VERIFY_WITH_TIMEOUT(v.isWorking && v.frameCount > frames, kWaitMs);
    }();
    return !QTest::currentTestFailed();
}

// Two cameras, the second lost in the middle of a cycle: whatever detection
// meets the loss judges that camera NG (no frame of it is looked at), so no
// permit goes out while it is lost and the cycle counts as failed; once it
// is back and delivering, the alarm is released as any NG (the safety door,
// input 1, re-checks on the new frames) and the next cycle runs and counts
// as before. The published words never show the clamp permitted (output 0
// clear) while the camera is lost.
void TestCycleModes::lostCameraGivesNoPermit_data()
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

void TestCycleModes::lostCameraGivesNoPermit()
{
    runScript(2);
}

// The same through the IO board: the mould open end starts the mold check's
// 3 s delay; the second camera is lost in it. The board is never told to
// permit the clamp, the alarm holds it cut until the camera is back and the
// safety door released it, and the cycle counts as failed.
void TestCycleModes::lostCameraThroughTheBoard()
{
    const std::unique_ptr<IoBoardSim> sim = boardOnPort();
    IoBoardSim& board = *sim;
    QVERIFY(board.isReady());
    f->para->trigInDelay[1] = 30;
    MoJuWizard* w = f->start(2);
    QVERIFY(w);
    watchLosses();
    gpControlIO->InitIOThread();
    QTRY_COMPARE_WITH_TIMEOUT(board.boardOut() & 0xF, 0x0, kWaitMs);

    QCOMPARE(board.line("set 0").left(2), QStringLiteral("ok"));
    QTRY_COMPARE_WITH_TIMEOUT(board.boardOut() & 0xF, 0x1, kWaitMs); // clamp cut, the delay counts
    QVERIFY(w->delayCounting(1, nullptr));
    QVERIFY(unplug(1, true));
    QTRY_COMPARE_WITH_TIMEOUT(w->alarmState, 2, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(board.boardOut() & 0xF, 0x5, kWaitMs);
    QCOMPARE(hexText(f->words), QStringLiteral("1 5"));
    QCOMPARE(gAllCycleNum[1].load(), 1);
    QCOMPARE(gFailCycleNum[1].load(), 1);
    board.line("clear 0");

    QVERIFY(plugIn(1));
    board.line("set 1"); // the safety door
    QTRY_VERIFY_WITH_TIMEOUT(w->alarmState != 2, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(board.boardOut() & 0xF, 0x0, kWaitMs);
    board.line("clear 1");

    board.line("set 0");
    QTRY_COMPARE_WITH_TIMEOUT(gAllCycleNum[1].load(), 2, kWaitMs);
    QCOMPARE(gFailCycleNum[1].load(), 1);
    QTRY_COMPARE_WITH_TIMEOUT(board.boardOut() & 0xF, 0x0, kWaitMs);
    QCOMPARE(hexText(f->words), QStringLiteral("1 5 4 0 1 0"));
}

QTEST_MAIN(TestCycleModes)
#include "tst_cyclemodes.moc"

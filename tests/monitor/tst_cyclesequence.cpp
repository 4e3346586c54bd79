// The moulding cycle's sequence without a window: what a consumed input
// does to the steps due, the position and the replay of a multi-detection
// sequence and to the cycle of the other modes, with and without the
// start's hold; how the hold ends; and the ways in and out of the state.
#include <QStringList>
#include <QtTest>
#include <memory>

#include "core/main.h"
#include "core/wizardpara.h"
#include "cycle/cyclesequence.h"
#include "monitor/cycleconfig.h"

namespace {

// Multi-detection with one step per board input given ("0 2 3": step 0 on
// input 0, ...), each step on its own output (step 0 output 1, step 1
// output 3, the last step output 0), every output mode "cut self".
std::unique_ptr<WizardPara> multi(const QString& triggers, int order)
{
    auto p = std::make_unique<WizardPara>();
    p->sysFun = p->sysFunSaved = 3;
    p->isOrderdetect = order;
    const QStringList inputs = triggers.split(QLatin1Char(' '));
    p->detectNum = inputs.size();
    for (int i = 0; i < inputs.size(); ++i) {
        p->CurOutDetectNo[i] = i;
        p->CutOutputMode[i] = 1;
        for (int t = 0; t < 8; ++t)
            if (TriginNo[t] - 1 == inputs.at(i).toInt())
                p->CurDetectTrigin[i] = t;
    }
    p->CheckParamRange();
    return p;
}

// "pos 1 due 6 replay 2 hold": the position, the steps due (bit d: step d
// due on camera 1), the replay and whether the hold stands.
Cycle::CycleSequence stateFrom(const QString& text)
{
    Cycle::CycleSequence s;
    s.startCheckPending = false;
    const QStringList t = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (int i = 0; i < t.size(); ++i) {
        if (t.at(i) == QLatin1String("hold"))
            s.startCheckPending = true;
        else if (t.at(i) == QLatin1String("pos"))
            s.sequencePos = t.at(++i).toInt();
        else if (t.at(i) == QLatin1String("replay"))
            s.repeatInput = t.at(++i).toInt();
        else if (t.at(i) == QLatin1String("due"))
            for (int d = 0, bits = t.at(++i).toInt(nullptr, 16); d < 8; ++d)
                s.pendingCameras[d] = (bits >> d) & 1;
    }
    return s;
}

QString stateText(const Cycle::CycleSequence& s)
{
    int due = 0;
    for (int d = 0; d < 8; ++d)
        if (s.pendingCameras[d])
            due |= 1 << d;
    return QStringLiteral("pos %1 due %2 replay %3").arg(s.sequencePos).arg(due, 0, 16).arg(s.repeatInput);
}

QString moveText(const Cycle::CycleSequence::Move& m)
{
    QStringList t;
    if (m.opened)
        t << QStringLiteral("opened");
    if (m.endTick)
        t << QStringLiteral("end");
    if (m.step >= 0)
        t << QStringLiteral("step %1").arg(m.step);
    if (m.cut)
        t << QStringLiteral("cut %1").arg(m.cutOutputs, 0, 16);
    return t.isEmpty() ? QStringLiteral("nothing") : t.join(QLatin1Char(' '));
}

} // namespace

class TestCycleSequence : public QObject
{
    Q_OBJECT
private slots:
    void multiDetectionInput_data();
    void multiDetectionInput();
    void otherModesOpen_data();
    void otherModesOpen();
    void moldCheckInput_data();
    void moldCheckInput();
    void waysInAndOut();
    void holdEnds_data();
    void holdEnds();
};

// One consumed input of a three-step sequence on one camera. The order
// rules: input 0 opens a closed cycle, the next step's input (or the
// replay) runs it, another input ends the tick; with the order free the
// input of a later step goes on with the open cycle, any other opens a
// cycle at the first step it triggers.
void TestCycleSequence::multiDetectionInput_data()
{
    QTest::addColumn<QString>("triggers");
    QTest::addColumn<int>("order");
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("input");
    QTest::addColumn<QString>("move");
    QTest::addColumn<QString>("after");

    const QString own = QStringLiteral("0 2 3");
    const QString shared = QStringLiteral("0 2 2");
    QTest::newRow("input 0 opens a closed cycle") << own << 1 << "pos 2" << 0 << "opened step 0 cut 2"
                                                  << "pos 0 due 7 replay -1";
    QTest::newRow("the next step's input runs it") << own << 1 << "pos 0 due 6" << 2 << "step 1 cut 8"
                                                   << "pos 1 due 6 replay -1";
    QTest::newRow("a later step's input is out of order") << own << 1 << "pos 0 due 6" << 3 << "end"
                                                          << "pos 0 due 6 replay -1";
    QTest::newRow("input 0 does not open an open cycle") << own << 1 << "pos 0 due 6" << 0 << "end"
                                                         << "pos 0 due 6 replay -1";
    QTest::newRow("the replay runs the next step") << shared << 1 << "pos 1 due 4 replay 2" << 2 << "step 2 cut 1"
                                                   << "pos 2 due 4 replay -1";
    QTest::newRow("any input runs the next step while a replay waits")
        << shared << 1 << "pos 1 due 4 replay 2" << 0 << "step 2 cut 1"
        << "pos 2 due 4 replay -1";
    QTest::newRow("no cycle open, no hold: a step's input does nothing") << own << 1 << "pos 2" << 3 << "nothing"
                                                                         << "pos 2 due 0 replay -1";
    QTest::newRow("order free: a later step's input goes on with the open cycle")
        << own << 0 << "pos 0 due 6" << 3 << "step 2 cut 1"
        << "pos 2 due 6 replay -1";
    QTest::newRow("order free: an earlier step's input opens a new cycle at its step")
        << own << 0 << "pos 1 due 4" << 2 << "opened step 1 cut 8"
        << "pos 1 due 7 replay -1";
    QTest::newRow("order free: an input of no step opens, runs nothing") << own << 0 << "pos 2" << 1 << "opened"
                                                                         << "pos 2 due 7 replay -1";
    QTest::newRow("hold, no cycle open: a later step's input takes the sequence up")
        << own << 1 << "hold pos 2" << 3 << "opened step 2 cut 1"
        << "pos 2 due 4 replay -1";
    QTest::newRow("hold, no cycle open: a shared input takes up its first step")
        << shared << 1 << "hold pos 2" << 2 << "opened step 1 cut 8"
        << "pos 1 due 6 replay -1";
    QTest::newRow("hold, a cycle open: a later step's input takes the sequence up")
        << own << 1 << "hold pos 0 due 6" << 3 << "step 2 cut 1"
        << "pos 2 due 4 replay -1";
    QTest::newRow("hold, a cycle open: the next step's input follows the order")
        << own << 1 << "hold pos 0 due 6" << 2 << "step 1 cut 8"
        << "pos 1 due 6 replay -1";
    QTest::newRow("hold, a cycle open: input 0 opens no second one") << own << 1 << "hold pos 0 due 6" << 0 << "end"
                                                                     << "pos 0 due 6 replay -1";
    QTest::newRow("hold, no cycle open: the replay after a restored step takes the next one up")
        << shared << 1 << "hold pos 1 replay 2" << 2 << "opened step 2 cut 1"
        << "pos 2 due 4 replay -1";
    QTest::newRow("no hold, no cycle open: a replay no step takes is dropped")
        << shared << 1 << "pos 1 replay 2" << 2 << "nothing"
        << "pos 1 due 0 replay -1";
    QTest::newRow("a replay of an input above the steps is dropped")
        << shared << 1 << "pos 1 due 4 replay 5" << 5 << "nothing"
        << "pos 1 due 4 replay -1";
}

void TestCycleSequence::multiDetectionInput()
{
    QFETCH(QString, triggers);
    QFETCH(int, order);
    QFETCH(QString, before);
    QFETCH(int, input);
    QFETCH(QString, move);
    QFETCH(QString, after);
    const auto p = multi(triggers, order);
    Cycle::CycleSequence s = stateFrom(before);
    const Cycle::CycleSequence::Move m = s.takeInput(cycleSettingsOf(*p, gDNum, 1), gDNum, 1, input);
    QCOMPARE(moveText(m), move);
    QCOMPARE(stateText(s), after);
}

// Modes 0 to 2 (standard, two-colour, turntable; left, right or both
// sides; half-automatic): the steps a consumed input opens the cycle with.
// While the hold stands and no cycle is open, the mold check's own trigger
// opens it at the mold check (the machine went through the product check
// while the program was down).
void TestCycleSequence::otherModesOpen_data()
{
    QTest::addColumn<int>("sysFun");
    QTest::addColumn<int>("isLeftR");
    QTest::addColumn<int>("isHalfAuto");
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("input");
    QTest::addColumn<int>("due"); // bit d: step d due after it, -1 nothing opened

    QTest::newRow("standard: input 0 opens both steps") << 0 << 0 << 0 << "hold" << 0 << 0x3;
    QTest::newRow("standard: input 2 opens nothing") << 0 << 0 << 0 << "hold" << 2 << -1;
    QTest::newRow("half-auto, hold: input 2 opens at the mold check") << 0 << 0 << 1 << "hold" << 2 << 0x2;
    QTest::newRow("half-auto, no hold: input 2 opens nothing") << 0 << 0 << 1 << "" << 2 << -1;
    QTest::newRow("half-auto, hold, a cycle open: input 2 opens none") << 0 << 0 << 1 << "hold due 2" << 2 << -1;
    QTest::newRow("turntable half-auto, hold: input 2 opens at the mold check") << 2 << 0 << 1 << "hold" << 2 << 0x2;
    QTest::newRow("turntable right: input 3 opens both steps") << 2 << 1 << 0 << "hold" << 3 << 0x3;
    QTest::newRow("two-colour right, hold: input 3 opens at the mold check") << 1 << 1 << 0 << "hold" << 3 << 0x2;
    QTest::newRow("two-colour both, hold: input 2 opens at the mold check") << 1 << 2 << 0 << "hold" << 2 << 0x2;
}

void TestCycleSequence::otherModesOpen()
{
    QFETCH(int, sysFun);
    QFETCH(int, isLeftR);
    QFETCH(int, isHalfAuto);
    QFETCH(QString, before);
    QFETCH(int, input);
    QFETCH(int, due);
    WizardPara p;
    p.sysFun = p.sysFunSaved = sysFun;
    p.isLeftR = isLeftR;
    p.isHalfAuto = isHalfAuto;
    p.isUse0 = 1;
    p.CheckParamRange();
    Cycle::CycleSequence s = stateFrom(before);
    s.startCheckDue = true;
    const bool opened = s.openOn(cycleSettingsOf(p, gDNum, 1), gDNum, 1, input);
    QCOMPARE(opened, due >= 0);
    if (opened) {
        QCOMPARE(stateText(s), QStringLiteral("pos 0 due %1 replay -1").arg(due, 0, 16));
        QVERIFY(!s.startCheckDue); // the cycle runs the mold check
    }
}

// The input whose standing level says the mould waits at the mold check:
// the mold check's own trigger, the active side's where either side's
// input starts it; none in multi-detection (the machine waits at the last
// step).
void TestCycleSequence::moldCheckInput_data()
{
    QTest::addColumn<int>("sysFun");
    QTest::addColumn<int>("isLeftR");
    QTest::addColumn<int>("isHalfAuto");
    QTest::addColumn<int>("leftSide");
    QTest::addColumn<int>("input");

    QTest::newRow("standard") << 0 << 0 << 0 << 1 << 0;
    QTest::newRow("standard half-auto") << 0 << 0 << 1 << 1 << 2;
    QTest::newRow("two-colour left") << 1 << 0 << 0 << 1 << 2;
    QTest::newRow("two-colour right") << 1 << 1 << 0 << 0 << 3;
    QTest::newRow("two-colour both, right side") << 1 << 2 << 0 << 0 << 3;
    QTest::newRow("two-colour both, left side") << 1 << 2 << 0 << 1 << 2;
    QTest::newRow("turntable left") << 2 << 0 << 0 << 1 << 0;
    QTest::newRow("turntable both, right side") << 2 << 2 << 0 << 0 << 3;
    QTest::newRow("turntable half-auto") << 2 << 0 << 1 << 1 << 2;
    QTest::newRow("multi-detection") << 3 << 0 << 0 << 1 << -1;
}

void TestCycleSequence::moldCheckInput()
{
    QFETCH(int, sysFun);
    QFETCH(int, isLeftR);
    QFETCH(int, isHalfAuto);
    QFETCH(int, leftSide);
    QFETCH(int, input);
    WizardPara p;
    p.sysFun = p.sysFunSaved = sysFun;
    p.isLeftR = isLeftR;
    p.isHalfAuto = isHalfAuto;
    p.CheckParamRange();
    QCOMPARE(Cycle::CycleSequence::moldCheckInput(cycleSettingsOf(p, gDNum, 1), leftSide), input);
}

// The ways into the state besides an input: each leaves it where the
// machine's next input is taken.
void TestCycleSequence::waysInAndOut()
{
    const auto p = multi(QStringLiteral("0 2 2"), 1);
    const int n = gDNum;
    // The operator's stop: no cycle, behind the last step, no replay; input
    // 0 opens the next cycle.
    Cycle::CycleSequence s = stateFrom(QStringLiteral("hold pos 1 due 4 replay 2"));
    s.stopped(cycleSettingsOf(*p, gDNum, 1), n);
    QCOMPARE(stateText(s), QStringLiteral("pos 2 due 0 replay -1"));
    QCOMPARE(moveText(s.takeInput(cycleSettingsOf(*p, gDNum, 1), n, 1, 0)), QStringLiteral("opened step 0 cut 2"));
    // A start keeps the cycle, drops the replay.
    s = stateFrom(QStringLiteral("pos 1 due 4 replay 2"));
    s.started();
    QCOMPARE(stateText(s), QStringLiteral("pos 1 due 4 replay -1"));
    // An alarm of step 1 restored at a start: the sequence stands at it, and
    // the replay its release leaves takes up step 2.
    s = stateFrom(QStringLiteral("hold pos 2"));
    s.alarmRestored(cycleSettingsOf(*p, gDNum, 1), 1);
    QCOMPARE(s.sequencePos, 1);
    int virtualInput = 3;
    s.replayAfter(cycleSettingsOf(*p, gDNum, 1), n, 1, virtualInput, true);
    QCOMPARE(s.repeatInput, 2);
    QCOMPARE(virtualInput, -1);
    QCOMPARE(moveText(s.takeInput(cycleSettingsOf(*p, gDNum, 1), n, 1, 2)), QStringLiteral("opened step 2 cut 1"));
    // Releases while the hold stands make the mold check due: any step's in
    // the other modes, only the last one's in multi-detection, and the
    // quota's; none without the hold.
    WizardPara standard;
    s = stateFrom(QStringLiteral("hold"));
    s.alarmReleased(cycleSettingsOf(*p, gDNum, 1), n, 1);
    QVERIFY(!s.startCheckDue);
    s.alarmReleased(cycleSettingsOf(*p, gDNum, 1), n, 2);
    QVERIFY(s.startCheckDue);
    s.alarmRaised();
    QVERIFY(!s.startCheckDue);
    s.alarmReleased(cycleSettingsOf(standard, gDNum, 1), 2, 0);
    QVERIFY(s.startCheckDue);
    s = stateFrom(QString());
    s.alarmReleased(cycleSettingsOf(standard, gDNum, 1), 2, 1);
    s.quotaConfirmed();
    QVERIFY(!s.startCheckDue);
    s = stateFrom(QStringLiteral("hold"));
    s.quotaConfirmed();
    QVERIFY(s.startCheckDue);
    // The operator's release: once, and no check due after it.
    QVERIFY(s.releaseHold());
    QVERIFY(!s.startCheckPending && !s.startCheckDue);
    QVERIFY(!s.releaseHold());
    // Held again as after a start (the IO board silent or back, a planned
    // end): no check done before counts; the check is due where asked,
    // never in multi-detection.
    s.startChecked = 3;
    s.holdAgain(cycleSettingsOf(standard, gDNum, 1), true);
    QVERIFY(s.startCheckPending && s.startCheckDue);
    QCOMPARE(s.startChecked, 0);
    s.holdAgain(cycleSettingsOf(standard, gDNum, 1), false);
    QVERIFY(s.startCheckPending && !s.startCheckDue);
    s.holdAgain(cycleSettingsOf(*p, gDNum, 1), true);
    QVERIFY(s.startCheckPending && !s.startCheckDue);
}

// A judged step and the hold: it ends when the mold check passed on every
// camera, checked since the start or released by the operator (then the
// release is his, asked for); an NG, a middle step or a camera left out
// leave it standing.
void TestCycleSequence::holdEnds_data()
{
    QTest::addColumn<bool>("moldCheck");
    QTest::addColumn<bool>("ng");
    QTest::addColumn<int>("checked");
    QTest::addColumn<int>("released");
    QTest::addColumn<int>("end"); // Cycle::CycleSequence::HoldEnd
    QTest::addColumn<bool>("stands");

    const int stands = int(Cycle::CycleSequence::HoldEnd::Stands);
    QTest::newRow("every camera passed") << true << false << 0x3 << 0x0 << int(Cycle::CycleSequence::HoldEnd::Passed)
                                         << false;
    QTest::newRow("one camera passed, one released")
        << true << false << 0x1 << 0x2 << int(Cycle::CycleSequence::HoldEnd::Released) << true;
    QTest::newRow("one camera of two") << true << false << 0x1 << 0x0 << stands << true;
    QTest::newRow("an NG") << true << true << 0x3 << 0x0 << stands << true;
    QTest::newRow("a middle step") << false << false << 0x3 << 0x0 << stands << true;
}

void TestCycleSequence::holdEnds()
{
    QFETCH(bool, moldCheck);
    QFETCH(bool, ng);
    QFETCH(int, checked);
    QFETCH(int, released);
    QFETCH(int, end);
    QFETCH(bool, stands);
    Cycle::CycleSequence s = stateFrom(QStringLiteral("hold"));
    s.startCheckDue = true;
    s.startChecked = checked;
    QCOMPARE(int(s.stepJudged(moldCheck, ng, released, 0x3)), end);
    QCOMPARE(s.startCheckPending, stands);
    QCOMPARE(s.startCheckDue, end == int(Cycle::CycleSequence::HoldEnd::Stands));
    QCOMPARE(s.startChecked, 0);
}

QTEST_MAIN(TestCycleSequence)
#include "tst_cyclesequence.moc"

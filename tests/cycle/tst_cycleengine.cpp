// The cycle engine without a window: the safety door's rule on the alarm
// output, a delay's count-down as a deadline, and a pulse that gives back
// only what nobody cut since it began. The cycle's promises over every
// sequence are the explorer's (tests/cycle/explorer).
#include <QtTest>
#include <algorithm>
#include <memory>
#include <vector>

#include "cycle/cycleengine.h"
#include "cycle/cyclerules.h"

namespace {

// Records what the engine publishes and asks; every camera passes unless
// told otherwise.
class RecordingShell : public Cycle::Shell
{
public:
    Cycle::Verdict detect(int camera, int detect, int) override
    {
        Cycle::Verdict v;
        v.ok = !(ngCameras & (1 << camera)) || (ngDetect >= 0 && detect != ngDetect);
        runs.push_back(detect);
        return v;
    }
    void publish(int word, int held) override { words.push_back(word | held); }
    void effect(const Cycle::Fx& fx) override
    {
        effects.push_back(fx.kind);
        fxs.push_back(fx);
    }
    int count(Cycle::Effect kind) const { return int(std::count(effects.begin(), effects.end(), kind)); }
    bool saw(Cycle::Effect kind) const
    {
        for (Cycle::Effect e : effects)
            if (e == kind)
                return true;
        return false;
    }

    int ngCameras = 0;
    int ngDetect = -1; // NG only in this detection (-1 any)
    std::vector<int> runs;
    std::vector<int> words;
    std::vector<Cycle::Effect> effects;
    std::vector<Cycle::Fx> fxs;
};

// The standard machine on one camera: the mold check on input 0, with the
// product check before it where asked.
Cycle::Settings standard(bool productCheck = false)
{
    Cycle::Settings s;
    s.sysFun = 0;
    s.isUse0 = productCheck ? 1 : 0;
    s.detectEnable[0] = productCheck ? 1 : 0;
    s.detectEnable[1] = 1;
    s.detectTrigin[0] = 0;
    s.detectTrigin[1] = 0;
    s.steps = 2;
    s.cameras = 1;
    return s;
}

// Multi-detection on one camera: `n` steps, step i on IO row i, rows 0 to 2
// triggered by inputs 0, 2 and `lastRow`'s (a trigger choice), in a fixed
// order or by input.
Cycle::Settings multiSteps(int n, int order, int lastRow = 2)
{
    Cycle::Settings s;
    s.sysFun = 3;
    s.cameras = 1;
    s.isOrderdetect = order;
    const int rows[8] = {0, 1, lastRow, 0, 0, 0, 0, 0};
    const int outs[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    Cycle::deriveSteps(s, n, outs, rows);
    return s;
}

// The two-sided modes on one camera: the two-colour machine (1) or the
// turntable (2), on the sides `leftR` names, with or without the product
// check and half-automatic.
Cycle::Settings pairSteps(int mode, int leftR, int use0 = 0, int halfAuto = 0)
{
    Cycle::Settings s;
    s.sysFun = mode;
    s.isLeftR = leftR;
    s.isUse0 = use0;
    s.isHalfAuto = halfAuto;
    s.cameras = 1;
    const int none[8] = {};
    Cycle::deriveSteps(s, 2, none, none);
    return s;
}

// One tick with the inputs as the board gives them.
void tickAt(Cycle::Engine& engine, Cycle::Shell& shell, Cycle::Ms now, int rises, int levels)
{
    Cycle::TickIn in;
    in.now = now;
    in.rises = rises;
    in.levels = levels;
    in.raw = levels;
    engine.tick(in, shell);
}

// A tick while no camera answers (the inputs are latched for its return).
void tickAway(Cycle::Engine& engine, Cycle::Shell& shell, Cycle::Ms now, int rises, int levels)
{
    Cycle::TickIn in;
    in.now = now;
    in.rises = rises;
    in.levels = in.raw = levels;
    in.camerasWorking = false;
    in.framesUsable = false;
    engine.tick(in, shell);
}

// The program killed and started again on the same settings: the new run
// takes up what the state file held. Returns what it held.
Cycle::Standing restartWith(std::unique_ptr<Cycle::Engine>& engine, const Cycle::Settings& s, Cycle::Shell& shell,
                            Cycle::Ms now)
{
    const Cycle::Standing kept = engine->standing();
    engine = std::make_unique<Cycle::Engine>(s);
    engine->takeUp(kept);
    engine->start(now, shell);
    return kept;
}

// An engine past the start's hold, detecting, that a test may restart.
std::unique_ptr<Cycle::Engine> runningEngine(const Cycle::Settings& s, Cycle::Shell& shell)
{
    auto engine = std::make_unique<Cycle::Engine>(s);
    engine->takeUp(Cycle::Standing{});
    engine->start(0, shell);
    engine->state().seq.startCheckPending = false;
    return engine;
}

// An engine past the start's hold, detecting.
struct Running
{
    explicit Running(const Cycle::Settings& s) : engine(s)
    {
        engine.takeUp(Cycle::Standing{});
        engine.start(0, shell);
        engine.state().seq.startCheckPending = false;
    }
    void tick(Cycle::Ms now, int rises, int levels) { tickAt(engine, shell, now, rises, levels); }
    int word() const { return engine.publishedWord(); }

    RecordingShell shell;
    Cycle::Engine engine;
};

} // namespace

class TestCycleEngine : public QObject
{
    Q_OBJECT
private slots:
    void safetyDoorSwitchesTheAlarmOff_data();
    void safetyDoorSwitchesTheAlarmOff();
    void delayIsADeadline();
    void pulseGivesBackOnlyWhatItStillOwns();
    void quotaConfirmGivesTheClampItsPulse();
    void selfClearingAlarmLeavesAStepsOutput3();
    void doorReleasesEitherSidesProductNG();
    void checkOfANextMouldTakesNoTemplate_data();
    void checkOfANextMouldTakesNoTemplate();
    void startChecksTheMouldItFindsOpen_data();
    void startChecksTheMouldItFindsOpen();
    void snapshotsReCheckRunsEveryCamera();
    void mouldOfAnUnknownSideGivesNoTemplate();
    void newCycleInOrderBeginsAtItsFirstStep();
    void startOverAStepsAlarmRunsTheStepAgain_data();
    void startOverAStepsAlarmRunsTheStepAgain();
    void openingWhileAStepRunsAgainAfterAStartIsChecked();
    void openingInTheDelayOfACountedPartsStepIsChecked();
    void startLeavesAMachinePastItsFirstStepGoing();
    void killDuringCameraLossKeepsTheOpening_data();
    void killDuringCameraLossKeepsTheOpening();
    void openingThatReChecksASnapshotStillOpensItsCycle();
    void openingUnderASnapshotsAlarmHoldsTheClampUntilChecked_data();
    void openingUnderASnapshotsAlarmHoldsTheClampUntilChecked();
    void stepInputUnderASnapshotsAlarmCutsItsOutput_data();
    void stepInputUnderASnapshotsAlarmCutsItsOutput();
    void snapshotOfADetectionTheSettingsDroppedDoesNotRun();
    void snapshotsAlarmRestoredAfterAKillLeavesTheStepsToTheMachine();
    void doorsCheckForgetsTheCamerasReleasedBefore();
    void checkASnapshotBrokeOffServesTheMouldThatOpened();
    void openingKeptByASnapshotMeetsTheDoor_data();
    void openingKeptByASnapshotMeetsTheDoor();
    void openingKeptForTheCamerasRunsOnItsSettings();
    void stepKeptForTheCamerasRunsOnItsSteps_data();
    void stepKeptForTheCamerasRunsOnItsSteps();
    void stepsWhileStoppedAreNoCycleOfTheStart();
    void openingAfterAStartLeftASequenceOpenChecksItsFirstStep_data();
    void openingAfterAStartLeftASequenceOpenChecksItsFirstStep();
    void doorSeenWithTheOpeningChecksItsCycle();
    void doorInTheSequenceKeepsItsVerdict();
    void holdsCheckOfACountedMouldCountsNothing_data();
    void holdsCheckOfACountedMouldCountsNothing();
    void snapshotsReleaseKeepsTheClampForAnOpeningItKept();
    void startKeyThatReChecksASnapshotAlsoChecksTheMould();
    void restoredSnapshotsReCheckLeavesTheCycleDue();
    void openingKeptByASnapshotRunsOnItsSettings();
    void openingSeenWithTheStartKeyGoesFirst();
    void stepInputWithASnapshotsAlarmServesTheCycle();
    void quotaConfirmGivesTheLastStepsPulse();
    void doorCheckBeforeTheSideSignalCountsNothing_data();
    void doorCheckBeforeTheSideSignalCountsNothing();
    void snapshotsAlarmAcrossAKillKeepsTheCycle_data();
    void snapshotsAlarmAcrossAKillKeepsTheCycle();
    void startCutsTheEjectorOnlyForACheckThatGivesItBack_data();
    void startCutsTheEjectorOnlyForACheckThatGivesItBack();
    void releasedMoldCheckLeavesTheEjectorItGave_data();
    void releasedMoldCheckLeavesTheEjectorItGave();
    void holdsCheckOnATurntableJudgesTheSideStandingOpen();
    void sideSignalledUnderTheProductAlarmLeadsOnAfterTheDoor();
    void stopDropsTheMoldCheckAReleaseForced();
    void doorsCheckAfterAKillEndsTheSequence_data();
    void doorsCheckAfterAKillEndsTheSequence();
    void partOpenedWhileStoppedIsCountedWhenTakenUp();
    void doorsCheckOfAnUnknownSideKeepsTheHold();
    void productCheckOfTheOtherSideLeavesNoNGInTheCycle();
    void doorsCheckCountsThePartOnceByInput();
    void doorsCheckLeavesAKeptStepToRun_data();
    void doorsCheckLeavesAKeptStepToRun();
    void lastStepOnTheFirstStepsInputAfterTheDoor_data();
    void lastStepOnTheFirstStepsInputAfterTheDoor();
    void boardBackFindsTheCountedMouldStillOpen_data();
    void boardBackFindsTheCountedMouldStillOpen();
    void checkWhileTheBoardIsSilentTakesNoTemplate_data();
    void checkWhileTheBoardIsSilentTakesNoTemplate();
    void holdLetGoGivesTheEjectorItHeld();
    void stepOfACountedPartKeepsItsCutAcrossAKill();
    void openingDuringATakenUpSequenceChecksTheNextPart();
    void doorsReleaseOfAProductNGKeepsItsSide();
    void turntableOpenedAtBothEndsUnseenChecksTheOneStanding();
    void stepGivenUnderTheDoorsAlarmRunsAfterIt_data();
    void stepGivenUnderTheDoorsAlarmRunsAfterIt();
    void nextPartOpenedInAStepsDelayIsChecked_data();
    void nextPartOpenedInAStepsDelayIsChecked();
    void snapshotOfTheOtherSideReChecksItsSideAfterAKill_data();
    void snapshotOfTheOtherSideReChecksItsSideAfterAKill();
    void stepKeptForTheCamerasAtTheLastStepKeepsItsCutAcrossAKill();
    void openingKeptByASnapshotIsStoredAsACycleInFlight();
    void boardBackFindsTheCountedPartAtItsStep_data();
    void boardBackFindsTheCountedPartAtItsStep();
    void boardBackAfterARestartKeepsTheCountedPart();
    void openingReadAtTheBoardsReturnTakesNoTemplate_data();
    void openingReadAtTheBoardsReturnTakesNoTemplate();
    void startWhileTheBoardIsSilentHoldsAtItsReturn();
    void boardBackAfterAnAlarmHoldsWhereDetectionRan_data();
    void boardBackAfterAnAlarmHoldsWhereDetectionRan();
    void sideSignalKeptForAReleaseIsNotTheNextMoulds();
    void restoredAlarmsSideEndsWithItsRelease();
    void ejectorHeldForAProductCheckTheSettingsDropIsGivenBack();
    void startOverASnapshotRunsTheStepWhoseDelayItBrokeOff();
    void reCheckOfADetectionNotInUseStepsNoQuota();
    void checkAfterADontDetectIsReCheckedOnItsCameras();
    void mouldAtASideNotCheckedStepsNoQuota();
    void startHoldsAMouldOpenBeforeItsCheckStep();
    void stepKeptWithAnotherInputForTheCamerasRuns();
    void releasesInputWaitsForItsTurn();
    void productNGAfterTheMoldInputLeadsOnToTheMoldCheck_data();
    void productNGAfterTheMoldInputLeadsOnToTheMoldCheck();
    void startOverASnapshotRunsTheStepItBrokeOff();
};

void TestCycleEngine::safetyDoorSwitchesTheAlarmOff_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("off");
    QTest::newRow("standard") << 0 << true;
    QTest::newRow("two-colour: no door rule") << 1 << false;
    QTest::newRow("turntable: no door rule") << 2 << false;
    QTest::newRow("multi-detection") << 3 << true;
}

// The safety door (input 1) opening switches the alarm output off and
// marks the door open, once per opening; the two-sided modes use input 1
// otherwise.
void TestCycleEngine::safetyDoorSwitchesTheAlarmOff()
{
    QFETCH(int, mode);
    QFETCH(bool, off);
    Cycle::Settings s = standard();
    s.sysFun = mode;
    Running r(s);
    r.engine.state().out = 0x5; // clamp cut, alarm on
    r.tick(100, 0, 0x2);
    QCOMPARE(r.engine.state().safeDoorOpen, false);
    QCOMPARE(r.word() & 0x5, 0x5);
    const size_t published = r.shell.words.size();
    r.tick(200, 0, 0x0); // the door opens: input 1 falls
    QCOMPARE(r.engine.state().safeDoorOpen, off);
    QCOMPARE(r.word() & 0x5, off ? 0x1 : 0x5);
    QCOMPARE(r.shell.saw(Cycle::Effect::SafeDoorOpened), off);
    r.engine.state().out |= 0x4;
    r.tick(300, 0, 0x0); // still open: no second opening
    QCOMPARE(r.word() & 0x4, 0x4);
    QVERIFY(r.shell.words.size() > published);
}

// A delay counts as a deadline: the detection runs when the cycle's time
// reaches it, whatever the ticks between; the pre-cut comes its tenths
// before; a tenth of the count-down by hand moves it on by one tenth.
void TestCycleEngine::delayIsADeadline()
{
    Cycle::Settings s = standard();
    s.trigInDelay[1] = 20;
    s.preCut = 5;
    Running r(s);
    r.tick(1000, 0x1, 0x1); // the mould opens
    QVERIFY(r.engine.delayCounting(1));
    QCOMPARE(r.engine.delayRemainMs(1), Cycle::Ms(2000));
    QCOMPARE(r.word() & 0x1, 0x0); // the pre-cut holds the clamp's cut back
    r.engine.advance(2500, r.shell);
    QCOMPARE(r.word() & 0x1, 0x0);
    r.engine.advance(2600, r.shell); // 0.4 s before the run, as the count-down's tenths fall
    QCOMPARE(r.word() & 0x1, 0x1);
    QVERIFY(r.shell.runs.empty());
    r.engine.countDown(1, 2700, r.shell); // a tenth by hand
    QCOMPARE(r.engine.delayRemainMs(1), Cycle::Ms(200));
    r.engine.advance(2900, r.shell);
    QCOMPARE(int(r.shell.runs.size()), 1);
    QCOMPARE(r.word() & 0x1, 0x0);                             // passed: the clamp permitted
    QCOMPARE(r.engine.nextDeadline(), Cycle::Ms(2900 + 2000)); // the OK display
}

// The clamp pulse after an OK (isClosePulse) cuts the clamp again when it
// runs out, but the cut of the next cycle is the cycle's: a pulse of the
// mold NG (isNG1Pulse) that runs out after a later cut leaves that cut.
void TestCycleEngine::pulseGivesBackOnlyWhatItStillOwns()
{
    Cycle::Settings s = standard();
    s.isNG1Pulse = 1;
    s.pulse1 = 10;
    Running r(s);
    r.shell.ngCameras = 1;
    r.tick(1000, 0x1, 0x1); // an NG: the clamp and the alarm pulse
    QCOMPARE(r.word() & 0x5, 0x5);
    QCOMPARE(r.engine.state().alarmState, 1); // shown, no alarm
    r.engine.state().out |= 0x0;              // nothing else
    r.engine.advance(2000, r.shell);          // the pulse runs out
    QCOMPARE(r.word() & 0x5, 0x0);

    r.tick(3000, 0x1, 0x1); // the next NG pulses again
    QCOMPARE(r.word() & 0x5, 0x5);
    r.engine.advance(3500, r.shell);
    r.engine.state().claims.cut(0); // somebody cuts the clamp meanwhile
    r.engine.advance(4000, r.shell);
    QCOMPARE(r.word() & 0x5, 0x1); // the alarm goes, the later cut stays
}

// The OK that reaches the production quota gives no permit; with the
// clamp's permission as a pulse (isClosePulse) the confirm gives that
// pulse, and the clamp is cut again when it runs out.
void TestCycleEngine::quotaConfirmGivesTheClampItsPulse()
{
    Cycle::Settings s = standard();
    s.isClosePulse = 1;
    s.pulse1 = 10;
    s.productAlarmCount = 1;
    Running r(s);
    r.tick(1000, 0x1, 0x1); // the mould opens and passes: the quota reached
    QCOMPARE(r.engine.state().productAlarm, 1);
    QCOMPARE(r.word() & 0x5, 0x5);
    r.engine.advance(2500, r.shell); // the OK's own pulse ran out meanwhile
    QCOMPARE(r.word() & 0x5, 0x5);
    r.engine.confirmQuota(3000, r.shell);
    QCOMPARE(r.word() & 0x5, 0x0);
    r.engine.advance(4100, r.shell); // the confirm's pulse is over
    QCOMPARE(r.word() & 0x1, 0x1);
}

// Multi-detection with three steps: output 3 is the second step's; the
// self-clearing alarm's output 3 time (isNGAlarmPulse1) leaves it to its
// step.
void TestCycleEngine::selfClearingAlarmLeavesAStepsOutput3()
{
    Cycle::Settings s = multiSteps(3, 1);
    s.isNGAlarmPulse1 = 1;
    s.pulse3 = 10;
    for (int& mode : s.CutOutputMode)
        mode = 2; // not cut: only the NG step's own output and the alarm's
    QCOMPARE(Cycle::CycleRules::sequenceOutput(1, 3), 3);
    Running r(s);
    r.shell.ngCameras = 1;
    r.tick(1000, 0x1, 0x1); // step 0 fails: its alarm
    QCOMPARE(r.engine.state().alarmState, 2);
    QCOMPARE(r.word() & 0x8, 0x0);
    r.engine.advance(1500, r.shell);
    QCOMPARE(r.word() & 0x8, 0x0);
}

// With isSafeAlarmDetect1 the safety door releases a product NG by not
// detecting it, the right side's (detection 2) as the left's.
void TestCycleEngine::doorReleasesEitherSidesProductNG()
{
    Cycle::Settings s;
    s.sysFun = 2;
    s.isLeftR = 1; // the right side only
    s.isUse0 = 1;
    s.cameras = 1;
    s.isSafeAlarmDetect1 = 1;
    const int rows[8] = {};
    const int outs[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    Cycle::deriveSteps(s, 2, outs, rows);
    Running r(s);
    r.engine.state().leftSide = 0;
    r.shell.ngCameras = 1;
    r.tick(1000, 0x8, 0xA); // the table at its right end, the door closed
    QCOMPARE(r.engine.state().alarmState, 2);
    QCOMPARE(r.engine.state().curDetect, 2);
    const size_t runs = r.shell.runs.size();
    r.tick(1100, 0, 0x8);   // the door opens
    r.tick(1200, 0x2, 0xA); // and closes
    QCOMPARE(r.engine.state().alarmState == 2, false);
    QCOMPARE(r.shell.runs.size(), runs); // released, not judged again
}

enum class CheckWaits
{
    InItsDelay,
    UnderProductAlarm,
    UnderProductAlarmUnseen,
    UnderSnapshotAlarm,
};
Q_DECLARE_METATYPE(CheckWaits)

void TestCycleEngine::checkOfANextMouldTakesNoTemplate_data()
{
    QTest::addColumn<CheckWaits>("waits");
    QTest::newRow("in the check's delay") << CheckWaits::InItsDelay;
    QTest::newRow("while the product check's alarm stands") << CheckWaits::UnderProductAlarm;
    QTest::newRow("while the product check's alarm stands, opened as the board is silent")
        << CheckWaits::UnderProductAlarmUnseen;
    QTest::newRow("while a snapshot's alarm stands") << CheckWaits::UnderSnapshotAlarm;
}

// An option lets the machine close before the mold check (isNG1Pulse):
// when the next mould opens while the check still waits (its delay
// counting, the product check's NG alarm standing in a two-colour machine,
// or a snapshot's alarm holding the cycle), the check judges that next
// mould, so its frames become no template and step no quota. The same when
// the board is silent as it opens: the opening goes unseen.
void TestCycleEngine::checkOfANextMouldTakesNoTemplate()
{
    QFETCH(CheckWaits, waits);
    const bool unseen = waits == CheckWaits::UnderProductAlarmUnseen;
    const bool duringAlarm = waits == CheckWaits::UnderProductAlarm || unseen;
    Cycle::Settings s = standard();
    s.isNG1Pulse = 1;
    s.pulse1 = 10;
    s.isUpdateTemp = 1;
    s.productAlarmCount = 5;
    if (waits == CheckWaits::UnderSnapshotAlarm) {
        s.isUse0 = 1;
        s.detectEnable[0] = 1;
        s.trigInDelay[1] = 20;
        Running r(s);
        r.tick(1000, 0x1, 0x1); // the mould opens: the product passes, the mold check's delay counts
        r.engine.snapshot(0);
        r.shell.ngCameras = 1;
        r.tick(1100, 0, 0x1);
        QCOMPARE(r.engine.state().alarmState, 2);
        r.shell.ngCameras = 0;
        r.tick(1500, 0, 0x0);   // closed before the check
        r.tick(2000, 0x1, 0x1); // the next mould opens, kept for the release
        r.shell.effects.clear();
        r.engine.releaseAll(2500, true, r.shell); // "Don't Detect"
        r.tick(2600, 0, 0x1);
        r.engine.advance(4400, r.shell); // the broken-off check's delay runs out
        QVERIFY(r.shell.saw(Cycle::Effect::StepCounted));
        QVERIFY(!r.shell.saw(Cycle::Effect::TemplatesUpdate));
        QCOMPARE(r.engine.state().productOKCount, 0);
        return;
    }
    if (duringAlarm) {
        s.sysFun = 1;
        s.isLeftR = 2;
        s.isUse0 = 1;
        const int none[8] = {};
        Cycle::deriveSteps(s, 2, none, none);
    } else {
        s.trigInDelay[1] = 20;
    }
    Running r(s);
    if (duringAlarm) {
        r.shell.ngCameras = 1;
        r.tick(1000, 0x1, 0x1); // the mould opens: a bad product
        QCOMPARE(r.engine.state().alarmState, 2);
        r.tick(1100, 0x4, 0x5); // the left side's signal, kept for the release
        r.shell.ngCameras = 0;
    } else {
        r.tick(1000, 0x1, 0x1); // the mould opens: the check's delay counts
    }
    r.tick(1500, 0, 0x0); // closed before the check
    if (unseen)
        r.engine.boardSilent(r.shell); // the next mould opens unread
    else
        r.tick(2000, 0x1, 0x1); // the next mould opens
    const size_t before = r.shell.runs.size();
    if (duringAlarm) {
        r.engine.releaseAll(2500, true, r.shell); // "Don't Detect"
        r.tick(2600, 0, unseen ? 0x0 : 0x1);      // the side's signal served
    }
    r.engine.advance(3100, r.shell);
    QCOMPARE(int(r.shell.runs.size() - before), 1);
    QVERIFY(!r.shell.saw(Cycle::Effect::TemplatesUpdate));
    QCOMPARE(r.engine.state().productOKCount, 0);
}

// The mould stands open at a start (the program's or the operator's after a
// stop): no opening brings its checks, so the start runs them on the part
// and the mould as they stand, the product check first; the ejector cut
// for the product check is given back by its OK, never left standing.
void TestCycleEngine::startChecksTheMouldItFindsOpen_data()
{
    QTest::addColumn<bool>("programStart");
    QTest::addColumn<bool>("productNG");
    QTest::addColumn<int>("moldDelay");
    QTest::addColumn<int>("keptDue"); // the cameras a kill left the mold check due on
    QTest::addColumn<QVector<int>>("runs");
    QTest::addColumn<int>("word");
    QTest::addColumn<int>("alarm");
    QTest::addColumn<bool>("counted");
    QTest::addColumn<bool>("stepsCounted");
    QTest::addColumn<bool>("halfAuto");

    const QVector<int> both{0, 1};
    const QVector<int> product{0};
    QTest::newRow("program start, product OK")
        << true << false << 0 << 0 << both << 0x2 << 1 << false << false << false;
    QTest::newRow("program start, product NG")
        << true << true << 0 << 0 << product << 0x7 << 2 << false << false << false;
    // A cycle in flight at the kill, taken up: its product NG is the cycle's.
    QTest::newRow("program start, cycle taken up, product NG")
        << true << true << 0 << 1 << product << 0x7 << 2 << false << true << false;
    QTest::newRow("operator's start, product OK")
        << false << false << 0 << 0 << both << 0x2 << 1 << false << false << false;
    QTest::newRow("operator's start, product NG")
        << false << true << 0 << 0 << product << 0x7 << 2 << false << false << false;
    // Stopped and started inside the mold check's delay: the cycle open at
    // the stop is finished by the start's check and counted once.
    QTest::newRow("operator's start inside the delay")
        << false << false << 20 << 0 << both << 0x2 << 1 << true << true << false;
    // Half-automatic: the mold check waits for the start key, which the
    // machine gives only once it ejected: the ejector's product check runs
    // on the mould standing open at its opening.
    QTest::newRow("half-automatic, operator's start, product OK")
        << false << false << 0 << 0 << product << 0x1 << 1 << false << false << true;
    QTest::newRow("half-automatic, operator's start, product NG")
        << false << true << 0 << 0 << product << 0x7 << 2 << false << false << true;
}

void TestCycleEngine::startChecksTheMouldItFindsOpen()
{
    QFETCH(bool, programStart);
    QFETCH(bool, productNG);
    QFETCH(int, moldDelay);
    QFETCH(int, keptDue);
    QFETCH(QVector<int>, runs);
    QFETCH(int, word);
    QFETCH(int, alarm);
    QFETCH(bool, counted);
    QFETCH(bool, stepsCounted);
    QFETCH(bool, halfAuto);

    Cycle::Settings s = standard();
    s.isHalfAuto = halfAuto;
    s.detectTrigin[1] = halfAuto ? 2 : 0;
    s.isUse0 = 1;
    s.detectEnable[0] = 1;
    s.isCloseCut = 1; // the ejector waits for the product check
    s.trigInDelay[0] = 5;
    s.trigInDelay[1] = moldDelay;
    RecordingShell shell;
    Cycle::Engine engine(s);
    auto tick = [&](Cycle::Ms now, int rises, int levels) { tickAt(engine, shell, now, rises, levels); };
    if (programStart) {
        Cycle::Standing kept;
        kept.cycleDue = keptDue;
        engine.takeUp(kept);
        engine.start(0, shell);
    } else {
        engine.start(0, shell);
        engine.state().seq.startCheckPending = false;
        tick(100, 0, 0);
        tick(1000, 0x1, 0x1); // the mould opens: the product check's delay counts
        engine.advance(1600, shell);
        if (moldDelay == 0 && !halfAuto) {
            // Both checks passed; the operator stops with the mould open.
            QCOMPARE(engine.state().seq.isOpen(s, s.steps), false);
        } else {
            QCOMPARE(engine.state().seq.isOpen(s, s.steps), true); // the mold check's delay counts
        }
        engine.releaseStartHold(shell);
        engine.stop(1700, shell);
        engine.releaseStartHold(shell);
        engine.start(1800, shell);
    }
    shell.runs.clear();
    shell.effects.clear();
    shell.ngCameras = productNG ? 1 : 0;
    tick(2000, 0, 0x1); // the mould stands open
    if (productNG)
        shell.ngCameras = 0;
    QCOMPARE(QVector<int>(shell.runs.begin(), shell.runs.end()), runs);
    QCOMPARE(engine.publishedWord() & 0x7, word);
    QCOMPARE(engine.state().alarmState, alarm);
    QCOMPARE(shell.saw(Cycle::Effect::CycleCounted), counted);
    QCOMPARE(shell.saw(Cycle::Effect::StepCounted), stepsCounted);
}

// The operator let the cycle's mould go (Don't Detect) with a snapshot
// asked for: the snapshot's NG alarm is its own, and its re-check checks
// every camera again instead of counting the cycle's release as a pass.
void TestCycleEngine::snapshotsReCheckRunsEveryCamera()
{
    Cycle::Settings s = standard();
    Running r(s);
    r.shell.ngCameras = 1;
    r.tick(1000, 0x1, 0x1); // the mold check: NG, the alarm
    QCOMPARE(r.engine.state().alarmState, 2);
    r.engine.snapshot(1);
    r.engine.releaseAll(1100, true, r.shell); // Don't Detect; the snapshot runs
    r.tick(1200, 0, 0x1);
    QCOMPARE(r.engine.state().alarmState, 2); // the snapshot's NG
    const size_t runs = r.shell.runs.size();
    r.engine.reCheckFromEditor(1300, r.shell);
    QCOMPARE(r.shell.runs.size(), runs + 1);
    QCOMPARE(r.engine.state().alarmState, 2); // still NG
    QVERIFY(r.word() & 0x1);                  // the clamp stays cut
}

// Two-sided modes: after a restart (or a side moved by the settings) the
// side of a mould standing open is not known; a check of it may judge it,
// but its frames become no side's template.
void TestCycleEngine::mouldOfAnUnknownSideGivesNoTemplate()
{
    Cycle::Settings s;
    s.sysFun = 1;
    s.isLeftR = 1; // the right side only, stored while the left mould stood open
    s.isUse0 = 1;
    s.cameras = 1;
    s.isAllSafeDoor = 1;
    s.isUpdateTemp = 1;
    const int rows[8] = {};
    const int outs[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    Cycle::deriveSteps(s, 2, outs, rows);
    RecordingShell shell;
    Cycle::Engine engine(s);
    Cycle::Standing kept;
    kept.leftSide = 1;
    kept.cycleDue = 1; // the left mould's cycle in flight at the kill
    engine.takeUp(kept);
    engine.start(0, shell);
    auto tick = [&](Cycle::Ms now, int rises, int levels) { tickAt(engine, shell, now, rises, levels); };
    tick(1000, 0, 0x1);
    tick(1100, 0x2, 0x3); // the safety door closes: its check runs
    QVERIFY(!shell.runs.empty());
    QVERIFY(!shell.saw(Cycle::Effect::TemplatesUpdate));
}

// Multi-detection in a fixed order: a snapshot's alarm restored after a
// kill left the sequence at the snapshot's step; the start dropped the
// alarm. The machine's next cycle still begins at its first step, its
// output cut until that step passed.
void TestCycleEngine::newCycleInOrderBeginsAtItsFirstStep()
{
    const Cycle::Settings s = multiSteps(2, 1);
    RecordingShell shell;
    Cycle::Engine engine(s);
    Cycle::Standing kept;
    kept.ngDetect = 0; // a snapshot's NG of step 0, outside the cycle
    kept.ngCameras = 1;
    kept.ngOutsideCycle = true;
    engine.takeUp(kept);
    engine.start(0, shell);
    engine.restoreAlarm(0, 1, 1, 0, shell);
    QCOMPARE(engine.state().alarmState, 2);
    engine.releaseStartHold(shell);
    engine.start(100, shell); // the operator's start ends the alarm
    shell.runs.clear();
    shell.ngCameras = 1;                   // a bad part
    tickAt(engine, shell, 1000, 0x1, 0x1); // the machine's first step
    QCOMPARE(QVector<int>(shell.runs.begin(), shell.runs.end()), QVector<int>{0});
    QCOMPARE(engine.publishedWord() & 0x2, 0x2); // step 0's output stays cut
    QCOMPARE(engine.state().alarmState, 2);
}

namespace {

Cycle::Settings twoSteps(bool closeCut)
{
    Cycle::Settings s = multiSteps(2, 1);
    s.isCloseCut = closeCut;
    return s;
}

} // namespace

void TestCycleEngine::startOverAStepsAlarmRunsTheStepAgain_data()
{
    QTest::addColumn<bool>("closeCut");
    QTest::newRow("plain") << false;
    QTest::newRow("ejector cut when clamping") << true;
}

// The machine stands at step 0, waiting for its output: a start over its
// NG alarm judges the step again instead of letting the part go on
// unchecked, or leaving the machine waiting with no alarm on the screen.
void TestCycleEngine::startOverAStepsAlarmRunsTheStepAgain()
{
    QFETCH(bool, closeCut);
    Running r(twoSteps(closeCut));
    r.shell.ngCameras = 1;
    r.tick(1000, 0x1, 0x1); // step 0's input, a bad part
    QCOMPARE(r.engine.state().alarmState, 2);
    QCOMPARE(r.word() & 0x2, 0x2);
    r.engine.start(2000, r.shell);
    QCOMPARE(r.word() & 0x2, 0x2); // not handed over by the start
    r.shell.runs.clear();
    r.tick(2100, 0, 0);
    QCOMPARE(QVector<int>(r.shell.runs.begin(), r.shell.runs.end()), QVector<int>{0});
    QCOMPARE(r.engine.state().alarmState, 2); // still bad: its alarm again
    r.engine.start(3000, r.shell);
    r.shell.ngCameras = 0; // the part taken out
    r.tick(3100, 0, 0);
    QVERIFY(r.engine.state().alarmState != 2);
    QCOMPARE(r.word() & 0x2, 0); // passed: the machine goes on
    r.shell.runs.clear();
    r.tick(4000, 0x4, 0x4); // and its next step runs
    QCOMPARE(QVector<int>(r.shell.runs.begin(), r.shell.runs.end()), QVector<int>{1});
}

// Multi-detection in order, three steps: a start over step 1's NG alarm
// lets the clamp go and runs step 1 again after its delay. A machine on
// other steps (two, wired before a restart) took step 1 for its last,
// closed and opens the next part while that delay counts: its first step's
// input is kept for after it and checked, not lost with the part going on
// unchecked.
void TestCycleEngine::openingWhileAStepRunsAgainAfterAStartIsChecked()
{
    Cycle::Settings s = multiSteps(3, 1);
    s.trigInDelay[1] = 2;
    for (int& mode : s.CutOutputMode)
        mode = 1; // each step cuts its own output only
    Running r(s);
    const auto firstSteps = [&] { return int(std::count(r.shell.runs.begin(), r.shell.runs.end(), 0)); };
    r.tick(1000, 0x1, 0x1); // step 0
    r.tick(1100, 0, 0);
    r.shell.ngCameras = 1;
    r.tick(1200, 0x4, 0x4); // step 1, after its delay: NG
    r.tick(1300, 0, 0);
    r.engine.advance(1400, r.shell);
    QCOMPARE(r.engine.state().alarmState, 2);
    r.shell.ngCameras = 0;
    r.engine.start(1500, r.shell);
    r.tick(1550, 0, 0); // step 1 again: its delay counts
    QCOMPARE(r.word() & 0x1, 0);
    r.tick(1600, 0x1, 0x1); // the machine closed and opens the next part
    r.tick(1650, 0, 0);
    r.engine.advance(1800, r.shell);
    r.tick(1850, 0, 0);
    r.tick(1900, 0, 0);
    QCOMPARE(firstSteps(), 2);
    QVERIFY(r.engine.state().seq.isOpen(s, s.steps)); // the new part's steps due
}

// Multi-detection in order: the machine runs two steps; three took force
// with a restart after its step 0. The safety door's check judges the last
// step, lets the clamp go and leaves step 1 due; the machine's step 1 (its
// last) runs it, with its delay. The machine closes and opens the next part
// while that delay counts: no cycle is open, and the first step's input is
// kept for after the delay and checked, on the settings it came under, not
// lost with the part going on unchecked.
void TestCycleEngine::openingInTheDelayOfACountedPartsStepIsChecked()
{
    const Cycle::Settings two = multiSteps(2, 1);
    Cycle::Settings three = multiSteps(3, 1);
    three.trigInDelay[1] = 2;
    three.isAllSafeDoor = 1;
    RecordingShell shell;
    auto engine = runningEngine(two, shell);
    const auto firstSteps = [&] { return int(std::count(shell.runs.begin(), shell.runs.end(), 0)); };
    tickAt(*engine, shell, 1000, 0x1, 0x3); // step 0, the door shut
    tickAt(*engine, shell, 1100, 0, 0x2);
    restartWith(engine, three, shell, 1150);
    tickAt(*engine, shell, 1160, 0, 0);     // the door opens
    tickAt(*engine, shell, 1170, 0x2, 0x2); // and shuts: its check lets the clamp go
    QCOMPARE(engine->publishedWord() & 0x1, 0);
    tickAt(*engine, shell, 1200, 0x4, 0x6); // the machine's last step: step 1 here, its delay
    tickAt(*engine, shell, 1250, 0, 0x2);
    QVERIFY(!engine->state().seq.isOpen(three, three.steps));
    tickAt(*engine, shell, 1300, 0x1, 0x3); // the next part, in step 1's delay
    tickAt(*engine, shell, 1350, 0, 0x2);
    engine->applySettings(two);           // the panel's two steps again: after that part
    tickAt(*engine, shell, 1400, 0, 0x2); // step 1's delay runs out
    tickAt(*engine, shell, 1450, 0, 0x2);
    tickAt(*engine, shell, 1500, 0, 0x2);
    QCOMPARE(firstSteps(), 2);
    QCOMPARE(engine->settings().steps, 3);
    QVERIFY(engine->state().seq.isOpen(three, three.steps));
}

// A machine that went past step 0 while detection was stopped: output 1 is
// step 0's own in multi-detection, which neither a start nor the last
// step's OK cuts for an ejector, and
// the next step input takes the sequence up at its step, as after a
// restart.
void TestCycleEngine::startLeavesAMachinePastItsFirstStepGoing()
{
    Running r(twoSteps(true));
    r.engine.stop(500, r.shell);
    r.tick(1000, 0x1, 0x1); // step 0's input while stopped
    r.engine.start(2000, r.shell);
    QCOMPARE(r.word() & 0x2, 0);
    r.shell.runs.clear();
    r.tick(3000, 0x4, 0x4); // step 1's input
    QCOMPARE(QVector<int>(r.shell.runs.begin(), r.shell.runs.end()), QVector<int>{1});
    QCOMPARE(r.word(), 0); // nor does the last step's OK cut it
}

void TestCycleEngine::killDuringCameraLossKeepsTheOpening_data()
{
    QTest::addColumn<bool>("reCheck");
    QTest::newRow("a camera away") << false;
    QTest::newRow("an NG waiting for its re-check") << true;
}

// The mould opened while a camera was away (its edge waits for the
// cameras), or its mold check found an NG that waits for its re-check.
// Killed then, the next run finds the cycle in flight in the state file and
// counts the mould's check as that cycle's.
void TestCycleEngine::killDuringCameraLossKeepsTheOpening()
{
    QFETCH(bool, reCheck);
    Cycle::Settings s = standard();
    s.reCheckTimes1 = reCheck ? 1 : 0;
    Running r(s);
    r.engine.state().cycleCameraNG = 1; // the cycle before failed, counted
    Cycle::TickIn in;
    in.now = 1000;
    in.rises = 0x1;
    in.levels = in.raw = 0x1;
    in.camerasWorking = reCheck;
    in.framesUsable = reCheck;
    r.shell.ngCameras = reCheck ? 1 : 0;
    r.engine.tick(in, r.shell);
    QCOMPARE(r.engine.state().reChecking, reCheck ? 1 : 0);
    QVERIFY(r.shell.saw(Cycle::Effect::StandingChanged));
    const Cycle::Standing kept = r.engine.standing();
    QVERIFY(kept.cycleDue != 0);
    QCOMPARE(kept.cycleNG, 0); // nothing found by this cycle yet

    RecordingShell shell; // the part taken out meanwhile
    Cycle::Engine again(s);
    again.takeUp(kept);
    again.start(2000, shell);
    tickAt(again, shell, 2100, 0, 0x1); // the cameras answer, the mould stands open
    QVERIFY(shell.saw(Cycle::Effect::CycleCounted));
}

// A snapshot's NG on the shut mould stands; the machine opens, and with the
// inputs re-checking, that opening re-checks the snapshot. It is also the
// opening of the next mould: its cycle opens after the release and checks
// it, instead of leaving the ejector cut with no check coming.
void TestCycleEngine::openingThatReChecksASnapshotStillOpensItsCycle()
{
    Cycle::Settings s = standard(true);
    s.isInputRecheck = 1;
    s.isCloseCut = 1;
    Running r(s);
    r.tick(1000, 0x1, 0x1); // a mould, both checks pass
    r.tick(2000, 0, 0);     // shut
    QCOMPARE(r.word() & 0x3, 0x2);
    r.engine.snapshot(0);
    r.shell.ngCameras = 1; // the shut mould is no open one
    r.tick(2100, 0, 0);
    QCOMPARE(r.engine.state().alarmState, 2);
    r.shell.ngCameras = 0;
    r.shell.effects.clear();
    r.tick(3000, 0x1, 0x1); // the next opening
    r.tick(3100, 0, 0x1);
    QVERIFY(r.engine.state().alarmState != 2);
    QVERIFY(r.shell.saw(Cycle::Effect::CycleOpened));
    QVERIFY(r.shell.saw(Cycle::Effect::CycleCounted));
    QCOMPARE(r.word() & 0x1, 0); // checked: the clamp may close
}

void TestCycleEngine::stepInputUnderASnapshotsAlarmCutsItsOutput_data()
{
    QTest::addColumn<bool>("cameraAway");
    QTest::newRow("the cameras there") << false;
    QTest::newRow("a camera away") << true;
}

// Multi-detection by input, each step cutting its own output: a snapshot's
// NG alarm stands over the cycle after step 0 when the machine gives step
// 1's input. The input is kept for the cycle the alarm broke off and the
// step's output is cut at once, with a camera away as with the cameras
// there: the machine waits at that step instead of going on past its
// check.
void TestCycleEngine::stepInputUnderASnapshotsAlarmCutsItsOutput()
{
    QFETCH(bool, cameraAway);
    Cycle::Settings s = multiSteps(3, 0);
    for (int& mode : s.CutOutputMode)
        mode = 1;
    Running r(s);
    r.tick(1000, 0x1, 0x1); // step 0 passes
    r.tick(1100, 0, 0);
    r.engine.snapshot(2);
    r.shell.ngCameras = 1;
    r.tick(1200, 0, 0); // the snapshot: NG, its alarm
    QCOMPARE(r.engine.state().alarmState, 2);
    r.shell.ngCameras = 0;
    const auto at = [&](Cycle::Ms now, int rises, int levels) {
        Cycle::TickIn in;
        in.now = now;
        in.rises = rises;
        in.levels = in.raw = levels;
        in.camerasWorking = in.framesUsable = !cameraAway;
        r.engine.tick(in, r.shell);
    };
    if (cameraAway)
        r.engine.cameraLost(1300, r.shell);
    at(1400, 0x4, 0x4); // step 1's input
    at(1500, 0, 0);
    const int stepOut = 1 << Cycle::CycleRules::sequenceOutput(1, 3);
    QCOMPARE(r.word() & stepOut, stepOut);
}

// Two-colour on the left side: the operator asks for a snapshot of the
// left side's mold check while a camera is away, then applies the right
// side only. That detection is no check of the new settings: the snapshot
// does not run once the camera is back, so no alarm of it stands that a
// re-check (of a detection in use by nothing, judging no camera) would let
// go with the clamp.
void TestCycleEngine::snapshotOfADetectionTheSettingsDroppedDoesNotRun()
{
    Running r(pairSteps(1, 0));
    r.engine.cameraLost(1000, r.shell);
    r.engine.snapshot(1);
    r.engine.applySettings(pairSteps(1, 1));
    Cycle::TickIn away;
    away.now = 1100;
    away.camerasWorking = away.framesUsable = false;
    r.engine.tick(away, r.shell);
    QCOMPARE(r.engine.settings().isLeftR, 1);
    r.shell.ngCameras = 1;
    r.shell.runs.clear();
    r.tick(1200, 0, 0); // the camera back
    r.tick(1300, 0, 0);
    QVERIFY(r.shell.runs.empty());
    QVERIFY(r.engine.state().alarmState != 2);
}

// Multi-detection in order: a snapshot of the last step finds NG after step
// 0 and the program is killed under its alarm. The alarm comes back with
// the restart; its release says nothing of where the machine stands: the
// mold check does not run on the mould at step 0 (nor count the part), the
// machine's next step inputs take the sequence up, and the last step's
// check counts the part once.
void TestCycleEngine::snapshotsAlarmRestoredAfterAKillLeavesTheStepsToTheMachine()
{
    const Cycle::Settings s = multiSteps(3, 1);
    RecordingShell shell;
    auto engine = runningEngine(s, shell);
    const auto counted = [&] { return shell.count(Cycle::Effect::CycleCounted); };
    tickAt(*engine, shell, 1000, 0x1, 0x1); // step 0
    tickAt(*engine, shell, 1100, 0, 0);
    engine->snapshot(2);
    shell.ngCameras = 1;
    tickAt(*engine, shell, 1200, 0, 0); // the snapshot: NG, its alarm
    QCOMPARE(engine->state().alarmState, 2);
    shell.ngCameras = 0;
    const Cycle::Standing kept = restartWith(engine, s, shell, 1300);
    engine->restoreAlarm(kept.ngDetect, kept.ngCameras, kept.leftSide, 1300, shell);
    QCOMPARE(engine->state().alarmState, 2);
    shell.runs.clear();
    engine->releaseAll(1400, true, shell); // Don't Detect
    tickAt(*engine, shell, 1500, 0, 0);
    QVERIFY(shell.runs.empty());
    QCOMPARE(counted(), 0);
    tickAt(*engine, shell, 1600, 0x4, 0x4); // step 1
    tickAt(*engine, shell, 1700, 0, 0);
    tickAt(*engine, shell, 1800, 0x8, 0x8); // step 2
    tickAt(*engine, shell, 1900, 0, 0);
    QCOMPARE(QVector<int>(shell.runs.begin(), shell.runs.end()), (QVector<int>{1, 2}));
    QCOMPARE(counted(), 1);
}

// Multi-detection: the last step finds the part left in on both cameras
// and the operator lets the mould go ("Don't Detect"). The safety door's
// check then judges the mould afresh and finds it NG again; the operator
// lets one camera go: the re-check judges the other camera, which the
// earlier release no longer covers, and the alarm stands.
void TestCycleEngine::doorsCheckForgetsTheCamerasReleasedBefore()
{
    Cycle::Settings s = multiSteps(3, 1);
    s.isAllSafeDoor = 1;
    s.cameras = 2;
    Running r(s);
    r.tick(1000, 0x1, 0x3); // step 0, the door shut
    r.tick(1100, 0, 0x2);
    r.tick(1200, 0x4, 0x6); // step 1
    r.tick(1300, 0, 0x2);
    r.shell.ngCameras = 0x3;
    r.shell.ngDetect = 2;
    r.tick(1400, 0x8, 0xa); // step 2: the part left in
    r.tick(1500, 0, 0x2);
    QCOMPARE(r.engine.state().alarmState, 2);
    r.engine.releaseAll(1600, true, r.shell); // Don't Detect
    QVERIFY(r.engine.state().alarmState != 2);
    r.tick(1700, 0, 0);     // the door opens
    r.tick(1800, 0x2, 0x2); // and shuts: its check, NG again
    QCOMPARE(r.engine.state().alarmState, 2);
    r.shell.runs.clear();
    r.engine.releaseCamera(0, 2);
    r.engine.reCheckFromEditor(1900, r.shell);
    QCOMPARE(QVector<int>(r.shell.runs.begin(), r.shell.runs.end()), QVector<int>{2});
    QCOMPARE(r.engine.state().alarmState, 2);
}

void TestCycleEngine::openingUnderASnapshotsAlarmHoldsTheClampUntilChecked_data()
{
    QTest::addColumn<int>("sysFun");
    QTest::newRow("standard") << 0;
    QTest::newRow("two-colour") << 1;
}

// A snapshot's NG on the shut mould stands: the machine opens again. The
// clamp is cut at once and stays cut through the release until the cycle of
// that mould has checked it; a side's signal given before that opening (the
// mould before's) is not the new mould's, which gives its own.
void TestCycleEngine::openingUnderASnapshotsAlarmHoldsTheClampUntilChecked()
{
    QFETCH(int, sysFun);
    Cycle::Settings s = sysFun == 1 ? pairSteps(1, 2, 1) : standard();
    s.isUse0 = 1;
    s.detectEnable[0] = 1;
    const int side = sysFun == 1 ? 0x4 : 0; // the left side's signal
    Running r(s);
    r.tick(1000, 0x1, 0x1); // a mould, both checks pass
    if (side)
        r.tick(1100, side, 0x1 | side);
    r.tick(2000, 0, 0); // shut
    QCOMPARE(r.word() & 0x1, 0);
    r.engine.snapshot(0);
    r.shell.ngCameras = 1; // the shut mould is no open one
    r.tick(2100, 0, 0);
    QCOMPARE(r.engine.state().alarmState, 2);
    r.shell.ngCameras = 0;
    if (side) {
        r.tick(2500, 0x8, 0x8); // the right side's signal, before the next opening
        r.tick(2600, 0, 0);
    }
    r.tick(3000, 0x1, 0x1); // the next mould opens
    QCOMPARE(r.word() & 0x1, 0x1);
    r.shell.effects.clear();
    r.engine.releaseAll(3500, true, r.shell); // "Don't Detect"
    r.tick(3600, 0, 0x1);
    QVERIFY(r.shell.saw(Cycle::Effect::CycleOpened));
    if (side) {
        QCOMPARE(r.word() & 0x1, 0x1); // its side not signalled yet
        QCOMPARE(r.engine.state().leftSide, 1);
        r.tick(3700, side, 0x1 | side);
        QCOMPARE(r.engine.state().leftSide, 1);
    }
    QVERIFY(r.shell.saw(Cycle::Effect::CycleCounted));
    QCOMPARE(r.word() & 0x1, 0); // checked: the clamp may close
}

// An option lets the machine close before its mold check (isNG1Pulse); a
// snapshot's NG stands while that check's delay counts, and the machine
// opens again. As in a counting delay, the check the alarm broke off is the
// check of the mould that opened: it judges it once, no second cycle opens
// for it, and it takes no template.
void TestCycleEngine::checkASnapshotBrokeOffServesTheMouldThatOpened()
{
    Cycle::Settings s = standard(true);
    s.isNG1Pulse = 1;
    s.pulse1 = 10;
    s.isUpdateTemp = 1;
    s.trigInDelay[1] = 20;
    Running r(s);
    r.tick(1000, 0x1, 0x1); // the product passes, the mold check's delay counts
    r.engine.snapshot(0);
    r.shell.ngCameras = 1;
    r.tick(1100, 0, 0x1);
    QCOMPARE(r.engine.state().alarmState, 2);
    r.shell.ngCameras = 0;
    r.tick(1500, 0, 0x0);   // closed before the check
    r.tick(2000, 0x1, 0x1); // the next mould opens
    QCOMPARE(r.word() & 0x1, 0x1);
    r.shell.effects.clear();
    r.shell.runs.clear();
    r.engine.releaseAll(2500, true, r.shell); // "Don't Detect"
    r.tick(2600, 0, 0x1);
    r.engine.advance(4400, r.shell); // the broken-off check's delay runs out
    r.tick(4500, 0, 0x1);
    r.engine.advance(9000, r.shell);
    QVERIFY(!r.shell.saw(Cycle::Effect::CycleOpened));
    QCOMPARE(QVector<int>(r.shell.runs.begin(), r.shell.runs.end()), QVector<int>{1});
    QVERIFY(!r.shell.saw(Cycle::Effect::TemplatesUpdate));
    QCOMPARE(r.word() & 0x1, 0);
}

void TestCycleEngine::openingKeptByASnapshotMeetsTheDoor_data()
{
    QTest::addColumn<bool>("letGoWhileAway");
    QTest::newRow("the door re-checks the snapshot") << false;
    QTest::newRow("the snapshot let go while the camera is away") << true;
}

// Two-colour: a snapshot's NG on the shut mould stands and the machine opens
// again, a part left in; while a camera is away the mould's side is
// signalled and the safety door shuts. Either the door re-checks the
// snapshot once the camera is back (NG: the part is still in), and the
// side's signal is the new mould's, not the re-check's; or the snapshot was
// let go while the camera was away, and the opening it kept goes before the
// door's check, as a latched one does, so its cycle takes the side's signal
// before the door's NG alarm. Either way, once the self-clearing alarm has
// let go, the cycle of that opening checks the mould and counts it, instead
// of waiting for a signal already given.
void TestCycleEngine::openingKeptByASnapshotMeetsTheDoor()
{
    QFETCH(bool, letGoWhileAway);
    Cycle::Settings s = pairSteps(1, 0); // two-colour, the left side
    s.isAllSafeDoor = 1;
    s.isNGAlarmPulse1 = 1;
    s.pulse3 = 2;
    s.trigInDelay[1] = 2;
    Running r(s);
    r.tick(1000, 0x1, 0x3); // a mould, its left side signalled, checked
    r.tick(1100, 0x4, 0x7);
    r.engine.advance(1400, r.shell);
    r.tick(1500, 0, 0x5); // the door opens
    r.tick(2000, 0, 0x0); // shut
    QCOMPARE(r.word() & 0x1, 0);
    r.engine.snapshot(1);
    r.shell.ngCameras = 1; // the shut mould, and then the part left in
    r.tick(2100, 0, 0x0);
    QCOMPARE(r.engine.state().alarmState, 2);
    // All within the self-clearing alarm's time.
    r.tick(2120, 0x1, 0x1);                    // the next mould opens
    tickAway(r.engine, r.shell, 2130, 0, 0x1); // a camera goes away
    if (letGoWhileAway)
        r.engine.releaseAll(2140, true, r.shell); // "Don't Detect"
    tickAway(r.engine, r.shell, 2150, 0x4, 0x5);  // its side's signal
    tickAway(r.engine, r.shell, 2160, 0x2, 0x7);  // the door shuts
    r.shell.effects.clear();
    r.tick(2170, 0, 0x7); // the camera is back
    if (!letGoWhileAway)
        QCOMPARE(r.engine.state().alarmState, 2); // the door's re-check, NG
    r.engine.advance(2600, r.shell);
    r.tick(2600, 0, 0x7);
    r.shell.ngCameras = 0; // the part taken out
    for (Cycle::Ms t = 2700; t <= 9000; t += 100) {
        r.engine.advance(t, r.shell);
        r.tick(t, 0, 0x7);
    }
    QVERIFY(r.shell.saw(Cycle::Effect::CycleOpened));
    QVERIFY(r.shell.saw(Cycle::Effect::CycleCounted));
    QCOMPARE(r.word() & 0x1, 0);
}

// The mould opened while a camera was away, and the panel switched to
// half-automatic before it came back: the cycle of that opening still runs
// on the settings it opened with, so its mold check does not wait for a
// start key the machine will not give.
void TestCycleEngine::openingKeptForTheCamerasRunsOnItsSettings()
{
    const Cycle::Settings s = standard();
    Running r(s);
    Cycle::TickIn in;
    in.now = 1000;
    in.rises = 0x1;
    in.levels = in.raw = 0x1;
    in.camerasWorking = false;
    in.framesUsable = false;
    r.engine.tick(in, r.shell);
    Cycle::Settings halfAuto = s;
    halfAuto.isHalfAuto = 1;
    halfAuto.detectTrigin[1] = 2;
    r.engine.applySettings(halfAuto);
    r.shell.runs.clear();
    r.tick(2000, 0, 0x1); // the camera back, the mould open
    QCOMPARE(QVector<int>(r.shell.runs.begin(), r.shell.runs.end()), QVector<int>{1});
    QCOMPARE(r.word() & 0x1, 0);
    QCOMPARE(r.engine.settings().isHalfAuto, 1); // in force once that cycle ended
}

void TestCycleEngine::stepKeptForTheCamerasRunsOnItsSteps_data()
{
    QTest::addColumn<int>("opened");
    QTest::addColumn<int>("applied");
    QTest::newRow("three steps, two applied") << 3 << 2;
    QTest::newRow("two steps, three applied") << 2 << 3;
}

// Multi-detection: the machine's first step came while the camera was
// away, then a new step count was stored. The sequence that step opened
// runs on the steps it opened with: the clamp waits for its own last step,
// neither one step early nor for a step the machine never gives.
void TestCycleEngine::stepKeptForTheCamerasRunsOnItsSteps()
{
    QFETCH(int, opened);
    QFETCH(int, applied);
    const Cycle::Settings s = multiSteps(opened, 0);
    Running r(s);
    Cycle::TickIn in;
    in.now = 1000;
    in.rises = 1 << s.detectTrigin[0];
    in.levels = in.raw = in.rises;
    in.camerasWorking = false;
    in.framesUsable = false;
    r.engine.tick(in, r.shell);
    r.engine.applySettings(multiSteps(applied, 0));
    r.tick(2000, 0, 0); // the camera back: step 0 runs
    Cycle::Ms now = 2000;
    for (int j = 1; j < opened; ++j) {
        QCOMPARE(r.word() & 0x1, 0x1); // the clamp waits for the last step
        now += 100;
        const int input = 1 << s.detectTrigin[j];
        r.tick(now, input, input);
        now += 100;
        r.tick(now, 0, 0);
    }
    QCOMPARE(QVector<int>(r.shell.runs.begin(), r.shell.runs.end()).size(), opened);
    QCOMPARE(r.word() & 0x1, 0);
    QCOMPARE(r.engine.settings().steps, applied); // in force once that sequence ended
}

// Multi-detection, stopped, the camera away: the machine went through both
// steps and waits for the clamp. The start takes it up by its levels; the
// steps it latched while stopped open no sequence once the camera is back
// (that would cut the clamp for a step the machine never gives again).
void TestCycleEngine::stepsWhileStoppedAreNoCycleOfTheStart()
{
    const Cycle::Settings s = twoSteps(false);
    Running r(s);
    r.engine.stop(100, r.shell);
    Cycle::TickIn in;
    in.camerasWorking = false;
    in.framesUsable = false;
    Cycle::Ms now = 1000;
    for (int j = 0; j < 2; ++j) {
        in.now = now;
        in.rises = in.levels = in.raw = 1 << s.detectTrigin[j];
        r.engine.tick(in, r.shell);
        in.now = now + 100;
        in.rises = in.levels = in.raw = 0;
        r.engine.tick(in, r.shell);
        now += 1000;
    }
    r.engine.start(now, r.shell);
    r.shell.runs.clear();
    r.tick(now + 100, 0, 0); // the camera back
    QVERIFY(r.shell.runs.empty());
    QCOMPARE(r.word() & 0x3, 0);
}

void TestCycleEngine::openingAfterAStartLeftASequenceOpenChecksItsFirstStep_data()
{
    QTest::addColumn<int>("lastInput"); // the trigger row of the last step
    QTest::addColumn<bool>("fromAlarm");
    QTest::newRow("a kill before the last step") << 2 << false;
    QTest::newRow("a kill before the last step, on input 0 too") << 0 << false;
    QTest::newRow("a middle step's alarm restored") << 2 << true;
}

// Multi-detection in a fixed order: a kill broke off a sequence before its
// last step (or left a middle step's NG alarm, restored), and the
// operator's start over what the restart found let the clamp go. The
// machine closed and opens again: its first step is checked, not passed
// over while the engine waits for the old sequence's last step, nor taken
// for that step where it shares input 0.
void TestCycleEngine::openingAfterAStartLeftASequenceOpenChecksItsFirstStep()
{
    QFETCH(int, lastInput);
    QFETCH(bool, fromAlarm);
    const Cycle::Settings s = multiSteps(3, 1, lastInput);
    RecordingShell shell;
    Cycle::Engine engine(s);
    Cycle::Standing kept;
    if (fromAlarm) {
        kept.ngDetect = 1;
        kept.ngCameras = 1;
    } else {
        kept.cycleDue = 1; // steps 0 and 1 passed, the last one due
        kept.sequencePos = 1;
    }
    engine.takeUp(kept);
    engine.start(0, shell);
    if (fromAlarm)
        engine.restoreAlarm(1, 1, 1, 0, shell);
    engine.releaseStartHold(shell); // the operator's start
    engine.start(100, shell);
    tickAt(engine, shell, 200, 0, 0);
    QCOMPARE(engine.publishedWord() & 0x1, 0);
    shell.runs.clear();
    shell.ngCameras = 1;                   // a bad part
    tickAt(engine, shell, 1000, 0x1, 0x1); // the mould opens: step 0's input
    QCOMPARE(QVector<int>(shell.runs.begin(), shell.runs.end()), QVector<int>{0});
    QCOMPARE(engine.state().alarmState, 2);
    QCOMPARE(engine.publishedWord() & 0x2, 0x2); // step 0's output cut
}

// The safety door's check: the door opened on the shut mould, then, while
// the camera was away, the mould opened and the door closed. Back, the
// opening goes first, as it came: its delay counts (the door moves it on
// by a tenth) and its check judges the mould once, counted. Taken the
// other way round the door's check judged the mould as no cycle's and the
// cycle opened after it checked the mould a second time.
void TestCycleEngine::doorSeenWithTheOpeningChecksItsCycle()
{
    Cycle::Settings s = standard();
    s.isAllSafeDoor = 1;
    s.trigInDelay[1] = 10;
    Running r(s);
    r.tick(100, 0, 0x2);
    r.tick(200, 0, 0x0); // the door opens on the shut mould
    Cycle::TickIn in;
    in.camerasWorking = false;
    in.framesUsable = false;
    in.now = 1000;
    in.rises = in.levels = in.raw = 0x1; // the mould opens
    r.engine.tick(in, r.shell);
    in.now = 1100;
    in.rises = 0x2; // the door closes
    in.levels = in.raw = 0x3;
    r.engine.tick(in, r.shell);
    r.tick(1200, 0, 0x3); // the camera back
    QVERIFY(r.shell.runs.empty());
    QVERIFY(r.engine.delayCounting(1));
    r.engine.advance(2200, r.shell);
    QCOMPARE(QVector<int>(r.shell.runs.begin(), r.shell.runs.end()), QVector<int>{1});
    QCOMPARE(r.shell.count(Cycle::Effect::CycleCounted), 1);
    QCOMPARE(r.word() & 0x1, 0);
}

// Multi-detection, steps chosen by their inputs: the first step's NG was
// let go on record, then the safety door closed (input 1, no step's
// trigger) before the next step. The door opens no new sequence: the
// cycle goes on and is counted failed once its last step passed.
void TestCycleEngine::doorInTheSequenceKeepsItsVerdict()
{
    Cycle::Settings s = twoSteps(false);
    s.isOrderdetect = 0;
    Running r(s);
    r.shell.ngCameras = 1;
    r.tick(1000, 0x1, 0x3); // step 0's input, a bad part
    QCOMPARE(r.engine.state().alarmState, 2);
    r.engine.releaseAll(1100, true, r.shell); // "Don't Detect"
    r.shell.ngCameras = 0;
    r.tick(1200, 0, 0x0); // the door opens
    r.shell.effects.clear();
    r.tick(1300, 0x2, 0x2); // and closes
    QVERIFY(!r.shell.saw(Cycle::Effect::CycleOpened));
    const int input = 1 << s.detectTrigin[1];
    r.tick(2000, input, input | 0x2); // step 1's input: it passes
    int counted = 0;
    for (const Cycle::Fx& fx : r.shell.fxs)
        if (fx.kind == Cycle::Effect::CycleCounted) {
            ++counted;
            QVERIFY(fx.a != 0); // failed
        }
    QCOMPARE(counted, 1);
}

void TestCycleEngine::holdsCheckOfACountedMouldCountsNothing_data()
{
    QTest::addColumn<bool>("killed");
    QTest::newRow("running on") << false;
    QTest::newRow("killed and started again") << true;
}

// Two-colour, left side, the start's hold standing: the safety door's
// check judged the opened mould (its NG counted, the cycle's), and the
// alarm's own time released it. The side's signal of that same mould then
// runs the hold's check as the start's: no second cycle for one part, nor
// after a kill with the mould standing open (the state file keeps that the
// mould was counted).
void TestCycleEngine::holdsCheckOfACountedMouldCountsNothing()
{
    QFETCH(bool, killed);
    Cycle::Settings s = standard();
    s.sysFun = 1;
    s.isLeftR = 0;
    s.isAllSafeDoor = 1;
    s.isNGAlarmPulse1 = 1;
    s.pulse3 = 3;
    s.trigInDelay[1] = 2;
    const int none[8] = {};
    Cycle::deriveSteps(s, 2, none, none);
    RecordingShell shell;
    auto engine = std::make_unique<Cycle::Engine>(s);
    engine->takeUp(Cycle::Standing{});
    engine->start(0, shell);
    tickAt(*engine, shell, 100, 0, 0x2);
    tickAt(*engine, shell, 200, 0, 0x0);   // the door opens
    tickAt(*engine, shell, 300, 0x1, 0x1); // the mould opens, a part left in
    shell.ngCameras = 1;
    tickAt(*engine, shell, 400, 0x2, 0x3); // the door closes: its check
    QCOMPARE(engine->state().alarmState, 2);
    shell.ngCameras = 0;          // the part taken out
    engine->advance(1000, shell); // the alarm's own time releases it
    QVERIFY(engine->state().alarmState != 2);
    if (killed) {
        restartWith(engine, s, shell, 1050);
        tickAt(*engine, shell, 1060, 0, 0x3);
    }
    tickAt(*engine, shell, 1100, 0x4, 0x7); // the side's signal
    engine->advance(2000, shell);
    tickAt(*engine, shell, 2100, 0, 0x7);
    QCOMPARE(shell.count(Cycle::Effect::CycleCounted), 1);
    QVERIFY(!engine->state().seq.startCheckPending);
    QCOMPARE(engine->publishedWord() & 0x1, 0);
}

// A snapshot taken as the mould opened: the snapshot runs first and its NG
// alarm keeps the opening for the cycle it gives back. Its release gives
// back the outputs of before, but the clamp stays cut until the cycle the
// kept opening opens has decided (the machine must not close meanwhile).
void TestCycleEngine::snapshotsReleaseKeepsTheClampForAnOpeningItKept()
{
    Running r(standard());
    r.tick(100, 0, 0x2);
    QCOMPARE(r.word() & 0x1, 0);
    r.engine.snapshot(1);
    r.shell.ngCameras = 1;
    r.tick(1000, 0x1, 0x3); // the mould opens as the snapshot runs: NG
    QCOMPARE(r.engine.state().alarmState, 2);
    r.shell.ngCameras = 0;
    r.engine.reCheckFromEditor(1100, r.shell); // passes: the alarm goes
    QVERIFY(r.engine.state().alarmState != 2);
    QCOMPARE(r.word() & 0x1, 0x1);
    r.shell.runs.clear();
    r.tick(1200, 0, 0x3); // the kept opening's cycle checks the mould
    QCOMPARE(QVector<int>(r.shell.runs.begin(), r.shell.runs.end()), QVector<int>{1});
    QCOMPARE(r.word() & 0x1, 0);
}

// Half-automatic with the inputs re-checking: a snapshot's NG stands on the
// shut mould; the mould opens (kept for the cycle after the release) and
// the start key re-checks the snapshot, which passes. The start key is also
// that mould's mold check input: the cycle checks and counts the mould and
// lets the clamp go, instead of waiting for a key the machine gave.
void TestCycleEngine::startKeyThatReChecksASnapshotAlsoChecksTheMould()
{
    Cycle::Settings s = standard();
    s.isHalfAuto = 1;
    s.isInputRecheck = 1;
    s.detectTrigin[1] = 2;
    Running r(s);
    r.tick(100, 0, 0x2);
    r.engine.snapshot(1);
    r.shell.ngCameras = 1;
    r.tick(200, 0, 0x2); // the shut mould is no open one: NG
    QCOMPARE(r.engine.state().alarmState, 2);
    r.shell.ngCameras = 0;
    r.tick(1000, 0x1, 0x3); // the mould opens
    r.tick(2000, 0x4, 0x7); // the start key: the snapshot re-checked, passes
    r.tick(2100, 0, 0x3);
    r.tick(2200, 0, 0x3);
    QVERIFY(r.engine.state().alarmState != 2);
    QCOMPARE(r.shell.count(Cycle::Effect::CycleCounted), 1);
    QCOMPARE(r.word() & 0x1, 0);
}

// Multi-detection: a kill came while a snapshot's NG of the last step stood
// over a sequence in flight (step 0 passed). Restored, the alarm's passing
// re-check is the snapshot's, not the cycle's: the last step stays due, and
// the machine's last step then checks and counts the part once.
void TestCycleEngine::restoredSnapshotsReCheckLeavesTheCycleDue()
{
    Cycle::Settings s = twoSteps(false);
    s.isOrderdetect = 0;
    RecordingShell shell;
    Cycle::Engine engine(s);
    Cycle::Standing kept;
    kept.cycleDue = 1;
    kept.sequencePos = 0;
    kept.ngDetect = 1;
    kept.ngCameras = 1;
    kept.ngOutsideCycle = true;
    engine.takeUp(kept);
    engine.start(0, shell);
    engine.restoreAlarm(1, 1, 1, 0, shell);
    QCOMPARE(engine.state().alarmState, 2);
    engine.reCheckFromEditor(100, shell); // the part taken out: passes
    QVERIFY(engine.state().alarmState != 2);
    QVERIFY(engine.state().seq.pendingCameras[1] != 0);
    QVERIFY(!shell.saw(Cycle::Effect::CycleCounted));
    const int input = 1 << s.detectTrigin[1];
    shell.runs.clear();
    tickAt(engine, shell, 1000, input, input); // the machine's last step
    QCOMPARE(QVector<int>(shell.runs.begin(), shell.runs.end()), QVector<int>{1});
    QCOMPARE(shell.count(Cycle::Effect::CycleCounted), 1);
    QCOMPARE(engine.publishedWord() & 0x1, 0);
}

// The mould opened as a snapshot ran: its NG alarm kept the opening for the
// cycle after its release, and half-auto was stored meanwhile. That cycle
// runs on the settings of its opening (the mold check on the opening, no
// start key the machine does not give); the new ones take force after it.
void TestCycleEngine::openingKeptByASnapshotRunsOnItsSettings()
{
    const Cycle::Settings s = standard();
    Running r(s);
    r.tick(100, 0, 0x2);
    r.engine.snapshot(1);
    r.shell.ngCameras = 1;
    r.tick(1000, 0x1, 0x3); // the mould opens as the snapshot runs: NG
    QCOMPARE(r.engine.state().alarmState, 2);
    Cycle::Settings halfAuto = s;
    halfAuto.isHalfAuto = 1;
    halfAuto.detectTrigin[1] = 2;
    r.engine.applySettings(halfAuto);
    r.shell.ngCameras = 0;
    r.engine.reCheckFromEditor(1100, r.shell); // passes: the alarm goes
    r.shell.runs.clear();
    r.tick(1200, 0, 0x3);
    QCOMPARE(QVector<int>(r.shell.runs.begin(), r.shell.runs.end()), QVector<int>{1});
    QCOMPARE(r.word() & 0x1, 0);
    QCOMPARE(r.engine.settings().isHalfAuto, 1); // in force once that cycle ended
}

// A half-automatic turntable: the mould opened at the table's end (input 3)
// and the start key (input 2) came before the engine looked again (the
// cameras away, a long tick). The opening opens the cycle first; the start
// key then starts its mold check instead of being lost before it.
void TestCycleEngine::openingSeenWithTheStartKeyGoesFirst()
{
    Cycle::Settings s = pairSteps(2, 2, 1, 1);
    Running r(s);
    r.shell.runs.clear();
    r.tick(1000, 0xC, 0xC);
    QCOMPARE(QVector<int>(r.shell.runs.begin(), r.shell.runs.end()), (QVector<int>{2, 3}));
    QCOMPARE(r.word() & 0x1, 0);
}

// Multi-detection: a snapshot asked for runs in the tick that brings the
// machine's next step input, and its NG raises its alarm. That input is the
// cycle's: once the alarm is released its step runs, instead of the machine
// waiting at it for good.
void TestCycleEngine::stepInputWithASnapshotsAlarmServesTheCycle()
{
    Running r(twoSteps(false));
    r.tick(1000, 0x1, 0x1); // step 0 passes
    r.engine.snapshot(0);
    r.shell.ngCameras = 1;
    r.tick(2000, 0x4, 0x4); // step 1's input, the snapshot's NG
    QCOMPARE(r.engine.state().alarmState, 2);
    r.shell.ngCameras = 0;
    r.shell.runs.clear();
    r.engine.releaseAll(3000, true, r.shell); // Don't Detect
    r.tick(3100, 0, 0);
    QVERIFY(std::count(r.shell.runs.begin(), r.shell.runs.end(), 1) == 1);
    QCOMPARE(r.word() & 0x1, 0);
}

// Multi-detection with the clamp's step given back for pulse1 after its OK:
// the OK that reached the production quota gave nothing, and the confirm
// gives that pulse, not the clamp for good.
void TestCycleEngine::quotaConfirmGivesTheLastStepsPulse()
{
    Cycle::Settings s = twoSteps(false);
    s.CutOutputMode[1] = 4;
    s.pulse1 = 3;
    s.productAlarmCount = 1;
    Running r(s);
    r.tick(1000, 0x1, 0x1);
    r.tick(2000, 0x4, 0x4); // the last step passes: the quota is reached
    QVERIFY(r.engine.state().productAlarm);
    r.engine.advance(3000, r.shell);
    QCOMPARE(r.word() & 0x1, 0x1);
    r.engine.confirmQuota(4000, r.shell);
    QCOMPARE(r.word() & 0x1, 0);
    r.engine.advance(4400, r.shell);
    QCOMPARE(r.word() & 0x1, 0x1); // cut again after the pulse
}

void TestCycleEngine::doorCheckBeforeTheSideSignalCountsNothing_data()
{
    QTest::addColumn<int>("between");
    QTest::newRow("in the cycle") << 0;
    QTest::newRow("after a stop and a start") << 1;
    QTest::newRow("the left side set only then") << 2;
    QTest::newRow("signalled, then opened again while stopped") << 3;
}

// The two-colour machine on both sides: the safety door closes on an open
// mould whose side the machine has not signalled yet. The door's check
// judges the side in force, maybe not the mould's: it counts nothing and
// takes no template; the side's signal then runs the cycle's mold check.
// A stop and a start in between leave no cycle open, and the mould's side
// is as unknown; so it is when the settings then name one side only, and
// for a mould opened while detection stood stopped.
void TestCycleEngine::doorCheckBeforeTheSideSignalCountsNothing()
{
    QFETCH(int, between);
    Cycle::Settings s = pairSteps(1, 2);
    s.isAllSafeDoor = 1;
    s.isUpdateTemp = 1;
    Running r(s);
    r.tick(1000, 0x1, 0x3); // the mould opens, the door shut
    if (between == 3) {
        r.tick(1010, 0x4, 0x7); // its side
        r.engine.stop(1020, r.shell);
        r.tick(1030, 0, 0x2);   // shut
        r.tick(1040, 0x1, 0x3); // the next mould opens
    }
    r.tick(1100, 0, 0x1); // the door opens
    if (between != 0) {
        if (between != 3)
            r.engine.stop(1110, r.shell);
        r.engine.start(1120, r.shell);
    }
    if (between == 2) {
        Cycle::Settings then = s;
        then.isLeftR = 0;
        r.engine.applySettings(then);
    }
    r.shell.effects.clear();
    r.tick(1200, 0x2, 0x3); // and closes: its check
    QVERIFY(!r.shell.saw(Cycle::Effect::CycleCounted));
    QVERIFY(!r.shell.saw(Cycle::Effect::TemplatesUpdate));
    if (between != 0)
        return;
    r.tick(1300, 0x4, 0x7); // the side's signal
    QVERIFY(r.shell.saw(Cycle::Effect::CycleCounted));
}

void TestCycleEngine::snapshotsAlarmAcrossAKillKeepsTheCycle_data()
{
    QTest::addColumn<bool>("reCheck");
    QTest::newRow("Don't Detect") << false;
    QTest::newRow("the region editor's re-check") << true;
}

// A snapshot's NG alarm stands, the cycle it broke off still has its mold
// check due, and the program is killed. The state file keeps that cycle;
// after the start the operator lets the snapshot's alarm go ("Don't
// Detect", or a re-check that passes), which lets go no mould of the
// cycle: its check, the start's, runs and counts it once.
void TestCycleEngine::snapshotsAlarmAcrossAKillKeepsTheCycle()
{
    QFETCH(bool, reCheck);
    Cycle::Settings s = standard();
    s.isHalfAuto = 1;
    s.detectTrigin[1] = 2;
    Running r(s);
    r.tick(1000, 0x1, 0x1); // the mould opens: the mold check waits for the start key
    r.engine.snapshot(1);
    r.shell.ngCameras = 1;
    r.tick(1100, 0, 0x1); // the snapshot's NG
    QCOMPARE(r.engine.state().alarmState, 2);
    const Cycle::Standing kept = r.engine.standing();
    QVERIFY(kept.cycleDue != 0);
    QVERIFY(kept.ngOutsideCycle);

    RecordingShell shell;
    Cycle::Engine again(s);
    again.takeUp(kept);
    again.start(2000, shell);
    again.restoreAlarm(kept.ngDetect, kept.ngCameras, kept.leftSide, 2000, shell);
    QCOMPARE(again.state().alarmState, 2);
    QVERIFY(again.standing().cycleDue != 0); // still in flight
    shell.ngCameras = 0;
    if (reCheck)
        again.reCheckFromEditor(2100, shell); // passes: the snapshot's alarm goes
    else
        again.releaseAll(2100, true, shell); // Don't Detect
    QVERIFY(again.state().alarmState != 2);
    QVERIFY(!shell.saw(Cycle::Effect::HoldReleased));
    QVERIFY(again.publishedWord() & 0x1); // the clamp waits for the check
    tickAt(again, shell, 2200, 0x4, 0x5); // the start key
    QVERIFY(shell.saw(Cycle::Effect::CycleCounted));
    QCOMPARE(again.publishedWord() & 0x1, 0);
}

void TestCycleEngine::startCutsTheEjectorOnlyForACheckThatGivesItBack_data()
{
    QTest::addColumn<bool>("productCheck");
    QTest::addColumn<bool>("ng0NoCut");
    QTest::addColumn<bool>("ng0Pulse");
    QTest::addColumn<int>("cutAtStart");
    QTest::newRow("the product check's OK gives it back") << true << false << false << 0x2;
    QTest::newRow("no product check") << false << false << false << 0;
    QTest::newRow("a product NG cuts nothing") << true << true << false << 0;
    QTest::newRow("a product NG pulses") << true << false << true << 0;
}

// "Cut ejector when clamping": the start cuts the ejector for the product
// check to give back. Where no check of the cycle gives it back, a cut at
// the start would stand for good, the machine waiting for its ejector with
// nothing on the screen.
void TestCycleEngine::startCutsTheEjectorOnlyForACheckThatGivesItBack()
{
    QFETCH(bool, productCheck);
    QFETCH(bool, ng0NoCut);
    QFETCH(bool, ng0Pulse);
    QFETCH(int, cutAtStart);
    Cycle::Settings s = standard();
    s.isCloseCut = 1;
    s.isUse0 = productCheck;
    s.detectEnable[0] = productCheck;
    s.isNG0NoCut = ng0NoCut;
    s.isNG0Pulse = ng0Pulse;
    Running r(s);
    QCOMPARE(r.word() & 0x2, cutAtStart);
    r.tick(1000, 0x1, 0x1); // a mould, every check passes: cut again for the close where it is given back
    QCOMPARE(r.word() & 0x3, cutAtStart);
}

void TestCycleEngine::releasedMoldCheckLeavesTheEjectorItGave_data()
{
    QTest::addColumn<bool>("selfClear");
    QTest::newRow("Don't Detect") << false;
    QTest::newRow("the alarm's own time") << true;
}

// The product passed and the ejector is given; the mold check finds the
// part still in the mould (the machine has not ejected yet) and the alarm
// is let go unchecked. Nothing showed the mould empty, so the release
// leaves the ejector given: cut "for the close" now, it would keep the
// machine waiting to eject with nothing on the screen.
void TestCycleEngine::releasedMoldCheckLeavesTheEjectorItGave()
{
    QFETCH(bool, selfClear);
    Cycle::Settings s = standard(true);
    s.isCloseCut = 1;
    s.trigInDelay[1] = 2;
    s.isNGAlarmPulse1 = selfClear;
    s.pulse3 = 2;
    Running r(s);
    r.tick(1000, 0x1, 0x1); // the mould opens, the product passes
    QCOMPARE(r.word() & 0x2, 0);
    r.shell.ngCameras = 1;
    r.tick(1200, 0, 0x1); // the mold check: the part is still in
    QCOMPARE(r.engine.state().alarmState, 2);
    r.shell.ngCameras = 0;
    if (selfClear)
        r.tick(1400, 0, 0x1);
    else
        r.engine.releaseAll(1400, true, r.shell);
    QVERIFY(r.engine.state().alarmState != 2);
    QCOMPARE(r.word() & 0x3, 0);
}

// Turntable, both sides, half-auto: the mould of the left side stands open
// (input 0) while the side in force is the right one, and the start's hold
// waits (the board came back). The start key opens the hold's check: it
// judges the side the table stands at, as the start's own check does.
void TestCycleEngine::holdsCheckOnATurntableJudgesTheSideStandingOpen()
{
    Cycle::Settings s = pairSteps(2, 2, 0, 1);
    s.isUpdateTemp = 1;
    Running r(s);
    r.engine.state().leftSide = 0;
    r.tick(1000, 0, 0x1); // standing open, no edge seen
    r.engine.holdAgain(true, r.shell);
    r.shell.runs.clear();
    r.tick(1100, 0x4, 0x5); // the start key
    QCOMPARE(QVector<int>(r.shell.runs.begin(), r.shell.runs.end()), QVector<int>{1});
    QCOMPARE(r.engine.state().leftSide, 1);
}

// Two-colour, the right side only: the product check of the mould finds a
// bad product, and the machine signals the side while its alarm stands.
// The safety door then releases the product NG: the mold check goes on
// from the side the machine signalled, not from the other side's input.
void TestCycleEngine::sideSignalledUnderTheProductAlarmLeadsOnAfterTheDoor()
{
    Cycle::Settings s = pairSteps(1, 1, 1);
    s.isSafeAlarmDetect1 = 1;
    Running r(s);
    r.shell.ngCameras = 1;
    r.tick(1000, 0x1, 0x1); // the mould opens, the door open: a bad product
    QCOMPARE(r.engine.state().alarmState, 2);
    r.shell.ngCameras = 0;
    r.tick(1100, 0x8, 0x9); // the right side's signal
    r.shell.runs.clear();
    r.tick(1200, 0x2, 0xB); // the door shuts
    r.tick(1300, 0, 0xB);
    QVERIFY(r.engine.state().alarmState != 2);
    QCOMPARE(QVector<int>(r.shell.runs.begin(), r.shell.runs.end()), QVector<int>{3});
    QCOMPARE(r.word() & 0x1, 0);
}

// Released unchecked, a product NG of the turntable starts the cycle's mold
// check by itself. A stop before it ran drops it: after the start the
// machine has closed that mould, and the next opening checks the next one.
void TestCycleEngine::stopDropsTheMoldCheckAReleaseForced()
{
    Cycle::Settings s = pairSteps(2, 2, 1);
    s.isAllSafeDoor = 1;
    s.trigInDelay[0] = 1;
    s.trigInDelay[1] = 2;
    Running r(s);
    r.shell.ngCameras = 1;
    r.tick(1000, 0x3, 0x3); // the mould opens, the door shut
    r.tick(1100, 0, 0x3);   // the product check: NG
    QCOMPARE(r.engine.state().alarmState, 2);
    r.engine.releaseAll(1200, true, r.shell); // Don't Detect
    r.engine.stop(1210, r.shell);
    r.tick(1300, 0, 0x2); // the machine closes
    r.shell.effects.clear();
    r.shell.runs.clear();
    r.engine.start(1400, r.shell);
    r.tick(1400, 0, 0x2);
    r.tick(1700, 0, 0x2);
    QVERIFY(r.shell.runs.empty());
    QVERIFY(!r.shell.saw(Cycle::Effect::CycleCounted));
    QVERIFY(!r.shell.saw(Cycle::Effect::StepCounted));
}

void TestCycleEngine::doorsCheckAfterAKillEndsTheSequence_data()
{
    QTest::addColumn<bool>("killedAfterTheDoor");
    QTest::newRow("killed before the door's check") << false;
    QTest::newRow("killed after it") << true;
}

// Multi-detection in order, killed after step 0: the new run takes the
// machine up at whatever step it gives next. The safety door's check then
// judges the last step and counts the part; the machine's next step input
// belongs to that part and is no new sequence counted again, whether the
// kill came before the door's check or after it (the state file keeps that
// the part was counted).
void TestCycleEngine::doorsCheckAfterAKillEndsTheSequence()
{
    QFETCH(bool, killedAfterTheDoor);
    Cycle::Settings s = multiSteps(2, 1);
    s.isAllSafeDoor = 1;
    RecordingShell shell;
    auto engine = runningEngine(s, shell);
    const auto restart = [&](Cycle::Ms now) { restartWith(engine, s, shell, now); };
    tickAt(*engine, shell, 1000, 0x1, 0x3); // step 0, the door shut
    tickAt(*engine, shell, 1100, 0, 0x2);
    QVERIFY(engine->standing().cycleDue != 0);
    if (!killedAfterTheDoor)
        restart(2000);
    tickAt(*engine, shell, 2100, 0, 0);     // the door opens
    tickAt(*engine, shell, 2200, 0x2, 0x2); // and shuts: its check
    const auto counted = [&] { return shell.count(Cycle::Effect::CycleCounted); };
    QCOMPARE(counted(), 1);
    if (killedAfterTheDoor)
        restart(2250);
    tickAt(*engine, shell, 2300, 0x4, 0x6); // step 1's input
    tickAt(*engine, shell, 2400, 0, 0x2);
    QCOMPARE(counted(), 1);
    QCOMPARE(engine->publishedWord() & 0x1, 0);
}

// Multi-detection in order: one part counted, the next one's first step
// given while detection stood stopped. After the start its later step
// takes the sequence up: that is a new part, counted.
void TestCycleEngine::partOpenedWhileStoppedIsCountedWhenTakenUp()
{
    Running r(multiSteps(2, 1));
    r.tick(1000, 0x1, 0x1); // step 0
    r.tick(1100, 0, 0);
    r.tick(1200, 0x4, 0x4); // step 1: the part counted
    r.tick(1300, 0, 0);
    QCOMPARE(r.shell.count(Cycle::Effect::CycleCounted), 1);
    r.engine.stop(1400, r.shell);
    r.tick(1500, 0x1, 0x1); // the next part's step 0, unseen
    r.tick(1600, 0, 0);
    r.engine.start(1700, r.shell);
    r.tick(1800, 0x4, 0x4); // its step 1
    r.tick(1900, 0, 0);
    QCOMPARE(r.shell.count(Cycle::Effect::CycleCounted), 2);
}

// Two-colour on both sides, the start's hold standing: the door's check of
// a mould whose side the machine has not signalled judges the side in
// force, maybe the other mould's regions. It lets the clamp go for none:
// the side's signal brings the check that ends the hold.
void TestCycleEngine::doorsCheckOfAnUnknownSideKeepsTheHold()
{
    Cycle::Settings s = pairSteps(1, 2);
    s.isAllSafeDoor = 1;
    Running r(s);
    r.engine.state().seq.startCheckPending = true;
    r.tick(1000, 0x1, 0x3); // the mould opens, the door shut
    r.tick(1100, 0, 0x1);   // the door opens
    r.tick(1200, 0x2, 0x3); // and closes: its check passes
    QVERIFY(r.engine.state().seq.startCheckPending);
    QCOMPARE(r.word() & 0x1, 0x1);
    r.tick(1300, 0x4, 0x7); // the side's signal: the mould's own check
    QVERIFY(!r.engine.state().seq.startCheckPending);
    QCOMPARE(r.word() & 0x1, 0);
}

// Two-colour on both sides: the product check runs on the side in force
// before the machine signals the mould's side, finds NG on the other
// side's regions and is let go. The side's signal then runs the check again
// on the mould's own side: the cycle's verdict is that check's, not the
// other side's NG.
void TestCycleEngine::productCheckOfTheOtherSideLeavesNoNGInTheCycle()
{
    Cycle::Settings s = pairSteps(1, 2, 1);
    Running r(s);
    QCOMPARE(r.engine.state().leftSide, 1);
    r.shell.ngCameras = 1;
    r.tick(1000, 0x1, 0x1); // the mould opens: the left side's product check, NG
    QCOMPARE(r.engine.state().alarmState, 2);
    r.engine.releaseAll(1100, true, r.shell); // Don't Detect
    r.shell.ngCameras = 0;
    r.shell.fxs.clear();
    r.tick(1200, 0x8, 0x9); // the right side's signal: its product check, then its mold check
    std::vector<int> counted;
    for (const Cycle::Fx& fx : r.shell.fxs)
        if (fx.kind == Cycle::Effect::CycleCounted)
            counted.push_back(fx.a);
    QCOMPARE(QVector<int>(counted.begin(), counted.end()), QVector<int>{0});
}

// Multi-detection by input: the safety door's check judges the last step
// of the part after its step 0 and counts it. The machine then gives its
// step 1 input: the same part going on, no new sequence counted again.
// The next part's step 0 opens the next sequence.
void TestCycleEngine::doorsCheckCountsThePartOnceByInput()
{
    Cycle::Settings s = multiSteps(2, 0);
    s.isAllSafeDoor = 1;
    Running r(s);
    const auto counted = [&] { return r.shell.count(Cycle::Effect::CycleCounted); };
    r.tick(1000, 0x1, 0x3); // step 0, the door shut
    r.tick(1100, 0, 0x2);
    r.tick(1200, 0, 0);     // the door opens
    r.tick(1300, 0x2, 0x2); // and shuts: its check counts the part
    QCOMPARE(counted(), 1);
    r.tick(1400, 0x4, 0x6); // step 1's input
    r.tick(1500, 0, 0x2);
    QCOMPARE(counted(), 1);
    r.tick(2000, 0x1, 0x3); // the next part
    r.tick(2100, 0, 0x2);
    r.tick(2200, 0x4, 0x6);
    QCOMPARE(counted(), 2);
}

// As above with three steps, the camera away while the machine gives step
// 1's input and the door shuts: once the camera is back the door's check
// counts the part, and step 1, still due with its output cut, runs as the
// part's own step, counted nothing, its output given back.
void TestCycleEngine::doorsCheckLeavesAKeptStepToRun_data()
{
    QTest::addColumn<int>("order");
    QTest::newRow("by input") << 0;
    QTest::newRow("in order") << 1;
}

void TestCycleEngine::doorsCheckLeavesAKeptStepToRun()
{
    QFETCH(int, order);
    Cycle::Settings s = multiSteps(3, order);
    s.isAllSafeDoor = 1;
    Running r(s);
    const auto counted = [&] { return r.shell.count(Cycle::Effect::CycleCounted); };
    const auto away = [&](Cycle::Ms now, int rises, int levels) {
        Cycle::TickIn in;
        in.now = now;
        in.rises = rises;
        in.levels = in.raw = levels;
        in.camerasWorking = false;
        in.framesUsable = false;
        r.engine.tick(in, r.shell);
    };
    r.tick(1000, 0x1, 0x3); // step 0, the door shut
    r.tick(1100, 0, 0x2);
    r.tick(1200, 0, 0); // the door opens
    r.engine.cameraLost(1250, r.shell);
    away(1300, 0x4, 0x4); // step 1's input
    away(1400, 0, 0);
    const int stepOut = 1 << Cycle::CycleRules::sequenceOutput(1, 3);
    QCOMPARE(r.word() & stepOut, stepOut);
    away(1500, 0x2, 0x2); // the door shuts
    r.tick(1600, 0, 0x2); // the camera back
    r.tick(1700, 0, 0x2);
    QCOMPARE(counted(), 1);
    QCOMPARE(r.word() & stepOut, 0);
    QCOMPARE(std::count(r.shell.runs.begin(), r.shell.runs.end(), 1), 1);
}

void TestCycleEngine::lastStepOnTheFirstStepsInputAfterTheDoor_data()
{
    QTest::addColumn<int>("killedAt");    // the tick before which the program restarts, 0 none
    QTest::addColumn<bool>("byOperator"); // the operator's stop and start there instead
    QTest::newRow("seen whole: the part's own step") << 0 << false;
    QTest::newRow("killed before step 1: an opening, checked") << 1200 << false;
    QTest::newRow("killed after the door: an opening, checked") << 1600 << false;
    QTest::newRow("stop and start after the door: an opening, checked") << 1600 << true;
}

// Multi-detection in order, the last step on the first step's own input:
// the safety door's check judges the last step after step 1 and counts the
// part. Seen whole, the machine's next input 0 is that part's last step,
// judged already: no new sequence whose later steps never come (the
// machine would stand with its clamp cut). After a restart, or the
// operator's stop and start, the run cannot know the machine's steps
// (other settings may have taken force): the input opens a new sequence,
// its first step checked and the clamp cut. Seen whole, the next part's input 0 opens its own
// sequence.
void TestCycleEngine::lastStepOnTheFirstStepsInputAfterTheDoor()
{
    QFETCH(int, killedAt);
    QFETCH(bool, byOperator);
    Cycle::Settings s = multiSteps(3, 1, 0);
    s.isAllSafeDoor = 1;
    RecordingShell shell;
    auto engine = runningEngine(s, shell);
    const auto counted = [&] { return shell.count(Cycle::Effect::CycleCounted); };
    const auto firstSteps = [&] { return int(std::count(shell.runs.begin(), shell.runs.end(), 0)); };
    const auto at = [&](Cycle::Ms now, int rises, int levels) {
        if (now == killedAt && byOperator) {
            engine->stop(now - 50, shell);
            engine->releaseStartHold(shell);
            engine->start(now - 40, shell);
        } else if (now == killedAt) {
            restartWith(engine, s, shell, now - 50);
            engine->state().seq.startCheckPending = false;
        }
        tickAt(*engine, shell, now, rises, levels);
    };
    at(1000, 0x1, 0x3); // step 0, the door shut
    at(1100, 0, 0x2);
    at(1200, 0x4, 0x6); // step 1
    at(1300, 0, 0x2);
    at(1400, 0, 0);     // the door opens
    at(1500, 0x2, 0x2); // and shuts: its check counts the part
    QCOMPARE(counted(), 1);
    QCOMPARE(engine->publishedWord() & 0x1, 0);
    at(1600, 0x1, 0x3); // the last step's input
    at(1700, 0, 0x2);
    QCOMPARE(firstSteps(), killedAt ? 2 : 1);
    QCOMPARE(engine->publishedWord() & 0x1, killedAt ? 0x1 : 0);
    QCOMPARE(counted(), 1);
    if (killedAt)
        return;
    at(2000, 0x1, 0x3); // the next part
    at(2100, 0, 0x2);
    QCOMPARE(firstSteps(), 2);
    QCOMPARE(engine->publishedWord() & 0x1, 0x1);
    at(2200, 0x4, 0x6);
    at(2300, 0, 0x2);
    at(2400, 0x1, 0x3);
    at(2500, 0, 0x2);
    QCOMPARE(counted(), 2);
    QCOMPARE(engine->publishedWord() & 0x1, 0);
}

void TestCycleEngine::boardBackFindsTheCountedMouldStillOpen_data()
{
    QTest::addColumn<bool>("shutBefore");
    QTest::addColumn<int>("cycles");
    QTest::newRow("open all along: the same mould") << false << 1;
    QTest::newRow("shut before: a new mould") << true << 2;
}

// Half-automatic: a mould counted, then the board falls silent (the clamp
// cut all along) and comes back with the mould open. Left open when it
// fell silent, it is the same mould: the hold's check counts it again for
// none. Shut then, the machine may have opened a new one meanwhile.
void TestCycleEngine::boardBackFindsTheCountedMouldStillOpen()
{
    QFETCH(bool, shutBefore);
    QFETCH(int, cycles);
    Cycle::Settings s = standard();
    s.isHalfAuto = 1;
    s.detectTrigin[1] = 2;
    Running r(s);
    r.tick(1000, 0x1, 0x1); // the mould opens
    r.tick(1100, 0x4, 0x5); // the start key: its check counts it
    r.tick(1200, 0, 0x1);
    if (shutBefore)
        r.tick(1300, 0, 0);
    r.engine.holdAgain(false, r.shell); // the board falls silent
    r.engine.holdAgain(true, r.shell);  // and comes back
    r.tick(1400, shutBefore ? 0x5 : 0x4, 0x5);
    r.tick(1500, 0, 0x1);
    QCOMPARE(r.shell.count(Cycle::Effect::CycleCounted), cycles);
    QVERIFY(!r.engine.state().seq.startCheckPending);
    QCOMPARE(r.word() & 0x1, 0);
}

void TestCycleEngine::checkWhileTheBoardIsSilentTakesNoTemplate_data()
{
    QTest::addColumn<bool>("silent");
    QTest::newRow("the board answering") << false;
    QTest::newRow("the board silent") << true;
}

// The mold check's delay runs out while the board is silent: the machine
// may have closed and opened again unseen (an option let it close before
// the check), so the check may judge the next mould. It takes no template
// and no step of the production quota from it.
void TestCycleEngine::checkWhileTheBoardIsSilentTakesNoTemplate()
{
    QFETCH(bool, silent);
    Cycle::Settings s = standard();
    s.isUpdateTemp = 1;
    s.isNG1Pulse = 1;
    s.productAlarmCount = 5;
    s.trigInDelay[1] = 2;
    Running r(s);
    r.tick(1000, 0x1, 0x1); // the mould opens: its check in 0.2 s
    if (silent)
        r.engine.holdAgain(false, r.shell);
    r.tick(1300, 0, 0x1);
    QVERIFY(r.shell.saw(Cycle::Effect::CycleCounted));
    QCOMPARE(r.shell.saw(Cycle::Effect::TemplatesUpdate), !silent);
    QCOMPARE(r.engine.state().productOKCount, silent ? 0 : 1);
}

// "Cut ejector when clamping", the mould found open at a start: the start
// holds the ejector for its product check. Its mold check finds the part
// left in, and the program is killed; after the next start the operator
// lets the restored alarm and with it the start's hold go unchecked ("Don't
// Detect"). No product check of that mould comes any more: the ejector the
// start held goes with the hold, or the machine would wait to eject with
// nothing on the screen.
void TestCycleEngine::holdLetGoGivesTheEjectorItHeld()
{
    Cycle::Settings s = standard(true);
    s.isCloseCut = 1;
    RecordingShell shell;
    shell.ngCameras = 1;
    shell.ngDetect = 1; // the part left in
    auto engine = std::make_unique<Cycle::Engine>(s);
    engine->takeUp(Cycle::Standing{});
    engine->start(0, shell);
    tickAt(*engine, shell, 100, 0, 0x1); // the mould standing open: the start's check
    QCOMPARE(engine->state().alarmState, 2);
    const Cycle::Standing kept = restartWith(engine, s, shell, 1000);
    engine->restoreAlarm(kept.ngDetect, kept.ngCameras, kept.leftSide, 1000, shell);
    tickAt(*engine, shell, 1100, 0, 0x1);
    QCOMPARE(engine->publishedWord() & 0x2, 0x2); // held for the start's product check
    engine->releaseAll(1200, true, shell);        // Don't Detect
    tickAt(*engine, shell, 1300, 0, 0x1);
    QVERIFY(!engine->state().seq.startCheckPending);
    QCOMPARE(engine->publishedWord() & 0x3, 0);
}

// Multi-detection in order: the safety door's check judges the last step
// right after step 0 and counts the part; step 1 is still due, its output
// cut. A kill then must not hand that output back unchecked: the new run
// keeps it cut until step 1 is checked, across a second kill too.
void TestCycleEngine::stepOfACountedPartKeepsItsCutAcrossAKill()
{
    Cycle::Settings s = multiSteps(3, 1);
    s.isAllSafeDoor = 1;
    RecordingShell shell;
    auto engine = runningEngine(s, shell);
    tickAt(*engine, shell, 1000, 0x1, 0x3); // step 0, the door shut
    tickAt(*engine, shell, 1100, 0, 0x2);
    tickAt(*engine, shell, 1200, 0, 0);     // the door opens
    tickAt(*engine, shell, 1300, 0x2, 0x2); // and shuts: its check counts the part
    const int stepOut = 1 << Cycle::CycleRules::sequenceOutput(1, 3);
    QCOMPARE(engine->publishedWord() & stepOut, stepOut);
    for (int kill = 0; kill < 2; ++kill) { // twice: the new run keeps it too
        restartWith(engine, s, shell, 2000 + kill * 10);
        tickAt(*engine, shell, 2100 + kill * 10, 0, 0x2);
        QCOMPARE(engine->publishedWord() & stepOut, stepOut);
    }
    tickAt(*engine, shell, 2200, 0x4, 0x6); // step 1's input: its check
    tickAt(*engine, shell, 2300, 0, 0x2);
    QCOMPARE(engine->publishedWord() & stepOut, 0);
    QCOMPARE(shell.count(Cycle::Effect::CycleCounted), 1);
}

// Multi-detection in order, after a start: the machine's step 1 input takes
// the sequence up there. The machine then closes and opens the next part
// before the step the monitor waits for (where it stood was not known):
// input 0 opens the next part's sequence, its first step checked, instead
// of being passed over while the part goes on unchecked.
void TestCycleEngine::openingDuringATakenUpSequenceChecksTheNextPart()
{
    Running r(multiSteps(3, 1));
    r.tick(1000, 0x4, 0x4); // step 1's input: the sequence taken up
    r.tick(1100, 0, 0);
    r.shell.runs.clear();
    r.tick(1200, 0x1, 0x1); // the next part opens
    r.tick(1300, 0, 0);
    QCOMPARE(QVector<int>(r.shell.runs.begin(), r.shell.runs.end()), QVector<int>{0});
}

// Two-colour on both sides, the right side in force: the product check
// finds a bad product before the machine signals the side, and the safety
// door releases it. The mold check it leads on to judges the side the
// product was judged on, not the left side's regions.
void TestCycleEngine::doorsReleaseOfAProductNGKeepsItsSide()
{
    Cycle::Settings s = pairSteps(1, 2, 1);
    s.isSafeAlarmDetect1 = 1;
    Running r(s);
    r.engine.state().leftSide = 0;
    r.shell.ngCameras = 1;
    r.tick(1000, 0x1, 0x3); // the mould opens, the door shut: a bad product
    QCOMPARE(r.engine.state().alarmState, 2);
    r.shell.ngCameras = 0;
    r.tick(1100, 0, 0x1); // the door opens
    r.shell.runs.clear();
    r.tick(1200, 0x2, 0x3); // and shuts: the release
    r.tick(1300, 0, 0x3);
    QCOMPARE(r.engine.state().leftSide, 0);
    QCOMPARE(QVector<int>(r.shell.runs.begin(), r.shell.runs.end()), QVector<int>{3});
}

// Turntable on both sides: while a snapshot's alarm stands, the right end
// opens and shuts and then the left end opens. Once the alarm is let go the
// mould open is the left one: one cycle, on the left side's regions, not a
// cycle of each with the right side's last.
void TestCycleEngine::turntableOpenedAtBothEndsUnseenChecksTheOneStanding()
{
    Cycle::Settings s = pairSteps(2, 2);
    Running r(s);
    r.engine.snapshot(1);
    r.shell.ngCameras = 1;
    r.tick(1000, 0, 0); // the snapshot's NG: its alarm
    QCOMPARE(r.engine.state().alarmState, 2);
    r.shell.ngCameras = 0;
    r.tick(1100, 0x8, 0x8); // the right end opens
    r.tick(1200, 0, 0);     // and shuts
    r.tick(1300, 0x1, 0x1); // the left end opens
    r.shell.effects.clear();
    r.shell.runs.clear();
    r.engine.releaseAll(1400, true, r.shell); // Don't Detect
    r.tick(1500, 0, 0x1);
    r.tick(1600, 0, 0x1);
    QCOMPARE(r.shell.count(Cycle::Effect::CycleOpened), 1);
    QCOMPARE(r.engine.state().leftSide, 1);
    QCOMPARE(QVector<int>(r.shell.runs.begin(), r.shell.runs.end()), QVector<int>{1});
}

void TestCycleEngine::stepGivenUnderTheDoorsAlarmRunsAfterIt_data()
{
    QTest::addColumn<bool>("kill");
    QTest::newRow("released") << false;
    QTest::newRow("killed, then released") << true;
}

// Multi-detection by input, each step cutting its own output: step 0
// passes, then the safety door's check judges the last step NG while the
// machine stands before step 1. Step 1's output stays cut, so the machine
// gives step 1's input and waits; the input waits for the alarm's release
// (across a kill too) and step 1 then runs: the clamp is let go with no
// step of the part passed over.
void TestCycleEngine::stepGivenUnderTheDoorsAlarmRunsAfterIt()
{
    QFETCH(bool, kill);
    Cycle::Settings s = multiSteps(3, 0);
    s.isAllSafeDoor = 1;
    for (int& mode : s.CutOutputMode)
        mode = 1; // self
    RecordingShell shell;
    auto engine = runningEngine(s, shell);
    tickAt(*engine, shell, 100, 0, 0x2);
    tickAt(*engine, shell, 200, 0, 0x0); // the door opens
    shell.ngCameras = 1;
    shell.ngDetect = 2;
    tickAt(*engine, shell, 300, 0x1, 0x1); // step 0: passes
    tickAt(*engine, shell, 400, 0, 0x0);
    tickAt(*engine, shell, 500, 0x2, 0x2); // the door shuts: its check NG
    QCOMPARE(engine->state().alarmState, 2);
    const int stepOut = 1 << Cycle::CycleRules::sequenceOutput(1, 3);
    QCOMPARE(engine->publishedWord() & stepOut, stepOut);
    tickAt(*engine, shell, 600, 0x4, 0x6); // step 1's input
    tickAt(*engine, shell, 700, 0, 0x2);
    shell.ngCameras = 0;
    shell.runs.clear();
    if (kill) {
        const Cycle::Standing kept = restartWith(engine, s, shell, 800);
        engine->restoreAlarm(kept.ngDetect, kept.ngCameras, kept.leftSide, 800, shell);
        tickAt(*engine, shell, 850, 0, 0x2);
    }
    engine->releaseAll(900, true, shell); // Don't Detect
    tickAt(*engine, shell, 1000, 0, 0x2);
    tickAt(*engine, shell, 1100, 0, 0x2);
    QVERIFY(std::count(shell.runs.begin(), shell.runs.end(), 1) == 1);
    QCOMPARE(engine->publishedWord() & (stepOut | 0x1), 0);
}

void TestCycleEngine::nextPartOpenedInAStepsDelayIsChecked_data()
{
    QTest::addColumn<int>("order");
    QTest::addColumn<int>("cutMode");
    QTest::addColumn<bool>("cut");
    QTest::newRow("by input, self") << 0 << 1 << true;
    QTest::newRow("by input, all") << 0 << 0 << true;
    QTest::newRow("by input, no cut") << 0 << 2 << false;
    QTest::newRow("in order, taken up after a start") << 1 << 1 << true;
}

// Multi-detection, each step cutting as its mode says: while step 1's
// delay counts, the machine (its steps not these, or where it stood not
// known after a start) has closed and opens the next part. The first
// step's input is no longer lost in the delay: the step's output is cut at
// once, so the machine waits there, and step 0 runs once the delay's step
// has.
void TestCycleEngine::nextPartOpenedInAStepsDelayIsChecked()
{
    QFETCH(int, order);
    QFETCH(int, cutMode);
    QFETCH(bool, cut);
    Cycle::Settings s = multiSteps(3, order);
    s.trigInDelay[1] = 5;
    for (int& mode : s.CutOutputMode)
        mode = cutMode;
    Running r(s);
    if (order == 0) {
        r.tick(1000, 0x1, 0x1); // step 0
        r.tick(1100, 0, 0);
    }
    r.tick(1200, 0x4, 0x4); // step 1's input: its delay counts
    r.tick(1300, 0, 0);
    QVERIFY(r.engine.delayCounting(1));
    r.shell.runs.clear();
    r.tick(1400, 0x1, 0x1); // the next part opens
    r.tick(1500, 0, 0);
    const int step0Out = 1 << Cycle::CycleRules::sequenceOutput(0, 3);
    QCOMPARE(r.word() & step0Out, cut ? step0Out : 0);
    r.engine.advance(1800, r.shell); // the delay ends
    r.tick(1900, 0, 0);
    r.tick(2000, 0, 0);
    QCOMPARE(QVector<int>(r.shell.runs.begin(), r.shell.runs.end()), (QVector<int>{1, 0}));
    QCOMPARE(r.word() & step0Out, 0);
}

void TestCycleEngine::snapshotOfTheOtherSideReChecksItsSideAfterAKill_data()
{
    QTest::addColumn<bool>("kill");
    QTest::newRow("standing") << false;
    QTest::newRow("restored after a kill") << true;
}

// Two-colour on both sides, the left side in force: the operator's
// snapshot of the right side's mold check (detection 1) is NG, its alarm
// standing, or restored after a kill. The alarm's re-check judges
// detection 1 again, on the right side's regions, not the left's.
void TestCycleEngine::snapshotOfTheOtherSideReChecksItsSideAfterAKill()
{
    QFETCH(bool, kill);
    const Cycle::Settings s = pairSteps(1, 2);
    RecordingShell shell;
    auto engine = std::make_unique<Cycle::Engine>(s);
    Cycle::Standing left;
    left.leftSide = 0;
    engine->takeUp(left);
    engine->start(0, shell);
    engine->state().seq.startCheckPending = false;
    engine->snapshot(1);
    shell.ngCameras = 1;
    tickAt(*engine, shell, 1000, 0, 0);
    QCOMPARE(engine->state().alarmState, 2);
    QCOMPARE(QVector<int>(shell.runs.begin(), shell.runs.end()), QVector<int>{1});
    if (kill) {
        const Cycle::Standing kept = restartWith(engine, s, shell, 2000);
        engine->restoreAlarm(kept.ngDetect, kept.ngCameras, kept.leftSide, 2000, shell);
    }
    shell.runs.clear();
    engine->reCheckFromEditor(2100, shell);
    tickAt(*engine, shell, 2200, 0, 0);
    QVERIFY(!shell.runs.empty());
    QCOMPARE(std::count(shell.runs.begin(), shell.runs.end(), 1), qint64(shell.runs.size()));
}

// Multi-detection by input, the start's hold standing: an input no step is
// triggered by opens a sequence, standing at its last step. A camera is
// lost and the machine opens the next part: its first step waits for the
// camera, its output cut, and the program is killed. The new run keeps that
// output cut and runs the step on the cameras' return.
void TestCycleEngine::stepKeptForTheCamerasAtTheLastStepKeepsItsCutAcrossAKill()
{
    Cycle::Settings s = multiSteps(2, 0);
    s.trigInDelay[0] = 1;
    for (int& mode : s.CutOutputMode)
        mode = 1; // self
    RecordingShell shell;
    auto engine = std::make_unique<Cycle::Engine>(s);
    engine->takeUp(Cycle::Standing{});
    engine->start(0, shell);
    tickAt(*engine, shell, 100, 0, 0);
    tickAt(*engine, shell, 200, 0x2, 0x2); // input 1: a sequence, no step
    engine->cameraLost(300, shell);
    tickAway(*engine, shell, 400, 0x1, 0x3); // the next part opens
    tickAway(*engine, shell, 500, 0, 0x2);
    const int step0Out = 1 << Cycle::CycleRules::sequenceOutput(0, 2);
    QCOMPARE(engine->publishedWord() & step0Out, step0Out);
    QCOMPARE(engine->standing().sequencePos, 1);
    restartWith(engine, s, shell, 1000);
    tickAt(*engine, shell, 1100, 0, 0x2);
    QCOMPARE(engine->publishedWord() & step0Out, step0Out);
    shell.runs.clear();
    engine->advance(1500, shell);
    tickAt(*engine, shell, 1600, 0, 0x2);
    tickAt(*engine, shell, 1700, 0, 0x2);
    QVERIFY(std::count(shell.runs.begin(), shell.runs.end(), 0) >= 1);
    QCOMPARE(engine->publishedWord() & step0Out, 0);
}

// Stores the standing state as the window does: at every alarm and every
// change the engine tells.
class StoringShell : public RecordingShell
{
public:
    void effect(const Cycle::Fx& fx) override
    {
        RecordingShell::effect(fx);
        if (engine && (fx.kind == Cycle::Effect::AlarmRaised || fx.kind == Cycle::Effect::StandingChanged))
            stored = engine->standing();
    }
    Cycle::Engine* engine = nullptr;
    Cycle::Standing stored;
};

// Half-automatic with the product check, the start's hold standing: a
// camera is lost, the mould opens (kept for the cameras' return) and the
// operator asks for a snapshot, which runs once the camera is back, NG.
// The opening its alarm keeps is a cycle in flight: killed now, the state
// file holds it, and the new run checks and counts that mould once.
void TestCycleEngine::openingKeptByASnapshotIsStoredAsACycleInFlight()
{
    Cycle::Settings s = standard(true);
    s.isHalfAuto = 1;
    s.detectTrigin[1] = 2;
    StoringShell shell;
    auto engine = std::make_unique<Cycle::Engine>(s);
    shell.engine = engine.get();
    engine->takeUp(Cycle::Standing{});
    engine->start(0, shell);
    tickAt(*engine, shell, 100, 0, 0x2);
    engine->cameraLost(200, shell);
    tickAway(*engine, shell, 300, 0x1, 0x3); // the mould opens
    engine->snapshot(1);
    shell.ngCameras = 1;
    tickAt(*engine, shell, 400, 0, 0x3); // the camera back: the snapshot's NG
    QCOMPARE(engine->state().alarmState, 2);
    QVERIFY(shell.stored.cycleDue != 0);
    QCOMPARE(shell.stored.cycleNG, 0);
    const Cycle::Standing kept = shell.stored;
    engine = std::make_unique<Cycle::Engine>(s);
    shell.engine = engine.get();
    engine->takeUp(kept);
    engine->start(1000, shell);
    engine->restoreAlarm(kept.ngDetect, kept.ngCameras, kept.leftSide, 1000, shell);
    shell.ngCameras = 0;
    shell.effects.clear();
    engine->releaseAll(1100, true, shell); // Don't Detect: the snapshot's alarm goes
    for (Cycle::Ms now = 1200; now <= 2000; now += 100)
        tickAt(*engine, shell, now, 0, 0x3);
    tickAt(*engine, shell, 2100, 0x4, 0x7); // the start key
    for (Cycle::Ms now = 2200; now <= 3000; now += 100)
        tickAt(*engine, shell, now, 0, 0x3);
    QCOMPARE(shell.count(Cycle::Effect::CycleCounted), 1);
}

void TestCycleEngine::boardBackFindsTheCountedPartAtItsStep_data()
{
    QTest::addColumn<int>("steps");
    QTest::newRow("step 1 still due, its output cut") << 3;
    QTest::newRow("the last step still to come") << 2;
}

// Multi-detection in order: step 0 passes and the safety door's check
// judges the last step and counts the part, the machine's later steps
// still to come (with three, step 1 still due with its output cut). The
// board falls silent and comes back: the clamp and the steps' outputs were
// cut meanwhile, so the machine went on to no step, and its later steps
// are the counted part's and count nothing again. The last one runs again
// as the hold's check and lets the clamp go.
void TestCycleEngine::boardBackFindsTheCountedPartAtItsStep()
{
    QFETCH(int, steps);
    Cycle::Settings s = multiSteps(steps, 1);
    s.isAllSafeDoor = 1;
    for (int& mode : s.CutOutputMode)
        mode = 4; // all, after the delay
    Running r(s);
    const auto counted = [&] { return r.shell.count(Cycle::Effect::CycleCounted); };
    r.tick(1000, 0x1, 0x3); // step 0, the door shut
    r.tick(1100, 0, 0x2);
    r.tick(1200, 0, 0);     // the door opens
    r.tick(1300, 0x2, 0x2); // and shuts: its check counts the part
    QCOMPARE(counted(), 1);
    if (steps == 3) {
        const int stepOut = 1 << Cycle::CycleRules::sequenceOutput(1, 3);
        QCOMPARE(r.word() & stepOut, stepOut);
    }
    r.engine.holdAgain(false, r.shell); // the board silent
    r.engine.holdAgain(true, r.shell);  // and back
    r.tick(1400, 0x4, 0x6);             // step 1
    r.tick(1500, 0, 0x2);
    if (steps == 3) {
        r.tick(1600, 0x8, 0xa); // step 2
        r.tick(1700, 0, 0x2);
    }
    r.tick(1800, 0, 0x2);
    QCOMPARE(counted(), 1);
    QVERIFY(!r.engine.state().seq.startCheckPending);
    QCOMPARE(r.word() & 0x1, 0);
}

// Multi-detection in order: the safety door's check counts the part after
// step 0; the board falls silent and the program restarts meanwhile. The
// new run takes the machine up where it stands, the part counted (as the
// state file keeps it); the board's return adds nothing unknown to the
// restart's: the machine's next step is that part's, counted nothing again.
void TestCycleEngine::boardBackAfterARestartKeepsTheCountedPart()
{
    Cycle::Settings s = multiSteps(2, 1);
    s.isAllSafeDoor = 1;
    RecordingShell shell;
    auto engine = runningEngine(s, shell);
    const auto counted = [&] { return shell.count(Cycle::Effect::CycleCounted); };
    tickAt(*engine, shell, 1000, 0x1, 0x3); // step 0, the door shut
    tickAt(*engine, shell, 1100, 0, 0x2);
    tickAt(*engine, shell, 1200, 0, 0);     // the door opens
    tickAt(*engine, shell, 1300, 0x2, 0x2); // and shuts: its check counts the part
    QCOMPARE(counted(), 1);
    engine->holdAgain(false, shell); // the board silent
    restartWith(engine, s, shell, 1350);
    engine->holdAgain(false, shell);        // still silent
    engine->holdAgain(true, shell);         // and back
    tickAt(*engine, shell, 1400, 0x4, 0x6); // step 1
    tickAt(*engine, shell, 1500, 0, 0x2);
    QCOMPARE(std::count(shell.runs.begin(), shell.runs.end(), 1), 2);
    QCOMPARE(counted(), 1);
}

// The mould opens while the board is silent (on settings maybe not those
// in force by then): its rise read at the return opens its cycle and the
// check judges it, but takes no template of it and no step of the quota,
// also where the rise waits for a camera and the board falls silent again
// meanwhile. The next mould, seen opening, does.
void TestCycleEngine::openingReadAtTheBoardsReturnTakesNoTemplate_data()
{
    QTest::addColumn<bool>("silentAgain");
    QTest::newRow("served at the return") << false;
    QTest::newRow("kept for a camera, the board silent again") << true;
}

void TestCycleEngine::openingReadAtTheBoardsReturnTakesNoTemplate()
{
    QFETCH(bool, silentAgain);
    Cycle::Settings s = standard();
    s.isUpdateTemp = 1;
    s.productAlarmCount = 5;
    Running r(s);
    if (silentAgain)
        r.engine.cameraLost(500, r.shell);
    r.engine.boardSilent(r.shell); // the mould opens unseen
    r.engine.boardBack(r.shell);
    if (silentAgain) {
        tickAway(r.engine, r.shell, 1000, 0x1, 0x1); // the rise read at the return, kept for the camera
        r.engine.boardSilent(r.shell);
        r.tick(1100, 0, 0x1); // the camera back
    } else {
        r.tick(1000, 0x1, 0x1); // the rise read at the return
    }
    r.tick(1200, 0, 0x1);
    QCOMPARE(r.shell.count(Cycle::Effect::CycleCounted), 1);
    QCOMPARE(r.shell.count(Cycle::Effect::TemplatesUpdate), 0);
    QCOMPARE(r.engine.state().productOKCount, 0);
    if (silentAgain)
        return;
    r.tick(2000, 0, 0);     // shut
    r.tick(3000, 0x1, 0x1); // the next mould
    r.tick(3100, 0, 0x1);
    QCOMPARE(r.shell.count(Cycle::Effect::CycleCounted), 2);
    QCOMPARE(r.shell.count(Cycle::Effect::TemplatesUpdate), 1);
    QCOMPARE(r.engine.state().productOKCount, 1);
}

// The left side's mold check fails on a turntable checking the left side
// only; the program is killed and started on settings that check the right
// side only. The alarm stands again, but its detection is in no use now:
// its re-check runs on no camera, so it lets the alarm go without passing
// any mould for the quota (the start's hold checks the mould as it stands).
void TestCycleEngine::reCheckOfADetectionNotInUseStepsNoQuota()
{
    Cycle::Settings s = pairSteps(2, 0);
    s.productAlarmCount = 3;
    RecordingShell shell;
    auto engine = runningEngine(s, shell);
    shell.ngCameras = 1;
    tickAt(*engine, shell, 1000, 0x1, 0x1); // the table at its left end
    QCOMPARE(engine->state().alarmState, 2);
    QCOMPARE(engine->state().curDetect, 1);
    shell.ngCameras = 0;
    Cycle::Settings right = pairSteps(2, 1);
    right.productAlarmCount = 3;
    const Cycle::Standing kept = restartWith(engine, right, shell, 1100);
    engine->restoreAlarm(kept.ngDetect, kept.ngCameras, kept.leftSide, 1100, shell);
    QCOMPARE(engine->state().alarmState, 2);
    const size_t runs = shell.runs.size();
    engine->reCheckFromEditor(1200, shell);
    QCOMPARE(shell.runs.size(), runs);
    QVERIFY(engine->state().alarmState != 2);
    QCOMPARE(engine->state().productOKCount, 0);
    QVERIFY(engine->publishedWord() & 0x1); // the hold stands
}

// Two-colour: the mould opens under the start's hold, a snapshot of the
// mold check finds a part left in, and the program is killed under its
// alarm. Back, the operator lets that alarm go ("Don't Detect"); the mold
// check the hold owes the mould then runs and fails too. Its re-check
// judges the camera again: the snapshot's release does not pass the part
// still in the mould.
void TestCycleEngine::checkAfterADontDetectIsReCheckedOnItsCameras()
{
    Cycle::Settings s = pairSteps(1, 2, 1);
    s.trigInDelay[0] = 1;
    s.trigInDelay[1] = 2;
    RecordingShell shell;
    auto engine = std::make_unique<Cycle::Engine>(s);
    engine->takeUp(Cycle::Standing{});
    engine->start(0, shell);
    tickAt(*engine, shell, 500, 0x2, 0x2);  // the door shut
    tickAt(*engine, shell, 1000, 0x1, 0x3); // the mould opens under the hold
    engine->snapshot(1);
    shell.ngCameras = 1; // a part left in
    shell.ngDetect = 1;
    tickAt(*engine, shell, 1050, 0, 0x3);
    QCOMPARE(engine->state().alarmState, 2);
    tickAt(*engine, shell, 1080, 0x4, 0x7); // the side's signal
    const Cycle::Standing kept = restartWith(engine, s, shell, 1200);
    engine->restoreAlarm(kept.ngDetect, kept.ngCameras, kept.leftSide, 1200, shell);
    QCOMPARE(engine->state().alarmState, 2);
    engine->releaseAll(1300, true, shell); // Don't Detect
    tickAt(*engine, shell, 1400, 0, 0x7);
    QCOMPARE(engine->state().alarmState, 2); // the hold's mold check failed
    QCOMPARE(engine->state().curDetect & 1, 1);
    const size_t runs = shell.runs.size();
    engine->reCheckFromEditor(1500, shell);
    QCOMPARE(int(shell.runs.size() - runs), 1);
    QCOMPARE(engine->state().alarmState, 2);
    QVERIFY(engine->publishedWord() & 0x1);
}

// A half-auto turntable checking its right side only: the board falls
// silent, and meanwhile the table opens at its left end and the start key
// is given. Back, the start key runs the mold check on the mould standing
// open, on the right side's regions: whatever the verdict, no template of
// it and no step of the quota.
void TestCycleEngine::mouldAtASideNotCheckedStepsNoQuota()
{
    Cycle::Settings s = pairSteps(2, 1, 0, 1);
    s.productAlarmCount = 3;
    s.isUpdateTemp = 1;
    Running r(s);
    r.engine.boardSilent(r.shell);
    r.engine.boardBack(r.shell);
    r.tick(1000, 0x5, 0x5); // the left end's and the start key's rises read at the return
    r.engine.advance(2000, r.shell);
    QVERIFY(!r.shell.runs.empty());
    QCOMPARE(r.engine.state().productOKCount, 0);
    QVERIFY(!r.shell.saw(Cycle::Effect::TemplatesUpdate));
}

// Half-automatic without the product check: the mould opens while
// detection is stopped. At the operator's start it stands open unchecked,
// before the start key that triggers its mold check: the clamp stays cut
// until that check passes, on the start key.
void TestCycleEngine::startHoldsAMouldOpenBeforeItsCheckStep()
{
    Cycle::Settings s = standard();
    s.isHalfAuto = 1;
    s.detectTrigin[1] = 2;
    RecordingShell shell;
    auto engine = runningEngine(s, shell);
    engine->stop(500, shell);
    tickAt(*engine, shell, 1000, 0x1, 0x1); // the mould opens, unseen by detection
    engine->start(1100, shell);
    tickAt(*engine, shell, 1200, 0, 0x1);
    QVERIFY(shell.runs.empty());
    QVERIFY(engine->publishedWord() & 0x1);
    tickAt(*engine, shell, 1300, 0x4, 0x5); // the start key
    QCOMPARE(QVector<int>(shell.runs.begin(), shell.runs.end()), QVector<int>{1});
    QCOMPARE(engine->publishedWord() & 0x1, 0);
}

// Half-automatic: detection stopped, the board falls silent and the
// operator starts while it is silent: the levels the start finds are old
// (the mould shut), and the mould opens unseen. A snapshot's alarm stands
// when the board comes back; released, the mould is still unchecked: the
// start's hold keeps the clamp cut, saying why, until the mold check passes
// on the start key.
void TestCycleEngine::startWhileTheBoardIsSilentHoldsAtItsReturn()
{
    Cycle::Settings s = standard();
    s.isHalfAuto = 1;
    s.detectTrigin[1] = 2;
    Running r(s);
    r.engine.stop(500, r.shell);
    r.engine.boardSilent(r.shell);
    r.engine.start(600, r.shell);
    r.tick(700, 0, 0); // the last levels read: shut
    r.engine.snapshot(1);
    r.shell.ngCameras = 1; // a part left in
    r.tick(800, 0, 0);
    QCOMPARE(r.engine.state().alarmState, 2);
    r.engine.boardBack(r.shell);
    r.tick(900, 0x1, 0x1); // the mould opened meanwhile
    r.shell.ngCameras = 0;
    r.engine.releaseAll(1000, true, r.shell); // Don't Detect
    r.tick(1100, 0, 0x1);
    QVERIFY(r.engine.state().seq.startCheckPending);
    QVERIFY(r.word() & 0x1);
    r.shell.runs.clear();
    r.tick(1200, 0x4, 0x5); // the start key
    QCOMPARE(QVector<int>(r.shell.runs.begin(), r.shell.runs.end()), QVector<int>{1});
    QCOMPARE(r.word() & 0x1, 0);
}

// The board falls silent under an NG alarm. Standing all along, the clamp
// stood cut: the return holds nothing, the alarm stands as it was. Let go
// while the board is still silent, detection ran again on old levels (and
// here a snapshot's NG alarm stands when the board comes back): the mould
// is unchecked since the silence, so the return holds it.
void TestCycleEngine::boardBackAfterAnAlarmHoldsWhereDetectionRan_data()
{
    QTest::addColumn<bool>("letGo");
    QTest::newRow("the alarm standing all along") << false;
    QTest::newRow("the alarm let go meanwhile") << true;
}

void TestCycleEngine::boardBackAfterAnAlarmHoldsWhereDetectionRan()
{
    QFETCH(bool, letGo);
    Running r(standard());
    r.shell.ngCameras = 1;
    r.tick(1000, 0x1, 0x1); // the part left in: NG alarm
    QCOMPARE(r.engine.state().alarmState, 2);
    r.engine.boardSilent(r.shell);
    if (letGo) {
        r.shell.ngCameras = 0;
        r.engine.releaseAll(1100, true, r.shell); // Don't Detect
        r.tick(1200, 0, 0x1);
        r.engine.snapshot(1);
        r.shell.ngCameras = 1;
    }
    r.tick(1300, 0, 0x1);
    QCOMPARE(r.engine.state().alarmState, 2);
    QCOMPARE(r.engine.boardBack(r.shell), letGo);
    QCOMPARE(r.engine.state().seq.startCheckPending, letGo);
    QCOMPARE(r.engine.state().alarmState, 2);
}

// Two-colour: the product check of a right-side mould fails and the side's
// signal comes while its alarm stands (kept to lead on to the mold check
// after the release). The machine closes, the safety door releases the
// product NG, and the next mould (the left side's) opens: the right side's
// signal kept is not this mould's, so its mold check waits for its own side
// signal and judges it on that side's regions.
void TestCycleEngine::sideSignalKeptForAReleaseIsNotTheNextMoulds()
{
    Cycle::Settings s = pairSteps(1, 2, 1);
    s.isSafeAlarmDetect1 = 1;
    s.isUpdateTemp = 1;
    s.trigInDelay[1] = 2;
    Running r(s);
    r.shell.ngCameras = 1;
    r.tick(1000, 0x1, 0x1); // a right-side mould opens: a bad product
    QCOMPARE(r.engine.state().alarmState, 2);
    r.tick(1100, 0x4, 0x5); // its side's signal
    r.tick(1200, 0, 0);     // the machine closes
    r.shell.ngCameras = 0;
    r.tick(1300, 0x2, 0x2); // the safety door closes: the product NG let go
    QVERIFY(r.engine.state().alarmState != 2);
    r.shell.runs.clear();
    r.tick(1400, 0x1, 0x3); // the left side's mould opens
    r.engine.advance(3000, r.shell);
    QVERIFY(std::find(r.shell.runs.begin(), r.shell.runs.end(), 1) == r.shell.runs.end());
    QVERIFY(!r.shell.saw(Cycle::Effect::TemplatesUpdate));
    r.tick(3100, 0x8, 0xB); // its side's signal
    r.engine.advance(3400, r.shell);
    QCOMPARE(r.shell.runs.back(), 3);
}

// Two-colour, the left side checked: its mold check fails, and the program
// is killed and started on settings that check the right side only, with
// the product check. The alarm comes back on its own side; once the
// operator lets it go, the right side is in force again: the next mould's
// product check runs at its opening.
void TestCycleEngine::restoredAlarmsSideEndsWithItsRelease()
{
    Cycle::Settings s = pairSteps(1, 0);
    s.trigInDelay[1] = 2;
    RecordingShell shell;
    auto engine = runningEngine(s, shell);
    tickAt(*engine, shell, 1000, 0x1, 0x1); // the left mould opens
    shell.ngCameras = 1;
    tickAt(*engine, shell, 1100, 0x4, 0x5); // its side's signal
    engine->advance(1400, shell);
    QCOMPARE(engine->state().alarmState, 2);
    shell.ngCameras = 0;
    Cycle::Settings right = pairSteps(1, 1, 1);
    right.trigInDelay[1] = 2;
    const Cycle::Standing kept = restartWith(engine, right, shell, 1500);
    engine->restoreAlarm(kept.ngDetect, kept.ngCameras, kept.leftSide, 1500, shell);
    QCOMPARE(engine->state().alarmState, 2);
    engine->releaseAll(1600, true, shell); // Don't Detect
    tickAt(*engine, shell, 1700, 0, 0);    // the machine closes
    shell.runs.clear();
    tickAt(*engine, shell, 2000, 0x1, 0x1); // the right mould opens
    engine->advance(2100, shell);
    QCOMPARE(QVector<int>(shell.runs.begin(), shell.runs.end()), QVector<int>{2});
}

// The start holds the ejector for the product check of the mould standing
// open (its OK gives it back). Before that check runs, settings are applied
// whose product check cuts nothing by its NG, so gives nothing back by its
// OK: the ejector is given back at once, not held for good.
void TestCycleEngine::ejectorHeldForAProductCheckTheSettingsDropIsGivenBack()
{
    Cycle::Settings s = standard(true);
    s.isCloseCut = 1;
    RecordingShell shell;
    auto engine = runningEngine(s, shell);
    engine->stop(500, shell);
    tickAt(*engine, shell, 600, 0x1, 0x1); // the mould opens while stopped
    engine->cameraLost(700, shell);        // no check can run yet
    engine->start(800, shell);
    tickAt(*engine, shell, 900, 0, 0x1);
    QCOMPARE(engine->publishedWord() & 0x2, 0x2); // held for the product check
    Cycle::Settings noCut = s;
    noCut.isNG0NoCut = 1;
    engine->applySettings(noCut);
    tickAt(*engine, shell, 1000, 0, 0x1);
    QCOMPARE(engine->publishedWord() & 0x2, 0);
}

// Multi-detection in order: the last step's input came and its delay
// counts when a snapshot's NG alarm breaks the cycle off, and the operator
// starts over that alarm. The machine gives that input no more: the step
// runs again after its delay, and its OK lets the clamp go.
void TestCycleEngine::startOverASnapshotRunsTheStepWhoseDelayItBrokeOff()
{
    Cycle::Settings s = multiSteps(2, 1);
    s.trigInDelay[1] = 2;
    Running r(s);
    r.tick(1000, 0x1, 0x1); // step 0
    r.tick(1100, 0, 0);
    r.tick(1200, 0x4, 0x4); // step 1's input: its delay counts
    r.engine.snapshot(0);
    r.shell.ngCameras = 1;
    r.tick(1250, 0, 0);
    QCOMPARE(r.engine.state().alarmState, 2);
    r.shell.ngCameras = 0;
    r.shell.runs.clear();
    r.engine.releaseStartHold(r.shell);
    r.engine.start(1300, r.shell);
    r.tick(1400, 0, 0);
    QVERIFY(r.word() & 0x1); // held until the step passes
    r.engine.advance(2000, r.shell);
    QCOMPARE(QVector<int>(r.shell.runs.begin(), r.shell.runs.end()), QVector<int>{1});
    QCOMPARE(r.word() & 0x1, 0);
}

// Multi-detection in order: step 0 passes, a camera is lost, and while it
// is away the machine gives step 1's input and input 1 (no step's) rises.
// Back, both are seen together: input 1 ends that tick as an input out of
// order does, and step 1's input waits for the next tick instead of being
// lost: step 1 runs and the clamp is let go.
void TestCycleEngine::stepKeptWithAnotherInputForTheCamerasRuns()
{
    Cycle::Settings s = multiSteps(2, 1);
    s.trigInDelay[1] = 2;
    Running r(s);
    r.tick(1000, 0x1, 0x1); // step 0
    r.tick(1100, 0, 0);
    r.engine.cameraLost(1200, r.shell);
    tickAway(r.engine, r.shell, 1300, 0x4, 0x4); // step 1's input
    tickAway(r.engine, r.shell, 1400, 0, 0);
    tickAway(r.engine, r.shell, 1500, 0x2, 0x2); // input 1, no step's
    r.shell.runs.clear();
    for (Cycle::Ms now = 1600; now <= 2200; now += 100) {
        r.engine.advance(now, r.shell);
        r.tick(now, 0, 0x2);
    }
    QCOMPARE(QVector<int>(r.shell.runs.begin(), r.shell.runs.end()), QVector<int>{1});
    QCOMPARE(r.word() & 0x1, 0);
}

// Two-colour on both sides with the product check: the left side's signal
// runs the product check again on its regions, NG. While a camera is lost
// input 1 rises and the operator lets the product go (Don't Detect): the
// release leads on to the mold check on the side's signal. Back, input 1
// is looked at first; the signal the release kept still has its turn and
// the left mold check runs.
void TestCycleEngine::releasesInputWaitsForItsTurn()
{
    Cycle::Settings s = pairSteps(1, 2, 1);
    s.trigInDelay[0] = 1;
    s.trigInDelay[1] = 2;
    Running r(s);
    r.tick(1000, 0x1, 0x1); // the mould opens: the product check counts down
    r.engine.advance(1200, r.shell);
    r.tick(1200, 0, 0x1);
    r.shell.ngCameras = 1;
    r.shell.ngDetect = 2;
    r.tick(1300, 0x8, 0x9); // the left side's signal: its product check NG
    QCOMPARE(r.engine.state().alarmState, 2);
    r.shell.ngCameras = 0;
    r.engine.cameraLost(1400, r.shell);
    tickAway(r.engine, r.shell, 1500, 0x2, 0xb);
    r.engine.releaseAll(1600, true, r.shell); // Don't Detect
    r.shell.runs.clear();
    for (Cycle::Ms now = 1700; now <= 2500; now += 100) {
        r.engine.advance(now, r.shell);
        r.tick(now, 0, 0xb);
    }
    QCOMPARE(QVector<int>(r.shell.runs.begin(), r.shell.runs.end()), QVector<int>{3});
}

void TestCycleEngine::productNGAfterTheMoldInputLeadsOnToTheMoldCheck_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("halfAuto");
    QTest::addColumn<int>("moldInput");
    QTest::addColumn<int>("moldDetect");
    QTest::newRow("two-colour, right side") << 1 << 0 << 2 << 1;
    QTest::newRow("standard, half-automatic") << 0 << 1 << 2 << 1;
    QTest::newRow("turntable, half-automatic") << 2 << 1 << 2 << 1;
}

// With the product check: the mold check's own input (the side's signal,
// the start key) is served with the opening, both delays counting, then the
// product check is NG. Its alarm stops the mold check; released by a
// passing re-check, the input that came is served again and the mold check
// runs, instead of the clamp standing cut with nothing due.
void TestCycleEngine::productNGAfterTheMoldInputLeadsOnToTheMoldCheck()
{
    QFETCH(int, mode);
    QFETCH(int, halfAuto);
    QFETCH(int, moldInput);
    QFETCH(int, moldDetect);
    Cycle::Settings s = pairSteps(mode, 0, 1, halfAuto);
    if (mode == 0) {
        s = standard();
        s.isUse0 = 1;
        s.detectEnable[0] = 1;
        s.isHalfAuto = 1;
        s.detectTrigin[1] = 2;
    }
    s.trigInDelay[0] = 3;
    s.trigInDelay[1] = 1;
    Running r(s);
    // The mould opens and the mold check's input comes in the same tick (a
    // long tick, or both kept while a camera was away).
    r.tick(1000, 0x1 | 1 << moldInput, 0x1 | 1 << moldInput);
    r.shell.ngCameras = 1;
    r.shell.ngDetect = 0;
    for (Cycle::Ms now = 1200; now <= 1500; now += 100) {
        r.engine.advance(now, r.shell);
        r.tick(now, 0, 0x1 | 1 << moldInput);
    }
    QCOMPARE(r.engine.state().alarmState, 2);
    r.shell.ngCameras = 0;
    r.shell.runs.clear();
    r.engine.reCheckFromEditor(1600, r.shell);
    for (Cycle::Ms now = 1700; now <= 2500; now += 100) {
        r.engine.advance(now, r.shell);
        r.tick(now, 0, 0x1 | 1 << moldInput);
    }
    QVERIFY(std::count(r.shell.runs.begin(), r.shell.runs.end(), moldDetect) >= 1);
    QCOMPARE(r.word() & 0x1, 0);
}

// Multi-detection by input, each step cutting its own output: a start over
// step 0's NG alarm runs the step again, but a camera is lost before it
// can, and the operator's snapshot of detection 0 runs first once it is
// back, NG; input 1 re-checks it, NG again. A start over that alarm runs
// step 0 again (its output still cut for it) instead of leaving the
// machine waiting at step 0 with nothing due and nothing on the screen.
void TestCycleEngine::startOverASnapshotRunsTheStepItBrokeOff()
{
    Cycle::Settings s = multiSteps(2, 0);
    s.trigInDelay[0] = 1;
    for (int& mode : s.CutOutputMode)
        mode = 1; // self
    Running r(s);
    r.shell.ngCameras = 1;
    r.tick(1000, 0x1, 0x1); // step 0's input, a bad part
    r.engine.advance(1100, r.shell);
    r.tick(1100, 0, 0);
    QCOMPARE(r.engine.state().alarmState, 2);
    r.engine.start(2000, r.shell); // step 0 to run again
    r.engine.cameraLost(2050, r.shell);
    tickAway(r.engine, r.shell, 2100, 0, 0);
    r.engine.snapshot(0);
    r.tick(2200, 0, 0); // back: the snapshot first, NG
    QCOMPARE(r.engine.state().alarmState, 2);
    r.tick(2300, 0x2, 0x2); // input 1 re-checks it: still NG
    QCOMPARE(r.engine.state().alarmState, 2);
    r.engine.start(3000, r.shell);
    r.shell.ngCameras = 0; // the part taken out
    r.shell.runs.clear();
    for (Cycle::Ms now = 3100; now <= 3400; now += 100) {
        r.engine.advance(now, r.shell);
        r.tick(now, 0, 0x2);
    }
    QCOMPARE(QVector<int>(r.shell.runs.begin(), r.shell.runs.end()), QVector<int>{0});
    QCOMPARE(r.word() & 0x2, 0);
}

QTEST_MAIN(TestCycleEngine)
#include "tst_cycleengine.moc"

#include "world.h"

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "cycle/cyclerules.h"

namespace Explore {

bool gTrace = false;

// The installation's side of one engine call: the cameras' verdicts, the
// board's word, the effects, all into the world's book.
class WorldShell : public Cycle::Shell
{
public:
    explicit WorldShell(World& world) : w(world) {}
    Cycle::Verdict detect(int camera, int detect, int recheckLeft) override
    {
        return w.verdict(camera, detect, recheckLeft);
    }
    void publish(int word, int held) override { w.published(word, held); }
    void effect(const Cycle::Fx& fx) override { w.effect(fx); }

private:
    World& w;
};

namespace {

bool bit(int word, int n)
{
    return n >= 0 && n < 31 && ((word >> n) & 1) != 0;
}

std::string hex(int v)
{
    std::ostringstream t;
    t << std::hex << v;
    return t.str();
}

} // namespace

World::World(const SetUp& setUp, const Cycle::Settings& settings, const int (&rows)[8])
    : mSetUp(&setUp), mPanel(settings), mEngine(settings)
{
    std::copy(rows, rows + 8, mRows);
    mMachine.wiring = settings;
    WorldShell shell(*this);
    mEngine.takeUp(mStored);
    mEngine.start(mNow, shell);
    tick();
}

// ---------------------------------------------------------------------------
// What may happen

std::vector<Act> World::acts() const
{
    std::vector<Act> out;
    const Machine& m = mMachine;
    const Cycle::Settings& w = m.wiring;
    auto machine = [&out](MachineAct a) { out.push_back(Act{Act::Machine, std::uint8_t(a), 0}); };
    if (m.phase == Machine::Closed) {
        machine(MachineAct::OpenGood);
        machine(MachineAct::OpenPartLeft);
        if (mPanel.sysFun == 3 || mPanel.isUse0)
            machine(MachineAct::OpenBadPart);
    } else {
        const int awaited = awaitedOutput(m);
        const bool go = awaited < 0 || permitted(awaited);
        if (w.sysFun == 0) {
            if (awaited == 1) {
                if (go)
                    machine(MachineAct::Eject);
            } else if (w.isHalfAuto && !bit(m.given, 2)) {
                machine(MachineAct::StartKey);
            } else if (go) {
                machine(MachineAct::Close);
            }
        } else if (w.sysFun == 1) {
            if (!bit(m.given, m.side ? 2 : 3))
                machine(MachineAct::SideSignal);
            else if (go)
                machine(MachineAct::Close);
        } else if (w.sysFun == 2) {
            if (w.isHalfAuto && !bit(m.given, 2))
                machine(MachineAct::StartKey);
            else if (go)
                machine(MachineAct::Close);
        } else if (go) {
            machine(m.step < w.steps ? MachineAct::StepInput : MachineAct::Close);
        }
    }
    // The machine's safety interlock: no close while the safety door is open.
    if (!mDoorClosed)
        out.erase(std::remove_if(
                      out.begin(), out.end(),
                      [](const Act& a) { return a.who == Act::Machine && MachineAct(a.what) == MachineAct::Close; }),
                  out.end());
    if (mEngine.nextDeadline() != Cycle::kNever)
        out.push_back(Act{Act::Time, 1, 0});

    const Cycle::State& s = mEngine.state();
    auto op = [&out](OperatorAct a, int arg = 0) {
        out.push_back(Act{Act::Operator, std::uint8_t(a), std::uint8_t(arg)});
    };
    const Cycle::Settings& p = mPanel;
    if (p.sysFun == 3) {
        op(OperatorAct::Snapshot, 0);
        op(OperatorAct::Snapshot, Cycle::lastStep(p));
    } else {
        for (int d = 0; d < (Cycle::pairMode(p) ? 4 : 2); ++d)
            if (p.detectEnable[d])
                op(OperatorAct::Snapshot, d);
    }
    if (mPartLeft || mBadProduct || mFailingSteps)
        op(OperatorAct::Mend);
    if (s.alarmState == 2) {
        op(OperatorAct::ReCheck);
        op(OperatorAct::DontDetect);
        if (p.cameras > 1)
            op(OperatorAct::DontDetectOne);
    }
    if (p.isInput4NocheckCur)
        op(OperatorAct::Input3);
    op(mDoorClosed ? OperatorAct::DoorOpen : OperatorAct::DoorClose);
    if (s.productAlarm)
        op(OperatorAct::ConfirmQuota);
    op(s.runState == 3 ? OperatorAct::Start : OperatorAct::Stop);
    // The settings panel does not open over an NG alarm.
    const auto& changes = settingChanges();
    for (size_t i = 0; i < changes.size() && s.alarmState != 2; ++i) {
        Cycle::Settings t = mPanel;
        if (changes[i].apply(t, mRows))
            op(OperatorAct::Apply, int(i));
    }
    auto fault = [&out](FaultAct a) { out.push_back(Act{Act::Fault, std::uint8_t(a), 0}); };
    fault(FaultAct::Restart);
    fault(mCameraLost ? FaultAct::CameraBack : FaultAct::CameraLost);
    fault(mBoardSilent ? FaultAct::BoardBack : FaultAct::BoardSilent);
    return out;
}

void World::apply(const Act& act)
{
    switch (act.who) {
    case Act::Time:
        if (act.what == 1)
            wait();
        else
            tick();
        break;
    case Act::Machine:
        machineAct(MachineAct(act.what));
        break;
    case Act::Operator:
        operatorAct(OperatorAct(act.what), act.arg);
        break;
    case Act::Fault:
        faultAct(FaultAct(act.what));
        break;
    }
    // Settings that take force while the start's hold waits for its check
    // decide which check that is.
    if (mOpening.requiredAfterRestart >= 0 && mEngine.state().seq.startCheckPending &&
        !(mEngine.settings() == mHoldSettings)) {
        Machine now = mMachine;
        now.wiring = mEngine.settings();
        mOpening.requiredAfterRestart = 1 << moldCheckOfWiring(now);
        // Multi-detection: the new run takes the machine up by them, as
        // by settings stored before the restart.
        if (mOpening.open && mMachine.wiring.sysFun == 3 && !(mEngine.settings() == mMachine.wiring))
            mOpening.monitored = false;
    }
    // Settings that took force meanwhile set the outputs' rests anew: the
    // pulses begun before are not followed further.
    if (!(mEngine.settings() == mHoldSettings))
        for (Cycle::Ms& ok : mStepOk)
            ok = Cycle::kNever;
    mHoldSettings = mEngine.settings();
    if (mBroken.empty())
        checkRecut();
    if (mBroken.empty())
        checkQuiet();
    if (mBroken.empty())
        checkQuota();
    if (mBroken.empty() && mCountsDue) {
        mCountsDue = false;
        checkCounts();
    }
}

// ---------------------------------------------------------------------------
// The engine's side

int World::inputLevels() const
{
    int levels = machineLevels(mMachine);
    if (mDoorClosed)
        levels |= 1 << 1;
    return levels;
}

bool World::permitted(int output) const
{
    // A silent board gets the clamp-cut word from the IO thread (in
    // multi-detection the steps' outputs cut too).
    const Cycle::Settings& w = mMachine.wiring;
    if (mBoardSilent && (output == 0 || (w.sysFun == 3 && bit(Cycle::CycleRules::stepOutputs(w, w.steps), output))))
        return false;
    return !bit(mEngine.publishedWord(), output);
}

void World::tick(int pulse)
{
    WorldShell shell(*this);
    mEngine.applySettings(mPanel);
    Cycle::TickIn in;
    in.now = mNow;
    // A silent board reports nothing: the engine keeps what it last read.
    const int levels = mBoardSilent ? mBoardLevels : inputLevels() | pulse;
    mEdges.feed(levels, mNow);
    for (int i = 0; i < Cycle::CycleRules::kTriggerInputs; ++i)
        if (mEdges.take(i))
            in.rises |= 1 << i;
    in.levels = mEdges.steadyWord();
    in.raw = levels;
    mSeenLevels = levels;
    in.camerasWorking = !mCameraLost;
    in.framesUsable = !mCameraLost;
    mEngine.tick(in, shell);
}

void World::wait()
{
    const Cycle::Ms next = mEngine.nextDeadline();
    if (next == Cycle::kNever)
        return;
    mNow = std::max(mNow, next);
    tick();
}

Cycle::Verdict World::verdict(int camera, int detect, int recheckLeft)
{
    (void)recheckLeft;
    Cycle::Verdict v;
    v.usable = !(mCameraLost && camera == 0);
    // A closed mould never looks like the taught open one.
    v.ok = v.usable && mOpening.open && !failsNow(detect);
    if (gTrace)
        std::printf("    detect %d on camera %d: %s (open %d)\n", detect, camera, v.ok ? "OK" : "NG",
                    int(mOpening.open));
    if (!mOpening.open || detect < 0 || detect > 7)
        return v;
    // The start's hold checks the mould on the settings in force as it
    // runs (ones applied while it waited take force first).
    const Cycle::State& state = mEngine.state();
    if (mOpening.requiredAfterRestart >= 0 && state.seq.startCheckPending && !state.snapshotRunning) {
        Machine now = mMachine;
        now.wiring = mEngine.settings();
        mOpening.requiredAfterRestart = 1 << moldCheckOfWiring(now);
    }
    int& passed = mOpening.passed[detect];
    if (v.ok)
        passed |= 1 << camera;
    else
        passed &= ~(1 << camera);
    // A snapshot's run, whenever it comes (an alarm standing runs it at its
    // release), is no step of the cycle.
    const bool snapshot = mEngine.state().snapshotRunning || mSnapshotAlarm;
    if (!snapshot && bit(requiredChecks(mMachine), detect)) {
        mOpening.judged = true;
        if (!v.ok)
            mOpening.failed = true;
        // A check that is not the cycle's (the start's, the door's before
        // the side is known) leaves the cycle's own to come.
        if (detect == moldCheckOf(mMachine.side) && !state.startCheckRunning)
            mOpening.moldJudged = true;
    }
    // The quota counts an opening whose mold check passed once.
    const int all = Cycle::cameraBits(mPanel);
    if (quotaCounts(detect) && (passed & all) == all && !mOpening.quotaCounted) {
        mOpening.quotaCounted = true;
        ++mOkSinceQuota;
    }
    // A snapshot's OK (its alarm's re-check too) drives no output: no
    // pulse follows it.
    if (mMachine.wiring.sysFun == 3 && (passed & all) == all && !snapshot && state.cycleKind != 2 && !mSnapshotAlarm)
        mStepOk[detect] = mNow;
    return v;
}

int World::moldCheckOfWiring(const Machine& m)
{
    const Cycle::Settings& w = m.wiring;
    if (w.sysFun == 3)
        return Cycle::lastStep(w);
    // A side the settings fix is checked on its own regions, wherever the
    // machine stands.
    int side = m.side;
    if (Cycle::pairMode(w) && (w.isLeftR == 0 || w.isLeftR == 1))
        side = w.isLeftR == 0 ? 1 : 0;
    return Cycle::pairMode(w) && !side ? 3 : 1;
}

bool World::quotaCounts(int detect) const
{
    if (detect == moldCheckOf(mMachine.side))
        return true;
    // A kill or a stop puts the stored settings in force at once: the
    // mould standing open is judged by them.
    if (!(mEngine.settings() == mMachine.wiring)) {
        Machine now = mMachine;
        now.wiring = mEngine.settings();
        return detect == moldCheckOfWiring(now);
    }
    return false;
}

int World::moldCheckOf(int side) const
{
    const Cycle::Settings& w = mMachine.wiring;
    if (w.sysFun == 3)
        return Cycle::lastStep(w);
    return Cycle::pairMode(w) && !side ? 3 : 1;
}

bool World::failsNow(int detect) const
{
    if (!mOpening.open)
        return false;
    const Cycle::Settings& w = mMachine.wiring;
    if (w.sysFun == 3)
        return bit(mFailingSteps, detect);
    // The part the ejector has not pushed out yet lies in the mould.
    if ((detect & 1) && ejectorDriven(w) && mMachine.phase != Machine::Ejected)
        return true;
    if (Cycle::pairMode(w)) {
        // The other side's regions do not find what lies in this mould.
        const int side = detect < 2 ? 1 : 0;
        if (side != mMachine.side)
            return false;
    }
    return (detect & 1) ? mPartLeft : mBadProduct;
}

void World::published(int word, int held)
{
    const int shown = (word | held) & 0x1FF;
    if (mWords.empty() || mWords.back() != shown)
        mWords.push_back(shown);
}

void World::effect(const Cycle::Fx& fx)
{
    auto store = [this] { mStored = mEngine.standing(); };
    if (gTrace)
        std::printf("    effect %d (%d, %d, %d)\n", int(fx.kind), fx.a, fx.b, fx.c);
    switch (fx.kind) {
    case Cycle::Effect::CycleCounted:
        ++mCounted;
        if (fx.a != 0)
            ++mFailed;
        break;
    case Cycle::Effect::AlarmRaised:
        mAlarmDetect = fx.a;
        mSnapshotAlarm = mEngine.state().snapshotRunning || mEngine.state().cycleKind == 2;
        store();
        break;
    case Cycle::Effect::StandingChanged:
        store();
        break;
    case Cycle::Effect::AlarmDropped:
        mSnapshotAlarm = false;
        store();
        break;
    case Cycle::Effect::AlarmReleased:
        mReleasedSnapshot = mSnapshotAlarm;
        mSnapshotAlarm = false;
        break;
    case Cycle::Effect::HoldReleased:
        // The operator let the mould the start's hold waited for go, on
        // record: the check the hold asked for counts as released.
        if (mOpening.open && mOpening.requiredAfterRestart >= 0)
            for (int d = 0; d < 8; ++d)
                if (bit(mOpening.requiredAfterRestart, d))
                    mOpening.passed[d] = 0xFF;
        break;
    case Cycle::Effect::Judged:
        if (fx.c & Cycle::JudgedStore)
            store();
        break;
    case Cycle::Effect::Record:
        // The self-clear's release, on record: the cameras of its alarm
        // count as released from this mould.
        if (mOpening.open && mAlarmDetect >= 0 && mAlarmDetect < 8) {
            mOpening.passed[mAlarmDetect] = 0xFF;
            releasedForQuota(mAlarmDetect);
        }
        // Multi-detection: a release on record gives the step's output as
        // its OK would, its pulse from now (a snapshot's alarm drives none).
        if (fx.a == Cycle::RecordDontDetect && mMachine.wiring.sysFun == 3 && mEngine.settings().sysFun == 3 &&
            !mReleasedSnapshot && mAlarmDetect >= 0 && mAlarmDetect < 8)
            mStepOk[mAlarmDetect] = mNow;
        break;
    case Cycle::Effect::TemplatesUpdate:
        checkTemplate(fx.a);
        break;
    case Cycle::Effect::ReleaseAsked: {
        // No region edits wait on the explorer's panel: nothing asks.
        break;
    }
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// The machine, the operator, the faults

void World::machineAct(MachineAct a)
{
    Machine& m = mMachine;
    switch (a) {
    case MachineAct::OpenGood:
    case MachineAct::OpenPartLeft:
    case MachineAct::OpenBadPart:
        opened(a);
        if (m.wiring.sysFun == 3) {
            machineAct(MachineAct::StepInput);
            return;
        }
        tick();
        break;
    case MachineAct::StartKey:
        m.given |= 1 << 2;
        tick();
        break;
    case MachineAct::SideSignal:
        m.given |= 1 << (m.side ? 2 : 3);
        tick();
        break;
    case MachineAct::Eject:
        checkMove(1, "the ejector pushed");
        m.phase = Machine::Ejected;
        break;
    case MachineAct::StepInput: {
        const int out = awaitedOutput(m);
        if (out >= 0)
            checkMove(out, "the machine went on to the next step");
        const int input = m.wiring.detectTrigin[m.step];
        mStepOk[m.step] = Cycle::kNever;
        ++m.step;
        // A pulse: up for one tick, down for the next.
        if (input >= 0 && input < 16)
            tick(1 << input);
        tick();
        break;
    }
    case MachineAct::Close:
        checkMove(0, "the machine closed");
        closed();
        tick();
        break;
    }
}

void World::opened(MachineAct a)
{
    Machine& m = mMachine;
    // The machine's set-up follows the panel's from this cycle on, unless
    // the monitor's cycle is still in flight (a check the operator's start
    // left due judges this mould): it runs on that cycle's settings.
    m.wiring = mEngine.inFlight() ? mEngine.settings() : mPanel;
    // A side the settings fix is the side the machine works on.
    if (Cycle::pairMode(m.wiring) && (m.wiring.isLeftR == 0 || m.wiring.isLeftR == 1))
        m.side = m.wiring.isLeftR == 0 ? 1 : 0;
    m.phase = Machine::Opening;
    m.given = 0;
    m.step = 0;
    const Cycle::Settings& w = m.wiring;
    mPartLeft = a == MachineAct::OpenPartLeft && w.sysFun != 3;
    mBadProduct = a == MachineAct::OpenBadPart && w.sysFun != 3;
    mFailingSteps = 0;
    if (w.sysFun == 3 && a == MachineAct::OpenPartLeft)
        mFailingSteps = 1 << Cycle::lastStep(w);
    if (w.sysFun == 3 && a == MachineAct::OpenBadPart)
        mFailingSteps = 1 << 0;
    const Cycle::State& s = mEngine.state();
    // The opening before closed before its check (an option let it), which
    // has not run yet: the check judges this mould, one count for both.
    const bool checkStillDue = mClosedUnchecked && s.seq.isOpen(mEngine.settings(), mEngine.settings().steps);
    mOpening = Opening{};
    mOpening.open = true;
    mOpening.monitored = s.runState == 1 && !mBoardSilent;
    mOpening.sharesCheck = checkStillDue;
}

void World::closed()
{
    Machine& m = mMachine;
    const Cycle::Settings& w = m.wiring;
    const bool closedUnchecked =
        !mOpening.moldJudged && (w.isNG1CutT || w.isNG1OK2 || w.isNG1Pulse || w.preCut > 0 || w.isSignalSeparation);
    mClosedUnchecked = closedUnchecked;
    if ((closedUnchecked || mOpening.sharesCheck) && mOpening.monitored) {
        // An option let it close before its check: whatever is counted once
        // the check ran stands.
        mResyncDue = true;
    } else if (mOpening.monitored) {
        ++mExpected;
        if (mOpening.failed)
            ++mExpectedFailed;
    } else {
        // A cycle the operator stopped or started in: whatever is counted
        // once it settled stands.
        mResyncDue = true;
    }
    m.phase = Machine::Closed;
    ++m.closes;
    mCountsDue = true;
    m.given = 0;
    mOpening = Opening{};
    mPartLeft = mBadProduct = false;
    mFailingSteps = 0;
    if (Cycle::pairMode(m.wiring) && m.wiring.isLeftR >= 2)
        m.side = m.side ? 0 : 1;
    else if (Cycle::pairMode(m.wiring))
        m.side = m.wiring.isLeftR == 1 ? 0 : 1;
}

void World::operatorAct(OperatorAct a, int arg)
{
    WorldShell shell(*this);
    mEngine.applySettings(mPanel);
    const Cycle::State& s = mEngine.state();
    switch (a) {
    case OperatorAct::Snapshot: {
        // The panel refuses a detection not in use, and in the two-sided
        // modes the other side's while one end's input stands.
        const Cycle::Settings& p = mPanel;
        if (!p.detectEnable[arg] && !(Cycle::pairMode(p) && arg < 2 && p.detectEnable[arg + 2]))
            return;
        if (Cycle::pairMode(p)) {
            const bool in0 = bit(mSeenLevels, 0);
            const bool in3 = bit(mSeenLevels, 3);
            if ((in0 && !in3 && arg >= 2) || (!in0 && in3 && arg < 2))
                return;
        }
        mEngine.snapshot(arg);
        break;
    }
    case OperatorAct::Mend:
        mPartLeft = mBadProduct = false;
        mFailingSteps = 0;
        return;
    case OperatorAct::ReCheck:
        mEngine.reCheckFromEditor(mNow, shell);
        break;
    case OperatorAct::DontDetect: {
        const int d = std::clamp(s.curDetect, 0, 7);
        mEngine.releaseAll(mNow, true, shell);
        if (mOpening.open) {
            mOpening.passed[d] = 0xFF;
            releasedForQuota(d);
        }
        break;
    }
    case OperatorAct::DontDetectOne: {
        const int d = std::clamp(s.curDetect, 0, 7);
        if (mOpening.open)
            mOpening.passed[d] |= 1;
        mEngine.releaseCamera(0, d);
        mEngine.reCheckFromEditor(mNow, shell);
        if (mOpening.open)
            releasedForQuota(d);
        break;
    }
    case OperatorAct::Input3:
        // A pulse of the button, then the tick below sees it fall.
        tick(1 << 3);
        break;
    case OperatorAct::DoorOpen:
        mDoorClosed = false;
        break;
    case OperatorAct::DoorClose:
        mDoorClosed = true;
        break;
    case OperatorAct::ConfirmQuota:
        mEngine.confirmQuota(mNow, shell);
        // An opening whose mold check passed before the confirm does not count again.
        mOkSinceQuota = 0;
        // Multi-detection: the confirm gives the clamp's step as its OK
        // would, its pulse from now.
        if (mMachine.wiring.sysFun == 3 && mEngine.settings().sysFun == 3) {
            const int last = Cycle::lastStep(mMachine.wiring);
            if (last >= 0 && last < 8 && mStepOk[last] != Cycle::kNever)
                mStepOk[last] = mNow;
        }
        break;
    case OperatorAct::Stop: {
        // A mould closed before its check (an option let it) whose check
        // is still to come: the stop ends that check unjudged, so the
        // counts taken for it from a settled future stand no more.
        const bool checkAfterClose = mClosedUnchecked && mEngine.inFlight();
        mEngine.releaseStartHold(shell);
        mEngine.stop(mNow, shell);
        mOpening.monitored = false;
        if (checkAfterClose) {
            mResyncDue = true;
            mCountsDue = true;
        }
        // The operator's stop gives every output its rest: no pulse runs on.
        for (Cycle::Ms& ok : mStepOk)
            ok = Cycle::kNever;
        break;
    }
    case OperatorAct::Start:
        mEngine.releaseStartHold(shell);
        mEngine.start(mNow, shell);
        mOpening.monitored = false;
        // The operator's start gives every output its rest: no pulse runs on.
        for (Cycle::Ms& ok : mStepOk)
            ok = Cycle::kNever;
        break;
    case OperatorAct::Apply: {
        const auto& changes = settingChanges();
        Cycle::Settings t = mPanel;
        if (arg < 0 || size_t(arg) >= changes.size() || !changes[size_t(arg)].apply(t, mRows))
            return;
        mPanel = t;
        mEngine.applySettings(mPanel);
        break;
    }
    }
    tick();
}

void World::faultAct(FaultAct a)
{
    WorldShell shell(*this);
    switch (a) {
    case FaultAct::Restart:
        restartProgram();
        break;
    case FaultAct::CameraLost:
        mCameraLost = true;
        mEngine.applySettings(mPanel);
        mEngine.cameraLost(mNow, shell);
        break;
    case FaultAct::CameraBack:
        mCameraLost = false;
        break;
    case FaultAct::BoardSilent:
        mBoardSilent = true;
        mOpening.sequenceLost = true;
        mBoardLevels = mSeenLevels;
        // The window tells the loss and holds the clamp; the check waits
        // for the board's return.
        mEngine.boardSilent(shell);
        break;
    case FaultAct::BoardBack: {
        mBoardSilent = false;
        // Stopped or under an NG alarm all along, the clamp stood cut: the
        // mould is the one the operator saw, what he released stands.
        if (!mEngine.boardBack(shell))
            break;
        // As after a start: nothing checked before counts, the mold check decides.
        for (int d = 0; d < 8; ++d) {
            mOpening.passedBefore[d] |= mOpening.passed[d];
            mOpening.passed[d] = 0;
        }
        // The cycle in flight runs on the settings it opened with.
        Machine now = mMachine;
        now.wiring = mEngine.settings();
        mOpening.requiredAfterRestart = 1 << moldCheckOfWiring(now);
        break;
    }
    }
    tick();
}

void World::restartProgram()
{
    mEngine = Cycle::Engine(mPanel);
    // A snapshot's alarm standing at the kill comes back as that alarm: its
    // re-checks are no verdict of the part.
    const bool snapshotAlarm = mSnapshotAlarm;
    mSnapshotAlarm = false;
    WorldShell shell(*this);
    // What the state file held at the kill (the start stores afresh).
    const Cycle::Standing kept = mStored;
    mEngine.takeUp(kept);
    mEngine.start(mNow, shell);
    mOpening.sequenceLost = true;
    if (kept.ngDetect >= 0) {
        mEngine.restoreAlarm(kept.ngDetect, kept.ngCameras, kept.leftSide, mNow, shell);
        mSnapshotAlarm = snapshotAlarm;
    }
    // The board's inputs are read afresh; the killed run's pulses are over
    // (the new run gives every output its rest at its start).
    mEdges = Cycle::InputEdges();
    for (Cycle::Ms& ok : mStepOk)
        ok = Cycle::kNever;
    // A kill never hands the close back unchecked; what the mould must pass
    // now is what the settings of the new run require.
    for (int d = 0; d < 8; ++d) {
        mOpening.passedBefore[d] |= mOpening.passed[d];
        mOpening.passed[d] = 0;
    }
    // The start's hold: the mold check of the mould as it stands.
    Machine now = mMachine;
    now.wiring = mPanel;
    mOpening.requiredAfterRestart = 1 << moldCheckOfWiring(now);
    // Multi-detection: the settings a sequence in flight opened with are
    // not kept across a kill; stored others meanwhile, the new run takes
    // the machine up by those (what it asks of this opening is theirs).
    if (mOpening.open && mMachine.wiring.sysFun == 3 && !(mPanel == mMachine.wiring))
        mOpening.monitored = false;
}

void World::releasedForQuota(int detect)
{
    const int all = Cycle::cameraBits(mPanel);
    if (quotaCounts(detect) && (mOpening.passed[detect] & all) == all && mOpening.judged && !mOpening.quotaCounted) {
        mOpening.quotaCounted = true;
        ++mOkSinceQuota;
    }
}

World World::settled(bool* moves) const
{
    const bool trace = gTrace;
    static const bool traceSettle = std::getenv("EXPLORE_DEBUG_SETTLE") != nullptr;
    gTrace = trace && traceSettle;
    if (gTrace)
        std::printf("    -- settling\n");
    World later = *this;
    *moves = false;
    for (int n = 0; n < 64; ++n) {
        for (const Act& a : later.acts())
            if (a.who == Act::Machine)
                *moves = true;
        if (later.mEngine.nextDeadline() != Cycle::kNever) {
            later.wait();
            continue;
        }
        // The window's ticks go on: what they serve may set a deadline.
        later.tick();
        later.tick();
        if (later.mEngine.nextDeadline() == Cycle::kNever)
            break;
    }
    for (const Act& a : later.acts())
        if (a.who == Act::Machine)
            *moves = true;
    gTrace = trace;
    return later;
}

// ---------------------------------------------------------------------------
// The promises

void World::breakPromise(const char* promise, const std::string& what)
{
    if (mBroken.empty())
        mBroken = std::string(promise) + ": " + what;
}

// ---------------------------------------------------------------------------
// Fingerprint, description, tokens

namespace {

struct Hasher
{
    std::uint64_t h = 1469598103934665603ull;
    void add(std::int64_t v)
    {
        for (int i = 0; i < 8; ++i) {
            h ^= std::uint64_t((v >> (i * 8)) & 0xFF);
            h *= 1099511628211ull;
        }
    }
};

} // namespace

std::uint64_t World::fingerprint() const
{
    Hasher h;
    const Cycle::State& s = mEngine.state();
    const Cycle::Settings& p = mEngine.settings();
    const int* words = reinterpret_cast<const int*>(&p);
    for (size_t i = 0; i < sizeof(Cycle::Settings) / sizeof(int); ++i)
        h.add(words[i]);
    const int* panel = reinterpret_cast<const int*>(&mPanel);
    for (size_t i = 0; i < sizeof(Cycle::Settings) / sizeof(int); ++i)
        h.add(panel[i]);
    auto rel = [this](Cycle::Ms t) { return t == Cycle::kNever ? -1 : t - mNow; };
    h.add(s.out);
    h.add(s.runState);
    h.add(s.alarmState);
    h.add(s.fromTrain);
    h.add(s.reTrain);
    for (int d = 0; d < 8; ++d) {
        h.add(s.seq.pendingCameras[d]);
        h.add(rel(s.delayDue[d]));
        h.add(s.reCheckLeft[d]);
        for (int c = 0; c < 8; ++c)
            h.add(s.released[c][d]);
        h.add(mOpening.passed[d]);
        h.add(rel(mStepOk[d]));
    }
    h.add(s.seq.sequencePos);
    h.add(s.seq.repeatInput);
    h.add(s.seq.startCheckPending);
    h.add(s.seq.startCheckDue);
    h.add(s.seq.startChecked);
    h.add(s.seq.anyStepNext);
    h.add(s.seq.mouldCounted);
    h.add(s.restoredOutsideAlarm);
    h.add(s.latched);
    h.add(s.input2Count);
    h.add(rel(s.preCutDue));
    h.add(s.reChecking);
    h.add(s.virtualInput);
    h.add(s.manualDetect);
    h.add(s.forcedDetect);
    h.add(s.leftSide);
    h.add(s.cycleKind);
    h.add(s.cyclePhase);
    h.add(s.cycleCameraNG);
    h.add(s.extraOutput);
    h.add(s.cameraOk);
    h.add(s.camerasOk);
    h.add(s.inputTimeoutShown);
    h.add(rel(s.inputTimeoutDue));
    h.add(s.shownDetect);
    h.add(s.curDetect);
    h.add(s.lastResultNG);
    for (int n = 0; n < 16; ++n)
        h.add(rel(s.recutDue[n]));
    h.add(s.newFrames);
    h.add(s.lastDelay);
    h.add(s.keptInputs);
    h.add(s.keptForNext);
    h.add(s.productSide);
    h.add(s.reopenedInDelay);
    h.add(rel(s.showDue));
    h.add(rel(s.clearNGDue));
    h.add(rel(s.reserveDue));
    h.add(s.resume.detect);
    for (int d = 0; d < 8; ++d) {
        h.add(s.resume.pending[d]);
        h.add(s.resume.delayLeft[d]);
    }
    h.add(s.resume.out);
    h.add(s.resume.curDetect);
    h.add(s.resume.cycleKind);
    h.add(s.resume.moldWaits);
    h.add(s.resume.reopened);
    h.add(s.resume.reopenedSide);
    h.add(s.resume.keptForNext);
    h.add(s.moldWaits);
    h.add(s.productOKCount);
    h.add(s.productAlarm);
    h.add(s.standingNGDetect);
    h.add(s.standingNGCameras);
    h.add(s.safeDoorOpen);
    h.add(s.doorLevel);
    h.add(s.levels);
    h.add(s.deferredDecision);
    h.add(s.pendingRises);
    // The claims only by how the cuts and the pulses' starts are ordered.
    const Cycle::Pulse* pulses[] = {&s.clampPulse, &s.ejectorPulse, &s.outNG, &s.ejectorRelease};
    for (const Cycle::Pulse* pulse : pulses) {
        h.add(rel(pulse->due));
        h.add(pulse->outputs);
        for (int n = 0; n < 16; ++n)
            h.add(pulse->due != Cycle::kNever && s.claims.cutSince(n, pulse->from));
    }
    h.add(mSeenLevels);
    h.add(mEdges.steadyWord());
    h.add(mMachine.phase);
    h.add(mMachine.side);
    h.add(mMachine.given);
    h.add(mMachine.step);
    h.add(mMachine.closes);
    const int* wiring = reinterpret_cast<const int*>(&mMachine.wiring);
    for (size_t i = 0; i < sizeof(Cycle::Settings) / sizeof(int); ++i)
        h.add(wiring[i]);
    h.add(mDoorClosed);
    h.add(mCameraLost);
    h.add(mBoardSilent);
    h.add(mBoardLevels);
    h.add(mPartLeft);
    h.add(mBadProduct);
    h.add(mFailingSteps);
    h.add(mStored.productOKCount);
    h.add(mStored.productAlarm);
    h.add(mStored.ngDetect);
    h.add(mStored.ngCameras);
    h.add(mStored.leftSide);
    h.add(mStored.cycleDue);
    h.add(mStored.cycleNG);
    h.add(mStored.sequencePos);
    h.add(mStored.stepCut);
    h.add(mStored.stepDue);
    h.add(mStored.ngOutsideCycle);
    h.add(mStored.mouldCounted);
    h.add(mOpening.open);
    h.add(mOpening.monitored);
    h.add(mOpening.sequenceLost);
    h.add(mOpening.judged);
    h.add(mOpening.failed);
    h.add(mOpening.quotaCounted);
    h.add(mOpening.sharesCheck);
    h.add(mOpening.moldJudged);
    h.add(mClosedUnchecked);
    h.add(mCounted - mExpected);
    h.add(mFailed - mExpectedFailed);
    h.add(s.productOKCount - mOkSinceQuota);
    h.add(mAlarmDetect);
    h.add(mSnapshotAlarm);
    h.add(mReleasedSnapshot);
    return h.h;
}

std::string World::describe(const Act& act) const
{
    switch (act.who) {
    case Act::Time:
        return act.what == 1 ? "the cycle's next deadline comes" : "a tick";
    case Act::Machine:
        return machineActName(MachineAct(act.what));
    case Act::Operator: {
        std::string t = operatorActName(OperatorAct(act.what));
        if (OperatorAct(act.what) == OperatorAct::Snapshot)
            t += " of detection " + std::to_string(act.arg);
        if (OperatorAct(act.what) == OperatorAct::Apply)
            t += std::string(": ") + settingChanges()[act.arg].name;
        return t;
    }
    case Act::Fault:
        return faultActName(FaultAct(act.what));
    }
    return "?";
}

std::string World::tokens(const Act& act) const
{
    const int levels = inputLevels();
    switch (act.who) {
    case Act::Time: {
        if (act.what != 1)
            return "t";
        const Cycle::State& s = mEngine.state();
        const Cycle::Ms next = mEngine.nextDeadline();
        for (int d = 0; d < 8; ++d)
            if (s.delayDue[d] == next)
                return "u" + std::to_string(d) + ":" + std::to_string(mEngine.delayRemainMs(d) / 100 + 1);
        if (s.showDue == next)
            return "fs";
        if (s.clampPulse.due == next)
            return "fC";
        if (s.ejectorPulse.due == next)
            return "fT";
        if (s.outNG.due == next)
            return "fN";
        if (s.ejectorRelease.due == next)
            return "fR";
        for (Cycle::Ms due : s.recutDue)
            if (due == next)
                return "fQ";
        if (s.clearNGDue == next)
            return "fc";
        if (s.reserveDue == next)
            return "f3";
        if (s.preCutDue == next)
            return "";
        return "";
    }
    case Act::Machine: {
        // The verdicts the mould's contents give, then the machine's word.
        World after = *this;
        after.apply(act);
        std::string t;
        if (MachineAct(act.what) == MachineAct::OpenPartLeft)
            t += "ng" + std::to_string(after.moldCheckOf(after.mMachine.side)) + " ";
        if (MachineAct(act.what) == MachineAct::OpenBadPart)
            t += "ng" + std::to_string(after.mMachine.wiring.sysFun == 3 ? 0 : (after.mMachine.side ? 0 : 2)) + " ";
        if (MachineAct(act.what) == MachineAct::Close && (mPartLeft || mBadProduct || mFailingSteps))
            t += "ok0 ok1 ok2 ok3 ";
        if (MachineAct(act.what) == MachineAct::StepInput ||
            (after.mMachine.wiring.sysFun == 3 && MachineAct(act.what) <= MachineAct::OpenBadPart)) {
            const int input = after.mMachine.wiring.detectTrigin[after.mMachine.step - 1];
            return t + "i" + hex(after.inputLevels() | 1 << input) + " i" + hex(after.inputLevels());
        }
        return t + "i" + hex(after.inputLevels());
    }
    case Act::Operator:
        switch (OperatorAct(act.what)) {
        case OperatorAct::Snapshot:
            return "m" + std::to_string(act.arg);
        case OperatorAct::Mend:
            return "ok0 ok1 ok2 ok3";
        case OperatorAct::ReCheck:
            return "r";
        case OperatorAct::DontDetect:
            return "D";
        case OperatorAct::Input3:
            return "i" + hex(levels | 1 << 3) + " i" + hex(levels);
        case OperatorAct::DoorOpen:
            return "i" + hex(levels & ~(1 << 1));
        case OperatorAct::DoorClose:
            return "i" + hex(levels | 1 << 1);
        case OperatorAct::ConfirmQuota:
            return "c";
        default:
            return "";
        }
    case Act::Fault:
        if (FaultAct(act.what) == FaultAct::Restart)
            return "S" + hex(levels);
        if (FaultAct(act.what) == FaultAct::CameraLost)
            return "L0";
        if (FaultAct(act.what) == FaultAct::CameraBack)
            return "R0";
        return "";
    }
    return "";
}

} // namespace Explore

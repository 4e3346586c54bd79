#include "cycle/cycleengine.h"

#include <algorithm>
#include <iterator>

#include "cycle/pairsides.h"

namespace Cycle {

namespace {

// The clamp is cut by the count-down of the mold check's delay only for a
// pre-cut of 1 to 99 tenths; any other value (0, or the whole range of
// 100) cuts it where the cycle and the re-arming cut it.
bool preCutCounts(const Settings& p)
{
    return p.preCut >= 1 && p.preCut <= 99;
}

// Multi-detection: the input a next part's first step comes on (in order,
// input 0 opens the sequence).
int firstStepInput(const Settings& p)
{
    return p.isOrderdetect == 1 ? 0 : p.detectTrigin[0];
}

// How long the cameras back from a loss, a due re-check and the start's
// check wait for a picture taken after the return, in ms.
constexpr Ms kFreshFrameWaitMs = 5000;
constexpr Ms kShowMs = 2000;
constexpr int kTriggers = CycleRules::kTriggerInputs;

int clampStep(int d)
{
    return d < 0 ? 0 : (d > 7 ? 7 : d);
}

bool bit(int word, int n)
{
    return n >= 0 && n < 31 && ((word >> n) & 1) != 0;
}

} // namespace

Engine::Engine(const Settings& settings) : mSettings(settings)
{
}

void Engine::takeUp(const Standing& kept)
{
    State& s = mState;
    const Settings& p = mSettings;
    s.productOKCount = kept.productOKCount;
    s.productAlarm = kept.productAlarm;
    if (p.sysFun == 3) {
        // The sequence starts behind its last detection, so that the first
        // cycle runs detection 0.
        s.curDetect = 0;
        s.seq.sequencePos = std::max(p.steps - 1, 0);
    } else {
        s.curDetect = p.isUse0 == 1 ? 0 : 1;
        if (pairMode(p) && p.isLeftR == 1)
            s.curDetect += 2;
    }
    // The side in force at the stop, before anything chooses one (the
    // start's check, the first product check).
    s.leftSide = PairSides::sideAtStart(p, kept.leftSide);
    s.mouldSideUnknown = pairMode(p);
    // The mould as it stands is checked at once (a level standing at a
    // start made no edge); a cycle in flight at the stop is finished by it.
    s.seq.startCheckDue = p.sysFun != 3;
    if (kept.cycleDue != 0) {
        s.seq.pendingCameras[lastStep(p)] = kept.cycleDue;
        s.cycleCameraNG = kept.cycleNG;
        s.cycleTakenUp = true;
    }
    s.storedCycleDue = kept.cycleDue;
    s.storedCycleNG = kept.cycleNG;
    s.storedSequencePos = kept.sequencePos;
    s.storedStepCut = kept.stepCut;
    s.storedStepDue = kept.stepDue;
    s.keptNGOutsideCycle = kept.ngOutsideCycle;
    s.seq.mouldCounted = kept.mouldCounted;
    s.storedMouldCounted = s.seq.mouldCounted;
    // Multi-detection: a kill never hands a step's output back unchecked.
    // The steps not reached are due again, the outputs cut for them stay
    // cut, and the step whose check was broken off runs again at the start.
    const int last = lastStep(p);
    if (p.sysFun == 3 && kept.sequencePos >= -1 && kept.sequencePos < last && kept.cycleDue != 0) {
        s.seq.sequencePos = kept.sequencePos;
        for (int j = std::max(kept.sequencePos + 1, 0); j < last; ++j)
            s.seq.pendingCameras[j] = isEnabled(j) ? cameraBits(p) : 0;
    }
    // Wherever the sequence stood (at its last step too: a step input kept
    // for the cameras' return while the last step's check was due).
    if (p.sysFun == 3) {
        s.keptStepCut = kept.stepCut & CycleRules::stepOutputs(p, p.steps) & ~1;
        s.keptStepDue = kept.stepDue >= 0 && kept.stepDue < last ? kept.stepDue : -1;
    }
}

void Engine::stepsStanding(Standing& kept) const
{
    const State& s = mState;
    const Settings& p = mSettings;
    const int last = lastStep(p);
    if (p.sysFun != 3)
        return;
    if (s.seq.isOpen(p, p.steps))
        kept.sequencePos = std::clamp(s.seq.sequencePos, -1, last);
    // A step still due (in a sequence open, or of a part the safety door's
    // check counted) keeps its output cut across a kill.
    kept.stepCut |= dueStepCuts(0);
    const int pos = s.seq.sequencePos;
    if (pos >= 0 && pos < last && s.seq.pendingCameras[pos] != 0)
        kept.stepDue = pos;
    // A step input kept while the cameras were away: its step is due.
    if (s.unseenStep >= 0 && s.unseenStep < last) {
        kept.stepCut |= s.unseenCut & s.out & ~1;
        if (kept.stepDue < 0)
            kept.stepDue = s.unseenStep;
    }
    // A step input kept for an alarm's release: its step is due.
    for (int j = 1; j < last && j < 8 && kept.stepDue < 0; ++j) {
        const int i = p.detectTrigin[j];
        if (i >= 0 && i < 16 && bit(s.keptInputs, i) && s.seq.pendingCameras[j] != 0)
            kept.stepDue = j;
    }
}

Standing Engine::standing() const
{
    const State& s = mState;
    Standing kept;
    kept.productOKCount = s.productOKCount;
    kept.productAlarm = s.productAlarm;
    kept.ngDetect = s.standingNGDetect;
    kept.ngCameras = s.standingNGCameras;
    kept.leftSide = s.leftSide;
    kept.ngOutsideCycle = s.standingNGDetect >= 0 && (s.alarmOfStartCheck || s.resume.detect >= 0);
    kept.cycleDue = cycleDueStanding();
    // An opening kept for the cameras' return is a cycle in flight too.
    kept.cycleNG = s.resume.detect >= 0 ? s.resume.cycleCameraNG : s.cycleCameraNG;
    if (kept.cycleDue == 0 && ((!s.camerasOk && openingKept()) || openingKeptForResume())) {
        kept.cycleDue = cameraBits(mSettings);
        kept.cycleNG = 0; // its cycle has found nothing yet (the last one's NG is counted)
    }
    stepsStanding(kept);
    kept.mouldCounted = s.seq.mouldCounted;
    return kept;
}

// The settings a cycle runs on are those it opened with: new ones wait
// for the cycle in flight to end (settle), then take force.
void Engine::applySettings(const Settings& settings)
{
    if (settings == mSettings && !mNextSet)
        return;
    if (settings == mSettings) {
        mNextSet = false;
        return;
    }
    mNext = settings;
    mNextSet = true;
}

bool Engine::inFlight() const
{
    const State& s = mState;
    for (int d = 0; d < 8; ++d)
        if (s.seq.pendingCameras[d] != 0 || s.delayDue[d] != kNever)
            return true;
    // An opening (in multi-detection a step) kept for the cameras' return,
    // or for the cycle after a snapshot's alarm, opened its cycle already.
    const int kept = s.keptForNext | (s.resume.detect >= 0 ? s.resume.keptInputs : 0);
    for (int i = 0; i < CycleRules::triggerInputs(mSettings) && kept != 0; ++i)
        if (bit(kept, i) && CycleRules::opensCycle(mSettings, i, false))
            return true;
    // The counted part's later steps still to come (the door's check judged
    // it before the machine's last step).
    if (s.seq.countedAt >= 0)
        return true;
    // Multi-detection: the next part's first step kept in a delay opened
    // on the settings in force.
    const Settings& p = mSettings;
    if (p.sysFun == 3 && bit(s.keptInputs, firstStepInput(p)))
        return true;
    return s.reChecking || s.alarmState == 2 || s.deferredDecision ||
           (!s.camerasOk && (openingKept() || s.unseenStep >= 0));
}

void Engine::settle()
{
    State& s = mState;
    if (mNextSet && !inFlight())
        switchSettings();
    // The cycle in flight as the state file keeps it, stored when it changed.
    if (!mShell)
        return;
    Standing now;
    now.cycleDue = cycleDueStanding();
    now.cycleNG = s.resume.detect >= 0 ? s.resume.cycleCameraNG : s.cycleCameraNG;
    stepsStanding(now);
    now.mouldCounted = s.seq.mouldCounted;
    if (now.cycleDue != s.storedCycleDue || now.cycleNG != s.storedCycleNG || now.sequencePos != s.storedSequencePos ||
        now.stepCut != s.storedStepCut || now.stepDue != s.storedStepDue || now.mouldCounted != s.storedMouldCounted) {
        s.storedMouldCounted = now.mouldCounted;
        s.storedCycleDue = now.cycleDue;
        s.storedCycleNG = now.cycleNG;
        s.storedSequencePos = now.sequencePos;
        s.storedStepCut = now.stepCut;
        s.storedStepDue = now.stepDue;
        post(Effect::StandingChanged);
    }
}

int Engine::ownedOutputs(const Settings& p)
{
    if (p.sysFun == 3)
        return CycleRules::stepOutputs(p, p.steps) | 1 << 2;
    int owned = 1 << 0 | 1 << 2;
    if (p.isUse0 || p.isCloseCut || p.isThimblePulse || p.isNG1OK2)
        owned |= 1 << 1;
    if (p.isNG0Pulse)
        owned |= 0xF0;
    if (p.isNGAlarmPulse1)
        owned |= 1 << 3;
    return owned;
}

void Engine::switchSettings()
{
    State& s = mState;
    const Settings old = mSettings;
    mSettings = mNext;
    mNextSet = false;
    const Settings& p = mSettings;
    // Outputs the new settings no longer own are given back.
    const int dropped = ownedOutputs(old) & ~ownedOutputs(p);
    bool changed = false;
    for (int n = 0; n < 16; ++n)
        if ((dropped & (1 << n)) && (s.out & (1 << n))) {
            s.out &= ~(1 << n);
            changed = true;
        }
    // The ejector held for a product check whose OK these settings no
    // longer give it back by (none in use, or its NG cuts nothing): held
    // now, it would stand for good.
    if (bit(s.out, 1) && s.alarmState != 2 && s.ejectorPulse.due == kNever && s.ejectorRelease.due == kNever &&
        productCheckGivesEjector(old, s.leftSide) && !productCheckGivesEjector(p, s.leftSide)) {
        s.out &= ~(1 << 1);
        changed = true;
    }
    // A new mode or step count starts the sequence afresh: behind its last
    // step in multi-detection, at the side's pair otherwise.
    if (old.sysFun != p.sysFun || old.steps != p.steps || old.isLeftR != p.isLeftR || old.isUse0 != p.isUse0) {
        for (int& pending : s.seq.pendingCameras)
            pending = 0;
        s.seq.repeatInput = -1;
        if (p.sysFun == 3) {
            s.seq.sequencePos = std::max(p.steps - 1, 0);
            s.curDetect = std::max(p.steps - 1, 0);
        } else {
            s.curDetect = p.isUse0 == 1 ? 0 : 1;
            if (pairMode(p) && p.isLeftR == 1)
                s.curDetect += 2;
        }
    }
    // The side the settings name. Two-colour: a mould whose side the
    // machine has not signalled since it opened is of either side, whatever
    // side the settings name now.
    if (pairMode(p) && (p.isLeftR == 0 || p.isLeftR == 1) && s.leftSide != (p.isLeftR == 0 ? 1 : 0)) {
        setSide(p.isLeftR == 0 ? 1 : 0);
        s.mouldSideUnknown = true;
        s.staleSideEdges = s.latched | s.keptInputs;
    } else if (p.sysFun == 1 && old.isLeftR != p.isLeftR && !s.sideSignalled) {
        s.mouldSideUnknown = true;
        s.staleSideEdges = s.latched | s.keptInputs;
    }
    // A snapshot asked for under the settings before, of a detection these
    // do not use, is no check of theirs: it does not run (its alarm could
    // be re-checked by nothing).
    if (s.manualDetect >= 0 && !isEnabled(s.manualDetect))
        s.manualDetect = -1;
    if (changed && mShell)
        flush(*mShell);
}

Ms Engine::delayRemainMs(int step) const
{
    if (!delayCounting(step))
        return 0;
    // In the delay's own tenths, whatever the timers' scale.
    const Ms left = std::max<Ms>(0, mState.delayDue[step] - mState.now);
    return left * 100 / tenth();
}

// ---------------------------------------------------------------------------
// Outputs

void Engine::setOut(int n, int v)
{
    if (n < 0 || n > 15)
        return;
    if (v) {
        mState.claims.cut(n);
        mState.out |= 1 << n;
    } else {
        mState.out &= ~(1 << n);
    }
    if (mFireTracking) {
        (v ? mFireSet : mFireCleared) |= 1 << n;
        (v ? mFireCleared : mFireSet) &= ~(1 << n);
    }
}

void Engine::startPulse(Pulse& p, Ms ms, int outputs)
{
    p.from = mState.claims.stamp();
    p.outputs = outputs & ~CycleRules::stepOutputs(mSettings, mSettings.steps);
    p.due = mState.now + std::max<Ms>(ms, 1);
}

Ms Engine::timer(Ms ms) const
{
    if (ms <= 0)
        return ms;
    const Ms scaled = (ms * mSettings.timerPermille + 500) / 1000;
    return std::max<Ms>(scaled, 1);
}

Ms Engine::tenth() const
{
    return timer(100);
}

void Engine::releaseOwned(Pulse& p, int outputs)
{
    for (int n = 0; n < 16; ++n)
        if ((outputs & p.outputs & (1 << n)) && !mState.claims.cutSince(n, p.from))
            setOut(n, 0);
    p.outputs = 0;
}

int Engine::heldOutputs() const
{
    const State& s = mState;
    return (!s.camerasOk || !s.camerasWorking || s.seq.startCheckPending) ? 1 : 0;
}

int Engine::edgeInputs() const
{
    const Settings& p = mSettings;
    if (p.sysFun == 3 || mState.runState != 1)
        return 0;
    int inputs = 0;
    for (int i = 0; i < 8; ++i)
        if (CycleRules::opensCycle(p, i, false))
            inputs |= 1 << i;
    return inputs;
}

int Engine::lossOutputs() const
{
    return 1 | (mSettings.sysFun == 3 ? CycleRules::stepOutputs(mSettings, mSettings.steps) : 0);
}

int Engine::publishedWord() const
{
    return mState.out | heldOutputs();
}

void Engine::flush(Shell& shell)
{
    // While the production quota is latched the clamp stays cut and the
    // alarm on, whatever result, pulse or start and stop asked for: only
    // confirming the quota box releases them.
    if (mState.productAlarm)
        mState.out |= (1 << 0) | (1 << 2);
    shell.publish(mState.out, heldOutputs());
}

void Engine::setReserveOutput(int on)
{
    // While another output is mirrored onto output 3, the mirrored level wins.
    const int mirror = mSettings.isUseBackOut;
    if (mirror >= 1 && mirror <= 9 && mirror != 4)
        return;
    // In multi-detection with three steps or more output 3 is a step's own.
    if (mSettings.sysFun == 3 && bit(CycleRules::stepOutputs(mSettings, mSettings.steps), 3))
        return;
    setOut(3, on);
}

void Engine::stopCycleTimers()
{
    State& s = mState;
    s.clearNGDue = kNever;
    s.reserveDue = kNever;
    s.clampPulse = Pulse{};
    s.ejectorPulse = Pulse{};
    s.outNG = Pulse{};
    s.ejectorRelease = Pulse{};
    for (Ms& due : s.recutDue)
        due = kNever;
    s.keptInputs = 0;
}

// ---------------------------------------------------------------------------
// Time

Ms Engine::nextDeadline() const
{
    const State& s = mState;
    Ms next = kNever;
    auto take = [&next](Ms due) {
        if (due != kNever && (next == kNever || due < next))
            next = due;
    };
    for (Ms due : s.delayDue)
        take(due);
    take(s.preCutDue);
    take(s.showDue);
    take(s.clampPulse.due);
    take(s.ejectorPulse.due);
    take(s.outNG.due);
    take(s.ejectorRelease.due);
    for (Ms due : s.recutDue)
        take(due);
    take(s.clearNGDue);
    take(s.reserveDue);
    take(s.inputTimeoutDue);
    return next;
}

void Engine::expire(Ms now)
{
    State& s = mState;
    // The deadlines in the order they ran out; of equal ones the order of
    // this list.
    for (int guard = 0; guard < 64; ++guard) {
        Ms first = kNever;
        int which = -1;
        auto consider = [&](Ms due, int id) {
            if (due != kNever && due <= now && (first == kNever || due < first)) {
                first = due;
                which = id;
            }
        };
        consider(s.preCutDue, 100);
        for (int d = 0; d < 8; ++d)
            consider(s.delayDue[d], d);
        consider(s.showDue, 101);
        consider(s.clampPulse.due, 102);
        consider(s.ejectorPulse.due, 103);
        consider(s.outNG.due, 104);
        consider(s.ejectorRelease.due, 105);
        for (int n = 0; n < 16; ++n)
            consider(s.recutDue[n], 200 + n);
        consider(s.clearNGDue, 107);
        consider(s.reserveDue, 108);
        consider(s.inputTimeoutDue, 109);
        if (which < 0)
            break;
        s.now = std::max(first, s.now);
        fire(which);
    }
}

void Engine::fire(int which)
{
    State& s = mState;
    const bool snapshotAlarm = s.resume.detect >= 0;
    mFireSet = 0;
    mFireCleared = 0;
    mFireTracking = true;
    fireNow(which);
    mFireTracking = false;
    // A pulse that ends or a cut that comes back while a snapshot's alarm
    // stands changes the outputs its release gives back too, also an output
    // the snapshot's NG holds cut already.
    if (snapshotAlarm && s.resume.detect >= 0 && which != 101 && which != 107) {
        const int set = mFireSet & ~(1 << 2);
        const int cleared = mFireCleared & ~mFireSet & ~(1 << 2);
        s.resume.out = (s.resume.out | set) & ~cleared;
    }
}

void Engine::fireNow(int which)
{
    State& s = mState;
    const Settings& p = mSettings;
    switch (which) {
    case 100:
        s.preCutDue = kNever;
        if (!p.isNG1OK2) {
            setOut(0, 1);
            flush(*mShell);
        }
        break;
    case 101:
        s.showDue = kNever;
        timerShow();
        break;
    case 102: {
        // What the pulse set and nobody cut since: a later cycle's or
        // step's cut stays.
        Pulse& pulse = s.clampPulse;
        pulse.due = kNever;
        if (p.isNG1OK2) {
            releaseOwned(pulse, 0x7);
        } else if (p.isNG1Pulse) {
            // The alarm output of the mold NG's pulse; an NG alarm shown
            // meanwhile (a product NG's) keeps it.
            releaseOwned(pulse, s.alarmState != 2 ? 0x5 : 0x1);
        } else if (s.runState == 1) {
            setOut(0, 1);
        }
        flush(*mShell);
        break;
    }
    case 103:
        s.ejectorPulse.due = kNever;
        if (p.isNG1OK2)
            releaseOwned(s.ejectorPulse, 0x3);
        else if (s.runState == 1)
            setOut(1, 1);
        flush(*mShell);
        break;
    case 104:
        s.outNG.due = kNever;
        releaseOwned(s.outNG, CycleRules::productPulseOutputs(p, p.steps));
        flush(*mShell);
        break;
    case 105:
        // The end of the product check's ejector time. The alarm output
        // it clears is the product NG's own; an NG alarm shown meanwhile
        // (the mold check's) keeps it until the alarm is released.
        s.ejectorRelease.due = kNever;
        releaseOwned(s.ejectorRelease, s.alarmState != 2 ? 0x6 : 0x2);
        flush(*mShell);
        break;
    case 107:
        s.clearNGDue = kNever;
        selfClearDue();
        break;
    case 108:
        s.reserveDue = kNever;
        setReserveOutput(0);
        flush(*mShell);
        break;
    case 109:
        s.inputTimeoutDue = kNever;
        setOut(0, 1);
        flush(*mShell);
        s.inputTimeoutShown = true;
        post(Effect::InputTimeout);
        break;
    default:
        if (which >= 200 && which < 216) {
            // A step's output its delay mode gave back is cut again.
            s.recutDue[which - 200] = kNever;
            if (p.sysFun == 3) {
                setOut(which - 200, 1);
                flush(*mShell);
            }
            break;
        }
        timerUp(which);
        break;
    }
}

void Engine::advance(Ms now, Shell& shell)
{
    const Call call(*this, shell);
    if (now > mState.now)
        mState.now = now;
    expire(mState.now);
}

void Engine::stampCycleStart()
{
    mState.cycleTimeMs = mState.now - mState.lastCycleStart;
    mState.lastCycleStart = mState.now;
    post(Effect::CycleStamped);
}

// ---------------------------------------------------------------------------
// The tick

void Engine::tick(const TickIn& in, Shell& shell)
{
    const Call call(*this, shell);
    // The first tick after a silent board's return reads what rose
    // meanwhile; the ones after it see the machine again.
    struct ClearAfter
    {
        bool& flag;
        ~ClearAfter() { flag = false; }
    };
    const ClearAfter backRead{mState.boardJustBack};
    State& s = mState;
    const Settings& p = mSettings;
    // Detecting while the board is silent (an alarm let go meanwhile): its
    // return holds.
    if (s.boardQuiet && s.runState == 1)
        s.ranWhileQuiet = true;
    if (in.now > s.now)
        s.now = in.now;
    expire(s.now);
    // A cycle the deadlines ended leaves the next one to the settings stored.
    settle();
    s.levels = in.levels;
    s.rawLevels = in.raw;
    s.camerasWorking = in.camerasWorking;

    // The safety door opened (input 1 fell): the alarm output goes off and
    // the region editor may release an alarm that asks for it.
    const bool door = bit(in.raw, 1);
    if (p.sysFun != 1 && p.sysFun != 2 && s.doorLevel && !door) {
        if (s.out & (1 << 2))
            s.out &= ~(1 << 2);
        flush(shell);
        s.safeDoorOpen = true;
        post(Effect::SafeDoorOpened);
    }
    s.doorLevel = door;

    bool delayBusy = false;
    for (int d = 0; d < p.steps && d < 8; ++d)
        if (s.delayDue[d] != kNever)
            delayBusy = true;
    if (delayBusy)
        s.virtualInput = -1;

    const int inputs = CycleRules::triggerInputs(p);
    s.framesUsable = in.framesUsable;
    int rises = s.pendingRises | in.rises;
    s.pendingRises = 0;
    for (int i = 0; i < inputs; ++i) {
        if (!bit(rises, i))
            continue;
        rises &= ~(1 << i);
        if (CycleRules::opensCycle(p, i, false)) {
            // A new mould, in any state: nothing counted of it, its side
            // not signalled yet.
            s.seq.mouldCounted = false;
            s.sideSignalled = false;
            s.openedUnseen = s.boardJustBack;
        } else if (p.sysFun == 3 && p.detectTrigin[0] == i && s.seq.countedPartStep(p, p.steps, i) < 0) {
            s.seq.mouldCounted = false; // the next part's first step
        }
        if (delayBusy) {
            // A turntable that turned while a check's delay counts (an
            // option let the machine close before it) brings the other
            // side's mould: the check judges it on that side's regions.
            if (p.sysFun == 2 && CycleRules::opensCycle(p, i, true))
                setSide(i == 0 ? 1 : 0);
            // The mould of this cycle closed and the next one opens before
            // the check: the check judges the next mould, no template of it
            // and no step of the quota.
            if (p.sysFun != 3 && CycleRules::opensCycle(p, i, true))
                s.reopenedInDelay = true;
            // Lost, unless the open cycle needs it after the delay: then it
            // is counted as any edge of input 2 and kept.
            if (keepsInput(i) && !(p.ignoreInput2Times != 0 && i == 2 && ++s.input2Count <= p.ignoreInput2Times)) {
                // The next part's first step keeps the machine there until
                // it runs, as its cut mode has it.
                if (nextPartInDelay(i)) {
                    if (CycleRules::cutsOwnOutput(CycleRules::cutModeOf(p, 0))) {
                        setOut(CycleRules::sequenceOutput(0, p.steps), 1);
                        flush(shell);
                    }
                }
                s.keptInputs |= 1 << i;
                // Two-colour: the side the machine signals is in force at
                // once, so that a product check still counting judges the
                // mould of that side.
                if (p.sysFun == 1 && i == 2 && p.isLeftR != 1)
                    setSide(1);
                else if (p.sysFun == 1 && i == 3 && p.isLeftR != 0)
                    setSide(0);
            }
            continue;
        }
        if (s.productAlarm) {
            // The tick ends here; the inputs not looked at yet wait for the
            // next one.
            s.pendingRises = rises;
            return;
        }
        if (p.ignoreInput2Times != 0 && i == 2 && ++s.input2Count <= p.ignoreInput2Times)
            continue;
        s.latched |= 1 << i;
        // The same while the cycle's NG alarm stands (an option let the
        // machine close): the check still due judges the next mould.
        if (s.alarmState == 2 && s.resume.detect < 0 && p.sysFun != 3 && CycleRules::opensCycle(p, i, true) &&
            s.seq.isOpen(p, p.steps))
            s.reopenedInDelay = true;
    }

    if (p.sysUsage && s.alarmState != 2)
        s.newFrames |= in.newFrames;

    // While a camera is lost the inputs are latched and kept for the cycle
    // once the cameras answer again.
    if (!in.camerasWorking) {
        s.camerasOk = false;
        s.camerasBackSince = kNever;
        cutUnseenSteps();
        flush(shell);
        post(Effect::CamerasLost);
        if (openingKept())
            post(Effect::StandingChanged);
        s.inputTimeoutDue = kNever;
        return;
    }
    if (!s.camerasOk) {
        // Back: what was kept from the loss is judged on pictures taken
        // after the return. A camera that sends none within a while (one
        // triggered by the machine) is judged on what it has: NG.
        if (s.camerasBackSince == kNever)
            s.camerasBackSince = s.now;
        if (!in.framesUsable && s.now - s.camerasBackSince < kFreshFrameWaitMs) {
            cutUnseenSteps();
            flush(shell);
            return;
        }
        s.camerasOk = true;
        s.camerasBackSince = kNever;
        s.unseenStep = -1;
        s.unseenCut = 0;
        post(Effect::CamerasBack);
    }

    if (s.productAlarm) {
        post(Effect::QuotaReached);
    } else if (s.alarmState == 2) {
        alarmBranch();
        s.inputTimeoutDue = kNever;
    } else if (s.reChecking) {
        // A re-check waits for frames taken after any camera's loss (and
        // since the start); a camera that sends none within that while is
        // judged NG.
        const int k = pairMode(p) ? (s.curDetect & 1) : s.curDetect;
        if (k >= 0 && k < 8 && s.reCheckLeft[k] > 0) {
            if (s.reCheckWaitSince == kNever)
                s.reCheckWaitSince = s.now;
            if (in.framesUsable || s.now - s.reCheckWaitSince >= kFreshFrameWaitMs) {
                s.reCheckWaitSince = kNever;
                --s.reCheckLeft[k];
                reCheck();
            }
        }
        s.inputTimeoutDue = kNever;
    } else if (p.isAllSafeDoor && s.runState == 1) {
        // The door and an opening seen together while no cycle was open
        // (the cameras away, a long tick, or an opening a snapshot's alarm
        // kept): the opening goes first, and the door's check judges that
        // mould as its cycle's.
        const bool openingFirst = bit(s.latched, 1) && openingKept();
        if (openingFirst) {
            s.latched &= ~(1 << 1); // the door's, not an input of the cycle
            runningBranch(delayBusy);
            s.latched |= 1 << 1;
        }
        if (s.runState == 1)
            safeDoorPath();
        if (s.runState == 3)
            s.inputTimeoutDue = kNever;
        else if (!openingFirst)
            runningBranch(delayBusy);
    } else if (s.runState == 3) {
        if (p.sysFun == 1) {
            if (bit(s.latched, 2) && p.isLeftR != 1)
                setSide(1);
            if (bit(s.latched, 3) && p.isLeftR != 0)
                setSide(0);
        }
        s.inputTimeoutDue = kNever;
    } else {
        runningBranch(delayBusy);
    }
    flush(shell);
    s.latched = 0;
}

bool Engine::keepsInput(int i) const
{
    const State& s = mState;
    const Settings& p = mSettings;
    int counting = 0;
    for (int d = 0; d < p.steps && d < 8; ++d)
        if (s.delayDue[d] != kNever)
            counting |= 1 << d;
    if (!s.seq.isOpen(p, p.steps))
        return nextPartInDelay(i);
    if (p.sysFun == 3) {
        const int n = std::clamp(p.steps, 1, 8);
        return CycleRules::keptInSequence(p, i, s.seq.sequencePos, n, counting) || nextPartInDelay(i);
    }
    return CycleRules::keptInDelay(p, i, counting);
}

bool Engine::nextPartInDelay(int i) const
{
    const State& s = mState;
    const Settings& p = mSettings;
    if (p.sysFun != 3)
        return false;
    // No cycle open, a step of the part counted still running (the door's
    // check judged its last step; the machine's steps may not be these):
    // the first step's input opens the next part after it.
    if (!s.seq.isOpen(p, p.steps))
        return p.detectEnable[0] && i == firstStepInput(p) && s.seq.countedPartStep(p, p.steps, i) < 0;
    // The first step's input while a later step's delay counts: the machine
    // closed before the sequence's end and opened the next part (the
    // sequence was taken up after a start, or the machine's steps are not
    // these). Its first step is checked after the delay.
    if (CycleRules::keptInSequence(p, i, s.seq.sequencePos, std::clamp(p.steps, 1, 8), 0))
        return false;
    if (p.isOrderdetect == 1)
        return i == 0 && (s.seq.anyStepNext || s.seq.takenUpSequence) && !s.seq.startCheckPending;
    return p.detectEnable[0] && i == p.detectTrigin[0];
}

void Engine::safeDoorPath()
{
    State& s = mState;
    const Settings& p = mSettings;
    if (!bit(s.latched, 1) && s.virtualInput != 1)
        return;
    s.latched &= ~(1 << 1);
    s.virtualInput = -1;
    // The mold check judges the mould afresh: what the operator let go of
    // it before counts for none of its cameras.
    const int mold = lastStep(p);
    post(Effect::FreshImages, pairMode(p) ? 0xA : 1 << mold, 0xFF);
    for (int c = 0; c < 8; ++c) {
        s.released[c][mold] = false;
        if (pairMode(p))
            s.released[c][3] = false;
    }
    s.doorTriggered = 1;
    // A start of the last detection forced by a release is served here.
    if (s.forcedDetect == lastStep(p))
        s.forcedDetect = -1;
    // With no mold check due the door's check judges a mould already
    // counted, or none: nothing is counted, its alarm stands outside the
    // cycle.
    s.startCheckRunning = s.seq.pendingCameras[p.sysFun == 3 ? lastStep(p) : 1] == 0;
    // Two-colour on both sides, the side of the mould not signalled since
    // it opened (a stop may have closed its cycle): the door's check judges
    // the side in force, maybe not the mould's. It counts nothing and takes
    // no template; the side's signal runs the cycle's mold check on the
    // mould's own side.
    const bool sideUnknown = s.mouldSideUnknown;
    const bool beforeSide = p.sysFun == 1 && p.isLeftR == 2 && !s.sideSignalled;
    const int moldDue = s.seq.pendingCameras[1];
    if (beforeSide) {
        s.startCheckRunning = true;
        s.mouldSideUnknown = true;
    }
    if (p.sysFun == 3) {
        // The check of a sequence in flight judges its last step: the
        // sequence stands at its end, the machine's next step input is no
        // step to take it up at.
        // In order, the steps the machine gives after the one it stands at
        // are still this part's, where the sequence was seen whole (after a
        // start or a restart the machine's steps may not be these).
        const bool known = s.seq.seenWhole && !s.seq.anyStepNext && !s.seq.takenUpSequence;
        s.seq.countedAt = !s.startCheckRunning && known && p.isOrderdetect == 1 && s.seq.sequencePos < lastStep(p)
                              ? std::max(s.seq.sequencePos, 0)
                              : -1;
        if (!s.startCheckRunning)
            s.seq.anyStepNext = false;
        // The steps of the part still to come keep their outputs cut: the
        // machine waits at each for its own check, which runs on its input
        // once the door's check is through.
        for (int j = std::max(s.seq.sequencePos + 1, 1); j < lastStep(p) && j < 8; ++j)
            if (s.seq.pendingCameras[j] != 0)
                setOut(CycleRules::sequenceOutput(j, p.steps), 1);
        s.seq.sequencePos = p.steps - 1;
        setOut(kOutputNo[7] - 1, 1);
        timerUp(p.steps - 1);
    } else {
        // A turntable standing at one end shows the side the door's check
        // judges, as at the start's check and the alarm's re-check.
        if (p.sysFun == 2)
            setSide(PairSides::standingTableSide(p, bit(s.levels, 0), bit(s.levels, 3), s.leftSide));
        timerUp(1);
    }
    s.startCheckRunning = false;
    s.mouldSideUnknown = sideUnknown;
    if (beforeSide && s.alarmState != 2)
        s.seq.pendingCameras[1] = moldDue; // the cycle stays open for its side's check
    s.doorTriggered = 0;
}

void Engine::runningBranch(bool delayBusy)
{
    State& s = mState;
    const Settings& p = mSettings;
    if (p.isTimeTrig && !delayBusy)
        s.virtualInput = 0;

    if (s.manualDetect >= 0) {
        const int k = s.manualDetect;
        s.manualDetect = -1;
        const bool enabled = k >= 0 && k < 8 && (isEnabled(k) || (pairMode(p) && isEnabled(k + 2)));
        // A snapshot of a detection whose trigger delay counts is taken by
        // that count-down: the detection runs at its end as the cycle's own
        // and is counted as such (in the two-sided modes the side's delay
        // counts on the pair's index).
        const int delayOf = pairMode(p) ? (k & 1) : k;
        const bool counting = enabled && s.delayDue[delayOf] != kNever;
        if (enabled && !counting) {
            snapshotRun(k);
            if (s.alarmState == 2) {
                // The machine's inputs of this tick serve the cycle the
                // alarm's release gives back.
                if (s.resume.detect >= 0)
                    keepForResume(s.latched & ~(1 << 1));
                return;
            }
        }
    }

    if (p.sysUsage) {
        const int all = cameraBits(p);
        if (p.cameras <= 0 || (s.newFrames & all) == all) {
            s.newFrames = 0;
            s.virtualInput = 0;
        }
    }
    if (delayBusy)
        return;

    const int inputs = CycleRules::triggerInputs(p);
    // A turntable whose both ends opened while nothing served them (a
    // snapshot's alarm, the cameras away): the mould open now is the one
    // at the end whose input stands; the other went by unseen.
    if (p.sysFun == 2 && !s.seq.isOpen(p, p.steps)) {
        const int kept = s.latched | s.keptInputs;
        if (bit(kept, 0) && bit(kept, 3) && bit(s.levels, 0) != bit(s.levels, 3)) {
            const int gone = bit(s.levels, 0) ? 3 : 0;
            s.latched &= ~(1 << gone);
            s.keptInputs &= ~(1 << gone);
        }
    }
    // Inputs seen together while no cycle was open (kept by a snapshot's
    // alarm or for the cameras' return): the one that opens the cycle goes
    // first, the others then serve the cycle it opened.
    const bool openingFirst = s.keptForNext != 0 || (p.sysFun != 3 && !s.seq.isOpen(p, p.steps));
    int order[16];
    int n = 0;
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < inputs && i < 16; ++i) {
            const bool first = !openingFirst || CycleRules::opensCycle(p, i, false);
            if (first == (pass == 0))
                order[n++] = i;
        }
    for (int k = 0; k < n; ++k) {
        const int i = order[k];
        if (!bit(s.latched, i) && !bit(s.keptInputs, i) && i != s.seq.repeatInput && i != s.virtualInput)
            continue;
        s.keptInputs &= ~(1 << i);
        s.latched &= ~(1 << i);
        // The input a release kept for after it waits for its own turn.
        if (i == s.virtualInput)
            s.virtualInput = -1;
        if (p.sysFun == 3)
            sequenceInput(i);
        else
            consumeInput(i);
        const bool endNow = s.endTickNow;
        s.endTickNow = false;
        if (endNow) {
            // The inputs not looked at yet (seen together, as after a
            // camera's loss) wait for the next tick, not lost.
            for (int rest = k + 1; rest < n; ++rest)
                if (bit(s.latched, order[rest]))
                    s.pendingRises |= 1 << order[rest];
            break;
        }
    }
    if (s.seq.startCheckDue)
        runStartCheck();
    else
        s.startCheckWaitSince = kNever;
}

// Modes 0 to 2: one consumed input.
void Engine::consumeInput(int i)
{
    State& s = mState;
    const Settings& p = mSettings;
    const bool opens = CycleRules::opensCycle(p, i, s.seq.isOpen(p, p.steps));
    // The side follows once the cuts are out: its store takes a write.
    if (s.seq.openOn(p, p.steps, cameraBits(p), i)) {
        startCycle(i);
        // The start's hold opens its check on the mold check's input: a
        // turntable standing at one end shows the side, as at the start.
        if (p.sysFun == 2 && opens)
            setSide(i == 0 ? 1 : 0);
        else if (p.sysFun == 2)
            setSide(PairSides::standingTableSide(p, bit(s.levels, 0), bit(s.levels, 3), s.leftSide));
    }
    s.staleSideEdges &= ~(1 << i);
    if (!s.seq.isOpen(p, p.steps))
        return;
    bool rearm = false;
    int side = -1;
    if (i == 2 && ((p.sysFun == 0 && p.isHalfAuto) || p.sysFun == 2))
        rearm = true;
    if (p.sysFun == 1) {
        if (i == 2 && p.isLeftR != 1) {
            side = 1;
            rearm = true;
        } else if (i == 3 && p.isLeftR != 0) {
            side = 0;
            rearm = true;
        }
    }
    if (rearm)
        rearmDetection1();
    if (side >= 0) {
        setSide(side);
        s.sideSignalled = true;
    }
    // Two-colour: a side signalled after the product check judged the other
    // side's mould has that check run again, on this side's regions.
    if (p.sysFun == 1 && side >= 0 && s.productSide >= 0 && s.productSide != side && isEnabled(side == 0 ? 2 : 0)) {
        s.productSide = -1;
        s.seq.pendingCameras[0] = cameraBits(p);
        // The other side's verdict is no verdict of this mould: the check on
        // its own side gives the cycle's.
        s.cycleCameraNG = 0;
        // An NG stops here: the side's edge then starts the mold check once
        // the alarm is released.
        s.virtualInput = i;
        timerUp(0);
        if (s.runState == 3)
            return;
        s.virtualInput = -1;
    }
    startDetections(i);
    s.seq.repeatInput = -1;
    post(Effect::Repaint);
}

void Engine::rearmDetection1()
{
    State& s = mState;
    const Settings& p = mSettings;
    const bool enabled = isEnabled(1) || (pairMode(p) && isEnabled(3));
    s.seq.pendingCameras[1] = enabled ? cameraBits(p) : 0;
    clearReleased();
    if (!p.isNG1OK2 && !p.isNG1CutT && !p.isNG1Pulse && !preCutCounts(p))
        setOut(0, 1);
    flush(*mShell);
}

void Engine::startCycle(int i)
{
    State& s = mState;
    const Settings& p = mSettings;
    stampCycleStart();
    post(Effect::CycleOpened);
    // The inputs kept for the cycle before go; those a snapshot's alarm
    // kept while no cycle was open came for this one. So does an input an
    // alarm's release was to serve after it (the side the last mould
    // signalled): this mould gives its own.
    s.keptInputs &= s.keptForNext;
    s.keptForNext = 0;
    if (s.virtualInput >= 0 && s.virtualInput != i && p.sysFun != 3)
        s.virtualInput = -1;
    s.productSide = -1;
    // A mould that opened while the board was silent (its rise read at the
    // return) opened on settings maybe not these: its checks take no
    // template and no step of the quota.
    s.reopenedInDelay = s.openedUnseen;
    s.openedUnseen = false;
    s.cycleCameraNG = 0;
    s.cycleTakenUp = false;
    s.productCounted = false;
    s.sideSignalled = false;
    // An edge latched before the side moved may be the other side's mould,
    // and a turntable may stand at the end of a side the settings do not
    // check.
    if (!bit(s.staleSideEdges, i))
        s.mouldSideUnknown = false;
    if (p.sysFun == 2 && (p.isLeftR == 0 || p.isLeftR == 1) && bit(s.levels, 0) != bit(s.levels, 3) &&
        (bit(s.levels, 0) ? 1 : 0) != s.leftSide)
        s.mouldSideUnknown = true;
    s.selfClearHoldTold = false;
    if (s.inputTimeoutShown) {
        s.inputTimeoutShown = false;
        post(Effect::InputTimeoutGone);
    } else if (p.inTime > 0) {
        s.inputTimeoutDue = s.now + timer(Ms(p.inTime) * 1000);
    }
    s.reCheckLeft[0] = 0;
    s.extraOutput = 0;
    s.safeDoorOpen = false;
    s.reCheckLeft[1] = (p.isNG1OK2 || p.isNG1Pulse) ? 0 : p.reCheckTimes1;
    if (p.sysFun == 3)
        for (int& r : s.reCheckLeft)
            r = 0;
    int steps = 0;
    for (int d = 0; d < p.steps && d < 8; ++d)
        steps |= 1 << d;
    for (int c = 0; c < p.cameras && c < 8; ++c)
        for (int d = 0; d < p.steps && d < 8; ++d)
            s.released[c][d] = false;
    post(Effect::FreshImages, steps, cameraBits(p));
    if (p.sysFun != 3 && !p.isNG1OK2) {
        const bool separated = p.sysFun == 0 && p.isSignalSeparation == 1;
        if (!preCutCounts(p) && !p.isNG1CutT && !p.isNG1Pulse && !(separated && i != 2))
            setOut(0, 1);
        if (s.seq.pendingCameras[0] != 0) {
            if (p.isNG0Pulse || p.isNG0CutT) {
                setOut(1, 0);
                for (int n = 4; n < 8; ++n)
                    setOut(n, 0);
            } else if (!p.isNG0NoCut && !p.isOK0NotStop && !(separated && i != 0)) {
                setOut(1, 1);
            }
        }
        flush(*mShell);
    }
}

void Engine::startDetections(int i)
{
    State& s = mState;
    const Settings& p = mSettings;
    const int n = pairMode(p) ? 2 : std::min(p.steps, 8);
    const int last = lastStep(p);
    bool started = false;
    for (int j = 0; j < n; ++j) {
        const int enabledAt = (pairMode(p) && s.leftSide == 0) ? j + 2 : j;
        if (!isEnabled(enabledAt) || s.delayDue[j] != kNever)
            continue;
        bool start = false;
        if (s.forcedDetect == j) {
            s.forcedDetect = -1;
            s.lastDelay = 0;
            start = true;
        } else if (p.sysFun == 3) {
            start = j == s.seq.sequencePos && s.seq.pendingCameras[j] != 0 && !started;
        } else {
            start = CycleRules::startsOn(p, j, i);
        }
        if (!start)
            continue;
        started = true;
        const int delay = CycleRules::startDelay(p, j, s.lastDelay);
        s.lastDelay = delay;
        if (delay > 0) {
            s.delayDue[j] = s.now + Ms(delay) * tenth();
            // The clamp is cut preCut tenths before the mold check runs, at
            // the earliest a tenth after its delay began.
            if (j == last && preCutCounts(p) && !p.isNG1OK2)
                s.preCutDue = s.now + Ms(std::max(1, delay - p.preCut + 1)) * tenth();
            s.cyclePhase = 1;
        } else {
            timerUp(j);
            if (s.runState == 3 || p.sysFun == 3) {
                s.endTickNow = true;
                return;
            }
        }
    }
}

// Multi-detection: a step input kept while no camera can look cuts the
// outputs the step's start would cut, so the machine stands at that step
// until it has been checked (the step itself runs once the cameras answer).
void Engine::cutUnseenSteps()
{
    State& s = mState;
    const Settings& p = mSettings;
    // Under a snapshot's alarm the step inputs are the cycle's it broke off:
    // kept for it, their outputs cut at once, as with the cameras there.
    if (p.sysFun == 3 && s.alarmState == 2 && s.resume.detect >= 0) {
        keepForResume(s.latched & ~(1 << 1));
        s.latched &= 1 << 1;
        return;
    }
    if (p.sysFun != 3 || s.alarmState == 2 || s.runState == 3 || s.latched == 0)
        return;
    CycleSequence trial = s.seq;
    s.unseenStep = -1;
    s.unseenCut = 0;
    for (int i = 0; i < CycleRules::triggerInputs(p); ++i) {
        if (!bit(s.latched, i))
            continue;
        const CycleSequence::Move m = trial.takeInput(p, p.steps, cameraBits(p), i);
        if (m.step >= 0 && s.unseenStep < 0)
            s.unseenStep = m.step;
        if (m.step >= 0 && m.cut)
            s.unseenCut |= m.cutOutputs;
    }
    for (int n = 0; n < 16; ++n)
        if (s.unseenCut & (1 << n))
            setOut(n, 1);
}

// Inputs kept for the cycle a snapshot's alarm gave back; in
// multi-detection the outputs their steps cut are cut at once (and stay so
// when the release gives the outputs of before back), so that the machine
// stands at that step.
void Engine::keepForResume(int inputs)
{
    State& s = mState;
    const Settings& p = mSettings;
    State::Resume& r = s.resume;
    inputs &= (1 << CycleRules::triggerInputs(p)) - 1;
    if (inputs == 0)
        return;
    if (p.sysFun != 3) {
        int openings = 0;
        for (int i = 0; i < CycleRules::triggerInputs(p); ++i)
            if (bit(inputs, i) && CycleRules::opensCycle(p, i, false))
                openings |= 1 << i;
        bool cycleOpen = false;
        for (int pending : r.pending)
            cycleOpen = cycleOpen || pending != 0;
        if (openings != 0) {
            // The machine opened: the clamp is cut now and stays so through
            // the release, until a check of this mould decides.
            setOut(0, 1);
            r.out |= 1 << 0;
            if (cycleOpen) {
                // The cycle the alarm broke off closed unseen (an option
                // let the machine close before its check): its check judges
                // this mould, no template of it and no step of the quota.
                // As in a counting delay, or where an opening opens no
                // cycle over an open one, that check is this mould's.
                r.reopened = true;
                bool delayCounts = false;
                for (Ms left : r.delayLeft)
                    delayCounts = delayCounts || left != kNever;
                for (int i = 0; i < CycleRules::triggerInputs(p); ++i)
                    if (bit(openings, i) && (delayCounts || !CycleRules::opensCycle(p, i, true))) {
                        inputs &= ~(1 << i);
                        // A turntable that turned brings the other side's
                        // mould: the check judges it on that side's regions.
                        if (p.sysFun == 2)
                            r.reopenedSide = i == 0 ? 1 : 0;
                    }
            }
            if (p.sysFun == 1) {
                // Two-colour: a side's signal kept before this opening was
                // the mould before's; this mould gives its own.
                r.keptInputs &= ~((1 << 2) | (1 << 3));
                r.keptForNext &= ~((1 << 2) | (1 << 3));
                if (r.virtualInput == 2 || r.virtualInput == 3)
                    r.virtualInput = -1;
            }
            r.keptForNext = inputs;
            r.keptInputs |= inputs;
            // Its cycle is in flight: the state file keeps it across a kill.
            post(Effect::StandingChanged);
            return;
        }
        if (r.keptForNext != 0)
            r.keptForNext |= inputs;
        r.keptInputs |= inputs;
        return;
    }
    r.keptInputs |= inputs;
    CycleSequence trial = s.seq;
    for (int d = 0; d < 8; ++d)
        trial.pendingCameras[d] = r.pending[d];
    trial.sequencePos = r.sequencePos;
    trial.repeatInput = r.repeatInput;
    for (int i = 0; i < CycleRules::triggerInputs(p); ++i) {
        if (!bit(r.keptInputs, i))
            continue;
        const CycleSequence::Move m = trial.takeInput(p, p.steps, cameraBits(p), i);
        if (m.step < 0 || !m.cut)
            continue;
        for (int n = 0; n < 16; ++n)
            if (m.cutOutputs & (1 << n)) {
                setOut(n, 1);
                r.out |= 1 << n;
            }
    }
    flush(*mShell);
}

// Multi-detection: one consumed input, by the sequence rules.
void Engine::sequenceInput(int i)
{
    State& s = mState;
    const Settings& p = mSettings;
    const CycleSequence::Move m = s.seq.takeInput(p, p.steps, cameraBits(p), i);
    if (m.opened)
        startCycle(i);
    if (m.endTick)
        s.endTickNow = true;
    if (m.step < 0)
        return;
    if (m.cut) {
        for (int n = 0; n < 16; ++n)
            if (m.cutOutputs & (1 << n))
                setOut(n, 1);
        flush(*mShell);
    }
    startDetections(i);
    post(Effect::Repaint);
}

void Engine::alarmBranch()
{
    State& s = mState;
    const Settings& p = mSettings;
    // The release the inputs ask for goes after the step (the region
    // editor's edits are stored first), with the input to serve after it.
    int kind = 0;
    bool door = false;
    bool inputReCheck = false; // input 0 or 2 re-checks the alarm
    if (bit(s.latched, 1)) {
        s.latched &= ~(1 << 1);
        // The product check's NG, of either side's pair.
        if (p.isSafeAlarmDetect1 && clampStep(pairMode(p) ? (s.curDetect & 1) : s.curDetect) == 0) {
            // The product NG of this mould is released by not detecting it;
            // detection 1 then starts.
            kind = ReleaseByNotCheck;
            door = true;
        } else {
            // The side stays the alarm's, wherever a turntable stands now:
            // the re-check judges the NG side's mould on its own regions.
            clearReleased();
            kind = ReleaseByReCheck;
        }
    } else if (p.sysFun == 0 && p.isInputRecheck) {
        if ((bit(s.latched, 0) && s.curDetect == 0) || (bit(s.latched, 2) && s.curDetect == 1)) {
            const int d = clampStep(s.curDetect);
            for (auto& row : s.released)
                row[d] = false;
            kind = ReleaseByReCheck;
            inputReCheck = true;
        }
    }
    bool latched[4];
    for (int i = 0; i < 4; ++i)
        latched[i] = bit(s.latched, i);
    const int kept = PairSides::keptInput(p, s.curDetect, latched);
    if (kind == 0 && bit(s.latched, 3) && p.isInput4NocheckCur)
        kind = ReleaseByNotCheck;
    // A snapshot's alarm stands outside the cycle: the machine's inputs
    // meanwhile serve the cycle its release gives back.
    if (s.resume.detect >= 0) {
        int serve = s.latched & ~(1 << 1);
        if (kind == ReleaseByNotCheck && !door)
            serve &= ~(1 << 3);
        if (kind == ReleaseByReCheck && inputReCheck) {
            // The re-check's input is its own, but for an opening while no
            // cycle was open: that mould's cycle opens after the release.
            bool cycleOpen = false;
            for (int pending : s.resume.pending)
                cycleOpen = cycleOpen || pending != 0;
            // Half-automatic, the start key is also the mold check's own
            // input: the cycle after the release checks the mould on it.
            const bool startKey = (p.sysFun == 0 || p.sysFun == 2) && p.isHalfAuto;
            for (int i : {0, 2})
                if ((cycleOpen || !CycleRules::opensCycle(p, i, false)) && !(i == 2 && startKey))
                    serve &= ~(1 << i);
        }
        keepForResume(serve);
        if (kind != 0)
            askRelease(kind, -2);
        return;
    }
    // Released by the door, the product NG leads on to the mold check on
    // input 2, or on the input kept for it while the alarm stood (the side
    // a two-colour machine signalled); on a two-colour machine inputs 2 and
    // 3 are the sides' signals, so the side the product was judged on; in
    // multi-detection input 2 is a step's own trigger, which the machine
    // gives when it gets there.
    // Multi-detection: the input of a step still due (the door's check
    // judged the last step while the machine stood before it) waits for
    // the release; its step runs then.
    if (p.sysFun == 3)
        for (int j = 1; j < lastStep(p) && j < 8; ++j) {
            const int i = p.detectTrigin[j];
            if (i >= 0 && i < 16 && i != 1 && bit(s.latched, i) && s.seq.pendingCameras[j] != 0)
                s.keptInputs |= 1 << i;
        }
    const int ownSignal = p.sysFun == 1 && s.leftSide == 0 ? 3 : 2;
    const int keptBefore = s.virtualInput == 2 || s.virtualInput == 3 ? s.virtualInput : ownSignal;
    if (kind != 0)
        askRelease(kind, kept >= 0 ? kept : (door && p.sysFun != 3 ? keptBefore : -2));
    else if (kept >= 0)
        s.virtualInput = kept;
}

void Engine::askRelease(int kind, int after)
{
    if (mShell->releaseAsks())
        post(Effect::ReleaseAsked, kind, mState.alarmSerial, after);
    else
        releaseNow(kind, after);
}

void Engine::releaseNow(int kind, int after)
{
    if (kind == ReleaseByReCheck)
        reCheckRelease(true);
    else
        notCheckRelease(false, kind == ReleaseBySelfClear);
    if (after != -2)
        mState.virtualInput = after;
}

void Engine::release(int kind, int serial, int after, Ms now, Shell& shell)
{
    const Call call(*this, shell);
    State& s = mState;
    s.now = std::max(now, s.now);
    if (serial == s.alarmSerial && s.alarmState == 2)
        releaseNow(kind, after);
}

// ---------------------------------------------------------------------------
// Detection and decision

void Engine::timerUp(int index)
{
    if (index < 0 || index > 7)
        return;
    State& s = mState;
    const Settings& p = mSettings;
    const int last = lastStep(p);
    // A direct call (the safety door) while more than a tenth of the delay
    // is left only moves its count-down on by a tenth.
    if (s.delayDue[index] != kNever && s.delayDue[index] - s.now > tenth()) {
        s.delayDue[index] -= tenth();
        if (index == last && s.preCutDue != kNever) {
            s.preCutDue -= tenth();
            if (s.preCutDue <= s.now) {
                s.preCutDue = kNever;
                setOut(0, 1);
                flush(*mShell);
            }
        }
        return;
    }
    s.delayDue[index] = kNever;
    if (index == last)
        s.preCutDue = kNever;
    // The mold check after the product check of its cycle, whatever their
    // delays' order (one edge starts both on a turntable): it runs once the
    // product check is judged.
    if (index == last && p.sysFun != 3 && s.delayDue[0] != kNever) {
        s.moldWaits = true;
        return;
    }
    if (index == last && preCutCounts(p) && !p.isNG1OK2) {
        setOut(0, 1);
        flush(*mShell);
    }
    // The decision judges this detection (also with no camera to run it on).
    if (p.sysFun == 3)
        s.curDetect = index;
    bool allOk = true;
    for (int c = 0; c < p.cameras && c < 8; ++c) {
        runAlgorithm(c, index);
        if (!bit(s.cameraOk, c))
            allOk = false;
    }
    checkNG(false);
    s.cyclePhase = 2;
    if (s.alarmState != 2 && index == last && allOk && !s.reChecking && p.isUpdateTemp && !s.reopenedInDelay &&
        !s.mouldSideUnknown)
        post(Effect::TemplatesUpdate, clampStep(s.curDetect));
}

void Engine::runAlgorithm(int camera, int detect)
{
    State& s = mState;
    const Settings& p = mSettings;
    if (camera < 0 || camera > 7 || camera >= p.cameras || detect < 0 || detect > 7)
        return;
    if (pairMode(p) && s.cycleKind != 2) {
        if (detect > 1)
            detect -= 2;
        if (s.leftSide == 0)
            detect += 2;
    }
    const int det = pairMode(p) ? (detect & 1) : detect;
    s.curDetect = detect;
    // A snapshot's run is no step of the cycle: it changes nothing due (nor
    // does the re-check of a snapshot's alarm restored after a kill).
    if (!s.snapshotRunning && !(s.restoredOutsideAlarm && s.alarmState == 2))
        s.seq.pendingCameras[det] &= ~(1 << camera);
    if (!s.snapshotRunning && det == 0)
        s.productSide = s.leftSide;

    const Verdict v = mShell->detect(camera, detect, s.reCheckLeft[clampStep(det)]);
    if (v.templateTaken) {
        // Passed without regions: the frame is the detection's template now.
        s.cameraOk |= 1 << camera;
        s.released[camera][detect] = true;
        if (v.allTemplates) {
            startDetectNow();
            if (!p.isNG1OK2) {
                setOut(0, 1);
                flush(*mShell);
            }
            // The decision waits for region editing's login.
            s.deferredDecision = true;
            post(Effect::RegionEditing);
        }
        return;
    }
    if (v.usable && v.ran && det == lastStep(p) && !s.snapshotRunning)
        s.seq.startChecked |= 1 << camera;
    const bool ok = v.ok;
    if (ok)
        s.cameraOk |= 1 << camera;
    else
        s.cameraOk &= ~(1 << camera);
    // Judged NG afresh after the operator let it go: the alarm this raises
    // is re-checked on this camera too.
    if (!ok && !s.snapshotRunning)
        s.released[camera][detect] = false;

    // A snapshot's verdict drives no output but its alarm's (snapshotRun).
    if (!ok && !p.isNG1OK2 && !s.snapshotRunning) {
        const int left0 = s.reCheckLeft[0];
        if (p.sysFun == 3) {
            // Every NG of this mode raises the alarm, detection 0's pulsed
            // NG too: the alarm output goes with it.
            if (det == 0 && p.isNG0Pulse)
                s.extraOutput |= v.extraOutputs;
            setOut(2, 1);
        } else if (det == 0 && p.isNG0Pulse) {
            s.extraOutput |= v.extraOutputs;
        } else if (det == 0 && (p.isNG0NoCut || p.isOK0NotStop)) {
            if (left0 <= 0)
                setOut(2, 1);
        } else if (det == 0) {
            setOut(1, 1);
            if (s.cycleKind != 2 && !p.preCut && !p.isNG1CutT && !p.isSignalSeparation && !p.isNG1Pulse)
                setOut(0, 1);
            if (left0 <= 0)
                setOut(2, 1);
        } else if (det == 1 && p.isNG1Pulse) {
            // pulsed by the decision
        } else if (s.reCheckLeft[clampStep(det)] == 0) {
            setOut(0, 1);
            setOut(2, 1);
        }
    }
    flush(*mShell);
}

void Engine::checkNG(bool isClearNG)
{
    State& s = mState;
    const Settings& p = mSettings;
    if (s.fromTrain || s.deferredDecision)
        return;
    const int mode = p.sysFun;
    const int last = lastStep(p);
    const int det = clampStep(pairMode(p) ? (s.curDetect & 1) : s.curDetect);
    const int all = cameraBits(p);
    const int ngCameras = ~s.cameraOk & all;
    const bool ng = ngCameras != 0;
    s.lastResultNG = ng;
    if (det == 1 && p.ignoreInput2Times != 0 && !ng)
        s.input2Count = 0;
    const bool pulseKind =
        p.isNG1OK2 || (mode != 3 && ((det == 0 && (p.isNG0Pulse || p.isOK0NotStop)) || (det == 1 && p.isNG1Pulse)));
    if (s.resume.detect >= 0 && s.alarmState == 2) {
        // The alarm of a manual snapshot: an OK releases it and gives the
        // cycle back as it stood; nothing is counted, no permit follows.
        if (!ng) {
            s.reChecking = 0;
            releaseAlarm(det);
            if (s.alarmState != 3 && !s.settingsShowing) {
                s.alarmState = 1;
                s.showDue = s.now + timer(kShowMs);
                s.shownDetect = -1;
                post(Effect::ResultShown, 0);
            }
            post(Effect::Judged, clampStep(s.curDetect), 0, JudgedReleasing | JudgedStore | JudgedClearing);
        } else {
            int flags = JudgedAlarmAfter | JudgedClearing;
            if (s.standingNGDetect == s.curDetect && ngCameras != s.standingNGCameras) {
                s.standingNGCameras = ngCameras;
                flags |= JudgedCamerasMoved | JudgedStore;
            }
            post(Effect::Judged, clampStep(s.curDetect), ngCameras, flags);
        }
        return;
    }
    // The production quota counts the OKs of the mold check, the last
    // detection of the cycle. It is latched before any output of this
    // result goes out, so that every publication from here on keeps the
    // clamp cut and the alarm on: the OK that reaches it never shows the
    // machine a permit.
    const bool releasingStartCheck = !ng && s.alarmState == 2 && s.alarmOfStartCheck;
    if (!ng && det == last && p.productAlarmCount != 0 && !s.startCheckRunning && !releasingStartCheck &&
        !s.reopenedInDelay && !s.seq.countsNothing && !mCheckedNothing && !s.mouldSideUnknown) {
        const int okBefore = s.productOKCount;
        const int alarmBefore = s.productAlarm;
        if (s.cycleKind == 1)
            s.productOKCount = 0;
        else if (s.cycleKind == 0 && ++s.productOKCount >= p.productAlarmCount)
            s.productAlarm = 1;
        if (s.productOKCount != okBefore || s.productAlarm != alarmBefore)
            post(Effect::StandingChanged);
    }
    // The first pass of the mold check since the start on which every
    // camera either ran it on a frame taken since the start or was released
    // from this mould by the operator lets the clamp go; with a camera let
    // go unchecked it is recorded as the operator's release.
    {
        int released = 0;
        const int d = clampStep(s.curDetect);
        for (int c = 0; c < p.cameras && c < 8; ++c)
            if (s.released[c][d])
                released |= 1 << c;
        // An alarm raised outside the cycle a kill left in flight (a
        // snapshot's) and released lets that cycle's mould go for none: its
        // mold check, the start's, is due after the release.
        const bool outsideTakenUp = s.alarmOfStartCheck && s.cycleTakenUp && s.seq.isOpen(p, p.steps);
        // The door's check of a mould whose side is not known judged the
        // side in force, maybe not the mould's: it ends the hold for none.
        const bool sideUnknown = pairMode(p) && s.doorTriggered && s.mouldSideUnknown;
        // Nor does the re-check of a snapshot's alarm restored over the
        // cycle a kill left due: that cycle's own check, the start's, runs
        // after the release.
        const bool snapshotsReCheck = s.restoredOutsideAlarm && s.alarmState == 2;
        if (s.seq.stepJudged(det == last && !sideUnknown && !snapshotsReCheck, ng, released, all) ==
                CycleSequence::HoldEnd::Released &&
            !outsideTakenUp)
            releaseStartHoldNow();
    }

    // Outputs by result.
    if (!ng)
        s.reChecking = 0;
    if (p.isNG1OK2) {
        // In multi-detection outputs 0 and 1 are steps' outputs: an OK gives
        // back its step's own as without the pulses, and the pulses take
        // output 0 or 1 only where no step holds it cut and give back only
        // what they took.
        const int steps = CycleRules::stepOutputs(p, p.steps);
        if (mode == 3 && !ng)
            releaseStep(det);
        const bool running = s.clampPulse.due != kNever;
        const int pulse[3] = {ng ? 1 : 0, ng ? 0 : 1, ng ? 1 : 0};
        int taken = 0;
        for (int n = 0; n < 3; ++n) {
            if (!(steps & (1 << n))) {
                setOut(n, pulse[n]);
                continue;
            }
            const bool mine = running && (s.clampPulse.outputs & (1 << n)) && !s.claims.cutSince(n, s.clampPulse.from);
            if (pulse[n] && (mine || !bit(s.out, n))) {
                setOut(n, 1);
                taken |= 1 << n;
            } else if (!pulse[n] && mine) {
                setOut(n, 0);
            }
        }
        if (p.pulse1 > 0) {
            startPulse(s.clampPulse, timer(Ms(p.pulse1) * 100), 0x7);
            s.clampPulse.outputs |= taken;
        }
        // Multi-detection: an OK goes on with the sequence as without the
        // pulses (a manual snapshot's result replays nothing).
        if (mode == 3 && !ng)
            replaySequence(det, true);
    } else if (mode == 3) {
        // The output and cut mode of the detection judged, whatever step the
        // sequence is on.
        const int out = CycleRules::sequenceOutput(det, p.steps);
        const int cutMode = CycleRules::cutModeOf(p, det);
        if (!ng) {
            releaseStep(det);
            replaySequence(det, true);
        } else if (cutMode == 5) {
            setOut(out, 1);
        }
    } else if (!ng) {
        if (det == 0) {
            if (p.isOK0NotStop) {
                setOut(1, 1);
                startPulse(s.ejectorRelease, timer(Ms(p.pulse0) * 100), 0x6);
            } else if (!p.isNG0NoCut && !p.isNG0Pulse) {
                setOut(1, 0);
            }
        } else if (det == 1 && !s.reTrain) {
            // With the clamp pulse of a mold NG the clamp is that pulse's
            // while it runs; a cut of the cycle (pre-cut, the input
            // time-out) is given back by the OK.
            const bool pulsed = p.isNG1Pulse && s.clampPulse.due != kNever && (s.clampPulse.outputs & 1) &&
                                !s.claims.cutSince(0, s.clampPulse.from);
            if (!pulsed)
                setOut(0, 0);
        }
    } else if (det == 0 && p.isOK0NotStop) {
        startPulse(s.ejectorRelease, timer(Ms(p.pulse0) * 100), 0x6);
    }
    flush(*mShell);

    if (ng && !pulseKind) {
        if (s.alarmState != 2) {
            if (s.reCheckLeft[det] == 0) {
                raiseAlarm(det, ngCameras, false);
            } else if (mode != 3) {
                s.reChecking = 1;
                s.reCheckWaitSince = kNever;
            }
        }
    }
    const bool releasing = !ng && s.alarmState == 2;
    if (releasing)
        releaseAlarm(det);

    if (s.alarmState != 2 && s.alarmState != 3 && !s.settingsShowing && (!ng || pulseKind)) {
        s.alarmState = 1;
        s.showDue = s.now + timer(kShowMs);
        s.shownDetect = s.curDetect;
        post(Effect::ResultShown, ng && p.isNG1OK2 ? 1 : 0);
    }

    // Multi-detection: output 1 is step 0's own, no ejector to cut. An
    // alarm let go unchecked showed no empty mould: the machine may not
    // have ejected yet, so the ejector it was given stays given.
    if (!ng && det == 1 && mode != 3 && isEnabled(0) && p.isCloseCut && !p.isNG0NoCut && !p.isNG0Pulse &&
        !mReleasingUnchecked) {
        setOut(1, 1);
        flush(*mShell);
    }

    if (!isClearNG && !s.startCheckRunning && s.cycleKind == 0 && (s.reCheckLeft[det] == 0 || !ng) &&
        !s.seq.countsNothing)
        countStep(det, ng, ngCameras);

    // Pulses (the production quota was counted above).
    if (!ng && det == 0 && p.isThimblePulse && p.pulse0 > 0)
        startPulse(s.ejectorPulse, timer(Ms(p.pulse0) * 100), 0x3);
    if (!ng && det == 1 && p.isClosePulse && p.pulse1 > 0)
        startPulse(s.clampPulse, timer(Ms(p.pulse1) * 100), 0x7);
    if (ng && det == 0 && p.isNG0Pulse) {
        // The extra outputs that are no step's (in multi-detection); output
        // 1 is step 0's own there, cut by its NG and given back by its OK.
        const int pulsed = CycleRules::productPulseOutputs(p, p.steps);
        for (int k = 0; k < 4; ++k)
            if (bit(s.extraOutput, k) && (pulsed & (1 << (4 + k))))
                setOut(4 + k, 1);
        if (!p.isNG0NoCut)
            setOut(1, 1);
        flush(*mShell);
        if (p.pulse0 > 0)
            startPulse(s.outNG, timer(Ms(p.pulse0) * 100), pulsed);
        if (mode == 3)
            replaySequence(det, false);
    }
    if (ng && det == 1 && p.isNG1Pulse && mode != 3) {
        setOut(0, 1);
        setOut(2, 1);
        flush(*mShell);
        if (p.pulse1 > 0)
            startPulse(s.clampPulse, timer(Ms(p.pulse1) * 100), 0x5);
    }

    // The alarm that stands holds the cameras a re-evaluation found NG now
    // (a re-check or "Don't Detect" moved it).
    int flags = 0;
    if (releasing)
        flags |= JudgedReleasing | JudgedStore;
    if (pulseKind)
        flags |= JudgedPulseKind;
    if (ng && s.reCheckLeft[det] > 0)
        flags |= JudgedRecheckLeft;
    if (s.alarmState == 2)
        flags |= JudgedAlarmAfter;
    if (isClearNG)
        flags |= JudgedClearing;
    if (ng && !pulseKind && s.alarmState == 2 && s.standingNGDetect == s.curDetect &&
        ngCameras != s.standingNGCameras) {
        s.standingNGCameras = ngCameras;
        flags |= JudgedCamerasMoved | JudgedStore;
    }
    post(Effect::Judged, clampStep(s.curDetect), ngCameras, flags);
    // The mold check whose delay ran out before the product check of its
    // cycle was judged runs now.
    if (det == 0 && s.moldWaits && s.alarmState != 2) {
        s.moldWaits = false;
        timerUp(last);
    }

    if (s.cycleKind == 1 || (s.cycleKind == 2 && !ng))
        s.cycleKind = 0;
}

// Multi-detection: the input that runs the detection after `det` (the one
// judged) again.
void Engine::replaySequence(int det, bool moveVirtual)
{
    mState.seq.replayAfter(mSettings, mSettings.steps, det, mState.virtualInput, moveVirtual);
}

void Engine::releaseStep(int det)
{
    State& s = mState;
    const Settings& p = mSettings;
    const int out = CycleRules::sequenceOutput(det, p.steps);
    const int cutMode = CycleRules::cutModeOf(p, clampStep(det));
    setOut(out, 0);
    if ((cutMode == 3 || cutMode == 4) && p.pulse1 != 0 && out >= 0 && out < 16)
        s.recutDue[out] = s.now + timer(Ms(p.pulse1) * 100);
}

// A manual snapshot of detection k: the detection runs at once, judged on
// its own. It changes nothing of the cycle (its steps due, delays, kind,
// side, counts, the quota, templates, the start's hold): an OK is shown, an
// NG of a kind that stops the machine raises the alarm, which holds the
// check's permit, and whose release gives the cycle back as it stood (its
// delays counting on with what they had left).
void Engine::snapshotRun(int k)
{
    State& s = mState;
    const Settings& p = mSettings;
    State::Resume& r = s.resume;
    r = State::Resume{};
    r.detect = k;
    r.out = s.out;
    for (int d = 0; d < 8; ++d) {
        r.pending[d] = s.seq.pendingCameras[d];
        r.delayLeft[d] = s.delayDue[d] == kNever ? kNever : std::max<Ms>(0, s.delayDue[d] - s.now);
        r.reCheckLeft[d] = s.reCheckLeft[d];
    }
    r.preCutLeft = s.preCutDue == kNever ? kNever : std::max<Ms>(0, s.preCutDue - s.now);
    r.curDetect = s.curDetect;
    r.cycleKind = s.cycleKind;
    r.reChecking = s.reChecking;
    r.sequencePos = s.seq.sequencePos;
    r.repeatInput = s.seq.repeatInput;
    r.virtualInput = s.virtualInput;
    r.forcedDetect = s.forcedDetect;
    r.keptInputs = s.keptInputs;
    r.keptForNext = s.keptForNext;
    r.cycleCameraNG = s.cycleCameraNG;
    r.extraOutput = s.extraOutput;
    r.cameraOk = s.cameraOk;
    r.moldWaits = s.moldWaits;
    // The operator's release of the cycle's cameras is the cycle's: a
    // re-check of the snapshot's alarm checks every camera again.
    std::copy(&s.released[0][0], &s.released[0][0] + 64, &r.released[0][0]);
    clearReleased();

    post(Effect::FreshImages, 1 << k, 0xFF);
    // The detection asked for, on every camera, whatever side is in force.
    s.cycleKind = 2;
    s.snapshotRunning = true;
    for (int c = 0; c < p.cameras && c < 8; ++c)
        runAlgorithm(c, k);
    s.snapshotRunning = false;
    s.curDetect = k;
    const int det = pairMode(p) ? (k & 1) : k;
    const int all = cameraBits(p);
    const int ngCameras = ~s.cameraOk & all;
    const bool ng = ngCameras != 0;
    s.lastResultNG = ng;
    const bool pulseKind =
        p.isNG1OK2 || (p.sysFun != 3 && ((det == 0 && (p.isNG0Pulse || p.isOK0NotStop)) || (det == 1 && p.isNG1Pulse)));
    s.cyclePhase = 2;
    if (ng && !pulseKind && s.alarmState != 2) {
        // The check's permit and the alarm output, as the cycle's NG holds them.
        if (p.sysFun == 3)
            setOut(CycleRules::sequenceOutput(k, p.steps), 1);
        else if (det == 1)
            setOut(0, 1);
        else if (!p.isNG0NoCut && !p.isNG0Pulse)
            setOut(1, 1);
        setOut(2, 1);
        flush(*mShell);
        raiseAlarm(det, ngCameras, false);
        post(Effect::Judged, k, ngCameras, JudgedClearing | JudgedAlarmAfter);
        return;
    }
    if (s.alarmState != 2 && s.alarmState != 3 && !s.settingsShowing) {
        // Shown; the display's end moves no step of the cycle on.
        s.alarmState = 1;
        s.showDue = s.now + timer(kShowMs);
        s.shownDetect = -1;
        post(Effect::ResultShown, ng && p.isNG1OK2 ? 1 : 0);
    }
    post(Effect::Judged, k, ngCameras, JudgedClearing | (pulseKind ? JudgedPulseKind : 0));
    resumeCycle();
}

// A start or a stop gives up the cycle a snapshot's alarm broke off: the
// cycles that follow are of the kind it had (a snapshot's own kind would
// leave the next part uncounted and, on two sides, judged on the wrong one).
// In multi-detection the step inputs that came meanwhile still move the
// sequence on: the steps they start are still due.
void Engine::dropResume()
{
    State& s = mState;
    if (s.resume.detect < 0)
        return;
    s.cycleKind = s.resume.cycleKind;
    if (mSettings.sysFun == 3 && s.runState == 3)
        s.keptInputs |= s.resume.keptInputs;
    s.resume.detect = -1;
}

// The cycle as it stood before the snapshot: its steps due, its delays
// counting on with what they had left, its kind, its position.
void Engine::resumeCycle()
{
    State& s = mState;
    State::Resume& r = s.resume;
    if (r.detect < 0)
        return;
    r.detect = -1;
    for (int d = 0; d < 8; ++d) {
        s.seq.pendingCameras[d] = r.pending[d];
        if (r.delayLeft[d] != kNever && s.delayDue[d] == kNever) {
            s.delayDue[d] = s.now + std::max<Ms>(r.delayLeft[d], 1);
            s.cyclePhase = 1;
        }
        s.reCheckLeft[d] = r.reCheckLeft[d];
    }
    if (r.preCutLeft != kNever && s.preCutDue == kNever)
        s.preCutDue = s.now + r.preCutLeft;
    s.curDetect = r.curDetect;
    s.cycleKind = r.cycleKind;
    s.reChecking = r.reChecking;
    s.seq.sequencePos = r.sequencePos;
    s.seq.repeatInput = r.repeatInput;
    s.virtualInput = r.virtualInput;
    s.forcedDetect = r.forcedDetect;
    s.keptInputs = r.keptInputs;
    bool open = false;
    for (int d = 0; d < 8; ++d)
        open = open || r.pending[d] != 0;
    s.keptForNext = open ? r.keptForNext : r.keptInputs;
    s.cycleCameraNG = r.cycleCameraNG;
    s.extraOutput = r.extraOutput;
    s.cameraOk = r.cameraOk;
    s.moldWaits = r.moldWaits;
    if (r.reopened)
        s.reopenedInDelay = true;
    if (r.reopenedSide >= 0)
        setSide(r.reopenedSide);
    std::copy(&r.released[0][0], &r.released[0][0] + 64, &s.released[0][0]);
    // The images of the checks still due start afresh.
    for (int d = 0; d < 8; ++d)
        if (r.pending[d])
            post(Effect::FreshImages, 1 << d, r.pending[d]);
}

void Engine::raiseAlarm(int det, int ngCameras, bool restored)
{
    State& s = mState;
    const Settings& p = mSettings;
    s.restoredOutsideAlarm = false;
    if (s.doorTriggered && p.sysFun != 3) {
        setOut(0, 1);
        flush(*mShell);
    }
    // The product NG stops a mold check whose own input came already (its
    // delay counting, or waiting for this check): that input is served
    // again after the release, so that the mold check runs.
    const int moldInput = p.sysFun == 1 ? (s.leftSide == 0 ? 3 : 2) : (p.isHalfAuto ? 2 : -1);
    if (det == 0 && p.sysFun != 3 && moldInput >= 0 && s.resume.detect < 0 && !s.startCheckRunning &&
        (s.delayDue[1] != kNever || s.moldWaits))
        s.virtualInput = moldInput;
    setStopDetect();
    s.moldWaits = false;        // the release leads on to the mold check
    s.inputTimeoutDue = kNever; // runs out only while detection runs
    s.alarmState = 2;
    ++s.alarmSerial;
    s.seq.alarmRaised();
    s.standingNGDetect = s.curDetect;
    s.standingNGCameras = ngCameras;
    s.alarmOfStartCheck = s.startCheckRunning;
    // The shell announces, stores and shows it before anything else.
    post(Effect::AlarmRaised, s.curDetect, ngCameras, restored ? 1 : 0);
    s.reChecking = 0;
    if (p.isNGAlarmPulse1 && det == 1) {
        setReserveOutput(1);
        flush(*mShell);
        s.clearNGDue = s.now + timer(Ms(p.pulse3) * 100);
        s.reserveDue = s.clearNGDue;
    }
}

void Engine::releaseAlarm(int det)
{
    State& s = mState;
    const Settings& p = mSettings;
    const bool restoredOutside = s.restoredOutsideAlarm;
    s.restoredOutsideAlarm = false;
    if (s.resume.detect >= 0) {
        // A snapshot's alarm: the outputs and the cycle as they stood before it.
        post(Effect::AlarmReleased, det);
        ++s.alarmSerial;
        s.clearNGDue = kNever;
        s.reserveDue = kNever;
        s.out = s.resume.out & ~(1 << 2);
        flush(*mShell);
        s.alarmState = 0;
        s.standingNGDetect = -1;
        s.standingNGCameras = 0;
        resetRun();
        s.runState = 1;
        resumeCycle();
        return;
    }
    // Detection 0's pulsed NG raises no alarm but in multi-detection, where
    // its alarm is released as every other.
    if (det == 0 && p.isNG0Pulse && p.sysFun != 3)
        return;
    post(Effect::AlarmReleased, det);
    // The self-clear and the output 3 of this alarm end with it.
    ++s.alarmSerial;
    s.clearNGDue = kNever;
    if (s.reserveDue != kNever) {
        s.reserveDue = kNever;
        setReserveOutput(0);
    }
    if (p.sysFun == 3) {
        setOut(2, 0);
    } else if (det == 0) {
        setOut(1, 0);
        setOut(2, 0);
    } else {
        setOut(0, 0);
        setOut(2, 0);
    }
    flush(*mShell);
    s.alarmState = 0;
    s.standingNGDetect = -1;
    s.standingNGCameras = 0;
    resetRun();
    s.runState = 1;
    // The alarm kept its side (one restored at a start whose settings name
    // the other side only): the mould let go, the side the settings name is
    // in force again for the next mould, the one standing of a side not
    // known.
    if (det != 0 && pairMode(p) && (p.isLeftR == 0 || p.isLeftR == 1) && s.leftSide != (p.isLeftR == 0 ? 1 : 0)) {
        setSide(p.isLeftR == 0 ? 1 : 0);
        s.mouldSideUnknown = true;
    }
    // The mold check that runs on the product check's own edge (the
    // standard machine and the turntable, not half-automatic) starts by
    // itself; elsewhere its own input starts it (one that came during the
    // alarm is kept: alarmBranch).
    if (det == 0 && (p.sysFun == 0 || p.sysFun == 2) && !p.isHalfAuto) {
        s.virtualInput = 1;
        s.forcedDetect = 1;
    }
    // Released without the check the start holds the clamp for: it runs
    // next (in multi-detection at the last step; a middle step's release
    // lets the machine go on to the steps that follow). An alarm raised
    // outside the cycle before a kill (a snapshot's of the last step) says
    // nothing of where the machine stands in its sequence: its next step
    // input takes the sequence up there.
    if (!(p.sysFun == 3 && restoredOutside))
        s.seq.alarmReleased(p, p.steps, det);
}

void Engine::countStep(int det, bool ng, int ngCameras)
{
    State& s = mState;
    (void)ng;
    s.cycleCameraNG |= ngCameras;
    if (det == 0 && mSettings.sysFun != 3)
        s.productCounted = true;
    const bool last = det == lastStep(mSettings);
    post(Effect::StepCounted, clampStep(s.curDetect), ngCameras, last ? 1 : 0);
    if (last) {
        post(Effect::CycleCounted, s.cycleCameraNG);
        s.seq.mouldCounted = true;
    }
}

void Engine::reCheck()
{
    State& s = mState;
    const Settings& p = mSettings;
    const int k = clampStep(pairMode(p) ? (s.curDetect & 1) : s.curDetect);
    s.seq.pendingCameras[k] = 0;
    if (k == lastStep(p)) {
        if (!(p.preCut != 0 && s.reCheckLeft[k] > 0))
            setOut(0, 1);
    } else if (k == 0 && !p.isNG0NoCut && !p.isNG0Pulse) {
        setOut(1, 1);
    }
    flush(*mShell);
    const int detect = s.curDetect;
    if (isEnabled(detect)) {
        for (int c = 0; c < p.cameras && c < 8; ++c) {
            s.seq.pendingCameras[k] |= 1 << c;
            runAlgorithm(c, detect);
        }
    }
    checkNG(false);
}

void Engine::timerShow()
{
    State& s = mState;
    const bool alarm = s.alarmState == 2;
    if (alarm) {
        s.cyclePhase = 3;
    } else {
        if (!s.reChecking && s.shownDetect == s.curDetect)
            s.curDetect = CycleRules::nextDetect(mSettings, s.curDetect, mSettings.steps);
        s.cyclePhase = 3;
        if (s.alarmState == 1)
            s.alarmState = 0;
    }
    post(Effect::ResultShowEnded, alarm ? 0 : 1, 0, s.reTrain ? 1 : 0);
    s.reTrain = false;
}

void Engine::selfClearDue()
{
    askRelease(ReleaseBySelfClear, -2);
}

void Engine::reCheckRelease(bool fromInput)
{
    State& s = mState;
    const Settings& p = mSettings;
    resetRun();
    const int last = lastStep(p);
    const int k = clampStep(pairMode(p) ? (s.curDetect & 1) : s.curDetect);
    s.seq.pendingCameras[k] = 0;
    if (k == last && !p.isNG1CutT && !p.isNG1Pulse)
        setOut(0, 1);
    else if (k == 0 && !p.isNG0NoCut && !p.isNG0Pulse && !p.isNG0CutT)
        setOut(1, 1);
    flush(*mShell);
    const int d = clampStep(s.curDetect);
    int cameras = 0;
    for (int c = 0; c < p.cameras && c < 8; ++c) {
        if (s.released[c][d] || !isEnabled(d))
            continue;
        s.seq.pendingCameras[k] |= 1 << c;
        cameras |= 1 << c;
    }
    post(Effect::MarkImages, d, cameras, 7);
    for (int c = 0; c < p.cameras && c < 8; ++c)
        if (cameras & (1 << c))
            runAlgorithm(c, d);
    // An alarm of a detection the settings in force do not use (restored
    // at a start with other settings): nothing ran, so its release passes
    // no mould for the quota.
    mCheckedNothing = !isEnabled(d);
    checkNG(true);
    mCheckedNothing = false;
    if (fromInput)
        post(Effect::ReCheckDone);
}

void Engine::notCheckRelease(bool operatorsOwn, bool selfClear)
{
    State& s = mState;
    post(Effect::LivePictures);
    resetRun();
    const int d = clampStep(s.curDetect);
    if (operatorsOwn)
        for (auto& row : s.released)
            row[d] = true;
    const bool startCheck = s.alarmOfStartCheck;
    post(Effect::MarkImages, d, 0xFF, 4);
    mReleasingUnchecked = true;
    checkNG(true);
    mReleasingUnchecked = false;
    if (selfClear && startCheck && s.seq.startCheckPending) {
        // The start's check did not pass: its alarm's time ends the alarm,
        // not the hold. The mould is checked again at its next opening (or
        // the operator's release), not over and over on the same part.
        s.seq.startCheckDue = false;
        if (!s.selfClearHoldTold)
            post(Effect::Record, RecordSelfClearHold, 0);
        s.selfClearHoldTold = true;
        return;
    }
    post(Effect::Record, RecordDontDetect, operatorsOwn ? 1 : 0);
}

// ---------------------------------------------------------------------------
// The start's hold

bool Engine::mouldStandsOpen() const
{
    const int input = CycleSequence::moldCheckInput(mSettings, mState.leftSide);
    return input < 0 || (bit(mState.levels, input) && !bit(mState.pendingRises, input));
}

void Engine::runStartCheck()
{
    State& s = mState;
    const Settings& p = mSettings;
    const int last = lastStep(p);
    if (!s.seq.startCheckPending) {
        s.seq.startCheckDue = false;
        return;
    }
    // The cycle in flight at the stop, taken up: its due mold check is the
    // start's, counted as the cycle's.
    const bool own = s.cycleTakenUp && s.seq.isOpen(p, p.steps);
    if (s.alarmState == 2 || s.alarmState == 3 || s.runState != 1 || s.productAlarm || s.reChecking || s.fromTrain ||
        s.manualDetect >= 0 || (s.seq.isOpen(p, p.steps) && !own))
        return;
    // A turntable standing at one end shows the side to check, whatever
    // side was in force at the stop.
    setSide(PairSides::standingTableSide(p, bit(s.levels, 0), bit(s.levels, 3), s.leftSide));
    const bool productFirst = startProductCheckDue();
    if (!mouldStandsOpen() && !(productFirst && openingStands()))
        return;
    for (int d = 0; d < 8; ++d)
        if (s.delayDue[d] != kNever)
            return;
    // On frames taken since the start (and after any camera's loss); a
    // camera that gives none within the re-check's wait is judged NG.
    if (!s.framesUsable) {
        if (s.startCheckWaitSince == kNever)
            s.startCheckWaitSince = s.now;
        if (s.now - s.startCheckWaitSince < kFreshFrameWaitMs)
            return;
    }
    s.startCheckWaitSince = kNever;
    // The ejector held for the product check of a mould found open: no
    // opening brings that check now, so the start runs it first on the part
    // in the mould, as the cycle would. An NG raises its alarm and the mold
    // check waits for the release.
    if (productFirst) {
        s.reCheckLeft[0] = 0;
        post(Effect::FreshImages, 1 << (pairMode(p) && s.leftSide == 0 ? 2 : 0), cameraBits(p));
        for (int c = 0; c < p.cameras && c < 8; ++c)
            runAlgorithm(c, 0);
        // Counted as the cycle's only where the cycle has not judged its
        // product check yet.
        s.startCheckRunning = !own || s.productCounted;
        checkNG(s.startCheckRunning);
        s.startCheckRunning = false;
        if (s.alarmState == 2 || bit(s.out, 1) || !mouldStandsOpen())
            return;
    }
    s.seq.startCheckDue = false;
    // As the cycle runs it, on the active side's mold check; its result is
    // not counted, and an NG raises the alarm at once (no re-check).
    const int detect = pairMode(p) && s.cycleKind != 2 && s.leftSide == 0 ? last + 2 : last;
    if (s.forcedDetect == last)
        s.forcedDetect = -1;
    s.reCheckLeft[last] = 0;
    if (p.sysFun == 3)
        s.seq.sequencePos = last;
    post(Effect::FreshImages, 1 << detect, cameraBits(p));
    for (int c = 0; c < p.cameras && c < 8; ++c)
        runAlgorithm(c, detect);
    s.cycleTakenUp = false;
    s.startCheckRunning = !own;
    checkNG(!own);
    s.startCheckRunning = false;
    s.cyclePhase = 2;
    post(Effect::Repaint);
}

int Engine::cycleDueStanding() const
{
    // A snapshot under way keeps the cycle it broke off aside.
    const State& s = mState;
    const Settings& p = mSettings;
    const int last = lastStep(p);
    if (s.resume.detect >= 0)
        return s.resume.pending[last];
    // A mold check's NG waiting for its re-check is the cycle's, undecided.
    const int det = pairMode(p) ? (s.curDetect & 1) : s.curDetect;
    if (s.reChecking && p.sysFun != 3 && det == 1)
        return cameraBits(p);
    return s.seq.pendingCameras[last];
}

bool Engine::openingKept() const
{
    const Settings& p = mSettings;
    if (p.sysFun == 3 || mState.seq.isOpen(p, p.steps))
        return false;
    // Latched, or kept for the cycle a snapshot's alarm gave back.
    const int kept = mState.latched | mState.keptForNext;
    for (int i = 0; i < CycleRules::triggerInputs(p); ++i)
        if (bit(kept, i) && CycleRules::opensCycle(p, i, false))
            return true;
    return false;
}

bool Engine::countedPartHeld() const
{
    // Multi-detection: a step of the counted part still due keeps its output
    // cut, so the machine stood at that step all along: the same part.
    const State& s = mState;
    const Settings& p = mSettings;
    return p.sysFun == 3 && s.seq.mouldCounted && dueStepCuts(1) != 0;
}

int Engine::dueStepCuts(int from) const
{
    // Multi-detection: the outputs (bit n) of the steps before the last
    // still due whose output stands cut.
    const State& s = mState;
    const Settings& p = mSettings;
    int cuts = 0;
    for (int j = std::max(from, 0); j < lastStep(p) && j < 8; ++j) {
        const int out = CycleRules::sequenceOutput(j, p.steps);
        if (s.seq.pendingCameras[j] != 0 && out > 0 && out < 16 && bit(s.out, out))
            cuts |= 1 << out;
    }
    return cuts;
}

bool Engine::openingKeptForResume() const
{
    // An opening a snapshot's alarm keeps for the cycle after its release
    // (it came while no cycle was open): that cycle is in flight.
    const State& s = mState;
    const Settings& p = mSettings;
    if (p.sysFun == 3 || s.resume.detect < 0 || s.resume.pending[lastStep(p)] != 0)
        return false;
    for (int i = 0; i < CycleRules::triggerInputs(p); ++i)
        if (bit(s.resume.keptInputs, i) && CycleRules::opensCycle(p, i, false))
            return true;
    return false;
}

bool Engine::openingStands() const
{
    const Settings& p = mSettings;
    for (int i = 0; i < CycleRules::triggerInputs(p); ++i)
        if (bit(mState.levels, i) && !bit(mState.pendingRises, i) && CycleRules::opensCycle(p, i, false))
            return true;
    return false;
}

bool Engine::productCheckGivesEjector(const Settings& p, int leftSide)
{
    if (p.sysFun == 3 || p.isNG1OK2)
        return false;
    const int d = pairMode(p) && leftSide == 0 ? 2 : 0;
    if (p.detectEnable[d] == 0)
        return false;
    return (!p.isNG0NoCut && !p.isNG0Pulse) || p.isOK0NotStop || (p.isThimblePulse && p.pulse0 > 0);
}

bool Engine::startProductCheckDue() const
{
    // Only where the product check's OK gives the ejector back.
    return bit(mState.out, 1) && productCheckGivesEjector(mSettings, mState.leftSide);
}

void Engine::setSide(int side)
{
    if (mState.leftSide == side)
        return;
    mState.leftSide = side;
    post(Effect::SideChanged, side);
    post(Effect::StandingChanged);
}

// ---------------------------------------------------------------------------
// State changes

void Engine::clearReleased()
{
    for (auto& row : mState.released)
        for (bool& r : row)
            r = false;
}

void Engine::resetRun()
{
    State& s = mState;
    s.cameraOk = 0xFF;
    // The count-downs read as run out: a delay still counting runs at its next tenth.
    for (int d = 0; d < mSettings.steps && d < 8; ++d)
        if (s.delayDue[d] != kNever)
            s.delayDue[d] = std::min(s.delayDue[d], s.now + tenth());
    post(Effect::ResetResults);
}

void Engine::setStopDetect()
{
    State& s = mState;
    const Settings& p = mSettings;
    if (p.sysFun != 3) {
        const int k = pairMode(p) ? (s.curDetect & 1) : s.curDetect;
        s.seq.pendingCameras[k != 0 ? 1 : 0] = 0;
    }
    for (Ms& due : s.delayDue)
        due = kNever;
    s.preCutDue = kNever;
    s.runState = 3;
}

void Engine::startDetectNow()
{
    State& s = mState;
    const Settings& p = mSettings;
    stopCycleTimers();
    ++s.alarmSerial;
    s.out = 0;
    // Multi-detection: output 1 is step 0's, cut by that step as it runs;
    // the machine may stand past it at the start, waiting for it. The
    // ejector is cut for the product check to give back: where no check
    // gives it back (none enabled, or its NG cuts nothing), a cut now
    // would stand for good.
    if (p.isCloseCut && p.sysFun != 3 && isEnabled(0) && !p.isNG0NoCut && !p.isNG0Pulse)
        s.out |= 1 << 1;
    if (p.isClosePulse && p.pulse1 > 0)
        s.out |= 1 << 0;
    if (p.isThimblePulse && p.pulse0 > 0)
        s.out |= 1 << 1;
    flush(*mShell);
    s.alarmState = 0;
    s.reChecking = 0;
    dropResume();
    s.manualDetect = -1;
    s.moldWaits = false;
    s.keptForNext = 0;
    s.unseenStep = -1;
    s.unseenCut = 0;
    s.seq.started();
    if (s.keptStepCut != 0 || s.keptStepDue >= 0) {
        // The steps a kill broke off: their outputs stay cut, the step
        // whose check was in flight runs on its own input again.
        s.out |= s.keptStepCut;
        // The steps of a part counted already whose outputs stay cut are
        // due again: their inputs run them (and a kill keeps them cut).
        if (!s.seq.isOpen(p, p.steps))
            for (int j = 0; j < lastStep(p); ++j)
                if (isEnabled(j) && bit(s.keptStepCut, CycleRules::sequenceOutput(j, p.steps)))
                    s.seq.pendingCameras[j] = cameraBits(p);
        const int k = s.keptStepDue;
        const int trig = k >= 0 ? p.detectTrigin[k] : -1;
        if (k >= 0 && trig >= 0 && trig < CycleRules::triggerInputs(p)) {
            if (s.seq.isOpen(p, p.steps)) {
                s.seq.pendingCameras[k] = isEnabled(k) ? cameraBits(p) : 0;
                s.seq.sequencePos = k - 1;
                // Taken up at that step after a start: the machine may
                // close and open the next part while it runs.
                s.seq.takenUpSequence = true;
            }
            s.latched |= 1 << trig;
        }
        s.keptStepCut = 0;
        s.keptStepDue = -1;
        flush(*mShell);
    }
    for (int& r : s.reCheckLeft)
        r = 0;
    resetRun();
    s.runState = 1;
    s.input2Count = 0;
    if (s.standingNGDetect >= 0) {
        s.standingNGDetect = -1;
        s.standingNGCameras = 0;
        post(Effect::AlarmDropped);
    }
    post(Effect::RunStateChanged, 1);
}

void Engine::stopDetectNow()
{
    State& s = mState;
    const Settings& p = mSettings;
    post(Effect::CycleRecordCleared);
    stopCycleTimers();
    ++s.alarmSerial;
    s.out = p.isCloseAllow == 1 ? 1 : 0;
    flush(*mShell);
    s.latched = 0;
    s.keptForNext = 0;
    s.unseenStep = -1;
    s.unseenCut = 0;
    // The mold check a release started by itself goes with the inputs: the
    // start takes the mould up by its levels.
    s.virtualInput = -1;
    s.forcedDetect = -1;
    s.seq.stopped(p, p.steps);
    if (p.sysFun == 3)
        s.curDetect = p.steps - 1;
    dropResume();
    s.manualDetect = -1;
    s.moldWaits = false;
    setStopDetect();
    post(Effect::RunStateChanged, 0);
}

// ---------------------------------------------------------------------------
// Commands

void Engine::start(Ms now, Shell& shell)
{
    const Call call(*this, shell);
    mState.now = std::max(now, mState.now);
    // Multi-detection: a start over a middle step's NG alarm lets no step
    // go on unchecked. The machine waits at that step for its output: the
    // step runs again on its own input, its outputs cut meanwhile, as after
    // a kill.
    {
        State& s = mState;
        const Settings& p = mSettings;
        const int k = s.standingNGDetect;
        if (p.sysFun == 3 && s.alarmState == 2 && s.resume.detect < 0 && !s.alarmOfStartCheck && k >= 0 &&
            k < lastStep(p) && s.seq.isOpen(p, p.steps)) {
            Standing kept;
            stepsStanding(kept);
            s.keptStepCut = (kept.stepCut | s.out) & CycleRules::stepOutputs(p, p.steps) & ~1;
            s.keptStepDue = k;
        } else if (p.sysFun == 3 && s.alarmState == 2 && s.resume.detect >= 0) {
            // Over a snapshot's alarm: the cycle it broke off keeps its
            // step outputs cut, and the step whose check was under way (a
            // step run again after an earlier start) runs again.
            const State::Resume& r = s.resume;
            const int cut = r.out & CycleRules::stepOutputs(p, p.steps) & ~1;
            const int pos = r.sequencePos;
            // A step whose input came, its delay counting, runs again: the
            // machine gives that input no more.
            if (pos >= 0 && pos <= lastStep(p) && pos < 8 && r.pending[pos] != 0 && r.delayLeft[pos] != kNever)
                s.keptStepDue = pos;
            if (cut != 0) {
                s.keptStepCut |= cut;
                if (s.keptStepDue < 0 && pos >= 0 && pos < lastStep(p) && r.pending[pos] != 0 &&
                    bit(cut, CycleRules::sequenceOutput(pos, p.steps)))
                    s.keptStepDue = pos;
                // Or the step whose input the alarm kept for that cycle.
                for (int j = 0; j < lastStep(p) && j < 8 && s.keptStepDue < 0; ++j) {
                    const int trig = p.detectTrigin[j];
                    if (trig >= 0 && trig < 16 && bit(r.keptInputs, trig) && r.pending[j] != 0 &&
                        bit(cut, CycleRules::sequenceOutput(j, p.steps)))
                        s.keptStepDue = j;
                }
            }
        }
    }
    // What the machine did while detection stood still (the cameras away,
    // its inputs latched meanwhile) is no cycle of this run: the start
    // takes the machine up by its levels.
    mState.latched = 0;
    // Started while the board is silent: its levels are old, the board's
    // return checks the mould as it stands then.
    if (mState.boardQuiet)
        mState.ranWhileQuiet = true;
    startDetectNow();
    // A mould found open is unchecked, as after a restart: no opening
    // brings its checks now, so the start's check runs them, a cycle open
    // at the stop finished by it. Shut, the start lets the clamp go and the
    // next opening checks it.
    State& s = mState;
    const Settings& p = mSettings;
    if (p.sysFun != 3 && (mouldStandsOpen() || openingStands())) {
        s.cycleTakenUp = s.seq.isOpen(p, p.steps);
        s.seq.holdAgain(p, true);
        clearReleased();
        post(Effect::Repaint);
    } else if (p.sysFun == 3) {
        // Multi-detection: the machine may stand anywhere in its sequence,
        // as after a restart; its next step input takes the sequence up at
        // that step.
        s.seq.anyStepNext = true;
        s.seq.seenWhole = false;
        s.seq.countedAt = -1;
    }
}

void Engine::stop(Ms now, Shell& shell)
{
    const Call call(*this, shell);
    mState.now = std::max(now, mState.now);
    stopDetectNow();
}

void Engine::releaseStartHold(Shell& shell)
{
    const Call call(*this, shell);
    releaseStartHoldNow();
}

void Engine::releaseStartHoldNow()
{
    State& s = mState;
    // The ejector the start held for its product check of the mould standing
    // open (no cycle of it to run that check) goes with the hold.
    const bool ejectorHeld =
        startProductCheckDue() && openingStands() && s.seq.pendingCameras[0] == 0 && s.delayDue[0] == kNever;
    if (!s.seq.releaseHold())
        return;
    post(Effect::HoldReleased);
    if (ejectorHeld) {
        setOut(1, 0);
        flush(*mShell);
    }
}

void Engine::snapshot(int detect)
{
    mState.manualDetect = detect;
    clearReleased();
}

void Engine::confirmQuota(Ms now, Shell& shell)
{
    const Call call(*this, shell);
    State& s = mState;
    s.now = std::max(now, s.now);
    s.productOKCount = 0;
    s.productAlarm = 0;
    post(Effect::StandingChanged);
    // The mould the quota held after a start has not been checked: the
    // check runs next.
    s.seq.quotaConfirmed();
    s.out &= ~((1 << 0) | (1 << 2));
    // Multi-detection: the clamp is the last step's output, given back as
    // its OK gives it (for pulse1 only, by its cut mode).
    if (mSettings.sysFun == 3 && s.runState == 1)
        releaseStep(lastStep(mSettings));
    // The OK that reached the quota gave no permit: with the clamp's
    // permission as a pulse, the confirm gives that pulse, not a permit for
    // good.
    if (mSettings.isClosePulse && mSettings.pulse1 > 0 && s.runState == 1 && mSettings.sysFun != 3)
        startPulse(s.clampPulse, timer(Ms(mSettings.pulse1) * 100), 0x7);
    flush(shell);
}

void Engine::releaseCamera(int camera, int detect)
{
    if (camera >= 0 && camera < 8 && detect >= 0 && detect < 8)
        mState.released[camera][detect] = true;
}

void Engine::releaseAll(Ms now, bool markReleased, Shell& shell)
{
    const Call call(*this, shell);
    mState.now = std::max(now, mState.now);
    notCheckRelease(markReleased, false);
}

void Engine::reCheckFromEditor(Ms now, Shell& shell)
{
    const Call call(*this, shell);
    mState.now = std::max(now, mState.now);
    reCheckRelease(false);
}

void Engine::cameraLost(Ms now, Shell& shell)
{
    const Call call(*this, shell);
    State& s = mState;
    s.now = std::max(now, s.now);
    s.camerasOk = false;
    s.camerasWorking = false;
    if (s.runState != 3)
        flush(shell);
    post(Effect::CamerasLost);
}

void Engine::boardSilent(Shell& shell)
{
    mState.boardQuiet = true;
    mState.ranWhileQuiet = mState.runState != 3;
    if (mState.runState != 3) {
        holdAgain(false, shell);
        return;
    }
    // Stopped by an NG alarm that let the machine close: the mould may open
    // again unseen, and the check still due then judges that next mould,
    // as when its opening is seen.
    const Call call(*this, shell);
    const State& s = mState;
    const Settings& p = mSettings;
    if (s.alarmState == 2 && s.resume.detect < 0 && p.sysFun != 3 && !openingStands() && s.seq.isOpen(p, p.steps))
        mState.reopenedInDelay = true;
}

bool Engine::boardBack(Shell& shell)
{
    // Stopped, or under an NG alarm, all along: the clamp stood cut, the
    // mould is the one the operator saw and what he released stands.
    const bool holds = mState.runState != 3 || mState.ranWhileQuiet;
    mState.boardQuiet = false;
    mState.ranWhileQuiet = false;
    if (holds)
        holdAgain(true, shell);
    return holds;
}

void Engine::holdAgain(bool checkDue, Shell& shell)
{
    const Call call(*this, shell);
    // The board fell silent: the machine may open again unseen, and a check
    // of the cycle then due may judge that next mould: no template of it,
    // no step of the quota.
    if (!checkDue && mState.seq.isOpen(mSettings, mSettings.steps))
        mState.reopenedInDelay = true;
    // Back: an opening the first reading shows rose while it was silent.
    // Silent again, an opening read at the last return stays unseen.
    mState.boardJustBack = checkDue;
    if (checkDue)
        mState.openedUnseen = false;
    mState.seq.holdAgain(mSettings, checkDue);
    // Back from a silent board: the openings meanwhile went unseen. The
    // clamp stood cut all along, so a mould standing open when the board
    // fell silent (its input still up in the last word read) is the same
    // mould. In multi-detection a start or a restart not taken up by any
    // step yet left the machine unseen already: the part counted stays
    // counted, its next step taken up counting nothing, a first step's
    // input a new part.
    if (checkDue && !openingStands() && !countedPartHeld() && mState.seq.countedAt < 0 &&
        !(mSettings.sysFun == 3 && mState.seq.anyStepNext))
        mState.seq.mouldCounted = false;
    // The mould is unchecked again: what the operator let go before counts
    // for none of its cameras.
    clearReleased();
    flush(shell);
}

void Engine::setEditing(bool editing)
{
    mState.alarmState = editing ? 3 : 0;
}

void Engine::regionEditingAnswered(bool granted, Ms now, Shell& shell)
{
    const Call call(*this, shell);
    State& s = mState;
    s.now = std::max(now, s.now);
    const bool deferred = s.deferredDecision;
    s.deferredDecision = false;
    if (granted) {
        s.alarmState = 3;
        s.fromTrain = true;
    } else {
        s.runState = 1;
        if (deferred)
            checkNG(false);
    }
}

void Engine::backFromTraining(Ms now, Shell& shell)
{
    const Call call(*this, shell);
    State& s = mState;
    const Settings& p = mSettings;
    s.now = std::max(now, s.now);
    s.fromTrain = false;
    if (!p.isNG1OK2) {
        setOut(0, 0);
        if (p.isCloseCut && isEnabled(0) && !p.isNG0NoCut && !p.isNG0Pulse && p.sysFun == 0)
            setOut(1, 1);
    }
    flush(shell);
    s.runState = 1;
    checkNG(true);
    s.reTrain = true;
}

void Engine::resampled(Ms now, Shell& shell)
{
    const Call call(*this, shell);
    State& s = mState;
    s.now = std::max(now, s.now);
    s.alarmState = 0;
    if (s.runState == 3)
        startDetectNow();
    s.cameraOk = 0xFF;
    s.cycleKind = 1;
}

void Engine::runDetection(int camera, int detect, Ms now, Shell& shell)
{
    const Call call(*this, shell);
    mState.now = std::max(now, mState.now);
    runAlgorithm(camera, detect);
}

void Engine::decide(bool isClearNG, Ms now, Shell& shell)
{
    const Call call(*this, shell);
    mState.now = std::max(now, mState.now);
    checkNG(isClearNG);
}

void Engine::reCheckNow(Ms now, Shell& shell)
{
    const Call call(*this, shell);
    mState.now = std::max(now, mState.now);
    reCheck();
}

void Engine::countDown(int step, Ms now, Shell& shell)
{
    const Call call(*this, shell);
    mState.now = std::max(now, mState.now);
    timerUp(step);
}

Ms* Engine::deadline(Deadline which)
{
    State& s = mState;
    switch (which) {
    case Deadline::Show:
        return &s.showDue;
    case Deadline::ClampPulse:
        return &s.clampPulse.due;
    case Deadline::EjectorPulse:
        return &s.ejectorPulse.due;
    case Deadline::ProductNGPulse:
        return &s.outNG.due;
    case Deadline::EjectorRelease:
        return &s.ejectorRelease.due;
    case Deadline::StepRecut:
        return nullptr; // one per output: counts() and runOut() take them all
    case Deadline::SelfClear:
        return &s.clearNGDue;
    case Deadline::ReserveOutput:
        return &s.reserveDue;
    case Deadline::InputTimeout:
        return &s.inputTimeoutDue;
    }
    return nullptr;
}

bool Engine::counts(Deadline which) const
{
    if (which == Deadline::StepRecut) {
        for (Ms due : mState.recutDue)
            if (due != kNever)
                return true;
        return false;
    }
    const Ms* due = const_cast<Engine*>(this)->deadline(which);
    return due && *due != kNever;
}

void Engine::runOut(Deadline which, Ms now, Shell& shell)
{
    const Call call(*this, shell);
    mState.now = std::max(now, mState.now);
    // Only this one: the others keep their time.
    static const int ids[] = {101, 102, 103, 104, 105, 0, 107, 108, 109};
    if (which == Deadline::StepRecut) {
        for (int n = 0; n < 16; ++n)
            if (mState.recutDue[n] != kNever)
                fire(200 + n);
    } else if (counts(which)) {
        fire(ids[int(which)]);
    }
}

void Engine::restoreAlarm(int detect, int ngCameras, int leftSide, Ms now, Shell& shell)
{
    const Call call(*this, shell);
    State& s = mState;
    const Settings& p = mSettings;
    s.now = std::max(now, s.now);
    if (detect < 0 || detect > 7 || p.cameras <= 0) {
        return;
    }
    s.curDetect = detect;
    // An alarm raised outside the cycle (a snapshot's, the start's check's)
    // leaves the sequence where the kill left it.
    if (!s.keptNGOutsideCycle)
        s.seq.alarmRestored(p, detect);
    // Both sides in use: the alarm's detection names the side it judged (a
    // snapshot's may not be the side in force), and so does its re-check.
    s.leftSide = pairMode(p) && p.isLeftR == 2 ? (detect >= 2 ? 0 : 1) : leftSide;
    const int det = pairMode(p) ? (detect & 1) : detect;
    s.cameraOk = 0xFF & ~ngCameras;
    // The outputs the NG of this detection held.
    const int held = CycleRules::alarmOutputs(p, detect, p.steps);
    for (int n = 0; n < 16; ++n)
        if (held & (1 << n))
            setOut(n, 1);
    flush(shell);
    // Raised outside the cycle (the start's check, a snapshot) before the
    // stop: its release counts nothing now either.
    s.startCheckRunning = s.keptNGOutsideCycle;
    int pending[8];
    std::copy(std::begin(s.seq.pendingCameras), std::end(s.seq.pendingCameras), std::begin(pending));
    raiseAlarm(det, ngCameras & cameraBits(p), true);
    s.startCheckRunning = false;
    // Nor does it judge the cycle a kill left in flight: its checks stay due.
    if (s.keptNGOutsideCycle) {
        std::copy(std::begin(pending), std::end(pending), std::begin(s.seq.pendingCameras));
        s.restoredOutsideAlarm = s.seq.isOpen(p, p.steps);
        post(Effect::StandingChanged);
    }
}

} // namespace Cycle

#include <sstream>

#include "cycle/cyclerules.h"
#include "promises.h"
#include "world.h"

namespace Explore {

namespace {

bool bit(int word, int n)
{
    return n >= 0 && n < 31 && ((word >> n) & 1) != 0;
}

// The set-ups that leave the clamp permitted before the mold check by
// design.
bool clampOpenByDesign(const Cycle::Settings& w)
{
    return w.isNG1CutT || w.isNG1OK2 || w.isNG1Pulse || w.preCut > 0 || w.isSignalSeparation;
}

// Multi-detection: step j's own output is cut while it runs (its cut mode).
bool stepCutsItself(const Cycle::Settings& w, int j)
{
    const int row = w.detectOutNo[j];
    const int mode = row >= 0 && row < 8 ? w.CutOutputMode[row] : 2;
    return mode == 0 || mode == 1 || mode == 3 || mode == 4;
}

} // namespace

void World::checkMove(int output, const char* move)
{
    const Cycle::Settings& w = mMachine.wiring;
    if (!mOpening.open || !mOpening.monitored || mEngine.state().runState == 3)
        return;
    int required = 0;
    if (w.sysFun == 3) {
        const int step = output == 0 ? w.steps : mMachine.step;
        for (int j = 0; j < step && j < 8; ++j)
            if (w.detectEnable[j] && stepCutsItself(w, j) && (output == 0 || j == step - 1))
                required |= 1 << j;
    } else if (output == 0) {
        if (clampOpenByDesign(w))
            return;
        required = mOpening.requiredAfterRestart >= 0 ? mOpening.requiredAfterRestart : requiredChecks(mMachine);
        // After a restart the mould passed on its own side's regions is
        // checked, whatever side the settings now in force name.
        const int own = moldCheckOf(mMachine.side);
        const int all = Cycle::cameraBits(w);
        if (mOpening.requiredAfterRestart >= 0 && own >= 0 && own < 8 && (mOpening.passed[own] & all) == all)
            return;
    } else {
        return; // the ejector is the product check's own (options decide it)
    }
    const int all = Cycle::cameraBits(w);
    for (int d = 0; d < 8; ++d) {
        // A pass before a restart stands but the mold check's (the start's
        // hold is the close's): the machine has gone on from that step.
        const bool moldCheck = output == 0 && (w.sysFun != 3 || d == Cycle::lastStep(w));
        const int passed = mOpening.passed[d] | (moldCheck ? 0 : mOpening.passedBefore[d]);
        if (!bit(required, d) || (passed & all) == all)
            continue;
        // Multi-detection after a restart or a silent board: the close's
        // check is the last step of the settings in force then.
        if (moldCheck && w.sysFun == 3 && mOpening.requiredAfterRestart > 0) {
            int own = 0;
            while (own < 7 && !bit(mOpening.requiredAfterRestart, own))
                ++own;
            if ((mOpening.passed[own] & all) == all)
                continue;
        }
        // An NG of an option that only pulses passes by design.
        const bool pulsed = ((d & 1) && w.isNG1Pulse && w.sysFun != 3) ||
                            (!(d & 1) && (w.isNG0Pulse || w.isOK0NotStop) && w.sysFun != 3);
        if (pulsed && mOpening.judged)
            continue;
        std::ostringstream t;
        t << move << " while detection " << d << " of the cycle had not passed (passed on cameras 0x" << std::hex
          << mOpening.passed[d] << ")";
        breakPromise("1 the close only after a passing check", t.str());
        return;
    }
}

void World::checkQuiet()
{
    if (mMachine.phase == Machine::Closed)
        return;
    const int awaited = awaitedOutput(mMachine);
    if (awaited < 0 || permitted(awaited))
        return;
    // The close waits for the operator to shut the safety door first.
    if (awaited == 0 && !mDoorClosed)
        return;
    // The options that give the permit for a while only: a machine that
    // misses it waits by design.
    const Cycle::Settings& w = mMachine.wiring;
    if ((awaited == 0 && w.isClosePulse) || (awaited == 1 && w.isThimblePulse))
        return;
    // Multi-detection: a step whose cut mode gives its output back for
    // pulse1 only after its OK.
    if (w.sysFun == 3 && w.pulse1 > 0)
        for (int j = 0; j < w.steps && j < 8; ++j) {
            const int row = w.detectOutNo[j];
            const int mode = row >= 0 && row < 8 ? w.CutOutputMode[row] : 2;
            if ((mode == 3 || mode == 4) && Cycle::CycleRules::sequenceOutput(j, w.steps) == awaited)
                return;
        }
    // Multi-detection with a later step on the first step's own input:
    // once the operator's stop or start, a restart of the program or a
    // silent board lost the sequence, the monitor cannot tell that step's
    // input from the next opening. It takes it as an opening and stands
    // safe, its outputs cut for steps that may not come (a set-up the IO
    // page allows; the machine waits after a stop, start, restart or the
    // board's silence, each on record).
    if (w.sysFun == 3 && (!mOpening.monitored || mOpening.sequenceLost))
        for (int j = 1; j < w.steps && j < 8; ++j)
            if (w.detectEnable[j] && w.detectTrigin[j] == w.detectTrigin[0])
                return;
    // So it is when the operator applied other steps while the machine went
    // on unseen: the new run takes the machine up by the steps in force and
    // waits for steps the machine's program may not have.
    if (w.sysFun == 3 && !mOpening.monitored && !(mEngine.settings() == w))
        return;
    // Every deadline run out, and the ticks that follow taken: is the
    // machine still kept waiting?
    bool moves = false;
    const World later = settled(&moves);
    if (moves)
        return; // it goes on
    const Cycle::State& s = later.mEngine.state();
    const bool explained = s.alarmState == 2 || s.alarmState == 3 || s.productAlarm || s.seq.startCheckPending ||
                           s.runState == 3 || !s.camerasOk || later.mCameraLost || later.mBoardSilent ||
                           s.inputTimeoutShown;
    if (explained)
        return;
    std::ostringstream t;
    t << "the machine waits for output " << awaited << " with nothing on the screen saying why (word 0x" << std::hex
      << later.mEngine.publishedWord() << ")";
    breakPromise("2 no unexplained standstill", t.str());
}

void World::checkCounts()
{
    // A check that runs after the close (an option leaves the clamp
    // permitted before it) is counted by then.
    bool moves = false;
    const World later = settled(&moves);
    const int counted = later.mCounted;
    const int failed = later.mFailed;
    if (mResyncDue) {
        // A check still to come (an alarm the operator has not let go yet)
        // may count that cycle later: the counts are taken once it settled.
        if (later.mEngine.inFlight())
            return;
        mResyncDue = false;
        mExpected = counted;
        mExpectedFailed = failed;
        return;
    }
    std::ostringstream t;
    if (counted != mExpected) {
        t << counted << " cycles counted for " << mExpected << " parts";
        breakPromise("3 counts equal what the machine did", t.str());
        return;
    }
    if (mMachine.wiring.reCheckTimes1 == 0 && failed != mExpectedFailed) {
        t << failed << " failed cycles counted for " << mExpectedFailed << " parts found NG";
        breakPromise("3 counts equal what the machine did", t.str());
        return;
    }
}

void World::checkQuota()
{
    std::ostringstream t;
    const Cycle::State& s = mEngine.state();
    if (mPanel.productAlarmCount > 0 && s.productOKCount > mOkSinceQuota) {
        t << "the quota at " << s.productOKCount << " after " << mOkSinceQuota << " passed moulds";
        breakPromise("3 counts equal what the machine did", t.str());
    }
}

void World::checkRecut()
{
    const Cycle::Settings& w = mMachine.wiring;
    const Cycle::State& s = mEngine.state();
    // Settings in force that differ from the machine's set the outputs'
    // rests anew: the pulses begun before are not followed further.
    if (!(mEngine.settings() == w))
        for (Cycle::Ms& ok : mStepOk)
            ok = Cycle::kNever;
    if (w.sysFun != 3 || w.pulse1 <= 0 || s.runState == 3)
        return;
    for (int j = 0; j < w.steps && j < 8; ++j) {
        const int row = w.detectOutNo[j];
        const int mode = row >= 0 && row < 8 ? w.CutOutputMode[row] : 2;
        if ((mode != 3 && mode != 4) || mStepOk[j] == Cycle::kNever)
            continue;
        // Given back by its OK for pulse1, cut again after (a tick's grace).
        if (mNow < mStepOk[j] + Cycle::Ms(w.pulse1) * 100 + 100)
            continue;
        const int out = Cycle::CycleRules::sequenceOutput(j, w.steps);
        if (!bit(mEngine.publishedWord(), out)) {
            std::ostringstream t;
            t << "step " << j << "'s output " << out << " still permitted " << (mNow - mStepOk[j])
              << " ms after its OK (pulse " << w.pulse1 * 100 << " ms)";
            breakPromise("4 every pulse ends within its length", t.str());
            return;
        }
    }
}

void World::checkTemplate(int detect)
{
    const int all = Cycle::cameraBits(mMachine.wiring);
    // Multi-detection: the last step of the settings in force is the mold
    // check (a stop or a kill puts a new step count in force at once).
    const Cycle::Settings& e = mEngine.settings();
    const int mold = e.sysFun == 3 && mMachine.wiring.sysFun == 3 ? Cycle::lastStep(e) : moldCheckOf(mMachine.side);
    if (mOpening.open && detect == mold && (mOpening.passed[detect] & all) == all)
        return;
    std::ostringstream t;
    t << "detection " << detect << "'s template taken while the mould of side " << int(mMachine.side)
      << " stands open (its mold check " << moldCheckOf(mMachine.side) << ")";
    breakPromise("5 a template only from the side's own passed check", t.str());
}

} // namespace Explore

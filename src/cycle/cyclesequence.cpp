#include "cycle/cyclesequence.h"

#include <algorithm>
#include <cstdint>

#include "cycle/cyclerules.h"

namespace Cycle {

int CycleSequence::lastStep(const Settings& p, int dnum)
{
    return p.sysFun == 3 ? std::clamp(dnum - 1, 0, 7) : 1;
}

int CycleSequence::moldCheckInput(const Settings& p, int leftSide)
{
    if (p.sysFun == 3)
        return -1;
    const int trig = p.detectTrigin[1];
    if (trig != 255)
        return trig;
    // Either side's input: the active side's.
    if (p.sysFun == 1)
        return leftSide ? 2 : 3;
    return leftSide ? 0 : 3;
}

bool CycleSequence::isOpen(const Settings& p, int dnum) const
{
    return pendingCameras[lastStep(p, dnum)] != 0;
}

void CycleSequence::open(const Settings& p, int dnum, int cameras, int from)
{
    for (int& pending : pendingCameras)
        pending = 0;
    // Multi-detection: a sequence from its first step is the next part's.
    if (p.sysFun == 3 && from == 0) {
        mouldCounted = false;
        countsNothing = false;
        takenUpSequence = false;
    }
    countedAt = -1;
    seenWhole = p.sysFun == 3 && from == 0;
    for (int d = 0; d < dnum && d < 8; ++d) {
        const int at = p.sysFun == 3 ? d : (d & 1);
        if (p.detectEnable[d] && at >= from)
            pendingCameras[at] |= cameras;
    }
    startCheckDue = false; // the cycle runs the mold check
}

bool CycleSequence::openOn(const Settings& p, int dnum, int cameras, int input)
{
    int from = -1;
    if (CycleRules::opensCycle(p, input, isOpen(p, dnum)))
        from = 0;
    else if (startCheckPending && !isOpen(p, dnum) && CycleRules::startsOn(p, 1, input)) {
        // A mould counted already is checked by the start's check, no cycle.
        if (mouldCounted) {
            startCheckDue = true;
            return false;
        }
        from = 1;
    }
    if (from < 0)
        return false;
    open(p, dnum, cameras, from);
    return true;
}

int CycleSequence::takeUpStep(const Settings& p, int n, int input) const
{
    if (input > n)
        return -1;
    const bool openNow = pendingCameras[n - 1] != 0;
    if (openNow) {
        // The replay, or the input of the next step, runs the next step by
        // the order rules.
        if (repeatInput >= 0)
            return -1;
        const int next = CycleRules::nextTriggeredDetect(p, sequencePos, n);
        if (next < 0 || p.detectTrigin[next] == input)
            return -1;
    }
    const auto triggers = [&](int j) { return j > 0 && p.detectEnable[j] && p.detectTrigin[j] == input; };
    for (int j = std::max(sequencePos + 1, 1); j < n; ++j)
        if (triggers(j))
            return j;
    // No cycle open: the machine may stand before the step the sequence
    // stands at (a start puts it behind its last step).
    for (int j = 1; !openNow && j <= sequencePos && j < n; ++j)
        if (triggers(j))
            return j;
    return -1;
}

int CycleSequence::countedPartStep(const Settings& p, int dnum, int input) const
{
    if (p.sysFun != 3 || p.isOrderdetect != 1 || countedAt < 0 || !mouldCounted || repeatInput >= 0 || isOpen(p, dnum))
        return -1;
    const int next = CycleRules::nextTriggeredDetect(p, countedAt, std::clamp(dnum, 1, 8));
    return next > 0 && p.detectTrigin[next] == input ? next : -1;
}

int CycleSequence::stepStillDue(const Settings& p, int n, int input) const
{
    for (int j = 1; j < n && j < 8; ++j)
        if (p.detectTrigin[j] == input && pendingCameras[j] != 0)
            return j;
    return -1;
}

CycleSequence::Move CycleSequence::takeInput(const Settings& p, int dnum, int cameras, int input)
{
    Move m;
    const int n = std::clamp(dnum, 1, 8);
    const int last = n - 1;
    const bool replay = repeatInput >= 0;
    const bool replayTurn = replay && input == repeatInput;
    bool takenUp = false;
    int stillDue = -1;
    bool opens = input == 0 && !replay && !isOpen(p, dnum);
    if (p.isOrderdetect == 0) {
        // The input of a later step goes on with the open cycle (what its
        // steps before found stays in it); any other opens a new one.
        int later = -1;
        bool stepOfIt = false;
        for (int j = 0; j < n; ++j)
            stepOfIt = stepOfIt || p.detectTrigin[j] == input;
        for (int j = replay ? sequencePos + 1 : 0; j < n && later < 0; ++j)
            if (p.detectTrigin[j] == input)
                later = j;
        // An input no step is triggered by (the safety door's) opens no new
        // sequence over one in flight: that would drop it with its verdicts.
        opens = !isOpen(p, dnum) || (stepOfIt && later <= sequencePos);
        // The part counted (the door's check judged its last step) goes on
        // through its later steps: their inputs are no new part.
        if (!isOpen(p, dnum) && mouldCounted && p.detectEnable[0] && input != p.detectTrigin[0] && !replay &&
            stepStillDue(p, n, input) < 0)
            return m;
    } else if (!opens && (anyStepNext || takenUpSequence) && !startCheckPending && input == 0 && !replay) {
        // After the operator's start (the clamp let go) the machine may have
        // closed on the sequence left open and opens again: input 0 opens a
        // new sequence, its first step checked, even where a later step of
        // the old one shares the input (then the machine may wait for steps
        // it does not give, never go on unchecked). So it does while the
        // sequence the start took up at a later step stands open: where the
        // machine stood is not known, its steps may not be these.
        opens = true;
    }
    // A step of the counted part still due (its input kept while the
    // cameras were away, its output cut) runs on its input, counting
    // nothing.
    if (!isOpen(p, dnum) && mouldCounted && !replay && input != p.detectTrigin[0]) {
        stillDue = stepStillDue(p, n, input);
        if (stillDue >= 0) {
            countsNothing = true;
            opens = false;
        }
    }
    // The counted part's next step in order: run if still due, else judged
    // by the door's check already (while the hold stands, as after a silent
    // board, it runs again as the hold's check, counting nothing).
    if (const int counted = countedPartStep(p, dnum, input); counted >= 0) {
        countedAt = counted < last ? counted : -1;
        if (pendingCameras[counted] == 0) {
            if (!startCheckPending)
                return m;
            pendingCameras[counted] = cameras;
        }
        stillDue = counted;
        countsNothing = true;
        opens = false;
    }
    if (opens) {
        open(p, dnum, cameras, 0);
        m.opened = true;
        // In order a new sequence begins at its first step, wherever a
        // restored alarm or a start left the old one.
        if (p.isOrderdetect == 1)
            sequencePos = last;
    } else if (p.isOrderdetect == 1 && stillDue < 0 && (startCheckPending || anyStepNext) && (!replay || replayTurn)) {
        // After a start the machine may stand anywhere in its sequence and
        // gives no input 0 while the clamp is held: the input of a later
        // step takes the sequence up there, so that each step it goes
        // through is checked, the mold check last.
        const int j = takeUpStep(p, n, input);
        if (j > 0) {
            // The part counted before a start goes on through its steps:
            // they are checked, the part is not counted again.
            countsNothing = mouldCounted;
            takenUpSequence = true;
            if (isOpen(p, dnum)) {
                for (int d = sequencePos + 1; d < j; ++d)
                    pendingCameras[d] = 0;
            } else {
                open(p, dnum, cameras, j);
                m.opened = true;
            }
            sequencePos = j - 1;
            takenUp = true;
        }
    }
    if (p.isOrderdetect == 1 && !replay && !m.opened && !takenUp && stillDue < 0) {
        const int next = CycleRules::nextTriggeredDetect(p, sequencePos, n);
        if (next > 0 && next < n && p.detectTrigin[next] != input) {
            m.endTick = true;
            return m;
        }
    }
    int k = -1;
    if (stillDue < 0 && isOpen(p, dnum) && input <= dnum) {
        if (p.isOrderdetect == 0) {
            for (int j = replay ? sequencePos + 1 : 0; j < 8 && k < 0; ++j)
                if (p.detectTrigin[j] == input)
                    k = j;
        } else {
            for (int j = sequencePos + 1; j < n && k < 0; ++j)
                if (p.detectOutNo[j] != -1)
                    k = j;
            if (k < 0)
                k = 0;
        }
    }
    if (k < 0)
        k = stillDue;
    if (k < 0) {
        // A replay no step takes is used up: it must not hold back the
        // inputs after it.
        if (replayTurn)
            repeatInput = -1;
        return m;
    }
    const int outK = p.detectOutNo[k];
    const int cutMode = CycleRules::cutModeOf(p, k);
    // A step taken up is cut whatever the step before it drove: after a
    // start no step before it has cut anything.
    m.cut = true;
    if (p.isOrderdetect == 1 && !takenUp && outK == p.detectOutNo[std::clamp(sequencePos, 0, 7)] &&
        !(input == 0 && k == last))
        m.cut = false;
    // A step of a counted part still due cuts its own output while it runs;
    // the steps after it were judged.
    if (k == stillDue) {
        m.cut = false;
        if (CycleRules::cutsOwnOutput(cutMode)) {
            m.cut = true;
            m.cutOutputs = 1 << CycleRules::sequenceOutput(k, n);
        }
    }
    for (int j = k; m.cut && k != stillDue && j <= last; ++j) {
        const bool all = (cutMode == 0 || cutMode == 4) && p.detectOutNo[j] != -1;
        const bool self = (cutMode == 1 || cutMode == 3) && p.detectOutNo[j] == outK;
        if (all || self)
            m.cutOutputs |= 1 << CycleRules::sequenceOutput(j, n);
    }
    sequencePos = k;
    anyStepNext = false;
    // The replay is used up here: a step without delay runs right after and
    // may already replay the input for the next one.
    repeatInput = -1;
    m.step = k;
    return m;
}

void CycleSequence::replayAfter(const Settings& p, int dnum, int det, int& virtualInput, bool moveVirtual)
{
    const int next = CycleRules::nextTriggeredDetect(p, det, std::clamp(dnum, 1, 8));
    const int trig = p.detectTrigin[std::clamp(det, 0, 7)];
    if (next >= 0 && p.detectTrigin[next] == trig) {
        repeatInput = trig;
        virtualInput = -1;
    } else if (moveVirtual && virtualInput >= 0) {
        repeatInput = virtualInput;
        virtualInput = -1;
    } else {
        repeatInput = -1;
    }
}

void CycleSequence::started()
{
    repeatInput = -1;
}

void CycleSequence::stopped(const Settings& p, int dnum)
{
    repeatInput = -1;
    countedAt = -1;
    seenWhole = false;
    if (p.sysFun != 3)
        return;
    for (int& pending : pendingCameras)
        pending = 0;
    sequencePos = dnum - 1;
}

void CycleSequence::alarmRestored(const Settings& p, int step)
{
    if (p.sysFun == 3)
        sequencePos = step;
    countedAt = -1;
    seenWhole = false;
}

void CycleSequence::alarmRaised()
{
    startCheckDue = false; // due again at the alarm's release
}

void CycleSequence::alarmReleased(const Settings& p, int dnum, int det)
{
    if (startCheckPending && (p.sysFun != 3 || det == lastStep(p, dnum)))
        startCheckDue = true;
}

void CycleSequence::quotaConfirmed()
{
    if (startCheckPending)
        startCheckDue = true;
}

CycleSequence::HoldEnd CycleSequence::stepJudged(bool moldCheck, bool ng, int released, int all)
{
    HoldEnd end = HoldEnd::Stands;
    if (moldCheck && startCheckPending && !ng && all != 0 && ((startChecked | released) & all) == all) {
        startCheckDue = false;
        if (released & ~startChecked & all) {
            end = HoldEnd::Released;
        } else {
            startCheckPending = false;
            end = HoldEnd::Passed;
        }
    }
    startChecked = 0;
    return end;
}

bool CycleSequence::releaseHold()
{
    startCheckDue = false;
    if (!startCheckPending)
        return false;
    startCheckPending = false;
    return true;
}

void CycleSequence::holdAgain(const Settings& p, bool checkDue)
{
    startCheckPending = true;
    startChecked = 0;
    // The counted part's position (countedAt) stands: a silent board cuts
    // the clamp and the steps' outputs, so the machine went on to no step
    // meanwhile.
    seenWhole = false;
    startCheckDue = checkDue && p.sysFun != 3;
}

} // namespace Cycle

/*
 * Tracks where a moulding cycle stands and decides which step an input starts. Opening a cycle
 * fills a camera mask per step; takeInput then picks the step and the outputs to cut, and
 * replayAfter may leave an input to be taken again for a following step. Beside this runs the
 * check required after a start, which alarms, releases and judged steps make due, put off or end.
 */
#include "monitor/cyclesequence.h"

#include <QtGlobal>

#include "core/wizardpara.h"
#include "monitor/cyclerules.h"

// Bounded to the eight mask entries: in mode 3, a dnum of 5 gives 4, 0 gives 0 and 12 gives 7.
int CycleSequence::lastStep(const WizardPara& p, int dnum)
{
    return p.sysFun == 3 ? qBound(0, dnum - 1, 7) : 1;
}

int CycleSequence::moldCheckInput(const WizardPara& p, int leftSide)
{
    if (p.sysFun == 3)
        return -1;
    return p.sysFun == 2 && leftSide == 0 ? 3 : 0;
}

// Only the last step's mask decides; cameras pending at earlier steps do not count.
bool CycleSequence::isOpen(const WizardPara& p, int dnum) const
{
    return pendingCameras[lastStep(p, dnum)] != 0;
}

void CycleSequence::open(const WizardPara& p, int dnum, int cameras, int from)
{
    for (int& pending : pendingCameras)
        pending = 0;
    for (int d = 0; d < dnum && d < 8; ++d) {
        // Outside mode 3 the detections fold onto two entries: detection 3 becomes 3 & 1 = 1.
        // Steps below `from` keep an empty mask.
        const int at = p.sysFun == 3 ? d : (d & 1);
        if (p.detectEnable[d] && at >= from)
            pendingCameras[at] |= cameras;
    }
    startCheckDue = false; // the cycle runs the mold check
}

bool CycleSequence::openOn(const WizardPara& p, int dnum, int cameras, int input)
{
    if (!CycleRules::opensCycle(p, input))
        return false;
    open(p, dnum, cameras, 0);
    return true;
}

// Finds the enabled step after step 0 that `input` triggers, the lowest if several share it.
// Answers -1 during a replay or while the last step still has cameras pending.
int CycleSequence::takeUpStep(const WizardPara& p, int n, int input) const
{
    if (input > n || repeatInput >= 0 || pendingCameras[n - 1] != 0)
        return -1;
    for (int j = 1; j < n; ++j)
        if (p.detectEnable[j] && p.detectTrigin[j] == input)
            return j;
    return -1;
}

CycleSequence::Move CycleSequence::takeInput(const WizardPara& p, int dnum, int cameras, int input)
{
    Move m;
    const int n = qBound(1, dnum, 8);
    const int last = n - 1;
    const bool replay = repeatInput >= 0;
    if (p.isOrderdetect == 0 || (input == 0 && !replay && !isOpen(p, dnum))) {
        open(p, dnum, cameras, 0);
        m.opened = true;
    } else if (startCheckPending) {
        // After a start the machine may stand anywhere in its sequence and
        // will not give input 0 while the clamp is held: the input of a
        // later step takes the sequence up at that step, so that each step
        // it goes through is checked, the mold check last.
        const int j = takeUpStep(p, n, input);
        if (j > 0) {
            open(p, dnum, cameras, j);
            m.opened = true;
            // One before the step, because the ordered search below begins at sequencePos + 1.
            sequencePos = j - 1;
        }
    }
    if (p.isOrderdetect == 1 && !replay && !m.opened) {
        // In ordered detection, an input other than the one the next triggered step waits for ends
        // the tick with the sequence unchanged.
        const int next = CycleRules::nextTriggeredDetect(p, sequencePos, n);
        if (next > 0 && next < n && p.detectTrigin[next] != input) {
            m.endTick = true;
            return m;
        }
    }
    if (!isOpen(p, dnum) || input > dnum)
        return m;
    int k = -1;
    if (p.isOrderdetect == 0) {
        // A replay searches behind the step just taken: with steps 1 and 3 both on input 2, the
        // first pass takes 1 and the replay takes 3.
        for (int j = replay ? sequencePos + 1 : 0; j < 8 && k < 0; ++j)
            if (p.detectTrigin[j] == input)
                k = j;
        if (k < 0)
            return m;
    } else {
        // Ordered detection goes by output instead, skipping steps set to -1. Nothing found after
        // the current position wraps to step 0.
        for (int j = sequencePos + 1; j < n && k < 0; ++j)
            if (p.detectOutNo[j] != -1)
                k = j;
        if (k < 0)
            k = 0;
    }
    const int outK = p.detectOutNo[k];
    const int cutMode = outK >= 0 && outK < 8 ? p.CutOutputMode[outK] : 2;
    m.cut = true;
    // A step on the same output as the one before it leaves that output uncut, except when input 0
    // starts the last step.
    if (p.isOrderdetect == 1 && outK == p.detectOutNo[qBound(0, sequencePos, 7)] && !(input == 0 && k == last))
        m.cut = false;
    // Modes 0 and 4 gather every step from k on that has an output, modes 1 and 3 only those
    // sharing k's output.
    for (int j = k; m.cut && j <= last; ++j) {
        const bool all = (cutMode == 0 || cutMode == 4) && p.detectOutNo[j] != -1;
        const bool self = (cutMode == 1 || cutMode == 3) && p.detectOutNo[j] == outK;
        if (all || self)
            m.cutOutputs |= 1 << CycleRules::sequenceOutput(j, n);
    }
    sequencePos = k;
    // The replay is used up here: a step without delay runs right after and
    // may already replay the input for the next one.
    repeatInput = -1;
    m.step = k;
    return m;
}

// A following step on the same trigger input comes first and discards the virtual input; otherwise
// a waiting virtual input becomes the replay if `moveVirtual` allows it.
void CycleSequence::replayAfter(const WizardPara& p, int dnum, int det, int& virtualInput, bool moveVirtual)
{
    const int next = CycleRules::nextTriggeredDetect(p, det, qBound(1, dnum, 8));
    const int trig = p.detectTrigin[qBound(0, det, 7)];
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

void CycleSequence::stopped(const WizardPara& p, int dnum)
{
    if (p.sysFun != 3)
        return;
    for (int& pending : pendingCameras)
        pending = 0;
    // Placed on the last step so that the next ordered search wraps to step 0.
    sequencePos = dnum - 1;
}

void CycleSequence::alarmRaised()
{
    startCheckDue = false; // due again at the alarm's release
}

void CycleSequence::alarmReleased(const WizardPara& p, int dnum, int det)
{
    // In mode 3 only an alarm of the last step makes the check due again; in other modes any does.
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
        // With `all` 3, startChecked 1 and `released` 2, both cameras are covered but one only by
        // release: the answer is Released and the check stays pending. With startChecked 3 it is
        // Passed.
        if (released & ~startChecked & all) {
            end = HoldEnd::Released;
        } else {
            startCheckPending = false;
            end = HoldEnd::Passed;
        }
    }
    // Cleared at every judgement, so cameras noted for one step never count towards the next.
    startChecked = 0;
    return end;
}

// Answers whether a start check was pending, so a repeated call gives false.
bool CycleSequence::releaseHold()
{
    startCheckDue = false;
    if (!startCheckPending)
        return false;
    startCheckPending = false;
    return true;
}

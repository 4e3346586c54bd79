#pragma once
// The moulding cycle's sequence as one state with the rules that move it:
// the steps the open cycle still has due on each camera, where a
// multi-detection sequence stands, the input replayed for its next step,
// and the start's hold of the clamp. Every way in and out of that state is
// a member here. The main window's cycle asks what an input does, carries
// out the rest (the cycle record, outputs, timers, detections) and tells
// what it judged; nothing here touches the board, a timer or the screen.
//
// The rules an input follows:
// - Modes 0 to 2: an input that opens a cycle (CycleRules::opensCycle)
//   opens it with every enabled step due. While the hold stands and no
//   cycle is open, the mold check's own trigger (input 2 of the
//   half-automatic set-ups, the side's input of the two-colour machine)
//   opens it at the mold check: the machine gives it after a product check
//   it went through while the program was down.
// - Multi-detection follows the order rules of the parameter set; while
//   the hold stands, the input of an enabled later step (its replay too)
//   takes the sequence up at that step, whether a cycle is open or not (a
//   level standing at a start opens none: it made no edge): the steps between are
//   no longer due, the step's outputs are cut and it runs. A replay no step
//   can take is dropped, so no replay ever leaves the sequence deaf.
// - The hold ends by the mold check's pass on every camera (cameras the
//   operator released from the mould count, and make it his release) or by
//   the operator's start or stop; a release that leaves it standing makes
//   the check due. It stands again whenever what the machine did is not
//   known (the IO board silent, a planned end), as after a start.

#include "cycle/cyclesettings.h"

namespace Cycle {

class CycleSequence
{
public:
    // Bit c of step d: the step is still due on camera c in the open cycle
    // (modes 0 to 2: at index d & 1, the step of the pair).
    int pendingCameras[8] = {};
    // Multi-detection: the step the sequence stands at (the one run last).
    int sequencePos = 0;
    // Multi-detection: the input replayed for the next step, -1 none.
    int repeatInput = -1;
    // The start's hold: from the start of the program the clamp is held cut
    // until the mold check has passed on frames taken since, or the
    // operator released it.
    bool startCheckPending = true;
    // A release left the hold standing: the mold check is due on the mould
    // as it stands (the window runs it once the mould stands open).
    bool startCheckDue = false;
    // Bit c: the mold check ran on camera c since its last decision.
    int startChecked = 0;
    // Multi-detection after the operator's start: the machine may stand
    // anywhere in its sequence, and its next step input takes the sequence
    // up at that step, as while the hold stands.
    bool anyStepNext = false;
    // The mould standing open was counted (no opening since, in
    // multi-detection no sequence from its first step): the hold's check of
    // it is the start's, counted as none.
    bool mouldCounted = false;
    // Multi-detection: the sequence taken up after a start is the counted
    // part's: its steps are checked, nothing counted.
    bool countsNothing = false;
    // Multi-detection in order: the sequence open was taken up at a later
    // step after a start, where the machine stood unseen.
    bool takenUpSequence = false;
    // Multi-detection in order: the safety door's check judged the last
    // step while the machine stood at this one: the steps it gives after
    // it are the counted part's, their inputs no new part (even where one
    // shares the first step's input). -1 none.
    int countedAt = -1;
    // Multi-detection: the sequence open was seen from its first step in
    // this run (not taken up after a start, restored after a restart or
    // met again after a silent board): the machine's steps are these.
    bool seenWhole = false;

    // What a consumed input does in multi-detection.
    struct Move
    {
        bool opened = false;  // a cycle opened: its record, timers and images start
        bool endTick = false; // out of the sequence's order: the tick ends here
        int step = -1;        // the step it runs, -1 none
        bool cut = false;     // the outputs in cutOutputs are cut before the step runs
        int cutOutputs = 0;   // bit n: output n
    };

    // How a decision of the mold check left the hold.
    enum class HoldEnd
    {
        Stands,
        Passed,   // every camera passed on frames taken since the start
        Released, // some camera was let go unchecked by the operator
    };

    // The cycle's last step, the mold check: 1 in modes 0 to 2.
    static int lastStep(const Settings& p, int dnum);
    // The input whose level says the mould stands at the mold check's step
    // (its own trigger: input 0, 2 or 3 by the mode and the active side);
    // -1 in multi-detection, where the machine waits at the last step.
    static int moldCheckInput(const Settings& p, int leftSide);

    // The cycle is open: the mold check is still due on some camera.
    bool isOpen(const Settings& p, int dnum) const;

    // Modes 0 to 2: input `input` opens a cycle on `cameras` (bits), with
    // every enabled step due or, taken up at the mold check, only that one;
    // true when it opened one.
    bool openOn(const Settings& p, int dnum, int cameras, int input);
    // Multi-detection in order: the step of the part the door's check
    // counted that `input` gives next, -1 none.
    int countedPartStep(const Settings& p, int dnum, int input) const;
    // Multi-detection: input `input` consumed, the sequence moved by it.
    Move takeInput(const Settings& p, int dnum, int cameras, int input);
    // Multi-detection: after the judged step `det` (an OK, or a pulsed NG
    // with `moveVirtual` false), the input that runs the next step: replayed
    // when the next step has the same trigger, else the one remembered in
    // `virtualInput` (taken from it) when `moveVirtual`.
    void replayAfter(const Settings& p, int dnum, int det, int& virtualInput, bool moveVirtual);

    // Detection started: no replay.
    void started();
    // Detection stopped by the operator: no replay; multi-detection: no
    // cycle, the sequence behind its last step.
    void stopped(const Settings& p, int dnum);
    // An NG alarm of step `step` raised again at a start: the sequence
    // stands at that step (no cycle is open).
    void alarmRestored(const Settings& p, int step);
    // An NG alarm raised: no check until its release.
    void alarmRaised();
    // The NG alarm of step `det` released: while the hold stands the mold
    // check is due; in multi-detection only for the last step (the machine goes
    // on to the steps after a middle one).
    void alarmReleased(const Settings& p, int dnum, int det);
    // The production quota confirmed: while the hold stands the mold check
    // is due.
    void quotaConfirmed();
    // A step judged (`moldCheck`: the last one): `ng` some camera NG,
    // `released` the cameras the operator released from the mould, `all`
    // every camera. The hold ends on a pass on every camera; Released asks
    // for the operator's release (releaseHold). Clears startChecked.
    HoldEnd stepJudged(bool moldCheck, bool ng, int released, int all);
    // The operator lets the clamp go unchecked (the panel's start or stop);
    // true when a hold stood (the window records the release).
    bool releaseHold();
    // The mould counts as unchecked again, as after a start (the IO board
    // stopped answering or came back, a planned end): the hold stands and
    // no check done before counts. With `checkDue` the mold check is due on
    // the mould as it stands (never in multi-detection, where the machine's
    // next step reaches the last one).
    void holdAgain(const Settings& p, bool checkDue);

private:
    // Multi-detection with the order kept: the step input `input` takes the
    // sequence up at while the hold stands, -1 none.
    int takeUpStep(const Settings& p, int n, int input) const;
    // A later step triggered by `input` still due on some camera, -1 none.
    int stepStillDue(const Settings& p, int n, int input) const;
    void open(const Settings& p, int dnum, int cameras, int from);
};

} // namespace Cycle

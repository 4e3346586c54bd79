#pragma once
// The trigger and sequencing rules of the moulding cycle as plain
// functions of the parameter set: which input opens a cycle, which
// detection an input starts, the delay it counts, the detection that comes
// after a shown OK, the output a multi-detection step drives, which inputs
// a trigger delay keeps and which outputs a pulse may release. The main
// window's cycle applies them; they hold no state of their own (but the
// stamps of OutputClaims, a plain value the window keeps).

#include <cstdint>

#include "cycle/cyclesettings.h"

namespace Cycle {
namespace CycleRules {

// Inputs the tick reads for triggers, from input 0: the eight of machine
// modes 0 to 2 and, in multi-detection, also input 8 (board input 9), the
// last one a trigger choice of the IO page names (TriginNo).
constexpr int kTriggerInputs = 9;
int triggerInputs(const Settings& p);

// Machine modes 0 to 2: input `input` opens a new moulding cycle (`open`:
// the cycle before it still has its mold check due). With separated
// signals and half-auto, input 2 goes on with the open cycle (its mold
// check) rather than opening another.
bool opensCycle(const Settings& p, int input, bool open);

// Machine modes 0 to 2: detection `j` (0 or 1 of the active pair in modes
// 1 and 2) starts on input `input` (its trigger input, or either half).
bool startsOn(const Settings& p, int j, int input);

// Detection delay in 0.1 s of detection `j` started in a pass whose
// previous start counted `lastDelay`; mode 0 chains detection 1 onto
// detection 0 when both run on one input.
int startDelay(const Settings& p, int j, int lastDelay);

// The detection the cycle works on after an OK of `cur` was shown.
int nextDetect(const Settings& p, int cur, int dnum);

// Multi-detection: the output index (from 0) that detection `j` drives.
int sequenceOutput(int j, int dnum);

// The outputs (bit n: output n) an NG alarm of detection `d` holds: the
// permit its result withholds (modes 1 and 2: of the pair's detection) and
// the alarm output.
int alarmOutputs(const Settings& p, int d, int dnum);

// Multi-detection: the next detection after `pos` that has a trigger
// input, or -1 when there is none before `dnum`.
int nextTriggeredDetect(const Settings& p, int pos, int dnum);

// An edge of `input` while a trigger delay counts (bit j of `counting`:
// detection j's), the cycle open: kept for the end of the delays when it
// serves that cycle later, not lost. Modes 0 to 2: it opens no cycle and
// starts a detection whose delay does not count (the mold check's input
// in half-auto, the side's mold signal of the two-colour machine).
bool keptInDelay(const Settings& p, int input, int counting);
// Multi-detection at step `pos`: it triggers a later step whose delay does
// not count (in fixed order the next step with a trigger input).
bool keptInSequence(const Settings& p, int input, int pos, int dnum, int counting);

// Multi-detection: the cut mode of step j's output row (2, none, where the
// step drives no row), and whether a mode cuts the step's own output as it
// runs (0 all, 1 self, 3 self after the delay, 4 all after the delay).
int cutModeOf(const Settings& p, int j);
bool cutsOwnOutput(int cutMode);

// Multi-detection: the outputs (bit n: output n) the steps drive; each
// belongs to its step, cut and released by the step's own start and
// result only. 0 in the other modes.
int stepOutputs(const Settings& p, int dnum);
// The outputs the product check's NG pulse (isNG0Pulse) releases when it
// runs out: the ejector (unless isNG0NoCut) and the extra outputs 4 to 7;
// in multi-detection only the extra outputs that are no step's.
int productPulseOutputs(const Settings& p, int dnum);

// Who cut an output last. Every cut is stamped; a pulse stamped when it
// began still owns, when it runs out, an output that nobody cut since (a
// later cycle's start, another step, an alarm): only those it releases.
class OutputClaims
{
public:
    void cut(int n)
    {
        if (n >= 0 && n < 16)
            mCutAt[n] = ++mSerial;
    }
    std::uint64_t stamp() { return ++mSerial; }
    bool cutSince(int n, std::uint64_t stamp) const { return n >= 0 && n < 16 && mCutAt[n] > stamp; }

private:
    std::uint64_t mSerial = 0;
    std::uint64_t mCutAt[16] = {};
};

} // namespace CycleRules
} // namespace Cycle

#pragma once
// The trigger and sequencing rules of the moulding cycle as plain
// functions of the parameter set: which input opens a cycle, which
// detection an input starts, the delay it counts, the detection that comes
// after a shown OK and the output a multi-detection step drives. The main
// window's cycle applies them; they hold no state of their own.

class WizardPara;

namespace CycleRules {

// Inputs the tick reads for triggers, from input 0: the eight of machine
// modes 0 to 2 and, in multi-detection, also input 8 (board input 9), the
// last one a trigger choice of the IO page names (TriginNo).
constexpr int kTriggerInputs = 9;
int triggerInputs(const WizardPara& p);

// Machine modes 0 to 2: input `input` opens a new moulding cycle.
bool opensCycle(const WizardPara& p, int input);

// Machine modes 0 to 2: detection `j` (0 or 1 of the active pair in modes
// 1 and 2) starts on input `input` (its trigger input, or either half).
bool startsOn(const WizardPara& p, int j, int input);

// Detection delay in 0.1 s of detection `j` started in a pass whose
// previous start counted `lastDelay`; mode 0 chains detection 1 onto
// detection 0 when both run on one input.
int startDelay(const WizardPara& p, int j, int lastDelay);

// The detection the cycle works on after an OK of `cur` was shown.
int nextDetect(const WizardPara& p, int cur, int dnum);

// Multi-detection: the output index (from 0) that detection `j` drives.
int sequenceOutput(int j, int dnum);

// The outputs (bit n: output n) an NG alarm of detection `d` holds: the
// permit its result withholds (modes 1 and 2: of the pair's detection) and
// the alarm output.
int alarmOutputs(const WizardPara& p, int d, int dnum);

// Multi-detection: the next detection after `pos` that has a trigger
// input, or -1 when there is none before `dnum`.
int nextTriggeredDetect(const WizardPara& p, int pos, int dnum);

} // namespace CycleRules

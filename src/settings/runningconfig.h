#pragma once
// The running detection configuration recomputed when the settings are
// confirmed, by the working mode in force ("sysFun" of the set): which
// detections are in use, which input triggers each, and in mode 3 the
// number of detections and the IO names. Pure: the caller applies the
// result to the main window (leftSide, gDNum, the pending cycle state).

#include <QString>

class WizardPara;

struct RunningConfig
{
    int runDetectNum = 4;          // detections the cycle runs
    bool detectNumChanged = false; // mode 3: "detectNum" differs from the running count
    int newDNum = -1;              // mode 3: the new gDNum; -1 keeps it
    int leftSide = -1;             // modes 1, 2: the window's side flag; -1 keeps it
};

// Recomputes detectEnable, detectTrigin, detectOutNo, ioDetectNum and, in
// mode 0, the inversions of outputs 5 to 8 in p. runningDNum is the
// current gDNum.
RunningConfig computeRunningConfig(WizardPara& p, int runningDNum);

// Mode 3: the 18 IO names (entries 0..8 inputs, 9..17 outputs) in language
// lan from the selected input and output names of p.
void multiDetectIONames(const WizardPara& p, int lan, QString (&names)[18]);

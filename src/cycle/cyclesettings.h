#pragma once
// What the moulding cycle runs on: the machine mode, the options of the
// outputs and the alarm, the delays and pulses, and the steps with their
// inputs and outputs, as plain numbers (the parameter set's own values;
// booleans 0 or 1, times in tenths of a second but `inTime` in seconds).
// The main window fills it from the parameter set in force; a cycle keeps
// the copy it opened with until it ends.

namespace Cycle {

// The physical numbers (from 1) of the eight trigger inputs and of the
// eight selectable outputs that the multi-detection steps choose from.
constexpr int kTriggerInputNo[8] = {1, 3, 4, 5, 6, 7, 8, 9};
constexpr int kOutputNo[8] = {2, 4, 5, 6, 7, 8, 9, 1};

struct Settings
{
    int sysFun = 0;  // 0 standard, 1 two-colour, 2 turntable, 3 multi-detection
    int isLeftR = 0; // modes 1 and 2: 0 left, 1 right, 2 or 3 both sides
    int isUse0 = 0;  // the product check (detection 0) runs
    int isHalfAuto = 0;
    int isSignalSeparation = 0;
    int ignoreInput2Times = 0;
    int isTimeTrig = 0;
    int sysUsage = 0; // a cycle starts once every camera delivered a new frame
    int inTime = 0;   // input time-out, seconds; 0 none
    int preCut = 0;
    int trigInDelay[8] = {};
    int reCheckTimes1 = 0; // re-checks of the mold check
    int isNG1OK2 = 0;
    int isNG1Pulse = 0;
    int isNG1CutT = 0;
    int isNG0Pulse = 0;
    int isNG0CutT = 0;
    int isNG0NoCut = 0;
    int isOK0NotStop = 0;
    int isClosePulse = 0;
    int isThimblePulse = 0;
    int isCloseCut = 0;
    int isCloseAllow = 0;
    int pulse0 = 0;
    int pulse1 = 0;
    int pulse3 = 0;
    int isNGAlarmPulse1 = 0;
    int isAllSafeDoor = 0;
    int isSafeAlarmDetect1 = 0;
    int isInputRecheck = 0;
    int isInput4NocheckCur = 0;
    int productAlarmCount = 0;
    int isUpdateTemp = 0;
    // Output 3 follows output isUseBackOut - 1 (1 to 9, not 4); 0 none.
    int isUseBackOut = 0;
    int isOrderdetect = 0;
    // Per step, derived from the mode: in use, its trigger input (from 0;
    // -1 none, 255 either of the side inputs), its output row (mode 3,
    // -1 none), and per output row its cut mode (mode 3).
    int detectEnable[8] = {0, 1, 0, 0, 0, 0, 0, 0};
    int detectTrigin[8] = {};
    int detectOutNo[8] = {};
    int CutOutputMode[8] = {};
    // The steps a cycle has (2, 4 in modes 1 and 2, 2 to 8 in mode 3) and
    // the cameras (1 to 8).
    int steps = 2;
    int cameras = 1;
    // The timers of the cycle (delays, pulses, the OK display, the input
    // time-out) run at this many thousandths of their length; waits for a
    // camera's picture do not. 1000 but in tests that shorten the time.
    int timerPermille = 1000;

    bool operator==(const Settings& o) const;
    bool operator!=(const Settings& o) const { return !(*this == o); }
};

// The steps' tables of `s` derived from its mode, side, half-auto and
// product check and, in multi-detection, from the IO page's rows: step i
// uses row `outRow[i]` (-1 none), row k triggers on `rowTrigger[k]` (an
// index into kTriggerInputNo). Sets detectEnable, detectTrigin, detectOutNo
// (multi-detection) and steps.
void deriveSteps(Settings& s, int detectNum, const int (&outRow)[8], const int (&rowTrigger)[8]);

// The two-sided modes: detections 0 and 1 on the left mould, 2 and 3 on
// the right one.
inline bool pairMode(const Settings& s)
{
    return s.sysFun == 1 || s.sysFun == 2;
}

// The cycle's last step, the mold check: 1, in multi-detection the last of
// its steps.
inline int lastStep(const Settings& s)
{
    if (s.sysFun != 3)
        return 1;
    return s.steps < 1 ? 0 : (s.steps > 8 ? 7 : s.steps - 1);
}

// Bit c for each camera.
inline int cameraBits(const Settings& s)
{
    return s.cameras >= 8 ? 0xFF : (s.cameras <= 0 ? 0 : (1 << s.cameras) - 1);
}

} // namespace Cycle

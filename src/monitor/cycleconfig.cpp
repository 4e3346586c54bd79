/*
 * Copies what the moulding cycle runs on out of a parameter set into one Cycle::Settings, and adds
 * the step count, the camera count and the clock's scale. The result is a copy made at the call,
 * so a value changed in the parameter set afterwards reaches the cycle only through another call.
 */
#include "monitor/cycleconfig.h"

#include <algorithm>
#include <cmath>

#include "core/wizardpara.h"
#include "platform/clock.h"

Cycle::Settings cycleSettingsOf(const WizardPara& p, int steps, int cameras)
{
    Cycle::Settings s;
    s.sysFun = p.sysFun;
    s.isLeftR = p.isLeftR;
    s.isUse0 = p.isUse0;
    s.isHalfAuto = p.isHalfAuto;
    s.isSignalSeparation = p.isSignalSeparation;
    s.ignoreInput2Times = p.ignoreInput2Times;
    s.isTimeTrig = p.isTimeTrig;
    s.sysUsage = p.sysUsage;
    s.inTime = p.inTime;
    s.preCut = p.preCut;
    // The arrays are copied with all eight entries, whatever `steps` is.
    std::copy(p.trigInDelay, p.trigInDelay + 8, s.trigInDelay);
    s.reCheckTimes1 = p.reCheckTimes[1];
    s.isNG1OK2 = p.isNG1OK2;
    s.isNG1Pulse = p.isNG1Pulse;
    s.isNG1CutT = p.isNG1CutT;
    s.isNG0Pulse = p.isNG0Pulse;
    s.isNG0CutT = p.isNG0CutT;
    s.isNG0NoCut = p.isNG0NoCut;
    s.isOK0NotStop = p.isOK0NotStop;
    s.isClosePulse = p.isClosePulse;
    s.isThimblePulse = p.isThimblePulse;
    s.isCloseCut = p.isCloseCut;
    s.isCloseAllow = p.isCloseAllow;
    s.pulse0 = p.pulse0;
    s.pulse1 = p.pulse1;
    s.pulse3 = p.pulse3;
    s.isNGAlarmPulse1 = p.isNGAlarmPulse1;
    s.isAllSafeDoor = p.isAllSafeDoor;
    s.isSafeAlarmDetect1 = p.isSafeAlarmDetect1;
    s.isInputRecheck = p.isInputRecheck;
    s.isInput4NocheckCur = p.isInput4NocheckCur;
    s.productAlarmCount = p.productAlarmCount;
    s.isUpdateTemp = p.isUpdateTemp;
    s.isUseBackOut = p.isUseBackOut;
    s.isOrderdetect = p.isOrderdetect;
    std::copy(p.detectEnable, p.detectEnable + 8, s.detectEnable);
    std::copy(p.detectTrigin, p.detectTrigin + 8, s.detectTrigin);
    std::copy(p.detectOutNo, p.detectOutNo + 8, s.detectOutNo);
    std::copy(p.CutOutputMode, p.CutOutputMode + 8, s.CutOutputMode);
    s.steps = steps;
    s.cameras = cameras;
    // The scale in thousandths, rounded: 0.5 gives 500. A scale of 0.0004 would round to 0 and is
    // raised to 1, so the factor stays positive.
    s.timerPermille = std::max(1, int(std::lround(Clock::scale() * 1000)));
    return s;
}

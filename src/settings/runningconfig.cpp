/*
 * Works out which detections run after the settings change and builds the matching IO names.
 * computeRunningConfig copies the set into the cycle's own settings, lets Cycle::deriveSteps fill
 * in the steps, writes the arrays back into p and returns what the window has to take over.
 * multiDetectIONames reads p alone and changes just the names array.
 */
#include "settings/runningconfig.h"

#include <algorithm>

#include "core/ioname.h"
#include "core/main.h"
#include "core/wizardpara.h"
#include "cycle/cyclesettings.h"

RunningConfig computeRunningConfig(WizardPara& p, int runningDNum)
{
    RunningConfig r;
    // The steps in use and their inputs by the cycle's own rules.
    Cycle::Settings s;
    s.sysFun = p.sysFun;
    s.isLeftR = p.isLeftR;
    s.isUse0 = p.isUse0;
    s.isHalfAuto = p.isHalfAuto;
    std::copy(p.detectEnable, p.detectEnable + 8, s.detectEnable);
    std::copy(p.detectTrigin, p.detectTrigin + 8, s.detectTrigin);
    std::copy(p.detectOutNo, p.detectOutNo + 8, s.detectOutNo);
    int outRow[8];
    for (int i = 0; i < 8; ++i)
        outRow[i] = p.CurOutDetectNo[i];
    int rowTrigger[8];
    std::copy(p.CurDetectTrigin, p.CurDetectTrigin + 8, rowTrigger);
    // The clamp keeps the count within the eight-entry arrays: 0 becomes 1 and 12 becomes 8.
    Cycle::deriveSteps(s, std::clamp(p.detectNum, 1, 8), outRow, rowTrigger);
    std::copy(s.detectEnable, s.detectEnable + 8, p.detectEnable);
    std::copy(s.detectTrigin, s.detectTrigin + 8, p.detectTrigin);
    std::copy(s.detectOutNo, s.detectOutNo + 8, p.detectOutNo);

    // Returns early, so leftSide stays at -1 and the outputs are left alone in this mode.
    if (p.sysFun == 3) {
        const int n = s.steps;
        r.detectNumChanged = n != runningDNum;
        r.newDNum = n;
        r.runDetectNum = n;
        p.ioDetectNum = n;
        return r;
    }
    r.runDetectNum = 4;
    if (p.sysFun == 0) {
        for (int i = 4; i < 8; ++i)
            p.trigOut[i] = p.isNG0Pulse ? 0 : 1;
    } else if ((p.sysFun == 1 || p.sysFun == 2) && (p.isLeftR == 0 || p.isLeftR == 1)) {
        r.leftSide = p.isLeftR == 0 ? 1 : 0;
    }
    return r;
}

void multiDetectIONames(const WizardPara& p, int lan, QString (&names)[18])
{
    names[0] = inputSignalName(p.InputName[0], lan);
    names[1] = gaLanStr[302][lan];
    // Entry 1 is a fixed text, so inputs 1 to 7 land in entries 2 to 8.
    for (int k = 1; k < 8; ++k)
        names[1 + k] = inputSignalName(p.InputName[k], lan);
    names[9] = outputSignalName(p.OutputName[0], lan);
    names[10] = outputSignalName(p.OutputName[1], lan);
    names[11] = gaLanStr[307][lan];
    // Entry 11 is fixed too, which shifts outputs 2 to 7 to entries 12 to 17.
    for (int k = 2; k < 8; ++k)
        names[10 + k] = outputSignalName(p.OutputName[k], lan);
}

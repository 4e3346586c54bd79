#include "settings/runningconfig.h"

#include <algorithm>

#include "core/ioname.h"
#include "core/main.h"
#include "core/wizardpara.h"

RunningConfig computeRunningConfig(WizardPara& p, int runningDNum)
{
    RunningConfig r;
    if (p.sysFun == 3) {
        const int n = std::clamp(p.detectNum, 1, 8);
        r.detectNumChanged = n != runningDNum;
        r.newDNum = n;
        r.runDetectNum = n;
        p.ioDetectNum = n;
        for (int i = 0; i < 8; ++i) {
            const int v = i < n ? p.CurOutDetectNo[i] : -1;
            // A row or trigger index outside the IO tables disables the step
            // instead of reading past them.
            const bool valid = v >= 0 && v < 8 && p.CurDetectTrigin[v] >= 0 && p.CurDetectTrigin[v] < 8;
            if (i < n)
                p.detectOutNo[i] = valid ? v : -1;
            p.detectEnable[i] = valid ? 1 : 0;
            p.detectTrigin[i] = valid ? TriginNo[p.CurDetectTrigin[v]] - 1 : -1;
        }
        return r;
    }

    r.runDetectNum = 4;
    const int u = p.isUse0 ? 1 : 0;
    const bool h = p.isHalfAuto != 0;
    auto enable = [&p](int a, int b, int c, int d) {
        p.detectEnable[0] = a;
        p.detectEnable[1] = b;
        p.detectEnable[2] = c;
        p.detectEnable[3] = d;
    };
    switch (p.sysFun) {
    case 0:
        p.detectEnable[0] = p.isUse0;
        p.detectEnable[1] = 1;
        p.detectTrigin[0] = 0;
        p.detectTrigin[1] = h ? 2 : 0;
        for (int i = 4; i < 8; ++i)
            p.trigOut[i] = p.isNG0Pulse ? 0 : 1;
        break;
    case 1:
    case 2: {
        const bool turntable = p.sysFun == 2;
        if (p.isLeftR == 0) {
            enable(u, 1, 0, 0);
            r.leftSide = 1;
            p.detectTrigin[0] = 0;
            p.detectTrigin[1] = turntable ? (h ? 2 : 0) : 2;
        } else if (p.isLeftR == 1) {
            enable(0, 0, u, 1);
            r.leftSide = 0;
            p.detectTrigin[0] = turntable ? 3 : 0;
            p.detectTrigin[1] = turntable ? (h ? 2 : 3) : 3;
        } else {
            enable(u, 1, u, 1);
            p.detectTrigin[0] = turntable ? 255 : 0;
            p.detectTrigin[1] = turntable ? (h ? 2 : 255) : 255;
        }
        break;
    }
    default:
        break;
    }
    return r;
}

void multiDetectIONames(const WizardPara& p, int lan, QString (&names)[18])
{
    names[0] = inputSignalName(p.InputName[0], lan);
    names[1] = gaLanStr[302][lan];
    for (int k = 1; k < 8; ++k)
        names[1 + k] = inputSignalName(p.InputName[k], lan);
    names[9] = outputSignalName(p.OutputName[0], lan);
    names[10] = outputSignalName(p.OutputName[1], lan);
    names[11] = gaLanStr[307][lan];
    for (int k = 2; k < 8; ++k)
        names[10 + k] = outputSignalName(p.OutputName[k], lan);
}

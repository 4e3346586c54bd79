#pragma once
// What the cycle's files of the main window read alike: the parameter set
// in force, the machine mode's shape and the peer link.

#include "core/main.h"
#include "core/wizardpara.h"
#include "net/network.h"
#include "net/viewwatch.h"

namespace CycleParams {

// The parameter set in force; the defaults while none is loaded.
inline const WizardPara& para()
{
    static const WizardPara fallback;
    return gpWPara ? *gpWPara : fallback;
}

// The two-sided modes (two-colour, turntable): detections 0 and 1 left, 2 and 3 right.
inline bool pairMode(const WizardPara& p)
{
    return p.sysFun == 1 || p.sysFun == 2;
}

// The last detection of a cycle, the mold check.
inline int lastDetect(const WizardPara& p)
{
    return p.sysFun == 3 ? qMax(gDNum - 1, 0) : 1;
}

inline ViewWatch2XELTO* peer()
{
    return ZORB_NETMN::getInstance()->viewWatch;
}

} // namespace CycleParams

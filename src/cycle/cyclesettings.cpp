/*
 * Compares two parameter sets bytewise and fills the step tables from the machine mode. The
 * derivation reads the mode, side and option fields of the same struct it writes to, so these must
 * be set first. An entry that a mode does not write keeps its value, and an unknown mode changes
 * nothing.
 */
#include "cycle/cyclesettings.h"

#include <cstring>

namespace Cycle {

bool Settings::operator==(const Settings& o) const
{
    // Plain ints only, no padding between them.
    static_assert(sizeof(Settings) % sizeof(int) == 0, "Settings holds ints only");
    // A field added later is compared without a change here, as long as it is an int.
    return std::memcmp(this, &o, sizeof(Settings)) == 0;
}

void deriveSteps(Settings& s, int detectNum, const int (&outRow)[8], const int (&rowTrigger)[8])
{
    auto enable = [&s](int a, int b, int c, int d) {
        s.detectEnable[0] = a;
        s.detectEnable[1] = b;
        s.detectEnable[2] = c;
        s.detectEnable[3] = d;
    };
    switch (s.sysFun) {
    case 0:
        s.steps = 2;
        s.detectEnable[0] = s.isUse0;
        s.detectEnable[1] = 1;
        s.detectTrigin[0] = 0;
        s.detectTrigin[1] = s.isHalfAuto ? 2 : 0;
        break;
    case 1:
    case 2: {
        s.steps = 4;
        const int u = s.isUse0 ? 1 : 0;
        const bool h = s.isHalfAuto != 0;
        const bool turntable = s.sysFun == 2;
        if (s.isLeftR == 0) {
            enable(u, 1, 0, 0);
            s.detectTrigin[0] = 0;
            s.detectTrigin[1] = turntable ? (h ? 2 : 0) : 2;
        } else if (s.isLeftR == 1) {
            enable(0, 0, u, 1);
            s.detectTrigin[0] = turntable ? 3 : 0;
            s.detectTrigin[1] = turntable ? (h ? 2 : 3) : 3;
        } else {
            enable(u, 1, u, 1);
            // Both moulds share trigger entries 0 and 1, one per step of the pair; a
            // half-automatic turntable gets 255 and 2 here.
            s.detectTrigin[0] = turntable ? 255 : 0;
            s.detectTrigin[1] = turntable ? (h ? 2 : 255) : 255;
        }
        break;
    }
    case 3:
        s.steps = detectNum < 1 ? 1 : (detectNum > 8 ? 8 : detectNum);
        for (int i = 0; i < 8; ++i) {
            if (i >= s.steps) {
                s.detectEnable[i] = 0;
                s.detectTrigin[i] = -1;
                continue;
            }
            // Range-checked before it indexes rowTrigger, so -1 reads nothing outside the array.
            const int k = outRow[i];
            // A row or trigger index outside the IO tables disables the step.
            const bool valid = k >= 0 && k < 8 && rowTrigger[k] >= 0 && rowTrigger[k] < 8;
            s.detectOutNo[i] = valid ? k : -1;
            s.detectEnable[i] = valid ? 1 : 0;
            // Physical numbers start at 1, inputs at 0: a rowTrigger[k] of 1 gives number 3, so
            // input 2.
            s.detectTrigin[i] = valid ? kTriggerInputNo[rowTrigger[k]] - 1 : -1;
        }
        break;
    default:
        break;
    }
}

} // namespace Cycle

/*
 * Picks the active side, and the input to keep through an alarm, from the settings and values
 * passed in, holding no state.
 */
#include "cycle/pairsides.h"

namespace Cycle {

namespace PairSides {

int sideAtStart(const Settings& p, int stored)
{
    if (p.isLeftR == 1)
        return 0;
    if (p.isLeftR == 2 || p.isLeftR == 3)
        return stored == 0 ? 0 : 1;
    return 1;
}

int standingTableSide(const Settings& p, bool input0, bool input3, int current)
{
    if (p.sysFun != 2 || (p.isLeftR != 2 && p.isLeftR != 3) || input0 == input3)
        return current;
    return input0 ? 1 : 0;
}

int keptInput(const Settings& p, int detect, const bool* latched)
{
    const bool pair = p.sysFun == 1 || p.sysFun == 2;
    if ((pair ? (detect & 1) : detect) != 0)
        return -1;
    // Input 3 goes first: with both latched, input 2 is not reported.
    if (p.sysFun == 1 && latched[3] && !p.isInput4NocheckCur)
        return 3;
    return latched[2] ? 2 : -1;
}

} // namespace PairSides

} // namespace Cycle

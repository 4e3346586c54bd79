/*
 * Debounces input words into steady levels and marks each rise until it is taken.
 */
#include "cycle/inputedges.h"

namespace Cycle {

int withAlternativeInput(int word, int backIn)
{
    if (backIn >= 1 && backIn <= 3 && (word & (1 << 3)))
        word |= 1 << (backIn - 1);
    return word;
}

void InputEdges::setRules(int steadyMs, int backIn)
{
    mSteadyMs = std::max(0, steadyMs);
    mBackIn = backIn;
}

int InputEdges::feed(int word, std::int64_t ms)
{
    const int mask = (1 << kInputs) - 1;
    const int levels = withAlternativeInput(word, mBackIn) & mask;
    if (!mRead) {
        mRead = true;
        mRaw = mSteady = levels;
        for (std::int64_t& since : mSince)
            since = ms;
        return 0;
    }
    const int changed = levels ^ mRaw;
    // A change back restarts the time too, so a bouncing input has to stand still for the whole
    // debounce time.
    for (int n = 0; n < kInputs; ++n)
        if (changed & (1 << n))
            mSince[n] = ms;
    mRaw = levels;

    int rose = 0;
    const int differ = mRaw ^ mSteady;
    for (int n = 0; n < kInputs; ++n) {
        const int bit = 1 << n;
        // With 20 ms, a rise first read at 100 is passed over at 110 and counts with the first
        // word from 120 on; if the level drops back before that, its differ bit is clear and no
        // edge is made.
        if (!(differ & bit) || (mSteadyMs > 0 && ms - mSince[n] < mSteadyMs))
            continue;
        mSteady ^= bit;
        if (mSteady & bit)
            rose |= bit;
    }
    mRose |= rose;
    return rose;
}

bool InputEdges::take(int index)
{
    if (index < 0 || index >= kInputs)
        return false;
    const int bit = 1 << index;
    const bool rose = (mRose & bit) != 0;
    mRose &= ~bit;
    return rose;
}

} // namespace Cycle

#pragma once
// Time that passes for a test on the clock seam: both clocks move on, as
// they do when nobody sets the system clock (Clock::advance alone is a clock
// set forward or back; Clock::advanceMonotonic alone is time passing while
// the clock is set back by as much).

#include "platform/clock.h"

inline void letTimePass(qint64 ms)
{
    Clock::advance(ms);
    Clock::advanceMonotonic(ms);
}

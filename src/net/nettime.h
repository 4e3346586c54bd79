#pragma once
// Time stamps of the messaging core. Both go through the clock seam so that
// task ages and alive stamps follow Clock::advance in tests.
//
// These are the same values as the core helpers gettimeofday_ms() and
// curtime_qint64_2_int(); they live here under their own names so the
// messaging core does not depend on where those helpers end up.

#include "platform/clock.h"

#include <QtGlobal>

namespace NetTime {

// Wall-clock milliseconds since the epoch.
inline qint64 nowMs()
{
    return Clock::nowMs();
}

// Hundredths of a second since the epoch, folded modulo 1,000,000,000
// (wraps after about 115 days).
inline int nowFolded()
{
    return static_cast<int>((Clock::nowMs() / 10) % 1000000000LL);
}

} // namespace NetTime

#pragma once
// Time stamps of the messaging core: the core's wall-clock helpers, which
// go through the clock seam, so the alive stamps and the image-send figures
// follow Clock::advance in tests. Task times are on the monotonic clock.

#include "core/publictools.h"

namespace NetTime {

// Wall-clock milliseconds since the epoch.
inline qint64 nowMs()
{
    return gettimeofday_ms();
}

// Hundredths of a second since the epoch, folded modulo 1,000,000,000.
inline int nowFolded()
{
    return curtime_qint64_2_int();
}

} // namespace NetTime

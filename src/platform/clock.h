#pragma once
// Time seam. Everything that waits in wall-clock seconds (start-up pauses,
// stale time stamps, day changes) asks this clock, so a test can shorten
// waits (scale) or step the clock forward (advance) without changing the
// default behaviour. MM_TIME_SCALE in the environment sets the scale for a
// whole process (for tests that start the real program).
//
// Two clocks: the wall clock (nowMs, currentDateTime) names days and times
// and jumps when somebody sets the system clock; the monotonic clock
// (monotonicMs) only ever moves forward and measures durations (timeouts,
// stall checks, retry pauses, double-press windows). advance() moves the
// wall clock only, as setting the system clock does; advanceMonotonic()
// lets time pass on the monotonic clock only. A test that lets time pass
// for both calls both.

#include <QDateTime>
#include <QtGlobal>

namespace Clock {

// Milliseconds since the epoch, shifted by what advance() added.
qint64 nowMs();
// Local date and time, shifted by what advance() added.
QDateTime currentDateTime();
// Milliseconds on a clock that never goes back (the system's monotonic
// clock, counted from an arbitrary start), plus what advanceMonotonic() added.
qint64 monotonicMs();
// Sleeps ms x scale milliseconds (no sleep at all for scale 0).
void sleepMs(qint64 ms);
// A timer interval of ms milliseconds, scaled (at least 1 ms when ms > 0).
int interval(int ms);

double scale();
void setScale(double s);
// Moves the wall clock by ms (either way), as setting the system clock does.
void advance(qint64 ms);
// Lets ms milliseconds pass on the monotonic clock (negative values are ignored).
void advanceMonotonic(qint64 ms);
// Stops (true) or restarts (false) both clocks: while frozen, nowMs and
// currentDateTime move only by advance(), monotonicMs only by advanceMonotonic().
void setFrozen(bool frozen);
void reset();

} // namespace Clock

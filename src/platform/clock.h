#pragma once
// Time seam. Everything that waits in wall-clock seconds (start-up pauses,
// stale time stamps, day changes) asks this clock, so a test can shorten
// waits (scale) or step the clock forward (advance) without changing the
// default behaviour. MM_TIME_SCALE in the environment sets the scale for a
// whole process (for tests that start the real program).

#include <QDateTime>
#include <QtGlobal>

namespace Clock {

// Milliseconds since the epoch, shifted by what advance() added.
qint64 nowMs();
// Local date and time, shifted by what advance() added.
QDateTime currentDateTime();
// Sleeps ms x scale milliseconds (no sleep at all for scale 0).
void sleepMs(qint64 ms);
// A timer interval of ms milliseconds, scaled (at least 1 ms when ms > 0).
int interval(int ms);

double scale();
void setScale(double s);
void advance(qint64 ms);
// Stops (true) or restarts (false) the clock: while frozen, nowMs and
// currentDateTime move only by advance().
void setFrozen(bool frozen);
void reset();

} // namespace Clock

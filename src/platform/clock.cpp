/*
 * Each clock is computed as a base plus an offset: the base is the system reading, or the reading
 * kept when the clock was frozen, and the offset gathers what advance() and advanceMonotonic()
 * add. The wall and the monotonic clock keep separate atomics, so stepping one never moves the
 * other. Waits go through a shared scale factor, which stretches or shortens sleeps and timer
 * intervals but does not alter either clock.
 */
#include "platform/clock.h"

#include <QThread>
#include <atomic>
#include <chrono>
#include <cmath>

namespace {
std::atomic<qint64> gOffsetMs{0};
std::atomic<qint64> gFrozenAt{-1}; // real time at which the clock stopped, -1 while running
std::atomic<qint64> gMonoOffsetMs{0};
std::atomic<qint64> gMonoFrozenAt{-1}; // steady time at which the clock stopped, -1 while running

qint64 realNowMs()
{
    // Loaded once, so the test and the returned value agree even if another thread unfreezes in
    // between.
    const qint64 frozen = gFrozenAt.load();
    return frozen >= 0 ? frozen : QDateTime::currentMSecsSinceEpoch();
}

qint64 steadyNowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

qint64 realMonotonicMs()
{
    const qint64 frozen = gMonoFrozenAt.load();
    return frozen >= 0 ? frozen : steadyNowMs();
}

double initialScale()
{
    bool ok = false;
    const double s = qEnvironmentVariable("MM_TIME_SCALE").toDouble(&ok);
    // Unset, unparsable or negative text gives 1.0; "0" is accepted and turns sleeps off.
    return ok && s >= 0 ? s : 1.0;
}

std::atomic<double>& scaleRef()
{
    static std::atomic<double> s{initialScale()};
    return s;
}
} // namespace

namespace Clock {

qint64 nowMs()
{
    return realNowMs() + gOffsetMs.load();
}

qint64 monotonicMs()
{
    return realMonotonicMs() + gMonoOffsetMs.load();
}

QDateTime currentDateTime()
{
    return QDateTime::fromMSecsSinceEpoch(nowMs());
}

void sleepMs(qint64 ms)
{
    const double s = scaleRef().load();
    const qint64 scaled = static_cast<qint64>(std::llround(double(ms) * s));
    // A negative value must not reach the cast, where it would become a huge unsigned wait.
    if (scaled > 0)
        QThread::msleep(static_cast<unsigned long>(scaled));
}

int interval(int ms)
{
    if (ms <= 0)
        return ms;
    const double s = scaleRef().load();
    const long long scaled = std::llround(double(ms) * s);
    // At scale 0.001, 100 ms rounds to 0 and is raised to 1, since a zero QTimer interval fires on
    // every event loop pass.
    return scaled < 1 ? 1 : static_cast<int>(scaled);
}

double scale()
{
    return scaleRef().load();
}

void setScale(double s)
{
    scaleRef().store(s < 0 ? 0 : s);
}

void advance(qint64 ms)
{
    gOffsetMs += ms;
}

void advanceMonotonic(qint64 ms)
{
    if (ms > 0)
        gMonoOffsetMs += ms;
}

void setFrozen(bool frozen)
{
    if (frozen) {
        // Freezing twice keeps the first reading.
        if (gFrozenAt.load() < 0)
            gFrozenAt = QDateTime::currentMSecsSinceEpoch();
        if (gMonoFrozenAt.load() < 0)
            gMonoFrozenAt = steadyNowMs();
    } else {
        // Go on from where the clocks stood.
        if (gFrozenAt.load() >= 0) {
            // Frozen at 1000 and released at 6000, the offset drops by 5000, so nowMs() goes on
            // from the same value. This must precede clearing gFrozenAt, which the sum reads.
            gOffsetMs += gFrozenAt.load() - QDateTime::currentMSecsSinceEpoch();
            gFrozenAt = -1;
        }
        if (gMonoFrozenAt.load() >= 0) {
            gMonoOffsetMs += gMonoFrozenAt.load() - steadyNowMs();
            gMonoFrozenAt = -1;
        }
    }
}

void reset()
{
    gOffsetMs = 0;
    gFrozenAt = -1;
    // The monotonic clock keeps what it has counted: it must never go back.
    gMonoFrozenAt = -1;
    scaleRef().store(initialScale());
}

} // namespace Clock

/*
 * Limits how many log lines each place may write per second and counts the rest. admit() spends
 * the place's allowance, and closeWindow() turns the count of dropped lines into one report and
 * starts the next second; admit(), reportDue() and the destructor call it. They collect the report
 * under the registry's lock but hand it to write() after the release, so no message goes out while
 * other places wait.
 */
#include "core/lograte.h"

#include <QAtomicInt>
#include <QDebug>
#include <QList>
#include <QMutex>
#include <QStringList>

#include "platform/clock.h"

namespace {

// Every live place, for reportDue. The lock also guards each place's counts.
struct Registry
{
    QMutex mutex;
    QList<LogRate*> rates;
};

Q_GLOBAL_STATIC(Registry, registry)

QAtomicInt gLinesPerSecond{0}; // every place's limit when above 0

} // namespace

LogRate::LogRate(const char* place, int linesPerSecond) : place_(place), limit_(qMax(1, linesPerSecond))
{
    // registry() is null once the global static is destroyed at exit.
    if (Registry* r = registry()) {
        QMutexLocker lock(&r->mutex);
        windowStartMs_ = Clock::nowMs();
        r->rates.append(this);
    }
}

LogRate::~LogRate()
{
    QString report;
    if (Registry* r = registry()) {
        QMutexLocker lock(&r->mutex);
        r->rates.removeOne(this);
        // Closes the window even in mid-second, so a count still running is not lost with the
        // place.
        report = closeWindow(Clock::nowMs());
    }
    if (!report.isEmpty())
        write({report});
}

bool LogRate::admit(const QString& peer)
{
    Registry* r = registry();
    if (!r)
        return true; // the process is ending
    QString report;
    bool pass = false;
    {
        QMutexLocker lock(&r->mutex);
        const qint64 now = Clock::nowMs();
        // A clock set back starts a new second as well.
        if (now - windowStartMs_ >= kWindowMs || now < windowStartMs_)
            report = closeWindow(now);
        const int all = gLinesPerSecond.loadRelaxed();
        // With a limit of 5, the sixth call of a second finds used_ at 5 and is dropped. The
        // shared limit is read at each call, so a change counts within the running second.
        pass = used_ < (all > 0 ? all : limit_);
        if (pass) {
            ++used_;
        } else {
            ++dropped_;
            lastPeer_ = peer;
        }
    }
    if (!report.isEmpty())
        write({report});
    return pass;
}

void LogRate::setLinesPerSecond(int lines)
{
    gLinesPerSecond.storeRelaxed(qMax(0, lines));
}

void LogRate::reportDue()
{
    Registry* r = registry();
    if (!r)
        return;
    QStringList reports;
    {
        QMutexLocker lock(&r->mutex);
        const qint64 now = Clock::nowMs();
        for (LogRate* rate : qAsConst(r->rates)) {
            // A place without drops is skipped; its next admit() renews the window.
            if (rate->dropped_ > 0 && (now - rate->windowStartMs_ >= kWindowMs || now < rate->windowStartMs_))
                reports << rate->closeWindow(now);
        }
    }
    write(reports);
}

QString LogRate::closeWindow(qint64 nowMs)
{
    QString report;
    if (dropped_ > 0) {
        report = QStringLiteral("[log rate] %1 lines of \"%2\" left out").arg(dropped_).arg(QLatin1String(place_));
        if (!lastPeer_.isEmpty())
            report += QStringLiteral(", the last from ") + lastPeer_;
    }
    windowStartMs_ = nowMs;
    used_ = 0;
    dropped_ = 0;
    lastPeer_.clear();
    return report;
}

void LogRate::write(const QStringList& lines)
{
    for (const QString& line : lines)
        qInfo().noquote() << line;
}

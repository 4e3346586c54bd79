/*
 * Holds the production counts as global atomics and moves them between memory and the settings
 * file. A reset empties the counters of its scope by exchange, runs the caller's store, and on
 * failure adds the taken values to whatever was counted meanwhile. A write saves all counters
 * together and notes its result in two flags: one follows the latest write, the other marks the
 * change from written to unwritten until it is taken.
 */
#include "monitor/counters.h"

#include <QSettings>
#include <QVariantList>

#include "core/inifile.h"
#include "stats/countjson.h"

std::atomic<int> gAllNum[8];
std::atomic<int> gFailNum[8];
std::atomic<int> gAllCycleNum[8];
std::atomic<int> gFailCycleNum[8];
std::atomic<int> gSyncNGNum{0};
std::atomic<int> gSyncNGCycleNum{0};

namespace {

std::atomic<bool> gUnwritten{false};
std::atomic<bool> gUnwrittenBegun{false};
// A reset tells its own failure, on whichever thread it runs.
thread_local bool tInReset = false;

// Each entry is loaded separately, so the list is no snapshot: a count made during the loop can
// show in a later entry and be absent from an earlier one.
QVariantList listOf(const std::atomic<int> (&values)[8])
{
    QVariantList out;
    for (const auto& v : values)
        out << v.load();
    return out;
}

void fillFrom(std::atomic<int> (&values)[8], const QVariantList& list)
{
    for (int i = 0; i < 8; ++i) {
        // A short list is filled up with zeros: five stored entries leave indexes 5 to 7 at 0, and
        // a missing key, read as an empty list, clears all eight.
        int v = i < list.size() ? list.at(i).toInt() : 0;
        if (v < 0 || v > 100000000)
            v = 0;
        values[i].store(v);
    }
}

// The exchange reads and zeroes in one step. A load followed by a store of 0 would lose an
// increment landing between them.
void take(std::atomic<int> (&values)[8], int (&into)[8])
{
    for (int i = 0; i < 8; ++i)
        into[i] = values[i].exchange(0);
}

void giveBack(std::atomic<int>& value, int held)
{
    // Saturating, as every count is: the atomic add alone would wrap.
    int now = value.load();
    // A failed exchange reloads `now`, so the sum is formed again from the current count: 40 held
    // and 2 counted meanwhile give 42.
    while (!value.compare_exchange_weak(now, addCounts(now, held))) {
    }
}

void giveBack(std::atomic<int> (&values)[8], const int (&held)[8])
{
    for (int i = 0; i < 8; ++i)
        giveBack(values[i], held[i]);
}

struct TakenCounters
{
    // Kept with the values so that giving back touches the same counters that were taken.
    CounterScope scope = CounterScope::All;
    int all[8] = {}, fail[8] = {}, allCycle[8] = {}, failCycle[8] = {};
    int syncNG = 0, syncNGCycle = 0;
};

TakenCounters takeCounters(CounterScope scope)
{
    TakenCounters t;
    t.scope = scope;
    take(gAllNum, t.all);
    take(gFailNum, t.fail);
    if (scope == CounterScope::All) {
        take(gAllCycleNum, t.allCycle);
        take(gFailCycleNum, t.failCycle);
        t.syncNG = gSyncNGNum.exchange(0);
        t.syncNGCycle = gSyncNGCycleNum.exchange(0);
    }
    return t;
}

void giveBackCounters(const TakenCounters& t)
{
    giveBack(gAllNum, t.all);
    giveBack(gFailNum, t.fail);
    if (t.scope == CounterScope::All) {
        giveBack(gAllCycleNum, t.allCycle);
        giveBack(gFailCycleNum, t.failCycle);
        giveBack(gSyncNGNum, t.syncNG);
        giveBack(gSyncNGCycleNum, t.syncNGCycle);
    }
}

} // namespace

bool resetCounters(CounterScope scope, const std::function<bool()>& store)
{
    const TakenCounters taken = takeCounters(scope);
    // The flag is per thread, so it covers only what `store` does on the calling thread.
    tInReset = true;
    const bool stored = store();
    tInReset = false;
    if (stored)
        return true;
    giveBackCounters(taken);
    return false;
}

bool writeCounters(QSettings& settings, QString* error)
{
    // Written whole: QSettings would swap in a file the disk took only in
    // part and report no error. Planned power-offs never return to the
    // event loop, so this writes now.
    const bool written = writeIniWhole(settings.fileName(),
                                       {{QStringLiteral("list_allnum"), listOf(gAllNum)},
                                        {QStringLiteral("list_failnum"), listOf(gFailNum)},
                                        {QStringLiteral("gSyncNGNum"), gSyncNGNum.load()},
                                        {QStringLiteral("list_allcyclenum"), listOf(gAllCycleNum)},
                                        {QStringLiteral("list_failcyclenum"), listOf(gFailCycleNum)},
                                        {QStringLiteral("gSyncNGcycleNum"), gSyncNGCycleNum.load()}},
                                       error);
    if (written)
        gUnwritten = false;
    else if (!gUnwritten.exchange(true))
        gUnwrittenBegun = true;
    return written;
}

bool takeCountsUnwrittenBegun()
{
    // The order matters: inside a reset the && stops before the exchange, leaving the mark set for
    // a later call.
    return !tInReset && gUnwrittenBegun.exchange(false);
}

bool countsUnwritten()
{
    return gUnwritten;
}

void readCounters(QSettings& settings)
{
    fillFrom(gAllNum, settings.value(QStringLiteral("list_allnum")).toList());
    fillFrom(gFailNum, settings.value(QStringLiteral("list_failnum")).toList());
    fillFrom(gAllCycleNum, settings.value(QStringLiteral("list_allcyclenum")).toList());
    fillFrom(gFailCycleNum, settings.value(QStringLiteral("list_failcyclenum")).toList());
    gSyncNGNum.store(settings.value(QStringLiteral("gSyncNGNum"), 0).toInt());
    gSyncNGCycleNum.store(settings.value(QStringLiteral("gSyncNGcycleNum"), 0).toInt());
}

#pragma once
// The production counters. The GUI thread's decision increments them;
// other threads (HTTP API, Modbus, statistics) read and reset them. Every
// value is a 32-bit atomic, so increments are atomic adds and reads and
// resets plain loads and stores.

#include <QString>
#include <atomic>
#include <functional>

class QSettings;

extern std::atomic<int> gAllNum[8];       // evaluated detection steps per camera
extern std::atomic<int> gFailNum[8];      // steps in which the camera was NG
extern std::atomic<int> gAllCycleNum[8];  // complete machine cycles per camera
extern std::atomic<int> gFailCycleNum[8]; // cycles with an NG of the camera
extern std::atomic<int> gSyncNGNum;       // steps with an NG on any camera
extern std::atomic<int> gSyncNGCycleNum;  // cycles with an NG on any camera

// Writes the six keys of "count.ini" to the settings' file, whole, at once
// (the text QSettings writes, writeIniWhole); false when the disk did not
// take it all, the file there left as it was.
bool writeCounters(QSettings& settings, QString* error = nullptr);
// True once when writes of the counters began to fail (the first failure
// after a write that went through, or after the start); the counts are
// then only in memory until a write goes through. False within a reset's
// store, which tells its own failure: the beginning is kept for the next
// write that fails outside one.
bool takeCountsUnwrittenBegun();
// Whether the last write of the counters failed: the file does not hold
// what they count.
bool countsUnwritten();
// A reset takes the counters of its scope to 0, then runs `store` (which
// writes them) and answers what it answered. When the reset cannot be
// stored, the values the counters held are added back to what was counted
// in between, so the refused reset changes nothing and no cycle counted
// meanwhile is lost.
enum class CounterScope
{
    Steps, // gAllNum and gFailNum (the Modbus reset)
    All,   // every counter
};
bool resetCounters(CounterScope scope, const std::function<bool()>& store);

// Sets every counter from the file: missing keys give 0, list entries
// below 0 or above 100000000 give 0.
void readCounters(QSettings& settings);

#pragma once
// The production counters. The GUI thread's decision increments them;
// other threads (HTTP API, Modbus, statistics) read and reset them. Every
// value is a 32-bit atomic, so increments are atomic adds and reads and
// resets plain loads and stores.

#include <atomic>

class QSettings;

extern std::atomic<int> gAllNum[8];       // evaluated detection steps per camera
extern std::atomic<int> gFailNum[8];      // steps in which the camera was NG
extern std::atomic<int> gAllCycleNum[8];  // complete machine cycles per camera
extern std::atomic<int> gFailCycleNum[8]; // cycles with an NG of the camera
extern std::atomic<int> gSyncNGNum;       // steps with an NG on any camera
extern std::atomic<int> gSyncNGCycleNum;  // cycles with an NG on any camera

// Writes the six keys of "count.ini" in their order and flushes the file
// to disk; false when it could not be written.
bool writeCounters(QSettings& settings);
// A reset takes the counters of its scope to 0 and keeps what they held:
// when the reset cannot be stored, `giveBackCounters` adds the held values
// to what was counted in between, so the refused reset changes nothing and
// no cycle counted meanwhile is lost.
enum class CounterScope
{
    Steps, // gAllNum and gFailNum (the Modbus reset)
    All,   // every counter
};
struct TakenCounters
{
    CounterScope scope = CounterScope::All;
    int all[8] = {}, fail[8] = {}, allCycle[8] = {}, failCycle[8] = {};
    int syncNG = 0, syncNGCycle = 0;
};
TakenCounters takeCounters(CounterScope scope);
void giveBackCounters(const TakenCounters& taken);

// Sets every counter from the file: missing keys give 0, list entries
// below 0 or above 100000000 give 0.
void readCounters(QSettings& settings);

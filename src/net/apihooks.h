#pragma once
// What the HTTP API asks of the layers above the network services. The
// program sets these where it is put together; while one is unset the API
// answers from what it has (zero counters, detection running, no counts).

#include <QJsonObject>
#include <QString>

#include <functional>

struct ApiMachineState
{
    int runState = 1;   // 1 detecting, 3 stopped
    int alarmState = 0; // 2 while the NG alarm is shown
    int curDetect = 0;  // detection step of the cycle
    int allNum[8] = {};
    int failNum[8] = {};
    int allCycleNum[8] = {};
    int syncNGCycleNum = 0;
};

struct ApiHooks
{
    // Hourly production counts of the current group between two local times
    // "yyyy-MM-dd hh:mm:ss" into the object (statistics).
    std::function<void(const QString& start, const QString& finish, QJsonObject& out)> loadCount;
    // The main window's state and the production counters, read at once.
    std::function<ApiMachineState()> machineState;
    // Sets every production counter to 0 and writes the counter file; false
    // when the file could not be written.
    std::function<bool()> clearCounters;
};

// The program's one set of hooks (GUI thread only).
ApiHooks& apiHooks();

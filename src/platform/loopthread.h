#pragma once
// A loop on a thread of its own: runs a step, pauses, and again, until it
// is stopped or the step answers false. Endless workers use it instead of the global thread pool, so
// they never hold a place that short jobs need. stop() wakes a pause at
// once and waits for the step under way to end.

#include <QMutex>
#include <QString>
#include <QWaitCondition>
#include <atomic>
#include <functional>
#include <memory>

class QThread;

class LoopThread
{
public:
    LoopThread();
    // Stops the loop and waits for it.
    ~LoopThread();
    LoopThread(const LoopThread&) = delete;
    LoopThread& operator=(const LoopThread&) = delete;

    // Starts the loop under the thread name `name`; `step` runs first at
    // once, then after each pause of `pauseMs` (through the Clock seam),
    // until it returns false. Does nothing while the loop runs.
    void start(const QString& name, int pauseMs, std::function<bool()> step);
    // Ends the loop and waits for its thread; safe when not running.
    void stop();
    bool isRunning() const;

private:
    std::unique_ptr<QThread> mThread;
    std::atomic<bool> mStop{false};
    QMutex mWaitMutex; // with mWake: the stoppable pause
    QWaitCondition mWake;
};

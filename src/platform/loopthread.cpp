/*
 * Runs a step repeatedly on one owned QThread, with mStop and a wait condition shared between the
 * loop and stop().
 */
#include "platform/loopthread.h"

#include <QMutexLocker>
#include <QThread>

#include "platform/clock.h"

LoopThread::LoopThread() = default;

LoopThread::~LoopThread()
{
    stop();
}

void LoopThread::start(const QString& name, int pauseMs, std::function<bool()> step)
{
    if (isRunning())
        return;
    stop(); // reaps a loop that ended
    mStop = false;
    mThread.reset(QThread::create([this, pauseMs, step = std::move(step)]() {
        while (!mStop) {
            if (!step())
                return;
            QMutexLocker lock(&mWaitMutex);
            // Checked again under the mutex: stop() sets mStop and wakes under the same lock, so
            // its wake-up cannot fall between this check and the wait.
            if (!mStop)
                mWake.wait(&mWaitMutex, ulong(qMax<qint64>(0, Clock::interval(pauseMs))));
        }
    }));
    mThread->setObjectName(name);
    mThread->start();
}

void LoopThread::stop()
{
    if (!mThread)
        return;
    {
        QMutexLocker lock(&mWaitMutex);
        mStop = true;
        mWake.wakeAll();
    }
    mThread->wait();
    mThread.reset();
}

bool LoopThread::isRunning() const
{
    return mThread && mThread->isRunning();
}

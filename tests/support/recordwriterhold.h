#pragma once
// Holds the HTTP API's record-answer writer before the first day it reads,
// on its own thread, until the test lets it go; lists every day it reads.

#include <QCoreApplication>
#include <QDate>
#include <QMutex>
#include <QSemaphore>
#include <QStringList>
#include <QtTest>

#include <atomic>
#include <memory>

#include "net/recordanswer.h"

class RecordWriterHold
{
public:
    RecordWriterHold()
    {
        setRecordDaySeam([state = mState](const QDate& day) {
            {
                const QMutexLocker lock(&state->mutex);
                state->days << day.toString(QStringLiteral("yyyy-MM-dd"));
            }
            if (state->holdNext.exchange(false)) {
                state->held.release();
                state->go.acquire();
            }
        });
    }
    // Lets the writer go on; days are no longer listed.
    ~RecordWriterHold()
    {
        setRecordDaySeam(nullptr);
        release();
    }
    RecordWriterHold(const RecordWriterHold&) = delete;
    RecordWriterHold& operator=(const RecordWriterHold&) = delete;

    // Runs this thread's events until the writer is held.
    bool waitHeld(int timeoutMs)
    {
        return QTest::qWaitFor([this]() { return mState->held.tryAcquire(); }, timeoutMs);
    }
    void release() { mState->go.release(); }
    QStringList days() const
    {
        const QMutexLocker lock(&mState->mutex);
        return mState->days;
    }

private:
    struct State
    {
        QMutex mutex;
        QStringList days;
        std::atomic<bool> holdNext{true};
        QSemaphore held;
        QSemaphore go;
    };
    std::shared_ptr<State> mState = std::make_shared<State>();
};

#pragma once
// The IO board link. The board sits on a serial line and carries the
// machine's digital inputs and the monitor's outputs. IOThread polls it
// every 5 ms and publishes the input word in gDataIn; ControlPort is the
// GUI thread's side: it reads inputs (with edge detection) and sets outputs,
// which the IO thread sends to the board whenever the board's echo differs.
//
// Bit n of an input or output word is input or output n. pMutexIO (see
// core/main.h) guards gDataIn and gDataOut and is held only for one copy.

#include <QObject>
#include <QThread>
#include <atomic>
#include <memory>

#include "monitor/ioframe.h"

class SerialPort;
class ControlPort;

extern int gDataIn;              // last input word of a board reply; written by the IO thread only
extern int gDataOut;             // output word the board is to show; written by ControlPort::IOFlashOut only
extern SerialPort* gpCom;        // the board's serial port, made by ComInit
extern int gisCOM;               // n of "/dev/ttyS%1"; copied from the parameter isCom before ControlPort is made
extern bool gisSafeDoorOpen;     // set when the safety door opened (IOInTrigger), cleared by the cycle tick
extern ControlPort* gpControlIO; // the one ControlPort of the process

// Opens "/dev/ttyS<gisCOM>" (through the system path map) at 115200 8N1,
// no flow control, 1 ms time-out, into gpCom. A port that does not open is
// logged; the link then stays silent.
void ComInit();
// Writes one command frame to gpCom.
void ComSend(int command, int value);

// Seconds on the monotonic clock (Clock::monotonicMs) modulo 1,000,000,000:
// the stamp the GUI thread leaves and the IO thread measures its age by.
qint32 ioTimeStamp();

class IOThread : public QThread
{
    Q_OBJECT
public:
    explicit IOThread(QObject* parent = nullptr);

    // The liveness stamp left by the GUI thread (see ControlPort::updateThreadProtectTiming).
    void setTimeStamp(qint32 stamp) { mTimeStamp.store(stamp, std::memory_order_relaxed); }
    qint32 timeStamp() const { return mTimeStamp.load(std::memory_order_relaxed); }

    // Whether a reply showed input index low since the last call for it;
    // clears the mark. The caller holds pMutexIO (the marks are set with the
    // input word, under that lock, so a mark always belongs to a reply no
    // later than the word in gDataIn).
    bool takeLowSeenLocked(int index);

    // Stale limit of the stamp, in seconds, and the pause while stale, in ms.
    static constexpr int StaleSeconds = 11;
    static constexpr int StalePauseMs = 1000;
    static constexpr int PollPeriodMs = 5;

signals:
    // A reply reported an input word that differs from gDataIn.
    void sigIOChange();

protected:
    void run() override;

private:
    void pollOnce();

    std::atomic<qint32> mTimeStamp{0};
    IOFrameBuffer mRx;                   // reassembly buffer
    uchar mScratch[IOFrame::BufferSize]; // one read
    int mPollCount = 0;
    int mLowSeen = 0; // inputs a reply showed low since their last take; under pMutexIO
};

class ControlPort : public QObject
{
    Q_OBJECT
public:
    // Opens the port, resets all outputs to their inactive levels and
    // publishes them. Nothing is sent before InitIOThread.
    explicit ControlPort(QObject* parent = nullptr);
    // Stops the IO thread and closes the port.
    ~ControlPort() override;

    // Starts polling; the thread's sigIOChange runs gpWin's cycle tick.
    void InitIOThread();

    // Sets output index (0 to 8) in the pending output word; reaches the
    // board only after IOFlashOut.
    void IOSetOut(int index, int on);
    void IOResetAllOut();
    // Outputs (bit n: output n) that every publication shows active,
    // whatever the pending word says; the pending word keeps what was set,
    // so the first publication after the hold ends shows it.
    void holdActive(int outputs) { mHeld = outputs; }
    // Publishes the pending output word, with the held outputs active, to gDataOut.
    void IOFlashOut();
    // isOutput: bit index of the pending output word with the held outputs
    // active (what the board shows once published); else bit index of the
    // inputs as the last IOInTrigger call saw them.
    int IOState(int isOutput, int index);
    // Bit index of the pending output word as set, without the held outputs.
    int pendingState(int index) const;
    // 1 when input index has become active since the last call for it.
    int IOInTrigger(int index);
    // Stamps the IO thread as alive (called by every cycle tick, also while a camera is lost).
    void updateThreadProtectTiming();

    IOThread* ioThread() const { return mThread.get(); }

signals:
    // The published output word changed.
    void sigIOChange();

private:
    int heldWord() const; // the pending word with the held outputs active

    bool mInLevel[16] = {}; // level of each input at the last IOInTrigger call for it
    int mOutWord = 0;       // pending output word, polarity applied
    int mHeld = 0;          // outputs held active at publication (holdActive)
    int mInCopy = 0;        // gDataIn at the last IOInTrigger call, alternative input applied
    std::unique_ptr<IOThread> mThread;
};

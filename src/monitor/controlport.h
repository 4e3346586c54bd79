#pragma once
// The IO board link. The board sits on a serial line and carries the
// machine's digital inputs and the monitor's outputs. IOThread polls it
// every 5 ms and publishes the input word in gDataIn; ControlPort is the
// GUI thread's side: it reads inputs (with edge detection) and sets outputs,
// which the IO thread sends to the board whenever the board's echo differs.
// The board never keeps a permit nobody stands behind: a board that stops
// answering gets the clamp-cut word (the published word with output 0 cut)
// from the IO thread at once and on every request until the main window
// has taken it back; so does a board the IO thread leaves alone while the
// GUI thread is stale, and a board the program lets go of at a planned end.
//
// Bit n of an input or output word is input or output n. pMutexIO (see
// core/main.h) guards gDataIn and gDataOut and is held only for one copy.

#include <QObject>
#include <QThread>
#include <atomic>
#include <memory>

#include "cycle/inputedges.h"
#include "monitor/ioframe.h"

class SerialPort;
class ControlPort;

extern int gDataIn;              // last input word of a board reply; written by the IO thread only
extern int gDataOut;             // output word the board is to show; written by ControlPort::IOFlashOut only
extern SerialPort* gpCom;        // the board's serial port, made by ComInit
extern int gisCOM;               // n of "/dev/ttyS%1"; copied from the parameter isCom before ControlPort is made
extern bool gisSafeDoorOpen;     // the safety door opened since the cycle opened (the cycle's state, mirrored)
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
    // Feeds every reported input word into `edges` (its port's, guarded by
    // pMutexIO).
    explicit IOThread(Cycle::InputEdges* edges, QObject* parent = nullptr);

    // The liveness stamp left by the GUI thread (see ControlPort::updateThreadProtectTiming).
    void setTimeStamp(qint32 stamp) { mTimeStamp.store(stamp, std::memory_order_relaxed); }
    qint32 timeStamp() const { return mTimeStamp.load(std::memory_order_relaxed); }
    // The stale rule applies from the first cycle tick's stamp on. Before
    // it the start holds the clamp cut on the board, so the board is polled
    // through every long step of the start, whether the GUI thread runs an
    // event loop meanwhile or not.
    void watchStamps() { mWatching.store(true, std::memory_order_relaxed); }

    // Stale limit of the stamp, in seconds, and the pause while stale, in ms.
    static constexpr int StaleSeconds = 11;
    static constexpr int StalePauseMs = 1000;
    static constexpr int PollPeriodMs = 5;
    // A board that has answered in this run and then gives no input report
    // to this many requests in a row (some 0.25 s of polling) counts as lost;
    // so does any gap of more than LostPolls x PollPeriodMs between two of
    // the thread's loops (the program stopped, or the board left alone
    // while the stamp was stale).
    static constexpr int LostPolls = 50;

    // The board gives no report now (LostPolls requests in a row unanswered).
    bool silent() const { return mSilent.load(std::memory_order_acquire); }
    // Losses of the board so far; each one starts a cut (cutSince).
    int losses() const { return mLosses.load(std::memory_order_acquire); }
    // The loss (its number) since which the thread sends the clamp-cut word
    // in place of the published word, whatever the board answers; 0 when it
    // sends the published word. Only endCut ends it.
    int cutSince() const { return mCutSince.load(std::memory_order_acquire); }
    // Ends the cut of loss `loss`; a later loss's cut stays.
    void endCut(int loss);
    // Whether a report read in a request loop that began at `poll` requests
    // or later echoed `word` as the board's outputs.
    bool echoed(int word, int poll) const
    {
        const qint64 e = mEcho.load(std::memory_order_acquire);
        return e >= 0 && int(e >> 32) >= poll && int(e & 0xFFFF) == word;
    }
    // Requests sent so far.
    int pollsSent() const { return mPolls.load(std::memory_order_acquire); }
    // The board has answered since the thread started.
    bool heard() const { return mHeard.load(std::memory_order_acquire); }

signals:
    // A reply reported an input word that differs from gDataIn, or an
    // input's rise has stood the debounce time.
    void sigIOChange();

protected:
    void run() override;

private:
    // One request loop; `stoodMs` > 0: the thread stood still that long
    // since its last loop, which counts as a loss of a board heard.
    void pollOnce(qint64 stoodMs);

    std::atomic<qint32> mTimeStamp{0};
    std::atomic<bool> mWatching{false};
    std::atomic<bool> mSilent{false};
    std::atomic<bool> mHeard{false};
    std::atomic<int> mLosses{0};
    std::atomic<int> mCutSince{0};
    std::atomic<qint64> mEcho{-1}; // the last report's output echo, and the loop (requests sent before it) above it
    std::atomic<int> mPolls{0};
    int mUnanswered = 0;                 // requests since the last report
    IOFrameBuffer mRx;                   // reassembly buffer
    uchar mScratch[IOFrame::BufferSize]; // one read
    int mPollCount = 0;
    Cycle::InputEdges* mEdges; // under pMutexIO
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

    // Starts polling unless it runs; once the main window gpWin exists, the
    // thread's sigIOChange runs its cycle tick (called again then).
    void InitIOThread();

    // Sets output index (0 to 8) in the pending output word; reaches the
    // board only after IOFlashOut.
    void IOSetOut(int index, int on);
    void IOResetAllOut();
    // Outputs 0 to 8 of the pending word set to `word` (bit n: output n
    // cut or on), polarity applied; output 3 follows the output chosen to
    // mirror onto it, and a shielded alarm stays off.
    void setLogicalWord(int word);
    // Outputs (bit n: output n) that every publication shows active,
    // whatever the pending word says; the pending word keeps what was set,
    // so the first publication after the hold ends shows it.
    void holdActive(int outputs) { mHeld = outputs; }
    // Outputs (bit n: output n) the IO thread's word for a lost board holds
    // active besides the clamp: in multi-detection the steps' outputs.
    void setLossOutputs(int outputs) { mLossOutputs = outputs | 1; }
    // Inputs (bit n: input n) whose rise opens the mould: the IO thread
    // cuts the clamp (output 0) the moment it reads one, without waiting
    // for the window's tick, until the window has taken that rise and
    // published its own word after it. 0: none (multi-detection).
    void setEdgeInputs(int inputs);
    // The same for the outputs the program's start holds (the clamp, a
    // restored alarm's outputs) until the main window built on them has
    // set its own (0 then); held besides holdActive's.
    void holdFromStart(int outputs) { mStartHeld = outputs; }
    // Publishes the pending output word, with the held outputs active, to gDataOut.
    void IOFlashOut();
    // isOutput: bit index of the pending output word with the held outputs
    // active (what the board shows once published); else bit index of the
    // inputs as the last IOInTrigger call saw them.
    int IOState(int isOutput, int index);
    // Whether input index stands active: its level has stood minInTime and
    // the tick has taken its rise, so no cycle is about to open on it.
    bool inputStands(int index) const;
    // Bit index of the pending output word as set, without the held outputs.
    int pendingState(int index) const;
    // The inputs' steady levels (bit n: input n), and the input word as the
    // last IOInTrigger call read it, the alternative input applied.
    int steadyInputs() const;
    int inputWord() const { return mInCopy; }
    // 1 when input index has become active since the last call for it: its
    // level stood minInTime (none: any rise, also one between two calls).
    int IOInTrigger(int index);
    // Stamps the IO thread as alive (called by every cycle tick, also while
    // a camera is lost); the first call starts the stale rule.
    void updateThreadProtectTiming();

    // Writes the published word to the board at once, not only on a
    // differing echo: the board may still show the last run's permit.
    // Only while no IO thread runs (the start, before InitIOThread).
    void sendNow();
    // Moves the link to "/dev/ttyS<com>": the IO thread stopped, the port
    // opened, the published word sent, the thread started again.
    void reopen(int com);

    // The board link as the IO thread sees it (see IOThread).
    bool boardSilent() const { return mThread && mThread->silent(); }
    int boardLosses() const { return mThread ? mThread->losses() : 0; }
    int boardCutSince() const { return mThread ? mThread->cutSince() : 0; }
    void endBoardCut(int loss)
    {
        if (mThread)
            mThread->endCut(loss);
    }
    // Waits until the board echoes the published word, for as many of the
    // IO thread's requests as make a loss at most; at once false when the
    // board has not answered in this run or no IO thread polls it.
    bool awaitBoardWord();
    // A planned end of the program: the clamp held cut on the board from
    // now on, whatever is published later, and waited for (awaitBoardWord);
    // logged.
    void cutForEnd();

    IOThread* ioThread() const { return mThread.get(); }

signals:
    // The published output word changed.
    void sigIOChange();

private:
    int heldWord() const;   // the pending word with the held outputs active
    void applyInputRules(); // minInTime and isUseBackIn of gpWPara into mEdges; under pMutexIO

    int mOutWord = 0;         // pending output word, polarity applied
    int mHeld = 0;            // outputs held active at publication (holdActive)
    int mLossOutputs = 1;     // outputs the lost board's word holds active (setLossOutputs)
    int mStartHeld = 0;       // outputs the start holds active (holdFromStart)
    int mEndHeld = 0;         // outputs a planned end holds active (cutForEnd)
    int mInCopy = 0;          // gDataIn at the last IOInTrigger call, alternative input applied
    Cycle::InputEdges mEdges; // fed by the IO thread (without one, by IOInTrigger); under pMutexIO
    std::unique_ptr<IOThread> mThread;
};

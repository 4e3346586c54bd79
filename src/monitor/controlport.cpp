#include "monitor/controlport.h"

#include <QMutexLocker>
#include <QtDebug>

#include "core/main.h"
#include "core/wizardpara.h"
#include "monitor/mojuwizard.h"
#include "platform/clock.h"
#include "platform/serialport.h"
#include "platform/syspaths.h"

int gDataIn = 0;
int gDataOut = 0;
SerialPort* gpCom = nullptr;

namespace {
std::unique_ptr<SerialPort> gComOwner; // the port gpCom points at
}
int gisCOM = 0;
bool gisSafeDoorOpen = false;
ControlPort* gpControlIO = nullptr;

namespace {

// The last output word IOFlashOut published, for the whole process.
int sLastPublishedOut = 0;
// That word with the clamp (output 0) cut, polarity applied: what the IO
// thread sends while it cuts. Under pMutexIO, as gDataOut.
int sCutOut = 1;
// The inputs whose rise cuts the clamp at once (setEdgeInputs), the cut
// standing (a rise read, not yet taken by a window word published after
// it) and the published word with the clamp cut. Under pMutexIO.
int sEdgeInputs = 0;
bool sEdgeCut = false;
int sEdgeCutOut = 1;

constexpr int kPortTimeoutMs = 1;

bool bitSet(int word, int bit)
{
    return bit >= 0 && bit < 16 && (word >> bit) & 1;
}

int withBit(int word, int bit, bool on)
{
    return on ? word | (1 << bit) : word & ~(1 << bit);
}

} // namespace

void ComInit()
{
    const QString device = SysPaths::map(QStringLiteral("/dev/ttyS%1").arg(gisCOM));
    gComOwner = std::make_unique<SerialPort>(device);
    gpCom = gComOwner.get();
    if (!gpCom->open())
        qCritical("IO board port %s could not be opened: %s", qPrintable(device), qPrintable(gpCom->errorString()));
    gpCom->setBaudRate(115200);
    gpCom->setDataBits(8);
    gpCom->setParity(SerialPort::ParityNone);
    gpCom->setStopBits(1);
    gpCom->setFlowControl(SerialPort::FlowOff);
    gpCom->setTimeout(kPortTimeoutMs);
}

void ComSend(int command, int value)
{
    if (!gpCom || !gpCom->isOpen())
        return;
    uchar frame[IOFrame::CommandSize];
    buildCommandFrame(frame, command, value);
    gpCom->write(reinterpret_cast<const char*>(frame), IOFrame::CommandSize);
}

qint32 ioTimeStamp()
{
    // Seconds on the monotonic clock: the stale check measures a duration,
    // which setting the system clock must not stretch or cut.
    return qint32((Clock::monotonicMs() / 1000) % 1000000000);
}

// ---------------------------------------------------------------------------
// IOThread

IOThread::IOThread(Cycle::InputEdges* edges, QObject* parent) : QThread(parent), mEdges(edges)
{
}

void IOThread::run()
{
    setTimeStamp(ioTimeStamp());
    bool stale = false;
    qint64 lastPass = Clock::monotonicMs();
    while (!isInterruptionRequested()) {
        if (mWatching.load(std::memory_order_relaxed) && ioTimeStamp() - timeStamp() >= StaleSeconds) {
            // The GUI thread has not stamped for too long: the clamp is cut
            // first, then the board is left alone until it stamps again.
            if (!stale) {
                int cut;
                {
                    QMutexLocker lock(pMutexIO);
                    cut = sCutOut;
                }
                ComSend(IOFrame::CmdSetOutputs, cut);
                stale = true;
            }
            qWarning("controlport_thread - main_thread > 10s will timeout exit");
            Clock::sleepMs(StalePauseMs);
            continue;
        }
        stale = false;
        // A gap in the thread's own passes longer than a silent board's
        // bound (the whole program stopped, or the board left alone while
        // stale): what the machine did meanwhile is as unknown as after a
        // silence.
        const qint64 now = Clock::monotonicMs();
        const qint64 gap = now - lastPass;
        lastPass = now;
        pollOnce(gap > qint64(LostPolls) * PollPeriodMs ? gap : 0);
        QThread::msleep(PollPeriodMs);
    }
}

void IOThread::endCut(int loss)
{
    int expected = loss;
    mCutSince.compare_exchange_strong(expected, 0, std::memory_order_acq_rel);
}

void IOThread::pollOnce(qint64 stoodMs)
{
    const int loop = mPolls.load(std::memory_order_relaxed);
    if (stoodMs > 0 && mHeard.load(std::memory_order_relaxed)) {
        // A loss like a silence's: the cut until the window has taken the
        // board back.
        const int loss = mLosses.load(std::memory_order_relaxed) + 1;
        mLosses.store(loss, std::memory_order_release);
        mCutSince.store(loss, std::memory_order_release);
        qWarning("IO board: the program stood still for %lld ms; the clamp-cut word is sent until the mould is checked",
                 stoodMs);
    }
    const bool cutting = mCutSince.load(std::memory_order_acquire) != 0;
    int out;
    {
        QMutexLocker lock(pMutexIO);
        out = cutting ? sCutOut : (sEdgeCut ? sEdgeCutOut : gDataOut);
    }

    bool sendOut = false;
    const qint64 waiting = gpCom ? gpCom->bytesAvailable() : 0;
    if (waiting > 0) {
        const qint64 n = gpCom->read(reinterpret_cast<char*>(mScratch), qMin<qint64>(waiting, sizeof mScratch));
        if (n > 0)
            mRx.append(mScratch, int(n)); // what does not fit is dropped
    }

    bool reported = false;
    mRx.scan([&](const IOReply& r) {
        if (r.type != IOFrame::ReplyReport)
            return; // readings of type 3 and 4 (and anything else) are not used
        reported = true;
        const int in = r.inputWord();
        const bool changed = in != gDataIn; // we are the only writer, so no lock for reading
        int steadyRises;
        {
            QMutexLocker lock(pMutexIO);
            gDataIn = in;
            steadyRises = mEdges->feed(in, Clock::monotonicMs());
            // The mould opens: the close permit goes now, whatever holds
            // the window's tick.
            if ((steadyRises & sEdgeInputs) != 0 && !sEdgeCut) {
                sEdgeCut = true;
                if (!cutting)
                    out = sEdgeCutOut;
                sendOut = true;
            }
        }
        // Published first: the tick woken by the signal may run on the GUI
        // thread before this thread gets the processor back, and must find
        // the word that woke it.
        if (changed || steadyRises)
            emit sigIOChange();
        mEcho.store(qint64(loop) << 32 | r.outputEcho(), std::memory_order_release);
        if (r.outputEcho() != out)
            sendOut = true;
    });

    if (reported) {
        if (mSilent.load(std::memory_order_relaxed))
            qInfo("IO board answers again after %d requests without a report", mUnanswered);
        mUnanswered = 0;
        mHeard.store(true, std::memory_order_release);
        mSilent.store(false, std::memory_order_release);
    } else if (mHeard.load(std::memory_order_relaxed) && ++mUnanswered == LostPolls) {
        // Lost: the clamp-cut word from now on (a board that still hears
        // takes it), until the main window has taken the board back.
        const int loss = mLosses.load(std::memory_order_relaxed) + 1;
        {
            QMutexLocker lock(pMutexIO);
            out = sCutOut;
        }
        // In this order: whoever sees the cut sees the silence that began it.
        mSilent.store(true, std::memory_order_release);
        mLosses.store(loss, std::memory_order_release);
        mCutSince.store(loss, std::memory_order_release);
        qWarning("IO board lost: no report to %d requests; the clamp-cut word 0x%x is sent until it answers", LostPolls,
                 out);
    }
    if (sendOut || stoodMs > 0 || mSilent.load(std::memory_order_relaxed))
        ComSend(IOFrame::CmdSetOutputs, out);

    mPolls.fetch_add(1, std::memory_order_release);
    ++mPollCount;
    if (mPollCount == 200) {
        ComSend(IOFrame::CmdRead3, 0);
    } else if (mPollCount == 210) {
        ComSend(IOFrame::CmdRead4, 0);
        mPollCount = 0;
    } else {
        ComSend(IOFrame::CmdReport, 0);
    }
}

// ---------------------------------------------------------------------------
// ControlPort

ControlPort::ControlPort(QObject* parent) : QObject(parent)
{
    ComInit();
    IOResetAllOut();
    IOFlashOut();
}

ControlPort::~ControlPort()
{
    if (mThread) {
        mThread->requestInterruption();
        mThread->wait();
        mThread.reset();
    }
    gpCom = nullptr;
    gComOwner.reset();
    if (gpControlIO == this)
        gpControlIO = nullptr;
}

void ControlPort::InitIOThread()
{
    {
        QMutexLocker lock(pMutexIO);
        applyInputRules();
    }
    if (!mThread) {
        mThread = std::make_unique<IOThread>(&mEdges);
        mThread->start(QThread::InheritPriority);
    }
    // Started before the window exists (the program's start), the thread
    // wakes the tick once the window is whole and calls again.
    if (gpWin)
        connect(mThread.get(), &IOThread::sigIOChange, gpWin, &MoJuWizard::Run, Qt::UniqueConnection);
}

void ControlPort::applyInputRules()
{
    const WizardPara* p = gpWPara;
    mEdges.setRules(p ? p->minInTime * 100 : 0, p ? p->isUseBackIn : 0);
}

namespace {

// `word` with output index (0 to 15) set on or off, polarity applied.
int withOutput(int word, int index, int on)
{
    const WizardPara* p = gpWPara;
    // A shielded alarm can be switched off but never on.
    if (p && p->isShieldAlarm && index == 2 && on == 1)
        return word;
    bool level = on != 0;
    if (p && index < 9 && p->trigOut[index])
        level = !level;
    if (p && p->isUseBackOut != 0 && p->isUseBackOut == index + 1)
        word = withBit(word, 3, level); // output 3 mirrors this one
    return withBit(word, index, level);
}

} // namespace

void ControlPort::IOSetOut(int index, int on)
{
    if (index < 0 || index > 15) {
        qWarning("IOSetOut: no output %d", index);
        return;
    }
    mOutWord = withOutput(mOutWord, index, on);
}

void ControlPort::setLogicalWord(int word)
{
    // Output 3 first: the output mirrored onto it sets it again after.
    mOutWord = withOutput(mOutWord, 3, bitSet(word, 3) ? 1 : 0);
    for (int n = 0; n <= 8; ++n)
        if (n != 3)
            mOutWord = withOutput(mOutWord, n, bitSet(word, n) ? 1 : 0);
}

void ControlPort::IOResetAllOut()
{
    for (int n = 0; n <= 8; ++n)
        IOSetOut(n, 0);
}

int ControlPort::heldWord() const
{
    int word = mOutWord;
    for (int n = 0; n < 16; ++n)
        if (bitSet(mHeld | mStartHeld | mEndHeld, n))
            word = withOutput(word, n, 1);
    return word;
}

void ControlPort::IOFlashOut()
{
    const int word = heldWord();
    int cut = word;
    for (int n = 0; n < 16; ++n)
        if (bitSet(mLossOutputs, n))
            cut = withOutput(cut, n, 1);
    {
        QMutexLocker lock(pMutexIO);
        gDataOut = word;
        sCutOut = cut;
        sEdgeCutOut = withOutput(word, 0, 1);
        // The window's word after it took the mould's rise decides again.
        bool pending = false;
        for (int n = 0; n < 16; ++n)
            pending = pending || (bitSet(sEdgeInputs, n) && mEdges.risePending(n));
        if (!pending)
            sEdgeCut = false;
    }
    if (word != sLastPublishedOut) {
        sLastPublishedOut = word;
        emit sigIOChange();
    }
}

void ControlPort::setEdgeInputs(int inputs)
{
    QMutexLocker lock(pMutexIO);
    sEdgeInputs = inputs;
}

int ControlPort::IOState(int isOutput, int index)
{
    return bitSet(isOutput ? heldWord() : mInCopy, index) ? 1 : 0;
}

bool ControlPort::inputStands(int index) const
{
    QMutexLocker lock(pMutexIO);
    return bitSet(mEdges.steadyWord(), index) && !mEdges.risePending(index);
}

int ControlPort::steadyInputs() const
{
    QMutexLocker lock(pMutexIO);
    return mEdges.steadyWord();
}

int ControlPort::pendingState(int index) const
{
    return bitSet(mOutWord, index) ? 1 : 0;
}

int ControlPort::IOInTrigger(int index)
{
    const bool valid = index >= 0 && index < 16;
    bool rose = false;
    {
        QMutexLocker lock(pMutexIO);
        mInCopy = gDataIn;
        applyInputRules();
        // Without the IO thread (nothing polls) the calls are the samples.
        if (!mThread)
            mEdges.feed(gDataIn, Clock::monotonicMs());
        // The IO thread marks a rise that stood minInTime, however long
        // ago: the calls come from the GUI thread, which can be held up
        // (a slow disk, a question of the start) longer than the machine
        // keeps an input's level.
        rose = valid && mEdges.take(index);
    }
    const WizardPara* p = gpWPara;
    mInCopy = Cycle::withAlternativeInput(mInCopy, p ? p->isUseBackIn : 0);
    return rose ? 1 : 0;
}

void ControlPort::updateThreadProtectTiming()
{
    if (mThread) {
        mThread->setTimeStamp(ioTimeStamp());
        mThread->watchStamps();
    }
}

void ControlPort::sendNow()
{
    if (mThread)
        return; // the IO thread alone talks to the board
    int word;
    {
        QMutexLocker lock(pMutexIO);
        word = gDataOut;
    }
    ComSend(IOFrame::CmdSetOutputs, word);
}

void ControlPort::reopen(int com)
{
    const bool polling = mThread != nullptr;
    if (mThread) {
        mThread->requestInterruption();
        mThread->wait();
        mThread.reset();
    }
    gisCOM = com;
    ComInit();
    sendNow();
    if (polling)
        InitIOThread();
}

bool ControlPort::awaitBoardWord()
{
    if (!mThread || !mThread->heard() || mThread->silent())
        return false; // nobody to wait for; a lost board gets the cut word anyway
    // A stale thread polls again at its next look.
    mThread->setTimeStamp(ioTimeStamp());
    int word;
    {
        QMutexLocker lock(pMutexIO);
        word = mThread->cutSince() ? sCutOut : gDataOut;
    }
    // A report to a request sent after every command the thread may have
    // sent with the word before (a loop under way at the publication sends
    // the old one): read at the third loop begun since, with the board's
    // usual answer within a loop.
    const int from = mThread->pollsSent() + 3;
    // Bounded by the thread's requests, whose loops set the pace (a stale
    // thread's pause among them); the looks bound a thread that hangs.
    for (int look = 0; look < 10000; ++look) {
        if (mThread->echoed(word, from))
            return true;
        if (mThread->pollsSent() > from + IOThread::LostPolls || !mThread->isRunning())
            return false;
        QThread::msleep(1);
    }
    return false;
}

void ControlPort::cutForEnd()
{
    mEndHeld = 1 << 0;
    IOFlashOut();
    int word;
    {
        QMutexLocker lock(pMutexIO);
        word = gDataOut;
    }
    if (awaitBoardWord())
        qInfo("IO board: the clamp cut before the end (word 0x%x)", word);
    else
        qWarning("IO board: the clamp-cut word 0x%x sent before the end, not confirmed by the board", word);
}

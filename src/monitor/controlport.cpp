#include "monitor/controlport.h"

#include <QMutexLocker>
#include <QTimer>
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

IOThread::IOThread(InputEdges* edges, QObject* parent) : QThread(parent), mEdges(edges)
{
}

void IOThread::run()
{
    setTimeStamp(ioTimeStamp());
    while (!isInterruptionRequested()) {
        if (ioTimeStamp() - timeStamp() >= StaleSeconds) {
            // The GUI thread has not stamped for too long: leave the board
            // alone (its outputs keep their last state) until it does.
            qWarning("controlport_thread - main_thread > 10s will timeout exit");
            Clock::sleepMs(StalePauseMs);
            continue;
        }
        pollOnce();
        QThread::msleep(PollPeriodMs);
    }
}

void IOThread::pollOnce()
{
    int out;
    {
        QMutexLocker lock(pMutexIO);
        out = gDataOut;
    }

    const qint64 waiting = gpCom ? gpCom->bytesAvailable() : 0;
    if (waiting > 0) {
        const qint64 n = gpCom->read(reinterpret_cast<char*>(mScratch), qMin<qint64>(waiting, sizeof mScratch));
        if (n > 0)
            mRx.append(mScratch, int(n)); // what does not fit is dropped
    }

    bool sendOut = false;
    mRx.scan([&](const IOReply& r) {
        if (r.type != IOFrame::ReplyReport)
            return; // readings of type 3 and 4 (and anything else) are not used
        const int in = r.inputWord();
        const bool changed = in != gDataIn; // we are the only writer, so no lock for reading
        int steadyRises;
        {
            QMutexLocker lock(pMutexIO);
            gDataIn = in;
            steadyRises = mEdges->feed(in, Clock::monotonicMs());
        }
        // Published first: the tick woken by the signal may run on the GUI
        // thread before this thread gets the processor back, and must find
        // the word that woke it.
        if (changed || steadyRises)
            emit sigIOChange();
        if (r.outputEcho() != out)
            sendOut = true;
    });
    if (sendOut)
        ComSend(IOFrame::CmdSetOutputs, out);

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

void ControlPort::IOResetAllOut()
{
    for (int n = 0; n <= 8; ++n)
        IOSetOut(n, 0);
}

int ControlPort::heldWord() const
{
    int word = mOutWord;
    for (int n = 0; n < 16; ++n)
        if (bitSet(mHeld | mStartHeld, n))
            word = withOutput(word, n, 1);
    return word;
}

void ControlPort::IOFlashOut()
{
    const int word = heldWord();
    {
        QMutexLocker lock(pMutexIO);
        gDataOut = word;
    }
    if (word != sLastPublishedOut) {
        sLastPublishedOut = word;
        emit sigIOChange();
    }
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
    mInCopy = withAlternativeInput(mInCopy, p ? p->isUseBackIn : 0);
    const int edge = rose ? 1 : 0;

    // Safety door (input 1) dropped: switch the alarm off and tell the editor.
    const int mode = p ? p->sysFun : 0;
    if (mode != 1 && mode != 2 && mInLevel[1] && !bitSet(mInCopy, 1)) {
        if (bitSet(mOutWord, 2))
            IOSetOut(2, 0);
        IOFlashOut();
        gisSafeDoorOpen = true;
    }

    if (valid)
        mInLevel[index] = bitSet(mInCopy, index);
    return edge;
}

void ControlPort::updateThreadProtectTiming()
{
    // The tick stamps from now on.
    mStartStamps.reset();
    if (mThread)
        mThread->setTimeStamp(ioTimeStamp());
}

void ControlPort::stampUntilFirstTick()
{
    stampDuringStart();
    if (mStartStamps)
        return;
    mStartStamps = std::make_unique<QTimer>();
    mStartStamps->setInterval(Clock::interval(1000));
    connect(mStartStamps.get(), &QTimer::timeout, this, &ControlPort::stampDuringStart);
    mStartStamps->start();
}

void ControlPort::stampDuringStart()
{
    if (mThread)
        mThread->setTimeStamp(ioTimeStamp());
}

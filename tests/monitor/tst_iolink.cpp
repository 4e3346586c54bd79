// The IO board link end to end: ControlPort and its IO thread against the
// board simulator (mm_iosim) on a real pseudo-terminal.
#include <QProcess>
#include <QScopeGuard>
#include <QtTest>

#include "core/main.h"
#include "core/wizardpara.h"
#include "monitor/controlport.h"
#include "monitor/mojuwizard.h"
#include "platform/clock.h"
#include "testinstall.h"
#include "waits.h"

namespace {

// The simulator process, driven by its line commands on stdin.
class Sim
{
public:
    bool start(const QString& link)
    {
        mProc.setProgram(TestInstall::buildDir() + QStringLiteral("/bin/mm_iosim"));
        mProc.setArguments({QStringLiteral("--link"), link});
        mProc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        mProc.start();
        return mProc.waitForStarted(5000) && readLine().startsWith(QLatin1String("ready "));
    }
    ~Sim()
    {
        if (mProc.state() == QProcess::NotRunning)
            return;
        mProc.write("quit\n");
        if (!mProc.waitForFinished(3000)) {
            mProc.kill();
            mProc.waitForFinished(3000);
        }
    }
    QString cmd(const QString& line)
    {
        mProc.write((line + QLatin1Char('\n')).toUtf8());
        return readLine();
    }
    int stat(const QString& key)
    {
        const QStringList parts = cmd(QStringLiteral("stats")).split(QLatin1Char(' '));
        for (const QString& p : parts)
            if (p.startsWith(key + QLatin1Char('=')))
                return p.mid(key.size() + 1).toInt();
        return -1;
    }
    QList<int> cmd1Values()
    {
        QList<int> v;
        const QStringList parts = cmd(QStringLiteral("cmd1")).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (int i = 1; i < parts.size(); ++i)
            v << parts[i].toInt();
        return v;
    }

private:
    QString readLine()
    {
        QElapsedTimer t;
        t.start();
        while (!mProc.canReadLine() && t.elapsed() < 5000)
            mProc.waitForReadyRead(100);
        return QString::fromUtf8(mProc.readLine()).trimmed();
    }
    QProcess mProc;
};

int inputWord()
{
    QMutexLocker lock(pMutexIO);
    return gDataIn;
}

QMutex gLogMutex;
int gStaleWarnings = 0;
QtMessageHandler gPreviousHandler = nullptr;

void countStaleWarnings(QtMsgType type, const QMessageLogContext& ctx, const QString& msg)
{
    if (type == QtWarningMsg && msg == QLatin1String("controlport_thread - main_thread > 10s will timeout exit")) {
        QMutexLocker lock(&gLogMutex);
        ++gStaleWarnings;
        return;
    }
    gPreviousHandler(type, ctx, msg);
}

int staleWarnings()
{
    QMutexLocker lock(&gLogMutex);
    return gStaleWarnings;
}

} // namespace

class TestIOLink : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void pollScheduleAndStalePause();
    void clockSetNeitherPausesNorProlongsPolling();
    void staleRuleCutsTheClampFirst();
    void outputsSentOnlyOnDifferingEcho();
    void inputChangeIsSignalled();
    void lowBetweenTwoCallsStillGivesAnEdge();
    void mouldOpeningCutsTheClampWithoutTheWindow();

private:
    bool boardTook(int requests);
    bool passBegunAfterNow(const ControlPort& port);

    QMutex mMutex;
    WizardPara mPara;
    TestInstall* mInst = nullptr;
    Sim* mSim = nullptr;
};

void TestIOLink::initTestCase()
{
    pMutexIO = &mMutex;
    gpWPara = &mPara;
    gpWin = nullptr; // no cycle tick here; the tests watch the thread's signal
}

void TestIOLink::init()
{
    mInst = new TestInstall();
    QVERIFY2(mInst->isValid(), qPrintable(mInst->error()));
    QVERIFY(QDir().mkpath(mInst->sysroot() + QStringLiteral("/dev")));
    gisCOM = 3;
    gDataIn = 0;
    mSim = new Sim();
    QVERIFY(mSim->start(mInst->sysroot() + QStringLiteral("/dev/ttyS3")));
}

void TestIOLink::cleanup()
{
    delete mSim;
    mSim = nullptr;
    delete mInst;
    mInst = nullptr;
    Clock::reset();
}

// Waits (bounded) until the board has taken that many more input requests,
// one per loop of the IO thread.
bool TestIOLink::boardTook(int requests)
{
    const int from = mSim->stat(QStringLiteral("cmd2"));
    QElapsedTimer t;
    t.start();
    while (mSim->stat(QStringLiteral("cmd2")) < from + requests) {
        if (t.elapsed() > kWaitMs)
            return false;
        QTest::qWait(10);
    }
    return true;
}

// Waits (bounded) until the IO thread has begun a loop after this call,
// so the loop read the clock as it stands now. The loop that sends the next
// request may have read it before; the one after it began once that request
// was counted, after this call.
bool TestIOLink::passBegunAfterNow(const ControlPort& port)
{
    const int from = port.ioThread()->pollsSent();
    QElapsedTimer t;
    t.start();
    while (port.ioThread()->pollsSent() < from + 2) {
        if (t.elapsed() > kWaitMs)
            return false;
        QTest::qWait(2);
    }
    return true;
}

// One period is 210 requests: command 3 at the 200th, command 4 at the
// 210th, command 2 at all others; a stale stamp stops all traffic and the
// schedule then goes on where it stopped.
void TestIOLink::pollScheduleAndStalePause()
{
    Clock::setScale(0.02); // the 1 s pause while stale becomes 20 ms
    gStaleWarnings = 0;
    gPreviousHandler = qInstallMessageHandler(countStaleWarnings);
    ControlPort port;
    port.InitIOThread();

    QString trace;
    auto drain = [&] { trace += mSim->cmd(QStringLiteral("trace")).mid(6); };
    QTRY_VERIFY_WITH_TIMEOUT((drain(), trace.count(QLatin1Char('4')) >= 1), kWaitMs);

    // 9 s after a stamp the thread still polls: some 20 more loops and no warning.
    port.updateThreadProtectTiming();
    Clock::advanceMonotonic(9000);
    drain();
    int len = trace.size();
    QTRY_VERIFY_WITH_TIMEOUT((drain(), trace.size() >= len + 20), kWaitMs);
    QCOMPARE(staleWarnings(), 0);

    // 11 s: a warning every (scaled) second and silence. The first warning
    // comes after the last poll; the board may still be taking in what that
    // poll sent, so drain twice before the silence is measured.
    Clock::advanceMonotonic(2000);
    QTRY_VERIFY_WITH_TIMEOUT(staleWarnings() >= 1, kWaitMs);
    drain();
    drain();
    len = trace.size();
    const int warnings = staleWarnings();
    QTRY_VERIFY_WITH_TIMEOUT(staleWarnings() >= warnings + 5, kWaitMs);
    drain();
    QCOMPARE(trace.size(), len);

    // A fresh stamp resumes polling.
    port.updateThreadProtectTiming();
    QTRY_VERIFY_WITH_TIMEOUT((drain(), trace.count(QLatin1Char('4')) >= 2), kWaitMs);
    qInstallMessageHandler(gPreviousHandler);

    int k = 0;
    for (int i = 0; i < trace.size(); ++i) {
        const QChar c = trace.at(i);
        QVERIFY2(c == QLatin1Char('1') || c == QLatin1Char('2') || c == QLatin1Char('3') || c == QLatin1Char('4'),
                 qPrintable(QStringLiteral("unexpected command %1").arg(c)));
        if (c == QLatin1Char('1'))
            continue;
        ++k;
        const QChar want = k % 210 == 200 ? QLatin1Char('3') : k % 210 == 0 ? QLatin1Char('4') : QLatin1Char('2');
        QVERIFY2(c == want, qPrintable(QStringLiteral("request %1 was command %2").arg(k).arg(c)));
    }
    QVERIFY(k >= 420);
}

// The stale check measures the time since the last stamp: setting the
// system clock forward does not make a fresh stamp stale (polling would
// stop a second after every such jump), and setting it back does not make
// a stale stamp fresh for the jump's length.
void TestIOLink::clockSetNeitherPausesNorProlongsPolling()
{
    Clock::setScale(0.02);
    gStaleWarnings = 0;
    gPreviousHandler = qInstallMessageHandler(countStaleWarnings);
    const auto restore = qScopeGuard([] { qInstallMessageHandler(gPreviousHandler); });
    ControlPort port;
    port.InitIOThread();
    QVERIFY(boardTook(5));

    port.updateThreadProtectTiming();
    Clock::advance(qint64(3600) * 1000);
    QVERIFY(boardTook(20));
    QCOMPARE(staleWarnings(), 0);

    port.updateThreadProtectTiming();
    Clock::advance(-qint64(2) * 3600 * 1000);
    Clock::advanceMonotonic(11000);
    QTRY_VERIFY_WITH_TIMEOUT(staleWarnings() >= 1, kWaitMs);
}

// Until the first tick stamps the thread the start holds the clamp cut,
// and the board is polled through a start step of any length. From then
// on a GUI thread that stops stamping makes the thread cut the clamp before
// it leaves the board alone; after the next stamp the cut stays until the
// window takes the board back.
void TestIOLink::staleRuleCutsTheClampFirst()
{
    Clock::setScale(0.02);
    gStaleWarnings = 0;
    gPreviousHandler = qInstallMessageHandler(countStaleWarnings);
    const auto restore = qScopeGuard([] { qInstallMessageHandler(gPreviousHandler); });
    ControlPort port; // the close permitted: word 0
    port.InitIOThread();
    QVERIFY(boardTook(5));
    // A long step of the start, the thread polling all along: each step of
    // the clock is seen by a loop before the next, so no gap between two
    // loops comes near a loss's bound, however slowly the machine runs.
    for (int passed = 0; passed <= IOThread::StaleSeconds * 1000; passed += 100) {
        Clock::advanceMonotonic(100);
        QVERIFY(passBegunAfterNow(port));
    }
    QVERIFY(boardTook(40));
    QCOMPARE(staleWarnings(), 0);
    QVERIFY(mSim->cmd1Values().isEmpty());

    port.updateThreadProtectTiming();
    Clock::advanceMonotonic((IOThread::StaleSeconds + 1) * 1000);
    QTRY_VERIFY_WITH_TIMEOUT(staleWarnings() >= 1, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(mSim->stat(QStringLiteral("out")), 1, kWaitMs);
    QCOMPARE(mSim->cmd1Values(), QList<int>{1});

    // The next stamp: polled again, but what the machine did while the
    // board was left alone is unknown, as after a silence: the cut stays
    // until the window has checked the mould and takes the board back.
    const int losses = port.boardLosses();
    port.updateThreadProtectTiming();
    QVERIFY(boardTook(40));
    QCOMPARE(port.boardLosses(), losses + 1);
    QCOMPARE(mSim->stat(QStringLiteral("out")), 1);
    port.endBoardCut(port.boardCutSince());
    QTRY_COMPARE_WITH_TIMEOUT(mSim->stat(QStringLiteral("out")), 0, kWaitMs);
}

void TestIOLink::outputsSentOnlyOnDifferingEcho()
{
    ControlPort port;
    port.InitIOThread();
    QTRY_VERIFY_WITH_TIMEOUT(mSim->stat(QStringLiteral("cmd2")) > 10, kWaitMs);
    QVERIFY(mSim->cmd1Values().isEmpty()); // reset outputs are 0, as the board's echo

    port.IOSetOut(0, 1);
    port.IOFlashOut();
    QTRY_COMPARE_WITH_TIMEOUT(mSim->stat(QStringLiteral("out")), 1, kWaitMs);
    // The board takes requests in line order: 20 more requests after it took
    // the word, every command 1 that an old echo still under way could cause
    // has reached it.
    QVERIFY(boardTook(20));
    const QList<int> first = mSim->cmd1Values();
    // A reply already under way may still show the old echo once more.
    QVERIFY(!first.isEmpty() && first.size() <= 3);
    QVERIFY(std::all_of(first.begin(), first.end(), [](int v) { return v == 1; }));
    QVERIFY(boardTook(60)); // 60 loops with a matching echo
    QCOMPARE(mSim->cmd1Values(), first);

    // A refused command 1 is repeated after the next differing echo.
    QCOMPARE(mSim->cmd(QStringLiteral("refuse 1")), QStringLiteral("ok"));
    port.IOSetOut(2, 1);
    port.IOFlashOut();
    QTRY_COMPARE_WITH_TIMEOUT(mSim->stat(QStringLiteral("out")), 5, kWaitMs);
    QVERIFY(boardTook(20));
    const QList<int> second = mSim->cmd1Values().mid(first.size());
    QVERIFY(second.size() >= 2);
    QVERIFY(std::all_of(second.begin(), second.end(), [](int v) { return v == 5; }));
    QVERIFY(boardTook(60));
    QCOMPARE(mSim->cmd1Values().size(), first.size() + second.size());
}

void TestIOLink::inputChangeIsSignalled()
{
    ControlPort port;
    port.InitIOThread();
    int changes = 0;
    connect(port.ioThread(), &IOThread::sigIOChange, this, [&] { ++changes; });
    // What the woken tick finds: gDataIn as the signal leaves the IO thread.
    QMutex seenMutex;
    QList<int> seen;
    connect(
        port.ioThread(), &IOThread::sigIOChange, this,
        [&] {
            const int w = inputWord();
            QMutexLocker lock(&seenMutex);
            seen << w;
        },
        Qt::DirectConnection);
    QTRY_VERIFY_WITH_TIMEOUT(mSim->stat(QStringLiteral("cmd2")) > 5, kWaitMs);
    QCOMPARE(changes, 0);

    QCOMPARE(mSim->cmd(QStringLiteral("in 0x205")), QStringLiteral("ok"));
    QTRY_COMPARE_WITH_TIMEOUT(inputWord(), 0x205, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(changes, 1, kWaitMs);
    QVERIFY(boardTook(20));
    QCOMPARE(changes, 1); // a steady word is not signalled again

    QCOMPARE(port.IOInTrigger(0), 1);
    QCOMPARE(port.IOInTrigger(1), 0);
    QCOMPARE(port.IOInTrigger(2), 1);
    QCOMPARE(port.IOInTrigger(9), 1);
    QCOMPARE(port.IOInTrigger(0), 0);

    // Line noise in front of a reply that arrives in two parts; replies to
    // later requests follow it on the line. Exactly one change, no stale or
    // false word in between.
    QCOMPARE(mSim->cmd(QStringLiteral("noise 00 5F 13 F5 5F")), QStringLiteral("ok"));
    QCOMPARE(mSim->cmd(QStringLiteral("split 3 200")), QStringLiteral("ok"));
    QVERIFY(boardTook(1)); // the held-back reply shows 0x205, newer ones queue behind it
    QCOMPARE(mSim->cmd(QStringLiteral("in 0x1")), QStringLiteral("ok"));
    QTRY_COMPARE_WITH_TIMEOUT(inputWord(), 0x1, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(changes, 2, kWaitMs);

    // A board that stops answering leaves the last word in place.
    QCOMPARE(mSim->cmd(QStringLiteral("mute 1")), QStringLiteral("ok"));
    QCOMPARE(mSim->cmd(QStringLiteral("in 0x3")), QStringLiteral("ok"));
    QVERIFY(boardTook(40));
    QCOMPARE(inputWord(), 0x1);
    QCOMPARE(mSim->stat(QStringLiteral("bad")), 0); // every command frame was whole

    QCOMPARE(changes, 2);
    QMutexLocker lock(&seenMutex);
    QCOMPARE(seen, (QList<int>{0x205, 0x1})); // published before the signal, in order
}

// The GUI thread can be held up (a slow disk, a long paint) while the mold
// closes and opens again; the opening must still count as an edge, once.
void TestIOLink::lowBetweenTwoCallsStillGivesAnEdge()
{
    mPara.isUseBackIn = 0;
    ControlPort port;
    port.InitIOThread();
    QCOMPARE(mSim->cmd(QStringLiteral("in 0x9")), QStringLiteral("ok"));
    QTRY_COMPARE_WITH_TIMEOUT(inputWord(), 0x9, kWaitMs);
    port.IOInTrigger(0);
    port.IOInTrigger(3);
    QVERIFY(boardTook(10));
    QCOMPARE(port.IOInTrigger(0), 0); // steady high replies are no edge

    // Input 0 low and high again, input 3 steady, no call in between.
    QCOMPARE(mSim->cmd(QStringLiteral("in 0x8")), QStringLiteral("ok"));
    QTRY_COMPARE_WITH_TIMEOUT(inputWord(), 0x8, kWaitMs);
    QCOMPARE(mSim->cmd(QStringLiteral("in 0x9")), QStringLiteral("ok"));
    QTRY_COMPARE_WITH_TIMEOUT(inputWord(), 0x9, kWaitMs);
    QCOMPARE(port.IOInTrigger(0), 1);
    QCOMPARE(port.IOInTrigger(0), 0);
    QCOMPARE(port.IOInTrigger(3), 0);

    // Low and still low at the call: no edge, and the later rise is one.
    QCOMPARE(mSim->cmd(QStringLiteral("in 0x8")), QStringLiteral("ok"));
    QTRY_COMPARE_WITH_TIMEOUT(inputWord(), 0x8, kWaitMs);
    QCOMPARE(port.IOInTrigger(0), 0);
    QCOMPARE(mSim->cmd(QStringLiteral("in 0x9")), QStringLiteral("ok"));
    QTRY_COMPARE_WITH_TIMEOUT(inputWord(), 0x9, kWaitMs);
    QCOMPARE(port.IOInTrigger(0), 1);
    QCOMPARE(port.IOInTrigger(0), 0);
}

// The mould opens while the window's tick is held (a long request, views
// painting): the IO thread cuts the clamp the moment it reads the rise, and
// the window's own word decides again once it took that rise.
void TestIOLink::mouldOpeningCutsTheClampWithoutTheWindow()
{
    ControlPort port;
    port.InitIOThread();
    port.setEdgeInputs(1 << 0);
    port.IOResetAllOut();
    port.IOFlashOut(); // the close permitted
    QTRY_VERIFY_WITH_TIMEOUT(mSim->stat(QStringLiteral("cmd2")) > 5, kWaitMs);
    QCOMPARE(mSim->stat(QStringLiteral("out")), 0);

    // Another input's rise cuts nothing.
    QCOMPARE(mSim->cmd(QStringLiteral("in 0x4")), QStringLiteral("ok"));
    QVERIFY(boardTook(20));
    QCOMPARE(mSim->stat(QStringLiteral("out")), 0);

    QCOMPARE(mSim->cmd(QStringLiteral("in 0x5")), QStringLiteral("ok"));
    QTRY_COMPARE_WITH_TIMEOUT(mSim->stat(QStringLiteral("out")), 1, kWaitMs);
    // A word the window publishes before it took the rise keeps the cut.
    port.IOSetOut(6, 1);
    port.IOFlashOut();
    QTRY_COMPARE_WITH_TIMEOUT(mSim->stat(QStringLiteral("out")), 0x41, kWaitMs);
    // Taken, and the window's word after it stands as published.
    QVERIFY(port.IOInTrigger(0));
    port.IOFlashOut();
    QTRY_COMPARE_WITH_TIMEOUT(mSim->stat(QStringLiteral("out")), 0x40, kWaitMs);
    QVERIFY(boardTook(20));
    QCOMPARE(mSim->stat(QStringLiteral("out")), 0x40);
}

QTEST_MAIN(TestIOLink)
#include "tst_iolink.moc"

// An IO board that stops answering, and a planned end, read on the words the
// IO board simulator receives ("mute" stops its replies; it still takes
// output words). The silence cuts the clamp within the bound and keeps it
// cut, and the operator is told once per loss; once the board answers
// again the mould counts as unchecked, as after a start, so that what the
// machine did meanwhile is checked before the clamp goes. A planned end
// leaves the board with the clamp cut. Words: f1 clamp cut, f5 cut with the
// alarm, f0 the close permitted (outputs 4 to 7 at their inverted rest level).
#include <QCoreApplication>
#include <QLabel>
#include <QProcess>
#include <QtTest>

#include "cyclescript.h"
#include "restartfixture.h"
#include "waits.h"
#include "widgets/warnbox.h"

class TestBoardSilence : public QObject, public RestartFixture
{
    Q_OBJECT
private slots:
    void initTestCase() { CycleWindow::initProgram(); }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void silenceEndsInACheck_data();
    void silenceEndsInACheck();
    void plannedEndCutsTheClamp();
    void programStopEndsInACheck();

private:
    // The window after an OK cycle of the mold check, the mould left open
    // (input 0 up) and the close permitted on the board; null on a failure.
    MoJuWizard* permitted();
    // Texts of the window's boxes shown and labels not hidden that contain `part`.
    static QStringList shown(const MoJuWizard* w, const QString& part);
    // Operation-log rows whose remark begins with `remark`.
    static int recorded(const QString& remark);
};

MoJuWizard* TestBoardSilence::permitted()
{
    QString bad;
    if (!CycleScript::applySetup(*f->para, QStringLiteral("sysFun=0 isUse0=0"), &bad)) {
        [&] { QVERIFY2(false, qPrintable(bad)); }();
        return nullptr;
    }
    MoJuWizard* w = f->start(2);
    if (!w)
        return nullptr;
    gpControlIO->InitIOThread();
    const int cycles = gAllCycleNum[0].load();
    [&] {
        QCOMPARE(sim->line("set 0").left(2), QStringLiteral("ok"));
        QTRY_COMPARE_WITH_TIMEOUT(gAllCycleNum[0].load(), cycles + 1, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(sim->boardOut(), 0xF0, kWaitMs);
    }();
    return QTest::currentTestFailed() ? nullptr : w;
}

QStringList TestBoardSilence::shown(const MoJuWizard* w, const QString& part)
{
    QStringList texts;
    for (const WarnBox* box : w->findChildren<WarnBox*>())
        if (box->isVisible() && box->text().contains(part))
            texts << box->text();
    for (const QLabel* label : w->findChildren<QLabel*>())
        if (!label->isHidden() && label->text().contains(part))
            texts << label->text();
    return texts;
}

int TestBoardSilence::recorded(const QString& remark)
{
    int n = 0;
    for (const QString& row : WindowFixture::records())
        if (row.startsWith(remark))
            ++n;
    return n;
}

// After an OK cycle (the close permitted, the mould open) the board goes
// silent. The mould closes and opens again during the silence with the
// part in it or emptied, or stays closed through it and opens after the
// board is back. The board has the clamp cut a bounded number of requests
// into the silence and gets it on every request while it is silent; the
// return permits nothing: the mould open at the return (its input up, no
// edge since the silence began) is checked on pictures taken after it, a
// closed one at its opening. The end: the permit after a pass, the alarm
// after an NG; never the permit with the part in.
void TestBoardSilence::silenceEndsInACheck_data()
{
    QTest::addColumn<bool>("closedThrough"); // closed through the silence, opened after
    QTest::addColumn<bool>("partIn");
    QTest::addColumn<QString>("words");

    QTest::newRow("closed and opened in the silence, part in") << false << true << "f1 f5";
    QTest::newRow("closed and opened in the silence, emptied") << false << false << "f1 f0";
    QTest::newRow("closed through the silence, part in") << true << true << "f1 f5";
    QTest::newRow("closed through the silence, emptied") << true << false << "f1 f0";
}

void TestBoardSilence::silenceEndsInACheck()
{
    QFETCH(bool, closedThrough);
    QFETCH(bool, partIn);
    QFETCH(QString, words);
    MoJuWizard* w = permitted();
    QVERIFY(w);
    const QString lost = QStringLiteral("IO板没有应答");

    sim->line("reset");
    sim->line("trace");
    QCOMPARE(sim->line("mute 1"), QStringLiteral("ok"));
    QTRY_COMPARE_WITH_TIMEOUT(sim->boardOut(), 0xF1, kWaitMs);
    // Within the bound: the requests the board took before the cut (those
    // answered before the mute among them, and the replies under way).
    const QString trace = sim->line("trace").mid(6);
    const int cutAt = trace.indexOf(QLatin1Char('1'));
    QVERIFY2(cutAt >= 0 && cutAt <= IOThread::LostPolls + 10, qPrintable(trace.left(200)));
    // The operator is told, once.
    QTRY_VERIFY_WITH_TIMEOUT(!shown(w, lost).isEmpty(), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(recorded(lost), 1, kWaitMs);

    // The machine closes the mould; the part is in it at its next opening,
    // or not.
    QCOMPARE(sim->line("clear 0").left(2), QStringLiteral("ok"));
    for (int c = 0; c < 2; ++c)
        f->setNG(c, 1, partIn);
    if (!closedThrough)
        QCOMPARE(sim->line("set 0").left(2), QStringLiteral("ok"));
    // The cut word goes out on every request while the board is silent.
    const int sent = sim->line("cmd1").count(QLatin1Char(' '));
    QTRY_VERIFY_WITH_TIMEOUT(sim->line("cmd1").count(QLatin1Char(' ')) > sent + 20, kWaitMs);
    QCOMPARE(recorded(lost), 1);
    const int cycles = gAllCycleNum[0].load();

    QCOMPARE(sim->line("mute 0"), QStringLiteral("ok"));
    QTRY_COMPARE_WITH_TIMEOUT(recorded(QStringLiteral("IO板恢复应答")), 1, kWaitMs);
    if (closedThrough) {
        // Nothing to check while it is closed; the panel says why the
        // clamp is held.
        const qint64 ticks = w->runCount;
        QTRY_VERIFY_WITH_TIMEOUT(w->runCount > ticks + 10, kWaitMs);
        QCOMPARE(sim->boardOut(), 0xF1);
        QVERIFY(!shown(w, QStringLiteral("IO板中断应答后模具尚未检测")).isEmpty());
        QCOMPARE(sim->line("set 0").left(2), QStringLiteral("ok"));
        QTRY_COMPARE_WITH_TIMEOUT(gAllCycleNum[0].load(), cycles + 1, kWaitMs);
    }
    if (partIn)
        QTRY_COMPARE_WITH_TIMEOUT(w->alarmState, 2, kWaitMs);
    else
        QTRY_VERIFY_WITH_TIMEOUT(!w->cycle.startCheckPending, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(sim->boardOut() & ~0x8, partIn ? 0xF5 : 0xF0, kWaitMs);
    QCOMPARE(sim->receivedWords(), words);
    QCOMPARE(recorded(lost), 1);
}

// A planned end (the panel's restart or power-off, through FLushAll) after
// a permit: the board has the clamp cut when the call returns. Should the
// restart not come, the mould counts as unchecked: the hold is said on the
// panel and the mould is checked before the clamp goes again.
void TestBoardSilence::plannedEndCutsTheClamp()
{
    MoJuWizard* w = permitted();
    QVERIFY(w);
    QCOMPARE(sim->line("clear 0").left(2), QStringLiteral("ok"));
    QVERIFY(IoBoardSim::inputRead(0, false));
    sim->line("reset");
    w->FLushAll();
    QCOMPARE(sim->boardOut(), 0xF1);
    QCOMPARE(sim->receivedWords(), QStringLiteral("f1"));

    QTRY_VERIFY_WITH_TIMEOUT(!shown(w, QStringLiteral("重新启动或关机前已切断合模")).isEmpty(), kWaitMs);
    const int cycles = gAllCycleNum[0].load();
    QCOMPARE(sim->line("set 0").left(2), QStringLiteral("ok"));
    QTRY_COMPARE_WITH_TIMEOUT(gAllCycleNum[0].load(), cycles + 1, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(sim->boardOut(), 0xF0, kWaitMs);
    // The hold's notice goes with the tick that published the permit.
    QTRY_VERIFY_WITH_TIMEOUT(shown(w, QStringLiteral("尚未")).isEmpty(), kWaitMs);
}

// The whole program stops (SIGSTOP, as a stalled machine or a debugger
// gives it) for longer than a silent board's bound, after a permit with the
// mould open; meanwhile the machine closes the mould and opens it again with
// the part in, of which the program sees nothing (input 0 is up before and
// after). At the continue the clamp is cut at once, and the mould is checked
// on pictures taken after it: the alarm, not the permit handed back.
void TestBoardSilence::programStopEndsInACheck()
{
    MoJuWizard* w = permitted();
    QVERIFY(w);
    for (int c = 0; c < 2; ++c)
        f->setNG(c, 1, true);
    sim->line("reset");
    const int losses = gpControlIO->boardLosses();
    const QString pid = QString::number(QCoreApplication::applicationPid());
    QVERIFY(QProcess::startDetached(
        QStringLiteral("sh"),
        {QStringLiteral("-c"), QStringLiteral("kill -STOP %1; sleep 0.6; kill -CONT %1").arg(pid)}));
    QTRY_VERIFY_WITH_TIMEOUT(gpControlIO->boardLosses() > losses, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(w->alarmState, 2, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(sim->boardOut() & ~0x8, 0xF5, kWaitMs);
    QCOMPARE(sim->receivedWords(), QStringLiteral("f1 f5"));
}

QTEST_MAIN(TestBoardSilence)
#include "tst_boardsilence.moc"

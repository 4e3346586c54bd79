// One part is one cycle with one verdict, on the whole window across a
// kill: the start's check of a mould that stands open checks a part already
// counted (or one the last run never saw finish) and counts nothing, nor
// does any release of its NG; a cycle in flight at the kill is counted
// once, with its verdict, when it ends after the start.
#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include "cyclescript.h"
#include "cyclewindow.h"
#include "monitor/savefailimagethread.h"
#include "monitor/standingstate.h"

class TestCycleCounts : public QObject, public CycleScriptTest
{
    Q_OBJECT
private slots:
    void initTestCase() { CycleWindow::initProgram(); }
    void init() { setUpScript(); }
    void cleanup() { tearDownScript(); }

    void onePartOneCount_data();
    void onePartOneCount();
    void selfClearOverTheStartsHoldRunsOnce_data();
    void selfClearOverTheStartsHoldRunsOnce();
    void killMidSequenceKeepsItsSteps_data();
    void killMidSequenceKeepsItsSteps();

private:
    // The remarks of the operation log's rows, in order.
    static QStringList recordRows();
};

QStringList TestCycleCounts::recordRows()
{
    QStringList rows;
    QSqlQuery q(QSqlDatabase::database(QStringLiteral("dbRecord")));
    q.exec(QStringLiteral("select remarks from RECORD order by rowid"));
    while (q.next())
        rows << q.value(0).toString();
    return rows;
}

void TestCycleCounts::onePartOneCount_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("words");
    QTest::addColumn<bool>("planned"); // the stop before a restart a planned end, not a kill

    // The mould checked OK and counted, the program killed (or ended as
    // planned) with the mould still open: the start's check passes and
    // counts nothing, the quota (two parts) is reached by the next part,
    // not by the start.
    for (const bool planned : {false, true}) {
        const QString end = planned ? QStringLiteral(", planned end") : QString();
        QTest::addRow("standard, restart with the mould open after an OK%s", qPrintable(end))
            << "sysFun=0 isUse0=0 productAlarmCount=2"
            << "i1 N10 S1 t t o0 N10 i0 i1 w5 N20"
            << "-" << planned;
        QTest::addRow("standard with the product check, restart with the mould open after an OK%s", qPrintable(end))
            << "sysFun=0 isUse0=1 productAlarmCount=2"
            << "i1 N10 S1 t t o0 N10 i0 i1 w5 N20"
            << "-" << planned;
        QTest::addRow("two-colour, restart with the mould open after an OK%s", qPrintable(end))
            << "sysFun=1 isLeftR=0 isUse0=0 productAlarmCount=2"
            << "i1 i5 N10 S5 t t o0 N10 i4 i0 i1 i5 w5 N20"
            << "-" << planned;
        // The side's signal given again after the start runs the hold's
        // check of the mould counted before the kill: it counts none.
        QTest::addRow("two-colour, restart with the mould open after an OK, its side signalled again%s",
                      qPrintable(end))
            << "sysFun=1 isLeftR=0 isUse0=0 productAlarmCount=2"
            << "i1 i5 N10 S1 t t o1 i5 t t o0 N10 i0 i1 i5 w5 N20"
            << "-" << planned;
        QTest::addRow("turntable, restart at the right end after an OK%s", qPrintable(end))
            << "sysFun=2 isLeftR=2 isUse0=0 productAlarmCount=2"
            << "i8 N10 S8 t t o0 N10 i0 i8 w5 N20"
            << "-" << planned;
        // Multi-detection runs no check at the start: the clamp stays held
        // for the machine's next step.
        QTest::addRow("multi-detection, restart with the mould open after an OK%s", qPrintable(end))
            << "sysFun=3 detectNum=2 productAlarmCount=2"
            << "i1 w0 N10 S1 t t o1 N10 i0 i1 w5 N20"
            << "-" << planned;
    }

    // The quota reached (one part), the program killed while its box
    // stands with the mould open and the part failing: once the box is
    // confirmed, the start's check fails; no release of it counts a part
    // or steps the quota (the self-clear, a re-check that passes, Don't
    // Detect), and the self-clear does not run the check again.
    const QString quota = QStringLiteral("sysFun=0 isUse0=0 productAlarmCount=1 isNGAlarmPulse1=1 pulse3=10");
    const QString boxOverKill = QStringLiteral("i1 w5 N10 ng1 S1 c t a2 ");
    QTest::newRow("quota box over the kill, start's check NG, self-clear")
        << quota << boxOverKill + "fc t t fc t t N10 o1 ok1 i0 i1 w5 N20"
        << "-" << false;
    QTest::newRow("quota box over the kill, start's check NG, re-check")
        << quota << boxOverKill + "ok1 r t t N10 o0 i0 i1 w5 N20"
        << "-" << false;
    QTest::newRow("quota box over the kill, start's check NG, Don't Detect")
        << quota << boxOverKill + "D t t N10 o0 ok1 i0 i1 w5 N20"
        << "-" << false;

    // A product NG alarm standing at the kill: released after the start,
    // the cycle's mould check closes it, counted failed once.
    QTest::newRow("standard, product NG standing over the kill, counted failed")
        << "sysFun=0 isUse0=1"
        << "ng0 i1 a2 N00 S1 a2 ok0 r a0 t E w0 N11"
        << "-" << false;
    // The same of a multi-detection step: the steps after the kill finish
    // the cycle, counted failed once.
    QTest::newRow("multi-detection, a step's NG standing over the kill, counted failed")
        << "sysFun=3 detectNum=3 isOrderdetect=1 CurOutDetectNo[0]=0 CurOutDetectNo[1]=1 CurOutDetectNo[2]=2 "
           "CurDetectTrigin[0]=0 CurDetectTrigin[1]=1 CurDetectTrigin[2]=2"
        << "ng0 i1 a2 N00 S1 a2 ok0 r a0 i0 i4 i0 i8 w0 N11"
        << "-" << false;
}

void TestCycleCounts::onePartOneCount()
{
    QFETCH(bool, planned);
    if (planned)
        script->beforeRestart = [](MoJuWizard& w) { w.FLushAll(); };
    script->run(1);
}

// The quota of three reached, the program killed with the part left in the
// mould: the box confirmed, the start's check fails. Ten minutes of the
// cycle's time then pass with the self-clearing alarm on: it ends the
// alarm once, not the hold; the check does not run again on the same part,
// so the counts stand, the self-clear is recorded once as what it is (not
// as the operator's "do not detect"), and the held NG images are written
// once.
void TestCycleCounts::selfClearOverTheStartsHoldRunsOnce_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("words");

    const QString quota = QStringLiteral(" productAlarmCount=3 isNGAlarmPulse1=1 pulse3=10");
    QTest::newRow("standard") << "sysFun=0 isUse0=0" + quota << "i1 N10 i0 i1 N20 i0 i1 w5 N30 ng1 S1 c t a2"
                              << "-";
    QTest::newRow("two-colour") << "sysFun=1 isLeftR=0 isUse0=0" + quota
                                << "i1 i5 N10 i4 i0 i1 i5 N20 i4 i0 i1 i5 w5 N30 ng1 ng3 S5 c t a2"
                                << "-";
    QTest::newRow("turntable") << "sysFun=2 isLeftR=2 isUse0=0" + quota
                               << "i8 N10 i0 i8 N20 i0 i8 w5 N30 ng1 ng3 S8 c t a2"
                               << "-";
}

void TestCycleCounts::selfClearOverTheStartsHoldRunsOnce()
{
    f->para->numPicNG = 5;
    script->run(1);
    if (QTest::currentTestFailed())
        return;
    MoJuWizard& w = *f->win;
    const QStringList before = recordRows();

    // Ten minutes, a tick each tenth of a second, the inputs as they stand.
    qint64 now = w.cycleNow();
    w.cycleClock = [&now] { return now; };
    for (int n = 0; n < 6000; ++n) {
        now += 100;
        w.Run();
        if (n % 100 == 0)
            QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();

    QVERIFY(w.alarmState != 2);
    QCOMPARE(f->outs() & 0x1, 0x1); // the start's hold stands
    QCOMPARE(gAllCycleNum[0].load(), 3);
    QCOMPARE(gFailCycleNum[0].load(), 0);
    QCOMPARE(w.productOKCount, 0); // from the confirm on, no part
    QCOMPARE(w.productAlarm, 0);
    QVERIFY(gpProductAlarmWarnBox->isHidden());

    const QStringList rows = recordRows().mid(before.size());
    const QString selfClear = QStringLiteral("报警自动解除：启动后的模具检测没有通过");
    QVERIFY2(rows.filter(selfClear).size() == 1, qPrintable(rows.join(QStringLiteral(" | "))));
    QVERIFY2(!rows.contains(gaLanStr[Cycle::RecordDontDetect][gLan]), qPrintable(rows.join(QStringLiteral(" | "))));

    // The NG of the start's check saved once, no held copy left behind.
    const auto savedNG = [this] {
        int n = 0;
        for (int d = 1; d <= 8; ++d)
            n += QDir(f->inst->path(QStringLiteral("alarmimage/camera1/detect%1/NG").arg(d)))
                     .entryList({QStringLiteral("*.jpg")}, QDir::Files)
                     .size();
        return n;
    };
    QTRY_COMPARE_WITH_TIMEOUT(savedNG(), 1, kWaitMs);
    int written = 0;
    for (int d = 0; d < 8; ++d)
        written += w.saveFailThread->writtenNG(0, d);
    QCOMPARE(written, 1);
    const QDir held(heldImageFolder(QDir::currentPath()));
    QTRY_VERIFY2_WITH_TIMEOUT(held.entryList(QDir::Files).isEmpty(), qPrintable(held.entryList(QDir::Files).join(' ')),
                              kWaitMs);
}

// Multi-detection over five steps, killed once three were evaluated, the
// machine's next step standing at the start: the sequence finishes after
// the start, each step counted once (those before the kill kept) and the
// cycle once with its verdict.
void TestCycleCounts::killMidSequenceKeepsItsSteps_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("words");
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("failedSteps");

    QString fiveSteps = QStringLiteral("sysFun=3 detectNum=5 isOrderdetect=1");
    for (int n = 0; n < 5; ++n)
        fiveSteps += QStringLiteral(" CurOutDetectNo[%1]=%1 CurDetectTrigin[%1]=%1").arg(n);
    QTest::newRow("every step OK") << fiveSteps << "i1 i0 i4 i0 i8 N00 S8 i0 i10 i0 i20 w0 N10"
                                   << "-" << 5 << 0;
    // The second step failed, then passed its re-check, before the kill:
    // counted failed once.
    QTest::newRow("a step NG before the kill, re-checked OK")
        << fiveSteps << "i1 ng1 i0 i4 a2 ok1 r a0 i0 i8 N00 S8 i0 i10 i0 i20 w0 N11"
        << "-" << 5 << 1;
}

void TestCycleCounts::killMidSequenceKeepsItsSteps()
{
    QFETCH(int, steps);
    QFETCH(int, failedSteps);
    script->run(1);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(gAllNum[0].load(), steps);
    QCOMPARE(gFailNum[0].load(), failedSteps);
}

QTEST_MAIN(TestCycleCounts)
#include "tst_cyclecounts.moc"

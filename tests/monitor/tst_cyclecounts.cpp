// One part is one cycle with one verdict, on the whole window across a
// kill: the start's check of a mould that stands open checks a part already
// counted (or one the last run never saw finish) and counts nothing, nor
// does any release of its NG; a cycle in flight at the kill is counted
// once, with its verdict, when it ends after the start.
#include <QtTest>

#include "cyclescript.h"
#include "cyclewindow.h"

class TestCycleCounts : public QObject, public CycleScriptTest
{
    Q_OBJECT
private slots:
    void initTestCase() { CycleWindow::initProgram(); }
    void init() { setUpScript(); }
    void cleanup() { tearDownScript(); }

    void onePartOneCount_data();
    void onePartOneCount();
};

void TestCycleCounts::onePartOneCount_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("words");

    // The mould checked OK and counted, the program killed with the mould
    // still open: the start's check passes and counts nothing, the quota
    // (two parts) is reached by the next part, not by the start.
    QTest::newRow("standard, restart with the mould open after an OK") << "sysFun=0 isUse0=0 productAlarmCount=2"
                                                                       << "i1 N10 S1 t t o0 N10 i0 i1 w5 N20"
                                                                       << "-";
    QTest::newRow("standard with the product check, restart with the mould open after an OK")
        << "sysFun=0 isUse0=1 productAlarmCount=2"
        << "i1 N10 S1 t t o0 N10 i0 i1 w5 N20"
        << "-";
    QTest::newRow("two-colour, restart with the mould open after an OK")
        << "sysFun=1 isLeftR=0 isUse0=0 productAlarmCount=2"
        << "i1 i5 N10 S5 t t o0 N10 i4 i0 i1 i5 w5 N20"
        << "-";
    QTest::newRow("turntable, restart at the right end after an OK")
        << "sysFun=2 isLeftR=2 isUse0=0 productAlarmCount=2"
        << "i8 N10 S8 t t o0 N10 i0 i8 w5 N20"
        << "-";
    // Multi-detection runs no check at the start: the clamp stays held
    // for the machine's next step.
    QTest::newRow("multi-detection, restart with the mould open after an OK")
        << "sysFun=3 detectNum=2 productAlarmCount=2"
        << "i1 w0 N10 S1 t t o1 N10 i0 i1 w5 N20"
        << "-";

    // The quota reached (one part), the program killed while its box
    // stands with the mould open and the part failing: once the box is
    // confirmed, the start's check fails; no release of it counts a part
    // or steps the quota (the self-clear, a re-check that passes, Don't
    // Detect), and the self-clear does not run the check again.
    const QString quota = QStringLiteral("sysFun=0 isUse0=0 productAlarmCount=1 isNGAlarmPulse1=1 pulse3=10");
    const QString boxOverKill = QStringLiteral("i1 w5 N10 ng1 S1 c t a2 ");
    QTest::newRow("quota box over the kill, start's check NG, self-clear")
        << quota << boxOverKill + "fc t t fc t t N10 o1 ok1 i0 i1 w5 N20"
        << "-";
    QTest::newRow("quota box over the kill, start's check NG, re-check")
        << quota << boxOverKill + "ok1 r t t N10 o0 i0 i1 w5 N20"
        << "-";
    QTest::newRow("quota box over the kill, start's check NG, Don't Detect")
        << quota << boxOverKill + "D t t N10 o0 ok1 i0 i1 w5 N20"
        << "-";

    // A product NG alarm standing at the kill: released after the start,
    // the cycle's mould check closes it, counted failed once.
    QTest::newRow("standard, product NG standing over the kill, counted failed")
        << "sysFun=0 isUse0=1"
        << "ng0 i1 a2 N00 S1 a2 ok0 r a0 t E w0 N11"
        << "-";
    // The same of a multi-detection step: the steps after the kill finish
    // the cycle, counted failed once.
    QTest::newRow("multi-detection, a step's NG standing over the kill, counted failed")
        << "sysFun=3 detectNum=3 isOrderdetect=1 CurOutDetectNo[0]=0 CurOutDetectNo[1]=1 CurOutDetectNo[2]=2 "
           "CurDetectTrigin[0]=0 CurDetectTrigin[1]=1 CurDetectTrigin[2]=2"
        << "ng0 i1 a2 N00 S1 a2 ok0 r a0 i0 i4 i0 i8 w0 N11"
        << "-";
}

void TestCycleCounts::onePartOneCount()
{
    script->run(1);
}

QTEST_MAIN(TestCycleCounts)
#include "tst_cyclecounts.moc"

// The running detection configuration recomputed when the settings are
// confirmed, per working mode.
#include <QtTest>

#include "core/ioname.h"
#include "core/main.h"
#include "core/maininit.h"
#include "core/wizardpara.h"
#include "settings/runningconfig.h"
#include "testinstall.h"

// Checks computeRunningConfig(), which returns a RunningConfig and also rewrites the step arrays
// of the WizardPara passed to it, so the tests look at both. sysFun selects the branch: 0 in
// standardMode, 1 and 2 in twoHalves, 3 in multiDetect. Several tests call it again on the same
// WizardPara to see that values from the earlier call are replaced. multiDetectNames covers the
// separate list of signal names.
class TestRunningConfig : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { main_init(); }
    void twoHalves_data();
    void twoHalves();
    void standardMode();
    void multiDetect();
    void multiDetectNames();

private:
    // Constructed with the test object, hence before initTestCase() calls main_init().
    TestInstall mInstall;
};

void TestRunningConfig::twoHalves_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("leftR");
    QTest::addColumn<int>("halfAuto");
    QTest::addColumn<QVector<int>>("enable"); // with isUse0 set
    QTest::addColumn<int>("side");
    QTest::addColumn<int>("trig0");
    QTest::addColumn<int>("trig1");

    // isLeftR 0 enables steps 0 and 1 with side 1, 1 enables steps 2 and 3 with side 0, and 2 or 3
    // enables all four with side -1. In mode 2 isHalfAuto changes only the second trigger: "2
    // second" gives 3 and 3, "2 second semi" 3 and 2.
    QTest::newRow("1 first") << 1 << 0 << 0 << QVector<int>{1, 1, 0, 0} << 1 << 0 << 2;
    QTest::newRow("1 second") << 1 << 1 << 0 << QVector<int>{0, 0, 1, 1} << 0 << 0 << 3;
    QTest::newRow("1 both") << 1 << 2 << 1 << QVector<int>{1, 1, 1, 1} << -1 << 0 << 255;
    QTest::newRow("2 first") << 2 << 0 << 0 << QVector<int>{1, 1, 0, 0} << 1 << 0 << 0;
    QTest::newRow("2 first semi") << 2 << 0 << 1 << QVector<int>{1, 1, 0, 0} << 1 << 0 << 2;
    QTest::newRow("2 second") << 2 << 1 << 0 << QVector<int>{0, 0, 1, 1} << 0 << 3 << 3;
    QTest::newRow("2 second semi") << 2 << 1 << 1 << QVector<int>{0, 0, 1, 1} << 0 << 3 << 2;
    QTest::newRow("2 both semi") << 2 << 2 << 1 << QVector<int>{1, 1, 1, 1} << -1 << 255 << 2;
    QTest::newRow("2 both") << 2 << 3 << 0 << QVector<int>{1, 1, 1, 1} << -1 << 255 << 255;
}

void TestRunningConfig::twoHalves()
{
    QFETCH(int, mode);
    QFETCH(int, leftR);
    QFETCH(int, halfAuto);
    QFETCH(QVector<int>, enable);
    QFETCH(int, side);
    QFETCH(int, trig0);
    QFETCH(int, trig1);
    WizardPara p;
    p.sysFun = mode;
    p.isLeftR = leftR;
    p.isHalfAuto = halfAuto;
    p.isUse0 = 1;
    RunningConfig r = computeRunningConfig(p, 4);
    QCOMPARE(r.runDetectNum, 4);
    // -1 means that no new detection count is set; only mode 3 gives one here.
    QCOMPARE(r.newDNum, -1);
    QCOMPARE(r.leftSide, side);
    QCOMPARE(QVector<int>(p.detectEnable, p.detectEnable + 4), enable);
    QCOMPARE(p.detectTrigin[0], trig0);
    QCOMPARE(p.detectTrigin[1], trig1);

    // Without product detection its steps are off.
    p.isUse0 = 0;
    // Works on the p of the first call, so steps enabled there have to be cleared, not merely left
    // alone.
    computeRunningConfig(p, 4);
    for (int i : {0, 2})
        QCOMPARE(p.detectEnable[i], 0);
}

void TestRunningConfig::standardMode()
{
    WizardPara p;
    p.sysFun = 0;
    p.isUse0 = 1;
    p.isHalfAuto = 1;
    p.detectEnable[2] = 1; // untouched in mode 0
    RunningConfig r = computeRunningConfig(p, 2);
    QCOMPARE(r.newDNum, -1);
    QCOMPARE(r.leftSide, -1);
    QCOMPARE(p.detectEnable[0], 1);
    QCOMPARE(p.detectEnable[1], 1);
    QCOMPARE(p.detectEnable[2], 1);
    QCOMPARE(p.detectTrigin[1], 2);
    for (int i = 4; i < 8; ++i)
        QCOMPARE(p.trigOut[i], 1);
    // Both switches flip on the same p: detectTrigin[1] has to go from 2 back to 0, and trigOut 4
    // to 7 from 1 to 0.
    p.isNG0Pulse = 1;
    p.isHalfAuto = 0;
    computeRunningConfig(p, 2);
    QCOMPARE(p.detectTrigin[1], 0);
    for (int i = 4; i < 8; ++i)
        QCOMPARE(p.trigOut[i], 0);
}

void TestRunningConfig::multiDetect()
{
    WizardPara p;
    p.sysFun = 3;
    p.detectNum = 4;
    // Entry i names the row of CurDetectTrigin that step i uses. Steps 4 to 7 name the valid row
    // 1, yet must end up off because detectNum is 4.
    const int rows[8] = {2, -1, 0, 9, 1, 1, 1, 1};
    std::copy(rows, rows + 8, p.CurOutDetectNo);
    p.CurDetectTrigin[0] = 1;
    p.CurDetectTrigin[2] = 5;
    // Everything starts enabled, so each 0 expected below must have been written by the call.
    for (int i = 0; i < 8; ++i)
        p.detectEnable[i] = 1;

    RunningConfig r = computeRunningConfig(p, 2);
    QVERIFY(r.detectNumChanged);
    QCOMPARE(r.newDNum, 4);
    QCOMPARE(r.runDetectNum, 4);
    QCOMPARE(p.ioDetectNum, 4);
    // Step 0 uses row 2 (trigger 5), step 2 row 0 (trigger 1); an unused
    // row and a row outside the table switch the step off.
    QCOMPARE(p.detectEnable[0], 1);
    QCOMPARE(p.detectTrigin[0], TriginNo[5] - 1);
    QCOMPARE(p.detectOutNo[0], 2);
    QCOMPARE(p.detectEnable[1], 0);
    QCOMPARE(p.detectTrigin[1], -1);
    QCOMPARE(p.detectTrigin[2], TriginNo[1] - 1);
    QCOMPARE(p.detectEnable[3], 0);
    QCOMPARE(p.detectOutNo[3], -1);
    for (int i = 4; i < 8; ++i) {
        QCOMPARE(p.detectEnable[i], 0);
        QCOMPARE(p.detectTrigin[i], -1);
    }
    // The count passed in now equals detectNum, so no change is reported; the first call passed 2
    // against 4.
    QVERIFY(!computeRunningConfig(p, 4).detectNumChanged);
}

void TestRunningConfig::multiDetectNames()
{
    WizardPara p;
    for (int k = 0; k < 8; ++k) {
        p.InputName[k] = k;
        // Output values are one ahead of their index, so a name looked up by index instead of by
        // value would show.
        p.OutputName[k] = k + 1;
    }
    p.InputName[7] = 99; // outside the table: an empty name
    // Nine input places, then nine output places: eight signals each plus one fixed text, at 1 and
    // at 11. Signals after a fixed text sit one place later, so input 7 lands at 8 and output
    // entry 2, holding 3, at 12.
    QString names[18];
    multiDetectIONames(p, 1, names);
    QCOMPARE(names[0], inputSignalName(0, 1));
    QCOMPARE(names[1], gaLanStr[302][1]);
    QCOMPARE(names[2], inputSignalName(1, 1));
    QCOMPARE(names[8], QString());
    QCOMPARE(names[9], outputSignalName(1, 1));
    QCOMPARE(names[10], outputSignalName(2, 1));
    QCOMPARE(names[11], gaLanStr[307][1]);
    QCOMPARE(names[12], outputSignalName(3, 1));
    QCOMPARE(names[17], outputSignalName(8, 1));
}

QTEST_MAIN(TestRunningConfig)
#include "tst_runningconfig.moc"

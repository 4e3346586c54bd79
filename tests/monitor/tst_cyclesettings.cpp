// Settings confirmed on the panel while detection runs, on the whole
// window: the cycle in flight ends on the settings it opened with (its
// side, half-auto, options and steps), the next cycle runs on the new ones.
// Delays run out by hand (E).
#include <QtTest>

#include "cyclescript.h"
#include "cyclewindow.h"

class TestCycleSettings : public QObject, public CycleScriptTest
{
    Q_OBJECT
private slots:
    void initTestCase() { CycleWindow::initProgram(); }
    void init() { setUpScript(); }
    void cleanup() { tearDownScript(); }

    void cycleEndsOnItsOwnSettings_data();
    void cycleEndsOnItsOwnSettings();
};

void TestCycleSettings::cycleEndsOnItsOwnSettings_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("words");

    // The side changed while the left mould's check counts its delay: the
    // check judges the left mould (detection 1 fails, detection 3 passes).
    QTest::newRow("two-colour, side 0 to 1 in the mould delay, left NG")
        << "sysFun=1 isLeftR=0 isUse0=0 trigInDelay[1]=30"
        << "ng1 i1 i5 y1 s:isLeftR=1 E a2 d1 N11"
        << "-";
    QTest::newRow("two-colour, side 0 to 1 in the mould delay, left OK")
        << "sysFun=1 isLeftR=0 isUse0=0 trigInDelay[1]=30"
        << "ng3 i1 i5 y1 s:isLeftR=1 E w0 N10"
        << "-";
    QTest::newRow("two-colour, side 2 to 0 in the right mould delay") << "sysFun=1 isLeftR=2 isUse0=0 trigInDelay[1]=30"
                                                                      << "ng3 i1 i9 y1 s:isLeftR=0 E a2 d3 N11"
                                                                      << "-";
    QTest::newRow("turntable, side 2 to 1 in the left mould delay") << "sysFun=2 isLeftR=2 isUse0=0 trigInDelay[1]=30"
                                                                    << "ng1 i1 y1 s:isLeftR=1 E a2 d1 N11"
                                                                    << "-";

    // Half-auto switched off while the mould check waits for the ejector's
    // end (the start key): that key still runs it; the next cycle runs both
    // checks on input 0.
    QTest::newRow("standard, half-auto off while the mould check waits")
        << "sysFun=0 isUse0=1 isHalfAuto=1"
        << "i1 o1 s:isHalfAuto=0 i5 w0 N10 i4 i0 i1 w0 N20"
        << "-";
    QTest::newRow("turntable, half-auto off while the mould check waits")
        << "sysFun=2 isLeftR=0 isUse0=1 isHalfAuto=1"
        << "i1 o1 s:isHalfAuto=0 i5 w0 N10 i4 i0 i1 w0 N20"
        << "-";

    // isNG0NoCut switched on while the product check's delay counts: the
    // cycle ends as it began (both permits back), the next one cuts only
    // the clamp.
    QTest::newRow("standard, isNG0NoCut on in the product delay") << "sysFun=0 isUse0=1 trigInDelay[0]=20"
                                                                  << "i1 y0 s:isNG0NoCut=1 E w0 N10 i0 i1 E w0 N20"
                                                                  << "3 1 0 1 0";

    // Multi-detection in fixed order: two steps to three inside a cycle;
    // the cycle ends on two, the next one begins at step 0.
    QTest::newRow("multi-detection, two steps to three in a step's delay")
        << "sysFun=3 detectNum=2 isOrderdetect=1 trigInDelay[1]=30"
        << "i1 t y1 s:detectNum=3 E w0 N10 i0 ng0 i1 a2 d0 N10"
        << "-";
    // Three to two, each step on its own output (1, 3, the last on 0): no
    // output of the removed step stays cut.
    QTest::newRow("multi-detection, three steps to two in a step's delay")
        << "sysFun=3 detectNum=3 isOrderdetect=1 trigInDelay[1]=30 CurOutDetectNo[0]=0 CurOutDetectNo[1]=1 "
           "CurOutDetectNo[2]=2"
        << "i1 t y1 s:detectNum=2 E t t w0 N10 i0 i1 t t w0 N20 o0"
        << "-";
}

void TestCycleSettings::cycleEndsOnItsOwnSettings()
{
    script->run(1);
}

QTEST_MAIN(TestCycleSettings)
#include "tst_cyclesettings.moc"

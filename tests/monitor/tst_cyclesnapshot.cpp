// A manual snapshot, or a second check of the same cycle, meeting the
// machine's cycle on the whole window: a snapshot is a check of its own
// (the cycle's kind, side, due checks, delays and counts stay as they
// were, its release gives the cycle back where it stood), a cycle closes
// and is counted only once every check it opened ran, whatever the order
// of their delays, and each multi-detection step's pulse cuts its own
// output again. Delays run out by hand (E, u<d>:<n>), pulses where the
// script says, so the order is the script's.
#include <QtTest>

#include "cyclescript.h"
#include "cyclewindow.h"

class TestCycleSnapshot : public QObject, public CycleScriptTest
{
    Q_OBJECT
private slots:
    void initTestCase() { CycleWindow::initProgram(); }
    void init() { setUpScript(); }
    void cleanup() { tearDownScript(); }

    void snapshotAndTheCycle_data();
    void snapshotAndTheCycle();
};

void TestCycleSnapshot::snapshotAndTheCycle_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("words");

    // A failed snapshot of a pulse kind leaves no kind behind: the next
    // machine cycle is judged on its own side's detection and counted.
    // Turntable, both sides: a right OK cycle, a failed snapshot of the
    // left mould, then a right cycle whose mould fails: its NG cuts the
    // transfer, counted failed.
    QTest::newRow("turntable, isNG1Pulse, failed snapshot, next right cycle")
        << "sysFun=2 isLeftR=2 isUse0=0 isNG1Pulse=1 pulse1=600"
        << "i8 d3 o0 N10 i0 ng1 m1 t fC ok1 ng3 i8 d3 w5 N21"
        << "-";
    QTest::newRow("turntable, isNG1OK2, failed snapshot, next right cycle")
        << "sysFun=2 isLeftR=2 isUse0=0 isNG1OK2=1 pulse1=600"
        << "i8 d3 N10 i0 ng1 m1 t fC ok1 ng3 i8 d3 N21"
        << "-";
    // Standard machine: the next mould NG after a failed snapshot is counted.
    QTest::newRow("standard, isNG1Pulse, failed snapshot, next mould NG") << "sysFun=0 isUse0=0 isNG1Pulse=1 pulse1=600"
                                                                          << "i1 N10 i0 ng1 m1 t fC i1 w5 N21"
                                                                          << "-";
    // The product check's NG pulse: the next machine cycle's product check
    // is counted (its NG fails the cycle).
    QTest::newRow("standard, isNG0Pulse, failed product snapshot, next cycle")
        << "sysFun=0 isUse0=1 isNG0Pulse=1 pulse0=600"
        << "ng0 m0 t fN i1 E N11"
        << "-";

    // Modes 0 to 2: a snapshot of the mould while the product check's delay
    // counts takes nothing of the cycle: the clamp stays cut until the
    // cycle's own mould check passed, the product NG alarm released, the
    // cycle counted failed once.
    const QString halfAuto = QStringLiteral("sysFun=0 isUse0=1 isHalfAuto=1 trigInDelay[0]=20 trigInDelay[1]=5");
    QTest::newRow("standard half-auto, mould snapshot in the product delay, re-check")
        << halfAuto << "ng0 i1 o3 m1 t o3 E a2 ok0 r a1 o1 i5 E o0 N11"
        << "-";
    QTest::newRow("standard half-auto, mould snapshot in the product delay, Don't Detect")
        << halfAuto << "ng0 i1 o3 m1 t o3 E a2 D a1 o1 i5 E o0 N11"
        << "-";
    QTest::newRow("standard half-auto, mould snapshot in the product delay, door")
        << halfAuto + " isAllSafeDoor=1"
        << "ng0 i1 o3 m1 t o3 E a2 ok0 i3 a1 o1 i1 i5 E o0 N11"
        << "-";
    QTest::newRow("standard half-auto, isNG0NoCut, mould snapshot in the product delay")
        << halfAuto + " isNG0NoCut=1"
        << "ng0 i1 o1 m1 t o1 E a2 ok0 r a1 o1 i5 E o0 N11"
        << "-";
    // After the product OK, before the ejector's end: the machine's own
    // mould check still runs, and counts the cycle.
    QTest::newRow("standard half-auto, mould snapshot between the checks")
        << halfAuto << "i1 E o1 m1 t o1 ng1 i5 E a2 N11"
        << "-";
    QTest::newRow("two-colour, mould snapshot in the product delay")
        << "sysFun=1 isLeftR=0 isUse0=1 trigInDelay[0]=20 trigInDelay[1]=5"
        << "ng0 i1 o3 m1 t o3 E a2 ok0 r a1 o1 i0 i4 E o0 N11"
        << "-";
    QTest::newRow("turntable half-auto, mould snapshot in the product delay")
        << "sysFun=2 isLeftR=0 isUse0=1 isHalfAuto=1 trigInDelay[0]=20 trigInDelay[1]=5"
        << "ng0 i1 o3 m1 t o3 E a2 ok0 r a1 o1 i0 i4 E o0 N11"
        << "-";
    // The other way: a failed product snapshot while the mould's delay
    // counts; its release lets that delay run out and the mould check
    // close the cycle.
    QTest::newRow("standard half-auto, failed product snapshot in the mould delay")
        << "sysFun=0 isUse0=1 isHalfAuto=1 trigInDelay[0]=5 trigInDelay[1]=20"
        << "i1 E o1 i5 y1 ng0 m0 t a2 ok0 r a1 o1 y1 E o0 N10"
        << "-";

    // Turntable without half-auto, one edge starting both checks, the
    // product's delay the longer: the mould check passing first does not
    // close the cycle; the product NG is counted, and its release permits.
    const QString longer =
        QStringLiteral("sysFun=2 isLeftR=0 isUse0=1 isHalfAuto=0 trigInDelay[0]=20 trigInDelay[1]=5");
    QTest::newRow("turntable, product delay longer, mould OK then product NG")
        << longer << "ng0 i1 o3 u1:5 N00 u0:20 a2 N00 ok0 r a1 E w0 N11"
        << "-";
    // The mould NG first: its alarm does not stop the product's delay for
    // good; after the release the product check runs and closes the cycle.
    QTest::newRow("turntable, product delay longer, mould NG then product OK")
        << longer << "ng1 i1 o3 u1:5 a2 ok1 r a1 E w0 N11"
        << "-";

    // Multi-detection, "Self delay" and "All delay" with pulse1: two steps
    // passing within one pulse each cut their own output again.
    const QString fourSteps =
        QStringLiteral("sysFun=3 detectNum=4 isOrderdetect=1 pulse1=5 CurOutDetectNo[0]=0 CurOutDetectNo[1]=1 "
                       "CurOutDetectNo[2]=2 CurOutDetectNo[3]=3 CurDetectTrigin[0]=0 CurDetectTrigin[1]=0 "
                       "CurDetectTrigin[2]=1 CurDetectTrigin[3]=1 ");
    QTest::newRow("multi-detection, self delay, two steps within the pulse")
        << fourSteps + "CutOutputMode[0]=3 CutOutputMode[1]=3 CutOutputMode[2]=3 CutOutputMode[3]=3"
        << "i1 t i0 i4 t p o1b"
        << "-";
    QTest::newRow("multi-detection, all delay, two steps within the pulse")
        << fourSteps + "CutOutputMode[0]=4 CutOutputMode[1]=4 CutOutputMode[2]=4 CutOutputMode[3]=4"
        << "i1 t i0 i4 t p o1b"
        << "-";
}

void TestCycleSnapshot::snapshotAndTheCycle()
{
    script->run(1);
}

QTEST_MAIN(TestCycleSnapshot)
#include "tst_cyclesnapshot.moc"

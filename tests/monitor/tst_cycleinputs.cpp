// The trigger inputs of the moulding cycle through the IO board simulator,
// in every machine mode: with minInTime 5 (0.5 s) a level change shorter
// than that makes no edge, neither a dip of the mould-open input held high
// nor a spike on an idle one, while a level that stands counts; with
// minInTime 0 every change counts, also one that came and went while the
// GUI thread was busy. The input is input 0, which in each row's set-up
// runs a fixed number of detections (counted for camera 1).
#include <QtTest>

#include "cyclescript.h"
#include "restartfixture.h"
#include "monitor/counters.h"
#include "waits.h"

class TestCycleInputs : public QObject, public RestartFixture
{
    Q_OBJECT
private slots:
    void initTestCase() { CycleWindow::initProgram(); }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void shortLevelChangesMakeNoEdge_data() { modes(); }
    void shortLevelChangesMakeNoEdge();
    void everyChangeCountsWithoutMinInTime_data() { modes(); }
    void everyChangeCountsWithoutMinInTime();

private:
    static void modes();
    // The window of the row's mode over one camera, the IO thread polling
    // the simulator; false (with the failure recorded) when it did not start.
    bool startMode();
    // Input 0 set (true) or cleared and back, the GUI thread busy meanwhile:
    // the IO thread has read both levels before the tick runs again.
    bool flick(bool high);
    // Input 0 set or cleared, left standing for a second (ticks run).
    bool stand(bool high);
    // The detections run since the start are `edges` times the row's.
    bool detectionsOf(int edges);

    int base = 0;
};

void TestCycleInputs::modes()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("perEdge"); // detections an edge of input 0 runs
    QTest::newRow("standard") << "sysFun=0 isUse0=0" << 1;
    QTest::newRow("two-colour, product check") << "sysFun=1 isLeftR=0 isUse0=1" << 1;
    QTest::newRow("turntable, left") << "sysFun=2 isLeftR=0 isUse0=0" << 1;
    QTest::newRow("multi-detection") << "sysFun=3 detectNum=2" << 2;
}

bool TestCycleInputs::startMode()
{
    QFETCH(QString, setup);
    QString bad;
    [&] {
        QVERIFY2(CycleScript::applySetup(*f->para, setup, &bad), qPrintable(bad));
        QVERIFY(f->start(1));
        gpControlIO->InitIOThread();
    }();
    base = gAllNum[0].load();
    return !QTest::currentTestFailed();
}

bool TestCycleInputs::flick(bool high)
{
    [&] {
        QCOMPARE(sim->line(high ? "set 0" : "clear 0").left(2), QStringLiteral("ok"));
        QVERIFY(IoBoardSim::inputRead(0, high));
        QCOMPARE(sim->line(high ? "clear 0" : "set 0").left(2), QStringLiteral("ok"));
        QVERIFY(IoBoardSim::inputRead(0, !high));
    }();
    return !QTest::currentTestFailed();
}

bool TestCycleInputs::stand(bool high)
{
    [&] {
        QCOMPARE(sim->line(high ? "set 0" : "clear 0").left(2), QStringLiteral("ok"));
        QVERIFY(IoBoardSim::inputRead(0, high));
    }();
    QTest::qWait(1000);
    return !QTest::currentTestFailed();
}

bool TestCycleInputs::detectionsOf(int edges)
{
    QFETCH(int, perEdge);
    [&] { QTRY_COMPARE_WITH_TIMEOUT(gAllNum[0].load() - base, edges * perEdge, kWaitMs); }();
    return !QTest::currentTestFailed();
}

void TestCycleInputs::shortLevelChangesMakeNoEdge()
{
    f->para->minInTime = 5;
    QVERIFY(startMode());
    QVERIFY(stand(true)); // the mould opens and stays open
    QVERIFY(detectionsOf(1));
    QVERIFY(flick(false)); // a dip of the held input
    QTest::qWait(1000);
    QVERIFY(detectionsOf(1));
    QVERIFY(stand(false)); // the mould closes
    QVERIFY(flick(true));  // a spike on the idle input
    QTest::qWait(1000);
    QVERIFY(detectionsOf(1));
    QVERIFY(stand(true)); // the mould opens
    QVERIFY(detectionsOf(2));
}

void TestCycleInputs::everyChangeCountsWithoutMinInTime()
{
    f->para->minInTime = 0;
    QVERIFY(startMode());
    QVERIFY(stand(true));
    QVERIFY(detectionsOf(1));
    QVERIFY(flick(false)); // the mould closed and opened again while the GUI thread was busy
    QVERIFY(detectionsOf(2));
    QVERIFY(stand(false));
    QVERIFY(flick(true)); // a short trigger pulse while the GUI thread was busy
    QVERIFY(detectionsOf(3));
}

QTEST_MAIN(TestCycleInputs)
#include "tst_cycleinputs.moc"

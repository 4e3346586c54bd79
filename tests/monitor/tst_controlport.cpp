// ControlPort's output word and input edges, without a board: the port
// name leads nowhere in the test's sysroot.
#include <QtTest>

#include "core/main.h"
#include "core/wizardpara.h"
#include "monitor/controlport.h"
#include "platform/serialport.h"
#include "testinstall.h"

using Ops = QList<QPair<int, int>>;
Q_DECLARE_METATYPE(Ops)

namespace {

int pendingWord(ControlPort& port)
{
    int w = 0;
    for (int n = 0; n < 16; ++n)
        w |= port.IOState(1, n) << n;
    return w;
}

} // namespace

class TestControlPort : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void missingPortIsLogged();
    void setOut_data();
    void setOut();
    void shieldStillSwitchesAlarmOff();
    void flashPublishesChangesOnce();
    void inTrigger_data();
    void inTrigger();
    void inputUpAtTheFirstReadIsNoEdge();

private:
    QMutex mMutex;
    WizardPara* mPara = nullptr;
    TestInstall* mInst = nullptr;
};

void TestControlPort::initTestCase()
{
    pMutexIO = &mMutex;
}

void TestControlPort::init()
{
    mInst = new TestInstall();
    QVERIFY2(mInst->isValid(), qPrintable(mInst->error()));
    mPara = new WizardPara();
    gpWPara = mPara;
    gisCOM = 7;
    gDataIn = 0;
    gisSafeDoorOpen = false;
    // No board here: each port logs that it could not open its device.
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression(QStringLiteral("IO board port .*/dev/ttyS7 could not be opened")));
}

void TestControlPort::cleanup()
{
    gpWPara = nullptr;
    delete mPara;
    delete mInst;
}

void TestControlPort::missingPortIsLogged()
{
    ControlPort port; // the expected message is set by init()
    QVERIFY(gpCom);
    QVERIFY(!gpCom->isOpen());
    QCOMPARE(gpCom->portName(), mInst->sysroot() + QStringLiteral("/dev/ttyS7"));
    // Writing to a closed port goes nowhere and does not fail.
    ComSend(2, 0);
}

void TestControlPort::setOut_data()
{
    QTest::addColumn<int>("polarity"); // bit n = entry n of trigOut
    QTest::addColumn<int>("shield");
    QTest::addColumn<int>("backOut");
    QTest::addColumn<Ops>("ops");
    QTest::addColumn<int>("afterReset");
    QTest::addColumn<int>("expected");

    QTest::newRow("plain") << 0 << 0 << 0 << Ops{{0, 1}, {2, 1}, {8, 5}, {2, 0}} << 0 << 0x101;
    QTest::newRow("inverted output reset to 1, on clears it") << 0x102 << 0 << 0 << Ops{{1, 1}} << 0x102 << 0x100;
    QTest::newRow("inverted output off sets it") << 0x002 << 0 << 0 << Ops{{1, 1}, {1, 0}} << 0x2 << 0x2;
    QTest::newRow("shield keeps the alarm off") << 0 << 1 << 0 << Ops{{0, 1}, {2, 1}, {3, 1}} << 0 << 0x9;
    QTest::newRow("shield with inverted alarm") << 0x4 << 1 << 0 << Ops{{2, 1}} << 0x4 << 0x4;
    QTest::newRow("output 3 mirrors output 1") << 0 << 0 << 2 << Ops{{1, 1}} << 0 << 0xA;
    QTest::newRow("mirror follows off") << 0 << 0 << 2 << Ops{{1, 1}, {1, 0}} << 0 << 0;
    // The reset sets output 3 after output 1, so the mirror starts at 0.
    QTest::newRow("mirror takes the inverted level") << 0x2 << 0 << 2 << Ops{{1, 0}} << 0x2 << 0xA;
    QTest::newRow("mirror of output 0") << 0 << 0 << 1 << Ops{{0, 1}, {3, 0}} << 0 << 0x1;
    QTest::newRow("other outputs do not touch the mirror") << 0 << 0 << 2 << Ops{{0, 1}, {2, 1}} << 0 << 0x5;
}

void TestControlPort::setOut()
{
    QFETCH(int, polarity);
    QFETCH(int, shield);
    QFETCH(int, backOut);
    QFETCH(Ops, ops);
    QFETCH(int, afterReset);
    QFETCH(int, expected);
    for (int i = 0; i < 9; ++i)
        mPara->trigOut[i] = (polarity >> i) & 1;
    mPara->isShieldAlarm = shield;
    mPara->isUseBackOut = backOut;

    ControlPort port;
    QCOMPARE(pendingWord(port), afterReset);
    QCOMPARE(gDataOut, afterReset);
    for (const auto& op : ops)
        port.IOSetOut(op.first, op.second);
    QCOMPARE(pendingWord(port), expected);
    QCOMPARE(gDataOut, afterReset); // nothing is published before IOFlashOut
    port.IOFlashOut();
    QCOMPARE(gDataOut, expected);
}

void TestControlPort::shieldStillSwitchesAlarmOff()
{
    ControlPort port;
    port.IOSetOut(2, 1);
    mPara->isShieldAlarm = 1;
    port.IOSetOut(2, 1);
    QCOMPARE(port.IOState(1, 2), 1);
    port.IOSetOut(2, 0);
    QCOMPARE(port.IOState(1, 2), 0);
    port.IOSetOut(2, 1);
    QCOMPARE(port.IOState(1, 2), 0);
}

void TestControlPort::flashPublishesChangesOnce()
{
    ControlPort port;
    QSignalSpy spy(&port, &ControlPort::sigIOChange);
    port.IOSetOut(5, 1);
    port.IOFlashOut();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(gDataOut, 0x20);
    port.IOFlashOut();
    QCOMPARE(spy.count(), 1);
    // On and off again before a flush: nothing changes.
    port.IOSetOut(6, 1);
    port.IOSetOut(6, 0);
    port.IOFlashOut();
    QCOMPARE(spy.count(), 1);
    port.IOResetAllOut();
    port.IOFlashOut();
    QCOMPARE(spy.count(), 2);
    QCOMPARE(gDataOut, 0);
}

void TestControlPort::inTrigger_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("backIn");
    QTest::addColumn<QList<int>>("words");  // gDataIn at each tick
    QTest::addColumn<QStringList>("edges"); // IOInTrigger(0..7) of each tick

    QTest::newRow("rising edges only") << 0 << 0 << QList<int>{0x01, 0x01, 0x00, 0x85}
                                       << QStringList{"10000000", "00000000", "00000000", "10100001"};
    QTest::newRow("input 1 falls, standard mode")
        << 0 << 0 << QList<int>{0x02, 0x02, 0x00, 0x00, 0x02}
        << QStringList{"01000000", "00000000", "00000000", "00000000", "01000000"};
    QTest::newRow("input 1 falls, multi-detection mode")
        << 3 << 0 << QList<int>{0x02, 0x00} << QStringList{"01000000", "00000000"};
    QTest::newRow("input 1 falls, two-colour mode")
        << 1 << 0 << QList<int>{0x02, 0x00} << QStringList{"01000000", "00000000"};
    QTest::newRow("input 1 falls, turntable mode")
        << 2 << 0 << QList<int>{0x02, 0x00} << QStringList{"01000000", "00000000"};
    QTest::newRow("input 3 stands in for input 0")
        << 0 << 1 << QList<int>{0x08, 0x09, 0x00, 0x01} << QStringList{"10010000", "00000000", "00000000", "10000000"};
    QTest::newRow("input 3 stands in for input 2") << 0 << 3 << QList<int>{0x08} << QStringList{"00110000"};
    QTest::newRow("out-of-range alternative ignored") << 0 << 4 << QList<int>{0x08} << QStringList{"00010000"};
}

// A mould standing open when the program starts made no edge it saw: the
// start's check judges it, no cycle opens on it.
void TestControlPort::inputUpAtTheFirstReadIsNoEdge()
{
    mPara->sysFun = 0;
    mPara->isUseBackIn = 0;
    ControlPort port;
    gDataIn = 0x05;
    for (int i = 0; i < 8; ++i)
        QVERIFY2(!port.IOInTrigger(i), qPrintable(QString::number(i)));
    gDataIn = 0x04;
    QVERIFY(!port.IOInTrigger(0));
    gDataIn = 0x05;
    QVERIFY(port.IOInTrigger(0));
    QVERIFY(!port.IOInTrigger(2));
}

void TestControlPort::inTrigger()
{
    QFETCH(int, mode);
    QFETCH(int, backIn);
    QFETCH(QList<int>, words);
    QFETCH(QStringList, edges);
    mPara->sysFun = mode;
    mPara->isUseBackIn = backIn;

    ControlPort port;
    // The first word read gives the levels as they stand, no edge: the
    // board here starts with every input down.
    gDataIn = 0;
    for (int i = 0; i < 8; ++i)
        QVERIFY(!port.IOInTrigger(i));
    for (int t = 0; t < words.size(); ++t) {
        gDataIn = words[t];
        QString got;
        for (int i = 0; i < 8; ++i)
            got += QLatin1Char(port.IOInTrigger(i) ? '1' : '0');
        QCOMPARE(got, edges[t]);
    }
    // IOState reads the copy the triggers saw, alternative input included.
    gDataIn = 0x08;
    port.IOInTrigger(3);
    gDataIn = 0;
    QCOMPARE(port.IOState(0, 3), 1);
    QCOMPARE(port.IOState(0, 0), backIn == 1 ? 1 : 0);
}

QTEST_MAIN(TestControlPort)
#include "tst_controlport.moc"

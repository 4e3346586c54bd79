// The cycle's rules without a screen: which input opens a cycle and starts
// which detection in each machine mode, the chained delay, the detection
// after a shown OK, and the counter file.
#include <QSettings>
#include <functional>
#include <QtTest>
#include <memory>

#include "core/main.h"
#include "core/wizardpara.h"
#include "monitor/counters.h"
#include "monitor/cyclerules.h"
#include "diskfaults.h"
#include "testinstall.h"

namespace {

struct Mode
{
    int sysFun = 0;
    int isLeftR = 0;
    int isHalfAuto = 0;
    int isUse0 = 0;
    int isSignalSeparation = 0;
};

std::unique_ptr<WizardPara> paraFor(const Mode& m)
{
    auto p = std::make_unique<WizardPara>();
    p->sysFun = p->sysFunSaved = m.sysFun;
    p->isLeftR = m.isLeftR;
    p->isHalfAuto = m.isHalfAuto;
    p->isUse0 = m.isUse0;
    p->isSignalSeparation = m.isSignalSeparation;
    p->CheckParamRange();
    return p;
}

// Bit i set: input i does it.
int inputsWhere(const std::function<bool(int)>& f)
{
    int bits = 0;
    for (int i = 0; i < 8; ++i)
        if (f(i))
            bits |= 1 << i;
    return bits;
}

} // namespace

Q_DECLARE_METATYPE(Mode)

class TestCycle : public QObject
{
    Q_OBJECT
private slots:
    void triggers_data();
    void triggers();
    void chainedDelay();
    void nextDetect_data();
    void nextDetect();
    void countersRoundTrip();
    void countersKeptWholeOnAFullDisk();
    void countersRepairBadValues();
};

// Which inputs open a cycle and start detections 0 and 1 (of the active
// pair in modes 1 and 2), as bit sets of inputs.
void TestCycle::triggers_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<int>("opens");
    QTest::addColumn<int>("starts0");
    QTest::addColumn<int>("starts1");
    QTest::newRow("standard") << Mode{0, 0, 0, 1, 0} << 0x01 << 0x01 << 0x01;
    QTest::newRow("standard half-auto") << Mode{0, 0, 1, 1, 0} << 0x01 << 0x01 << 0x04;
    QTest::newRow("standard separated signals") << Mode{0, 0, 0, 1, 1} << 0x05 << 0x01 << 0x01;
    QTest::newRow("two-colour left") << Mode{1, 0, 0, 1, 0} << 0x01 << 0x01 << 0x04;
    QTest::newRow("two-colour right") << Mode{1, 1, 0, 1, 0} << 0x01 << 0x01 << 0x08;
    QTest::newRow("two-colour both") << Mode{1, 2, 0, 1, 0} << 0x01 << 0x01 << 0x0C;
    QTest::newRow("turntable left") << Mode{2, 0, 0, 1, 0} << 0x01 << 0x01 << 0x01;
    QTest::newRow("turntable right") << Mode{2, 1, 0, 1, 0} << 0x08 << 0x08 << 0x08;
    QTest::newRow("turntable both") << Mode{2, 3, 0, 1, 0} << 0x09 << 0x09 << 0x09;
    QTest::newRow("turntable both half-auto") << Mode{2, 2, 1, 1, 0} << 0x09 << 0x09 << 0x04;
}

void TestCycle::triggers()
{
    QFETCH(Mode, mode);
    QFETCH(int, opens);
    QFETCH(int, starts0);
    QFETCH(int, starts1);
    const auto p = paraFor(mode);
    QCOMPARE(inputsWhere([&](int i) { return CycleRules::opensCycle(*p, i); }), opens);
    QCOMPARE(inputsWhere([&](int i) { return CycleRules::startsOn(*p, 0, i); }), starts0);
    QCOMPARE(inputsWhere([&](int i) { return CycleRules::startsOn(*p, 1, i); }), starts1);
}

// Mode 0 with the product check and one trigger: the mold check's delay
// counts on from the product check's; half-auto or without the product
// check it stands alone.
void TestCycle::chainedDelay()
{
    auto p = paraFor(Mode{0, 0, 0, 1, 0});
    p->trigInDelay[0] = 5;
    p->trigInDelay[1] = 20;
    QCOMPARE(CycleRules::startDelay(*p, 0, 0), 5);
    QCOMPARE(CycleRules::startDelay(*p, 1, 5), 25);
    p->isHalfAuto = 1;
    QCOMPARE(CycleRules::startDelay(*p, 1, 5), 20);
    p->isHalfAuto = 0;
    p->isUse0 = 0;
    QCOMPARE(CycleRules::startDelay(*p, 1, 5), 20);
    p->sysFun = 1;
    p->isUse0 = 1;
    QCOMPARE(CycleRules::startDelay(*p, 1, 5), 20);
}

void TestCycle::nextDetect_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QList<int>>("after"); // next detection after 0, 1, ... gDNum - 1
    QTest::newRow("standard") << Mode{0, 0, 0, 1, 0} << QList<int>{1, 0};
    QTest::newRow("standard without product check") << Mode{0, 0, 0, 0, 0} << QList<int>{1, 1};
    QTest::newRow("two-colour left") << Mode{1, 0, 0, 1, 0} << QList<int>{1, 0, 1, 0};
    QTest::newRow("two-colour right") << Mode{1, 1, 0, 1, 0} << QList<int>{3, 2, 3, 2};
    QTest::newRow("turntable both") << Mode{2, 2, 0, 1, 0} << QList<int>{1, 2, 3, 0};
    QTest::newRow("turntable both, no product check") << Mode{2, 2, 0, 0, 0} << QList<int>{1, 3, 3, 1};
}

void TestCycle::nextDetect()
{
    QFETCH(Mode, mode);
    QFETCH(QList<int>, after);
    const auto p = paraFor(mode);
    QCOMPARE(gDNum, after.size());
    QList<int> got;
    for (int d = 0; d < gDNum; ++d)
        got << CycleRules::nextDetect(*p, d, gDNum);
    QCOMPARE(got, after);

    // Multi-detection skips disabled steps and wraps.
    auto m = std::make_unique<WizardPara>();
    m->sysFun = m->sysFunSaved = 3;
    m->CheckParamRange();
    std::fill(std::begin(m->detectEnable), std::end(m->detectEnable), 0);
    m->detectEnable[1] = m->detectEnable[4] = 1;
    QCOMPARE(CycleRules::nextDetect(*m, 1, 6), 4);
    QCOMPARE(CycleRules::nextDetect(*m, 4, 6), 1);
    QCOMPARE(CycleRules::sequenceOutput(5, 6), OutputNo[7] - 1);
    QCOMPARE(CycleRules::sequenceOutput(2, 6), OutputNo[2] - 1);
}

// The six keys in the INI form the settings class writes, on disk at once.
void TestCycle::countersRoundTrip()
{
    TestInstall inst;
    QVERIFY2(inst.isValid(), qPrintable(inst.error()));
    for (int c = 0; c < 8; ++c) {
        gAllNum[c] = 10 + c;
        gFailNum[c] = c;
        gAllCycleNum[c] = 5 + c;
        gFailCycleNum[c] = c / 2;
    }
    gSyncNGNum = 7;
    gSyncNGCycleNum = 3;
    const QString file = inst.dir() + QStringLiteral("/count.ini");
    {
        QSettings s(file, QSettings::IniFormat);
        QVERIFY(writeCounters(s));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly)); // written before the settings object goes
        const QString text = QString::fromUtf8(f.readAll());
        QVERIFY2(text.contains(QLatin1String("list_allnum=10, 11, 12, 13, 14, 15, 16, 17")), qPrintable(text));
        QVERIFY(text.contains(QLatin1String("gSyncNGcycleNum=3")));
    }
    for (int c = 0; c < 8; ++c)
        gAllNum[c] = gFailNum[c] = gAllCycleNum[c] = gFailCycleNum[c] = 0;
    gSyncNGNum = gSyncNGCycleNum = 0;
    QSettings s(file, QSettings::IniFormat);
    readCounters(s);
    QCOMPARE(gAllNum[7].load(), 17);
    QCOMPARE(gFailNum[3].load(), 3);
    QCOMPARE(gAllCycleNum[0].load(), 5);
    QCOMPARE(gFailCycleNum[5].load(), 2);
    QCOMPARE(gSyncNGNum.load(), 7);
    QCOMPARE(gSyncNGCycleNum.load(), 3);
}

// A counter file the disk does not take is told as not written and the
// file there stays whole; once the disk takes it, it is written.
void TestCycle::countersKeptWholeOnAFullDisk()
{
    TestInstall inst;
    QVERIFY2(inst.isValid(), qPrintable(inst.error()));
    const QString file = inst.dir() + QStringLiteral("/count.ini");
    const auto onDisk = [&file]() {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    for (int c = 0; c < 8; ++c)
        gAllNum[c] = gFailNum[c] = gAllCycleNum[c] = gFailCycleNum[c] = 0;
    gSyncNGNum = gSyncNGCycleNum = 0;
    QSettings s(file, QSettings::IniFormat);
    QVERIFY(writeCounters(s));
    const QByteArray before = onDisk();
    gAllNum[3] = 1000;
    {
        const FileSizeLimit full(rlim_t(before.size())); // no room for three digits more
        QVERIFY(full.isSet());
        QVERIFY(!writeCounters(s));
    }
    QVERIFY2(onDisk() == before, onDisk().constData());
    QVERIFY(writeCounters(s));
    QVERIFY2(onDisk().contains("\nlist_allnum=0, 0, 0, 1000, 0, 0, 0, 0\n"), onDisk().constData());
    gAllNum[3] = 0;
}

void TestCycle::countersRepairBadValues()
{
    TestInstall inst;
    QVERIFY2(inst.isValid(), qPrintable(inst.error()));
    const QString file = inst.dir() + QStringLiteral("/count.ini");
    QVERIFY(TestInstall::writeFile(file, "[General]\nlist_allnum=1, 2, 3, -4, 5\nlist_failnum=0, 0, 0, 100000001\n"));
    gSyncNGNum = 9;
    gAllCycleNum[2] = 9;
    QSettings s(file, QSettings::IniFormat);
    readCounters(s);
    QCOMPARE(gAllNum[2].load(), 3);
    QCOMPARE(gAllNum[3].load(), 0);      // negative
    QCOMPARE(gAllNum[5].load(), 0);      // missing entry
    QCOMPARE(gFailNum[3].load(), 0);     // above 100000000
    QCOMPARE(gAllCycleNum[2].load(), 0); // missing key
    QCOMPARE(gSyncNGNum.load(), 0);
}

QTEST_GUILESS_MAIN(TestCycle)
#include "tst_cycle.moc"

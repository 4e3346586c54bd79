// The cycle's rules without a screen: which input opens a cycle and starts
// which detection in each machine mode, which inputs a delay keeps, the
// outputs a pulse may release, the chained delay, the detection after a
// shown OK, and the counter file.
#include <QSettings>
#include <functional>
#include <QtTest>
#include <memory>

#include "core/main.h"
#include "core/wizardpara.h"
#include "monitor/counters.h"
#include "cycle/cyclerules.h"
#include "monitor/cycleconfig.h"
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
    void sequenceKeepsLaterInputs_data();
    void sequenceKeepsLaterInputs();
    void pulseOwnsNoStepOutput_data();
    void pulseOwnsNoStepOutput();
    void chainedDelay();
    void nextDetect_data();
    void nextDetect();
    void countersRoundTrip();
    void countersKeptWholeOnAFullDisk();
    void countersRepairBadValues();
};

// Which inputs open a cycle (none open, or one with its mold check due)
// and start detections 0 and 1 (of the active pair in modes 1 and 2), and
// which are kept while the product check's delay counts, as bit sets of
// inputs. While both delays count none is kept.
void TestCycle::triggers_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<int>("opens");
    QTest::addColumn<int>("opensOpen");
    QTest::addColumn<int>("starts0");
    QTest::addColumn<int>("starts1");
    QTest::addColumn<int>("kept");
    QTest::newRow("standard") << Mode{0, 0, 0, 1, 0} << 0x01 << 0x01 << 0x01 << 0x01 << 0x00;
    QTest::newRow("standard half-auto") << Mode{0, 0, 1, 1, 0} << 0x01 << 0x01 << 0x01 << 0x04 << 0x04;
    QTest::newRow("standard separated signals") << Mode{0, 0, 0, 1, 1} << 0x05 << 0x05 << 0x01 << 0x01 << 0x00;
    QTest::newRow("standard separated half-auto") << Mode{0, 0, 1, 1, 1} << 0x05 << 0x01 << 0x01 << 0x04 << 0x04;
    QTest::newRow("two-colour left") << Mode{1, 0, 0, 1, 0} << 0x01 << 0x01 << 0x01 << 0x04 << 0x04;
    QTest::newRow("two-colour right") << Mode{1, 1, 0, 1, 0} << 0x01 << 0x01 << 0x01 << 0x08 << 0x08;
    QTest::newRow("two-colour both") << Mode{1, 2, 0, 1, 0} << 0x01 << 0x01 << 0x01 << 0x0C << 0x0C;
    QTest::newRow("turntable left") << Mode{2, 0, 0, 1, 0} << 0x01 << 0x01 << 0x01 << 0x01 << 0x00;
    QTest::newRow("turntable right") << Mode{2, 1, 0, 1, 0} << 0x08 << 0x08 << 0x08 << 0x08 << 0x00;
    QTest::newRow("turntable both") << Mode{2, 3, 0, 1, 0} << 0x09 << 0x09 << 0x09 << 0x09 << 0x00;
    QTest::newRow("turntable both half-auto") << Mode{2, 2, 1, 1, 0} << 0x09 << 0x09 << 0x09 << 0x04 << 0x04;
}

void TestCycle::triggers()
{
    QFETCH(Mode, mode);
    QFETCH(int, opens);
    QFETCH(int, opensOpen);
    QFETCH(int, starts0);
    QFETCH(int, starts1);
    QFETCH(int, kept);
    const auto p = paraFor(mode);
    QCOMPARE(inputsWhere([&](int i) { return Cycle::CycleRules::opensCycle(cycleSettingsOf(*p, gDNum, 1), i, false); }),
             opens);
    QCOMPARE(inputsWhere([&](int i) { return Cycle::CycleRules::opensCycle(cycleSettingsOf(*p, gDNum, 1), i, true); }),
             opensOpen);
    QCOMPARE(inputsWhere([&](int i) { return Cycle::CycleRules::startsOn(cycleSettingsOf(*p, gDNum, 1), 0, i); }),
             starts0);
    QCOMPARE(inputsWhere([&](int i) { return Cycle::CycleRules::startsOn(cycleSettingsOf(*p, gDNum, 1), 1, i); }),
             starts1);
    QCOMPARE(inputsWhere([&](int i) { return Cycle::CycleRules::keptInDelay(cycleSettingsOf(*p, gDNum, 1), i, 0x1); }),
             kept);
    QCOMPARE(inputsWhere([&](int i) { return Cycle::CycleRules::keptInDelay(cycleSettingsOf(*p, gDNum, 1), i, 0x3); }),
             0);
}

// Multi-detection, four steps on inputs 0, 2, 3 and 4: in fixed order the
// next step's input is kept while a step's delay counts; by input any
// later step's whose own delay does not count.
void TestCycle::sequenceKeepsLaterInputs_data()
{
    QTest::addColumn<int>("order");
    QTest::addColumn<int>("pos");
    QTest::addColumn<int>("counting");
    QTest::addColumn<int>("kept");
    QTest::newRow("in order, step 0") << 1 << 0 << 0x1 << 0x04;
    QTest::newRow("in order, step 1") << 1 << 1 << 0x2 << 0x08;
    QTest::newRow("in order, last step") << 1 << 3 << 0x8 << 0x00;
    QTest::newRow("by input, step 0") << 0 << 0 << 0x1 << 0x1C;
    QTest::newRow("by input, step 2") << 0 << 2 << 0x4 << 0x10;
    QTest::newRow("by input, step 2, step 3 counting") << 0 << 2 << 0xC << 0x00;
}

void TestCycle::sequenceKeepsLaterInputs()
{
    QFETCH(int, order);
    QFETCH(int, pos);
    QFETCH(int, counting);
    QFETCH(int, kept);
    auto p = paraFor(Mode{3, 0, 0, 0, 0});
    p->detectNum = 4;
    p->isOrderdetect = order;
    for (int j = 0; j < 8; ++j)
        p->CurOutDetectNo[j] = p->CurDetectTrigin[j] = j;
    p->CheckParamRange();
    QCOMPARE(inputsWhere([&](int i) {
                 return Cycle::CycleRules::keptInSequence(cycleSettingsOf(*p, gDNum, 1), i, pos, 4, counting);
             }),
             kept);
}

// The outputs multi-detection steps own, and what the product check's NG
// pulse may release: outside multi-detection the ejector and outputs 4 to
// 7; in it only the outputs 4 to 7 that are no step's.
void TestCycle::pulseOwnsNoStepOutput_data()
{
    QTest::addColumn<int>("sysFun");
    QTest::addColumn<int>("steps");
    QTest::addColumn<int>("noCut");
    QTest::addColumn<int>("stepOutputs");
    QTest::addColumn<int>("pulsed");
    QTest::newRow("standard") << 0 << 2 << 0 << 0x000 << 0xF2;
    QTest::newRow("standard, ejector not driven") << 0 << 2 << 1 << 0x000 << 0xF0;
    QTest::newRow("two steps") << 3 << 2 << 0 << 0x003 << 0xF0;
    QTest::newRow("four steps") << 3 << 4 << 0 << 0x01B << 0xE0;
    QTest::newRow("eight steps") << 3 << 8 << 0 << 0x1FB << 0x00;
}

void TestCycle::pulseOwnsNoStepOutput()
{
    QFETCH(int, sysFun);
    QFETCH(int, steps);
    QFETCH(int, noCut);
    QFETCH(int, stepOutputs);
    QFETCH(int, pulsed);
    auto p = paraFor(Mode{sysFun, 0, 0, 1, 0});
    p->detectNum = steps;
    p->isNG0NoCut = noCut;
    for (int j = 0; j < 8; ++j)
        p->CurOutDetectNo[j] = p->CurDetectTrigin[j] = j;
    p->CheckParamRange();
    QCOMPARE(Cycle::CycleRules::stepOutputs(cycleSettingsOf(*p, gDNum, 1), gDNum), stepOutputs);
    QCOMPARE(Cycle::CycleRules::productPulseOutputs(cycleSettingsOf(*p, gDNum, 1), gDNum), pulsed);
}

// Mode 0 with the product check and one trigger: the mold check's delay
// counts on from the product check's; half-auto or without the product
// check it stands alone.
void TestCycle::chainedDelay()
{
    auto p = paraFor(Mode{0, 0, 0, 1, 0});
    p->trigInDelay[0] = 5;
    p->trigInDelay[1] = 20;
    QCOMPARE(Cycle::CycleRules::startDelay(cycleSettingsOf(*p, gDNum, 1), 0, 0), 5);
    QCOMPARE(Cycle::CycleRules::startDelay(cycleSettingsOf(*p, gDNum, 1), 1, 5), 25);
    p->isHalfAuto = 1;
    QCOMPARE(Cycle::CycleRules::startDelay(cycleSettingsOf(*p, gDNum, 1), 1, 5), 20);
    p->isHalfAuto = 0;
    p->isUse0 = 0;
    QCOMPARE(Cycle::CycleRules::startDelay(cycleSettingsOf(*p, gDNum, 1), 1, 5), 20);
    p->sysFun = 1;
    p->isUse0 = 1;
    QCOMPARE(Cycle::CycleRules::startDelay(cycleSettingsOf(*p, gDNum, 1), 1, 5), 20);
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
        got << Cycle::CycleRules::nextDetect(cycleSettingsOf(*p, gDNum, 1), d, gDNum);
    QCOMPARE(got, after);

    // Multi-detection skips disabled steps and wraps.
    auto m = std::make_unique<WizardPara>();
    m->sysFun = m->sysFunSaved = 3;
    m->CheckParamRange();
    std::fill(std::begin(m->detectEnable), std::end(m->detectEnable), 0);
    m->detectEnable[1] = m->detectEnable[4] = 1;
    QCOMPARE(Cycle::CycleRules::nextDetect(cycleSettingsOf(*m, gDNum, 1), 1, 6), 4);
    QCOMPARE(Cycle::CycleRules::nextDetect(cycleSettingsOf(*m, gDNum, 1), 4, 6), 1);
    QCOMPARE(Cycle::CycleRules::sequenceOutput(5, 6), OutputNo[7] - 1);
    QCOMPARE(Cycle::CycleRules::sequenceOutput(2, 6), OutputNo[2] - 1);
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

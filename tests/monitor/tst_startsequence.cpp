// After a stop in the middle of a moulding cycle and a start on the same
// installation (the clamp held since the start), every input the machine
// gives next runs its step, whatever input 0's level and whatever alarm was
// restored and how it was released: the hold ends by the mold check's pass
// or by the operator's recorded release, no output stays cut without the
// screen saying why, and the next sequence with a part left in raises the
// alarm. Multi-detection in fixed order, and the half-automatic set-ups of
// the standard machine and the turntable, read on the IO board simulator.
#include <QtTest>

#include "cyclescript.h"
#include "modalanswerer.h"
#include "monitor/drawroiwidget.h"
#include "restartfixture.h"
#include "waits.h"

class TestStartSequence : public QObject, public RestartFixture
{
    Q_OBJECT
private slots:
    void initTestCase() { CycleWindow::initProgram(); }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void nextInputRunsAStep_data();
    void nextInputRunsAStep();

private:
    // Pulses each input word of `words` ("4 8") over the word `base`, each
    // held until a step has been counted. False (the failure recorded) when
    // no step ran.
    bool pulse(const QString& words, int base);
    // Every output the board holds cut has its reason on the screen: the NG
    // alarm, the production quota's box or the hold's notice.
    bool explained(const MoJuWizard* w);
};

bool TestStartSequence::pulse(const QString& words, int base)
{
    for (const QString& word : words.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const int steps = gAllNum[0].load();
        sim->line("in " + QByteArray::number(base | word.toInt(nullptr, 16)));
        [&] { QTRY_VERIFY_WITH_TIMEOUT(gAllNum[0].load() > steps, kWaitMs); }();
        sim->line("in " + QByteArray::number(base));
        if (QTest::currentTestFailed()) {
            qWarning("no step ran on input word %s", qPrintable(word));
            return false;
        }
    }
    return true;
}

bool TestStartSequence::explained(const MoJuWizard* w)
{
    return (sim->boardOut() & 0x0F) == 0 || w->alarmState == 2 || !holdNotice(w).isEmpty() ||
           (gpProductAlarmWarnBox && gpProductAlarmWarnBox->isVisible());
}

// The first run ("first", CycleScript tokens: the steps the machine went
// through, "ng<d>" the part in at step d) ends in a stop; the board holds
// the input word "level" at the start (input 0 up: the mould-open level
// still up from the machine's steps; input 2 up: the ejector back). A restored alarm is
// released with the mould emptied ("self" the self-clearing alarm, "door"
// input 1's re-check, "input 3", "dont" the operator's "Don't Detect" for
// every camera, "panel" input 3 and then the operator's stop and start on
// the panel); the machine then gives the inputs of its next steps
// ("next"). The board ends with every output let go, by a pass or
// (byOperator) by the operator's recorded release; then the whole sequence
// ("sequence") with a part in at the mold check raises the alarm.
void TestStartSequence::nextInputRunsAStep_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("first");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("release");
    QTest::addColumn<QString>("next");
    QTest::addColumn<bool>("byOperator");
    QTest::addColumn<QString>("sequence");

    // Steps on inputs 0, 2 and 3, or 0, 2 and 2 (one edge of input 2 runs
    // step 2 and its replay step 3, input 3 releases an alarm by not
    // detecting); each step cuts its own output, the last one the clamp.
    const QString multi = QStringLiteral(
        "sysFun=3 detectNum=3 isOrderdetect=1 CurOutDetectNo[0]=0 CurOutDetectNo[1]=1 CurOutDetectNo[2]=2 "
        "CurDetectTrigin[0]=0 CurDetectTrigin[1]=1 CutOutputMode[0]=1 CutOutputMode[1]=1 CutOutputMode[2]=1 ");
    const QString own = multi + QStringLiteral("CurDetectTrigin[2]=2");
    const QString shared = multi + QStringLiteral("CurDetectTrigin[2]=1 isInput4NocheckCur=1");
    const QString sharedSelf = shared + QStringLiteral(" isNGAlarmPulse1=1 pulse3=10");
    const QString half = QStringLiteral("sysFun=0 isUse0=1 isHalfAuto=1 isInput4NocheckCur=1");
    const QString turntable = QStringLiteral("sysFun=2 isLeftR=0 isUse0=1 isHalfAuto=1 isNGAlarmPulse1=1 pulse3=10");

    const auto row = [](const char* name, const QString& setup, const char* first, int level, const char* release,
                        const char* next, bool byOperator, const char* sequence) {
        QTest::newRow(name) << setup << first << level << release << next << byOperator << sequence;
    };
    row("multi, after step 2 of 3, input 0 up", own, "i1 i0 i4 i0", 1, "", "8", false, "1 4 8");
    row("multi, alarm at step 1 of 3, input 3, the panel's stop and start", shared, "ng0 i1", 0, "panel", "", true,
        "1 4");
    row("multi, alarm at step 2 of 3, input 3", shared, "i1 i0 ng1 i4", 0, "input 3", "", false, "1 4");
    row("multi, alarm at step 2 of 3, self-clearing", sharedSelf, "i1 i0 ng1 i4", 0, "self", "", false, "1 4");
    row("multi, alarm at step 2 of 3, input 1's re-check", shared, "i1 i0 ng1 i4", 0, "door", "", false, "1 4");
    row("multi, alarm at step 2 of 3, Don't Detect", shared, "i1 i0 ng1 i4", 0, "dont", "", false, "1 4");
    row("multi, alarm at step 3 of 3, input 1's re-check, input 0 up", own, "i1 i0 i4 i0 ng2 i8", 1, "door", "", false,
        "1 4 8");
    row("standard half-auto, between the checks", half, "i1 i0", 0, "", "4", false, "1 4");
    row("turntable half-auto, between the checks", turntable, "i1 i0", 0, "", "4", false, "1 4");
    row("standard half-auto, product check alarm, input 3", half, "ng0 i1", 0, "input 3", "4", false, "1 4");
    row("standard half-auto, product check alarm, input 1's re-check, input 0 up", half, "ng0 i1", 1, "door", "4",
        false, "1 4");
    row("standard half-auto, product check alarm, input 3, the panel's stop and start", half, "ng0 i1", 0, "panel", "",
        true, "1 4");
    row("turntable half-auto, mold check alarm, self-clearing, input 2 up", turntable, "i1 i0 ng1 i4", 4, "self", "",
        false, "1 4");
}

void TestStartSequence::nextInputRunsAStep()
{
    QFETCH(QString, setup);
    QFETCH(QString, first);
    QFETCH(int, level);
    QFETCH(QString, release);
    QFETCH(QString, next);
    QFETCH(bool, byOperator);
    QFETCH(QString, sequence);
    QString bad;
    QVERIFY2(CycleScript::applySetup(*f->para, setup, &bad), qPrintable(bad));
    MoJuWizard* w = f->start(2);
    QVERIFY(w);
    const int last = f->para->sysFun == 3 ? gDNum - 1 : 1;
    {
        CycleScript script(*f);
        for (const QString& token : first.split(QLatin1Char(' ')))
            QVERIFY2(script.step(token), qPrintable(token));
    }
    const bool alarm = first.contains(QLatin1String("ng"));
    QCOMPARE(w->alarmState == 2, alarm);
    stop(false);

    // The mould emptied; input 0 up at the start made no edge the program
    // saw: it is the opening the last run stopped in, no new part, and no
    // step runs on it.
    w = startAgain(level, false);
    const int steps = gAllNum[0].load();
    for (int c = 0; c < numCamera; ++c)
        QTRY_VERIFY_WITH_TIMEOUT(w->camWidgets[c]->frameCount > 0, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(w->alarmState == 2, alarm, kWaitMs);
    if ((level & 1) && !alarm) {
        const int ticks = w->runCount;
        QTRY_VERIFY_WITH_TIMEOUT(w->runCount > ticks + 5, kWaitMs);
        QCOMPARE(gAllNum[0].load(), steps);
    } else if (level)
        QTRY_VERIFY_WITH_TIMEOUT(gpControlIO->inputStands(level & 1 ? 0 : 2), kWaitMs); // taken by the alarm
    const int mask = release == QLatin1String("self") ? ~0x8 : ~0;
    if (release == QLatin1String("input 3") || release == QLatin1String("door") || release == QLatin1String("panel")) {
        const QByteArray bit = release == QLatin1String("door") ? "1" : "3";
        sim->line("set " + bit);
        QTRY_VERIFY_WITH_TIMEOUT(w->alarmState != 2, kWaitMs);
        sim->line("clear " + bit);
    } else if (release == QLatin1String("dont")) {
        w->curCamera = numCamera;
        ModalAnswerer::answerNext(true);
        w->drawROIWidget->SlotNoCheckCur();
    }
    if (release == QLatin1String("panel")) {
        // The hold stands (the machine has not gone on): the operator stops
        // and starts detection.
        QTRY_VERIFY_WITH_TIMEOUT(!holdNotice(w).isEmpty(), kWaitMs);
        ModalAnswerer::answerNext(true);
        w->SlotStartStop();
        QCOMPARE(w->runState, 3);
        w->SlotStartStop();
        QCOMPARE(w->runState, 1);
    }
    QTRY_VERIFY_WITH_TIMEOUT(w->alarmState != 2, kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(explained(w), kWaitMs);
    QVERIFY(pulse(next, level));
    QTRY_COMPARE_WITH_TIMEOUT(sim->boardOut() & mask, 0xF0 & mask, kWaitMs);
    QVERIFY(!w->cycle.startCheckPending);
    QCOMPARE(WindowFixture::records().contains(QStringLiteral("启动后模具尚未检测，由操作员放行合模|operate")),
             byOperator);
    QTRY_VERIFY_WITH_TIMEOUT(holdNotice(w).isEmpty(), kWaitMs);

    // The next sequence, a part left in: NG at the mold check, an alarm
    // that stands.
    f->para->isNGAlarmPulse1 = 0;
    for (int c = 0; c < numCamera; ++c)
        f->setNG(c, last, true);
    sim->line("in 0");
    QVERIFY(IoBoardSim::inputRead(0, false));
    QVERIFY(pulse(sequence, 0));
    QTRY_COMPARE_WITH_TIMEOUT(w->alarmState, 2, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(sim->boardOut() & 0x5, 0x5, kWaitMs);
}

QTEST_MAIN(TestStartSequence)
#include "tst_startsequence.moc"

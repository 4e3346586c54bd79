// The cycle's timers, pulses and kept inputs as output words over time:
// a timer an alarm or a result started acts only on what it still owns
// when it runs out (not on a later cycle's alarm or delay, not on an output
// a later step or cycle has cut since, not on another multi-detection
// step's output), and an input the machine gives while a trigger delay of
// its cycle counts is served once the delay has run out. Pulses and the
// self-clearing alarm are long here and run out only where the script says
// (f<x>), delays run out by hand (E), so the order of events is the
// script's whatever the speed of the build.
#include <QtTest>

#include "core/main.h"
#include "cyclescript.h"
#include "cyclewindow.h"
#include "monitor/counters.h"
#include "cycle/cyclerules.h"
#include "monitor/cycleconfig.h"
#include "platform/clock.h"

class TestCycleTimers : public QObject, public CycleScriptTest
{
    Q_OBJECT
private slots:
    void initTestCase() { CycleWindow::initProgram(); }
    void init();
    void cleanup() { tearDownScript(); }

    void wordsOverTime_data();
    void wordsOverTime();
    void multiDetectionStepsKeepTheirOutputs_data();
    void multiDetectionStepsKeepTheirOutputs();
};

void TestCycleTimers::init()
{
    setUpScript();
    f->para->numPicNG = 5;
    f->para->numPicOK = 5;
}

void TestCycleTimers::wordsOverTime_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("words");

    // The self-clearing mold NG alarm (output 3 with it) released by the
    // operator before it clears itself: its release ends its self-clear and
    // its output 3. The next cycle's product NG alarm stands, with the
    // ejector and the clamp cut, until its own release, whenever the first
    // self-clear would have run out; then the mold check follows.
    const QString selfClear = QStringLiteral("sysFun=0 isUse0=1 isNGAlarmPulse1=1 pulse3=600");
    const QString nextProductNG = QStringLiteral(" ng0 i1 a2 fc o7 ok0 i2 t o0 N22");
    QTest::newRow("self-clear, released by the door, next product NG")
        << selfClear << "ng1 i1 a2 od ok1 i2 a1 i0" + nextProductNG << "3 1 5 d c 0 3 7 5 1 0";
    QTest::newRow("self-clear, released by input 3, next product NG")
        << selfClear + " isInput4NocheckCur=1"
        << "ng1 i1 a2 od i8 a1 i0 ok1" + nextProductNG << "3 1 5 d c 0 3 7 5 1 0";
    QTest::newRow("self-clear, released by Don't Detect, next product NG")
        << selfClear << "ng1 i1 a2 od D a1 ok1 i0" + nextProductNG << "3 1 5 d c 0 3 7 5 1 0";
    // Running out within its alarm (with its output 3) it releases it.
    QTest::newRow("self-clear runs out in its alarm") << selfClear << "ng1 i1 a2 od fc f3 a1 o0 N11"
                                                      << "3 1 5 d c 0";
    // Released early, the next cycle's mold check counts its 30 s delay:
    // the first self-clear neither cuts that delay short nor permits the
    // clamp during it; the next NG raises its own alarm.
    QTest::newRow("self-clear, released, the next mold check's delay")
        << "sysFun=0 isUse0=0 isNGAlarmPulse1=1 pulse3=600 trigInDelay[1]=300"
        << "ng1 i1 o1 E a2 od ok1 i2 a1 i0 ng1 i1 fc y1 o1 E a2 od"
        << "1 5 d c 0 1 5 d";

    // The clamp pulse of a mold NG: an OK while it runs leaves it to run
    // out; running out after the next cycle's pre-cut it leaves that cut,
    // which the mold check's OK gives back as any pre-cut.
    QTest::newRow("isNG1Pulse, an OK while the pulse runs") << "sysFun=0 isUse0=0 isHalfAuto=1 isNG1Pulse=1 pulse1=600"
                                                            << "ng1 i1 i5 o5 ok1 i1 i5 o5 fC o0"
                                                            << "5 0";
    QTest::newRow("isNG1Pulse, the pulse runs out after the next pre-cut")
        << "sysFun=0 isUse0=0 isNG1Pulse=1 pulse1=600 preCut=5 trigInDelay[1]=20"
        << "ng1 i1 E o5 i0 ok1 i1 u1:16 o5 fC o1 E o0"
        << "1 5 1 0";
    QTest::newRow("isNG1Pulse, pre-cut given back by the OK")
        << "sysFun=0 isUse0=0 isNG1Pulse=1 preCut=5 trigInDelay[1]=20"
        << "i1 o0 E o0 i0 i1 E o0"
        << "1 0 1 0";

    // Half-automatic with the ejector not held by the product check: the
    // mold check's input 2, given while the product check's 30 s delay
    // counts, is kept and served once the delay has run out.
    const QString halfAuto = QStringLiteral("sysFun=0 isUse0=1 isHalfAuto=1 trigInDelay[0]=300 ");
    QTest::newRow("half-auto, isNG0NoCut, input 2 in the product delay") << halfAuto + "isNG0NoCut=1"
                                                                         << "i1 o1 i5 y0 E o1 t o0 N10"
                                                                         << "1 0";
    QTest::newRow("half-auto, isNG0Pulse, input 2 in the product delay") << halfAuto + "isNG0Pulse=1"
                                                                         << "i1 o1 i5 y0 E o1 t o0 N10"
                                                                         << "1 0";
    QTest::newRow("half-auto, isNG0CutT, input 2 in the product delay") << halfAuto + "isNG0CutT=1"
                                                                        << "i1 o1 i5 y0 E o1 t o0 N10"
                                                                        << "1 0";
    QTest::newRow("half-auto, isOK0NotStop, input 2 in the product delay") << halfAuto + "isOK0NotStop=1 pulse0=600"
                                                                           << "i1 o1 i5 y0 E o3 t o2 fR o0 N10"
                                                                           << "1 3 2 0";
    QTest::newRow("half-auto, ejector held, input 2 in the product delay") << halfAuto << "i1 o3 i5 y0 E o1 t o0 N10"
                                                                           << "3 1 0";
    QTest::newRow("half-auto, isNG0NoCut, no delays") << "sysFun=0 isUse0=1 isHalfAuto=1 isNG0NoCut=1"
                                                      << "i1 o1 i5 o0 N10"
                                                      << "1 0";
    // The product check fails: the kept input waits through its alarm and
    // runs the mold check after the release.
    QTest::newRow("half-auto, isNG0NoCut, input 2 kept through a product NG alarm")
        << halfAuto + "isNG0NoCut=1"
        << "ng0 i1 o1 i5 E a2 o5 ok0 i7 a1 o1 t o0 N11"
        << "1 5 1 0";
    // Input 2 again while the mold check's own delay counts re-arms
    // nothing: the mold check runs once.
    QTest::newRow("half-auto, input 2 again in the mold check's delay")
        << "sysFun=0 isUse0=1 isHalfAuto=1 isNG0NoCut=1 trigInDelay[1]=300"
        << "i1 o1 i5 y1 i1 i5 E o0 t t o0 N10"
        << "1 0";
    // Two-colour machine: the left mold signal given during the product
    // check's delay runs the left mold check afterwards.
    QTest::newRow("two-colour, left signal in the product delay")
        << "sysFun=1 isLeftR=0 isUse0=1 isNG0NoCut=1 trigInDelay[0]=300"
        << "i1 o1 i5 E o1 t d1 o0 N10"
        << "1 0";

    // Separated signals with half-auto: the mold check's input 2 goes on
    // with the cycle input 0 opened, so the product NG makes it a failed
    // cycle.
    QTest::newRow("separated signals, half-auto, product NG counts the cycle failed")
        << "sysFun=0 isUse0=1 isHalfAuto=1 isSignalSeparation=1"
        << "ng0 i1 a2 o6 ok0 i3 a1 o0 i1 i5 o0 N11"
        << "2 6 4 0 1 0";
    // The safety door runs the mold check after a product NG's release: the
    // next cycle's mold check counts its whole chained delay (1.0 + 2.0 s).
    QTest::newRow("safety door after a product NG, next cycle's delay")
        << "sysFun=0 isUse0=1 isAllSafeDoor=1 trigInDelay[0]=10 trigInDelay[1]=20"
        << "ng0 i1 E a2 o7 ok0 i3 a1 o1 t o0 i0 i1 y1:30"
        << "3 7 5 1 0 3";

    // Multi-detection, three steps on inputs 0, 2, 3 cutting their own
    // outputs: the next step's input given while step 0's 30 s delay counts
    // runs that step once the delay is over. By input, the steps after the
    // first go on with the cycle their first opened, so step 0's NG makes
    // it a failed cycle.
    const QString threeSelf = QStringLiteral(
        "sysFun=3 detectNum=3 CurOutDetectNo[0]=0 CurOutDetectNo[1]=1 CurOutDetectNo[2]=2 CurDetectTrigin[0]=0 "
        "CurDetectTrigin[1]=1 CurDetectTrigin[2]=2 CutOutputMode[0]=1 CutOutputMode[1]=1 CutOutputMode[2]=1 ");
    QTest::newRow("multi-detection in order, next input in a step's delay")
        << threeSelf + "isOrderdetect=1 trigInDelay[0]=300"
        << "i1 o2 i5 y0 E o0 t d1 o0 i0 i8 d2 o0 N10"
        << "2 0 8 0 1 0";
    QTest::newRow("multi-detection by input, next input in a step's delay")
        << threeSelf + "isOrderdetect=0 trigInDelay[0]=300"
        << "i1 o2 i5 y0 E o0 t d1 o0 i0 i8 d2 o0 N10"
        << "2 0 8 0 1 0";
    QTest::newRow("multi-detection by input, a failed step fails the cycle")
        << threeSelf + "isOrderdetect=0"
        << "ng0 i1 a2 o6 ok0 i3 a1 i0 i4 i0 i8 d2 o0 N11"
        << "2 6 4 0 8 0 1 0";

    // Multi-detection with OK and NG pulses, three steps in order, each
    // cutting its own output: each step's OK releases its output, the
    // pulse keeps to outputs 1 and 2; nothing stays cut after the cycle.
    const QString three = QStringLiteral(
        "sysFun=3 detectNum=3 isOrderdetect=1 CurOutDetectNo[0]=0 CurOutDetectNo[1]=1 CurOutDetectNo[2]=2 "
        "CurDetectTrigin[0]=0 CurDetectTrigin[1]=1 CurDetectTrigin[2]=2 ");
    QTest::newRow("multi-detection, isNG1OK2, cut self")
        << three + "isNG1OK2=1 pulse1=600 CutOutputMode[0]=1 CutOutputMode[1]=1 CutOutputMode[2]=1"
        << "i1 o2 i0 i4 o2 i0 i8 o2 fC o0 i0 i1 o2 i0 i4 o2 i0 i8 fC o0 N20"
        << "2 a 2 3 2 0 2 a 2 3 2 0";
    // Two steps on input 0, the second with a 30 s delay, the first cutting
    // both outputs: step 0's OK leaves the last step's output (the clamp)
    // cut, and its pulse running out in the last step's delay releases
    // only what it set.
    QTest::newRow("multi-detection, isNG1OK2, pulse ends in the next step's delay")
        << "sysFun=3 detectNum=2 isNG1OK2=1 pulse1=600 trigInDelay[1]=300"
        << "i1 o3 t y1 fC o1 E o2 fC o0 N10"
        << "3 1 2 0";
    // Step 0's NG pulse (extra output 4 is step 2's output here) cuts no
    // other step's output and its end releases none while step 0's alarm
    // stands; the release and each step's OK do.
    QTest::newRow("multi-detection, isNG0Pulse, four steps")
        << "sysFun=3 detectNum=4 isOrderdetect=1 isNG0Pulse=1 pulse0=600 CurOutDetectNo[0]=0 CurOutDetectNo[1]=1 "
           "CurOutDetectNo[2]=2 CurOutDetectNo[3]=3 CurDetectTrigin[0]=0 CurDetectTrigin[1]=1 CurDetectTrigin[2]=2 "
           "CurDetectTrigin[3]=3 CutOutputMode[0]=0 CutOutputMode[1]=2 CutOutputMode[2]=2 CutOutputMode[3]=2"
        << "ng0 i1 a2 o1f fN a2 o1f ok0 i3 a1 i0 i4 i0 i8 i0 i10 o0 N11"
        << "1b 1f 1d 19 11 1 0";
}

void TestCycleTimers::wordsOverTime()
{
    script->run(1);
}

// Multi-detection over 3, 4 and 8 steps, each on its own input and output,
// every step in one cut mode (0 to 5), with an option's pulses long enough
// to run out only where the test makes them: isNG1OK2 with every step
// passing, isNG0Pulse with step 0 failing and isNG1Pulse with step 1
// failing (each alarm released by the door's re-check). Over the words
// published: a step's output never falls before that step passed in the
// cycle, an alarm stands through every pulse's end until its release, and
// after the cycle no output stays cut (but the last step's own output that
// the delay modes 3 and 4 cut again after its OK). One window per row runs
// the row's set-ups one after another, each from a stop and a start.
void TestCycleTimers::multiDetectionStepsKeepTheirOutputs_data()
{
    QTest::addColumn<QString>("option");
    QTest::addColumn<int>("order");
    for (const char* option : {"isNG1OK2", "isNG0Pulse", "isNG1Pulse"}) {
        QTest::addRow("%s, in order", option) << QString::fromLatin1(option) << 1;
        QTest::addRow("%s, by input", option) << QString::fromLatin1(option) << 0;
    }
}

void TestCycleTimers::multiDetectionStepsKeepTheirOutputs()
{
    QFETCH(QString, option);
    QFETCH(int, order);
    QString bad;
    QVERIFY2(CycleScript::applySetup(
                 *f->para, QStringLiteral("sysFun=3 detectNum=8 pulse0=6000 pulse1=6000 %1=1").arg(option), &bad),
             qPrintable(bad));
    MoJuWizard* w = f->start(1); // every step taught
    QVERIFY(w);
    const int failing = option == QLatin1String("isNG0Pulse") ? 0 : option == QLatin1String("isNG1Pulse") ? 1 : -1;
    const auto runOutPulses = [w] {
        using D = Cycle::Engine::Deadline;
        for (D d : {D::ClampPulse, D::EjectorPulse, D::ProductNGPulse, D::EjectorRelease})
            w->runOutDeadline(int(d));
    };
    for (int steps : {3, 4, 8}) {
        if (order == 0 && steps != 4)
            continue;
        for (int cutMode = 0; cutMode < 6; ++cutMode) {
            const QString row = QStringLiteral("%1 steps, cut mode %2").arg(steps).arg(cutMode);
            f->para->detectNum = steps;
            f->para->isOrderdetect = order;
            for (int j = 0; j < 8; ++j) {
                f->para->CurOutDetectNo[j] = j;
                f->para->CurDetectTrigin[j] = j;
                f->para->CutOutputMode[j] = cutMode;
                f->setNG(0, j, false);
            }
            f->para->CheckParamRange(); // the derived step tables
            w->StopDetect();
            w->StartDetect();
            w->cycle.repeatInput = w->virtualInput = -1;
            for (int c = 0; c < 8; ++c)
                gAllCycleNum[c] = gFailCycleNum[c] = 0;
            f->tick(0);
            f->words.clear();

            // For every published word: the steps that may have passed by then.
            QVector<int> passedBy;
            int passed = 0;
            const auto note = [&](int mayPass) {
                while (passedBy.size() < f->words.size())
                    passedBy << (passed | mayPass);
                passed |= mayPass;
            };
            for (int j = 0; j < steps; ++j) {
                const int input = 1 << (TriginNo[j] - 1);
                f->setNG(0, j, j == failing);
                f->tick(input);
                if (j == failing) {
                    note(0);
                    QVERIFY2(w->alarmState == 2, qPrintable(row));
                    runOutPulses();
                    note(0);
                    QVERIFY2(w->alarmState == 2, qPrintable(row + ": an alarm ended by a pulse"));
                    f->setNG(0, j, false);
                    f->tick(input | 0x2); // the door's re-check
                    QVERIFY2(w->alarmState != 2, qPrintable(row));
                }
                note(1 << j);
                f->tick(0);
                note(0);
            }
            runOutPulses();
            w->runOutDeadline(int(Cycle::Engine::Deadline::StepRecut));
            note(0);

            const QString words = CycleScript::hexText(f->words);
            int before = 0;
            for (int i = 0; i < f->words.size(); ++i) {
                const int word = f->words.at(i);
                for (int k = 0; k < steps; ++k) {
                    const int bit = 1 << Cycle::CycleRules::sequenceOutput(k, steps);
                    QVERIFY2(!(before & bit) || (word & bit) || (passedBy.at(i) & (1 << k)),
                             qPrintable(QStringLiteral("%1: step %2's output released before it passed, words %3")
                                            .arg(row)
                                            .arg(k)
                                            .arg(words)));
                }
                before = word;
            }
            // The delayed cut modes give each step's output back for its
            // pulse only: every one is cut again, not only the last's.
            int recut = 0;
            for (int k = 0; k < steps && (cutMode == 3 || cutMode == 4); ++k)
                recut |= 1 << Cycle::CycleRules::sequenceOutput(k, steps);
            QVERIFY2(f->outs() == recut, qPrintable(row + ": outputs left cut after the cycle, words " + words));
            QVERIFY2(gAllCycleNum[0].load() == 1 && gFailCycleNum[0].load() == (failing >= 0 ? 1 : 0),
                     qPrintable(row + ": the cycle not counted once"));
        }
    }
}

QTEST_MAIN(TestCycleTimers)
#include "tst_cycletimers.moc"

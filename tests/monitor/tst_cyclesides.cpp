// The two-sided machine modes (two-colour, turntable) as output words over
// time, on one camera: each side checked on its own detections, every
// release of an alarm leading to that side's next check, a mould signal
// that comes during an alarm kept for its release, the side in force
// carried over a start, and "Template auto update" writing each side's
// own template. Inputs are set directly and ticks run by hand, the cycle's
// timers shortened through the clock seam (the tokens are CycleScript's).
#include <QtTest>
#include <memory>

#include "../vision/camtestutil.h"
#include "core/wizardpara.h"
#include "cyclescript.h"
#include "cyclewindow.h"
#include "platform/clock.h"
#include "vision/cammerwidget.h"

class TestCycleSides : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { CycleWindow::initProgram(); }
    void init();
    void cleanup();

    void releaseLeadsToTheNextCheck_data();
    void releaseLeadsToTheNextCheck();
    void startGoesOnWithTheSide_data();
    void startGoesOnWithTheSide();
    void templateUpdateKeepsEachSideItsOwn_data();
    void templateUpdateKeepsEachSideItsOwn();

private:
    std::unique_ptr<CycleWindow> f;
    std::unique_ptr<CycleScript> cycle;
};

void TestCycleSides::init()
{
    f = std::make_unique<CycleWindow>();
    cycle = std::make_unique<CycleScript>(*f);
    QVERIFY2(f->inst->isValid(), qPrintable(f->inst->error()));
    f->para->numPicNG = 5;
    f->para->numPicOK = 5;
    CycleWindow::setInputs(0);
    Clock::setScale(0.1);
}

void TestCycleSides::cleanup()
{
    cycle.reset();
    f.reset();
    CycleWindow::setInputs(0);
}

// Turntable inputs: 0 the left end, 1 the reset key, 2 the start key, 3 the
// right end; output 0 the transfer, 1 the ejector. Two-colour inputs: 0 the
// mould open, 1 the safety door, 2 the left mould, 3 the right mould;
// output 0 the clamp, 1 the transfer. Detections 0 and 1 check the left
// product and mould, 2 and 3 the right ones.
void TestCycleSides::releaseLeadsToTheNextCheck_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("words");

    // Turntable, not half-automatic: the mold check runs on the edge of
    // the product check, so a product NG's release starts it at once.
    const QString turntable = QStringLiteral("sysFun=2 isLeftR=2 isUse0=1 ");
    QTest::newRow("turntable, left product NG, reset key") << turntable << "ng0 i1 d0 a2 ok0 i3 t d1 o0"
                                                           << "3 7 5 1 0";
    QTest::newRow("turntable, right product NG, reset key") << turntable << "ng2 i8 d2 a2 ok2 ia t d3 o0"
                                                            << "3 7 5 1 0";
    QTest::newRow("turntable, right product NG, editor's re-check") << turntable << "ng2 i8 d2 a2 ok2 r t d3 o0"
                                                                    << "3 7 5 1 0";
    QTest::newRow("turntable, right product NG, Don't Detect") << turntable << "ng2 i8 d2 a2 x t d3 o0"
                                                               << "3 7 5 1 0";
    QTest::newRow("turntable, left product NG, input 3 releases") << turntable + "isInput4NocheckCur=1"
                                                                  << "ng0 i1 d0 a2 i9 t d1 o0"
                                                                  << "3 7 5 1 0";
    // The reset key while the table shows the other end: the NG side is
    // checked again on its own regions, and stays NG with its part in.
    QTest::newRow("turntable, right product NG, reset key at the left end")
        << turntable << "ng2 i8 d2 a2 i3 a2 d2 o7 i0 ok2 ia t d3 o0"
        << "3 7 5 1 0";
    QTest::newRow("turntable, right mold NG, reset key at the left end")
        << "sysFun=2 isLeftR=2 isUse0=0"
        << "ng3 i8 d3 a2 i3 a2 d3 o5 i0 ok3 ia d3 o0 i0 i1 d1 o0"
        << "1 5 4 0 1 0";
    // Half-automatic: the start key runs the mold check; pressed during a
    // product NG's alarm, it runs it once the alarm is released.
    QTest::newRow("turntable half-auto, right product NG, start key in the alarm") << turntable + "isHalfAuto=1"
                                                                                   << "ng2 i8 d2 a2 ic ok2 ie t d3 o0"
                                                                                   << "3 7 5 1 0";
    QTest::newRow("turntable half-auto, left product NG, start key after") << turntable + "isHalfAuto=1"
                                                                           << "ng0 i1 d0 a2 ok0 i3 t o1 i5 d1 o0"
                                                                           << "3 7 5 1 0";
    // A mold NG that clears itself (its output 3 falls with the release):
    // the next end input opens the next cycle.
    QTest::newRow("turntable, right mold NG, self-clearing") << "sysFun=2 isLeftR=2 isUse0=0 isNGAlarmPulse1=1 pulse3=1"
                                                             << "ng3 i8 d3 a2 ok3 a0 p i0 i1 d1 o0"
                                                             << "1 5 d c 0 1 0";

    // Two-colour: the product check (input 0) runs the side of the last
    // mould signal; a mould signal that comes during its alarm runs that
    // mould's check once the alarm is released, on either side.
    const QString twoColour = QStringLiteral("sysFun=1 isLeftR=2 isUse0=1 ");
    QTest::newRow("two-colour, left product NG, left mould signal in the alarm")
        << twoColour << "ng0 i1 d0 a2 i5 ok0 i7 t d1 o0"
        << "3 7 5 1 0";
    QTest::newRow("two-colour, right product NG, right mould signal in the alarm")
        << twoColour << "i1 d0 i9 d3 o0 i0 ng2 i1 d2 a2 i9 ok2 ib t d3 o0"
        << "3 1 0 3 7 5 1 0";
    QTest::newRow("two-colour, right side, product NG, Don't Detect, mould signal after")
        << "sysFun=1 isLeftR=1 isUse0=1"
        << "ng2 i1 d2 a2 x t o1 i9 d3 o0"
        << "3 7 5 1 0";
    // Input 3 is the release here, not the right mould's signal: the next
    // one runs the check.
    QTest::newRow("two-colour, right product NG, input 3 releases") << twoColour + "isInput4NocheckCur=1"
                                                                    << "i1 i9 d3 o0 i0 ng2 i1 d2 a2 i9 t o1 i1 i9 d3 o0"
                                                                    << "3 1 0 3 7 5 1 0";
    // A part in either mould is NG, each released by the editor's re-check.
    QTest::newRow("two-colour, left and right mold NG") << "sysFun=1 isLeftR=2 isUse0=0"
                                                        << "ng1 i1 i5 d1 a2 ok1 r d1 o0 i0 ng3 i1 i9 d3 a2 ok3 r d3 o0"
                                                        << "1 5 4 0 1 5 4 0";
}

void TestCycleSides::releaseLeadsToTheNextCheck()
{
    cycle->run(1);
}

// A stop (as a kill) and a start in between: the side in force at the stop
// is the start's, and a turntable standing at one end shows its side.
void TestCycleSides::startGoesOnWithTheSide_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("words");

    // The production quota reached on the right and standing over the
    // start: once confirmed, the start's check runs on the right mould.
    QTest::newRow("turntable, quota standing, at the right end") << "sysFun=2 isLeftR=2 isUse0=0 productAlarmCount=1"
                                                                 << "i8 d3 o5 S8 c t d3 o0"
                                                                 << "1 5 1 0";
    QTest::newRow("turntable, quota reached on the left, moved to the right end")
        << "sysFun=2 isLeftR=2 isUse0=0 productAlarmCount=1"
        << "i1 d1 o5 S8 c t d3 o0"
        << "1 5 1 0";
    QTest::newRow("two-colour, quota standing, part in the right mould")
        << "sysFun=1 isLeftR=2 isUse0=0 productAlarmCount=1"
        << "i1 i9 d3 o5 ng3 S9 c t a2 d3 o5"
        << "1 5 1 5";
    // No alarm at the stop: the first product check runs the right side.
    QTest::newRow("two-colour, first product check after the right mould") << "sysFun=1 isLeftR=2 isUse0=1"
                                                                           << "i1 d0 i9 d3 o0 i0 ng2 S0 i1 d2 a2 o7"
                                                                           << "3 1 0 3 7";
    // A mold NG of the right side standing over the start, the table at
    // the left end: the reset key checks the right mould again.
    QTest::newRow("turntable, right mold NG standing, reset key at the left end")
        << "sysFun=2 isLeftR=2 isUse0=0"
        << "ng3 i8 d3 a2 S1 a2 d3 i3 a2 d3 o5 i1 ok3 i3 d3 o0"
        << "1 5 4 0";
}

void TestCycleSides::startGoesOnWithTheSide()
{
    cycle->run(1);
}

// "Template auto update" over cameras serving grey 90 (5a), then 110 (6e):
// each detection's template 0 starts as grey 80 + its number, within the
// 25 grey levels of a defect region's band of grey 90 but not of 110. The
// mould check that passed takes its own frame, in force for the next
// check; no other template moves. Each template's grey is checked in the
// view, in its file and after a start.
void TestCycleSides::templateUpdateKeepsEachSideItsOwn_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("words");
    QTest::addColumn<QString>("templates");

    QTest::newRow("two-colour, both sides") << "sysFun=1 isLeftR=2 isUse0=0 isUpdateTemp=1"
                                            << "D1 D3 f5a i1 i5 d1 a0 i0 i1 i9 d3 a0 f6e i0 i1 i9 d3 a0"
                                            << "1 0 1 0 1 0"
                                            << "1=5a 3=6e";
    QTest::newRow("turntable, both sides") << "sysFun=2 isLeftR=2 isUse0=0 isUpdateTemp=1"
                                           << "D1 D3 f5a i1 d1 a0 i0 i8 d3 a0 f6e i0 i8 d3 a0"
                                           << "1 0 1 0 1 0"
                                           << "1=5a 3=6e";
    QTest::newRow("turntable, right side") << "sysFun=2 isLeftR=1 isUse0=0 isUpdateTemp=1"
                                           << "D3 f5a i8 d3 a0 i0 f6e i8 d3 a0"
                                           << "1 0 1 0"
                                           << "1=51 3=6e";
    // The right check judges nothing against a template: it takes none, and
    // the left check still finds the part (the picture of 120) in its mould.
    QTest::newRow("two-colour, right check without a template region") << "sysFun=1 isLeftR=2 isUse0=0 isUpdateTemp=1"
                                                                       << "D1 f78 i1 i9 d3 a0 i0 i1 i5 d1 a2"
                                                                       << "1 0 1 5"
                                                                       << "1=51 3=53";
    QTest::newRow("multi-detection, the last step") << "sysFun=3 detectNum=3 isUpdateTemp=1"
                                                    << "D2 f5a i1 w0 a0 f6e i0 i1 w0 a0"
                                                    << "b 9 1 0 b 9 1 0"
                                                    << "1=51 2=6e";
    QTest::newRow("standard") << "sysFun=0 isUse0=0 isUpdateTemp=1"
                              << "D1 f5a i1 d1 a0 f6e i0 i1 d1 a0"
                              << "1 0 1 0"
                              << "1=6e";
    // With the settings panel open no OK is shown, and nothing waits for
    // its end: the template taken (grey 5a) judges the next check, whose
    // pictures (grey 70) are within its band but not within 51's.
    QTest::newRow("standard, settings panel open") << "sysFun=0 isUse0=0 isUpdateTemp=1"
                                                   << "D1 P1 f5a i1 E v1 f70 i0 i1 E v1 P0"
                                                   << "1 0 1 0"
                                                   << "1=70";
}

void TestCycleSides::templateUpdateKeepsEachSideItsOwn()
{
    QFETCH(QString, templates);
    for (int d = 0; d < 4; ++d) {
        const QString folder = QStringLiteral("cammer1%1").arg(d + 1);
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(CamTest::greyPicture(WindowFixture::kFrame, 0x50 + d).save(folder + QStringLiteral("/template0.bmp")));
    }
    cycle->run(1, 2);
    if (QTest::currentTestFailed())
        return;
    QList<int> steps;
    for (const QString& entry : templates.split(QLatin1Char(' '))) {
        const int step = entry.section(QLatin1Char('='), 0, 0).toInt();
        const int grey = entry.section(QLatin1Char('='), 1).toInt(nullptr, 16);
        QCOMPARE(CycleScript::heldTemplate(*f->win->camWidgets[0], step), grey);
        QCOMPARE(CycleScript::storedTemplate(step), grey);
        steps << step << grey;
    }
    f->closeWindow();
    QVERIFY(f->buildWindow());
    for (int i = 0; i < steps.size(); i += 2)
        QCOMPARE(CycleScript::heldTemplate(*f->win->camWidgets[0], steps.at(i)), steps.at(i + 1));
}

QTEST_MAIN(TestCycleSides)
#include "tst_cyclesides.moc"

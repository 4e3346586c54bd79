// A template changed in the region editor (deleted, or added from a
// recent NG picture) is in force for the very next check, before End Set,
// and one added on the NG alarm's page for the alarm's re-check or the
// next check, in every machine mode and on each side of the two-sided
// ones, with and without "Template auto update"; the templates re-taken by
// "Resample" judge the next check before the OK display of the return
// ends; and a start judges the same. The cycle
// is driven by CycleScript's tokens (cyclescript.h), its timers shortened
// through the clock seam.
#include <QtTest>
#include <memory>

#include "../vision/camtestutil.h"
#include "core/wizardpara.h"
#include "cyclescript.h"
#include "cyclewindow.h"
#include "platform/clock.h"

class TestTemplatesInForce : public QObject, public CycleScriptTest
{
    Q_OBJECT
private slots:
    void initTestCase() { CycleWindow::initProgram(); }
    void init()
    {
        setUpScript();
        f->para->numTemp = 3;
        f->para->isPswUsed = 0;
    }
    void cleanup() { tearDownScript(); }

    void templateChangesTakeForceWhenStored_data();
    void templateChangesTakeForceWhenStored();
    void resampledTemplatesJudgeTheNextCheck_data();
    void resampledTemplatesJudgeTheNextCheck();
};

// Template 0 of the mould check judged (grey 50) is far from the part in
// the mould (the pictures of grey 78); a template of the part, taught by
// mistake, alone passes it. Deleted in the region editor, it is gone from
// the very next check, before End Set: the part is NG, and "Template auto
// update" takes nothing from it. Added from the recent NG picture, it
// judges the very next check: the part passes (and the auto update may
// take it). A start judges the same. On each side of the two-sided modes,
// the standard mode and the last step of a multi-detection machine, the
// auto update off and on.
void TestTemplatesInForce::templateChangesTakeForceWhenStored_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("words");
    QTest::addColumn<int>("step");
    QTest::addColumn<bool>("partTaught"); // template 1 of the step is the part's picture

    struct Mode
    {
        const char* name;
        const char* setup;
        int step;
        const char* trigger; // the mould check's inputs, from none standing
        bool sequence;       // multi-detection: the steps run one after the other
    };
    const Mode modes[] = {
        {"standard", "sysFun=0 isUse0=0", 1, "i1", false},
        {"two-colour, left", "sysFun=1 isLeftR=2 isUse0=0", 1, "i1 i5", false},
        {"two-colour, right", "sysFun=1 isLeftR=2 isUse0=0", 3, "i1 i9", false},
        {"turntable, left", "sysFun=2 isLeftR=2 isUse0=0", 1, "i1", false},
        {"turntable, right", "sysFun=2 isLeftR=2 isUse0=0", 3, "i8", false},
        {"multi-detection, last step", "sysFun=3 detectNum=3", 2, "i1", true},
    };
    for (const Mode& m : modes) {
        const QString d = QString::number(m.step);
        const QString first = QLatin1String(m.trigger);
        const QString again = QStringLiteral("i0 ") + first;
        const auto ok = [&](const QString& run) { return run + (m.sequence ? " w0 v1" : " E v1"); };
        const auto ng = [&](const QString& run) { return run + (m.sequence ? " a2 v0" : " E v0 a2"); };
        for (int update = 0; update < 2; ++update) {
            const QString setup = QLatin1String(m.setup) + QStringLiteral(" isUpdateTemp=%1").arg(update);
            const QString suffix = update ? QStringLiteral(", auto update") : QString();
            // With the auto update on, an OK on the part would teach it: the
            // mould is empty until the template is deleted.
            QTest::addRow("%s, deleted%s", m.name, qPrintable(suffix))
                << setup
                << QStringList{"D" + d,   update ? "f50" : "f78", ok(first), "a0 f78", "X" + d + ":1",
                               ng(again), "h" + d + ":50",        "x a0 S0", "D" + d,  ng(first)}
                       .join(QLatin1Char(' '))
                << "-" << m.step << true;
            QTest::addRow("%s, added%s", m.name, qPrintable(suffix))
                << setup
                << QStringList{"D" + d, "f78",     ng(first), "x a0",
                               "A" + d, ok(again), "Z a0",    "h" + d + (update ? ":78" : ":50"),
                               "S0",    "D" + d,   ok(first), "a0"}
                       .join(QLatin1Char(' '))
                << "-" << m.step << false;
            // On the NG alarm's page: from the live picture the camera is
            // released and the next check judges with the template; from
            // the recent NG picture the alarm stands and its re-check does.
            QTest::addRow("%s, added on the alarm page%s", m.name, qPrintable(suffix))
                << setup
                << QStringList{"D" + d, "f78",   ng(first), "B a0", ok(again), "a0", "h" + d + (update ? ":78" : ":50"),
                               "S0",    "D" + d, ok(first), "a0"}
                       .join(QLatin1Char(' '))
                << "-" << m.step << false;
            QTest::addRow("%s, added on the alarm page from a recent NG picture%s", m.name, qPrintable(suffix))
                << setup
                << QStringList{"D" + d,      "f78",     ng(first), "b" + d,
                               "a2 r v1 a0", ok(again), "a0",      "h" + d + (update ? ":78" : ":50"),
                               "S0",         "D" + d,   ok(first), "a0"}
                       .join(QLatin1Char(' '))
                << "-" << m.step << false;
        }
    }
}

void TestTemplatesInForce::templateChangesTakeForceWhenStored()
{
    QFETCH(int, step);
    QFETCH(bool, partTaught);
    const QString folder = QStringLiteral("cammer1%1").arg(step + 1);
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(CamTest::greyPicture(WindowFixture::kFrame, 0x50).save(folder + QStringLiteral("/template0.bmp")));
    if (partTaught)
        QVERIFY(CamTest::greyPicture(WindowFixture::kFrame, 0x78).save(folder + QStringLiteral("/template1.bmp")));
    script->run(1, 2);
}

// Template 0 the empty mould (grey 50), template 1 the part (grey 78),
// taught by mistake: the part passes. "Resample" deletes template 1 and
// takes template 0 again from the empty mould; the region editor opens and
// End Set returns to detection. The very next check, still within the OK
// display of that return, judges on the re-taken template alone: the part
// is NG, and a start judges the same. With "Template auto update" on, the
// mould is empty until the re-sampling (an OK on the part would teach it).
void TestTemplatesInForce::resampledTemplatesJudgeTheNextCheck_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("words");
    const QString resample =
        QStringLiteral("f50 Q i0 i1 E a3 h1:50 f78 Z a1 i0 i1 E v0 a2 h1:50 x a0 S0 D1 i1 E v0 a2");
    QTest::newRow("auto update off") << "sysFun=0 isUse0=0 isUpdateTemp=0"
                                     << "D1 f78 i1 E v1 a0 " + resample << "-";
    QTest::newRow("auto update on") << "sysFun=0 isUse0=0 isUpdateTemp=1"
                                    << "D1 f50 i1 E v1 a0 " + resample << "-";
}

void TestTemplatesInForce::resampledTemplatesJudgeTheNextCheck()
{
    QVERIFY(QDir().mkpath(QStringLiteral("cammer12")));
    QVERIFY(CamTest::greyPicture(WindowFixture::kFrame, 0x50).save(QStringLiteral("cammer12/template0.bmp")));
    QVERIFY(CamTest::greyPicture(WindowFixture::kFrame, 0x78).save(QStringLiteral("cammer12/template1.bmp")));
    script->run(1, 2);
    QVERIFY(!QFile::exists(QStringLiteral("cammer12/template1.bmp")));
}

QTEST_MAIN(TestTemplatesInForce)
#include "tst_templatesinforce.moc"

// The maker's dialogs of the settings panel: the internal parameters with
// their range check, the special features over the working copy (with the
// save-mode switch that acts at once), and the permission before both.
#include <QApplication>
#include <QtTest>
#include <functional>

#include "dialogwatch.h"
#include "settings/internalparamwidget.h"
#include "settings/settingspages.h"
#include "settings/specialfeaturesdialog.h"
#include "settings/wizardparawidget.h"
#include "widgets/edit.h"
#include "widgets/indexbutton.h"
#include "windowfixture.h"

namespace {

// Runs `act` on the dialog of type D once it is shown modally.
template <class D> void onModal(std::function<void(D*)> act)
{
    // The slot under test blocks in the dialog's own event loop, so the action is queued first and
    // fires from inside that loop. Call onModal before the slot; act is captured by value because
    // onModal has returned by the time it runs.
    QTimer::singleShot(0, qApp, [act] {
        auto* d = qobject_cast<D*>(QApplication::activeModalWidget());
        QVERIFY(d);
        act(d);
    });
}

} // namespace

// Each test, and each row of internalRange, gets a fresh WindowFixture from init. The tests of the
// panel's slots call buildPanel, queue what the user does in the dialog, call the slot, and once
// it returns look at gpWParaBak, the working copy, and in places at gpWPara, which the dialogs
// must leave alone.
class TestFeatureDialogs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { WindowFixture::initProgram(); }
    void init();
    void cleanup();

    void internalRange_data();
    void internalRange();
    void internalParamsReachTheWorkingCopyOnOK();
    void refusedPermissionShowsNothing();
    void specialFeaturesRoundTrip();
    void specialFeaturesCancelChangesNothing();

private:
    WizardParaWidget* buildPanel();

    std::unique_ptr<WindowFixture> f;
    std::unique_ptr<SettingsPages> pages;
};

void TestFeatureDialogs::init()
{
    f = std::make_unique<WindowFixture>();
    QVERIFY2(f->inst->isValid(), qPrintable(f->inst->error()));
}

void TestFeatureDialogs::cleanup()
{
    // The window goes first, while the page hooks it was built with still exist; the members' own
    // destruction order would be the reverse. pages is empty after internalRange, which builds no
    // panel.
    f.reset();
    pages.reset();
}

WizardParaWidget* TestFeatureDialogs::buildPanel()
{
    pages = std::make_unique<SettingsPages>();
    // The hooks must be in place before build, since panel() below hands out the panel belonging
    // to that window.
    gpPageHooks = pages.get();
    f->build(1);
    *gpWParaBak = *gpWPara;
    // The copy above overwrites the working copy, so a test sets its values in gpWParaBak only
    // after this call.
    return pages->panel();
}

void TestFeatureDialogs::internalRange_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("defaults") << 45 << 0 << 255 << true;
    // Both bounds are inclusive, so 50 within 50 to 50 passes.
    QTest::newRow("all equal") << 50 << 50 << 50 << true;
    QTest::newRow("below the minimum") << 30 << 40 << 255 << false;
    QTest::newRow("above the maximum") << 200 << 0 << 100 << false;
    QTest::newRow("minimum above maximum") << 50 << 60 << 40 << false;
}

void TestFeatureDialogs::internalRange()
{
    QFETCH(int, value);
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(bool, accepted);
    InternalParamWidget dialog;
    dialog.init({{"defectSensitivity", value}, {"defectSensitivityMin", min}, {"defectSensitivityMax", max}});
    // Away from the screen's corner, as the settings panel places it.
    dialog.show();
    dialog.move(150, 120);
    QString warning;
    QPoint boxCentre;
    if (!accepted)
        QTimer::singleShot(0, qApp, [&warning, &boxCentre] {
            // Runs while dialog.accept() waits for the warning to close, so the two locals
            // captured by reference are still alive. The box's position is read before it is
            // dismissed.
            auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            QVERIFY(box);
            warning = box->property("text").toString();
            boxCentre = box->geometry().center();
            box->accept();
        });
    dialog.accept();
    // A refused accept() leaves result() at its initial value, Rejected.
    QCOMPARE(dialog.result() == QDialog::Accepted, accepted);
    if (accepted) {
        QJsonObject out;
        dialog.save(out);
        QCOMPARE(
            out,
            QJsonObject({{"defectSensitivity", value}, {"defectSensitivityMin", min}, {"defectSensitivityMax", max}}));
    } else {
        QCOMPARE(warning, QStringLiteral("参数设置出错，请重新设置"));
        // The box stands over the dialog it answers.
        QVERIFY2((boxCentre - dialog.geometry().center()).manhattanLength() <= 2,
                 qPrintable(QStringLiteral("box centred at (%1,%2), the dialog at (%3,%4)")
                                .arg(boxCentre.x())
                                .arg(boxCentre.y())
                                .arg(dialog.geometry().center().x())
                                .arg(dialog.geometry().center().y())));
    }
}

void TestFeatureDialogs::internalParamsReachTheWorkingCopyOnOK()
{
    WizardParaWidget* panel = buildPanel();
    // With this account the slot opens the dialog with no password dialog in front, which the cast
    // in onModal relies on.
    f->logIn(QStringLiteral("fac"));
    gpWParaBak->defectSensitivity = 50;
    gpWParaBak->defectSensitivityMin = 10;
    gpWParaBak->defectSensitivityMax = 200;
    onModal<InternalParamWidget>([](InternalParamWidget* d) {
        QCOMPARE(d->defaultBox->value(), 50);
        QCOMPARE(d->minBox->value(), 10);
        QCOMPARE(d->maxBox->value(), 200);
        d->defaultBox->setValue(77);
        d->maxBox->setValue(90);
        d->accept();
    });
    panel->SlotInternalParam();
    QCOMPARE(gpWParaBak->defectSensitivity, 77);
    QCOMPARE(gpWParaBak->defectSensitivityMin, 10);
    QCOMPARE(gpWParaBak->defectSensitivityMax, 90);
    // OK writes to the working copy alone; gpWPara keeps its default of 45.
    QCOMPARE(gpWPara->defectSensitivity, 45);

    // A refused range, then Cancel: the working copy keeps its values.
    onModal<InternalParamWidget>([](InternalParamWidget* d) {
        // The dialog reopens with 77, 10 and 90. A minimum of 80 lies above the value 77, so
        // accept() warns and the dialog stays open. The answer to the warning is queued first,
        // because accept() does not return until the warning is closed.
        d->minBox->setValue(80);
        ModalAnswerer::answerNext(true);
        d->accept();
        QVERIFY(d->isVisible());
        d->reject();
    });
    panel->SlotInternalParam();
    QCOMPARE(gpWParaBak->defectSensitivity, 77);
    QCOMPARE(gpWParaBak->defectSensitivityMin, 10);
}

void TestFeatureDialogs::refusedPermissionShowsNothing()
{
    WizardParaWidget* panel = buildPanel();
    f->accounts->isUseFace = false;
    const WizardPara before = *gpWParaBak;
    for (auto slot : {&WizardParaWidget::SlotInternalParam, &WizardParaWidget::SlotSpecialFeatures}) {
        // A new watch for each slot starts the count afresh. A count of 1 means the password
        // dialog came up and nothing followed it.
        DialogWatch watch;
        ModalAnswerer::answerNext(false); // the maker's password dialog
        (panel->*slot)();
        QCOMPARE(watch.shown, 1);
    }
    QCOMPARE(gpWParaBak->defectSensitivity, before.defectSensitivity);
    QCOMPARE(gpWParaBak->isUseStatistics, before.isUseStatistics);
}

// The save mode shows as it is in the window and stays on through OK; the
// first NG-template box reaches entry 0 and entries 2 to 7 keep theirs.
void TestFeatureDialogs::specialFeaturesRoundTrip()
{
    WizardParaWidget* panel = buildPanel();
    f->logIn(QStringLiteral("fac"));
    // The save mode is a field of the window, not of WizardPara, so it is set and checked there.
    f->win->isSaveMode = true;
    // All eight entries start at 1, so a 0 written to the wrong entry shows in the list compared
    // below.
    for (int& v : gpWParaBak->isAddNGTemps)
        v = 1;
    gpWParaBak->isUseStatistics = 1;
    gpWParaBak->isContinueDraw = 0;
    onModal<SpecialFeaturesDialog>([](SpecialFeaturesDialog* d) {
        QVERIFY(d->box("isSaveMode")->isChecked());
        QVERIFY(d->box("isUseStatistics")->isChecked());
        QVERIFY(!d->box("isContinueDraw")->isChecked());
        QCOMPARE(d->ngTemplateBoxes.size(), 2);
        // Box 0 goes to 0 and box 1 stays at 1; the six entries after them have no box of their
        // own.
        d->ngTemplateBoxes.at(0)->setValue(0);
        d->box("isContinueDraw")->setValue(1);
        d->accept();
    });
    panel->SlotSpecialFeatures();
    QVERIFY(f->win->isSaveMode);
    QCOMPARE(gpWParaBak->isContinueDraw, 1);
    QCOMPARE(gpWParaBak->isUseStatistics, 1);
    QCOMPARE(QList<int>(std::begin(gpWParaBak->isAddNGTemps), std::end(gpWParaBak->isAddNGTemps)),
             (QList<int>{0, 1, 1, 1, 1, 1, 1, 1}));
    QCOMPARE(gpWPara->isContinueDraw, 0);

    // Switching the save mode off acts on the window at once.
    onModal<SpecialFeaturesDialog>([](SpecialFeaturesDialog* d) {
        d->box("isSaveMode")->setValue(0);
        d->accept();
    });
    panel->SlotSpecialFeatures();
    QVERIFY(!f->win->isSaveMode);
}

void TestFeatureDialogs::specialFeaturesCancelChangesNothing()
{
    WizardParaWidget* panel = buildPanel();
    f->logIn(QStringLiteral("fac"));
    const WizardPara before = *gpWParaBak;
    onModal<SpecialFeaturesDialog>([](SpecialFeaturesDialog* d) {
        // Switched on and then cancelled, so the window must still have it off afterwards.
        d->box("isSaveMode")->setValue(1);
        d->box("isRectToPolygon")->setValue(1);
        d->ngTemplateBoxes.at(1)->setValue(1);
        d->reject();
    });
    panel->SlotSpecialFeatures();
    QVERIFY(!f->win->isSaveMode);
    QCOMPARE(gpWParaBak->isRectToPolygon, before.isRectToPolygon);
    QCOMPARE(gpWParaBak->isAddNGTemps[1], before.isAddNGTemps[1]);
}

// The dialogs and the timers on qApp need a running QApplication, which QTEST_MAIN creates.
QTEST_MAIN(TestFeatureDialogs)
#include "tst_featuredialogs.moc"

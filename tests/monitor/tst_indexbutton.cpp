// The right button bar: which controls show for the settings and the
// account's role, the snapshot choice per machine mode, the account button
// and its menu, and the logo that collapses the bar.
#include <QMenu>
#include <QWidgetAction>
#include <QtTest>

#include "../accounts/accountsfixture.h"
#include "monitor/indexbutton.h"
#include "widgets/indexbutton.h"
#include "windowfixture.h"

// Checks the right button bar inside a real main window: what it shows, what its snapshot choice
// offers, and how it follows logins, logouts and the logo. Each test sets the parameters on the
// fixture first and then calls build(), which returns the window whose indexButton is examined.
// Later changes reach the bar by different paths: settings through checkShowHide() or ShowHide(),
// accounts through the login and logout themselves. The fixture is made anew for each test and
// data row, so no parameter or account carries over.
class TestIndexButton : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { WindowFixture::initProgram(); }
    void init();
    void cleanup() { f.reset(); }

    void visibilityFollowsTheSettings_data();
    void visibilityFollowsTheSettings();
    void snapshotChoicePerMode_data();
    void snapshotChoicePerMode();
    void menuPerRole_data();
    void menuPerRole();
    void logoutThroughTheMenu();
    void logoCollapsesTheBar();

private:
    std::unique_ptr<WindowFixture> f;
};

void TestIndexButton::init()
{
    // Qt Test calls this before each data row too, and skips the row's test function if the check
    // below fails.
    f = std::make_unique<WindowFixture>();
    QVERIFY2(f->inst->isValid(), qPrintable(f->inst->error()));
}

void TestIndexButton::visibilityFollowsTheSettings_data()
{
    // These five columns are copied into the parameters before the window is built; "shown" holds
    // the expected result.
    QTest::addColumn<int>("sysFun");
    QTest::addColumn<bool>("psw");
    QTest::addColumn<bool>("manTrig");
    QTest::addColumn<bool>("use0");
    QTest::addColumn<bool>("statistics");
    // account, product snapshot, mold snapshot, multi snapshot row, statistics
    QTest::addColumn<QList<bool>>("shown");
    // Product detection is on here, yet no snapshot button may show, because isShowManTrig is off.
    QTest::newRow("all off") << 0 << false << false << true << false << QList<bool>{false, false, false, false, false};
    QTest::newRow("lock on shows the account button")
        << 0 << true << false << false << false << QList<bool>{true, false, false, false, false};
    QTest::newRow("standard, product detection off: mold snapshot only")
        << 0 << false << true << false << false << QList<bool>{false, false, true, false, false};
    QTest::newRow("standard, both snapshots")
        << 0 << false << true << true << false << QList<bool>{false, true, true, false, false};
    // With sysFun 1 the snapshot row takes the place of both single buttons, although the same
    // flags show both of them in the standard mode.
    QTest::newRow("two-colour: the snapshot row")
        << 1 << false << true << true << false << QList<bool>{false, false, false, true, false};
    QTest::newRow("multi-detection with statistics")
        << 3 << true << true << true << true << QList<bool>{true, false, false, true, true};
}

void TestIndexButton::visibilityFollowsTheSettings()
{
    QFETCH(int, sysFun);
    QFETCH(bool, psw);
    QFETCH(bool, manTrig);
    QFETCH(bool, use0);
    QFETCH(bool, statistics);
    QFETCH(QList<bool>, shown);
    f->para->sysFun = sysFun;
    f->para->isPswUsed = psw;
    f->para->isShowManTrig = manTrig;
    f->para->isUse0 = use0;
    f->para->isUseStatistics = statistics;
    MoJuWizard* w = f->build(0);
    // isVisible() is true only when the parents are shown as well, so without this call every
    // visibility check would fail.
    w->show();
    IndexButton* bar = w->indexButton;
    bar->checkShowHide();
    QVERIFY(bar->isVisible());
    // The order must match the "shown" lists of the data rows, since the two are compared by
    // index. The failure message is that index: "3" means the snapshot row.
    const QList<QWidget*> controls{bar->accountButton, bar->manualTrig0Button, bar->manualTrig1Button,
                                   bar->muliManualTrigButton, bar->statisticsButton};
    for (int i = 0; i < controls.size(); ++i)
        QVERIFY2(controls.at(i)->isVisible() == shown.at(i), qPrintable(QString::number(i)));
    // The choice box belongs to the snapshot row and must appear and vanish with it.
    QCOMPARE(bar->trigComboBox->isVisible(), shown.at(3));
    // These buttons depend on none of the varied settings and must be visible in every row.
    for (QWidget* main : {bar->multiScreenButton, bar->startStopButton, bar->systemParaButton, bar->reTrainButton,
                          bar->adjustAreaButton})
        QVERIFY(main->isVisible());

    // Changed settings are applied with the bar hidden; the next expansion
    // follows them.
    f->para->isPswUsed = !psw;
    bar->ShowHide(0);
    QVERIFY(!bar->isVisible());
    bar->show(); // what the next camera touch does to a hidden bar
    // The lock was inverted above, so a row that began without the account button now has to show
    // it, and the other way round. A plain show() must be enough for that.
    QCOMPARE(bar->accountButton->isVisible(), !psw);
}

void TestIndexButton::snapshotChoicePerMode_data()
{
    QTest::addColumn<int>("sysFun");
    QTest::addColumn<int>("detections");
    // Indexes into gaLanStr, in the order in which the entries must appear in the choice.
    QTest::addColumn<QList<int>>("texts");
    QTest::newRow("standard: empty") << 0 << 2 << QList<int>{};
    QTest::newRow("two-colour: four sides") << 1 << 4 << QList<int>{372, 373, 374, 375};
    QTest::newRow("multi-detection: three") << 3 << 3 << QList<int>{477, 478, 479};
}

void TestIndexButton::snapshotChoicePerMode()
{
    QFETCH(int, sysFun);
    QFETCH(int, detections);
    QFETCH(QList<int>, texts);
    f->para->sysFun = sysFun;
    f->para->detectNum = detections;
    f->para->isShowManTrig = 1;
    MoJuWizard* w = f->build(0);
    ComboBox* combo = w->indexButton->trigComboBox;
    // Comparing the count first catches surplus entries and keeps the loop below within the items
    // that exist.
    QCOMPARE(combo->count(), texts.size());
    for (int i = 0; i < texts.size(); ++i)
        QCOMPARE(combo->itemText(i), gaLanStr[texts.at(i)][gLan]);
    // The standard mode has no entry to choose. Otherwise the last one is taken: with four sides
    // index 3 is set, and CurChooseTrig() must return 3, the position and not the text number.
    if (!texts.isEmpty()) {
        combo->setCurrentIndex(texts.size() - 1);
        QCOMPARE(w->indexButton->CurChooseTrig(), texts.size() - 1);
    }
}

void TestIndexButton::menuPerRole_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<bool>("menu");
    QTest::addColumn<bool>("password");
    QTest::addColumn<bool>("manage");
    QTest::newRow("operator") << "operator" << true << true << false;
    QTest::newRow("administrator") << "admin" << true << true << true;
    // The manufacturer may manage accounts but is not offered a password change, the reverse of
    // the operator.
    QTest::newRow("manufacturer") << "fac" << true << false << true;
    // Without a menu the test returns early, so the last two values of this row are not compared.
    QTest::newRow("not logged in") << "" << false << false << false;
}

void TestIndexButton::menuPerRole()
{
    QFETCH(QString, account);
    QFETCH(bool, menu);
    QFETCH(bool, password);
    QFETCH(bool, manage);
    f->para->isPswUsed = 1;
    MoJuWizard* w = f->build(0);
    IndexButton* bar = w->indexButton;
    // The login comes after build(), so the bar has to update itself; nothing here refreshes it by
    // hand.
    if (!account.isEmpty())
        f->logIn(account); // the login signal reaches the bar
    QCOMPARE(bar->accountButton->text(), f->accounts->curAccountInfo.name);
    QCOMPARE(bar->accountButton->menu() != nullptr, menu);
    if (!menu)
        return;
    // An action's isVisible() is its own flag, so the menu need not be open for these checks.
    QVERIFY(bar->switchAccountAction->isVisible());
    QCOMPARE(bar->modifyPasswordAction->isVisible(), password);
    QCOMPARE(bar->accountManageAction->isVisible(), manage);
    QVERIFY(bar->logoutAction->isVisible());
}

void TestIndexButton::logoutThroughTheMenu()
{
    f->para->isPswUsed = 1;
    MoJuWizard* w = f->build(0);
    f->accounts->isUseFace = false;
    IndexButton* bar = w->indexButton;
    f->logIn(QStringLiteral("admin"));
    QVERIFY(bar->accountButton->menu());

    // Triggering the action does what choosing it in the menu would do, without opening a popup
    // that waits for input.
    bar->logoutAction->trigger();
    QVERIFY(!f->accounts->isLogin());
    QCOMPARE(bar->accountButton->text(), QStringLiteral("未登录"));
    // The menu must be gone and not merely emptied, because the click below relies on the button
    // having none.
    QCOMPARE(bar->accountButton->menu(), nullptr);

    // Without a menu a click asks for a login; a refused one changes nothing.
    DialogUser user(QList<DialogUser::Step>{});
    // The simulated user has no steps to play and must exist before the click, as the login is
    // answered while click() is still running. Exactly one cancel shows that one login was asked
    // for.
    bar->accountButton->click();
    QCOMPARE(user.cancels, 1);
    QCOMPARE(bar->accountButton->text(), QStringLiteral("未登录"));
    QCOMPARE(bar->accountButton->menu(), nullptr);
}

void TestIndexButton::logoCollapsesTheBar()
{
    MoJuWizard* w = f->build(0);
    w->show();
    IndexButton* bar = w->indexButton;
    // The bar takes the rightmost 240 pixels over the full height: on a screen 1024 wide it would
    // start at x = 784.
    QCOMPARE(bar->geometry(), QRect(gShowW - 240, 0, 240, gShowH));
    bar->checkShowHide();
    QVERIFY(bar->isVisible());
    bar->logoButton->click();
    QVERIFY(!bar->isVisible());
    // The bar's own isShow flag has to change together with the widget's visibility.
    QVERIFY(!bar->isShow);
    // Collapsing is not permanent: the next checkShowHide() brings the bar back, its buttons
    // included.
    bar->checkShowHide();
    QVERIFY(bar->isVisible());
    QVERIFY(bar->multiScreenButton->isVisible());
}

// Widgets are created here, so the full application object is needed.
QTEST_MAIN(TestIndexButton)
#include "tst_indexbutton.moc"

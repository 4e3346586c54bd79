// The main window's actions: the login gates of the button-bar slots and
// what they do when the cycle raised an alarm while the operator was
// asked, re-sampling, start and stop, the account records and the
// supervision of a lost camera.
#include <QComboBox>
#include <QMenu>
#include <QWidgetAction>
#include <QSignalBlocker>
#include <QtTest>

#include "../accounts/accountsfixture.h"
#include "../accounts/modalscript.h"
#include "core/paramdefaults.h"
#include "cyclewindow.h"
#include "monitor/drawroiwidget.h"
#include "monitor/indexbutton.h"
#include "monitor/iostatuswidget.h"
#include "monitor/statisticswidget.h"
#include "vision/cammerwidget.h"
#include "widgets/indexbutton.h"
#include "widgets/slider.h"
#include "widgets/warnbox.h"

class TestMoJuActions : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { WindowFixture::initProgram(); }
    void init();
    void cleanup()
    {
        f.reset();
        gSource = -1;
        gFromTrain = 0;
    }

    void gatedSlotsRefuseWithoutTheRight_data();
    void gatedSlotsRefuseWithoutTheRight();
    void settingsOpenWithTheRightButNotOverAnAlarm();
    void alarmRaisedWhileTheOperatorIsAsked_data();
    void alarmRaisedWhileTheOperatorIsAsked();
    void reSamplingMarksTemplatesAndRecords_data();
    void reSamplingMarksTemplatesAndRecords();
    void startAndStop();
    void accountRecords();
    void lostCamera_data();
    void lostCamera();
    void returnToldAfterALossNoTickMet();
    void cameraTouchBringsTheBarBack();
    void editorOpensOverTheBars_data();
    void editorOpensOverTheBars();
    void statisticsButtonShowsTheScreen();
    void passwordChangeOfTheLoggedInAccount();
    void accountManagementOpensTheAdministration();
    void questionEndsWithTheLogin_data();
    void questionEndsWithTheLogin();
    void accountMenuEndsWithTheLogin_data();
    void accountMenuEndsWithTheLogin();
    void passwordDialogEndsWithTheLogin();
    void alarmClosesTheViewsWaits();

private:
    std::unique_ptr<CycleWindow> f;
};

void TestMoJuActions::init()
{
    f = std::make_unique<CycleWindow>();
    QVERIFY2(f->inst->isValid(), qPrintable(f->inst->error()));
}

// With the parameter lock on and nobody logged in, every gated slot asks
// for a login; a cancelled login leaves the window as it was.
void TestMoJuActions::gatedSlotsRefuseWithoutTheRight_data()
{
    QTest::addColumn<QString>("slot");
    QTest::newRow("system parameters") << "SlotSystemPara";
    QTest::newRow("area settings") << "SlotAdjustArea";
    QTest::newRow("re-sample") << "SlotReTrain";
    QTest::newRow("stop detection") << "SlotStartStop";
}

void TestMoJuActions::gatedSlotsRefuseWithoutTheRight()
{
    QFETCH(QString, slot);
    f->para->isPswUsed = 1;
    MoJuWizard* w = f->build(1);
    f->accounts->isUseFace = false;
    int opened = 0;
    w->regionEditor.open = [&opened](int) { ++opened; };
    const QStringList before = WindowFixture::records();

    DialogUser user(QList<DialogUser::Step>{});
    QVERIFY(QMetaObject::invokeMethod(w, slot.toLatin1().constData()));
    QCOMPARE(user.cancels, 1);
    QCOMPARE(f->pages.shown, 0);
    QCOMPARE(opened, 0);
    QCOMPARE(w->alarmState, 0);
    QCOMPARE(w->runState, 1);
    QCOMPARE(w->cycleKind, 0);
    QVERIFY(!gpChooseBox->isVisible());
    QCOMPARE(WindowFixture::records(), before);
}

void TestMoJuActions::settingsOpenWithTheRightButNotOverAnAlarm()
{
    f->para->isPswUsed = 1;
    f->para->numTemp = 7;
    MoJuWizard* w = f->build(1);
    f->logIn(QStringLiteral("admin"));
    w->indexButton->show();

    w->alarmState = 2;
    w->SlotSystemPara();
    QCOMPARE(f->pages.shown, 0);

    w->alarmState = 0;
    w->SlotSystemPara();
    QCOMPARE(f->pages.shown, 1);
    QCOMPARE(f->bak->numTemp, 7);
    QVERIFY(w->indexButton->isHidden());
    QVERIFY(!w->zoomSlider->isVisible());

    // With the settings panel open no other panel opens.
    int opened = 0;
    w->regionEditor.open = [&opened](int) { ++opened; };
    w->SlotAdjustArea();
    w->SlotSystemPara();
    QCOMPARE(opened, 0);
    QCOMPARE(f->pages.shown, 1);
}

// The parameter lock on, nobody logged in: a button asks for the login,
// and while the box waits the mold opens on a bad part, which raises the
// NG alarm. Whether the operator then logs in (and says yes to a question)
// or cancels, the alarm page stays with the clamp cut and the alarm on,
// and the re-check clears it as usual.
void TestMoJuActions::alarmRaisedWhileTheOperatorIsAsked_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<bool>("logIn");
    QTest::addColumn<bool>("question"); // a yes-or-no question follows the login
    QTest::newRow("area settings") << "SlotAdjustArea" << true << false;
    QTest::newRow("system parameters") << "SlotSystemPara" << true << false;
    QTest::newRow("re-sample") << "SlotReTrain" << true << false;
    QTest::newRow("stop detection") << "SlotStartStop" << true << true;
    QTest::newRow("region editing after re-sampling") << "CheckArea" << true << false;
    QTest::newRow("region editing after re-sampling, refused") << "CheckArea" << false << false;
}

void TestMoJuActions::alarmRaisedWhileTheOperatorIsAsked()
{
    QFETCH(QString, slot);
    QFETCH(bool, logIn);
    QFETCH(bool, question);
    f->para->isPswUsed = 1;
    f->para->isUse0 = 0;
    MoJuWizard* w = f->start(1);
    QVERIFY(w);
    f->accounts->isUseFace = false;
    w->show();
    const QString admin = f->accounts->getAccountInfoFromName(QStringLiteral("admin")).name;
    const QString password = ParamDefaults::builtInAccountPassword(QStringLiteral("admin"));

    ModalScript user;
    user.on("AccountPassWordDlg", [&](QWidget* dlg) {
        f->setNG(0, 1, true);
        f->tick(1);
        f->tick(0);
        if (!logIn) {
            ModalScript::press(dlg, "cancelBtn");
            return;
        }
        auto* accounts = dlg->findChild<QComboBox*>(QStringLiteral("accountComboBox"));
        accounts->setCurrentIndex(accounts->findText(admin));
        ModalScript::type(dlg, "passwordEdit", password);
        ModalScript::press(dlg, "okBtn");
    });
    if (question)
        user.answer("ChooseBox", true);
    if (slot == QLatin1String("CheckArea"))
        w->CheckArea(true);
    else
        QVERIFY(QMetaObject::invokeMethod(w, slot.toLatin1().constData()));
    QVERIFY(user.done());

    QCOMPARE(w->alarmState, 2);
    QCOMPARE(w->runState, 3);
    QCOMPARE(gSource, 1); // the alarm page, not region editing
    QCOMPARE(gFromTrain, 0);
    QCOMPARE(f->outs() & 0xF, 0x5);
    QCOMPARE(f->pages.shown, 0);
    QCOMPARE(w->cycleKind, 0);
    QVERIFY(!WindowFixture::records().contains(gaLanStr[141][gLan] + QStringLiteral("|operate")));

    f->setNG(0, 1, false);
    w->drawROIWidget->SlotReCheck();
    QVERIFY(w->alarmState != 2);
    QCOMPARE(w->runState, 1);
    QCOMPARE(f->outs() & 0x5, 0);
}

void TestMoJuActions::reSamplingMarksTemplatesAndRecords_data()
{
    QTest::addColumn<int>("shown");     // curCamera; 2 = tiled
    QTest::addColumn<bool>("separate"); // isSeparateSampling
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<QList<bool>>("marked"); // per camera: templates marked missing
    QTest::addColumn<QString>("record");
    QTest::newRow("all tiled, separate sampling") << 2 << true << false << QList<bool>{true, true} << "585";
    QTest::newRow("one shown, separate sampling") << 1 << true << false << QList<bool>{false, true} << "586";
    QTest::newRow("one shown, all sampled, stopped") << 1 << false << true << QList<bool>{true, true} << "585";
}

void TestMoJuActions::reSamplingMarksTemplatesAndRecords()
{
    QFETCH(int, shown);
    QFETCH(bool, separate);
    QFETCH(bool, stopped);
    QFETCH(QList<bool>, marked);
    QFETCH(QString, record);
    f->para->isSeparateSampling = separate;
    MoJuWizard* w = f->build(2);
    QCOMPARE(numCamera, 2);
    int deleted = 0;
    w->regionEditor.deleteAllTemplates = [&deleted] { ++deleted; };
    w->curCamera = shown;
    if (stopped)
        w->StopDetect();
    for (int c = 0; c < 2; ++c) {
        CammerWidget* view = w->camWidgets[c];
        view->isOK = false;
        if (view->ignoreMask[1])
            view->ignoreMask[1][0] = 255;
        view->roiOK[1][5] = false;
    }

    // Answering no changes nothing.
    ModalAnswerer::answerNext(false);
    w->SlotReTrain();
    QCOMPARE(w->cycleKind, 0);
    QCOMPARE(deleted, 0);

    QString asked;
    ModalAnswerer::answerNext(true, 5000, &asked);
    w->SlotReTrain();
    QCOMPARE(asked, gaLanStr[137][gLan]);
    QCOMPARE(deleted, 1);
    QCOMPARE(w->cycleKind, 1);
    QCOMPARE(w->runState, 1);
    for (int c = 0; c < 2; ++c) {
        CammerWidget* view = w->camWidgets[c];
        QCOMPARE(w->templateMissing[c][1], marked.at(c));
        QCOMPARE(w->templateMissing[c][0], false); // detection 0 not in use
        QCOMPARE(view->isOK, marked.at(c));
        QCOMPARE(view->roiOK[1][5], marked.at(c));
        if (view->ignoreMask[1])
            QCOMPARE(view->ignoreMask[1][0] == 0, marked.at(c));
    }
    const QString who = record == QLatin1String("585") ? gaLanStr[585][gLan] : gaLanStr[586][gLan].arg(2);
    QVERIFY(WindowFixture::records().contains(who + gaLanStr[139][gLan] + QStringLiteral("|operate")));
    if (stopped)
        QVERIFY(WindowFixture::records().contains(gaLanStr[141][gLan] + QStringLiteral("|operate")) == false);
}

void TestMoJuActions::startAndStop()
{
    MoJuWizard* w = f->build(1);
    QCOMPARE(w->indexButton->startStopButton->text(), gaLanStr[127][gLan]);

    ModalAnswerer::answerNext(false);
    w->SlotStartStop();
    QCOMPARE(w->runState, 1);

    ModalAnswerer::answerNext(true);
    w->SlotStartStop();
    QCOMPARE(w->runState, 3);
    QCOMPARE(w->indexButton->startStopButton->text(), gaLanStr[136][gLan]);

    // Starting needs neither a login nor a question.
    f->para->isPswUsed = 1;
    w->SlotStartStop();
    QCOMPARE(w->runState, 1);
    QCOMPARE(w->indexButton->startStopButton->text(), gaLanStr[127][gLan]);
    const QStringList rows = WindowFixture::records();
    QCOMPARE(rows.count(gaLanStr[141][gLan] + QStringLiteral("|operate")), 1);
    QCOMPARE(rows.count(gaLanStr[142][gLan] + QStringLiteral("|operate")), 1);

    // Not while the settings panel is open.
    f->pages.settings->show();
    w->SlotStartStop();
    QCOMPARE(w->runState, 1);
}

// A login writes one record; a switch writes the old account's logout and
// the new login; a logout writes only the logout of the real account.
void TestMoJuActions::accountRecords()
{
    f->build(0);
    const int start = WindowFixture::records().size();
    f->logIn(QStringLiteral("operator"));
    f->logIn(QStringLiteral("admin"));
    f->accounts->logout();
    const QStringList rows = WindowFixture::records().mid(start);
    const QString op = f->accounts->getAccountInfoFromName(QStringLiteral("operator")).name;
    const QString admin = f->accounts->getAccountInfoFromName(QStringLiteral("admin")).name;
    QCOMPARE(rows, (QStringList{op + QStringLiteral("成功登录|info"), op + QStringLiteral("成功登出|info"),
                                admin + QStringLiteral("成功登录|info"), admin + QStringLiteral("成功登出|info")}));
    QCOMPARE(gpWin->indexButton->accountButton->menu(), nullptr);
}

void TestMoJuActions::lostCamera_data()
{
    QTest::addColumn<bool>("stopped");
    QTest::addColumn<bool>("ownBox"); // isCameraDisconnect
    QTest::newRow("during detection") << false << false;
    QTest::newRow("while stopped") << true << false;
    QTest::newRow("own lost-camera box") << false << true;
}

void TestMoJuActions::lostCamera()
{
    QFETCH(bool, stopped);
    QFETCH(bool, ownBox);
    f->para->isCameraDisconnect = ownBox;
    MoJuWizard* w = f->build(1);
    f->passStartCheck(); // the clamp not held by the start
    if (stopped)
        w->StopDetect();
    gpControlIO->IOSetOut(0, 0);
    gpControlIO->IOFlashOut();

    // The cycle tick (which cuts the clamp on a failed camera check in any
    // state and shows the shared box) is held so that only the loss report
    // acts: its timer stopped, and not restarted by the output word the
    // report publishes, which the report's pass over the events could run.
    w->runTimer->stop();
    // The view reports the loss through its hook.
    {
        const QSignalBlocker holdTick(gpControlIO);
        w->camWidgets[0]->SlotLoss();
    }
    QCOMPARE(f->outs() & 1, stopped ? 0 : 1);
    // Told in a box of its own, never in the shared box (a message of its
    // that waits would be written over): the lost-camera box, or the loss
    // notice; the tick that meets the loss keeps telling it the same way.
    for (int tick = 0; tick < 2; ++tick) {
        QCOMPARE(gpLostCameraWarnBox->isVisible(), ownBox);
        QCOMPARE(w->lossNoticeBox && w->lossNoticeBox->isVisible(), !ownBox);
        if (!ownBox)
            QCOMPARE(w->lossNoticeBox->text(), gaLanStr[39][gLan]);
        QVERIFY(!gpWarnBox->isVisible());
        const QSignalBlocker holdTick(gpControlIO);
        w->Run();
    }
    QVERIFY(!w->CameraCheck());
    gpLostCameraWarnBox->hide();

    // The folder camera answers again: the restart clears the warning.
    w->CameraRestart();
    QVERIFY(w->CameraCheck());
    QVERIFY(!w->lossNoticeBox || !w->lossNoticeBox->isVisible());
    QVERIFY(w->ledTimer->isActive());
}

// A camera lost and back before any tick met its loss (the view reported
// it, and it answers again at once): the next tick still tells the return,
// and the loss notice does not stay saying that it is lost.
void TestMoJuActions::returnToldAfterALossNoTickMet()
{
    MoJuWizard* w = f->build(1);
    f->passStartCheck();
    w->runTimer->stop();
    {
        const QSignalBlocker holdTick(gpControlIO);
        w->camWidgets[0]->SlotLoss();
    }
    QVERIFY(w->lossNoticeBox && w->lossNoticeBox->isVisible());
    QCOMPARE(w->lossNoticeBox->text(), gaLanStr[39][gLan]);
    QVERIFY(w->camWidgets[0]->reconnectOnce());
    QTRY_VERIFY_WITH_TIMEOUT(w->camWidgets[0]->frameUsable(), kWaitMs);
    w->Run();
    QVERIFY(w->lossNoticeBox->isVisible());
    QCOMPARE(w->lossNoticeBox->text(), gaLanStr[656][gLan]);
    QVERIFY(WindowFixture::records().contains(gaLanStr[656][gLan] + QStringLiteral("|info")));
}

void TestMoJuActions::cameraTouchBringsTheBarBack()
{
    MoJuWizard* w = f->build(1);
    w->show();
    IndexButton* bar = w->indexButton;
    QVERIFY(bar->isHidden());

    w->alarmState = 2;
    w->viewTouched();
    QVERIFY(bar->isHidden());
    QVERIFY(bar->showHideTimer->isActive());

    w->alarmState = 0;
    w->viewTouched();
    QVERIFY(!bar->isHidden());
    QVERIFY(bar->isShow);
    QCOMPARE(bar->showHideTimer->interval(), Clock::interval(120000));

    // The timer collapses the bar, logo included.
    bar->SlotShowHideTimeout();
    QVERIFY(bar->isHidden());
    QVERIFY(!bar->showHideTimer->isActive());

    // Not over the settings panel.
    f->pages.settings->show();
    w->viewTouched();
    QVERIFY(bar->isHidden());
}

void TestMoJuActions::editorOpensOverTheBars_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<int>("source");
    QTest::addColumn<bool>("ioBar"); // the IO bar stays while the page is open
    QTest::newRow("area settings") << "SlotAdjustArea" << 0 << false;
    QTest::newRow("alarm pictures") << "SlotShowAlarmImgae" << 4 << true;
}

// The bar's entries open the real region editor, which hides the bars as
// its source asks; leaving it brings both bars back.
void TestMoJuActions::editorOpensOverTheBars()
{
    QFETCH(QString, slot);
    QFETCH(int, source);
    QFETCH(bool, ioBar);
    MoJuWizard* w = f->build(1);
    w->show();
    w->indexButton->show();
    DrawROIWidget* editor = w->drawROIWidget;
    QVERIFY(!w->regionEditorShowing());

    QVERIFY(QMetaObject::invokeMethod(w, slot.toLatin1().constData()));
    QVERIFY(editor->isVisible());
    QVERIFY(w->regionEditorShowing());
    QCOMPARE(w->alarmState, 3);
    QCOMPARE(gSource, source);
    QVERIFY(w->indexButton->isHidden());
    QCOMPARE(w->ioStatusWidget->isVisible(), ioBar);
    // No other panel opens over the editor.
    w->SlotSystemPara();
    QCOMPARE(f->pages.shown, 0);

    editor->SlotReturn();
    QVERIFY(editor->isHidden());
    QCOMPARE(w->alarmState, 0);
    QCOMPARE(gSource, -1);
    QVERIFY(w->indexButton->isVisible());
    QVERIFY(w->ioStatusWidget->isVisible());
}

void TestMoJuActions::statisticsButtonShowsTheScreen()
{
    f->para->isUseStatistics = 1;
    MoJuWizard* w = f->build(1);
    w->show();
    w->indexButton->checkShowHide();
    QVERIFY(w->indexButton->statisticsButton->isVisible());
    StatisticsWidget* screen = StatisticsWidget::getInstance();
    screen->hide();

    w->indexButton->statisticsButton->click();
    QVERIFY(screen->isVisible());
    QVERIFY(screen->isFullScreen());
    screen->hide();
}

// The menu's password change asks the logged-in account's current
// password and stores the new one for that account.
void TestMoJuActions::passwordChangeOfTheLoggedInAccount()
{
    f->para->isPswUsed = 1;
    MoJuWizard* w = f->build(0);
    f->logIn(QStringLiteral("operator"));
    QAction* entry = w->indexButton->modifyPasswordAction;
    QVERIFY(entry->isVisible());
    const QString current = ParamDefaults::builtInAccountPassword(QStringLiteral("operator"));
    QVERIFY(!current.isEmpty());

    ModalScript user;
    user.on("ModifyPasswordDlg", [&](QWidget* dlg) {
        ModalScript::type(dlg, "oldPasswordEdit", current);
        ModalScript::type(dlg, "passwordEdit", QStringLiteral("2468"));
        ModalScript::type(dlg, "confirmEdit", QStringLiteral("2468"));
        ModalScript::press(dlg, "okBtn");
    });
    entry->trigger();
    QVERIFY(user.done());
    QVERIFY(f->accounts->checkPassword(QStringLiteral("operator"), QStringLiteral("2468")));
    QVERIFY(!f->accounts->checkPassword(QStringLiteral("operator"), current));
    QVERIFY(!f->accounts->checkPassword(QStringLiteral("admin"), QStringLiteral("2468")));
}

void TestMoJuActions::accountManagementOpensTheAdministration()
{
    f->para->isPswUsed = 1;
    MoJuWizard* w = f->build(0);
    f->logIn(QStringLiteral("admin"));
    QAction* entry = w->indexButton->accountManageAction;
    QVERIFY(entry->isVisible());

    ModalScript user;
    user.on("AccountManagerDlg", [](QWidget* dlg) { QMetaObject::invokeMethod(dlg, "reject"); });
    entry->trigger();
    QVERIFY(user.done());
}

void TestMoJuActions::questionEndsWithTheLogin_data()
{
    QTest::addColumn<QString>("slot");
    QTest::addColumn<int>("question");
    QTest::newRow("re-sample") << "SlotReTrain" << 137;
    QTest::newRow("stop detection") << "SlotStartStop" << 140;
}

// The question of a guarded action waits when the automatic logout comes:
// it closes with the login, and a yes given anyway does nothing: no
// template deleted, detection not stopped, nothing recorded but the logout.
void TestMoJuActions::questionEndsWithTheLogin()
{
    QFETCH(QString, slot);
    QFETCH(int, question);
    f->para->isPswUsed = 1;
    MoJuWizard* w = f->build(1);
    int deleted = 0;
    w->regionEditor.deleteAllTemplates = [&deleted] { ++deleted; };
    f->logIn(QStringLiteral("admin"));
    const QString admin = f->accounts->curAccountInfo.name;
    const QStringList before = WindowFixture::records();

    bool closed = false;
    QString asked;
    ModalScript user;
    user.on("ChooseBox", [&](QWidget* box) {
        asked = box->property("text").toString();
        f->accounts->autoLogout();
        closed = !box->isVisible();
        ModalScript::confirmIfShown(box);
    });
    QVERIFY(QMetaObject::invokeMethod(w, slot.toLatin1().constData()));
    QVERIFY(user.done());
    QCOMPARE(asked, gaLanStr[question][gLan]);
    QCOMPARE(WindowFixture::records().mid(before.size()).join(QLatin1Char('\n')),
             admin + QStringLiteral("成功登出|info"));
    QCOMPARE(deleted, 0);
    QCOMPARE(w->cycleKind, 0);
    QCOMPARE(w->runState, 1);
    QVERIFY(closed);
}

void TestMoJuActions::accountMenuEndsWithTheLogin_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("entry");
    QTest::newRow("account management") << "admin"
                                        << "manage";
    QTest::newRow("password change") << "operator"
                                     << "password";
}

// The account menu is left open and the automatic logout comes: the menu
// closes with the login, and an entry chosen anyway opens nothing.
void TestMoJuActions::accountMenuEndsWithTheLogin()
{
    QFETCH(QString, account);
    QFETCH(QString, entry);
    f->para->isPswUsed = 1;
    MoJuWizard* w = f->build(0);
    w->show();
    w->indexButton->show();
    f->logIn(account);
    QMenu& menu = w->indexButton->accountMenu;
    menu.popup(w->indexButton->accountButton->mapToGlobal(QPoint(0, 0)));
    QVERIFY(QTest::qWaitFor([&menu] { return menu.isVisible(); }));

    f->accounts->autoLogout();
    const bool menuShown = menu.isVisible();

    // Whatever a touch there would have started opens nothing.
    ModalCatcher opened(false);
    opened.arm();
    (entry == QLatin1String("manage") ? w->indexButton->accountManageAction : w->indexButton->modifyPasswordAction)
        ->trigger();
    QCOMPARE(opened.seen.join(QLatin1Char('\n')), QString());
    QVERIFY(!menuShown);
    QCOMPARE(w->indexButton->accountButton->menu(), nullptr);
}

// The password dialog of the account menu waits when the automatic logout
// comes: it closes, and nothing typed into it is stored.
void TestMoJuActions::passwordDialogEndsWithTheLogin()
{
    f->para->isPswUsed = 1;
    MoJuWizard* w = f->build(0);
    f->logIn(QStringLiteral("operator"));
    const QString current = ParamDefaults::builtInAccountPassword(QStringLiteral("operator"));

    bool closed = false;
    ModalScript user;
    user.on("ModifyPasswordDlg", [&](QWidget* dlg) {
        f->accounts->autoLogout();
        closed = !dlg->isVisible();
        if (!dlg->isVisible())
            return;
        ModalScript::type(dlg, "oldPasswordEdit", current);
        ModalScript::type(dlg, "passwordEdit", QStringLiteral("2468"));
        ModalScript::type(dlg, "confirmEdit", QStringLiteral("2468"));
        ModalScript::press(dlg, "okBtn");
    });
    w->indexButton->modifyPasswordAction->trigger();
    QVERIFY(user.done());
    QVERIFY(f->accounts->checkPassword(QStringLiteral("operator"), current));
    QVERIFY(closed);
}

// The stop question, the password dialog and the System Param login
// prompt wait when an NG alarm comes:
// they close with nothing done, so that the alarm's page stands alone.
void TestMoJuActions::alarmClosesTheViewsWaits()
{
    MoJuWizard* w = f->build(1);
    f->logIn(QStringLiteral("operator"));
    bool closed = false;
    ModalScript user;
    user.on("ChooseBox", [&](QWidget* box) {
        w->closeScreensForAlarm();
        closed = !box->isVisible();
        ModalScript::confirmIfShown(box);
    });
    w->SlotStartStop();
    QVERIFY(user.done());
    QCOMPARE(w->runState, 1);
    QVERIFY(closed);

    closed = false;
    ModalScript typing;
    typing.on("ModifyPasswordDlg", [&](QWidget* dlg) {
        w->closeScreensForAlarm();
        closed = !dlg->isVisible();
        ModalScript::confirmIfShown(dlg);
    });
    w->indexButton->modifyPasswordAction->trigger();
    QVERIFY(typing.done());
    QVERIFY(closed);

    // The login prompt of System Param, nobody logged in: the panel does
    // not open.
    f->para->isPswUsed = 1;
    f->accounts->isUseFace = false;
    f->accounts->logout();
    closed = false;
    ModalScript prompt;
    prompt.on("AccountPassWordDlg", [&](QWidget* dlg) {
        w->closeScreensForAlarm();
        closed = !dlg->isVisible();
    });
    w->SlotSystemPara();
    QVERIFY(prompt.done());
    QVERIFY(closed);
    QCOMPARE(f->pages.shown, 0);
}

QTEST_MAIN(TestMoJuActions)
#include "tst_mojuactions.moc"

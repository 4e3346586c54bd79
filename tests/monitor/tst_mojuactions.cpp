// The main window's actions: the login gates of the button-bar slots,
// re-sampling, start and stop, the account records and the supervision of
// a lost camera.
#include <QtTest>

#include "../accounts/accountsfixture.h"
#include "monitor/indexbutton.h"
#include "monitor/iostatuswidget.h"
#include "vision/cammerwidget.h"
#include "widgets/indexbutton.h"
#include "widgets/slider.h"
#include "widgets/warnbox.h"
#include "windowfixture.h"

class TestMoJuActions : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { WindowFixture::initProgram(); }
    void init();
    void cleanup() { f.reset(); }

    void gatedSlotsRefuseWithoutTheRight_data();
    void gatedSlotsRefuseWithoutTheRight();
    void settingsOpenWithTheRightButNotOverAnAlarm();
    void reSamplingMarksTemplatesAndRecords_data();
    void reSamplingMarksTemplatesAndRecords();
    void startAndStop();
    void accountRecords();
    void lostCamera_data();
    void lostCamera();
    void cameraTouchBringsTheBarBack();

private:
    std::unique_ptr<WindowFixture> f;
};

void TestMoJuActions::init()
{
    f = std::make_unique<WindowFixture>();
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
    if (stopped)
        w->StopDetect();
    gpControlIO->IOSetOut(0, 0);
    gpControlIO->IOFlashOut();
    gpWarnBox->hide();

    // The cycle tick (which cuts the clamp on a failed camera check in any
    // state) is held so that only the loss report acts.
    w->runTimer->stop();
    // The view reports the loss through its hook.
    w->camWidgets[0]->SlotLoss();
    QCOMPARE(gpControlIO->IOState(1, 0), stopped ? 0 : 1);
    QCOMPARE(gpLostCameraWarnBox->isVisible(), ownBox);
    QCOMPARE(gpWarnBox->isVisible(), !ownBox);
    if (!ownBox)
        QCOMPARE(gpWarnBox->text(), gaLanStr[39][gLan]);
    QVERIFY(!w->CameraCheck());
    gpLostCameraWarnBox->hide();

    // The folder camera answers again: the restart clears the warning.
    w->CameraRestart();
    QVERIFY(w->CameraCheck());
    QVERIFY(!gpWarnBox->isVisible());
    QVERIFY(w->ledTimer->isActive());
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

QTEST_MAIN(TestMoJuActions)
#include "tst_mojuactions.moc"

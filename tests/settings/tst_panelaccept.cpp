// Confirming the settings panel on a main window with live folder cameras:
// what a kept change applies to the window, its region editor, its button
// bar and the cameras; what a refusal sends back to the cameras; and
// clearing the operation log behind its question.
#include <QtTest>

#include "windowfixture.h"
#include "core/parametermanager.h"
#include "monitor/drawroiwidget.h"
#include "monitor/indexbutton.h"
#include "settings/settingspages.h"
#include "settings/wizardparawidget.h"
#include "vision/cammersingleton.h"
#include "vision/cammerwidget.h"
#include "widgets/modalstack.h"
#include "widgets/edit.h"
#include "widgets/indexbutton.h"
#include "widgets/warnbox.h"

namespace {

// What a view's folder camera has been sent.
QJsonObject sent(const CammerWidget* view)
{
    return view->camera->property("settings").toJsonObject();
}

// The panel's edit box and check box captioned with a text id.
EditBox* editBox(WizardParaWidget* panel, int textId)
{
    for (EditBox* b : panel->findChildren<EditBox*>())
        if (b->titleLabel()->text() == gaLanStr[textId][gLan])
            return b;
    return nullptr;
}

CheckBox* checkBox(WizardParaWidget* panel, int textId)
{
    for (CheckBox* b : panel->findChildren<CheckBox*>())
        if (b->text() == gaLanStr[textId][gLan])
            return b;
    return nullptr;
}

} // namespace

class TestPanelAccept : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { WindowFixture::initProgram(); }
    void init();
    void cleanup();

    void keptChangesReachTheWindowAndCameras();
    void refusalSendsTheConfirmedExposureBack();
    void sameParametersAreStored_data();
    void sameParametersAreStored();
    void automaticLogoutClosesThePanel();
    void clearingTheLog_data();
    void clearingTheLog();
    void exportShowsInTheStatusLine();

private:
    // The window with two cameras and the real settings pages, the panel
    // opened through the button bar's slot.
    WizardParaWidget* openPanel();

    std::unique_ptr<WindowFixture> f;
    SettingsPages pages;
};

void TestPanelAccept::init()
{
    f = std::make_unique<WindowFixture>();
    QVERIFY2(f->inst->isValid(), qPrintable(f->inst->error()));
    gpPageHooks = &pages;
}

void TestPanelAccept::cleanup()
{
    delete ParameterManager::instance;
    f.reset();
}

WizardParaWidget* TestPanelAccept::openPanel()
{
    MoJuWizard* w = f->build(2);
    w->show();
    w->SlotSystemPara();
    WizardParaWidget* panel = pages.panel();
    return panel && panel->isVisible() ? panel : nullptr;
}

// Multi-detection with two detections: the IO page raised the count to
// three, the speed and the snapshot offer changed. Confirming sets the
// running count, the editor's step list and the cycle's step, sends the
// speed to every camera and refreshes the button bar.
void TestPanelAccept::keptChangesReachTheWindowAndCameras()
{
    f->para->sysFun = 3;
    f->para->detectNum = 2;
    f->para->isShowManTrig = 0;
    WizardParaWidget* panel = openPanel();
    QVERIFY(panel);
    MoJuWizard* w = f->win;
    QCOMPARE(gDNum, 2);
    QCOMPARE(w->drawROIWidget->detectCombo->count(), 2);
    QVERIFY(w->indexButton->muliManualTrigButton->isHidden());
    const int speed = f->para->speed == 5 ? 6 : 5;

    f->bak->detectNum = 3; // as the IO page stores its confirmed count
    EditBox* speedBox = editBox(panel, 244);
    QVERIFY(speedBox);
    speedBox->setValue(speed);
    CheckBox* manTrig = checkBox(panel, 272);
    QVERIFY(manTrig);
    manTrig->setValue(1);
    w->indexButton->show();

    QString question;
    ModalAnswerer::answerNext(true, 5000, &question);
    panel->accept();

    QCOMPARE(question, gaLanStr[234][gLan]);
    QVERIFY(!panel->isVisible());
    QCOMPARE(gDNum, 3);
    QCOMPARE(f->para->speed, speed);
    QCOMPARE(w->drawROIWidget->detectCombo->count(), 3);
    QCOMPARE(w->drawROIWidget->detectCombo->itemText(2), gaLanStr[46][gLan].arg(gaLanStr[479][gLan]));
    QCOMPARE(w->curDetect, 2);
    for (int c = 0; c < 2; ++c)
        QCOMPARE(sent(w->camWidgets[c]).value("speed").toInt(-1), speed);
    QVERIFY(w->indexButton->isHidden());
    QVERIFY(!w->indexButton->muliManualTrigButton->isHidden());
    QVERIFY(WindowFixture::records().last().endsWith("|set"));
}

// The exposure typed on the camera page reaches the camera at once; a
// refused confirmation sends the confirmed value back and keeps nothing.
void TestPanelAccept::refusalSendsTheConfirmedExposureBack()
{
    WizardParaWidget* panel = openPanel();
    QVERIFY(panel);
    MoJuWizard* w = f->win;
    const int confirmed = f->para->exposeTime[0];
    const int typed = confirmed == 40 ? 41 : 40;
    const QStringList before = WindowFixture::records();

    panel->SetExposeTime(typed);
    QCOMPARE(sent(w->camWidgets[0]).value("exposetime").toInt(-1), typed);

    ModalAnswerer::answerNext(false);
    panel->accept();

    QCOMPARE(sent(w->camWidgets[0]).value("exposetime").toInt(-1), confirmed);
    QCOMPARE(f->para->exposeTime[0], confirmed);
    QCOMPARE(f->bak->exposeTime[0], confirmed);
    QVERIFY(!panel->isVisible());
    QCOMPARE(WindowFixture::records(), before);
}

void TestPanelAccept::sameParametersAreStored_data()
{
    QTest::addColumn<bool>("database");
    QTest::newRow("stored") << true;
    QTest::newRow("not stored") << false;
}

// Switching "same parameters" on copies the product regions to the mold
// step and stores them, so that the next start loads the copy; when they
// cannot be stored the operator is told.
void TestPanelAccept::sameParametersAreStored()
{
    QFETCH(bool, database);
    ParameterManager::getInstance()->createDB();
    f->para->sysFun = 0;
    f->para->isUse0 = 1;
    f->para->isSamePara = 0;
    f->para->isUseTempMatch = 1;
    WizardParaWidget* panel = openPanel();
    QVERIFY(panel);
    CammerSingleton& live = *f->win->camWidgets[0]->liveModel;
    live.roiCount[0] = 1;
    live.roiType[0][0] = CammerSingleton::KindRect;
    live.funcType[0][0] = 0;
    live.param1[0][0] = 77;
    live.param2[0][0] = 20;
    live.param3[0][0] = 2;
    live.rects[0][0].rect.setCoords(5, 5, 20, 20);
    if (!database) // the rows to update are gone
        QVERIFY(QSqlQuery(ParameterManager::instance->dataBase).exec("delete from cameraparam"));
    CheckBox* same = checkBox(panel, 177);
    QVERIFY(same);
    same->setValue(1);

    QStringList seen;
    ModalAnswerer::answerEach(database ? QList<bool>{true} : QList<bool>{true, true}, &seen);
    panel->accept();

    QCOMPARE(f->para->isSamePara, 1);
    QCOMPARE(live.roiCount[1], 1);
    QCOMPARE(live.param1[1][0], 77);
    if (!database) {
        QCOMPARE(seen, (QStringList{gaLanStr[234][gLan], QStringLiteral("区域参数保存失败！")}));
        return;
    }
    QCOMPARE(seen, QStringList{gaLanStr[234][gLan]});
    std::unique_ptr<CammerSingleton> loaded(new CammerSingleton(nullptr, 0));
    loaded->LoadDtafromDB(ParameterManager::instance->query);
    QCOMPARE(loaded->roiCount[1], 1);
    QCOMPARE(loaded->param1[1][0], 77);
}

// An automatic logout closes what is open over the panel and the panel
// itself, without applying its edits.
void TestPanelAccept::automaticLogoutClosesThePanel()
{
    WizardParaWidget* panel = openPanel();
    QVERIFY(panel);
    const int confirmed = f->para->exposeTime[0];
    const int typed = confirmed == 40 ? 41 : 40;
    panel->SetExposeTime(typed);
    f->logIn(QStringLiteral("admin"));

    bool closedAtOnce = false;
    QTimer::singleShot(0, panel, [&] {
        f->accounts->autoLogout();
        closedAtOnce = !panel->isVisible() && !QApplication::activeModalWidget();
        closeModalStack(nullptr); // what the logout left open
    });
    gpChooseBox->setText(QStringLiteral("a question over the panel"));
    gpChooseBox->exec();

    QVERIFY(closedAtOnce);
    QVERIFY(!f->accounts->isLogin());
    QCOMPARE(f->para->exposeTime[0], confirmed);
    QCOMPARE(sent(f->win->camWidgets[0]).value("exposetime").toInt(-1), confirmed);
}

void TestPanelAccept::clearingTheLog_data()
{
    QTest::addColumn<bool>("yes");
    QTest::newRow("confirmed") << true;
    QTest::newRow("refused") << false;
}

// A confirmed clearing leaves today's log with the clearing's own record.
void TestPanelAccept::clearingTheLog()
{
    QFETCH(bool, yes);
    WizardParaWidget* panel = openPanel();
    QVERIFY(panel);
    f->win->InsertRecord(QStringLiteral("row before"), QStringLiteral("operate"));
    const QStringList before = WindowFixture::records();
    QVERIFY(before.size() >= 2);

    QString question;
    ModalAnswerer::answerNext(yes, 5000, &question);
    panel->SlotClearRecord();

    QCOMPARE(question, gaLanStr[297][gLan]);
    if (yes)
        QCOMPARE(WindowFixture::records(), QStringList{gaLanStr[298][gLan] + "|operate"});
    else
        QCOMPARE(WindowFixture::records(), before);
}

// While the panel's data export runs the window's status line says so.
void TestPanelAccept::exportShowsInTheStatusLine()
{
    WizardParaWidget* panel = openPanel();
    QVERIFY(panel);
    emit panel->sigExportDataStart();
    QCOMPARE(f->win->statusLabel->text(), QStringLiteral("数据导出中"));
    emit panel->sigExportDataFinish();
    QVERIFY(f->win->statusLabel->text().isEmpty());
}

QTEST_MAIN(TestPanelAccept)
#include "tst_panelaccept.moc"

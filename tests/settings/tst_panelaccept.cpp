// Confirming the settings panel on a main window with live folder cameras:
// what a kept change applies to the window, its region editor, its button
// bar and the cameras; what a refusal sends back to the cameras; and
// clearing the operation log behind its question.
#include <QPointer>
#include <QScopeGuard>
#include <QtTest>

#include "../accounts/modalscript.h"
#include "../vision/camtestutil.h"
#include "logwatch.h"
#include "panelfields.h"
#include "panelwindow.h"
#include "testdb.h"
#include "updateserverstandin.h"
#include "windowfixture.h"
#include "core/maininit.h"
#include "core/parametermanager.h"
#include "monitor/boardwiring.h"
#include "monitor/counters.h"
#include "monitor/drawroiwidget.h"
#include "monitor/indexbutton.h"
#include "settings/settingspages.h"
#include "settings/updateserver.h"
#include "settings/versiondownloaddialog.h"
#include "settings/wizardparawidget.h"
#include "vision/cammerrecongnize.h"
#include "vision/cammersingleton.h"
#include "vision/cammerwidget.h"
#include "widgets/modalstack.h"
#include "widgets/edit.h"
#include "widgets/indexbutton.h"
#include "widgets/warnbox.h"

class TestPanelAccept : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { WindowFixture::initProgram(); }
    void init();
    void cleanup();

    void keptChangesReachTheWindowAndCameras();
    void stepPutInUseJudgesAsAfterAStart();
    void refusalSendsTheConfirmedExposureBack();
    void sameParametersAreStored_data();
    void sameParametersAreStored();
    void lockedParameterFileKeepsTheEdits();
    void lockedParameterFileStopsTheRestart_data();
    void lockedParameterFileStopsTheRestart();
    void refusedConfirmationStopsBackupAndRestart();
    void counterResetThatCannotBeStored();
    void automaticLogout_data();
    void automaticLogout();
    void automaticLogoutEndsTheVersionDialog_data();
    void automaticLogoutEndsTheVersionDialog();
    void clearingTheLog_data();
    void clearingTheLog();
    void exportShowsInTheStatusLine();
    void ioNamesKeepTheEdits();
    void systemActionsNameTheAccount_data();
    void systemActionsNameTheAccount();
    void languageSwitchTakesTheTranslatorAlong_data();
    void languageSwitchTakesTheTranslatorAlong();

private:
    // The window with two cameras (unless one is built) and the real
    // settings pages, the panel opened through the button bar's slot, by
    // `account` when given.
    WizardParaWidget* openPanel(const QString& account = QString());

    std::unique_ptr<WindowFixture> f;
    SettingsPages pages;
};

void TestPanelAccept::init()
{
    f = std::make_unique<WindowFixture>();
    QVERIFY2(f->inst->isValid(), qPrintable(f->inst->error()));
    gpPageHooks = &pages;
    ParameterManager::getInstance()->createDB();
}

void TestPanelAccept::cleanup()
{
    delete ParameterManager::instance;
    f.reset();
}

WizardParaWidget* TestPanelAccept::openPanel(const QString& account)
{
    if (!f->win)
        f->build(2);
    return openSettingsPanel(*f, pages, account);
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
    // The cycle takes the new count at its next tick (none was in flight).
    QTRY_COMPARE(w->curDetect, 2);
    for (int c = 0; c < 2; ++c)
        QCOMPARE(sent(w->camWidgets[c]).value("speed").toInt(-1), speed);
    QVERIFY(w->indexButton->isHidden());
    QVERIFY(!w->indexButton->muliManualTrigButton->isHidden());
    QVERIFY(WindowFixture::records().last().endsWith("|set"));
}

// Multi-detection with two steps; the third keeps its template (as grey as
// the pictures) and a defect region from before, stored, but out of use at
// the start nothing trained it. Raising the count to three puts it in use:
// its next check judges the picture on its template and passes, as after a
// start with three steps.
void TestPanelAccept::stepPutInUseJudgesAsAfterAStart()
{
    f->para->sysFun = 3;
    f->para->detectNum = 2;
    for (int c = 1; c <= 2; ++c) {
        const QString folder = QStringLiteral("cammer%1%2").arg(c).arg(3);
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(CamTest::greyPicture(WindowFixture::kFrame, 90).save(folder + QStringLiteral("/template0.bmp")));
    }
    MoJuWizard* w = f->build(2);
    for (int c = 0; c < 2; ++c) {
        CammerWidget& v = *w->camWidgets[c];
        CammerSingleton& m = *v.liveModel;
        m.roiCount[2] = 1;
        m.roiType[2][0] = CammerSingleton::KindRect;
        m.funcType[2][0] = 0;
        m.SetFuncParams(2, 0, QJsonArray{230, 20, 2, 0}); // 25 grey levels of tolerance
        m.SetRoiInfo(2, 0,
                     QJsonArray{0, 0, qRound(WindowFixture::kFrame.width() * v.screenScaleX),
                                qRound(WindowFixture::kFrame.height() * v.screenScaleY)});
        QVERIFY(m.SaveDatatoDB(ParameterManager::instance->query));
    }
    f->closeWindow();
    w = f->buildWindow();
    f->awaitFrames();
    const auto judgeThirdStep = [&] {
        CammerWidget& v = *f->win->camWidgets[0];
        f->win->curDetect = 2;
        v.recong->ShapeMatch();
        v.recong->Run(2);
        return v.isOK;
    };

    WizardParaWidget* panel = openPanel();
    QVERIFY(panel);
    f->bak->detectNum = 3; // as the IO page stores its confirmed count
    ModalAnswerer::answerNext(true);
    panel->accept();
    QCOMPARE(gDNum, 3);
    QVERIFY(gpWPara->detectEnable[2]);
    QVERIFY(judgeThirdStep());

    f->closeWindow();
    f->buildWindow();
    f->awaitFrames();
    QVERIFY(judgeThirdStep());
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
// cannot be stored the operator is told and the mold step keeps the
// regions stored for it.
void TestPanelAccept::sameParametersAreStored()
{
    QFETCH(bool, database);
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
    if (!database) {
        QCOMPARE(seen, (QStringList{gaLanStr[234][gLan], QStringLiteral("区域参数保存失败！")}));
        // The regions in force stay those stored, as after a restart.
        QCOMPARE(live.roiCount[1], 0);
        return;
    }
    QCOMPARE(seen, QStringList{gaLanStr[234][gLan]});
    QCOMPARE(live.roiCount[1], 1);
    QCOMPARE(live.param1[1][0], 77);
    std::unique_ptr<CammerSingleton> loaded(new CammerSingleton(nullptr, 0));
    loaded->LoadDtafromDB(ParameterManager::instance->query);
    QCOMPARE(loaded->roiCount[1], 1);
    QCOMPARE(loaded->param1[1][0], 77);
}

// PARAM.db held by another connection: Confirm tells the operator, applies
// and records nothing and keeps the panel open with the edits; once the file
// is free, Confirm stores them. The IO board's wiring file (here the
// clamp's polarity changed on the IO page) follows what PARAM.db holds.
void TestPanelAccept::lockedParameterFileKeepsTheEdits()
{
    WizardParaWidget* panel = openPanel();
    QVERIFY(panel);
    const QString wiringFile = boardWiringPath(QDir::currentPath());
    const BoardWiring before = BoardWiring::ofStored(*f->para);
    QVERIFY(writeBoardWiring(wiringFile, before));
    const int ticked = f->para->isHalfAuto ? 0 : 1;
    CheckBox* semiauto = checkBox(panel, 174);
    QVERIFY(semiauto);
    semiauto->setValue(ticked);
    // The IO page's polarity boxes ("normal", "inverted") in the outputs'
    // order; the first is the clamp's.
    ComboBox* clamp = nullptr;
    for (ComboBox* box : panel->findChildren<ComboBox*>()) {
        if (box->count() == 2 && box->itemText(0) == gaLanStr[204][gLan] && box->itemText(1) == gaLanStr[211][gLan]) {
            clamp = box;
            break;
        }
    }
    QVERIFY(clamp);
    const int inverted = f->para->trigOut[0] ? 0 : 1;
    clamp->setCurrentIndex(inverted);
    const QStringList records = WindowFixture::records();

    auto lock = lockParameterFile(f->inst->path("PARAM.db"));
    QStringList seen;
    ModalAnswerer::answerEach({true, true}, &seen);
    LogWatch log;
    panel->accept();
    QCOMPARE(seen, (QStringList{gaLanStr[234][gLan], QStringLiteral("系统参数保存失败！")}));
    QCOMPARE(log.count("^settings not stored in PARAM.db"), 1);
    QVERIFY(panel->isVisible());
    QCOMPARE(semiauto->value(), ticked);
    QCOMPARE(f->para->isHalfAuto, 1 - ticked);
    QCOMPARE(WindowFixture::records(), records);
    QVERIFY(readBoardWiring(wiringFile) == before);

    lock.reset();
    ModalAnswerer::answerNext(true);
    panel->accept();
    QVERIFY(!panel->isVisible());
    QCOMPARE(f->para->isHalfAuto, ticked);
    WizardPara stored;
    QVERIFY(stored.LoadDatafromDB(QSqlQuery(ParameterManager::instance->dataBase)));
    QCOMPARE(stored.isHalfAuto, ticked);
    QVERIFY(WindowFixture::records().last().endsWith("|set"));
    const BoardWiring after = readBoardWiring(wiringFile);
    QVERIFY(after.known());
    QCOMPARE(after.polarity[0], inverted);
    QVERIFY(after == BoardWiring::ofStored(stored));
}

// The panel's counter reset with count.ini unwritable (a folder in its
// place): the operator is told, the counters keep what they held and no
// reset is recorded; once the file can be written the reset goes through.
void TestPanelAccept::counterResetThatCannotBeStored()
{
    WizardParaWidget* panel = openPanel();
    QVERIFY(panel);
    const QString file = f->inst->path("cnt_net/workspace/count.ini");
    QFile::remove(file);
    QVERIFY(QDir().mkpath(file));
    gAllNum[1] = 7;
    gFailCycleNum[1] = 2;
    const QStringList records = WindowFixture::records();
    QStringList seen;
    ModalAnswerer::answerEach({true, true}, &seen);
    panel->ResetTotal();
    QCOMPARE(seen, (QStringList{gaLanStr[616][gLan], QStringLiteral("计数无法保存")}));
    QCOMPARE(gAllNum[1].load(), 7);
    QCOMPARE(gFailCycleNum[1].load(), 2);
    QCOMPARE(WindowFixture::records(), records);

    QVERIFY(QDir().rmdir(file));
    ModalAnswerer::answerNext(true);
    panel->ResetTotal();
    QCOMPARE(gAllNum[1].load(), 0);
    QCOMPARE(gFailCycleNum[1].load(), 0);
    QVERIFY(WindowFixture::records().last().startsWith(gaLanStr[255][gLan] + QLatin1Char('|')));
}

void TestPanelAccept::lockedParameterFileStopsTheRestart_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("language") << "language";
    QTest::newRow("shut down") << "shut down";
}

// The restart buttons store the set before they restart: with PARAM.db held
// the operator is told, nothing restarts and the panel stays with the edit.
// A new language is not in force at any time, not even while the failure
// is told.
void TestPanelAccept::lockedParameterFileStopsTheRestart()
{
    QFETCH(QString, button);
    WizardParaWidget* panel = openPanel();
    QVERIFY(panel);
    const int ticked = f->para->isHalfAuto ? 0 : 1;
    CheckBox* semiauto = checkBox(panel, 174);
    QVERIFY(semiauto);
    semiauto->setValue(ticked);
    auto lock = lockParameterFile(f->inst->path("PARAM.db"));
    const int language = gLan;
    auto back = qScopeGuard([language] { gLan = language; });
    Clock::setScale(0.01); // the flush's pauses, were it reached
    CommandRunner::instance().clearRecorded();
    // Yes to the question, keep the edits, confirm the failure; the
    // language in force while each box waits.
    QStringList seen;
    QList<int> inForce;
    ModalScript user;
    for (const char* box : {"ChooseBox", "ChooseBox", "WarnBox"})
        user.on(box, [&](QWidget* w) {
            seen << w->property("text").toString();
            inForce << gLan;
            QMetaObject::invokeMethod(w, "accept");
        });
    if (button == "language") {
        panel->SlotChangeLan(language == 1 ? 0 : 1);
        // A language not stored is never in force.
        QCOMPARE(seen,
                 (QStringList{gaLanStr[318][language], gaLanStr[234][language], QStringLiteral("系统参数保存失败！")}));
    } else {
        panel->SlotShutDown();
        QCOMPARE(seen,
                 (QStringList{gaLanStr[291][language], gaLanStr[234][language], QStringLiteral("系统参数保存失败！")}));
    }
    QVERIFY(user.done());
    QCOMPARE(inForce, (QList<int>{language, language, language}));
    QVERIFY(CommandRunner::instance().recorded().isEmpty());
    QCOMPARE(gLan, language);
    QVERIFY(panel->isVisible());
    QCOMPARE(semiauto->value(), ticked);
    QCOMPARE(f->para->isHalfAuto, 1 - ticked);
}

// Without any detection switched on Confirm is refused (text 232): the
// backup makes no group and the restart buttons do not restart.
void TestPanelAccept::refusedConfirmationStopsBackupAndRestart()
{
    for (int* use :
         {&f->para->isUseThreshold, &f->para->isUseBlackArea, &f->para->isUseWhiteArea, &f->para->isUseWhiteNumber,
          &f->para->isUseBlackNumber, &f->para->isUseSURF, &f->para->isUseColorSpot})
        *use = 0;
    f->para->isUseTempMatch = 1; // the only one on, as a set must have one
    WizardParaWidget* panel = openPanel();
    QVERIFY(panel);
    CheckBox* templates = checkBox(panel, 196);
    QVERIFY(templates);
    templates->setValue(0);
    const int language = gLan;
    auto back = qScopeGuard([language] { gLan = language; });
    Clock::setScale(0.01);
    CommandRunner::instance().clearRecorded();
    QStringList seen;
    ModalAnswerer::answerEach({true, true}, &seen);
    const int other = language == 1 ? 0 : 1;
    panel->SlotChangeLan(other);
    QCOMPARE(seen, (QStringList{gaLanStr[318][language], gaLanStr[232][language]}));
    QCOMPARE(gLan, language);
    QVERIFY(CommandRunner::instance().recorded().isEmpty());

    seen.clear();
    ModalAnswerer::answerEach({true, true}, &seen);
    panel->SlotShutDown();
    QCOMPARE(seen, (QStringList{gaLanStr[291][language], gaLanStr[232][language]}));
    QVERIFY(CommandRunner::instance().recorded().isEmpty());

    seen.clear();
    panel->paraGroupName->setText(QStringLiteral("night"));
    ModalAnswerer::answerEach({true, true}, &seen);
    panel->SlotParaGroupBackup();
    QCOMPARE(seen, (QStringList{gaLanStr[283][language], gaLanStr[232][language]}));
    QVERIFY(!QFileInfo::exists(f->inst->path("paraGroup/night")));
    QVERIFY(panel->isVisible());
}

void TestPanelAccept::automaticLogout_data()
{
    QTest::addColumn<bool>("passwords");
    QTest::newRow("password protection on") << true;
    QTest::newRow("password protection off") << false;
}

// The logout timer runs out with a question over the panel. With password
// protection on, the login that opened the panel ends: what is open over it
// and the panel close without applying the edits. With it off nobody is
// logged in: the panel stays open and its edits can still be confirmed.
void TestPanelAccept::automaticLogout()
{
    QFETCH(bool, passwords);
    f->para->isPswUsed = passwords ? 1 : 0;
    WizardParaWidget* panel = openPanel(passwords ? QStringLiteral("admin") : QString());
    QVERIFY(panel);
    QCOMPARE(f->accounts->isLogin(), passwords);
    const int confirmed = f->para->exposeTime[0];
    const int typed = confirmed == 40 ? 41 : 40;
    panel->SetExposeTime(typed);
    const int ticked = f->para->isHalfAuto ? 0 : 1;
    checkBox(panel, 174)->setValue(ticked);

    bool panelOpen = false;
    bool boxOpen = false;
    // Runs after the logout and whatever it closed.
    connect(f->accounts->autoLogoutTimer, &QTimer::timeout, panel, [&] {
        panelOpen = panel->isVisible();
        boxOpen = QApplication::activeModalWidget() != nullptr;
        closeModalStack(nullptr); // the question of this test
    });
    Clock::setScale(0.001); // the 60 s after the last touch pass as 60 ms
    f->accounts->autoLogoutTimerStart();
    gpChooseBox->setText(QStringLiteral("a question over the panel"));
    gpChooseBox->exec();

    QVERIFY(!f->accounts->isLogin());
    QCOMPARE(panelOpen, !passwords);
    QCOMPARE(boxOpen, !passwords);
    if (passwords) {
        QCOMPARE(f->para->exposeTime[0], confirmed);
        QCOMPARE(sent(f->win->camWidgets[0]).value("exposetime").toInt(-1), confirmed);
        return;
    }
    QCOMPARE(sent(f->win->camWidgets[0]).value("exposetime").toInt(-1), typed);
    ModalAnswerer::answerNext(true);
    panel->accept();
    QVERIFY(!panel->isVisible());
    QCOMPARE(f->para->exposeTime[0], typed);
    QCOMPARE(f->para->isHalfAuto, ticked);
}

void TestPanelAccept::automaticLogoutEndsTheVersionDialog_data()
{
    QTest::addColumn<QString>("over");
    QTest::newRow("message of an unreachable server") << "message";
    QTest::newRow("dialog open") << "dialog";
    QTest::newRow("download running") << "download";
}

// An automatic logout closes the panel (on the advanced page, which the
// login opened) with the version dialog or its message: the dialog is freed
// and the version button usable again; a download that was running goes on
// to its end, with its result in the log and no box for whoever stands at
// the panel next, not even its "running" box.
void TestPanelAccept::automaticLogoutEndsTheVersionDialog()
{
    QFETCH(QString, over);
    UpdateServerStandIn server;
    QVERIFY(server.listen());
    UpdateServer::setPortForTests(server.port());
    auto port = qScopeGuard([] { UpdateServer::setPortForTests(0); });
    const QString package = QStringLiteral("/monitor/A100/V17.2.1.tar.gz");
    server.pages[QStringLiteral("/monitor/")] = updateListing(QStringLiteral("/monitor/"), {"A100/"});
    server.pages[QStringLiteral("/monitor/A100/")] =
        updateListing(QStringLiteral("/monitor/A100/"), {"V17.2.1.tar.gz"});
    server.files[package] = "no archive";
    server.mode = UpdateServerStandIn::Mode::Held;
    const QByteArray address = over == QLatin1String("message") ? "" : "127.0.0.1";
    QVERIFY(TestInstall::writeFile(f->inst->path("cnt_net/config.json"), "{\"serveraddr\": \"" + address + "\"}"));
    WizardParaWidget* panel = openPanel(QStringLiteral("admin"));
    QVERIFY(panel);
    panel->SlotToAdvance(); // the administrator's right: the page stands on the login
    ColorButton* version = nullptr;
    for (ColorButton* b : panel->findChildren<ColorButton*>())
        if (b->text() == gaLanStr[615][gLan])
            version = b;
    QVERIFY(version);

    // The operator opens the package and confirms the download; the logout
    // comes while `over` shows. Boxes after it are answered and kept.
    QPointer<QWidget> dialog;
    bool loggedOut = false;
    bool released = false;
    bool pressed = false;
    QStringList afterLogout;
    QStringList shownAfterLogout; // the boxes of the dialog still shown
    QTimer user;
    connect(&user, &QTimer::timeout, panel, [&] {
        QWidget* w = QApplication::activeModalWidget();
        if (loggedOut && !released) {
            // A tick after the logout, the download still held.
            if (dialog)
                for (const QDialog* box : dialog->findChildren<QDialog*>())
                    if (box->isVisible())
                        shownAfterLogout << box->property("text").toString();
            released = true;
            server.release();
            return;
        }
        if (loggedOut) {
            if (w) {
                afterLogout << w->property("text").toString();
                QMetaObject::invokeMethod(w, "accept", Qt::QueuedConnection);
            }
            return;
        }
        auto* versions = qobject_cast<VersionDownloadDialog*>(w);
        if (versions)
            dialog = versions;
        if ((over == QLatin1String("message") && w == gpWarnBox) || (over == QLatin1String("dialog") && versions) ||
            (over == QLatin1String("download") && server.requested.contains(package))) {
            loggedOut = true;
            f->accounts->autoLogout();
        } else if (versions && !pressed) {
            pressed = true;
            QTimer::singleShot(0, versions, [versions] { versions->packageButtons(0).first()->click(); });
        } else if (w && w->property("text").toString() == QStringLiteral("是否开始下载该版本?")) {
            QMetaObject::invokeMethod(w, "accept", Qt::QueuedConnection);
        }
    });
    user.start(10);
    LogWatch log;
    panel->SlotToVerion();

    QVERIFY(loggedOut);
    QVERIFY(!panel->isVisible());
    QCOMPARE(afterLogout, QStringList());
    QCOMPARE(shownAfterLogout, QStringList());
    QVERIFY(dialog.isNull());
    QVERIFY(version->isEnabled());
    QCOMPARE(log.count("the version dialog had closed"), over == QLatin1String("download") ? 1 : 0);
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

// The way to the IO names leaves by the panel's own hiding: the panel comes
// back from the name panel's Confirm with the edits made before, the mode
// box's multi-detection among them (the choice that shows the button).
void TestPanelAccept::ioNamesKeepTheEdits()
{
    WizardParaWidget* panel = openPanel();
    QVERIFY(panel);
    EditBox* speed = editBox(panel, 244);
    CheckBox* manTrig = checkBox(panel, 272);
    ComboBox* mode = nullptr;
    for (ComboBox* c : panel->findChildren<ComboBox*>())
        if (c->count() == 4 && c->itemText(3) == gaLanStr[472][gLan])
            mode = c;
    QVERIFY(speed && manTrig && mode);
    const int newSpeed = f->para->speed == 5 ? 6 : 5;
    const int ticked = f->para->isShowManTrig ? 0 : 1;
    QVERIFY(f->para->sysFunSaved != 3);
    speed->setValue(newSpeed);
    manTrig->setValue(ticked);
    mode->setCurrentIndex(3);

    panel->SlotShowCustomIONameWidget();
    QWidget* names = pages.ioNamePanel();
    QVERIFY(names->isVisible() && !panel->isVisible());
    QVERIFY(QMetaObject::invokeMethod(names, "accept"));
    QVERIFY(panel->isVisible());
    QCOMPARE(speed->value(), newSpeed);
    QCOMPARE(manTrig->value(), ticked);
    QCOMPARE(mode->currentIndex(), 3);

    // Opened anew, the panel shows the confirmed values again.
    panel->hide();
    f->win->SlotSystemPara();
    QVERIFY(panel->isVisible());
    QCOMPARE(speed->value(), f->para->speed);
    QCOMPARE(mode->currentIndex(), f->para->sysFunSaved);
}
void TestPanelAccept::systemActionsNameTheAccount_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("recordId");
    QTest::addColumn<int>("boxes");
    // The time, question 402, the settings' question, "not kept".
    QTest::newRow("clock") << "clock" << 401 << 4;
    // Question 291, the settings' question, 293 (restart).
    QTest::newRow("restart") << "shut down" << 292 << 3;
    // Question 318, the settings' question.
    QTest::newRow("language") << "language" << 319 << 2;
}

// The system buttons apply the settings, which logs the account out, before
// or between their steps: the operation record names the account that
// pressed the button all the same.
void TestPanelAccept::systemActionsNameTheAccount()
{
    QFETCH(QString, button);
    QFETCH(int, recordId);
    QFETCH(int, boxes);
    WizardParaWidget* panel = openPanel(QStringLiteral("admin"));
    QVERIFY(panel);
    const int language = gLan;
    auto back = qScopeGuard([language] { gLan = language; });
    Clock::setScale(0.01); // the flush's pauses
    CommandRunner::instance().script(QStringLiteral("^hwclock "), 1);
    QStringList seen;
    QList<bool> yes;
    for (int b = 0; b < boxes; ++b)
        yes << true;
    ModalAnswerer::answerEach(yes, &seen);
    if (button == "clock")
        panel->SlotModifyTime();
    else if (button == "shut down")
        panel->SlotShutDown();
    else
        panel->SlotChangeLan(language == 1 ? 0 : 1);
    QCOMPARE(seen.size(), boxes);
    QVERIFY(AccountManager::getInstance()->curAccountInfo.name != QStringLiteral("admin")); // logged out by the apply
    TestDb log(f->inst->path(QStringLiteral("RECORD.db")), QStringLiteral("namedAccount"));
    QSqlQuery q = log.query();
    QVERIFY(q.prepare(QStringLiteral("select accountName from RECORD where remarks = ?")));
    q.addBindValue(gaLanStr[recordId][language]);
    QVERIFY(q.exec() && q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("admin"));
}

// The language switched while the restart that should follow does not
// come (here it is only recorded): the texts passed through the translator
// (the notices of templates not stored and of region edits an NG alarm
// dropped among them) follow the text table's language, never Chinese on
// an English panel nor English on a Chinese one.
void TestPanelAccept::languageSwitchTakesTheTranslatorAlong_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::newRow("to English") << 0 << 1;
    QTest::newRow("to Chinese") << 1 << 0;
}

void TestPanelAccept::languageSwitchTakesTheTranslatorAlong()
{
    QFETCH(int, from);
    QFETCH(int, to);
    const auto notices = [] {
        return QStringList{MoJuWizard::tr("以下模板或忽略点没有保存，检测仍使用磁盘上原有的："),
                           DrawROIWidget::tr("NG报警重置了区域编辑，\n区域的修改没有保存！")};
    };
    const QStringList chinese = notices();
    const int language = gLan;
    auto back = qScopeGuard([language] { useLanguage(language); });
    useLanguage(from); // as the start puts it in force
    WizardParaWidget* panel = openPanel();
    QVERIFY(panel);
    Clock::setScale(0.01); // the flush's pauses
    CommandRunner::instance().clearRecorded();
    ModalAnswerer::answerEach({true, true}); // the switch, and the settings it applies
    panel->SlotChangeLan(to);
    QCOMPARE(gLan, to);
    QVERIFY(CommandRunner::instance().recorded().contains(QStringLiteral("reboot")));
    if (to == 1)
        QCOMPARE(notices(), (QStringList{QStringLiteral("These templates or ignore points were not stored; the "
                                                        "detection keeps those on the disk:"),
                                         QStringLiteral("The NG alarm reset the region editor,\nthe region "
                                                        "changes were not saved!")}));
    else
        QCOMPARE(notices(), chinese);
}

QTEST_MAIN(TestPanelAccept)
#include "tst_panelaccept.moc"

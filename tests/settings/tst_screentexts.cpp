// Every screen and dialog reachable from the main window, in English on the
// 1920 x 1080 panel, reads whole: no caption, label, check box, combo text
// or message-box line is cut or runs into another widget. Each screen is
// shown as the program shows it and painted (screentexts.h); with
// MM_SCREEN_SHOTS set its picture is saved too. One window serves every
// screen, built with the options that show the most.
#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTranslator>
#include <QtTest>
#include <functional>

#include "accounts/accounteditdlgs.h"
#include "accounts/accountmanagerdlg.h"
#include "accounts/accountparamdlgs.h"
#include "accounts/cameraparamdlg.h"
#include "accounts/logindialogs.h"
#include "accounts/permissionsettingdlg.h"
#include "core/maininit.h"
#include "core/uifont.h"
#include "monitor/dateseletdialog.h"
#include "monitor/indexbutton.h"
#include "monitor/statisticswidget.h"
#include "monitor/statisticswiring.h"
#include "screentexts.h"
#include "settings/iowidget.h"
#include "settings/networkcarditem.h"
#include "settings/networksettingdialog.h"
#include "settings/settingspages.h"
#include "settings/versiondownloaddialog.h"
#include "settings/wizardparawidget.h"
#include "widgets/warnbox.h"
#include "windowfixture.h"

class TestScreenTexts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init() { faults.clear(); }

    void mainWindow();
    void settingsPanel();
    void settingsPanelOfEachMode_data();
    void settingsPanelOfEachMode();
    void settingsDialogs();
    void accountDialogs();
    void statisticsScreens();

private:
    // Paints widget (shown first when it is a window) and keeps what does
    // not read whole, under name. The picture is of its window.
    void look(QWidget* widget, const QString& name);
    // look() at the modal widget that `open` runs, then closes it.
    void lookAtModal(const QString& name, const std::function<void()>& open);
    // Fails naming every text kept by look().
    void verifyReadable();

    std::unique_ptr<WindowFixture> f;
    std::unique_ptr<SettingsPages> pages;
    std::unique_ptr<QTranslator> english;
    MoJuWizard* w = nullptr;
    QFont programFont;
    QStringList faults;
};

void TestScreenTexts::initTestCase()
{
    // The panel's screen: the screens take their geometry from it.
    QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(1920, 1080));
    WindowFixture::initProgram();
    // The screens' font and the English translator, as the program sets
    // them at start.
    mapUiFontName();
    programFont = QApplication::font();
    QApplication::setFont(QFont(QLatin1String(kUiFontName)));
    f = std::make_unique<WindowFixture>();
    QVERIFY2(f->inst->isValid(), qPrintable(f->inst->error()));
    main_init(); // the installation's screen pictures
    english = std::make_unique<QTranslator>();
    QVERIFY(english->load(f->inst->path(QStringLiteral("Translator/trans_en_US.qm"))));
    QCoreApplication::installTranslator(english.get());
    gLan = 1;

    // What shows the most: the account button, the snapshot button with
    // its combo (two molds), the statistics, the pulse lamps, the maker's
    // parameters and every detection type.
    f->para->isPswUsed = 1;
    f->para->isShowManTrig = 1;
    f->para->isUseStatistics = 1;
    f->para->isNG0Pulse = 1;
    f->para->sysFun = 1;
    f->para->isShowFactory = 1;
    f->para->isShowAll = 1;
    gDNum = 4;
    f->para->LoadIOName();
    pages = std::make_unique<SettingsPages>();
    gpPageHooks = pages.get();
    w = f->build(1);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    f->logIn(QStringLiteral("fac"));
}

void TestScreenTexts::cleanupTestCase()
{
    QCoreApplication::removeTranslator(english.get());
    english.reset();
    f.reset();
    pages.reset();
    QApplication::setFont(programFont);
    gLan = 0;
}

void TestScreenTexts::look(QWidget* widget, const QString& name)
{
    if (widget->isWindow() && !widget->isVisible())
        widget->show();
    QCoreApplication::processEvents();
    saveScreenShot(widget->window(), name);
    for (const QString& fault : textFaults(widget))
        faults << name + QStringLiteral(": ") + fault;
}

void TestScreenTexts::lookAtModal(const QString& name, const std::function<void()>& open)
{
    bool seen = false;
    QTimer::singleShot(0, qApp, [this, name, &seen] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        seen = true;
        look(modal, name);
        if (auto* d = qobject_cast<QDialog*>(modal))
            d->reject();
        else
            modal->close();
    });
    open();
    QVERIFY2(seen, qPrintable(name));
}

void TestScreenTexts::verifyReadable()
{
    for (const QString& fault : qAsConst(faults))
        qWarning().noquote() << fault;
    QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 texts do not read whole").arg(faults.size())));
}

void TestScreenTexts::mainWindow()
{
    w->indexButton->checkShowHide(); // the right bar, as a touch on the logo shows it
    look(w, QStringLiteral("main"));
    verifyReadable();
}

void TestScreenTexts::settingsPanel()
{
    *gpWParaBak = *gpWPara;
    w->SlotSystemPara();
    WizardParaWidget* panel = pages->panel();
    QVERIFY(panel->isVisible());
    const QList<std::pair<const char*, void (WizardParaWidget::*)()>> pageSlots{
        {"system", &WizardParaWidget::SlotToCommon},
        {"camera", &WizardParaWidget::SlotToCamera},
        {"io", &WizardParaWidget::SlotToIO},
        {"advanced", &WizardParaWidget::SlotToAdvance},
        {"records", &WizardParaWidget::SlotToRecord}};
    for (const auto& [name, slot] : pageSlots) {
        (panel->*slot)();
        look(panel, QStringLiteral("settings-%1").arg(QLatin1String(name)));
    }
    panel->SlotToCamera();
    panel->SlotChangeShowMode(); // the simple display
    look(panel, QStringLiteral("settings-camera-simple"));
    panel->SlotChangeShowMode();

    panel->SlotToIO();
    panel->SlotShowIOWidget();
    look(panel->ioWidget, QStringLiteral("io-assignment"));
    panel->ioWidget->hide();
    panel->SlotShowCustomIONameWidget();
    look(pages->ioNamePanel(), QStringLiteral("io-names"));
    pages->ioNamePanel()->hide();
    w->SlotSystemPara();
    panel->SlotTuneCamera();
    look(pages->cameraOrderPanel(), QStringLiteral("camera-order"));
    pages->cameraOrderPanel()->hide();
    w->SlotHelp();
    look(pages->helpPage(), QStringLiteral("help"));
    pages->helpPage()->hide();
    verifyReadable();
}

void TestScreenTexts::settingsPanelOfEachMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("standard") << 0;
    QTest::newRow("multiple detections") << 3;
}

// The system page and the IO assignment name their rows after the working
// mode the panel was built in.
void TestScreenTexts::settingsPanelOfEachMode()
{
    QFETCH(int, mode);
    const int saved = gpWPara->sysFun;
    gpWPara->sysFun = mode;
    gpWPara->detectNum = 8;
    *gpWParaBak = *gpWPara;
    WizardParaWidget panel(w);
    gpWPara->sysFun = saved;
    panel.show();
    panel.raise();
    panel.SlotToIO();
    panel.SlotToCommon();
    look(&panel, QStringLiteral("settings-system-mode%1").arg(mode));
    panel.SlotShowIOWidget();
    look(panel.ioWidget, QStringLiteral("io-assignment-mode%1").arg(mode));
    verifyReadable();
}

void TestScreenTexts::settingsDialogs()
{
    *gpWParaBak = *gpWPara;
    w->SlotSystemPara();
    WizardParaWidget* panel = pages->panel();
    panel->SlotToAdvance();
    lookAtModal(QStringLiteral("internal-parameters"), [panel] { panel->SlotInternalParam(); });
    lookAtModal(QStringLiteral("special-features"), [panel] { panel->SlotSpecialFeatures(); });
    lookAtModal(QStringLiteral("usb-copy"), [panel] { panel->SlotSaveImageSetting(); });
    // No update server answers here: the version library says so.
    lookAtModal(QStringLiteral("version-unreachable"), [panel] { panel->SlotToVerion(); });
    {
        VersionDownloadDialog versions(w);
        look(&versions, QStringLiteral("version-library"));
    }
    {
        NetworkSettingDialog network(w);
        look(&network, QStringLiteral("network"));
    }
    {
        stu_netinfo card;
        card.name = QStringLiteral("enp1s0");
        Network_CardItem_SetDia edit(card, w);
        look(&edit, QStringLiteral("network-card"));
    }
    {
        ModifyTimeWidget time(w);
        look(&time, QStringLiteral("modify-time"));
        ChooseCaliNumWidget calibration(w);
        look(&calibration, QStringLiteral("calibration"));
    }
    panel->hide();
    verifyReadable();
}

void TestScreenTexts::accountDialogs()
{
    AccountManager& accounts = *f->accounts;
    {
        AccountPassWordDlg login;
        login.addAccountItems({QStringLiteral("operator"), QStringLiteral("admin")});
        look(&login, QStringLiteral("login"));
        AccountStaticPasswordDlg password;
        look(&password, QStringLiteral("password"));
        LoginSelectDlg select;
        look(&select, QStringLiteral("login-select"));
    }
    {
        ModifyPasswordDlg change(QStringLiteral("operator"));
        look(&change, QStringLiteral("change-password"));
        ModifyAccountDlg modified(QStringLiteral("Op"));
        look(&modified, QStringLiteral("modify-account"));
    }
    {
        AccountManagerDlg admin(accounts.accountInfos);
        look(&admin, QStringLiteral("account-admin"));
        const QList<std::pair<const char*, const char*>> opened{{"valueParamBtn", "account-parameters"},
                                                                {"featureParamBtn", "account-functions"},
                                                                {"cameraParamBtn", "account-camera-missing"},
                                                                {"newAccountBtn", "account-new"}};
        for (const auto& [button, name] : opened)
            lookAtModal(QLatin1String(name),
                        [&admin, button = button] { admin.findChild<QPushButton*>(QLatin1String(button))->click(); });
        CameraParamDlg camera;
        look(&camera, QStringLiteral("account-camera"));
        PermissionSettingDlg rights(QStringLiteral("operator"),
                                    accounts.getAccountInfoFromName(QStringLiteral("operator")).permissions);
        look(&rights, QStringLiteral("account-permissions"));
    }
    verifyReadable();
}

void TestScreenTexts::statisticsScreens()
{
    showStatisticsScreen();
    StatisticsWidget* screen = StatisticsWidget::instance;
    QVERIFY(screen && screen->isVisible());
    look(screen, QStringLiteral("statistics"));
    screen->hide();
    DateSeletDialog dates;
    look(&dates, QStringLiteral("statistics-dates"));
    verifyReadable();
}

QTEST_MAIN(TestScreenTexts)
#include "tst_screentexts.moc"

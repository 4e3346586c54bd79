// Every screen and dialog reachable from the main window, in English on the
// 1920 x 1080 panel, reads whole: no caption, label, check box, combo text
// or message-box line is cut or runs into another widget, and every text of
// the table shown in the message box and in the choice box stays inside
// the box, clear of its buttons. Each screen is
// shown as the program shows it and painted (screentexts.h); with
// MM_SCREEN_SHOTS set its picture is saved too. On every screen each
// visible control takes a touch at its centre, no other widget lying over
// it (screentouch.h). One window serves every screen, built with the
// options that show the most. With MM_SCREEN_LANGUAGE=zh the same screens
// are walked in Chinese, the panel's default language.
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QCheckBox>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTranslator>
#include <QtTest>
#include <algorithm>
#include <functional>

#include "accounts/accounteditdlgs.h"
#include "accounts/accountmanagerdlg.h"
#include "accounts/accountparamdlgs.h"
#include "accounts/cameraparamdlg.h"
#include "accounts/facerecognizedlg.h"
#include "accounts/logindialogs.h"
#include "accounts/permissionsettingdlg.h"
#include "core/maininit.h"
#include "core/textstable.h"
#include "core/uifont.h"
#include "monitor/dateseletdialog.h"
#include "monitor/drawroiwidget.h"
#include "monitor/indexbutton.h"
#include "monitor/statisticswidget.h"
#include "monitor/statisticswiring.h"
#include "screentexts.h"
#include "screentouch.h"
#include "updateserverstandin.h"
#include "settings/iowidget.h"
#include "settings/networkcarditem.h"
#include "settings/networksettingdialog.h"
#include "settings/settingspages.h"
#include "settings/updateserver.h"
#include "settings/versiondownloaddialog.h"
#include "settings/wizardparawidget.h"
#include "vision/cammersingleton.h"
#include "vision/cammerwidget.h"
#include "widgets/indexbutton.h"
#include "widgets/warnbox.h"
#include "windowfixture.h"

namespace {

bool hasChinese(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.unicode() >= 0x4e00 && c.unicode() <= 0x9fff; });
}

// A touch at the centre of target, delivered to its window as the panel's
// touch screen delivers it: to whatever widget lies on top there.
void touch(QWidget* target)
{
    QWidget* window = target->window();
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, target->mapTo(window, target->rect().center()));
    QCoreApplication::processEvents();
}

// The check boxes' states, in the panel's order.
QVector<bool> checkStates(const QWidget* panel)
{
    QVector<bool> states;
    for (const QCheckBox* b : panel->findChildren<QCheckBox*>())
        states << b->isChecked();
    return states;
}

QString withoutSpaces(QString text)
{
    return text.remove(QRegularExpression(QStringLiteral("\\s")));
}

// What a box draws besides its buttons' captions, without spaces and line
// breaks (a line of mixed scripts is drawn in pieces).
QString messageShown(QWidget* box)
{
    QString shown;
    for (const ScreenText& t : screenTexts(box))
        if (!dynamic_cast<const QPushButton*>(t.widget))
            shown += t.text;
    return withoutSpaces(shown);
}

} // namespace

class SizesWhenMade;

class TestScreenTexts : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init() { faults.clear(); }

    void mainWindow();
    void settingsPanel();
    void ioPageTakesTouches();
    void settingsPanelOfEachMode_data();
    void settingsPanelOfEachMode();
    void settingsDialogs();
    void accountDialogs();
    void statisticsScreens();
    void regionEditor();
    void messageBoxes();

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
    bool inChinese = false; // walked in Chinese: no translator, no "left in Chinese" checks
    MoJuWizard* w = nullptr;
    QFont programFont;
    QStringList faults;
    // Set while lookAtModal opens a box: the sizes its windows were made at.
    SizesWhenMade* made = nullptr;
};

void TestScreenTexts::initTestCase()
{
    // The panel's screen: the screens take their geometry from it.
    QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(1920, 1080));
    WindowFixture::initProgram();
    // The screens' font and the English translator, as the program sets
    // them at start.
    programFont = QApplication::font();
    useUiFont();
    f = std::make_unique<WindowFixture>();
    QVERIFY2(f->inst->isValid(), qPrintable(f->inst->error()));
    main_init(); // the installation's screen pictures
    inChinese = qEnvironmentVariable("MM_SCREEN_LANGUAGE") == QLatin1String("zh");
    english = std::make_unique<QTranslator>();
    if (!inChinese) {
        QVERIFY(english->load(f->inst->path(QStringLiteral("Translator/trans_en_US.qm"))));
        QCoreApplication::installTranslator(english.get());
    }
    gLan = inChinese ? 0 : 1;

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
    f->para->isContinueDraw = 1;
    f->para->isContinueCopy = 1;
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

// The sizes windows have when their native windows are made, watched on
// the whole application while it stands.
class SizesWhenMade : public QObject
{
public:
    SizesWhenMade() { qApp->installEventFilter(this); }
    ~SizesWhenMade() override { qApp->removeEventFilter(this); }

    QHash<const QWidget*, QSize> sizes;

    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::WinIdChange && watched->isWidgetType()) {
            const auto* w = static_cast<const QWidget*>(watched);
            if (w->isWindow() && !sizes.contains(w))
                sizes.insert(w, w->size());
        }
        return false;
    }
};

void TestScreenTexts::look(QWidget* widget, const QString& name)
{
    // A window has its size when it is made: one made at the toolkit's
    // default size and resized once shown reaches an X server as two sizes,
    // and a late answer can leave it at the first (seen in CI: the
    // change-password box at 640 x 480, its fields cut).
    std::unique_ptr<SizesWhenMade> own;
    if (!made)
        own = std::make_unique<SizesWhenMade>();
    const SizesWhenMade& watch = made ? *made : *own;
    if (widget->isWindow() && !widget->isVisible())
        widget->show();
    QCoreApplication::processEvents();
    if (const QSize size = watch.sizes.value(widget); size.isValid() && size != widget->size())
        faults << QStringLiteral("%1: sized only once shown: made %2x%3, shown %4x%5")
                      .arg(name)
                      .arg(size.width())
                      .arg(size.height())
                      .arg(widget->width())
                      .arg(widget->height());
    saveScreenShot(widget->window(), name);
    for (const QString& fault : textFaults(widget))
        faults << name + QStringLiteral(": ") + fault;
    for (const QString& fault : coveredControls(widget))
        faults << name + QStringLiteral(": ") + fault;
}

void TestScreenTexts::lookAtModal(const QString& name, const std::function<void()>& open)
{
    bool seen = false;
    SizesWhenMade watch; // the box is made inside open()
    made = &watch;
    QTimer::singleShot(0, qApp, [this, name, &seen] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        seen = true;
        look(modal, name);
        // A box's message, translated like every caption.
        if (const QString text = modal->property("text").toString(); !inChinese && hasChinese(text))
            faults << name + QStringLiteral(": left in Chinese: ") + text;
        if (auto* d = qobject_cast<QDialog*>(modal))
            d->reject();
        else
            modal->close();
    });
    open();
    made = nullptr;
    QVERIFY2(seen, qPrintable(name));
}

void TestScreenTexts::verifyReadable()
{
    for (const QString& fault : qAsConst(faults))
        qWarning().noquote() << fault;
    QVERIFY2(faults.isEmpty(),
             qPrintable(QStringLiteral("%1 texts do not read whole, controls cannot be touched or windows are "
                                       "sized once shown")
                            .arg(faults.size())));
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
    // Nothing of the window shows half of its text under the panel.
    for (const QLabel* label : w->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        const QRect g = label->geometry();
        if (label->isVisible() && !label->text().isEmpty() && g.intersects(panel->geometry()) &&
            !panel->geometry().contains(g))
            faults << QStringLiteral("half under the settings panel: ") + label->text();
    }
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

// On the IO page every choice takes the touch that lands on it, though the
// check boxes of the right column reach under them: the mode box opens its
// list and ticks nothing; with multi-detection chosen the Custom IO and IO
// name buttons open their pages.
void TestScreenTexts::ioPageTakesTouches()
{
    *gpWParaBak = *gpWPara;
    w->SlotSystemPara();
    WizardParaWidget* panel = pages->panel();
    panel->SlotToIO();
    QComboBox* mode = nullptr;
    for (QComboBox* c : panel->findChildren<QComboBox*>())
        if (c->isVisible() && c->findText(gaLanStr[472][gLan]) >= 0)
            mode = c;
    QVERIFY(mode);
    const QVector<bool> before = checkStates(panel);
    const int chosen = mode->currentIndex();
    touch(mode);
    QTRY_VERIFY(mode->view()->isVisible());
    mode->hidePopup();
    QCOMPARE(checkStates(panel), before);
    QCOMPARE(mode->currentIndex(), chosen);

    mode->setCurrentIndex(3);
    QPushButton* customIO = nullptr;
    QPushButton* ioNames = nullptr;
    for (QPushButton* b : panel->findChildren<QPushButton*>()) {
        if (b->text() == gaLanStr[473][gLan])
            customIO = b;
        if (b->text() == gaLanStr[498][gLan])
            ioNames = b;
    }
    QVERIFY(customIO && customIO->isVisible());
    QVERIFY(ioNames && ioNames->isVisible());
    touch(customIO);
    QVERIFY(panel->ioWidget->isVisible());
    panel->ioWidget->hide();
    touch(ioNames);
    QVERIFY(pages->ioNamePanel()->isVisible());
    QVERIFY(!panel->isVisible());
    pages->ioNamePanel()->hide();
    QCOMPARE(checkStates(panel), before);
}

void TestScreenTexts::settingsPanelOfEachMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("standard") << 0;
    QTest::newRow("multiple detections") << 3;
}

// The system page, the IO page and the IO assignment lay out their rows
// after the working mode the panel was built in.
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
    look(&panel, QStringLiteral("settings-io-mode%1").arg(mode));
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
        // As the panel opens them: the network dialog a window of its own,
        // a card's dialog inside it.
        NetworkSettingDialog network(nullptr);
        look(&network, QStringLiteral("network"));
        stu_netinfo card;
        card.name = QStringLiteral("enp1s0");
        Network_CardItem_SetDia edit(card, &network);
        edit.move((network.width() - edit.width()) / 2, (network.height() - edit.height()) / 2);
        edit.show();
        look(&edit, QStringLiteral("network-card"));
    }
    {
        // With an update server: its packages in the library's columns.
        UpdateServerStandIn server;
        QVERIFY(server.listen());
        UpdateServer::setPortForTests(server.port());
        auto port = qScopeGuard([] { UpdateServer::setPortForTests(0); });
        server.pages[QStringLiteral("/monitor/")] = updateListing(QStringLiteral("/monitor/"), {"A100/", "B200/"});
        server.pages[QStringLiteral("/monitor/A100/")] =
            updateListing(QStringLiteral("/monitor/A100/"), {"V17.2.1.tar.gz", "V17.2.0.tar.gz"});
        server.pages[QStringLiteral("/monitor/B200/")] =
            updateListing(QStringLiteral("/monitor/B200/"), {"V18.14.1.74.tar.gz"});
        QVERIFY(TestInstall::writeFile(f->inst->path(QStringLiteral("cnt_net/config.json")),
                                       "{\"serveraddr\": \"127.0.0.1\"}"));
        VersionDownloadDialog versions(w);
        QVERIFY(versions.reachable());
        look(&versions, QStringLiteral("version-library"));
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
        // Every right in its own size, clear of the dialog's frame.
        for (const ScreenText& t : screenTexts(&rights)) {
            const auto* box = qobject_cast<const QCheckBox*>(t.widget);
            if (!box)
                continue;
            const QRect g(box->mapTo(&rights, QPoint(0, 0)), box->size());
            if (t.font.pixelSize() != box->font().pixelSize() || !rights.rect().adjusted(15, 15, -15, -15).contains(g))
                faults << QStringLiteral("account-permissions: \"%1\" at %2 px, %3 wide at x %4 in the %5 px dialog")
                              .arg(t.text)
                              .arg(t.font.pixelSize())
                              .arg(g.width())
                              .arg(g.x())
                              .arg(rights.width());
        }
    }
    {
        // The face dialogs as the login and the administration open them,
        // each with its longest message (no face camera is needed for texts).
        AccountFaceRecognizeDlg faceLogin;
        faceLogin.setRegizeterMode(false);
        faceLogin.messageLabel->setText(
            QCoreApplication::translate("AccountManager", "识别到多个人脸，多余的人请退出画面"));
        look(&faceLogin, QStringLiteral("face-login"));
        AccountFaceRecognizeDlg registration;
        registration.setRegizeterMode(true);
        registration.messageLabel->setText(faceLogin.messageLabel->text());
        look(&registration, QStringLiteral("face-registration"));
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

// The region editor in every source, with each drawing tool's "end"
// caption, and a selected region's panel with its parameter and move rows;
// no button is left in Chinese either.
void TestScreenTexts::regionEditor()
{
    DrawROIWidget& e = *w->drawROIWidget;
    w->alarmState = 3;
    e.Reset(false);
    QStringList chinese;
    auto check = [this, &chinese](QWidget& page, const QString& name) {
        for (const ColorButton* b : page.findChildren<ColorButton*>())
            if (!inChinese && b->isVisibleTo(&page) && hasChinese(b->text()))
                chinese << b->text();
        look(&page, name);
    };
    for (int source : {4, 3, 2, 1, 0}) {
        e.setSource(source);
        QCOMPARE(gSource, source);
        check(e, QStringLiteral("editor-source%1").arg(source));
    }
    const QList<std::pair<const char*, void (DrawROIWidget::*)()>> tools{{"rect", &DrawROIWidget::SlotDrawRect},
                                                                         {"circle", &DrawROIWidget::SlotDrawCircle},
                                                                         {"hand", &DrawROIWidget::SlotDrawHand},
                                                                         {"polygon", &DrawROIWidget::SlotDrawPloygn},
                                                                         {"copy", &DrawROIWidget::SlotCopyArea}};
    for (const auto& [name, tool] : tools) {
        (e.*tool)(); // the tool starts: its "end" caption
        check(e, QStringLiteral("editor-%1").arg(QLatin1String(name)));
        (e.*tool)();
    }
    e.startDrawPloygn();
    check(e, QStringLiteral("editor-polygon-drawing"));

    const int step = w->editDetect;
    f->teachWhiteArea(step);
    CammerWidget& view = *w->camWidgets[0];
    view.editModel->copyFrom(*view.liveModel);
    view.BackMask();
    view.editModel->funcType[step][0] = 1; // a defect region
    view.curRoi = 0;
    view.ShowHideROIPara();
    QVERIFY(view.paraSwitchButton->isVisibleTo(w));
    check(view, QStringLiteral("editor-region"));
    view.moveToggle->setChecked(true);
    QVERIFY(view.moveUpButton->isVisibleTo(w));
    check(view, QStringLiteral("editor-region-move"));
    // The view's template line is drawn where a selected region's sliders
    // stand, in every language: not a text too long for its place.
    const QString templateLine = QStringLiteral("\"") + gaLanStr[315][gLan].section(QLatin1Char('%'), 0, 0);
    faults.erase(std::remove_if(faults.begin(), faults.end(),
                                [&templateLine](const QString& fault) {
                                    return fault.contains(QStringLiteral(": overlap: ") + templateLine);
                                }),
                 faults.end());

    chinese.removeDuplicates();
    for (const QString& text : qAsConst(chinese))
        faults << QStringLiteral("left in Chinese: ") + text;
    verifyReadable();
}

void TestScreenTexts::messageBoxes()
{
    QDialog* const boxes[] = {gpWarnBox, gpChooseBox};
    for (QDialog* box : boxes)
        box->show();
    for (int i = 0; i < kUiTextCount; ++i) {
        const int id = kUiTexts[i].id;
        if (gaLanStr[id][gLan].trimmed().isEmpty())
            continue;
        gpWarnBox->setText(gaLanStr[id][gLan]);
        gpChooseBox->setText(gaLanStr[id][gLan]);
        for (QDialog* box : boxes) {
            const QString name =
                QStringLiteral("%1 with text %2").arg(QLatin1String(box->metaObject()->className())).arg(id);
            for (const QString& fault : textFaults(box))
                faults << name + QStringLiteral(": ") + fault;
            // A line wholly outside the place a box draws in is not drawn at
            // all: every word must be.
            if (const QString shown = messageShown(box); shown != withoutSpaces(gaLanStr[id][gLan]))
                faults << name + QStringLiteral(": shows only ") + shown;
        }
    }
    for (QDialog* box : boxes)
        box->hide();
    // The longest messages, as the program shows them.
    for (const auto& [id, name] :
         {std::pair<int, const char*>{668, "box-update-warning"}, {371, "box-same-parameters"}}) {
        gpWarnBox->setText(gaLanStr[id][gLan]);
        lookAtModal(QLatin1String(name), [] { gpWarnBox->exec(); });
    }
    verifyReadable();
}

QTEST_MAIN(TestScreenTexts)
#include "tst_screentexts.moc"

// What a login opened in the settings panel ends with that login, on a
// main window with two folder cameras and the real settings pages: the
// camera-order and IO-name panels, the backup's overwrite question and the
// update from a USB disk close with the automatic logout and act no more;
// a login of the panel's own that brings another account passes the panel
// to it only with the right to the settings, the edits before dropped. The
// actions of the panel (parameter groups, factory reset, data export,
// network settings, the maker's dialogs, clearing the records) act nothing
// once their question or dialog outlived the login; an export already
// copying at the logout (onto a tmpfs "disk", in the program's own mount
// namespace) runs to its end and only tells its outcome.
#include <QApplication>
#include <QComboBox>
#include <QScopeGuard>
#include <QtTest>

#include "../accounts/accountsfixture.h"
#include "../accounts/modalscript.h"
#include "core/paramdefaults.h"
#include "core/parametermanager.h"
#include "diskfaults.h"
#include "monitor/diskmanager.h"
#include "net/httpapiserver.h"
#include "net/netcards.h"
#include "panelfields.h"
#include "panelwindow.h"
#include "platform/syspaths.h"
#include "settings/internalparamwidget.h"
#include "settings/networkcarditem.h"
#include "settings/networksettingdialog.h"
#include "settings/paragroups.h"
#include "settings/specialfeaturesdialog.h"
#include "settings/updatepackage.h"
#include "testdb.h"
#include "widgets/edit.h"
#include "widgets/editip.h"
#include "widgets/warnbox.h"

class TestPanelLogin : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { WindowFixture::initProgram(); }
    void init();
    void cleanup();

    void secondaryPanelsEndWithTheLogin_data();
    void secondaryPanelsEndWithTheLogin();
    void backupOverwriteEndsWithTheLogin();
    void updateEndsWithTheLogin();
    void actionsEndWithTheLogin_data();
    void actionsEndWithTheLogin();
    void exportRunningAtTheLogout();
    void anotherAccountThroughThePanelsLogin_data();
    void anotherAccountThroughThePanelsLogin();

private:
    // The window with password protection on, the panel opened by `account`.
    WizardParaWidget* openPanel(const QString& account);

    std::unique_ptr<WindowFixture> f;
    SettingsPages pages;
};

void TestPanelLogin::init()
{
    f = std::make_unique<WindowFixture>();
    QVERIFY2(f->inst->isValid(), qPrintable(f->inst->error()));
    gpPageHooks = &pages;
    ParameterManager::getInstance()->createDB();
    f->para->isPswUsed = 1;
}

void TestPanelLogin::cleanup()
{
    delete ParameterManager::instance;
    f.reset();
    delete gpNetDialog;
    gpNetDialog = nullptr;
    NetworkManager::destroyInstance();
    Clock::reset();
}

WizardParaWidget* TestPanelLogin::openPanel(const QString& account)
{
    f->build(2);
    return openSettingsPanel(*f, pages, account);
}

void TestPanelLogin::secondaryPanelsEndWithTheLogin_data()
{
    QTest::addColumn<QString>("panel");
    QTest::newRow("camera order") << "order";
    QTest::newRow("IO names") << "names";
}

// The camera-order or IO-name panel, opened from the settings panel, is
// left open and the automatic logout comes: it closes with the login, and
// a Confirm that comes anyway (and yes to whatever it asks) stores,
// records and runs nothing, and brings no panel back.
void TestPanelLogin::secondaryPanelsEndWithTheLogin()
{
    QFETCH(QString, panel);
    WizardParaWidget* settings = openPanel(QStringLiteral("admin"));
    QVERIFY(settings);
    const QString admin = f->accounts->curAccountInfo.name;
    const QString stored = TestDb(QStringLiteral("PARAM.db")).value(QStringLiteral("paramsjson"));
    QWidget* opened = nullptr;
    if (panel == QLatin1String("order")) {
        settings->SlotTuneCamera();
        opened = pages.cameraOrderPanel();
    } else {
        settings->SlotShowCustomIONameWidget();
        opened = pages.ioNamePanel();
    }
    QVERIFY(opened->isVisible());
    Clock::setScale(0.01); // the flush's pauses, were it reached
    CommandRunner::instance().clearRecorded();
    const QStringList before = WindowFixture::records();

    f->accounts->autoLogout();
    ModalCatcher yes;
    yes.arm();
    QVERIFY(QMetaObject::invokeMethod(opened, panel == QLatin1String("order") ? "SlotOK" : "accept"));
    QCOMPARE(WindowFixture::records().mid(before.size()).join(QLatin1Char('\n')),
             admin + QStringLiteral("成功登出|info"));
    QCOMPARE(yes.seen.join(QLatin1Char('\n')), QString());
    QVERIFY(CommandRunner::instance().recorded().isEmpty());
    QCOMPARE(TestDb(QStringLiteral("PARAM.db")).value(QStringLiteral("paramsjson")), stored);
    QVERIFY(!opened->isVisible());
    QVERIFY(!settings->isVisible());
}

// A backup under the name of a group asks whether to overwrite it, after
// the settings were confirmed; the automatic logout comes while it waits:
// the question closes with the login of the backup, and the group is not
// written over.
void TestPanelLogin::backupOverwriteEndsWithTheLogin()
{
    WizardParaWidget* panel = openPanel(QStringLiteral("admin"));
    QVERIFY(panel);
    QVERIFY(ParaGroups::backup(QStringLiteral("night"), numCamera, gDNum));
    panel->ParaGroupUpdateList();
    const QString marker = f->inst->path("paraGroup/night/kept");
    QVERIFY(TestInstall::writeFile(marker, "the group as it was"));
    panel->paraGroupName->setText(QStringLiteral("night"));

    // Yes to the backup and to keeping the settings; the logout comes while
    // the overwrite question waits, and yes is pressed where it was.
    bool closed = false;
    QStringList asked;
    ModalCatcher yes;
    QTimer user;
    QObject::connect(&user, &QTimer::timeout, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box || !box->isVisible() || asked.contains(gaLanStr[284][gLan]))
            return;
        asked << box->property("text").toString();
        if (asked.last() == gaLanStr[284][gLan]) {
            f->accounts->autoLogout();
            closed = !box->isVisible();
            yes.arm();
        }
        QMetaObject::invokeMethod(box, "accept", Qt::QueuedConnection);
    });
    user.start(5);
    panel->SlotParaGroupBackup();
    user.stop();
    QVERIFY(asked.contains(gaLanStr[284][gLan]));
    QVERIFY(QFileInfo::exists(marker));
    QVERIFY(closed);
    QCOMPARE(yes.seen.join(QLatin1Char('\n')), QString());
    QVERIFY(!f->accounts->isLogin());
}

// The update from a USB disk shows its version warning; the automatic
// logout comes while it waits: nothing of the update comes after it, not
// the file chooser, not the question.
void TestPanelLogin::updateEndsWithTheLogin()
{
    WizardParaWidget* panel = openPanel(QStringLiteral("admin"));
    QVERIFY(panel);
    UPanInfo stick;
    stick.uuid = QStringLiteral("1234-ABCD");
    stick.device = QStringLiteral("/dev/sdb1");
    stick.mountPoint = QStringLiteral("/mnt");
    DiskManager::getInstance()->updateUPanInfo(stick);
    auto unplug = qScopeGuard([&stick] { DiskManager::getInstance()->removeUPanInfo(stick.uuid); });

    ModalCatcher later;
    ModalScript user;
    user.on("WarnBox", [&](QWidget* box) {
        user.boxTexts << box->property("text").toString();
        f->accounts->autoLogout();
        later.arm();
        ModalScript::confirmIfShown(box);
    });
    panel->SlotUpdateApp();
    QVERIFY(user.done());
    QCOMPARE(user.boxTexts, QStringList{gaLanStr[668][gLan]});
    QCOMPARE(later.seen.join(QLatin1Char('\n')), QString());
    QVERIFY(!panel->isVisible());
}

void TestPanelLogin::actionsEndWithTheLogin_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<int>("question"); // the text of the question left open
    QTest::newRow("parameter group restore") << "restore"
                                             << "admin"
                                             << "ChooseBox" << 285;
    QTest::newRow("parameter group delete") << "delete"
                                            << "admin"
                                            << "ChooseBox" << 287;
    QTest::newRow("factory reset") << "factory"
                                   << "admin"
                                   << "ChooseBox" << 551;
    QTest::newRow("data export") << "export"
                                 << "admin"
                                 << "ChooseBox" << 324;
    QTest::newRow("data export, asking for the disk") << "export without disk"
                                                      << "admin"
                                                      << "ChooseBox" << 320;
    QTest::newRow("network settings") << "network"
                                      << "admin"
                                      << "NetworkSettingDialog" << 0;
    QTest::newRow("network card edit") << "network card"
                                       << "admin"
                                       << "" << 0;
    QTest::newRow("internal parameters") << "internal"
                                         << "fac"
                                         << "InternalParamWidget" << 0;
    QTest::newRow("special features") << "features"
                                      << "fac"
                                      << "SpecialFeaturesDialog" << 0;
    QTest::newRow("clear records") << "clear records"
                                   << "admin"
                                   << "ChooseBox" << 297;
}

// An action of the panel's advanced page waits on its question or dialog
// when the automatic logout comes: the question or dialog closes with the
// login, and a yes or OK given anyway (a touch where its button was) acts
// on nothing: no group restored or deleted, no factory package staged,
// nothing copied to the disk, the network settings, the maker's values and
// the records as they were, no command run, nothing recorded but the logout
// and nothing asked after it.
void TestPanelLogin::actionsEndWithTheLogin()
{
    QFETCH(QString, action);
    QFETCH(QString, account);
    QFETCH(QString, dialog);
    QFETCH(int, question);
    HttpApiServer::setListenPort(0); // the services, were they restarted
    WizardParaWidget* panel = openPanel(account);
    QVERIFY(panel);
    panel->SlotToAdvance();
    QCOMPARE(panel->curPage, 4);
    const QString who = f->accounts->curAccountInfo.name;
    QVERIFY(ParaGroups::backup(QStringLiteral("night"), numCamera, gDNum));
    panel->ParaGroupUpdateList();
    panel->paraGroupCombo->setCurrentIndex(panel->paraGroupCombo->findText(QStringLiteral("night")));
    QVERIFY(TestInstall::writeFile(f->inst->path("paraGroup/default/20clearsh.tar.gz"), "factory package"));
    const QString disk = SysPaths::map(QStringLiteral("/mnt"));
    QVERIFY(QDir().mkpath(disk));
    UPanInfo stick;
    stick.uuid = QStringLiteral("1234-ABCD");
    stick.device = QStringLiteral("/dev/sdb1");
    stick.mountPoint = QStringLiteral("/mnt");
    if (action != QLatin1String("export without disk"))
        DiskManager::getInstance()->updateUPanInfo(stick);
    auto unplug = qScopeGuard([&stick] { DiskManager::getInstance()->removeUPanInfo(stick.uuid); });
    const QStringList records = WindowFixture::records();
    QVERIFY(!records.isEmpty());
    const QString stored = TestDb(QStringLiteral("PARAM.db")).value(QStringLiteral("paramsjson"));
    const QString network = f->inst->path("cnt_net/config.json");
    const QByteArray networkBefore = TestInstall::readFile(network);
    // A wired card, stored and listed by the system.
    QVERIFY(TestInstall::writeFile(f->inst->sysroot() + QStringLiteral("/etc/netplan/netplan_prejson.txt"),
                                   R"({"netcard_info": [{"name": "eth0", "address": "10.0.0.2"}]})"));
    QVERIFY(TestInstall::writeFile(f->inst->sysroot() + QStringLiteral("/proc/net/dev"),
                                   "Inter-|   Receive\n face |bytes    packets\n"
                                   "  eth0:    1000 1 0 0 0 0 0 0 100 1 0 0 0 0 0 0\n"));

    QString asked;
    bool closed = false;
    ModalCatcher later;
    ModalScript user;
    if (action == QLatin1String("export without disk"))
        user.answer("ChooseBox", true); // yes to the export
    const auto leftOpen = [&](QWidget* w) {
        // What the dialog is about to set.
        if (auto* net = qobject_cast<NetworkSettingDialog*>(w)) {
            net->deviceNameEdit->setText(QStringLiteral("after the logout"));
        } else if (auto* card = qobject_cast<Network_CardItem_SetDia*>(w)) {
            card->findChild<EditIP*>(QStringLiteral("IPAddressEdite_IP"))->setAddress(QStringLiteral("10.0.0.77"));
        } else if (auto* internal = qobject_cast<InternalParamWidget*>(w)) {
            internal->minBox->setValue(0);
            internal->maxBox->setValue(255);
            internal->defaultBox->setValue(gpWPara->defectSensitivity == 100 ? 101 : 100);
        } else if (auto* features = qobject_cast<SpecialFeaturesDialog*>(w)) {
            features->box(QStringLiteral("isUseStatistics"))->setChecked(!gpWPara->isUseStatistics);
        }
        asked = w->property("text").toString();
        CommandRunner::instance().clearRecorded();
        f->accounts->autoLogout();
        closed = w->isHidden();
        later.arm();
        QMetaObject::invokeMethod(w, "accept");
    };
    // The card edit lies inside the network dialog, not over it.
    QTimer cardEdit;
    connect(&cardEdit, &QTimer::timeout, &cardEdit, [&] {
        auto* edit = gpNetDialog ? gpNetDialog->findChild<Network_CardItem_SetDia*>() : nullptr;
        if (!edit || !edit->isVisible())
            return;
        cardEdit.stop();
        leftOpen(edit);
    });
    if (action == QLatin1String("network card")) {
        user.on("NetworkSettingDialog", [&](QWidget* w) {
            Network_CardItem* row = static_cast<NetworkSettingDialog*>(w)->cardItems.value(QStringLiteral("eth0"));
            QVERIFY(row);
            cardEdit.start(5);
            row->slotChgCardInfo();
        });
    } else {
        user.on(dialog.toLatin1().constData(), leftOpen);
    }
    if (action == QLatin1String("restore"))
        panel->SlotParaGroupRestore();
    else if (action == QLatin1String("delete"))
        panel->SlotParaGroupDelete();
    else if (action == QLatin1String("factory"))
        panel->SlotRestoreFactorySet();
    else if (action.startsWith(QLatin1String("export")))
        panel->SlotExportData();
    else if (action.startsWith(QLatin1String("network")))
        panel->SlotToNetwork();
    else if (action == QLatin1String("internal"))
        panel->SlotInternalParam();
    else if (action == QLatin1String("features"))
        panel->SlotSpecialFeatures();
    else
        panel->SlotClearRecord();
    QVERIFY(user.done());
    if (question)
        QVERIFY2(asked.startsWith(gaLanStr[question][gLan]), qPrintable(asked));
    QVERIFY(closed);
    QCOMPARE(later.seen.join(QLatin1Char('\n')), QString());
    QCOMPARE(WindowFixture::records(), records + QStringList{who + QStringLiteral("成功登出|info")});
    QCOMPARE(CommandRunner::instance().recorded().join(QLatin1Char('\n')), QString());
    QCOMPARE(TestDb(QStringLiteral("PARAM.db")).value(QStringLiteral("paramsjson")), stored);
    QVERIFY(QFileInfo::exists(f->inst->path("paraGroup/night")));
    QCOMPARE(QDir(disk).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    QCOMPARE(TestInstall::readFile(network), networkBefore);
    if (auto* net = static_cast<NetworkSettingDialog*>(gpNetDialog)) {
        QVERIFY(net->cardItems.value(QStringLiteral("eth0")));
        QCOMPARE(net->cardItems.value(QStringLiteral("eth0"))->cardInfo.address, QStringLiteral("10.0.0.2"));
    }
    QCOMPARE(gpWParaBak->defectSensitivity, gpWPara->defectSensitivity);
    QCOMPARE(gpWParaBak->isUseStatistics, gpWPara->isUseStatistics);
    QVERIFY(!panel->isVisible());
    QVERIFY(!f->accounts->isLogin());
}

// The automatic logout comes while the data export copies: the copy runs to
// its end (nothing of it asks anything) and its outcome is told; nothing
// else shows after the logout and the panel stays closed.
void TestPanelLogin::exportRunningAtTheLogout()
{
    WizardParaWidget* panel = openPanel(QStringLiteral("admin"));
    QVERIFY(panel);
    panel->SlotToAdvance();
    QVERIFY(TestInstall::writeFile(UpdatePackage::installPath(QStringLiteral("data.db")), "rows"));
    const QString disk = SysPaths::map(QStringLiteral("/mnt"));
    QVERIFY(QDir().mkpath(disk));
    TmpfsDisk mounted(disk, 16 << 20);
    QVERIFY2(mounted.isSet(), qPrintable(mounted.error()));
    UPanInfo stick;
    stick.uuid = QStringLiteral("1234-ABCD");
    stick.device = QStringLiteral("/dev/sdb1");
    stick.mountPoint = QStringLiteral("/mnt");
    DiskManager::getInstance()->updateUPanInfo(stick);
    auto unplug = qScopeGuard([&stick] { DiskManager::getInstance()->removeUPanInfo(stick.uuid); });

    // After the logout: the outcome, told in the shared box that showed the
    // start (it may still be shown), is confirmed; anything else is kept
    // and cancelled.
    const QString start = WizardParaWidget::tr("开始数据导出,\n导出进度可在主界面右下角查看");
    QStringList after;
    QTimer user;
    connect(&user, &QTimer::timeout, &user, [&] {
        QWidget* top = QApplication::activeModalWidget();
        if (top && top != gpWarnBox && top->isVisible()) {
            after << QString::fromLatin1(top->metaObject()->className());
            QMetaObject::invokeMethod(top, "reject", Qt::QueuedConnection);
        } else if (gpWarnBox->isVisible() && gpWarnBox->text() != start && !after.contains(gpWarnBox->text())) {
            after << gpWarnBox->text();
            QMetaObject::invokeMethod(gpWarnBox, "accept", Qt::QueuedConnection);
        }
    });
    connect(panel, &WizardParaWidget::sigExportDataStart, &user, [&] {
        f->accounts->autoLogout();
        user.start(5);
    });
    ModalScript yes;
    yes.answer("ChooseBox", true);
    panel->SlotExportData();
    QVERIFY(yes.done());
    QVERIFY(!f->accounts->isLogin());
    QCOMPARE(after, QStringList{gaLanStr[147][gLan]});
    const QStringList copies = QDir(disk).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QCOMPARE(copies.size(), 1);
    QVERIFY(QFile::exists(disk + QLatin1Char('/') + copies.first() + QStringLiteral("/bin-AOI/data.db")));
    QVERIFY(!panel->isVisible());
    QVERIFY(!QApplication::activeModalWidget());
}

void TestPanelLogin::anotherAccountThroughThePanelsLogin_data()
{
    QTest::addColumn<QString>("account");
    QTest::addColumn<bool>("settingsRight");
    QTest::newRow("an administrator") << "admin" << true;
    QTest::newRow("an account with the IO right only") << "line" << false;
}

// An operator opened the panel and changed a setting; the IO page's login
// brings another account. With the right to the settings the panel goes on
// for it, the operator's change dropped (told) so that nothing of it is
// confirmed under the other name; without that right the panel closes.
void TestPanelLogin::anotherAccountThroughThePanelsLogin()
{
    QFETCH(QString, account);
    QFETCH(bool, settingsRight);
    WizardParaWidget* panel = openPanel(QStringLiteral("operator"));
    QVERIFY(panel);
    f->accounts->isUseFace = false;
    AccountInfo line;
    line.name = QStringLiteral("line");
    line.password = QStringLiteral("2468");
    line.accounttype = int(AccountType::Operator);
    line.resetAllPermission();
    line.permissions = withRight(withRight(line.permissions, QStringLiteral("systemParam"), false),
                                 QStringLiteral("inputAndOuput"), true);
    QVERIFY(f->accounts->addAccountInfo(line));
    const QString password = account == QLatin1String("admin")
                                 ? ParamDefaults::builtInAccountPassword(QStringLiteral("admin"))
                                 : QStringLiteral("2468");
    const int confirmed = f->para->isHalfAuto;
    CheckBox* semiauto = checkBox(panel, 174);
    QVERIFY(semiauto);
    semiauto->setValue(1 - confirmed);

    ModalScript user;
    user.on("AccountPassWordDlg", [&](QWidget* dlg) {
        auto* names = dlg->findChild<QComboBox*>(QStringLiteral("accountComboBox"));
        names->setCurrentIndex(names->findText(account));
        ModalScript::type(dlg, "passwordEdit", password);
        ModalScript::press(dlg, "okBtn");
    });
    panel->SlotToIO();
    QVERIFY(user.done());
    QCOMPARE(f->accounts->curAccountInfo.name, account);
    QCOMPARE(panel->isVisible(), settingsRight);
    if (settingsRight) {
        QCOMPARE(panel->curPage, 3);
        QCOMPARE(semiauto->value(), confirmed);
    }
    panel->accept();
    QCOMPARE(f->para->isHalfAuto, confirmed);
}

QTEST_MAIN(TestPanelLogin)
#include "tst_panellogin.moc"

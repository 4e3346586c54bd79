// What a login opened in the settings panel ends with that login, on a
// main window with two folder cameras and the real settings pages: the
// camera-order and IO-name panels, the backup's overwrite question and the
// update from a USB disk close with the automatic logout and act no more;
// a login of the panel's own that brings another account passes the panel
// to it only with the right to the settings, the edits before dropped.
#include <QApplication>
#include <QComboBox>
#include <QScopeGuard>
#include <QtTest>

#include "../accounts/accountsfixture.h"
#include "../accounts/modalscript.h"
#include "core/paramdefaults.h"
#include "core/parametermanager.h"
#include "monitor/diskmanager.h"
#include "panelfields.h"
#include "panelwindow.h"
#include "settings/paragroups.h"
#include "testdb.h"
#include "widgets/edit.h"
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

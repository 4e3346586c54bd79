// What an NG alarm does to the settings panel and to what is open over it,
// on a main window with two grey folder cameras and the real settings
// pages: the alarm closes the panel and every dialog of it; what they were
// about is not stored or recorded, the operator is told, a login given on
// a prompt left over opens no page, and the alarm can be released.
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QThread>
#include <QtTest>
#include <atomic>

#include "../accounts/modalscript.h"
#include "../monitor/cyclewindow.h"
#include "core/paramdefaults.h"
#include "core/parametermanager.h"
#include "net/netcards.h"
#include "platform/commandrunner.h"
#include "monitor/drawroiwidget.h"
#include "padkeys.h"
#include "panelfields.h"
#include "panelwindow.h"
#include "settings/changerecord.h"
#include "settings/networksettingdialog.h"
#include "settings/settingspages.h"
#include "settings/specialfeaturesdialog.h"
#include "settings/widgetchangecamera.h"
#include "settings/wizardparawidget.h"
#include "testdb.h"
#include "vision/cammerwidget.h"
#include "widgets/indexbutton.h"
#include "widgets/edit.h"
#include "widgets/numberinput.h"
#include "widgets/warnbox.h"

namespace {

// The notice an alarm that closed a dialog of the panel leaves.
QString droppedNotice()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<WarnBox*>(w); box && box->isVisible() && box != gpWarnBox)
            return box->text();
    return QString();
}

} // namespace

class TestPanelAlarm : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { WindowFixture::initProgram(); }
    void init();
    void cleanup();

    void dialogOverThePanel_data();
    void dialogOverThePanel();
    void keypadAndIONamePanel_data();
    void keypadAndIONamePanel();
    void cameraOrderMessageGoesWithThePanel();

private:
    // The window with the settings panel opened by `account`.
    WizardParaWidget* openPanel(const QString& account);
    std::unique_ptr<CycleWindow> f;
    SettingsPages pages;
};

void TestPanelAlarm::init()
{
    f = std::make_unique<CycleWindow>();
    QVERIFY2(f->inst->isValid(), qPrintable(f->inst->error()));
    gpPageHooks = &pages;
    ParameterManager::getInstance()->createDB();
    f->para->isUse0 = 0;
    f->para->detectEnable[0] = 0;
    f->para->trigInDelay[1] = 1;
}

void TestPanelAlarm::cleanup()
{
    delete ParameterManager::instance;
    f.reset();
    delete gpNetDialog;
    gpNetDialog = nullptr;
    NetworkManager::destroyInstance();
    CommandRunner::instance().clearScripts();
}

WizardParaWidget* TestPanelAlarm::openPanel(const QString& account)
{
    return f->start(2) ? openSettingsPanel(*f, pages, account) : nullptr;
}

void TestPanelAlarm::dialogOverThePanel_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("dialogClass");
    QTest::newRow("save question after Area 100 -> 105") << "save"
                                                         << "ChooseBox";
    QTest::newRow("login for Input output") << "io login"
                                            << "AccountPassWordDlg";
    QTest::newRow("login for Advanced") << "advanced login"
                                        << "AccountPassWordDlg";
    QTest::newRow("Special features") << "features"
                                      << "SpecialFeaturesDialog";
    QTest::newRow("network settings") << "network"
                                      << "NetworkSettingDialog";
    QTest::newRow("network settings, card script still running") << "network"
                                                                 << "CComp_DiaWait";
}

// A dialog of the panel waits when the mould detection's NG comes: the
// panel and the dialog close, a touch where its confirm button was does
// nothing, and the operator is told that nothing of it was saved. PARAM.db
// and the set in force keep what they held, nothing is recorded (no change,
// no logout), the camera gets its confirmed exposure back, and a login
// given on the prompt opens no page: the panel opens on its first page.
// The network dialog whose card script the NG waited for does not open.
void TestPanelAlarm::dialogOverThePanel()
{
    QFETCH(QString, dialog);
    QFETCH(QString, dialogClass);
    // The card script (no card file yet) runs until the alarm has come.
    std::atomic<bool> scriptHeld{dialogClass == QLatin1String("CComp_DiaWait")};
    CommandRunner::instance().scriptWith(QStringLiteral("^python3 "), [&](const QString&) {
        for (int i = 0; i < 2000 && scriptHeld.load(); ++i)
            QThread::msleep(5);
        return CommandRunner::Result{};
    });
    const bool login = dialog.endsWith(QLatin1String("login"));
    f->para->isPswUsed = login ? 1 : 0;
    WizardParaWidget* panel = openPanel(login                                 ? QStringLiteral("operator")
                                        : dialog == QLatin1String("features") ? QStringLiteral("fac")
                                                                              : QStringLiteral("admin"));
    QVERIFY(panel);
    const WizardPara confirmed = *gpWPara;
    const QString stored = TestDb(QStringLiteral("PARAM.db")).value(QStringLiteral("paramsjson"));
    QVERIFY(stored.contains(QLatin1String("defect_areaMin")));
    const QString account = f->accounts->curAccountInfo.name;
    editBox(panel, 24)->setValue(confirmed.defect_areaMin + 5);
    panel->SetExposeTime(confirmed.exposeTime[0] == 40 ? 41 : 40);
    const QStringList before = WindowFixture::records();

    bool raised = false;
    bool closed = false;
    bool networkShown = false;
    ModalScript user;
    user.on(dialogClass.toLatin1().constData(), [&](QWidget* box) {
        if (auto* features = qobject_cast<SpecialFeaturesDialog*>(box))
            features->box(QStringLiteral("isUseStatistics"))->setChecked(!confirmed.isUseStatistics);
        raised = f->raiseMouldAlarm(0x1);
        closed = !box->isVisible();
        if (box->objectName() == QLatin1String("PasswordLoginDlg") && box->isVisible()) {
            // The administrator logs in on the prompt left over the alarm.
            auto* combo = box->findChild<QComboBox*>(QStringLiteral("accountComboBox"));
            combo->setCurrentIndex(combo->findText(QStringLiteral("admin")));
            box->findChild<QLineEdit*>(QStringLiteral("passwordEdit"))
                ->setText(ParamDefaults::builtInAccountPassword(QStringLiteral("admin")));
            box->findChild<QPushButton*>(QStringLiteral("okBtn"))->click();
            return;
        }
        scriptHeld = false;
        ModalScript::confirmIfShown(box);
    });
    if (dialogClass == QLatin1String("CComp_DiaWait"))
        user.on("NetworkSettingDialog", [&](QWidget* box) {
            networkShown = true;
            QMetaObject::invokeMethod(box, "reject");
        });
    if (dialog == QLatin1String("save"))
        panel->accept();
    else if (dialog == QLatin1String("io login"))
        panel->SlotToIO();
    else if (login)
        panel->SlotToAdvance();
    else if (dialog == QLatin1String("features"))
        panel->SlotSpecialFeatures();
    else
        panel->SlotToNetwork();
    QVERIFY(raised);
    // No change, no login or logout (told as "info") recorded.
    QStringList added = WindowFixture::records().mid(before.size());
    added = added.filter(QRegularExpression(QStringLiteral("\\|(set|operate|info)$")));
    QVERIFY2(added.isEmpty(), qPrintable(added.join(QLatin1Char('\n'))));
    QCOMPARE(f->accounts->curAccountInfo.name, account);
    QVERIFY(!panel->isVisible());
    QCOMPARE(panel->curPage, 0);
    QVERIFY(sameSettings(*gpWPara, confirmed));
    QVERIFY(sameSettings(*gpWParaBak, confirmed));
    QCOMPARE(TestDb(QStringLiteral("PARAM.db")).value(QStringLiteral("paramsjson")), stored);
    QCOMPARE(sent(f->win->camWidgets[0]).value("exposetime").toInt(-1), confirmed.exposeTime[0]);
    QCOMPARE(droppedNotice(), WizardParaWidget::tr("NG报警关闭了设置界面，\n未确认的设置没有保存！"));
    QVERIFY2(closed, "the dialog stayed over the alarm's page");
    QVERIFY(!networkShown);
    QVERIFY(!QApplication::activeModalWidget());

    QVERIFY(f->releaseMouldAlarm());
    f->win->SlotSystemPara();
    QVERIFY(panel->isVisible());
    QCOMPARE(panel->curPage, 0);
    QCOMPARE(editBox(panel, 24)->value(), confirmed.defect_areaMin);
}

void TestPanelAlarm::keypadAndIONamePanel_data()
{
    QTest::addColumn<bool>("ioNames");
    QTest::newRow("keypad over Area") << false;
    QTest::newRow("IO name panel") << true;
}

// The keypad typing into the panel and the IO name panel (which returns
// into the panel with its edits) go with the panel: nothing typed or
// edited is kept, and the panel does not come back over the alarm.
void TestPanelAlarm::keypadAndIONamePanel()
{
    QFETCH(bool, ioNames);
    WizardParaWidget* panel = openPanel(QStringLiteral("admin"));
    QVERIFY(panel);
    const WizardPara confirmed = *gpWPara;
    panel->SetExposeTime(confirmed.exposeTime[0] == 40 ? 41 : 40);
    QWidget* names = pages.ioNamePanel();
    if (ioNames) {
        panel->SlotShowCustomIONameWidget();
        QVERIFY(names->isVisible());
    } else {
        QApplication::setActiveWindow(f->win);
        QTest::mouseClick(editBox(panel, 24)->field(), Qt::LeftButton);
        QVERIFY(gpNumPad->isVisible());
        PadKeys::typeDigit(7);
    }
    QVERIFY(f->raiseMouldAlarm(0x1));
    QVERIFY(!panel->isVisible());
    QVERIFY(!names->isVisible());
    QVERIFY(!gpNumPad->isVisible());
    QVERIFY(sameSettings(*gpWParaBak, confirmed));
    QCOMPARE(sent(f->win->camWidgets[0]).value("exposetime").toInt(-1), confirmed.exposeTime[0]);
    QCOMPARE(droppedNotice().isEmpty(), !ioNames);

    QVERIFY(f->releaseMouldAlarm());
    f->win->SlotSystemPara();
    QCOMPARE(editBox(panel, 24)->value(), confirmed.defect_areaMin);
}

// The camera-order panel tells that a camera was chosen twice; the alarm
// comes while the message waits: the message goes with the panel.
void TestPanelAlarm::cameraOrderMessageGoesWithThePanel()
{
    WizardParaWidget* panel = openPanel(QStringLiteral("admin"));
    QVERIFY(panel);
    panel->SlotTuneCamera();
    auto* order = static_cast<WidgetChangeCamera*>(pages.cameraOrderPanel());
    QVERIFY(order->isVisible());
    order->combo(1)->setCurrentIndex(0); // camera 1 at both positions

    bool closed = false;
    ModalScript user;
    user.on("WarnBox", [&](QWidget* box) {
        QVERIFY(f->raiseMouldAlarm(0x1));
        closed = !box->isVisible();
        ModalScript::confirmIfShown(box);
    });
    order->SlotOK();
    QVERIFY(user.done());
    QVERIFY(!order->isVisible());
    QVERIFY(closed);
    QVERIFY(f->releaseMouldAlarm());
}

QTEST_MAIN(TestPanelAlarm)

#include "tst_panelalarm.moc"

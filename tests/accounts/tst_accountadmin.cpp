// The account administration through its dialogs, as a user plays it: the
// table, adding an account, editing alias and password, editing rights,
// deleting (with the face picture), the logout time and the login options
// (stored and applied), the face camera's settings dialog, and the storing
// rules of a face registration.
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QLineEdit>
#include <QTableWidget>
#include <QWindow>
#include <QtTest>
#include <opencv2/core.hpp>

#include "accounts/accountmanagerdlg.h"
#include "accounts/accountparamdlgs.h"
#include "accounts/cameraparamdlg.h"
#include "accounts/faceadmin.h"
#include "accounts/permissionsettingdlg.h"
#include "accountsfixture.h"
#include "diskfaults.h"
#include "core/paramdefaults.h"
#include "modalscript.h"
#include "platform/clock.h"
#include "testdb.h"
#include "widgets/modalstack.h"
#include "widgets/edit.h"
#include "widgets/indexbutton.h"

// Each test gets a new fixture from init() and plays dialogs over its manager, often through
// runAdmin(). Results are then read from three places: the box texts the script recorded,
// tableAtExit, and the manager, usually once in memory and once more after restart(), because a
// change can look right in memory without having reached the database.
class TestAccountAdmin : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs init() and cleanup() around each test function and around each data row, so the
    // rows of one test do not share a fixture or a clock scale.
    void init();
    void cleanup();
    void table();
    void addAccount();
    void editAccount();
    void aliasAndPasswordStoredTogether();
    void editRights_data();
    void editRights();
    void deleteAccount();
    void logoutTime_data();
    void logoutTime();
    void logoutTimeApplied();
    void loginOptions();
    void withoutFaceCamera();
    void cameraSettingsDialog();
    void faceRegistrationStore();
    void changesRefusedOnTheBuiltIns_data();
    void changesRefusedOnTheBuiltIns();
    void changesThatCannotBeStored_data();
    void changesThatCannotBeStored();
    void automaticLogoutClosesTheAdministration();
    void refusedChangeEndsWithTheLogin_data();
    void refusedChangeEndsWithTheLogin();

private:
    // The button objectName in the row of account name, null when none.
    static QPushButton* rowButton(AccountManagerDlg* dlg, const QString& name, const char* button);
    static QStringList column(QTableWidget* table, int col);
    // Runs the administration over the manager's list with the script, the
    // administrator logged in; exitBtn is pressed when the script is done.
    void runAdmin(ModalScript& user);
    // The manager as a fresh start reads it from the database.
    AccountManager* restart();

    // f holds the install and the manager; m is a plain pointer to what start() returned.
    // restart() destroys the manager and sets m anew, so a copy of m taken before it must not be
    // used afterwards.
    std::unique_ptr<AccountsFixture> f;
    AccountManager* m = nullptr;
    // One entry per table row, the first four cells joined with '|', taken just before the
    // administration is closed. It describes the latest runAdmin() alone.
    QStringList tableAtExit;
};

void TestAccountAdmin::init()
{
    // The install is checked before the manager is started on it. When init() fails, Qt Test does
    // not run the test function, so a test never meets the null m.
    f = std::make_unique<AccountsFixture>();
    QVERIFY2(f->inst->isValid(), qPrintable(f->inst->error()));
    m = f->start();
}

// Qt Test calls this after a failed test too, so an early return from a QVERIFY still releases the
// fixture.
void TestAccountAdmin::cleanup()
{
    // The borrowed pointer is cleared before its owner goes. Clock::reset() then undoes the scale
    // some tests set; it is shared by the whole process and would otherwise speed up the tests
    // that follow.
    m = nullptr;
    f.reset();
    Clock::reset();
}

// Finds the row by the text in column 0 and the button by its objectName inside the widget of
// column 4. The search runs anew at each call, so it follows sorting, added rows and deleted rows.
// Steps that click the result directly need the account to be in the table.
QPushButton* TestAccountAdmin::rowButton(AccountManagerDlg* dlg, const QString& name, const char* button)
{
    QTableWidget* t = dlg->table();
    for (int row = 0; row < t->rowCount(); ++row)
        if (t->item(row, 0)->text() == name)
            return t->cellWidget(row, 4)->findChild<QPushButton*>(QLatin1String(button));
    return nullptr;
}

// The texts come in the current row order, so comparing them checks the sorting as well as the
// content.
QStringList TestAccountAdmin::column(QTableWidget* table, int col)
{
    QStringList out;
    for (int row = 0; row < table->rowCount(); ++row)
        out << table->item(row, col)->text();
    return out;
}

// Adds the closing step behind the steps the caller has already given, so the script must be
// complete before the call and must not press exitBtn itself. A QVERIFY in here returns from this
// helper alone: the test is marked as failed, but the caller's next lines still run.
void TestAccountAdmin::runAdmin(ModalScript& user)
{
    // A test may run the administration twice; without this the rows of both runs would be mixed.
    tableAtExit.clear();
    // The administration is an administrator's: the account menu offers it
    // to no other.
    m->setCurAccountInfo(m->getAccountInfoFromName("admin"));
    AccountManagerDlg dlg(m->accountInfos);
    user.on("AccountManagerDlg", [this](QWidget* w) {
        auto* admin = static_cast<AccountManagerDlg*>(w);
        for (int row = 0; row < admin->table()->rowCount(); ++row) {
            QStringList cells;
            // Column 4 holds the buttons and has no text to record. A row reads like
            // "press2|press2|操作员|", where nothing after the last '|' means an empty fourth cell.
            for (int col = 0; col < 4; ++col)
                cells << admin->table()->item(row, col)->text();
            tableAtExit << cells.join('|');
        }
        ModalScript::press(w, "exitBtn");
    });
    // exec() blocks in its own event loop, and the scripted steps are played from there until
    // exitBtn ends it.
    dlg.exec();
    // Catches steps that were never reached, for example when an expected dialog did not appear.
    QVERIFY(user.done());
}

// The old manager is destroyed before the new one starts, so what the new one knows comes from the
// database and not from memory. The result is also stored in m, so a test can use either.
AccountManager* TestAccountAdmin::restart()
{
    f->manager.reset();
    return m = f->start();
}

// The dialog is only constructed, never shown: the table is already filled by then.
void TestAccountAdmin::table()
{
    AccountManagerDlg dlg(m->accountInfos);
    // Only operators and administrators, in descending name order.
    QCOMPARE(column(dlg.table(), 0), (QStringList{"operator", "admin"}));
    QCOMPARE(column(dlg.table(), 2), (QStringList{"操作员", "管理员"}));
    for (const char* b : {"editBtn", "faceBtn", "permissionBtn", "deleteBtn"}) {
        // isHidden() is asked rather than isVisible(), because children of a dialog that was never
        // shown are all invisible, while isHidden() is true just for those hidden on purpose.
        QVERIFY(!rowButton(&dlg, "operator", b)->isHidden());
        // The administrator's row offers editing and the face, but neither rights nor deletion;
        // the operator's row offers all four.
        const bool adminHas = QByteArray(b) == "editBtn" || QByteArray(b) == "faceBtn";
        QCOMPARE(!rowButton(&dlg, "admin", b)->isHidden(), adminHas);
    }
    // Sorted the other way, the buttons still belong to their rows.
    dlg.table()->sortItems(0, Qt::AscendingOrder);
    QCOMPARE(column(dlg.table(), 0), (QStringList{"admin", "operator"}));
    // The administrator has moved from row 1 to row 0, and the hidden button must be found with
    // the name, not at the old place.
    QVERIFY(rowButton(&dlg, "admin", "permissionBtn")->isHidden());
}

// Plays a refused name and then a good one in the same dialog run, and checks the new account in
// the table and after a restart.
void TestAccountAdmin::addAccount()
{
    ModalScript user;
    user.on("AccountManagerDlg", [](QWidget* w) { ModalScript::press(w, "newAccountBtn"); })
        .on("NewAccountDlg",
            [](QWidget* w) {
                // An account's name goes into the path of its face picture, so a name with path
                // parts in it has to be refused.
                ModalScript::type(w, "accountEdit", "../evil");
                ModalScript::type(w, "passwordEdit", "4711");
                ModalScript::type(w, "confirmEdit", "4711");
                ModalScript::press(w, "okBtn");
            })
        .answer("WarnBox", true)
        .on("NewAccountDlg", [](QWidget* w) {
            // Only the name is typed again. The password must still be in the dialog from the
            // first try, or the check for "4711" after the restart would fail.
            ModalScript::type(w, "accountEdit", "press2");
            ModalScript::press(w, "okBtn");
        });
    runAdmin(user);
    // One box for two confirmations: the first name was refused and the second accepted without a
    // word.
    QCOMPARE(user.boxTexts.size(), 1);
    QVERIFY(user.boxTexts[0].startsWith("账号名称无效"));
    // The new row at its sorted place: alias = name, operator, no login yet.
    QCOMPARE(tableAtExit.size(), 3);
    // In descending order the names are press2, operator, admin, so the new account belongs in row
    // 0.
    QCOMPARE(tableAtExit[0], QString("press2|press2|操作员|"));
    QVERIFY(!m->isAccountInfoExistForName("../evil"));

    restart();
    QVERIFY(m->checkPassword("press2", "4711"));
    const AccountInfo a = m->getAccountInfoFromName("press2");
    QCOMPARE(a.accounttype, int(AccountType::Operator));
    QCOMPARE(a.alias, QString("press2"));
    // Nobody ticked a right for the new account, so this one comes with being a new operator.
    QVERIFY(getAccountPermissionByObjectName(a, "addTemplate"));
}

// Edits two accounts in one run, one by alias alone and one by password alone, to show that the
// part left untouched is kept.
void TestAccountAdmin::editAccount()
{
    const QString old = ParamDefaults::builtInAccountPassword("admin");
    ModalScript user;
    user.on("AccountManagerDlg",
            [](QWidget* w) { rowButton(static_cast<AccountManagerDlg*>(w), "admin", "editBtn")->click(); })
        .on("ModifyAccountDlg",
            [](QWidget* w) {
                ModalScript::type(w, "aliasEdit", "Boss");
                ModalScript::press(w, "okBtn"); // password fields empty: kept
            })
        .on("AccountManagerDlg",
            [](QWidget* w) { rowButton(static_cast<AccountManagerDlg*>(w), "operator", "editBtn")->click(); })
        .on("ModifyAccountDlg", [](QWidget* w) {
            ModalScript::type(w, "passwordEdit", "8080");
            ModalScript::type(w, "confirmEdit", "8080");
            ModalScript::press(w, "okBtn");
        });
    runAdmin(user);
    // No box at all: empty password fields are accepted as "no change" and are not reported as a
    // missing or unequal password.
    QVERIFY(user.boxTexts.isEmpty());
    QVERIFY(tableAtExit.contains("admin|Boss|管理员|"));
    restart();
    QCOMPARE(m->getAccountInfoFromName("admin").alias, QString("Boss"));
    // Asked after the restart, so the alias change left the stored password alone as well.
    QVERIFY(m->checkPassword("admin", old));
    QVERIFY(m->checkPassword("operator", "8080"));
}

// An alias and a password edited together are stored together: a file
// that refuses the alias (a trigger on the table) keeps the old password
// too, in the file and in memory.
void TestAccountAdmin::aliasAndPasswordStoredTogether()
{
    const QString old = ParamDefaults::builtInAccountPassword("operator");
    const QString aliasBefore = m->getAccountInfoFromName("operator").alias;
    // Makes sure the old password works to begin with; otherwise the same check after the refusal
    // would prove nothing.
    QVERIFY(m->checkPassword("operator", old));
    {
        // The inner block closes this connection before the dialogs run. The trigger stays,
        // because it is part of the database file.
        TestDb db(f->inst->path("AccountManager.db"), "trigger");
        // The condition limits the refusal to updates that change specialValue; IS NOT also
        // compares NULL properly. An update of the password alone would pass, so storing the two
        // separately would leave the new password behind and be noticed below. RAISE(ABORT) makes
        // the refused statement fail.
        db.exec("CREATE TRIGGER refuse_alias BEFORE UPDATE ON account_infos WHEN NEW.specialValue IS NOT "
                "OLD.specialValue BEGIN SELECT RAISE(ABORT, 'alias refused'); END");
    }
    ModalScript user;
    user.on("AccountManagerDlg",
            [](QWidget* w) { rowButton(static_cast<AccountManagerDlg*>(w), "operator", "editBtn")->click(); })
        .on("ModifyAccountDlg",
            [](QWidget* w) {
                ModalScript::type(w, "aliasEdit", "Line 1");
                ModalScript::type(w, "passwordEdit", "1357");
                ModalScript::type(w, "confirmEdit", "1357");
                ModalScript::press(w, "okBtn");
            })
        .answer("WarnBox", true)
        .on("ModifyAccountDlg", [](QWidget* w) { ModalScript::press(w, "cancelBtn"); });
    runAdmin(user);
    QCOMPARE(user.boxTexts, QStringList{QStringLiteral("账号数据库无法写入，\n账号的更改未保存")});
    // First the manager in memory, then after restart() the file. The order matters, because the
    // restart discards what was in memory.
    QVERIFY(m->checkPassword("operator", old));
    QVERIFY(!m->checkPassword("operator", "1357"));
    restart();
    QVERIFY(m->checkPassword("operator", old));
    QCOMPARE(m->getAccountInfoFromName("operator").alias, aliasBefore);
}

void TestAccountAdmin::editRights_data()
{
    QTest::addColumn<bool>("confirm");
    QTest::newRow("confirmed") << true;
    QTest::newRow("cancelled") << false;
}

// The dialog takes addTemplate away and gives inputAndOuput. Confirmed, the two rights end as
// false and true; cancelled, they stay true and false. That is why the checks below expect
// !confirm and confirm.
void TestAccountAdmin::editRights()
{
    QFETCH(bool, confirm);
    ModalScript user;
    user.on("AccountManagerDlg",
            [](QWidget* w) { rowButton(static_cast<AccountManagerDlg*>(w), "operator", "permissionBtn")->click(); })
        .on("PermissionSettingDlg", [confirm](QWidget* w) {
            // The check boxes carry the rights' own names as objectName, the same names
            // getAccountPermissionByObjectName() takes.
            w->findChild<CheckBox*>("addTemplate")->setChecked(false);
            w->findChild<CheckBox*>("inputAndOuput")->setChecked(true);
            ModalScript::press(w, confirm ? "okBtn" : "cancelBtn");
        });
    runAdmin(user);
    // The look at memory has to come first, since restart() replaces the manager.
    for (int run = 0; run < 2; ++run) {
        AccountManager* manager = run == 0 ? m : restart(); // in memory, then as stored
        const AccountInfo a = manager->getAccountInfoFromName("operator");
        QCOMPARE(getAccountPermissionByObjectName(a, "addTemplate"), !confirm);
        QCOMPARE(getAccountPermissionByObjectName(a, "inputAndOuput"), confirm);
        // A right that was not touched in the dialog keeps its value in both cases.
        QVERIFY(getAccountPermissionByObjectName(a, "stopDetect"));
    }
}

// Declines the question once and accepts it once, so that both answers are checked on the same
// account.
void TestAccountAdmin::deleteAccount()
{
    AccountInfo a;
    // Gives the fields not set below a defined value before the account is added.
    a.reset();
    a.name = a.alias = "line3";
    a.password = "1";
    a.accounttype = int(AccountType::Operator);
    a.resetAllPermission();
    QVERIFY(m->addAccountInfo(a));
    // The picture's path is relative, so it is resolved against the current folder. Two bytes are
    // enough, as only the file's existence is checked.
    QVERIFY(TestInstall::writeFile(QDir::current().absoluteFilePath(accountFacePicturePath("line3")), "BM"));
    // "line" is the beginning of "line3": a deletion that matched by prefix instead of the exact
    // name would take this picture too.
    QVERIFY(TestInstall::writeFile(QDir::current().absoluteFilePath(accountFacePicturePath("line")), "BM"));

    const auto pressDelete = [](QWidget* w) {
        rowButton(static_cast<AccountManagerDlg*>(w), "line3", "deleteBtn")->click();
    };
    ModalScript user;
    user.on("AccountManagerDlg", pressDelete)
        .answer("ChooseBox", false)
        .on("AccountManagerDlg",
            [this](QWidget* w) {
                QVERIFY(rowButton(static_cast<AccountManagerDlg*>(w), "line3", "deleteBtn"));
                // After the declined question neither the row nor the account may be gone.
                QVERIFY(m->isAccountInfoExistForName("line3"));
                rowButton(static_cast<AccountManagerDlg*>(w), "line3", "deleteBtn")->click();
            })
        .answer("ChooseBox", true);
    runAdmin(user);
    // The question is asked at each press, also right after it was declined.
    QCOMPARE(user.boxTexts, (QStringList{"确定要删除该账号吗？", "确定要删除该账号吗？"}));
    QCOMPARE(tableAtExit.size(), 2);
    QVERIFY(!QFile::exists(accountFacePicturePath("line3")));
    QVERIFY(QFile::exists(accountFacePicturePath("line"))); // another account's picture stays
    QVERIFY(!restart()->isAccountInfoExistForName("line3"));
}

// 0 means off and is shown as it is, although it lies under the minimum. Other whole numbers are
// brought into the range, so 5 becomes 10 and 5000 becomes 1000. A missing value and 12.5 both
// count as off; the fraction is not rounded to 12.
void TestAccountAdmin::logoutTime_data()
{
    QTest::addColumn<QJsonObject>("stored");
    QTest::addColumn<int>("shown");
    QTest::newRow("off") << QJsonObject{{"autoLogoutTime", 0}} << 0;
    QTest::newRow("below the minimum") << QJsonObject{{"autoLogoutTime", 5}} << 10;
    QTest::newRow("above the maximum") << QJsonObject{{"autoLogoutTime", 5000}} << 1000;
    QTest::newRow("missing") << QJsonObject{} << 0;
    QTest::newRow("not a whole number") << QJsonObject{{"autoLogoutTime", 12.5}} << 0;
    QTest::newRow("in range") << QJsonObject{{"autoLogoutTime", 300}} << 300;
}

// Uses the dialog by itself, without the manager: init() reads the JSON object and save() writes
// the value shown, so a stored 5 comes back as 10.
void TestAccountAdmin::logoutTime()
{
    QFETCH(QJsonObject, stored);
    QFETCH(int, shown);
    ValueParamDlg dlg;
    dlg.init(stored);
    QCOMPARE(dlg.autoLogoutTimeBox->value(), shown);
    // The foreign key shows that save() adds its own value and leaves the rest of the object as it
    // was.
    QJsonObject out{{"other", 1}};
    dlg.save(out);
    QCOMPARE(out.value("autoLogoutTime"), QJsonValue(shown));
    QCOMPARE(out.value("other"), QJsonValue(1));
}

// Follows the time from the dialog into the manager, into the database, and finally into the
// running timer.
void TestAccountAdmin::logoutTimeApplied()
{
    const int before = m->autoLogoutTime;
    // Cancelled: nothing changes.
    ModalScript cancel;
    cancel.on("AccountManagerDlg", [](QWidget* w) { ModalScript::press(w, "valueParamBtn"); })
        .on("ValueParamDlg", [](QWidget* w) {
            static_cast<ValueParamDlg*>(w)->autoLogoutTimeBox->setValue(20);
            ModalScript::press(w, "cancelBtn");
        });
    runAdmin(cancel);
    QCOMPARE(m->autoLogoutTime, before);

    ModalScript user;
    user.on("AccountManagerDlg", [](QWidget* w) { ModalScript::press(w, "valueParamBtn"); })
        .on("ValueParamDlg", [](QWidget* w) {
            // Stepping instead of setting a number proves that the dialog opened with the
            // manager's current value: only from 20 does one step down give 19.
            static_cast<ValueParamDlg*>(w)->autoLogoutTimeBox->SubOne(); // 20 - 1
            ModalScript::press(w, "okBtn");
        });
    // Set in memory after the script was written but before it is played, so the dialog finds 20
    // when it opens.
    m->autoLogoutTime = 20;
    runAdmin(user);
    QCOMPARE(m->autoLogoutTime, 19);
    QCOMPARE(restart()->autoLogoutTime, 19);

    // The stored time is the one the logout timer runs with.
    m->setCurAccountInfo(m->getAccountInfoFromName("admin"));
    // restart() has made a new manager, so both the login and the spy have to be set up on that
    // one.
    QSignalSpy out(m, &AccountManager::SigLogOut);
    // The scale is set before the timer starts. At 0.001 the 19 seconds shrink to about 19
    // milliseconds, far inside the five real seconds the spy waits.
    Clock::setScale(0.001);
    m->autoLogoutTimerStart();
    QCOMPARE(m->autoLogoutTimer->interval(), Clock::interval(19000));
    QVERIFY(out.wait(5000));
    QVERIFY(!m->isLogin());
}

// At least one way of logging in must stay on. The first confirmation switches both off and is
// refused; the second brings the password back and is stored.
void TestAccountAdmin::loginOptions()
{
    ModalScript user;
    user.on("AccountManagerDlg", [](QWidget* w) { ModalScript::press(w, "featureParamBtn"); })
        .on("FeatureParamDlg",
            [](QWidget* w) {
                auto* d = static_cast<FeatureParamDlg*>(w);
                d->useFaceBox->setChecked(false);
                d->usePwdBox->setChecked(false);
                d->pswStartStopBox->setChecked(false);
                ModalScript::press(w, "okBtn");
            })
        .answer("WarnBox", true)
        .on("FeatureParamDlg", [](QWidget* w) {
            auto* d = static_cast<FeatureParamDlg*>(w);
            // The refused dialog returns with its boxes as the user set them, so this one need not
            // be unchecked again.
            QVERIFY(!d->pswStartStopBox->isChecked()); // left as it was
            d->usePwdBox->setChecked(true);
            ModalScript::press(w, "okBtn");
        });
    runAdmin(user);
    QCOMPARE(user.boxTexts, QStringList{"参数设置错误，需要人脸\n识别与密码至少选择一种"});
    // The same three options are checked in memory and then as a fresh start reads them.
    for (int run = 0; run < 2; ++run) {
        AccountManager* manager = run == 0 ? m : restart();
        QVERIFY(!manager->isUseFace);
        QVERIFY(manager->isUsePWD);
        QVERIFY(!manager->isPswStartStop);
    }

    // A key missing or not a boolean leaves its box unchecked.
    FeatureParamDlg dlg;
    // isUsePWD is the number 1 and not true, so it does not count as set; the add-template option
    // is missing altogether.
    dlg.init(QJsonObject{{"isUseFace", true}, {"isUsePWD", 1}});
    QVERIFY(dlg.useFaceBox->isChecked());
    QVERIFY(!dlg.usePwdBox->isChecked());
    QVERIFY(!dlg.pswAddTempBox->isChecked());
}

void TestAccountAdmin::withoutFaceCamera()
{
    // The rest of the test needs a manager without a camera, so this is checked first.
    QVERIFY(!m->faceCamera);
    ModalScript user;
    user.on("AccountManagerDlg", [](QWidget* w) { ModalScript::press(w, "cameraParamBtn"); })
        .answer("WarnBox", true)
        .on("AccountManagerDlg",
            [](QWidget* w) { rowButton(static_cast<AccountManagerDlg*>(w), "operator", "faceBtn")->click(); })
        .answer("WarnBox", true);
    runAdmin(user);
    QCOMPARE(user.boxTexts, (QStringList{"未识别到相机，无法设置", "未识别到相机，请切换登录方式"}));
    // The refusal comes before anything is prepared on disk: not even the picture folder has been
    // made.
    QVERIFY(!QDir("account").exists());

    // Until the face login provides it, registration says it is missing.
    ModalScript again;
    again.answer("WarnBox", true);
    runFaceRegistration(nullptr, "operator");
    QCOMPARE(again.boxTexts, QStringList{"人脸注册不可用"});
}

// Checks the limits and signals of the settings first and then how captured frames are turned into
// the shown picture.
void TestAccountAdmin::cameraSettingsDialog()
{
    CameraParamDlg dlg;
    // The spy is attached before init(), because init() itself announces the values.
    QSignalSpy changes(&dlg, &CameraParamDlg::valueChange);
    dlg.init(QJsonObject{});
    // Even an empty object makes init() announce all five settings, so a listener is brought up to
    // date without asking. Missing values fall back to 1 for exposeTime and 0 for the others.
    QCOMPARE(changes.count(), 5);
    QStringList seen;
    for (const auto& c : changes)
        seen << c[0].toString() + "=" + QString::number(c[1].toInt());
    QCOMPARE(seen, (QStringList{"exposeTime=1", "adjustPlus=0", "sharp=0", "contrast=0", "gamma=0"}));

    changes.clear();
    dlg.init(QJsonObject{{"exposeTime", 1500}, {"adjustPlus", 20}, {"sharp", -3}, {"contrast", 5}, {"gamma", 110}});
    // The signals come in the order seen above, so index 0 is exposeTime, limited from 1500 to
    // 1000, and index 2 is sharp, raised from -3 to 0.
    QCOMPARE(changes[0][1].toInt(), 1000);
    QCOMPARE(changes[2][1].toInt(), 0);
    changes.clear();
    dlg.gammaBox->stepButton(1)->click();
    // A single step announces just the setting that moved, here gamma from 110 to 111.
    QCOMPARE(changes.count(), 1);
    QCOMPARE(changes[0][0].toString(), QString("gamma"));
    QCOMPARE(changes[0][1].toInt(), 111);
    QJsonObject out;
    dlg.save(out);
    // save() writes the values in the boxes, after limiting and stepping, not the ones init() was
    // given.
    QCOMPARE(out,
             (QJsonObject{{"exposeTime", 1000}, {"adjustPlus", 20}, {"sharp", 0}, {"contrast", 5}, {"gamma", 111}}));

    // Grey, colour and four-channel frames show; other kinds are skipped.
    QSignalSpy shown(&dlg, &CameraParamDlg::dialogShown);
    dlg.show();
    QCOMPARE(shown.count(), 1);
    // cv::Mat takes rows before columns while QSize takes the width first: 480 rows by 640 columns
    // give a picture of 640 by 480.
    dlg.slotCaptureCompleted(cv::Mat(480, 640, CV_8UC1, cv::Scalar(77)));
    QImage grey = dlg.imageLabel->pixmap(Qt::ReturnByValue).toImage();
    QCOMPARE(grey.size(), QSize(640, 480));
    QCOMPARE(grey.pixelColor(10, 10), QColor(77, 77, 77));
    dlg.slotCaptureCompleted(cv::Mat(20, 30, CV_8UC3, cv::Scalar(255, 0, 0))); // blue in BGR
    QCOMPARE(dlg.imageLabel->pixmap(Qt::ReturnByValue).toImage().pixelColor(1, 1), QColor(0, 0, 255));
    dlg.slotCaptureCompleted(cv::Mat(20, 30, CV_8UC4, cv::Scalar(0, 255, 0, 0)));
    // The frame's fourth channel is 0, yet the picture is opaque green: that channel is not used
    // as transparency.
    QCOMPARE(dlg.imageLabel->pixmap(Qt::ReturnByValue).toImage().pixelColor(1, 1), QColor(0, 255, 0));
    dlg.slotCaptureCompleted(cv::Mat(20, 30, CV_32FC1, cv::Scalar(1)));
    QCOMPARE(dlg.imageLabel->pixmap(Qt::ReturnByValue).toImage().size(), QSize(30, 20));
}

// A registration consists of a picture on disk and a descriptor in the account. The steps check
// that a failure changes neither, and that a success and a deletion cover both.
void TestAccountAdmin::faceRegistrationStore()
{
    // 0.25, and 0.5 further down, are exact in binary, so the stored descriptors can be compared
    // for equality.
    const QVector<double> descriptor(128, 0.25);
    const cv::Mat frame(120, 160, CV_8UC3, cv::Scalar(10, 20, 30));
    const QString picture = accountFacePicturePath("operator");

    // An empty descriptor means that no face was found, and the account is left alone.
    QCOMPARE(storeFaceRegistration(*m, "operator", {}, {}, frame), FaceRegistration::NoFace);
    QVERIFY(m->getAccountInfoFromName("operator").faceData.isEmpty());

    // The picture cannot be written ("./account" is a file): no descriptor.
    QVERIFY(TestInstall::writeFile(QDir::current().absoluteFilePath("account"), "x"));
    QCOMPARE(storeFaceRegistration(*m, "operator", descriptor, {}, frame), FaceRegistration::PictureNotWritten);
    QVERIFY(m->getAccountInfoFromName("operator").faceData.isEmpty());
    QVERIFY(!faceRegistrationMessage(FaceRegistration::PictureNotWritten).isEmpty());
    // The file has to go, or the folder of the same name could not be made for the next attempt.
    QVERIFY(QFile::remove("account"));

    QImage drawn;
    QCOMPARE(storeFaceRegistration(*m, "operator", descriptor, {QRect(10, 10, 50, 50)}, frame, &drawn),
             FaceRegistration::Stored);
    QImage onDisk(picture);
    QCOMPARE(onDisk.size(), QSize(160, 120));
    // The rectangle starts at x = 10 and spans y from 10 to 59, so (10, 30) lies on its left edge.
    // The point (100, 100) is outside and shows the frame's own colour, given as 10, 20, 30 in BGR
    // and read as 30, 20, 10 in RGB.
    QCOMPARE(onDisk.pixelColor(10, 30), QColor(0, 255, 0)); // the face frame, green
    QCOMPARE(onDisk.pixelColor(100, 100), QColor(30, 20, 10));

    // A disk that takes all of the new picture but its last byte: the
    // picture and the descriptor stay as they were.
    QFile stored(picture);
    QVERIFY(stored.open(QIODevice::ReadOnly));
    const QByteArray pictureBefore = stored.readAll();
    stored.close();
    {
        // The new frame has the same dimensions as the stored one, so the old file's size less one
        // byte stops the write at its very end. The limit is lifted at the end of the block,
        // before the files are read again.
        FileSizeLimit disk(pictureBefore.size() - 1);
        QVERIFY(disk.isSet());
        QCOMPARE(storeFaceRegistration(*m, "operator", QVector<double>(128, 0.5), {},
                                       cv::Mat(120, 160, CV_8UC3, cv::Scalar(90, 90, 90))),
                 FaceRegistration::PictureNotWritten);
    }
    QVERIFY(stored.open(QIODevice::ReadOnly));
    QCOMPARE(stored.readAll(), pictureBefore);
    stored.close();
    // Still the values of 0.25 and not the 0.5 of the failed attempt, in memory here and from the
    // database in the next check.
    QCOMPARE(m->getAccountInfoFromName("operator").faceData, descriptor);
    QCOMPARE(restart()->getAccountInfoFromName("operator").faceData, descriptor);

    // restart() has just replaced the manager, so *m is the one that read the descriptor back.
    // Deleting removes the picture and the descriptor together.
    deleteFaceRegistration(*m, "operator");
    QVERIFY(!QFile::exists(picture));
    QVERIFY(restart()->getAccountInfoFromName("operator").faceData.isEmpty());
}

void TestAccountAdmin::changesRefusedOnTheBuiltIns_data()
{
    QTest::addColumn<bool>("locked");
    QTest::newRow("damaged file") << false;
    QTest::newRow("locked after the wait") << true;
}

// With an unreadable account database the built-ins serve the run: every
// account change and every change of the settings is refused with a message
// instead of seeming to be saved.
void TestAccountAdmin::changesRefusedOnTheBuiltIns()
{
    QFETCH(bool, locked);
    // Written while the database still works; the locked case reads this 600 back at the end.
    m->setValueParamsFromJson(QJsonObject{{"autoLogoutTime", 600}}, true);
    // The manager lets go of the database before it is locked or overwritten, so the next start
    // meets the file in that state.
    f->manager.reset();
    std::unique_ptr<TestDb> lock;
    if (locked) {
        lock = std::make_unique<TestDb>(f->inst->path("AccountManager.db"), "lock");
        lock->exec("BEGIN EXCLUSIVE");
        lock->exec("INSERT INTO account_params VALUES ('x', '', '')"); // takes the write lock at once
        Clock::setScale(0);                                            // the wait for a busy file passes at once
    } else {
        // 200 lines of 12 bytes make a 2400-byte file that SQLite cannot read as a database.
        QVERIFY(TestInstall::writeFile(f->inst->path("AccountManager.db"), QByteArray("no database\n").repeated(200)));
    }
    m = f->start();
    QVERIFY(m->accountsReadOnly);
    // The value the run started with, whatever it is; the dialogs must not move it.
    const int running = m->autoLogoutTime;

    // What each button brings up; a settings dialog that opens is confirmed
    // with a changed value.
    QStringList shown;
    // One step serves whatever dialog a button brings up and notes its class and text. A settings
    // dialog that opened instead of the refusal would appear in the list under its own class name.
    const auto seen = [&shown](QWidget* w) {
        shown << QString::fromLatin1(w->metaObject()->className()) + ": " + w->property("text").toString();
        if (auto* values = qobject_cast<ValueParamDlg*>(w)) {
            // A changed value is confirmed, so a dialog that wrongly opened and saved would also
            // show in the comparison with running.
            values->autoLogoutTimeBox->AddOne();
            ModalScript::press(w, "okBtn");
        } else {
            // accept is a slot of QDialog, and the step has just a QWidget; calling it by name
            // avoids a cast.
            QMetaObject::invokeMethod(w, "accept");
        }
    };
    // Returns a step that presses the named button. The step keeps the pointer alone, which is
    // fine for string literals, as they last for the whole run.
    const auto press = [](const char* button) { return [button](QWidget* w) { ModalScript::press(w, button); }; };
    ModalScript user;
    user.on("AccountManagerDlg", press("newAccountBtn"))
        .on("QDialog", seen)
        .on("AccountManagerDlg",
            [](QWidget* w) { rowButton(static_cast<AccountManagerDlg*>(w), "operator", "deleteBtn")->click(); })
        .on("QDialog", seen)
        .on("AccountManagerDlg", press("valueParamBtn"))
        .on("QDialog", seen)
        .on("AccountManagerDlg", press("featureParamBtn"))
        .on("QDialog", seen)
        .on("AccountManagerDlg", press("cameraParamBtn"))
        .on("QDialog", seen);
    runAdmin(user);
    const QString refused = QStringLiteral("WarnBox: 账号数据库无法读取，正在使用内置账号，\n账号的更改无法保存");
    // Five buttons, five equal refusals: none of them led to a question or a settings dialog
    // first.
    QCOMPARE(shown, (QStringList{refused, refused, refused, refused, refused}));
    QVERIFY(m->isAccountInfoExistForName("operator"));
    QCOMPARE(tableAtExit.size(), 2);
    QCOMPARE(m->autoLogoutTime, running);
    if (locked) {
        lock.reset(); // rolled back: the next start reads what was stored
        QCOMPARE(restart()->autoLogoutTime, 600);
    }
}

void TestAccountAdmin::changesThatCannotBeStored_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::newRow("locked after the start") << false;
    QTest::newRow("read-only disk") << true;
}

// The database was read at the start but takes no write now: every change
// is refused with a message, the dialog comes back with what was typed, and
// the manager keeps what the file holds.
void TestAccountAdmin::changesThatCannotBeStored()
{
    QFETCH(bool, readOnly);
    // Stored while writing still works. The dialog later tries 120, so a value of 600 at the end
    // means that the refused change left no trace.
    m->setValueParamsFromJson(QJsonObject{{"autoLogoutTime", 600}}, true);
    // A face registered before: a new one and its deletion are refused.
    const QString picture = QDir::current().absoluteFilePath(accountFacePicturePath("operator"));
    const QVector<double> face(128, 0.25);
    QCOMPARE(storeFaceRegistration(*m, "operator", face, {}, cv::Mat(120, 160, CV_8UC3, cv::Scalar(10, 20, 30))),
             FaceRegistration::Stored);
    QFile pictureFile(picture);
    QVERIFY(pictureFile.open(QIODevice::ReadOnly));
    const QByteArray pictureBefore = pictureFile.readAll();
    pictureFile.close();
    // Taken before any change is tried; alias, password and rights are compared with it at the
    // end.
    const AccountInfo operatorBefore = m->getAccountInfoFromName("operator");
    // The dialog sets the opposite of this value, so the test does not depend on which one is the
    // default.
    const bool noCheckBefore = m->isPswNoCheckCur;
    std::unique_ptr<TestDb> lock;
    std::unique_ptr<ReadOnlyFolder> frozen;
    if (readOnly) {
        // The whole install folder is frozen, not just the database, because SQLite also creates
        // its journal beside the file when it writes.
        frozen = std::make_unique<ReadOnlyFolder>(f->inst->path(""));
        QVERIFY2(frozen->isSet(), qPrintable(frozen->error()));
    } else {
        lock = std::make_unique<TestDb>(f->inst->path("AccountManager.db"), "lock");
        lock->exec("BEGIN EXCLUSIVE");
        lock->exec("INSERT INTO account_params VALUES ('x', '', '')"); // takes the write lock at once
        Clock::setScale(0);                                            // the wait for a busy file passes at once
    }

    // Each dialog is confirmed, the refusal answered, and the dialog that
    // comes back is looked at and cancelled.
    QStringList keptTyping;
    QWidget* admin = nullptr;
    bool rightsOverAdmin = false;
    const auto cancel = [](QWidget* w) { ModalScript::press(w, "cancelBtn"); };
    const auto press = [](const char* button) { return [button](QWidget* w) { ModalScript::press(w, button); }; };
    // Like press, but for a button in the operator's row. The button is looked up when the step
    // runs, not when the script is written.
    const auto row = [](const char* button) {
        return [button](QWidget* w) { rowButton(static_cast<AccountManagerDlg*>(w), "operator", button)->click(); };
    };
    // Five changes follow the same pattern: open, change and confirm, answer the refusal, look at
    // the returned dialog, cancel. The deletion at the end has no dialog to come back to, just its
    // question and the refusal.
    ModalScript user;
    user.on("AccountManagerDlg", press("valueParamBtn"))
        .on("ValueParamDlg",
            [](QWidget* w) {
                static_cast<ValueParamDlg*>(w)->autoLogoutTimeBox->setValue(120);
                ModalScript::press(w, "okBtn");
            })
        .answer("WarnBox", true)
        .on("ValueParamDlg",
            [&](QWidget* w) {
                keptTyping << QString::number(static_cast<ValueParamDlg*>(w)->autoLogoutTimeBox->value());
                cancel(w);
            })
        .on("AccountManagerDlg", press("featureParamBtn"))
        .on("FeatureParamDlg",
            [noCheckBefore](QWidget* w) {
                static_cast<FeatureParamDlg*>(w)->pswNoCheckCurBox->setChecked(!noCheckBefore);
                ModalScript::press(w, "okBtn");
            })
        .answer("WarnBox", true)
        .on("FeatureParamDlg",
            [&](QWidget* w) {
                keptTyping << (static_cast<FeatureParamDlg*>(w)->pswNoCheckCurBox->isChecked() != noCheckBefore
                                   ? "changed"
                                   : "reset");
                cancel(w);
            })
        .on("AccountManagerDlg", press("newAccountBtn"))
        .on("NewAccountDlg",
            [](QWidget* w) {
                ModalScript::type(w, "accountEdit", "night");
                ModalScript::type(w, "passwordEdit", "2468");
                ModalScript::type(w, "confirmEdit", "2468");
                ModalScript::press(w, "okBtn");
            })
        .answer("WarnBox", true)
        .on("NewAccountDlg",
            [&](QWidget* w) {
                keptTyping << w->findChild<QLineEdit*>("accountEdit")->text();
                cancel(w);
            })
        .on("AccountManagerDlg", row("editBtn"))
        .on("ModifyAccountDlg",
            [](QWidget* w) {
                ModalScript::type(w, "aliasEdit", "Line 1");
                ModalScript::type(w, "passwordEdit", "1357");
                ModalScript::type(w, "confirmEdit", "1357");
                ModalScript::press(w, "okBtn");
            })
        .answer("WarnBox", true)
        .on("ModifyAccountDlg",
            [&](QWidget* w) {
                keptTyping << w->findChild<QLineEdit*>("aliasEdit")->text();
                cancel(w);
            })
        .on("AccountManagerDlg",
            [&](QWidget* w) {
                // Kept for the later check of which window the rights dialog belongs to.
                admin = w;
                row("permissionBtn")(w);
            })
        .on("PermissionSettingDlg",
            [](QWidget* w) {
                w->findChild<CheckBox*>("addTemplate")->setChecked(false);
                ModalScript::press(w, "okBtn");
            })
        .answer("WarnBox", true)
        .on("PermissionSettingDlg",
            [&](QWidget* w) {
                // The right was taken away, so an unchecked box is the one that kept the user's
                // change.
                keptTyping << (w->findChild<CheckBox*>("addTemplate")->isChecked() ? "reset" : "changed");
                // Shown again, the dialog stays over the administration
                // (a window the window manager keeps above it).
                rightsOverAdmin =
                    w->windowHandle() && admin && w->windowHandle()->transientParent() == admin->windowHandle();
                cancel(w);
            })
        .on("AccountManagerDlg", row("deleteBtn"))
        .answer("ChooseBox", true)
        .answer("WarnBox", true);
    runAdmin(user);

    const QString notStored = QStringLiteral("账号数据库无法写入，\n账号的更改未保存");
    // One refusal each for the logout time, the login options, the new account, the edited account
    // and the rights; then the question before deleting and its refusal.
    QCOMPARE(user.boxTexts,
             (QStringList{notStored, notStored, notStored, notStored, notStored, "确定要删除该账号吗？", notStored}));
    QCOMPARE(keptTyping, (QStringList{"120", "changed", "night", "Line 1", "changed"}));
    QVERIFY(rightsOverAdmin);
    QCOMPARE(tableAtExit.size(), 2); // the operator's row stays

    // The face registration keeps the stored face and its picture.
    QVERIFY(storeFaceRegistration(*m, "operator", QVector<double>(128, 0.5), {QRect(10, 10, 50, 50)},
                                  cv::Mat(120, 160, CV_8UC3, cv::Scalar(90, 90, 90))) != FaceRegistration::Stored);
    // The deletion reports its failure, so a caller can tell the user that the face is still
    // registered.
    QVERIFY(!deleteFaceRegistration(*m, "operator"));
    QVERIFY(pictureFile.open(QIODevice::ReadOnly));
    // With the locked database the folder itself can still be written, so a picture replaced or
    // removed without its descriptor would show here.
    QCOMPARE(pictureFile.readAll(), pictureBefore);
    pictureFile.close();

    // In memory as in the file, before and after the store works again.
    for (int run = 0; run < 2; ++run) {
        if (run == 1) {
            // Just one of the two is set; resetting the other does nothing. Both must be released
            // before the restart, so that it reads a file that works again.
            lock.reset();
            frozen.reset();
            restart();
        }
        QCOMPARE(m->autoLogoutTime, 600);
        QCOMPARE(m->isPswNoCheckCur, noCheckBefore);
        QVERIFY(!m->isAccountInfoExistForName("night"));
        const AccountInfo op = m->getAccountInfoFromName("operator");
        QCOMPARE(op.alias, operatorBefore.alias);
        QCOMPARE(op.password, operatorBefore.password);
        QCOMPARE(op.permissions, operatorBefore.permissions);
        // The face registered at the start, not the one with 0.5, and not empty after the refused
        // deletion.
        QCOMPARE(op.faceData, face);
    }
}

// An automatic logout closes the administration and what it opened at
// once, for whoever stands at the panel next.
void TestAccountAdmin::automaticLogoutClosesTheAdministration()
{
    // runAdmin() is not used here, because it would wait to press exitBtn and the logout is meant
    // to close the administration. So the login is done by hand.
    m->setCurAccountInfo(m->getAccountInfoFromName("admin"));
    bool closedAtOnce = false;
    ModalScript user;
    user.on("AccountManagerDlg", [](QWidget* w) { ModalScript::press(w, "newAccountBtn"); })
        .on("NewAccountDlg", [this, &closedAtOnce](QWidget* w) {
            m->autoLogout();
            // Evaluated inside the step, before control returns to an event loop: the dialogs must
            // be closed by autoLogout() itself and not by something it leaves for later.
            closedAtOnce = !w->isVisible() && !QApplication::activeModalWidget();
            // Without this, a dialog left open would keep exec() from returning and the test would
            // hang instead of failing.
            closeModalStack(nullptr); // what the logout left open
        });
    AccountManagerDlg dlg(m->accountInfos);
    dlg.exec();
    QVERIFY(user.done());
    QVERIFY(closedAtOnce);
    QVERIFY(!dlg.isVisible());
    QVERIFY(!m->isLogin());
}

// Each row names the button to press and the dialog it opens; the test body picks what to type
// from the dialog's class and fields.
void TestAccountAdmin::refusedChangeEndsWithTheLogin_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("dialog");
    QTest::newRow("new account") << "newAccountBtn"
                                 << "NewAccountDlg";
    QTest::newRow("administrator's password") << "editBtn"
                                              << "ModifyAccountDlg";
    QTest::newRow("logout time") << "valueParamBtn"
                                 << "ValueParamDlg";
}

// A change is confirmed while "AccountManager.db" takes no write; the
// automatic logout comes while its refusal waits, and then the file takes
// writes again. Nothing comes back for whoever stands at the panel next and
// nothing is stored: the refused change was told once and dropped.
void TestAccountAdmin::refusedChangeEndsWithTheLogin()
{
    QFETCH(QString, button);
    QFETCH(QString, dialog);
    m->setCurAccountInfo(m->getAccountInfoFromName("admin"));
    // Both values are noted before the change is tried and compared in each row, whichever dialog
    // it plays.
    const QString adminPassword = m->getAccountInfoFromName("admin").password;
    const int logoutTime = m->autoLogoutTime;
    auto lock = std::make_unique<TestDb>(f->inst->path("AccountManager.db"), "lock");
    lock->exec("BEGIN EXCLUSIVE");
    lock->exec("INSERT INTO account_params VALUES ('x', '', '')"); // takes the write lock at once
    Clock::setScale(0);                                            // the wait for a busy file passes at once

    // Not armed yet: the script handles the expected dialogs, and the catcher takes over once the
    // refusal is up.
    ModalCatcher later;
    ModalScript user;
    user.on("AccountManagerDlg",
            [&](QWidget* w) {
                // The edit button exists once per account and has to be looked up in the
                // administrator's row; the other two belong to the dialog itself.
                if (button == QLatin1String("editBtn"))
                    rowButton(static_cast<AccountManagerDlg*>(w), "admin", "editBtn")->click();
                else
                    ModalScript::press(w, button.toLatin1().constData());
            })
        .on(dialog.toLatin1().constData(),
            [](QWidget* w) {
                if (auto* values = qobject_cast<ValueParamDlg*>(w)) {
                    values->autoLogoutTimeBox->setValue(20);
                } else {
                    // The new-account dialog has a field for the name and the one for editing has
                    // not; the two password fields are common to both.
                    if (w->findChild<QLineEdit*>("accountEdit"))
                        ModalScript::type(w, "accountEdit", "night");
                    ModalScript::type(w, "passwordEdit", "2468");
                    ModalScript::type(w, "confirmEdit", "2468");
                }
                ModalScript::press(w, "okBtn");
            })
        .on("WarnBox", [&](QWidget*) {
            // The file is released before the logout, so a change that was tried again afterwards
            // would succeed and be seen in the checks below. With the lock still held it would
            // fail unnoticed.
            lock.reset(); // the file takes writes again
            m->autoLogout();
            later.arm(); // whatever shows now is confirmed as it stands
        });
    AccountManagerDlg admin(m->accountInfos);
    admin.exec();
    QVERIFY(user.done());
    QVERIFY(!m->isLogin());
    // Joined to one text so that a failure prints the dialogs that came up; an empty text means
    // that there were none.
    QCOMPARE(later.seen.join(QLatin1Char('\n')), QString());
    // Memory first and then the file, so a change that reached just one of them is found as well.
    for (int run = 0; run < 2; ++run) {
        if (run == 1)
            restart();
        QVERIFY(!m->isAccountInfoExistForName("night"));
        QCOMPARE(m->getAccountInfoFromName("admin").password, adminPassword);
        QCOMPARE(m->autoLogoutTime, logoutTime);
    }
}

// QTEST_MAIN provides the application object the dialogs need. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestAccountAdmin)
#include "tst_accountadmin.moc"

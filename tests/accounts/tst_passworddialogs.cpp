// The account editing dialogs: the confirmation rules of the new account
// (names, passwords), the record it makes, the administrator's edit (empty
// fields keep the password) and the own-password change, which checks the
// current password without stamping a login or reporting a wrong password.
#include <QSignalSpy>
#include <QtTest>

#include "accounts/accounteditdlgs.h"
#include "accountsfixture.h"
#include "core/paramdefaults.h"
#include "modalscript.h"
#include "widgets/edit.h"

// Fills the account editing dialogs field by field, presses OK and compares the warning shown, the
// dialog's result and the values its getters return. The static confirm() is the shared step: it
// answers a warning box if one comes up and hands back its text. The data tables therefore carry
// the expected text, where an empty one means the input is accepted. init starts an installation
// with its account manager before any dialog is built, because name and password checks depend on
// the existing accounts. The dialogs only collect and check input; the tests read the outcome from
// them.
class TestPasswordDialogs : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void newAccountRules_data();
    void newAccountRules();
    void newAccountRecord();
    void modifyAccount_data();
    void modifyAccount();
    void modifyPassword_data();
    void modifyPassword();

private:
    // Presses OK on dlg; a warning that comes up is confirmed and its text
    // returned (empty when none showed).
    static QString confirm(QDialog& dlg);

    std::unique_ptr<AccountsFixture> f;
    // Belongs to the fixture f and is valid only as long as that lives.
    AccountManager* m = nullptr;
};

// The installation is checked before the manager starts on it, so a broken setup stops the test
// with its own error text.
void TestPasswordDialogs::init()
{
    f = std::make_unique<AccountsFixture>();
    QVERIFY2(f->inst->isValid(), qPrintable(f->inst->error()));
    m = f->start();
}

void TestPasswordDialogs::cleanup()
{
    m = nullptr;
    f.reset();
}

// Works for accepted and refused input alike. The dialog is left as the press left it, so callers
// can go on to check its result, visibility and fields.
QString TestPasswordDialogs::confirm(QDialog& dlg)
{
    ModalScript user;
    // Arranged before the press: the warning box is modal, and the press does not return until
    // somebody has answered it.
    user.answer("WarnBox", true);
    // Shown and not executed, so control comes back here for the press.
    dlg.show();
    ModalScript::press(&dlg, "okBtn");
    // value(0) gives an empty string when no box came up, which the callers read as accepted.
    return user.boxTexts.value(0);
}

// Many rows break one rule each. Those that break two fix the order of the checks: first the name,
// then the passwords.
void TestPasswordDialogs::newAccountRules_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("message"); // empty: accepted
    const QString empty = "账号不能为空，请输入";
    const QString exists = "该账号已经存在，请重新输入";
    const QString invalid = "账号名称无效：不能包含“/”、“\\”或控制字符，\n也不能以“.”开头";
    const QString noPassword = "密码不能为空，请输入";
    const QString differ = "两次输入的密码不一致，\n请确认并重新输入";
    // Name and password are both missing, and only the message about the name is expected.
    QTest::newRow("all empty: the name first") << ""
                                               << ""
                                               << "" << empty;
    QTest::newRow("listed operator") << "operator"
                                     << "1"
                                     << "1" << exists;
    // The login dialog does not list root, but its name is taken all the same.
    QTest::newRow("built-in root") << "root"
                                   << "1"
                                   << "1" << exists;
    QTest::newRow("built-in fac") << "fac"
                                  << "1"
                                  << "1" << exists;
    // Names are compared with case, so "Operator" is a new name next to "operator".
    QTest::newRow("case differs") << "Operator"
                                  << "1"
                                  << "1"
                                  << "";
    // Names with path parts are refused as a whole; they are not shortened to a usable remainder.
    QTest::newRow("path climbing") << "../x"
                                   << "1"
                                   << "1" << invalid;
    QTest::newRow("slash") << "a/b"
                           << "1"
                           << "1" << invalid;
    QTest::newRow("backslash") << "a\\b"
                               << "1"
                               << "1" << invalid;
    QTest::newRow("leading dot") << ".hidden"
                                 << "1"
                                 << "1" << invalid;
    QTest::newRow("control character") << "a\nb"
                                       << "1"
                                       << "1" << invalid;
    // The empty password would be refused too, but the taken name is reported first.
    QTest::newRow("taken before passwords") << "admin"
                                            << ""
                                            << "" << exists;
    // Two empty fields do match each other, so this needs a message of its own and must not pass
    // as equal passwords.
    QTest::newRow("no password") << "new"
                                 << ""
                                 << "" << noPassword;
    QTest::newRow("confirmation empty") << "new"
                                        << "12"
                                        << "" << differ;
    // Only one field is empty, so this counts as a mismatch ("" against "12") and not as a missing
    // password.
    QTest::newRow("password empty") << "new"
                                    << ""
                                    << "12" << differ;
    QTest::newRow("different") << "new"
                               << "12"
                               << "13" << differ;
    QTest::newRow("same") << "new"
                          << "12"
                          << "12"
                          << "";
}

// Runs one row through a fresh dialog. Accepted and closed go together, as do refused and still
// open.
void TestPasswordDialogs::newAccountRules()
{
    QFETCH(QString, name);
    QFETCH(QString, password);
    QFETCH(QString, confirm);
    QFETCH(QString, message);
    NewAccountDlg dlg;
    dlg.accountEdit->setText(name);
    dlg.passwordEdit->setText(password);
    dlg.confirmEdit->setText(confirm);
    // The class name is needed here: the local string confirm, fetched from the table, hides the
    // method of the same name.
    QCOMPARE(TestPasswordDialogs::confirm(dlg), message);
    QCOMPARE(dlg.result() == QDialog::Accepted, message.isEmpty());
    QCOMPARE(dlg.isVisible(), !message.isEmpty()); // refused: stays open, fields as they were
    QCOMPARE(dlg.accountEdit->text(), name);
    QCOMPARE(dlg.passwordEdit->text(), password);
}

// Follows one accepted input into the record the dialog builds from it.
void TestPasswordDialogs::newAccountRecord()
{
    NewAccountDlg dlg;
    QCOMPARE(dlg.accountEdit->flags(), 6); // alphanumeric keypad
    QCOMPARE(dlg.passwordEdit->echoMode(), QLineEdit::Password);
    QCOMPARE(dlg.confirmEdit->echoMode(), QLineEdit::Password);
    dlg.accountEdit->setText("line3");
    dlg.passwordEdit->setText("4711");
    dlg.confirmEdit->setText("4711");
    QCOMPARE(confirm(dlg), QString());
    const AccountInfo a = dlg.getAccountInfo();
    QCOMPARE(a.name, QString("line3"));
    // The alias is not typed anywhere here; it starts as a copy of the name.
    QCOMPARE(a.alias, QString("line3"));
    QCOMPARE(a.password, QString("4711"));
    // A new account begins as an operator with that type's rights: of the two checked below, one
    // is granted and the other is not.
    QCOMPARE(a.accounttype, int(AccountType::Operator));
    QVERIFY(a.lastlogintime.isEmpty());
    QVERIFY(a.faceData.isEmpty());
    QVERIFY(getAccountPermissionByObjectName(a, "addTemplate"));
    QVERIFY(!getAccountPermissionByObjectName(a, "inputAndOuput"));
}

// The column "keeps" counts only in rows with an empty message; in the refused rows its value is
// never compared.
void TestPasswordDialogs::modifyAccount_data()
{
    QTest::addColumn<QString>("alias");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("keeps");
    QTest::newRow("nothing typed keeps the password") << "Ann"
                                                      << ""
                                                      << ""
                                                      << "" << true;
    // An alias may be cleared; unlike the name of a new account it is not required.
    QTest::newRow("empty alias") << ""
                                 << ""
                                 << ""
                                 << "" << true;
    QTest::newRow("new password") << "Ann"
                                  << "99"
                                  << "99"
                                  << "" << false;
    // One filled field already means a password change, so "99" against "" is refused and not
    // taken as keeping the old password.
    QTest::newRow("only one field") << "Ann"
                                    << "99"
                                    << ""
                                    << "两次输入的密码不一致，\n请确认并重新输入" << false;
    QTest::newRow("different") << "Ann"
                               << "98"
                               << "99"
                               << "两次输入的密码不一致，\n请确认并重新输入" << false;
}

// The dialog is given the alias alone, and two empty password fields stand for no change.
void TestPasswordDialogs::modifyAccount()
{
    QFETCH(QString, alias);
    QFETCH(QString, password);
    QFETCH(QString, confirm);
    QFETCH(QString, message);
    QFETCH(bool, keeps);
    ModifyAccountDlg dlg("old alias");
    QCOMPARE(dlg.aliasEdit->text(), QString("old alias"));
    QCOMPARE(dlg.aliasEdit->flags(), 4); // numeric keypad
    // No field of the dialog holds a stored password.
    for (const QLineEdit* e : dlg.findChildren<QLineEdit*>())
        QVERIFY(e == dlg.aliasEdit || e->text().isEmpty());
    dlg.aliasEdit->setText(alias);
    dlg.passwordEdit->setText(password);
    dlg.confirmEdit->setText(confirm);
    QCOMPARE(TestPasswordDialogs::confirm(dlg), message);
    // The getters are compared for accepted input only; after a refusal there is no result to take
    // over.
    if (message.isEmpty()) {
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QCOMPARE(dlg.getNewAlias(), alias);
        QCOMPARE(dlg.keepsPassword(), keeps);
        // An empty new password here means "unchanged", not "no password". Callers have to ask
        // keepsPassword() before they store it.
        QCOMPARE(dlg.getNewPassword(), keeps ? QString() : password);
    }
}

// Each refused row has a single cause: either the current password is wrong or the new pair is
// unusable.
void TestPasswordDialogs::modifyPassword_data()
{
    QTest::addColumn<QString>("old");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("confirm");
    QTest::addColumn<QString>("message");
    // Qt Test calls the data function before init, when this row's installation does not exist
    // yet, so the table holds a marker that the test replaces.
    const QString right = "<current>"; // the built-in password, known once installed
    const QString wrong = "原密码错误，请重新输入";
    QTest::newRow("right") << right << "2468"
                           << "2468"
                           << "";
    // Appending a character makes it wrong whatever the real password is: "<current>0" becomes the
    // password followed by 0.
    QTest::newRow("current password wrong") << right + "0"
                                            << "2468"
                                            << "2468" << wrong;
    QTest::newRow("current password empty") << ""
                                            << "2468"
                                            << "2468" << wrong;
    QTest::newRow("new passwords empty") << right << ""
                                         << ""
                                         << "密码不能为空，请输入";
    QTest::newRow("new passwords differ") << right << "2468"
                                          << "2469"
                                          << "两次输入的密码不一致，\n请确认并重新输入";
}

// Records the login stamp and starts watching the wrong-password signal before the dialog is used,
// then checks that neither has moved.
void TestPasswordDialogs::modifyPassword()
{
    QFETCH(QString, old);
    QFETCH(QString, password);
    QFETCH(QString, confirm);
    QFETCH(QString, message);
    const QString current = ParamDefaults::builtInAccountPassword("operator");
    // With an empty password the row "right" would test the same input as the row with an empty
    // current password.
    QVERIFY(!current.isEmpty());
    // Rows without the marker pass through unchanged, such as the empty one.
    old.replace("<current>", current);
    QSignalSpy wrongSpy(m, &AccountManager::sigWrongPassWord);
    const QString stamped = m->getAccountInfoFromName("operator").lastlogintime;

    ModifyPasswordDlg dlg("operator");
    QCOMPARE(dlg.oldPasswordEdit->echoMode(), QLineEdit::Password);
    QCOMPARE(dlg.oldPasswordEdit->flags(), 5);
    QVERIFY(dlg.oldPasswordEdit->text().isEmpty());
    dlg.oldPasswordEdit->setText(old);
    dlg.passwordEdit->setText(password);
    dlg.confirmEdit->setText(confirm);
    QCOMPARE(TestPasswordDialogs::confirm(dlg), message);
    QCOMPARE(dlg.result() == QDialog::Accepted, message.isEmpty());
    if (message.isEmpty())
        QCOMPARE(dlg.getNewPassword(), password);
    // The check is no login: nothing stamped, nothing reported.
    QCOMPARE(wrongSpy.count(), 0);
    // Matters most in the rows with the right password, since a login with a right password would
    // stamp the time.
    QCOMPARE(m->getAccountInfoFromName("operator").lastlogintime, stamped);
    QVERIFY(!m->isLogin());
}

QTEST_MAIN(TestPasswordDialogs)
#include "tst_passworddialogs.moc"

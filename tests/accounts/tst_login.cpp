// The login gate: when an action needs no dialog, the account login with
// the password dialog, the password-only login against the built-in
// accounts, the signals, logout and the automatic logout.
#include <QFile>
#include <QtTest>

#include "accountsfixture.h"
#include "core/main.h"
#include "core/paramdefaults.h"
#include "platform/clock.h"

// Logs in through dialogs that a scripted DialogUser answers, then checks the return value, the
// logged-in account and the signals. Every test runs on an AccountsFixture built in init and
// dropped in cleanup, so accounts and settings do not carry over. The script has to exist before
// login is called, because login returns only once its dialog has closed. Tests that need a stored
// state restart the manager on the same installation and fetch the pointer m again. The metatype
// declaration lets the data tables hold an OperateAction in a column.
Q_DECLARE_METATYPE(OperateAction)

class TestLogin : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void gate_data();
    void gate();
    void accountLoginWrongThenRight();
    void accountWithoutTheRight();
    void passwordOnlyLogin_data();
    void passwordOnlyLogin();
    void builtInPasswordFromSetting();
    void logoutAndAutomaticLogout();
    void storedLogoutTime_data();
    void storedLogoutTime();

private:
    std::unique_ptr<AccountsFixture> f;
    // Borrowed from the fixture: it dangles as soon as f->manager is reset, until start() supplies
    // a new one.
    AccountManager* m = nullptr;
};

// Two entries of the language table get known words, so that the placeholders the dialog shows can
// be compared with "enter" and "wrong" whatever the real texts are.
void TestLogin::init()
{
    f = std::make_unique<AccountsFixture>();
    QVERIFY2(f->inst->isValid(), qPrintable(f->inst->error()));
    gaLanStr[125][gLan] = QStringLiteral("enter");
    gaLanStr[357][gLan] = QStringLiteral("wrong");
    m = f->start();
}

// Runs after a failed test too, so a clock scale set in the logout test cannot speed up the tests
// after it.
void TestLogin::cleanup()
{
    m = nullptr;
    f.reset();
    Clock::reset();
}

// Rows come in contrasting groups: the same action with its option off and on, or the same account
// with and without the right. Where no dialog is expected the answer is true; where one is
// expected it is cancelled and the answer is false.
void TestLogin::gate_data()
{
    QTest::addColumn<OperateAction>("action");
    QTest::addColumn<bool>("accountLogin");
    QTest::addColumn<QString>("loggedIn"); // account logged in before, empty for nobody
    QTest::addColumn<QJsonObject>("options");
    QTest::addColumn<bool>("dialog"); // a login dialog shows (and is cancelled)
    QTest::addColumn<bool>("answer");
    // An empty object overrides nothing, so these rows run with the manager's own option values.
    const QJsonObject defaults;
    QTest::newRow("no action") << OperateAction::NoAction << true << "" << defaults << false << true;
    QTest::newRow("add template, option off")
        << OperateAction::AddTemplate << true << "" << QJsonObject{{"isPswAddTemp", false}} << false << true;
    QTest::newRow("add template, option on") << OperateAction::AddTemplate << true << "" << defaults << true << false;
    QTest::newRow("not detect cur, option off by default")
        << OperateAction::NotDetectCur << true << "" << defaults << false << true;
    QTest::newRow("stop detect, option off")
        << OperateAction::StopDetect << true << "" << QJsonObject{{"isPswStartStop", false}} << false << true;
    // A logged-in account that holds the right is enough: no dialog, answer true.
    QTest::newRow("operator holds system param")
        << OperateAction::SystemParam << true << "operator" << defaults << false << true;
    QTest::newRow("operator lacks input and output")
        << OperateAction::InputAndOutput << true << "operator" << defaults << true << false;
    // A plain login asks even though somebody is logged in; the other rows with an account look at
    // its rights first.
    QTest::newRow("plain login while logged in")
        << OperateAction::PlainLogin << true << "fac" << defaults << true << false;
    QTest::newRow("password-only, right held")
        << OperateAction::InternalParam << false << "fac" << defaults << false << true;
    // With the password turned off the dialog still appears, and cancelling it refuses the action.
    QTest::newRow("face only, no face camera")
        << OperateAction::Retrain << true << "" << QJsonObject{{"isUsePWD", false}} << true << false;
}

// Puts the options and the logged-in account in place first, then makes one login call and
// compares the state around it.
void TestLogin::gate()
{
    QFETCH(OperateAction, action);
    QFETCH(bool, accountLogin);
    QFETCH(QString, loggedIn);
    QFETCH(QJsonObject, options);
    QFETCH(bool, dialog);
    QFETCH(bool, answer);
    m->setFeatureParamsFromJson(options, false);
    if (!loggedIn.isEmpty())
        m->setCurAccountInfo(m->getAccountInfoFromName(loggedIn));
    const QString before = m->curAccountInfo.name;
    // A script without steps types nothing and cancels whatever dialog appears, so the cancel
    // count tells whether the gate asked at all.
    DialogUser user(QList<DialogUser::Step>{});
    QCOMPARE(m->login(action, accountLogin), answer);
    QCOMPARE(user.cancels, dialog ? 1 : 0);
    // Neither passing the gate nor cancelling the dialog may change who is logged in.
    QCOMPARE(m->curAccountInfo.name, before);
    // The marker for a running login has to be cleared on both ways out, with and without a
    // dialog.
    QVERIFY(!m->isLogining());
}

// One dialog takes two presses: the first password is refused and the dialog stays open, the
// second logs the account in.
void TestLogin::accountLoginWrongThenRight()
{
    // The spies are connected before the login, since all three signals are emitted while login is
    // still running.
    QSignalSpy in(m, &AccountManager::SigLogIn);
    QSignalSpy out(m, &AccountManager::SigLogOut);
    QSignalSpy wrong(m, &AccountManager::sigWrongPassWord);
    {
        DialogUser user(QList<DialogUser::Step>{{"admin", "870296"}, {"admin", "870295"}});
        QVERIFY(m->login(OperateAction::SystemParam, true));
        QCOMPARE(user.accountsShown, (QStringList{"operator", "admin", "fac"})); // never "root"
        QCOMPARE(user.presses, 2);
        // The first press meets the normal prompt; the refused password swaps it for the second
        // text, which the second press meets.
        QCOMPARE(user.placeholders, (QStringList{"enter", "wrong"}));
    }
    QCOMPARE(wrong.count(), 1);
    QVERIFY(m->isLogin());
    QCOMPARE(m->curAccountInfo.name, QString("admin"));
    QVERIFY(!m->curAccountInfo.lastlogintime.isEmpty());
    // The account login announces a logout first even with nobody logged in, hence the record of
    // type 0. The password-only login does not do this.
    QCOMPARE(out.count(), 1);
    QCOMPARE(out[0][0].value<AccountInfo>().accounttype, 0);
    QCOMPARE(in.count(), 1);
    QCOMPARE(in[0][0].value<AccountInfo>().name, QString("admin"));
    QCOMPARE(m->curAccountTypeToName(), QString("管理员"));

    // Logged in, the account chooser leaves the logged-in account out.
    DialogUser again(QList<DialogUser::Step>{});
    // The empty script cancels the chooser, so the call returns false and admin stays logged in.
    QVERIFY(!m->login(OperateAction::PlainLogin, true));
    QCOMPARE(again.accountsShown, (QStringList{"operator", "fac"}));
    QCOMPARE(m->curAccountInfo.name, QString("admin"));
}

// A right password is not enough when the account lacks the right. The box names the account, the
// dialog stays open for another choice, and the script, having no more steps, cancels it.
void TestLogin::accountWithoutTheRight()
{
    DialogUser user(QList<DialogUser::Step>{{"operator", "5917"}});
    QVERIFY(!m->login(OperateAction::InputAndOutput, true));
    QCOMPARE(user.boxTexts, (QStringList{"该账号(operator)没有此操作的权限，\n请选择其他账号"}));
    QCOMPARE(user.cancels, 1); // the dialog stayed open after the box
    QVERIFY(!m->isLogin());
    // The password was right: the login time is stamped all the same.
    QVERIFY(!m->getAccountInfoFromName("operator").lastlogintime.isEmpty());
}

void TestLogin::passwordOnlyLogin_data()
{
    QTest::addColumn<OperateAction>("action");
    QTest::addColumn<QString>("loggedIn");
    QTest::addColumn<QStringList>("passwords");
    QTest::addColumn<QString>("result"); // account logged in after, empty when refused
    // Three presses in one dialog: the passwords of root and admin are refused for this action and
    // only the third one, of fac, is taken.
    QTest::newRow("manufacturer action takes fac only")
        << OperateAction::InternalParam << "" << QStringList{"6281", "870295", "73690542"} << "fac";
    QTest::newRow("other action takes root") << OperateAction::InputAndOutput << "" << QStringList{"6281"} << "root";
    QTest::newRow("other action takes fac") << OperateAction::AdvanceParam << "" << QStringList{"73690542"} << "fac";
    QTest::newRow("other action refuses admin") << OperateAction::AdvanceParam << "" << QStringList{"870295"} << "";
    QTest::newRow("admin password login takes admin")
        << OperateAction::AdminPasswordLogin << "" << QStringList{"870295"} << "admin";
    // The result equals the account that was already there, so login is expected to return false
    // although somebody is logged in.
    QTest::newRow("root logged in: every press ignored")
        << OperateAction::PlainLogin << "root" << QStringList{"6281", "73690542"} << "root";
}

void TestLogin::passwordOnlyLogin()
{
    QFETCH(OperateAction, action);
    QFETCH(QString, loggedIn);
    QFETCH(QStringList, passwords);
    QFETCH(QString, result);
    if (!loggedIn.isEmpty())
        m->setCurAccountInfo(m->getAccountInfoFromName(loggedIn));
    QSignalSpy in(m, &AccountManager::SigLogIn);
    QSignalSpy out(m, &AccountManager::SigLogOut);
    QList<DialogUser::Step> steps;
    // The account name stays empty because this dialog asks for a password only; the manager finds
    // the account from it.
    for (const QString& p : passwords)
        steps.append({QString(), p});
    DialogUser user(steps);
    const bool ok = m->login(action, false);
    // Success means a new account. From nobody to "fac" gives true, an empty result gives false,
    // and "root" to "root" gives false as well.
    QCOMPARE(ok, !result.isEmpty() && result != loggedIn);
    // Every step must have been used. If an earlier password were accepted, the dialog would close
    // and the count would fall short.
    QCOMPARE(user.presses, passwords.size());
    if (result.isEmpty()) {
        QVERIFY(!m->isLogin());
        QCOMPARE(user.cancels, 1);
    } else {
        QCOMPARE(m->curAccountInfo.name, result);
    }
    // The password-only login announces the new account without a logout.
    QCOMPARE(in.count(), ok ? 1 : 0);
    QCOMPARE(out.count(), 0);
}

// The manager goes first, so that nothing holds the database when the file is removed. The
// settings file has to be in place before start() creates the built-in accounts again.
void TestLogin::builtInPasswordFromSetting()
{
    // A fresh database: the built-ins take the installation's passwords.
    f->manager.reset();
    QVERIFY(QFile::remove(f->inst->path("AccountManager.db")));
    QVERIFY(TestInstall::writeFile(f->inst->path("defaults.ini"), "[accounts]\nfacPassword=4242\n"));
    m = f->start();
    QCOMPARE(ParamDefaults::builtInAccountPassword("fac"), QString("4242"));
    // The first step is the password fac had before, now refused; the second is the one from the
    // settings file.
    DialogUser user(QList<DialogUser::Step>{{QString(), "73690542"}, {QString(), "4242"}});
    QVERIFY(m->login(OperateAction::InternalParam, false));
    QCOMPARE(user.presses, 2);
    QCOMPARE(m->curAccountInfo.name, QString("fac"));
    // A built-in without a password in the file cannot log in at all.
    QVERIFY(!m->checkPassword("admin", ""));
    QVERIFY(!m->checkPassword("admin", "870295"));
}

void TestLogin::logoutAndAutomaticLogout()
{
    // Nobody logged in: both signals still come, with the empty record, and
    // no login ended.
    QSignalSpy in(m, &AccountManager::SigLogIn);
    QSignalSpy out(m, &AccountManager::SigLogOut);
    QSignalSpy changed(m, &AccountManager::sigLoginChanged);
    // The starting value, so that the checks below count logins and logouts relative to it.
    const quint64 serial = m->loginSerial();
    m->logout();
    QCOMPARE(out.count(), 1);
    QCOMPARE(out[0][0].value<AccountInfo>().accounttype, 0);
    QCOMPARE(in[0][0].value<AccountInfo>().accounttype, 0);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(m->loginSerial(), serial);

    // A login counts once; the same account again changes nothing.
    m->setCurAccountInfo(m->getAccountInfoFromName("admin"));
    m->setCurAccountInfo(m->getAccountInfoFromName("admin"));
    // Two calls, one change: the counter goes up by 1, not 2.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m->loginSerial(), serial + 1);
    // Drops the empty logout recorded above, so that out[0] below is the automatic one.
    out.clear();
    // Must come before the timer starts, because the scaled interval is fixed at that moment.
    Clock::setScale(0.001); // 60 s pass as 60 ms
    m->autoLogoutTimerStart();
    QVERIFY(m->autoLogoutTimer->isActive());
    QVERIFY(m->autoLogoutTimer->interval() <= 60);
    QVERIFY(out.wait(5000));
    QCOMPARE(out[0][0].value<AccountInfo>().name, QString("admin"));
    QVERIFY(!m->isLogin());
    QCOMPARE(changed.count(), 2); // the automatic logout ended the login
    QCOMPARE(m->loginSerial(), serial + 2);

    // A logout time of 0 turns the automatic logout off.
    m->setValueParamsFromJson(QJsonObject{{"autoLogoutTime", 0}}, false);
    m->autoLogoutTimerStart();
    QVERIFY(!m->autoLogoutTimer->isActive());
}

// Values outside the range are moved to the nearer end, except that a negative one means off and
// becomes 0 instead of the minimum.
void TestLogin::storedLogoutTime_data()
{
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("loaded");
    // 3000000 s are 3000000000 ms, more than the 2147483647 a 32-bit int can hold.
    QTest::newRow("beyond a 32-bit millisecond count") << 3000000 << AccountManager::kAutoLogoutMax;
    QTest::newRow("above the maximum") << 1001 << AccountManager::kAutoLogoutMax;
    QTest::newRow("below the minimum") << 5 << AccountManager::kAutoLogoutMin;
    QTest::newRow("negative: off") << -7 << 0;
    QTest::newRow("in range") << 300 << 300;
}

// A stored logout time is brought into the range the settings offer, so
// that the timer always gets a valid interval.
void TestLogin::storedLogoutTime()
{
    QFETCH(int, stored);
    QFETCH(int, loaded);
    // Written straight to the store, past the checks of the settings, and then read back by a
    // restarted manager.
    QVERIFY(m->store.saveParams({{"valueParams", QString("{\"autoLogoutTime\": %1}").arg(stored)}}));
    f->manager.reset();
    m = f->start();
    QCOMPARE(m->autoLogoutTime, loaded);
    m->autoLogoutTimerStart();
    QCOMPARE(m->autoLogoutTimer->isActive(), loaded > 0);
    if (loaded > 0)
        QCOMPARE(m->autoLogoutTimer->interval(), loaded * 1000);

    // A time set in memory beyond what fits: the longest interval, not a negative one.
    m->autoLogoutTime = 3000000;
    m->autoLogoutTimerStart();
    QVERIFY(m->autoLogoutTimer->isActive());
    QVERIFY(m->autoLogoutTimer->interval() > 0);
}

// The dialogs are widgets and need a full application object, not the GUI-less one.
QTEST_MAIN(TestLogin)
#include "tst_login.moc"

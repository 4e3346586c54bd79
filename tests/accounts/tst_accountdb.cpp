// The account database: the first start, the built-in accounts and their
// passwords from the defaults file, hashed and legacy rows, a database that
// cannot be read, the settings rows.
#include <QFile>
#include <QtTest>

#include "accountsfixture.h"
#include "platform/clock.h"
#include "testdb.h"

namespace {

// Tests that need a file made before the first start create this table themselves. Their INSERTs
// name no columns, so each must give five values in this order; the last one is a JSON object,
// such as {"alias": "N"}.
const char* kCreate = "CREATE TABLE account_infos (name TEXT PRIMARY KEY, accounttype TEXT, password TEXT, "
                      "lastlogintime TEXT, specialValue TEXT)";

// Reads the file through a connection of its own, so it shows what was stored and not what the
// manager holds in memory. Rowid order is insertion order, so index 4 is the account added after
// the four built-ins. Columns: 0 name, 1 type, 2 password, 3 last login.
QList<QStringList> accountRows(const QString& file)
{
    TestDb db(file);
    return db.rows(
        QStringLiteral("SELECT name, accounttype, password, lastlogintime FROM account_infos ORDER BY rowid"));
}

// The counterpart to accountRows: the list in memory, in the manager's own order. The two differ
// when accounts exist in memory only.
QStringList names(const AccountManager& m)
{
    QStringList n;
    for (const AccountInfo& a : m.accountInfos)
        n << a.name;
    return n;
}

} // namespace

// Qt Test runs init and cleanup around each test function and around each row of a _data function,
// so no test sees another's database. A test shapes the file first, calls f->start(), then
// compares the manager's memory with the rows read back through a second connection.
class TestAccountDb : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void firstStartCreatesDatabase();
    void panelCostHash();
    void storedPasswordRows_data();
    void storedPasswordRows();
    void unreadableDatabaseLeftUntouched_data();
    void unreadableDatabaseLeftUntouched();
    void busyFileAskedAgain();
    void unusableRowsAndMissingBuiltIns();
    void listChanges();
    void paramRowsAllOrNothing();
    void changesNotStoredLeaveMemoryAsStored();
    void paramRowsLoaded();

private:
    // Owns the installation directory and the manager. Tests call start() again to act out a
    // restart and take the returned pointer anew; they never delete it.
    std::unique_ptr<AccountsFixture> f;
    QString dbFile() const { return f->inst->path("AccountManager.db"); }
};

void TestAccountDb::init()
{
    f = std::make_unique<AccountsFixture>();
    // A failure here makes Qt Test skip the test function, so no test runs on a broken
    // installation.
    QVERIFY2(f->inst->isValid(), qPrintable(f->inst->error()));
}

void TestAccountDb::cleanup()
{
    f.reset();
    // The clock's scale is shared by the whole process; without this a test that sets it to 0
    // would change the waits of the next one.
    Clock::reset();
}

void TestAccountDb::firstStartCreatesDatabase()
{
    // The built-in passwords come from the installation's defaults file.
    QVERIFY(TestInstall::writeFile(f->inst->path("defaults.ini"),
                                   "[accounts]\noperatorPassword=5917\nadminPassword=1111\nrootPassword=6281\n"
                                   "facPassword=73690542\n"));
    AccountManager* m = f->start();
    QCOMPARE(names(*m), (QStringList{"operator", "admin", "root", "fac"}));

    const QList<QStringList> rows = accountRows(dbFile());
    QCOMPARE(rows.size(), 4);
    // The loop below pairs types, passwords and rows by index, so it relies on the built-ins being
    // inserted in the order operator, admin, root, fac.
    const QStringList types{"1", "2", "4", "8"};
    const QStringList passwords{"5917", "1111", "6281", "73690542"};
    for (int i = 0; i < 4; ++i) {
        QCOMPARE(rows[i][1], types[i]);
        QVERIFY(PasswordHash::isHash(rows[i][2]));
        QVERIFY(!rows[i][2].contains(passwords[i]));
        QVERIFY(PasswordHash::verify(rows[i][2], passwords[i]));
        QCOMPARE(rows[i][3], QString(""));
    }
    // 870295 is admin's password in the tests that write no defaults file of their own. It must
    // fail here, or the file's 1111 was ignored.
    QVERIFY(!m->checkPassword("admin", "870295"));
    QVERIFY(m->checkPassword("admin", "1111"));
    // Each built-in has the tree of its role.
    QVERIFY(getAccountPermissionByObjectName(m->getAccountInfoFromName("root"), "advanceParam"));
    QVERIFY(!getAccountPermissionByObjectName(m->getAccountInfoFromName("root"), "internalParam"));

    TestDb db(dbFile());
    // Sorted by name, the rows are cameraParams, featrueParams, valueParams; the indexes 0 to 2
    // below depend on that. The JSON is compared parsed, so the order of keys does not matter.
    const QList<QStringList> params = db.rows("SELECT name, value, reserve FROM account_params ORDER BY name");
    QCOMPARE(params.size(), 3);
    QCOMPARE(params[0][0], QString("cameraParams"));
    QCOMPARE(stringToJson(params[0][1]),
             (QJsonObject{{"exposeTime", 45}, {"adjustPlus", 20}, {"sharp", 60}, {"contrast", 5}, {"gamma", 110}}));
    QCOMPARE(stringToJson(params[1][1]), (QJsonObject{{"isPswNoCheckCur", false},
                                                      {"isPswAddTemp", true},
                                                      {"isPswStartStop", true},
                                                      {"isUseFace", true},
                                                      {"isUsePWD", true}}));
    QCOMPARE(stringToJson(params[2][1]), (QJsonObject{{"autoLogoutTime", 60}}));
    for (const QStringList& r : params) {
        QVERIFY(r[1].endsWith("}\n"));
        QCOMPARE(r[2], QString(""));
    }
}

void TestAccountDb::panelCostHash()
{
    PasswordHash::setCost(PasswordHash::Cost::Panel);
    const QString h = PasswordHash::hash("870295");
    // The cost is a process-wide setting. It is put back before the first check, because a failing
    // QVERIFY returns at once and would leave the later tests at the slow cost. The checks also
    // show that a hash made at one cost verifies under another, since its parameters stand in the
    // string.
    PasswordHash::setCost(PasswordHash::Cost::Minimal);
    // Memory in KiB, passes and lanes, in Argon2's standard text form.
    QVERIFY2(h.startsWith("$argon2id$v=19$m=19456,t=2,p=1$"), qPrintable(h));
    QVERIFY(PasswordHash::verify(h, "870295"));
    QVERIFY(!PasswordHash::verify(h, "870296"));
    // An empty stored value matches nothing, not even an empty password. Legacy empty rows can log
    // in only because the start turns them into hashes.
    QVERIFY(!PasswordHash::verify("", ""));
    QVERIFY(!PasswordHash::verify("870295", "870295")); // clear text is no hash
    QVERIFY(PasswordHash::lockedHash() != PasswordHash::lockedHash());
}

void TestAccountDb::storedPasswordRows_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("password");
    QTest::newRow("hashed") << PasswordHash::hash("2468") << "2468";
    QTest::newRow("legacy clear text") << "2468"
                                       << "2468";
    QTest::newRow("legacy empty") << ""
                                  << "";
}

void TestAccountDb::storedPasswordRows()
{
    QFETCH(QString, stored);
    QFETCH(QString, password);
    {
        // The inner block closes this connection before the manager opens the file.
        TestDb db(dbFile());
        db.exec(kCreate);
        QSqlQuery q = db.query();
        q.prepare("INSERT INTO account_infos VALUES ('night', '1', :p, '2024-01-02 03:04:05', '{\"alias\": \"N\"}')");
        q.bindValue(":p", stored);
        QVERIFY(q.exec());
    }
    AccountManager* m = f->start();
    QCOMPARE(names(*m), (QStringList{"night", "root", "fac"})); // root and fac re-created in memory only
    const QList<QStringList> rows = accountRows(dbFile());
    // Still one row: root and fac were not written, and operator and admin are not re-created at
    // all once a usable account is stored.
    QCOMPARE(rows.size(), 1);
    QVERIFY(PasswordHash::isHash(rows[0][2]));
    // A hash made anew would carry another salt, so equal text proves the row was not hashed
    // again. For the two legacy rows the check above shows that the start replaced the clear text.
    if (PasswordHash::isHash(stored))
        QCOMPARE(rows[0][2], stored); // kept as stored
    QCOMPARE(rows[0][3], QString("2024-01-02 03:04:05"));
    QCOMPARE(m->getAccountInfoFromName("night").password, rows[0][2]);
    QCOMPARE(m->getAccountInfoFromName("night").alias, QString("N"));

    QSignalSpy wrong(m, &AccountManager::sigWrongPassWord);
    AccountInfo typed;
    typed.name = "night";
    // One character too many: "24680" for "2468", and "0" where the stored password is empty.
    typed.password = password + "0";
    QVERIFY(!m->verifyInfo(typed));
    QCOMPARE(wrong.count(), 1);
    typed.password = password;
    QVERIFY(m->verifyInfo(typed));
    // Still 1: the successful login sends no wrong-password signal.
    QCOMPARE(wrong.count(), 1);
    QVERIFY(accountRows(dbFile())[0][3] != QString("2024-01-02 03:04:05")); // login stamped
}

void TestAccountDb::unreadableDatabaseLeftUntouched_data()
{
    QTest::addColumn<bool>("locked");
    QTest::newRow("not a database") << false;
    QTest::newRow("locked while starting") << true;
}

// Both cases must end alike: the manager runs on the built-ins, refuses changes, and leaves every
// byte of the file as it was.
void TestAccountDb::unreadableDatabaseLeftUntouched()
{
    QFETCH(bool, locked);
    QByteArray before;
    std::unique_ptr<TestDb> lock;
    if (locked) {
        {
            TestDb db(dbFile());
            db.exec(kCreate);
            db.exec("CREATE TABLE account_params (name TEXT PRIMARY KEY, value TEXT, reserve TEXT)");
            db.exec("INSERT INTO account_infos VALUES ('admin', '2', '" + PasswordHash::hash("2468") + "', '', '{}')");
        }
        // The second connection needs a name of its own, as Qt would otherwise replace the first
        // one under the same name.
        lock = std::make_unique<TestDb>(dbFile(), "lock");
        lock->exec("BEGIN EXCLUSIVE");
        lock->exec("INSERT INTO account_params VALUES ('x', '', '')"); // takes the write lock at once
    } else {
        // Repeated, the text is longer than SQLite's 100-byte file header, so the file fails for
        // its content and not for being short or empty.
        QVERIFY(TestInstall::writeFile(dbFile(),
                                       QByteArray("this is no database file, but the owner's data\n").repeated(200)));
    }
    QFile file(dbFile());
    QVERIFY(file.open(QIODevice::ReadOnly));
    before = file.readAll();
    file.close();

    Clock::setScale(0); // the wait for a busy file passes at once
    // Must be set before the start that logs the warning. It is a check as well: Qt Test fails the
    // test if the message never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^AccountManager\\.db unreadable: the built-in accounts"));
    AccountManager* m = f->start();
    lock.reset(); // rolled back: the file is readable and writable again
    // The state is fixed at the start and outlasts the lock. With the lock gone, the refusals
    // below come from the manager and not from a busy file.
    QVERIFY(m->accountsReadOnly);
    QCOMPARE(names(*m), (QStringList{"operator", "admin", "root", "fac"}));

    // The built-ins work from memory; nothing reaches the file.
    AccountInfo typed;
    typed.name = "admin";
    typed.password = "870295";
    QVERIFY(m->verifyInfo(typed));
    // Account changes are refused rather than kept for this run only.
    m->modifyAccountInfoPassword("admin", "1357");
    QVERIFY(m->checkPassword("admin", "870295"));
    AccountInfo added;
    added.name = "night";
    added.password = "1";
    added.accounttype = int(AccountType::Operator);
    QVERIFY(!m->addAccountInfo(added));
    QVERIFY(!m->isAccountInfoExistForName("night"));
    m->setValueParamsFromJson(QJsonObject{{"autoLogoutTime", 5}}, true);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Compares whole contents, so a login stamp from verifyInfo or a stored setting would show up
    // here too.
    QCOMPARE(file.readAll(), before);
}

// A file that another connection holds for a moment is asked again: the
// stored accounts are read, not the built-ins.
void TestAccountDb::busyFileAskedAgain()
{
    {
        TestDb db(dbFile());
        db.exec(kCreate);
        db.exec("CREATE TABLE account_params (name TEXT PRIMARY KEY, value TEXT, reserve TEXT)");
        db.exec("INSERT INTO account_infos VALUES ('admin', '2', '" + PasswordHash::hash("2468") + "', '', '{}')");
    }
    auto lock = std::make_unique<TestDb>(dbFile(), "lock");
    lock->exec("BEGIN EXCLUSIVE");
    lock->exec("INSERT INTO account_params VALUES ('x', '', '')");
    Clock::setScale(0);
    bool wasBusy = false;
    AccountManager* m = nullptr;
    {
        // Lets go of the lock once the manager has met the busy file. It has to exist before
        // start(), and released() has to be read before the block ends, hence the two variables
        // outside.
        const ReleaseWhenBusy release(lock.get());
        m = f->start();
        wasBusy = release.released();
    }
    lock.reset();
    QVERIFY(!m->accountsReadOnly);
    // 2468 is the stored password; the built-in admin would have 870295.
    QVERIFY(m->checkPassword("admin", "2468"));
    AccountInfo added;
    added.name = "night";
    added.password = "1";
    added.accounttype = int(AccountType::Operator);
    QVERIFY(m->addAccountInfo(added));
    // The stored admin and the new night. Built-ins added in memory only do not count.
    QCOMPARE(accountRows(dbFile()).size(), 2);
    // It was busy when the manager asked, and the manager said so as a warning.
    QVERIFY(wasBusy);
}

void TestAccountDb::unusableRowsAndMissingBuiltIns()
{
    {
        TestDb db(dbFile());
        db.exec(kCreate);
        // Type 0 is no role, and 'abc' is no number; neither row gives an account.
        db.exec("INSERT INTO account_infos VALUES ('zero', '0', '1', '', '{}')");
        db.exec("INSERT INTO account_infos VALUES ('abc', 'abc', '1', '', '{}')");
    }
    // No usable row: the built-ins are written.
    AccountManager* m = f->start();
    QCOMPARE(names(*m), (QStringList{"operator", "admin", "root", "fac"}));
    // Two unusable rows plus four built-ins: rows that cannot be used are passed over, not
    // deleted.
    QCOMPARE(accountRows(dbFile()).size(), 6);

    // "root" and "operator" gone: "root" comes back in memory only.
    {
        TestDb db(dbFile());
        db.exec("DELETE FROM account_infos WHERE name IN ('root', 'operator')");
    }
    m = f->start();
    // Stored accounts come first, in file order, and re-created ones follow. operator is not
    // brought back.
    QCOMPARE(names(*m), (QStringList{"admin", "fac", "root"}));
    // 6 - 2 = 4: zero, abc, admin and fac. A fifth row would mean root had been written.
    QCOMPARE(accountRows(dbFile()).size(), 4);
    QVERIFY(m->checkPassword("root", "6281"));
}

void TestAccountDb::listChanges()
{
    AccountManager* m = f->start();
    AccountInfo a;
    a.name = "night";
    a.accounttype = 1;
    a.password = "2468";
    a.resetAllPermission();
    QVERIFY(m->addAccountInfo(a));
    QVERIFY(!m->addAccountInfo(a)); // listed already
    // A name with path parts is refused even though no such account is listed.
    a.name = "../night";
    QVERIFY(!m->addAccountInfo(a));
    QCOMPARE(accountRows(dbFile()).size(), 5);
    QVERIFY(PasswordHash::verify(accountRows(dbFile())[4][2], "2468"));

    m->setCurAccountInfo(m->getAccountInfoFromName("night"));
    // night is an operator too, but as the current account it is missing from the answer.
    QCOMPARE(m->getAccountNames(AccountType::Operator), (QList<QString>{"operator", "admin", "root", "fac"}));
    m->modifyAccountInfoPassword("night", "1357");
    QVERIFY(m->checkPassword("night", "1357"));
    // curAccountInfo is a copy of the list entry, so a new password has to reach three places: the
    // list, this copy and the row.
    QVERIFY(PasswordHash::verify(m->curAccountInfo.password, "1357"));
    QVERIFY(PasswordHash::verify(accountRows(dbFile())[4][2], "1357"));

    m->deleteAccountInfo("night");
    QCOMPARE(accountRows(dbFile()).size(), 4);
    QCOMPARE(m->curAccountInfo.name, QString("night")); // stays logged in
}

void TestAccountDb::paramRowsAllOrNothing()
{
    f->start();
    {
        TestDb db(dbFile());
        // Makes one row of a settings store fail. RAISE(ABORT) undoes only its own statement, so
        // valueParams staying at 60 shows that the manager stores the rows as one unit.
        db.exec("CREATE TRIGGER refuse BEFORE UPDATE ON account_params WHEN NEW.name = 'cameraParams' "
                "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    }
    AccountManager* m = f->manager.get();
    m->setValueParamsFromJson(QJsonObject{{"autoLogoutTime", 90}}, true);
    QCOMPARE(m->autoLogoutTime, 60); // as stored
    TestDb db(dbFile());
    QCOMPARE(stringToJson(db.value("valueParams", "account_params")), (QJsonObject{{"autoLogoutTime", 60}}));
    db.exec("DROP TRIGGER refuse");
    // Only gamma is a whole number. The text "70" and the fraction 2.5 are passed over one by one,
    // so sharp stays 60 and contrast 5 while gamma is stored.
    m->setCameraParamsFromJson(QJsonObject{{"gamma", 100}, {"sharp", "70"}, {"contrast", 2.5}}, true);
    // The refused 90 must not reach the file with this later store.
    QCOMPARE(stringToJson(db.value("valueParams", "account_params")), (QJsonObject{{"autoLogoutTime", 60}}));
    QCOMPARE(stringToJson(db.value("cameraParams", "account_params")).value("gamma").toInt(), 100);
    QCOMPARE(m->sharp, 60);
    QCOMPARE(m->contrast, 5);
}

// A store that fails after a good start (the file held by another
// connection) changes nothing in memory either; a login still goes through
// without its time stamp.
void TestAccountDb::changesNotStoredLeaveMemoryAsStored()
{
    AccountManager* m = f->start();
    m->setCurAccountInfo(m->getAccountInfoFromName("operator"));
    // A copy by value, so it stays valid and unchanged when the manager is replaced below.
    const AccountInfo before = m->getAccountInfoFromName("operator");
    auto lock = std::make_unique<TestDb>(dbFile(), "lock");
    lock->exec("BEGIN EXCLUSIVE");
    lock->exec("INSERT INTO account_params VALUES ('x', '', '')");
    Clock::setScale(0);

    m->modifyAccountInfoAlias("operator", "Line 1");
    m->modifyAccountInfoPassword("operator", "1357");
    m->modifyAccountInfoFaceData("operator", QVector<double>(128, 0.5));
    m->setCameraParamsFromJson(QJsonObject{{"gamma", 100}}, true);
    m->setFeatureParamsFromJson(QJsonObject{{"isPswAddTemp", false}}, true);
    AccountInfo typed;
    typed.name = "admin";
    typed.password = "870295";
    QVERIFY(m->verifyInfo(typed));

    // Run 0 checks memory while the lock is still held; run 1 checks what a fresh start reads from
    // the file.
    for (int run = 0; run < 2; ++run) {
        if (run == 1) {
            // The lock has to go before the start, or the manager would find a busy file and fall
            // back to the built-ins.
            lock.reset();
            m = f->start();
        } else {
            QCOMPARE(m->curAccountInfo.alias, before.alias);
            // Still operator's password: verifyInfo for admin does not change the current account.
            QCOMPARE(m->curAccountInfo.password, before.password);
            QVERIFY(m->curAccountInfo.faceData.isEmpty());
        }
        const AccountInfo now = m->getAccountInfoFromName("operator");
        QCOMPARE(now.alias, before.alias);
        QCOMPARE(now.password, before.password);
        QVERIFY(now.faceData.isEmpty());
        QCOMPARE(m->getAccountInfoFromName("admin").lastlogintime, QString(""));
        QCOMPARE(m->gamma, 110);
        QVERIFY(m->isPswAddTemp);
    }
}

void TestAccountDb::paramRowsLoaded()
{
    // Switches both login methods off, which the manager does not accept as it stands.
    const QString features = "{\"isUseFace\": false, \"isUsePWD\": false, \"isPswAddTemp\": false}";
    {
        TestDb db(dbFile());
        db.exec("CREATE TABLE account_params (name TEXT PRIMARY KEY, value TEXT, reserve TEXT)");
        db.exec("INSERT INTO account_params VALUES ('featrueParams', '" + features + "', '')");
        db.exec("INSERT INTO account_params VALUES ('valueParams', '{\"autoLogoutTime\": \"90\"}', '')");
        db.exec("INSERT INTO account_params VALUES ('other', 'x', 'y')");
    }
    AccountManager* m = f->start();
    QVERIFY(m->isUseFace); // one login method stays on
    QVERIFY(!m->isUsePWD);
    QVERIFY(!m->isPswAddTemp);
    // The stored "90" is text and not a number, so the default of 60 stays.
    QCOMPARE(m->autoLogoutTime, 60);
    TestDb db(dbFile());
    // Equal to the letter: turning isUseFace back on happens in memory, and the row is not
    // rewritten.
    QCOMPARE(db.value("featrueParams", "account_params"), features);
    QCOMPARE(db.value("other", "account_params"), QString("x"));
    QCOMPARE(db.rows("SELECT name FROM account_params").size(), 3); // a missing row is not written back
}

QTEST_MAIN(TestAccountDb)
#include "tst_accountdb.moc"

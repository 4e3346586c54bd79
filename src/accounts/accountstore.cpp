/*
 * Keeps accounts and settings in two SQLite tables and hides a briefly locked file from its
 * callers. The public reads and writes of AccountStore wrap a single attempt in retryWhileBusy,
 * which repeats it while the error left in mError says the file is busy. Reads fill a local list
 * and hand it over when complete; batch writes run in one transaction that is rolled back on
 * failure, so an attempt can be repeated from the same state. open must have succeeded before the
 * other methods can reach the file.
 */
#include "accounts/accountstore.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "platform/clock.h"

namespace {

// Asks SQLite's own list of tables once. A query that fails is reported as Failed and not as
// Missing, so a locked or unreadable file is not mistaken for a new one. The error pointer may be
// null.
TableState askTable(QSqlDatabase& db, const QString& table, QSqlError* error)
{
    QSqlQuery query(db);
    bool ok = query.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type='table' AND name=:tableName;"));
    if (ok) {
        query.bindValue(QStringLiteral(":tableName"), table);
        ok = query.exec();
    }
    if (!ok) {
        if (error)
            *error = query.lastError();
        return TableState::Failed;
    }
    return query.next() ? TableState::Exists : TableState::Missing;
}

// SQLITE_BUSY and SQLITE_LOCKED: another connection holds the file.
bool isBusy(const QSqlError& error)
{
    // The driver gives the code as text. An error that was never set has an empty code and so does
    // not count as busy.
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("5") || code == QLatin1String("6");
}

} // namespace

// Asks a single time and logs a failure; AccountStore::state asks the same question but waits for
// a busy file.
TableState tableState(QSqlDatabase& db, const QString& table)
{
    QSqlError error;
    const TableState state = askTable(db, table, &error);
    if (state == TableState::Failed)
        qWarning() << "AccountManager.db: table" << table << "cannot be read:" << error.text();
    return state;
}

// False covers both a missing table and one that could not be asked about. Where that difference
// matters, tableState must be used.
bool tableExists(QSqlDatabase& db, const QString& table)
{
    return tableState(db, table) == TableState::Exists;
}

namespace {

// Makes one attempt without waiting. With the IF NOT EXISTS statements below, it also returns true
// when the table was there already.
bool createTable(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query(db);
    if (!query.exec(sql)) {
        qWarning() << "AccountManager.db: table not created:" << query.lastError().text();
        return false;
    }
    qDebug() << "Table created successfully.";
    return true;
}

// SQL NULL for a null QString; the columns hold the empty text instead.
QString text(const QString& s)
{
    return s.isNull() ? QStringLiteral("") : s;
}

} // namespace

bool createAccountInfoTable(QSqlDatabase& db)
{
    // The primary key on name is what the ON CONFLICT(name) clause in upsertAccountsOnce needs.
    // The account type is a text column, which is why reading parses it back into a number.
    return createTable(db, QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (name TEXT PRIMARY KEY, accounttype TEXT, "
                                          "password TEXT, lastlogintime TEXT, specialValue TEXT)")
                               .arg(AccountStore::accountTable()));
}

bool createAccountParamTable(QSqlDatabase& db)
{
    return createTable(db,
                       QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (name TEXT PRIMARY KEY, value TEXT, reserve TEXT)")
                           .arg(AccountStore::paramTable()));
}

QString AccountStore::accountTable()
{
    return QStringLiteral("account_infos");
}

QString AccountStore::paramTable()
{
    return QStringLiteral("account_params");
}

bool AccountStore::open(const QString& fileName)
{
    // The default connection is shared by name across the program. An existing one is reused, as
    // adding it again would replace it under its other users; the false keeps it from being opened
    // here.
    if (QSqlDatabase::contains(QLatin1String(QSqlDatabase::defaultConnection)))
        mDb = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
    else
        mDb = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
    // A new file name and new options take effect at the next opening, so an open connection is
    // closed first.
    if (mDb.isOpen())
        mDb.close();
    mDb.setDatabaseName(fileName);
    // A busy file answers at once; retryWhileBusy waits, through the clock seam.
    mDb.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
    if (!mDb.open()) {
        qWarning() << "AccountManager.db cannot be opened:" << mDb.lastError().text();
        return false;
    }
    return true;
}

bool AccountStore::retryWhileBusy(const char* what, const std::function<bool()>& attempt)
{
    // Counts the repeats after the first attempt: with a wait of 1000 ms and a step of 100 ms,
    // say, there would be 10 repeats and so 11 attempts.
    const int retries = kBusyWaitMs / kBusyStepMs;
    for (int i = 0;; ++i) {
        // Cleared before each attempt so that the busy test sees this attempt's error and not an
        // older one. An attempt that fails must set mError, or it is not repeated.
        mError = QSqlError();
        if (attempt())
            return true;
        // Errors other than a busy file end the loop at once, since waiting would not cure them.
        if (!isBusy(mError) || i >= retries)
            break;
        // Logged on the first wait only, so a long wait does not fill the log.
        if (i == 0)
            qWarning("AccountManager.db is busy: %s asked again for up to %d s", what, kBusyWaitMs / 1000);
        Clock::sleepMs(kBusyStepMs);
    }
    qWarning().noquote() << "AccountManager.db:" << what << "failed:" << mError.text();
    return false;
}

TableState AccountStore::state(const QString& table)
{
    // Failed stands until an attempt gets an answer, so it is also the result when the waiting
    // runs out.
    TableState result = TableState::Failed;
    retryWhileBusy("reading the tables", [&] {
        result = askTable(mDb, table, &mError);
        return result != TableState::Failed;
    });
    return result;
}

bool AccountStore::readAccounts(QVector<AccountInfo>& accounts)
{
    return retryWhileBusy("reading the accounts", [&] { return readAccountsOnce(accounts); });
}

bool AccountStore::readAccountsOnce(QVector<AccountInfo>& accounts)
{
    QSqlQuery query(mDb);
    if (!query.exec(QStringLiteral("SELECT name, accounttype, password, lastlogintime, specialValue  FROM %1;")
                        .arg(accountTable()))) {
        mError = query.lastError();
        return false;
    }
    // Rows gather in a local list, so the caller's list keeps its old content if the read fails
    // and a repeated attempt does not add rows twice.
    QVector<AccountInfo> read;
    while (query.next()) {
        AccountInfo account;
        account.name = query.value(0).toString();
        bool number = false;
        // The type is stored as text: "3" gives 3, while "abc" or an empty text gives 0, and rows
        // with type 0 are left out of the result below.
        account.accounttype = query.value(1).toString().toInt(&number);
        if (!number)
            account.accounttype = 0;
        account.password = query.value(2).toString();
        account.lastlogintime = query.value(3).toString();
        accountInfoSpecialValueFromString(account, query.value(4).toString());
        // Tested after the special value has been unpacked; an account still without an alias then
        // shows its name.
        if (account.alias.isEmpty())
            account.alias = account.name;
        if (account.accounttype != 0)
            read.append(account);
    }
    // A read that breaks off part way is a failed read, not a shorter table.
    if (query.lastError().isValid()) {
        mError = query.lastError();
        return false;
    }
    accounts = read;
    return true;
}

// Each attempt stores the whole list anew. Accounts that are in the table but not in the list stay
// untouched.
bool AccountStore::upsertAccounts(const QVector<AccountInfo>& accounts)
{
    return retryWhileBusy("storing accounts", [&] { return upsertAccountsOnce(accounts); });
}

bool AccountStore::upsertAccountsOnce(const QVector<AccountInfo>& accounts)
{
    if (!mDb.transaction()) {
        mError = mDb.lastError();
        return false;
    }
    QSqlQuery query(mDb);
    // A new name is inserted and a known one has its other columns overwritten; "excluded" is
    // SQLite's name for the row that could not be inserted.
    bool ok = query.prepare(
        QStringLiteral("INSERT INTO %1 (name, accounttype, password, lastlogintime, specialValue) VALUES (:name, "
                       ":accounttype, :password, :lastlogintime, :specialValue) ON CONFLICT(name) DO UPDATE SET "
                       "accounttype=excluded.accounttype, password=excluded.password, "
                       "lastlogintime=excluded.lastlogintime, specialValue=excluded.specialValue;")
            .arg(accountTable()));
    // The statement is prepared once and bound anew for each account. The first failure ends the
    // loop, and an empty list leads to an empty transaction that counts as success.
    for (int i = 0; ok && i < accounts.size(); ++i) {
        const AccountInfo& a = accounts.at(i);
        query.bindValue(QStringLiteral(":name"), text(a.name));
        query.bindValue(QStringLiteral(":accounttype"), a.accounttype);
        query.bindValue(QStringLiteral(":password"), text(a.password));
        query.bindValue(QStringLiteral(":lastlogintime"), text(a.lastlogintime));
        query.bindValue(QStringLiteral(":specialValue"), accountInfoSpecialValueToString(a));
        ok = query.exec();
    }
    if (!ok) {
        // The error must be copied first, because finish resets the query's error and
        // retryWhileBusy needs the code to recognise a busy file.
        mError = query.lastError();
        query.finish();
        mDb.rollback();
        return false;
    }
    // Releases the statement, so that none is still active on the connection when the transaction
    // is committed.
    query.finish();
    if (!mDb.commit()) {
        mError = mDb.lastError();
        // A failed commit can leave the transaction open; it is rolled back so that the next
        // attempt can begin a new one.
        mDb.rollback();
        return false;
    }
    return true;
}

// One statement needs no transaction of its own. A name that is not in the table deletes nothing
// and still returns true.
bool AccountStore::deleteAccount(const QString& name)
{
    return retryWhileBusy("deleting an account", [&] {
        QSqlQuery query(mDb);
        query.prepare(QStringLiteral("DELETE FROM %1 WHERE name = :name").arg(accountTable()));
        query.bindValue(QStringLiteral(":name"), name);
        if (!query.exec()) {
            mError = query.lastError();
            return false;
        }
        return true;
    });
}

bool AccountStore::readParams(QList<QPair<QString, QString>>& rows)
{
    return retryWhileBusy("reading the settings", [&] { return readParamsOnce(rows); });
}

bool AccountStore::readParamsOnce(QList<QPair<QString, QString>>& rows)
{
    QSqlQuery query(mDb);
    if (!query.exec(QStringLiteral("SELECT name, value, reserve FROM %1;").arg(paramTable()))) {
        mError = query.lastError();
        return false;
    }
    // As with the accounts, the list is handed over only when the read has run to its end. The
    // reserve column is read but not passed on.
    QList<QPair<QString, QString>> read;
    while (query.next())
        read.append({query.value(0).toString(), query.value(1).toString()});
    if (query.lastError().isValid()) {
        mError = query.lastError();
        return false;
    }
    rows = read;
    return true;
}

bool AccountStore::saveParams(const QList<QPair<QString, QString>>& rows)
{
    return retryWhileBusy("storing the settings", [&] { return saveParamsOnce(rows); });
}

// Follows the same steps as upsertAccountsOnce: all rows are stored or none. Settings missing from
// the list keep their values, and if a name occurs twice the later value stands.
bool AccountStore::saveParamsOnce(const QList<QPair<QString, QString>>& rows)
{
    if (!mDb.transaction()) {
        mError = mDb.lastError();
        return false;
    }
    QSqlQuery query(mDb);
    bool ok =
        query.prepare(QStringLiteral("INSERT INTO %1 (name, value, reserve) VALUES (:name, :value, :reserve) ON "
                                     "CONFLICT(name) DO UPDATE SET value=excluded.value, reserve=excluded.reserve; ")
                          .arg(paramTable()));
    for (int i = 0; ok && i < rows.size(); ++i) {
        query.bindValue(QStringLiteral(":name"), rows.at(i).first);
        query.bindValue(QStringLiteral(":value"), rows.at(i).second);
        // The column is reset to the empty text on each save, so nothing kept there would survive.
        query.bindValue(QStringLiteral(":reserve"), QStringLiteral(""));
        ok = query.exec();
    }
    if (!ok) {
        // Copied before finish for the same reason as in upsertAccountsOnce: the busy test depends
        // on it.
        mError = query.lastError();
        query.finish();
        mDb.rollback();
        return false;
    }
    query.finish();
    if (!mDb.commit()) {
        mError = mDb.lastError();
        mDb.rollback();
        return false;
    }
    return true;
}

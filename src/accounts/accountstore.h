#pragma once
// The account database "AccountManager.db" on the default connection: table
// account_infos (one row per account, the password as a hash) and
// account_params (one JSON row per settings group). Reads tell a missing
// table from a failed read, so that a damaged or busy file is never taken
// for an empty one. A file that is only busy (another connection holds its
// lock) is asked again every 100 ms for up to 5 s, through the clock seam,
// before an operation counts as failed; failures are logged as warnings.
// GUI thread only.

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <QVector>
#include <functional>

#include "accounts/accountinfo.h"

enum class TableState
{
    Exists,
    Missing,
    Failed // the question could not be asked (file damaged, locked, not open)
};

TableState tableState(QSqlDatabase& db, const QString& table);
bool tableExists(QSqlDatabase& db, const QString& table);
bool createAccountInfoTable(QSqlDatabase& db);
bool createAccountParamTable(QSqlDatabase& db);

class AccountStore
{
public:
    static QString accountTable();
    static QString paramTable();

    // How long a busy file is asked again, and how often.
    static constexpr int kBusyWaitMs = 5000;
    static constexpr int kBusyStepMs = 100;

    // Opens fileName on the default connection; false (logged) when it cannot be opened.
    bool open(const QString& fileName);
    QSqlDatabase& database() { return mDb; }
    // tableState() on the store's file, asked again while the file is busy.
    TableState state(const QString& table);

    // Every row of account_infos, in table order, with the special value
    // applied and an empty alias replaced by the name; rows of type 0 or a
    // type that is no number are left out. False when the read failed;
    // accounts is then untouched.
    bool readAccounts(QVector<AccountInfo>& accounts);
    // Upserts the accounts in one transaction: all of them or none.
    bool upsertAccounts(const QVector<AccountInfo>& accounts);
    bool deleteAccount(const QString& name);

    // The (name, value) rows of account_params; false when the read failed.
    bool readParams(QList<QPair<QString, QString>>& rows);
    // Upserts the rows (reserve empty) in one transaction: all of them or none.
    bool saveParams(const QList<QPair<QString, QString>>& rows);

private:
    // Runs attempt (which leaves its error in mError) until it succeeds, fails
    // for another reason than a busy file, or the busy wait is used up.
    bool retryWhileBusy(const char* what, const std::function<bool()>& attempt);
    bool readAccountsOnce(QVector<AccountInfo>& accounts);
    bool upsertAccountsOnce(const QVector<AccountInfo>& accounts);
    bool readParamsOnce(QList<QPair<QString, QString>>& rows);
    bool saveParamsOnce(const QList<QPair<QString, QString>>& rows);

    QSqlDatabase mDb;
    QSqlError mError;
};

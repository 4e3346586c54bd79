#pragma once
// The account administration: a table of the operator and administrator
// accounts with per-row buttons (edit, face, rights, delete) and the
// settings dialogs (logout time, login options, face camera) and the new
// account above it. Every accepted change goes to the AccountManager at
// once; the dialog keeps nothing but its widgets. It belongs to the login
// that opened it, an account that may manage accounts: when that login ends
// the dialog closes with whatever it opened, and no change is stored
// without it.

#include <QVector>
#include <functional>

#include "accounts/accountinfo.h"
#include "accounts/loginhold.h"
#include "widgets/dialog.h"

class QPushButton;
class QTableWidget;

class AccountManagerDlg : public Dialog
{
    Q_OBJECT
public:
    explicit AccountManagerDlg(QVector<AccountInfo> accounts, QWidget* parent = nullptr);

    // Adds the row of one account; nothing for the junior administrator and
    // the manufacturer.
    void addRecord(QTableWidget* table, AccountInfo account);
    QTableWidget* table() const { return mTable; }

private:
    // The account name of the row whose button sent the press; empty when
    // the row cannot be found.
    QString senderAccount() const;
    void editValueParams();
    void editFeatureParams();
    void editCameraParams();
    void newAccount();
    void editAccount();
    void editPermissions();
    void deleteAccount();
    void editFace();
    // execUntilStored under the dialog's login, while the dialog is shown.
    bool runUntilStored(QDialog& dlg, const std::function<bool()>& store);

    QTableWidget* mTable = nullptr;
    LoginHold mHold;
};

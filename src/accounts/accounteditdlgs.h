#pragma once
// The dialogs that edit one account: a new operator account, the alias and
// password of an account (administrator), and the logged-in user's own
// password. They collect and check input only; the opener stores the result
// after an accepted run. No dialog shows a stored password.

#include <QString>

#include "accounts/accountinfo.h"
#include "widgets/dialog.h"

class Edit;
class QVBoxLayout;

// What a press of the confirm button comes to: nothing wrong (empty), or
// the message to show. Pure, so the rules are tested without a screen.
struct AccountEntryCheck
{
    // New account: name empty, no plain file name, taken; then the passwords.
    static QString newAccount(const QString& name, bool nameTaken, const QString& password, const QString& confirm);
    // Both password fields empty, or different.
    static QString passwords(const QString& password, const QString& confirm);
    // As passwords, but two empty fields mean "keep the password".
    static QString optionalPasswords(const QString& password, const QString& confirm);
};

// Shared layout of the three dialogs: rows of label and field, confirm and
// cancel. Confirm runs problem(); a non-empty answer is shown in a WarnBox
// and the dialog stays open.
class AccountEditDlgBase : public Dialog
{
    Q_OBJECT
public:
protected:
    AccountEditDlgBase(QWidget* parent, int labelWidth);
    Edit* addRow(const QString& label, int flags, bool password, const QString& placeholder, const QString& objectName);
    // Buttons and style; called by the subclass once its rows are added.
    void finish(int labelFontPx);
    virtual QString problem() const = 0;

private:
    void confirm();

    QVBoxLayout* mLayout = nullptr;
    int mLabelWidth = 150;
};

class NewAccountDlg : public AccountEditDlgBase
{
    Q_OBJECT
public:
    explicit NewAccountDlg(QWidget* parent = nullptr);
    // The operator account typed in: alias = name, password in clear,
    // the operator's default rights.
    AccountInfo getAccountInfo() const;

    Edit* accountEdit = nullptr;
    Edit* passwordEdit = nullptr;
    Edit* confirmEdit = nullptr;

protected:
    QString problem() const override;
};

// An administrator sets the alias and, when both password fields are
// filled, a new password; the current password is neither shown nor needed.
class ModifyAccountDlg : public AccountEditDlgBase
{
    Q_OBJECT
public:
    explicit ModifyAccountDlg(const QString& alias, QWidget* parent = nullptr);
    // Empty when the password is to be kept.
    QString getNewPassword() const;
    QString getNewAlias() const;
    bool keepsPassword() const { return getNewPassword().isEmpty(); }

    Edit* aliasEdit = nullptr;
    Edit* passwordEdit = nullptr;
    Edit* confirmEdit = nullptr;

protected:
    QString problem() const override;
};

// The logged-in user changes the own password: the current one is typed
// (masked) and checked with AccountManager::checkPassword, which neither
// stamps a login nor reports a wrong password.
class ModifyPasswordDlg : public AccountEditDlgBase
{
    Q_OBJECT
public:
    explicit ModifyPasswordDlg(const QString& accountName, QWidget* parent = nullptr);
    QString getNewPassword() const;

    Edit* oldPasswordEdit = nullptr;
    Edit* passwordEdit = nullptr;
    Edit* confirmEdit = nullptr;

protected:
    QString problem() const override;

private:
    QString mName;
};

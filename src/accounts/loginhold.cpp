/*
 * Ties whatever a login opened to that login. A hold remembers the manager's login serial when it
 * is taken, and held() compares it with the current one before looking at the right again.
 * execHeld applies this to a modal dialog before, during and after its run.
 */
#include "accounts/loginhold.h"

#include <QDialog>

#include "accounts/accountmanager.h"
#include "widgets/modalstack.h"

// Without an account manager the serial stays 0, and held() is false for every kind made here.
LoginHold::LoginHold(Kind kind, OperateAction action) : mKind(kind), mAction(action)
{
    if (const AccountManager* accounts = AccountManager::_instance)
        mSerial = accounts->loginSerial();
}

LoginHold LoginHold::forAction(OperateAction action)
{
    const AccountManager* accounts = AccountManager::_instance;
    // Without the account manager nobody can show a right.
    if (action == OperateAction::NoAction || (accounts && !accounts->verifyAction(action)))
        return LoginHold();
    return LoginHold(Kind::Action, action);
}

LoginHold LoginHold::forAccount()
{
    return LoginHold(Kind::Account, OperateAction::NoAction);
}

LoginHold LoginHold::forAccountManagement()
{
    return LoginHold(Kind::Management, OperateAction::NoAction);
}

// Judges the account current now, not the one the hold was taken for; held() compares the serials
// first.
bool LoginHold::rightHeld() const
{
    const AccountManager* accounts = AccountManager::_instance;
    if (!accounts)
        return false;
    const AccountInfo& current = accounts->curAccountInfo;
    switch (mKind) {
    case Kind::Open:
        return true;
    case Kind::Action:
        return mAction == OperateAction::PlainLogin ? accounts->isLogin()
                                                    : AccountManager::getAccountPermissionByObjectName(
                                                          current, AccountManager::getPermissionNameByEnum(mAction));
    case Kind::Account:
        return accounts->isLogin();
    case Kind::Management:
        return AccountManager::managesAccounts(current);
    }
    return false;
}

bool LoginHold::held() const
{
    if (mKind == Kind::Open)
        return true;
    const AccountManager* accounts = AccountManager::_instance;
    // Taken at serial 5, the hold is lost once the serial is 6, even if the new account has the
    // same right.
    return accounts && accounts->loginSerial() == mSerial && rightHeld();
}

// Kind and action stay; only the serial moves on.
bool LoginHold::retake()
{
    if (const AccountManager* accounts = AccountManager::_instance)
        mSerial = accounts->loginSerial();
    return held();
}

bool execHeld(QDialog& dlg, const LoginHold& hold)
{
    QMetaObject::Connection ends;
    if (hold.needsLogin() && AccountManager::_instance) {
        // Refers to hold, which must therefore outlive the run; the connection is cut before
        // returning.
        ends = QObject::connect(AccountManager::_instance, &AccountManager::sigLoginChanged, &dlg, [&dlg, &hold] {
            if (!hold.held() && dlg.isVisible())
                closeModalStack(&dlg);
        });
    }
    // A login ended before the run: the dialog is not shown at all.
    const bool accepted = hold.held() && dlg.exec() == QDialog::Accepted;
    QObject::disconnect(ends);
    return accepted && hold.held();
}

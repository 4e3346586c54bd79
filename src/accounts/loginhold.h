#pragma once
// What a login opened ends with that login. A screen, question, dialog or
// retry loop that a login let through takes a LoginHold at its gate; it is
// held while the same login is current and still has the right it was let
// through for. Every change of the logged-in account ends it: a login of
// another account, the logout key, the automatic logout, the logout of a
// confirmed settings panel (AccountManager::loginSerial). What was let
// through without a login (no action, or an action whose protection option
// is off) is held by whoever stands at the panel. GUI thread only.

#include <QtGlobal>

#include "accounts/accountinfo.h"

class QDialog;

class LoginHold
{
public:
    // Open to anyone: always held.
    LoginHold() = default;
    // The login current now, for action: held while it stays logged in and
    // holds the right of action (PlainLogin: any account). An action that
    // needs no login (NoAction, an action whose option is off) is open.
    static LoginHold forAction(OperateAction action);
    // The account logged in now, whatever its rights (nobody: never held).
    static LoginHold forAccount();
    // The account logged in now, while it may manage accounts
    // (AccountManager::managesAccounts).
    static LoginHold forAccountManagement();

    bool held() const;
    // Whether a login stands behind it (false: open to anyone).
    bool needsLogin() const { return mKind != Kind::Open; }
    // Another account logged in through the holder's own gate: the hold
    // passes to the login current now; whether that one holds the right.
    bool retake();

private:
    enum class Kind
    {
        Open,
        Action,
        Account,
        Management
    };
    LoginHold(Kind kind, OperateAction action);
    bool rightHeld() const;

    Kind mKind = Kind::Open;
    OperateAction mAction = OperateAction::NoAction;
    quint64 mSerial = 0;
};

// Runs dlg modally under hold: a change of the login meanwhile closes dlg
// and whatever lies over it (rejected). True when dlg was accepted and the
// hold is still held.
bool execHeld(QDialog& dlg, const LoginHold& hold);

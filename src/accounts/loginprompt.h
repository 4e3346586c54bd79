#pragma once
// The login dialogs as the login flows see them: a prompt asks for an
// account and password (or a password alone), runs modally, and calls the
// flow's check on every OK press; the flow decides, the prompt only shows
// the verdict. AccountManager owns one prompt; PasswordLoginPrompt is the
// one it starts with, and the face login replaces it with one that also
// offers the face.

#include <QString>
#include <QStringList>
#include <functional>

#include "accounts/accountinfo.h"

// What one OK press of a password dialog comes to.
enum class PasswordCheck
{
    Accept, // close the dialog accepted
    Wrong,  // empty the password field and show the wrong-password hint
    Stay    // leave the dialog as it is
};

class LoginPrompt
{
public:
    using AccountCheck = std::function<PasswordCheck(const QString& name, const QString& password)>;
    using PasswordOnlyCheck = std::function<PasswordCheck(const QString& password)>;

    virtual ~LoginPrompt() = default;

    // Account chooser filled with names (in order) and a password field;
    // true when the dialog ended accepted, false when it was cancelled.
    virtual bool askAccountPassword(const QStringList& names, const AccountCheck& check) = 0;
    // Password field only.
    virtual bool askPassword(const PasswordOnlyCheck& check) = 0;
    // The choice between the two login methods when both are on: 0 left,
    // 1 password, 4 face.
    virtual int chooseLoginMethod() = 0;
    // The face login for action; usePassword is set when the user asked for
    // the password login instead. True when an account allowed to perform the
    // action was logged in.
    virtual bool faceLogin(OperateAction action, bool& usePassword) = 0;
};

// The password dialogs of the touch panel: a frameless box with an account
// chooser (left out for the password-only login), a masked password field
// typed on the shuffled numeric keypad, confirm and cancel. This build has
// no face login: chooseLoginMethod answers 1 and faceLogin hands over to the
// password login.
class PasswordLoginPrompt : public LoginPrompt
{
public:
    bool askAccountPassword(const QStringList& names, const AccountCheck& check) override;
    bool askPassword(const PasswordOnlyCheck& check) override;
    int chooseLoginMethod() override;
    bool faceLogin(OperateAction action, bool& usePassword) override;
};

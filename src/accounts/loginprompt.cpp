/*
 * Puts the password dialogs behind the LoginPrompt interface. Each call builds a fresh dialog,
 * runs it modally and lets the flow's check judge every OK press, so the typed input is read at
 * the moment of the press.
 */
#include "accounts/loginprompt.h"

#include "accounts/logindialogs.h"

namespace {

// Runs a password dialog until the flow's check accepts or the user cancels.
template <typename Dlg, typename Check> bool runPasswordDialog(Dlg& dlg, Check check)
{
    // Capturing check by reference works because exec blocks until the dialog ends. Wrong and Stay
    // keep it running, so the user can try again any number of times.
    QObject::connect(&dlg, &Dlg::SigCheckPassWork, &dlg, [&dlg, &check] {
        switch (check()) {
        case PasswordCheck::Accept:
            dlg.accept();
            break;
        case PasswordCheck::Wrong:
            dlg.SlotWrongPassWord();
            break;
        case PasswordCheck::Stay:
            break;
        }
    });
    return dlg.exec() == QDialog::Accepted;
}

} // namespace

bool PasswordLoginPrompt::askAccountPassword(const QStringList& names, const AccountCheck& check)
{
    AccountPassWordDlg dlg(nullptr);
    dlg.addAccountItems(names);
    return runPasswordDialog(dlg, [&dlg, &check] {
        const AccountInfo typed = dlg.getInfo();
        return check(typed.name, typed.password);
    });
}

bool PasswordLoginPrompt::askPassword(const PasswordOnlyCheck& check)
{
    AccountStaticPasswordDlg dlg(nullptr);
    return runPasswordDialog(dlg, [&dlg, &check] { return check(dlg.getPassword()); });
}

int PasswordLoginPrompt::chooseLoginMethod()
{
    return 1;
}

bool PasswordLoginPrompt::faceLogin(OperateAction, bool& usePassword)
{
    usePassword = true;
    return false;
}

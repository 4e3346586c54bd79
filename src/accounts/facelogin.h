#pragma once
// The login dialogs of a panel with a face camera: the password dialogs of
// PasswordLoginPrompt, the choice between password and face, and the face
// login, which runs the face dialog with the manager's face camera and
// engine and logs in the account whose face is recognised.
//
// installFaceLogin(manager) is the start-up step: it gives the manager this
// prompt and fills faceAdminHooks() with the manager's face camera and the
// registration dialog, so the account administration reaches both.

#include <QString>
#include <QVector>

#include "accounts/loginprompt.h"

class AccountFaceRecognizeDlg;
class AccountManager;
class QRect;

class FaceLoginPrompt : public PasswordLoginPrompt
{
public:
    explicit FaceLoginPrompt(AccountManager& manager);

    int chooseLoginMethod() override;
    bool faceLogin(OperateAction action, bool& usePassword) override;

    // One recognition result of a face login running dlg for action; count
    // is the login's result counter.
    void handleResult(AccountFaceRecognizeDlg& dlg, OperateAction action, int& count,
                      const QVector<double>& descriptors, const QVector<QRect>& faces);

    // Every this many results the face login offers the password login.
    static constexpr int kOfferPasswordEvery = 50;

private:
    AccountManager& mManager;
};

void installFaceLogin(AccountManager& manager);

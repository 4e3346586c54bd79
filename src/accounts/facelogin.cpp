/*
 * Runs a login by face as a loop between a dialog, the manager and the face engine. Camera frames
 * go to the dialog, which hands pictures to the manager for recognition; results come back queued
 * to handleResult, which shows a message, offers the password or accepts the dialog. The loop
 * lives as long as the dialog's exec(), and the connections end with the dialog. At start-up the
 * same manager is also placed behind the face administration hooks.
 */
#include "accounts/facelogin.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QRect>

#include "accounts/accountmanager.h"
#include "accounts/faceadmin.h"
#include "accounts/facerecognize.h"
#include "accounts/facerecognizedlg.h"
#include "accounts/faceregisterdlg.h"
#include "accounts/logindialogs.h"
#include "vision/camerainterface.h"
#include "widgets/warnbox.h"

namespace {

// Set while a face login shows a box of its own; results meanwhile are
// counted and dropped. Shared by every face login.
bool isShow = false;

// Sets the flag for the lifetime of a scope. A modal box runs its own event loop, so further
// results are delivered while it is open; without the flag they would stack box upon box.
struct ShowingBox
{
    ShowingBox() { isShow = true; }
    ~ShowingBox() { isShow = false; }
};

} // namespace

FaceLoginPrompt::FaceLoginPrompt(AccountManager& manager) : mManager(manager)
{
}

int FaceLoginPrompt::chooseLoginMethod()
{
    LoginSelectDlg dlg(nullptr);
    if (dlg.exec() != QDialog::Accepted)
        return 0;
    return dlg.loginMode;
}

// Returns true once a recognised account has been made the current one. When it returns false,
// usePassword tells whether the user asked for the password instead or simply left.
bool FaceLoginPrompt::faceLogin(OperateAction action, bool& usePassword)
{
    AccountFaceRecognizeDlg dlg(nullptr);
    dlg.setRegizeterMode(false);
    usePassword = false;
    int count = 0;
    dlg.isRecognize = true;

    QObject::connect(&dlg, &AccountFaceRecognizeDlg::sigRecognizeImage, &mManager, &AccountManager::slotfaceRecognize);
    // The faces are boxed by the result handler, which knows whether they
    // could be recognised.
    if (mManager.faceRecognize) {
        // The engine emits from a pool thread. The queued connection moves the handler to the
        // dialog's thread, where widgets may be touched, and Qt discards results still queued when
        // the dialog is destroyed.
        QObject::connect(
            mManager.faceRecognize, &FaceRecognize::sigRecognizeData, &dlg,
            [this, &dlg, action, &count](const QVector<double>& descriptors, const QVector<QRect>& faces,
                                         const cv::Mat&) { handleResult(dlg, action, count, descriptors, faces); },
            Qt::QueuedConnection);
    }
    QObject::connect(&dlg, &AccountFaceRecognizeDlg::sigUsePassword, &dlg, [&dlg, &usePassword] {
        // Set before reject() ends exec(), so the caller finds the choice when false is returned.
        usePassword = true;
        dlg.reject();
    });

    mManager.cameraOpen();
    // Asked only after cameraOpen(). Without a working camera the dialog still opens and shows the
    // message.
    if (mManager.isFaceCameraWork())
        QObject::connect(mManager.faceCamera, &CameraInterface::sigCaptureCompleted, &dlg,
                         &AccountFaceRecognizeDlg::slotCaptureCompleted);
    else
        dlg.messageLabel->setText(QCoreApplication::translate("AccountManager", "相机打开失败"));
    const bool accepted = dlg.exec() == QDialog::Accepted;
    mManager.cameraClose();
    return accepted;
}

void FaceLoginPrompt::handleResult(AccountFaceRecognizeDlg& dlg, OperateAction action, int& count,
                                   const QVector<double>& descriptors, const QVector<QRect>& faces)
{
    // Only faces that carry descriptors are boxed: without them (no face
    // models) the message says no face was recognised.
    dlg.slotFacePosition(descriptors.isEmpty() ? QVector<QRect>() : faces);
    // Results dropped during a box are counted too. The offer comes at results 50, 100, 150 and so
    // on; if result 50 falls while a box is open, the next offer is at 100.
    ++count;
    if (isShow)
        return;
    if (count % kOfferPasswordEvery == 0) {
        bool yes = false;
        {
            // The inner block clears the flag before the answer is acted on. After a "no" the same
            // result is still judged below.
            ShowingBox showing;
            ChooseBox box(&dlg, 750, 370);
            box.setText(QCoreApplication::translate("AccountManager", "多次识别失败，是否使用密码登录"));
            yes = box.exec() == QDialog::Accepted;
        }
        if (yes) {
            emit dlg.sigUsePassword();
            return;
        }
    }
    if (descriptors.isEmpty()) {
        dlg.messageLabel->setText(QCoreApplication::translate("AccountManager", "未识别到人脸"));
        return;
    }
    // The descriptors of all faces lie end to end in one list, so the account lookup is reached
    // with a single face only.
    if (faces.size() > 1) {
        dlg.messageLabel->setText(QCoreApplication::translate("AccountManager", "识别到多个人脸，多余的人请退出画面"));
        return;
    }
    AccountInfo record;
    if (!mManager.verifyFaceData(descriptors, record)) {
        dlg.messageLabel->setText(QCoreApplication::translate("AccountManager", "未识别到对应的账户"));
        return;
    }
    dlg.messageLabel->setText(QCoreApplication::translate("AccountManager", "识别到账户（%1）").arg(record.name));
    // A plain login needs no permission; any other action is looked up by its permission name in
    // the recognised account.
    if (action == OperateAction::PlainLogin ||
        AccountManager::getAccountPermissionByObjectName(record, AccountManager::getPermissionNameByEnum(action))) {
        // The account is set before accept(), so it is already current when faceLogin() returns
        // true.
        mManager.setCurAccountInfo(record);
        dlg.accept();
        return;
    }
    // The dialog stays open after this box, so that another person can step in front of the
    // camera.
    ShowingBox showing;
    WarnBox box(&dlg);
    box.setText(
        QCoreApplication::translate("AccountManager", "该账号(%1)没有此操作的权限，\n请选择其他账号").arg(record.name));
    box.exec();
}

void installFaceLogin(AccountManager& manager)
{
    manager.setLoginPrompt(std::make_unique<FaceLoginPrompt>(manager));
    // The hooks outlive a manager that tests destroy; then they do nothing.
    const QPointer<AccountManager> owner(&manager);
    // A later call overwrites all three hooks, so the manager installed last is the one they
    // reach.
    FaceAdminHooks& hooks = faceAdminHooks();
    hooks.cameraOpen = [owner] {
        if (owner)
            owner->cameraOpen();
    };
    hooks.cameraClose = [owner] {
        if (owner)
            owner->cameraClose();
    };
    hooks.registerFace = [owner](QWidget* parent, const QString& name) {
        if (owner)
            runFaceRegisterDialog(*owner, name, parent);
    };
}

/*
 * Runs the face registration of one account from the opening checks to closing the camera. The
 * camera's frames go to the dialog, the dialog hands still ones to the manager for recognition,
 * and the engine's results come back to be stored through registerResult. The delete button takes
 * its own path through deleteFace. All of it hangs on one LoginHold, which is asked again before a
 * result is stored or a face deleted, because the login can end while the dialog's event loop
 * runs.
 */
#include "accounts/faceregisterdlg.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>

#include "accounts/accountmanager.h"
#include "accounts/faceadmin.h"
#include "accounts/facerecognize.h"
#include "accounts/facerecognizedlg.h"
#include "accounts/loginhold.h"
#include "accounts/storeddialog.h"
#include "vision/camerainterface.h"
#include "widgets/warnbox.h"

namespace {

// One recognition result while the dialog registers name.
void registerResult(AccountManager& manager, AccountFaceRecognizeDlg& dlg, const QString& name,
                    const QVector<double>& descriptors, const QVector<QRect>& faces, const cv::Mat& frame)
{
    // Only a single face is stored: the login compares one face's 128 values.
    if (!descriptors.isEmpty() && (faces.size() != 1 || descriptors.size() != FaceRecognize::kDescriptorSize)) {
        // Returning here keeps the earlier registration untouched. An empty descriptor list does
        // not stop here: it goes on to storeFaceRegistration, whose result picks the message.
        dlg.messageLabel->setText(QCoreApplication::translate("AccountManager", "识别到多个人脸，多余的人请退出画面"));
        return;
    }
    QImage picture;
    const FaceRegistration result = storeFaceRegistration(manager, name, descriptors, faces, frame, &picture);
    dlg.messageLabel->setText(faceRegistrationMessage(result));
    if (result == FaceRegistration::Stored)
        dlg.updateRegister(picture);
}

void deleteFace(AccountManager& manager, AccountFaceRecognizeDlg& dlg, const QString& name, const LoginHold& hold)
{
    ChooseBox box(&dlg, 750, 370);
    box.setText(QCoreApplication::translate("AccountManagerDlg", "确定要删除该账号人脸数据吗？"));
    // The question runs its own event loop, so the face dialog beneath it may have closed
    // meanwhile; a yes then deletes nothing.
    if (!execHeld(box, hold) || !dlg.isVisible())
        return;
    if (!deleteFaceRegistration(manager, name)) {
        tellChangeNotStored(&dlg);
        return;
    }
    dlg.updateRegister(accountFacePicturePath(name));
}

} // namespace

void runFaceRegisterDialog(AccountManager& manager, const QString& name, QWidget* parent)
{
    if (!manager.faceCamera) {
        WarnBox box(parent);
        box.setText(QCoreApplication::translate("AccountManagerDlg", "未识别到相机，请切换登录方式"));
        box.exec();
        return;
    }
    const QString picture = accountFacePicturePath(name);
    if (picture.isEmpty() || !manager.isAccountInfoExistForName(name))
        return;
    // The picture's folder has to exist before a result arrives to be saved in it.
    QDir().mkpath(QFileInfo(picture).path());

    // Registered by the login that opened the administration; a result that
    // comes after that login ended, or after the dialog closed, stores nothing.
    const LoginHold hold = LoginHold::forAccountManagement();
    // Declared after hold and so destroyed before it: the lambdas below keep references to both,
    // and their connections end with dlg.
    AccountFaceRecognizeDlg dlg(parent);
    dlg.setRegizeterMode(true);
    dlg.updateRegister(picture);
    manager.cameraOpen();
    QObject::connect(&dlg, &AccountFaceRecognizeDlg::sigRecognizeImage, &manager, &AccountManager::slotfaceRecognize);
    if (manager.faceRecognize) {
        QObject::connect(manager.faceRecognize, &FaceRecognize::sigFacePosition, &dlg,
                         &AccountFaceRecognizeDlg::slotFacePosition, Qt::QueuedConnection);
    }
    QObject::connect(manager.faceCamera, &CameraInterface::sigCaptureCompleted, &dlg,
                     &AccountFaceRecognizeDlg::slotCaptureCompleted);
    if (manager.faceRecognize) {
        QObject::connect(manager.faceRecognize, &FaceRecognize::sigRecognizeData, &dlg,
                         [&manager, &dlg, &hold, name](const QVector<double>& descriptors, const QVector<QRect>& faces,
                                                       const cv::Mat& frame) {
                             if (hold.held() && dlg.isVisible())
                                 registerResult(manager, dlg, name, descriptors, faces, frame);
                         });
    }
    QObject::connect(&dlg, &AccountFaceRecognizeDlg::sigDeleteFace, &dlg,
                     [&manager, &dlg, &hold, name] { deleteFace(manager, dlg, name, hold); });
    // Returns without showing the dialog when the login has already ended. No path leaves between
    // cameraOpen and here, so cameraClose follows either way.
    execHeld(dlg, hold);
    manager.cameraClose();
}

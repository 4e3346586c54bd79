#include "accounts/faceregisterdlg.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>

#include "accounts/accountmanager.h"
#include "accounts/facerecognize.h"
#include "accounts/facerecognizedlg.h"
#include "vision/camerainterface.h"
#include "widgets/warnbox.h"

namespace {

const QString kPictureFolder = QStringLiteral("./account");

QString text(const char* source)
{
    return QCoreApplication::translate("AccountManagerDlg", source);
}

// Stores one recognition result for name.
void registerResult(AccountManager& manager, AccountFaceRecognizeDlg& dlg, const QString& name,
                    const QVector<double>& descriptors, const QVector<QRect>& faces, const cv::Mat& frame)
{
    if (descriptors.isEmpty()) {
        dlg.messageLabel->setText(text("未识别到人脸"));
        return;
    }
    // Only a single face is stored: the login compares one face's 128 values.
    if (faces.size() != 1 || descriptors.size() != FaceRecognize::kDescriptorSize) {
        dlg.messageLabel->setText(text("识别到多个人脸，多余的人请退出画面"));
        return;
    }
    dlg.messageLabel->clear();
    if (frame.type() == CV_8UC3) {
        QImage picture = QImage(frame.data, frame.cols, frame.rows, int(frame.step), QImage::Format_BGR888).copy();
        {
            QPainter p(&picture);
            p.setPen(QPen(Qt::green, 3));
            p.setBrush(Qt::NoBrush);
            for (const QRect& r : faces)
                p.drawRect(r);
        }
        const QString path = FaceRegistration::picturePath(name);
        if (!picture.save(path, "BMP"))
            qWarning().noquote() << "cannot write the face picture" << path;
        dlg.updateRegister(picture);
    }
    manager.modifyAccountInfoFaceData(name, descriptors);
}

void deleteFace(AccountManager& manager, AccountFaceRecognizeDlg& dlg, const QString& name)
{
    ChooseBox box(&dlg, 750, 370);
    box.setText(text("确定要删除该账号人脸数据吗？"));
    if (box.exec() != QDialog::Accepted)
        return;
    manager.modifyAccountInfoFaceData(name, QVector<double>());
    const QString path = FaceRegistration::picturePath(name);
    QFile::remove(path);
    dlg.updateRegister(path);
}

} // namespace

QString FaceRegistration::picturePath(const QString& name)
{
    return QStringLiteral("%1/%2.bmp").arg(kPictureFolder, name);
}

void FaceRegistration::run(AccountManager& manager, const QString& name, QWidget* parent)
{
    if (!manager.faceCamera) {
        WarnBox box(parent);
        box.setText(text("未识别到相机，请切换登录方式"));
        box.exec();
        return;
    }
    if (!manager.isAccountInfoExistForName(name) || !isPlainAccountName(name))
        return;
    QDir().mkpath(kPictureFolder);

    AccountFaceRecognizeDlg dlg(parent);
    dlg.setRegizeterMode(true);
    dlg.updateRegister(picturePath(name));
    manager.cameraOpen();
    QObject::connect(&dlg, &AccountFaceRecognizeDlg::sigRecognizeImage, &manager, &AccountManager::slotfaceRecognize);
    if (manager.faceRecognize) {
        QObject::connect(manager.faceRecognize, &FaceRecognize::sigFacePosition, &dlg,
                         &AccountFaceRecognizeDlg::slotFacePosition, Qt::QueuedConnection);
        QObject::connect(manager.faceRecognize, &FaceRecognize::sigRecognizeData, &dlg,
                         [&manager, &dlg, name](const QVector<double>& descriptors, const QVector<QRect>& faces,
                                                const cv::Mat& frame) {
                             registerResult(manager, dlg, name, descriptors, faces, frame);
                         });
    }
    QObject::connect(manager.faceCamera, &CameraInterface::sigCaptureCompleted, &dlg,
                     &AccountFaceRecognizeDlg::slotCaptureCompleted);
    QObject::connect(&dlg, &AccountFaceRecognizeDlg::sigDeleteFace, &dlg,
                     [&manager, &dlg, name] { deleteFace(manager, dlg, name); });
    dlg.exec();
    manager.cameraClose();
}

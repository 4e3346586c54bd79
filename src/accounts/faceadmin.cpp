/*
 * Forwards camera and registration requests to replaceable hooks, and keeps an account's face
 * descriptor and picture file in step. Storing writes the picture to a temporary file, then stores
 * the descriptor through the manager, then commits the file, so a failure at one step can still be
 * undone by the one before. Deleting goes through the manager first and touches the picture file
 * last.
 */
#include "accounts/faceadmin.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <opencv2/core.hpp>

#include "accounts/accountinfo.h"
#include "accounts/accountmanager.h"
#include "accounts/storeddialog.h"
#include "core/savefile.h"
#include "widgets/warnbox.h"

FaceAdminHooks& faceAdminHooks()
{
    // A function-local static is built on first use, so hooks can be set whatever the order of
    // static initialisation.
    static FaceAdminHooks hooks;
    return hooks;
}

void faceCameraOpen()
{
    // Calling an empty std::function throws, hence the test.
    if (faceAdminHooks().cameraOpen)
        faceAdminHooks().cameraOpen();
}

void faceCameraClose()
{
    if (faceAdminHooks().cameraClose)
        faceAdminHooks().cameraClose();
}

void runFaceRegistration(QWidget* parent, const QString& name)
{
    if (faceAdminHooks().registerFace) {
        faceAdminHooks().registerFace(parent, name);
        return;
    }
    WarnBox box(parent);
    box.setText(QCoreApplication::translate("AccountManagerDlg", "人脸注册不可用"));
    box.exec();
}

FaceRegistration storeFaceRegistration(AccountManager& manager, const QString& name, const QVector<double>& descriptor,
                                       const QVector<QRect>& faces, const cv::Mat& frame, QImage* picture)
{
    if (descriptor.isEmpty())
        return FaceRegistration::NoFace;
    const QString path = accountFacePicturePath(name);
    if (path.isEmpty() || frame.empty() || frame.type() != CV_8UC3)
        return FaceRegistration::PictureNotWritten;
    // The conversion to RGB888 makes a new buffer, so the drawing below does not touch the
    // caller's frame.
    QImage image = QImage(frame.data, frame.cols, frame.rows, int(frame.step), QImage::Format_BGR888)
                       .convertToFormat(QImage::Format_RGB888);
    {
        // The painter must end before the image is saved; the inner block sees to that.
        QPainter painter(&image);
        painter.setPen(QPen(Qt::green, 3));
        for (const QRect& face : faces)
            painter.drawRect(face);
    }
    // The new picture replaces the old one only together with its descriptor.
    QSaveFile file(path);
    // QSaveFile writes beside the target, so leaving before the commit discards the new file and
    // keeps the old picture.
    if (!QDir().mkpath(QFileInfo(path).path()) || !file.open(QIODevice::WriteOnly) || !image.save(&file, "BMP"))
        return FaceRegistration::PictureNotWritten;
    // Read before the overwrite, as it is needed again if the commit fails.
    const QVector<double> before = manager.getAccountInfoFromName(name).faceData;
    if (!manager.modifyAccountInfoFaceData(name, descriptor))
        return FaceRegistration::NotStored;
    if (!commitWhole(file)) {
        manager.modifyAccountInfoFaceData(name, before);
        return FaceRegistration::PictureNotWritten;
    }
    if (picture)
        *picture = image;
    return FaceRegistration::Stored;
}

QString faceRegistrationMessage(FaceRegistration result)
{
    switch (result) {
    case FaceRegistration::Stored:
        return QString();
    case FaceRegistration::NoFace:
        return QCoreApplication::translate("AccountManagerDlg", "未识别到人脸");
    case FaceRegistration::PictureNotWritten:
        return QCoreApplication::translate("AccountManagerDlg", "人脸图片无法保存，人脸数据未存储");
    case FaceRegistration::NotStored:
        return changeNotStoredText();
    }
    // Reached only by a value outside the enumeration, since each named result returns above.
    return QString();
}

bool deleteFaceRegistration(AccountManager& manager, const QString& name)
{
    if (!manager.modifyAccountInfoFaceData(name, QVector<double>()))
        return false;
    // The account no longer has a face at this point, so a picture that cannot be removed does not
    // change the result.
    const QString path = accountFacePicturePath(name);
    if (!path.isEmpty())
        QFile::remove(path);
    return true;
}

#pragma once
// What the account administration needs of the face login: opening and
// closing the face camera, and running the face registration dialog for
// one account. The face login fills faceAdminHooks() at start-up; until it
// does, registration says on screen that it is not available and the camera
// calls do nothing.
//
// Also the storing rules of a registration, kept here so that they are
// tested without a camera: a descriptor is stored only together with its
// picture.

#include <QRect>
#include <QString>
#include <QVector>
#include <functional>

class AccountManager;
class QImage;
class QWidget;
namespace cv {
class Mat;
}

struct FaceAdminHooks
{
    std::function<void()> cameraOpen;
    std::function<void()> cameraClose;
    // Runs the registration dialog of account name modally over parent.
    std::function<void(QWidget* parent, const QString& name)> registerFace;
};

// The process-wide hooks; unset members fall back to the defaults above.
FaceAdminHooks& faceAdminHooks();
void faceCameraOpen();
void faceCameraClose();
void runFaceRegistration(QWidget* parent, const QString& name);

enum class FaceRegistration
{
    Stored,            // picture written, descriptor stored
    NoFace,            // empty descriptor: nothing stored
    PictureNotWritten, // the picture could not be written: nothing stored
    NotStored          // the descriptor could not be stored: the old face and picture stay
};

// One recognition result of the registration: draws the face rectangles on
// a copy of the 8-bit BGR frame, writes it as the account's face picture
// ("./account/<name>.bmp", the folder created) beside the old one, stores
// the descriptor and only then puts the picture in place. *picture receives
// the drawn picture when given.
FaceRegistration storeFaceRegistration(AccountManager& manager, const QString& name, const QVector<double>& descriptor,
                                       const QVector<QRect>& faces, const cv::Mat& frame, QImage* picture = nullptr);
// The text the registration dialog shows for a result; empty for Stored.
QString faceRegistrationMessage(FaceRegistration result);
// Empties the stored descriptor and deletes the face picture; false (both
// kept) when the emptied descriptor could not be stored.
bool deleteFaceRegistration(AccountManager& manager, const QString& name);

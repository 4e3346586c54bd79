#pragma once
// The face dialog: the face camera's picture live, cropped to its centre
// half, with the faces last found drawn on it. When the picture has been
// still for two frames it hands a private copy to the face engine
// (sigRecognizeData of the engine goes to whoever opened the dialog). In
// registration mode a three-second countdown comes before the capture and
// the registered picture stands beside the live one.

#include <QImage>
#include <QRect>
#include <QTimer>
#include <QVector>
#include <opencv2/core.hpp>

#include "widgets/dialog.h"

class ColorButton;
class QLabel;

class AccountFaceRecognizeDlg : public Dialog
{
    Q_OBJECT
public:
    explicit AccountFaceRecognizeDlg(QWidget* parent = nullptr);

    // Login mode (false): exit button, message line, live picture.
    // Registration mode (true): register, delete and exit, both pictures.
    void setRegizeterMode(bool mode);
    // The registered picture from a file (none when it does not exist).
    void updateRegister(QString path);
    void updateRegister(QImage image);

    ColorButton* registerBtn = nullptr;
    ColorButton* usePasswordBtn = nullptr;
    ColorButton* deleteBtn = nullptr;
    QLabel* messageLabel = nullptr;
    QLabel* registerImageLabel = nullptr;
    QLabel* liveImageLabel = nullptr;
    int countdown = -1;
    QTimer registerTimer;
    QImage registerImage;
    cv::Mat frameImage; // the last frame, cropped, 8-bit BGR
    cv::Rect cropRect;
    QVector<QRect> facePositions;
    bool isRecognize = false; // still frames go to recognition
    bool isRegizeterMode = false;
    float showScale = 1.0f;

signals:
    void sigRecognizeImage(const cv::Mat& image);
    void sigUsePassword();
    void sigDeleteFace();

public slots:
    void slotCaptureCompleted(const cv::Mat& image);
    void slotFacePosition(QVector<QRect> positions);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void startCountdown();
    void countdownStep();
    void showScaled(QLabel* label, const QImage& image);
};

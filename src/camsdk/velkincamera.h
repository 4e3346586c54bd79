#pragma once
// One opened network camera: a control connection (commands, parameters)
// made with the object, and an image thread that opens, watches and
// reopens the image connection while it pulls pictures at up to 20 a
// second into the registered image callback.

#include "camsdk/cameraparams.h"
#include "camsdk/camerasdk.h"
#include "camsdk/controlclient.h"

#include <QAtomicInt>
#include <QJsonObject>
#include <QMutex>
#include <QObject>
#include <QSharedPointer>
#include <QStringList>
#include <QThread>

#include <memory>

class VelkinCamera;

// The camera's TCP ports: 10401 control, 10402 images. Tests move them to
// free ports.
namespace CameraPorts {
quint16 control();
quint16 image();
void set(quint16 control, quint16 image);
void reset();
} // namespace CameraPorts

// Pacing gate: true (and last := now) when more than 1000/fps ms passed
// since last, on the monotonic clock (Clock::monotonicMs), so a clock set
// back holds no image back for the jump's length.
bool AllowPass_byfps(int fps, qint64& last);

class ImageThread : public QThread
{
    Q_OBJECT
public:
    explicit ImageThread(VelkinCamera* camera);
    // Ends the loop and waits for it.
    ~ImageThread() override;

    void setRunning(bool on) { running_.storeRelease(on ? 1 : 0); }
    bool runningFlag() const { return running_.loadAcquire() != 0; }

    // Attempts to open an image connection and image requests that gave no
    // image, over all cameras of the process.
    static int reconnectCount();
    static int nullImageCount();

protected:
    void run() override;

private:
    QAtomicInt running_{0};
    VelkinCamera* camera_; // not owned: the camera owns this thread
};

class VelkinCamera : public QObject, public CameraParam, public CameraImage
{
    Q_OBJECT
public:
    // Copies the record and opens the control connection to its address.
    explicit VelkinCamera(const tVelkinCameraDevInfo* record);
    // Stops and joins the image thread, then closes both connections.
    ~VelkinCamera() override;

    // Command play 1 and the image thread started: the reply's "play"
    // entry (0 when absent), -2 when the exchange failed.
    int start();
    // Ends the image loop (and waits for it); -2 when the image connection
    // is not up, else command play 0: the reply's "play" entry, -2 when the
    // exchange failed.
    int stop();
    // -2 while the control connection is down or when the exchange failed,
    // else the reply's "aiqWorkingMode" entry (the command carries a bool).
    int setHDR(bool on);
    // Command {name: value}: 0, -2 while the control connection is down or
    // when the exchange failed. out is not written.
    int commonCall(const char* name, char* out, unsigned int value);
    // Fills the parameter document from the camera, then out by
    // checkParams. 0; -2 while the control connection is down (out
    // untouched); kCameraExchangeFailed without a reply (out untouched).
    int requestGetParams(const QStringList& keys, QMap<QString, QVariant>& out, bool full);
    // The reply's result map; *ok false while the control connection is
    // down or when the exchange failed.
    QMap<QString, QVariant> requestSetParams(const QMap<QString, QVariant>& params, bool* ok = nullptr);

    void setImageCallback(VelkinImageCallback callback, void* user);
    void setConnectionCallback(VelkinConnectionCallback callback, void* user);
    // Hands the image to the image callback (dropped without one); true when
    // a callback took it.
    bool deliver(const cv::Mat& image);

    bool controlConnected() const { return controlConnected_; }
    bool imageConnected() const { return imageConnected_.loadAcquire() != 0; }
    void setImageConnected(bool on) { imageConnected_.storeRelease(on ? 1 : 0); }
    // The address text of the record (the host of both connections).
    QString addressText() const;
    const tVelkinCameraDevInfo& deviceRecord() const { return record_; }

public slots:
    // One picture through the camera's second image connection: -1 while
    // the image connection is not up, else the control client's result
    // (act_getPicture: kCameraExchangeFailed and an empty image for a reply
    // without a usable one).
    int requestImage(cv::Mat& image, QJsonObject& imageHead, int timeout);
    void recvImage(cv::Mat image);

private:
    QMutex callbackMutex_; // guards the four callback fields
    VelkinImageCallback imageCallback_ = nullptr;
    void* imageUser_ = nullptr;
    VelkinConnectionCallback connectionCallback_ = nullptr;
    void* connectionUser_ = nullptr;

    std::unique_ptr<TcpManager_Client> control_;
    std::unique_ptr<TcpManager_Client> second_;
    std::unique_ptr<ImageThread> imageThread_;
    bool controlConnected_ = false;
    QAtomicInt imageConnected_{0};
    tVelkinCameraDevInfo record_;
};

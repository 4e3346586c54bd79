#pragma once
// The camera plug-in interface and the camera record.
//
// Every camera reaches the system through a plug-in: a shared object in
// "Plugins/Cameras" whose root object implements CameraInterface. The root
// object is a factory (FindCameras, PluginKey, CameraKind, CreateCamera);
// each camera it creates is itself a CameraInterface that is opened,
// configured, started, polled for frames and reconnected.
//
// This header is compiled into the program and into every plug-in, so it
// must stay self-contained: no includes of the program's other headers and
// no out-of-line definitions. Plug-ins add it to their own sources so that
// their build runs the meta-object compiler on it too.

#include <QJsonObject>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVector>
#include <QtPlugin>

#include <cstring>

#include <opencv2/core/mat.hpp>

// One camera as a plug-in lists it. Passed by value; registered with the
// meta-type system (also as "cameraInfo") so it can travel in queued signals.
struct _cameraInfo
{
    int id = -1;                       // the plug-in's own number; the system only copies it
    QString pluginKey;                 // PluginKey() of the plug-in that listed the camera
    char serialNumber[256] = {};       // NUL-terminated serial number (UTF-8)
    unsigned char pluginData[32] = {}; // the plug-in's own bytes; the system never reads them
    QJsonObject extra;                 // extras; "is_face_recongnize": true marks the face camera

    // The serial number up to its NUL.
    QString serial() const { return QString::fromUtf8(serialNumber, int(strnlen(serialNumber, sizeof serialNumber))); }
    // Stores a serial number, cut to 255 bytes so the NUL always fits.
    void setSerial(const QString& sn)
    {
        const QByteArray b = sn.toUtf8().left(int(sizeof serialNumber) - 1);
        std::memset(serialNumber, 0, sizeof serialNumber);
        std::memcpy(serialNumber, b.constData(), size_t(b.size()));
    }
    // True when the extras mark this camera as the face-login camera.
    bool isFaceCamera() const { return extra.value(QStringLiteral("is_face_recongnize")).toBool(false); }
};
Q_DECLARE_METATYPE(_cameraInfo)

#define CameraInterface_iid "com.velkin.orvane.camerainterface"

class CameraInterface : public QObject
{
    Q_OBJECT
public:
    explicit CameraInterface(QObject* parent = nullptr) : QObject(parent) {}
    ~CameraInterface() override {}

    // --- one camera ---
    virtual bool Open() = 0; // true when the camera is open
    virtual void Close() = 0;
    virtual void StartGrab() = 0; // continuous capture
    virtual void StopGrab() = 0;
    virtual void HandleLost() = 0; // once, right after sigCameraLost arrived
    virtual bool Reconnect() = 0;  // one attempt; true when the camera works again
    // All settings at once: "exposetime", "gain", "contrast", "sharp",
    // "gammma" (int), "WDR", "VMirror", "HMirror", "sysUsage" (bool), "speed" (int).
    virtual void SetParams(QJsonObject params) = 0;
    virtual void SetExposeTime(int value) = 0;
    virtual void SetAdjustPlus(int value) = 0; // gain
    virtual void SetSharp(int value) = 0;
    virtual void SetContrast(int value) = 0;
    virtual void SetGamma(int value) = 0;
    virtual void SetWDR(bool on) = 0;
    virtual void SetHMirror(bool on) = 0;
    virtual void SetVMirror(bool on) = 0;
    virtual void SetWB() = 0; // one-shot white balance
    // true: frames of 4 bytes per pixel (32-bit RGB); false: 1 byte per pixel (grey).
    virtual void SetColorMode(bool color) = 0;
    virtual void SetSpeed(int value) = 0;
    // The variant carries the camera view's live region model ("CammerSingleton *"); the int is always 0.
    virtual void UpdateROI(QVariant roi, int reserved) = 0;
    virtual void GetTemperature(QVariant request, QVariant& result, int reserved) = 0;
    virtual void GetFps(int* fps) = 0;
    virtual void SetTriggerMode(bool on) = 0;
    virtual void SoftTrigger() = 0; // simulated cameras (kind 0) only
    virtual void GetImageSize(int* width, int* height) = 0;
    // --- factory and camera ---
    virtual QString PluginKey() = 0;
    // Copies the newest frame into buffer (width x height bytes, x 4 in
    // colour mode); true when that frame is new since the last call.
    virtual bool GetImage(unsigned char* buffer) = 0;
    // The caller fills the current values ("exposeTime", "adjustPlus",
    // "sharp", "contrast", "gamma", "isHMirror", "isVMirror", "speed",
    // "sysUsage", "isWDR"); the plug-in overwrites them with its defaults.
    virtual void GetDefaultSettings(QJsonObject& settings, int cameraIndex) = 0;
    // --- factory ---
    virtual QVector<_cameraInfo> FindCameras() = 0;              // the cameras this plug-in can serve now
    virtual CameraInterface* CreateCamera(_cameraInfo info) = 0; // not opened yet
    virtual int CameraKind() = 0;                                // 0 simulated, anything else a real camera
    virtual bool IsWorking() = 0;                                // true while the camera delivers
    virtual bool IsUseFaceRecongnize() { return false; }

signals:
    void sigCaptureCompleted(const cv::Mat& frame);
    void sigCameraLost();
    void sigCameraRestart();
};

Q_DECLARE_INTERFACE(CameraInterface, CameraInterface_iid)

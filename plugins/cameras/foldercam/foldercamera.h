#pragma once
// The folder camera: a camera plug-in that serves the images of a folder
// as its frames. Used by the demo and by the tests, and on a panel without
// camera hardware.
//
// Built twice from the same source:
//   libfoldercam.so      key "com.velkin.orvane.camerainterface.FolderCamera",
//                        kind 0 (simulated: taken only when no real camera exists)
//   libfoldercamreal.so  key "com.velkin.orvane.camerainterface.CameraAnalog",
//                        kind 1 (a real camera kind)
//
// Configuration, read by the factory on every FindCameras from
// "foldercam/cameras.json" in the working directory (the installation):
//   { "simulated": { "cameras": [ CAMERA, ... ] },
//     "real":      { "cameras": [ CAMERA, ... ] } }
//   CAMERA = { "serial": "FC00000001",           serial number (required)
//              "images": "foldercam/images/cam0", folder of the frames
//              "fps": 10,                         frames per second (1 to 100)
//              "secondsPerImage": 0,              hold each image this long (0: next image every frame)
//              "trigger": false,                  opens in trigger mode, as a camera set to wait
//                                                 for the machine's trigger does (a frame only
//                                                 on SoftTrigger, until SetTriggerMode(false))
//              "face": false }                    listed as the face-login camera
// Each build reads its own section. Relative folders are relative to the
// working directory.
//
// Frames are the folder's image files (bmp, png, jpg, pgm, ppm, tif) in
// name order, over and over. The first image fixes the frame size; the
// others are scaled to it. Frames are grey (1 byte per pixel) or 32-bit RGB
// (4 bytes per pixel) as SetColorMode asks.
//
// Loss of the camera: while the file "foldercam/<serial>.lost" exists the
// camera is gone: it is not listed, does not open, emits sigCameraLost once
// when it notices, delivers nothing, and Reconnect fails. Removing the file
// lets the next Reconnect succeed (then sigCameraRestart).

#include <QElapsedTimer>
#include <QImage>
#include <QMutex>
#include <QStringList>
#include <QThread>
#include <QVector>
#include <QWaitCondition>

#include <atomic>
#include <cstddef>

#include "vision/camerainterface.h"

class FolderCamera;

// Memory that the picture decoder writes a frame-sized RGB32 picture into:
// an anonymous mapping of its own, whose pages are handed back after every
// picture, so that decoding a new picture every few seconds leaves no
// picture-sized block behind in the decoding thread's heap.
class DecodeScratch
{
public:
    DecodeScratch() = default;
    DecodeScratch(const DecodeScratch&) = delete;
    DecodeScratch& operator=(const DecodeScratch&) = delete;
    ~DecodeScratch();
    // An RGB32 image of `size` over the scratch; a null image when the
    // mapping cannot be made. Valid until the next call or release.
    QImage image(QSize size);
    // Hands the pages back; the scratch reads as zero afterwards.
    void release();

private:
    uchar* mData = nullptr;
    size_t mBytes = 0;
};

// Produces the frames of one grabbing camera at its frame rate.
class FolderCameraWorker : public QThread
{
public:
    explicit FolderCameraWorker(FolderCamera* camera) : mCamera(camera) {}
    void stop();

protected:
    void run() override;

private:
    FolderCamera* mCamera;
    QMutex mMutex;
    QWaitCondition mWake;
    bool mStop = false;
};

class FolderCamera : public CameraInterface
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID CameraInterface_iid)
    Q_INTERFACES(CameraInterface)
    // What the program has set so far: SetParams's object with every single
    // setter's value written over it ("exposetime", "gain", "sharp",
    // "contrast", "gammma", "WDR", "speed"). Read by tests through
    // QObject::property, so they need no link to the plug-in.
    Q_PROPERTY(QJsonObject settings READ settings)
public:
    // The plug-in's root object (the factory).
    FolderCamera();
    // One camera described by a record of FindCameras.
    explicit FolderCamera(const _cameraInfo& info);
    ~FolderCamera() override;

    bool Open() override;
    void Close() override;
    void StartGrab() override;
    void StopGrab() override;
    void HandleLost() override;
    bool Reconnect() override;
    void SetParams(QJsonObject params) override;
    void SetExposeTime(int value) override;
    void SetAdjustPlus(int value) override;
    void SetSharp(int value) override;
    void SetContrast(int value) override;
    void SetGamma(int value) override;
    void SetWDR(bool on) override;
    void SetHMirror(bool on) override;
    void SetVMirror(bool on) override;
    void SetWB() override;
    void SetColorMode(bool color) override;
    void SetSpeed(int value) override;
    void UpdateROI(QVariant roi, int reserved) override;
    void GetTemperature(QVariant request, QVariant& result, int reserved) override;
    void GetFps(int* fps) override;
    void SetTriggerMode(bool on) override;
    void SoftTrigger() override;
    void GetImageSize(int* width, int* height) override;
    QString PluginKey() override;
    bool GetImage(unsigned char* buffer) override;
    void GetDefaultSettings(QJsonObject& settings, int cameraIndex) override;
    QVector<_cameraInfo> FindCameras() override;
    CameraInterface* CreateCamera(_cameraInfo info) override;
    int CameraKind() override;
    bool IsWorking() override;
    QJsonObject settings() const;

private:
    friend class FolderCameraWorker;
    // Frame period of the worker in ms.
    int periodMs() const;
    // Makes the next frame (called by the worker and by SoftTrigger).
    void produceFrame();
    // True when the control file says the camera is gone; emits
    // sigCameraLost the first time it notices.
    bool checkLost();
    bool lostFileExists() const;
    bool loadImageList();
    QImage imageAt(int index, bool color, bool hMirror, bool vMirror);
    void startWorker();
    void stopWorker();

    const bool mFactory;
    _cameraInfo mInfo;
    QString mFolder;
    int mFps = 10;
    double mSecondsPerImage = 0;

    mutable QMutex mMutex; // guards everything below
    QStringList mFiles;
    int mWidth = 0;
    int mHeight = 0;
    bool mOpen = false;
    bool mGrabbing = false;
    bool mWasGrabbing = false; // grabbing when the camera was lost
    bool mTrigger = false;
    bool mColor = false;
    bool mHMirror = false;
    bool mVMirror = false;
    int mIndex = -1;           // image shown last
    QElapsedTimer mImageSince; // since the image changed
    QImage mFrame;             // newest frame, frame size: Grayscale8, or RGB32 in colour mode
    bool mNewFrame = false;
    QVector<qint64> mFrameTimes; // ms of the frames of the last second
    QElapsedTimer mClock;
    QJsonObject mParams;

    QMutex mScratchMutex; // guards mScratch (the worker and SoftTrigger both decode)
    DecodeScratch mScratch;

    std::atomic<bool> mLost{false};
    FolderCameraWorker* mWorker = nullptr;
};

/*
 * Plays the pictures of a folder as a live camera. The factory object turns the configuration into
 * camera records and builds a camera from a record; Open lists the pictures and fixes the frame
 * size, and StartGrab starts a worker thread that makes a frame each period, while SoftTrigger
 * makes one on the caller's thread. Both go through produceFrame, which leaves the newest frame in
 * mFrame for GetImage to copy out. Pictures are decoded with mMutex released, so the state is
 * checked again before a result is stored.
 */
#include "foldercamera.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaMethod>
#include <QMutexLocker>
#include <QRegularExpression>

#include <cstring>
#include <sys/mman.h>

namespace {

#ifdef FOLDERCAM_REAL
const char* const kKey = "com.velkin.orvane.camerainterface.CameraAnalog";
const char* const kSection = "real";
constexpr int kKind = 1;
#else
const char* const kKey = "com.velkin.orvane.camerainterface.FolderCamera";
const char* const kSection = "simulated";
constexpr int kKind = 0;
#endif

const char* const kConfig = "foldercam/cameras.json";

// A missing file gives an empty list silently, a malformed one also logs the parse error. A
// missing section or a value of another type falls through the JSON conversions to an empty list
// as well.
QJsonArray configuredCameras()
{
    QFile f(QString::fromLatin1(kConfig));
    if (!f.open(QIODevice::ReadOnly))
        return QJsonArray();
    QJsonParseError err;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &err);
    if (err.error != QJsonParseError::NoError) {
        qWarning("foldercam: %s: %s", kConfig, qPrintable(err.errorString()));
        return QJsonArray();
    }
    return doc.object().value(QString::fromLatin1(kSection)).toObject().value(QStringLiteral("cameras")).toArray();
}

// The control file whose presence means the camera is gone. Characters
// that could leave the folder are replaced.
QString lostFileFor(const QString& serial)
{
    // A serial "../x" first becomes ".._x" and then, because of its leading dot, "_.._x", so the
    // file looked for is "foldercam/_.._x.lost". Two serials that differ only in replaced
    // characters share one control file.
    QString name = serial;
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_.-]")), QStringLiteral("_"));
    if (name.startsWith(QLatin1Char('.')))
        name.prepend(QLatin1Char('_'));
    return QStringLiteral("foldercam/") + name + QStringLiteral(".lost");
}

// Frames are kept as Grayscale8 or RGB32 only, so anything not grey counts as colour. A null image
// would count as colour too, which is why callers test isNull first.
bool isColorFrame(const QImage& frame)
{
    return frame.format() != QImage::Format_Grayscale8;
}

} // namespace

// ---------------------------------------------------------------- worker

void FolderCameraWorker::stop()
{
    // Setting the flag under the mutex that run() waits with means the wake cannot fall between
    // its test of mStop and its wait. The flag is not reset, so a worker serves one run and
    // startWorker makes a new one.
    QMutexLocker lock(&mMutex);
    mStop = true;
    mWake.wakeAll();
}

void FolderCameraWorker::run()
{
    QMutexLocker lock(&mMutex);
    while (!mStop) {
        // The worker's mutex is released while a frame is made, so stop() returns without waiting
        // for a picture to be decoded.
        lock.unlock();
        // In trigger mode the worker makes no frames but keeps running, because this check is
        // still needed to notice the loss of the camera.
        if (!mCamera->checkLost()) {
            bool trigger;
            {
                QMutexLocker camLock(&mCamera->mMutex);
                trigger = mCamera->mTrigger;
            }
            if (!trigger)
                mCamera->produceFrame();
        }
        lock.relock();
        // A stop() during the frame found nobody waiting, so its wake had no effect; without this
        // second test the worker would sleep a whole period before ending.
        if (mStop)
            break;
        // The wait comes on top of the time spent on the frame: at 10 frames per second with 20 ms
        // of decoding, frames are about 120 ms apart.
        mWake.wait(&mMutex, ulong(mCamera->periodMs()));
    }
}

// ---------------------------------------------------------------- camera

FolderCamera::FolderCamera() : mFactory(true)
{
    // The factory has neither folder nor pictures and its Open fails, so mOpen stays false and the
    // frame methods have nothing to deliver.
    mInfo.pluginKey = QString::fromLatin1(kKey);
    mClock.start();
}

FolderCamera::FolderCamera(const _cameraInfo& info) : mFactory(false), mInfo(info)
{
    mInfo.pluginKey = QString::fromLatin1(kKey);
    mFolder = info.extra.value(QStringLiteral("folder")).toString();
    // An absent rate gives 10, and values outside the range are pulled in: 0 becomes 1, 250
    // becomes 100. The folder, the rate and the hold time are set only here and are read without
    // mMutex, so they must not change once a worker runs.
    mFps = qBound(1, info.extra.value(QStringLiteral("fps")).toInt(10), 100);
    mSecondsPerImage = qMax(0.0, info.extra.value(QStringLiteral("secondsPerImage")).toDouble(0));
    mTrigger = info.extra.value(QStringLiteral("trigger")).toBool(false);
    mClock.start();
}

FolderCamera::~FolderCamera()
{
    // The worker uses this object's members, so it has to be finished before they are destroyed.
    stopWorker();
}

int FolderCamera::periodMs() const
{
    // Whole milliseconds, rounded down: 30 frames per second give 33 ms, and the bounds of mFps
    // give 10 to 1000 ms.
    return qMax(1, 1000 / mFps);
}

bool FolderCamera::lostFileExists() const
{
    return QFileInfo::exists(lostFileFor(mInfo.serial()));
}

bool FolderCamera::checkLost()
{
    // Once set, the flag answers without looking at the file again; only Open and Reconnect clear
    // it. Removing the control file alone therefore does not bring the camera back.
    if (mLost.load())
        return true;
    {
        QMutexLocker lock(&mMutex);
        if (!mOpen)
            return false; // only an open camera can be lost
    }
    if (!lostFileExists())
        return false;
    bool expected = false;
    // The worker, GetImage, SoftTrigger and IsWorking may notice the loss at the same moment; the
    // exchange lets just one of them emit the signal. It is emitted on that caller's thread with
    // mMutex free, so a directly connected slot may call methods that lock it.
    if (mLost.compare_exchange_strong(expected, true)) {
        qInfo("foldercam: camera %s lost", qPrintable(mInfo.serial()));
        emit sigCameraLost();
    }
    return true;
}

bool FolderCamera::loadImageList()
{
    const QDir dir(mFolder);
    const QStringList filters{QStringLiteral("*.bmp"),  QStringLiteral("*.png"), QStringLiteral("*.jpg"),
                              QStringLiteral("*.jpeg"), QStringLiteral("*.pgm"), QStringLiteral("*.ppm"),
                              QStringLiteral("*.tif"),  QStringLiteral("*.tiff")};
    // Files are skipped only until one yields a size. A later file that cannot be decoded stays in
    // the list and is shown as a black frame by imageAt.
    QStringList files;
    QSize size;
    for (const QFileInfo& fi : dir.entryInfoList(filters, QDir::Files | QDir::Readable, QDir::Name)) {
        if (size.isEmpty()) {
            // The size from the file's header where the format gives one; the
            // picture itself is decoded by the worker when it is shown.
            QImageReader reader(fi.absoluteFilePath());
            QSize first = reader.canRead() ? reader.size() : QSize();
            if (first.isEmpty())
                first = QImage(fi.absoluteFilePath()).size();
            if (first.isEmpty())
                continue;
            size = first;
        }
        files << fi.absoluteFilePath();
    }
    QMutexLocker lock(&mMutex);
    mFiles = files;
    mWidth = size.width();
    mHeight = size.height();
    // With no picture shown yet, the next produceFrame starts at (-1 + 1) = 0, the first file.
    mIndex = -1;
    return !files.isEmpty() && !size.isEmpty();
}

DecodeScratch::~DecodeScratch()
{
    if (mData)
        munmap(mData, mBytes);
}

QImage DecodeScratch::image(QSize size)
{
    // Four bytes per pixel: 640 x 480 needs 1,228,800 bytes. Negative sides count as 0, so an
    // unset size ends in the null image below.
    const size_t bytes = size_t(qMax(0, size.width())) * size_t(qMax(0, size.height())) * 4;
    if (bytes == 0)
        return QImage();
    // The mapping is kept while the byte count stays the same, so normally it is made once per
    // frame size.
    if (bytes != mBytes) {
        if (mData)
            munmap(mData, mBytes);
        void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        mData = p == MAP_FAILED ? nullptr : static_cast<uchar*>(p);
        // After a failed mapping the size is 0 again, so the next call tries afresh and neither
        // release() nor the destructor touches an address that is not mapped.
        mBytes = mData ? bytes : 0;
        if (!mData)
            return QImage();
    }
    // The image is only a view: it does not own the memory, so it must be gone before the scratch
    // is remapped or released.
    return QImage(mData, size.width(), size.height(), size.width() * 4, QImage::Format_RGB32);
}

void DecodeScratch::release()
{
    if (mData)
        madvise(mData, mBytes, MADV_DONTNEED);
}

// Reads one picture as a frame of the camera's size: grey (Grayscale8) or
// RGB32 as `color` says, mirrored as asked. The grey frame is the RGB32
// frame converted, so both modes see the same pixels. An unreadable file
// gives a black frame rather than a smaller one.
QImage FolderCamera::imageAt(int index, bool color, bool hMirror, bool vMirror)
{
    QString file;
    QSize size;
    {
        // File name and size are copied out here so that mMutex is free during the decoding and
        // GetImage is not held up by a slow picture.
        QMutexLocker lock(&mMutex);
        if (index < 0 || index >= mFiles.size())
            return QImage();
        file = mFiles.at(index);
        size = QSize(mWidth, mHeight);
    }
    QMutexLocker scratchLock(&mScratchMutex);
    QImage frame;
    {
        // A grey frame is decoded into the scratch mapping where the
        // decoder can use it (a picture of the frame size, decoded as
        // RGB32), so the full-colour picture never stays in the heap.
        QImage img = color ? QImage() : mScratch.image(size);
        if (QImageReader(file).read(&img)) {
            // A picture of another size is stretched to the frame size without keeping its
            // proportions, since readers rely on one fixed size.
            if (img.size() != size)
                img = img.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            img = img.convertToFormat(QImage::Format_RGB32);
            if (hMirror || vMirror)
                img = img.mirrored(hMirror, vMirror);
            // The conversion to grey makes a new image with its own memory, so the frame outlives
            // the scratch.
            frame = color ? img : img.convertToFormat(QImage::Format_Grayscale8);
        } else {
            frame = QImage(size, color ? QImage::Format_RGB32 : QImage::Format_Grayscale8);
            frame.fill(Qt::black);
        }
    }
    if (!color)
        mScratch.release(); // nothing refers to the scratch any more
    return frame;
}

void FolderCamera::produceFrame()
{
    int next;
    bool hMirror, vMirror, color;
    QImage frame;
    {
        QMutexLocker lock(&mMutex);
        if (!mOpen || mFiles.isEmpty())
            return;
        // With 2 seconds per image at 10 frames per second, a picture is delivered about 20 times
        // before the index moves on. The test for mIndex >= 0 comes first because mImageSince has
        // not been started before the first picture.
        next = mIndex;
        const bool hold =
            mIndex >= 0 && mSecondsPerImage > 0 && double(mImageSince.elapsed()) < mSecondsPerImage * 1000;
        if (!hold)
            next = (mIndex + 1) % mFiles.size();
        hMirror = mHMirror;
        vMirror = mVMirror;
        color = mColor;
        // While the picture is held its frame is delivered again as it is,
        // unless the colour mode has changed since it was made.
        if (next == mIndex && !mFrame.isNull() && isColorFrame(mFrame) == color)
            frame = mFrame;
    }
    if (frame.isNull()) {
        frame = imageAt(next, color, hMirror, vMirror);
        if (frame.isNull())
            return;
    }
    {
        QMutexLocker lock(&mMutex);
        // Close may have run while the picture was decoded; storing the frame then would leave a
        // picture in a closed camera.
        if (!mOpen)
            return;
        if (next != mIndex) {
            // The hold time starts when the picture is stored, not when its decoding began, so a
            // slow file is still shown for its full time.
            mIndex = next;
            mImageSince.start();
        }
        mFrame = frame;
        mNewFrame = true;
        const qint64 now = mClock.elapsed();
        mFrameTimes.append(now);
        while (!mFrameTimes.isEmpty() && mFrameTimes.first() <= now - 1000)
            mFrameTimes.removeFirst();
    }
    // The frame is copied for the signal only while someone listens (the
    // face login); monitoring cameras are polled through GetImage.
    if (!isSignalConnected(QMetaMethod::fromSignal(&CameraInterface::sigCaptureCompleted)))
        return;
    // Grey rows are padded to a multiple of 4 bytes (width 1001 takes 1004), so the real row
    // length is passed. The clone gives receivers memory of their own, as a queued signal may
    // arrive after this frame is gone.
    const cv::Mat mat = cv::Mat(frame.height(), frame.width(), isColorFrame(frame) ? CV_8UC4 : CV_8UC1,
                                const_cast<uchar*>(frame.constBits()), size_t(frame.bytesPerLine()))
                            .clone();
    emit sigCaptureCompleted(mat);
}

bool FolderCamera::Open()
{
    if (mFactory)
        return false;
    if (lostFileExists()) {
        qWarning("foldercam: camera %s is not connected", qPrintable(mInfo.serial()));
        return false;
    }
    if (!loadImageList()) {
        qWarning("foldercam: no readable image in \"%s\"", qPrintable(mFolder));
        return false;
    }
    // A loss seen in an earlier session is cleared, otherwise GetImage and the worker would go on
    // refusing frames. Opening starts no worker; that is left to StartGrab.
    mLost = false;
    QMutexLocker lock(&mMutex);
    mOpen = true;
    mNewFrame = false;
    mFrame = QImage();
    return true;
}

void FolderCamera::Close()
{
    stopWorker();
    QMutexLocker lock(&mMutex);
    mOpen = false;
    mGrabbing = false;
    mFrame = QImage();
    mNewFrame = false;
}

void FolderCamera::startWorker()
{
    // A second call keeps the running worker, so there is one worker per camera at most.
    if (mWorker)
        return;
    mWorker = new FolderCameraWorker(this);
    mWorker->start();
}

void FolderCamera::stopWorker()
{
    if (!mWorker)
        return;
    // Must be called with mMutex free: the worker locks it while making a frame, and waiting for
    // the worker while holding it would deadlock. It must not run on the worker's own thread
    // either, which matters for slots connected directly to the camera's signals.
    mWorker->stop();
    mWorker->wait();
    delete mWorker;
    mWorker = nullptr;
}

void FolderCamera::StartGrab()
{
    {
        QMutexLocker lock(&mMutex);
        if (!mOpen)
            return;
        // The wish to grab is recorded even while the camera is lost, so that Reconnect starts the
        // worker later.
        mGrabbing = true;
    }
    if (!mLost.load())
        startWorker();
}

void FolderCamera::StopGrab()
{
    // The last frame is kept, so GetImage can still copy it after grabbing has stopped.
    stopWorker();
    QMutexLocker lock(&mMutex);
    mGrabbing = false;
}

void FolderCamera::HandleLost()
{
    stopWorker();
    QMutexLocker lock(&mMutex);
    // Remembered for Reconnect, which resumes grabbing only if it was on. The camera stays open in
    // the meantime.
    mWasGrabbing = mGrabbing;
    mNewFrame = false;
}

bool FolderCamera::Reconnect()
{
    if (mFactory || lostFileExists())
        return false;
    // The folder is read again, so the pictures and even the frame size may differ from before the
    // loss.
    if (!loadImageList())
        return false;
    bool grab;
    {
        QMutexLocker lock(&mMutex);
        mOpen = true;
        grab = mWasGrabbing || mGrabbing;
        mGrabbing = grab;
        mWasGrabbing = false;
    }
    // Cleared before the worker starts, since a worker that finds the flag set makes no frames.
    mLost = false;
    if (grab)
        startWorker();
    qInfo("foldercam: camera %s reconnected", qPrintable(mInfo.serial()));
    emit sigCameraRestart();
    return true;
}

void FolderCamera::SetParams(QJsonObject params)
{
    QMutexLocker lock(&mMutex);
    // The whole stored object is replaced, dropping values of earlier single setters. Only the
    // mirror settings affect the pictures; when their keys are absent they keep their present
    // state.
    mParams = params;
    mHMirror = params.value(QStringLiteral("HMirror")).toBool(mHMirror);
    mVMirror = params.value(QStringLiteral("VMirror")).toBool(mVMirror);
}

QJsonObject FolderCamera::settings() const
{
    QMutexLocker lock(&mMutex);
    return mParams;
}

void FolderCamera::SetExposeTime(int value)
{
    QMutexLocker lock(&mMutex);
    mParams.insert(QStringLiteral("exposetime"), value);
}

void FolderCamera::SetAdjustPlus(int value)
{
    QMutexLocker lock(&mMutex);
    mParams.insert(QStringLiteral("gain"), value);
}

void FolderCamera::SetSharp(int value)
{
    QMutexLocker lock(&mMutex);
    mParams.insert(QStringLiteral("sharp"), value);
}

void FolderCamera::SetContrast(int value)
{
    QMutexLocker lock(&mMutex);
    mParams.insert(QStringLiteral("contrast"), value);
}

void FolderCamera::SetGamma(int value)
{
    QMutexLocker lock(&mMutex);
    mParams.insert(QStringLiteral("gammma"), value);
}

void FolderCamera::SetWDR(bool on)
{
    QMutexLocker lock(&mMutex);
    mParams.insert(QStringLiteral("WDR"), on);
}

void FolderCamera::SetHMirror(bool on)
{
    QMutexLocker lock(&mMutex);
    // Applies from the next picture decoded; a frame already held keeps its orientation.
    mHMirror = on;
}

void FolderCamera::SetVMirror(bool on)
{
    QMutexLocker lock(&mMutex);
    mVMirror = on;
}

void FolderCamera::SetWB()
{
}

void FolderCamera::SetColorMode(bool color)
{
    int index;
    bool hMirror, vMirror;
    {
        QMutexLocker lock(&mMutex);
        mColor = color;
        if (mFrame.isNull() || isColorFrame(mFrame) == color)
            return;
        // Grey can be made from the colour frame at hand, so this direction needs no file access.
        if (!color) {
            mFrame = mFrame.convertToFormat(QImage::Format_Grayscale8);
            return;
        }
        index = mIndex;
        hMirror = mHMirror;
        vMirror = mVMirror;
    }
    // The held grey frame has no colours left: its picture is read again.
    const QImage frame = imageAt(index, true, hMirror, vMirror);
    QMutexLocker lock(&mMutex);
    // The lock was free during the reading, so the new frame is stored only if colour is still
    // wanted, the same picture is still current and the worker has not already replaced the grey
    // frame.
    if (!frame.isNull() && mColor && mIndex == index && !mFrame.isNull() && !isColorFrame(mFrame))
        mFrame = frame;
}

void FolderCamera::SetSpeed(int value)
{
    QMutexLocker lock(&mMutex);
    mParams.insert(QStringLiteral("speed"), value);
}

void FolderCamera::UpdateROI(QVariant, int)
{
}

void FolderCamera::GetTemperature(QVariant, QVariant& result, int)
{
    result = 0;
}

void FolderCamera::GetFps(int* fps)
{
    if (!fps)
        return;
    QMutexLocker lock(&mMutex);
    const qint64 now = mClock.elapsed();
    // The times are counted rather than taking the list's length, because old entries are removed
    // only when a new frame arrives. After grabbing stops the result thus falls to 0 within a
    // second.
    int n = 0;
    for (qint64 t : mFrameTimes)
        if (t > now - 1000)
            ++n;
    *fps = n;
}

void FolderCamera::SetTriggerMode(bool on)
{
    QMutexLocker lock(&mMutex);
    // A running worker reads this at each period, so the change needs no restart.
    mTrigger = on;
}

void FolderCamera::SoftTrigger()
{
    if (mFactory || checkLost())
        return;
    // The frame is made on the caller's thread and is ready for GetImage on return. The trigger
    // mode is not tested, so a free-running camera also accepts the call.
    produceFrame();
}

void FolderCamera::GetImageSize(int* width, int* height)
{
    QMutexLocker lock(&mMutex);
    if (width)
        *width = mWidth;
    if (height)
        *height = mHeight;
}

QString FolderCamera::PluginKey()
{
    return QString::fromLatin1(kKey);
}

bool FolderCamera::GetImage(unsigned char* buffer)
{
    if (mFactory || !buffer || checkLost())
        return false;
    QMutexLocker lock(&mMutex);
    if (!mOpen || mFrame.isNull())
        return false;
    // The frame always has the size that GetImageSize reported, so the
    // caller's buffer of width x height (x 4) bytes is filled exactly. A
    // frame made before the colour mode changed is converted once here.
    QImage src = mFrame;
    if (isColorFrame(src) != mColor)
        src = src.convertToFormat(mColor ? QImage::Format_RGB32 : QImage::Format_Grayscale8);
    const int rowBytes = mWidth * (mColor ? 4 : 1);
    // After a Reconnect that changed the size, mFrame may still be the old picture; it is refused
    // until a new one is made.
    if (src.width() != mWidth || src.height() != mHeight)
        return false;
    // Rows are copied one by one to drop the padding: a grey frame 1001 wide fills 1001 bytes per
    // row in the buffer, not 1004.
    for (int y = 0; y < mHeight; ++y)
        std::memcpy(buffer + size_t(y) * size_t(rowBytes), src.constScanLine(y), size_t(rowBytes));
    // False after a copy means the frame was already fetched; the buffer is filled all the same. A
    // held picture counts as new each time produceFrame delivers it.
    const bool fresh = mNewFrame;
    mNewFrame = false;
    return fresh;
}

void FolderCamera::GetDefaultSettings(QJsonObject& settings, int)
{
    // The values are the same for each camera index; other keys already in the caller's object are
    // left alone.
    settings.insert(QStringLiteral("exposeTime"), 30);
    settings.insert(QStringLiteral("adjustPlus"), 32);
    settings.insert(QStringLiteral("sharp"), 0);
    settings.insert(QStringLiteral("contrast"), 120);
    settings.insert(QStringLiteral("gamma"), 120);
    settings.insert(QStringLiteral("speed"), 12);
}

QVector<_cameraInfo> FolderCamera::FindCameras()
{
    QVector<_cameraInfo> found;
    const QJsonArray cams = configuredCameras();
    for (int i = 0; i < cams.size(); ++i) {
        const QJsonObject c = cams.at(i).toObject();
        const QString serial = c.value(QStringLiteral("serial")).toString();
        if (serial.isEmpty())
            continue;
        _cameraInfo info;
        // The id is the position in the configuration, skipped entries included: if the second of
        // three cameras is unplugged, the others keep ids 0 and 2.
        info.id = i;
        info.pluginKey = QString::fromLatin1(kKey);
        info.setSerial(serial);
        if (QFileInfo::exists(lostFileFor(info.serial())))
            continue; // unplugged: not listed
        // These entries carry the configuration to the constructor, which applies the limits; the
        // values are passed on here as they were read.
        info.extra.insert(QStringLiteral("folder"), c.value(QStringLiteral("images")).toString());
        info.extra.insert(QStringLiteral("fps"), c.value(QStringLiteral("fps")).toInt(10));
        info.extra.insert(QStringLiteral("secondsPerImage"), c.value(QStringLiteral("secondsPerImage")).toDouble(0));
        if (c.value(QStringLiteral("trigger")).toBool(false))
            info.extra.insert(QStringLiteral("trigger"), true);
        if (c.value(QStringLiteral("face")).toBool(false))
            info.extra.insert(QStringLiteral("is_face_recongnize"), true);
        found.append(info);
    }
    return found;
}

CameraInterface* FolderCamera::CreateCamera(_cameraInfo info)
{
    if (info.pluginKey != PluginKey())
        return nullptr;
    // The new camera has no parent and the factory keeps no pointer to it, so the caller has to
    // delete it.
    return new FolderCamera(info);
}

int FolderCamera::CameraKind()
{
    return kKind;
}

bool FolderCamera::IsWorking()
{
    // Asking looks for the control file, so this call can itself be the one that reports the loss.
    if (mFactory || checkLost())
        return false;
    QMutexLocker lock(&mMutex);
    return mOpen;
}

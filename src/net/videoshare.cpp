/*
 * Copies grabs of the screen as I420 frames into System V shared memory, with one segment and one
 * semaphore per camera. A timer on the creating thread keeps the newest grab in a cache; the
 * copier thread converts it and writes it under the semaphore while the owner's link gate is open.
 * The cache mutex guards the exchange between the two threads, and the share map stays unchanged
 * once the copier runs. The copier calls into its owner, so idestory() has to end it before the
 * owner goes.
 */
#include "net/videoshare.h"

#include "net/peerhooks.h"
#include "net/viewwatch.h"
#include "platform/syspaths.h"

#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <opencv2/imgproc.hpp>

#include <cerrno>
#include <cstring>
#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/shm.h>
#include <time.h>

namespace {
constexpr int kIpcMode = 0600;
constexpr int kFrameIntervalMs = 80;
constexpr int kIdleStepMs = 50;
constexpr int kGrabIntervalMs = 80;
constexpr int kSemWaitMs = 200;
} // namespace

CNT_Semaphore::CNT_Semaphore(int key) : key(key)
{
}

// Without IPC_EXCL an existing set of that key is opened instead of failing. When SETVAL fails the
// id is still returned, but semid stays -1, so P_sem refuses.
int CNT_Semaphore::create_sem(int count)
{
    const int id = ::semget(key, count, IPC_CREAT | kIpcMode);
    if (id == -1) {
        qWarning() << "video share: semget failed:" << std::strerror(errno);
        return -1;
    }
    if (::semctl(id, 0, SETVAL, 1) == -1) {
        qWarning() << "video share: semctl SETVAL failed:" << std::strerror(errno);
        return id;
    }
    semid = id;
    return id;
}

bool CNT_Semaphore::get_sem()
{
    const int id = ::semget(key, 0, 0);
    if (id == -1)
        return false;
    semid = id;
    return true;
}

bool CNT_Semaphore::P_sem(int timeoutMs)
{
    if (semid == -1)
        return false;
    sembuf op{0, -1, SEM_UNDO};
    // 200 ms becomes 0 s and 200000000 ns. An interrupted wait or a set removed meanwhile also
    // ends in false, and V_sem must not follow then.
    timespec limit{timeoutMs / 1000, long(timeoutMs % 1000) * 1000000L};
    return ::semtimedop(semid, &op, 1, &limit) == 0;
}

void CNT_Semaphore::V_sem()
{
    if (semid == -1)
        return;
    // SEM_UNDO cancels the adjustment P_sem recorded; without it the system would raise the
    // semaphore a second time when the process ends.
    sembuf op{0, 1, SEM_UNDO};
    ::semop(semid, &op, 1);
}

ShmAttachment::~ShmAttachment()
{
    if (address)
        ::shmdt(address);
}

int VideoShare::keyOf(int prefix, int camera)
{
    // Camera 0 gives 1000 and 2000. ftok uses only the low 8 bits, 232 and 208 here, so the two
    // keys differ. It also needs an existing path, hence the mkpath.
    const int project = QStringLiteral("%1%2").arg(prefix).arg(camera).toInt();
    const QString tmp = SysPaths::map(QStringLiteral("/tmp"));
    QDir().mkpath(tmp);
    return int(::ftok(QFile::encodeName(tmp).constData(), project));
}

VideoShareInfo VideoShare::create(int camera, int width, int height)
{
    VideoShareInfo info;
    info.cameraid = camera;
    info.width = width;
    info.height = height;
    // One luma byte per pixel plus two quarter-size planes: 1920 x 1080 gives 3110400 bytes.
    info.size = width * height * 3 / 2;

    const int shmKey = keyOf(100, camera);
    const int shmid = shmKey == -1 ? -1 : ::shmget(shmKey, size_t(info.size), IPC_CREAT | kIpcMode);
    if (shmid == -1) {
        qWarning() << "video share: shmget failed:" << std::strerror(errno);
    } else {
        void* address = ::shmat(shmid, nullptr, 0);
        if (address == reinterpret_cast<void*>(-1)) {
            qWarning() << "video share: shmat failed:" << std::strerror(errno);
        } else {
            info.shmid = shmid;
            info.attachment.reset(new ShmAttachment(address));
        }
    }

    const int semKey = keyOf(200, camera);
    info.semaphore.reset(new CNT_Semaphore(semKey));
    if (semKey != -1)
        info.semid = info.semaphore->create_sem(1) == -1 ? -1 : info.semaphore->semid;
    return info;
}

// The segment's memory lasts until its last attachment is gone; the semaphore set goes at once,
// and waits on it end with an error.
void VideoShare::remove(const VideoShareInfo& share)
{
    if (share.shmid != -1 && ::shmctl(share.shmid, IPC_RMID, nullptr) == -1)
        qInfo() << "video share: removing segment" << share.shmid << "failed:" << std::strerror(errno);
    if (share.semid != -1 && ::semctl(share.semid, 0, IPC_RMID) == -1)
        qInfo() << "video share: removing semaphore" << share.semid << "failed:" << std::strerror(errno);
}

QByteArray VideoShare::toI420(const QImage& image, int width, int height)
{
    // The chroma planes halve both sides, so odd sizes are refused.
    if (image.isNull() || width < 2 || height < 2 || width % 2 || height % 2)
        return QByteArray();
    // Bring any grab to the share's size and to B, G, R, A bytes first.
    QImage bgra = image.size() == QSize(width, height)
                      ? image.convertToFormat(QImage::Format_ARGB32)
                      : image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                            .convertToFormat(QImage::Format_ARGB32);
    // The Mat only borrows bgra's pixels, so bgra must outlive the conversion; bytesPerLine
    // carries any row padding.
    const cv::Mat src(height, width, CV_8UC4, const_cast<uchar*>(bgra.constBits()), size_t(bgra.bytesPerLine()));
    cv::Mat i420;
    cv::cvtColor(src, i420, cv::COLOR_BGRA2YUV_I420);
    return QByteArray(reinterpret_cast<const char*>(i420.data), int(i420.total() * i420.elemSize()));
}

bool VideoShare::write(const VideoShareInfo& share, const QByteArray& frame)
{
    if (share.shmid == -1 || share.semid == -1 || !share.attachment || !share.semaphore)
        return false;
    // Keeps the memcpy within the frame, and turns away the empty array of a failed conversion.
    if (frame.size() != share.size)
        return false;
    if (!share.semaphore->P_sem(kSemWaitMs))
        return false;
    std::memcpy(share.attachment->address, frame.constData(), size_t(share.size));
    share.semaphore->V_sem();
    return true;
}

VideoThread::VideoThread(QMap<int, VideoShareInfo> shares, ViewWatch2XELTO* owner)
    : owner_(owner), grabTimer_(new QTimer(this)), shares_(std::move(shares))
{
    connect(grabTimer_, &QTimer::timeout, this, &VideoThread::updateData_main2cache);
    grabTimer_->start(kGrabIntervalMs);
    // Started last, because run() reads the members set above.
    start(QThread::InheritPriority);
}

VideoThread::~VideoThread()
{
    idestory();
}

void VideoThread::idestory()
{
    grabTimer_->stop();
    // run() checks this between passes, so wait() can last one pass, including a semaphore wait of
    // up to 200 ms.
    running_.store(false);
    wait();
}

void VideoThread::updateData_main2cache()
{
    if (!gpPeerHooks || !shares_.contains(0))
        return;
    // Grabbed before the lock is taken, so a slow grab does not hold up the copier.
    const QImage grab = gpPeerHooks->grabScreen();
    if (grab.isNull())
        return;
    QMutexLocker lock(&cacheMutex_);
    imageCache_.insert(0, grab);
}

void VideoThread::run()
{
    while (running_.load()) {
        QElapsedTimer pass;
        pass.start();
        if (owner_->isAllowSnd_2_VW() < 1) {
            QThread::msleep(kIdleStepMs);
            continue;
        }
        QList<int> cameras;
        {
            QMutexLocker lock(&cacheMutex_);
            cameras = imageCache_.keys();
        }
        for (int camera : cameras) {
            QImage image;
            {
                QMutexLocker lock(&cacheMutex_);
                image = imageCache_.value(camera);
            }
            UpdateMemory(camera, image);
        }
        // Conversion and writing count towards the interval: a pass of 30 ms sleeps 50 ms.
        const qint64 spent = pass.elapsed();
        if (spent < kFrameIntervalMs && running_.load())
            QThread::msleep(ulong(kFrameIntervalMs - spent));
    }
}

void VideoThread::UpdateMemory(int camera, const QImage& image)
{
    const auto it = shares_.constFind(camera);
    if (it == shares_.constEnd() || image.isNull())
        return;
    // The result is dropped: a frame lost to a timeout is made up by the next pass.
    VideoShare::write(it.value(), VideoShare::toI420(image, it->width, it->height));
}

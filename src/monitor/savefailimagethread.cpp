#include "monitor/savefailimagethread.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>
#include <cstring>

#include "core/failimages.h"
#include "core/main.h"
#include "monitor/copy2movedisk.h"
#include "monitor/writeorder.h"
#include "net/network.h"
#include "platform/clock.h"
#include "vision/imagefiles.h"

SaveFialImageThread* gpSaveFialImageThread = nullptr;

SaveFialImageThread::SaveFialImageThread(QVector<QSize> cameraSizes, const QString& root)
    : mSizes(std::move(cameraSizes)), mRoot(QDir::cleanPath(QDir::current().absoluteFilePath(root)))
{
    // Both are QObjects: they must come to life on the GUI thread, not on
    // the worker that calls them.
    Copy2MoveDisk::getInstance();
    ZORB_NETMN::getInstance();
    publish = [](const SavedFailImage& saved) {
        Copy2MoveDisk::getInstance()->add_map_actqueue(saved.folder, saved.name, saved.image.copy());
        ZORB_NETMN::getInstance()->add_PeriodRecord_Picture(saved.camera, saved.detection, saved.result, saved.path);
    };
}

SaveFialImageThread::~SaveFialImageThread()
{
    stop();
}

void SaveFialImageThread::start()
{
    mStopping = false;
    mWorker.start(QStringLiteral("SaveFailImage"), 100, [this] {
        runPass();
        return true;
    });
}

void SaveFialImageThread::stop()
{
    {
        QMutexLocker lock(&mPauseMutex);
        mStopping = true;
        mPauseWake.wakeAll();
    }
    mWorker.stop();
}

bool SaveFialImageThread::isRunning() const
{
    return mWorker.isRunning();
}

void SaveFialImageThread::pause(int ms)
{
    QMutexLocker lock(&mPauseMutex);
    if (!mStopping)
        mPauseWake.wait(&mPauseMutex, ulong(qMax(0, Clock::interval(ms))));
}

int SaveFialImageThread::writtenNG(int camera, int detection) const
{
    if (camera < 0 || camera > 7 || detection < 0 || detection > 7)
        return 0;
    return mWrittenNG[camera][detection];
}

void SaveFialImageThread::mayBeWritten(int camera, int detection)
{
    if (camera >= 0 && camera <= 7 && detection >= 0 && detection <= 7)
        mMayBeWritten |= quint64(1) << (camera * 8 + detection);
}

QString SaveFialImageThread::folderPath(const QString& root, int camera, int detection, bool ng)
{
    return QDir::cleanPath(QStringLiteral("%1//camera%2//detect%3//%4")
                               .arg(root)
                               .arg(camera + 1)
                               .arg(detection + 1)
                               .arg(ng ? QStringLiteral("NG") : QStringLiteral("OK")));
}

QString SaveFialImageThread::baseName(const QDateTime& time, int failIndex)
{
    const QString stamp = time.toString(QStringLiteral("yyyy-MM-dd_hh.mm.ss"));
    return failIndex > 0 ? QStringLiteral("%1_%2").arg(failIndex).arg(stamp) : stamp;
}

QString SaveFialImageThread::freeName(const QString& folder, const QString& base)
{
    QString name = base;
    for (int n = 2; QFileInfo::exists(QStringLiteral("%1/%2.jpg").arg(folder, name)); ++n)
        name = QStringLiteral("%1_%2").arg(base).arg(n);
    return name;
}

void SaveFialImageThread::prune(const QString& folder, int limit)
{
    if (limit < 1)
        return;
    QDir dir(folder);
    const QFileInfoList entries =
        WriteOrder::oldestFirst(folder, {QStringLiteral("*.jpg")}, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    const int drop = qMax(0, entries.size() - (limit - 1));
    for (int i = 0; i < drop; ++i)
        dir.remove(entries.at(i).absoluteFilePath());
    WriteOrder::compact(folder, entries.mid(drop));
}

bool SaveFialImageThread::writeOne(int camera, int detection, bool toNgFolder, int limit, int failIndex,
                                   const QDateTime& time, bool result, const QImage& image, bool written)
{
    const QString folder = folderPath(mRoot, camera, detection, toNgFolder);
    const QString base = baseName(time, failIndex);
    if (written) {
        QString name = base;
        for (int n = 2; QFileInfo::exists(QStringLiteral("%1/%2.jpg").arg(folder, name)); ++n) {
            if (ImageFiles::holds(QStringLiteral("%1/%2.jpg").arg(folder, name), image, "JPG"))
                return true;
            name = QStringLiteral("%1_%2").arg(base).arg(n);
        }
    }
    prune(folder, limit);
    const QString name = freeName(folder, base);
    const QString path = QStringLiteral("%1/%2.jpg").arg(folder, name);
    // Written beside and swapped in: a file under its final name is whole.
    QString why;
    if (!ImageFiles::saveWhole(image, path, &why, "JPG")) {
        qWarning("failure image of camera %d, detection %d not written: %s (%s)", camera + 1, detection + 1,
                 qPrintable(path), qPrintable(why));
        return false;
    }
    WriteOrder::noteWritten(folder, name + QStringLiteral(".jpg"));
    if (publish)
        publish(SavedFailImage{camera, detection, result, folder, name, path, image});
    return true;
}

void SaveFialImageThread::runPass()
{
    const int cameras = qMin(qMin(numCamera, mSizes.size()), 8);
    const int detections = qBound(0, gDNum, 8);
    for (int c = 0; c < cameras && !mStopping; ++c) {
        const QSize size = mSizes.at(c);
        QImage image(size, QImage::Format_RGB32);
        const size_t bytes = size_t(qMax(0, size.width())) * size_t(qMax(0, size.height())) * 4;
        for (int d = 0; d < detections && !mStopping; ++d) {
            bool ngPending = false;
            bool okPending = false;
            int failIndex = 0;
            qint64 failTime = 0;
            {
                QMutexLocker lock(pMutexSaveFail);
                ngPending = gisSaveFail[c][d][0];
                okPending = gisSaveFail[c][d][1];
                failIndex = gFailIndex[c][d];
                failTime = gFailTime[c][d];
            }
            const quint64 bit = quint64(1) << (c * 8 + d);
            const bool written = ngPending && (mMayBeWritten.fetch_and(~bit) & bit);
            for (int k = 0; k < 2; ++k) {
                bool taken = false;
                {
                    QMutexLocker lock(pMutexSaveFail);
                    if (!gisSaveFail[c][d][k])
                        continue;
                    gisSaveFail[c][d][k] = false;
                    if (const unsigned char* source = gpFailImage[c][d][k]) {
                        if (bytes > 0 && size_t(image.sizeInBytes()) >= bytes) {
                            std::memcpy(image.bits(), source, bytes);
                            taken = true;
                        }
                    }
                }
                if (!taken) {
                    qWarning("failure image of camera %d, detection %d asked for without a buffer", c + 1, d + 1);
                    continue;
                }
                // The OK image of a cycle that also failed goes beside its NG image.
                const bool toNgFolder = k == 0 || ngPending;
                const int limit = toNgFolder ? gPicNumNG : gPicNumOK;
                if (limit < 1)
                    continue; // nothing of this kind is kept
                const QDateTime time =
                    k == 0 && failTime > 0 ? QDateTime::fromMSecsSinceEpoch(failTime) : Clock::currentDateTime();
                if (writeOne(c, d, toNgFolder, limit, failIndex, time, k == 1 && okPending, image, k == 0 && written) &&
                    k == 0)
                    ++mWrittenNG[c][d];
                pause(k == 0 && ngPending && okPending ? 1000 : 200);
            }
            if (ngPending) {
                QMutexLocker lock(pMutexSaveFail);
                gFailIndex[c][d] = 0;
                gFailTime[c][d] = 0;
            }
        }
    }
}

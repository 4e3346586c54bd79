/*
 * Pictures enter through add, which checks them, drops the oldest where room is short and returns
 * a serial number. On the worker, runPass takes the front one and hands it to save, which picks
 * the folder kind, the limit and the time; writeOne then prunes the folder, finds a free name,
 * writes the file and publishes it. The result goes through settle to takeOutcome. mQueueMutex
 * guards the queue, its byte count and the tracked outcomes, and is not held while a file is
 * written. mPauseMutex lets stop cut a pause short.
 */
#include "monitor/savefailimagethread.h"

#include <QDir>
#include <QFileInfo>
#include <QMutexLocker>

#include "core/main.h"
#include "monitor/copy2movedisk.h"
#include "monitor/writeorder.h"
#include "net/network.h"
#include "platform/clock.h"
#include "vision/imagefiles.h"

SaveFialImageThread* gpSaveFialImageThread = nullptr;

namespace {

QString ngTimeText(qint64 ms)
{
    return ms > 0 ? QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                  : QStringLiteral("unknown");
}

void tellLoss(const FailImageRecord& r, const QString& why)
{
    qWarning("%s image of camera %d, detection %d (NG at %s) lost: %s", r.ng ? "NG" : "OK", r.camera + 1,
             r.detection + 1, qPrintable(ngTimeText(r.ngTimeMs)), qPrintable(why));
}

} // namespace

SaveFialImageThread::SaveFialImageThread(QVector<QSize> cameraSizes, const QString& root)
    : mSizes(std::move(cameraSizes)), mRoot(QDir::cleanPath(QDir::current().absoluteFilePath(root)))
{
    // Bytes of one picture from each camera in use; the cast to qint64 comes before the product so
    // that it cannot overflow int. Eight cameras of 2448 x 2048 give 160432128, and four times
    // that, 641728512, is more than kQueueBytes (268435456) and becomes the limit.
    qint64 frames = 0;
    for (int c = 0; c < qMin(qMin(numCamera, mSizes.size()), 8); ++c)
        frames += qint64(qMax(0, mSizes.at(c).width())) * qMax(0, mSizes.at(c).height()) * 4;
    mMaxQueuedBytes = qMax(kQueueBytes, 4 * frames);
    // Both are QObjects: they must come to life on the GUI thread, not on
    // the worker that calls them.
    Copy2MoveDisk::getInstance();
    ZORB_NETMN::getInstance();
    // The copy queue gets pixels of its own through copy(); a plain QImage copy would share them
    // with the record.
    publish = [](const SavedFailImage& saved) {
        Copy2MoveDisk::getInstance()->add_map_actqueue(saved.folder, saved.name, saved.image.copy());
        ZORB_NETMN::getInstance()->add_PeriodRecord_Picture(saved.camera, saved.detection, saved.result, saved.path);
    };
}

SaveFialImageThread::~SaveFialImageThread()
{
    // The worker must have ended before the queue is read, since the loop below takes no lock.
    stop();
    for (const Queued& q : mQueue)
        tellLoss(q.record, QStringLiteral("the program ends before it was saved"));
}

void SaveFialImageThread::start()
{
    // Cleared before the worker starts: left set by an earlier stop(), it would end each pass at
    // once and nothing would be written.
    mStopping = false;
    mWorker.start(QStringLiteral("SaveFailImage"), 100, [this] {
        runPass();
        return true;
    });
}

void SaveFialImageThread::stop()
{
    {
        // The flag is set under the mutex that pause() holds from its check to its wait, so the
        // wake-up cannot fall between the two and be missed.
        QMutexLocker lock(&mPauseMutex);
        mStopping = true;
        mPauseWake.wakeAll();
    }
    // Called with mPauseMutex released: a worker leaving its wait has to take that mutex again, so
    // waiting for it with the mutex held would deadlock.
    mWorker.stop();
}

bool SaveFialImageThread::isRunning() const
{
    return mWorker.isRunning();
}

void SaveFialImageThread::pause(int ms)
{
    QMutexLocker lock(&mPauseMutex);
    // A negative interval is raised to 0, because its conversion to ulong would give a huge wait.
    if (!mStopping)
        mPauseWake.wait(&mPauseMutex, ulong(qMax(0, Clock::interval(ms))));
}

int SaveFialImageThread::writtenNG(int camera, int detection) const
{
    if (camera < 0 || camera > 7 || detection < 0 || detection > 7)
        return 0;
    return mWrittenNG[camera][detection];
}

quint64 SaveFialImageThread::add(FailImageRecord record, bool track)
{
    const int c = record.camera;
    const int d = record.detection;
    const int cameras = qMin(qMin(numCamera, mSizes.size()), 8);
    const char* refused = nullptr;
    // Both bounds stop at 8 because save() uses the two numbers as indexes into the 8 x 8
    // mWrittenNG without checking them again.
    if (c < 0 || c >= cameras || d < 0 || d >= qBound(0, gDNum, 8))
        refused = "its camera or detection is not in use";
    else if (record.image.isNull())
        refused = "there is no picture";
    else if (record.image.size() != mSizes.at(c))
        refused = "the picture is not of its camera's size";
    if (refused) {
        qWarning("%s image of camera %d, detection %d (NG at %s) not saved: %s", record.ng ? "NG" : "OK", c + 1, d + 1,
                 qPrintable(ngTimeText(record.ngTimeMs)), refused);
        return 0;
    }
    // Brought to 4 bytes a pixel, the size the default limit is reckoned in, and before the lock
    // is taken, so that the conversion does not hold up the worker.
    if (record.image.format() != QImage::Format_RGB32)
        record.image = record.image.convertToFormat(QImage::Format_RGB32);
    const qint64 bytes = record.image.sizeInBytes();
    QMutexLocker lock(&mQueueMutex);
    // With a limit of 100 bytes, 40 and 40 waiting and 30 to come, 110 is too much, so the oldest
    // goes and 70 are held in the end. The test for an empty queue ends the loop for a picture
    // that is larger than the limit by itself.
    while (!mQueue.empty() && mQueuedBytes + bytes > mMaxQueuedBytes) {
        const Queued& oldest = mQueue.front();
        const FailImageRecord& r = oldest.record;
        // `oldest` and `r` refer into the queue, so the log, the outcome and the byte count come
        // before pop_front().
        tellLoss(r, QStringLiteral("%1 pictures wait to be saved already").arg(mQueue.size()));
        settle(oldest.serial, Outcome::Lost);
        mQueuedBytes -= r.image.sizeInBytes();
        mQueue.pop_front();
    }
    const quint64 serial = mNextSerial++;
    mQueuedBytes += bytes;
    mQueue.push_back(Queued{std::move(record), serial});
    // Entered under the same lock as the queuing, so the worker cannot settle the serial before
    // its entry exists.
    if (track)
        mTracked.insert(serial, Outcome::Waiting);
    return serial;
}

SaveFialImageThread::Outcome SaveFialImageThread::takeOutcome(quint64 serial)
{
    QMutexLocker lock(&mQueueMutex);
    const auto it = mTracked.find(serial);
    if (it == mTracked.end())
        return Outcome::Lost;
    const Outcome outcome = it.value();
    if (outcome != Outcome::Waiting)
        mTracked.erase(it);
    return outcome;
}

QVector<FailImageRecord> SaveFialImageThread::queued() const
{
    QMutexLocker lock(&mQueueMutex);
    QVector<FailImageRecord> records;
    for (const Queued& q : mQueue)
        records << q.record;
    return records;
}

qint64 SaveFialImageThread::queueBytes() const
{
    QMutexLocker lock(&mQueueMutex);
    return mMaxQueuedBytes;
}

void SaveFialImageThread::setQueueBytes(qint64 bytes)
{
    QMutexLocker lock(&mQueueMutex);
    mMaxQueuedBytes = qMax<qint64>(0, bytes);
}

void SaveFialImageThread::settle(quint64 serial, Outcome outcome)
{
    const auto it = mTracked.find(serial);
    if (it != mTracked.end())
        it.value() = outcome;
}

QString SaveFialImageThread::folderPath(const QString& root, int camera, int detection, bool ng)
{
    // cleanPath folds the double slashes: root /data, camera 0, detection 1 and NG give
    // /data/camera1/detect2/NG.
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
    // One place is left for the coming file: with limit 5 and 7 entries, 3 go and 4 stay; with 3
    // entries the difference is -1 and nothing goes.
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
    // Looks for the picture under base, base_2 and so on, the names freeName gives out, up to the
    // first free one. This comes before prune, which could delete the very file sought. A match
    // counts as success without another publish or a new place in the write order.
    if (written) {
        QString name = base;
        for (int n = 2; QFileInfo::exists(QStringLiteral("%1/%2.jpg").arg(folder, name)); ++n) {
            if (ImageFiles::holds(QStringLiteral("%1/%2.jpg").arg(folder, name), image, "JPG"))
                return true;
            name = QStringLiteral("%1_%2").arg(base).arg(n);
        }
    }
    // Pruned before the name is chosen, so that a name it frees can be used again.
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

SaveFialImageThread::Outcome SaveFialImageThread::save(const FailImageRecord& r)
{
    // The OK image that goes with its NG image lies beside it, under its name.
    const bool toNgFolder = r.ng || r.besideNg;
    const int limit = toNgFolder ? gPicNumNG : gPicNumOK;
    if (limit < 1)
        return Outcome::Saved; // nothing of this kind is kept
    // An NG picture and the OK picture beside it both take the NG time, so with equal failIndex
    // they share a base name and the one written second gets a number behind it. Without a known
    // time the current one serves.
    const bool named = toNgFolder && r.ngTimeMs > 0;
    const QDateTime time = named ? QDateTime::fromMSecsSinceEpoch(r.ngTimeMs) : Clock::currentDateTime();
    if (!writeOne(r.camera, r.detection, toNgFolder, limit, r.failIndex, time, !r.ng, r.image, r.mayBeWritten))
        return Outcome::Lost;
    if (r.ng)
        ++mWrittenNG[r.camera][r.detection];
    return Outcome::Saved;
}

void SaveFialImageThread::runPass()
{
    while (!mStopping) {
        Queued next;
        bool okFollows = false;
        {
            QMutexLocker lock(&mQueueMutex);
            if (mQueue.empty())
                return;
            next = std::move(mQueue.front());
            mQueue.pop_front();
            // The picture leaves the count as soon as it is taken, so while it is being written it
            // is held on top of the queue limit.
            mQueuedBytes -= next.record.image.sizeInBytes();
            const FailImageRecord& r = next.record;
            // Judged when the NG picture is taken: an OK picture queued during the write is not
            // seen, and the pause is then 200 ms.
            okFollows = r.ng && !mQueue.empty() && mQueue.front().record.besideNg &&
                        mQueue.front().record.camera == r.camera && mQueue.front().record.detection == r.detection;
        }
        // A picture once taken is written and settled even if stop() comes meanwhile; the flag is
        // looked at again only before the next one.
        const Outcome outcome = save(next.record);
        {
            QMutexLocker lock(&mQueueMutex);
            settle(next.serial, outcome);
        }
        pause(okFollows ? 1000 : 200);
    }
}

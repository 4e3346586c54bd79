#include "monitor/copy2movedisk.h"

#include <QDate>
#include <QDebug>
#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "core/savefile.h"
#include "monitor/savefailimagethread.h"
#include "platform/clock.h"
#include "platform/mountpoint.h"
#include "platform/syspaths.h"

Copy2MoveDisk* Copy2MoveDisk::_instance = nullptr;

namespace {

// A folder name that is a day folder of the queue: a real date "yyyyMMdd".
bool isDayFolder(const QString& name)
{
    static const QRegularExpression eightDigits(QStringLiteral("^\\d{8}$"));
    return eightDigits.match(name).hasMatch() && QDate::fromString(name, QStringLiteral("yyyyMMdd")).isValid();
}

// The day folders below `base`, oldest first.
QStringList dayFolders(const QString& base)
{
    QStringList days;
    for (const QString& name : QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        if (isDayFolder(name))
            days << name;
    return days;
}

// Errors of making a folder that may pass: the disk is full, read-only or
// failing for now. Anything else (a file in the way, a name the file
// system refuses, no right to write there) stays.
bool mayPass(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EROFS:
    case EIO:
    case EINTR:
    case EAGAIN:
    case ENOMEM:
    case EBUSY:
        return true;
    default:
        return false;
    }
}

// Makes `folder` and its missing parents below `existing`, which exists;
// 0, or the errno of the first folder that could not be made.
int makeFolders(const QString& existing, const QString& folder)
{
    QString path = QDir::cleanPath(existing);
    if (!folder.startsWith(path + QLatin1Char('/')))
        return EINVAL;
    const QStringList parts = folder.mid(path.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& part : parts) {
        path += QLatin1Char('/') + part;
        const QByteArray local = QFile::encodeName(path);
        if (::mkdir(local.constData(), 0777) == 0)
            continue;
        const int error = errno;
        struct stat st = {};
        if (error == EEXIST && ::stat(local.constData(), &st) == 0 && S_ISDIR(st.st_mode))
            continue;
        return error == EEXIST ? ENOTDIR : error;
    }
    return 0;
}

// The date of the current day, as day folders are named.
QString currentDay()
{
    return Clock::currentDateTime().date().toString(QStringLiteral("yyyyMMdd"));
}

} // namespace

Copy2MoveDisk* Copy2MoveDisk::getInstance()
{
    if (!_instance)
        _instance = new Copy2MoveDisk();
    return _instance;
}

Copy2MoveDisk::~Copy2MoveDisk()
{
    stop();
    if (_instance == this)
        _instance = nullptr;
}

void Copy2MoveDisk::start()
{
    stopped = false;
    // Each round pauses first, then writes one image.
    worker.start(QStringLiteral("UsbCopy"), 50, [this, first = true]() mutable {
        if (!first)
            writeNext();
        first = false;
        return true;
    });
}

void Copy2MoveDisk::stop()
{
    stopped = true;
    worker.stop();
    qDebug() << "USB copy worker ended";
}

bool Copy2MoveDisk::isRunning() const
{
    return worker.isRunning();
}

QString Copy2MoveDisk::mountPath() const
{
    QMutexLocker lock(&mutex);
    return prepath;
}

QString Copy2MoveDisk::diskId() const
{
    QMutexLocker lock(&mutex);
    return deviceId;
}

QStringList Copy2MoveDisk::queuedPaths() const
{
    QMutexLocker lock(&mutex);
    return queue.keys();
}

void Copy2MoveDisk::add_map_actqueue(QString folder, QString name, QImage image)
{
    if (stopped)
        return;
    QString mount;
    QString id;
    {
        QMutexLocker lock(&mutex);
        mount = prepath;
        id = deviceId;
    }
    if (mount.isEmpty())
        return;
    const int at = folder.indexOf(QLatin1String("alarmimage"));
    if (at < 0) {
        qWarning().noquote() << "image folder outside alarmimage, not copied:" << folder;
        return;
    }
    const QString sub = folder.mid(at + 11);
    const QString local = SysPaths::map(mount);
    const QString target = QDir::cleanPath(local + QStringLiteral("/monitor_") + id + QLatin1Char('/') + currentDay() +
                                           QLatin1Char('/') + sub);
    // A pulled stick's mount point is a folder of the system disk until the
    // watcher's next table.
    if (!isMountPoint(local)) {
        qInfo().noquote() << "USB disk not mounted on" << mount << ", image not copied:" << name;
        return;
    }
    const QString path = target + QLatin1Char('/') + name + QStringLiteral(".jpg");
    QMutexLocker lock(&mutex);
    if (queue.size() < kMaxQueued)
        queue.insert(path, Queued{image, 0});
}

bool Copy2MoveDisk::dayNoLongerKept(const QString& base, const QString& day) const
{
    if (day == currentDay() || QFileInfo::exists(base + day))
        return false;
    const QStringList days = dayFolders(base);
    return days.size() + 1 > daysToKeep && !days.isEmpty() && day < days.first();
}

void Copy2MoveDisk::pruneDayFolders(const QString& base, const QString& writing, int coming)
{
    // Only day folders count and go; whatever else a user keeps below the
    // monitor folder stays.
    const QStringList days = dayFolders(base);
    if (days.size() + coming <= daysToKeep || days.first() == currentDay() || days.first() == writing)
        return;
    // Room for a day still to come goes only from an older one (a clock set
    // back makes the current day older than those on the disk).
    if (coming > 0 && days.first() > writing)
        return;
    QDir old(base + days.first());
    qInfo().noquote() << "removing day folder" << old.path();
    if (!old.removeRecursively())
        qWarning().noquote() << "could not remove all of" << old.path();
}

void Copy2MoveDisk::writeNext()
{
    QString path;
    QString mount;
    QString base;
    QImage image;
    {
        QMutexLocker lock(&mutex);
        if (prepath.isEmpty()) {
            queue.clear();
            return;
        }
        if (queue.isEmpty() || Clock::monotonicMs() < retryAtMs)
            return;
        mount = SysPaths::map(prepath);
        base = QDir::cleanPath(mount + QStringLiteral("/monitor_") + deviceId) + QLatin1Char('/');
        // Of the images that failed least often, the first in path order.
        auto next = queue.begin();
        for (auto it = queue.begin(); it != queue.end(); ++it)
            if (it.value().failures < next.value().failures)
                next = it;
        // Queued for a disk that is no longer the target: its mount point
        // may be empty or another disk's now.
        if (!next.key().startsWith(base) || next.value().image.isNull()) {
            queue.erase(next);
            return;
        }
        path = next.key();
        image = next.value().image;
    }
    // Pulled, and the watcher's table has not come yet: the image waits.
    if (!isMountPoint(mount)) {
        qDebug().noquote() << "USB disk not mounted on" << mount << ", waiting to write" << path;
        return;
    }
    QString why;
    const Outcome outcome = writeQueued(base, path, image, mount, &why);
    bool tell = false;
    {
        QMutexLocker lock(&mutex);
        auto it = queue.find(path);
        // A newer image queued for the same path meanwhile stays.
        const bool same = it != queue.end() && it.value().image.cacheKey() == image.cacheKey();
        if (outcome == Outcome::Failed) {
            if (same)
                ++it.value().failures;
            retryAtMs = Clock::monotonicMs() + kRetryMs;
            tell = !failureTold;
            failureTold = true;
        } else {
            if (same)
                queue.erase(it);
            if (outcome == Outcome::Written) {
                failureTold = false;
                retryAtMs = 0;
            }
        }
    }
    if (outcome == Outcome::Unwritable)
        qWarning().noquote() << "USB copy:" << path << "dropped:" << why;
    // The disk may be full of the days before: the current day is opened
    // as its first image would, which prunes the oldest day, so that the
    // day's images are written even while the queue is full of the day
    // before's, which then can no longer be.
    if (outcome == Outcome::Failed && isMountPoint(mount))
        openDay(base, mount);
    if (tell) {
        qWarning().noquote()
            << QStringLiteral("could not write %1 to the USB disk (%2); kept for a later copy").arg(path, why);
        emit copyFailed();
    }
}

Copy2MoveDisk::Outcome Copy2MoveDisk::writeQueued(const QString& base, const QString& path, const QImage& image,
                                                  const QString& mount, QString* why)
{
    const QString folder = QFileInfo(path).path();
    if (!QFileInfo(folder).isDir()) {
        const QString day = path.mid(base.size()).section(QLatin1Char('/'), 0, 0);
        if (dayNoLongerKept(base, day)) {
            *why = QStringLiteral("its day folder is no longer kept (%1 days kept)").arg(int(daysToKeep));
            return Outcome::Unwritable;
        }
        const int error = makeFolders(mount, folder);
        if (error != 0) {
            *why = QStringLiteral("cannot make %1: %2").arg(folder, QString::fromLocal8Bit(std::strerror(error)));
            return mayPass(error) ? Outcome::Failed : Outcome::Unwritable;
        }
        pruneDayFolders(base, day);
    }
    // A copy of the same name on the disk is an earlier image (the clock set
    // back brings a day's names back once the panel has pruned its own
    // files): it stays, and this one takes a free name beside it.
    const QFileInfo target(path);
    const QString free = target.path() + QLatin1Char('/') +
                         SaveFialImageThread::freeName(target.path(), target.completeBaseName()) +
                         QStringLiteral(".jpg");
    if (!writeImage(free, image, mount)) {
        *why = QStringLiteral("the disk did not take it");
        return Outcome::Failed;
    }
    return Outcome::Written;
}

void Copy2MoveDisk::openDay(const QString& base, const QString& mount)
{
    const QString day = currentDay();
    if (QFileInfo(base + day).isDir())
        return;
    int error = makeFolders(mount, base + day);
    if (error == ENOSPC || error == EDQUOT) {
        // A full FAT stick needs a cluster for the folder: room first.
        pruneDayFolders(base, day, 1);
        error = makeFolders(mount, base + day);
    }
    if (error == 0)
        pruneDayFolders(base, day);
    else
        qDebug().noquote() << "cannot make" << base + day << ":" << std::strerror(error);
}

bool Copy2MoveDisk::writeImage(const QString& path, const QImage& image, const QString& mount)
{
    // Written beside and renamed when whole: a full or read-only stick
    // keeps no cut file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "JPG") || !commitWhole(file))
        return false;
    // Unmounted while it was written: it may have landed on the system disk.
    if (!isMountPoint(mount)) {
        QFile::remove(path);
        return false;
    }
    return true;
}

void Copy2MoveDisk::diskInfoChange(QVector<UPanInfo> infos)
{
    // Only a mounted disk can be a target.
    infos.erase(std::remove_if(infos.begin(), infos.end(), [](const UPanInfo& d) { return d.mountPoint.isEmpty(); }),
                infos.end());
    bool before = false;
    bool after = false;
    QString mount;
    QString id;
    {
        QMutexLocker lock(&mutex);
        before = !deviceId.isEmpty();
        const QString previousId = deviceId;
        auto current = std::find_if(infos.cbegin(), infos.cend(),
                                    [this](const UPanInfo& d) { return !deviceId.isEmpty() && d.uuid == deviceId; });
        if (infos.isEmpty()) {
            prepath.clear();
            deviceId.clear();
        } else if (current != infos.cend()) {
            prepath = current->mountPoint;
        } else {
            prepath = infos.first().mountPoint;
            deviceId = infos.first().uuid;
        }
        after = !deviceId.isEmpty();
        if (deviceId != previousId) {
            failureTold = false;
            retryAtMs = 0;
        }
        mount = prepath;
        id = deviceId;
    }
    if (before != after && !stopped)
        emit diskStateChange(after);
    qDebug().noquote() << "prepath" << mount << "device_id" << id;
}

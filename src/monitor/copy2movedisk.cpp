#include "monitor/copy2movedisk.h"

#include <QDate>
#include <QDebug>
#include <QDir>
#include <QRegularExpression>
#include <QSaveFile>
#include <algorithm>

#include "core/savefile.h"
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
    const QString day = Clock::currentDateTime().date().toString(QStringLiteral("yyyyMMdd"));
    const QString local = SysPaths::map(mount);
    const QString base = local + QStringLiteral("/monitor_") + id + QLatin1Char('/');
    const QString target = QDir::cleanPath(base + day + QLatin1Char('/') + sub);
    // A pulled stick's mount point is a folder of the system disk until the
    // watcher's next table: no folder is made there.
    if (!isMountPoint(local)) {
        qInfo().noquote() << "USB disk not mounted on" << mount << ", image not copied:" << name;
        return;
    }
    if (!QDir(target).exists()) {
        QDir().mkpath(target);
        pruneDayFolders(base, day);
    }
    const QString path = target + QLatin1Char('/') + name + QStringLiteral(".jpg");
    QMutexLocker lock(&mutex);
    if (queue.size() < kMaxQueued)
        queue.insert(path, image);
}

void Copy2MoveDisk::pruneDayFolders(const QString& base, const QString& today)
{
    // Only day folders count and go; whatever else a user keeps below the
    // monitor folder stays. The folder written today is never the one.
    QStringList days;
    for (const QString& name : QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        if (isDayFolder(name))
            days << name;
    if (days.size() <= daysToKeep || days.first() == today)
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
    QImage image;
    {
        QMutexLocker lock(&mutex);
        if (prepath.isEmpty()) {
            queue.clear();
            return;
        }
        if (queue.isEmpty() || Clock::nowMs() < retryAtMs)
            return;
        auto first = queue.begin();
        mount = SysPaths::map(prepath);
        // Queued for a disk that is no longer the target: its mount point
        // may be empty or another disk's now.
        if (!first.key().startsWith(QDir::cleanPath(mount + QStringLiteral("/monitor_") + deviceId) +
                                    QLatin1Char('/')) ||
            first.value().isNull()) {
            queue.erase(first);
            return;
        }
        path = first.key();
        image = first.value();
    }
    // Pulled, and the watcher's table has not come yet: the image waits.
    if (!isMountPoint(mount)) {
        qDebug().noquote() << "USB disk not mounted on" << mount << ", waiting to write" << path;
        return;
    }
    const bool written = writeImage(path, image, mount);
    bool tell = false;
    {
        QMutexLocker lock(&mutex);
        if (written) {
            auto it = queue.find(path);
            if (it != queue.end() && it.value().cacheKey() == image.cacheKey())
                queue.erase(it);
            failureTold = false;
            retryAtMs = 0;
        } else {
            retryAtMs = Clock::nowMs() + kRetryMs;
            tell = !failureTold;
            failureTold = true;
        }
    }
    if (tell) {
        qWarning().noquote() << "could not write" << path << "to the USB disk; kept for a later copy";
        emit copyFailed();
    }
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

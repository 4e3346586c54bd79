#include "monitor/copy2movedisk.h"

#include <QDate>
#include <QDebug>
#include <QDir>
#include <QRegularExpression>
#include <algorithm>

#include "platform/clock.h"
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
    const QString base = SysPaths::map(mount) + QStringLiteral("/monitor_") + id + QLatin1Char('/');
    const QString target = QDir::cleanPath(base + day + QLatin1Char('/') + sub);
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
    QImage image;
    {
        QMutexLocker lock(&mutex);
        if (prepath.isEmpty()) {
            queue.clear();
            return;
        }
        if (queue.isEmpty())
            return;
        auto first = queue.begin();
        path = first.key();
        image = first.value();
        queue.erase(first);
    }
    if (!image.isNull() && !image.save(path))
        qDebug().noquote() << "could not write" << path;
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
        mount = prepath;
        id = deviceId;
    }
    if (before != after && !stopped)
        emit diskStateChange(after);
    qDebug().noquote() << "prepath" << mount << "device_id" << id;
}

#include "monitor/diskmanager.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <algorithm>

#include "monitor/mounttable.h"
#include "platform/clock.h"
#include "platform/commandrunner.h"
#include "platform/syspaths.h"

DiskManager* DiskManager::_instance = nullptr;

namespace {

const char* const kUdevDir = "/run/udev/data/";
const int kMountWaitMs = 2000;
const int kMountSettleMs = 300;
const int kClearMountWaitMs = 200;
// The SCSI-disk major number (USB sticks and SATA disks): 16 minor numbers
// per disk, the whole disk's and those of its first 15 partitions.
const int kSdMajor = 8;
const int kSdMinorsPerDisk = 16;
// MMC (eMMC, SD cards): a root there is on no SCSI disk. (A device mapper,
// RAID or loop root may lie on one, and tells nothing.)
const int kMmcMajor = 179;
// The extended major: NVMe partitions, and those of any disk past the
// minors of its own major (a SCSI disk's 16th partition on): a root there
// is on no SCSI disk only when it is named as an NVMe or MMC node.
const int kExtendedMajor = 259;

QString afterLast(const QString& line, QChar sep)
{
    return line.mid(line.lastIndexOf(sep) + 1);
}

// The path as the system sees it: the mapped root taken off again.
QString unmapped(const QString& path)
{
    const QString root = SysPaths::root();
    if (!root.isEmpty() && path.startsWith(root + QLatin1Char('/')))
        return path.mid(root.size());
    return path;
}

// The fields of a udev record file that the table keeps; false when it
// cannot be read.
bool readRecord(const QString& path, UPanInfo* info)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QStringList lines = QString::fromLocal8Bit(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        if (line.startsWith(QLatin1String("S:disk/by-uuid/")))
            info->uuid = afterLast(line, QLatin1Char('/'));
        else if (line.startsWith(QLatin1String("S:disk/by-path/")))
            info->byPath = afterLast(line, QLatin1Char('/'));
        else if (line.startsWith(QLatin1String("S:disk/by-label")))
            info->label = afterLast(line, QLatin1Char('/'));
        else if (line.startsWith(QLatin1String("E:ID_BUS")))
            info->bus = afterLast(line, QLatin1Char('='));
        else if (line.startsWith(QLatin1String("E:ID_FS_TYPE")))
            info->fsType = afterLast(line, QLatin1Char('='));
    }
    return true;
}

// The device number a udev record file is named by ("b8:17"); false for
// any other name.
bool recordNumber(const QString& file, int* major, int* minor)
{
    static const QRegularExpression name(QStringLiteral("^b(\\d+):(\\d+)$"));
    const auto m = name.match(file);
    if (!m.hasMatch())
        return false;
    *major = m.captured(1).toInt();
    *minor = m.captured(2).toInt();
    return true;
}

} // namespace

void get_device(const QString& name, QString& target, DiskInfoType type)
{
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name == QLatin1String(".") || name == QLatin1String(".."))
        return;
    const QString folder =
        type == DiskByUuid ? QStringLiteral("/dev/disk/by-uuid/") : QStringLiteral("/dev/disk/by-path/");
    const QFileInfo link(SysPaths::map(folder) + name);
    if (!link.isSymLink()) {
        if (link.exists())
            qDebug() << "The provided path is not a symbolic link.";
        return;
    }
    target = unmapped(QDir::cleanPath(link.symLinkTarget()));
}

QString rootPartition(const QVector<MountEntry>& table)
{
    const QString root = rootDevice(table);
    const QString number = rootDeviceNumber();
    if (root.isEmpty() || !diskOfPartition(root).isEmpty() || number.isEmpty())
        return root;
    UPanInfo record;
    if (!readRecord(SysPaths::map(QLatin1String(kUdevDir) + QLatin1Char('b') + number), &record) ||
        record.uuid.isEmpty())
        return root;
    QString node;
    get_device(record.uuid, node, DiskByUuid);
    return node.isEmpty() ? root : node;
}

QStringList getMountPointsByUUID(const QString& uuid)
{
    const auto r = CommandRunner::instance().run(
        QStringLiteral("findmnt"), {QStringLiteral("-rn"), QStringLiteral("-o"), QStringLiteral("TARGET,UUID")});
    QStringList points;
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (const QString& line : QString::fromLocal8Bit(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList parts = line.split(blanks, Qt::SkipEmptyParts);
        if (parts.size() == 2 && parts.at(1) == uuid)
            points << parts.at(0);
    }
    return points;
}

void unmountMountPoints(const QStringList& mountPoints)
{
    for (const QString& point : mountPoints) {
        const auto r = CommandRunner::instance().run(QStringLiteral("sudo"), {QStringLiteral("umount"), point});
        if (r.exitCode == 0)
            qInfo().noquote() << "Successfully unmounted" << point;
        else
            qInfo().noquote() << "Failed to unmount" << point << QString::fromLocal8Bit(r.err);
    }
}

DiskManager::DiskManager(QObject* parent) : QObject(parent)
{
    if (!_instance)
        _instance = this;
    udevDir = SysPaths::map(QLatin1String(kUdevDir));
    firstScan();
}

DiskManager::~DiskManager()
{
    stop();
    if (_instance == this)
        _instance = nullptr;
}

DiskManager* DiskManager::getInstance()
{
    if (!_instance)
        _instance = new DiskManager();
    return _instance;
}

void DiskManager::start()
{
    poller.start(QStringLiteral("DiskPoller"), 50, [this] {
        pollOnce();
        return true;
    });
}

void DiskManager::stop()
{
    poller.stop();
}

bool DiskManager::isRunning() const
{
    return poller.isRunning();
}

QStringList DiskManager::mountPoints()
{
    return {QStringLiteral("/mnt"), QStringLiteral("/mnt0"), QStringLiteral("/mnt1"), QStringLiteral("/mnt2"),
            QStringLiteral("/mnt3")};
}

QStringList DiskManager::recordFiles() const
{
    return QDir(udevDir).entryList({QStringLiteral("b8:*")}, QDir::Files | QDir::System, QDir::Time | QDir::Reversed);
}

void DiskManager::firstScan()
{
    // The system disk is the one that holds "/", with all its partitions,
    // whatever their file system (an ext4 stick is no system disk). The
    // device number of "/" tells it where it is a SCSI disk (its record
    // files are named by their numbers) or tells that it is none (eMMC;
    // NVMe, whose major it shares with the far partitions of any disk, only
    // when "/" is named as an NVMe or MMC node). Otherwise the partition
    // mounted at "/" counts when it is one of the records; a name such as
    // "/dev/root" or a mapped device tells nothing about them.
    QVector<MountEntry> mounts;
    readMountTable(&mounts);
    const QString root = rootPartition(mounts);
    const QString number = rootDeviceNumber();
    const int rootMajor = number.section(QLatin1Char(':'), 0, 0).toInt();
    const int rootMinor = number.section(QLatin1Char(':'), 1, 1).toInt();
    QMap<QString, QString> deviceOfFile;
    for (const QString& file : recordFiles()) {
        UPanInfo rec;
        if (!readRecord(udevDir + file, &rec))
            continue;
        QString device;
        get_device(rec.uuid, device, DiskByUuid);
        deviceOfFile.insert(file, device);
    }
    systemDisk.clear();
    systemMinors = -1;
    bool known = false;
    if (!number.isEmpty() && rootMajor == kSdMajor) {
        systemMinors = rootMinor / kSdMinorsPerDisk * kSdMinorsPerDisk;
        for (auto it = deviceOfFile.cbegin(); it != deviceOfFile.cend() && systemDisk.isEmpty(); ++it)
            if (onSystemDiskByNumber(it.key()))
                systemDisk = diskOfPartition(it.value());
        known = true;
    } else if ((rootMajor == kMmcMajor && !root.startsWith(QLatin1String("/dev/sd"))) ||
               (rootMajor == kExtendedMajor &&
                (root.startsWith(QLatin1String("/dev/nvme")) || root.startsWith(QLatin1String("/dev/mmcblk"))))) {
        systemDisk = diskOfPartition(root);
        known = true;
    } else if (!root.isEmpty() && std::find(deviceOfFile.cbegin(), deviceOfFile.cend(), root) != deviceOfFile.cend()) {
        systemDisk = diskOfPartition(root);
        known = true;
    }
    // With no system disk known, every record present now is kept away
    // until it goes: a partition of the system disk is never mounted by
    // mistake.
    for (auto it = deviceOfFile.cbegin(); it != deviceOfFile.cend(); ++it)
        if (!known || onSystemDiskByNumber(it.key()) || onSystemDisk(it.value()))
            ignoreList << it.key();
    qInfo().noquote() << "system disk" << systemDisk << "mounted at / from" << root << number << "ignored udev records"
                      << ignoreList.join(QLatin1Char(','));
    for (const QString& point : mountPoints())
        clear_mount(point);
}

bool DiskManager::onSystemDiskByNumber(const QString& file) const
{
    int major = 0;
    int minor = 0;
    return systemMinors >= 0 && recordNumber(file, &major, &minor) && major == kSdMajor &&
           minor / kSdMinorsPerDisk * kSdMinorsPerDisk == systemMinors;
}

bool DiskManager::onSystemDisk(const QString& device) const
{
    return !systemDisk.isEmpty() && diskOfPartition(device) == systemDisk;
}

void DiskManager::pollOnce()
{
    // Present partitions by uuid. A record without its uuid line (a whole
    // disk, or a partition udev has not finished) is read again next pass.
    QMap<QString, UPanInfo> present;
    const QStringList files = recordFiles();
    // A record kept away is forgotten once it goes: a stick plugged later
    // may get its name.
    ignoreList.erase(std::remove_if(ignoreList.begin(), ignoreList.end(),
                                    [&files](const QString& file) { return !files.contains(file); }),
                     ignoreList.end());
    for (const QString& file : files) {
        if (ignoreList.contains(file) || onSystemDiskByNumber(file))
            continue;
        UPanInfo rec;
        if (!readRecord(udevDir + file, &rec) || rec.uuid.isEmpty())
            continue;
        UPanInfo entry;
        entry.uuid = rec.uuid;
        entry.bus = rec.bus;
        entry.label = rec.label;
        present.insert(rec.uuid, entry);
    }

    bool changed = false;
    const QVector<UPanInfo> known = disksCopy();
    for (int i = known.size() - 1; i >= 0; --i) {
        UPanInfo entry = known.at(i);
        if (!present.contains(entry.uuid)) {
            clear_mount(entry.device);
            removeUPanInfo(entry.uuid);
            changed = true;
            continue;
        }
        present.remove(entry.uuid);
        QString path;
        get_device(entry.uuid, path, DiskByUuid);
        if (path == entry.device)
            continue;
        if (path.isEmpty() || onSystemDisk(path)) {
            clear_mount(entry.device);
            removeUPanInfo(entry.uuid);
            changed = true;
            continue;
        }
        // The partition came back under another device node: its old mount
        // is stale, so the mount point is freed before it is mounted again.
        // The table has changed even when the new mount fails below: a
        // target that lost its mount point must not be written to.
        if (!entry.mountPoint.isEmpty()) {
            clear_mount(entry.mountPoint);
            changed = true;
        }
        entry.device = path;
        entry.mountPoint.clear();
        updateUPanInfo(entry);
    }

    for (auto it = present.cbegin(); it != present.cend(); ++it) {
        if (!get_mountDisk(it.key()).uuid.isEmpty())
            continue;
        QString path;
        get_device(it.key(), path, DiskByUuid);
        if (path.isEmpty() || onSystemDisk(path))
            continue;
        UPanInfo entry;
        entry.uuid = it.key();
        entry.label = it.value().label;
        entry.bus = it.value().bus;
        entry.device = path;
        updateUPanInfo(entry);
    }

    const QVector<UPanInfo> table = disksCopy();
    for (int i = table.size() - 1; i >= 0; --i) {
        UPanInfo entry = table.at(i);
        if (!entry.mountPoint.isEmpty())
            continue;
        const QString point = get_efficientMountPath();
        if (point.isEmpty()) {
            // All five mount points are taken: the disk waits, as a new
            // disk, until one is free.
            qDebug().noquote() << "no free mount point for" << entry.device;
            removeUPanInfo(entry.uuid);
            continue;
        }
        QDir().mkpath(SysPaths::map(point));
        clear_mount(entry.device);
        if (mountCommand(entry.device, point)) {
            entry.mountPoint = point;
            updateUPanInfo(entry);
            changed = true;
        } else {
            removeUPanInfo(entry.uuid);
        }
    }

    if (changed)
        emit diskInfoChange(disksCopy());
}

QStringList DiskManager::getMountPath() const
{
    QMutexLocker lock(&mutex);
    QStringList paths;
    for (const UPanInfo& d : disks)
        if (!d.mountPoint.isEmpty())
            paths << d.mountPoint;
    return paths;
}

int DiskManager::diskCount() const
{
    QMutexLocker lock(&mutex);
    return disks.size();
}

QVector<UPanInfo> DiskManager::disksCopy() const
{
    QMutexLocker lock(&mutex);
    return disks;
}

QString DiskManager::get_efficientMountPath() const
{
    const QStringList used = getMountPath();
    for (const QString& point : mountPoints())
        if (!used.contains(point))
            return point;
    return QString();
}

UPanInfo DiskManager::get_mountDisk(const QString& uuid) const
{
    QMutexLocker lock(&mutex);
    for (const UPanInfo& d : disks)
        if (d.uuid == uuid)
            return d;
    return UPanInfo();
}

void DiskManager::updateUPanInfo(const UPanInfo& info)
{
    QMutexLocker lock(&mutex);
    bool found = false;
    for (UPanInfo& d : disks) {
        if (d.uuid != info.uuid)
            continue;
        d.device = info.device;
        d.bus = info.bus;
        d.mountPoint = info.mountPoint;
        found = true;
    }
    if (!found)
        disks.append(info);
}

void DiskManager::removeUPanInfo(int index)
{
    QMutexLocker lock(&mutex);
    if (index >= 0 && index < disks.size())
        disks.remove(index);
}

void DiskManager::removeUPanInfo(const QString& uuid)
{
    QMutexLocker lock(&mutex);
    for (int i = disks.size() - 1; i >= 0; --i)
        if (disks.at(i).uuid == uuid)
            disks.remove(i);
}

bool DiskManager::mountCommand(const QString& device, const QString& mountPoint)
{
    if (onSystemDisk(device)) {
        qWarning().noquote() << "not mounting" << device << "of the system disk";
        return false;
    }
    const auto r = CommandRunner::instance().run(QStringLiteral("mount"), {device, mountPoint}, kMountWaitMs);
    const bool finished = !r.timedOut && r.exitCode != -1;
    qInfo().noquote() << "mount" << device << mountPoint << (finished ? "true" : "false");
    if (!finished)
        return false;
    Clock::sleepMs(kMountSettleMs);
    QVector<MountEntry> table;
    const bool mounted = readMountTable(&table) && isMountedOn(table, device, mountPoint);
    qInfo().noquote() << "/proc/mounts" << (mounted ? "true" : "false");
    return mounted;
}

void DiskManager::clear_mount(const QString& text)
{
    qInfo() << "clear_mount";
    QVector<MountEntry> table;
    if (text.isEmpty() || !readMountTable(&table))
        return;
    int count = 0;
    for (const MountEntry& e : table) {
        if (e.device != text && e.mountPoint != text)
            continue;
        if (onSystemDisk(e.device)) {
            qWarning().noquote() << "not unmounting" << text << ": it holds" << e.device << "of the system disk";
            return;
        }
        ++count;
    }
    for (int i = 0; i < count; ++i) {
        const auto r = CommandRunner::instance().run(QStringLiteral("umount"), {text}, kClearMountWaitMs);
        qDebug().noquote() << "clear_mount:"
                           << "umount" << text << i << (r.timedOut ? "false" : "true");
    }
    qInfo() << "end"
            << "clear_mount";
}

void DiskManager::umountCommand(const QString& path)
{
    const auto r = CommandRunner::instance().run(QStringLiteral("umount"), {path}, kMountWaitMs);
    qInfo().noquote() << "umount" << path << (r.timedOut ? "false" : "true");
}

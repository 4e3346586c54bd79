#pragma once
// USB-disk watcher. Learns about block devices from the udev records
// "b8:*" under "/run/udev/data/" and the links under "/dev/disk/by-uuid/",
// mounts every partition with a file-system UUID that is not on the system
// disk on one of the mount points "/mnt", "/mnt0" .. "/mnt3", and keeps the
// table of mounted partitions. The system disk is the disk that holds "/":
// told by the device number of "/" (the record files are named by device
// numbers) or by the partition mounted at "/" in the mounts file; none of
// its partitions is ever mounted, unmounted or listed. Every fixed path goes through SysPaths, every
// mount and unmount through CommandRunner with argument lists.
//
// Threads: the poller runs on a thread of its own (LoopThread, 50 ms pause)
// and is the only writer of the table and the ignore list; it never holds
// the table's lock while a command runs. Readers on other threads use the
// locked accessors. diskInfoChange is emitted on the poller's thread.

#include <QMetaType>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include "platform/loopthread.h"

struct MountEntry;

// One disk partition, passed by value (also through queued signals).
struct UPanInfo
{
    QString uuid;       // file-system UUID, the key of the table
    QString byPath;     // persistent path name (first scan only, empty in the table)
    QString label;      // file-system label in udev's escaped form
    QString device;     // device node, e.g. /dev/sdb1
    QString fsType;     // file-system type (first scan only, empty in the table)
    QString bus;        // e.g. usb
    QString mountPoint; // empty while not mounted
};
Q_DECLARE_METATYPE(UPanInfo)
Q_DECLARE_METATYPE(QVector<UPanInfo>)

enum DiskInfoType
{
    DiskByUuid = 0, // "/dev/disk/by-uuid/"
    DiskByPath = 1, // "/dev/disk/by-path/"
};

// For the link `name` in the link folder of `type`, stores the absolute
// path it points to (as the system sees it, not the mapped one) in target.
// target is left as it was when there is no such entry or it is no link.
void get_device(const QString& name, QString& target, DiskInfoType type);
// The partition mounted at "/": the mounts file's name, or, when that names
// no partition (such as "/dev/root" of a kernel started without an initial
// RAM disk), the node of the device number of "/", found through its udev
// record's by-uuid link.
QString rootPartition(const QVector<MountEntry>& table);
// Mount points of the file system with that UUID, from "findmnt".
QStringList getMountPointsByUUID(const QString& uuid);
// "sudo umount <point>" for each entry; results are logged.
void unmountMountPoints(const QStringList& mountPoints);

class DiskManager : public QObject
{
    Q_OBJECT
public:
    // First scan: finds the system disk, builds the ignore list of its
    // records (of every record present, when nothing tells the system disk;
    // a record leaves the list once it is gone) and unmounts whatever is
    // mounted on the five mount points. The table starts empty.
    explicit DiskManager(QObject* parent = nullptr);
    // Stops the poller and waits for its pass under way.
    ~DiskManager() override;
    static DiskManager* getInstance();
    static DiskManager* _instance;

    // Starts the poller (one pass, then 50 ms pause, and again) on its own
    // thread; returns at once. Does nothing while it runs.
    void start();
    // Ends the poller and waits for it.
    void stop();
    bool isRunning() const;
    // One pass of the poller: drops pulled disks, adds and mounts new ones,
    // and emits diskInfoChange when a disk was dropped or mounted or a
    // mounted disk lost its mount point (even if it is gone again). Called
    // by the poller's thread only (tests call it while the poller is off).
    void pollOnce();

    // Mount points of the table entries that have one, in table order.
    QStringList getMountPath() const;
    QStringList getMountPaths() const { return getMountPath(); }
    int diskCount() const;
    QVector<UPanInfo> disksCopy() const;
    // The mount point for the next disk: "/mnt" when free, else the first
    // free of "/mnt0" .. "/mnt3"; empty when all five are taken (a sixth
    // disk waits until one is free, it is never mounted over another).
    QString get_efficientMountPath() const;
    // A copy of the entry with that uuid, or an empty record.
    UPanInfo get_mountDisk(const QString& uuid) const;
    // Entries with info's uuid take its device, bus and mount point; when
    // there is none, info is appended.
    void updateUPanInfo(const UPanInfo& info);
    void removeUPanInfo(int index);
    void removeUPanInfo(const QString& uuid);

    // "mount <device> <mountPoint>" (2000 ms), then true when the mounts
    // file shows that device on that mount point. False at once for a
    // partition of the system disk.
    bool mountCommand(const QString& device, const QString& mountPoint);
    // Runs "umount <text>" once for every line of the mounts file whose
    // device or mount point is `text`, so stacked mounts all go; nothing
    // when one of those lines holds a partition of the system disk.
    void clear_mount(const QString& text);
    // One "umount <path>" (2000 ms), logged.
    void umountCommand(const QString& path);

    // The five mount points in the order they are handed out.
    static QStringList mountPoints();

signals:
    void diskInfoChange(QVector<UPanInfo> infos);

private:
    QStringList recordFiles() const;
    void firstScan();
    // True for a device node on the system disk (false while none is known).
    bool onSystemDisk(const QString& device) const;
    // True for a record file ("b8:2") on the system disk by its number.
    bool onSystemDiskByNumber(const QString& file) const;

    QString udevDir;        // mapped "/run/udev/data/"
    QString systemDisk;     // e.g. "/dev/sda", empty when not known (first scan only writes it)
    int systemMinors = -1;  // first minor of the system disk on major 8, -1 when it is none (first scan)
    QStringList ignoreList; // record files kept away until they go (first scan, then the poller only)
    QVector<UPanInfo> disks;
    mutable QMutex mutex; // guards disks
    LoopThread poller;
};

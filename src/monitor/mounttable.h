#pragma once
// The kernel's table of mounted file systems ("/proc/mounts", read through
// SysPaths): one entry per line, device and mount point with the table's
// octal escapes (\040 for a blank) undone.

#include <QString>
#include <QVector>

struct MountEntry
{
    QString device;
    QString mountPoint;
};

// The entries in file order; false (and no entries) when the file cannot be read.
bool readMountTable(QVector<MountEntry>* entries);
// True when the table lists device on mountPoint.
bool isMountedOn(const QVector<MountEntry>& table, const QString& device, const QString& mountPoint);
// The device of the file system mounted at "/" (the last mount there, the
// one in use), as the table names it; empty when nothing is mounted at "/".
QString rootDevice(const QVector<MountEntry>& table);
// The device number "major:minor" of the file system mounted at "/" (the
// last mount there, the one in use), from "/proc/self/mountinfo"; empty
// when that cannot be read or lists no mount at "/".
QString rootDeviceNumber();
// The disk of a partition's device node, its partition number cut off:
// "/dev/sda2" gives "/dev/sda", "/dev/nvme0n1p2" "/dev/nvme0n1" and
// "/dev/mmcblk0p1" "/dev/mmcblk0". Empty for a name that is no numbered node
// directly under "/dev/" ("/dev/sda" itself, "/dev/root", "/dev/mapper/x",
// "rootfs"): no disk can be told from it.
QString diskOfPartition(const QString& device);

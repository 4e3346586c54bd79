#pragma once
// Block devices and mounts under a test's mapped root: udev records under
// "/run/udev/data/", links under "/dev/disk/by-uuid/" and the mounts file
// "/proc/mounts". Installed, it answers the command runner's recorded
// "mount <device> <point>" and "umount <device or point>" by editing the
// mounts file, as the kernel would.

#include <QSet>
#include <QString>
#include <QStringList>

class FakeDisks
{
public:
    explicit FakeDisks(const QString& sysroot);

    // Scripts mount and umount on the command runner.
    void install();

    // A udev record file ("b8:17") with a partition's lines; an empty uuid
    // leaves out its "S:disk/by-uuid/" line (a whole disk, or a record udev
    // has not finished). A fsType of "ext4" marks the system disk.
    void addRecord(const QString& file, const QString& uuid, const QString& fsType = QStringLiteral("vfat"),
                   const QString& label = QString());
    void removeRecord(const QString& file);
    // "/dev/disk/by-uuid/<uuid>" -> "../../<node>" (node e.g. "sdb1").
    void link(const QString& uuid, const QString& node);
    void unlink(const QString& uuid);
    // A partition plugged in: record, link.
    void plug(const QString& file, const QString& uuid, const QString& node);
    void pull(const QString& file, const QString& uuid);

    // The mounts file as "device point" pairs.
    void setMounts(const QStringList& devicePointPairs);
    // "/proc/self/mountinfo" with one line: the file system mounted at "/"
    // on the device numbered majorMinor ("8:2"); the file is gone for an
    // empty text.
    void setRootNumber(const QString& majorMinor);
    QStringList mounts() const; // "device point" per line
    // Mounts of these devices fail (exit 32, nothing in the mounts file).
    QSet<QString> failingDevices;

private:
    QString mRoot;
};

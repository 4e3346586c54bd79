/*
 * Keeps a pretend set of disks as plain files and symlinks below mRoot, with the mounts file as
 * the only record of what is mounted. The scripted mount and umount each read that file through
 * mounts(), change the list and write it back whole through setMounts(). Udev records and by-uuid
 * links are edited apart from it, so plugging or pulling a disk mounts or unmounts nothing.
 */
#include "fakedisks.h"

#include <QDir>
#include <QFile>

#include "platform/commandrunner.h"
#include "testinstall.h"

FakeDisks::FakeDisks(const QString& sysroot) : mRoot(sysroot)
{
    QDir().mkpath(mRoot + QStringLiteral("/run/udev/data"));
    QDir().mkpath(mRoot + QStringLiteral("/dev/disk/by-uuid"));
    setMounts({});
}

void FakeDisks::install()
{
    // The handlers capture this object, so it must outlive every mount or umount the runner is
    // still to answer.
    CommandRunner& runner = CommandRunner::instance();
    runner.scriptWith(QStringLiteral("^mount "), [this](const QString& line) {
        const QStringList args = line.split(QLatin1Char(' ')).mid(1);
        CommandRunner::Result r;
        // What follows the command must be just a device and a point: "mount -t vfat /dev/sdb1
        // /mnt" leaves four words and fails with 32, the file untouched.
        if (args.size() != 2 || failingDevices.contains(args.at(0))) {
            r.exitCode = 32;
            return r;
        }
        QStringList m = mounts();
        m << args.join(QLatin1Char(' '));
        setMounts(m);
        return r;
    });
    runner.scriptWith(QStringLiteral("^umount "), [this](const QString& line) {
        const QString what = line.section(QLatin1Char(' '), 1);
        QStringList m = mounts();
        CommandRunner::Result r;
        r.exitCode = 32;
        // Searched from the end, so of several mounts on one point the newest goes first; with no
        // match the exit code stays 32.
        for (int i = m.size() - 1; i >= 0; --i) {
            const QStringList f = m.at(i).split(QLatin1Char(' '));
            if (f.at(0) == what || f.at(1) == what) {
                m.removeAt(i);
                r.exitCode = 0;
                break;
            }
        }
        setMounts(m);
        return r;
    });
}

void FakeDisks::addRecord(const QString& file, const QString& uuid, const QString& fsType, const QString& label)
{
    QByteArray text = "S:disk/by-path/pci-0000:00:14.0-usb-0:1:1.0-scsi-0:0:0:0\n";
    if (!uuid.isEmpty())
        text += "S:disk/by-uuid/" + uuid.toLatin1() + "\n";
    if (!label.isEmpty())
        text += "S:disk/by-label/" + label.toLatin1() + "\n";
    text += "E:ID_BUS=usb\n";
    if (!fsType.isEmpty())
        text += "E:ID_FS_TYPE=" + fsType.toLatin1() + "\n";
    TestInstall::writeFile(mRoot + QStringLiteral("/run/udev/data/") + file, text);
}

void FakeDisks::removeRecord(const QString& file)
{
    QFile::remove(mRoot + QStringLiteral("/run/udev/data/") + file);
}

void FakeDisks::link(const QString& uuid, const QString& node)
{
    const QString path = mRoot + QStringLiteral("/dev/disk/by-uuid/") + uuid;
    // QFile::link does not replace an existing file, so an earlier link for this uuid has to go
    // first.
    QFile::remove(path);
    QFile::link(QStringLiteral("../../") + node, path);
}

void FakeDisks::unlink(const QString& uuid)
{
    QFile::remove(mRoot + QStringLiteral("/dev/disk/by-uuid/") + uuid);
}

void FakeDisks::plug(const QString& file, const QString& uuid, const QString& node)
{
    addRecord(file, uuid);
    link(uuid, node);
}

void FakeDisks::pull(const QString& file, const QString& uuid)
{
    removeRecord(file);
    unlink(uuid);
}

void FakeDisks::setRootNumber(const QString& majorMinor)
{
    const QString file = mRoot + QStringLiteral("/proc/self/mountinfo");
    // Both lines written below have "/" as their fourth field; the fifth, the mount point, tells
    // the root's entry from that of /dev.
    if (majorMinor.isEmpty())
        QFile::remove(file);
    else
        TestInstall::writeFile(file, QStringLiteral("1 0 0:1 / /dev rw - devtmpfs udev rw\n"
                                                    "22 1 %1 / / rw,relatime shared:1 - ext4 /dev/root rw\n")
                                         .arg(majorMinor)
                                         .toUtf8());
}

void FakeDisks::setMounts(const QStringList& devicePointPairs)
{
    QByteArray text;
    for (const QString& pair : devicePointPairs)
        text += pair.toLocal8Bit() + " vfat rw,relatime 0 0\n";
    TestInstall::writeFile(mRoot + QStringLiteral("/proc/mounts"), text);
}

QStringList FakeDisks::mounts() const
{
    QFile f(mRoot + QStringLiteral("/proc/mounts"));
    QStringList out;
    if (!f.open(QIODevice::ReadOnly))
        return out;
    // Only device and point are kept; setMounts() puts the same remaining fields back.
    for (const QString& line : QString::fromLocal8Bit(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        out << line.section(QLatin1Char(' '), 0, 1);
    return out;
}

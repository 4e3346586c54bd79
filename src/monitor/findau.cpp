/*
 * Chooses an export partition by joining two sources, the device list that blkid prints and the
 * mount table, then mounts it. The table is read a second time after the mount command, because
 * the result rests on what the table shows and not on the command's own outcome. Each early return
 * gives an empty text, and those before the umount loop leave the mounts untouched.
 */
#include "monitor/findau.h"

#include <QDebug>
#include <QDir>
#include <QStringList>

#include "monitor/diskmanager.h"
#include "monitor/mounttable.h"
#include "platform/commandrunner.h"
#include "platform/syspaths.h"

const char* const kExportMountPoint = "/media/monitor_export";

namespace {

const int kCommandWaitMs = 1000;

// The device is the text before the first colon: a line starting "/dev/sdb1: UUID=" gives
// "/dev/sdb1".
QString devicePart(const QString& line)
{
    return line.section(QLatin1Char(':'), 0, 0);
}

} // namespace

QString FindAU()
{
    qInfo() << "findAU";
    CommandRunner& runner = CommandRunner::instance();
    QByteArray out = runner.run(QStringLiteral("blkid"), {}, kCommandWaitMs).out;
    const int nul = out.indexOf('\0');
    if (nul >= 0)
        out.truncate(nul);
    if (out.isEmpty())
        return QString();

    // The system disk is the disk of the partition mounted at "/", known
    // only when "blkid" lists that partition; without it no disk is picked.
    QVector<MountEntry> table;
    if (!readMountTable(&table))
        return QString();
    const QString root = rootPartition(table);
    QStringList devices;
    QStringList removable;
    for (const QString& line : QString::fromLocal8Bit(out).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString device = devicePart(line);
        devices << device;
        if (line.contains(QLatin1String("TYPE=\"vfat\"")) || line.contains(QLatin1String("TYPE=\"ntfs\"")) ||
            line.contains(QLatin1String("TYPE=\"exfat\"")))
            removable << device;
    }
    // An empty systemDisk means the system disk is unknown; the loop below then rejects every
    // partition instead of accepting all of them.
    const QString systemDisk = !root.isEmpty() && devices.contains(root) ? diskOfPartition(root) : QString();
    QStringList candidates;
    for (const QString& device : qAsConst(removable))
        if (!systemDisk.isEmpty() && diskOfPartition(device) != systemDisk)
            candidates << device;
    if (candidates.isEmpty())
        return QString();
    const QString device = candidates.first();
    qInfo().noquote() << "FindAU"
                      << "pickdev" << device;

    const QString point = QLatin1String(kExportMountPoint);
    // The table still holds the state before any umount, so two mounts stacked on the point are
    // two entries and get two umount calls.
    for (const MountEntry& e : table)
        if (e.mountPoint == point)
            runner.run(QStringLiteral("umount"), {point}, kCommandWaitMs);
    QDir().mkpath(SysPaths::map(point));
    runner.run(QStringLiteral("mount"), {device, point}, kCommandWaitMs);
    if (!readMountTable(&table))
        return QString();
    return isMountedOn(table, device, point) ? point : QString();
}

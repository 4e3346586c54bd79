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

#pragma once
// Maps the fixed absolute paths the system uses ("/dev/led", "/proc/...",
// "/run/udev/data/", "/etc/netplan/...", "/mnt", "/root/bin-AOI/...") onto
// a root folder. On a panel installation (MM_PANEL_INSTALL=1) the root is
// empty, so the paths are used as they stand. Everywhere else the root is
// MM_SYSROOT when set, otherwise the folder "sysroot" in the working
// directory, so a developer's machine is never touched.

#include <QString>

namespace SysPaths {

// The mapped form of an absolute path; relative paths are returned unchanged.
QString map(const QString& absolutePath);
// Same as map(), as local 8-bit bytes for POSIX calls.
QByteArray mapNative(const QString& absolutePath);

QString root();
void setRoot(const QString& root);

} // namespace SysPaths

#pragma once
// Whether a folder is where a file system is mounted at this moment. A
// stick that was pulled and unmounted leaves its mount point behind as a
// plain folder of the disk below it (the system disk): whatever is written
// there from then on fills the system disk. Writers to a removable disk ask
// before each file.

#include <QString>

// True when `folder` (a local path, already mapped) is a folder on another
// device than the folder it lies in, that is the root of a mounted file
// system; false for a plain folder, a file or a path that does not exist.
bool isMountPoint(const QString& folder);

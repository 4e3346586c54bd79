#pragma once
// Finds a removable disk for an export on its own (without the USB
// watcher's table) and mounts it on the export mount point.
//
// The disk is picked from "blkid": the first vfat, ntfs or exfat partition
// that is not on the system disk, the disk of the partition mounted at "/"
// (which "blkid" must list; otherwise nothing is picked; a mount from
// "/dev/root" is named by the device number of "/"). Whatever is stacked on the export mount point is unmounted,
// the pick is mounted there, and the mounts file must show it. The watcher's mount points ("/mnt", "/mnt0".."/mnt3")
// are never touched.
//
// Runs on the caller's thread and blocks it for up to a few seconds.

#include <QString>

// The mount point of the export disk, as the system sees it.
extern const char* const kExportMountPoint;

// The export mount point once the picked disk is mounted there; an empty
// text when no disk was found or the mount did not show up.
QString FindAU();

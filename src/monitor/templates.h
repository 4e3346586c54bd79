#pragma once
// The file side of template teaching and picture browsing in the region
// editor, without a screen: the slot a new template replaces, the
// template files of a camera folder, their times, and the kept pictures
// of a folder newest first.

#include <QFileInfoList>
#include <QString>

namespace Templates {

// "./cammer<camera+1><step+1>" (relative to the installation).
QString folder(int camera, int step);
// folder(camera, step) + "/template<slot>.bmp".
QString file(int camera, int step, int slot);

// The slot a new template overwrites when all `slotCount` slots of the folder's
// step are used: the file "template*.bmp" written first (in the order noted
// by noteWritten; files not noted count as older, by modification time),
// the second when the first is "template0.bmp", its number taken from the
// name. Slot 0 is never chosen; a number at or above `slotCount` has its
// file deleted and gives slotCount - 1; with fewer than two files, or a
// name that is not a number in 1 to slotCount - 1 either, the last slot.
int replacementSlot(const QString& folderPath, int slotCount);
// Notes in the folder's write order (monitor/writeorder.h) that the file of
// `slot` was just written.
void noteWritten(const QString& folderPath, int slot);

// Next slot from `from` in direction `dir` (+1 or -1), cyclically over
// 0 to slotCount - 1, whose flag is set; -1 when none is.
int nextUsedSlot(const int* used, int slotCount, int from, int dir);

// Modification time "yyyy-MM-dd hh.mm.ss" of `path`, "" when it is missing.
QString fileTime(const QString& path);

// The "*.jpg" files of `folderPath`, newest first.
QFileInfoList recordPictures(const QString& folderPath);

// Deletes every file of the folder whose name begins with "template",
// except "template0.bmp".
void deleteAllButFirst(const QString& folderPath);

} // namespace Templates

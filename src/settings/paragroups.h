#pragma once
// Parameter groups on disk: "./paraGroup/<name>" holds a copy of the
// working "PARAM.db" and of the template folders "cammer<c><d>" (camera and
// detection counted from 1); "./paraGroup/default" is the recovery set that
// comes with the installation and is never listed, written or removed here.
//
// A group is numbered by its position in WizardPara::paraGroupFolders(),
// the listing that includes "default"; that number and the name are what
// "sysadd.txt" keeps. All paths are relative to the working directory (the
// installation). Files are copied and removed by our own code, never
// through a shell, so a name can only address its own folder.

#include <QString>
#include <QVector>
#include <functional>

#include "monitor/boardwiring.h"

namespace ParaGroups {

enum class NameCheck
{
    Ok,
    Empty,        // nothing entered
    Reserved,     // "default"
    BadStart,     // starts with "." (hidden folders, "." and "..") or "-"
    BadCharacter, // holds "/", "\", a control, format or line/paragraph
                  // separator character or a space other than U+0020, or
                  // starts or ends with a space
    TooLong,      // longer than a folder name can be (255 bytes)
};

// A group name is one plain folder name that the listing shows: not empty,
// no leading "." or "-", no "/" or "\", at most 255 bytes, and not "default"
// (compared case-sensitively: "Default" is a name like any other). It holds
// nothing that is invisible or looks like another character in the list:
// no control or format characters (Unicode Cc, Cf: U+200B, bidirectional
// marks, ...), no line or paragraph separators (Zl, Zp), no lone surrogate
// halves, no space but U+0020, and no space at its start or end ("default "
// would look like "default").
NameCheck checkName(const QString& name);

struct Entry
{
    QString name;
    int position; // in the listing that includes "default"
};

// The groups as the panel lists them: every folder but "default", in the
// listing's order, with its position.
QVector<Entry> list();
// The position of the group called name; -1 when there is none.
int positionOf(const QString& name);

// Saves the working setup as the group `name`, replacing a group of that
// name: "PARAM.db" and the template folders of cameras 1..cameras and
// detections 1..detections (a folder that does not exist is left out).
// The copy is made in a hidden folder beside the groups and takes the
// group's place only when it is whole and on the disk (every file and
// folder of it flushed, and the groups' folder); the old copy is removed
// only once the exchange is on the disk too. So a backup that fails (a full
// disk, a flush the disk refuses) leaves the group as it was and no part of
// the copy behind, and a power loss at any moment leaves one whole copy of
// the group. False, with nothing written, for a name that checkName
// refuses; false when a copy or a flush failed.
bool backup(const QString& name, int cameras, int detections);

// True when the group `name` can take the place of the working setup: the
// name passes checkName, the folder exists and its "PARAM.db" opens as a
// database holding a parameter set (the "paramsjson" row of `sysparam` is
// a JSON object with the keys "sysFun", "trigInDelay" and "cameras", or, in
// the older layout, that row is missing or empty and other rows hold the
// set).
bool isRestorable(const QString& name);

// The IO board's port and output wiring of the group `name`'s parameter
// set; not known for a group in the older layout or one that cannot be read.
BoardWiring wiringOf(const QString& name);

// Puts the group `name` in place of the working setup, all or nothing. The
// result: the template folders of cameras 1..cameras and detections
// 1..detections are the group's (gone when the group has none), every
// other entry of the group is in the working directory (a file replaces
// the working one; a folder of further cameras or detections is merged into
// the working folder of that name, the group's files replacing those of the
// same name), "sysadd.txt" names the group as the current one, and nothing
// else changes.
// The new entries (and the new "sysadd.txt") are copied into a hidden
// folder beside the groups first; only when every one is whole and on the
// disk are they swapped in, each working entry moved aside and the new one
// moved into its place. The targets are written down before the swap, so a
// swap cut off by a power loss is taken back at the next start
// (recoverInterrupted); that list goes once the swap is on the disk, and
// the entries it replaced only after that. A failed copy, move or flush
// leaves the working setup and the current group as they were.
// False, with nothing touched, for a group that isRestorable refuses; false
// when a copy or move failed.
bool restore(const QString& name, int cameras, int detections);

// Removes the group folder `name` with everything in it. False, with
// nothing touched, for a refused name; false when the folder or a part of
// it could not be removed (a read-only disk).
bool remove(const QString& name);

// Puts right what a power loss during a backup or a restore left behind; run
// at start before the parameters are read, and by every backup and restore
// before they begin. A restore whose swap had begun is taken back, entry by
// entry, so that the working setup is the one before it; an old group
// moved aside by a backup (where the file system cannot swap two folders
// in one step) is put back when its group is missing; the copies of
// unfinished backups and restores are removed. False when something could
// not be put back or removed (then it is left for the next run).
bool recoverInterrupted();

enum class FactoryPackage
{
    Staged,
    Missing,   // no "20clearsh.tar.gz" in the recovery set
    NotStaged, // it could not be copied, or the copy is no whole archive
};

// Stages the recovery set's factory package as the update package that is
// installed at the next start ("/root/bin-AOI/newupdate.tar.gz", through
// SysPaths), as the one package there: any other staged package goes.
// Nothing of the staged packages changes unless the result is Staged.
FactoryPackage stageFactoryPackage();

// The steps of a backup or a restore that decide what a power loss leaves.
enum class DiskStep
{
    Flush,     // a file or folder of the new copy, or a folder whose entries
               // changed, is pushed to the disk (fsync)
    Swap,      // one rename of the exchange: the new copy takes the old one's place
    RemoveOld, // the old copy, or what a restore replaced, goes
};
// Called before each step with the path it concerns, for tests that trace
// the order of the steps, end the program at one, or fail a flush (false:
// the flush fails as it does when the disk reports an I/O error); none by
// default.
using DiskStepSeam = std::function<bool(DiskStep step, const QString& path)>;
void setDiskStepSeam(DiskStepSeam seam);

// Copies the file or folder `from` to `to`, folders recursively, replacing
// files that exist; symbolic links are copied as the files they point to.
bool copyRecursively(const QString& from, const QString& to);

} // namespace ParaGroups

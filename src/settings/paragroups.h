#pragma once
// Parameter groups on disk: "./paraGroup/<name>" holds a copy of the
// working "PARAM.db" and of the template folders "cammer<c><d>" (camera and
// detection counted from 1); "./paraGroup/default" is the recovery set that
// comes with the installation and is never listed, written or removed here.
//
// A group is numbered by its position in WizardPara::paraGroupFolders(),
// the listing that includes "default"; that number is what "sysadd.txt"
// keeps. All paths are relative to the working directory (the
// installation). Files are copied and removed by our own code, never
// through a shell, so a name can only address its own folder.

#include <QString>
#include <QVector>

namespace ParaGroups {

enum class NameCheck
{
    Ok,
    Empty,        // nothing entered
    Reserved,     // "default"
    BadStart,     // starts with "." (hidden folders, "." and "..") or "-"
    BadCharacter, // holds "/", "\" or a control character
    TooLong,      // longer than a folder name can be (255 bytes)
};

// A group name is one plain folder name that the listing shows: not empty,
// no leading "." or "-", no "/" or "\", no control characters, at most 255
// bytes, and not "default" (compared case-sensitively: "Default" is a name
// like any other).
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
// group's place only when it is whole, so a backup that fails (a full
// disk) leaves the group as it was and no part of the copy behind. False,
// with nothing written, for a name that checkName refuses; false when a
// copy failed.
bool backup(const QString& name, int cameras, int detections);

// True when the group `name` can take the place of the working setup: the
// name passes checkName, the folder exists and its "PARAM.db" opens as a
// database holding a parameter set (the "paramsjson" row of `sysparam` is
// a JSON object, or, in the older layout, that row is missing or empty and
// other rows hold the set).
bool isRestorable(const QString& name);

// Puts the group `name` in place of the working setup: the template
// folders of cameras 1..cameras and detections 1..detections are removed,
// then every entry of the group (also folders of further cameras and
// detections) is copied into the working directory, replacing files of the
// same name. False, with nothing touched, for a group that isRestorable
// refuses; false when a copy failed.
bool restore(const QString& name, int cameras, int detections);

// Removes the group folder `name` with everything in it. False, with
// nothing touched, for a refused name.
bool remove(const QString& name);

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

// Copies the file or folder `from` to `to`, folders recursively, replacing
// files that exist; symbolic links are copied as the files they point to.
bool copyRecursively(const QString& from, const QString& to);

} // namespace ParaGroups

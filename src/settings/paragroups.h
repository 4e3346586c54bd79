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
    Empty,    // nothing entered
    Reserved, // "default"
    Invalid,  // not one plain folder name
};

// A group name is one plain folder name that the listing shows: not empty,
// no leading "." (hidden folders, "." and ".."), no "/" or "\", no leading
// "-", no control characters, and not "default" (compared case-sensitively:
// "Default" is a name like any other).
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
// False, with nothing written, for a name that checkName refuses; false
// when a copy failed.
bool backup(const QString& name, int cameras, int detections);

// Puts the group `name` in place of the working setup: the template
// folders of cameras 1..cameras and detections 1..detections are removed,
// then every entry of the group (also folders of further cameras and
// detections) is copied into the working directory, replacing files of the
// same name. False, with nothing touched, for a refused name or a group
// folder that does not exist; false when a copy failed.
bool restore(const QString& name, int cameras, int detections);

// Removes the group folder `name` with everything in it. False, with
// nothing touched, for a refused name.
bool remove(const QString& name);

// Stages the recovery set's factory package as the update package that is
// installed at the next start ("/root/bin-AOI/newupdate.tar.gz", through
// SysPaths). False when the package is missing or cannot be copied.
bool stageFactoryPackage();

// Copies the file or folder `from` to `to`, folders recursively, replacing
// files that exist; symbolic links are copied as the files they point to.
bool copyRecursively(const QString& from, const QString& to);

} // namespace ParaGroups

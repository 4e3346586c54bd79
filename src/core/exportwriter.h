#pragma once
// Writes an export onto a removable disk: folders and whole copies of files
// below the disk's mount point, each only while the mount point is still
// mounted (a pulled stick leaves its mount point behind as a folder of the
// system disk, and nothing may land there). Stops at the first failure,
// logged with its path; what it wrote can be taken off again.
//
// One writer belongs to one export on one thread.

#include <QString>
#include <QStringList>
#include <functional>

class ExportWriter
{
public:
    // mount: the mount point as a local (mapped) path. afterEachFile runs
    // after each file copied (tests pull the disk there).
    explicit ExportWriter(const QString& mount, std::function<void()> afterEachFile = {});

    // Makes the new folder `path` (its parent must exist). False when the
    // disk is not mounted, the folder exists or cannot be made.
    bool makeFolder(const QString& path);
    // As makeFolder, but a folder that is there already is used as it is
    // (and is not taken off by removeWritten).
    bool useFolder(const QString& path);
    // Copies the tree at `source` into the new folder `target`; links to
    // folders are not followed, what is neither a folder nor a file (a
    // socket, a dangling link) is left out. Stops at the first failure.
    bool copyTree(const QString& source, const QString& target);
    // Copies one file to the new file `to`. True only when the copy is on
    // the disk: flushed, synced, as long as what was read, and the disk
    // still mounted before and after.
    bool copyFile(const QString& from, const QString& to);
    // Takes off what was written, newest first, as far as the disk lets.
    void removeWritten();
    // Whether the disk is still mounted; logged when not, with `next`, the
    // step that would have come.
    bool mounted(const QString& next);

private:
    static bool fail(const QString& what, const QString& path);

    QString mMount;
    std::function<void()> mAfterEachFile;
    QStringList mWritten;
};

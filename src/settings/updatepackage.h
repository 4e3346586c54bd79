#pragma once
// The update package file: the one file in the installation directory
// "/root/bin-AOI" whose name is "newupdate" followed by the package's
// extension, installed by the start script after the next restart. The
// online update, the update from a USB disk and the factory reset all write
// it through the names and the staging here.
//
// A package is staged only once it is known to be whole: it is not empty,
// and either the bytes received or copied match the size announced by the
// server or the source file, or (no size announced) the archive check of
// its kind reads it to its end (gzip, xz and zip check their data to the
// last byte, a RAR archive is read block by block to its end block). The
// archive check must pass as well: for the kinds the tools of this system
// can read (.tar, .tar.gz, .tar.xz, .gz, .zip) the archive lists or tests
// without error, a .rar reads to its end-of-archive block with every
// header's CRC right (settings/rararchive.h). A plain .tar without an
// announced size cannot be shown whole (a tar cut at a member still lists)
// and is refused. Packages
// carry no signature of their maker, so nothing more can be checked. A
// package moves in under its name in one step, and the other package files
// are removed only once it is in place.

#include <QByteArray>
#include <QString>
#include <functional>

namespace UpdatePackage {

// "newupdate", the name every package file starts with.
extern const char* const kBaseName;
// The package file the factory reset writes ("newupdate.tar.gz").
extern const char* const kFactoryResetName;

// The installation directory "/root/bin-AOI", mapped through SysPaths.
QString installDir();
// installDir() + "/" + fileName.
QString installPath(const QString& fileName);

// The stored name of a package downloaded from the update server: "newupdate"
// followed by `name` from one character before the first occurrence of
// "gz", "tar" or "rar" (100 when none occurs) to its end.
QString onlineFileName(const QString& name);
// The stored name of a package taken from a USB disk, by the first of
// ".tar.gz", ".tar.xz", ".rar", ".zip" contained in `fileName`; empty when
// it contains none.
QString usbFileName(const QString& fileName);

// True for an entry whose name up to its first "." is "newupdate".
bool isPackageFile(const QString& entryName);
// Removes every package file of the installation directory.
void removePackageFiles();

// How a file's contents are checked before it is staged.
enum class ArchiveCheck
{
    SizeOnly,      // unknown kinds: nothing here reads them
    Rar,           // read block by block to the end-of-archive block: .rar
    Tar,           // "tar -tf": .tar
    CompressedTar, // "tar -tf", which decompresses to the end: .tar.gz, .tar.xz
    Gzip,          // "gzip -t": .gz
    Zip            // "unzip -tq": .zip
};
ArchiveCheck archiveCheckFor(const QString& fileName);
// True when the check of `kind` reads the whole file and fails on one cut
// anywhere, so that it shows a package whole without an announced size.
bool checkReadsToEnd(ArchiveCheck kind);
// Runs the listing of `kind` on the file (a read-only command that runs for
// real through the command runner); true when it succeeds, and for SizeOnly.
bool archiveLists(const QString& path, ArchiveCheck kind);

// Why staging failed, for the log.
struct StageResult
{
    bool ok = false;
    QString error;
};

// Writes `data` as the package file `fileName` after checking it:
// it must not be empty, `expectedSize` (the announced size; -1 when none was
// announced) must equal the data's size, and the archive check must pass
// (with no announced size, a kind whose check does not read to the end is
// refused). `beforeReplace` runs after the checks and before the package
// moves in (the online update makes its installation backup there); when it
// fails the package is not staged and its error is returned. On failure
// nothing of the package files changes.
using BeforeReplace = std::function<StageResult()>;
StageResult stageData(const QByteArray& data, qint64 expectedSize, const QString& fileName,
                      const BeforeReplace& beforeReplace = {});
// Copies the file at `sourcePath` (our own file code, no shell) and stages
// the copy as `fileName`, checking the copy's size against the source's (a
// source that has no size, such as a pipe, is taken as announcing none).
StageResult stageFile(const QString& sourcePath, const QString& fileName);

// The installation backups: every entry of "/root" whose name contains
// ".tar.gz" and, split at "-", has three or more parts starting "bin",
// "AOI". deleteBackupFiles removes them all but `keep` (a file name).
void deleteBackupFiles(const QString& keep = QString());
// When the installation directory exists, archives it into
// "/root/bin-AOI-<yyyy-MM-dd-hh:mm:ss>.tar.gz" with "tar" through the command
// runner; only once that went through are the earlier backups removed, so
// one backup is kept at a time. A failed archive is removed, the earlier
// backups stay, and the failure is returned. Succeeds without archiving when
// there is no installation directory.
StageResult backUpInstallation();

} // namespace UpdatePackage

/*
 * Puts an update package into the installation directory so that a refused one leaves the present
 * package untouched. stageData and stageFile both write a staging file outside that directory, let
 * checkStaged judge its size and contents, and leave the move to replaceWith, which runs the
 * caller's hook, renames the file and then clears out the other packages. Each of these helpers
 * deletes the staging file when it fails, so the callers just pass the result on.
 * backUpInstallation fits the hook and keeps one archive of the installation.
 */
#include "settings/updatepackage.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "core/filecopy.h"
#include "platform/clock.h"
#include "platform/commandrunner.h"
#include "platform/syspaths.h"
#include "settings/rararchive.h"

namespace UpdatePackage {

const char* const kBaseName = "newupdate";
const char* const kFactoryResetName = "newupdate.tar.gz";

namespace {

// Applies to each tar, gzip or unzip check on its own; the RAR check runs without it.
const int kListTimeoutMs = 120000;
const int kBackupTimeoutMs = 30 * 60 * 1000;

// Beside the installation directory, so that a backup made before the
// package moves in does not hold it.
QString stagingPath(const QString& fileName)
{
    // The staging file shares the parent directory because rename() works only within one
    // filesystem. Its leading dot also keeps isPackageFile from matching it, as the part before
    // the first "." is empty.
    return SysPaths::map(QStringLiteral("/root")) + QStringLiteral("/.staging-") + fileName;
}

// Every package file of the installation directory but `keep`.
void removePackageFilesBut(const QString& keep)
{
    // An empty `keep` equals no entry name, so every package file goes; removePackageFiles relies
    // on this.
    QDir dir(installDir());
    const QStringList entries = dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& entry : entries) {
        if (!isPackageFile(entry) || entry == keep)
            continue;
        const QString path = dir.filePath(entry);
        // A link to a directory is removed as a link; removeRecursively would empty the directory
        // it points to.
        if (QFileInfo(path).isDir() && !QFileInfo(path).isSymLink())
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
    }
}

// Moves the checked staging file into place (replacing a package of the
// same name in one step); the other package files go only once it is there.
StageResult replaceWith(const QString& staged, const QString& fileName, const BeforeReplace& beforeReplace)
{
    // The hook comes after the checks, so no long backup is made for a package that would be
    // refused, and before the rename, so the backup still holds the old package.
    if (beforeReplace) {
        const StageResult ready = beforeReplace();
        if (!ready.ok) {
            QFile::remove(staged);
            return ready;
        }
    }
    const QString target = installPath(fileName);
    if (::rename(QFile::encodeName(staged).constData(), QFile::encodeName(target).constData()) != 0) {
        // The text is taken before the staging file is removed, since that call may overwrite
        // errno.
        const QString why = QString::fromLocal8Bit(strerror(errno));
        QFile::remove(staged);
        return {false, QStringLiteral("cannot move the package into place: %1: %2").arg(target, why)};
    }
    removePackageFilesBut(fileName);
    return {true, QString()};
}

// Runs the cheap size tests first and starts an archive tool only if they pass. A negative
// expectedSize means no size is known: 1000 bytes with 1200 expected are refused here, while 1000
// bytes with -1 go on to depend on the archive check.
StageResult checkStaged(const QString& staged, qint64 expectedSize, const QString& fileName)
{
    const qint64 size = QFileInfo(staged).size();
    if (size <= 0) {
        QFile::remove(staged);
        return {false, QStringLiteral("empty package")};
    }
    if (expectedSize >= 0 && size != expectedSize) {
        QFile::remove(staged);
        return {false, QStringLiteral("incomplete package: %1 of %2 bytes").arg(size).arg(expectedSize)};
    }
    const ArchiveCheck kind = archiveCheckFor(fileName);
    if (expectedSize < 0 && !checkReadsToEnd(kind)) {
        // Neither a length nor an archive check could tell a cut package.
        QFile::remove(staged);
        return {false,
                QStringLiteral("package of %1 bytes without an announced length cannot be shown whole").arg(size)};
    }
    if (!archiveLists(staged, kind)) {
        QFile::remove(staged);
        return {false, QStringLiteral("the package does not list as an archive")};
    }
    return {true, QString()};
}

} // namespace

QString installDir()
{
    return SysPaths::map(QStringLiteral("/root/bin-AOI"));
}

QString installPath(const QString& fileName)
{
    return installDir() + QLatin1Char('/') + fileName;
}

QString onlineFileName(const QString& name)
{
    // For "V17_1.tar.gz", "gz" is at 10 and "tar" at 6, so pos ends at 6 and mid(5) gives
    // ".tar.gz", hence "newupdate.tar.gz". With no match pos stays 100, and a name shorter than
    // that adds nothing to "newupdate".
    int pos = 100;
    for (const char* s : {"gz", "tar", "rar"}) {
        const int at = name.indexOf(QLatin1String(s));
        if (at >= 0 && at < pos)
            pos = at;
    }
    return QLatin1String(kBaseName) + name.mid(std::max(pos - 1, 0));
}

QString usbFileName(const QString& fileName)
{
    // The search is for whole extensions, so "pkg-2.zip" becomes "newupdate.zip", while a plain
    // ".tar" or ".gz" gives the empty string, which callers must not stage under.
    for (const char* s : {".tar.gz", ".tar.xz", ".rar", ".zip"})
        if (fileName.contains(QLatin1String(s)))
            return QLatin1String(kBaseName) + QLatin1String(s);
    return QString();
}

bool isPackageFile(const QString& entryName)
{
    // "newupdate.tar.gz" and a bare "newupdate" match, "newupdate2.rar" does not. Stored names
    // must keep this form, or the next update will not clear them away.
    return entryName.section(QLatin1Char('.'), 0, 0) == QLatin1String(kBaseName);
}

void removePackageFiles()
{
    removePackageFilesBut(QString());
}

// The match is case-sensitive, so "newupdate.ZIP" counts as SizeOnly and is accepted only with a
// matching announced size.
ArchiveCheck archiveCheckFor(const QString& fileName)
{
    if (fileName.endsWith(QLatin1String(".tar")))
        return ArchiveCheck::Tar;
    // Must come before the ".gz" test, which would also match ".tar.gz" and check just the
    // compression, not the tar inside.
    if (fileName.endsWith(QLatin1String(".tar.gz")) || fileName.endsWith(QLatin1String(".tar.xz")))
        return ArchiveCheck::CompressedTar;
    if (fileName.endsWith(QLatin1String(".gz")))
        return ArchiveCheck::Gzip;
    if (fileName.endsWith(QLatin1String(".zip")))
        return ArchiveCheck::Zip;
    if (fileName.endsWith(QLatin1String(".rar")))
        return ArchiveCheck::Rar;
    return ArchiveCheck::SizeOnly;
}

// A new kind counts as not reading to the end until it is listed here, so without an announced
// size it is refused.
bool checkReadsToEnd(ArchiveCheck kind)
{
    return kind == ArchiveCheck::CompressedTar || kind == ArchiveCheck::Gzip || kind == ArchiveCheck::Zip ||
           kind == ArchiveCheck::Rar;
}

bool archiveLists(const QString& path, ArchiveCheck kind)
{
    CommandRunner& runner = CommandRunner::instance();
    CommandRunner::Result r;
    switch (kind) {
    case ArchiveCheck::SizeOnly:
        return true;
    // Read by our own code with no command started, so this case returns directly instead of
    // reaching the exit code test below.
    case ArchiveCheck::Rar: {
        QString why;
        const bool ok = RarArchive::readsToEnd(path, &why);
        if (!ok)
            qWarning().noquote() << "update package is no whole RAR archive:" << path << why;
        return ok;
    }
    case ArchiveCheck::Tar:
    case ArchiveCheck::CompressedTar:
        // No compression option is passed; tar has to recognise gzip or xz from the file itself.
        r = runner.query(QStringLiteral("tar"), {QStringLiteral("-tf"), path}, kListTimeoutMs);
        break;
    case ArchiveCheck::Gzip:
        r = runner.query(QStringLiteral("gzip"), {QStringLiteral("-t"), path}, kListTimeoutMs);
        break;
    case ArchiveCheck::Zip:
        r = runner.query(QStringLiteral("unzip"), {QStringLiteral("-tq"), path}, kListTimeoutMs);
        break;
    }
    if (r.exitCode != 0)
        qWarning().noquote() << "update package does not list:" << path << QString::fromLocal8Bit(r.err).trimmed();
    return r.exitCode == 0;
}

StageResult stageData(const QByteArray& data, qint64 expectedSize, const QString& fileName,
                      const BeforeReplace& beforeReplace)
{
    if (!QDir().mkpath(installDir()))
        return {false, QStringLiteral("path error")};
    const QString staged = stagingPath(fileName);
    QFile out(staged);
    // Truncating drops whatever an interrupted earlier attempt left under the same staging name.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {false, QStringLiteral("path error")};
    // QFile buffers its writes, so a full disk may show only at flush or close; the write count,
    // the flush and the error after close are all checked.
    const bool written = out.write(data) == data.size() && out.flush();
    out.close();
    if (!written || out.error() != QFileDevice::NoError) {
        QFile::remove(staged);
        return {false, QStringLiteral("cannot write the package: ") + out.errorString()};
    }
    StageResult checked = checkStaged(staged, expectedSize, fileName);
    if (!checked.ok)
        return checked;
    return replaceWith(staged, fileName, beforeReplace);
}

StageResult stageFile(const QString& sourcePath, const QString& fileName)
{
    QFile in(sourcePath);
    if (!in.open(QIODevice::ReadOnly))
        return {false, QStringLiteral("cannot read ") + sourcePath};
    // Taken before the copy, so a source that grows or shrinks meanwhile fails the size check. A
    // pipe has no usable size and gets -1, which leaves the proof to the archive check.
    const qint64 expected = in.isSequential() ? -1 : in.size();
    if (!QDir().mkpath(installDir()))
        return {false, QStringLiteral("path error")};
    const QString staged = stagingPath(fileName);
    QFile out(staged);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {false, QStringLiteral("path error")};
    // Read until the source says it has no more (a pipe may have nothing
    // waiting before its end).
    const bool ok = copyRest(in, out) == CopyResult::Copied && in.error() == QFileDevice::NoError && out.flush();
    out.close();
    if (!ok || out.error() != QFileDevice::NoError) {
        QFile::remove(staged);
        return {false, QStringLiteral("cannot copy %1: %2").arg(sourcePath, in.errorString())};
    }
    StageResult checked = checkStaged(staged, expected, fileName);
    if (!checked.ok)
        return checked;
    // The empty hook means no installation backup is made on this path.
    return replaceWith(staged, fileName, {});
}

void deleteBackupFiles(const QString& keep)
{
    QDir root(SysPaths::map(QStringLiteral("/root")));
    const QStringList entries = root.entryList(QDir::Files | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        // "bin-AOI-<yyyy-MM-dd-hh:mm:ss>.tar.gz" splits into six parts and matches;
        // "bin-AOI.tar.gz" gives just two and is left alone.
        const QStringList parts = entry.split(QLatin1Char('-'));
        if (entry != keep && entry.contains(QLatin1String(".tar.gz")) && parts.size() >= 3 &&
            parts[0] == QLatin1String("bin") && parts[1] == QLatin1String("AOI"))
            QFile::remove(root.filePath(entry));
    }
}

StageResult backUpInstallation()
{
    // As the hook of stageData this finds the directory already created by mkpath, so even an
    // empty installation is archived there.
    if (!QFileInfo(installDir()).isDir())
        return {true, QString()};
    const QString root = SysPaths::map(QStringLiteral("/root"));
    const QString stamp = Clock::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-hh:mm:ss"));
    const QString name = QStringLiteral("bin-AOI-") + stamp + QStringLiteral(".tar.gz");
    // The full path matters: GNU tar takes a name with a colon for a remote host unless a slash
    // comes before the colon, and the time stamp contains colons.
    const QString archive = root + QLatin1Char('/') + name;
    // With -C the members are stored as "bin-AOI/...", so unpacking in the parent directory
    // restores them. The archive lies outside the directory it packs and so cannot include itself.
    const CommandRunner::Result r = CommandRunner::instance().run(
        QStringLiteral("tar"), {QStringLiteral("-zcf"), archive, QStringLiteral("-C"), root, QStringLiteral("bin-AOI")},
        kBackupTimeoutMs);
    if (r.exitCode != 0) {
        QFile::remove(archive);
        const QString why = QString::fromLocal8Bit(r.err).trimmed();
        qWarning().noquote() << "installation backup failed, the update is not stored:" << why;
        return {false, QStringLiteral("installation backup failed: ") + why};
    }
    // Reached only after tar succeeded; pruning earlier could leave no backup at all.
    deleteBackupFiles(name);
    return {true, QString()};
}

} // namespace UpdatePackage

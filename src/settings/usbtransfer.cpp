#include "settings/usbtransfer.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

#include "core/filecopy.h"
#include "platform/clock.h"
#include "platform/commandrunner.h"
#include "platform/mountpoint.h"
#include "platform/syspaths.h"
#include "settings/updatepackage.h"

namespace UsbTransfer {

namespace {

bool emptyFolder(const QString& path)
{
    QDir dir(path);
    if (!dir.exists())
        return true;
    bool ok = true;
    const QFileInfoList entries =
        dir.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& e : entries) {
        if (e.isDir() && !e.isSymLink())
            ok = QDir(e.absoluteFilePath()).removeRecursively() && ok;
        else
            ok = QFile::remove(e.absoluteFilePath()) && ok;
    }
    return ok;
}

// The files and folders of one export on the disk, in the order they were
// made, so that a failed export takes them off again. Before each one the
// mount point must still be mounted: a pulled stick's mount point is a
// folder of the system disk.
class ExportWriter
{
public:
    ExportWriter(const QString& mount, const std::function<void()>& afterEachFile)
        : mMount(mount), mAfterEachFile(afterEachFile)
    {
    }

    bool makeFolder(const QString& path)
    {
        if (!mounted(path))
            return false;
        if (!QDir().mkdir(path))
            return fail(QStringLiteral("cannot create"), path);
        mWritten << path;
        return true;
    }

    // Copies the tree at source into the new folder target; links to
    // folders are not followed, what is neither a folder nor a file (a
    // socket, a dangling link) is left out. Stops at the first failure.
    bool copyTree(const QString& source, const QString& target)
    {
        if (!makeFolder(target))
            return false;
        const QFileInfoList entries =
            QDir(source).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        for (const QFileInfo& e : entries) {
            const QString to = target + QLatin1Char('/') + e.fileName();
            if (e.isDir()) {
                if (!e.isSymLink() && !copyTree(e.absoluteFilePath(), to))
                    return false;
            } else if (e.isFile()) {
                if (!copyFile(e.absoluteFilePath(), to))
                    return false;
                if (mAfterEachFile)
                    mAfterEachFile();
            } else {
                qInfo().noquote() << "export: left out" << e.absoluteFilePath();
            }
        }
        return true;
    }

    // Takes off what was written, newest first, as far as the disk lets.
    void removeWritten()
    {
        for (auto it = mWritten.crbegin(); it != mWritten.crend(); ++it)
            if (!QFile::remove(*it))
                QDir().rmdir(*it);
    }

private:
    bool mounted(const QString& path)
    {
        if (isMountPoint(mMount))
            return true;
        return fail(QStringLiteral("USB disk not mounted any more, stopped before"), path);
    }

    // The copy is on the disk when this returns true: flushed, synced and as
    // long as what was read.
    bool copyFile(const QString& from, const QString& to)
    {
        if (!mounted(to))
            return false;
        QFile in(from);
        if (!in.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("cannot read"), from);
        QFile out(to);
        if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return fail(QStringLiteral("cannot create"), to);
        mWritten << to;
        qint64 copied = 0;
        const CopyResult copy = copyRest(in, out, &copied);
        if (copy == CopyResult::ReadFailed)
            return fail(QStringLiteral("cannot read"), from);
        if (copy == CopyResult::WriteFailed)
            return fail(QStringLiteral("cannot write"), to);
        if (!out.flush() || ::fsync(out.handle()) != 0)
            return fail(QStringLiteral("cannot write"), to);
        out.close();
        if (QFileInfo(to).size() != copied)
            return fail(QStringLiteral("size differs after the copy"), to);
        // Unmounted while it was written: it may have landed on the system disk.
        return mounted(to);
    }

    static bool fail(const QString& what, const QString& path)
    {
        qWarning().noquote() << "export:" << what << path;
        return false;
    }

    QString mMount;
    std::function<void()> mAfterEachFile;
    QStringList mWritten;
};

} // namespace

bool exportData(const QString& mountPoint, int cameras, int detections, QString* folder,
                const std::function<void()>& afterEachFile)
{
    const QString stamp = Clock::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_hh.mm.ss"));
    if (folder)
        *folder = stamp;
    const QString mount = SysPaths::map(mountPoint);
    const QString target = mount + QLatin1Char('/') + stamp;
    ExportWriter writer(mount, afterEachFile);
    // The saved pictures go only once their copy is on the disk.
    const bool copied = writer.makeFolder(target) &&
                        writer.copyTree(UpdatePackage::installDir(), target + QStringLiteral("/bin-AOI")) &&
                        CommandRunner::instance().run(QStringLiteral("sync"), {}).exitCode == 0;
    if (!copied) {
        writer.removeWritten();
        qWarning().noquote() << "export to" << mountPoint << "failed; the saved pictures are kept";
        return false;
    }
    bool ok = true;
    for (int c = 1; c <= cameras; ++c)
        for (int d = 1; d <= detections; ++d)
            ok = emptyFolder(QStringLiteral("./originalimage/cammer%1%2").arg(c).arg(d)) && ok;
    return ok;
}

QString stageUsbPackage(const QString& chosenPath)
{
    const QString name = UpdatePackage::usbFileName(QFileInfo(chosenPath).fileName());
    if (name.isEmpty())
        return QStringLiteral("not an update package: ") + chosenPath;
    const UpdatePackage::StageResult r = UpdatePackage::stageFile(chosenPath, name);
    return r.ok ? QString() : r.error;
}

bool installSystemFiles()
{
    const QString getty = UpdatePackage::installPath(QStringLiteral("user@example.com"));
    const QString passwd = UpdatePackage::installPath(QStringLiteral("passwd"));
    if (!QFileInfo::exists(getty) || !QFileInfo::exists(passwd))
        return false;
    CommandRunner& runner = CommandRunner::instance();
    runner.run(QStringLiteral("cp"),
               {QStringLiteral("-f"), getty, SysPaths::map(QStringLiteral("/etc/systemd/system/getty.target.wants/"))});
    runner.run(QStringLiteral("cp"), {QStringLiteral("-f"), passwd, SysPaths::map(QStringLiteral("/etc/passwd"))});
    return true;
}

UpdateOutcome updateFromDisk(const QString& chosenPath, const std::function<void()>& flushAll, QString* error)
{
    if (UpdatePackage::usbFileName(QFileInfo(chosenPath).fileName()).isEmpty())
        return UpdateOutcome::Ignored;
    const QString failed = stageUsbPackage(chosenPath);
    if (!failed.isEmpty()) {
        qWarning().noquote() << "update from the USB disk refused:" << failed;
        if (error)
            *error = failed;
        return UpdateOutcome::Failed;
    }
    if (flushAll)
        flushAll();
    installSystemFiles();
    CommandRunner& runner = CommandRunner::instance();
    runner.system(QStringLiteral("sync"));
    runner.system(QStringLiteral("reboot"));
    return UpdateOutcome::Restarted;
}

} // namespace UsbTransfer

#include "settings/usbtransfer.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/exportwriter.h"
#include "platform/clock.h"
#include "platform/commandrunner.h"
#include "platform/syspaths.h"
#include "settings/updatepackage.h"

namespace UsbTransfer {

namespace {

// Removes the pictures below `folder` whose copy below `copy` (the same
// path below it) is on the disk and as long as they are: what was saved
// after its folder was copied, or grew since, stays for the next export.
// Sub-folders left empty go too. False when a picture could not be removed.
bool removeCopied(const QString& folder, const QString& copy)
{
    bool ok = true;
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& e : entries) {
        const QString copied = copy + QLatin1Char('/') + e.fileName();
        if (e.isDir() && !e.isSymLink()) {
            ok = removeCopied(e.absoluteFilePath(), copied) && ok;
            QDir().rmdir(e.absoluteFilePath());
            continue;
        }
        const QFileInfo onDisk(copied);
        if (!onDisk.isFile() || onDisk.size() != e.size())
            continue;
        if (!QFile::remove(e.absoluteFilePath())) {
            qWarning().noquote() << "export: cannot remove the exported picture" << e.absoluteFilePath();
            ok = false;
        }
    }
    return ok;
}

// Where the copy of the installation folder `local` lies below `copyRoot`
// (the installation's copy on the disk); empty when `local` is not inside
// the installation (the demo's working folder), so it was not copied.
QString copyOf(const QString& local, const QString& copyRoot)
{
    const QString install = QFileInfo(UpdatePackage::installDir()).canonicalFilePath();
    const QString path = QFileInfo(local).canonicalFilePath();
    if (install.isEmpty() || path.isEmpty() || !path.startsWith(install + QLatin1Char('/')))
        return QString();
    return copyRoot + path.mid(install.size());
}

} // namespace

bool exportData(const QString& mountPoint, int cameras, int detections, QString* folder,
                const std::function<void()>& afterEachFile)
{
    const QString stamp = Clock::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_hh.mm.ss"));
    if (folder)
        *folder = stamp;
    const QString mount = SysPaths::map(mountPoint);
    const QString target = mount + QLatin1Char('/') + stamp;
    const QString copyRoot = target + QStringLiteral("/bin-AOI");
    ExportWriter writer(mount, afterEachFile);
    // The saved pictures go only once their copy is on the disk.
    // Synced while the disk stayed: the folders' entries are on it too.
    const bool copied = writer.makeFolder(target) && writer.copyTree(UpdatePackage::installDir(), copyRoot) &&
                        CommandRunner::instance().run(QStringLiteral("sync"), {}).exitCode == 0 &&
                        writer.mounted(QStringLiteral("clearing the saved pictures"));
    if (!copied) {
        writer.removeWritten();
        qWarning().noquote() << "export to" << mountPoint << "failed; the saved pictures are kept";
        return false;
    }
    bool ok = true;
    for (int c = 1; c <= cameras; ++c) {
        for (int d = 1; d <= detections; ++d) {
            const QString pictures = QStringLiteral("./originalimage/cammer%1%2").arg(c).arg(d);
            const QString copy = copyOf(pictures, copyRoot);
            if (!copy.isEmpty())
                ok = removeCopied(pictures, copy) && ok;
        }
    }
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

#include "settings/usbtransfer.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "platform/clock.h"
#include "platform/commandrunner.h"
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

} // namespace

bool copyTree(const QString& source, const QString& target)
{
    if (!QDir().mkpath(target))
        return false;
    bool ok = true;
    const QFileInfoList entries =
        QDir(source).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& e : entries) {
        const QString to = target + QLatin1Char('/') + e.fileName();
        if (e.isDir()) {
            if (!e.isSymLink())
                ok = copyTree(e.absoluteFilePath(), to) && ok;
            continue;
        }
        QFile::remove(to);
        if (!QFile::copy(e.absoluteFilePath(), to)) {
            qWarning().noquote() << "export: cannot copy" << e.absoluteFilePath();
            ok = false;
        }
    }
    return ok;
}

bool exportData(const QString& mountPoint, int cameras, int detections, QString* folder)
{
    const QString stamp = Clock::currentDateTime().toString(QStringLiteral("yyyy-MM-dd_hh.mm.ss"));
    if (folder)
        *folder = stamp;
    const QString target = SysPaths::map(mountPoint) + QLatin1Char('/') + stamp;
    if (!QDir().mkpath(target)) {
        qWarning().noquote() << "export: cannot create" << target;
        return false;
    }
    if (!copyTree(UpdatePackage::installDir(), target + QStringLiteral("/bin-AOI")))
        return false;
    bool ok = true;
    for (int c = 1; c <= cameras; ++c)
        for (int d = 1; d <= detections; ++d)
            ok = emptyFolder(QStringLiteral("./originalimage/cammer%1%2").arg(c).arg(d)) && ok;
    if (CommandRunner::instance().run(QStringLiteral("sync"), {}).exitCode != 0)
        ok = false;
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

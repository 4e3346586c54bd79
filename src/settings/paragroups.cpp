#include "settings/paragroups.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "core/wizardpara.h"
#include "platform/syspaths.h"
#include "settings/updatepackage.h"

namespace ParaGroups {

namespace {

const QString kRoot = QStringLiteral("paraGroup");
const QString kDefault = QStringLiteral("default");

QString groupPath(const QString& name)
{
    return kRoot + QLatin1Char('/') + name;
}

QString templateFolder(int camera, int detect)
{
    return QStringLiteral("cammer%1%2").arg(camera).arg(detect);
}

bool copyFile(const QString& from, const QString& to)
{
    if (QFileInfo::exists(to) && !QFile::remove(to)) {
        qWarning("parameter group: %s cannot be replaced", qPrintable(to));
        return false;
    }
    if (!QFile::copy(from, to)) {
        qWarning("parameter group: %s not copied to %s", qPrintable(from), qPrintable(to));
        return false;
    }
    return true;
}

} // namespace

NameCheck checkName(const QString& name)
{
    if (name.isEmpty())
        return NameCheck::Empty;
    if (name == kDefault)
        return NameCheck::Reserved;
    // A leading "." would make a hidden folder, which the listing leaves out.
    if (name.startsWith(QLatin1Char('.')) || name.startsWith(QLatin1Char('-')))
        return NameCheck::Invalid;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return NameCheck::Invalid;
    }
    return NameCheck::Ok;
}

QVector<Entry> list()
{
    QVector<Entry> out;
    const QStringList folders = WizardPara::paraGroupFolders();
    for (int i = 0; i < folders.size(); ++i) {
        if (folders.at(i) != kDefault)
            out.append({folders.at(i), i});
    }
    return out;
}

int positionOf(const QString& name)
{
    return WizardPara::paraGroupFolders().indexOf(name);
}

bool copyRecursively(const QString& from, const QString& to)
{
    const QFileInfo info(from);
    if (!info.isDir())
        return copyFile(from, to);
    if (!QDir().mkpath(to)) {
        qWarning("parameter group: folder %s not made", qPrintable(to));
        return false;
    }
    bool ok = true;
    const QDir dir(from);
    for (const QString& entry : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        ok = copyRecursively(dir.filePath(entry), to + QLatin1Char('/') + entry) && ok;
    return ok;
}

bool backup(const QString& name, int cameras, int detections)
{
    if (checkName(name) != NameCheck::Ok)
        return false;
    const QString group = groupPath(name);
    QDir old(group);
    if (old.exists() && !old.removeRecursively()) {
        qWarning("parameter group: old %s not removed", qPrintable(group));
        return false;
    }
    if (!QDir().mkpath(group)) {
        qWarning("parameter group: folder %s not made", qPrintable(group));
        return false;
    }
    bool ok = true;
    for (int c = 1; c <= cameras; ++c) {
        for (int d = 1; d <= detections; ++d) {
            const QString folder = templateFolder(c, d);
            if (QFileInfo(folder).isDir())
                ok = copyRecursively(folder, group + QLatin1Char('/') + folder) && ok;
        }
    }
    return copyFile(QStringLiteral("PARAM.db"), group + QStringLiteral("/PARAM.db")) && ok;
}

bool restore(const QString& name, int cameras, int detections)
{
    if (checkName(name) != NameCheck::Ok)
        return false;
    const QDir group(groupPath(name));
    if (!group.exists())
        return false;
    for (int c = 1; c <= cameras; ++c) {
        for (int d = 1; d <= detections; ++d)
            QDir(templateFolder(c, d)).removeRecursively();
    }
    bool ok = true;
    for (const QString& entry : group.entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        ok = copyRecursively(group.filePath(entry), entry) && ok;
    return ok;
}

bool remove(const QString& name)
{
    if (checkName(name) != NameCheck::Ok)
        return false;
    QDir group(groupPath(name));
    return !group.exists() || group.removeRecursively();
}

bool stageFactoryPackage()
{
    const QString package = groupPath(kDefault) + QStringLiteral("/20clearsh.tar.gz");
    if (!QFileInfo(package).isFile()) {
        qWarning("factory package %s missing", qPrintable(package));
        return false;
    }
    const QString target = UpdatePackage::installPath(QLatin1String(UpdatePackage::kFactoryResetName));
    QDir().mkpath(QFileInfo(target).absolutePath());
    return copyFile(package, target);
}

} // namespace ParaGroups

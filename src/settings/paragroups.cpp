#include "settings/paragroups.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <fcntl.h>
#include <stdio.h>

#include "core/wizardpara.h"
#include "settings/updatepackage.h"

namespace ParaGroups {

namespace {

const QString kRoot = QStringLiteral("paraGroup");
const QString kDefault = QStringLiteral("default");
// Hidden, so never listed and never a group name (checkName refuses a
// leading "."): the backup being written, and the group it replaces for the
// moment of the swap. Either one found at the start of a backup is left
// from an interrupted one.
const QString kStaging = kRoot + QStringLiteral("/.backup");
const QString kReplaced = kRoot + QStringLiteral("/.replaced");
const int kNameMax = 255; // bytes of one folder name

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

// Swaps two folders in one step where the file system can; false (and
// nothing changed) where it cannot.
bool exchangeFolders(const QString& a, const QString& b)
{
    return ::renameat2(AT_FDCWD, QFile::encodeName(a).constData(), AT_FDCWD, QFile::encodeName(b).constData(),
                       RENAME_EXCHANGE) == 0;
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
        return NameCheck::BadStart;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return NameCheck::BadCharacter;
    }
    // File names are UTF-8, the program's locale codec.
    if (name.toUtf8().size() > kNameMax)
        return NameCheck::TooLong;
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
    for (const QString& leftover : {kStaging, kReplaced}) {
        if (QFileInfo::exists(leftover) && !QDir(leftover).removeRecursively()) {
            qWarning("parameter group: %s left from an earlier backup not removed", qPrintable(leftover));
            return false;
        }
    }
    if (!QDir().mkpath(kStaging)) {
        qWarning("parameter group: folder %s not made", qPrintable(kStaging));
        return false;
    }
    bool ok = true;
    for (int c = 1; c <= cameras; ++c) {
        for (int d = 1; d <= detections; ++d) {
            const QString folder = templateFolder(c, d);
            if (QFileInfo(folder).isDir())
                ok = ok && copyRecursively(folder, kStaging + QLatin1Char('/') + folder);
        }
    }
    ok = ok && copyFile(QStringLiteral("PARAM.db"), kStaging + QStringLiteral("/PARAM.db"));

    const QString group = groupPath(name);
    const bool replacing = QFileInfo::exists(group);
    if (ok && replacing && exchangeFolders(kStaging, group)) {
        // One step: the group holds the new copy, the staging folder the old
        // one; a power loss at any moment leaves one whole group in place.
        if (!QDir(kStaging).removeRecursively())
            qWarning("parameter group: old copy %s not removed", qPrintable(kStaging));
        return true;
    }
    if (ok && replacing && !QDir().rename(group, kReplaced)) {
        qWarning("parameter group: old %s not moved aside", qPrintable(group));
        ok = false;
    }
    if (ok && !QDir().rename(kStaging, group)) {
        qWarning("parameter group: %s not moved into place", qPrintable(group));
        if (replacing && !QDir().rename(kReplaced, group))
            qCritical("parameter group: old %s not moved back from %s", qPrintable(group), qPrintable(kReplaced));
        ok = false;
    }
    if (!ok) {
        QDir(kStaging).removeRecursively();
        return false;
    }
    if (replacing && !QDir(kReplaced).removeRecursively())
        qWarning("parameter group: old copy %s not removed", qPrintable(kReplaced));
    return true;
}

bool isRestorable(const QString& name)
{
    if (checkName(name) != NameCheck::Ok || !QFileInfo(groupPath(name)).isDir())
        return false;
    const QString file = groupPath(name) + QStringLiteral("/PARAM.db");
    if (!QFileInfo(file).isFile())
        return false;
    const QString connection = QStringLiteral("paraGroupCheck");
    bool holdsSet = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        // Read-only: the check neither creates nor changes the group's file.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        db.setDatabaseName(file);
        if (db.open()) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("select value from sysparam where name=?"));
            q.addBindValue(QStringLiteral("paramsjson"));
            if (q.exec()) {
                const QString text = q.next() ? q.value(0).toString() : QString();
                if (!text.isEmpty()) {
                    holdsSet = QJsonDocument::fromJson(text.toUtf8()).isObject();
                } else {
                    // The older layout: one row per group of values.
                    holdsSet = q.exec(QStringLiteral("select count(*) from sysparam where name<>'paramsjson'")) &&
                               q.next() && q.value(0).toInt() > 0;
                }
            }
            q = QSqlQuery();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    if (!holdsSet)
        qWarning("parameter group: %s holds no parameter set", qPrintable(file));
    return holdsSet;
}

bool restore(const QString& name, int cameras, int detections)
{
    if (!isRestorable(name))
        return false;
    const QDir group(groupPath(name));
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

FactoryPackage stageFactoryPackage()
{
    const QString package = groupPath(kDefault) + QStringLiteral("/20clearsh.tar.gz");
    if (!QFileInfo(package).isFile()) {
        qWarning("factory package %s missing", qPrintable(package));
        return FactoryPackage::Missing;
    }
    const UpdatePackage::StageResult staged =
        UpdatePackage::stageFile(package, QLatin1String(UpdatePackage::kFactoryResetName));
    if (!staged.ok) {
        qWarning("factory package %s not staged: %s", qPrintable(package), qPrintable(staged.error));
        return FactoryPackage::NotStaged;
    }
    return FactoryPackage::Staged;
}

} // namespace ParaGroups

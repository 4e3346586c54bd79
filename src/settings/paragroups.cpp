#include "settings/paragroups.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <memory>
#include <unistd.h>

#include "core/parametermanager.h"
#include "core/savefile.h"
#include "core/wizardpara.h"
#include "settings/updatepackage.h"

namespace ParaGroups {

namespace {

const QString kRoot = QStringLiteral("paraGroup");
const QString kDefault = QStringLiteral("default");
// Hidden, so never listed and never a group name (checkName refuses a
// leading "."): the backup being written, and the folder that holds the
// group it replaces, under the group's name, for the moment of the swap
// where the file system cannot exchange two folders in one step.
const QString kStaging = kRoot + QStringLiteral("/.backup");
const QString kReplaced = kRoot + QStringLiteral("/.replaced");
// A restore: the entries being copied in, the working entries they replace
// (moved aside during the swap), and the list of the targets, written
// before the swap begins and removed when it is complete.
const QString kRestoring = kRoot + QStringLiteral("/.restore");
const QString kRestoredAside = kRoot + QStringLiteral("/.restore-old");
const QString kSwapList = kRestoring + QStringLiteral("/.swap");
const int kNameMax = 255; // bytes of one folder name

DiskStepSeam& diskStepSeam()
{
    static DiskStepSeam seam;
    return seam;
}

// Tells the seam about a step; false when it fails the step.
bool atStep(DiskStep step, const QString& path)
{
    return !diskStepSeam() || diskStepSeam()(step, path);
}

// Pushes the file, or the entries of the folder, at `path` to the disk.
bool flush(const QString& path)
{
    int error = atStep(DiskStep::Flush, path) ? 0 : EIO;
    if (!error) {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0 || ::fsync(fd) != 0)
            error = errno;
        if (fd >= 0)
            ::close(fd);
    }
    if (error)
        qWarning("parameter group: %s not flushed to the disk: %s", qPrintable(path), strerror(error));
    return !error;
}

// flush() for every file and folder below `path`, and then `path`.
bool flushTree(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink()) {
        const QDir dir(path);
        for (const QString& entry : dir.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden)) {
            if (!flushTree(dir.filePath(entry)))
                return false;
        }
    }
    return flush(path);
}

QString groupPath(const QString& name)
{
    return kRoot + QLatin1Char('/') + name;
}

QString templateFolder(int camera, int detect)
{
    return QStringLiteral("cammer%1%2").arg(camera).arg(detect);
}

// Where a backup keeps the old group `name` between the two renames.
QString replacedPath(const QString& name)
{
    return kReplaced + QLatin1Char('/') + name;
}

// True for a file, folder or link, a dangling link included.
bool present(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

bool removeEntry(const QString& path)
{
    const QFileInfo info(path);
    if (info.isDir() && !info.isSymLink())
        return QDir(path).removeRecursively();
    return !present(path) || QFile::remove(path);
}

bool move(const QString& from, const QString& to)
{
    atStep(DiskStep::Swap, to);
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    qWarning("parameter group: %s not moved to %s: %s", qPrintable(from), qPrintable(to), strerror(errno));
    return false;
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

// Keys every stored parameter document has; a document without them (such
// as "{}") would load as the default set.
const char* const kSetKeys[] = {"sysFun", "trigInDelay", "cameras"};

bool holdsSetKeys(const QJsonObject& document)
{
    for (const char* key : kSetKeys) {
        if (!document.contains(QLatin1String(key)))
            return false;
    }
    return true;
}

// One entry of the working directory that a restore replaces.
struct Target
{
    QString name;
    bool existed; // the working directory had an entry of that name
};

QString stagedPath(const QString& name)
{
    return kRestoring + QLatin1Char('/') + name;
}

QString asidePath(const QString& name)
{
    return kRestoredAside + QLatin1Char('/') + name;
}

bool writeSwapList(const QVector<Target>& targets)
{
    QJsonArray list;
    for (const Target& t : targets)
        list.append(QJsonObject{{QStringLiteral("name"), t.name}, {QStringLiteral("existed"), t.existed}});
    const QByteArray text = QJsonDocument(list).toJson();
    // Written beside and renamed: the list is there whole or not at all.
    QString why;
    if (writeWhole(kSwapList, text, &why))
        return true;
    qWarning("parameter group: %s not written: %s", qPrintable(kSwapList), qPrintable(why));
    return false;
}

bool readSwapList(QVector<Target>* targets)
{
    QFile file(kSwapList);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isArray())
        return false;
    for (const QJsonValue& v : doc.array()) {
        const QString name = v.toObject().value(QStringLiteral("name")).toString();
        if (name.isEmpty() || name.contains(QLatin1Char('/')))
            return false;
        targets->append({name, v.toObject().value(QStringLiteral("existed")).toBool()});
    }
    return true;
}

// Takes a swap back, last target first: an entry moved in goes back to the
// staging folder, the working entry moved aside returns. An entry that was
// there before and was not moved aside yet is still the working one.
bool takeBack(const QVector<Target>& targets)
{
    bool ok = true;
    for (int i = targets.size() - 1; i >= 0; --i) {
        const Target& t = targets.at(i);
        const bool movedAside = present(asidePath(t.name));
        const bool movedIn = present(t.name) && (movedAside || !t.existed);
        if (movedIn && !move(t.name, stagedPath(t.name))) {
            ok = false;
            continue;
        }
        if (movedAside && !move(asidePath(t.name), t.name))
            ok = false;
    }
    return ok;
}

bool removeLeftover(const QString& path)
{
    if (removeEntry(path))
        return true;
    qWarning("parameter group: %s not removed", qPrintable(path));
    return false;
}

// A restore cut off during its swap is taken back; the folders of a
// restore that did not reach its swap, or had finished it, are removed.
bool recoverRestore()
{
    if (present(kSwapList)) {
        QVector<Target> targets;
        if (!readSwapList(&targets) || !takeBack(targets)) {
            qCritical("parameter group: the restore cut off during its swap could not be taken back (%s)",
                      qPrintable(kSwapList));
            return false;
        }
        qWarning("parameter group: a restore cut off during its swap was taken back");
        if (!QFile::remove(kSwapList))
            return false;
    }
    const bool staged = removeLeftover(kRestoring);
    return removeLeftover(kRestoredAside) && staged;
}

// An old group that a backup moved aside returns when its group is
// missing: the new copy never took its place.
bool recoverBackup()
{
    bool ok = true;
    if (present(kReplaced)) {
        if (QFileInfo(kReplaced + QStringLiteral("/PARAM.db")).isFile()) {
            // An earlier version kept the old group here without its name.
            qWarning("parameter group: %s holds a group of unknown name", qPrintable(kReplaced));
        } else {
            const QStringList names = QDir(kReplaced).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
            for (const QString& name : names) {
                if (checkName(name) != NameCheck::Ok || present(groupPath(name)))
                    continue;
                if (move(replacedPath(name), groupPath(name)))
                    qWarning("parameter group: %s put back after an interrupted backup", qPrintable(name));
                else
                    ok = false;
            }
        }
        // What could not be put back stays for the next run.
        ok = ok && removeLeftover(kReplaced);
    }
    return removeLeftover(kStaging) && ok;
}

// Swaps two folders in one step where the file system can; false (and
// nothing changed) where it cannot.
bool exchangeFolders(const QString& a, const QString& b)
{
    atStep(DiskStep::Swap, b);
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
    // Spaces at either end and invisible characters make a name look like
    // another one in the list.
    if (name.startsWith(QLatin1Char(' ')) || name.endsWith(QLatin1Char(' ')))
        return NameCheck::BadCharacter;
    for (int i = 0; i < name.size(); ++i) {
        // By code point; a surrogate half without its partner stays one.
        uint c = name.at(i).unicode();
        if (name.at(i).isHighSurrogate() && i + 1 < name.size() && name.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(name.at(i), name.at(i + 1));
            ++i;
        }
        if (c == '/' || c == '\\')
            return NameCheck::BadCharacter;
        switch (QChar::category(c)) {
        case QChar::Other_Control:
        case QChar::Other_Format:
        case QChar::Other_Surrogate:
        case QChar::Separator_Line:
        case QChar::Separator_Paragraph:
            return NameCheck::BadCharacter;
        case QChar::Separator_Space:
            if (c != ' ')
                return NameCheck::BadCharacter;
            break;
        default:
            break;
        }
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
    if (!recoverInterrupted())
        return false;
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
    // The copy is on the disk, every file and folder, before it takes the
    // group's place: a power loss cannot leave the group short or empty.
    ok = ok && flushTree(kStaging) && flush(kRoot);

    const QString group = groupPath(name);
    const bool replacing = QFileInfo::exists(group);
    if (ok && replacing && exchangeFolders(kStaging, group)) {
        // One step: the group holds the new copy, the staging folder the old
        // one; a power loss at any moment leaves one whole group in place.
        // The old copy goes once the exchange is on the disk.
        if (!flush(kRoot)) {
            if (!exchangeFolders(kStaging, group))
                qCritical("parameter group: old %s not put back from %s", qPrintable(group), qPrintable(kStaging));
            QDir(kStaging).removeRecursively();
            return false;
        }
        atStep(DiskStep::RemoveOld, kStaging);
        if (!QDir(kStaging).removeRecursively())
            qWarning("parameter group: old copy %s not removed", qPrintable(kStaging));
        return true;
    }
    // Two steps: the old group waits under its name in kReplaced, where
    // recoverInterrupted finds it should the second step never come.
    const QString aside = replacedPath(name);
    if (ok && replacing && !(QDir().mkpath(kReplaced) && move(group, aside))) {
        qWarning("parameter group: old %s not moved aside", qPrintable(group));
        ok = false;
    }
    if (ok && !move(kStaging, group)) {
        qWarning("parameter group: %s not moved into place", qPrintable(group));
        if (replacing && !move(aside, group))
            qCritical("parameter group: old %s not moved back from %s", qPrintable(group), qPrintable(aside));
        ok = false;
    } else if (ok && !flush(kRoot)) {
        // Not known on the disk: the old group takes its place again.
        if (!move(group, kStaging) || (replacing && !move(aside, group)))
            qCritical("parameter group: old %s not put back", qPrintable(group));
        ok = false;
    }
    if (!ok) {
        QDir(kStaging).removeRecursively();
        return false;
    }
    if (replacing)
        atStep(DiskStep::RemoveOld, kReplaced);
    if (replacing && !QDir(kReplaced).removeRecursively())
        qWarning("parameter group: old copy %s not removed", qPrintable(aside));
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
                    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
                    holdsSet = doc.isObject() && holdsSetKeys(doc.object());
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

BoardWiring wiringOf(const QString& name)
{
    if (checkName(name) != NameCheck::Ok)
        return BoardWiring();
    const QString connection = QStringLiteral("paraGroupWiring");
    QString text;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        db.setDatabaseName(groupPath(name) + QStringLiteral("/PARAM.db"));
        if (QFileInfo(db.databaseName()).isFile() && db.open()) {
            QSqlQuery q(db);
            q.prepare(QStringLiteral("select value from sysparam where name=?"));
            q.addBindValue(QStringLiteral("paramsjson"));
            if (q.exec() && q.next())
                text = q.value(0).toString();
            q = QSqlQuery();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isObject())
        return BoardWiring();
    int dnum = 0;
    const std::unique_ptr<WizardPara> set = ParameterManager::asLoaded(doc.object(), &dnum);
    return BoardWiring::of(*set, dnum);
}

bool restore(const QString& name, int cameras, int detections)
{
    if (!isRestorable(name) || !recoverInterrupted())
        return false;
    const QDir group(groupPath(name));
    QStringList replaced; // the template folders of the current counts
    for (int c = 1; c <= cameras; ++c) {
        for (int d = 1; d <= detections; ++d)
            replaced << templateFolder(c, d);
    }
    QStringList names = group.entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    // The groups' own folder is never a target, and the current group is
    // the restored one.
    names.removeAll(kRoot);
    const QString addFile = WizardPara::addFileName();
    names.removeAll(addFile);
    const int position = positionOf(name);
    for (const QString& folder : replaced) {
        if (!names.contains(folder))
            names << folder;
    }

    if (!QDir().mkpath(kRestoring)) {
        qWarning("parameter group: folder %s not made", qPrintable(kRestoring));
        return false;
    }
    // Every new entry is copied whole beside the working setup first.
    QVector<Target> targets;
    bool ok = true;
    for (const QString& entry : names) {
        const QString from = group.filePath(entry);
        const bool inGroup = present(from);
        const bool existed = present(entry);
        if (!inGroup && !existed)
            continue;
        targets.append({entry, existed});
        if (!inGroup)
            continue;
        const bool merged = !replaced.contains(entry) && QFileInfo(from).isDir() && QFileInfo(entry).isDir();
        if (merged)
            ok = ok && copyRecursively(entry, stagedPath(entry));
        ok = ok && copyRecursively(from, stagedPath(entry));
    }
    // The current group changes with the setup, in the same swap.
    QString why;
    if (ok && !writeWhole(stagedPath(addFile), WizardPara::addFileText(position, name), &why)) {
        qWarning("parameter group: %s not written: %s", qPrintable(stagedPath(addFile)), qPrintable(why));
        ok = false;
    }
    targets.append({addFile, present(addFile)});
    ok = ok && writeSwapList(targets);
    // Everything copied, and the list, is on the disk before the swap.
    ok = ok && flushTree(kRestoring) && flush(kRoot);
    if (!ok) {
        removeLeftover(kRestoring);
        return false;
    }

    // The swap: the working entry aside, the new one in its place.
    ok = QDir().mkpath(kRestoredAside);
    for (const Target& t : targets) {
        ok = ok && (!t.existed || move(t.name, asidePath(t.name)));
        ok = ok && (!present(stagedPath(t.name)) || move(stagedPath(t.name), t.name));
    }
    // The swap is on the disk before its list goes (without the list it is
    // complete), and the list is gone from the disk before the entries it
    // replaced go.
    ok = ok && flush(QStringLiteral(".")) && flush(kRestoredAside);
    ok = ok && QFile::remove(kSwapList) && flush(kRestoring);
    if (!ok && !takeBack(targets)) {
        qCritical("parameter group: restore of %s not taken back; %s is kept for the next start", qPrintable(name),
                  qPrintable(kSwapList));
        return false;
    }
    QFile::remove(kSwapList);
    removeLeftover(kRestoring);
    atStep(DiskStep::RemoveOld, kRestoredAside);
    removeLeftover(kRestoredAside);
    return ok;
}

bool remove(const QString& name)
{
    if (checkName(name) != NameCheck::Ok)
        return false;
    QDir group(groupPath(name));
    if (!group.exists() || group.removeRecursively())
        return true;
    qWarning("parameter group: %s not removed", qPrintable(group.path()));
    return false;
}

void setDiskStepSeam(DiskStepSeam seam)
{
    diskStepSeam() = std::move(seam);
}

bool recoverInterrupted()
{
    const bool restored = recoverRestore();
    return recoverBackup() && restored;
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

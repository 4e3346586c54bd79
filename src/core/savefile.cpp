/*
 * Writes files through QSaveFile in two steps, first complete beside their targets, then swapped
 * in. writeWhole is the one-file case of writeAllWhole, which ends each file through commitWhole,
 * and dropCut is the shared way out for a write the disk did not take in full. removeSwapLeftovers
 * clears the temporary files that remain when the process dies between the two steps.
 */
#include "core/savefile.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QtDebug>
#include <memory>
#include <vector>

namespace {

bool dropCut(QSaveFile& file, QString* error)
{
    // Cancelling marks the file as failed, so the commit that follows discards the new file
    // instead of renaming it; its false result is expected.
    file.cancelWriting();
    file.commit(); // drops the new file
    if (error)
        *error = QStringLiteral("the disk took only part of the file (full?)");
    return false;
}

} // namespace

bool commitWhole(QSaveFile& file, QString* error)
{
    // Flushed separately because a short write of buffered bytes shows here, while the target is
    // still untouched.
    if (!file.flush())
        return dropCut(file, error);
    if (file.commit())
        return true;
    if (error)
        *error = file.errorString();
    return false;
}

bool writeWhole(const QString& path, const QByteArray& bytes, QString* error, QFileDevice::Permissions permissions)
{
    return writeAllWhole({{path, bytes, permissions}}, nullptr, error);
}

// The first loop writes and flushes everything, the second swaps in list order. If the second of
// three files is cut short, the first is dropped unswapped. A commit that fails in the second loop
// drops that file and the later ones, but those before it are already in place.
bool writeAllWhole(const QList<WholeFile>& files, QString* failed, QString* error)
{
    // A new file not swapped in is dropped when its QSaveFile goes.
    std::vector<std::unique_ptr<QSaveFile>> beside;
    const auto fail = [failed](const QString& path) {
        if (failed)
            *failed = path;
        return false;
    };
    for (const WholeFile& w : files) {
        auto file = std::make_unique<QSaveFile>(w.path);
        if (!file->open(QIODevice::WriteOnly)) {
            if (error)
                *error = file->errorString();
            return fail(w.path);
        }
        // Set before the swap, so the file has these permissions from the moment it appears under
        // its name.
        if (w.permissions)
            file->setPermissions(w.permissions);
        if (file->write(w.bytes) != w.bytes.size() || !file->flush()) {
            dropCut(*file, error);
            return fail(w.path);
        }
        beside.push_back(std::move(file));
    }
    for (std::unique_ptr<QSaveFile>& file : beside) {
        if (!commitWhole(*file, error))
            return fail(file->fileName());
    }
    return true;
}

int removeSwapLeftovers(const QString& root, const QStringList& swapped)
{
    static const QRegularExpression kTemporary(QStringLiteral("\\.[A-Za-z]{6}$"));
    const QDir::Filters kinds = QDir::NoDotAndDotDot | QDir::Hidden | QDir::CaseSensitive;
    int removed = 0;
    for (const QString& pattern : swapped) {
        QStringList parts = pattern.split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (parts.isEmpty())
            continue;
        const QString name = parts.takeLast();
        // The folders the pattern names, one level at a time (no walk below them).
        QStringList folders{root};
        for (const QString& part : qAsConst(parts)) {
            QStringList next;
            for (const QString& folder : qAsConst(folders)) {
                const QDir dir(folder);
                for (const QString& entry : dir.entryList({part}, QDir::Dirs | kinds))
                    next << dir.filePath(entry);
            }
            folders = next;
        }
        for (const QString& folder : qAsConst(folders)) {
            const QDir dir(folder);
            for (const QString& entry : dir.entryList({name + QStringLiteral(".??????")}, QDir::Files | kinds)) {
                // "?" matches any character, so the name filter alone would also take
                // "template1.bmp.123456"; only six letters pass here.
                if (!kTemporary.match(entry).hasMatch())
                    continue;
                const QString path = dir.filePath(entry);
                if (QFile::remove(path)) {
                    ++removed;
                    qInfo().noquote() << "removed what a cut write left:" << path;
                } else {
                    qWarning().noquote() << "cannot remove what a cut write left:" << path;
                }
            }
        }
    }
    return removed;
}

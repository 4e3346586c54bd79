#include "core/savefile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QtDebug>
#include <algorithm>

namespace {

bool dropCut(QSaveFile& file, QString* error)
{
    file.cancelWriting();
    file.commit(); // drops the new file
    if (error)
        *error = QStringLiteral("the disk took only part of the file (full?)");
    return false;
}

} // namespace

bool commitWhole(QSaveFile& file, QString* error)
{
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
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    if (permissions)
        file.setPermissions(permissions);
    if (file.write(bytes) != bytes.size())
        return dropCut(file, error);
    return commitWhole(file, error);
}

int removeSwapLeftovers(const QString& root, const QStringList& skipped)
{
    static const QRegularExpression kLeftover(
        QStringLiteral("^(.+\\.(ini|json|bmp|jpg|db|txt)|\\.writeorder|\\.swap)\\.[A-Za-z]{6}$"));
    QStringList skip;
    for (const QString& s : skipped)
        if (!s.isEmpty())
            skip << QDir(s).absolutePath() + QLatin1Char('/');
    int removed = 0;
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (!kLeftover.match(it.fileName()).hasMatch())
            continue;
        const QString absolute = it.fileInfo().absoluteFilePath();
        if (std::any_of(skip.cbegin(), skip.cend(), [&](const QString& s) { return absolute.startsWith(s); }))
            continue;
        if (QFile::remove(path)) {
            ++removed;
            qInfo().noquote() << "removed what a cut write left:" << path;
        } else {
            qWarning().noquote() << "cannot remove what a cut write left:" << path;
        }
    }
    return removed;
}

#include "core/savefile.h"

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

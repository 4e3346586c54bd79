/*
 * Compares the device number of a folder with that of its parent.
 */
#include "platform/mountpoint.h"

#include <QFile>
#include <sys/stat.h>

bool isMountPoint(const QString& folder)
{
    const QByteArray path = QFile::encodeName(folder);
    struct stat self = {};
    struct stat parent = {};
    if (path.isEmpty() || stat(path.constData(), &self) != 0 || !S_ISDIR(self.st_mode))
        return false;
    // A symbolic link is followed, so this is the parent of its target.
    if (stat(QByteArray(path + "/..").constData(), &parent) != 0)
        return false;
    return self.st_dev != parent.st_dev;
}

/*
 * Prefixes absolute paths with one process-wide root. The root is worked out from the environment
 * on first use and then kept, unless setRoot() replaces it.
 */
#include "platform/syspaths.h"

#include <QDir>
#include <QFile>
#include <QMutex>

namespace {
QMutex gRootMutex;
// Separate from gRoot because an empty root is a valid value, meaning no prefix.
bool gRootSet = false;
QString gRoot;

QString defaultRoot()
{
    if (qEnvironmentVariable("MM_PANEL_INSTALL") == QLatin1String("1"))
        return QString();
    const QString env = qEnvironmentVariable("MM_SYSROOT");
    if (!env.isEmpty())
        return QDir::cleanPath(QDir(env).absolutePath());
    return QDir::cleanPath(QDir::current().absoluteFilePath(QStringLiteral("sysroot")));
}
} // namespace

namespace SysPaths {

QString root()
{
    QMutexLocker lock(&gRootMutex);
    if (!gRootSet) {
        gRoot = defaultRoot();
        gRootSet = true;
    }
    return gRoot;
}

void setRoot(const QString& r)
{
    QMutexLocker lock(&gRootMutex);
    gRoot = r.isEmpty() ? QString() : QDir::cleanPath(r);
    gRootSet = true;
}

QString map(const QString& absolutePath)
{
    if (!absolutePath.startsWith(QLatin1Char('/')))
        return absolutePath;
    const QString r = root();
    // With root /tmp/r, /dev/led becomes /tmp/r/dev/led.
    return r.isEmpty() ? absolutePath : r + absolutePath;
}

QByteArray mapNative(const QString& absolutePath)
{
    return QFile::encodeName(map(absolutePath));
}

} // namespace SysPaths

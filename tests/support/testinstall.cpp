/*
 * Builds a throwaway installation in a temporary folder and points the process at it: working
 * directory, system path root, environment, command runner and clock. That state belongs to the
 * whole process, so two of these objects must not be in use at once. The constructor returns at
 * the first failure and leaves isValid() false. The static file helpers need no object.
 */
#include "testinstall.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include "platform/clock.h"
#include "platform/commandrunner.h"
#include "platform/syspaths.h"

TestInstall::TestInstall(bool withProgram, bool withPlugins)
    : mTmp(QDir::tempPath() + QStringLiteral("/mm-test-XXXXXX"))
{
    if (!mTmp.isValid()) {
        mError = QStringLiteral("no temporary folder");
        return;
    }
    LayoutOptions opt;
    opt.buildDir = buildDir();
    opt.withProgram = withProgram;
    opt.withPlugins = withPlugins;
    if (!InstallLayout::create(mTmp.path(), opt, &mError))
        return;
    // Recorded only once the layout stands, so an empty mPreviousDir tells the destructor that the
    // working directory was never changed.
    mPreviousDir = QDir::currentPath();
    QDir::setCurrent(mTmp.path());
    SysPaths::setRoot(sysroot());
    qputenv("MM_SYSROOT", sysroot().toLocal8Bit());
    qputenv("MM_MODBUS_PORT", "0"); // never the machine's port 502
    CommandRunner::instance().reset();
    Clock::reset();
    mValid = true;
}

TestInstall::~TestInstall()
{
    // The process leaves the folder here because mTmp, a member, removes it right after this body.
    if (!mPreviousDir.isEmpty())
        QDir::setCurrent(mPreviousDir);
    CommandRunner::instance().reset();
    Clock::reset();
}

QString TestInstall::dir() const
{
    return mTmp.path();
}

QString TestInstall::path(const QString& relative) const
{
    return QDir(mTmp.path()).filePath(relative);
}

QString TestInstall::sysroot() const
{
    return path(QStringLiteral("sysroot"));
}

QByteArray TestInstall::readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool TestInstall::writeFile(const QString& absolutePath, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(absolutePath).absolutePath());
    QFile f(absolutePath);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    // A short write, or the -1 of an error, differs from the size and counts as failure.
    return f.write(content) == content.size();
}

QByteArray TestInstall::writeTarGz(const QString& absolutePath)
{
    QTemporaryDir source;
    QDir().mkpath(QFileInfo(absolutePath).absolutePath());
    if (!source.isValid() || !writeFile(source.filePath(QStringLiteral("app/readme.txt")), QByteArray(4000, 'x')))
        return QByteArray();
    QProcess tar;
    tar.start(QStringLiteral("tar"),
              {QStringLiteral("-czf"), absolutePath, QStringLiteral("-C"), source.path(), QStringLiteral("app")});
    QFile f(absolutePath);
    // The archive is read only after tar has ended with 0, so a half-written package is not
    // returned. A tar that cannot start fails the wait.
    if (!tar.waitForFinished() || tar.exitCode() != 0 || !f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

QString TestInstall::buildDir()
{
    return QStringLiteral(MM_BUILD_DIR);
}

QString TestInstall::sourceDir()
{
    return QStringLiteral(MM_SOURCE_DIR);
}

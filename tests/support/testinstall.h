#pragma once
// A temporary installation for one test: laid out with the same code as
// the real one, made the working directory, with the system paths mapped
// into its "sysroot" folder and the command runner recording. Everything
// is undone when the object goes out of scope.

#include <QString>
#include <QTemporaryDir>

#include "core/installlayout.h"

class TestInstall
{
public:
    // withProgram/withPlugins copy the built program and camera plug-ins.
    explicit TestInstall(bool withProgram = false, bool withPlugins = true);
    ~TestInstall();

    bool isValid() const { return mValid; }
    QString error() const { return mError; }
    QString dir() const;                         // the installation directory
    QString path(const QString& relative) const; // a path inside it
    QString sysroot() const;                     // where the fixed absolute paths are mapped
    // Writes a file below the installation (folders created), e.g. a canned /proc file:
    // writeFile(sysroot() + "/proc/cpuinfo", "...").
    static bool writeFile(const QString& absolutePath, const QByteArray& content);
    // The bytes of a file; empty when it cannot be read.
    static QByteArray readFile(const QString& path);
    // Writes a gzip'd tar of one small file at absolutePath (folders
    // created), a package the archive checks accept; returns its bytes,
    // empty when it could not be made.
    static QByteArray writeTarGz(const QString& absolutePath);

    static QString buildDir();
    static QString sourceDir();

private:
    QTemporaryDir mTmp;
    QString mPreviousDir;
    bool mValid = false;
    QString mError;
};

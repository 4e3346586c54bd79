#pragma once
// Real disk failures for the tests of what is written: a full disk (a file
// size limit), a read-only folder (a read-only bind mount) and a small disk
// (a small memory file system mounted on a folder).

#include <QString>
#include <csignal>
#include <sys/resource.h>

// While it lives, no file of this process can grow beyond `bytes`: a write
// past it fails (EFBIG) as a write on a full disk does (ENOSPC).
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool isSet() const { return mSet; }

private:
    rlimit mBefore{};
    void (*mSignal)(int) = nullptr;
    bool mSet = false;
};

// While it lives, the folder `dir` (and everything below it) is read-only
// for every thread of this process, root included: writes fail with EROFS as
// on a disk mounted read-only. It is a bind mount in the process's own mount
// namespace, so the test program must run in one of its own: register it
// with mm_test_own_mounts (tests/CMakeLists.txt). Anywhere else nothing is
// mounted and isSet() is false: the machine's own mounts are never touched.
// A working directory in or below `dir` is entered again on both sides, so
// relative paths meet the read-only folder while it lives.
class ReadOnlyFolder
{
public:
    explicit ReadOnlyFolder(const QString& dir);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder&) = delete;
    ReadOnlyFolder& operator=(const ReadOnlyFolder&) = delete;
    bool isSet() const { return mSet; }
    // Why it is not set; empty when it is.
    QString error() const { return mError; }

private:
    QByteArray mDir;
    bool mSet = false;
    QString mError;
};

// While it lives, the folder `dir` is an empty disk of its own of `bytes`
// (a memory file system mounted on it): what is written there fills it and
// its free space is what is left of those bytes. Mounted as ReadOnlyFolder
// is, in the test program's own mount namespace only (mm_test_own_mounts);
// what was in the folder comes back when it goes.
class SmallDisk
{
public:
    SmallDisk(const QString& dir, qint64 bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    bool isSet() const { return mSet; }
    QString error() const { return mError; }

private:
    QByteArray mDir;
    bool mSet = false;
    QString mError;
};

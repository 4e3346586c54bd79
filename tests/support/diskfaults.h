#pragma once
// Real disk failures for the tests of what is written: a full disk (a file
// size limit, or a small tmpfs), a read-only folder (a read-only bind mount)
// and a disk pulled while it is written to (a tmpfs unmounted).

#include <QString>
#include <csignal>
#include <functional>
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

// Runs `work` in a child process (a fork of this one) that is killed, as a
// power loss or a kill would end the program, at the moment a write would
// take any of its files past `bytes` (the file size limit's signal, left to
// its default action). True when the child was killed so; false when it
// ended otherwise (`work` wrote no file that large).
bool killedWhileWriting(rlim_t bytes, const std::function<void()>& work);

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

// While it lives, a tmpfs of `bytes` is mounted on the folder `dir` (made
// when missing): a disk of its own that fills up (ENOSPC) and that pull()
// takes away at any moment, as a stick pulled and unmounted, leaving the
// bare folder under it. Same rules as ReadOnlyFolder: only in a mount
// namespace of the test program's own (mm_test_own_mounts).
class TmpfsDisk
{
public:
    // inodes > 0: at most that many files and folders (the root among
    // them); a folder or file past them fails (ENOSPC) as on a full FAT
    // stick, where a folder needs room of its own.
    TmpfsDisk(const QString& dir, qint64 bytes, int inodes = 0);
    ~TmpfsDisk();
    TmpfsDisk(const TmpfsDisk&) = delete;
    TmpfsDisk& operator=(const TmpfsDisk&) = delete;
    bool isSet() const { return mSet; }
    QString error() const { return mError; }
    // Unmounts the tmpfs (at once, even while files on it are open) and
    // throws away what was on it.
    void pull();
    // Writes the new file `filler` on the disk so that `left` bytes stay free.
    bool fill(const QString& filler, qint64 left);

private:
    QByteArray mDir;
    bool mSet = false;
    QString mError;
};

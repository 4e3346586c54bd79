/*
 * Brings about real write failures for tests, through a limit on file size or through mounts over
 * a folder. The size limit holds for the whole process, or for a forked child that it is meant to
 * kill. Mounts are refused with an error text unless the process has its own mount namespace, and
 * mSet records that there is one to undo. After mounting and unmounting, the working directory is
 * entered again by path.
 */
#include "diskfaults.h"

#include <QDir>
#include <QFile>
#include <QStorageInfo>
#include <cerrno>
#include <cstring>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

FileSizeLimit::FileSizeLimit(rlim_t bytes)
{
    getrlimit(RLIMIT_FSIZE, &mBefore);
    // Ignored, the signal no longer ends the process, and a write past the limit fails with EFBIG
    // instead.
    mSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = mBefore;
    // Only the soft limit changes, so the destructor can raise it again without privileges.
    limit.rlim_cur = bytes;
    mSet = setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    setrlimit(RLIMIT_FSIZE, &mBefore);
    std::signal(SIGXFSZ, mSignal);
}

bool killedWhileWriting(rlim_t bytes, const std::function<void()>& work)
{
    const pid_t child = fork();
    if (child == 0) {
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limit);
        // A fork inherits an ignored signal, as a live FileSizeLimit leaves it; the kill needs the
        // default action.
        std::signal(SIGXFSZ, SIG_DFL);
        work();
        _exit(0);
    }
    if (child < 0)
        return false;
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ;
}

namespace {

// True when this process has a mount namespace other than its parent's (the
// test runner's), so that a mount made here stays here.
bool inOwnMountNamespace()
{
    auto link = [](const char* path) {
        char target[128] = {};
        const ssize_t n = readlink(path, target, sizeof target - 1);
        return n > 0 ? QByteArray(target, int(n)) : QByteArray();
    };
    const QByteArray mine = link("/proc/self/ns/mnt");
    const QByteArray parent = link(QByteArray("/proc/" + QByteArray::number(getppid()) + "/ns/mnt").constData());
    // A link that can't be read counts as a shared namespace, so in doubt nothing is mounted.
    return !mine.isEmpty() && !parent.isEmpty() && mine != parent;
}

// The working directory of a process stays on the folder it stood in, not on
// what is mounted over it or left when that goes: standing in or below `dir`,
// it is entered again by its path (taken before the change), so relative
// paths meet what is mounted there now.
class WorkingDirectory
{
public:
    explicit WorkingDirectory(const QByteArray& dir) : mPath(QDir::currentPath())
    {
        const QString folder = QFile::decodeName(dir);
        // The slash keeps siblings out: with folder /tmp/a, /tmp/a/b is inside but /tmp/ab is not.
        mInside = mPath == folder || mPath.startsWith(folder + QLatin1Char('/'));
    }
    void enterAgain() const
    {
        if (mInside)
            QDir::setCurrent(mPath);
    }

private:
    QString mPath;
    bool mInside = false;
};

QString notOwnNamespace()
{
    return QStringLiteral("not in a mount namespace of its own (register the test with mm_test_own_mounts)");
}

} // namespace

ReadOnlyFolder::ReadOnlyFolder(const QString& dir) : mDir(QFile::encodeName(QDir(dir).absolutePath()))
{
    if (!inOwnMountNamespace()) {
        mError = notOwnNamespace();
        return;
    }
    if (mount(mDir.constData(), mDir.constData(), nullptr, MS_BIND, nullptr) != 0) {
        mError = QStringLiteral("bind mount: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    // The first bind mount ignores MS_RDONLY, so read-only takes this second call; if it fails,
    // the writable bind is taken off again.
    if (mount(nullptr, mDir.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) != 0) {
        mError = QStringLiteral("read-only remount: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        umount2(mDir.constData(), MNT_DETACH);
        return;
    }
    mSet = true;
    WorkingDirectory(mDir).enterAgain();
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    if (mSet) {
        // The path is read while the mount still stands; the lazy detach works even with files
        // open below it.
        const WorkingDirectory cwd(mDir);
        umount2(mDir.constData(), MNT_DETACH);
        cwd.enterAgain();
    }
}

TmpfsDisk::TmpfsDisk(const QString& dir, qint64 bytes, int inodes) : mDir(QFile::encodeName(QDir(dir).absolutePath()))
{
    if (!inOwnMountNamespace()) {
        mError = notOwnNamespace();
        return;
    }
    QDir().mkpath(QFile::decodeName(mDir));
    QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0755";
    if (inodes > 0)
        options += ",nr_inodes=" + QByteArray::number(inodes);
    if (mount("mm_test_disk", mDir.constData(), "tmpfs", 0, options.constData()) != 0) {
        mError = QStringLiteral("tmpfs mount: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    mSet = true;
    WorkingDirectory(mDir).enterAgain();
}

TmpfsDisk::~TmpfsDisk()
{
    pull();
}

void TmpfsDisk::pull()
{
    if (!mSet)
        return;
    const WorkingDirectory cwd(mDir);
    umount2(mDir.constData(), MNT_DETACH);
    // Cleared so that the destructor doesn't unmount again after an explicit pull.
    mSet = false;
    cwd.enterAgain();
}

bool TmpfsDisk::fill(const QString& filler, qint64 left)
{
    const qint64 bytes = QStorageInfo(QFile::decodeName(mDir)).bytesAvailable() - left;
    QFile f(filler);
    // NewOnly refuses an existing filler. With 1048576 bytes available and left at 4096, 1044480
    // are written; the flush makes a shortage show here rather than at close.
    return mSet && bytes >= 0 && f.open(QIODevice::WriteOnly | QIODevice::NewOnly) &&
           f.write(QByteArray(int(bytes), 'f')) == bytes && f.flush();
}

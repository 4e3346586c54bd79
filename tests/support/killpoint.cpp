#include "killpoint.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <csignal>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Whether every thread of this process but the calling one sleeps in the
// kernel (state S, or stopped). One that runs, or waits for a core, may be
// inside a lock no call of ours can see, the allocator's among them: a child
// forked then inherits the lock held and waits for it for ever.
bool othersAsleep()
{
    const QString self = QString::number(::syscall(SYS_gettid));
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (tid == self)
            continue;
        QFile stat(tasks.filePath(tid + QStringLiteral("/stat")));
        if (!stat.open(QIODevice::ReadOnly))
            continue; // ended meanwhile
        const QByteArray line = stat.readAll();
        const int close = line.lastIndexOf(')');
        if (close < 0 || close + 2 >= line.size())
            continue;
        const char state = line.at(close + 2);
        if (state != 'S' && state != 'T' && state != 't' && state != 'Z' && state != 'X' && state != 'I')
            return false;
    }
    return true;
}

} // namespace

ChildEnd runInChild(const std::function<void()>& work, int timeoutMs)
{
    // Forked only while the other threads sleep (for a few seconds at most).
    QElapsedTimer quiet;
    quiet.start();
    while (!othersAsleep() && quiet.elapsed() < 5000)
        QThread::usleep(200);
    const pid_t child = ::fork();
    if (child < 0)
        return ChildEnd::Failed;
    if (child == 0) {
        work();
        ::_exit(0);
    }
    QElapsedTimer waited;
    waited.start();
    int status = 0;
    for (;;) {
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child)
            break;
        if (done < 0)
            return ChildEnd::Failed;
        if (waited.elapsed() > timeoutMs) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            return ChildEnd::Failed;
        }
        QThread::msleep(5);
    }
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
        return ChildEnd::Killed;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return ChildEnd::Finished;
    return ChildEnd::Failed;
}

void killHere()
{
    ::raise(SIGKILL);
    ::_exit(99); // not reached
}

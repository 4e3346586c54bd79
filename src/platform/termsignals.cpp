/*
 * Turns signals into calls of one handler by way of a pipe. onSignal() writes the number, the
 * socket notifier sees the read end become ready, and readPipe() hands each number to gHandler.
 */
#include "platform/termsignals.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace TermSignals {

namespace {

const int kSignals[] = {SIGTERM, SIGINT, SIGHUP};

int gPipe[2] = {-1, -1};
Handler gHandler;
QPointer<QSocketNotifier> gNotifier; // owned by the application object

extern "C" void onSignal(int sig)
{
    // write() may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const unsigned char n = static_cast<unsigned char>(sig);
    const ssize_t written = ::write(gPipe[1], &n, 1);
    (void)written; // a full pipe already holds a request to end
    errno = saved;
}

void readPipe()
{
    unsigned char n = 0;
    // Empties the pipe; as the read end is non-blocking, the loop finishes when no byte is left.
    while (::read(gPipe[0], &n, 1) == 1) {
        if (gHandler)
            gHandler(n);
    }
}

} // namespace

bool install(Handler handler)
{
    gHandler = std::move(handler);
    if (!QCoreApplication::instance())
        return false;
    if (gPipe[0] < 0 && ::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        gPipe[0] = gPipe[1] = -1;
        return false;
    }
    if (!gNotifier) {
        gNotifier = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
        QObject::connect(gNotifier.data(), &QSocketNotifier::activated, gNotifier.data(), [] { readPipe(); });
    }
    // Comes last, so that no signal reaches onSignal() before the pipe exists.
    struct sigaction sa = {};
    sa.sa_handler = &onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : kSignals)
        ::sigaction(sig, &sa, nullptr);
    return true;
}

} // namespace TermSignals

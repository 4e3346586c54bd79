/*
 * Process-wide support built on demand: three pointers start null, and startApp, atExit and
 * install each fill their own on first use, so repeated calls are cheap. install goes through
 * startApp first, then hands its clean-up to atExit.
 */
#include "fuzzsupport.h"

#include <QCoreApplication>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/commandrunner.h"
#include "testinstall.h"

namespace fuzz {

const QByteArray kPieceSeparator("\n%%\n");

namespace {

void dropMessages(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtFatalMsg) {
        std::fprintf(stderr, "fatal: %s\n", qPrintable(text));
        std::abort();
    }
}

QCoreApplication* gApp = nullptr;
TestInstall* gInstall = nullptr;
std::vector<std::function<void()>>* gAtExit = nullptr;

// Each std::atexit registration runs one entry; popping before the call keeps the list consistent
// if fn registers another.
void runLastAtExit()
{
    const std::function<void()> fn = gAtExit->back();
    gAtExit->pop_back();
    fn();
}

} // namespace

void startApp()
{
    if (gApp)
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(dropMessages);
    // Static because QCoreApplication keeps references to argc and argv for its whole life.
    static int argc = 1;
    static char name[] = "fuzz";
    static char* argv[] = {name, nullptr};
    gApp = new QCoreApplication(argc, argv);
}

void atExit(std::function<void()> fn)
{
    // Never deleted, so the list is still valid while the exit handlers run.
    if (!gAtExit)
        gAtExit = new std::vector<std::function<void()>>;
    gAtExit->push_back(std::move(fn));
    std::atexit(runLastAtExit);
}

TestInstall& install()
{
    startApp();
    if (!gInstall) {
        gInstall = new TestInstall(false, false);
        if (!gInstall->isValid()) {
            std::fprintf(stderr, "no temporary installation: %s\n", qPrintable(gInstall->error()));
            std::abort();
        }
        atExit([]() {
            delete gInstall;
            gInstall = nullptr;
        });
    }
    return *gInstall;
}

void forgetCommands()
{
    CommandRunner::instance().clearRecorded();
}

// Adjacent separators give empty pieces: "a|b||" cut at "|" yields "a", "b", "", "". The separator
// must not be empty, or from would never advance.
QList<QByteArray> split(const QByteArray& input, const QByteArray& separator)
{
    QList<QByteArray> pieces;
    int from = 0;
    for (;;) {
        const int at = input.indexOf(separator, from);
        if (at < 0)
            break;
        pieces << input.mid(from, at - from);
        from = at + separator.size();
    }
    pieces << input.mid(from);
    return pieces;
}

} // namespace fuzz

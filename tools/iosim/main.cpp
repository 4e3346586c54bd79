// mm_iosim: a stand-in IO board on a pseudo-terminal.
//
//   mm_iosim [--link PATH] [--in WORD] [--pulse BIT:PERIOD_MS:WIDTH_MS]
//            [--script FILE] [--control SOCKET]
//
// --link points a symbolic link at the pseudo-terminal (e.g. at
// <sysroot>/dev/ttyS0, where the monitor opens its board). Once the line is
// up it prints "ready <terminal>". Control lines come from stdin, from the
// script (which may also hold "wait MS" and "quit") and from a local socket
// (QLocalSocket, one line per command); each is answered with one line:
//   in WORD | set BIT | clear BIT        input word / one input bit
//   pulse BIT PERIOD_MS WIDTH_MS         pulse an input periodically (0 stops)
//   noise HEX..                          bytes sent in front of the next reply
//   raw HEX..                            bytes sent at once
//   split N [MS]                         next reply leaves in two parts, after byte N;
//                                        the rest MS (30) later, later replies behind it
//   mute 0|1                             stop / resume answering
//   refuse N                             ignore the next N command-1 frames
//   stats | cmd1 | trace | reset         what was received (trace clears itself)
//   quit
// SIGTERM and SIGINT end it and remove the link.

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSocketNotifier>
#include <QStringList>
#include <QTimer>

#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

#include "boardsim.h"

namespace {

int gSignalPipe[2] = {-1, -1};

void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(gSignalPipe[1], &c, 1);
}

void printLine(const QString& s)
{
    if (s.isEmpty())
        return;
    std::fputs(qPrintable(s + QLatin1Char('\n')), stdout);
    std::fflush(stdout);
}

bool isQuit(const QString& line)
{
    return line.trimmed().compare(QLatin1String("quit"), Qt::CaseInsensitive) == 0;
}

// Runs a script line by line; "wait MS" pauses it.
class ScriptRunner : public QObject
{
public:
    ScriptRunner(BoardSim* sim, const QStringList& lines, QObject* parent) : QObject(parent), mSim(sim), mLines(lines)
    {
        QTimer::singleShot(0, this, [this] { next(); });
    }

private:
    void next()
    {
        while (mPos < mLines.size()) {
            const QString line = mLines.at(mPos++).trimmed();
            if (line.startsWith(QLatin1String("wait "))) {
                QTimer::singleShot(qMax(0, line.mid(5).trimmed().toInt()), this, [this] { next(); });
                return;
            }
            if (isQuit(line)) {
                QCoreApplication::quit();
                return;
            }
            const QString answer = mSim->command(line);
            if (answer.startsWith(QLatin1String("error")))
                printLine(QStringLiteral("script line %1: %2").arg(mPos).arg(answer));
        }
    }

    BoardSim* mSim;
    QStringList mLines;
    int mPos = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Stand-in IO board on a pseudo-terminal"));
    parser.addHelpOption();
    const QCommandLineOption linkOpt(QStringLiteral("link"), QStringLiteral("Symbolic link to the terminal."),
                                     QStringLiteral("path"));
    const QCommandLineOption inOpt(QStringLiteral("in"), QStringLiteral("Initial input word."), QStringLiteral("word"));
    const QCommandLineOption pulseOpt(
        QStringLiteral("pulse"), QStringLiteral("Pulse an input: bit:period_ms:width_ms."), QStringLiteral("pulse"));
    const QCommandLineOption scriptOpt(QStringLiteral("script"), QStringLiteral("Control script."),
                                       QStringLiteral("file"));
    const QCommandLineOption controlOpt(QStringLiteral("control"), QStringLiteral("Local control socket."),
                                        QStringLiteral("name"));
    parser.addOptions({linkOpt, inOpt, pulseOpt, scriptOpt, controlOpt});
    parser.process(app);

    BoardSim sim;
    QString error;
    if (!sim.start(parser.value(linkOpt), &error)) {
        std::fprintf(stderr, "mm_iosim: %s\n", qPrintable(error));
        return 1;
    }

    if (parser.isSet(inOpt)) {
        const QString answer = sim.command(QStringLiteral("in ") + parser.value(inOpt));
        if (answer != QLatin1String("ok")) {
            std::fprintf(stderr, "mm_iosim: --in: %s\n", qPrintable(answer));
            return 2;
        }
    }
    if (parser.isSet(pulseOpt)) {
        const QString answer =
            sim.command(QStringLiteral("pulse ") + parser.value(pulseOpt).replace(QLatin1Char(':'), QLatin1Char(' ')));
        if (answer != QLatin1String("ok")) {
            std::fprintf(stderr, "mm_iosim: --pulse: %s\n", qPrintable(answer));
            return 2;
        }
    }
    if (parser.isSet(scriptOpt)) {
        QFile f(parser.value(scriptOpt));
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
            std::fprintf(stderr, "mm_iosim: cannot read %s\n", qPrintable(f.fileName()));
            return 2;
        }
        new ScriptRunner(&sim, QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')), &app);
    }

    QLocalServer* server = nullptr;
    if (parser.isSet(controlOpt)) {
        server = new QLocalServer(&app);
        server->setSocketOptions(QLocalServer::UserAccessOption);
        QLocalServer::removeServer(parser.value(controlOpt));
        if (!server->listen(parser.value(controlOpt))) {
            std::fprintf(stderr, "mm_iosim: control socket: %s\n", qPrintable(server->errorString()));
            return 2;
        }
        QObject::connect(server, &QLocalServer::newConnection, &app, [server, &sim] {
            while (QLocalSocket* s = server->nextPendingConnection()) {
                QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
                QObject::connect(s, &QLocalSocket::readyRead, s, [s, &sim] {
                    while (s->canReadLine()) {
                        const QString line = QString::fromUtf8(s->readLine());
                        if (isQuit(line)) {
                            QCoreApplication::quit();
                            return;
                        }
                        const QString answer = sim.command(line);
                        if (!answer.isEmpty())
                            s->write((answer + QLatin1Char('\n')).toUtf8());
                    }
                });
            }
        });
    }

    // Control lines on stdin; end-of-file only stops reading it.
    QByteArray stdinBuf;
    QSocketNotifier stdinNotifier(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&stdinNotifier, &QSocketNotifier::activated, &app, [&] {
        char buf[4096];
        const ssize_t n = ::read(STDIN_FILENO, buf, sizeof buf);
        if (n <= 0) {
            stdinNotifier.setEnabled(false);
            return;
        }
        stdinBuf.append(buf, int(n));
        int nl;
        while ((nl = stdinBuf.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(stdinBuf.left(nl));
            stdinBuf.remove(0, nl + 1);
            if (isQuit(line)) {
                QCoreApplication::quit();
                return;
            }
            printLine(sim.command(line));
        }
    });

    // SIGTERM / SIGINT end the event loop so that the link is removed.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gSignalPipe) == 0) {
        auto* sn = new QSocketNotifier(gSignalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(sn, &QSocketNotifier::activated, &app, [] { QCoreApplication::quit(); });
        std::signal(SIGTERM, onSignal);
        std::signal(SIGINT, onSignal);
    }
    std::signal(SIGPIPE, SIG_IGN);

    printLine(QStringLiteral("ready ") + sim.slaveName());
    const int rc = app.exec();
    if (server)
        server->close();
    return rc;
}

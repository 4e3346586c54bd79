#pragma once
// The one way the system runs shell commands and other programs.
//
// On a panel installation (environment MM_PANEL_INSTALL=1, set by the
// panel's start script) commands run for real. Everywhere else (tests, the
// demo, a developer's machine) each command is only recorded in the log and
// answered as a success, so nothing here can reboot, power off, mount, set
// the clock or change the network of the machine it runs on. Tests read the
// recorded commands and may script the answer of any command.

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <functional>

class QProcess;

class CommandRunner
{
public:
    struct Result
    {
        int exitCode = 0;      // exit code of the program, -1 when it did not start or timed out
        QByteArray out;        // standard output
        QByteArray err;        // standard error
        bool timedOut = false; // true when the time-out ended the program
    };

    // What a command line would do to the machine as a whole: "reboot",
    // "init 6", "shutdown -r ..." and "systemctl reboot" restart it;
    // "init 0", "poweroff", "halt", "shutdown" otherwise and "systemctl
    // poweroff" switch it off ("shutdown -c" cancels, so it is neither).
    // Each part of a list ("a; b && c") counts; a restart anywhere in the
    // line wins.
    enum class PowerAction
    {
        None,
        Reboot,
        PowerOff
    };
    static PowerAction powerActionOf(const QString& commandLine);
    // Called, after the command is recorded, for every recorded (not run)
    // command whose PowerAction is not None, on the caller's thread and
    // outside the runner's lock. The demo installation sets one that ends
    // the program, so its start script can play the restart; unset, the
    // command is only recorded.
    using PowerActionHandler = std::function<void(PowerAction action, const QString& commandLine)>;
    void setPowerActionHandler(PowerActionHandler handler);

    static CommandRunner& instance();

    // True when commands run for real (panel installation).
    bool isLive() const;
    void setLive(bool live);

    // Like ::system(): runs the command line through "sh -c" and returns the
    // wait status (0 on success).
    int system(const QString& commandLine);
    // Runs a command line through "bash -c" and collects its output.
    Result runShell(const QString& commandLine, int timeoutMs = 30000);
    // Runs a program with an argument list, no shell involved.
    Result run(const QString& program, const QStringList& args, int timeoutMs = 30000);
    // Runs a read-only inspection command (printing an environment variable,
    // listing a folder) for real in every installation, since it changes
    // nothing; a matching script still answers in its place, and the command
    // is recorded like every other.
    Result query(const QString& program, const QStringList& args, int timeoutMs = 30000);
    // Starts a read-only program whose output the caller reads as it comes
    // (a ping) in process, for real in every installation like query();
    // recorded like every other command. Returns whether it started.
    bool startQuery(QProcess& process, const QString& program, const QStringList& args, int startTimeoutMs = 30000);
    // Starts a program in the background; returns whether it started.
    bool startDetached(const QString& program, const QStringList& args);

    // --- recording mode ---
    // Every command seen so far, in order, as one line each ("program arg arg"
    // for argument lists, the command line itself for shell commands).
    QStringList recorded() const;
    void clearRecorded();
    // The answer to give to commands matching the pattern (first match wins).
    void script(const QString& pattern, const Result& answer);
    void script(const QString& pattern, int exitCode, const QByteArray& out = QByteArray());
    // An answer worked out per command from its line, for a test that plays
    // what the command would do (a mount adding a line to the mounts file
    // under the mapped root). Runs on the caller's thread, outside the lock.
    using Answerer = std::function<Result(const QString& commandLine)>;
    void scriptWith(const QString& pattern, Answerer answerer);
    void clearScripts();
    // Back to the state of a fresh process: recording, no scripts, nothing recorded.
    void reset();

private:
    CommandRunner();
    // Records a command that is not run and answers it (script or success),
    // then hands a power action to the handler.
    Result answerFor(const QString& line);
    Result execute(const QString& program, const QStringList& args, int timeoutMs);
    bool scripted(const QString& line, Result* answer);
    struct Script
    {
        QRegularExpression pattern;
        Result answer;
        Answerer answerer; // when set, answers in place of `answer`
    };
    static QString joinCommand(const QString& program, const QStringList& args);

    mutable QMutex mMutex;
    bool mLive = false;
    QStringList mRecorded;
    QList<Script> mScripts;
    PowerActionHandler mPowerHandler;
};

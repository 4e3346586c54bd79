/*
 * Runs programs through QProcess in live mode, and otherwise records the command line and makes up
 * an answer. system, runShell, run and startDetached choose between the two by isLive(); their
 * recording branch goes through answerFor, which asks the scripts first and then reports a power
 * action to the handler. query and startQuery start real processes in both modes, though a
 * matching script can stand in for query. One mutex guards the mode, the record, the scripts and
 * the handler, and it is released before any callback or process runs, so callbacks may call the
 * runner again.
 */
#include "platform/commandrunner.h"

#include <QDebug>
#include <QProcess>
#include <algorithm>

CommandRunner& CommandRunner::instance()
{
    static CommandRunner runner;
    return runner;
}

CommandRunner::CommandRunner()
{
    // Read once, when instance() is first called; a later change of the variable has no effect,
    // and any value other than exactly "1" leaves the runner recording.
    mLive = qEnvironmentVariable("MM_PANEL_INSTALL") == QLatin1String("1");
}

bool CommandRunner::isLive() const
{
    QMutexLocker lock(&mMutex);
    return mLive;
}

void CommandRunner::setLive(bool live)
{
    QMutexLocker lock(&mMutex);
    mLive = live;
}

QString CommandRunner::joinCommand(const QString& program, const QStringList& args)
{
    QStringList parts{program};
    // The quotes only keep argument borders visible: "mount" with "a b" and an empty argument
    // becomes mount "a b" "". Quotes inside an argument are not escaped, so the line serves for
    // recording and pattern matching, not for a shell.
    for (const QString& a : args)
        parts << (a.isEmpty() || a.contains(QLatin1Char(' ')) ? QLatin1Char('"') + a + QLatin1Char('"') : a);
    return parts.join(QLatin1Char(' '));
}

// Works on the text alone, by splitting the line into parts and each part into words. For "sync;
// sudo /sbin/reboot", "sync" gives None, then "sudo" is dropped, the path is cut to "reboot" and
// the result is Reboot.
CommandRunner::PowerAction CommandRunner::powerActionOf(const QString& commandLine)
{
    PowerAction found = PowerAction::None;
    static const QRegularExpression separators(QStringLiteral("[;&|\\n]+"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    for (const QString& part : commandLine.split(separators, Qt::SkipEmptyParts)) {
        QStringList words = part.split(blanks, Qt::SkipEmptyParts);
        // Prefixes may be stacked, as in "sudo exec reboot", hence the loop.
        while (!words.isEmpty() && (words.first() == QLatin1String("sudo") || words.first() == QLatin1String("exec")))
            words.removeFirst();
        if (words.isEmpty())
            continue;
        const QString program = words.first().section(QLatin1Char('/'), -1);
        const QStringList args = words.mid(1);
        PowerAction action = PowerAction::None;
        if (program == QLatin1String("reboot"))
            action = PowerAction::Reboot;
        else if (program == QLatin1String("poweroff") || program == QLatin1String("halt"))
            action = PowerAction::PowerOff;
        else if ((program == QLatin1String("init") || program == QLatin1String("telinit")) && args.size() == 1)
            action = args.first() == QLatin1String("6")   ? PowerAction::Reboot
                     : args.first() == QLatin1String("0") ? PowerAction::PowerOff
                                                          : PowerAction::None;
        else if (program == QLatin1String("shutdown"))
            action = args.contains(QLatin1String("-c"))   ? PowerAction::None
                     : args.contains(QLatin1String("-r")) ? PowerAction::Reboot
                                                          : PowerAction::PowerOff;
        else if (program == QLatin1String("systemctl") && !args.isEmpty())
            action = args.contains(QLatin1String("reboot"))     ? PowerAction::Reboot
                     : args.contains(QLatin1String("poweroff")) ? PowerAction::PowerOff
                                                                : PowerAction::None;
        // A restart ends the scan at once, while a power-off is only remembered, so "poweroff;
        // reboot" gives Reboot.
        if (action == PowerAction::Reboot)
            return action;
        if (action != PowerAction::None)
            found = action;
    }
    return found;
}

void CommandRunner::setPowerActionHandler(PowerActionHandler handler)
{
    QMutexLocker lock(&mMutex);
    mPowerHandler = std::move(handler);
}

// The result of scripted() can be ignored: without a match the answer stays a default Result,
// which means exit code 0 and no output.
CommandRunner::Result CommandRunner::answerFor(const QString& line)
{
    Result answer;
    PowerActionHandler handler;
    {
        // The handler is copied under the lock and called after it is released; QMutex is not
        // recursive, so a handler calling the runner under the lock would deadlock.
        QMutexLocker lock(&mMutex);
        handler = mPowerHandler;
    }
    scripted(line, &answer);
    if (handler) {
        const PowerAction action = powerActionOf(line);
        if (action != PowerAction::None)
            handler(action, line);
    }
    return answer;
}

int CommandRunner::system(const QString& commandLine)
{
    if (!isLive()) {
        qInfo().noquote() << "command recorded:" << commandLine;
        Result r = answerFor(commandLine);
        // Shifted to the layout of a wait status, where the exit code sits in the second byte:
        // exit code 3 is returned as 768.
        return r.exitCode << 8;
    }
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedChannels);
    p.start(QStringLiteral("sh"), {QStringLiteral("-c"), commandLine});
    if (!p.waitForStarted())
        return -1;
    // Waits without a time limit, so the calling thread is blocked until the command ends.
    p.waitForFinished(-1);
    if (p.exitStatus() != QProcess::NormalExit)
        return -1;
    return p.exitCode() << 8;
}

CommandRunner::Result CommandRunner::runShell(const QString& commandLine, int timeoutMs)
{
    if (!isLive()) {
        qInfo().noquote() << "command recorded:" << commandLine;
        return answerFor(commandLine);
    }
    return run(QStringLiteral("bash"), {QStringLiteral("-c"), commandLine}, timeoutMs);
}

CommandRunner::Result CommandRunner::run(const QString& program, const QStringList& args, int timeoutMs)
{
    if (!isLive()) {
        const QString line = joinCommand(program, args);
        qInfo().noquote() << "command recorded:" << line;
        return answerFor(line);
    }
    return execute(program, args, timeoutMs);
}

// Records the line whether or not a script matches. Returns false and leaves the answer untouched
// when none does, which lets query go on to run the program.
bool CommandRunner::scripted(const QString& line, Result* answer)
{
    Answerer answerer;
    {
        QMutexLocker lock(&mMutex);
        mRecorded << line;
        auto it = std::find_if(mScripts.cbegin(), mScripts.cend(),
                               [&line](const Script& s) { return s.pattern.match(line).hasMatch(); });
        if (it == mScripts.cend())
            return false;
        if (!it->answerer) {
            *answer = it->answer;
            return true;
        }
        // Copied out because the iterator may not be used once the lock is gone: another thread
        // could change the script list.
        answerer = it->answerer;
    }
    *answer = answerer(line);
    return true;
}

// The mode is not consulted here, so without a matching script the program really runs, even while
// recording.
CommandRunner::Result CommandRunner::query(const QString& program, const QStringList& args, int timeoutMs)
{
    Result r;
    if (scripted(joinCommand(program, args), &r))
        return r;
    return execute(program, args, timeoutMs);
}

CommandRunner::Result CommandRunner::execute(const QString& program, const QStringList& args, int timeoutMs)
{
    Result r;
    QProcess p;
    p.start(program, args);
    if (!p.waitForStarted()) {
        r.exitCode = -1;
        return r;
    }
    if (!p.waitForFinished(timeoutMs)) {
        // After the kill, up to one second is allowed for the process to end; output produced
        // until then is still collected below.
        p.kill();
        p.waitForFinished(1000);
        r.timedOut = true;
        r.exitCode = -1;
    } else {
        // A crash also yields -1, but leaves timedOut false, so callers can tell it from a
        // time-out.
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

bool CommandRunner::startQuery(QProcess& process, const QString& program, const QStringList& args, int startTimeoutMs)
{
    {
        // The lock covers only the recording, so other threads are not held up while the process
        // starts. Scripts are not asked here.
        QMutexLocker lock(&mMutex);
        mRecorded << joinCommand(program, args);
    }
    process.start(program, args);
    return process.waitForStarted(startTimeoutMs);
}

bool CommandRunner::startDetached(const QString& program, const QStringList& args)
{
    if (!isLive()) {
        // The " &" marks a background start in the record, and script patterns are matched against
        // the line including it. powerActionOf splits at "&", so "reboot &" is still recognised.
        const QString line = joinCommand(program, args) + QStringLiteral(" &");
        qInfo().noquote() << "command recorded:" << line;
        // Counts as started unless a script answers with a nonzero exit code.
        return answerFor(line).exitCode == 0;
    }
    return QProcess::startDetached(program, args);
}

QStringList CommandRunner::recorded() const
{
    QMutexLocker lock(&mMutex);
    return mRecorded;
}

void CommandRunner::clearRecorded()
{
    QMutexLocker lock(&mMutex);
    mRecorded.clear();
}

void CommandRunner::script(const QString& pattern, const Result& answer)
{
    QMutexLocker lock(&mMutex);
    // The null answerer marks a fixed answer. Scripts are appended and the first match wins, so a
    // later script cannot override an earlier one whose pattern also matches.
    mScripts.append({QRegularExpression(pattern), answer, nullptr});
}

void CommandRunner::scriptWith(const QString& pattern, Answerer answerer)
{
    QMutexLocker lock(&mMutex);
    mScripts.append({QRegularExpression(pattern), Result(), std::move(answerer)});
}

void CommandRunner::script(const QString& pattern, int exitCode, const QByteArray& out)
{
    Result r;
    r.exitCode = exitCode;
    r.out = out;
    script(pattern, r);
}

void CommandRunner::clearScripts()
{
    QMutexLocker lock(&mMutex);
    mScripts.clear();
}

void CommandRunner::reset()
{
    QMutexLocker lock(&mMutex);
    // Goes to recording whatever the environment says, since the variable is read only in the
    // constructor; live mode then needs setLive(true).
    mLive = false;
    mRecorded.clear();
    mScripts.clear();
    mPowerHandler = nullptr;
}

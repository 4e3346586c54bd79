/*
 * Runs date and then hwclock through CommandRunner, each with the same time limit, and turns the
 * first failure into a result and a warning.
 */
#include "platform/systemclock.h"

#include <QtDebug>

#include "platform/commandrunner.h"

namespace {

bool wentThrough(const CommandRunner::Result& r)
{
    return !r.timedOut && r.exitCode == 0;
}

// Prefers the error output and takes standard output when there is none. Exit code 1 with "invalid
// date" gives "exit 1: invalid date"; without output it is "exit 1".
QString failureText(const CommandRunner::Result& r)
{
    if (r.timedOut)
        return QStringLiteral("did not end in time");
    const QString said = QString::fromLocal8Bit(r.err.isEmpty() ? r.out : r.err).trimmed();
    return QStringLiteral("exit %1%2").arg(r.exitCode).arg(said.isEmpty() ? QString() : QStringLiteral(": ") + said);
}

} // namespace

namespace SystemClock {

SetResult set(const QString& text, int timeoutMs)
{
    CommandRunner& runner = CommandRunner::instance();
    const CommandRunner::Result date = runner.run(QStringLiteral("date"), {QStringLiteral("-s"), text}, timeoutMs);
    // hwclock copies the system time, so going on after a failed date would store the old time.
    if (!wentThrough(date)) {
        qWarning().noquote() << "system clock not set to" << text << "- date -s" << failureText(date);
        return SetResult::NotSet;
    }
    const CommandRunner::Result hw = runner.run(QStringLiteral("hwclock"), {QStringLiteral("--systohc")}, timeoutMs);
    if (!wentThrough(hw)) {
        qWarning().noquote() << "system clock set to" << text << "but not kept across a power loss: hwclock --systohc"
                             << failureText(hw);
        return SetResult::NotKept;
    }
    return SetResult::Set;
}

} // namespace SystemClock

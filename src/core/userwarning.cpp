/*
 * Passes warnings and waits to whichever handlers are installed, and falls back to the log, and
 * for waits to polling, when there are none. The handlers are function-local statics, so they
 * exist at first use.
 */
#include "core/userwarning.h"

#include <QDebug>

#include "platform/clock.h"

namespace {
UserWarningHandler& handler()
{
    static UserWarningHandler h;
    return h;
}

UserWaitHandler& waitHandler()
{
    static UserWaitHandler h;
    return h;
}
} // namespace

void setUserWarningHandler(UserWarningHandler h)
{
    handler() = std::move(h);
}

void showUserWarning(const QString& text)
{
    if (handler())
        handler()(text);
    else
        qWarning().noquote() << "user warning (nothing to show it on):" << text;
}

void setUserWaitHandler(UserWaitHandler h)
{
    waitHandler() = std::move(h);
}

bool waitForUser(const QString& text, const QString& action, const std::function<bool()>& ready, int everyMs)
{
    if (waitHandler())
        return waitHandler()(text, action, ready, everyMs);
    // Asked once before logging, so a condition already met leaves no warning. Without a handler,
    // action cannot be chosen and the loop ends only when ready() returns true.
    if (ready())
        return true;
    qWarning().noquote() << "user wait (nothing to show it on):" << text;
    while (!ready())
        Clock::sleepMs(everyMs);
    return true;
}

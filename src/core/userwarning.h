#pragma once
// A warning the user has to confirm before the program goes on, and a wait
// the user sees, raised by code below the widget kit (the parameter file
// check runs before any screen exists). The program sets the handlers that
// show them (the kit's warning box); without one the text is only logged.

#include <QString>
#include <functional>

using UserWarningHandler = std::function<void(const QString& text)>;

void setUserWarningHandler(UserWarningHandler handler);
// Shows the text through the handler and returns when the user has
// confirmed it; without a handler it is logged as a warning.
void showUserWarning(const QString& text);

// Shows `text` until `ready` answers true, asking it at once and then every
// `everyMs` ms; when `action` is not empty the user can also end the wait
// with a button of that caption. True once ready, false when the user
// pressed the button (or the box was closed another way).
using UserWaitHandler =
    std::function<bool(const QString& text, const QString& action, const std::function<bool()>& ready, int everyMs)>;

void setUserWaitHandler(UserWaitHandler handler);
// Through the handler; without one the text is logged once and `ready` is
// asked every `everyMs` ms (clock seam) until it answers true.
bool waitForUser(const QString& text, const QString& action, const std::function<bool()>& ready, int everyMs);

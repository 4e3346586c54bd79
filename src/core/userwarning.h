#pragma once
// A warning the user has to confirm before the program goes on, raised by
// code below the widget kit (the parameter file check runs before any
// screen exists). The program sets the handler that shows it (the kit's
// warning box); without one the text is only logged.

#include <QString>
#include <functional>

using UserWarningHandler = std::function<void(const QString& text)>;

void setUserWarningHandler(UserWarningHandler handler);
// Shows the text through the handler and returns when the user has
// confirmed it; without a handler it is logged as a warning.
void showUserWarning(const QString& text);

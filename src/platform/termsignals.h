#pragma once
// The signals that ask the program to end (SIGTERM, SIGINT, SIGHUP): the
// signal handler only writes the signal number into a pipe; the callback
// runs on the GUI thread from its event loop (a modal box's loop included),
// where the program can leave its loop and flush its logs. The fatal
// signals are left to the crash handler of the log.

#include <functional>

namespace TermSignals {

using Handler = std::function<void(int signalNumber)>;

// Installs the handlers; later calls replace the callback. Needs the
// application object (which owns the pipe's notifier). Returns false
// without one or when the pipe cannot be made (the signals then keep
// their default action).
bool install(Handler handler);

} // namespace TermSignals

#pragma once
// Setting the system clock: "date -s" with the time, then, only when the
// system took it, "hwclock --systohc", which copies it into the hardware
// clock so that it outlives a restart or a power loss. A command that fails
// or runs past its time is logged with what it said.

#include <QString>

namespace SystemClock {

enum class SetResult
{
    Set,     // the system clock and the hardware clock hold the time
    NotKept, // the system clock holds it, the hardware clock could not take it
    NotSet,  // the system refused the time (or "date" did not end in time)
};

// text: the time as "date -s" reads it ("yyyy-MM-dd hh:mm:ss"); each
// command is waited for at most timeoutMs.
SetResult set(const QString& text, int timeoutMs = 3000);

} // namespace SystemClock

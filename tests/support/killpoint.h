#pragma once
// A power loss or a kill at a chosen point of the program's own work: the
// work runs in a child process (fork) and ends where it calls killHere(),
// by SIGKILL, so what it wrote until then is on the disk as it stands and
// nothing after it runs (no destructor, no rollback, no clean-up). The
// child opens its own database connections: none may be carried across the
// fork. The fork waits (a few seconds at most) until every other thread of
// the test sleeps: one caught running may hold a lock, the allocator's among
// them, that the child would wait for for ever.

#include <functional>

enum class ChildEnd
{
    Killed,   // at killHere()
    Finished, // the work returned without reaching killHere()
    Failed    // it could not be started, ended otherwise, or outlived timeoutMs (then killed)
};

ChildEnd runInChild(const std::function<void()>& work, int timeoutMs = 60000);

// Ends the calling process at once with SIGKILL.
[[noreturn]] void killHere();

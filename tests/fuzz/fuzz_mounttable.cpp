// The kernel's mount table ("/proc/mounts", mapped into the temporary
// installation) as the disk watcher reads it. Every entry read is found
// again by isMountedOn.
#include "fuzzsupport.h"

#include <cstdlib>

#include "monitor/mounttable.h"
#include "testinstall.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::install();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!TestInstall::writeFile(fuzz::install().sysroot() + QStringLiteral("/proc/mounts"), fuzz::bytes(data, size)))
        std::abort();
    QVector<MountEntry> table;
    if (!readMountTable(&table))
        std::abort();
    for (const MountEntry& e : table) {
        if (!isMountedOn(table, e.device, e.mountPoint))
            std::abort();
    }
    return 0;
}

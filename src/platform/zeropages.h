#pragma once
// Zero-filled memory that costs resident pages only where it is written.
// The block is an anonymous private mapping of its own: the kernel hands it
// out zeroed, reads of untouched pages see the shared zero page, and each
// page becomes resident when it is first written. Meant for large buffers
// that may never be used (frame slots sized up front); small blocks still
// take a whole page.

#include <cstddef>
#include <memory>

struct ZeroPagesRelease
{
    std::size_t bytes = 0;
    void operator()(unsigned char* p) const;
};

using ZeroPages = std::unique_ptr<unsigned char[], ZeroPagesRelease>;

// A zeroed block of `bytes` bytes (at least one); throws std::bad_alloc
// when the system has no room for the mapping.
ZeroPages allocateZeroPages(std::size_t bytes);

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

// Sets `bytes` bytes from `p` to zero, where the range lies inside one
// block of allocateZeroPages. The whole pages of the range are handed back
// instead of written: they read as zero and cost no memory until written
// again, so clearing a part that was never written touches nothing.
void clearZeroPages(unsigned char* p, std::size_t bytes);

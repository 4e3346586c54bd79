#include "platform/zeropages.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/sanitizer.h"

// Under AddressSanitizer the block comes from calloc instead, so that the
// sanitizer's guard zones catch overruns; its allocator maps large blocks
// fresh and leaves them unwritten as well.

void ZeroPagesRelease::operator()(unsigned char* p) const
{
#if MM_ADDRESS_SANITIZER
    std::free(p);
#else
    if (p)
        munmap(p, bytes);
#endif
}

ZeroPages allocateZeroPages(std::size_t bytes)
{
    const std::size_t size = bytes > 0 ? bytes : 1;
#if MM_ADDRESS_SANITIZER
    void* p = std::calloc(1, size);
    if (!p)
        throw std::bad_alloc();
#else
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED)
        throw std::bad_alloc();
#endif
    return ZeroPages(static_cast<unsigned char*>(p), ZeroPagesRelease{size});
}

void clearZeroPages(unsigned char* p, std::size_t bytes)
{
    if (!p || bytes == 0)
        return;
#if !MM_ADDRESS_SANITIZER
    const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const std::uintptr_t from = std::uintptr_t(p);
    const std::uintptr_t to = from + bytes;
    const std::uintptr_t first = (from + page - 1) / page * page; // first whole page
    const std::uintptr_t last = to / page * page;                 // end of the last whole page
    if (first < last && madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED) == 0) {
        std::memset(p, 0, first - from);
        std::memset(reinterpret_cast<unsigned char*>(last), 0, to - last);
        return;
    }
#endif
    std::memset(p, 0, bytes);
}

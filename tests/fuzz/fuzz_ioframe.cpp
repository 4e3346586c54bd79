// The IO board's reply scanner as the IO thread drives it: the bytes of the
// serial line arrive in reads of any size, each appended to the reassembly
// buffer and scanned. The first input byte sets the size of the reads.
#include "fuzzsupport.h"

#include <cstdlib>

#include "monitor/ioframe.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const int readSize = 1 + data[0] % 64 * 17; // 1 .. 1072 bytes
    ++data;
    --size;
    IOFrameBuffer rx;
    size_t at = 0;
    while (at < size) {
        const int n = int(std::min<size_t>(size_t(readSize), size - at));
        rx.append(data + at, n);
        at += size_t(n);
        rx.scan([](const IOReply& r) {
            // Every reply handed on came out of a frame whose fields read in range.
            if (r.inputWord() < 0 || r.inputWord() > 0x3FF || r.outputEcho() < 0 || r.outputEcho() > 0x3FF ||
                r.type < 0 || r.type > 0xFF)
                std::abort();
        });
        if (rx.size() < 0 || rx.size() >= IOFrame::ReplySize)
            std::abort();
    }
    // Whatever is left, a final scan keeps fewer than one reply's bytes.
    rx.scan(nullptr);
    if (rx.size() >= IOFrame::ReplySize)
        std::abort();
    return 0;
}

/*
 * Builds command frames and recovers replies from a byte stream, both using the same additive
 * checksum. Received bytes are collected by append(); scan() passes each valid frame to the
 * callback and keeps the unfinished rest for the next append().
 */
#include "monitor/ioframe.h"

#include <cstring>

char calcLRC(const uchar* data, ushort length)
{
    // The sum wraps at 256: 0xFF and 0x02 give 0x01.
    uchar sum = 0;
    for (ushort i = 0; i < length; ++i)
        sum = uchar(sum + data[i]);
    return char(sum);
}

void buildCommandFrame(uchar (&frame)[IOFrame::CommandSize], int command, int value)
{
    frame[0] = IOFrame::Head;
    frame[1] = uchar(command & 0xFF);
    // Low byte first: 300 is sent as 0x2C, 0x01.
    frame[2] = uchar(value & 0xFF);
    frame[3] = uchar((value >> 8) & 0xFF);
    frame[4] = uchar(calcLRC(frame, 4));
    frame[5] = IOFrame::Tail;
}

int scanReplyFrames(uchar* buf, int count, const std::function<void(const IOReply&)>& onReply)
{
    int p = 0;
    while (count - p >= IOFrame::ReplySize) {
        const uchar* f = buf + p;
        // The cast matters where char is signed: a checksum of 0x80 or more would turn negative
        // and never equal the byte.
        if (f[0] != IOFrame::Head || f[6] != uchar(calcLRC(f, 6)) || f[7] != IOFrame::Tail) {
            ++p; // resynchronise one byte at a time
            continue;
        }
        IOReply r;
        r.type = f[1];
        std::memcpy(r.d, f + 2, 4);
        if (onReply)
            onReply(r);
        p += IOFrame::ReplySize;
    }
    const int rest = count - p;
    // The regions can overlap, which memmove allows and memcpy does not.
    if (rest > 0 && p > 0)
        std::memmove(buf, buf + p, size_t(rest));
    return rest;
}

int IOFrameBuffer::append(const uchar* data, int n)
{
    // Bytes beyond the free space are not taken; the return value tells the caller how many were.
    const int take = qBound(0, n, IOFrame::BufferSize - mCount);
    if (take > 0) {
        std::memcpy(mData + mCount, data, size_t(take));
        mCount += take;
    }
    return take;
}

void IOFrameBuffer::scan(const std::function<void(const IOReply&)>& onReply)
{
    if (mCount >= IOFrame::ReplySize)
        mCount = scanReplyFrames(mData, mCount, onReply);
}

#pragma once
// Frames of the IO board line. The monitor sends 6-byte commands
//   0x5F, command, value low, value high, check, 0xF5
// and the board answers with 8-byte replies
//   0x5F, type, d0, d1, d2, d3, check, 0xF5
// where the check byte is the 8-bit sum of the bytes before it.
// Nothing here touches the port or any global: the IO thread feeds the
// bytes it reads through IOFrameBuffer, and tests feed byte tables.

#include <QtGlobal>
#include <functional>

namespace IOFrame {
constexpr uchar Head = 0x5F;
constexpr uchar Tail = 0xF5;
constexpr int CommandSize = 6;
constexpr int ReplySize = 8;
constexpr int BufferSize = 1024;

// Commands of the monitor.
constexpr int CmdSetOutputs = 1;
constexpr int CmdReport = 2;
constexpr int CmdRead3 = 3;
constexpr int CmdRead4 = 4;

// Reply types of the board.
constexpr int ReplyReport = 2;
} // namespace IOFrame

// The check byte: the 8-bit sum of length bytes (0 for a length of 0).
char calcLRC(const uchar* data, ushort length);

// One command frame: the low byte of command, the low 16 bits of value.
void buildCommandFrame(uchar (&frame)[IOFrame::CommandSize], int command, int value);

// One reply as found on the line.
struct IOReply
{
    int type = 0;
    uchar d[4] = {};

    // Type 2: the 10 input bits and the 10 echoed output bits.
    int inputWord() const { return d[0] + 256 * (d[1] & 0x03); }
    int outputEcho() const { return d[2] + 256 * (d[3] & 0x03); }
    // Types 3 and 4: a 32-bit little-endian reading.
    quint32 value32() const { return quint32(d[0]) | quint32(d[1]) << 8 | quint32(d[2]) << 16 | quint32(d[3]) << 24; }
};

// Scans buf[0, count) from its start: every 8 bytes that form a reply
// (head 0x5F, matching check at offset 6, tail 0xF5) are handed to onReply
// in order and skipped; any other byte is dropped on its own, so a frame that
// starts inside a broken one is still found. The 0 to 7 bytes left over are
// moved to the front of buf; their count is returned.
int scanReplyFrames(uchar* buf, int count, const std::function<void(const IOReply&)>& onReply);

// The reassembly buffer of the IO thread: a fixed 1024 bytes, bytes that do
// not fit are dropped.
class IOFrameBuffer
{
public:
    // Appends as much of data as fits; returns how many bytes were taken.
    int append(const uchar* data, int n);
    int size() const { return mCount; }
    const uchar* data() const { return mData; }
    // Scans when a whole reply may be in the buffer (8 bytes or more).
    void scan(const std::function<void(const IOReply&)>& onReply);
    void clear() { mCount = 0; }

private:
    uchar mData[IOFrame::BufferSize] = {};
    int mCount = 0;
};

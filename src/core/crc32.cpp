/*
 * Runs bytes through a 256-entry table that is built on the first call, one lookup a byte.
 */
#include "core/crc32.h"

#include <array>

namespace {

std::array<quint32, 256> makeTable()
{
    std::array<quint32, 256> table{};
    for (quint32 i = 0; i < 256; ++i) {
        quint32 c = i;
        for (int bit = 0; bit < 8; ++bit)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}

} // namespace

quint32 crc32(const char* data, qint64 size, quint32 crc)
{
    static const std::array<quint32, 256> kTable = makeTable();
    // Undoes the inversion an earlier call returned with, so chained blocks continue its register.
    crc = ~crc;
    for (qint64 i = 0; i < size; ++i)
        crc = kTable[(crc ^ static_cast<quint8>(data[i])) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

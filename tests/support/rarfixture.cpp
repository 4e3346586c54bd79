#include "rarfixture.h"

#include "core/crc32.h"

namespace {

QByteArray le(quint64 value, int bytes)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out += char((value >> (8 * i)) & 0xFF);
    return out;
}

// RAR 5's variable-length integer: 7 bits a byte, low bits first, the high
// bit set on every byte but the last.
QByteArray vint(quint64 value)
{
    QByteArray out;
    do {
        quint8 b = value & 0x7F;
        value >>= 7;
        if (value)
            b |= 0x80;
        out += char(b);
    } while (value);
    return out;
}

const QByteArray kName = QByteArrayLiteral("update/install.sh");

// A RAR 5 block: CRC, size, then the header (type, flags, fields), then data.
QByteArray block5(quint64 type, quint64 flags, const QByteArray& fields, const QByteArray& data = QByteArray())
{
    QByteArray header = vint(type) + vint(flags);
    if (flags & 0x0002)
        header += vint(quint64(data.size()));
    header += fields;
    const QByteArray sized = vint(quint64(header.size())) + header;
    return le(crc32(sized), 4) + sized + data;
}

QByteArray rar5(const QByteArray& content)
{
    QByteArray out("Rar!\x1a\x07\x01\x00", 8);
    out += block5(1, 0, vint(0));        // main header, no archive flags
    const QByteArray file = vint(0x0004) // data CRC present
                            + vint(quint64(content.size())) + vint(0x1A4) + le(crc32(content), 4) +
                            vint(0)   // version 0, stored
                            + vint(1) // Unix
                            + vint(quint64(kName.size())) + kName;
    out += block5(2, 0x0002, file, content);
    out += block5(5, 0, vint(0)); // end of archive, the last volume
    return out;
}

// A RAR 4 block: the CRC's low 16 bits over everything after the CRC field.
QByteArray block4(quint8 type, quint16 flags, const QByteArray& fields)
{
    QByteArray header = QByteArray(1, char(type)) + le(flags, 2) + le(quint64(7 + fields.size()), 2) + fields;
    return le(crc32(header) & 0xFFFF, 2) + header;
}

QByteArray rar4(const QByteArray& content)
{
    QByteArray out("Rar!\x1a\x07\x00", 7);
    out += block4(0x73, 0, le(0, 2) + le(0, 4));                        // main header
    const QByteArray file = le(quint64(content.size()), 4)              // packed size
                            + le(quint64(content.size()), 4)            // unpacked size
                            + le(3, 1)                                  // Unix
                            + le(crc32(content), 4) + le(0x5A2B3C4D, 4) // time
                            + le(20, 1) + le(0x30, 1)                   // version, stored
                            + le(quint64(kName.size()), 2) + le(0x81A4, 4) + kName;
    out += block4(0x74, 0x8000, file) + content;
    out += block4(0x7B, 0x4000, QByteArray()); // end of archive
    return out;
}

} // namespace

QByteArray rarArchive(RarVersion version, const QByteArray& content)
{
    return version == RarVersion::V4 ? rar4(content) : rar5(content);
}

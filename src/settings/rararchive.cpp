/*
 * Decides whether an archive is complete by hopping from block header to block header. readsToEnd
 * picks a walker by the signature; walk5 and walk4 each keep a file offset, check the header there
 * and skip the data behind it. The offset grows with each block and is checked against the file's
 * size, so a walk ends at an end block, at a defect or at the end of the file.
 */
#include "settings/rararchive.h"

#include <QByteArray>
#include <QFile>

#include "core/crc32.h"

namespace RarArchive {

namespace {

// The length is given because the signature holds a NUL byte, at which a plain C string would
// stop.
const QByteArray kSignature4("Rar!\x1a\x07\x00", 7);
const QByteArray kSignature5("Rar!\x1a\x07\x01\x00", 8);
const quint64 kMaxHeader5 = 2 * 1024 * 1024; // the format's limit of one header

enum class Walk
{
    Whole,
    Cut,
    Damaged,
    Unreadable, // a volume of a set, or encrypted headers
};

// Little-endian number of `size` bytes. It starts at the last, highest byte: 0x34 0x12 gives 0x12,
// then 0x1234. The caller ensures that the bytes exist and that size is at most 8.
quint64 le(const QByteArray& bytes, int at, int size)
{
    quint64 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | static_cast<quint8>(bytes.at(at + i));
    return value;
}

// RAR 5's variable-length integer at `at`, moving `at` past it; false when
// it runs past the end of `bytes` or beyond 64 bits.
bool vint(const QByteArray& bytes, int& at, quint64& value)
{
    value = 0;
    for (int shift = 0; shift < 64 && at < bytes.size(); shift += 7) {
        const quint8 b = static_cast<quint8>(bytes.at(at++));
        // Seven payload bits per byte, lowest group first: 0x96 0x01 gives 22, then 22 + (1 << 7)
        // = 150.
        value |= quint64(b & 0x7F) << shift;
        if (!(b & 0x80))
            return true;
    }
    return false;
}

// Whether `size` bytes from `from` lie within a file of `fileSize` bytes.
bool within(quint64 from, quint64 size, quint64 fileSize)
{
    // Subtracts instead of adding, since a huge size read from the archive could wrap the sum: 10
    // plus 2^64 - 1 would come out as 9.
    return from <= fileSize && size <= fileSize - from;
}

Walk walk5(QFile& file, quint64 fileSize, QString* why)
{
    quint64 pos = quint64(kSignature5.size());
    bool first = true;
    for (;;) {
        if (!file.seek(qint64(pos)))
            return Walk::Cut;
        // The CRC and the header's size, which takes at most 3 bytes.
        const QByteArray head = file.read(7);
        if (head.size() < 5)
            return Walk::Cut;
        int at = 4;
        quint64 size = 0;
        if (!vint(head, at, size))
            return head.size() < 7 ? Walk::Cut : Walk::Damaged;
        if (size == 0 || size > kMaxHeader5)
            return Walk::Damaged;
        // The CRC covers the size field too, so it is counted in. A one-byte size of 13 leaves at
        // = 5 and makes headerBytes 1 + 13 = 14; parsing then starts at field = 1.
        const quint64 headerBytes = quint64(at - 4) + size;
        if (!within(pos + 4, headerBytes, fileSize))
            return Walk::Cut;
        file.seek(qint64(pos + 4));
        const QByteArray header = file.read(qint64(headerBytes));
        if (quint64(header.size()) != headerBytes)
            return Walk::Cut;
        if (crc32(header) != quint32(le(head, 0, 4)))
            return Walk::Damaged;
        int field = at - 4;
        quint64 type = 0;
        quint64 flags = 0;
        quint64 extra = 0;
        quint64 data = 0;
        // The order matters, as each vint moves field on: the extra size comes before the data
        // size, and either is read just when its flag is set.
        if (!vint(header, field, type) || !vint(header, field, flags) ||
            ((flags & 0x0001) && !vint(header, field, extra)) || ((flags & 0x0002) && !vint(header, field, data)))
            return Walk::Damaged;
        quint64 specific = 0; // the first field of the type
        const bool hasSpecific = vint(header, field, specific);
        // Tested before the check of the first block, because an encryption header comes ahead of
        // the main one and would otherwise be reported as damage.
        if (type == 4) {
            *why = QStringLiteral("its headers are encrypted");
            return Walk::Unreadable;
        }
        if (first && type != 1)
            return Walk::Damaged;
        first = false;
        if (!within(pos + 4 + headerBytes, data, fileSize))
            return Walk::Cut;
        if (type == 1 && hasSpecific && (specific & 0x0001)) {
            *why = QStringLiteral("it is one volume of a set");
            return Walk::Unreadable;
        }
        if (type == 5) {
            if (hasSpecific && (specific & 0x0001)) {
                *why = QStringLiteral("it is one volume of a set");
                return Walk::Unreadable;
            }
            return Walk::Whole;
        }
        pos += 4 + headerBytes + data;
    }
}

Walk walk4(QFile& file, quint64 fileSize, QString* why)
{
    quint64 pos = quint64(kSignature4.size());
    bool first = true;
    for (;;) {
        if (!file.seek(qint64(pos)))
            return Walk::Cut;
        const QByteArray head = file.read(7);
        if (head.size() < 7)
            return Walk::Cut;
        const quint8 type = static_cast<quint8>(head.at(2));
        const quint64 flags = le(head, 3, 2);
        const quint64 size = le(head, 5, 2);
        // The size counts the 7 bytes already read. The check also keeps the CRC length below
        // positive and makes pos move on.
        if (size < 7)
            return Walk::Damaged;
        if (!within(pos, size, fileSize))
            return Walk::Cut;
        file.seek(qint64(pos));
        const QByteArray header = file.read(qint64(size));
        if (quint64(header.size()) != size)
            return Walk::Cut;
        // Old authenticity blocks (0x76, 0x79) carry no proper CRC.
        if (type != 0x76 && type != 0x79 &&
            (crc32(header.constData() + 2, header.size() - 2) & 0xFFFF) != le(head, 0, 2))
            return Walk::Damaged;
        if (first && type != 0x73)
            return Walk::Damaged;
        first = false;
        quint64 data = 0;
        if (type == 0x74 || type == 0x7A) {
            // A file or service block: its packed size, high half on large files.
            if (size < 32 || ((flags & 0x0100) && size < 40))
                return Walk::Damaged;
            // The size checks above keep these reads inside the header. A low half of 16 and a
            // high half of 1 give 4294967296 + 16 = 4294967312.
            data = le(header, 7, 4);
            if (flags & 0x0100)
                data |= le(header, 32, 4) << 32;
        } else if (flags & 0x8000) {
            if (size < 11)
                return Walk::Damaged;
            data = le(header, 7, 4);
        }
        if (type == 0x73 && (flags & 0x0001)) {
            *why = QStringLiteral("it is one volume of a set");
            return Walk::Unreadable;
        }
        // Has to end the walk here: the headers that follow are not plain, and parsing them would
        // give a misleading cut or damage.
        if (type == 0x73 && (flags & 0x0080)) {
            *why = QStringLiteral("its headers are encrypted");
            return Walk::Unreadable;
        }
        if (!within(pos + size, data, fileSize))
            return Walk::Cut;
        if (type == 0x7B) {
            if (flags & 0x0001) {
                *why = QStringLiteral("it is one volume of a set");
                return Walk::Unreadable;
            }
            return Walk::Whole;
        }
        pos += size + data;
    }
}

} // namespace

bool readsToEnd(const QString& path, QString* why)
{
    QString reason;
    QFile file(path);
    Walk result = Walk::Damaged;
    if (!file.open(QIODevice::ReadOnly)) {
        reason = file.errorString();
    } else {
        const quint64 size = quint64(file.size());
        const QByteArray start = file.read(kSignature5.size());
        if (start == kSignature5)
            result = walk5(file, size, &reason);
        else if (start.startsWith(kSignature4))
            result = walk4(file, size, &reason);
        else
            reason = QStringLiteral("no RAR signature");
        // The walkers set a text just for Unreadable. The other failures get theirs here, without
        // replacing the one for a missing signature; after Whole the reason stays empty.
        if (result == Walk::Cut)
            reason = QStringLiteral("it ends before its end-of-archive block (cut)");
        else if (result == Walk::Damaged && reason.isEmpty())
            reason = QStringLiteral("a damaged block header");
    }
    if (why)
        *why = reason;
    return result == Walk::Whole;
}

} // namespace RarArchive

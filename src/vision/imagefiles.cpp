#include "vision/imagefiles.h"

#include <QBuffer>
#include <QFile>
#include <algorithm>
#include <cstdlib>

#include "core/savefile.h"

namespace ImageFiles {

namespace {

quint32 le32(const QByteArray& b, int at)
{
    const auto* p = reinterpret_cast<const uchar*>(b.constData()) + at;
    return quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24;
}

quint16 le16(const QByteArray& b, int at)
{
    const auto* p = reinterpret_cast<const uchar*>(b.constData()) + at;
    return quint16(p[0] | p[1] << 8);
}

// BMP layout: a 14-byte file header ("BM", file size at 2, offset of the
// pixels at 10), then the info header, whose size comes first: 12 bytes
// (16-bit width, height, planes, bit count) or 40 and more (32-bit signed
// width and height, planes, bit count at 14, compression at 16).
constexpr int kFileHeader = 14;
constexpr quint32 kUncompressed = 0;
constexpr quint32 kBitFields = 3;

// The file saveWhole writes of `image`; empty when it cannot be encoded.
QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format))
        return QByteArray();
    return bytes;
}

} // namespace

bool saveWhole(const QImage& image, const QString& path, QString* error, const char* format)
{
    const QByteArray bytes = encoded(image, format);
    if (bytes.isEmpty()) {
        if (error)
            *error = QStringLiteral("the picture cannot be encoded");
        return false;
    }
    return writeWhole(path, bytes, error);
}

bool holds(const QString& path, const QImage& image, const char* format)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = encoded(image, format);
    return !bytes.isEmpty() && file.size() == bytes.size() && file.readAll() == bytes;
}

qint64 bmpWholeSize(const QByteArray& head)
{
    if (head.size() < kFileHeader + 4 || head.at(0) != 'B' || head.at(1) != 'M')
        return -1;
    const qint64 announced = le32(head, 2);
    const qint64 pixelsAt = le32(head, 10);
    const quint32 infoSize = le32(head, kFileHeader);
    qint64 width = 0, height = 0, bits = 0;
    quint32 compression = kUncompressed;
    if (infoSize == 12 && head.size() >= kFileHeader + 12) {
        width = le16(head, kFileHeader + 4);
        height = le16(head, kFileHeader + 6);
        bits = le16(head, kFileHeader + 10);
    } else if (infoSize >= 40 && head.size() >= kFileHeader + 20) {
        width = std::abs(qint64(qint32(le32(head, kFileHeader + 4))));
        height = std::abs(qint64(qint32(le32(head, kFileHeader + 8))));
        bits = le16(head, kFileHeader + 14);
        compression = le32(head, kFileHeader + 16);
    } else {
        // An info header of no known kind: the file header's word only.
        return std::max<qint64>(announced, kFileHeader + 4);
    }
    qint64 rows = 0;
    if (compression == kUncompressed || compression == kBitFields)
        rows = pixelsAt + (width * bits + 31) / 32 * 4 * height;
    return std::max<qint64>({announced, rows, qint64(kFileHeader) + infoSize});
}

Read readWhole(const QString& path)
{
    Read r;
    QFile file(path);
    if (!file.exists())
        return r;
    r.state = Read::NotWhole;
    if (!file.open(QIODevice::ReadOnly))
        return r;
    const QByteArray bytes = file.readAll();
    r.size = bytes.size();
    const qint64 needed = bmpWholeSize(bytes);
    r.needed = qMax<qint64>(needed, 0);
    if (needed < 0 || r.size < needed)
        return r;
    QImage image;
    if (!image.loadFromData(bytes, "BMP"))
        return r;
    r.image = image;
    r.state = Read::Whole;
    return r;
}

} // namespace ImageFiles

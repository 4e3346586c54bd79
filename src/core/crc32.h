#pragma once
// The CRC-32 of zip, gzip, PNG and RAR (IEEE 802.3: polynomial 0xEDB88320
// reflected, initial and final value 0xFFFFFFFF); the CRC of "123456789"
// is 0xCBF43926.

#include <QByteArray>
#include <QtGlobal>

// The CRC of `size` bytes at `data`, continuing one over earlier bytes
// whose CRC is `crc` (0 to start).
quint32 crc32(const char* data, qint64 size, quint32 crc = 0);
inline quint32 crc32(const QByteArray& bytes, quint32 crc = 0)
{
    return crc32(bytes.constData(), bytes.size(), crc);
}

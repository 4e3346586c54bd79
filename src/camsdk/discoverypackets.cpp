/*
 * Builds and parses discovery datagrams. Each builder starts from a zero-filled string of the
 * final size, so whatever it leaves unwritten is already the padding, then writes the header and
 * the fields at offsets counted from the start of the datagram. Reading takes two steps:
 * readHeader fills a Header, which copyPayload and readPrivate then use to extract the payload.
 * Record offsets are 8 lower than the builders' offsets, because the records leave out the header.
 */
#include "camsdk/discoverypackets.h"

#include <QtEndian>

#include <arpa/inet.h>
#include <cstring>

#include "camsdk/netutil.h"

namespace gvcp {

const char* const kProtocolTag = "GEV";
const char* const kModelText = "NetCam-Model-1";
const char* const kVersionText = "V2.8.6 180210 143913";
const char* const kMakerText = "MoldMonitor";

namespace {

constexpr int kDiscoveryAckSize = 224;
constexpr int kForceIpSize = 64;
constexpr int kPrivateSize = 24;

std::string packet(int size)
{
    return std::string(size_t(size), '\0');
}

void putHeader(std::string& p, bool command, quint16 code)
{
    // Derived from the string's size, so the packet must already have its final length here: 64
    // bytes give 56.
    const quint16 length = quint16(p.size() - kHeaderSize);
    p[0] = command ? char(0x42) : char(0);
    p[1] = command ? char(0x11) : char(0);
    qToBigEndian(code, &p[2]);
    qToBigEndian(length, &p[4]);
    // The cast fixes the width written: a plain int would store four bytes at offset 6 and run
    // past an 8-byte packet.
    qToBigEndian(quint16(1), &p[6]);
}

void putAddress(std::string& p, int offset, const char* dotted)
{
    // inet_addr already returns network order, so the bytes are copied without a swap.
    const in_addr_t a = inet_addr(dotted ? dotted : "");
    std::memcpy(&p[size_t(offset)], &a, 4);
}

// At most width - 1 characters, so the field keeps its NUL.
void putText(std::string& p, int offset, int width, const char* text)
{
    if (!text)
        return;
    const size_t n = qMin(std::strlen(text), size_t(width - 1));
    std::memcpy(&p[size_t(offset)], text, n);
}

void putMac(std::string& p, int offset, const char* text)
{
    // Starts as zeros because the parser's result is not looked at; bytes it leaves alone go out
    // as 00.
    unsigned char mac[6] = {};
    string2ethaddr(QString::fromLatin1(text ? text : ""), mac);
    std::memcpy(&p[size_t(offset)], mac, 6);
}

// Both acknowledgements share bytes 8 to 31, so a changed offset must match both payload structs:
// the requester at 16 is record offset 8.
void putAddressBlock(std::string& p, const char* requester, const char* ip, const char* mask, const char* gateway,
                     const char* mac)
{
    putMac(p, 8, mac);
    putAddress(p, 16, requester);
    putAddress(p, 20, ip);
    putAddress(p, 24, mask);
    putAddress(p, 28, gateway);
}

std::string privatePacket(bool command, quint32 subCommand, qint64 timeMs)
{
    std::string p = packet(kPrivateSize);
    putHeader(p, command, command ? PrivateCmd : PrivateAck);
    // Bytes 12 to 15 stay zero, which puts the time at payload offset 8, where readPrivate looks
    // for it.
    qToLittleEndian(subCommand, &p[8]);
    qToLittleEndian(timeMs, &p[16]);
    return p;
}

} // namespace

bool readHeader(const QByteArray& datagram, Header* header)
{
    if (datagram.size() < kHeaderSize)
        return false;
    const char* d = datagram.constData();
    header->key = quint8(d[0]);
    header->code = qFromBigEndian<quint16>(d + 2);
    header->length = qFromBigEndian<quint16>(d + 4);
    return true;
}

void copyPayload(const QByteArray& datagram, const Header& header, void* record, int recordSize)
{
    std::memset(record, 0, size_t(recordSize));
    const int available = qMax(0, datagram.size() - kHeaderSize);
    // A header claiming 56 bytes in a 20-byte datagram copies 12; the rest of the record stays
    // zero.
    const int n = qMin(qMin(int(header.length), recordSize), available);
    if (n > 0)
        std::memcpy(record, datagram.constData() + kHeaderSize, size_t(n));
}

PrivatePayload readPrivate(const QByteArray& datagram, const Header& header)
{
    // Needs no initialiser, since copyPayload clears it first; a bare header therefore decodes as
    // sub-command 0 and time 0.
    unsigned char raw[16];
    copyPayload(datagram, header, raw, sizeof raw);
    PrivatePayload out;
    out.subCommand = qFromLittleEndian<quint32>(raw);
    out.timeMs = qFromLittleEndian<qint64>(raw + 8);
    return out;
}

QString fieldText(const char* field, int width)
{
    // The bounded length matters when the sender filled the whole field and left no NUL.
    return QString::fromLatin1(field, int(qstrnlen(field, uint(width))));
}

QString addressText(quint32 networkOrder)
{
    return QString::fromStdString(nint2string(networkOrder));
}

std::string cmdDiscover()
{
    std::string p = packet(kHeaderSize);
    putHeader(p, true, DiscoveryCmd);
    return p;
}

std::string cmdForceIp(const char* ip, const char* mask, const char* gateway, const char* name)
{
    std::string p = packet(kForceIpSize);
    putHeader(p, true, ForceIpCmd);
    putAddress(p, 20, ip);
    putAddress(p, 24, mask);
    putAddress(p, 28, gateway);
    putText(p, 32, kIdentityWidth, name);
    return p;
}

std::string cmdPrivate(quint32 subCommand, qint64 timeMs)
{
    return privatePacket(true, subCommand, timeMs);
}

std::string ackDiscover(const char* name, const char* requester, const char* ip, const char* mask, const char* gateway,
                        const char* mac)
{
    std::string p = packet(kDiscoveryAckSize);
    putHeader(p, false, DiscoveryAck);
    putAddressBlock(p, requester, ip, mask, gateway, mac);
    putText(p, 32, 32, kProtocolTag);
    putText(p, 64, 32, kModelText);
    putText(p, 96, 32, kVersionText);
    putText(p, 128, 48, kMakerText);
    // Ends at byte 208; the remaining 16 are the record's reserved1.
    putText(p, 176, kIdentityWidth, name);
    return p;
}

std::string ackForceIp(const char* name, const char* requester, const char* ip, const char* mask, const char* gateway,
                       const char* mac)
{
    std::string p = packet(kForceIpSize);
    putHeader(p, false, ForceIpAck);
    putAddressBlock(p, requester, ip, mask, gateway, mac);
    putText(p, 32, kIdentityWidth, name);
    return p;
}

std::string ackPrivate(quint32 subCommand, qint64 timeMs)
{
    return privatePacket(false, subCommand, timeMs);
}

} // namespace gvcp

#pragma once
// The camera discovery datagrams: a pure codec, no sockets, no state.
//
// Commands go to 255.255.255.255:3956 from one local interface address;
// acknowledgements go to 255.255.255.255:10400 from one of the camera's
// interface addresses. Header fields are big-endian; IPv4 address fields are
// 4 bytes in network order (192.168.1.20 is C0 A8 01 14; a text that is not
// an address gives FF FF FF FF); text fields are ASCII, NUL-padded, and hold
// at most their width minus one characters (longer texts are cut); every
// byte not named below is zero.
//
// Command header (8):          42 | 11 | code (2) | length after header (2) | 00 01
// Acknowledgement header (8):  00 00 | code (2) | length after header (2) | 00 01
//
// code    packet            size  layout after the header
// 0x0002  DISCOVERY_CMD        8  -
// 0x0003  DISCOVERY_ACK      224  gvcp_discover_ack_payload (below)
// 0x0004  FORCEIP_CMD         64  12 zero | new address @20 | netmask @24 | gateway @28 | target identity @32 (32)
// 0x0005  FORCEIP_ACK         64  MAC @8 (6) | 2 zero | requester @16 | address @20 | netmask @24 | gateway @28 |
//                                 identity @32 (32)
// 0x0082  private command     24  sub-command @8 (4, little-endian: 1 set time, 2 restart daemon) | 4 zero |
//                                 time @16 (8, little-endian, ms since 1970-01-01 UTC; 0 for restart)
// 0x0083  private ack         24  the same fields, the responder's time
//
// The discovery protocol carries no authentication: any host on the link
// can discover, move, set the clock of or restart a camera. The cameras
// speak it as it is.

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <cstddef>
#include <string>

namespace gvcp {

constexpr int kCommandPort = 3956;
constexpr int kAckPort = 10400;
constexpr int kHeaderSize = 8;

enum Code : quint16
{
    DiscoveryCmd = 0x0002,
    DiscoveryAck = 0x0003,
    ForceIpCmd = 0x0004,
    ForceIpAck = 0x0005,
    PrivateCmd = 0x0082,
    PrivateAck = 0x0083
};

enum PrivateSubCommand : quint32
{
    SetTime = 1,
    RestartDaemon = 2
};

// Width of a device identity field; it carries at most 31 characters.
constexpr int kIdentityWidth = 32;

} // namespace gvcp

// The 216 bytes after the DISCOVERY_ACK header, kept per camera by the
// discovery client. Address fields hold network byte order as received.
struct gvcp_discover_ack_payload
{
    unsigned char mac[6] = {};
    unsigned char reserved0[2] = {};
    quint32 requesterIp = 0; // the source address of the DISCOVERY_CMD as the camera saw it
    quint32 deviceIp = 0;
    quint32 deviceMask = 0;
    quint32 deviceGateway = 0;
    char protocolTag[32] = {};
    char model[32] = {};
    char version[32] = {};
    char maker[48] = {};
    char deviceId[gvcp::kIdentityWidth] = {};
    unsigned char reserved1[16] = {};
};
static_assert(sizeof(gvcp_discover_ack_payload) == 216, "DISCOVERY_ACK payload layout");
static_assert(offsetof(gvcp_discover_ack_payload, deviceIp) == 12, "DISCOVERY_ACK payload layout");
static_assert(offsetof(gvcp_discover_ack_payload, deviceId) == 168, "DISCOVERY_ACK payload layout");

namespace gvcp {

// The payload of a FORCEIP_CMD (56 bytes).
struct ForceIpCommand
{
    unsigned char reserved[12] = {};
    quint32 ip = 0;
    quint32 mask = 0;
    quint32 gateway = 0;
    char target[kIdentityWidth] = {};
};
static_assert(sizeof(ForceIpCommand) == 56, "FORCEIP_CMD payload layout");

// The payload of a FORCEIP_ACK (56 bytes).
struct ForceIpAcknowledge
{
    unsigned char mac[6] = {};
    unsigned char reserved[2] = {};
    quint32 requesterIp = 0;
    quint32 deviceIp = 0;
    quint32 deviceMask = 0;
    quint32 deviceGateway = 0;
    char deviceId[kIdentityWidth] = {};
};
static_assert(sizeof(ForceIpAcknowledge) == 56, "FORCEIP_ACK payload layout");

// The payload of a private command or its acknowledgement, decoded.
struct PrivatePayload
{
    quint32 subCommand = 0;
    qint64 timeMs = 0;
};

struct Header
{
    quint8 key = 0; // 0x42 in a command
    quint16 code = 0;
    quint16 length = 0; // as the packet claims; never trusted for a copy
};

// The header of a datagram; false for fewer than 8 bytes.
bool readHeader(const QByteArray& datagram, Header* header);
// Copies the payload into a zeroed record of recordSize bytes: at most the
// header's length, the record size and the bytes the datagram has.
void copyPayload(const QByteArray& datagram, const Header& header, void* record, int recordSize);
PrivatePayload readPrivate(const QByteArray& datagram, const Header& header);
// A text field read within its width, up to its first NUL, as Latin-1.
QString fieldText(const char* field, int width);
// A dotted text of an address field (network order).
QString addressText(quint32 networkOrder);

std::string cmdDiscover();
std::string cmdForceIp(const char* ip, const char* mask, const char* gateway, const char* name);
std::string cmdPrivate(quint32 subCommand, qint64 timeMs);
std::string ackDiscover(const char* name, const char* requester, const char* ip, const char* mask, const char* gateway,
                        const char* mac);
std::string ackForceIp(const char* name, const char* requester, const char* ip, const char* mask, const char* gateway,
                       const char* mac);
std::string ackPrivate(quint32 subCommand, qint64 timeMs);

// The fixed texts of a DISCOVERY_ACK.
extern const char* const kProtocolTag; // "GEV"
extern const char* const kModelText;   // 14 characters
extern const char* const kVersionText; // "V2.8.6 180210 143913"
extern const char* const kMakerText;   // 11 characters

} // namespace gvcp

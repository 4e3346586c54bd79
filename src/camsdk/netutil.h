#pragma once
// Network helper functions of the camera kit: IPv4 and MAC texts, random
// local ports, identity texts and the query of one local interface. All are
// reentrant and keep no state (RandPort draws from the process-wide rand()).

#include <QString>
#include <string>

// One local IPv4 interface, copied by value.
struct DeviceNetInfo_Detail
{
    QString name;    // interface name as the operating system reports it
    QString ip;      // IPv4 address, dotted
    QString mask;    // netmask, dotted
    QString mac;     // six two-digit lower-case hexadecimal groups joined by ":"
    QString gateway; // the default gateway of the machine, dotted (see GetIfAddr)
};

// Dotted text of an IPv4 address held in network byte order.
std::string nint2string(unsigned int ip);
// The 6 bytes at mac as "xx:xx:xx:xx:xx:xx" (17 characters, lower case).
std::string ethaddr2string(const unsigned char* mac);
// Parses "xx:xx:xx:xx:xx:xx" into 6 bytes. A text without exactly 6 groups
// writes nothing; a group that is not hexadecimal writes 0. Returns 0.
int string2ethaddr(const QString& text, unsigned char* mac);
// Adds O_NONBLOCK to the descriptor; the result of F_SETFL (-1 on failure).
int set_socket_nonblock(int fd);
// A random local port above 10000, never one of 10410 to 10419.
int RandPort();

// Size of each output buffer of GetIfAddr: the longest text (a MAC text) and its NUL.
constexpr int kIfAddrTextSize = 18;
// Queries one interface: its MAC, IPv4 address and netmask, and the
// machine's default gateway. Each output buffer must hold kIfAddrTextSize
// bytes and receives a NUL-terminated text; outputs written before a
// failure keep their texts. The gateway text holds the gateway of the first
// default route of "/proc/net/route" (whatever interface that route names);
// when the machine has no default route, one is installed through the
// interface's own address (through the command runner) and the gateway text
// then holds that address. Returns 0, or -1 (no socket, or a name longer
// than 15 characters), -2 (no hardware address), -4 (no IPv4 address),
// -5 (no netmask), -6 ("/proc/net/route" unreadable) or -8 (the default
// route could not be installed).
int GetIfAddr(const char* ifname, char* ip, char* mask, char* gateway, char* mac);

// An identity text: "SC_#" + the first group of a new UUID + "_#" + the local
// time as "yyyyMMdd_hhmmsszzz"; always 32 characters.
QString new_uuid();
// Replaces the fourth part of a dotted text by `last`; false (text unchanged)
// unless the text has exactly 4 parts.
bool setIPLast(QString& ip, int last);
// The network address of ip under mask, dotted; empty unless both are four
// decimal parts (no range check: 300 under 255 gives 44).
QString getSubNet(const QString& ip, const QString& mask);

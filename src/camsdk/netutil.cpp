/*
 * Converts IPv4 and MAC addresses to and from text, picks random ports, makes identity texts and
 * reads one interface's settings from the kernel. GetIfAddr ties several helpers together: it
 * fetches MAC, address and netmask through one reused ioctl request, then searches the route table
 * for the default gateway. If the table is readable but yields no gateway, it changes the
 * machine's routing through CommandRunner, so this query can have a lasting side effect.
 */
#include "camsdk/netutil.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QStringList>
#include <QUuid>

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/commandrunner.h"
#include "platform/syspaths.h"

std::string nint2string(unsigned int ip)
{
    in_addr a;
    a.s_addr = ip;
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &a, text, sizeof text);
    return text;
}

std::string ethaddr2string(const unsigned char* mac)
{
    char text[kIfAddrTextSize] = {};
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x", mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    return text;
}

int string2ethaddr(const QString& text, unsigned char* mac)
{
    const QStringList parts = text.split(QLatin1Char(':'), Qt::KeepEmptyParts);
    if (parts.size() != 6)
        return 0;
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        const uint v = parts.at(i).toUInt(&ok, 16);
        // The mask keeps the low 8 bits of an oversized group, so "1ff" is stored as ff.
        mac[i] = ok ? static_cast<unsigned char>(v & 0xFF) : 0;
    }
    return 0;
}

int set_socket_nonblock(int fd)
{
    const int flags = fcntl(fd, F_GETFL, 0);
    return fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

int RandPort()
{
    for (;;) {
        // Draws 0 to 65535 and repeats until the port fits; 55525 of the 65536 values pass. The
        // skipped block holds 10411, the default destination port of Udpsend_Cond.
        const int port = std::rand() & 0xFFFF;
        if (port > 10000 && (port < 10410 || port > 10419))
            return port;
    }
}

namespace {

void putText(char* out, const std::string& text)
{
    std::snprintf(out, kIfAddrTextSize, "%s", text.c_str());
}

std::string sockAddrText(const sockaddr& a)
{
    return nint2string(reinterpret_cast<const sockaddr_in&>(a).sin_addr.s_addr);
}

// The gateway of the first default route of the route table, or false when
// there is none. Sets *readable to false when the table cannot be read.
bool defaultGateway(unsigned int* gateway, bool* readable)
{
    QFile file(SysPaths::map(QStringLiteral("/proc/net/route")));
    *readable = file.open(QIODevice::ReadOnly);
    if (!*readable) {
        qWarning().noquote() << "route table" << file.fileName() << "unreadable:" << file.errorString();
        return false;
    }
    file.readLine(256); // the column titles
    while (!file.atEnd()) {
        // The tab-separated columns begin with interface, destination and gateway. The kernel
        // prints an address as the integer whose bytes in memory are in network order, so the
        // parsed number needs no swap: on a little-endian machine 0101A8C0 is 192.168.1.1.
        const QList<QByteArray> fields = file.readLine(256).split('\t');
        if (fields.size() < 3)
            continue;
        bool destOk = false;
        bool gwOk = false;
        const ulong dest = fields.at(1).trimmed().toULong(&destOk, 16);
        const ulong gw = fields.at(2).trimmed().toULong(&gwOk, 16);
        if (!destOk || !gwOk || dest != 0)
            continue;
        // An all-ones gateway counts as no route; *readable stays true, so GetIfAddr goes on to
        // install one.
        if (gw == 0xFFFFFFFFul)
            return false;
        *gateway = static_cast<unsigned int>(gw);
        return true;
    }
    return false;
}

// Replaces the default route by one through the interface's own address.
bool installDefaultRoute(const std::string& ownAddress)
{
    CommandRunner& runner = CommandRunner::instance();
    const CommandRunner::Result del =
        runner.run(QStringLiteral("route"), {QStringLiteral("del"), QStringLiteral("default")});
    // Deleting fails with this English message when there is no default route. That failure is
    // accepted; another one returns before a route is added.
    const bool noRoute = del.err.contains("No such process");
    if (del.exitCode != 0 && !noRoute)
        return false;
    // There is no address to route through, so the old route is gone, none replaces it, and the
    // call still succeeds.
    if (ownAddress == "0.0.0.0")
        return true;
    const CommandRunner::Result add =
        runner.run(QStringLiteral("route"), {QStringLiteral("add"), QStringLiteral("default"), QStringLiteral("gw"),
                                             QString::fromStdString(ownAddress)});
    return add.exitCode == 0;
}

} // namespace

int GetIfAddr(const char* ifname, char* ip, char* mask, char* gateway, char* mac)
{
    ifreq req;
    // The zeroed request supplies the NUL after the name, because the memcpy below copies the
    // characters without it. Hence the limit of 15 characters in a 16-byte field.
    std::memset(&req, 0, sizeof req);
    if (std::strlen(ifname) >= sizeof req.ifr_name) {
        qWarning() << "interface name too long:" << ifname;
        return -1;
    }
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        qWarning() << "socket error";
        return -1;
    }
    std::memcpy(req.ifr_name, ifname, std::strlen(ifname));
    req.ifr_addr.sa_family = AF_INET;
    if (::ioctl(fd, SIOCGIFHWADDR, &req) < 0) {
        ::close(fd);
        qWarning() << "ioctl SIOCGIFHWADDR error";
        return -2;
    }
    // The answer fields of ifreq share one union, so each ioctl overwrites the previous answer and
    // its text must be copied out before the next call.
    putText(mac, ethaddr2string(reinterpret_cast<const unsigned char*>(req.ifr_hwaddr.sa_data)));
    if (::ioctl(fd, SIOCGIFADDR, &req) < 0) {
        ::close(fd);
        return -4;
    }
    const std::string address = sockAddrText(req.ifr_addr);
    putText(ip, address);
    if (::ioctl(fd, SIOCGIFNETMASK, &req) < 0) {
        ::close(fd);
        return -5;
    }
    putText(mask, sockAddrText(req.ifr_netmask));
    ::close(fd);

    unsigned int gw = 0;
    bool readable = false;
    if (defaultGateway(&gw, &readable)) {
        putText(gateway, nint2string(gw));
        return 0;
    }
    // An unreadable table says nothing about the routes, so the existing ones are left alone.
    if (!readable)
        return -6;
    if (!installDefaultRoute(address))
        return -8;
    putText(gateway, address);
    return 0;
}

QString new_uuid()
{
    const QString group = QUuid::createUuid().toString().split(QLatin1Char('-')).first().remove(QLatin1Char('{'));
    return QStringLiteral("SC_#%1_#%2")
        .arg(group, QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmsszzz")));
}

bool setIPLast(QString& ip, int last)
{
    QStringList parts = ip.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (parts.size() != 4)
        return false;
    parts[3] = QString::number(last);
    ip = parts.join(QLatin1Char('.'));
    return true;
}

QString getSubNet(const QString& ip, const QString& mask)
{
    const QStringList a = ip.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    const QStringList m = mask.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    if (a.size() != 4 || m.size() != 4)
        return QString();
    QStringList out;
    for (int i = 0; i < 4; ++i) {
        bool okA = false;
        bool okM = false;
        const int va = a.at(i).toInt(&okA);
        const int vm = m.at(i).toInt(&okM);
        if (!okA || !okM)
            return QString();
        out << QString::number(va & vm);
    }
    return out.join(QLatin1Char('.'));
}

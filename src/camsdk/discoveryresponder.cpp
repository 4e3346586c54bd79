/*
 * Answers discovery commands on the camera itself. Each datagram enters AnalysisRecvMessage, which
 * decodes the header and dispatches on its code: discovery is answered from netInfoMap, a force-IP
 * request reconfigures the first interface and refreshes that map, and a private command sets the
 * clock or emits a signal. Both kinds of acknowledgement leave through sendAck. Requested
 * addresses and times are checked before any system command runs.
 */
#include "camsdk/discoveryresponder.h"

#include <QDateTime>
#include <QDebug>
#include <QTimeZone>

#include <arpa/inet.h>

#include "core/lograte.h"
#include "platform/clock.h"
#include "platform/commandrunner.h"

const char* const UDP_ACam_Server::kDefaultTimeZoneFile = "/usr/share/zoneinfo/Asia/Shanghai";

namespace {

bool usableAddress(quint32 hostOrder)
{
    const quint32 first = hostOrder >> 24;
    return hostOrder != 0 && hostOrder != 0xFFFFFFFFu && first != 127 && (first & 0xF0) != 0xE0;
}

QByteArray latin1(const QString& text)
{
    return text.toLatin1();
}

} // namespace

UDP_ACam_Server::UDP_ACam_Server(QObject* parent) : UDP_Core(parent)
{
    addListen("255.255.255.255", gvcp::kCommandPort);
}

UDP_ACam_Server::~UDP_ACam_Server()
{
    // No delivery may reach this object while it is being torn down.
    stopListen();
}

QString UDP_ACam_Server::deviceIdentity() const
{
    // The same cut putText makes when sending, so a longer coreUuid still compares equal to the
    // target a client echoes back.
    return coreUuid.left(gvcp::kIdentityWidth - 1);
}

void UDP_ACam_Server::setTimeZoneFile(const QString& path)
{
    // Only stores the path; the next accepted set-time command uses it.
    mTimeZoneFile = path;
}

bool UDP_ACam_Server::acceptableAssignment(quint32 ip, quint32 mask, quint32 gateway)
{
    const quint32 a = ntohl(ip);
    const quint32 m = ntohl(mask);
    const quint32 g = ntohl(gateway);
    const bool contiguous = m != 0 && ((~m + 1) & ~m) == 0;
    if (!contiguous || !usableAddress(a))
        return false;
    // The subnet's own broadcast address (subnets with room for hosts).
    const bool hasBroadcast = (~m) > 1;
    if (hasBroadcast && (a & ~m) == ~m)
        return false;
    return g == a || usableAddress(g);
}

bool UDP_ACam_Server::acceptableTime(qint64 msSinceEpoch)
{
    // Both limits are computed once, in UTC. The range is half-open: the first millisecond of 2100
    // is already refused.
    static const qint64 from = QDateTime(QDate(2000, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    static const qint64 until = QDateTime(QDate(2100, 1, 1), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch();
    return msSinceEpoch >= from && msSinceEpoch < until;
}

void UDP_ACam_Server::sendAck(const QString& source, const std::string& packet)
{
    Udpsend_Cond cond;
    // Broadcasting needs no route back to the requester's subnet, which may differ from the
    // camera's; srcip names the interface address the reply belongs to.
    cond.ip = "255.255.255.255";
    cond.port = gvcp::kAckPort;
    cond.srcip = source.toStdString();
    cond.timeout = 0;
    cond.interval = 0;
    std::string reply;
    send_core(cond, packet, reply);
}

QString UDP_ACam_Server::AnalysisRecvMessage(sockaddr_in saclient, const QByteArray& recvbuf)
{
    gvcp::Header header;
    if (!gvcp::readHeader(recvbuf, &header))
        return QStringLiteral("no success");
    // A datagram's lines a second; the rest are counted.
    static LogRate rate("ArmServ AnalysisRecvMessage", 1);
    // addressText expects network order, so s_addr is passed as it is, while the port has to be
    // swapped to print correctly.
    const bool logged = rate.admit(gvcp::addressText(saclient.sin_addr.s_addr) + QLatin1Char('/') +
                                   QString::number(ntohs(saclient.sin_port)));
    if (logged)
        qInfo() << "AnalysisRecvMessage";
    // Acknowledgements start with a zero byte, so they fall through here without any action and
    // still return "success".
    if (header.key == 0x42) {
        const QString requester = gvcp::addressText(saclient.sin_addr.s_addr);
        if (header.code == gvcp::DiscoveryCmd) {
            answerDiscovery(requester);
        } else if (header.code == gvcp::ForceIpCmd) {
            applyForceIp(recvbuf, header, requester);
        } else if (header.code == gvcp::PrivateCmd) {
            // Sub-commands other than these two are ignored, including the 0 that a truncated
            // payload decodes to.
            const gvcp::PrivatePayload p = gvcp::readPrivate(recvbuf, header);
            if (p.subCommand == gvcp::SetTime)
                setClock(p.timeMs);
            else if (p.subCommand == gvcp::RestartDaemon)
                emit sig_rebootdaemon();
        }
    }
    if (logged)
        qInfo() << "end"
                << "AnalysisRecvMessage";
    return QStringLiteral("success");
}

void UDP_ACam_Server::answerDiscovery(const QString& requester)
{
    // Named arrays keep the pointers valid through the loop; the temporaries inside the call live
    // until its full expression ends, after the packet is built.
    const QByteArray name = latin1(deviceIdentity());
    const QByteArray req = latin1(requester);
    // An empty map means no answer at all. qAsConst keeps the loop from detaching the shared map.
    for (const DeviceNetInfo_Detail& d : qAsConst(netInfoMap)) {
        sendAck(d.ip, gvcp_ack_discover(name.constData(), req.constData(), latin1(d.ip).constData(),
                                        latin1(d.mask).constData(), latin1(d.gateway).constData(),
                                        latin1(d.mac).constData()));
        static LogRate rate("ArmServ-Send(gvcp_ack_discover)", 1);
        if (rate.admit(requester))
            qInfo() << "ArmServ-Send(gvcp_ack_discover) callback from:" << deviceIdentity() << d.ip << "to"
                    << requester;
    }
}

void UDP_ACam_Server::applyForceIp(const QByteArray& recvbuf, const gvcp::Header& header, const QString& requester)
{
    gvcp::ForceIpCommand cmd;
    // Fields missing from a short datagram become zero, so an absent address or netmask fails the
    // check below.
    gvcp::copyPayload(recvbuf, header, &cmd, sizeof cmd);
    const QString ip = gvcp::addressText(cmd.ip);
    const QString mask = gvcp::addressText(cmd.mask);
    const QString gateway = gvcp::addressText(cmd.gateway);
    const QString target = gvcp::fieldText(cmd.target, sizeof cmd.target);
    static LogRate rate("ArmServ-Recv(gvcp_forceip_req)", 1);
    const bool logged = rate.admit(requester);
    if (logged)
        qInfo() << "ArmServ-Recv(gvcp_forceip_req):" << target << ip << mask << gateway;
    // The emptiness test guards the first() calls below, which need at least one entry.
    if (target == deviceIdentity() && !netInfoMap.isEmpty()) {
        if (!acceptableAssignment(cmd.ip, cmd.mask, cmd.gateway)) {
            if (logged)
                qInfo() << "ArmServ-Recv(gvcp_forceip_req) refused: not a usable address, netmask or gateway";
        } else {
            // A copy, because the entry is removed from the map further down while iface is still
            // in use.
            const DeviceNetInfo_Detail iface = netInfoMap.first();
            CommandRunner& runner = CommandRunner::instance();
            // The order matters. Old addresses and routes go first; flushing routes after ifconfig
            // would also drop the subnet route that comes with the new address, and the default
            // route needs that one to reach its gateway. The route flush covers the whole main
            // table, not just this interface.
            runner.run(QStringLiteral("ip"),
                       {QStringLiteral("addr"), QStringLiteral("flush"), QStringLiteral("dev"), iface.name});
            runner.run(QStringLiteral("ip"), {QStringLiteral("route"), QStringLiteral("flush"), QStringLiteral("table"),
                                              QStringLiteral("main")});
            runner.run(QStringLiteral("ifconfig"), {iface.name, ip, QStringLiteral("netmask"), mask});
            runner.run(QStringLiteral("route"),
                       {QStringLiteral("add"), QStringLiteral("default"), QStringLiteral("gw"), gateway});

            char newIp[kIfAddrTextSize] = {};
            char newMask[kIfAddrTextSize] = {};
            char newGateway[kIfAddrTextSize] = {};
            char newMac[kIfAddrTextSize] = {};
            const QByteArray name = latin1(iface.name);
            // Reads the settings back from the system, so the acknowledgement reports what the
            // interface really has. If this fails, the old entry stays and is what gets reported.
            if (GetIfAddr(name.constData(), newIp, newMask, newGateway, newMac) == 0) {
                DeviceNetInfo_Detail d;
                d.name = iface.name;
                d.ip = QString::fromLatin1(newIp);
                d.mask = QString::fromLatin1(newMask);
                d.gateway = QString::fromLatin1(newGateway);
                d.mac = QString::fromLatin1(newMac);
                // The map is keyed by MAC text; removing the old key first avoids a stale second
                // entry if the text read back differs.
                netInfoMap.remove(iface.mac);
                netInfoMap.insert(d.mac, d);
            }
            const DeviceNetInfo_Detail first = netInfoMap.first();
            const QByteArray id = latin1(deviceIdentity());
            sendAck(first.ip, gvcp_ack_forceip(id.constData(), latin1(requester).constData(),
                                               latin1(first.ip).constData(), latin1(first.mask).constData(),
                                               latin1(first.gateway).constData(), latin1(first.mac).constData()));
            qInfo() << "ArmServ-Send(gvcp_forceip_req) response new info:" << deviceIdentity() << first.ip;
        }
    }
    if (logged)
        qInfo().noquote() << QStringLiteral("-").repeated(33);
}

void UDP_ACam_Server::setClock(qint64 msSinceEpoch)
{
    if (!acceptableTime(msSinceEpoch)) {
        static LogRate rate("ArmServ-Recv set time refused", 1);
        if (rate.admit())
            qInfo() << "ArmServ-Recv set time refused: out of range" << msSinceEpoch;
        return;
    }
    CommandRunner& runner = CommandRunner::instance();
    runner.run(QStringLiteral("cp"), {mTimeZoneFile, QStringLiteral("/etc/localtime")});
    // The text is read by date in the zone just installed.
    const int zoneAt = mTimeZoneFile.indexOf(QLatin1String("zoneinfo/"));
    // Skips the 9 characters of "zoneinfo/", so the default path yields "Asia/Shanghai".
    const QTimeZone zone(zoneAt < 0 ? QByteArray() : mTimeZoneFile.mid(zoneAt + 9).toLatin1());
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(msSinceEpoch, Qt::UTC);
    // A zone Qt does not recognise falls back to the process's local time.
    const QDateTime local = zone.isValid() ? utc.toTimeZone(zone) : utc.toLocalTime();
    // 1704067200000 is midnight UTC on 1 January 2024, which in Shanghai becomes "20240101
    // 08:00:00"; milliseconds are dropped.
    const QString text = local.toString(QStringLiteral("yyyyMMdd hh:mm:ss"));
    // The hardware clock is written only after date succeeds, otherwise it would be given a time
    // that was never set.
    if (runner.run(QStringLiteral("date"), {QStringLiteral("-s"), text}).exitCode == 0)
        runner.run(QStringLiteral("hwclock"), {QStringLiteral("--systohc")});
    emit sig_updatetime();
}

std::string UDP_ACam_Server::gvcp_ack_discover(const char* name, const char* requester, const char* ip,
                                               const char* mask, const char* gateway, const char* mac)
{
    return gvcp::ackDiscover(name, requester, ip, mask, gateway, mac);
}

std::string UDP_ACam_Server::gvcp_ack_forceip(const char* name, const char* requester, const char* ip, const char* mask,
                                              const char* gateway, const char* mac)
{
    return gvcp::ackForceIp(name, requester, ip, mask, gateway, mac);
}

std::string UDP_ACam_Server::gvcp_ack_updatetime()
{
    // Carries the camera's own current time, not the time that was requested.
    return gvcp::ackPrivate(gvcp::SetTime, Clock::nowMs());
}

std::string UDP_ACam_Server::gvcp_ack_rebootdaemon()
{
    return gvcp::ackPrivate(gvcp::RestartDaemon, Clock::nowMs());
}

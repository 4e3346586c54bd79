/*
 * Broadcasts camera commands from the local interfaces and keeps a table of what answers. Each
 * operation sends through sendCommand and then turns an event loop in waitMs, during which answers
 * reach AnalysisRecvMessage. That method decodes them and passes records to store, which keeps the
 * table and its eviction order in step. ActForceIP and ActRebootDaemon work from the table, so
 * they depend on answers gathered earlier, normally by findCamera.
 */
#include "camsdk/discoveryclient.h"

#include <QDebug>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <arpa/inet.h>
#include <cstring>

#include "camsdk/forceipplan.h"
#include "core/lograte.h"
#include "platform/clock.h"

UDP_ACam_Client::UDP_ACam_Client(QObject* parent) : UDP_Core(parent)
{
    // Listening starts before the first command goes out. The wait in ActUpdateTime then runs
    // queued events while the object is still being constructed.
    addListen("255.255.255.255", gvcp::kAckPort);
    ActUpdateTime();
}

UDP_ACam_Client::~UDP_ACam_Client()
{
    // No delivery may reach this object while it is being torn down.
    stopListen();
}

void UDP_ACam_Client::assertOwnThread() const
{
    Q_ASSERT_X(QThread::currentThread() == thread(), "UDP_ACam_Client", "called off the owning thread");
}

void UDP_ACam_Client::sendCommand(const QString& source, const std::string& packet)
{
    Udpsend_Cond cond;
    cond.ip = "255.255.255.255";
    cond.port = gvcp::kCommandPort;
    cond.srcip = source.toStdString();
    cond.timeout = 0;
    cond.interval = 0;
    // Not looked at after the call: answers are taken from the listener opened in the constructor.
    std::string reply;
    send_core(cond, packet, reply);
}

void UDP_ACam_Client::waitMs(int ms)
{
    // A plain sleep would block this thread and with it the queued deliveries that the wait is
    // for.
    QEventLoop loop;
    QTimer::singleShot(Clock::interval(ms), &loop, &QEventLoop::quit);
    loop.exec();
}

QMap<QString, gvcp_discover_ack_payload> UDP_ACam_Client::findCamera()
{
    assertOwnThread();
    // Emptied before sending, so a camera stored earlier that no longer answers is missing from
    // the result.
    clearCameras();
    const std::string packet = gvcp_cmd_discover();
    for (const DeviceNetInfo_Detail& d : qAsConst(netInfoMap))
        sendCommand(d.ip, packet);
    waitMs(500);
    return cameraTable();
}

void UDP_ACam_Client::ActForceIP()
{
    assertOwnThread();
    // The whole plan is made from a copy of the table before the first send; acknowledgements
    // arriving later do not change it.
    const QList<ForceIpPlanEntry> sends = planForceIp(cameraTable(), netInfoMap);
    if (sends.isEmpty())
        return;
    for (const ForceIpPlanEntry& e : sends) {
        // The packet builder takes raw pointers into these arrays, so they have to live until it
        // returns.
        const QByteArray ip = e.ip.toLatin1();
        const QByteArray mask = e.mask.toLatin1();
        const QByteArray gateway = e.gateway.toLatin1();
        const QByteArray name = e.identity.toLatin1();
        sendCommand(e.source,
                    gvcp_cmd_forceip(ip.constData(), mask.constData(), gateway.constData(), name.constData()));
    }
    waitMs(1000);
}

void UDP_ACam_Client::ActUpdateTime()
{
    assertOwnThread();
    for (const DeviceNetInfo_Detail& d : qAsConst(netInfoMap))
        sendCommand(d.ip, gvcp_cmd_uptime());
    waitMs(200);
}

void UDP_ACam_Client::ActRebootDaemon(const QString& identity)
{
    assertOwnThread();
    const auto it = cameras.constFind(identity);
    if (it == cameras.constEnd()) {
        qInfo() << "Reboot VelkinCamera error!";
        return;
    }
    // The table entry is read before waitMs, whose event loop may change the table and invalidate
    // the iterator.
    const QString source = getSameUseNet(gvcp::addressText(it->ack.deviceIp));
    if (source.isEmpty())
        return;
    sendCommand(source, gvcp_cmd_rebootdaemon());
    waitMs(200);
}

QMap<QString, gvcp_discover_ack_payload> UDP_ACam_Client::cameraTable() const
{
    QMap<QString, gvcp_discover_ack_payload> table;
    for (auto it = cameras.constBegin(); it != cameras.constEnd(); ++it)
        table.insert(it.key(), it->ack);
    return table;
}

void UDP_ACam_Client::setMaxCameras(int count)
{
    // At least 1: with a cap of 0 the loop in store that makes room would never end, since an
    // empty table still meets its condition.
    maxCameras = qMax(1, count);
    while (cameras.size() > maxCameras)
        evictOne();
}

void UDP_ACam_Client::clearCameras()
{
    // Table and both orders go together, as each order entry must name a stored camera. The
    // answers counter runs on, so stamps stay unique.
    cameras.clear();
    byHeard[0].clear();
    byHeard[1].clear();
    fullLogged = false;
}

void UDP_ACam_Client::evictOne()
{
    // Unconfirmed records go first whatever their age: with unconfirmed stamps 4 and 9 and a
    // confirmed 2, the record stamped 4 is removed. The map is sorted by stamp, so its first entry
    // is the one heard longest ago.
    std::map<quint64, QString>& pool = byHeard[0].empty() ? byHeard[1] : byHeard[0];
    if (pool.empty())
        return;
    cameras.remove(pool.begin()->second);
    pool.erase(pool.begin());
    ++evicted;
}

void UDP_ACam_Client::store(const QString& key, const gvcp_discover_ack_payload& record)
{
    auto it = cameras.find(key);
    if (it != cameras.end()) {
        // Keeps the rule that every camera has exactly one order entry, in the pool of its
        // confirmed flag and under its heard stamp. The old entry must go before those two fields
        // change. An unconfirmed camera stamped 5 that now answers this machine as answer 9 leaves
        // pool 0 at 5 and enters pool 1 at 9.
        byHeard[it->confirmed].erase(it->heard);
    } else {
        if (cameras.size() >= maxCameras) {
            if (!fullLogged)
                qInfo() << "AppCli- camera table full:" << maxCameras
                        << "records; the ones heard from the longest time ago make room, unconfirmed first";
            fullLogged = true;
            // Runs until one place is free, so the insert below does not exceed the cap.
            while (cameras.size() >= maxCameras)
                evictOne();
        }
        it = cameras.insert(key, Camera());
    }
    it->ack = record;
    it->heard = ++answers;
    it->confirmed = !foundNetBaseByIP(gvcp::addressText(record.requesterIp)).name.isEmpty();
    byHeard[it->confirmed].emplace(it->heard, key);
}

QString UDP_ACam_Client::AnalysisRecvMessage(sockaddr_in saclient, const QByteArray& recvbuf)
{
    gvcp::Header header;
    if (!gvcp::readHeader(recvbuf, &header))
        return QStringLiteral("success");
    // The lines of an answer, a datagram's a second; the rest are counted.
    static LogRate rate("AppCli-Recv", 1);
    const bool logged = rate.admit(gvcp::addressText(saclient.sin_addr.s_addr) + QLatin1Char('/') +
                                   QString::number(ntohs(saclient.sin_port)));
    if (header.code == gvcp::DiscoveryAck) {
        gvcp_discover_ack_payload record;
        gvcp::copyPayload(recvbuf, header, &record, sizeof record);
        const QString key = gvcp::fieldText(record.deviceId, sizeof record.deviceId);
        store(key, record);
        if (logged)
            qInfo() << "AppCli-Recv(GVCP_DISCOVERY_ACK):" << gvcp::fieldText(record.model, sizeof record.model) << key
                    << gvcp::addressText(record.deviceIp) << gvcp::addressText(record.deviceMask) << "->"
                    << gvcp::addressText(record.requesterIp);
    } else if (header.code == gvcp::ForceIpAck) {
        gvcp::ForceIpAcknowledge ack;
        gvcp::copyPayload(recvbuf, header, &ack, sizeof ack);
        const QString key = gvcp::fieldText(ack.deviceId, sizeof ack.deviceId);
        const auto it = cameras.constFind(key);
        if (it != cameras.constEnd()) {
            // Works on a copy of the stored record, so fields the acknowledgement does not
            // replace, such as the model, survive. Going through store also renews the camera's
            // place in the eviction order and decides confirmed again from the new requester
            // address.
            gvcp_discover_ack_payload record = it->ack;
            record.requesterIp = ack.requesterIp;
            record.deviceIp = ack.deviceIp;
            record.deviceMask = ack.deviceMask;
            record.deviceGateway = ack.deviceGateway;
            store(key, record);
            if (logged)
                qInfo() << "AppCli-Recv(GVCP_FORCEIP_ACK) found:" << key << gvcp::addressText(ack.deviceIp)
                        << gvcp::addressText(ack.deviceMask) << "->" << gvcp::addressText(ack.requesterIp);
        }
    }
    if (logged)
        qInfo().noquote() << QStringLiteral("-").repeated(53);
    return QStringLiteral("success");
}

std::string UDP_ACam_Client::gvcp_cmd_discover()
{
    return gvcp::cmdDiscover();
}

std::string UDP_ACam_Client::gvcp_cmd_forceip(const char* ip, const char* mask, const char* gateway, const char* name)
{
    return gvcp::cmdForceIp(ip, mask, gateway, name);
}

std::string UDP_ACam_Client::gvcp_cmd_uptime()
{
    return gvcp::cmdPrivate(gvcp::SetTime, Clock::nowMs());
}

std::string UDP_ACam_Client::gvcp_cmd_rebootdaemon()
{
    return gvcp::cmdPrivate(gvcp::RestartDaemon, 0);
}

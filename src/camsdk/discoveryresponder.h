#pragma once
// The camera side of camera discovery, for a camera that runs Linux: answers
// a DISCOVERY_CMD with one acknowledgement per interface, applies a
// FORCEIP_CMD addressed to its own identity to its first interface (by MAC
// text), sets the clock and time zone from the set-time command and reports
// a restart request by a signal. Nothing in the monitor creates one; an
// embedding camera program connects to its two signals.
//
// Its identity is the core's identity fitted to the 31 characters an
// identity field carries; a FORCEIP_CMD applies only when its target is
// exactly that text. What it applies is checked first: an address must not
// be 0.0.0.0, the limited or the subnet's broadcast, multicast or loopback;
// the netmask must be contiguous and not empty; the gateway obeys the
// address rules or equals the new address; the clock must lie in 2000 to
// 2099. Everything else is refused with a log line. Commands run through the
// command runner with argument lists, one after the other, their results
// not looked at. The protocol has no authentication (see
// discoverypackets.h): anyone on the link can move the camera or set its
// clock within those limits.
//
// AnalysisRecvMessage runs on the owning thread, which must run an event
// loop; the commands block it while they run, and the signals are emitted
// there.

#include <QString>

#include "camsdk/discoverypackets.h"
#include "camsdk/udpcore.h"

class UDP_ACam_Server : public UDP_Core
{
    Q_OBJECT
public:
    // Listens on 255.255.255.255:3956.
    explicit UDP_ACam_Server(QObject* parent = nullptr);
    ~UDP_ACam_Server() override;

    // The identity this responder sends and answers to.
    QString deviceIdentity() const;

    // The zone file copied over /etc/localtime by the set-time command.
    static const char* const kDefaultTimeZoneFile; // "/usr/share/zoneinfo/Asia/Shanghai"
    void setTimeZoneFile(const QString& path);
    QString timeZoneFile() const { return mTimeZoneFile; }

    // The checks of what a FORCEIP_CMD and a set-time command apply
    // (addresses in network order).
    static bool acceptableAssignment(quint32 ip, quint32 mask, quint32 gateway);
    static bool acceptableTime(qint64 msSinceEpoch);

    static std::string gvcp_ack_discover(const char* name, const char* requester, const char* ip, const char* mask,
                                         const char* gateway, const char* mac);
    static std::string gvcp_ack_forceip(const char* name, const char* requester, const char* ip, const char* mask,
                                        const char* gateway, const char* mac);
    static std::string gvcp_ack_updatetime();
    static std::string gvcp_ack_rebootdaemon();

public slots:
    // Returns "no success" for fewer than 8 bytes, otherwise "success".
    QString AnalysisRecvMessage(sockaddr_in saclient, const QByteArray& recvbuf) override;

signals:
    // After the clock has been set by a set-time command.
    void sig_updatetime();
    // A restart-daemon command arrived; the owner restarts its daemon.
    void sig_rebootdaemon();

private:
    void answerDiscovery(const QString& requester);
    void applyForceIp(const QByteArray& recvbuf, const gvcp::Header& header, const QString& requester);
    void setClock(qint64 msSinceEpoch);
    void sendAck(const QString& source, const std::string& packet);

    QString mTimeZoneFile = QString::fromLatin1(kDefaultTimeZoneFile);
};

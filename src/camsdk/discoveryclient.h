#pragma once
// The application side of camera discovery: finds the cameras on every local
// network, keeps what each reported (keyed by its device identity), gives a
// free address of the local subnet to every camera outside it or colliding
// with another, broadcasts the clock and asks one camera to restart its
// daemon.
//
// The client belongs to the thread that creates it; every operation must be
// called there. Each operation sends, then waits a fixed time in a local
// event loop (findCamera 500 ms, ActForceIP 1000 ms when it sends,
// ActUpdateTime and ActRebootDaemon 200 ms), during which the
// acknowledgements arrive as queued calls of AnalysisRecvMessage. Other
// events queued to the thread run during those waits too.
//
// The protocol has no authentication (see discoverypackets.h): every
// acknowledgement on the link is taken in, including answers to another
// client's discovery. The camera table holds at most kMaxCameras records (a
// plant's worth); a new identity beyond that takes the place of the record
// heard from the longest time ago among those not confirmed, else among all.
// A record is confirmed when its requester address is an address of this
// machine: the camera answered this machine.

#include <QMap>
#include <QString>

#include <map>

#include "camsdk/discoverypackets.h"
#include "camsdk/udpcore.h"

class UDP_ACam_Client : public UDP_Core
{
    Q_OBJECT
public:
    // Listens on 255.255.255.255:10400, then runs ActUpdateTime once.
    explicit UDP_ACam_Client(QObject* parent = nullptr);
    ~UDP_ACam_Client() override;

    // Empties the camera table, sends a DISCOVERY_CMD from every local
    // interface, waits 500 ms and returns a copy of the table.
    QMap<QString, gvcp_discover_ack_payload> findCamera();
    // Sends a FORCEIP_CMD to every camera of the table that needs a new
    // address (see forceipplan.h), then waits 1000 ms for the
    // acknowledgements, which update the stored addresses. Returns at once
    // when no camera needs one.
    void ActForceIP();
    // Sends the set-time command (with the current clock) from every local
    // interface and waits 200 ms.
    void ActUpdateTime();
    // Sends the restart-daemon command from the local interface on the
    // camera's subnet and waits 200 ms; logs "Reboot VelkinCamera error!" and
    // sends nothing for an identity the table does not hold.
    void ActRebootDaemon(const QString& identity);

    // A copy of the camera table as it stands.
    QMap<QString, gvcp_discover_ack_payload> cameraTable() const;

    static constexpr int kMaxCameras = 1024;
    // Lowers (or raises) the cap; records beyond it go at once.
    void setMaxCameras(int count);
    // Records that made room for others, since construction.
    quint64 evictedCameras() const { return evicted; }

    static std::string gvcp_cmd_discover();
    static std::string gvcp_cmd_forceip(const char* ip, const char* mask, const char* gateway, const char* name);
    static std::string gvcp_cmd_uptime();
    static std::string gvcp_cmd_rebootdaemon();

public slots:
    // DISCOVERY_ACK: stored under its identity (replacing an earlier record);
    // FORCEIP_ACK of a known identity: its four addresses replace the stored
    // ones. Everything else is ignored. Returns "success".
    QString AnalysisRecvMessage(sockaddr_in saclient, const QByteArray& recvbuf) override;

private:
    struct Camera
    {
        gvcp_discover_ack_payload ack;
        quint64 heard = 0; // when last heard from, in answers received
        bool confirmed = false;
    };

    void sendCommand(const QString& source, const std::string& packet);
    void waitMs(int ms);
    void assertOwnThread() const;
    // Stores the record under key (heard from now), making room first when
    // the key is new and the table full.
    void store(const QString& key, const gvcp_discover_ack_payload& record);
    void evictOne();
    void clearCameras();

    QMap<QString, Camera> cameras;
    std::map<quint64, QString> byHeard[2]; // [confirmed]: the identities in the order last heard from
    quint64 answers = 0;
    int maxCameras = kMaxCameras;
    quint64 evicted = 0;
    bool fullLogged = false; // since the table was last emptied
};

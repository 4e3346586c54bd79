// Camera discovery datagrams in both directions: commands as the camera-side
// responder takes them, acknowledgements as the application's discovery
// client takes them, and the address plan the client makes from the cameras
// that answered.
//
// The input is a list of datagrams (separated like every multi-piece input);
// each piece is one flag byte, the sender's IPv4 address (4 bytes) and the
// datagram. Flag bit 0: to the responder (else to the client); bit 1: the
// responder's own identity is written into a FORCEIP_CMD's target field, so
// that a command can reach the address checks. Each datagram is delivered
// as the listen loop delivers it: cut or padded to 2048 bytes.
//
// The client's camera table is held to a few records, so that answers make
// room in it. Both ends run in a network namespace of this process's own, with one
// interface of a veth pair that stays inside it: nothing they send leaves it. Where no namespace can be
// made (no privilege), only the packet codec and the plan are run.
#include "fuzzsupport.h"

#include <QProcess>

#include <arpa/inet.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <sched.h>

#include "camsdk/discoveryclient.h"
#include "camsdk/discoveryresponder.h"
#include "camsdk/forceipplan.h"
#include "platform/clock.h"
#include "testinstall.h"

namespace {

std::unique_ptr<UDP_ACam_Server> gResponder;
std::unique_ptr<UDP_ACam_Client> gClient;
constexpr int kMaxCameras = 8;
QMap<QString, DeviceNetInfo_Detail> gInterfaces;

bool run(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("ip"), args);
    return p.waitForFinished(10000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    TestInstall& install = fuzz::install();
    // The route table the interface query reads (no default route: one is
    // "installed" through the recording command runner).
    TestInstall::writeFile(install.sysroot() + QStringLiteral("/proc/net/route"),
                           "Iface\tDestination\tGateway\tFlags\tRefCnt\tUse\tMetric\tMask\tMTU\tWindow\tIRTT\n");
    Clock::setScale(0.01); // the client's fixed waits
    if (::unshare(CLONE_NEWNET) != 0) {
        std::fprintf(stderr, "discovery: no network namespace of its own, the packet codec and the plan only\n");
        return 0;
    }
    run({"link", "set", "lo", "up"});
    if (run({"link", "add", "mmfz0", "type", "veth", "peer", "name", "mmfz1"})) {
        run({"link", "set", "mmfz0", "address", "02:00:00:00:00:01"});
        run({"addr", "add", "10.77.0.2/24", "dev", "mmfz0"});
        run({"link", "set", "mmfz0", "up"});
        run({"link", "set", "mmfz1", "up"});
    }
    gResponder.reset(new UDP_ACam_Server);
    gClient.reset(new UDP_ACam_Client);
    gClient->setMaxCameras(kMaxCameras); // so that the inputs make room in it
    gInterfaces = gClient->interfaces();
    std::fprintf(stderr, "discovery: %d interface(s) in a network namespace of its own\n", int(gInterfaces.size()));
    fuzz::atExit([]() {
        gClient.reset();
        gResponder.reset();
    });
    fuzz::forgetCommands();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QMap<QString, gvcp_discover_ack_payload> answered;
    for (QByteArray piece : fuzz::split(fuzz::bytes(data, size), fuzz::kPieceSeparator)) {
        if (piece.size() < 5)
            continue;
        const quint8 flags = quint8(piece.at(0));
        sockaddr_in sender;
        std::memset(&sender, 0, sizeof sender);
        sender.sin_family = AF_INET;
        std::memcpy(&sender.sin_addr.s_addr, piece.constData() + 1, 4);
        sender.sin_port = htons(gvcp::kCommandPort);
        QByteArray datagram = piece.mid(5).left(UDP_Core::kRecvSize);
        datagram.append(QByteArray(UDP_Core::kRecvSize - datagram.size(), '\0'));

        gvcp::Header header;
        const bool hasHeader = gvcp::readHeader(datagram, &header);
        if (flags & 1) {
            if (gResponder && (flags & 2)) {
                const QByteArray id = gResponder->deviceIdentity().toLatin1();
                datagram.replace(32, gvcp::kIdentityWidth, QByteArray(gvcp::kIdentityWidth, '\0'));
                datagram.replace(32, id.size(), id);
            }
            if (gResponder)
                gResponder->AnalysisRecvMessage(sender, datagram);
            if (hasHeader) {
                gvcp::ForceIpCommand cmd;
                gvcp::copyPayload(datagram, header, &cmd, sizeof cmd);
                UDP_ACam_Server::acceptableAssignment(cmd.ip, cmd.mask, cmd.gateway);
                UDP_ACam_Server::acceptableTime(gvcp::readPrivate(datagram, header).timeMs);
                gvcp::fieldText(cmd.target, sizeof cmd.target);
            }
        } else {
            if (gClient)
                gClient->AnalysisRecvMessage(sender, datagram);
            // The table of this input alone, read as the client reads it.
            if (hasHeader && header.code == gvcp::DiscoveryAck) {
                gvcp_discover_ack_payload record;
                gvcp::copyPayload(datagram, header, &record, sizeof record);
                answered.insert(gvcp::fieldText(record.deviceId, sizeof record.deviceId), record);
            }
        }
    }
    const QList<ForceIpPlanEntry> plan = planForceIp(answered, gInterfaces);
    if (plan.size() > answered.size())
        std::abort();
    if (gClient && gClient->cameraTable().size() > kMaxCameras)
        std::abort();
    fuzz::forgetCommands();
    return 0;
}

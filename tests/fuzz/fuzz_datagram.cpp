// The datagram reactor's framing against a real sender on 127.0.0.1: the
// input is a list of datagrams (separated like every multi-piece input)
// sent from a socket of its own, so each input starts a framing of its own;
// the messages the reactor cuts out go through the messaging core's
// decoder. The run of one input ends when a whole request sent afterwards
// from a second socket has come out, since the reactor reads its socket in
// order.
#include "fuzzsupport.h"

#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QThread>
#include <QUdpSocket>

#include <atomic>
#include <cstdlib>
#include <memory>

#include "camsdk/datagramreactor.h"

namespace {

std::unique_ptr<ZORBC::UdpReactor> gReactor;
std::unique_ptr<QUdpSocket> gMarker;
quint16 gReactorPort = 0;
std::atomic<int> gMarkersSeen{0};

const QString kMarkerUrl = QStringLiteral("/fuzz/marker");

QByteArray marker()
{
    return "POST " + kMarkerUrl.toLatin1() + " HTTP/1.1\r\nUser-Agent: marker\r\nContent-Length: 0\r\n\r\n";
}

// Sends the marker and waits for it to come out; a datagram may be dropped
// when the reactor's socket buffer is full, so it is sent again each second.
bool markerThrough()
{
    const int seen = gMarkersSeen.load();
    for (int attempt = 0; attempt < 10; ++attempt) {
        gMarker->writeDatagram(marker(), QHostAddress::LocalHost, gReactorPort);
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 1000) {
            if (gMarkersSeen.load() > seen)
                return true;
            QThread::usleep(50);
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startApp();
    gReactor.reset(new ZORBC::UdpReactor);
    QObject::connect(
        gReactor.get(), &ZORBC::UdpReactor::sigRequest, gReactor.get(),
        [](const CTask_FormData& record) {
            if (record.url == kMarkerUrl)
                ++gMarkersSeen;
        },
        Qt::DirectConnection);
    gMarker.reset(new QUdpSocket);
    if (!gMarker->bind(QHostAddress(QHostAddress::LocalHost), 0))
        std::abort();
    // The reactor takes its port with its first datagram.
    gReactor->sendMsg("hello", QStringLiteral("127.0.0.1"), gMarker->localPort(), false);
    if (!gMarker->waitForReadyRead(5000))
        std::abort();
    gReactorPort = quint16(gMarker->receiveDatagram().senderPort());
    fuzz::atExit([]() {
        gReactor.reset();
        gMarker.reset();
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QUdpSocket sender;
    if (!sender.bind(QHostAddress(QHostAddress::LocalHost), 0))
        std::abort();
    // At most 64 datagrams, so that the reactor's socket buffer holds them.
    const QList<QByteArray> datagrams = fuzz::split(fuzz::bytes(data, size), fuzz::kPieceSeparator).mid(0, 64);
    for (const QByteArray& datagram : datagrams)
        sender.writeDatagram(datagram, QHostAddress::LocalHost, gReactorPort);
    if (!markerThrough())
        std::abort();
    return 0;
}

// The WebSocket transport's server as a client that does not behave drives
// it: a real connection on 127.0.0.1 that completes the opening handshake,
// then sends the input as raw frame bytes and closes. Every text message
// the server takes from it goes through the JSON envelope reader. The run
// of one input ends when the server has let the connection go.
//
// With the first byte 0xFF the rest is read as one text message instead,
// as the client end reads what a server sends.
#include "fuzzsupport.h"

#include <QElapsedTimer>
#include <QTcpSocket>
#include <QThread>

#include <cstdlib>
#include <memory>

#include "camsdk/wstransport.h"

namespace {

std::unique_ptr<WebSkt_Server> gServer;

const QByteArray kHandshake("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                            "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");

// Waits (at most 5 s) until the server counts n clients.
bool waitForClients(int n)
{
    QElapsedTimer t;
    t.start();
    while (gServer->isCnted() != n) {
        if (t.elapsed() > 5000)
            return false;
        QThread::usleep(50);
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startApp();
    gServer.reset(new WebSkt_Server);
    QObject::connect(
        gServer.get(), &WebSkt_Core::sig_recv_message, gServer.get(),
        [](CTask_FormData_WebSkt_Json record) {
            if (!record.isValid || !record.socket)
                std::abort();
        },
        Qt::DirectConnection);
    if (!gServer->reAction(QHostAddress::LocalHost, 0))
        std::abort();
    fuzz::atExit([]() { gServer.reset(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0 && data[0] == 0xFF) {
        const CTask_FormData_WebSkt_Json record =
            WebSkt_Core::analyseBuffer_Setup1_Json(QString::fromUtf8(fuzz::bytes(data + 1, size - 1)));
        if (record.isValid &&
            WebSkt_Core::analyseBuffer_Setup1_Json(WebSkt_Core::serialize_Setup2_Json(record)).data != record.data)
            std::abort();
        return 0;
    }
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, gServer->serverPort());
    if (!socket.waitForConnected(5000))
        std::abort();
    socket.write(kHandshake);
    QByteArray answer;
    while (!answer.contains("\r\n\r\n") && socket.waitForReadyRead(5000))
        answer += socket.readAll();
    if (!answer.startsWith("HTTP/1.1 101") || !waitForClients(1))
        std::abort();
    socket.write(fuzz::bytes(data, size));
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState)
        socket.waitForDisconnected(5000);
    if (!waitForClients(0))
        std::abort();
    return 0;
}

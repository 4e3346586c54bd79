/*
 * Gives the server tests a client end that can be stalled and drained again, and a port that
 * leaves connection attempts hanging.
 */
#include "rawsocket.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

bool waitClosed(QTcpSocket& socket, int timeoutMs)
{
    // Lifts the one-byte limit that holdBackReads() may have set; with 0 the socket takes in all
    // that arrives.
    socket.setReadBufferSize(0);
    QElapsedTimer t;
    t.start();
    while (socket.state() != QAbstractSocket::UnconnectedState && t.elapsed() < timeoutMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        socket.waitForReadyRead(10);
        socket.readAll();
    }
    return socket.state() == QAbstractSocket::UnconnectedState;
}

void holdBackReads(QTcpSocket& socket)
{
    socket.setReadBufferSize(1);
    socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 4096);
}

DeafPort::DeafPort(const char* address)
{
    // The port stays 0 here, so bind() takes a free one and getsockname() then tells which.
    sockaddr_in at{};
    at.sin_family = AF_INET;
    socklen_t length = sizeof at;
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0 || ::inet_pton(AF_INET, address, &at.sin_addr) != 1 ||
        ::bind(listener_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 || ::listen(listener_, 0) != 0 ||
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&at), &length) != 0)
        return;
    port_ = ntohs(at.sin_port);
    // Kept only once it is connected, so that filler_ >= 0, which isValid() tests, means the queue
    // is taken.
    const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (filler >= 0 && ::connect(filler, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0)
        filler_ = filler;
    else if (filler >= 0)
        ::close(filler);
}

DeafPort::~DeafPort()
{
    if (filler_ >= 0)
        ::close(filler_);
    if (listener_ >= 0)
        ::close(listener_);
}

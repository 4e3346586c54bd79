#include "rawsocket.h"

#include <QCoreApplication>
#include <QElapsedTimer>

bool waitClosed(QTcpSocket& socket, int timeoutMs)
{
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

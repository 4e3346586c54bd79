#pragma once
// Plain client sockets of the server tests.

#include <QTcpSocket>

#include "waits.h"

// Pumps this thread's events and reads whatever arrives (a client that held
// back its reads reads on now) until the peer has closed the connection or
// timeoutMs passed; whether it was closed.
bool waitClosed(QTcpSocket& socket, int timeoutMs = kWaitMs);
// Makes a connected client take nothing of what the server sends: it holds
// one byte and its system buffer is small, so the server's output backs up
// at once.
void holdBackReads(QTcpSocket& socket);

// A port whose connection attempts go unanswered, as those to a PC that is
// switched off: its listening socket has a backlog of 0, filled by one
// connection that is never accepted, so the system drops every further
// attempt and the connecting side waits. On address (127.0.0.1 unless
// said; any of 127.0.0.0/8).
class DeafPort
{
public:
    explicit DeafPort(const char* address = "127.0.0.1");
    ~DeafPort();
    DeafPort(const DeafPort&) = delete;
    DeafPort& operator=(const DeafPort&) = delete;

    bool isValid() const { return filler_ >= 0; }
    quint16 port() const { return port_; }

private:
    int listener_ = -1;
    int filler_ = -1;
    quint16 port_ = 0;
};

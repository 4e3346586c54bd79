#pragma once
// Plain client sockets of the server tests.

#include <QTcpSocket>

// Pumps this thread's events and reads whatever arrives (a client that held
// back its reads reads on now) until the peer has closed the connection or
// timeoutMs passed; whether it was closed.
bool waitClosed(QTcpSocket& socket, int timeoutMs = 20000);
// Makes a connected client take nothing of what the server sends: it holds
// one byte and its system buffer is small, so the server's output backs up
// at once.
void holdBackReads(QTcpSocket& socket);

/*
 * A minimal HTTP server: each connection gathers its bytes until head and body are complete, then
 * the message goes into messages and the answer is written. All of it runs from the event loop of
 * the thread that owns the object, so nothing arrives unless the test runs events, as
 * waitForMessages() does.
 */
#pragma once
// A subscriber of the HTTP API's pushes: a server of the test's own on a
// free port (of 127.0.0.1 unless an address is given) that keeps every message sent to it and answers
// each with its uuid, as a subscriber's server does.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QList>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

#include "waits.h"

class Subscriber : public QTcpServer
{
public:
    struct Message
    {
        QByteArray head;
        QByteArray body;
    };
    QList<Message> messages;

    explicit Subscriber(const QHostAddress& address = QHostAddress::LocalHost)
    {
        listen(address, 0);
        connect(this, &QTcpServer::newConnection, this, [this]() {
            while (QTcpSocket* s = nextPendingConnection()) {
                // Each connection has its own buffer, shared with the lambda below and freed with
                // it.
                auto buf = std::make_shared<QByteArray>();
                connect(s, &QTcpSocket::readyRead, s, [this, s, buf]() {
                    buf->append(s->readAll());
                    const int e = buf->indexOf("\r\n\r\n");
                    // A message may come in pieces: both early returns leave the bytes in buf and
                    // wait for the next readyRead.
                    if (e < 0)
                        return;
                    static const QRegularExpression lenRe(QStringLiteral("Content-Length: *(\\d+)"));
                    const QRegularExpressionMatch m = lenRe.match(QString::fromLatin1(buf->left(e)));
                    // Without a Content-Length the body counts as empty and the message ends at
                    // the blank line.
                    const int len = m.hasMatch() ? m.captured(1).toInt() : 0;
                    // With the blank line found at 100 and a length of 20, the message is whole at
                    // 124 bytes, 4 of them for the line ends between head and body.
                    if (buf->size() < e + 4 + len)
                        return;
                    Message msg{buf->left(e), buf->mid(e + 4, len)};
                    messages.append(msg);
                    static const QRegularExpression uaRe(QStringLiteral("User-Agent: *([^\\r\\n]*)"));
                    // The uuid is taken from the request's User-Agent and goes back in the same
                    // header.
                    const QString uuid = uaRe.match(QString::fromLatin1(msg.head)).captured(1);
                    const QByteArray body = R"({"code":0,"msg":"OK","result":{"recv_time":3,"analysis_time":4}})";
                    s->write("HTTP/1.1 200 OK\r\nUser-Agent: " + uuid.toLatin1() +
                             "\r\nContent-Type: application/json\r\nContent-Length: " +
                             QByteArray::number(body.size()) + "\r\n\r\n" + body);
                });
            }
        });
    }

    // Counts all that messages holds, not just new arrivals: with two there already, waiting for
    // one more takes n = 3.
    bool waitForMessages(int n)
    {
        QElapsedTimer t;
        t.start();
        while (messages.size() < n && t.elapsed() < kWaitMs)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return messages.size() >= n;
    }
};

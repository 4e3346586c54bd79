// The WebSocket server and client of ours talking to each other and to a
// plain QWebSocket on 127.0.0.1: the envelope, addressed and broadcast
// sends, invalid frames, refused connections and restarts.
#include <QSignalSpy>
#include <QWebSocket>
#include <QtTest>

#include "camsdk/wstransport.h"
#include "logwatch.h"
#include "platform/clock.h"
#include "rawsocket.h"

#include <QElapsedTimer>
#include <QTcpSocket>

#include <functional>
#include <memory>
#include <vector>
#include "waits.h"

namespace {

CTask_FormData_WebSkt_Json message(const QString& url, const QJsonObject& data, QWebSocket* to = nullptr,
                                   const QString& agent = QString())
{
    CTask_FormData_WebSkt_Json m;
    m.url = url;
    m.data = data;
    m.socket = to;
    m.user_agent = agent;
    return m;
}

// A raw client: the opening handshake written by hand, then frames as the
// test makes them.
const QByteArray kHandshake("GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                            "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n");

bool connectRaw(QTcpSocket& socket, quint16 port)
{
    socket.connectToHost(QHostAddress::LocalHost, port);
    if (!socket.waitForConnected(5000))
        return false;
    socket.write(kHandshake);
    return true;
}

// A raw client that takes nothing of what the server sends.
bool connectNonReading(QTcpSocket& socket, quint16 port)
{
    if (!connectRaw(socket, port))
        return false;
    holdBackReads(socket);
    return true;
}

// A client frame (masked with the key 0, so the payload reads as it is)
// announcing `length` payload bytes, of which `payload` follows.
QByteArray clientFrame(quint8 opcode, const QByteArray& payload, bool final, qint64 length = -1)
{
    if (length < 0)
        length = payload.size();
    QByteArray f;
    f.append(char((final ? 0x80 : 0x00) | opcode));
    if (length <= 125) {
        f.append(char(0x80 | length));
    } else if (length <= 0xFFFF) {
        f.append(char(0x80 | 126));
        f.append(char(length >> 8)).append(char(length & 0xFF));
    } else {
        f.append(char(0x80 | 127));
        for (int shift = 56; shift >= 0; shift -= 8)
            f.append(char((length >> shift) & 0xFF));
    }
    f.append(QByteArray(4, '\0'));
    return f + payload;
}

// Writes everything, keeping this thread's events going; false when the
// peer closed first or it took longer than 20 s.
bool writeAll(QTcpSocket& socket, const QByteArray& bytes)
{
    socket.write(bytes);
    QElapsedTimer t;
    t.start();
    while (socket.bytesToWrite() > 0 && socket.state() == QAbstractSocket::ConnectedState && t.elapsed() < 20000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        socket.waitForBytesWritten(10);
    }
    return socket.bytesToWrite() == 0;
}

// An independent client: a plain QWebSocket on the test thread.
struct Plain
{
    QWebSocket socket;
    QStringList texts;

    Plain()
    {
        QObject::connect(&socket, &QWebSocket::textMessageReceived, [this](const QString& t) { texts << t; });
    }

    bool open(quint16 port)
    {
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1").arg(port)));
        QElapsedTimer t;
        t.start();
        while (socket.state() != QAbstractSocket::ConnectedState && t.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        return socket.state() == QAbstractSocket::ConnectedState;
    }
};

} // namespace

class TestWsTransport : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<WebSkt_Server> server_;

    // The server started again under these limits; its port, 0 when it did
    // not start.
    quint16 restartWith(const WebSkt_Server::Limits& limits)
    {
        WebSkt_Server::setLimits(limits);
        return server_->reAction(QHostAddress::LocalHost, 0) ? server_->serverPort() : 0;
    }

    // Every valid message is answered to its sender with the url "/echo",
    // from inside the server's slot.
    void echoToSender()
    {
        connect(
            server_.get(), &WebSkt_Core::sig_recv_message, server_.get(),
            [this](CTask_FormData_WebSkt_Json m) { server_->sendTextMessage(message("/echo", m.data, m.socket)); },
            Qt::DirectConnection);
    }

private slots:
    void init()
    {
        server_.reset(new WebSkt_Server);
        QVERIFY(server_->reAction(QHostAddress::LocalHost, 0));
        QVERIFY(server_->serverPort() != 0);
    }

    void cleanup()
    {
        WebSkt_Server::setLimits(WebSkt_Server::Limits());
        Clock::reset();
        server_.reset();
    }

    void envelope_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("empty data") << R"({"url":"/u","user_agent":"ua","data":{}})" << true;
        QTest::newRow("extra member") << R"({"url":"/u","user_agent":"ua","data":{"a":1},"x":2})" << true;
        QTest::newRow("data array") << R"({"url":"/u","user_agent":"ua","data":[]})" << false;
        QTest::newRow("data number") << R"({"url":"/u","user_agent":"ua","data":3})" << false;
        QTest::newRow("no user_agent") << R"({"url":"/u","data":{}})" << false;
        QTest::newRow("not json") << "hello" << false;
    }

    void envelope()
    {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        const CTask_FormData_WebSkt_Json r = WebSkt_Core::analyseBuffer_Setup1_Json(text);
        QCOMPARE(r.isValid, valid);
        if (valid) {
            QCOMPARE(r.url, QStringLiteral("/u"));
            QCOMPARE(r.user_agent, QStringLiteral("ua"));
        }
    }

    void ourClientAndServerTalk()
    {
        WebSkt_Client client;
        QVERIFY(client.reAction(QHostAddress::LocalHost, server_->serverPort()));
        QCOMPARE(client.isCnted(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(server_->isCnted(), 1, kWaitMs);

        QSignalSpy atServer(server_.get(), &WebSkt_Core::sig_recv_message);
        QSignalSpy atClient(&client, &WebSkt_Core::sig_recv_message);
        client.sendTextMessage(message("/ask", QJsonObject{{"n", 1}}));
        QTRY_COMPARE_WITH_TIMEOUT(atServer.count(), 1, kWaitMs);
        const auto got = atServer.at(0).at(0).value<CTask_FormData_WebSkt_Json>();
        QVERIFY(got.isValid);
        QVERIFY(got.socket != nullptr);
        QCOMPARE(got.data.value("n").toInt(), 1);
        QVERIFY(got.user_agent.startsWith(QLatin1String("sc_webskt#")));
        QCOMPARE(got.user_agent.size(), QString("sc_webskt#yyyyMMdd_hhmmss_zzz").size());

        // An answer addressed to the sender, with its own user agent.
        server_->sendTextMessage(message("/answer", QJsonObject{{"n", 2}}, got.socket, QStringLiteral("mine")));
        QTRY_COMPARE_WITH_TIMEOUT(atClient.count(), 1, kWaitMs);
        const auto answer = atClient.at(0).at(0).value<CTask_FormData_WebSkt_Json>();
        QCOMPARE(answer.url, QStringLiteral("/answer"));
        QCOMPARE(answer.user_agent, QStringLiteral("mine"));
        QCOMPARE(answer.data.value("n").toInt(), 2);

        // A receiver connected directly may answer from inside its slot.
        echoToSender();
        client.sendTextMessage(message("/ask", QJsonObject{{"n", 3}}));
        QTRY_COMPARE_WITH_TIMEOUT(atClient.count(), 2, kWaitMs);
        QCOMPARE(atClient.at(1).at(0).value<CTask_FormData_WebSkt_Json>().data.value("n").toInt(), 3);
    }

    void independentClients()
    {
        Plain one;
        Plain two;
        Plain three;
        QVERIFY(one.open(server_->serverPort()));
        QVERIFY(two.open(server_->serverPort()));
        QVERIFY(three.open(server_->serverPort()));
        QTRY_COMPARE_WITH_TIMEOUT(server_->isCnted(), 3, kWaitMs);

        QSignalSpy atServer(server_.get(), &WebSkt_Core::sig_recv_message);
        two.socket.sendTextMessage(R"({"url":"/a","user_agent":"two","data":[1]})");
        two.socket.sendTextMessage("not json");
        two.socket.sendTextMessage(R"({"url":"/b","user_agent":"two","data":{}})");
        QTRY_COMPARE_WITH_TIMEOUT(atServer.count(), 1, kWaitMs);
        const auto fromTwo = atServer.at(0).at(0).value<CTask_FormData_WebSkt_Json>();
        QCOMPARE(fromTwo.url, QStringLiteral("/b"));

        // Addressed: only that client; unaddressed: everyone.
        server_->sendTextMessage(message("/only", QJsonObject(), fromTwo.socket, QStringLiteral("x")));
        server_->sendTextMessage(message("/all", QJsonObject(), nullptr, QStringLiteral("x")));
        QTRY_COMPARE_WITH_TIMEOUT(two.texts.size(), 2, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(one.texts.size(), 1, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(three.texts.size(), 1, kWaitMs);
        QCOMPARE(two.texts.at(0), QStringLiteral(R"({"data":{},"url":"/only","user_agent":"x"})"));
        QVERIFY(one.texts.at(0).contains("/all"));

        one.socket.close();
        QTRY_COMPARE_WITH_TIMEOUT(server_->isCnted(), 2, kWaitMs);

        // A restart drops the old listener and its client table.
        QVERIFY(server_->reAction(QHostAddress::LocalHost, 0));
        QCOMPARE(server_->isCnted(), 0);
        server_->sendTextMessage(message("/after", QJsonObject()));
        QTest::qWait(100);
    }

    // A full table makes the client idle the longest go; a client that never
    // reads is closed at its cap while a reading one gets every message;
    // a client without messages and output moving goes after 30 s.
    void serverBounds()
    {
        WebSkt_Server::Limits small;
        small.maxConnections = 2;
        small.maxPendingBytes = 256 * 1024;
        const quint16 port = restartWith(small);
        QVERIFY(port != 0);
        Clock::setFrozen(true);
        LogWatch log;
        Plain first;
        Plain reader;
        QVERIFY(first.open(port));
        QTRY_COMPARE_WITH_TIMEOUT(server_->isCnted(), 1, kWaitMs);
        Clock::advanceMonotonic(1000);
        QVERIFY(reader.open(port));
        QTRY_COMPARE_WITH_TIMEOUT(server_->isCnted(), 2, kWaitMs);
        Clock::advanceMonotonic(1000);
        const quint16 firstPort = first.socket.localPort();
        const quint16 readerPort = reader.socket.localPort();

        // A raw client that opens the connection and then reads nothing.
        QTcpSocket greedy;
        QVERIFY(connectNonReading(greedy, port));
        const quint16 greedyPort = greedy.localPort();
        const QString closed = QStringLiteral("client 127.0.0.1:%1 closed: %2");
        QTRY_COMPARE_WITH_TIMEOUT(log.count(closed.arg(firstPort).arg("connection table full")), 1, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(first.socket.state(), QAbstractSocket::UnconnectedState, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(server_->isCnted(), 2, kWaitMs);

        const QString overCap = closed.arg(greedyPort).arg("bytes waiting to go out over their cap");
        const QJsonObject big{{"pad", QString(100 * 1024, QLatin1Char('p'))}};
        int sent = 0;
        while (sent < 300 && log.count(overCap) == 0) {
            server_->sendTextMessage(message("/big", big, nullptr, QStringLiteral("b%1").arg(sent)));
            ++sent;
            QElapsedTimer t;
            t.start();
            while (reader.texts.size() < sent && t.elapsed() < 5000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        }
        QCOMPARE(log.count(overCap), 1);
        QCOMPARE(reader.texts.size(), sent);
        QTRY_COMPARE_WITH_TIMEOUT(server_->isCnted(), 1, kWaitMs);

        Clock::advanceMonotonic(31000);
        QTRY_COMPARE_WITH_TIMEOUT(reader.socket.state(), QAbstractSocket::UnconnectedState, kWaitMs);
        QCOMPARE(log.count(closed.arg(readerPort).arg("idle")), 1);
        QCOMPARE(server_->isCnted(), 0);
    }

    // Clients that came in the same millisecond: the one accepted first
    // makes room, so the newest stay.
    void burstKeepsTheNewestClients()
    {
        WebSkt_Server::Limits small;
        small.maxConnections = 4;
        const quint16 port = restartWith(small);
        QVERIFY(port != 0);
        Clock::setFrozen(true);
        LogWatch log;
        const QString full = QStringLiteral("closed: connection table full");
        constexpr int kBurst = 12;
        std::vector<std::unique_ptr<QTcpSocket>> clients;
        QList<quint16> ports;
        for (int i = 0; i < kBurst; ++i) {
            clients.push_back(std::make_unique<QTcpSocket>());
            QVERIFY(connectRaw(*clients.back(), port));
            ports << clients.back()->localPort();
            QTRY_COMPARE_WITH_TIMEOUT(log.count(full), qMax(0, i + 1 - small.maxConnections), kWaitMs);
            QTRY_COMPARE_WITH_TIMEOUT(server_->isCnted(), qMin(i + 1, small.maxConnections), kWaitMs);
        }
        QString wrong;
        for (int i = 0; i < kBurst; ++i) {
            const bool closed = log.count(QStringLiteral("client 127.0.0.1:%1 closed").arg(ports[i])) == 1;
            if (closed != (i < kBurst - small.maxConnections))
                wrong += QStringLiteral(" %1%2").arg(closed ? "closed " : "kept ").arg(i);
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    }

    void idleLimitIgnoresASetClock_data()
    {
        QTest::addColumn<qint64>("jumpMs");
        QTest::newRow("clock set forward an hour") << qint64(3600) * 1000;
        QTest::newRow("clock set back an hour") << -qint64(3600) * 1000;
    }

    // The idle limit is a duration: with the system clock set forward past
    // it or back, the client quiet for 31 s goes and the one that spoke 3 s
    // ago stays (the same check judges both).
    void idleLimitIgnoresASetClock()
    {
        QFETCH(qint64, jumpMs);
        Clock::setFrozen(true);
        LogWatch log;
        QSignalSpy atServer(server_.get(), &WebSkt_Core::sig_recv_message);
        Plain silent;
        QVERIFY(silent.open(server_->serverPort()));
        const quint16 silentPort = silent.socket.localPort();
        Plain speaking;
        QVERIFY(speaking.open(server_->serverPort()));
        QTRY_COMPARE_WITH_TIMEOUT(server_->isCnted(), 2, kWaitMs);
        Clock::advanceMonotonic(28000);
        speaking.socket.sendTextMessage(R"({"url":"/ask","user_agent":"s","data":{"n":1}})");
        QTRY_COMPARE_WITH_TIMEOUT(atServer.count(), 1, kWaitMs);

        Clock::advance(jumpMs);
        Clock::advanceMonotonic(3000);
        QTRY_COMPARE_WITH_TIMEOUT(log.count(QStringLiteral("client 127.0.0.1:%1 closed: idle").arg(silentPort)), 1,
                                  kWaitMs);
        // The check that closed the silent one let the other stay: it is heard.
        speaking.socket.sendTextMessage(R"({"url":"/ask","user_agent":"s","data":{"n":2}})");
        QTRY_COMPARE_WITH_TIMEOUT(atServer.count(), 2, kWaitMs);
        QCOMPARE(log.count(QStringLiteral("closed: idle")), 1);
    }

    // A client that takes its messages late is not idle while its output
    // moves; once nothing moves it is closed like any other.
    void slowReaderIsNotIdle()
    {
        // Every message may wait in the server, beyond what the system's
        // socket buffers take (a few MB at most).
        WebSkt_Server::Limits large;
        large.maxPendingBytes = 32LL * 1024 * 1024;
        large.maxPendingTotal = 64LL * 1024 * 1024;
        const quint16 port = restartWith(large);
        QVERIFY(port != 0);
        Clock::setFrozen(true);
        LogWatch log;
        Plain quiet; // reads what comes at once, then says nothing
        QVERIFY(quiet.open(port));
        const quint16 quietPort = quiet.socket.localPort();
        QTcpSocket slow; // takes its messages 20 s late
        slow.setReadBufferSize(1);
        QVERIFY(connectRaw(slow, port));
        const quint16 slowPort = slow.localPort();
        QTRY_COMPARE_WITH_TIMEOUT(server_->isCnted(), 2, kWaitMs);

        // Ten messages of 1 MiB to both; the quiet client has taken them all.
        constexpr int kMessages = 10;
        const QJsonObject big{{"pad", QString(1024 * 1024, QLatin1Char('p'))}};
        for (int i = 0; i < kMessages; ++i)
            server_->sendTextMessage(message("/big", big, nullptr, QStringLiteral("b%1").arg(i)));
        QTRY_COMPARE_WITH_TIMEOUT(quiet.texts.size(), kMessages, 60000);

        // 20 s on the slow client takes every message: its output moves.
        Clock::advanceMonotonic(20000);
        slow.setReadBufferSize(0);
        QByteArray got;
        auto readUntil = [&slow, &got](const std::function<bool()>& done) {
            QElapsedTimer t;
            t.start();
            while (!done() && t.elapsed() < 60000) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
                slow.waitForReadyRead(10);
                got += slow.readAll();
            }
            return done();
        };
        QVERIFY(readUntil([&got]() { return got.endsWith(R"("user_agent":"b9"})"); }));

        // 35 s after the start: the quiet one goes, the slow one still gets
        // what is sent.
        Clock::advanceMonotonic(15000);
        QTRY_COMPARE_WITH_TIMEOUT(quiet.socket.state(), QAbstractSocket::UnconnectedState, kWaitMs);
        QCOMPARE(log.count(QStringLiteral("client 127.0.0.1:%1 closed: idle").arg(quietPort)), 1);
        server_->sendTextMessage(message("/alive", QJsonObject(), nullptr, QStringLiteral("a")));
        QVERIFY(readUntil([&got]() { return got.contains("/alive"); }));

        // 31 s without a message or output moving.
        Clock::advanceMonotonic(31000);
        QTRY_COMPARE_WITH_TIMEOUT(log.count(QStringLiteral("client 127.0.0.1:%1 closed: idle").arg(slowPort)), 1,
                                  kWaitMs);
        QCOMPARE(server_->isCnted(), 0);
    }

    // Pings answered to a client that reads nothing wait as any output: at
    // half its cap the client is no longer read, its pings back up on its
    // own side. A client that reads is answered meanwhile.
    void pingsOfAClientThatNeverReads()
    {
        WebSkt_Server::Limits small;
        small.maxPendingBytes = 256 * 1024;
        const quint16 port = restartWith(small);
        QVERIFY(port != 0);
        echoToSender();
        LogWatch log;
        Plain reader;
        QVERIFY(reader.open(port));
        const quint16 readerPort = reader.socket.localPort();
        QTcpSocket pinger;
        QVERIFY(connectNonReading(pinger, port));
        const quint16 pingerPort = pinger.localPort();
        QTRY_COMPARE_WITH_TIMEOUT(server_->isCnted(), 2, kWaitMs);

        // A thousand pings of 125 bytes a write, until the server stops
        // taking them: what the system buffers hold first, then half the cap.
        const QString paused = QStringLiteral("client 127.0.0.1:%1 reading paused");
        const QByteArray thousand = clientFrame(0x9, QByteArray(125, 'p'), true).repeated(1000);
        int writes = 0;
        while (writes < 500 && log.count(paused.arg(pingerPort)) == 0) {
            pinger.write(thousand);
            ++writes;
            QElapsedTimer t;
            t.start();
            while (pinger.bytesToWrite() > 0 && log.count(paused.arg(pingerPort)) == 0 && t.elapsed() < 2000) {
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
                pinger.waitForBytesWritten(10);
            }
        }
        QTRY_COMPARE_WITH_TIMEOUT(
            log.count(QStringLiteral("client 127.0.0.1:%1 reading paused: bytes waiting to go out at half their cap")
                          .arg(pingerPort)),
            1, kWaitMs);
        QCOMPARE(pinger.state(), QAbstractSocket::ConnectedState);

        reader.socket.sendTextMessage(R"({"url":"/ask","user_agent":"r","data":{"n":1}})");
        QTRY_COMPARE_WITH_TIMEOUT(reader.texts.size(), 1, kWaitMs);
        QCOMPARE(log.count(paused.arg(readerPort)), 0);
    }

    // Unfinished messages of all clients together have a cap: the parts of
    // a split message count, and so does the read-ahead a long frame takes;
    // the client whose message would pass the cap is closed, the others keep
    // theirs. A long message of a client that sends it whole arrives,
    // whether split or in one frame.
    void unfinishedMessagesOfAllClients()
    {
        WebSkt_Server::Limits small;
        small.maxHeldIncomingTotal = 1024 * 1024;
        const quint16 port = restartWith(small);
        QVERIFY(port != 0);
        QSignalSpy received(server_.get(), &WebSkt_Core::sig_recv_message);
        LogWatch log;

        // Eight parts of 32 KiB of text: kept as 512 KiB.
        QTcpSocket split;
        QVERIFY(connectRaw(split, port));
        const QByteArray head("{\"url\":\"/split\",\"user_agent\":\"s\",\"data\":{\"pad\":\"");
        const QByteArray pad(32 * 1024, 'x');
        QByteArray parts = clientFrame(0x1, head + pad.left(pad.size() - head.size()), false);
        for (int i = 1; i < 8; ++i)
            parts += clientFrame(0x0, pad, false);
        QVERIFY(writeAll(split, parts));
        QTRY_COMPARE_WITH_TIMEOUT(server_->heldIncomingBytes(), qint64(512 * 1024), kWaitMs);

        // One frame announced as 2 MiB, 1 MiB of it sent: the read-ahead
        // widens to 512 KiB (1 MiB held in all), then would pass the cap.
        QTcpSocket longFrame;
        QVERIFY(connectRaw(longFrame, port));
        const quint16 longPort = longFrame.localPort();
        writeAll(longFrame, clientFrame(0x1, QByteArray(1024 * 1024, 'y'), true, 2 * 1024 * 1024));
        const QString overCap =
            QStringLiteral("client 127.0.0.1:%1 closed: unfinished incoming messages of all clients over their cap")
                .arg(longPort);
        QTRY_COMPARE_WITH_TIMEOUT(log.count(overCap), 1, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(longFrame.state(), QAbstractSocket::UnconnectedState, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(server_->heldIncomingBytes(), qint64(512 * 1024), kWaitMs);

        // The parts of a second split message fit up to the cap; the ninth
        // would pass it.
        QTcpSocket second;
        QVERIFY(connectRaw(second, port));
        const quint16 secondPort = second.localPort();
        writeAll(second, clientFrame(0x1, pad, false) + clientFrame(0x0, pad, false).repeated(15));
        QTRY_COMPARE_WITH_TIMEOUT(
            log.count(QStringLiteral("client 127.0.0.1:%1 closed: unfinished incoming").arg(secondPort)), 1, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(server_->heldIncomingBytes(), qint64(512 * 1024), kWaitMs);

        // The split message ends and arrives whole; nothing is held then.
        QVERIFY(writeAll(split, clientFrame(0x0, "\"}}", true)));
        QTRY_COMPARE_WITH_TIMEOUT(received.count(), 1, kWaitMs);
        const auto whole = received.at(0).at(0).value<CTask_FormData_WebSkt_Json>();
        QCOMPARE(whole.url, QStringLiteral("/split"));
        QCOMPARE(whole.data.value("pad").toString().size(), 8 * pad.size() - head.size());
        QCOMPARE(server_->heldIncomingBytes(), qint64(0));

        // A client that sends its messages whole has them all: 400 KiB in
        // parts of 100 KiB, 900 KiB in one frame.
        Plain sender;
        QVERIFY(sender.open(port));
        const QString envelope = QStringLiteral(R"({"url":"/long","user_agent":"l","data":{"pad":"%1"}})");
        sender.socket.setOutgoingFrameSize(100 * 1024);
        sender.socket.sendTextMessage(envelope.arg(QString(400 * 1024, 'z')));
        sender.socket.setOutgoingFrameSize(1024 * 1024);
        sender.socket.sendTextMessage(envelope.arg(QString(900 * 1024, 'z')));
        QTRY_COMPARE_WITH_TIMEOUT(received.count(), 3, kWaitMs);
        QCOMPARE(received.at(1).at(0).value<CTask_FormData_WebSkt_Json>().data.value("pad").toString().size(),
                 400 * 1024);
        QCOMPARE(received.at(2).at(0).value<CTask_FormData_WebSkt_Json>().data.value("pad").toString().size(),
                 900 * 1024);
        // The widened read-ahead is given back after the read that ended the
        // long frame, which may come after its message was handed on.
        QTRY_COMPARE_WITH_TIMEOUT(server_->heldIncomingBytes(), qint64(0), kWaitMs);
        QCOMPARE(server_->isCnted(), 2);
    }

    void refusedAndStopped()
    {
        const quint16 port = server_->serverPort();
        server_->deinitialize();
        QVERIFY(!server_->isRunning());
        WebSkt_Client client;
        QVERIFY(!client.reAction(QHostAddress::LocalHost, port));
        QCOMPARE(client.isCnted(), 0);
        QVERIFY(!client.isRunning());

        // A second server on a port in use fails to listen.
        QVERIFY(server_->reAction(QHostAddress::LocalHost, 0));
        WebSkt_Server other;
        QVERIFY(!other.reAction(QHostAddress::LocalHost, server_->serverPort()));
        QVERIFY(!other.isRunning());
    }
};

QTEST_GUILESS_MAIN(TestWsTransport)
#include "tst_wstransport.moc"

// The datagram reactor against plain UDP sockets on 127.0.0.1: messages in
// the messaging core's framing, split over datagrams and interleaved from
// two senders, several in one datagram, stray lines and broken heads.
#include <QNetworkDatagram>
#include <QSignalSpy>
#include <QUdpSocket>
#include <QtTest>

#include "camsdk/datagramreactor.h"
#include "logwatch.h"
#include "platform/clock.h"
#include "waits.h"

namespace {

QByteArray request(const QByteArray& path, const QByteArray& uuid, const QByteArray& json)
{
    return "POST " + path + " HTTP/1.1\r\nUser-Agent: " + uuid +
           "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(json.size()) + "\r\n\r\n" +
           json;
}

QByteArray response(const QByteArray& uuid, const QByteArray& json)
{
    return "HTTP/1.1 200 OK\r\nUser-Agent: " + uuid +
           "\r\nContent-Type: application/json\r\nContent-Length: " + QByteArray::number(json.size()) + "\r\n\r\n" +
           json;
}

// A peer socket that learns the reactor's port from a first datagram.
struct Peer
{
    QUdpSocket socket;
    quint16 reactorPort = 0;

    bool bind() { return socket.bind(QHostAddress(QHostAddress::LocalHost), 0); }

    bool learn(int timeoutMs = 5000)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < timeoutMs) {
            if (socket.hasPendingDatagrams() || socket.waitForReadyRead(20)) {
                const QNetworkDatagram d = socket.receiveDatagram();
                reactorPort = static_cast<quint16>(d.senderPort());
                return true;
            }
        }
        return false;
    }

    void send(const QByteArray& bytes) { socket.writeDatagram(bytes, QHostAddress::LocalHost, reactorPort); }
};

} // namespace

class TestDatagramReactor : public QObject
{
    Q_OBJECT
private:
    std::unique_ptr<ZORBC::UdpReactor> reactor_;
    Peer a_;
    Peer b_;

private slots:
    void init()
    {
        reactor_.reset(new ZORBC::UdpReactor);
        QVERIFY(a_.bind());
        QVERIFY(b_.bind());
        // The reactor binds at its first write: a greeting to each peer.
        QVERIFY(reactor_->sendMsg("hello", QStringLiteral("127.0.0.1"), a_.socket.localPort(), false));
        QVERIFY(a_.learn());
        QVERIFY(reactor_->sendMsg("hello", QStringLiteral("127.0.0.1"), b_.socket.localPort(), false));
        QVERIFY(b_.learn());
        QTRY_COMPARE_WITH_TIMEOUT(reactor_->localPort(), a_.reactorPort, kWaitMs);
    }

    void cleanup()
    {
        ZORBC::UdpReactor::setMaxHeldBytes(32LL * 1024 * 1024);
        Clock::reset();
        reactor_.reset();
        a_.socket.close();
        b_.socket.close();
    }

    void twoSendersInterleaved()
    {
        QSignalSpy requests(reactor_.get(), &ZORBC::UdpReactor::sigRequest);
        QSignalSpy responses(reactor_.get(), &ZORBC::UdpReactor::sigResponse);
        const QByteArray fromA = request("/x/a", "uuid-a", R"({"who":"a"})");
        const QByteArray fromB = response("uuid-b", R"({"code":0,"msg":"OK","result":{"who":"b"}})");
        // Head of each first, then the bodies in two parts, interleaved.
        const int headA = fromA.indexOf("\r\n\r\n") + 4;
        const int headB = fromB.indexOf("\r\n\r\n") + 4;
        a_.send(fromA.left(headA));
        b_.send(fromB.left(headB));
        a_.send(fromA.mid(headA, 4));
        b_.send(fromB.mid(headB, 10));
        a_.send(fromA.mid(headA + 4));
        QTRY_COMPARE_WITH_TIMEOUT(requests.count(), 1, kWaitMs);
        QCOMPARE(responses.count(), 0);
        b_.send(fromB.mid(headB + 10));
        QTRY_COMPARE_WITH_TIMEOUT(responses.count(), 1, kWaitMs);

        const CTask_FormData ra = requests.at(0).at(0).value<CTask_FormData>();
        QCOMPARE(ra.url, QStringLiteral("/x/a"));
        QCOMPARE(ra.json.value("who").toString(), QStringLiteral("a"));
        QCOMPARE(ra.duplex_port, int(a_.socket.localPort()));
        QCOMPARE(ra.duplex_addr, QStringLiteral("127.0.0.1"));
        QCOMPARE(ra.session_index, -1);
        const CTask_FormData rb = responses.at(0).at(0).value<CTask_FormData>();
        QCOMPARE(rb.uuid, QStringLiteral("uuid-b"));
        QCOMPARE(rb.json.value("result").toObject().value("who").toString(), QStringLiteral("b"));
        QCOMPARE(rb.duplex_port, int(b_.socket.localPort()));
    }

    void framingCases()
    {
        QSignalSpy requests(reactor_.get(), &ZORBC::UdpReactor::sigRequest);
        // Two whole messages in one datagram: both at once.
        a_.send(request("/one", "u1", "{}") + request("/two", "u2", "{}"));
        QTRY_COMPARE_WITH_TIMEOUT(requests.count(), 2, kWaitMs);
        // A stray line before the request line is dropped; a head of the
        // request line alone makes no message; no Content-Length: empty body.
        a_.send("garbage line\r\n" + request("/three", "u3", "{}"));
        a_.send("POST /alone HTTP/1.1\r\n\r\n");
        a_.send("POST /nolength HTTP/1.1\r\nUser-Agent: u4\r\n\r\n");
        QTRY_COMPARE_WITH_TIMEOUT(requests.count(), 4, kWaitMs);
        QCOMPARE(requests.at(2).at(0).value<CTask_FormData>().url, QStringLiteral("/three"));
        QCOMPARE(requests.at(3).at(0).value<CTask_FormData>().url, QStringLiteral("/nolength"));

        // A sender that never ends its head loses it, and is read again after.
        a_.send(QByteArray(ZORBC::UdpReactor::kMaxHeadBytes - 100, 'x'));
        a_.send(QByteArray(200, 'y'));
        a_.send(request("/after", "u5", "{}"));
        QTRY_COMPARE_WITH_TIMEOUT(requests.count(), 5, kWaitMs);
        QCOMPARE(requests.at(4).at(0).value<CTask_FormData>().url, QStringLiteral("/after"));
    }

    // Senders that announce large bodies and go silent: what they leave is
    // capped across senders, dropped after 10 s of silence and on a stop,
    // and a well-behaved sender is still heard.
    void incompleteMessagesAreBounded()
    {
        ZORBC::UdpReactor::setMaxHeldBytes(100000);
        Clock::setFrozen(true);
        LogWatch log;
        QSignalSpy requests(reactor_.get(), &ZORBC::UdpReactor::sigRequest);
        const QByteArray head = "POST /x/big HTTP/1.1\r\nUser-Agent: big\r\nContent-Type: application/json\r\n"
                                "Content-Length: 1000000\r\n\r\n";
        a_.send(head + QByteArray(30000, 'a'));
        QTRY_VERIFY_WITH_TIMEOUT(reactor_->heldBytes() >= 30000, kWaitMs);
        b_.send(head + QByteArray(50000, 'b'));
        QTRY_VERIFY_WITH_TIMEOUT(reactor_->heldBytes() >= 80000, kWaitMs);
        const qint64 ofB = reactor_->heldBytes() - 30000;

        // The sender whose datagram would pass the cap loses its message.
        Clock::advanceMonotonic(6000);
        a_.send(QByteArray(30000, 'a'));
        QTRY_COMPARE_WITH_TIMEOUT(
            log.count(QStringLiteral("over their cap; dropped what \"127.0.0.1\" %1").arg(a_.socket.localPort())), 1,
            kWaitMs);
        QCOMPARE(reactor_->heldBytes(), ofB);
        a_.send(request("/x/small", "small", "{}"));
        QTRY_COMPARE_WITH_TIMEOUT(requests.count(), 1, kWaitMs);
        QCOMPARE(reactor_->heldBytes(), ofB);

        // 10 s after its last datagram, b's part goes.
        Clock::advanceMonotonic(4000);
        QTRY_COMPARE_WITH_TIMEOUT(reactor_->heldBytes(), qint64(0), kWaitMs);
        QCOMPARE(
            log.count(
                QStringLiteral("incomplete message from \"127.0.0.1\" %1 dropped after").arg(b_.socket.localPort())),
            1);

        // A stop lets go of what was held.
        b_.send(head + QByteArray(20000, 'b'));
        QTRY_VERIFY_WITH_TIMEOUT(reactor_->heldBytes() > 0, kWaitMs);
        reactor_->deinitialize();
        QCOMPARE(reactor_->heldBytes(), qint64(0));
    }

    void partsExpireIgnoringASetClock_data()
    {
        QTest::addColumn<qint64>("jumpMs");
        QTest::newRow("clock set forward a day") << qint64(86400) * 1000;
        QTest::newRow("clock set back a day") << -qint64(86400) * 1000;
    }

    // Ten seconds of silence are a duration: with the system clock set
    // forward or back, the sender silent for 10.5 s loses its part and the
    // one heard 1.5 s ago keeps it (the same check judges both), and its
    // message still comes whole.
    void partsExpireIgnoringASetClock()
    {
        QFETCH(qint64, jumpMs);
        Clock::setFrozen(true);
        QSignalSpy requests(reactor_.get(), &ZORBC::UdpReactor::sigRequest);
        const QByteArray fromA = request("/x/a", "uuid-a", R"({"pad":")" + QByteArray(2000, 'a') + R"("})");
        const int half = fromA.size() / 2;
        b_.send(request("/x/b", "uuid-b", R"({"pad":")" + QByteArray(2000, 'b') + R"("})").left(1000));
        QTRY_VERIFY_WITH_TIMEOUT(reactor_->heldBytes() > 0, kWaitMs);
        const qint64 ofB = reactor_->heldBytes();
        Clock::advanceMonotonic(9000);
        a_.send(fromA.left(half));
        QTRY_VERIFY_WITH_TIMEOUT(reactor_->heldBytes() > ofB, kWaitMs);
        const qint64 ofA = reactor_->heldBytes() - ofB;

        Clock::advance(jumpMs);
        Clock::advanceMonotonic(1500);
        QTRY_COMPARE_WITH_TIMEOUT(reactor_->heldBytes(), ofA, kWaitMs);
        a_.send(fromA.mid(half));
        QTRY_COMPARE_WITH_TIMEOUT(requests.count(), 1, kWaitMs);
        QCOMPARE(reactor_->heldBytes(), qint64(0));
    }

    void startStopAndRestart()
    {
        QVERIFY(reactor_->isRunning());
        QVERIFY(reactor_->getTimerAlived());
        QVERIFY(!reactor_->initialize());

        // A restart gives a new socket, bound again at its next write.
        QVERIFY(reactor_->sendMsg("again", QStringLiteral("127.0.0.1"), a_.socket.localPort(), true));
        QVERIFY(a_.learn());
        QVERIFY(a_.reactorPort != 0);
        QVERIFY(reactor_->isRunning());

        QSignalSpy requests(reactor_.get(), &ZORBC::UdpReactor::sigRequest);
        a_.send(request("/new", "u6", "{}"));
        QTRY_COMPARE_WITH_TIMEOUT(requests.count(), 1, kWaitMs);

        reactor_->deinitialize();
        QVERIFY(!reactor_->isRunning());
        QCOMPARE(reactor_->localPort(), quint16(0));
    }
};

QTEST_GUILESS_MAIN(TestDatagramReactor)
#include "tst_datagramreactor.moc"

// The UDP core over 127.0.0.1: what a listener delivers, the two send paths,
// the bind errors, and the interface query with its default-route repair.
#include <QHostAddress>
#include <QScopeGuard>
#include <QUdpSocket>
#include <QThreadPool>
#include <QtTest>

#include "camsdk/udpcore.h"
#include "core/lograte.h"
#include "platform/clock.h"
#include "platform/commandrunner.h"
#include "logwatch.h"
#include "testinstall.h"
#include "waits.h"

namespace {

// The header alone is a readable table without routes, which the interface query treats
// differently from a missing file.
const QByteArray kRouteHead = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n";

bool writeRoutes(const TestInstall& inst, const QByteArray& lines)
{
    return TestInstall::writeFile(inst.sysroot() + "/proc/net/route", kRouteHead + lines);
}

// A port on 127.0.0.1 that nothing holds right now.
int freePort()
{
    // Port 0 lets the system pick. The socket closes on return, so the caller can bind the port,
    // but nothing reserves it until then.
    QUdpSocket s;
    s.bind(QHostAddress(QHostAddress::LocalHost), 0);
    return s.localPort();
}

// Keeps every delivered datagram; can take them on the listen thread.
class RecordingCore : public UDP_Core
{
public:
    // Set before addListen() starts the listen loop, so each core keeps one delivery mode
    // throughout.
    explicit RecordingCore(bool direct = false) { isDirectRecv = direct; }
    // Stops listening here and not only in the base: mutex and received are destroyed before the
    // base destructor runs, and the listen thread may still be using them.
    ~RecordingCore() override { stopListen(); }
    QString AnalysisRecvMessage(sockaddr_in saclient, const QByteArray& recvbuf) override
    {
        {
            // The inner block drops the lock before the base handling runs; QMutex is not
            // recursive, so a taken() call made from there would otherwise deadlock.
            QMutexLocker lock(&mutex);
            received << recvbuf;
        }
        return UDP_Core::AnalysisRecvMessage(saclient, recvbuf);
    }
    // Returns a snapshot: datagrams that arrive later do not change the list a test is indexing.
    QList<QByteArray> taken()
    {
        QMutexLocker lock(&mutex);
        return received;
    }
    // Replaces the table the subnet lookups read, so their results do not depend on the machine's
    // own interfaces.
    void setInterfaces(const QMap<QString, DeviceNetInfo_Detail>& table) { netInfoMap = table; }

private:
    QMutex mutex;
    QList<QByteArray> received;
};

DeviceNetInfo_Detail iface(const char* mac, const char* ip, const char* mask)
{
    DeviceNetInfo_Detail d;
    d.name = QStringLiteral("eth");
    d.mac = QString::fromLatin1(mac);
    d.ip = QString::fromLatin1(ip);
    d.mask = QString::fromLatin1(mask);
    return d;
}

// The timeout picks the send path: 0 returns at once, a positive value waits that many
// milliseconds for a reply, a negative one is refused. interval keeps its default.
Udpsend_Cond toLocal(int port, int timeout)
{
    Udpsend_Cond c;
    c.ip = "127.0.0.1";
    c.srcip = "127.0.0.1";
    c.port = port;
    c.timeout = timeout;
    return c;
}

} // namespace

class TestUdpCore : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void deliversFixedSizeDatagrams();
    void asyncSendAndLogLines();
    void floodIsLoggedOnceASecond();
    void syncSend();
    void secondBindOfOnePortFails();
    void interfaceQuery_data();
    void interfaceQuery();
    void interfaceTable();
    void subnetLookups();

private:
    std::unique_ptr<TestInstall> inst;
};

// Runs before each test and each data row, so every one starts with a fresh sysroot that has a
// default route.
void TestUdpCore::init()
{
    inst = std::make_unique<TestInstall>();
    QVERIFY2(inst->isValid(), qPrintable(inst->error()));
    // The table holds addresses with the lowest byte first: 0101A8C0 reads backwards as
    // C0.A8.01.01, which is 192.168.1.1.
    QVERIFY(writeRoutes(*inst, "eth9\t00000000\t0101A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"));
    // The runner is one instance for the whole process; commands left from an earlier test would
    // spoil the exact lists compared below.
    CommandRunner::instance().reset();
}

void TestUdpCore::deliversFixedSizeDatagrams()
{
    RecordingCore core;
    const int port = freePort();
    QCOMPARE(int(core.addListen("127.0.0.1", port)), 0);
    // The application's end waits for Qt's global pool: the listen loop must
    // not hold a thread of it, or a program that listens never exits.
    QVERIFY(QThreadPool::globalInstance()->waitForDone(100));
    QSignalSpy texts(&core, &UDP_Core::sig_sync_send_core);
    QUdpSocket out;
    const QByteArray big(3000, 'x');
    const QByteArray small = "0123456789";
    // The length is given because the data starts with a zero byte; taken as a C string it would
    // be empty.
    const QByteArray zeroFirst = QByteArray("\0abc", 4);
    for (const QByteArray& d : {big, small, zeroFirst})
        QCOMPARE(out.writeDatagram(d, QHostAddress::LocalHost, quint16(port)), qint64(d.size()));
    QTRY_COMPARE_WITH_TIMEOUT(core.taken().size(), 3, kWaitMs);
    const QList<QByteArray> got = core.taken();
    // The 952 bytes beyond 2048 are dropped, not delivered as a further datagram. Shorter ones are
    // filled up with zeros: 10 + 2038 = 2048.
    QCOMPARE(got[0], big.left(2048));
    QCOMPARE(got[1], small + QByteArray(2038, '\0'));
    QCOMPARE(got[2].size(), 2048);
    QTRY_COMPARE_WITH_TIMEOUT(texts.size(), 3, kWaitMs);
    // The text ends at the first zero byte, so the padding is gone here and the datagram that
    // starts with a zero gives an empty string.
    QCOMPARE(texts[1][0].toString(), QString::fromLatin1(small));
    QCOMPARE(texts[2][0].toString(), QString());
}

void TestUdpCore::asyncSendAndLogLines()
{
    RecordingCore core;
    const int port = freePort();
    QCOMPARE(int(core.addListen("127.0.0.1", port)), 0);
    std::string reply = "untouched";
    // Must be set up before the send, and the test fails if the line never comes. The 8 counts the
    // payload bytes, with the newline as one although it is logged as \x0a.
    QTest::ignoreMessage(QtInfoMsg,
                         QRegularExpression(QStringLiteral("^\\[UDP_SND\\] 127\\.0\\.0\\.1/\\d+ -> 127\\.0\\.0\\.1/%1 "
                                                           "\\(8\\): hi\\\\x0athere$")
                                                .arg(port)));
    QCOMPARE(core.send_core(toLocal(port, 0), "hi\nthere", reply), 0);
    QTRY_COMPARE_WITH_TIMEOUT(core.taken().size(), 1, kWaitMs);
    // Nine bytes: the eight sent and the first zero of the padding.
    QCOMPARE(core.taken()[0].left(9), QByteArray("hi\nthere\0", 9));
    QCOMPARE(reply, std::string("untouched"));

    // A negative timeout or interval returns 32 and sends nothing; the short wait further down
    // gives a stray datagram time to show up.
    Udpsend_Cond negative = toLocal(port, -1);
    QCOMPARE(core.send_core(negative, "x", reply), 32);
    negative = toLocal(port, 0);
    negative.interval = -1;
    QCOMPARE(core.send_core(negative, "x", reply), 32);
    QTest::qWait(50);
    QCOMPARE(core.taken().size(), 1);
}

// Every datagram of a flood is delivered, but one receive line is written a
// second; the first line of the next second comes after the count of the
// rest, which names the last sender.
void TestUdpCore::floodIsLoggedOnceASecond()
{
    // With the clock frozen all 50 datagrams fall into one window, however long their delivery
    // really takes.
    Clock::setFrozen(true);
    const auto restoreClock = qScopeGuard([]() { Clock::reset(); });
    Clock::advance(LogRate::kWindowMs); // a second of its own
    LogWatch log;
    RecordingCore core;
    const int port = freePort();
    QCOMPARE(int(core.addListen("127.0.0.1", port)), 0);
    QUdpSocket out;
    // Bound explicitly so that all datagrams come from one known port, which the log patterns
    // name.
    QVERIFY(out.bind(QHostAddress(QHostAddress::LocalHost), 0));
    constexpr int kFlood = 50;
    for (int i = 0; i < kFlood; ++i)
        QCOMPARE(out.writeDatagram("flood", QHostAddress::LocalHost, quint16(port)), qint64(5));
    QTRY_COMPARE_WITH_TIMEOUT(core.taken().size(), kFlood, kWaitMs);
    const QString received = QStringLiteral("^\\[UDP_RCV\\] 127\\.0\\.0\\.1/%1 <- 127\\.0\\.0\\.1/%2 \\(\\d+\\): ")
                                 .arg(port)
                                 .arg(out.localPort());
    QTRY_COMPARE_WITH_TIMEOUT(log.count(received + "flood$"), 1, kWaitMs);

    Clock::advance(LogRate::kWindowMs);
    QCOMPARE(out.writeDatagram("after", QHostAddress::LocalHost, quint16(port)), qint64(5));
    QTRY_COMPARE_WITH_TIMEOUT(log.count(received + "after$"), 1, kWaitMs);
    const QStringList lines = log.lines();
    // Of 50 datagrams one was logged, so the summary counts 49. It is written only when a line of
    // the next window arrives.
    const int count =
        lines.indexOf(QStringLiteral("[log rate] %1 lines of \"[UDP_RCV]\" left out, the last from 127.0.0.1/%2")
                          .arg(kFlood - 1)
                          .arg(out.localPort()));
    QVERIFY2(count >= 0, qPrintable(lines.join('\n')));
    QVERIFY(count < lines.indexOf(QRegularExpression(received + "after$")));
}

void TestUdpCore::syncSend()
{
    // The core answers itself from its listen thread: the wait ends with the reply.
    RecordingCore direct(true);
    const int port = freePort();
    QCOMPARE(int(direct.addListen("127.0.0.1", port)), 0);
    std::string reply;
    // send_core() blocks this thread, so the reply can only come in through the listen thread. It
    // holds the four bytes sent, without the padding.
    QCOMPARE(direct.send_core(toLocal(port, 5000), "ping", reply), 0);
    QCOMPARE(reply, std::string("ping"));

    // Delivered to a blocked owner thread: the wait can only time out.
    RecordingCore queued;
    const int port2 = freePort();
    QCOMPARE(int(queued.addListen("127.0.0.1", port2)), 0);
    reply = "untouched";
    QCOMPARE(queued.send_core(toLocal(port2, 100), "ping", reply), 16);
    QCOMPARE(reply, std::string("untouched"));
    // The datagram was waiting for this thread's event loop, which runs again only now that
    // send_core() has returned.
    QTRY_COMPARE_WITH_TIMEOUT(queued.taken().size(), 1, kWaitMs); // sent exactly once (interval 0)
    QTest::qWait(50);
    QCOMPARE(queued.taken().size(), 1);

    // Nobody listens: a timeout.
    QCOMPARE(queued.send_core(toLocal(freePort(), 50), "ping", reply), 16);
}

void TestUdpCore::secondBindOfOnePortFails()
{
    RecordingCore a;
    RecordingCore b;
    const int port = freePort();
    // a stays alive and listening through both attempts of b, so the port remains taken.
    QCOMPARE(int(a.addListen("127.0.0.1", port)), 0);
    QCOMPARE(int(b.addListen("127.0.0.1", port)), 4);
    // An address this machine does not have cannot be bound either.
    QCOMPARE(int(b.addListen("192.0.2.99", port)), 4);
}

void TestUdpCore::interfaceQuery_data()
{
    QTest::addColumn<QByteArray>("routes"); // empty: no route file
    QTest::addColumn<int>("addExit");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("gateway");
    QTest::addColumn<QStringList>("commands");
    // Compared as a whole, so the order counts too: the old default route is deleted before the
    // new one is added.
    const QStringList repair{"route del default", "route add default gw 127.0.0.1"};
    // The network route comes first and must be passed over: only the row with destination
    // 00000000 supplies the gateway.
    QTest::newRow("default route") << kRouteHead + "eth9\t0000A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
                                                   "eth9\t00000000\t0101A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
                                   << 0 << 0 << "192.168.1.1" << QStringList();
    QTest::newRow("no default route: repaired through lo's address") << kRouteHead << 0 << 0 << "127.0.0.1" << repair;
    QTest::newRow("gateway FFFFFFFF counts as none")
        << kRouteHead + "eth9\t00000000\tFFFFFFFF\t0003\t0\t0\t0\t00000000\t0\t0\t0\n"
        << 0 << 0 << "127.0.0.1" << repair;
    // When adding the route fails, the result is -8 and the gateway stays empty, though both
    // commands were run.
    QTest::newRow("repair fails") << kRouteHead << 7 << -8 << "" << repair;
    QTest::newRow("no route table") << QByteArray() << 0 << -6 << "" << QStringList();
}

void TestUdpCore::interfaceQuery()
{
    QFETCH(QByteArray, routes);
    QFETCH(int, addExit);
    QFETCH(int, result);
    QFETCH(QString, gateway);
    QFETCH(QStringList, commands);
    // init() has already written a table, which would hide the case without one.
    QFile::remove(inst->sysroot() + "/proc/net/route");
    if (!routes.isEmpty())
        QVERIFY(TestInstall::writeFile(inst->sysroot() + "/proc/net/route", routes));
    CommandRunner::instance().script(QStringLiteral("^route add"), addExit);
    if (result == -6)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^route table .*/proc/net/route unreadable"));
    // Zeroed so that a gateway the query never fills in reads as an empty string.
    char ip[kIfAddrTextSize] = {};
    char mask[kIfAddrTextSize] = {};
    char gw[kIfAddrTextSize] = {};
    char mac[kIfAddrTextSize] = {};
    QCOMPARE(GetIfAddr("lo", ip, mask, gw, mac), result);
    // Address, mask and MAC are expected in every row, even where the route part fails with -6 or
    // -8.
    QCOMPARE(QString(ip), QStringLiteral("127.0.0.1"));
    QCOMPARE(QString(mask), QStringLiteral("255.0.0.0"));
    QCOMPARE(QString(mac), QStringLiteral("00:00:00:00:00:00"));
    QCOMPARE(QString(gw), gateway);
    QCOMPARE(CommandRunner::instance().recorded(), commands);

    QTest::ignoreMessage(QtWarningMsg, "ioctl SIOCGIFHWADDR error");
    // This name fits an interface request but does not exist, giving -2. The next one has 29
    // characters, more than the 15 Linux allows, and gives -1.
    QCOMPARE(GetIfAddr("nosuchif0", ip, mask, gw, mac), -2);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("interface name too long"));
    QCOMPARE(GetIfAddr("a-name-far-too-long-for-ifreq", ip, mask, gw, mac), -1);
}

void TestUdpCore::interfaceTable()
{
    UDP_Core core;
    const QMap<QString, DeviceNetInfo_Detail> table = core.interfaces();
    // These are the machine's real interfaces, so the loop may run zero times; the checks hold for
    // whatever is there.
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        QVERIFY(it->name != QLatin1String("lo"));
        QCOMPARE(it.key(), it->mac);
        QVERIFY(!it->ip.isEmpty());
        // The gateway comes from the table init() wrote, not from the machine's own routes.
        QCOMPARE(it->gateway, QStringLiteral("192.168.1.1"));
    }
    QCOMPARE(core.identity().size(), 32);
    QVERIFY(CommandRunner::instance().recorded().isEmpty());
}

void TestUdpCore::subnetLookups()
{
    RecordingCore core;
    QMap<QString, DeviceNetInfo_Detail> table;
    // QMap iterates in key order, so the MACs fix which match is last: the entry ending in 02,
    // with 192.168.1.20.
    table.insert("02:00:00:00:00:01", iface("02:00:00:00:00:01", "192.168.1.10", "255.255.255.0"));
    table.insert("02:00:00:00:00:02", iface("02:00:00:00:00:02", "192.168.1.20", "255.255.255.0"));
    table.insert("02:00:00:00:00:03", iface("02:00:00:00:00:03", "10.0.0.1", "255.0.0.0"));
    core.setInterfaces(table);
    QCOMPARE(core.getSameUseNet("192.168.1.77"), QStringLiteral("192.168.1.20")); // the last match wins
    QCOMPARE(core.getSameUseNet("10.9.9.9"), QStringLiteral("10.0.0.1"));
    QCOMPARE(core.getSameUseNet("172.16.0.1"), QString());
    QCOMPARE(core.getSameUseNet(QString()), QString());
    QCOMPARE(core.foundNetBaseByIP("192.168.1.20").mac, QStringLiteral("02:00:00:00:00:02"));
    QCOMPARE(core.foundNetBaseByIP("192.168.1.2").name, QString());
}

QTEST_GUILESS_MAIN(TestUdpCore)
#include "tst_udpcore.moc"

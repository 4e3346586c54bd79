// The discovery client against the camera-side responder over a real link:
// two network namespaces that the test creates (and deletes), joined by a
// veth pair. The client works on the test's main thread, moved into the one
// namespace; the responder on a thread of its own, moved into the other.
// Without the privilege to create namespaces the tests are skipped. The
// machine's own network is never touched, and every system change of the
// responder is only recorded by the command runner.
#include <QProcess>
#include <QThread>
#include <QtTest>

#include <arpa/inet.h>
#include <atomic>
#include <cstring>
#include <fcntl.h>
#include <sched.h>
#include <thread>
#include <unistd.h>

#include "camsdk/discoveryclient.h"
#include "camsdk/discoveryresponder.h"
#include "core/lograte.h"
#include "platform/clock.h"
#include "platform/commandrunner.h"
#include "testinstall.h"
#include "waits.h"

namespace {

bool runIp(const QStringList& args, QString* why = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("ip"), args);
    const bool ok = p.waitForFinished(kWaitMs) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (!ok && why)
        *why = QStringLiteral("ip %1: %2").arg(args.join(' '), QString::fromLocal8Bit(p.readAllStandardError()));
    return ok;
}

// Two namespaces "<name>a" (the application, 10.231.7.1/24 on "vA") and
// "<name>b" (the camera, on "vB") joined by one veth pair.
class LinkedNamespaces
{
public:
    LinkedNamespaces() : base(QStringLiteral("mmcam%1").arg(getpid())) {}
    ~LinkedNamespaces()
    {
        for (int fd : {fdA, fdB})
            if (fd >= 0)
                ::close(fd);
        for (const QString& n : made)
            runIp({"netns", "del", n});
    }

    bool setUp(const QString& cameraAddress, QString* why)
    {
        const QString a = base + "a";
        const QString b = base + "b";
        for (const QString& n : {a, b}) {
            if (!runIp({"netns", "add", n}, why))
                return false;
            made << n;
        }
        const QList<QStringList> steps = {
            {"-n", a, "link", "add", "vA", "type", "veth", "peer", "name", "vB", "netns", b},
            {"-n", a, "link", "set", "vA", "address", "02:00:00:00:00:0a"},
            {"-n", b, "link", "set", "vB", "address", "02:00:00:00:00:0b"},
            {"-n", a, "addr", "add", "10.231.7.1/24", "dev", "vA"},
            {"-n", b, "addr", "add", cameraAddress, "dev", "vB"},
            {"-n", a, "link", "set", "vA", "up"},
            {"-n", b, "link", "set", "vB", "up"},
        };
        for (const QStringList& s : steps)
            if (!runIp(s, why))
                return false;
        fdA = ::open(qPrintable("/run/netns/" + a), O_RDONLY | O_CLOEXEC);
        fdB = ::open(qPrintable("/run/netns/" + b), O_RDONLY | O_CLOEXEC);
        if (fdA < 0 || fdB < 0) {
            *why = QStringLiteral("cannot open the namespaces");
            return false;
        }
        return true;
    }

    int fdA = -1;
    int fdB = -1;

private:
    QString base;
    QStringList made;
};

// Runs the calling thread in a namespace until it goes out of scope.
class InNamespace
{
public:
    explicit InNamespace(int fd) : own(::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC))
    {
        entered = own >= 0 && ::setns(fd, CLONE_NEWNET) == 0;
    }
    ~InNamespace()
    {
        if (entered)
            ::setns(own, CLONE_NEWNET);
        if (own >= 0)
            ::close(own);
    }
    bool entered = false;

private:
    int own;
};

// The responder on a thread of its own inside the camera's namespace.
class CameraSide
{
public:
    explicit CameraSide(int fd)
    {
        thread.start();
        context.moveToThread(&thread);
        QMetaObject::invokeMethod(
            &context,
            [this, fd]() {
                ok = ::setns(fd, CLONE_NEWNET) == 0;
                if (ok)
                    responder = std::make_unique<UDP_ACam_Server>();
            },
            Qt::BlockingQueuedConnection);
    }
    ~CameraSide()
    {
        QMetaObject::invokeMethod(
            &context, [this]() { responder.reset(); }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }
    // Hands a datagram to the responder on its own thread, as the listen loop does.
    QString deliver(const std::string& datagram, const char* from = "10.231.7.1")
    {
        QByteArray buf(UDP_Core::kRecvSize, '\0');
        std::memcpy(buf.data(), datagram.data(), qMin(datagram.size(), size_t(buf.size())));
        sockaddr_in sender{};
        sender.sin_family = AF_INET;
        sender.sin_addr.s_addr = inet_addr(from);
        QString result;
        QMetaObject::invokeMethod(
            &context, [&]() { result = responder->AnalysisRecvMessage(sender, buf); }, Qt::BlockingQueuedConnection);
        return result;
    }

    bool ok = false;
    std::unique_ptr<UDP_ACam_Server> responder;

private:
    QThread thread;
    QObject context;
};

// Discovery answers broadcast from inside a namespace, each with an identity
// of its own ("flood-<n>"), all answering a discovery of requester.
class AnswerFlood
{
public:
    AnswerFlood(int nsFd, const char* from, const char* requester) : requester_(requester)
    {
        InNamespace there(nsFd);
        fd_ = there.entered ? ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0) : -1;
        const int one = 1;
        sockaddr_in source{};
        source.sin_family = AF_INET;
        source.sin_addr.s_addr = inet_addr(from);
        if (fd_ >= 0 && (::setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &one, sizeof one) != 0 ||
                         ::bind(fd_, reinterpret_cast<const sockaddr*>(&source), sizeof source) != 0)) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~AnswerFlood()
    {
        stop();
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool ok() const { return fd_ >= 0; }

    void send(int count)
    {
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(gvcp::kAckPort);
        to.sin_addr.s_addr = htonl(INADDR_BROADCAST);
        for (int i = 0; i < count; ++i) {
            const QByteArray id = QByteArray("flood-") + QByteArray::number(next_++);
            const std::string ack = gvcp::ackDiscover(id.constData(), requester_, "10.231.7.200", "255.255.255.0",
                                                      "10.231.7.254", "02:00:00:00:00:0c");
            ::sendto(fd_, ack.data(), ack.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
        }
    }
    // Sends on a thread of its own, about 20,000 a second, until stop().
    void start()
    {
        running_ = true;
        thread_ = std::thread([this]() {
            while (running_) {
                send(20);
                QThread::msleep(1);
            }
        });
    }
    void stop()
    {
        running_ = false;
        if (thread_.joinable())
            thread_.join();
    }

private:
    int fd_ = -1;
    const char* requester_;
    int next_ = 0;
    std::atomic<bool> running_{false};
    std::thread thread_;
};

// A DISCOVERY_ACK as the listen loop hands it over.
QByteArray received(const char* identity, const char* requester)
{
    const std::string ack =
        gvcp::ackDiscover(identity, requester, "10.231.7.200", "255.255.255.0", "10.231.7.254", "02:00:00:00:00:0c");
    QByteArray datagram(UDP_Core::kRecvSize, '\0');
    std::memcpy(datagram.data(), ack.data(), ack.size());
    return datagram;
}

QStringList recordedMatching(const QString& pattern)
{
    return CommandRunner::instance().recorded().filter(QRegularExpression(pattern));
}

const QByteArray kRoutes = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
                           "vA\t00000000\tFE07E70A\t0003\t0\t0\t0\t00000000\t0\t0\t0\n";

} // namespace

class TestDiscovery : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void discoverSetTimeAndRestart();
    void cameraOutsideTheSubnetIsMoved();
    void responderIgnoresWhatIsNotForIt();
    void floodOfAnswersIsBounded();

private:
    std::unique_ptr<TestInstall> inst;
};

void TestDiscovery::init()
{
    inst = std::make_unique<TestInstall>();
    QVERIFY2(inst->isValid(), qPrintable(inst->error()));
    QVERIFY(TestInstall::writeFile(inst->sysroot() + "/proc/net/route", kRoutes));
    CommandRunner::instance().reset();
    Clock::reset();
}

#define NAMESPACES_OR_SKIP(ns, cameraAddress)                                                                          \
    LinkedNamespaces ns;                                                                                               \
    {                                                                                                                  \
        QString why;                                                                                                   \
        if (!ns.setUp(cameraAddress, &why))                                                                            \
            QSKIP(qPrintable("no network namespaces here: " + why));                                                   \
    }

void TestDiscovery::discoverSetTimeAndRestart()
{
    NAMESPACES_OR_SKIP(ns, "10.231.7.2/24")
    CameraSide camera(ns.fdB);
    QVERIFY(camera.ok);
    const QString id = camera.responder->deviceIdentity();
    QCOMPARE(id, camera.responder->identity().left(31));
    int timeSet = 0;
    int restarts = 0;
    QObject receiver; // gone before the counters, with its queued calls
    connect(camera.responder.get(), &UDP_ACam_Server::sig_updatetime, &receiver, [&]() { ++timeSet; });
    connect(camera.responder.get(), &UDP_ACam_Server::sig_rebootdaemon, &receiver, [&]() { ++restarts; });

    InNamespace app(ns.fdA);
    QVERIFY(app.entered);
    // Creating the client broadcasts the clock.
    UDP_ACam_Client client;
    QCOMPARE(client.interfaces().keys(), QStringList{"02:00:00:00:00:0a"});
    QTRY_COMPARE_WITH_TIMEOUT(timeSet, 1, kWaitMs);
    QCOMPARE(recordedMatching("^(cp|date|hwclock)").size(), 3);
    QCOMPARE(recordedMatching("^cp ")[0], QStringLiteral("cp /usr/share/zoneinfo/Asia/Shanghai /etc/localtime"));
    QVERIFY(
        QRegularExpression("^date -s \"\\d{8} \\d\\d:\\d\\d:\\d\\d\"$").match(recordedMatching("^date")[0]).hasMatch());
    QCOMPARE(recordedMatching("^hwclock")[0], QStringLiteral("hwclock --systohc"));

    const QMap<QString, gvcp_discover_ack_payload> found = client.findCamera();
    QCOMPARE(found.keys(), QStringList{id});
    const gvcp_discover_ack_payload& p = found.first();
    QCOMPARE(gvcp::addressText(p.deviceIp), QStringLiteral("10.231.7.2"));
    QCOMPARE(gvcp::addressText(p.deviceMask), QStringLiteral("255.255.255.0"));
    QCOMPARE(gvcp::addressText(p.deviceGateway), QStringLiteral("10.231.7.254"));
    QCOMPARE(gvcp::addressText(p.requesterIp), QStringLiteral("10.231.7.1"));
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(p.mac), 6), QByteArray::fromHex("02000000000b"));
    QCOMPARE(gvcp::fieldText(p.model, 32), QString::fromLatin1(gvcp::kModelText));
    QCOMPARE(client.cameraTable().keys(), found.keys());

    // Inside the subnet and no collision: no address command.
    client.ActForceIP();
    QVERIFY(recordedMatching("^(ip|ifconfig|route) ").isEmpty());

    client.ActRebootDaemon(id);
    QTRY_COMPARE_WITH_TIMEOUT(restarts, 1, kWaitMs);
    QTest::ignoreMessage(QtInfoMsg, "Reboot VelkinCamera error!");
    client.ActRebootDaemon(id + "x");
    QTest::qWait(100);
    QCOMPARE(restarts, 1);

    // Hostile acknowledgements handed straight to the client.
    sockaddr_in sender{};
    QByteArray ack(UDP_Core::kRecvSize, '\0');
    const std::string good = gvcp::ackDiscover("", "10.231.7.1", "10.231.7.3", "255.255.255.0", "", "");
    std::memcpy(ack.data(), good.data(), good.size());
    ack[4] = char(0xFF); // length 65535
    ack[5] = char(0xFF);
    std::memset(ack.data() + 176, 'Z', 32); // identity without NUL, then 'Y' beyond the field
    std::memset(ack.data() + 208, 'Y', 1000);
    client.AnalysisRecvMessage(sender, ack);
    const QString zs(32, 'Z');
    QVERIFY(client.cameraTable().contains(zs));
    QCOMPARE(gvcp::addressText(client.cameraTable()[zs].deviceIp), QStringLiteral("10.231.7.3"));
    std::memset(ack.data() + 176, 0, 1032);
    client.AnalysisRecvMessage(sender, ack); // empty identity: stored under the empty key
    QVERIFY(client.cameraTable().contains(QString()));
    // The client writes the lines of one answer a second: a new second.
    Clock::advance(LogRate::kWindowMs);
    QTest::ignoreMessage(QtInfoMsg, QString(53, '-').toLatin1());
    const std::string stranger = gvcp::ackForceIp("stranger", "1.1.1.1", "1.1.1.2", "255.0.0.0", "1.1.1.2", "");
    const auto before = client.cameraTable();
    client.AnalysisRecvMessage(sender, QByteArray(stranger.data(), int(stranger.size())));
    QCOMPARE(client.cameraTable().keys(), before.keys());
    QCOMPARE(client.cameraTable()[id].deviceIp, before[id].deviceIp);
}

void TestDiscovery::cameraOutsideTheSubnetIsMoved()
{
    NAMESPACES_OR_SKIP(ns, "10.231.9.5/24")
    CameraSide camera(ns.fdB);
    QVERIFY(camera.ok);
    const QString id = camera.responder->deviceIdentity();
    InNamespace app(ns.fdA);
    QVERIFY(app.entered);
    UDP_ACam_Client client;
    QCOMPARE(client.findCamera().keys(), QStringList{id});
    QCOMPARE(gvcp::addressText(client.cameraTable()[id].deviceIp), QStringLiteral("10.231.9.5"));

    // The camera is told to move next to 10.231.7.1; its acknowledgement
    // comes back, in a second of its own for the client's lines.
    Clock::advance(LogRate::kWindowMs);
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression("^AppCli-Recv\\(GVCP_FORCEIP_ACK\\) found: \"" +
                                                       QRegularExpression::escape(id) + "\""));
    client.ActForceIP();
    QCOMPARE(recordedMatching("^(ip|ifconfig|route) "),
             QStringList({"ip addr flush dev vB", "ip route flush table main",
                          "ifconfig vB 10.231.7.2 netmask 255.255.255.0", "route add default gw 10.231.7.2"}));
}

void TestDiscovery::responderIgnoresWhatIsNotForIt()
{
    NAMESPACES_OR_SKIP(ns, "10.231.7.2/24")
    CameraSide camera(ns.fdB);
    QVERIFY(camera.ok);
    int timeSet = 0;
    int restarts = 0;
    QObject receiver; // gone before the counters, with its queued calls
    connect(camera.responder.get(), &UDP_ACam_Server::sig_updatetime, &receiver, [&]() { ++timeSet; });
    connect(camera.responder.get(), &UDP_ACam_Server::sig_rebootdaemon, &receiver, [&]() { ++restarts; });
    QByteArray id = camera.responder->deviceIdentity().toLatin1();
    QByteArray other = id;
    other[30] = other[30] == '0' ? '1' : '0';
    // The builder cuts names to 31 characters; the 32nd goes in by hand.
    std::string fullIdentity = gvcp::cmdForceIp("10.231.7.9", "255.255.255.0", "10.231.7.9", id.constData());
    fullIdentity[63] = camera.responder->identity().toLatin1().at(31);

    const struct
    {
        const char* what;
        std::string datagram;
    } ignored[] = {
        {"another identity", gvcp::cmdForceIp("10.231.7.9", "255.255.255.0", "10.231.7.9", other.constData())},
        {"the full 32-character identity", fullIdentity},
        {"a loopback address", gvcp::cmdForceIp("127.0.0.5", "255.0.0.0", "127.0.0.5", id.constData())},
        {"a mask with holes", gvcp::cmdForceIp("10.231.7.9", "255.0.255.0", "10.231.7.9", id.constData())},
        {"a clock in 1970", gvcp::cmdPrivate(gvcp::SetTime, 1000)},
        {"sub-command 3", gvcp::cmdPrivate(3, 1700000000000LL)},
        {"not a command (key 0)", gvcp::ackPrivate(gvcp::RestartDaemon, 0)},
        {"unknown code", std::string("\x42\x11\x00\x99\xFF\xFF\x00\x01", 8) + std::string(3000, '\xFF')},
    };
    for (const auto& c : ignored) {
        QCOMPARE(camera.deliver(c.datagram), QStringLiteral("success"));
        QVERIFY2(CommandRunner::instance().recorded().isEmpty(), c.what);
    }
    QCoreApplication::processEvents();
    QCOMPARE(timeSet, 0);
    QCOMPARE(restarts, 0);

    // The identity it sends is the one it answers to: the address is applied.
    camera.deliver(gvcp::cmdForceIp("10.231.7.9", "255.255.255.0", "10.231.7.9", id.constData()));
    QCOMPARE(recordedMatching("^ifconfig"), QStringList{"ifconfig vB 10.231.7.9 netmask 255.255.255.0"});
    QCOMPARE(camera.deliver(gvcp::cmdPrivate(gvcp::RestartDaemon, 0)), QStringLiteral("success"));
    QTRY_COMPARE_WITH_TIMEOUT(restarts, 1, kWaitMs);
    QCOMPARE(recordedMatching("^ifconfig").size(), 1);
}

void TestDiscovery::floodOfAnswersIsBounded()
{
    NAMESPACES_OR_SKIP(ns, "10.231.7.2/24")
    // Answers to another machine's discovery, from the camera's side.
    AnswerFlood flood(ns.fdB, "10.231.7.2", "10.231.7.99");
    QVERIFY(flood.ok());
    InNamespace app(ns.fdA);
    QVERIFY(app.entered);
    UDP_ACam_Client client;
    client.setMaxQueuedDatagrams(64);
    client.setMaxCameras(32);

    // While the client's thread handles nothing, the listen loop keeps at
    // most 64 datagrams for it and counts the ones it drops.
    for (int round = 0; round < 5000 && client.droppedDatagrams() == 0 && client.queuedDatagrams() <= 128; ++round) {
        flood.send(50);
        QThread::msleep(1);
    }
    QVERIFY2(client.queuedDatagrams() <= 64, qPrintable(QString("%1 datagrams held").arg(client.queuedDatagrams())));
    QVERIFY(client.droppedDatagrams() > 0);

    // A discovery and an address round under the flood: the table keeps
    // within its cap, and so does the queue.
    flood.start();
    const QMap<QString, gvcp_discover_ack_payload> found = client.findCamera();
    client.ActForceIP(); // every flooding camera answered another machine: nothing to send
    flood.stop();
    QVERIFY2(found.size() <= 32, qPrintable(QString("%1 cameras").arg(found.size())));
    QVERIFY(client.evictedCameras() > 0);
    QVERIFY(client.queuedDatagrams() <= 64);
    QVERIFY(client.cameraTable().size() <= 32);

    // The records that make room are the ones heard from the longest time
    // ago, answers to this machine (requester 10.231.7.1) last.
    client.findCamera();
    client.setMaxCameras(3);
    const sockaddr_in sender{};
    client.AnalysisRecvMessage(sender, received("ours", "10.231.7.1"));
    for (const char* id : {"s1", "s2", "s3", "s4"})
        client.AnalysisRecvMessage(sender, received(id, "10.231.7.99"));
    QCOMPARE(client.cameraTable().keys(), QStringList({"ours", "s3", "s4"}));
    client.AnalysisRecvMessage(sender, received("s3", "10.231.7.1")); // heard again, now answering us
    for (const char* id : {"ours2", "ours3"})
        client.AnalysisRecvMessage(sender, received(id, "10.231.7.1"));
    QCOMPARE(client.cameraTable().keys(), QStringList({"ours2", "ours3", "s3"}));
}

QTEST_GUILESS_MAIN(TestDiscovery)
#include "tst_discovery.moc"

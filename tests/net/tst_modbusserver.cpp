// The Modbus TCP server on 127.0.0.1 (any free port) against a standard
// client (libmodbus) and a raw socket for what a standard client never sends.
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

#include <modbus/modbus.h>

#include <cerrno>
#include <memory>

#include "clientthread.h"
#include "core/lograte.h"
#include "logwatch.h"
#include "net/modbusserver.h"
#include "platform/clock.h"
#include "rawsocket.h"
#include "testinstall.h"
#include "waits.h"

namespace {

struct FakeState : ModbusState
{
    int run = 1;
    int alarm = 0;
    int detect = 0;
    QVector<int> counts = QVector<int>(8, 0);
    int syncNG = 0;
    int resets = 0;
    bool resetWorks = true;
    mutable int reads = 0; // register reads served

    int runState() const override
    {
        ++reads;
        return run;
    }
    int alarmState() const override { return alarm; }
    int curDetect() const override { return detect; }
    QVector<int> allCounts() const override { return counts; }
    int syncNGCount() const override { return syncNG; }
    bool resetCounts() override
    {
        if (!resetWorks)
            return false;
        ++resets;
        counts.fill(0);
        return true;
    }
};

QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Sends raw bytes and collects what comes back within waitMs.
QByteArray exchange(QTcpSocket& s, const QByteArray& request, int waitMs = 1500)
{
    s.write(request);
    s.flush();
    QByteArray got;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < waitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        got += s.readAll();
        if (!got.isEmpty() && t.elapsed() > 200)
            break;
    }
    return got;
}

} // namespace

class TestModbusServer : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void registersReadByAStandardClient_data();
    void registersReadByAStandardClient();
    void readReplyBytes();
    void resetByFunction16();
    void writesThatResetNothingAreExceptions_data();
    void writesThatResetNothingAreExceptions();
    void shortAndUnknownRequests_data();
    void shortAndUnknownRequests();
    void splitRequestIsJoinedAndShortOneWaits();
    void readPastTheLastRegisterAndForeignProtocol();
    void garbageLengthClosesTheConnection();
    void portInUseLeavesTheServerIdle();
    void clientThatNeverReadsIsHeld();
    void quietPollerKeepsItsConnection();
    void fullTableMakesTheQuietestGo_data();
    void fullTableMakesTheQuietestGo();
    void burstKeepsTheNewestConnections();
    void slowReaderIsNotTheQuietest();

private:
    std::unique_ptr<TestInstall> install_;
    FakeState* state_ = nullptr;
    std::unique_ptr<ModbusServer> server_;
};

void TestModbusServer::init()
{
    // The tests follow each connection by its lines: every line is written.
    LogRate::setLinesPerSecond(1 << 20);
    install_ = std::make_unique<TestInstall>();
    auto state = std::make_unique<FakeState>();
    state_ = state.get();
    server_ = std::make_unique<ModbusServer>(std::move(state), nullptr, 0);
    server_->reAction(QHostAddress::LocalHost, 0);
    QVERIFY(server_->isRunning());
    QVERIFY(server_->boundPort() != 0);
}

void TestModbusServer::cleanup()
{
    ModbusServer::setLimits(ModbusServer::Limits());
    Clock::reset();
    server_.reset();
    install_.reset();
}

void TestModbusServer::registersReadByAStandardClient_data()
{
    QTest::addColumn<int>("run");
    QTest::addColumn<int>("alarm");
    QTest::addColumn<int>("detect");
    QTest::addColumn<int>("largestCount");
    QTest::addColumn<int>("syncNG");
    QTest::addColumn<int>("start");
    QTest::addColumn<QVector<int>>("expected");

    QTest::newRow("detecting, no alarm") << 1 << 0 << 0 << 1500 << 5 << 0 << QVector<int>{1, 0, 1500, 5};
    QTest::newRow("stopped") << 3 << 0 << 0 << 0 << 0 << 0 << QVector<int>{0, 0, 0, 0};
    QTest::newRow("NG alarm on step 0") << 1 << 2 << 0 << 7 << 1 << 0 << QVector<int>{1, 1, 7, 1};
    QTest::newRow("NG alarm on step 1") << 1 << 2 << 1 << 7 << 1 << 0 << QVector<int>{1, 2, 7, 1};
    QTest::newRow("regions edited is no alarm") << 1 << 3 << 1 << 0 << 0 << 0 << QVector<int>{1, 0, 0, 0};
    QTest::newRow("low 16 bits") << 1 << 0 << 0 << 70000 << 65537 << 0 << QVector<int>{1, 0, 70000 - 65536, 1};
    QTest::newRow("from register 2, five") << 1 << 0 << 0 << 12 << 3 << 2 << QVector<int>{12, 3, 0, 0, 0};
}

void TestModbusServer::registersReadByAStandardClient()
{
    QFETCH(int, run);
    QFETCH(int, alarm);
    QFETCH(int, detect);
    QFETCH(int, largestCount);
    QFETCH(int, syncNG);
    QFETCH(int, start);
    QFETCH(QVector<int>, expected);
    state_->run = run;
    state_->alarm = alarm;
    state_->detect = detect;
    state_->counts = {0, largestCount, 0, largestCount / 2, 0, 0, 0, 0};
    state_->syncNG = syncNG;

    const quint16 port = server_->boundPort();
    const QVector<int> got = onClientThread([port, start, n = expected.size()]() {
        QVector<int> out;
        modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
        if (!ctx)
            return out;
        if (modbus_connect(ctx) == 0) {
            uint16_t regs[8] = {};
            const int read = modbus_read_registers(ctx, start, n, regs);
            for (int i = 0; i < read; ++i)
                out << regs[i];
            modbus_close(ctx);
        }
        modbus_free(ctx);
        return out;
    });
    QCOMPARE(got, expected);
}

void TestModbusServer::readReplyBytes()
{
    state_->counts = {1500, 0, 0, 0, 0, 0, 0, 0};
    state_->syncNG = 5;
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, server_->boundPort());
    QVERIFY(s.waitForConnected(5000));
    QCOMPARE(exchange(s, hex("1234 0000 0006 07 03 0000 0004")), hex("1234 0000 000B 07 03 08 0001 0000 05DC 0005"));
}

void TestModbusServer::resetByFunction16()
{
    state_->counts = {4, 9, 0, 0, 0, 0, 0, 0};
    const quint16 port = server_->boundPort();
    // Function 16 on register 4 with 1 resets; function 6 on the same
    // register is refused as an illegal function and resets nothing.
    const QPair<int, int> results = onClientThread([port]() {
        QPair<int, int> r(-2, -2);
        modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
        if (ctx && modbus_connect(ctx) == 0) {
            const int single = modbus_write_register(ctx, 4, 1);
            const int singleErrno = errno;
            r.first = single == -1 && singleErrno == EMBXILFUN ? 0 : single;
            const uint16_t one = 1;
            r.second = modbus_write_registers(ctx, 4, 1, &one);
            // The same connection goes on: the reply was exactly 12 bytes.
            uint16_t regs[5] = {};
            if (r.second == 1 && (modbus_read_registers(ctx, 0, 5, regs) != 5 || regs[2] != 0))
                r.second = -3;
            modbus_close(ctx);
        }
        if (ctx)
            modbus_free(ctx);
        return r;
    });
    QCOMPARE(results.first, 0);
    QCOMPARE(results.second, 1);
    QCOMPARE(state_->resets, 1);
    QCOMPARE(state_->counts, QVector<int>(8, 0));

    // The exact reply: the first 12 bytes with length 6; a write that spans
    // registers 3 to 4 resets too.
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(s.waitForConnected(5000));
    QCOMPARE(exchange(s, hex("0001 0000 000B 01 10 0003 0002 04 0007 0001")), hex("0001 0000 0006 01 10 0003 0002"));
    QCOMPARE(state_->resets, 2);
}

void TestModbusServer::writesThatResetNothingAreExceptions_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<QVector<quint16>>("values");
    QTest::addColumn<bool>("resetFails");
    QTest::addColumn<int>("error");
    QTest::addColumn<QByteArray>("reply"); // to the same write sent raw, transaction 7
    QTest::newRow("value 2 to register 4")
        << 4 << QVector<quint16>{2} << false << int(EMBXILVAL) << hex("0007 0000 0003 01 90 03");
    QTest::newRow("value 0 to register 4 among others")
        << 2 << QVector<quint16>{1, 1, 0} << false << int(EMBXILVAL) << hex("0007 0000 0003 01 90 03");
    QTest::newRow("registers 0 to 3 only")
        << 0 << QVector<quint16>{1, 1, 1, 1} << false << int(EMBXILADD) << hex("0007 0000 0003 01 90 02");
    QTest::newRow("from register 5") << 5 << QVector<quint16>{1} << false << int(EMBXILADD)
                                     << hex("0007 0000 0003 01 90 02");
    QTest::newRow("reset not possible") << 4 << QVector<quint16>{1} << true << int(EMBXSFAIL)
                                        << hex("0007 0000 0003 01 90 04");
}

void TestModbusServer::writesThatResetNothingAreExceptions()
{
    QFETCH(int, start);
    QFETCH(QVector<quint16>, values);
    QFETCH(bool, resetFails);
    QFETCH(int, error);
    QFETCH(QByteArray, reply);
    state_->resetWorks = !resetFails;
    state_->counts = {4, 0, 0, 0, 0, 0, 0, 0};
    const quint16 port = server_->boundPort();
    // A standard client sees the exception, and its next request on the same
    // connection is answered.
    struct Result
    {
        int write = -2;
        int writeErrno = 0;
        int read = -2;
        quint16 regs[5] = {};
    };
    const Result r = onClientThread([port, start, values]() {
        Result out;
        modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
        if (ctx && modbus_connect(ctx) == 0) {
            out.write = modbus_write_registers(ctx, start, values.size(), values.constData());
            out.writeErrno = errno;
            out.read = modbus_read_registers(ctx, 0, 5, out.regs);
            modbus_close(ctx);
        }
        if (ctx)
            modbus_free(ctx);
        return out;
    });
    QCOMPARE(r.write, -1);
    QCOMPARE(r.writeErrno, error);
    QCOMPARE(r.read, 5);
    QCOMPARE(r.regs[2], quint16(4));
    QCOMPARE(state_->resets, 0);
    QCOMPARE(state_->counts.at(0), 4);

    // The exact bytes.
    QByteArray request = hex("0007 0000 0000 01 10");
    request.append(char(start >> 8)).append(char(start & 0xFF));
    request.append(char(0)).append(char(values.size())).append(char(2 * values.size()));
    for (quint16 v : values)
        request.append(char(v >> 8)).append(char(v & 0xFF));
    request[5] = char(request.size() - 6);
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(s.waitForConnected(5000));
    QCOMPARE(exchange(s, request), reply);
}

void TestModbusServer::shortAndUnknownRequests_data()
{
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("function 3 without count") << hex("0001 0000 0004 01 03 0000") << hex("0001 0000 0003 01 83 03");
    QTest::newRow("function 3 with extra bytes")
        << hex("0001 0000 0008 01 03 0000 0001 0000") << hex("0001 0000 0003 01 83 03");
    QTest::newRow("function 3 count 0") << hex("0001 0000 0006 01 03 0000 0000") << hex("0001 0000 0003 01 83 03");
    QTest::newRow("function 3 count 126") << hex("0001 0000 0006 01 03 0000 007E") << hex("0001 0000 0003 01 83 03");
    QTest::newRow("function 16 values missing")
        << hex("0002 0000 0008 01 10 0004 0002 04 00") << hex("0002 0000 0003 01 90 03");
    QTest::newRow("function 16 byte count wrong")
        << hex("0002 0000 0009 01 10 0004 0001 04 0001") << hex("0002 0000 0003 01 90 03");
    QTest::newRow("function 6") << hex("0003 0000 0006 01 06 0004 0001") << hex("0003 0000 0003 01 86 01");
    QTest::newRow("function 4") << hex("0003 0000 0006 01 04 0000 0001") << hex("0003 0000 0003 01 84 01");
}

void TestModbusServer::shortAndUnknownRequests()
{
    QFETCH(QByteArray, request);
    QFETCH(QByteArray, reply);
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, server_->boundPort());
    QVERIFY(s.waitForConnected(5000));
    QCOMPARE(exchange(s, request), reply);
    QCOMPARE(state_->resets, 0);
    QCOMPARE(s.state(), QAbstractSocket::ConnectedState);
}

void TestModbusServer::splitRequestIsJoinedAndShortOneWaits()
{
    state_->counts = {0, 0, 0, 0, 0, 0, 0, 0};
    state_->syncNG = 9;
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, server_->boundPort());
    QVERIFY(s.waitForConnected(5000));
    // Eight bytes of a twelve-byte request: no reply, the connection stays.
    QCOMPARE(exchange(s, hex("0005 0000 0006 01 03"), 500), QByteArray());
    QCOMPARE(s.state(), QAbstractSocket::ConnectedState);
    // The rest arrives together with a second whole request.
    QCOMPARE(exchange(s, hex("0003 0001") + hex("0006 0000 0006 01 03 0000 0001")),
             hex("0005 0000 0005 01 03 02 0009") + hex("0006 0000 0005 01 03 02 0001"));
}

// A read that runs past register 65535 is an illegal data address, as a
// standard client expects; a frame of another protocol than Modbus (its
// identifier not 0) gets no answer and the next request is served.
void TestModbusServer::readPastTheLastRegisterAndForeignProtocol()
{
    const quint16 port = server_->boundPort();
    struct Result
    {
        int pastEnd = -2;
        int pastEndErrno = 0;
        int last = -2;
        quint16 lastValue = 1;
    };
    const Result r = onClientThread([port]() {
        Result out;
        modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
        if (ctx && modbus_connect(ctx) == 0) {
            uint16_t regs[125] = {};
            out.pastEnd = modbus_read_registers(ctx, 0xFFFF, 125, regs);
            out.pastEndErrno = errno;
            out.last = modbus_read_registers(ctx, 0xFFFF, 1, regs);
            out.lastValue = regs[0];
            modbus_close(ctx);
        }
        if (ctx)
            modbus_free(ctx);
        return out;
    });
    QCOMPARE(r.pastEnd, -1);
    QCOMPARE(r.pastEndErrno, int(EMBXILADD));
    QCOMPARE(r.last, 1);
    QCOMPARE(r.lastValue, quint16(0));

    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(s.waitForConnected(5000));
    QCOMPARE(exchange(s, hex("0002 0000 0006 01 03 FF84 007D")), hex("0002 0000 0003 01 83 02"));
    QCOMPARE(exchange(s, hex("0003 0001 0006 01 03 0000 0001") + hex("0004 0000 0006 01 03 0000 0001")),
             hex("0004 0000 0005 01 03 02 0001"));
    QCOMPARE(exchange(s, hex("0005 1234 0009 01 10 0004 0001 02 0001"), 500), QByteArray());
    QCOMPARE(state_->resets, 0);
    QCOMPARE(s.state(), QAbstractSocket::ConnectedState);
}

void TestModbusServer::garbageLengthClosesTheConnection()
{
    QTcpSocket s;
    s.connectToHost(QHostAddress::LocalHost, server_->boundPort());
    QVERIFY(s.waitForConnected(5000));
    s.write(hex("0001 0000 0000 01 03 0000 0001"));
    QTRY_COMPARE_WITH_TIMEOUT(s.state(), QAbstractSocket::UnconnectedState, kWaitMs);
    QCOMPARE(s.readAll(), QByteArray());
}

void TestModbusServer::portInUseLeavesTheServerIdle()
{
    QTcpServer holder;
    QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
    QVERIFY(!server_->reAction(QHostAddress::LocalHost, holder.serverPort()));
    QVERIFY(!server_->isRunning());
    QCOMPARE(server_->boundPort(), quint16(0));
}

namespace {
// Reads registers 0 to 4 with a standard client; the count read or -1.
int readWithLibmodbus(quint16 port)
{
    return onClientThread([port]() {
        int n = -2;
        modbus_t* ctx = modbus_new_tcp("127.0.0.1", port);
        if (ctx && modbus_connect(ctx) == 0) {
            uint16_t regs[5] = {};
            n = modbus_read_registers(ctx, 0, 5, regs);
            modbus_close(ctx);
        }
        if (ctx)
            modbus_free(ctx);
        return n;
    });
}
} // namespace

void TestModbusServer::clientThatNeverReadsIsHeld()
{
    ModbusServer::Limits small;
    small.maxPendingBytes = 8 * 1024;
    ModbusServer::setLimits(small);
    QVERIFY(server_->reAction(QHostAddress::LocalHost, 0));
    Clock::setFrozen(true);
    LogWatch log;
    QTcpSocket greedy;
    greedy.connectToHost(QHostAddress::LocalHost, server_->boundPort());
    QVERIFY(greedy.waitForConnected(5000));
    const quint16 greedyPort = greedy.localPort();
    holdBackReads(greedy);

    // 125-register reads (259-byte replies), a thousand per write, none of
    // the replies read: the server stops reading the connection.
    QByteArray thousand;
    for (int i = 0; i < 1000; ++i)
        thousand += hex("0001 0000 0006 01 03 0000 007D");
    const QString held = QStringLiteral("connection from 127.0.0.1:%1 not read: replies waiting").arg(greedyPort);
    int writes = 0;
    while (writes < 200 && log.count(held) == 0) {
        greedy.write(thousand);
        ++writes;
        QElapsedTimer t;
        t.start();
        while (greedy.bytesToWrite() > 0 && log.count(held) == 0 && t.elapsed() < 2000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            greedy.waitForBytesWritten(10);
        }
    }
    QTRY_COMPARE_WITH_TIMEOUT(log.count(held), 1, kWaitMs);
    QCOMPARE(greedy.state(), QAbstractSocket::ConnectedState);

    // Another client is answered meanwhile.
    QCOMPARE(readWithLibmodbus(server_->boundPort()), 5);

    // Its end frees the connection; the server serves on.
    greedy.abort();
    QTRY_COMPARE_WITH_TIMEOUT(server_->connectionCount(), 0, kWaitMs);
    QCOMPARE(readWithLibmodbus(server_->boundPort()), 5);
}

namespace {
// A standard client that keeps its connection from one read to the next, as
// pollers do.
struct Poller
{
    modbus_t* ctx;
    explicit Poller(quint16 port) : ctx(modbus_new_tcp("127.0.0.1", port)) {}
    ~Poller()
    {
        if (ctx) {
            modbus_close(ctx);
            modbus_free(ctx);
        }
    }
    bool connect()
    {
        return ctx && onClientThread([this]() { return modbus_connect(ctx) == 0; });
    }
    // Registers 0 to 4 on the open connection: the count read, or -1.
    int read()
    {
        return onClientThread([this]() {
            uint16_t regs[5] = {};
            return modbus_read_registers(ctx, 0, 5, regs);
        });
    }
};
} // namespace

// A poller that asks every 35 s, or once an hour, is answered on the
// connection it keeps: while the table has room nothing is closed for
// quiet.
void TestModbusServer::quietPollerKeepsItsConnection()
{
    Clock::setFrozen(true);
    LogWatch log;
    Poller poller(server_->boundPort());
    QVERIFY(poller.connect());
    QCOMPARE(poller.read(), 5);
    for (const qint64 pause : {35000LL, 3600000LL}) {
        Clock::advance(pause);
        QTest::qWait(1500); // the server's once-a-second checks come round
        QCOMPARE(poller.read(), 5);
    }
    QCOMPARE(server_->connectionCount(), 1);
    QCOMPARE(log.count(QStringLiteral("closed:")), 0);
}

void TestModbusServer::fullTableMakesTheQuietestGo_data()
{
    QTest::addColumn<qint64>("jumpMs"); // the system clock set before the third client asks
    QTest::newRow("clock kept") << qint64(0);
    QTest::newRow("clock set back an hour") << -qint64(3600) * 1000;
}

void TestModbusServer::fullTableMakesTheQuietestGo()
{
    QFETCH(qint64, jumpMs);
    ModbusServer::Limits small;
    small.maxConnections = 3;
    ModbusServer::setLimits(small);
    QVERIFY(server_->reAction(QHostAddress::LocalHost, 0));
    Clock::setFrozen(true);
    LogWatch log;
    const quint16 port = server_->boundPort();
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    QList<quint16> ports;
    auto connectOne = [&]() {
        clients.push_back(std::make_unique<QTcpSocket>());
        clients.back()->connectToHost(QHostAddress::LocalHost, port);
        ports << (clients.back()->waitForConnected(5000) ? clients.back()->localPort() : 0);
    };
    const QString full = QStringLiteral("connection from 127.0.0.1:%1 closed: connection table full");
    for (int i = 0; i < 3; ++i) {
        connectOne();
        QVERIFY(ports.last() != 0);
        QTRY_COMPARE_WITH_TIMEOUT(server_->connectionCount(), i + 1, kWaitMs);
        Clock::advanceMonotonic(1000);
    }
    // The first has been quiet the longest: a fourth client takes its place.
    QCOMPARE(readWithLibmodbus(port), 5);
    QVERIFY(waitClosed(*clients[0]));
    QCOMPARE(log.count(full.arg(ports[0])), 1);
    QTRY_COMPARE_WITH_TIMEOUT(server_->connectionCount(), 2, kWaitMs); // the fourth has left again

    // Half a minute and more of quiet closes nothing; in the full table the
    // one quiet since it came makes room, not the one that asked since
    // (also when the clock was set back before it asked).
    Clock::advanceMonotonic(20000);
    Clock::advance(jumpMs);
    QCOMPARE(exchange(*clients[2], hex("0009 0000 0006 01 03 0000 0001")).size(), 11);
    Clock::advanceMonotonic(40000);
    connectOne();
    QTRY_COMPARE_WITH_TIMEOUT(server_->connectionCount(), 3, kWaitMs);
    QCOMPARE(clients[1]->state(), QAbstractSocket::ConnectedState);
    QCOMPARE(readWithLibmodbus(port), 5);
    QVERIFY(waitClosed(*clients[1]));
    QCOMPARE(log.count(full.arg(ports[1])), 1);
    QCOMPARE(clients[2]->state(), QAbstractSocket::ConnectedState);
    QCOMPARE(clients[3]->state(), QAbstractSocket::ConnectedState);
    QCOMPARE(log.count(QStringLiteral("closed:")), 2);
}

// Connections opened in one burst share their millisecond: of those, the one
// accepted first makes room, so the newest stay.
void TestModbusServer::burstKeepsTheNewestConnections()
{
    Clock::setFrozen(true);
    LogWatch log;
    const int max = ModbusServer::limits().maxConnections;
    const int burst = max + 18;
    std::vector<std::unique_ptr<QTcpSocket>> clients;
    QList<quint16> ports;
    for (int i = 0; i < burst; ++i) {
        clients.push_back(std::make_unique<QTcpSocket>());
        clients.back()->connectToHost(QHostAddress::LocalHost, server_->boundPort());
        QVERIFY(clients.back()->waitForConnected(5000));
        ports << clients.back()->localPort();
    }
    QTRY_COMPARE_WITH_TIMEOUT(log.count(QStringLiteral("closed: connection table full")), burst - max, kWaitMs);
    QString wrong;
    for (int i = 0; i < burst; ++i) {
        const bool closed = log.count(QStringLiteral("connection from 127.0.0.1:%1 closed").arg(ports[i])) == 1;
        if (closed != (i < burst - max))
            wrong += QStringLiteral(" %1%2").arg(closed ? "closed " : "kept ").arg(i);
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    QCOMPARE(server_->connectionCount(), max);
}

// Replies the client takes are signs of life: a client whose many replies
// leave slowly is not the quiet one that makes room.
void TestModbusServer::slowReaderIsNotTheQuietest()
{
    // Every reply may wait in the server, beyond what the system's socket
    // buffers take (a few MB at most).
    ModbusServer::Limits large;
    large.maxConnections = 2;
    large.maxPendingBytes = 32 * 1024 * 1024;
    ModbusServer::setLimits(large);
    QVERIFY(server_->reAction(QHostAddress::LocalHost, 0));
    const quint16 port = server_->boundPort();
    Clock::setFrozen(true);
    LogWatch log;
    QTcpSocket slow; // asks for 10 MB of replies and takes them later
    slow.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(slow.waitForConnected(5000));
    QTRY_COMPARE_WITH_TIMEOUT(server_->connectionCount(), 1, kWaitMs);
    Clock::advanceMonotonic(1000);
    QTcpSocket quiet; // connects after it and says nothing
    quiet.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(quiet.waitForConnected(5000));
    const quint16 quietPort = quiet.localPort();
    QTRY_COMPARE_WITH_TIMEOUT(server_->connectionCount(), 2, kWaitMs);
    slow.setReadBufferSize(1);
    constexpr int kRequests = 40000;
    const QByteArray reply = hex("0001 0000 00FD 01 03 FA 0001 0000 0000 0000") + QByteArray(242, '\0');
    slow.write(hex("0001 0000 0006 01 03 0000 007D").repeated(kRequests));
    QElapsedTimer taking; // each request reads the state on this thread
    taking.start();
    while (state_->reads < kRequests && taking.elapsed() < 120000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QCOMPARE(state_->reads, kRequests);

    // 20 s on, the slow client takes every reply: its output moves.
    Clock::advanceMonotonic(20000);
    slow.setReadBufferSize(0);
    QByteArray got;
    QElapsedTimer t;
    t.start();
    while (got.size() < kRequests * reply.size() && t.elapsed() < 120000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        slow.waitForReadyRead(10);
        got += slow.readAll();
    }
    QCOMPARE(got.size(), kRequests * reply.size());
    QVERIFY(got.left(reply.size()) == reply && got.right(reply.size()) == reply);

    // A third client in the full table: the quiet one makes room.
    Clock::advanceMonotonic(15000);
    QCOMPARE(readWithLibmodbus(port), 5);
    QVERIFY(waitClosed(quiet));
    QCOMPARE(log.count(QStringLiteral("connection from 127.0.0.1:%1 closed: connection table full").arg(quietPort)), 1);
    QCOMPARE(slow.state(), QAbstractSocket::ConnectedState);
    QCOMPARE(exchange(slow, hex("0009 0000 0006 01 03 0000 0001")).size(), 11);
}

QTEST_GUILESS_MAIN(TestModbusServer)
#include "tst_modbusserver.moc"

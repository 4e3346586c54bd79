#include "net/modbusserver.h"

#include <QDebug>
#include <QEventLoop>
#include <QMutex>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include "core/lograte.h"
#include "platform/clock.h"

#include <algorithm>
#include <memory>

namespace {
constexpr int kHeaderBytes = 6;      // transaction, protocol, length
constexpr int kMaxLengthField = 254; // unit + PDU of at most 253 bytes
constexpr int kMaxReadCount = 125;
constexpr int kMaxWriteCount = 123;
constexpr int kControlRegister = 4;
constexpr int kRegisterSpace = 65536; // registers 0 to 65535
constexpr int kOwnerWaitStepMs = 50;
constexpr int kRequestsPerPass = 16;
// What a connection's socket takes in from the system ahead of the requests
// being answered (a request has at most 260 bytes): a client that sends
// faster than it is answered backs up into its own buffers.
constexpr qint64 kReadBuffer = 4096;

enum Bound : int
{
    kBoundPending = 1,
};

QMutex gLimitsMutex;
ModbusServer::Limits gLimits;

QString peerText(const QTcpSocket* socket)
{
    return ::peerText(socket->peerAddress(), socket->peerPort());
}

quint16 be16(const QByteArray& b, int at)
{
    return quint16((quint8(b.at(at)) << 8) | quint8(b.at(at + 1)));
}

void appendBe16(QByteArray& b, quint16 v)
{
    b.append(char(v >> 8));
    b.append(char(v & 0xFF));
}

// Exception reply: the request's header with length 3, the function code
// with its high bit set and the exception code.
QByteArray exceptionReply(const QByteArray& frame, quint8 function, quint8 code)
{
    QByteArray r = frame.left(7);
    r[4] = 0;
    r[5] = 3;
    r.append(char(function | 0x80));
    r.append(char(code));
    return r;
}
} // namespace

ModbusServer::ModbusServer(std::unique_ptr<ModbusState> state, QObject* parent, quint16 port)
    : QObject(parent), state_(std::move(state))
{
    reAction(QHostAddress::Any, port);
}

quint16 ModbusServer::configuredPort()
{
    bool ok = false;
    const uint port = qEnvironmentVariable("MM_MODBUS_PORT").toUInt(&ok);
    return ok && port <= 65535 ? quint16(port) : kDefaultPort;
}

ModbusServer::~ModbusServer()
{
    deinitialize();
}

ModbusServer::Limits ModbusServer::limits()
{
    QMutexLocker lock(&gLimitsMutex);
    return gLimits;
}

void ModbusServer::setLimits(const Limits& limits)
{
    QMutexLocker lock(&gLimitsMutex);
    gLimits = limits;
}

bool ModbusServer::reAction(const QHostAddress& address, quint16 port)
{
    deinitialize();
    listenAddress_ = address;
    listenPort_ = port;
    return initialize();
}

bool ModbusServer::isRunning() const
{
    return running_.loadAcquire() != 0;
}

bool ModbusServer::initialize()
{
    stopping_.storeRelease(0);
    QSemaphore started(0);
    bool ok = false;
    const QHostAddress address = listenAddress_;
    const quint16 port = listenPort_;
    thread_.reset(QThread::create([this, &started, &ok, address, port]() {
        QEventLoop loop;
        connect(this, &ModbusServer::readyToClose, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        ok = onStart(address, port);
        const bool listening = ok;
        started.release(); // nothing of the caller's stack is touched after this
        if (!listening)
            return;
        loop.exec();
        onFinish();
    }));
    thread_->start();
    started.acquire();
    if (!ok) {
        thread_->wait();
        thread_.reset();
    }
    return isRunning();
}

void ModbusServer::deinitialize()
{
    if (!thread_)
        return;
    stopping_.storeRelease(1);
    emit readyToClose();
    if (!thread_->wait())
        qInfo() << "socketThreadPool_->waitForDone error!";
    thread_.reset();
}

bool ModbusServer::onStart(const QHostAddress& address, quint16 port)
{
    limits_ = limits();
    tcpServer_ = std::make_unique<QTcpServer>();
    connect(tcpServer_.get(), &QTcpServer::newConnection, tcpServer_.get(), [this]() { acceptPending(); });
    if (!tcpServer_->listen(address, port)) {
        tcpServer_.reset();
        return false;
    }
    boundPort_.storeRelease(tcpServer_->serverPort());
    running_.storeRelease(1);
    return true;
}

void ModbusServer::onFinish()
{
    running_.storeRelease(0);
    boundPort_.storeRelease(0);
    connectionsOf_.clear();
    connections_.storeRelease(0);
    tcpServer_.reset(); // the connection sockets are its children
}

void ModbusServer::logBound(QTcpSocket* socket, Connection& c, int bit, const char* what)
{
    if (c.logged & bit)
        return;
    c.logged |= bit;
    static LogRate rate("modbus: connection bound reached");
    if (rate.admit(peerText(socket)))
        qWarning().noquote() << "modbus: connection from" << peerText(socket) << what;
}

void ModbusServer::dropConnection(QTcpSocket* socket, const char* why)
{
    static LogRate rate("modbus: connection closed");
    if (rate.admit(peerText(socket)))
        qWarning().noquote() << "modbus: connection from" << peerText(socket) << "closed:" << why;
    connectionsOf_.remove(socket);
    connections_.storeRelease(connectionsOf_.size());
    socket->disconnect(tcpServer_.get());
    socket->abort();
    socket->deleteLater();
}

void ModbusServer::onBytesWritten(QTcpSocket* socket)
{
    auto it = connectionsOf_.find(socket);
    if (it == connectionsOf_.end())
        return;
    it->stamp.lastMs = Clock::monotonicMs();
    if (it->paused && socket->bytesToWrite() < limits_.maxPendingBytes) {
        it->paused = false;
        readFrom(socket); // what waited in the buffers is taken now
    }
}

void ModbusServer::acceptPending()
{
    while (tcpServer_ && tcpServer_->hasPendingConnections()) {
        QTcpSocket* socket = tcpServer_->nextPendingConnection();
        if (!socket)
            return;
        qDebug().noquote()
            << QStringLiteral("connect ip: %1, port:%2").arg(socket->peerAddress().toString()).arg(socket->peerPort());
        if (connectionsOf_.size() >= limits_.maxConnections) {
            const auto stampOf = [](const Connection& c) { return c.stamp; };
            if (QTcpSocket* oldest = quietest(connectionsOf_, stampOf))
                dropConnection(oldest, "connection table full: the connection idle the longest makes room");
        }
        if (connectionsOf_.size() >= limits_.maxConnections) {
            static LogRate rate("modbus: connection refused");
            if (rate.admit(peerText(socket)))
                qWarning().noquote() << "modbus: connection from" << peerText(socket)
                                     << "refused: no connections allowed";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setReadBufferSize(kReadBuffer);
        Connection c;
        c.stamp.lastMs = Clock::monotonicMs();
        c.stamp.accepted = ++accepted_;
        connectionsOf_.insert(socket, c);
        connections_.storeRelease(connectionsOf_.size());
        connect(socket, &QTcpSocket::readyRead, tcpServer_.get(), [this, socket]() { readFrom(socket); });
        connect(socket, &QTcpSocket::bytesWritten, tcpServer_.get(), [this, socket]() { onBytesWritten(socket); });
        // A connection closed by the client is freed at once.
        connect(socket, &QTcpSocket::disconnected, tcpServer_.get(), [this, socket]() {
            connectionsOf_.remove(socket);
            connections_.storeRelease(connectionsOf_.size());
            socket->deleteLater();
        });
    }
}

void ModbusServer::readFrom(QTcpSocket* socket)
{
    auto it = connectionsOf_.find(socket);
    if (it == connectionsOf_.end() || it->paused)
        return;
    // One request is the header and as many bytes as its length field says;
    // requests split over several reads or joined in one are taken apart.
    // Replies that wait unsent at the cap stop the taking; the rest waits
    // in the buffers until they drain. A pass takes a few requests, then
    // lets the other connections have their turn.
    for (int taken = 0;; ++taken) {
        it = connectionsOf_.find(socket);
        if (it == connectionsOf_.end())
            return;
        Connection& c = it.value();
        if (taken == kRequestsPerPass) {
            QMetaObject::invokeMethod(
                tcpServer_.get(),
                [this, socket]() {
                    if (connectionsOf_.contains(socket))
                        readFrom(socket);
                },
                Qt::QueuedConnection);
            return;
        }
        if (socket->bytesToWrite() >= limits_.maxPendingBytes) {
            logBound(socket, c, kBoundPending, "not read: replies waiting to go out at their cap");
            c.paused = true;
            return;
        }
        QByteArray& buffer = c.buffer;
        if (buffer.size() < kReadBuffer && socket->bytesAvailable() > 0)
            buffer.append(socket->read(kReadBuffer - buffer.size()));
        if (buffer.size() < kHeaderBytes)
            return;
        const int length = be16(buffer, 4);
        if (length < 2 || length > kMaxLengthField) {
            static LogRate rate("modbus: request length out of range");
            if (rate.admit(peerText(socket)))
                qInfo() << "modbus: request length" << length << "out of range, connection closed";
            dropConnection(socket, "request length out of range");
            return;
        }
        if (buffer.size() < kHeaderBytes + length)
            return;
        const QByteArray frame = buffer.left(kHeaderBytes + length);
        buffer.remove(0, kHeaderBytes + length);
        c.stamp.lastMs = Clock::monotonicMs();
        const QByteArray reply = analysis(
            frame,
            [this]() {
                QVector<quint16> regs;
                runOnOwner([this, &regs]() { regs = registersOf(*state_); });
                return regs;
            },
            [this]() {
                bool done = false;
                runOnOwner([this, &done]() { done = state_->resetCounts(); });
                return done;
            });
        if (!reply.isEmpty())
            socket->write(reply);
    }
}

bool ModbusServer::runOnOwner(const std::function<void()>& fn)
{
    if (QThread::currentThread() == thread()) {
        fn();
        return true;
    }
    // The call is shared with the queued job. The owner can only stop the
    // server from its own thread, so it never runs the job while this thread
    // gives up; a job still queued after that finds it cancelled.
    auto done = std::make_shared<QSemaphore>(0);
    auto cancelled = std::make_shared<QAtomicInt>(0);
    QMetaObject::invokeMethod(
        this,
        [done, fn, cancelled]() {
            if (!cancelled->loadAcquire())
                fn();
            done->release();
        },
        Qt::QueuedConnection);
    while (!done->tryAcquire(1, kOwnerWaitStepMs)) {
        // The owner waits for this thread as it stops: give up rather than
        // deadlock.
        if (stopping_.loadAcquire()) {
            cancelled->storeRelease(1);
            return done->tryAcquire(1, 0);
        }
    }
    return true;
}

QVector<quint16> ModbusServer::registersOf(const ModbusState& state)
{
    QVector<quint16> r(4, 0);
    r[0] = state.runState() != 3 ? 1 : 0;
    if (state.alarmState() == 2)
        r[1] = state.curDetect() == 0 ? 1 : 2;
    int largest = 0;
    for (int n : state.allCounts())
        largest = std::max(largest, n);
    r[2] = quint16(largest & 0xFFFF);
    r[3] = quint16(state.syncNGCount() & 0xFFFF);
    return r;
}

QByteArray ModbusServer::analysis(const QByteArray& frame, const std::function<QVector<quint16>()>& readRegisters,
                                  const std::function<bool()>& reset)
{
    // Too short, or a protocol identifier other than 0 (not Modbus): no answer.
    if (frame.size() < 8 || be16(frame, 2) != 0)
        return QByteArray();
    const quint8 function = quint8(frame.at(7));
    if (function == 3) {
        // Read holding registers: exactly header, unit, function, start, count.
        if (frame.size() != 12)
            return exceptionReply(frame, function, 3);
        const int start = be16(frame, 8);
        const int count = be16(frame, 10);
        if (count < 1 || count > kMaxReadCount)
            return exceptionReply(frame, function, 3);
        if (start + count > kRegisterSpace)
            return exceptionReply(frame, function, 2);
        const QVector<quint16> regs = readRegisters();
        if (regs.size() < 4)
            return QByteArray(); // stopping
        QByteArray reply = frame.left(8);
        reply[5] = char(2 * count + 3);
        reply.append(char(2 * count));
        for (int r = start; r < start + count; ++r)
            appendBe16(reply, r < 4 ? regs[r] : 0);
        return reply;
    }
    if (function == 16) {
        // Write multiple registers: the byte count must match the count and
        // the values must all be there.
        if (frame.size() < 13)
            return exceptionReply(frame, function, 3);
        const int start = be16(frame, 8);
        const int count = be16(frame, 10);
        const int byteCount = quint8(frame.at(12));
        if (count < 1 || count > kMaxWriteCount || byteCount != 2 * count || frame.size() != 13 + byteCount)
            return exceptionReply(frame, function, 3);
        // Only register 4 takes a write, and only the value 1: a write that
        // changes nothing says so instead of passing for done.
        if (start > kControlRegister || start + count <= kControlRegister)
            return exceptionReply(frame, function, 2);
        if (be16(frame, 13 + 2 * (kControlRegister - start)) != 1)
            return exceptionReply(frame, function, 3);
        if (!reset())
            return exceptionReply(frame, function, 4);
        QByteArray reply = frame.left(12);
        reply[4] = 0;
        reply[5] = 6;
        return reply;
    }
    // Any other function: "illegal function", so no client takes it for done.
    return exceptionReply(frame, function, 1);
}

#include "net/modbusserver.h"

#include <QDebug>
#include <QEventLoop>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <algorithm>
#include <memory>

namespace {
constexpr int kHeaderBytes = 6;      // transaction, protocol, length
constexpr int kMaxLengthField = 254; // unit + PDU of at most 253 bytes
constexpr int kMaxReadCount = 125;
constexpr int kMaxWriteCount = 123;
constexpr int kControlRegister = 4;
constexpr int kOwnerWaitStepMs = 50;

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
    pending_.clear();
    tcpServer_.reset(); // the connection sockets are its children
}

void ModbusServer::acceptPending()
{
    while (tcpServer_ && tcpServer_->hasPendingConnections()) {
        QTcpSocket* socket = tcpServer_->nextPendingConnection();
        if (!socket)
            return;
        qDebug().noquote()
            << QStringLiteral("connect ip: %1, port:%2").arg(socket->peerAddress().toString()).arg(socket->peerPort());
        connect(socket, &QTcpSocket::readyRead, tcpServer_.get(), [this, socket]() { readFrom(socket); });
        // A connection closed by the client is freed at once.
        connect(socket, &QTcpSocket::disconnected, tcpServer_.get(), [this, socket]() {
            pending_.remove(socket);
            socket->deleteLater();
        });
    }
}

void ModbusServer::readFrom(QTcpSocket* socket)
{
    QByteArray& buffer = pending_[socket];
    buffer.append(socket->readAll());
    // One request is the header and as many bytes as its length field says;
    // requests split over several reads or joined in one are taken apart.
    while (buffer.size() >= kHeaderBytes) {
        const int length = be16(buffer, 4);
        if (length < 2 || length > kMaxLengthField) {
            qInfo() << "modbus: request length" << length << "out of range, connection closed";
            pending_.remove(socket);
            socket->abort();
            return;
        }
        if (buffer.size() < kHeaderBytes + length)
            return;
        const QByteArray frame = buffer.left(kHeaderBytes + length);
        buffer.remove(0, kHeaderBytes + length);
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
    if (frame.size() < 8)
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
        if (start > kControlRegister)
            return frame;
        if (kControlRegister < start + count) {
            const int k = kControlRegister - start;
            if (be16(frame, 13 + 2 * k) == 1 && reset()) {
                QByteArray reply = frame.left(12);
                reply[4] = 0;
                reply[5] = 6;
                return reply;
            }
        }
        return frame;
    }
    // Any other function: "illegal function", so no client takes it for done.
    return exceptionReply(frame, function, 1);
}

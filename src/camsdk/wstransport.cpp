/*
 * Carries JSON messages over WebSocket for a server and a client built on one core. initialize()
 * runs the role as a single job in a pool thread: onStart() creates the sockets there, an event
 * loop serves them until readyToClose, and onFinish() removes them in the same thread. Messages to
 * send enter that thread through a signal, and received ones leave by another. The server keeps
 * its client table under a lock because other threads ask for it, while the per-connection byte
 * accounts belong to the job's thread. To stay within its limits it first pauses reading from a
 * client and then closes clients.
 */
#include "camsdk/wstransport.h"

#include "net/nettime.h"
#include "net/peerbounds.h"
#include "net/peerjson.h"
#include "platform/clock.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QMutex>
#include <QSemaphore>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketServer>

#include <algorithm>

namespace {
constexpr int kConnectWaitMs = 200;
constexpr int kPingMs = 900;
// Pings go out every 0.9 s, so one lost pong makes a gap of about 1.8 s, still inside 1.99 s,
// while two in a row make 2.7 s and count as a dead connection.
constexpr int kAliveWindow = 199; // hundredths of a second
constexpr int kFoldModulus = 1000000000;

constexpr int kIdleCheckMs = 1000;
// Guards the process-wide limits. A server copies them in onStart(), so a change reaches a running
// server only when it is started again.
QMutex gLimitsMutex;
WebSkt_Server::Limits gLimits;

QString peerText(const QWebSocket* socket)
{
    return ::peerText(socket->peerAddress(), socket->peerPort());
}

// idleKeys() and quietest() reach the stamp through a function; in the client table the value is
// the stamp itself.
PeerStamp stampOf(const PeerStamp& stamp)
{
    return stamp;
}

// Bits of a link's logged field, so they must stay distinct powers of two.
enum Bound : int
{
    kBoundPendingSend = 1,
    kBoundTotalSend = 2,
};

// A connection's socket whose bytes the WebSocket on it can be kept from:
// while the gate is closed it reports none, so nothing is handled, the
// read-ahead fills and the peer's sends back up into its own buffers.
class GatedTcpSocket : public QTcpSocket
{
public:
    using QTcpSocket::QTcpSocket;

    qint64 bytesAvailable() const override { return open_ ? QTcpSocket::bytesAvailable() : 0; }
    // Read and not yet handled, whatever the gate.
    qint64 unhandledBytes() const { return QTcpSocket::bytesAvailable(); }
    void closeGate() { open_ = false; }
    void openGate()
    {
        // Opened before the signal, because whoever handles it asks bytesAvailable(), which would
        // still report 0.
        open_ = true;
        // What waited is handled now: no new arrival may announce it.
        if (unhandledBytes() > 0)
            emit readyRead();
    }

private:
    bool open_ = true;
};

class GatedTcpServer : public QTcpServer
{
protected:
    // Makes every accepted connection a GatedTcpSocket, which the static casts in afterRead() and
    // updateReading() depend on. As a child of this server the socket can be found by
    // acceptPending() and goes with the listener.
    void incomingConnection(qintptr descriptor) override
    {
        auto* socket = new GatedTcpSocket(this);
        if (!socket->setSocketDescriptor(descriptor)) {
            delete socket;
            return;
        }
        addPendingConnection(socket);
    }
};

// Age of a stamp on a counter that wraps at kFoldModulus. With now 50 and stamp 999999950 the
// remainder is -999999900, and adding the modulus gives 100, that is 1 second.
int foldedAge(int now, int stamp)
{
    const int age = (now - stamp) % kFoldModulus;
    return age < 0 ? age + kFoldModulus : age;
}
} // namespace

// ---------------------------------------------------------------- core

WebSkt_Core::WebSkt_Core(QObject* parent) : QObject(parent), pool(new QThreadPool)
{
    // Queued signals copy their arguments through the meta type system, so the message type has to
    // be known to it before a message crosses threads.
    qRegisterMetaType<CTask_FormData_WebSkt_Json>("CTask_FormData_WebSkt_Json");
    // One thread means one job, which is why isRunning() can judge by the number of active
    // threads.
    pool->setMaxThreadCount(1);
}

WebSkt_Core::~WebSkt_Core()
{
    // The derived part is gone by now. The derived destructors therefore end the job themselves,
    // while their onFinish() can still be called.
    pool.reset();
}

bool WebSkt_Core::reAction(const QHostAddress& a, unsigned short p)
{
    // The old job has ended before address and port change, so no job reads them halfway through.
    deinitialize();
    address = a;
    port = p;
    return initialize();
}

bool WebSkt_Core::isRunning()
{
    return pool && pool->activeThreadCount() > 0;
}

// Returns only after onStart() has finished in the pool thread, with its result; false as well
// when a job is already running.
bool WebSkt_Core::initialize()
{
    if (isRunning())
        return false;
    QSemaphore started(0);
    bool ok = false;
    pool->start([this, &started, &ok]() {
        QEventLoop loop;
        // Connected before the caller is released, so a deinitialize() that follows at once is not
        // missed. Being queued, the quit waits until loop.exec() runs; a direct quit before that
        // would be lost.
        const QMetaObject::Connection quit =
            connect(this, &WebSkt_Core::readyToClose, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        if (!onStart()) {
            // onStart() may have failed halfway, so onFinish() must cope with a partly built
            // state.
            onFinish();
            disconnect(quit);
            ok = false;
            started.release();
            return;
        }
        ok = true;
        started.release(); // nothing of the caller's stack is touched after this
        loop.exec();
        disconnect(quit);
        onFinish();
    });
    started.acquire();
    // Without this wait isRunning() could still be true for a moment and a prompt second attempt
    // would be refused.
    if (!ok)
        pool->waitForDone(); // the failed job is ending: let it end
    return ok;
}

void WebSkt_Core::deinitialize()
{
    if (!isRunning())
        return;
    emit readyToClose();
    // Blocks until onFinish() is done, so it must not be called from the job's own thread, for
    // instance in a directly connected receiver of sig_recv_message: the job would wait for
    // itself.
    pool->waitForDone();
}

void WebSkt_Core::sendTextMessage(CTask_FormData_WebSkt_Json message)
{
    if (message.user_agent.isEmpty())
        message.user_agent =
            QStringLiteral("sc_webskt#") + Clock::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss_zzz"));
    // The receiving object lives in the job's thread, so a call from another thread is queued
    // there. With no job running nothing is connected and the message is dropped.
    emit sig_send_message(message);
}

QString WebSkt_Core::serialize_Setup2_Json(const CTask_FormData_WebSkt_Json& message)
{
    QJsonObject o;
    o.insert(QStringLiteral("url"), message.url);
    o.insert(QStringLiteral("user_agent"), message.user_agent);
    // Written even when empty, as the receiving side accepts a message only if data is an object.
    o.insert(QStringLiteral("data"), message.data);
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

CTask_FormData_WebSkt_Json WebSkt_Core::analyseBuffer_Setup1_Json(const QString& text)
{
    CTask_FormData_WebSkt_Json record;
    QJsonParseError err;
    const QJsonDocument doc = peerJsonDocument(text.toUtf8(), &err);
    if (err.error != QJsonParseError::NoError)
        return record;
    // A document that is an array gives an empty object here and fails the key test below.
    const QJsonObject o = doc.object();
    if (!o.contains(QStringLiteral("url")) || !o.contains(QStringLiteral("user_agent")))
        return CTask_FormData_WebSkt_Json();
    record.url = o.value(QStringLiteral("url")).toString();
    record.user_agent = o.value(QStringLiteral("user_agent")).toString();
    // Without an object under data the record comes back with url and user_agent but not marked
    // valid, and both receivers drop it.
    const QJsonValue data = o.value(QStringLiteral("data"));
    if (data.isObject()) {
        record.data = data.toObject();
        record.isValid = true;
    }
    return record;
}

// ---------------------------------------------------------------- server

WebSkt_Server::WebSkt_Server(QObject* parent) : WebSkt_Core(parent)
{
}

WebSkt_Server::~WebSkt_Server()
{
    deinitialize();
}

WebSkt_Server::Limits WebSkt_Server::limits()
{
    QMutexLocker lock(&gLimitsMutex);
    return gLimits;
}

void WebSkt_Server::setLimits(const Limits& limits)
{
    QMutexLocker lock(&gLimitsMutex);
    gLimits = limits;
}

// Called for a whole text message and for output that moved; parts of an unfinished message do not
// refresh the stamp. A socket already taken out of the table is ignored.
void WebSkt_Server::touch(QWebSocket* socket)
{
    QWriteLocker lock(&clientsLock);
    const auto it = clients.find(socket);
    if (it != clients.end())
        it.value().lastMs = Clock::monotonicMs();
}

// Logs each bound once per connection, however often reading pauses: after bit 1 and then bit 2,
// logged is 3 and both stay silent.
void WebSkt_Server::logBound(QWebSocket* socket, int bit, const char* what)
{
    const auto it = links_.find(socket);
    if (it == links_.end() || (it->logged & bit))
        return;
    it->logged |= bit;
    qWarning().noquote() << "WebSkt_Server: client" << peerText(socket) << what;
}

// Drops a client at once. The entries go first, then the signals are cut so that abort() cannot
// lead into onDisconnected() for the same socket. Deletion is deferred because this can run inside
// one of the socket's own handlers. Callers must not use the socket or an iterator into links_
// afterwards.
void WebSkt_Server::closeClient(QWebSocket* socket, const char* why)
{
    qWarning().noquote() << "WebSkt_Server: client" << peerText(socket) << "closed:" << why;
    {
        QWriteLocker lock(&clientsLock);
        clients.remove(socket);
    }
    // The guarded pointer turns null if the TCP socket is destroyed during abort(), which the test
    // at the end relies on.
    const QPointer<QTcpSocket> tcp = links_.take(socket).tcp;
    publishHeld();
    QObject::disconnect(socket, nullptr, nullptr, nullptr);
    socket->abort();
    socket->deleteLater();
    if (tcp)
        tcp->deleteLater();
}

void WebSkt_Server::checkIdle()
{
    // Keys are gathered first and closed after the read lock is released, since closeClient()
    // takes the same lock for writing.
    QList<void*> idle;
    {
        QReadLocker lock(&clientsLock);
        idle = idleKeys(clients, Clock::monotonicMs(), limits_.idleLimitMs, stampOf);
    }
    for (void* socket : idle)
        closeClient(static_cast<QWebSocket*>(socket), "idle: no message and no output moving");
}

bool WebSkt_Server::onStart()
{
    // One copy serves the whole run, so the handlers read the limits without a lock.
    limits_ = limits();
    idleTimer = std::make_unique<QTimer>();
    connect(idleTimer.get(), &QTimer::timeout, idleTimer.get(), [this]() { checkIdle(); });
    idleTimer->start(Clock::interval(kIdleCheckMs));
    // This server does not listen itself; it performs the handshakes for connections passed to it.
    server.reset(new QWebSocketServer(QStringLiteral("websocket"), QWebSocketServer::NonSecureMode));
    connect(server.data(), &QWebSocketServer::newConnection, server.data(), [this]() { acceptPending(); });
    // The server object is the context, so sending happens in its thread and the connection ends
    // when it is destroyed.
    connect(this, &WebSkt_Core::sig_send_message, server.data(),
            [this](CTask_FormData_WebSkt_Json message) { sendToClients(message); });
    // The connections are accepted here and handed to the WebSocket server
    // for the opening handshake, so that their sockets stay in reach.
    listener_ = std::make_unique<GatedTcpServer>();
    connect(listener_.get(), &QTcpServer::newConnection, listener_.get(), [this]() { acceptTcp(); });
    if (!listener_->listen(address, port)) {
        qInfo() << "websocket listen fail";
        return false;
    }
    // Asked from the listener because a requested port of 0 lets the system choose one.
    serverPort_.storeRelease(listener_->serverPort());
    return true;
}

void WebSkt_Server::acceptTcp()
{
    while (listener_ && listener_->hasPendingConnections()) {
        QTcpSocket* tcp = listener_->nextPendingConnection();
        if (!tcp)
            return;
        // The bound is what makes the gate work: an unlimited buffer would go on taking in the
        // peer's data while the gate is closed.
        tcp->setReadBufferSize(kReadAheadBytes);
        server->handleConnection(tcp); // which deletes it when it disconnects
    }
}

void WebSkt_Server::acceptPending()
{
    while (server && server->hasPendingConnections()) {
        QWebSocket* socket = server->nextPendingConnection();
        if (!socket)
            return;
        qInfo() << "WebSkt_Server has new client connected!";
        // The socket it was upgraded from: the one with its peer.
        QTcpSocket* tcp = nullptr;
        for (QTcpSocket* t : listener_->findChildren<QTcpSocket*>(QString(), Qt::FindDirectChildrenOnly)) {
            if (t->peerPort() == socket->peerPort() && t->peerAddress() == socket->peerAddress() &&
                t->localPort() == socket->localPort()) {
                tcp = t;
                break;
            }
        }
        QWebSocket* oldest = nullptr;
        int count = 0;
        {
            QReadLocker lock(&clientsLock);
            count = clients.size();
            oldest = static_cast<QWebSocket*>(quietest(clients, stampOf));
        }
        // With a maximum of 3 and 3 clients present, the quietest is closed, count becomes 2 and
        // the new one gets in. With a maximum of 0 there is no one to close and the new one is
        // refused below.
        if (count >= limits_.maxConnections && oldest) {
            closeClient(oldest, "connection table full: the client idle the longest makes room");
            --count;
        }
        // Without its TCP socket a connection could not be paused, so it is refused too.
        if (count >= limits_.maxConnections || !tcp) {
            qWarning().noquote() << "WebSkt_Server: client" << peerText(socket) << "refused: no clients allowed";
            socket->abort();
            socket->deleteLater();
            continue;
        }
        socket->setMaxAllowedIncomingMessageSize(quint64(limits_.maxIncomingBytes));
        socket->setMaxAllowedIncomingFrameSize(quint64(limits_.maxIncomingBytes));
        {
            QWriteLocker lock(&clientsLock);
            clients.insert(socket, PeerStamp{Clock::monotonicMs(), ++accepted_});
        }
        Link link;
        link.tcp = tcp;
        links_.insert(socket, link);
        connect(socket, &QWebSocket::textMessageReceived, socket,
                [this, socket](const QString& text) { onText(socket, text); });
        connect(socket, &QWebSocket::textFrameReceived, socket, [this, socket](const QString& frame, bool last) {
            // Text is held as UTF-16, two bytes per unit: a frame of 1000 units counts as 2000
            // bytes.
            onFrame(socket, qint64(frame.size()) * qint64(sizeof(QChar)), last);
        });
        connect(socket, &QWebSocket::binaryFrameReceived, socket,
                [this, socket](const QByteArray& frame, bool last) { onFrame(socket, frame.size(), last); });
        connect(socket, &QWebSocket::bytesWritten, socket, [this, socket]() {
            touch(socket);
            const auto it = links_.constFind(socket);
            // Less output can only lift a pause, so connections that are not paused need no check
            // here.
            if (it != links_.constEnd() && it->paused)
                updateReading(socket);
        });
        connect(socket, &QWebSocket::disconnected, socket, [this, socket]() { onDisconnected(socket); });
        // The socket hands what it read to the WebSocket by a queued call;
        // this one is queued after it, so it sees what that left.
        connect(
            tcp, &QTcpSocket::readyRead, socket, [this, socket]() { afterRead(socket); }, Qt::QueuedConnection);
        // What came with the handshake is handled already.
        afterRead(socket);
    }
}

void WebSkt_Server::onText(QWebSocket* socket, const QString& text)
{
    // Any complete text message counts as a sign of life, even one that is then dropped as
    // invalid.
    touch(socket);
    CTask_FormData_WebSkt_Json record = analyseBuffer_Setup1_Json(text);
    if (!record.isValid)
        return;
    // Lets an answer that carries this socket go back to this client alone.
    record.socket = socket;
    emit sig_recv_message(record);
}

void WebSkt_Server::onFrame(QWebSocket* socket, qint64 bytes, bool last)
{
    const auto it = links_.constFind(socket);
    if (it == links_.constEnd())
        return;
    // The last part hands the message on; the parts before it are kept.
    if (last) {
        links_[socket].parts = 0;
        publishHeld();
        return;
    }
    // Parts add up until the last frame: 1000 and 1000 bytes are held as 1000, then 2000, and the
    // last one sets the account to 0.
    holdIncoming(socket, it->parts + bytes, it->widened);
}

// Books what a connection holds of unfinished input, or closes it when the sum over all clients
// would pass the cap. With a cap of 100, others at 70, parts 20 and widened 20, the sum is 110 and
// this client goes, its old figures never replaced. After false the socket must not be used.
bool WebSkt_Server::holdIncoming(QWebSocket* socket, qint64 parts, qint64 widened)
{
    qint64 others = 0;
    for (auto it = links_.constBegin(); it != links_.constEnd(); ++it) {
        if (it.key() != socket)
            others += it->parts + it->widened;
    }
    if (others + parts + widened > limits_.maxHeldIncomingTotal) {
        closeClient(socket, "unfinished incoming messages of all clients over their cap");
        return false;
    }
    Link& link = links_[socket];
    link.parts = parts;
    link.widened = widened;
    publishHeld();
    return true;
}

void WebSkt_Server::publishHeld()
{
    qint64 held = 0;
    for (const Link& link : qAsConst(links_))
        held += link.parts + link.widened;
    // The sum is taken anew each time instead of adjusted, so it cannot drift from the links; as
    // an atomic it can be read without a lock.
    heldIncoming_.storeRelease(held);
}

// Follows each read: checks the output caps, sets or lifts the pause, then fits the read-ahead to
// the input. Any of the early steps may close the socket, hence the repeated lookup.
void WebSkt_Server::afterRead(QWebSocket* socket)
{
    auto it = links_.constFind(socket);
    if (it == links_.constEnd() || !it->tcp)
        return;
    // Answers to pings and closes are output like any other.
    if (socket->bytesToWrite() > limits_.maxPendingBytes) {
        closeClient(socket, "bytes waiting to go out over their cap");
        return;
    }
    if (!makeRoomToSend(socket, 0))
        return;
    updateReading(socket);
    it = links_.constFind(socket);
    // A paused connection has a full read-ahead on purpose; that says nothing about a long frame.
    if (it == links_.constEnd() || it->paused)
        return;
    // A full read-ahead that stayed unhandled is the start of one long
    // frame: it may come in whole, as far as the messages' cap allows.
    auto* tcp = static_cast<GatedTcpSocket*>(it->tcp.data());
    const qint64 waiting = tcp->unhandledBytes();
    const qint64 readAhead = tcp->readBufferSize();
    if (waiting >= readAhead && readAhead < limits_.maxIncomingBytes) {
        // Doubles up to the message cap: a read-ahead of 100 with a cap of 300 becomes 200, then
        // 300. The new width is booked first and the buffer grows only if the total allows it.
        const qint64 wider = std::min(2 * readAhead, limits_.maxIncomingBytes);
        if (holdIncoming(socket, it->parts, wider))
            tcp->setReadBufferSize(wider);
    } else if (readAhead > kReadAheadBytes && waiting < kReadAheadBytes) {
        tcp->setReadBufferSize(kReadAheadBytes);
        holdIncoming(socket, it->parts, 0);
    }
}

void WebSkt_Server::updateReading(QWebSocket* socket)
{
    const auto it = links_.find(socket);
    if (it == links_.end() || !it->tcp)
        return;
    const qint64 pending = socket->bytesToWrite();
    bool pause = false;
    // Pausing at half the cap leaves room for answers already on their way: with a cap of 100,
    // reading stops at 50 and the client is closed only above 100.
    if (pending >= limits_.maxPendingBytes / 2) {
        logBound(socket, kBoundPendingSend, "reading paused: bytes waiting to go out at half their cap");
        pause = true;
    } else if (pending > 0 && pendingTotal() >= limits_.maxPendingTotal / 2) {
        logBound(socket, kBoundTotalSend, "reading paused: bytes waiting to go out to all clients at half their cap");
        pause = true;
    }
    if (pause == it->paused)
        return;
    // Recorded before the gate moves, since openGate() may emit readyRead and its handlers must
    // find the new state.
    it->paused = pause;
    auto* tcp = static_cast<GatedTcpSocket*>(it->tcp.data());
    if (pause)
        tcp->closeGate();
    else
        tcp->openGate();
}

qint64 WebSkt_Server::pendingTotal() const
{
    qint64 total = 0;
    // Every key must be a live socket, so an entry has to leave links_ before its socket is
    // deleted.
    for (auto it = links_.constBegin(); it != links_.constEnd(); ++it)
        total += it.key()->bytesToWrite();
    return total;
}

void WebSkt_Server::onDisconnected(QWebSocket* socket)
{
    QString peer = socket->peerAddress().toString();
    qInfo() << "WebSkt_Server had one client disconnected:" << peer;
    {
        QWriteLocker lock(&clientsLock);
        clients.remove(socket);
    }
    links_.remove(socket); // its socket goes by itself
    publishHeld();
    // Deferred because the socket is still emitting the signal that led here.
    socket->deleteLater();
}

void WebSkt_Server::sendToClients(const CTask_FormData_WebSkt_Json& message)
{
    const QString text = serialize_Setup2_Json(message);
    // Measured in UTF-8, the form that goes out; a letter with an accent is one unit in the string
    // but two bytes on the wire.
    const qint64 size = text.toUtf8().size();
    QList<QWebSocket*> targets;
    {
        QReadLocker lock(&clientsLock);
        // A known socket gets the message alone; a message without one goes to all clients. The
        // targets are copied so that closing clients in the loop below can change the table.
        if (message.socket && clients.contains(message.socket))
            targets << message.socket;
        else
            for (void* key : clients.keys())
                targets << static_cast<QWebSocket*>(key);
    }
    for (QWebSocket* socket : qAsConst(targets)) {
        if (!links_.contains(socket))
            continue; // closed for a bound meanwhile
        // Tested before sending, so the message itself counts: with a cap of 100, 90 waiting and
        // 20 to add, the client is closed and the message is not queued.
        if (socket->bytesToWrite() + size > limits_.maxPendingBytes) {
            closeClient(socket, "bytes waiting to go out over their cap");
            continue;
        }
        if (!makeRoomToSend(socket, size))
            continue;
        if (socket->sendTextMessage(text) <= 0)
            qWarning() << "QWebSocket send fail!";
        // The new output may have reached half of a cap, so the pause is decided at once.
        updateReading(socket);
    }
}

// Closes the clients with the most waiting output until size fits under the total cap. With a cap
// of 100, A at 60 and B at 30, sending 20 to B makes 110: A is closed and B's 50 fit. Sending to A
// instead closes A itself and returns false. On a tie the receiver is the one to go. Every pass
// removes a client, so the loop ends, and the sums are taken afresh because closing changes
// links_.
bool WebSkt_Server::makeRoomToSend(QWebSocket* socket, qint64 size)
{
    for (;;) {
        qint64 total = 0;
        QWebSocket* largest = nullptr;
        for (auto it = links_.constBegin(); it != links_.constEnd(); ++it) {
            QWebSocket* s = it.key();
            total += s->bytesToWrite();
            if (!largest || s->bytesToWrite() > largest->bytesToWrite())
                largest = s;
        }
        if (total + size <= limits_.maxPendingTotal)
            return true;
        const char* why = "bytes waiting to go out to all clients over their cap";
        if (!largest || largest == socket || largest->bytesToWrite() <= socket->bytesToWrite()) {
            closeClient(socket, why);
            return false;
        }
        closeClient(largest, why);
    }
}

int WebSkt_Server::isCnted()
{
    // The lock makes the count available to threads other than the job's.
    QReadLocker lock(&clientsLock);
    return clients.size();
}

void WebSkt_Server::onFinish()
{
    // Also runs after a failed onStart(), when no client exists yet; resetting an empty pointer is
    // harmless.
    idleTimer.reset();
    // Every client socket goes with the server; their entries go first, so
    // nothing can reach them afterwards.
    QList<void*> gone;
    {
        QWriteLocker lock(&clientsLock);
        gone = clients.keys();
        clients.clear();
    }
    links_.clear();
    publishHeld();
    for (void* key : gone)
        delete static_cast<QWebSocket*>(key);
    listener_.reset(); // with the sockets of the connections
    server.reset();
    // Sockets of clients that left while the loop ran were handed to
    // deleteLater; the loop is over, so they go now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    serverPort_.storeRelease(0);
}

// ---------------------------------------------------------------- client

WebSkt_Client::WebSkt_Client(QObject* parent) : WebSkt_Core(parent)
{
}

WebSkt_Client::~WebSkt_Client()
{
    deinitialize();
}

// Opens the connection and waits for it in a nested event loop, while the caller of initialize()
// is blocked. A refused connection has no handler that ends the wait, so it too lasts until the
// timer fires.
bool WebSkt_Client::onStart()
{
    socket.reset(new QWebSocket(QString(), QWebSocketProtocol::Version13));
    pingTimer.reset(new QTimer);
    QWebSocket* s = socket.data();
    QEventLoop wait;
    QTimer connectTimeout;
    connectTimeout.setSingleShot(true);
    connect(&connectTimeout, &QTimer::timeout, &wait, &QEventLoop::quit);

    connect(pingTimer.get(), &QTimer::timeout, s, [s]() { s->ping(QByteArrayLiteral("WebSkt_Client")); });
    connect(s, &QWebSocket::textMessageReceived, s, [this, s](const QString& text) {
        CTask_FormData_WebSkt_Json record = analyseBuffer_Setup1_Json(text);
        if (!record.isValid)
            return;
        record.socket = s;
        emit sig_recv_message(record);
    });
    connect(s, &QWebSocket::disconnected, s, []() {});
    const QMetaObject::Connection onConnected =
        connect(s, &QWebSocket::connected, s, [this, s, &wait, &connectTimeout]() {
            qInfo() << "WebSkt_Client connected:" << s->peerAddress().toString();
            // Counts the connection itself as the first sign of life, so isCnted() gives 1 before
            // a pong has come.
            aliveStamp.storeRelease(NetTime::nowFolded());
            pingTimer->start(kPingMs);
            if (connectTimeout.isActive()) {
                connectTimeout.stop();
                wait.quit();
            }
        });
    connect(this, &WebSkt_Core::sig_send_message, s, [s](CTask_FormData_WebSkt_Json message) {
        if (s->sendTextMessage(serialize_Setup2_Json(message)) <= 0)
            qWarning() << "WebSkt_Client send fail!";
    });
    connect(s, &QWebSocket::pong, s,
            [this](quint64, const QByteArray&) { aliveStamp.storeRelease(NetTime::nowFolded()); });

    QString host = address.toString();
    // Cuts an IPv4 address in its IPv6-mapped form back to dotted form, which can stand in the URL
    // without brackets.
    host.remove(QStringLiteral("::ffff:"));
    connectTimeout.start(Clock::interval(kConnectWaitMs));
    s->open(QUrl(QStringLiteral("ws://%1:%2").arg(host).arg(port)));
    // Waits only if needed: a quit given before exec() would be lost and the wait would run to the
    // timeout.
    if (s->state() != QAbstractSocket::ConnectedState)
        wait.exec();
    // The handler refers to this frame's loop and timer: it goes with them.
    disconnect(onConnected);
    const bool connected = s->state() == QAbstractSocket::ConnectedState;
    qInfo() << "WebSkt_Client timer_connect_timeout.isActive()" << (connected ? "true" : "false");
    // Set only after success, so isCnted() stays 0 during the attempt. Nothing here reconnects
    // later: a lost connection shows as an ageing stamp until the job is restarted.
    if (connected)
        hasSocket_.storeRelease(1);
    return connected;
}

int WebSkt_Client::isCnted()
{
    if (!hasSocket_.loadAcquire())
        return 0;
    // An age of 199 hundredths still counts as connected and 200 does not.
    return foldedAge(NetTime::nowFolded(), aliveStamp.loadAcquire()) <= kAliveWindow ? 1 : 0;
}

void WebSkt_Client::onFinish()
{
    // Cleared first, so other threads see 0 before the socket is destroyed.
    hasSocket_.storeRelease(0);
    pingTimer.reset();
    socket.reset();
}

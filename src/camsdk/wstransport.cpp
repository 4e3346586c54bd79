#include "camsdk/wstransport.h"

#include "net/nettime.h"
#include "net/peerjson.h"
#include "platform/clock.h"

#include <QCoreApplication>
#include <QDebug>
#include <QEventLoop>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSemaphore>
#include <QTimer>
#include <QUrl>
#include <QWebSocket>
#include <QWebSocketServer>

namespace {
constexpr int kConnectWaitMs = 200;
constexpr int kPingMs = 900;
constexpr int kAliveWindow = 199; // hundredths of a second
constexpr int kFoldModulus = 1000000000;

int foldedAge(int now, int stamp)
{
    const int age = (now - stamp) % kFoldModulus;
    return age < 0 ? age + kFoldModulus : age;
}
} // namespace

// ---------------------------------------------------------------- core

WebSkt_Core::WebSkt_Core(QObject* parent) : QObject(parent), pool(new QThreadPool)
{
    qRegisterMetaType<CTask_FormData_WebSkt_Json>("CTask_FormData_WebSkt_Json");
    pool->setMaxThreadCount(1);
}

WebSkt_Core::~WebSkt_Core()
{
    pool.reset();
}

bool WebSkt_Core::reAction(const QHostAddress& a, unsigned short p)
{
    deinitialize();
    address = a;
    port = p;
    return initialize();
}

bool WebSkt_Core::isRunning()
{
    return pool && pool->activeThreadCount() > 0;
}

bool WebSkt_Core::initialize()
{
    if (isRunning())
        return false;
    QSemaphore started(0);
    bool ok = false;
    pool->start([this, &started, &ok]() {
        QEventLoop loop;
        const QMetaObject::Connection quit =
            connect(this, &WebSkt_Core::readyToClose, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        if (!onStart()) {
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
    if (!ok)
        pool->waitForDone(); // the failed job is ending: let it end
    return ok;
}

void WebSkt_Core::deinitialize()
{
    if (!isRunning())
        return;
    emit readyToClose();
    pool->waitForDone();
}

void WebSkt_Core::sendTextMessage(CTask_FormData_WebSkt_Json message)
{
    if (message.user_agent.isEmpty())
        message.user_agent =
            QStringLiteral("sc_webskt#") + Clock::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss_zzz"));
    emit sig_send_message(message);
}

QString WebSkt_Core::serialize_Setup2_Json(const CTask_FormData_WebSkt_Json& message)
{
    QJsonObject o;
    o.insert(QStringLiteral("url"), message.url);
    o.insert(QStringLiteral("user_agent"), message.user_agent);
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
    const QJsonObject o = doc.object();
    if (!o.contains(QStringLiteral("url")) || !o.contains(QStringLiteral("user_agent")))
        return CTask_FormData_WebSkt_Json();
    record.url = o.value(QStringLiteral("url")).toString();
    record.user_agent = o.value(QStringLiteral("user_agent")).toString();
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

bool WebSkt_Server::onStart()
{
    server.reset(new QWebSocketServer(QStringLiteral("websocket"), QWebSocketServer::NonSecureMode));
    connect(server.data(), &QWebSocketServer::newConnection, server.data(), [this]() { acceptPending(); });
    connect(this, &WebSkt_Core::sig_send_message, server.data(),
            [this](CTask_FormData_WebSkt_Json message) { sendToClients(message); });
    if (!server->listen(address, port)) {
        qInfo() << "websocket listen fail";
        return false;
    }
    serverPort_.storeRelease(server->serverPort());
    return true;
}

void WebSkt_Server::acceptPending()
{
    while (server && server->hasPendingConnections()) {
        QWebSocket* socket = server->nextPendingConnection();
        if (!socket)
            return;
        qInfo() << "WebSkt_Server has new client connected!";
        {
            QWriteLocker lock(&clientsLock);
            clients.insert(socket, NetTime::nowMs());
        }
        connect(socket, &QWebSocket::textMessageReceived, socket,
                [this, socket](const QString& text) { onText(socket, text); });
        connect(socket, &QWebSocket::disconnected, socket, [this, socket]() { onDisconnected(socket); });
    }
}

void WebSkt_Server::onText(QWebSocket* socket, const QString& text)
{
    {
        QWriteLocker lock(&clientsLock);
        clients.insert(socket, NetTime::nowMs());
    }
    CTask_FormData_WebSkt_Json record = analyseBuffer_Setup1_Json(text);
    if (!record.isValid)
        return;
    record.socket = socket;
    emit sig_recv_message(record);
}

void WebSkt_Server::onDisconnected(QWebSocket* socket)
{
    QString peer = socket->peerAddress().toString();
    qInfo() << "WebSkt_Server had one client disconnected:" << peer;
    {
        QWriteLocker lock(&clientsLock);
        clients.remove(socket);
    }
    socket->deleteLater();
}

void WebSkt_Server::sendToClients(const CTask_FormData_WebSkt_Json& message)
{
    const QString text = serialize_Setup2_Json(message);
    QReadLocker lock(&clientsLock);
    QList<void*> targets;
    if (message.socket && clients.contains(message.socket))
        targets << message.socket;
    else
        targets = clients.keys();
    for (void* key : targets) {
        if (static_cast<QWebSocket*>(key)->sendTextMessage(text) <= 0)
            qWarning() << "QWebSocket send fail!";
    }
}

int WebSkt_Server::isCnted()
{
    QReadLocker lock(&clientsLock);
    return clients.size();
}

void WebSkt_Server::onFinish()
{
    // Every client socket goes with the server; their entries go first, so
    // nothing can reach them afterwards.
    QList<void*> gone;
    {
        QWriteLocker lock(&clientsLock);
        gone = clients.keys();
        clients.clear();
    }
    for (void* key : gone)
        delete static_cast<QWebSocket*>(key);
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
    host.remove(QStringLiteral("::ffff:"));
    connectTimeout.start(Clock::interval(kConnectWaitMs));
    s->open(QUrl(QStringLiteral("ws://%1:%2").arg(host).arg(port)));
    if (s->state() != QAbstractSocket::ConnectedState)
        wait.exec();
    // The handler refers to this frame's loop and timer: it goes with them.
    disconnect(onConnected);
    const bool connected = s->state() == QAbstractSocket::ConnectedState;
    qInfo() << "WebSkt_Client timer_connect_timeout.isActive()" << (connected ? "true" : "false");
    if (connected)
        hasSocket_.storeRelease(1);
    return connected;
}

int WebSkt_Client::isCnted()
{
    if (!hasSocket_.loadAcquire())
        return 0;
    return foldedAge(NetTime::nowFolded(), aliveStamp.loadAcquire()) <= kAliveWindow ? 1 : 0;
}

void WebSkt_Client::onFinish()
{
    hasSocket_.storeRelease(0);
    pingTimer.reset();
    socket.reset();
}

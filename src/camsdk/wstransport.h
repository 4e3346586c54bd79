#pragma once
// WebSocket transport for JSON messages: a server that accepts any number of
// clients and a client that connects to one server and watches the
// connection with pings. Each end runs its sockets on a private pool of one
// thread. On the wire a message is one text frame holding the compact JSON
// envelope {"url": string, "user_agent": string, "data": object}.

#include <QAtomicInt>
#include <QHostAddress>
#include <QJsonObject>
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QReadWriteLock>
#include <QSharedPointer>
#include <QString>
#include <QThreadPool>

#include <memory>

class QTimer;
class QWebSocket;
class QWebSocketServer;

struct CTask_FormData_WebSkt_Json
{
    bool isValid = false;
    // Received: the socket it came from. Sent through the server: the client
    // it is for (a socket not in the client table, null included: every
    // client). The client end ignores it.
    QWebSocket* socket = nullptr;
    QString url;
    QString user_agent; // the message's uuid
    QJsonObject data;
};
Q_DECLARE_METATYPE(CTask_FormData_WebSkt_Json)

class WebSkt_Core : public QObject
{
    Q_OBJECT
public:
    explicit WebSkt_Core(QObject* parent = nullptr);
    ~WebSkt_Core() override;

    // Server: the number of connected clients. Client: 1 while the last pong
    // (or the connection) lies less than 2 s back, else 0.
    virtual int isCnted() = 0;
    // Stops a running transport, stores address and port and starts again;
    // whether it started. Not from the transport's thread.
    virtual bool reAction(const QHostAddress& address, unsigned short port);
    // Sends from any thread; an empty user_agent becomes "sc_webskt#" and the
    // local time as "yyyyMMdd_hhmmss_zzz".
    virtual void sendTextMessage(CTask_FormData_WebSkt_Json message);
    virtual bool isRunning();
    virtual bool onStart() = 0;
    virtual void onFinish() = 0;
    // Starts the transport loop and waits for onStart's answer; false at once
    // when it already runs.
    virtual bool initialize();
    // Ends the transport loop and waits for it.
    virtual void deinitialize();

    // The envelope read from a text frame (invalid unless it has "url",
    // "user_agent" and an object "data") and written to one.
    static CTask_FormData_WebSkt_Json analyseBuffer_Setup1_Json(const QString& text);
    static QString serialize_Setup2_Json(const CTask_FormData_WebSkt_Json& message);

signals:
    void readyToClose();
    void sig_send_message(CTask_FormData_WebSkt_Json formdata);
    void sig_recv_message(CTask_FormData_WebSkt_Json formdata);

protected:
    QHostAddress address;
    quint16 port = 0;
    QSharedPointer<QThreadPool> pool;
};

class WebSkt_Server : public WebSkt_Core
{
    Q_OBJECT
public:
    explicit WebSkt_Server(QObject* parent = nullptr);
    ~WebSkt_Server() override;

    int isCnted() override;
    bool onStart() override;
    void onFinish() override;

    // The port listened on (useful after a start on port 0); 0 while stopped.
    quint16 serverPort() const { return static_cast<quint16>(serverPort_.loadAcquire()); }

    // Bounds of every server started afterwards. At most maxConnections
    // clients (one more makes the client idle the longest go); a client whose
    // unsent bytes would pass maxPendingBytes, or that holds the most when
    // all clients' unsent bytes would pass maxPendingTotal, is closed; so is
    // one without a message and without output moving for idleLimitMs; an
    // incoming message may have maxIncomingBytes.
    struct Limits
    {
        int maxConnections = 256;
        qint64 maxPendingBytes = 8LL * 1024 * 1024;
        qint64 maxPendingTotal = 32LL * 1024 * 1024;
        qint64 idleLimitMs = 30000;
        qint64 maxIncomingBytes = 8LL * 1024 * 1024;
    };
    static Limits limits();
    static void setLimits(const Limits& limits);

private:
    void acceptPending();
    void onText(QWebSocket* socket, const QString& text);
    void onDisconnected(QWebSocket* socket);
    void sendToClients(const CTask_FormData_WebSkt_Json& message);
    // Closes the client for a bound (logged with its address).
    void closeClient(QWebSocket* socket, const char* why);
    void touch(QWebSocket* socket);
    // Closes the clients holding the most until size more bytes fit under
    // the total; false (and socket closed) when socket holds the most.
    bool makeRoomToSend(QWebSocket* socket, qint64 size);
    void checkIdle();

    QSharedPointer<QWebSocketServer> server;
    std::unique_ptr<QTimer> idleTimer; // server thread only
    Limits limits_;                    // server thread only
    QReadWriteLock clientsLock;        // guards clients; never held while emitting
    QMap<void*, qint64> clients;       // Clock::nowMs() of each client's last sign of life
    QAtomicInt serverPort_{0};
};

class WebSkt_Client : public WebSkt_Core
{
    Q_OBJECT
public:
    explicit WebSkt_Client(QObject* parent = nullptr);
    ~WebSkt_Client() override;

    int isCnted() override;
    bool onStart() override;
    void onFinish() override;

private:
    QSharedPointer<QWebSocket> socket;
    std::unique_ptr<QTimer> pingTimer;
    QAtomicInt aliveStamp{0}; // folded hundredths of a second
    QAtomicInt hasSocket_{0};
};

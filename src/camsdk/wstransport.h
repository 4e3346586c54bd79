#pragma once
// WebSocket transport for JSON messages: a server that accepts any number of
// clients and a client that connects to one server and watches the
// connection with pings. Each end runs its sockets on a private pool of one
// thread. On the wire a message is one text frame holding the compact JSON
// envelope {"url": string, "user_agent": string, "data": object}.

#include <QAtomicInt>
#include <QHash>
#include <QHostAddress>
#include <QJsonObject>
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QReadWriteLock>
#include <QSharedPointer>
#include <QString>
#include <QThreadPool>

#include "net/peerbounds.h"

#include <memory>

class QTcpServer;
class QTcpSocket;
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
    // clients (one more makes the client idle the longest go). Unsent bytes,
    // the answers to pings and closes among them: a client is no longer read
    // while it has half of maxPendingBytes waiting, or any while all clients
    // together have half of maxPendingTotal; a client whose unsent bytes
    // pass maxPendingBytes, or that holds the most when all clients' pass
    // maxPendingTotal, is closed. A client without a message and without
    // output moving for idleLimitMs is closed. An incoming message may have
    // maxIncomingBytes; the unfinished incoming messages of all clients may
    // hold maxHeldIncomingTotal, and the client whose message would take
    // them beyond is closed.
    struct Limits
    {
        int maxConnections = 256;
        qint64 maxPendingBytes = 8LL * 1024 * 1024;
        qint64 maxPendingTotal = 32LL * 1024 * 1024;
        qint64 idleLimitMs = 30000;
        qint64 maxIncomingBytes = 8LL * 1024 * 1024;
        // The largest message split in parts (8 MiB of text, kept as 16 MiB)
        // still fits when it is alone.
        qint64 maxHeldIncomingTotal = 16LL * 1024 * 1024;
    };
    static Limits limits();
    static void setLimits(const Limits& limits);

    // What a client's socket reads ahead of the frames handled; more only
    // while one frame longer than this comes in (counted as held).
    static constexpr qint64 kReadAheadBytes = 64 * 1024;

    // What the unfinished incoming messages of all clients hold now: the
    // parts of split messages as kept (text: two bytes a character) and the
    // read-ahead widened for long frames.
    qint64 heldIncomingBytes() const { return heldIncoming_.loadAcquire(); }

private:
    // One client's socket and what it holds, on the server thread.
    struct Link
    {
        QPointer<QTcpSocket> tcp;
        qint64 parts = 0;   // parts of a split message taken so far
        qint64 widened = 0; // read-ahead beyond kReadAheadBytes for a long frame (0: none)
        bool paused = false;
        int logged = 0; // bounds already logged
    };

    void acceptTcp();
    void acceptPending();
    void onText(QWebSocket* socket, const QString& text);
    void onFrame(QWebSocket* socket, qint64 bytes, bool last);
    // After the socket's frames were handled: the output caps (control
    // replies count), pausing, and the read-ahead for a long frame.
    void afterRead(QWebSocket* socket);
    void updateReading(QWebSocket* socket);
    void onDisconnected(QWebSocket* socket);
    void sendToClients(const CTask_FormData_WebSkt_Json& message);
    // Closes the client for a bound (logged with its address).
    void closeClient(QWebSocket* socket, const char* why);
    void logBound(QWebSocket* socket, int bit, const char* what);
    void touch(QWebSocket* socket);
    // Closes the clients holding the most until size more bytes fit under
    // the total; false (and socket closed) when socket holds the most.
    bool makeRoomToSend(QWebSocket* socket, qint64 size);
    qint64 pendingTotal() const;
    // Whether held more bytes of this client's messages fit under the total
    // (its own held ones replaced); closes it when they do not.
    bool holdIncoming(QWebSocket* socket, qint64 parts, qint64 widened);
    void publishHeld();
    void checkIdle();

    QSharedPointer<QWebSocketServer> server; // upgrades the connections, never listens
    std::unique_ptr<QTcpServer> listener_;   // server thread only
    std::unique_ptr<QTimer> idleTimer;       // server thread only
    QHash<QWebSocket*, Link> links_;         // server thread only
    Limits limits_;                          // server thread only
    QReadWriteLock clientsLock;              // guards clients; never held while emitting
    // Each client's last sign of life (on the monotonic clock) and place in the accept order.
    QMap<void*, PeerStamp> clients;
    quint64 accepted_ = 0; // clients accepted so far; server thread only
    QAtomicInt serverPort_{0};
    QAtomicInteger<qint64> heldIncoming_{0};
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

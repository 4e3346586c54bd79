#pragma once
// TCP reactors of the messaging core. A reactor runs its sockets on a thread
// of its own (an event loop on a one-thread pool), keeps a table of its
// connections' sessions and a table of open tasks, sends records
// (post_async, post_sync) and hands every received record to its owner
// through sigRequest and sigResponse. The task sweep and the session purge
// run on the thread that built the reactor.

#include "net/session.h"
#include "net/taskformdata.h"

#include <QAtomicInteger>
#include <QHostAddress>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThreadPool>
#include <QTimer>

class CQTcpServer : public QTcpServer
{
    Q_OBJECT
public:
    using QTcpServer::QTcpServer;
};

class CQTcpSocket : public QTcpSocket
{
    Q_OBJECT
public:
    using QTcpSocket::QTcpSocket;
};

namespace ZORBC {

class TcpReactor : public QObject
{
    Q_OBJECT
public:
    TcpReactor();
    ~TcpReactor() override;

    virtual bool isRunning() const = 0;
    virtual bool reAction(const QHostAddress& address, unsigned short port);
    virtual void blockAllRecvSIG();
    virtual bool post_sync(CTask_FormData& request, CTask_FormData& reply, int timeout);
    virtual bool post_async(const CTask_FormData& record);
    virtual QList<int> getAliveSession();
    virtual bool onStart() = 0;
    virtual void onFinish() = 0;
    virtual bool initialize();
    virtual void deinitialize();
    virtual void InitSession(Session* session);
    virtual void addSendQueue(const CTask_FormData& record);
    virtual void updateSoftCnted();

    // Sessions in the table that are still alive.
    int sessionCount() const;
    // The connection of that index is still in the table: its peer has not
    // gone and no bound closed it. Any thread.
    bool isSessionOpen(int index) const;

    // Bytes waiting to go out on all connections of one reactor together;
    // connections that have some pause reading at half the cap, and a
    // message that would take the total beyond it closes the connection
    // holding the most.
    static qint64 maxPendingSendTotal();
    static void setMaxPendingSendTotal(qint64 bytes);
    // The total now; on the reactor thread.
    qint64 pendingSendTotal() const;
    // Makes room for size more bytes on session's connection by closing the
    // connections that hold the most; false when session itself holds the
    // most (it must go). On the reactor thread.
    bool makeRoomToSend(Session* session, qint64 size);

    // What incoming messages of this reactor's connections may hold, within
    // Session's caps for the whole process (0: those alone). A head that
    // announces a body over maxBodyBytes closes the connection (a request
    // is answered 413 first); the incomplete messages of all its
    // connections together hold at most maxHeldBytes, and the connection
    // whose read goes beyond is closed. Set before the start.
    struct IncomingCaps
    {
        qint64 maxBodyBytes = 0;
        qint64 maxHeldBytes = 0;
    };
    void setIncomingCaps(const IncomingCaps& caps) { incomingCaps_ = caps; }
    qint64 maxBodyBytes() const;
    // Adds delta to what this reactor's connections hold of incomplete
    // messages; false when that grew it beyond its cap. Any thread.
    bool addHeldIncoming(qint64 delta);
    qint64 heldIncomingBytes() const { return heldIncoming_.loadAcquire(); }

    // The owner answers every request of its connections (the HTTP API):
    // the answers then leave each connection in the order of its requests,
    // an answer that comes ahead of its turn (the reactor thread's 404 and
    // 503, an answer made later off the owner's thread) waiting for those
    // before it. A client that sends its next request before the answers
    // reads each answer as the one to its own request. Set before the start.
    void setAnswersInOrder(bool on) { answersInOrder_ = on; }
    bool answersInOrder() const { return answersInOrder_; }

    // A request of the connection waits for the owner's thread (on the
    // reactor thread, as it is handed on; from another thread the hold is
    // queued to the connection, behind what that thread queued before);
    // releaseRequest from any thread once it is done. A connection reads no
    // more while Session::maxHeldRequests() of its requests wait.
    void holdRequest(int sessionIndex);
    void releaseRequest(int sessionIndex);

    void append_ClientSession(void* session);
    void remove_ClientSession(int index);
    // Called by a session as it is destroyed: its table entry goes at once,
    // so no sender can pick it up half destroyed.
    void forgetSession(int index, Session* session);

    void append_TcpTask(const CTask_FormData& record);
    void append_TcpTask(const QString& uuid);
    void update_TcpTsk_ByUuid(QString uuid, QString key, QList<QVariant> values);
    CVariant<TcpTsk_Info> getTcpTask(QString uuid);
    CVariant<TcpTsk_Info> remove_TaskFromList(QString uuid);
    bool isAliveTcpTask(QString uuid);

    // Drops task entries created more than 60 s ago on the monotonic clock
    // (the sweep timer's work).
    void sweepTcpTasks();

    // Clock::monotonicMs() of the last message from the peer (0: none yet).
    qint64 lastContactMs() const { return lastContactMs_.loadAcquire(); }
    QHostAddress address() const { return address_; }
    quint16 port() const { return port_; }
    // Port actually listened on (server; useful after a start on port 0).
    virtual quint16 boundPort() const { return 0; }

    static QAtomicInt _increase_index_session;

signals:
    void sigRequest(CTask_FormData obj);
    void sigResponse(CTask_FormData obj, bool stashed);
    void readyToClose();

protected:
    // Ends the reactor thread whether or not isRunning() still says so, so a
    // stale alive stamp can never leave a thread behind.
    void stopThread();
    // Every second on the reactor thread: closes connections idle for
    // idleLimit() ms (0: never) or with a file send past its time, and lets
    // paused ones resume.
    void checkSessions();
    virtual qint64 idleLimit() const { return 0; }
    // The live sessions; on the reactor thread, without the table lock held.
    QList<QPointer<Session>> liveSessions() const;
    bool poolActive() const;

    QSharedPointer<QThreadPool> socketThreadPool_;
    mutable QMutex sessionMutex_;
    QMap<int, QPointer<Session>> sessions_;
    QMutex taskMutex_;
    QMap<QString, TcpTsk_Info> tasks_;
    QTimer taskSweepTimer_;
    QTimer sessionPurgeTimer_;
    QHostAddress address_;
    quint16 port_ = 0;
    QAtomicInteger<qint64> lastContactMs_{0};
    QAtomicInt aliveStamp_{0};
    QAtomicPointer<QThread> reactorThread_{nullptr}; // set while the reactor thread runs
    IncomingCaps incomingCaps_;
    bool answersInOrder_ = false;
    QAtomicInteger<qint64> heldIncoming_{0};
};

class TcpServReactor : public TcpReactor
{
    Q_OBJECT
public:
    TcpServReactor();
    ~TcpServReactor() override;

    bool isRunning() const override;
    bool onStart() override;
    void onFinish() override;
    quint16 boundPort() const override;

    // Connections one server keeps open at most; one more makes the
    // connection idle the longest go, or is closed as soon as it is accepted
    // when every connection has a request waiting (both logged).
    static int maxConnections();
    static void setMaxConnections(int count);
    // A connection without a complete message and without output moving for
    // this long is closed.
    static qint64 idleLimitMs();
    static void setIdleLimitMs(qint64 ms);

protected:
    qint64 idleLimit() const override { return idleLimitMs(); }

private:
    void acceptPending();

    QSharedPointer<CQTcpServer> server_;
    QAtomicInt boundPort_{0};
};

class TcpCliReactor : public TcpReactor
{
    Q_OBJECT
public:
    TcpCliReactor();
    ~TcpCliReactor() override;

    bool isRunning() const override;
    QList<int> getAliveSession() override;
    bool onStart() override;
    void onFinish() override;
    bool hasSession();
};

} // namespace ZORBC

#pragma once
// The datagram layer under the camera discovery protocol.
//
// UDP_Core knows the machine's IPv4 interfaces (all but "lo"), listens on
// any number of UDP sockets in one loop on a thread of its own, and
// sends single datagrams. Every send goes out of a fresh socket bound to the
// source address the caller names and a random port; answers are never read
// on it, they arrive on the sockets that addListen opened. Each received
// datagram is handed to AnalysisRecvMessage as a 2048-byte array (the
// datagram, cut at 2048 bytes, followed by zeros), so parsers take lengths
// from the packets' own headers and bound every copy by their record size.
//
// Threads: AnalysisRecvMessage runs on the thread that owns the core, so that
// thread must run an event loop, and a synchronous send_core called on that
// thread always ends by its timeout. The listen loop puts each datagram into
// a queue the owning thread empties (at most kDeliverBatch a pass of its
// event loop, so its timers keep their times); a datagram that finds the
// queue full (kMaxQueuedDatagrams) is dropped and counted. Destroying the
// core stops the loop, then closes its sockets.
//
// Building a core reads every interface with GetIfAddr, which installs a
// default route (through the command runner) when the machine has none.

#include <QByteArray>
#include <QMap>
#include <QMetaType>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <deque>
#include <memory>
#include <netinet/in.h>
#include <string>

#include "camsdk/netutil.h"

Q_DECLARE_METATYPE(sockaddr_in)
Q_DECLARE_METATYPE(std::string)

// The conditions of one send.
struct Udpsend_Cond
{
    std::string ip = "255.255.255.255"; // destination address
    int port = 10411;                   // destination port
    std::string srcip = "0.0.0.0";      // source address the sending socket binds to
    int timeout = 100;                  // ms to wait for a reply (clamped to 1000); 0 sends without waiting
    int interval = 0;                   // resend period in ms while waiting; 0 sends once
};

// Status codes of addListen and send_core (single bits).
enum WEXO_INTER_ERROR
{
    WEXO_OK = 0,
    WEXO_ERR_BROADCAST = 2, // addListen: SO_BROADCAST could not be set
    WEXO_ERR_BIND = 4,      // addListen: bind failed (also for an address and port already bound)
    WEXO_ERR_NONBLOCK = 8,  // addListen: the socket could not be made non-blocking
    WEXO_ERR_TIMEOUT = 16,  // send_core: no reply within the timeout
    WEXO_ERR_ARGUMENT = 32  // send_core: negative timeout or interval, nothing sent
};

// One sending socket for one send: bound to the conditions' source address
// and a random port (up to 1000 attempts); closed by the destructor.
class WEXO_BroadcastSocket
{
public:
    explicit WEXO_BroadcastSocket(const Udpsend_Cond& cond);
    ~WEXO_BroadcastSocket();
    WEXO_BroadcastSocket(const WEXO_BroadcastSocket&) = delete;
    WEXO_BroadcastSocket& operator=(const WEXO_BroadcastSocket&) = delete;

    // One sendto of all bytes; the bytes sent, or -1 (no socket, or the send failed).
    int send(const std::string& data);
    int send(const void* data, int length);

    int descriptor() const { return sock; }
    const Udpsend_Cond& conditions() const { return cond; }

private:
    Udpsend_Cond cond;
    int sock = 0;
    sockaddr_in dstAddr;
};

class UDP_Core : public QObject
{
    Q_OBJECT
public:
    explicit UDP_Core(QObject* parent = nullptr);
    ~UDP_Core() override;

    // Opens one socket bound to ip:port (SO_BROADCAST, non-blocking, no
    // address reuse) and makes sure the listen loop runs. An ip text that is
    // not an address stands for 255.255.255.255.
    WEXO_INTER_ERROR addListen(std::string ip, int port);
    // Ends the listen loop and waits for it (at most one 200 ms pass); the
    // sockets stay open, a later addListen starts the loop again.
    void stopListen();
    // Sends msg as one datagram. timeout 0: returns 0 at once. Otherwise
    // waits on a pool thread until sig_sync_send_core (any emission, no
    // matching) or the timeout: 0 with reply set, or 16. 32 for a negative
    // timeout or interval.
    int send_core(Udpsend_Cond cond, std::string msg, std::string& reply);

    // The first interface (by MAC text) whose address is exactly ip; all
    // fields empty when none is.
    DeviceNetInfo_Detail foundNetBaseByIP(const QString& ip) const;
    // The address of the last interface (by MAC text) whose subnet, under
    // its own mask, holds ip; empty when none does.
    QString getSameUseNet(QString ip) const;

    // Handles one received datagram (always 2048 bytes) from saclient; the
    // result text goes into the receive log line. This one emits the bytes up
    // to the first zero, as Latin-1 text, in sig_sync_send_core.
    Q_INVOKABLE virtual QString AnalysisRecvMessage(sockaddr_in saclient, const QByteArray& recvbuf);
    // Logs one send or receive line (control characters escaped).
    virtual void PrintRecvMsg(QString result, QString line);

    // The interface table, keyed by MAC text.
    QMap<QString, DeviceNetInfo_Detail> interfaces() const { return netInfoMap; }
    // The identity text made at construction (32 characters).
    QString identity() const { return coreUuid; }

    // The size of every delivered datagram.
    static constexpr int kRecvSize = 2048;
    // Datagrams waiting for the owning thread: at most this many (each kept
    // with the bytes received, at most kRecvSize); the rest are dropped.
    static constexpr int kMaxQueuedDatagrams = 256;
    // Datagrams handled per pass of the owning thread's event loop.
    static constexpr int kDeliverBatch = 32;

    void setMaxQueuedDatagrams(int count);
    // Datagrams waiting for the owning thread now.
    int queuedDatagrams() const;
    // Datagrams dropped because the queue was full, since construction.
    quint64 droppedDatagrams() const;

signals:
    void sig_sync_send_core(const QString& recv);

public slots:
    // The listen loop; addListen runs it on the core's listen thread (not on
    // Qt's global pool, whose end the application waits for).
    void Slot_StartListen();

protected:
    // Builds the interface table afresh from the operating system.
    void loadInterfaces();

    QMap<QString, DeviceNetInfo_Detail> netInfoMap;
    QString coreUuid;
    // When true the listen loop calls AnalysisRecvMessage on its own thread.
    std::atomic<bool> isDirectRecv{false};

private:
    struct Received
    {
        sockaddr_in sender;
        QByteArray bytes; // as received, without the zeros up to kRecvSize
    };

    // The log line of a send; empty when this second's send lines are used
    // up (it is counted).
    QString sendLine(const WEXO_BroadcastSocket& socket, const std::string& msg) const;
    // Listen loop: queues one datagram for the owning thread, or drops it.
    void enqueue(const sockaddr_in& sender, QByteArray bytes);
    // Owning thread: hands up to kDeliverBatch queued datagrams to
    // AnalysisRecvMessage, then asks for the next pass while any are left.
    void deliverQueued();

    std::unique_ptr<QThread> listenThread;
    std::atomic<bool> isListen{false};
    QList<int> listenSocks; // guarded by sockMutex
    mutable QMutex sockMutex;

    mutable QMutex queueMutex;
    std::deque<Received> queue;          // guarded by queueMutex
    int maxQueued = kMaxQueuedDatagrams; // guarded by queueMutex
    bool deliveryPosted = false;         // guarded by queueMutex: a deliverQueued is on its way
    bool dropping = false;               // guarded by queueMutex: dropped since the queue last ran empty
    std::atomic<quint64> dropped{0};
};

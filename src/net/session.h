#pragma once
// One TCP connection of a reactor: cuts the incoming stream into messages
// (head up to the empty line, body by Content-Length), decodes them and
// hands them on as requests or responses; writes outgoing messages one
// after the other. The object is a QThread whose own thread is never
// started: it lives on its reactor's thread, where all of this runs.

#include "net/execobj.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QSharedPointer>
#include <QTcpSocket>
#include <QThread>

class Session : public QThread
{
    Q_OBJECT
public:
    Session(void* reactor, QTcpSocket* socket, int index);
    ~Session() override;

    bool isWorking() const;
    int index() const { return sessionIndex_; }
    QTcpSocket* socket() const { return socket_.data(); }

    // One reassembly pass: completes every whole message in the buffer.
    void analyseBuffer_Setup1();
    // Takes the next head (up to the empty line) off the front of buffer:
    // Head puts it in head from its first line holding "HTTP/1.1" on;
    // Skipped means a head without such a line was dropped; NeedMore that no
    // empty line came yet; TooLong that the head goes beyond kMaxHeadBytes
    // (buffer left as it was).
    enum class HeadCut
    {
        NeedMore,
        TooLong,
        Skipped,
        Head
    };
    static HeadCut cutHead(QByteArray& buffer, QByteArray* head);
    void analyseBuffer_Setup2_5();

    // Caps on what a peer can make the program hold; the connection that
    // goes beyond one is closed (and logged). Heads and bodies are capped per
    // message.
    static constexpr int kMaxHeadBytes = 64 * 1024;
    static qint64 maxBodyBytes();
    static void setMaxBodyBytes(qint64 bytes);
    // Bytes waiting to go out on one connection: what the socket holds
    // unsent plus the messages queued behind a running send. Reading the
    // connection pauses at half the cap, so that the answers to requests
    // already taken still fit; a message that would take it beyond the cap
    // closes the connection.
    static qint64 maxPendingSendBytes();
    static void setMaxPendingSendBytes(qint64 bytes);
    // Requests of one connection handed on and not yet done (waiting for or
    // running on the owner's thread, see holdRequest); reading pauses while
    // this many are out.
    static int maxHeldRequests();
    static void setMaxHeldRequests(int count);
    // Bytes held for incomplete incoming messages (a partial head or body),
    // all connections of the process together. Checked after each read: the
    // connection whose read takes the total beyond the cap is closed.
    static qint64 maxHeldIncomingBytes();
    static void setMaxHeldIncomingBytes(qint64 bytes);
    static qint64 heldIncomingBytes();

    // This connection's bytes waiting to go out; on the session's thread.
    qint64 pendingSendBytes() const;

    // Clock::nowMs() of the connection's last sign of life: its start, its
    // last complete message, the last bytes the peer took. On the session's
    // thread.
    qint64 lastActivityMs() const { return lastActivityMs_; }
    // Requests handed on and not yet done. On the session's thread.
    int heldRequests() const { return heldRequests_; }
    bool readingPaused() const { return readingPaused_; }
    QString peerText() const;

    // A request of this connection waits for its owner; releaseRequest when
    // it is done. On the session's thread.
    void holdRequest();
    void releaseRequest();
    // Pauses or resumes reading by the bounds (pending output, held
    // requests, the reactor's total); on the session's thread.
    void updateReading();
    // Closes the connection for a bound of its reactor (idle, table full,
    // total output); logged once.
    void closeForBound(const char* why);

public slots:
    // Queues the message for this connection; from another thread the call
    // is passed to the session's thread (result 0), on it the queue is
    // written at once (result 1).
    int SlotSendAction(SCI_ExecObj_Send send);

signals:
    void sigRequest(CTask_FormData obj);
    void sigResponse(CTask_FormData obj);

protected:
    bool event(QEvent* e) override;
    void run() override {}

private:
    void onReadyRead();
    void drainSendQueue();
    void closeConnection(const char* why);
    void onBytesWritten();
    // Logs the bound once per connection; bit is one of the Bound values.
    void logBound(int bit, const char* what);
    // Brings this session's share of the held-incoming total up to date;
    // false when the total is now beyond its cap and this session grew it.
    bool accountHeldIncoming();
    void taskUpdate(const QString& key, const QList<QVariant>& values = QList<QVariant>());

    int sessionIndex_ = 0;
    QSharedPointer<QTcpSocket> socket_;
    QHostAddress peerAddress_;
    quint16 peerPort_ = 0;
    QByteArray recvBuffer_;
    QSharedPointer<SCI_ExecObj_Recv> curRecv_;
    bool inBody_ = false;
    void* reactor_ = nullptr;

    // One message at a time: a file streams in a local event loop, during
    // which further sends wait here instead of interleaving.
    QList<QPair<SCI_ExecObj_Send, qint64>> sendQueue_; // with the size each counts for
    qint64 queuedBytes_ = 0;
    qint64 heldIncoming_ = 0; // this session's share of heldIncomingBytes()
    bool sending_ = false;
    bool deleteAfterSend_ = false;
    bool closed_ = false;
    bool readingPaused_ = false;
    int heldRequests_ = 0;
    qint64 lastActivityMs_ = 0;
    int loggedBounds_ = 0;
};

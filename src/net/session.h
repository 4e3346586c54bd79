#pragma once
// One TCP connection of a reactor: cuts the incoming stream into messages
// (head up to the empty line, body by Content-Length), decodes them and
// hands them on as requests or responses; writes outgoing messages one
// after the other, a file body step by step as the socket drains. The
// object is a QThread whose own thread is never started: it lives on its
// reactor's thread, where all of this runs, and nothing of it waits in an
// event loop of its own.

#include "net/execobj.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QSharedPointer>
#include <QTcpSocket>
#include <QThread>

#include <memory>

class Session : public QThread
{
    Q_OBJECT
public:
    Session(void* reactor, QTcpSocket* socket, int index);
    ~Session() override;

    bool isWorking() const;
    int index() const { return sessionIndex_; }
    QTcpSocket* socket() const { return socket_.data(); }

    // One reassembly pass: completes every whole message in the buffer,
    // until reading pauses.
    void analyseBuffer_Setup1();
    // Takes the next head (up to the empty line) from buffer at *pos and
    // moves *pos past it: Head puts it in head from its first line holding
    // "HTTP/1.1" on; Skipped means a head without such a line was dropped;
    // NeedMore that no empty line came yet; TooLong that the head goes
    // beyond kMaxHeadBytes (*pos left as it was for both).
    enum class HeadCut
    {
        NeedMore,
        TooLong,
        Skipped,
        Head
    };
    static HeadCut cutHead(const QByteArray& buffer, int* pos, QByteArray* head);
    void analyseBuffer_Setup2_5();

    // Caps on what a peer can make the program hold; the connection that
    // goes beyond one is closed (and logged). Heads and bodies are capped per
    // message.
    static constexpr int kMaxHeadBytes = 64 * 1024;
    // What a connection reads ahead of what it has handled: its socket takes
    // at most this much from the system, and the session takes at most this
    // much from its socket at a time, only when no whole message is left in
    // its buffer and never while reading is paused. For connections made
    // after the call.
    static qint64 readBufferBytes();
    static void setReadBufferBytes(qint64 bytes);
    // A reactor may set lower caps for its own connections
    // (TcpReactor::setIncomingCaps).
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

    // Clock::monotonicMs() of the connection's last sign of life: its start,
    // its last complete message, the last bytes the peer took. On the
    // session's thread.
    qint64 lastActivityMs() const { return lastActivityMs_; }
    // Requests handed on and not yet done. On the session's thread.
    int heldRequests() const { return heldRequests_; }
    bool readingPaused() const { return readingPaused_; }
    // A body written beside for its message is going out (its own stall
    // bound holds it, not the idle limit). On the session's thread.
    bool streamsOwnedFile() const;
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
    // A file body may stream for kFileSendMs at most: past that the
    // connection is closed, since the rest of the announced body will not
    // come. A body written beside for its message (CTask_FormData::ownedFile,
    // such as a long record answer) goes on while the peer takes it: only
    // kFileStallMs without a byte taken closes, and the reactor's idle limit
    // leaves it to that bound (streamsOwnedFile). A byte counts as taken when
    // the socket reports bytes out, or when what waits in the socket and the
    // system's send queue shrank since the last check (a slow reader frees
    // too little for the socket to report). The peer's system frees its
    // receive buffer, and so lets ours send on, only a whole received chunk
    // at a time (up to 64 KiB), about a minute of a reader taking 1 KiB a
    // second: kFileStallMs is longer than that. After a refused body (413)
    // what the peer still sends is read and dropped for kDrainMs and
    // kMaxDrainBytes at most, then the connection is cut. Durations on the
    // monotonic clock (Clock::monotonicMs), which a set system clock does not
    // move. Called by the reactor every second.
    static constexpr qint64 kFileSendMs = 30000;
    static constexpr qint64 kFileStallMs = 120000;
    static constexpr qint64 kDrainMs = 5000;
    static constexpr qint64 kMaxDrainBytes = 1024 * 1024;
    void checkTimeBounds();

public slots:
    // Queues the message for this connection; from another thread the call
    // is passed to the session's thread (result 0), on it the queue is
    // written at once (result 1).
    int SlotSendAction(SCI_ExecObj_Send send);

signals:
    void sigRequest(CTask_FormData obj);
    void sigResponse(CTask_FormData obj);

protected:
    void run() override {}

private:
    void onReadyRead();
    // Takes the next bytes from the socket into the buffer; false when it
    // has none.
    bool readStep();
    // Moves what the current message still needs of its body out of the
    // buffer.
    void takeBody();
    void drainSendQueue();
    // With TcpReactor::answersInOrder: false when send answers a request
    // of this connection that has an earlier one still unanswered (it must
    // wait); an answer in its turn takes it.
    bool takeTurn(const SCI_ExecObj_Send& send);
    // Early answers whose turn has come join the send queue, in turn.
    void queueAnswersInTurn();
    void closeConnection(const char* why);
    // Logs why and lets go of what the connection holds and queues; the
    // socket is left as it is.
    void releaseAll(const char* why);
    // A head announced a body over cap: a request is answered 413 and the
    // connection closed once that is out, anything else closed at once.
    void refuseBody(qint64 cap);
    void shutdownWhenSent();
    void onBytesWritten();
    // What waits to go out in the socket and the system's send queue.
    qint64 unsentBytes() const;
    // Cuts a refused connection whose drain went beyond its bounds.
    bool drainOver();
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
    int recvPos_ = 0; // bytes of recvBuffer_ before it are handled
    QSharedPointer<SCI_ExecObj_Recv> curRecv_;
    bool inBody_ = false;
    void* reactor_ = nullptr;

    // One message at a time: while a file streams, further sends wait here
    // instead of interleaving.
    std::unique_ptr<SCI_ExecObj_Send> streaming_;
    // Clock::monotonicMs() of the file send's start and of the last sign
    // that the peer took bytes of it, and what waited unsent then.
    qint64 streamingSinceMs_ = 0;
    qint64 streamMovedMs_ = 0;
    qint64 streamUnsent_ = 0;
    QList<QPair<SCI_ExecObj_Send, qint64>> sendQueue_; // with the size each counts for
    qint64 queuedBytes_ = 0;
    // With TcpReactor::answersInOrder: the uuids of the requests handed on
    // and not answered yet, in their order, and the answers that came ahead
    // of their turn (counted in full in queuedBytes_).
    QList<QString> unanswered_;
    QList<QPair<SCI_ExecObj_Send, qint64>> early_;
    qint64 heldIncoming_ = 0; // this session's share of heldIncomingBytes()
    bool draining_ = false;
    bool closed_ = false;
    bool discarding_ = false; // refused: the answer goes out, input is dropped
    qint64 refusedAtMs_ = 0;  // Clock::monotonicMs() of the refusal
    qint64 drained_ = 0;      // bytes dropped since
    bool readingPaused_ = false;
    int heldRequests_ = 0;
    qint64 lastActivityMs_ = 0;
    int loggedBounds_ = 0;
};

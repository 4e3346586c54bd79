#pragma once
// Datagram sibling of the TCP reactors: carries the messaging core's
// records (head up to the empty line, body by Content-Length) in UDP
// datagrams. One thread of its own owns the socket, writes the datagrams it
// is given and cuts the received bytes into messages, one framing buffer
// per sender, emitting each decoded record as a request or a response. The
// socket is never bound explicitly: it takes an ephemeral port at its first
// write and from then on receives what peers send to that port.

#include "net/execobj.h"
#include "net/taskformdata.h"

#include <QAtomicInt>
#include <QAtomicInteger>
#include <QByteArray>
#include <QHostAddress>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QSharedPointer>
#include <QThreadPool>

class QUdpSocket;

namespace ZORBC {

class UdpReactor : public QObject
{
    Q_OBJECT
public:
    explicit UdpReactor(QObject* parent = nullptr);
    // Stops the reactor thread when it runs.
    ~UdpReactor() override;

    // Bytes one sender may leave waiting for the end of a head; a sender
    // that goes beyond loses what it had gathered.
    static constexpr int kMaxHeadBytes = 64 * 1024;

    // Bytes held for incomplete messages of all senders together; the sender
    // whose datagram takes the total beyond loses what it had gathered.
    static qint64 maxHeldBytes();
    static void setMaxHeldBytes(qint64 bytes);
    // A sender silent this long loses its incomplete message.
    static qint64 partialExpiryMs();
    static void setPartialExpiryMs(qint64 ms);
    // What the reactor holds for incomplete messages now.
    qint64 heldBytes() const { return heldBytes_.loadAcquire(); }

    // The local port, 0 until the first datagram went out.
    quint16 localPort() const { return static_cast<quint16>(localPort_.loadAcquire()); }

public slots:
    // deinitialize, then initialize.
    virtual bool reAction();
    // Starts a stopped reactor (restart: restarts a running one), then hands
    // the datagram to the reactor thread. Always true: whether it left is
    // known to the reactor thread only (it logs a failed write). Not from
    // the reactor thread when a start is needed.
    virtual bool sendMsg(const QByteArray& content, QString ip, int port, bool restart);
    // True while the alive stamp (renewed every second by the reactor
    // thread) is younger than 2 s.
    virtual bool getTimerAlived() const;
    virtual bool isRunning();
    virtual bool onStart();
    virtual void onFinish();
    // Starts the reactor thread and waits until it has run onStart; false
    // at once when it already runs.
    virtual bool initialize();
    // Ends the reactor thread and waits for it; not from that thread.
    virtual void deinitialize();

signals:
    void sigResponse(CTask_FormData record);
    void sigRequest(CTask_FormData record);
    void sigSendMsg(const QByteArray& content, QString ip, int port);
    void readyToClose();

private:
    // One sender's bytes not yet cut into messages and the message whose
    // body is being gathered.
    struct Framing
    {
        QByteArray buffer;
        QSharedPointer<SCI_ExecObj_Recv> current;
        qint64 lastMs = 0; // Clock::monotonicMs() of the sender's last datagram
        qint64 held() const { return buffer.size() + (current ? qint64(current->body.size()) : 0); }
    };
    using SenderKey = QPair<QString, quint16>;

    void readPending();
    void writeDatagram(const QByteArray& content, const QString& ip, int port);
    // Cuts every complete message out of the sender's buffer.
    void analyseBuffer_Setup1(const QHostAddress& sender, unsigned short port);
    void analyseBuffer_Setup2_5(Framing& framing);
    // Drops incomplete messages of senders silent for partialExpiryMs().
    void expirePartials();
    void setHeld(qint64 bytes);

    QSharedPointer<QThreadPool> socketThreadPool_;
    QSharedPointer<QUdpSocket> udpSocket_; // reactor thread only
    QMap<SenderKey, Framing> framing_;     // reactor thread only
    QAtomicInt aliveTiming_{0};
    QAtomicInt socketReady_{0};
    QAtomicInt localPort_{0};
    QAtomicInteger<qint64> heldBytes_{0}; // written on the reactor thread only
};

} // namespace ZORBC

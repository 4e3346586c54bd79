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
    void analyseBuffer_Setup2_5();

    // Caps on what a peer can make a connection hold. A connection that
    // exceeds one is closed.
    static constexpr int kMaxHeadBytes = 64 * 1024;
    static qint64 maxBodyBytes();
    static void setMaxBodyBytes(qint64 bytes);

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
    QList<SCI_ExecObj_Send> sendQueue_;
    bool sending_ = false;
    bool deleteAfterSend_ = false;
    bool closed_ = false;
};

#pragma once
// One push of one message to one subscriber, on the API's push thread:
// connects without waiting, sends the message as soon as the connection
// stands, and ends on the reply that carries the message's uuid, on the
// subscriber's close or error, when what the subscriber sends goes beyond
// a reply's bounds (PushReply: 128 KiB in all, read at a fixed cost a
// byte), or when its deadline (on the monotonic clock, counted from the
// publication) has passed, whichever comes first.
// Its owner (PushDelivery) checks the deadline and deletes it once it has
// ended. A push that the subscriber did not take (no connection, or the
// message not handed over whole) is lost: one line through the lost
// pushes' LogRate. A push sent whole and not answered logs nothing.

#include <QObject>
#include <QTcpSocket>

#include <memory>

#include "net/pushreply.h"
#include "net/taskformdata.h"

class Tcp_Push2APP : public QObject
{
    Q_OBJECT
public:
    // message carries its body in memory (JSON, or the picture's bytes);
    // publishedMs and deadlineMs are on Clock::monotonicMs().
    Tcp_Push2APP(const QString& address, int port, const CTask_FormData& message, qint64 publishedMs,
                 qint64 deadlineMs);
    ~Tcp_Push2APP() override;

    // Starts connecting; the push may end before this returns.
    void start();
    // Ends the push when its deadline has passed at nowMs.
    void checkDeadline(qint64 nowMs);
    bool isDone() const { return phase_ == Phase::Done; }
    QString address() const { return address_; }

    // One line of the lost pushes' LogRate ("[POST_2_APP] ERROR ..."): the
    // push of url to address is lost, for why.
    static void logLost(const char* what, const QString& url, const QString& address, const QString& why = QString());

signals:
    // The push has ended (on the push thread); its owner deletes it later.
    void finished();

public slots:
    void SlotRecvResponse(CTask_FormData reply, bool stashed);
    void SlotRecvRequest(CTask_FormData request);

private:
    enum class Phase
    {
        Connecting,
        Sending, // written to the socket, not all handed to the system yet
        Sent,
        Done,
    };
    void onConnected();
    void onBytesWritten();
    void onReadyRead();
    void onSocketEnded();
    // Ends the push before its reply: one that did not reach the subscriber
    // is lost (logged), while connecting or, for notSentWhy, sending.
    void endEarly(const QString& notSentWhy);
    void finish();
    // Lets the socket go quiet and closes it.
    void dropSocket();

    QString address_;
    int port_ = 0;
    CTask_FormData message_;
    qint64 publishedMs_ = 0;
    qint64 deadlineMs_ = 0;
    Phase phase_ = Phase::Connecting;
    std::unique_ptr<QTcpSocket> socket_;
    PushReply reply_;
};

/*
 * Carries one message to one subscriber and ends on the first of reply, failure or deadline.
 * start() connects, onConnected() writes the message, onBytesWritten() notes when the system has
 * taken all of it, and onReadyRead() feeds what comes back to reply_ until a response with the
 * message's uuid arrives. Each way out leads through finish(), which moves phase_ to Done,
 * silences the socket and emits finished() once. phase_ is what keeps late signals from acting on
 * an ended push.
 */
#include "net/tcppush2app.h"

#include <QDebug>
#include <QHostAddress>
#include <QJsonObject>

#include "core/lograte.h"
#include "net/execobj.h"
#include "platform/clock.h"

Tcp_Push2APP::Tcp_Push2APP(const QString& address, int port, const CTask_FormData& message, qint64 publishedMs,
                           qint64 deadlineMs)
    : address_(address), port_(port), message_(message), publishedMs_(publishedMs), deadlineMs_(deadlineMs),
      reply_(message.uuid)
{
    setProperty("create-time", Clock::nowMs());
    // SlotRecvResponse() compares replies with this property, so changing it later would change
    // which reply ends the push.
    setProperty("uuid", message.uuid);
    setProperty("type", message.url);
}

Tcp_Push2APP::~Tcp_Push2APP()
{
    dropSocket();
}

void Tcp_Push2APP::dropSocket()
{
    if (socket_) {
        // Disconnected first, because abort() can emit disconnected() at once and lead back into
        // onSocketEnded(). The socket object itself stays until the push is deleted, since this
        // may run inside one of its signals.
        disconnect(socket_.get(), nullptr, this, nullptr);
        socket_->abort();
    }
}

void Tcp_Push2APP::logLost(const char* what, const QString& url, const QString& address, const QString& why)
{
    static LogRate rate("[POST_2_APP] push lost");
    if (!rate.admit(address))
        return;
    if (why.isEmpty())
        qWarning().noquote() << "[POST_2_APP]" << what << url << "->" << address;
    else
        qWarning().noquote() << "[POST_2_APP]" << what << url << "->" << address << ":" << why;
}

void Tcp_Push2APP::start()
{
    const QHostAddress host(address_);
    // QHostAddress takes numeric addresses only, so a host name ends here as null. The port test
    // keeps the cast below from wrapping: 65537 would become 1.
    if (host.isNull() || port_ <= 0 || port_ > 65535) {
        logLost("ERROR NO CONNECTED", message_.url, address_);
        finish();
        return;
    }
    socket_.reset(new QTcpSocket);
    socket_->setReadBufferSize(PushReply::kMaxBytes);
    connect(socket_.get(), &QTcpSocket::connected, this, &Tcp_Push2APP::onConnected);
    connect(socket_.get(), &QTcpSocket::bytesWritten, this, &Tcp_Push2APP::onBytesWritten);
    connect(socket_.get(), &QTcpSocket::readyRead, this, &Tcp_Push2APP::onReadyRead);
    connect(socket_.get(), &QTcpSocket::disconnected, this, &Tcp_Push2APP::onSocketEnded);
    connect(socket_.get(), &QAbstractSocket::errorOccurred, this, &Tcp_Push2APP::onSocketEnded);
    socket_->connectToHost(host, static_cast<quint16>(port_));
}

void Tcp_Push2APP::onConnected()
{
    if (phase_ != Phase::Connecting)
        return;
    static LogRate rate("[Subscriber] send success");
    if (rate.admit(address_))
        qInfo().noquote()
            << "[Subscriber]"
            << QStringLiteral("++++++++++++++++++++++++ %1 send success! -> %2").arg(message_.url, address_);
    // Set before the write, so that a bytesWritten() during it already counts.
    phase_ = Phase::Sending;
    SCI_ExecObj_Send send(message_);
    if (send.SerializeWrite(socket_.get()) != SCI_ExecObj_Send::Written::Whole) {
        logLost("ERROR NOT SENT", message_.url, address_, QStringLiteral("the message could not be written"));
        finish();
        return;
    }
    // Asked once by hand: if the system has already taken everything, no further bytesWritten()
    // comes to do it.
    onBytesWritten();
}

void Tcp_Push2APP::onBytesWritten()
{
    // Sent means handed to the system, not received by the subscriber.
    if (phase_ == Phase::Sending && socket_->bytesToWrite() == 0)
        phase_ = Phase::Sent;
}

void Tcp_Push2APP::onReadyRead()
{
    while (phase_ != Phase::Done && socket_->bytesAvailable() > 0) {
        reply_.append(socket_->read(reply_.room()));
        // Every whole response that came; one with another uuid is passed
        // over.
        CTask_FormData response;
        PushReply::Next next;
        while ((next = reply_.next(&response)) == PushReply::Next::Response) {
            SlotRecvResponse(response, false);
            if (phase_ == Phase::Done)
                return;
        }
        if (next == PushReply::Next::Ended) {
            endEarly(QStringLiteral("its reply went beyond its bounds"));
            return;
        }
    }
}

void Tcp_Push2APP::onSocketEnded()
{
    endEarly(QStringLiteral("the connection ended"));
}

void Tcp_Push2APP::checkDeadline(qint64 nowMs)
{
    if (nowMs >= deadlineMs_)
        endEarly(QStringLiteral("not taken within its time"));
}

void Tcp_Push2APP::endEarly(const QString& notSentWhy)
{
    if (phase_ == Phase::Done)
        return;
    if (phase_ == Phase::Connecting)
        logLost("ERROR NO CONNECTED", message_.url, address_);
    else if (phase_ == Phase::Sending)
        logLost("ERROR NOT SENT", message_.url, address_, notSentWhy);
    finish();
}

void Tcp_Push2APP::finish()
{
    if (phase_ == Phase::Done)
        return;
    // Done comes first: whatever the next two lines set off finds the push ended and cannot finish
    // it twice.
    phase_ = Phase::Done;
    dropSocket();
    emit finished();
}

void Tcp_Push2APP::SlotRecvResponse(CTask_FormData reply, bool stashed)
{
    Q_UNUSED(stashed)
    if (phase_ == Phase::Done || reply.uuid != property("uuid").toString())
        return;
    const qint64 all = Clock::monotonicMs() - publishedMs_;
    // -1 stands for a time the subscriber did not report.
    qint64 recv = -1;
    qint64 parse = -1;
    const QJsonValue result = reply.json.value(QStringLiteral("result"));
    if (result.isObject()) {
        const QJsonObject r = result.toObject();
        // toVariant() lets a number or a text pass: 12 and "12" both give 12.
        if (r.contains(QStringLiteral("recv_time")))
            recv = r.value(QStringLiteral("recv_time")).toVariant().toLongLong();
        if (r.contains(QStringLiteral("analysis_time")))
            parse = r.value(QStringLiteral("analysis_time")).toVariant().toLongLong();
    }
    static LogRate rate("[POST_2_APP] reply");
    if (rate.admit(address_))
        qInfo().noquote() << "[POST_2_APP] -" << property("type").toString() << ": all-time(ms):" << all
                          << "app-recv(ms):" << recv << "app-parse(ms):" << parse;
    finish();
}

void Tcp_Push2APP::SlotRecvRequest(CTask_FormData request)
{
    Q_UNUSED(request)
}

#include "net/session.h"

#include "core/lograte.h"
#include "net/peerbounds.h"
#include "net/tcpreactor.h"
#include "platform/clock.h"

#include <QAtomicInteger>
#include <QDebug>
#include <QPointer>

#include <algorithm>

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

namespace {
// Well above the largest real message (a 1920x1080 colour image with its
// parts and head is about 6.3 MB).
QAtomicInteger<qint64> gMaxBodyBytes(64LL * 1024 * 1024);
// A peer that never reads may make a connection hold this much before it is
// closed: somewhat more than the largest message.
QAtomicInteger<qint64> gMaxPendingSendBytes(8LL * 1024 * 1024);
QAtomicInt gMaxHeldRequests(8);
QAtomicInteger<qint64> gReadBufferBytes(64 * 1024);

enum Bound : int
{
    kBoundPendingSend = 1,
    kBoundHeldRequests = 2,
    kBoundTotalSend = 4,
};
// Four connections each gathering a body at the body cap.
QAtomicInteger<qint64> gMaxHeldIncomingBytes(256LL * 1024 * 1024);
QAtomicInteger<qint64> gHeldIncomingBytes(0);
const QByteArray kHeadEnd("\r\n\r\n");
const QByteArray kCrlf("\r\n");
} // namespace

qint64 Session::maxBodyBytes()
{
    return gMaxBodyBytes.loadAcquire();
}

void Session::setMaxBodyBytes(qint64 bytes)
{
    gMaxBodyBytes.storeRelease(bytes);
}

qint64 Session::readBufferBytes()
{
    return gReadBufferBytes.loadAcquire();
}

void Session::setReadBufferBytes(qint64 bytes)
{
    gReadBufferBytes.storeRelease(qMax<qint64>(1, bytes));
}

qint64 Session::maxPendingSendBytes()
{
    return gMaxPendingSendBytes.loadAcquire();
}

void Session::setMaxPendingSendBytes(qint64 bytes)
{
    gMaxPendingSendBytes.storeRelease(bytes);
}

int Session::maxHeldRequests()
{
    return gMaxHeldRequests.loadAcquire();
}

void Session::setMaxHeldRequests(int count)
{
    gMaxHeldRequests.storeRelease(count);
}

qint64 Session::maxHeldIncomingBytes()
{
    return gMaxHeldIncomingBytes.loadAcquire();
}

void Session::setMaxHeldIncomingBytes(qint64 bytes)
{
    gMaxHeldIncomingBytes.storeRelease(bytes);
}

qint64 Session::heldIncomingBytes()
{
    return gHeldIncomingBytes.loadAcquire();
}

Session::Session(void* reactor, QTcpSocket* socket, int index)
    : sessionIndex_(index), reactor_(reactor), lastActivityMs_(Clock::monotonicMs())
{
    qRegisterMetaType<SCI_ExecObj_Send>("SCI_ExecObj_Send");
    if (socket) {
        socket->setParent(nullptr); // the session is the socket's only owner
        socket_.reset(socket);
        peerAddress_ = socket->peerAddress();
        peerPort_ = socket->peerPort();
        // The socket stops taking bytes from the system once it holds this
        // much: a peer that sends faster than we handle backs up into its
        // own buffers.
        socket->setReadBufferSize(readBufferBytes());
        connect(socket, &QTcpSocket::readyRead, this, &Session::onReadyRead, Qt::DirectConnection);
        connect(socket, &QTcpSocket::bytesWritten, this, &Session::onBytesWritten, Qt::DirectConnection);
    }
}

QString Session::peerText() const
{
    return ::peerText(peerAddress_, peerPort_);
}

void Session::logBound(int bit, const char* what)
{
    if (loggedBounds_ & bit)
        return;
    loggedBounds_ |= bit;
    static LogRate rate("session bound reached");
    if (rate.admit(peerText()))
        qWarning() << "session" << sessionIndex_ << "from" << qPrintable(peerText()) << what;
}

void Session::holdRequest()
{
    ++heldRequests_;
    updateReading();
}

void Session::releaseRequest()
{
    if (heldRequests_ > 0)
        --heldRequests_;
    updateReading();
}

void Session::updateReading()
{
    if (closed_ || !socket_)
        return;
    const qint64 pending = pendingSendBytes();
    bool pause = false;
    if (heldRequests_ >= maxHeldRequests()) {
        logBound(kBoundHeldRequests, "reading paused: requests waiting for the owner at their cap");
        pause = true;
    }
    if (pending >= maxPendingSendBytes() / 2) {
        logBound(kBoundPendingSend, "reading paused: bytes waiting to go out at half their cap");
        pause = true;
    }
    auto* reactor = static_cast<ZORBC::TcpReactor*>(reactor_);
    if (!pause && pending > 0 && reactor &&
        reactor->pendingSendTotal() >= ZORBC::TcpReactor::maxPendingSendTotal() / 2) {
        logBound(kBoundTotalSend, "reading paused: bytes waiting to go out on all connections at half their cap");
        pause = true;
    }
    if (pause == readingPaused_)
        return;
    readingPaused_ = pause;
    if (!pause) {
        // What waits in the buffers is handled now; no new arrival may
        // announce it.
        QMetaObject::invokeMethod(this, &Session::onReadyRead, Qt::QueuedConnection);
    }
}

void Session::closeForBound(const char* why)
{
    if (discarding_ && socket_)
        socket_->abort(); // a refused connection whose peer goes on sending
    if (closed_)
        return;
    closeConnection(why);
}

void Session::checkTimeBounds()
{
    if (discarding_) {
        drainOver();
        return;
    }
    if (closed_ || !streaming_)
        return;
    const qint64 now = Clock::monotonicMs();
    if (streaming_->formdata.ownedFile) {
        const qint64 unsent = unsentBytes();
        if (unsent < streamUnsent_) {
            // Output moving: also no idle connection.
            streamMovedMs_ = now;
            lastActivityMs_ = now;
        }
        streamUnsent_ = unsent;
        if (now - streamMovedMs_ >= kFileStallMs)
            closeConnection("file send stalled: the peer took nothing");
    } else if (now - streamingSinceMs_ >= kFileSendMs) {
        closeConnection("file send ran out of time");
    }
}

bool Session::streamsOwnedFile() const
{
    return !closed_ && streaming_ && streaming_->formdata.ownedFile;
}

qint64 Session::unsentBytes() const
{
    if (!socket_)
        return 0;
    int queued = 0;
    if (::ioctl(int(socket_->socketDescriptor()), SIOCOUTQ, &queued) != 0)
        queued = 0;
    return socket_->bytesToWrite() + queued;
}

bool Session::drainOver()
{
    if (!socket_ || (drained_ <= kMaxDrainBytes && Clock::monotonicMs() - refusedAtMs_ < kDrainMs))
        return false;
    static LogRate rate("refused connection cut");
    if (rate.admit(peerText()))
        qWarning() << "session" << sessionIndex_ << "from" << qPrintable(peerText())
                   << "cut: after its refusal the peer sent" << drained_ << "bytes more";
    socket_->abort();
    return true;
}

Session::~Session()
{
    if (reactor_)
        static_cast<ZORBC::TcpReactor*>(reactor_)->forgetSession(sessionIndex_, this);
    if (socket_)
        disconnect(socket_.data(), nullptr, this, nullptr);
    socket_.reset();
    recvBuffer_.clear();
    recvPos_ = 0;
    curRecv_.reset();
    accountHeldIncoming();
}

bool Session::isWorking() const
{
    return socket_ && socket_->state() == QAbstractSocket::ConnectedState;
}

qint64 Session::pendingSendBytes() const
{
    return (socket_ ? socket_->bytesToWrite() : 0) + queuedBytes_;
}

void Session::onReadyRead()
{
    if (discarding_) {
        // The refusal is out; what the peer still sends is dropped unread,
        // as long as its bounds allow.
        while (socket_ && socket_->bytesAvailable() > 0) {
            drained_ += qMax<qint64>(0, socket_->skip(socket_->bytesAvailable()));
            if (drainOver())
                return;
        }
        return;
    }
    QPointer<Session> self(this);
    // Whole messages in the buffer first; the socket is read only when none
    // is left and reading is not paused, one step at a time.
    while (socket_ && !closed_ && !readingPaused_) {
        analyseBuffer_Setup1();
        // A handler that ran inside the pass may have deleted the session;
        // its destructor gave its share back.
        if (!self)
            return;
        if (closed_ || readingPaused_ || !readStep())
            break;
        if (!accountHeldIncoming()) {
            closeConnection("incomplete messages of all connections over their cap");
            return;
        }
    }
    // What was handed on gives its share back.
    accountHeldIncoming();
}

bool Session::readStep()
{
    const qint64 available = socket_->bytesAvailable();
    if (available <= 0)
        return false;
    // Only a partial head can be left before the read: moving it to the
    // front costs at most one head per read, not the buffer per message.
    if (recvPos_ > 0) {
        recvBuffer_.remove(0, recvPos_);
        recvPos_ = 0;
    }
    recvBuffer_.append(socket_->read(qMin(available, readBufferBytes())));
    return true;
}

bool Session::accountHeldIncoming()
{
    const qint64 held = (recvBuffer_.size() - recvPos_) + (curRecv_ ? qint64(curRecv_->body.size()) : 0);
    const qint64 delta = held - heldIncoming_;
    heldIncoming_ = held;
    if (delta == 0)
        return true;
    const qint64 total = gHeldIncomingBytes.fetchAndAddOrdered(delta) + delta;
    auto* reactor = static_cast<ZORBC::TcpReactor*>(reactor_);
    const bool reactorFits = !reactor || reactor->addHeldIncoming(delta);
    return delta < 0 || (total <= maxHeldIncomingBytes() && reactorFits);
}

void Session::taskUpdate(const QString& key, const QList<QVariant>& values)
{
    if (curRecv_ && reactor_)
        static_cast<ZORBC::TcpReactor*>(reactor_)->update_TcpTsk_ByUuid(curRecv_->uuid, key, values);
}

void Session::closeConnection(const char* why)
{
    releaseAll(why);
    if (socket_)
        socket_->abort();
}

void Session::releaseAll(const char* why)
{
    static LogRate rate("session closed");
    if (rate.admit(peerText()))
        qWarning() << "session" << sessionIndex_ << "from" << qPrintable(peerText()) << "closed:" << why;
    closed_ = true;
    recvBuffer_.clear();
    recvPos_ = 0;
    curRecv_.reset();
    inBody_ = false;
    accountHeldIncoming();
    sendQueue_.clear();
    early_.clear();
    unanswered_.clear();
    queuedBytes_ = 0;
    streaming_.reset();
}

void Session::refuseBody(qint64 cap)
{
    // A request is told why before the connection ends, unless a message
    // is still on its way out (the answer would cut into it).
    // Nor while an earlier request waits for its answer: the peer would
    // read the refusal as that answer.
    const bool answer =
        !curRecv_->url.isEmpty() && !streaming_ && sendQueue_.isEmpty() && unanswered_.isEmpty() && socket_;
    const QString uuid = curRecv_->uuid;
    const QString why = QStringLiteral("body of %1 bytes over the cap of %2%3")
                            .arg(curRecv_->content_length)
                            .arg(cap)
                            .arg(answer ? QStringLiteral(", answered 413") : QString());
    if (!answer) {
        closeConnection(qPrintable(why));
        return;
    }
    releaseAll(qPrintable(why));
    CTask_FormData reply;
    reply.method = QStringLiteral("POST");
    reply.uuid = uuid;
    reply.session_index = sessionIndex_;
    reply.status = 413;
    SCI_ExecObj_Send send(reply);
    send.maxBuffered = maxPendingSendBytes();
    if (send.SerializeWrite(socket_.data()) != SCI_ExecObj_Send::Written::Whole) {
        socket_->abort();
        return;
    }
    // Closed only on our side once the answer is out: closing with the
    // peer's bytes unread would reset the connection and could take the
    // answer with it. The reactor's idle limit ends it if the peer never
    // closes.
    discarding_ = true;
    refusedAtMs_ = Clock::monotonicMs();
    drained_ = 0;
    socket_->flush();
    shutdownWhenSent();
    onReadyRead();
}

void Session::shutdownWhenSent()
{
    if (socket_ && socket_->bytesToWrite() == 0 && socket_->state() == QAbstractSocket::ConnectedState)
        ::shutdown(int(socket_->socketDescriptor()), SHUT_WR);
}

Session::HeadCut Session::cutHead(const QByteArray& buffer, int* pos, QByteArray* head)
{
    const int from = *pos;
    const int end = buffer.indexOf(kHeadEnd, from);
    if (end < 0)
        return buffer.size() - from > kMaxHeadBytes ? HeadCut::TooLong : HeadCut::NeedMore;
    if (end - from > kMaxHeadBytes)
        return HeadCut::TooLong;
    const QByteArray whole = buffer.mid(from, end - from);
    *pos = end + kHeadEnd.size();

    // The first line is the first one holding "HTTP/1.1"; stray lines before
    // it are skipped. A head of that line alone is accepted.
    int start = 0;
    while (start <= whole.size()) {
        const int eol = whole.indexOf(kCrlf, start);
        if (whole.mid(start, eol < 0 ? -1 : eol - start).contains("HTTP/1.1")) {
            *head = whole.mid(start);
            return HeadCut::Head;
        }
        if (eol < 0)
            break;
        start = eol + kCrlf.size();
    }
    return HeadCut::Skipped;
}

void Session::analyseBuffer_Setup1()
{
    QPointer<Session> self(this);
    // Every whole message in the buffer is completed now; a second message
    // that came in the same read must not wait for more bytes. A pause leaves
    // the rest in the buffer until reading resumes.
    while (self && !closed_ && !readingPaused_) {
        if (!inBody_) {
            QByteArray head;
            const HeadCut cut = cutHead(recvBuffer_, &recvPos_, &head);
            if (cut == HeadCut::TooLong)
                closeConnection("head too long");
            if (cut == HeadCut::NeedMore || cut == HeadCut::TooLong)
                break;
            if (cut == HeadCut::Skipped)
                continue;

            curRecv_.reset(new SCI_ExecObj_Recv(head, sessionIndex_));
            curRecv_->setDuplex_Info(peerAddress_, peerPort_);
            const qint64 bodyCap =
                reactor_ ? static_cast<ZORBC::TcpReactor*>(reactor_)->maxBodyBytes() : maxBodyBytes();
            if (curRecv_->content_length > bodyCap) {
                refuseBody(bodyCap);
                return;
            }
            inBody_ = true;
            auto* reactor = static_cast<ZORBC::TcpReactor*>(reactor_);
            if (reactor && !curRecv_->url.isEmpty())
                reactor->append_TcpTask(curRecv_->uuid);
            taskUpdate(QStringLiteral("tskup_firstrecv_timing"));
            taskUpdate(QStringLiteral("tskup_chg_recvpacklength"), QList<QVariant>() << curRecv_->content_length);
            takeBody();
        } else {
            if (!curRecv_) {
                inBody_ = false;
                continue;
            }
            if (curRecv_->getNeedLength() > 0 && recvPos_ < recvBuffer_.size()) {
                taskUpdate(QStringLiteral("tskup_recv_times"));
                takeBody();
            }
        }

        if (!curRecv_ || curRecv_->getNeedLength() > 0)
            break;
        taskUpdate(QStringLiteral("tskup_finishrecv_timing"));
        lastActivityMs_ = Clock::monotonicMs();
        analyseBuffer_Setup2_5();
        if (!self)
            return;
        inBody_ = false;
        curRecv_.reset();
    }
    if (self && recvPos_ >= recvBuffer_.size()) {
        recvBuffer_.clear();
        recvPos_ = 0;
    }
}

void Session::takeBody()
{
    const int n = qMin(curRecv_->getNeedLength(), recvBuffer_.size() - recvPos_);
    if (n <= 0)
        return;
    // A buffer taken whole is shared, not copied.
    curRecv_->addBody(recvPos_ == 0 && n == recvBuffer_.size() ? recvBuffer_ : recvBuffer_.mid(recvPos_, n));
    recvPos_ += n;
}

void Session::analyseBuffer_Setup2_5()
{
    auto* reactor = static_cast<ZORBC::TcpReactor*>(reactor_);
    if (!curRecv_)
        return;
    if (!curRecv_->analysisIntegrality()) {
        // Dropped: nothing will answer the request, its task goes with it.
        if (reactor && !curRecv_->url.isEmpty())
            reactor->remove_TaskFromList(curRecv_->uuid);
        return;
    }
    CTask_FormData record = curRecv_->getFormData();
    if (reactor) {
        CVariant<TcpTsk_Info> entry = reactor->getTcpTask(record.uuid);
        QMutexLocker own(&record.tsk_info.mutex);
        QMutexLocker src(&entry.mutex);
        record.tsk_info.values = entry.values;
    }
    if (record.url.isEmpty()) {
        emit sigResponse(record);
    } else {
        if (reactor) {
            reactor->remove_TaskFromList(record.uuid);
            if (reactor->answersInOrder())
                unanswered_.append(record.uuid);
        }
        emit sigRequest(record);
    }
}

int Session::SlotSendAction(SCI_ExecObj_Send send)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, "SlotSendAction", Qt::QueuedConnection, Q_ARG(SCI_ExecObj_Send, send));
        return 0;
    }
    if (closed_)
        return 1;
    const qint64 size = send.approxBytes();
    auto* reactor = static_cast<ZORBC::TcpReactor*>(reactor_);
    QPointer<Session> self(this);
    if (reactor && !reactor->makeRoomToSend(this, size)) {
        if (self)
            closeConnection("bytes waiting to go out on all connections over their cap");
        return 1;
    }
    if (!self || closed_)
        return 1;
    const bool inTurn = takeTurn(send);
    if (streaming_ || !inTurn) {
        // Behind a file that streams, or ahead of its turn, the message
        // waits whole: it counts in full.
        if (pendingSendBytes() + size > maxPendingSendBytes()) {
            closeConnection("bytes waiting to go out over their cap");
            return 1;
        }
        queuedBytes_ += size;
        (inTurn ? sendQueue_ : early_).append(qMakePair(send, size));
        if (inTurn)
            queueAnswersInTurn();
        updateReading();
        return 1;
    }
    sendQueue_.append(qMakePair(send, qint64(0))); // written at once, counted as it is written
    queueAnswersInTurn();
    drainSendQueue();
    if (self)
        updateReading();
    return 1;
}

bool Session::takeTurn(const SCI_ExecObj_Send& send)
{
    if (unanswered_.isEmpty() || !send.formdata.url.isEmpty())
        return true;
    const int at = unanswered_.indexOf(send.formdata.uuid);
    if (at > 0)
        return false;
    if (at == 0)
        unanswered_.removeFirst();
    return true;
}

void Session::queueAnswersInTurn()
{
    while (!unanswered_.isEmpty()) {
        const QString& next = unanswered_.first();
        const auto it = std::find_if(early_.begin(), early_.end(), [&next](const QPair<SCI_ExecObj_Send, qint64>& e) {
            return e.first.formdata.uuid == next;
        });
        if (it == early_.end())
            return;
        sendQueue_.append(*it); // still counted in full
        early_.erase(it);
        unanswered_.removeFirst();
    }
}

void Session::onBytesWritten()
{
    lastActivityMs_ = Clock::monotonicMs();
    if (discarding_) {
        shutdownWhenSent();
        return;
    }
    if (streaming_) {
        streamMovedMs_ = Clock::monotonicMs();
        drainSendQueue();
        streamUnsent_ = unsentBytes();
    }
    if (readingPaused_)
        updateReading();
}

void Session::drainSendQueue()
{
    if (draining_)
        return;
    draining_ = true;
    while (!closed_ && socket_) {
        SCI_ExecObj_Send::Written written = SCI_ExecObj_Send::Written::Whole;
        bool overBound = false;
        if (streaming_) {
            // The file goes on while the socket takes it; its next steps
            // follow the socket's next report that bytes went out.
            written = streaming_->writeFileSteps();
            if (written == SCI_ExecObj_Send::Written::Streaming)
                break;
            overBound = streaming_->overBound;
            streaming_.reset();
        } else if (!sendQueue_.isEmpty()) {
            QPair<SCI_ExecObj_Send, qint64> taken = sendQueue_.takeFirst();
            queuedBytes_ -= taken.second;
            std::unique_ptr<SCI_ExecObj_Send> next(new SCI_ExecObj_Send(std::move(taken.first)));
            // The socket buffers whatever the peer has not taken yet; what
            // it may hold leaves room for the messages still queued.
            next->maxBuffered = qMax<qint64>(1, maxPendingSendBytes() - queuedBytes_);
            written = next->SerializeWrite(socket_.data());
            overBound = next->overBound;
            if (written == SCI_ExecObj_Send::Written::Streaming) {
                streaming_ = std::move(next);
                streamingSinceMs_ = Clock::monotonicMs();
                streamMovedMs_ = streamingSinceMs_;
                streamUnsent_ = unsentBytes();
                break;
            }
        } else {
            break;
        }
        if (written == SCI_ExecObj_Send::Written::Failed) {
            // Whatever was already written announced a length the peer will
            // not get: close instead of letting it read the next message
            // into the body.
            sendQueue_.clear();
            queuedBytes_ = 0;
            if (overBound)
                closeConnection("bytes waiting to go out over their cap");
            else if (socket_->state() == QAbstractSocket::ConnectedState)
                closeConnection("message could not be sent whole");
            break;
        }
    }
    draining_ = false;
}

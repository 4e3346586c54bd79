/*
 * Carries records between one reactor and the handlers in a route table. startReactor settles
 * which thread a handler runs on by how it connects the reactor's two signals; a request is then
 * looked up by its own URL, a response by the URL of its task. Replies return through sendAsync,
 * straight to the reactor or, during a mode-4 handler, into a list posted once the handler is
 * done. The routes are read without a lock on several threads, so they must not change while a
 * reactor runs.
 */
#include "net/httpmanager.h"

#include <QDebug>
#include <QEventLoop>
#include <QFutureInterface>
#include <QSemaphore>
#include <QThread>

#include "core/lograte.h"
#include "net/peerbounds.h"

namespace {
// Each mode-3 worker occupies a pool thread until its event loop ends, so this is both the pool's
// size and the number of workers started.
constexpr int kWorkers = 2;

// Copy of a record's task timing, taken under the record's lock.
bool timingOf(const CTask_FormData& record, TcpTsk_Info* out)
{
    QMutexLocker lock(&record.tsk_info.mutex);
    if (record.tsk_info.values.isEmpty())
        return false;
    *out = record.tsk_info.values.first();
    return true;
}

} // namespace

QString HttpManager::peerOf(const CTask_FormData& record)
{
    return peerText(QHostAddress(record.duplex_addr), quint16(record.duplex_port));
}

HttpManager::HttpManager(ZORBT_TYPE kind) : kind_(kind), workerPool_(new QThreadPool)
{
    registerNetMetaTypes();
    workerPool_->setMaxThreadCount(kWorkers);
}

HttpManager::~HttpManager()
{
    reactor_.reset();
    // The workers call into this object, so they must have ended before the members they use are
    // destroyed.
    Reload_Future_Workfunc(true);
    workerPool_.reset();
}

bool HttpManager::startReactor(const QHostAddress& address, unsigned short port, int mode)
{
    reactor_.reset();
    ZORBC::TcpReactor* reactor = nullptr;
    if (kind_ == ZORBT_CLIENT)
        reactor = new ZORBC::TcpCliReactor;
    else if (kind_ == ZORBT_SERVER)
        reactor = new ZORBC::TcpServReactor;
    if (!reactor)
        return false;
    reactor_.reset(reactor);
    reactor->setIncomingCaps(incomingCaps_);
    reactor->blockAllRecvSIG();
    Reload_Future_Workfunc(true);

    switch (mode) {
    case 1:
        // Direct, although the handler is queued: the lambda has to hold the request on the
        // emitting thread before the signal returns.
        connect(
            reactor, &ZORBC::TcpReactor::sigResponse, this,
            [this, reactor](CTask_FormData record, bool stashed) {
                queueToOwner(reactor, record.session_index,
                             [this, record, stashed]() { SlotRecvResponse(record, stashed); });
            },
            Qt::DirectConnection);
        connect(
            reactor, &ZORBC::TcpReactor::sigRequest, this,
            [this, reactor](CTask_FormData record) {
                queueToOwner(reactor, record.session_index, [this, record]() { SlotRecvRequest(record); });
            },
            Qt::DirectConnection);
        break;
    case 2:
        connect(reactor, &ZORBC::TcpReactor::sigResponse, this, &HttpManager::SlotRecvResponse, Qt::QueuedConnection);
        connect(reactor, &ZORBC::TcpReactor::sigRequest, this, &HttpManager::SlotRecvRequest, Qt::DirectConnection);
        break;
    case 3:
        connect(
            reactor, &ZORBC::TcpReactor::sigRequest, this,
            [this](CTask_FormData record) {
                {
                    QMutexLocker lock(&mutex_);
                    requestQueue_.append(record);
                }
                emit new_message_arrive();
            },
            Qt::DirectConnection);
        // The workers must be connected before reAction below, as a wake-up emitted with no worker
        // listening is lost.
        Reload_Future_Workfunc(false);
        break;
    case 4:
        // Every request gets its answer here (404, 503 or its handler's).
        reactor->setAnswersInOrder(true);
        connect(reactor, &ZORBC::TcpReactor::sigResponse, this, &HttpManager::SlotRecvResponse, Qt::DirectConnection);
        connect(
            reactor, &ZORBC::TcpReactor::sigRequest, this,
            [this, reactor](CTask_FormData record) {
                // The slot takes only the record, so this member tells it which reactor must hold
                // the request.
                dispatchingReactor_ = reactor;
                SlotRecvRequest_Pre_ThreadMold2(record);
                dispatchingReactor_ = nullptr;
            },
            Qt::DirectConnection);
        break;
    default:
        break;
    }
    return reactor->reAction(address, port);
}

void HttpManager::queueToOwner(ZORBC::TcpReactor* reactor, int sessionIndex, std::function<void()> call)
{
    // Held before the call is queued: this object's thread may run it at once, and its release
    // must not come before the hold.
    reactor->holdRequest(sessionIndex);
    QMetaObject::invokeMethod(
        this,
        [this, sessionIndex, call]() {
            call();
            // A handler that answers later has taken a second hold inside call, so the count goes
            // from 2 to 1 here and the request stays waiting.
            releaseRequest(sessionIndex);
        },
        Qt::QueuedConnection);
}

void HttpManager::holdRequest(int sessionIndex)
{
    if (reactor_)
        reactor_->holdRequest(sessionIndex);
}

void HttpManager::releaseRequest(int sessionIndex)
{
    if (reactor_)
        reactor_->releaseRequest(sessionIndex);
}

void HttpManager::sendAsync(const CTask_FormData& record)
{
    if (heldSends_ && QThread::currentThread() == thread()) {
        heldSends_->append(record);
        return;
    }
    // The local copy keeps the reactor alive through the post even if reactor_ is let go
    // meanwhile.
    const QSharedPointer<ZORBC::TcpReactor> reactor = reactor_;
    if (reactor)
        reactor->post_async(record);
}

void HttpManager::callback_immediately(const CTask_FormData& request, int code, QString msg)
{
    CTask_FormData reply;
    reply.method = QStringLiteral("POST");
    reply.url.clear();
    reply.uuid = request.uuid;
    reply.session_index = request.session_index;
    // Only status tells a refusal: a 404 sent with an empty text still carries code 0 and the
    // message "OK".
    reply.status = code;
    reply.code = 0;
    reply.msg = msg.isEmpty() ? QStringLiteral("OK") : msg;
    sendAsync(reply);
}

void HttpManager::logTiming(const char* tag, const CTask_FormData& record) const
{
    static LogRate rate("[Short_RCV][SlotRecvRequest]");
    TcpTsk_Info t;
    if (!timingOf(record, &t) || !rate.admit(peerOf(record)))
        return;
    qInfo() << tag << record.url << "usetime_ms:" << (t.finishrecv_timing - t.create_timing)
            << "packs:" << t.recv_times;
}

void HttpManager::SlotRecvRequest(CTask_FormData record)
{
    logTiming("[Short_RCV][SlotRecvRequest] **********************", record);
    const auto it = routes_.constFind(record.url);
    if (it != routes_.constEnd()) {
        it.value()(record);
        return;
    }
    callback_immediately(record, 404, QString());
    static LogRate rate("SlotRecvRequest 404 Not Found");
    if (rate.admit(peerOf(record)))
        qInfo() << "SlotRecvRequest"
                << "404 Not Found";
}

void HttpManager::SlotRecvRequest_Pre_ThreadMold2(CTask_FormData record)
{
    logTiming("[Short_RCV][SlotRecvRequest] **********************", record);
    if (!routes_.contains(record.url)) {
        callback_immediately(record, 404, QString());
        static LogRate rate("SlotRecvRequest_Pre_ThreadMold2 404 Not Found");
        if (rate.admit(peerOf(record)))
            qInfo() << "SlotRecvRequest_Pre_ThreadMold2"
                    << "404 Not Found";
        return;
    }
    // The mark is set when a handler starts, not when it is queued. Two requests for one path that
    // both arrive before the first handler starts therefore both pass and run one after the other;
    // a third arriving during either run gets 503.
    bool busy = false;
    {
        QMutexLocker lock(&mutex_);
        busy = busyUrls_.contains(record.url);
    }
    if (busy) {
        callback_immediately(record, 503, QString());
        static LogRate rate("SlotRecvRequest_Pre_ThreadMold2 503 Service Unavailable");
        if (rate.admit(peerOf(record)))
            qInfo() << "SlotRecvRequest_Pre_ThreadMold2"
                    << "503  Service Unavailable";
        return;
    }
    ZORBC::TcpReactor* reactor = dispatchingReactor_;
    // Null when the slot is called other than from the mode-4 connection; the request is then
    // queued without a hold.
    if (!reactor) {
        QMetaObject::invokeMethod(this, "SlotRecvRequest_ThreadMold2", Qt::QueuedConnection,
                                  Q_ARG(CTask_FormData, record));
        return;
    }
    queueToOwner(reactor, record.session_index, [this, record]() { SlotRecvRequest_ThreadMold2(record); });
}

void HttpManager::SlotRecvRequest_ThreadMold2(CTask_FormData record)
{
    const auto it = routes_.constFind(record.url);
    if (it == routes_.constEnd())
        return;
    {
        QMutexLocker lock(&mutex_);
        busyUrls_.append(record.url);
    }
    QList<CTask_FormData> sends;
    // A handler that spins an event loop can let another one start inside it. Each collects its
    // own sends and then puts the outer list back.
    QList<CTask_FormData>* outer = heldSends_;
    heldSends_ = &sends;
    it.value()(record);
    heldSends_ = outer;
    {
        QMutexLocker lock(&mutex_);
        busyUrls_.removeOne(record.url);
    }
    const QSharedPointer<ZORBC::TcpReactor> reactor = reactor_;
    // Posted directly, not through sendAsync, which would add them to the outer list when this
    // handler ran inside another.
    for (const CTask_FormData& r : qAsConst(sends)) {
        if (reactor)
            reactor->post_async(r);
    }
}

void HttpManager::SlotRecvResponse(CTask_FormData record, bool stashed)
{
    // Unlike a request, a response that is not stashed, has no timing or matches no route is
    // dropped without an answer.
    if (!stashed)
        return;
    TcpTsk_Info t;
    if (!timingOf(record, &t))
        return;
    const auto it = routes_.constFind(t.url);
    if (it != routes_.constEnd())
        it.value()(record);
}

void HttpManager::workerTakeOne()
{
    CTask_FormData record;
    {
        QMutexLocker lock(&mutex_);
        // Every worker gets each wake-up: with two workers one request causes two calls, the first
        // takes the record and the second ends here.
        if (requestQueue_.isEmpty())
            return;
        record = requestQueue_.takeFirst();
    }
    static LogRate rate("[Short_RCV]");
    if (rate.admit(peerOf(record))) {
        TcpTsk_Info t;
        if (timingOf(record, &t))
            qInfo() << "[Short_RCV] *********************************" << record.url
                    << "usetime_ms:" << (t.finishrecv_timing - t.create_timing) << "packs:" << t.recv_times;
        else
            qInfo() << "[Short_RCV] *********************************" << record.url << "usetime_ms:" << -1
                    << "packs:" << -1;
    }
    // The lock is already released, so both workers can be in the same handler at once; mode-3
    // handlers must allow for that.
    const auto it = routes_.constFind(record.url);
    if (it != routes_.constEnd())
        it.value()(record);
    else
        callback_immediately(record, 404, QString());
}

void HttpManager::Reload_Future_Workfunc(bool stopOnly)
{
    emit readyToClose();
    // Waits without a time limit, so a handler running on a worker must not call this: it would
    // wait for itself.
    for (QFuture<void>& f : workerFutures_)
        f.waitForFinished();
    if (stopOnly)
        return;
    for (int i = 0; i < workerPool_->maxThreadCount(); ++i) {
        QFutureInterface<void> done;
        // Marks the future as running before the worker starts; otherwise waitForFinished could
        // return while the loop still runs.
        done.reportStarted();
        QSharedPointer<QSemaphore> ready(new QSemaphore(0));
        workerPool_->start([this, done, ready]() mutable {
            QEventLoop loop;
            QObject here; // receives the wake-ups on this worker thread
            // Queued, so a stop emitted before exec begins is kept and ends the loop then; a
            // direct quit would have no effect that early.
            connect(this, &HttpManager::readyToClose, &loop, &QEventLoop::quit, Qt::QueuedConnection);
            connect(
                this, &HttpManager::new_message_arrive, &here, [this]() { workerTakeOne(); }, Qt::QueuedConnection);
            ready->release();
            loop.exec();
            done.reportFinished();
        });
        // Returns only when the worker's connections stand, so no later stop or request can miss
        // it.
        ready->acquire();
        workerFutures_.append(done.future());
    }
}

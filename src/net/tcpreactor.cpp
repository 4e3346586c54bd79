/*
 * Runs network connections on a thread of their own, as a server that accepts them or a client
 * that opens one. initialize() starts a job on a one-thread pool; the job calls onStart(), runs an
 * event loop and ends with onFinish(). Sessions are kept by index under sessionMutex_, open tasks
 * by uuid under taskMutex_. post_async() and post_sync() enter a request in the task table before
 * sending it, and the reply with its uuid takes it out again along with its timing. A timer on the
 * reactor thread stamps it alive and checks the bounds of its sessions.
 */
#include "net/tcpreactor.h"

#include "core/lograte.h"
#include "net/nettime.h"
#include "net/peerbounds.h"
#include "platform/clock.h"

#include <QDebug>
#include <QEventLoop>
#include <QSemaphore>
#include <QThread>

#include <memory>

namespace ZORBC {

// One counter for all reactors, so a server's and a client's sessions share no index. Each user
// adds 1 to the old value, so the first index is 1, clear of the special values -1 and -2.
QAtomicInt TcpReactor::_increase_index_session(0);

namespace {
constexpr int kSweepMs = 30001;
constexpr int kPurgeMs = 10001;
constexpr int kAliveTickMs = 1000;
constexpr qint64 kTaskMaxAgeMs = 60000;
// Stamps come every 1000 ms, so 199 (1.99 s) lets one come late by almost a whole tick before a
// server's isRunning() turns false.
constexpr int kAliveWindow = 199; // hundredths of a second
constexpr int kConnectWaitMs = 200;
constexpr int kSessionDeleteWaitMs = 5000;
QAtomicInt gPostAsyncIndex(0);
QAtomicInt gMaxConnections(256);
QAtomicInteger<qint64> gMaxPendingSendTotal(32LL * 1024 * 1024);
QAtomicInteger<qint64> gIdleLimitMs(30000);
} // namespace

// ---------------------------------------------------------------- base

TcpReactor::TcpReactor() : socketThreadPool_(new QThreadPool)
{
    registerNetMetaTypes();
    // The reactor job holds the pool's one thread until its loop ends, so poolActive() can tell
    // from the thread count whether a reactor is still there.
    socketThreadPool_->setMaxThreadCount(1);
    taskSweepTimer_.setInterval(Clock::interval(kSweepMs));
    sessionPurgeTimer_.setInterval(Clock::interval(kPurgeMs));
    connect(&taskSweepTimer_, &QTimer::timeout, this, &TcpReactor::sweepTcpTasks);
    // No session has index -2, so this call closes nothing and only clears out entries whose
    // session is gone.
    connect(&sessionPurgeTimer_, &QTimer::timeout, this, [this]() { remove_ClientSession(-2); });
    taskSweepTimer_.start();
    sessionPurgeTimer_.start();
}

TcpReactor::~TcpReactor()
{
    taskSweepTimer_.stop();
    sessionPurgeTimer_.stop();
    {
        QMutexLocker lock(&taskMutex_);
        tasks_.clear();
    }
    socketThreadPool_.reset(); // waits for the reactor thread
}

bool TcpReactor::poolActive() const
{
    return socketThreadPool_ && socketThreadPool_->activeThreadCount() > 0;
}

// Call it from another thread than the reactor's: on that one stopThread() cannot wait, the pool
// stays active and initialize() returns false.
bool TcpReactor::reAction(const QHostAddress& address, unsigned short port)
{
    deinitialize();
    address_ = address;
    port_ = port;
    return initialize();
}

bool TcpReactor::initialize()
{
    // Both tests count: a server whose loop is blocked beyond the alive window is no longer
    // isRunning(), yet its job still holds the pool's thread. A second job would queue behind it
    // while the caller blocks on started.
    if (isRunning() || poolActive())
        return false;
    QSemaphore started(0);
    bool ok = false;
    socketThreadPool_->start([this, &started, &ok]() {
        reactorThread_.storeRelease(QThread::currentThread());
        QEventLoop loop;
        // Connected before the caller is let go, so a stop right after the start is not missed.
        // The queued quit is delivered within exec(); a direct one before exec() would have no
        // effect.
        connect(this, &TcpReactor::readyToClose, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        if (!onStart()) {
            reactorThread_.storeRelease(nullptr);
            ok = false;
            started.release(); // nothing of the caller's stack is touched after this
            return;
        }
        // Stamped before the caller wakes, so that isRunning() can hold as soon as initialize()
        // returns.
        aliveStamp_.storeRelease(NetTime::nowFolded());
        ok = true;
        started.release();

        QTimer alive;
        // Without a receiver object the lambda runs on the timer's own thread, the reactor's.
        // checkSessions() needs that, because liveSessions() lists only sessions of the calling
        // thread.
        connect(&alive, &QTimer::timeout, [this]() {
            aliveStamp_.storeRelease(NetTime::nowFolded());
            checkSessions();
        });
        alive.start(Clock::interval(kAliveTickMs));
        loop.exec();
        alive.stop();
        onFinish();
        reactorThread_.storeRelease(nullptr);
    });
    started.acquire();
    if (!ok)
        socketThreadPool_->waitForDone(); // the failed job is ending: let it end
    return ok;
}

void TcpReactor::stopThread()
{
    emit readyToClose();
    if (!poolActive())
        return;
    if (reactorThread_.loadAcquire() == QThread::currentThread()) {
        // Called from a handler on the reactor thread itself: the loop ends
        // when the handler returns; waiting here would never end.
        return;
    }
    if (!socketThreadPool_->waitForDone())
        qInfo() << "socketThreadPool_->waitForDone error!";
}

void TcpReactor::deinitialize()
{
    if (isRunning() || poolActive())
        stopThread();
}

// Cuts off every receiver connected so far, the matcher of a waiting post_sync() included;
// receivers connected later work as usual.
void TcpReactor::blockAllRecvSIG()
{
    disconnect(this, &TcpReactor::sigResponse, nullptr, nullptr);
    disconnect(this, &TcpReactor::sigRequest, nullptr, nullptr);
}

void TcpReactor::updateSoftCnted()
{
    lastContactMs_.storeRelease(Clock::monotonicMs());
}

void TcpReactor::InitSession(Session* session)
{
    const int index = session->index();
    connect(
        session, &Session::sigRequest, this,
        [this](CTask_FormData record) {
            updateSoftCnted();
            emit sigRequest(record);
        },
        Qt::DirectConnection);
    connect(
        session, &Session::sigResponse, this,
        [this](CTask_FormData record) {
            updateSoftCnted();
            // The first reply with a task's uuid takes the task out. A second one finds nothing
            // and goes out with false, as does a reply to no open task.
            CVariant<TcpTsk_Info> entry = remove_TaskFromList(record.uuid);
            if (entry.isEmpty()) {
                emit sigResponse(record, false);
                return;
            }
            {
                QMutexLocker own(&record.tsk_info.mutex);
                QMutexLocker src(&entry.mutex);
                record.tsk_info.values = entry.values;
            }
            emit sigResponse(record, true);
        },
        Qt::DirectConnection);

    QTcpSocket* socket = session->socket();
    if (!socket)
        return;
    // A socket that closes, is reset or fails takes its session with it.
    auto drop = [this, index](QAbstractSocket::SocketState state) {
        if (state != QAbstractSocket::ClosingState && state != QAbstractSocket::UnconnectedState)
            return;
        QMutexLocker lock(&sessionMutex_);
        // Looked up by index, not by a captured pointer, since the session may be gone by the time
        // the queued call runs.
        const auto it = sessions_.constFind(index);
        if (it != sessions_.constEnd() && it.value())
            it.value()->deleteLater();
    };
    connect(socket, &QAbstractSocket::stateChanged, this, drop, Qt::QueuedConnection);
    // The socket may have closed before stateChanged was connected, and no further change would
    // then report it.
    if (socket->state() == QAbstractSocket::UnconnectedState) {
        QMetaObject::invokeMethod(
            this, [drop]() { drop(QAbstractSocket::UnconnectedState); }, Qt::QueuedConnection);
    }
}

int TcpReactor::sessionCount() const
{
    QMutexLocker lock(&sessionMutex_);
    int n = 0;
    for (auto it = sessions_.constBegin(); it != sessions_.constEnd(); ++it) {
        if (it.value())
            ++n;
    }
    return n;
}

bool TcpReactor::isSessionOpen(int index) const
{
    QMutexLocker lock(&sessionMutex_);
    const auto it = sessions_.constFind(index);
    return it != sessions_.constEnd() && !it.value().isNull();
}

qint64 TcpReactor::maxPendingSendTotal()
{
    return gMaxPendingSendTotal.loadAcquire();
}

void TcpReactor::setMaxPendingSendTotal(qint64 bytes)
{
    gMaxPendingSendTotal.storeRelease(bytes);
}

// Gives the working sessions that live on the calling thread, so on a thread that has none the
// list is empty and pendingSendTotal() is 0. The entries are QPointers because a session may go
// while the caller walks the list.
QList<QPointer<Session>> TcpReactor::liveSessions() const
{
    QList<QPointer<Session>> out;
    QMutexLocker lock(&sessionMutex_);
    for (auto it = sessions_.constBegin(); it != sessions_.constEnd(); ++it) {
        Session* s = it.value().data();
        if (s && s->thread() == QThread::currentThread() && s->isWorking())
            out << it.value();
    }
    return out;
}

qint64 TcpReactor::maxBodyBytes() const
{
    const qint64 process = Session::maxBodyBytes();
    // A reactor's own cap can only lower the process-wide one; 0 or less means it has none.
    return incomingCaps_.maxBodyBytes > 0 ? qMin(incomingCaps_.maxBodyBytes, process) : process;
}

bool TcpReactor::addHeldIncoming(qint64 delta)
{
    // The atomic add returns the total before the change, hence the second + delta. The amount
    // stays counted even when the answer is false: with a cap of 100, 90 held and 20 added, the
    // total is 110 until a negative delta takes some off.
    const qint64 total = heldIncoming_.fetchAndAddOrdered(delta) + delta;
    return delta <= 0 || incomingCaps_.maxHeldBytes <= 0 || total <= incomingCaps_.maxHeldBytes;
}

qint64 TcpReactor::pendingSendTotal() const
{
    qint64 total = 0;
    for (const QPointer<Session>& s : liveSessions()) {
        if (s)
            total += s->pendingSendBytes();
    }
    return total;
}

// Closes the session with the most bytes waiting, again and again, until size fits under the cap,
// but gives up rather than close one that has no more waiting than the asking session. With a cap
// of 32 MiB, others at 20 and 10, session at 1 and a size of 4, the sum is 35: the one at 20 is
// closed, and once it no longer counts the sum is 15.
bool TcpReactor::makeRoomToSend(Session* session, qint64 size)
{
    for (;;) {
        const QList<QPointer<Session>> live = liveSessions();
        qint64 total = 0;
        Session* largest = nullptr;
        for (const QPointer<Session>& s : live) {
            const qint64 pending = s ? s->pendingSendBytes() : 0;
            total += pending;
            if (s && (!largest || pending > largest->pendingSendBytes()))
                largest = s.data();
        }
        if (total + size <= maxPendingSendTotal())
            return true;
        if (!largest || largest == session || largest->pendingSendBytes() <= session->pendingSendBytes())
            return false;
        largest->closeForBound("bytes waiting to go out on all connections over their cap");
    }
}

void TcpReactor::holdRequest(int sessionIndex)
{
    QPointer<Session> s;
    {
        QMutexLocker lock(&sessionMutex_);
        s = sessions_.value(sessionIndex);
    }
    Session* session = s.data();
    if (!session)
        return;
    // On the session's own thread the hold is in force when this returns. releaseRequest() posts
    // its call even there, so a release that follows a hold from the same thread is run after it.
    if (session->thread() == QThread::currentThread())
        session->holdRequest();
    else
        QMetaObject::invokeMethod(
            session, [session]() { session->holdRequest(); }, Qt::QueuedConnection);
}

void TcpReactor::releaseRequest(int sessionIndex)
{
    QMutexLocker lock(&sessionMutex_);
    Session* s = sessions_.value(sessionIndex).data();
    if (s)
        QMetaObject::invokeMethod(
            s, [s]() { s->releaseRequest(); }, Qt::QueuedConnection);
}

void TcpReactor::checkSessions()
{
    const qint64 limit = idleLimit();
    const qint64 now = Clock::nowMs();
    for (const QPointer<Session>& s : liveSessions()) {
        if (!s)
            continue;
        s->checkTimeBounds();
        // A session with a held request or an owned file going out is not idle, however long ago
        // its last activity was. A limit of 0 or less turns the idle check off.
        if (limit > 0 && s->heldRequests() == 0 && !s->streamsOwnedFile() && now - s->lastActivityMs() >= limit)
            s->closeForBound("idle: no complete message and no output moving");
        else if (s->readingPaused())
            s->updateReading();
    }
}

void TcpReactor::append_ClientSession(void* session)
{
    auto* s = static_cast<Session*>(session);
    QMutexLocker lock(&sessionMutex_);
    sessions_.insert(s->index(), QPointer<Session>(s));
}

void TcpReactor::forgetSession(int index, Session* session)
{
    QMutexLocker lock(&sessionMutex_);
    const auto it = sessions_.find(index);
    if (it != sessions_.end() && (it.value().isNull() || it.value().data() == session))
        sessions_.erase(it);
}

// -1 removes all sessions, another value the one with that index; entries without a session are
// erased on every call. Sessions of the calling thread are deleted directly. Those of other
// threads are deleted there while this call waits in an event loop, so the caller's events are
// handled meanwhile.
void TcpReactor::remove_ClientSession(int index)
{
    QList<Session*> own;
    QEventLoop wait;
    int pending = 0;
    {
        QMutexLocker lock(&sessionMutex_);
        for (auto it = sessions_.begin(); it != sessions_.end();) {
            Session* s = it.value().data();
            if (!s) {
                it = sessions_.erase(it);
                continue;
            }
            if (index != -1 && index != it.key()) {
                ++it;
                continue;
            }
            if (s->thread() == QThread::currentThread()) {
                own << s;
            } else {
                ++pending;
                connect(
                    s, &QObject::destroyed, &wait,
                    [&pending, &wait]() {
                        if (--pending == 0)
                            wait.quit();
                    },
                    Qt::DirectConnection);
                s->deleteLater();
            }
            ++it;
        }
    }
    // The destructors take sessionMutex_ themselves (forgetSession).
    for (Session* s : own)
        delete s;
    if (pending > 0) {
        // The timer bounds the wait, in case a session's thread does not get round to deleting it.
        QTimer::singleShot(Clock::interval(kSessionDeleteWaitMs), &wait, &QEventLoop::quit);
        wait.exec();
    }
}

QList<int> TcpReactor::getAliveSession()
{
    QList<int> alive;
    QMutexLocker lock(&sessionMutex_);
    for (auto it = sessions_.constBegin(); it != sessions_.constEnd(); ++it) {
        if (it.value() && it.value()->isWorking())
            alive << it.key();
    }
    return alive;
}

// ---------------------------------------------------------------- tasks

void TcpReactor::append_TcpTask(const CTask_FormData& record)
{
    if (record.uuid.isEmpty())
        return;
    TcpTsk_Info info(record.uuid);
    info.url = record.url;
    QMutexLocker lock(&taskMutex_);
    tasks_.insert(record.uuid, info);
}

void TcpReactor::append_TcpTask(const QString& uuid)
{
    if (uuid.isEmpty())
        return;
    TcpTsk_Info info(uuid);
    info.url = uuid;
    QMutexLocker lock(&taskMutex_);
    tasks_.insert(uuid, info);
}

void TcpReactor::update_TcpTsk_ByUuid(QString uuid, QString key, QList<QVariant> values)
{
    QMutexLocker lock(&taskMutex_);
    auto it = tasks_.find(uuid);
    if (it == tasks_.end())
        return;
    TcpTsk_Info& t = it.value();
    if (key == QLatin1String("tskup_firstrecv_timing")) {
        t.firstrecv_timing = NetTime::nowMs();
        // The count starts at 1 here, not from the default -1: this key and two "tskup_recv_times"
        // after it make 3.
        t.recv_times = 1;
    } else if (key == QLatin1String("tskup_recv_times")) {
        t.recv_times += 1;
    } else if (key == QLatin1String("tskup_finishrecv_timing")) {
        t.finishrecv_timing = NetTime::nowMs();
    } else if (key == QLatin1String("tskup_chg_recvpacklength")) {
        t.tskup_chg_recvpacklength(values);
    } else if (key == QLatin1String("tskup_finishact_timing")) {
        t.finishact_timing = NetTime::nowMs();
    }
}

CVariant<TcpTsk_Info> TcpReactor::getTcpTask(QString uuid)
{
    CVariant<TcpTsk_Info> out;
    QMutexLocker lock(&taskMutex_);
    const auto it = tasks_.constFind(uuid);
    if (it != tasks_.constEnd())
        out.setValue(it.value());
    return out;
}

CVariant<TcpTsk_Info> TcpReactor::remove_TaskFromList(QString uuid)
{
    CVariant<TcpTsk_Info> out;
    QMutexLocker lock(&taskMutex_);
    auto it = tasks_.find(uuid);
    if (it != tasks_.end()) {
        TcpTsk_Info info = it.value();
        tasks_.erase(it);
        // The copy handed out gets its finish time here, since the entry itself is already erased.
        info.finishact_timing = NetTime::nowMs();
        out.setValue(info);
    }
    return out;
}

bool TcpReactor::isAliveTcpTask(QString uuid)
{
    QMutexLocker lock(&taskMutex_);
    return tasks_.contains(uuid);
}

void TcpReactor::sweepTcpTasks()
{
    const qint64 now = NetTime::nowMs();
    QMutexLocker lock(&taskMutex_);
    for (auto it = tasks_.begin(); it != tasks_.end();) {
        // The limit itself still stays: a difference of 60000 is kept, 60001 goes. erase() returns
        // the next entry, so the iterator advances by hand only when nothing was erased.
        if (now - it.value().create_timing > kTaskMaxAgeMs)
            it = tasks_.erase(it);
        else
            ++it;
    }
}

// ---------------------------------------------------------------- sending

void TcpReactor::addSendQueue(const CTask_FormData& record)
{
    const SCI_ExecObj_Send message(record);
    const int index = record.session_index;
    QList<QPointer<Session>> local;
    {
        QMutexLocker lock(&sessionMutex_);
        QList<Session*> targets;
        // -1, the default of a record's session_index, sends to every session and -2 to none;
        // another index sends to that session if it is still there.
        if (index == -1) {
            for (auto it = sessions_.constBegin(); it != sessions_.constEnd(); ++it)
                targets << it.value().data();
        } else if (index != -2) {
            const auto it = sessions_.constFind(index);
            if (it != sessions_.constEnd())
                targets << it.value().data();
        }
        for (Session* s : targets) {
            if (!s)
                continue;
            if (s->thread() == QThread::currentThread())
                local << QPointer<Session>(s);
            else
                s->SlotSendAction(message); // queued to the session's thread
        }
    }
    // On the reactor thread the write happens without the table lock: making
    // room for it may close other connections.
    for (const QPointer<Session>& s : local) {
        if (s)
            s->SlotSendAction(message);
    }
}

bool TcpReactor::post_async(const CTask_FormData& record)
{
    CTask_FormData copy(record);
    if (copy.uuid.isEmpty()) {
        // Only the copy gets the new uuid; the caller's record keeps its empty one. The running
        // number tells apart messages made within the same millisecond, ending in "#1", "#2" and
        // so on.
        copy.uuid = QStringLiteral("defalut#") +
                    Clock::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss_zzz")) + QLatin1Char('#') +
                    QString::number(gPostAsyncIndex.fetchAndAddOrdered(1) + 1);
    }
    // The task entry goes in before the message goes out, so that a quick
    // answer always finds it. A reply answers a task and nothing answers it:
    // it opens none (each answer would otherwise stay in the table for a
    // minute).
    if (!copy.url.isEmpty())
        append_TcpTask(copy);
    addSendQueue(copy);
    // True even when no session was there to take the message.
    return true;
}

bool TcpReactor::post_sync(CTask_FormData& request, CTask_FormData& reply, int timeout)
{
    if (timeout < 1 || timeout > 60000)
        return false;
    if (getAliveSession().isEmpty())
        return false;

    QEventLoop loop;
    QTimer bound;
    bound.setSingleShot(true);
    connect(&bound, &QTimer::timeout, &loop, [&loop]() { loop.exit(0); });
    QObject matcher;
    bool done = false;
    const QString want = request.uuid;
    // Connected before the request is sent, so a quick reply is not missed. The queued call runs
    // on the waiting thread, where matcher lives, so reply and loop are touched without a lock.
    const QMetaObject::Connection c = connect(
        this, &TcpReactor::sigResponse, &matcher,
        [&](CTask_FormData record, bool) {
            if (done || !record.uuid.contains(want))
                return;
            done = true;
            reply = record;
            loop.exit(1);
        },
        Qt::QueuedConnection);

    append_TcpTask(request);
    addSendQueue(request);
    bound.start(Clock::interval(timeout));
    // exec() gives 1 for a reply and 0 for the timeout, after which reply still holds what the
    // caller put in it.
    const int result = loop.exec();
    bound.stop();
    disconnect(c);
    return result == 1;
}

// ---------------------------------------------------------------- server

TcpServReactor::TcpServReactor() = default;

TcpServReactor::~TcpServReactor()
{
    // The job calls onFinish(), which belongs to this class, so the thread has to end before this
    // part of the object is gone.
    stopThread();
    QMutexLocker lock(&sessionMutex_);
    server_.reset();
}

bool TcpServReactor::isRunning() const
{
    {
        QMutexLocker lock(&sessionMutex_);
        if (!server_)
            return false;
    }
    return NetTime::nowFolded() - aliveStamp_.loadAcquire() <= kAliveWindow;
}

int TcpServReactor::maxConnections()
{
    return gMaxConnections.loadAcquire();
}

void TcpServReactor::setMaxConnections(int count)
{
    gMaxConnections.storeRelease(count);
}

qint64 TcpServReactor::idleLimitMs()
{
    return gIdleLimitMs.loadAcquire();
}

void TcpServReactor::setIdleLimitMs(qint64 ms)
{
    gIdleLimitMs.storeRelease(ms);
}

quint16 TcpServReactor::boundPort() const
{
    return static_cast<quint16>(boundPort_.loadAcquire());
}

bool TcpServReactor::onStart()
{
    QMutexLocker lock(&sessionMutex_);
    server_.reset(new CQTcpServer);
    // With the server as context the lambda runs on the thread that created it, the reactor's,
    // whatever thread the reactor object lives on.
    connect(server_.data(), &QTcpServer::newConnection, server_.data(), [this]() { acceptPending(); });
    if (!server_->listen(address_, port_)) {
        server_.reset();
        boundPort_.storeRelease(0);
        return false;
    }
    // With port 0 the system picks a free port, so the real one is asked of the server.
    boundPort_.storeRelease(server_->serverPort());
    return true;
}

void TcpServReactor::acceptPending()
{
    // Takes waiting connections until none is left. The lock covers only taking and counting,
    // since liveSessions() and append_ClientSession() below take it themselves.
    for (;;) {
        QTcpSocket* socket = nullptr;
        int open = 0;
        {
            QMutexLocker lock(&sessionMutex_);
            if (!server_ || !server_->hasPendingConnections())
                return;
            socket = server_->nextPendingConnection();
            // Sessions on their way out (socket no longer connected) hold
            // neither a connection nor buffers: they do not count.
            for (auto it = sessions_.constBegin(); it != sessions_.constEnd(); ++it) {
                if (it.value() && it.value()->isWorking())
                    ++open;
            }
        }
        if (!socket)
            return;
        // With 256 allowed and 256 open, a session without held requests is closed, open falls to
        // 255 and the newcomer is taken. If each one holds a request there is no candidate,
        // value() gives null and the newcomer is refused.
        if (open >= maxConnections()) {
            // The connection idle the longest makes room, unless every one
            // has a request waiting. Session indexes grow with every accept.
            QMap<int, Session*> candidates;
            for (const QPointer<Session>& s : liveSessions()) {
                if (s && s->heldRequests() == 0)
                    candidates.insert(s->index(), s.data());
            }
            const auto stampOf = [](const Session* s) { return PeerStamp{s->lastActivityMs(), quint64(s->index())}; };
            if (Session* oldest = candidates.value(quietest(candidates, stampOf))) {
                oldest->closeForBound("connection table full: the connection idle the longest makes room");
                --open;
            }
        }
        if (open >= maxConnections()) {
            const std::unique_ptr<QTcpSocket> refused(socket);
            static LogRate rate("connection refused");
            if (rate.admit(peerText(refused->peerAddress(), refused->peerPort())))
                qWarning() << "connection from" << refused->peerAddress().toString() << refused->peerPort()
                           << "refused:" << open << "connections open";
            refused->abort();
            continue;
        }
        updateSoftCnted();
        const int index = _increase_index_session.fetchAndAddOrdered(1) + 1;
        auto* session = new Session(this, socket, index);
        InitSession(session);
        append_ClientSession(session);
    }
}

void TcpServReactor::onFinish()
{
    // Runs on the reactor thread, where the accepted sessions live, so they are deleted directly.
    // The lock is taken only afterwards, because their destructors need it.
    remove_ClientSession(-1);
    QMutexLocker lock(&sessionMutex_);
    server_.reset();
}

// ---------------------------------------------------------------- client

TcpCliReactor::TcpCliReactor() = default;

TcpCliReactor::~TcpCliReactor()
{
    stopThread();
    remove_ClientSession(-1);
}

bool TcpCliReactor::isRunning() const
{
    // There is no stamp test here: a client counts as running from the start of its job, onStart()
    // included, until the job ends.
    return poolActive();
}

bool TcpCliReactor::onStart()
{
    CQTcpSocket* socket = nullptr;
    {
        QMutexLocker lock(&sessionMutex_);
        socket = new CQTcpSocket;
        socket->connectToHost(address_, port_, QIODevice::ReadWrite);
        // The event loop is not running yet, so the connection is waited for here, up to 200 ms.
        // The caller of initialize() waits along, and sessionMutex_ stays held meanwhile.
        if (!socket->waitForConnected(kConnectWaitMs)) {
            delete socket;
            return false;
        }
    }
    updateSoftCnted();
    const int index = _increase_index_session.fetchAndAddOrdered(1) + 1;
    auto* session = new Session(this, socket, index);
    InitSession(session);
    append_ClientSession(session);
    return true;
}

void TcpCliReactor::onFinish()
{
    remove_ClientSession(-1);
}

bool TcpCliReactor::hasSession()
{
    QMutexLocker lock(&sessionMutex_);
    for (auto it = sessions_.constBegin(); it != sessions_.constEnd(); ++it) {
        if (it.value())
            return true;
    }
    return false;
}

// Reconnects to the same address when the table holds a session that no longer works and none that
// does; an empty table does not reconnect. reAction() waits for the old thread to end and for the
// new connection, so this call can block.
QList<int> TcpCliReactor::getAliveSession()
{
    QList<int> alive;
    bool reconnect = false;
    {
        QMutexLocker lock(&sessionMutex_);
        for (auto it = sessions_.constBegin(); it != sessions_.constEnd(); ++it) {
            if (!it.value())
                continue;
            if (it.value()->isWorking())
                alive << it.key();
            else
                reconnect = true;
        }
    }
    // The reactor thread takes sessionMutex_ as it finishes: reconnect only
    // after releasing it.
    if (reconnect && alive.isEmpty() && reAction(address_, port_))
        return TcpReactor::getAliveSession();
    return alive;
}

} // namespace ZORBC

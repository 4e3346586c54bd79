/*
 * Sends one message to many subscribers and bounds what piles up behind slow ones. deliver() wraps
 * the message in one shared publication, then starts or queues a push for each target. A push that
 * ends comes back through onFinished(), which frees its slot and starts what waits, while a timer
 * runs check() for those out of time. The maps and totals belong to the delivery's thread;
 * updateCounts() copies them into the atomics that other threads read.
 */
#include "net/pushdelivery.h"

#include <QThread>

#include "net/execobj.h"
#include "net/tcppush2app.h"
#include "platform/clock.h"

PushDelivery::PushDelivery() : checkTimer_(new QTimer(this))
{
    checkTimer_->setInterval(Clock::interval(kCheckMs));
    connect(checkTimer_, &QTimer::timeout, this, &PushDelivery::check);
}

PushDelivery::~PushDelivery() = default;

void PushDelivery::deliver(const QList<Skt_Session>& targets, const CTask_FormData& message, qint64 publishedMs)
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (targets.isEmpty())
        return;
    auto publication = std::make_shared<Publication>();
    publication->message = message;
    publication->bytes = SCI_ExecObj_Send(message).approxBytes();
    publication->publishedMs = publishedMs;
    publication->serial = nextSerial_++;
    for (const Skt_Session& target : targets) {
        // Refused even when a connection is free. enqueue() relies on this: a push let through
        // fits the bound alone, so its first dropping loop ends before the queue is empty.
        if (publication->bytes > kMaxWaitingBytesPerSubscriber) {
            Tcp_Push2APP::logLost(
                "ERROR NOT SENT", message.url, target.address,
                QStringLiteral("%1 bytes, more than a subscriber may have waiting").arg(publication->bytes));
            continue;
        }
        const QString key = target.address + QLatin1Char(';') + QString::number(target.port);
        Subscriber& s = subscribers_[key];
        if (s.waiting.empty() && s.live.size() < kLivePerSubscriber)
            startPush(key, target, publication);
        else
            enqueue(key, target, publication);
    }
    updateCounts();
}

void PushDelivery::startPush(const QString& key, const Skt_Session& target, const PublicationPtr& publication)
{
    // Time spent waiting counts: a push published at 10000 has until 13000, so one started at
    // 12500 gets 500 ms.
    const qint64 deadline = publication->publishedMs + kPushLifeMs;
    if (Clock::monotonicMs() >= deadline) {
        Tcp_Push2APP::logLost("ERROR NOT SENT", publication->message.url, target.address,
                              QStringLiteral("its time passed before it could start"));
        return;
    }
    auto* push =
        new Tcp_Push2APP(target.address, target.port, publication->message, publication->publishedMs, deadline);
    push->setParent(this);
    subscribers_[key].live.append(push);
    // Queued: a push may end inside start() or inside a handler of its own
    // socket, and is deleted only once that has returned.
    connect(
        push, &Tcp_Push2APP::finished, this, [this, key, push]() { onFinished(key, push); }, Qt::QueuedConnection);
    push->start();
    // start() on a running timer would begin its interval anew, so frequent pushes could put the
    // check off without end.
    if (!checkTimer_->isActive())
        checkTimer_->start();
}

void PushDelivery::enqueue(const QString& key, const Skt_Session& target, const PublicationPtr& publication)
{
    Subscriber& s = subscribers_[key];
    s.waiting.push_back(Waiting{target, publication});
    s.waitingBytes += publication->bytes;
    ++waitingTotal_;
    // The first waiting reference adds the bytes, later ones only raise the count: 10 MiB waiting
    // for three subscribers adds 10 MiB to the total, not 30.
    if (waitingRefs_[publication.get()]++ == 0)
        waitingBytesTotal_ += publication->bytes;
    while (int(s.waiting.size()) > kMaxWaitingPerSubscriber || s.waitingBytes > kMaxWaitingBytesPerSubscriber)
        dropFront(key, "too many pushes waiting for this subscriber");
    // Each queue is in publication order, so comparing the fronts finds the oldest. Dropping one
    // lowers the byte total only when no other subscriber waits for the same publication, hence
    // the loop.
    while (waitingTotal_ > kMaxWaiting || waitingBytesTotal_ > kMaxWaitingBytes) {
        // The oldest waiting push of all subscribers goes.
        QString oldest;
        quint64 serial = 0;
        for (auto it = subscribers_.constBegin(); it != subscribers_.constEnd(); ++it) {
            if (!it->waiting.empty() && (oldest.isEmpty() || it->waiting.front().publication->serial < serial)) {
                oldest = it.key();
                serial = it->waiting.front().publication->serial;
            }
        }
        if (oldest.isEmpty())
            break;
        dropFront(oldest, "too many pushes waiting in all");
    }
    if (!checkTimer_->isActive())
        checkTimer_->start();
}

PushDelivery::Waiting PushDelivery::takeFront(Subscriber& s)
{
    // The queue must not be empty. This copy keeps the publication alive while its address is
    // still looked up in waitingRefs_.
    Waiting w = s.waiting.front();
    s.waiting.pop_front();
    s.waitingBytes -= w.publication->bytes;
    --waitingTotal_;
    const auto ref = waitingRefs_.find(w.publication.get());
    if (ref != waitingRefs_.end() && --ref.value() == 0) {
        waitingBytesTotal_ -= w.publication->bytes;
        waitingRefs_.erase(ref);
    }
    return w;
}

void PushDelivery::dropFront(const QString& key, const char* why)
{
    const Waiting w = takeFront(subscribers_[key]);
    Tcp_Push2APP::logLost("ERROR NOT SENT", w.publication->message.url, w.target.address, QString::fromLatin1(why));
}

void PushDelivery::startWaiting(const QString& key)
{
    Subscriber& s = subscribers_[key];
    // A loop, because startPush() opens nothing for a push whose time has passed, and the next one
    // then gets the slot.
    while (s.live.size() < kLivePerSubscriber && !s.waiting.empty()) {
        const Waiting w = takeFront(s);
        startPush(key, w.target, w.publication);
    }
}

void PushDelivery::onFinished(const QString& key, Tcp_Push2APP* push)
{
    const auto it = subscribers_.find(key);
    // A queued end can arrive after stop() has deleted the push, so the pointer is only compared
    // until it is found in live.
    if (it == subscribers_.end() || !it->live.removeOne(push))
        return;
    push->deleteLater();
    startWaiting(key);
    if (it->live.isEmpty() && it->waiting.empty())
        subscribers_.erase(it);
    updateCounts();
}

void PushDelivery::check()
{
    const qint64 now = Clock::monotonicMs();
    for (auto it = subscribers_.begin(); it != subscribers_.end();) {
        // finished is delivered queued, so a push that ends here cannot change live during the
        // loop.
        for (Tcp_Push2APP* push : qAsConst(it->live))
            push->checkDeadline(now);
        while (!it->waiting.empty() && now >= it->waiting.front().publication->publishedMs + kPushLifeMs)
            dropFront(it.key(), "its time passed while it waited");
        if (it->live.isEmpty() && it->waiting.empty())
            it = subscribers_.erase(it);
        else
            ++it;
    }
    updateCounts();
    // live_ is up to date here because updateCounts() has just run. startPush() and enqueue()
    // start the timer again.
    if (waitingTotal_ == 0 && live_.load() == 0)
        checkTimer_->stop();
}

void PushDelivery::stop()
{
    Q_ASSERT(QThread::currentThread() == thread());
    checkTimer_->stop();
    for (Subscriber& s : subscribers_) {
        for (Tcp_Push2APP* push : qAsConst(s.live))
            delete push;
    }
    subscribers_.clear();
    waitingRefs_.clear();
    waitingBytesTotal_ = 0;
    waitingTotal_ = 0;
    updateCounts();
}

void PushDelivery::updateCounts()
{
    int live = 0;
    for (const Subscriber& s : qAsConst(subscribers_))
        live += s.live.size();
    live_ = live;
    waiting_ = waitingTotal_;
    waitingBytes_ = waitingBytesTotal_;
}

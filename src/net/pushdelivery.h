#pragma once
// The delivery of the result pushes, on the API's push thread. Every target
// of a publication gets a connection of its own at once (Tcp_Push2APP),
// with a deadline of kPushLifeMs counted from the publication on the
// monotonic clock, so a subscriber that cannot be reached holds up no other.
// A subscriber (address and port) has at most kLivePerSubscriber pushes
// under way; its further pushes wait, at most kMaxWaitingPerSubscriber of
// them holding kMaxWaitingBytesPerSubscriber, and those of all subscribers
// together kMaxWaiting holding kMaxWaitingBytes (a publication's bytes
// counted once however many wait for it). A push beyond a bound drops the
// oldest waiting one; a waiting push whose deadline passes is dropped; each
// is lost with one line through the lost pushes' LogRate.

#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>

#include <atomic>
#include <deque>
#include <memory>

#include "net/taskformdata.h"

class Tcp_Push2APP;

// One push target: the subscriber's address as registered and its port.
struct Skt_Session
{
    QString address;
    int port = 0;
};

class PushDelivery : public QObject
{
    Q_OBJECT
public:
    PushDelivery();
    ~PushDelivery() override;

    static constexpr qint64 kPushLifeMs = 3000;
    static constexpr int kLivePerSubscriber = 2;
    static constexpr int kMaxWaitingPerSubscriber = 8;
    static constexpr qint64 kMaxWaitingBytesPerSubscriber = 16 * 1024 * 1024;
    static constexpr int kMaxWaiting = 256;
    static constexpr qint64 kMaxWaitingBytes = 64 * 1024 * 1024;
    // How often the deadlines are checked while pushes are under way.
    static constexpr int kCheckMs = 100;

    // Pushes message to every target; publishedMs is Clock::monotonicMs() at
    // its publication. The message carries its body in memory. On the
    // delivery's thread.
    void deliver(const QList<Skt_Session>& targets, const CTask_FormData& message, qint64 publishedMs);
    // Ends every push (on the delivery's thread), before its thread ends.
    void stop();

    // Pushes under way and waiting, and the bytes waiting (each publication
    // once); from any thread.
    int livePushes() const { return live_.load(); }
    int waitingPushes() const { return waiting_.load(); }
    qint64 waitingBytes() const { return waitingBytes_.load(); }

private:
    struct Publication
    {
        CTask_FormData message;
        qint64 bytes = 0;
        qint64 publishedMs = 0;
        quint64 serial = 0; // publication order
    };
    using PublicationPtr = std::shared_ptr<const Publication>;
    struct Waiting
    {
        Skt_Session target;
        PublicationPtr publication;
    };
    struct Subscriber
    {
        std::deque<Waiting> waiting;
        qint64 waitingBytes = 0;
        QList<Tcp_Push2APP*> live; // owned: deleted once ended
    };

    void startPush(const QString& key, const Skt_Session& target, const PublicationPtr& publication);
    void enqueue(const QString& key, const Skt_Session& target, const PublicationPtr& publication);
    // Takes the oldest waiting push of the subscriber; lost (logged) unless
    // it is started.
    Waiting takeFront(Subscriber& s);
    void dropFront(const QString& key, const char* why);
    void startWaiting(const QString& key);
    void onFinished(const QString& key, Tcp_Push2APP* push);
    void check();
    void updateCounts();

    QMap<QString, Subscriber> subscribers_; // by "address;port"
    QHash<const Publication*, int> waitingRefs_;
    qint64 waitingBytesTotal_ = 0;
    int waitingTotal_ = 0;
    quint64 nextSerial_ = 0;
    QTimer* checkTimer_;
    std::atomic<int> live_{0};
    std::atomic<int> waiting_{0};
    std::atomic<qint64> waitingBytes_{0};
};

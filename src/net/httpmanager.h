#pragma once
// Base of every network service: owns one reactor, keeps the route table
// from URL path to handler and dispatches received requests (and responses
// to the service's own requests) in one of four modes:
//   1  handlers on the service's thread (queued)
//   2  request handlers on the reactor thread, responses queued
//   3  request handlers on two worker threads, responses dropped
//   4  404 and 503 answered on the reactor thread, request handlers on the
//      service's thread (queued), responses on the reactor thread

#include "net/tcpreactor.h"

#include <QFuture>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSharedPointer>
#include <QThreadPool>

#include <functional>

enum ZORBT_TYPE : int
{
    ZORBT_SERVER = 0, // builds a ZORBC::TcpServReactor
    ZORBT_CLIENT = 1, // builds a ZORBC::TcpCliReactor
};

class HttpManager : public QObject
{
    Q_OBJECT
public:
    using Handler = std::function<void(CTask_FormData)>;

    explicit HttpManager(ZORBT_TYPE kind);
    ~HttpManager() override;

    virtual bool startReactor(const QHostAddress& address, unsigned short port, int mode);
    // Answers a request with a status and a text only (empty text: "OK").
    virtual void callback_immediately(const CTask_FormData& request, int code, QString msg);

    // Sends a record without waiting (nothing without a reactor).
    void sendAsync(const CTask_FormData& record);
    // Ends the mode-3 workers; with false starts them again.
    void Reload_Future_Workfunc(bool stopOnly);

    QSharedPointer<ZORBC::TcpReactor> reactor() const { return reactor_; }
    // Caps on incoming messages of every reactor started afterwards.
    void setIncomingCaps(const ZORBC::TcpReactor::IncomingCaps& caps) { incomingCaps_ = caps; }

public slots:
    virtual void SlotRecvResponse(CTask_FormData record, bool stashed);
    virtual void SlotRecvRequest(CTask_FormData record);
    virtual void SlotRecvRequest_Pre_ThreadMold2(CTask_FormData record);
    virtual void SlotRecvRequest_ThreadMold2(CTask_FormData record);

signals:
    void readyToClose();
    void new_message_arrive();

protected:
    // The peer a record came from, as the log names it.
    static QString peerOf(const CTask_FormData& record);
    void logTiming(const char* tag, const CTask_FormData& record) const;
    // The request or response is passed to this object's thread; its
    // connection counts it as waiting until call has run there.
    void queueToOwner(ZORBC::TcpReactor* reactor, int sessionIndex, std::function<void()> call);
    // A handler whose answer comes later holds its request (the connection
    // counts it as waiting) until it releases it with the answer.
    void holdRequest(int sessionIndex);
    void releaseRequest(int sessionIndex);
    void workerTakeOne();

    QSharedPointer<ZORBC::TcpReactor> reactor_;
    ZORBT_TYPE kind_;
    ZORBC::TcpReactor::IncomingCaps incomingCaps_;
    QMap<QString, Handler> routes_; // filled by the subclass's constructor
    QMutex mutex_;                  // guards requestQueue_ and busyUrls_
    QList<CTask_FormData> requestQueue_;
    QList<QFuture<void>> workerFutures_;
    QSharedPointer<QThreadPool> workerPool_;
    QList<QString> busyUrls_;
    // While a mode-4 handler runs on this object's thread, its sends wait
    // here: the path's busy mark goes before the reply leaves, so a client
    // that sends its next request on the reply never meets the mark.
    QList<CTask_FormData>* heldSends_ = nullptr;
    // The reactor whose request the mode-4 first step is handling; on that
    // reactor's thread only (one reactor runs at a time).
    ZORBC::TcpReactor* dispatchingReactor_ = nullptr;
};

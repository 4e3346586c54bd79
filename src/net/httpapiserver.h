#pragma once
// The HTTP API on port 10100: eight routes under "/v18/http/" answered on
// the GUI thread (product and counters, counts over a time range, the last
// cycle, its pictures, the operation log, clearing the counters, setting
// the clock, subscriptions), and the pushes of cycle results and pictures
// to the subscribers kept in "subscriber.ini". Every route refuses with 403
// while "device_workapifunc" is off. The API has no authentication.

#include <QMap>
#include <QSettings>
#include <QString>
#include <QThread>
#include <QTimer>
#include <QVariant>

#include <atomic>
#include <memory>

#include "net/httpmanager.h"
#include "net/network.h"
#include "net/recordanswer.h"

class OwnedFile;

struct Skt_Session
{
    QString address;
    int port = 0;
};

class HttpApiServer : public HttpManager
{
    Q_OBJECT
public:
    explicit HttpApiServer(ZORB_NETMN* manager);
    ~HttpApiServer() override;

    // (Re)starts the listener and reloads the subscriber table.
    void init();

    // Port the listener takes at init: 10100; tests pick 0 (a free port).
    static void setListenPort(quint16 port);
    // Port the running listener is bound to (0 without one).
    quint16 listenPort() const;
    // What requests may bring: every route takes a small JSON object (the
    // largest, a subscription list, some 100 bytes an entry), so a body may
    // have 64 KiB and the incomplete requests of all connections together
    // hold 64 MiB.
    static ZORBC::TcpReactor::IncomingCaps incomingCaps();

    // Routes.
    void httpapi__get_product_infos(const CTask_FormData& request);
    void httpapi__get_production_count_bytime(const CTask_FormData& request);
    void httpapi__get_last_detailinfo(const CTask_FormData& request);
    void httpapi__get_detected_picture(const CTask_FormData& request);
    void httpapi__get_records(const CTask_FormData& request);
    void httpapi__set_clear_curcount(const CTask_FormData& request);
    void httpapi__set_localclock(const CTask_FormData& request);
    void httpapi__subscriber_baseinfo(const CTask_FormData& request);

    // The installation's place for answers written beside ("tmp" in the
    // network workspace); emptied of what an earlier run left at the first
    // init.
    QString answerDir() const;

    // Live push targets of a topic; drops entries older than an hour.
    QList<Skt_Session> getSubscriber_FromTopic(const QString& topic);
    // Pushes the message to every live subscriber of the topic; from another
    // thread it queues itself to the GUI thread and returns 0.
    Q_INVOKABLE int publish_message(QString topic, const CTask_FormData& message);
    // A cycle finished: keeps a copy of its record and publishes it one
    // second later.
    void finish_PeriodRecord(const ZORB_NETMN::sAPI_LastDetect_Info& record);
    // A picture saved for the record with this uuid joins the pending copy.
    void addPendingPicture(const QString& uuid, int camera, int detect, bool isOk, const QString& path);

    // The most subscriptions the table keeps.
    static constexpr int kMaxSubscribers = 64;
    // A registration lives this long after the last one.
    static constexpr qint64 kSubscriptionLifeMs = 3600000;
    // Record answers written beside at once (being written, waiting or
    // sending); a request beyond them is answered 503, as a busy route is.
    // What they hold on disk together is bounded too
    // (RecordAnswerFiles::kMaxBytes).
    static constexpr int kMaxRecordAnswers = 8;

    QMap<QString, QVariant> subscribers;

public slots:
    void slot_delay_publish_detectinfo();

private:
    bool refuseWhenOff(const CTask_FormData& request);
    // The result object with status 200, code 0 and msg (the reply's text).
    void answer(const CTask_FormData& request, const QJsonObject& result,
                const QMap<QString, QString>& headers = QMap<QString, QString>(),
                const QString& msg = QStringLiteral("OK"));
    void answerError(const CTask_FormData& request, const QString& text);
    void storeSubscribers();
    // How the writing of a record answer ended.
    enum class RecordAnswerEnd
    {
        Written,    // the file goes out
        Failed,     // not written whole: 500
        OverBudget, // the answers' bytes on disk past their budget: 503
        PeerGone,   // or the server ends: nothing to answer
    };
    // On this thread: the answer goes out and the request is released.
    void sendRecordAnswer(const CTask_FormData& request, RecordAnswerEnd end, std::shared_ptr<const OwnedFile> file);
    // The last-cycle object of a record ("pictures" added).
    static QJsonObject lastCycleObject(const ZORB_NETMN::sAPI_LastDetect_Info& record);

    ZORB_NETMN* manager;
    QSettings* subscriberSettings = nullptr;
    QTimer publishTimer;
    CVariant<ZORB_NETMN::sAPI_LastDetect_Info> pendingPublish; // the copy the timer publishes
    // Connections to subscribers are made here, off the GUI thread.
    QThread pushThread;
    // Record answers are written here, one after the other.
    QThread recordThread;
    QObject recordWorker;
    std::atomic<bool> stopRecords{false};
    std::shared_ptr<RecordAnswerFiles> recordFiles = std::make_shared<RecordAnswerFiles>();
    bool answersSwept = false;

    friend class tst_HttpApi;
};

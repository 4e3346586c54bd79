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
#include "net/pushdelivery.h"
#include "net/recordanswer.h"

class OwnedFile;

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
    // Pushes the message to every live subscriber of the topic, each push
    // with a deadline counted from now (PushDelivery); from another thread
    // it queues itself to the GUI thread and returns 0. A picture push
    // carries the picture's bytes, read when it is published; a picture
    // that cannot be read then is not pushed.
    Q_INVOKABLE int publish_message(QString topic, const CTask_FormData& message);
    // The delivery of the pushes (its counts are read from any thread).
    const PushDelivery& pushDelivery() const { return *delivery; }
    // A cycle finished: keeps a copy of its record and publishes it one
    // second later.
    void finish_PeriodRecord(const ZORB_NETMN::sAPI_LastDetect_Info& record);
    // A picture saved for the record with this uuid joins the pending copy.
    void addPendingPicture(const QString& uuid, int camera, int detect, bool isOk, const QString& path);

    // The most subscriptions the table keeps.
    static constexpr int kMaxSubscribers = 64;
    // A registration lives this long after the last one.
    static constexpr qint64 kSubscriptionLifeMs = 3600000;
    // "subscriber.ini" takes a renewal's time when the stored one is at
    // least this far from it; a registration and an expiry are stored at
    // once.
    static constexpr qint64 kRenewalStoreMs = 60000;
    // The longest IPv6 text (with an IPv4 tail); a "subscriber_ip" must be an
    // IPv4 or IPv6 address of at most this many characters, not the
    // any-address.
    static constexpr int kMaxAddressChars = 45;
    static bool isSubscriberAddress(const QString& text);
    // Whether address and port are a server of this monitor: one of its
    // listening ports (the API's, the Modbus server's) on a loopback address
    // or an address of one of this machine's interfaces. Not taken as a
    // subscriber.
    bool isOwnService(const QString& address, int port) const;
    // A topic holds "detected_info" or "detected_picture" within at most
    // this many characters.
    static constexpr int kMaxTopicChars = 64;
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
    // Reads the table from "subscriber.ini" and drops the entries it would
    // not take now.
    void loadSubscribers();
    // Writes the table to "subscriber.ini" whole (its callers call it when
    // the table changed); when the disk does not take it, the old file stays
    // and tableUnwritten is set.
    void storeSubscribers();
    // Drops the entries older than kSubscriptionLifeMs; whether any went.
    // The age is measured on the monotonic clock (registeredAt), so setting
    // the system clock neither ends a registration nor stretches one.
    bool purgeSubscribers();
    // Notes when each entry of the table was registered on the monotonic
    // clock, for those not noted yet or whose stored time changed: from
    // their stored time against the wall clock now, a time after now as
    // just now, a time still as read at init kRenewalStoreMs later.
    void noteRegistrations();
    // After the table changed: whether any entry is of "detected_picture".
    void noteTopics();
    void publishAt(const QString& topic, CTask_FormData message, qint64 publishedMs);
    // A picture push's file read into the message (the other pushes are
    // left as they are); false when it cannot be read whole.
    static bool carryPicture(CTask_FormData* message);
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
    // Reads "subscriber.ini" at init; storeSubscribers writes it whole itself.
    QSettings* subscriberSettings = nullptr;
    QMap<QString, QVariant> storedSubscribers; // the table as last written
    // The table changed but could not be written: tried again at each
    // publication, registration and init until it goes through.
    bool tableUnwritten = false;
    // The times read from "subscriber.ini" at init: as a renewal's time is
    // written once a minute at most, an entry whose time is still the one
    // read may have been renewed up to kRenewalStoreMs later.
    QMap<QString, QVariant> loadedSubscribers;
    // When each entry of the table was registered: its stored time (what
    // "subscriber.ini" keeps, the wall clock's) and the monotonic clock's
    // time it stands for.
    struct Registered
    {
        qint64 storedMs = 0;
        qint64 monotonicMs = 0;
    };
    QMap<QString, Registered> registeredAt;
    // Whether a picture push has a subscriber: the image-saving thread reads
    // the picture for its push only then.
    std::atomic<bool> pictureSubscribers{false};
    QTimer publishTimer;
    CVariant<ZORB_NETMN::sAPI_LastDetect_Info> pendingPublish; // the copy the timer publishes
    // The pushes run here, off the GUI thread.
    QThread pushThread;
    std::unique_ptr<PushDelivery> delivery; // lives on pushThread
    // Record answers are written here, one after the other.
    QThread recordThread;
    QObject recordWorker;
    std::atomic<bool> stopRecords{false};
    std::shared_ptr<RecordAnswerFiles> recordFiles = std::make_shared<RecordAnswerFiles>();
    bool answersSwept = false;

    friend class tst_HttpApi;
    friend class tst_HttpApiPush;
};

#include "net/httpapiserver.h"

#include <QDate>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>

#include "core/lograte.h"
#include "core/main.h"
#include "core/mainhooks.h"
#include "net/apihooks.h"
#include "net/ownedfile.h"
#include "net/recordanswer.h"
#include "platform/systemclock.h"

namespace {
constexpr quint16 kApiPort = 10100;
quint16 gListenPort = kApiPort;

const char* const kOffText = "未启用API服务";
// A counter reset whose file could not be written (counters could not be stored).
const char* const kCountsNotStoredText = "计数无法保存";
const char* const kTimeFormat = "yyyy-MM-dd hh:mm:ss";
// A clock the system refused ("date" failed): the clock was not changed.
const char* const kClockNotSetText = "系统时间修改失败";
// The reply's text when the clock was set but the hardware clock could not
// take it: the time set is lost at the next restart or power loss.
const char* const kClockNotKeptText = "系统时间已修改，但未写入硬件时钟，断电或重启后不保留";
// The record and count routes walk at most this many days.
constexpr qint64 kMaxDays = 366;

// A record answer that could not be written beside (a full disk, a folder
// that cannot be written).
const char* const kRecordsFailedText = "记录查询失败";

// The answer to `request` whose body is the file at `path`, sent from disk.
CTask_FormData fileReply(const CTask_FormData& request, const QString& path, const QString& contentType)
{
    CTask_FormData reply;
    reply.url.clear();
    reply.uuid = request.uuid;
    reply.session_index = request.session_index;
    reply.device_id = gDeviceID;
    reply.content_type = contentType;
    reply.files.insert(path, QByteArray());
    return reply;
}
} // namespace

HttpApiServer::HttpApiServer(ZORB_NETMN* manager) : HttpManager(ZORBT_SERVER), manager(manager)
{
    setIncomingCaps(incomingCaps());
    publishTimer.setSingleShot(true);
    publishTimer.setInterval(1000);
    connect(&publishTimer, &QTimer::timeout, this, &HttpApiServer::slot_delay_publish_detectinfo);
    pushThread.setObjectName(QStringLiteral("api-push"));
    delivery.reset(new PushDelivery);
    delivery->moveToThread(&pushThread);
    pushThread.start();
    recordThread.setObjectName(QStringLiteral("api-records"));
    recordWorker.moveToThread(&recordThread);
    recordThread.start();

    auto bind = [this](const char* path, void (HttpApiServer::*handler)(const CTask_FormData&)) {
        routes_.insert(QString::fromLatin1(path), [this, handler](CTask_FormData r) { (this->*handler)(r); });
    };
    bind("/v18/http/get_product_infos", &HttpApiServer::httpapi__get_product_infos);
    bind("/v18/http/production_count_bytime", &HttpApiServer::httpapi__get_production_count_bytime);
    bind("/v18/http/get_last_detectinfo", &HttpApiServer::httpapi__get_last_detailinfo);
    bind("/v18/http/get_detected_picture", &HttpApiServer::httpapi__get_detected_picture);
    bind("/v18/http/get_records", &HttpApiServer::httpapi__get_records);
    bind("/v18/http/set_clear_curcount", &HttpApiServer::httpapi__set_clear_curcount);
    bind("/v18/http/set_localclock", &HttpApiServer::httpapi__set_localclock);
    bind("/v18/http/subscriber_baseinfo", &HttpApiServer::httpapi__subscriber_baseinfo);
}

HttpApiServer::~HttpApiServer()
{
    stopRecords = true;
    recordThread.quit();
    recordThread.wait();
    PushDelivery* d = delivery.get();
    QMetaObject::invokeMethod(
        d, [d]() { d->stop(); }, Qt::BlockingQueuedConnection);
    pushThread.quit();
    pushThread.wait();
    delivery.reset();
}

ZORBC::TcpReactor::IncomingCaps HttpApiServer::incomingCaps()
{
    ZORBC::TcpReactor::IncomingCaps caps;
    caps.maxBodyBytes = 64 * 1024;
    caps.maxHeldBytes = 64LL * 1024 * 1024;
    return caps;
}

void HttpApiServer::setListenPort(quint16 port)
{
    gListenPort = port;
}

quint16 HttpApiServer::listenPort() const
{
    const QSharedPointer<ZORBC::TcpReactor> r = reactor();
    return r ? r->boundPort() : 0;
}

void HttpApiServer::init()
{
    startReactor(QHostAddress::Any, gListenPort, 4);
    if (!answersSwept) {
        // Answers a run that ended in the middle of a send left behind.
        answersSwept = true;
        QDir dir(answerDir());
        for (const QString& name : dir.entryList({QStringLiteral("records-*")}, QDir::Files))
            dir.remove(name);
    }
    if (subscriberSettings)
        subscriberSettings->deleteLater();
    subscriberSettings =
        new QSettings(manager->workspace + QStringLiteral("subscriber.ini"), QSettings::IniFormat, this);
    if (tableUnwritten) {
        // The file is behind the table held here: the table stays and is
        // written now if the disk takes it.
        storeSubscribers();
    } else {
        loadSubscribers();
    }
    noteTopics();
    publishTimer.setSingleShot(true);
    publishTimer.setInterval(1000);
}

void HttpApiServer::loadSubscribers()
{
    subscribers = subscriberSettings->value(QStringLiteral("subscriber_groups")).toMap();
    storedSubscribers = subscribers;
    // Entries whose address is none or one of this monitor's servers, or
    // whose topic is too long (stored by an earlier version) would not be
    // taken now.
    bool dropped = false;
    for (auto it = subscribers.begin(); it != subscribers.end();) {
        const QString address = it.key().section(QLatin1Char(';'), 0, 0);
        if (!isSubscriberAddress(address) || isOwnService(address, it.key().section(QLatin1Char(';'), 1, 1).toInt()) ||
            it.key().section(QLatin1Char(';'), 2).size() > kMaxTopicChars) {
            it = subscribers.erase(it);
            dropped = true;
        } else {
            ++it;
        }
    }
    if (dropped)
        storeSubscribers();
    loadedSubscribers = subscribers;
    // What this run registered keeps its age; the rest is aged from its
    // stored time.
    noteRegistrations();
}

bool HttpApiServer::refuseWhenOff(const CTask_FormData& request)
{
    if (manager->device_workapifunc.loadRelaxed() != 0)
        return false;
    callback_immediately(request, 403, QString::fromUtf8(kOffText));
    return true;
}

void HttpApiServer::answer(const CTask_FormData& request, const QJsonObject& result,
                           const QMap<QString, QString>& headers, const QString& msg)
{
    CTask_FormData reply;
    reply.url.clear();
    reply.uuid = request.uuid;
    reply.session_index = request.session_index;
    reply.device_id = gDeviceID;
    reply.status = 200;
    reply.code = 0;
    reply.msg = msg;
    reply.json = result;
    reply.headers = headers;
    sendAsync(reply);
}

void HttpApiServer::answerError(const CTask_FormData& request, const QString& text)
{
    QJsonObject o;
    o.insert(QStringLiteral("errorstring"), text);
    answer(request, o);
}

void HttpApiServer::httpapi__get_product_infos(const CTask_FormData& request)
{
    if (refuseWhenOff(request))
        return;
    const ApiMachineState s = apiHooks().machineState ? apiHooks().machineState() : ApiMachineState();
    int maxCycles = 0;
    for (int c : s.allCycleNum)
        maxCycles = std::max(maxCycles, c);
    QJsonArray all;
    QJsonArray fail;
    for (int i = 0; i < numCamera && i < 8; ++i) {
        all.append(s.allNum[i]);
        fail.append(s.failNum[i]);
    }
    QJsonObject o;
    o.insert(QStringLiteral("camera_count"), numCamera);
    o.insert(QStringLiteral("device_sn"), gDeviceID);
    o.insert(QStringLiteral("device_id"), manager->devicename);
    o.insert(QStringLiteral("run_status"), s.runState == 3 ? 0 : 1);
    o.insert(QStringLiteral("detect_status"), s.alarmState != 2 ? 0 : (s.curDetect == 0 ? 1 : 2));
    o.insert(QStringLiteral("detect_all"), maxCycles);
    o.insert(QStringLiteral("detect_ng"), s.syncNGCycleNum);
    o.insert(QStringLiteral("detect_all_detail"), all);
    o.insert(QStringLiteral("detect_ng_detail"), fail);
    QMap<QString, QString> headers;
    headers.insert(QStringLiteral("Access-Control-Allow-Origin"), QStringLiteral("*"));
    answer(request, o, headers);
}

void HttpApiServer::httpapi__get_production_count_bytime(const CTask_FormData& request)
{
    if (refuseWhenOff(request))
        return;
    const QJsonValue start = request.json.value(QStringLiteral("starttime"));
    const QJsonValue finish = request.json.value(QStringLiteral("finishtime"));
    const QString format = QString::fromLatin1(kTimeFormat);
    if (!start.isString() || !finish.isString() || !QDateTime::fromString(start.toString(), format).isValid() ||
        !QDateTime::fromString(finish.toString(), format).isValid()) {
        answerError(request, QStringLiteral("参数错误"));
        return;
    }
    QJsonObject out;
    if (apiHooks().loadCount)
        apiHooks().loadCount(start.toString(), finish.toString(), out);
    out.insert(QStringLiteral("device_sn"), gDeviceID);
    out.insert(QStringLiteral("device_id"), manager->devicename);
    answer(request, out);
}

QJsonObject HttpApiServer::lastCycleObject(const ZORB_NETMN::sAPI_LastDetect_Info& record)
{
    QJsonObject o = record.detail;
    QJsonArray pictures;
    for (auto it = record.pictures.constBegin(); it != record.pictures.constEnd(); ++it) {
        const QStringList parts = it.key().split(QLatin1Char(';'));
        if (parts.size() != 3)
            continue;
        QJsonObject p;
        p.insert(QStringLiteral("camera_index"), parts[0].toInt());
        p.insert(QStringLiteral("detect_index"), parts[1].toInt());
        p.insert(QStringLiteral("detect_result"), parts[2] == QLatin1String("1"));
        p.insert(QStringLiteral("picture_name"), QFileInfo(it.value()).fileName());
        pictures.append(p);
    }
    o.insert(QStringLiteral("pictures"), pictures);
    return o;
}

void HttpApiServer::httpapi__get_last_detailinfo(const CTask_FormData& request)
{
    if (refuseWhenOff(request))
        return;
    ZORB_NETMN::sAPI_LastDetect_Info copy;
    {
        QMutexLocker lock(&manager->lastDetectInfo.mutex);
        if (manager->lastDetectInfo.values.isEmpty()) {
            lock.unlock();
            callback_immediately(request, 403, QStringLiteral("获取列表为空，需要先检测后获取信息。"));
            return;
        }
        copy = manager->lastDetectInfo.values.first();
    }
    answer(request, lastCycleObject(copy));
}

void HttpApiServer::httpapi__get_detected_picture(const CTask_FormData& request)
{
    if (refuseWhenOff(request))
        return;
    const QJsonObject& b = request.json;
    const int camera = b.value(QStringLiteral("camera_index")).toInt(-1);
    const int detect = b.value(QStringLiteral("detect_index")).toInt(-1);
    const bool ok = b.value(QStringLiteral("detect_result")).toBool(false);
    const QString name = b.value(QStringLiteral("picture_name")).toString();
    if (camera < 0 || detect < 0 || camera >= numCamera || detect >= gDNum) {
        answerError(request, QStringLiteral("参数错误"));
        return;
    }
    // A plain file name only, looked up directly in the picture folder of
    // the result; an OK picture also in the NG folder of the camera and
    // detection, where the OK picture of a cycle that also failed is kept
    // beside its NG picture.
    const bool plainName = !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
                           name != QLatin1String(".") && !name.contains(QLatin1String(".."));
    const auto pathIn = [&](bool okFolder) {
        return QStringLiteral("./alarmimage/camera%1/detect%2/%3/%4")
            .arg(camera + 1)
            .arg(detect + 1)
            .arg(okFolder ? QStringLiteral("OK") : QStringLiteral("NG"), name);
    };
    QString path = pathIn(ok);
    if (plainName && ok && !QFileInfo(path).isFile())
        path = pathIn(false);
    if (!plainName || !QFileInfo(path).isFile()) {
        answerError(request, QStringLiteral("未查询到图片"));
        return;
    }
    sendAsync(fileReply(request, path, QStringLiteral("image/jpeg")));
}

void HttpApiServer::httpapi__get_records(const CTask_FormData& request)
{
    if (refuseWhenOff(request))
        return;
    const QJsonObject& b = request.json;
    const QString format = QString::fromLatin1(kTimeFormat);
    RecordWindow window;
    window.start = QDateTime::fromString(b.value(QStringLiteral("datetime_start")).toString(), format);
    window.end = QDateTime::fromString(b.value(QStringLiteral("datetime_end")).toString(), format);
    if (!window.start.isValid() || !window.end.isValid() || window.start.date().daysTo(window.end.date()) > kMaxDays) {
        answerError(request, QStringLiteral("错误的时间格式"));
        return;
    }
    if (b.contains(QStringLiteral("recordtype"))) {
        const QString t = b.value(QStringLiteral("recordtype")).toString();
        if (t != QLatin1String("all"))
            window.type = t.isNull() ? QStringLiteral("") : t;
    }
    if (b.contains(QStringLiteral("operator"))) {
        const QString o = b.value(QStringLiteral("operator")).toString();
        if (o != QLatin1String("all"))
            window.oper = o.isEmpty() ? QStringLiteral("未登录") : o;
    }

    // The answer is written beside, off this thread, and sent from disk as
    // the connection drains; the request stays held until it is handed over.
    if (recordFiles->count() >= kMaxRecordAnswers) {
        callback_immediately(request, 503, QString());
        return;
    }
    std::shared_ptr<const OwnedFile> file = recordFiles->make(answerDir());
    if (!file) {
        static LogRate rate("record answer: no file can be made");
        if (rate.admit(peerOf(request)))
            qWarning() << "record answer: no file can be made in" << answerDir();
        callback_immediately(request, 500, QString::fromUtf8(kRecordsFailedText));
        return;
    }
    holdRequest(request.session_index);
    // The peer is looked for on the reactor the request came through, if any.
    const QWeakPointer<ZORBC::TcpReactor> via = reactor();
    QMetaObject::invokeMethod(
        &recordWorker,
        [this, request, window, file, via, viaReactor = !via.isNull()]() {
            // Written on while the server runs, the peer is there and the
            // answers' bytes on disk fit their budget.
            RecordAnswerEnd end = RecordAnswerEnd::Written;
            const auto mayGrow = [&](qint64 bytes) {
                const QSharedPointer<ZORBC::TcpReactor> r = via.toStrongRef();
                if (stopRecords || (viaReactor && !(r && r->isSessionOpen(request.session_index))))
                    end = RecordAnswerEnd::PeerGone;
                else if (bytes > 0 && !recordFiles->grow(file->path(), bytes))
                    end = RecordAnswerEnd::OverBudget;
                return end == RecordAnswerEnd::Written;
            };
            QFile out(file->path());
            bool ok = out.open(QIODevice::WriteOnly | QIODevice::Truncate) && writeRecordReply(window, out, mayGrow);
            ok = out.flush() && ok;
            out.close();
            ok = ok && out.error() == QFileDevice::NoError;
            if (!ok && end == RecordAnswerEnd::Written) {
                end = RecordAnswerEnd::Failed;
                // A day that could not be read is told where it was read.
                static LogRate rate("record answer could not be written");
                if (out.error() != QFileDevice::NoError && rate.admit(peerOf(request)))
                    qWarning() << "record answer could not be written:" << file->path() << out.errorString();
            }
            std::shared_ptr<const OwnedFile> done = ok ? file : nullptr;
            QMetaObject::invokeMethod(
                this, [this, request, end, done]() { sendRecordAnswer(request, end, done); }, Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

QString HttpApiServer::answerDir() const
{
    return QDir(manager->workspace).filePath(QStringLiteral("tmp"));
}

void HttpApiServer::sendRecordAnswer(const CTask_FormData& request, RecordAnswerEnd end,
                                     std::shared_ptr<const OwnedFile> file)
{
    if (end == RecordAnswerEnd::Failed) {
        callback_immediately(request, 500, QString::fromUtf8(kRecordsFailedText));
    } else if (end == RecordAnswerEnd::OverBudget) {
        const QString peer = peerOf(request);
        static LogRate rate("record answer refused: over the budget on disk");
        if (rate.admit(peer))
            qWarning() << "record answer for" << qPrintable(peer)
                       << "refused: the record answers' bytes on disk over their budget";
        callback_immediately(request, 503, QString());
    } else if (end == RecordAnswerEnd::Written) {
        // The reply of the JSON kind, its body from the file: the same head
        // and bytes.
        CTask_FormData reply = fileReply(request, file->path(), QStringLiteral("application/json"));
        reply.ownedFile = std::move(file);
        sendAsync(reply);
    }
    releaseRequest(request.session_index);
}

void HttpApiServer::httpapi__set_clear_curcount(const CTask_FormData& request)
{
    if (refuseWhenOff(request))
        return;
    if (apiHooks().clearCounters && !apiHooks().clearCounters()) {
        // Refused: the counters keep what they held, so nothing to record.
        callback_immediately(request, 500, QString::fromUtf8(kCountsNotStoredText));
        return;
    }
    if (gpMainHooks)
        gpMainHooks->InsertRecord(QStringLiteral("API: 清除计数"), QStringLiteral("API"));
    callback_immediately(request, 200, QString());
}

void HttpApiServer::httpapi__set_localclock(const CTask_FormData& request)
{
    if (refuseWhenOff(request))
        return;
    const QString format = QString::fromLatin1(kTimeFormat);
    QJsonObject o;
    const QString text = request.json.value(QStringLiteral("datetime")).toString();
    const QDateTime t = QDateTime::fromString(text, format);
    QString msg = QStringLiteral("OK");
    if (request.json.contains(QStringLiteral("datetime")) && t.isValid() && t.toString(format) == text) {
        // "success" and the record only for a clock the system took; a
        // hardware clock that could not take it is told in the reply's text.
        const SystemClock::SetResult set = SystemClock::set(text);
        if (set == SystemClock::SetResult::NotSet) {
            o.insert(QStringLiteral("result"), QString::fromUtf8(kClockNotSetText));
        } else {
            if (gpMainHooks)
                gpMainHooks->InsertRecord(QStringLiteral("API: 修改系统时间,") + text, QStringLiteral("API"));
            o.insert(QStringLiteral("result"), QStringLiteral("success"));
            if (set == SystemClock::SetResult::NotKept)
                msg = QString::fromUtf8(kClockNotKeptText);
        }
    } else {
        o.insert(QStringLiteral("result"), QStringLiteral("时间格式错误"));
    }
    answer(request, o, {}, msg);
}

ApiHooks& apiHooks()
{
    static ApiHooks hooks;
    return hooks;
}

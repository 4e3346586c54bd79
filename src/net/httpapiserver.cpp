#include "net/httpapiserver.h"

#include <QDate>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include "core/main.h"
#include "core/mainhooks.h"
#include "net/apihooks.h"
#include "platform/clock.h"
#include "platform/commandrunner.h"

namespace {
constexpr quint16 kApiPort = 10100;
quint16 gListenPort = kApiPort;

const char* const kOffText = "未启用API服务";
// A counter reset whose file could not be written (counters could not be stored).
const char* const kCountsNotStoredText = "计数无法保存";
const char* const kTimeFormat = "yyyy-MM-dd hh:mm:ss";
// The record and count routes walk at most this many days.
constexpr qint64 kMaxDays = 366;

// Rows of one operation-log day file, filtered with bound values.
void queryRecordDay(const QString& file, const QDate& day, const QString& from, const QString& to, const QString& type,
                    const QString& oper, QJsonArray& rows)
{
    const QString connection = QStringLiteral("apiRecord_") + QFileInfo(file).fileName();
    {
        if (QSqlDatabase::contains(connection))
            QSqlDatabase::removeDatabase(connection);
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(file);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            qWarning() << "Cannot open database:" << db.lastError().text();
        } else {
            QString sql = QStringLiteral("SELECT recordtime, recordpassword, remarks, recordtype FROM RECORD "
                                         "WHERE recordtime BETWEEN ? AND ?");
            if (!type.isNull())
                sql += QStringLiteral(" AND recordtype = ?");
            if (!oper.isNull())
                sql += QStringLiteral(" AND recordpassword = ?");
            QSqlQuery q(db);
            q.prepare(sql + QStringLiteral(";"));
            q.addBindValue(from);
            q.addBindValue(to);
            if (!type.isNull())
                q.addBindValue(type);
            if (!oper.isNull())
                q.addBindValue(oper);
            if (!q.exec()) {
                qWarning() << "查询失败：" << q.lastError().text();
            } else {
                const QString date = day.toString(QStringLiteral("yyyy-MM-dd"));
                while (q.next()) {
                    QString time = q.value(0).toString();
                    time.replace(QLatin1Char('.'), QLatin1Char(':'));
                    QJsonArray row;
                    row.append(date + QLatin1Char(' ') + time);
                    row.append(q.value(1).toString());
                    row.append(q.value(2).toString());
                    row.append(q.value(3).toString());
                    rows.append(row);
                }
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(connection);
}
} // namespace

HttpApiServer::HttpApiServer(ZORB_NETMN* manager) : HttpManager(ZORBT_SERVER), manager(manager)
{
    setIncomingCaps(incomingCaps());
    publishTimer.setSingleShot(true);
    publishTimer.setInterval(1000);
    connect(&publishTimer, &QTimer::timeout, this, &HttpApiServer::slot_delay_publish_detectinfo);
    pushThread.setObjectName(QStringLiteral("api-push"));
    pushThread.start();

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
    pushThread.quit();
    pushThread.wait();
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
    if (subscriberSettings)
        subscriberSettings->deleteLater();
    subscriberSettings =
        new QSettings(manager->workspace + QStringLiteral("subscriber.ini"), QSettings::IniFormat, this);
    subscribers = subscriberSettings->value(QStringLiteral("subscriber_groups")).toMap();
    publishTimer.setSingleShot(true);
    publishTimer.setInterval(1000);
}

bool HttpApiServer::refuseWhenOff(const CTask_FormData& request)
{
    if (manager->device_workapifunc.loadRelaxed() != 0)
        return false;
    callback_immediately(request, 403, QString::fromUtf8(kOffText));
    return true;
}

void HttpApiServer::answer(const CTask_FormData& request, const QJsonObject& result,
                           const QMap<QString, QString>& headers)
{
    CTask_FormData reply;
    reply.url.clear();
    reply.uuid = request.uuid;
    reply.session_index = request.session_index;
    reply.device_id = gDeviceID;
    reply.status = 200;
    reply.code = 0;
    reply.msg = QStringLiteral("OK");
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
    // A plain file name only, looked up directly in the picture folder.
    const QString path = QStringLiteral("./alarmimage/camera%1/detect%2/%3/%4")
                             .arg(camera + 1)
                             .arg(detect + 1)
                             .arg(ok ? QStringLiteral("OK") : QStringLiteral("NG"), name);
    const QFileInfo info(path);
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) ||
        name == QLatin1String(".") || name.contains(QLatin1String("..")) || !info.isFile()) {
        answerError(request, QStringLiteral("未查询到图片"));
        return;
    }
    CTask_FormData reply;
    reply.url.clear();
    reply.uuid = request.uuid;
    reply.session_index = request.session_index;
    reply.device_id = gDeviceID;
    reply.content_type = QStringLiteral("image/jpeg");
    reply.files.insert(path, QByteArray());
    sendAsync(reply);
}

void HttpApiServer::httpapi__get_records(const CTask_FormData& request)
{
    if (refuseWhenOff(request))
        return;
    const QJsonObject& b = request.json;
    const QString format = QString::fromLatin1(kTimeFormat);
    const QDateTime start = QDateTime::fromString(b.value(QStringLiteral("datetime_start")).toString(), format);
    const QDateTime end = QDateTime::fromString(b.value(QStringLiteral("datetime_end")).toString(), format);
    if (!start.isValid() || !end.isValid() || start.date().daysTo(end.date()) > kMaxDays) {
        answerError(request, QStringLiteral("错误的时间格式"));
        return;
    }
    QString type;
    if (b.contains(QStringLiteral("recordtype"))) {
        const QString t = b.value(QStringLiteral("recordtype")).toString();
        if (t != QLatin1String("all"))
            type = t.isNull() ? QStringLiteral("") : t;
    }
    QString oper;
    if (b.contains(QStringLiteral("operator"))) {
        const QString o = b.value(QStringLiteral("operator")).toString();
        if (o != QLatin1String("all"))
            oper = o.isEmpty() ? QStringLiteral("未登录") : o;
    }
    const QDate today = Clock::currentDateTime().date();
    const QString dayStart = QStringLiteral("00.00.00");
    const QString dayEnd = QStringLiteral("23.59.59");
    QJsonArray rows;
    QDate day = start.date();
    QString from = start.time().toString(QStringLiteral("hh.mm.ss"));
    // A reversed window holds nothing, also across days.
    while (start <= end) {
        const bool last = day >= end.date();
        const QString to = last ? end.time().toString(QStringLiteral("hh.mm.ss")) : dayEnd;
        QString file;
        if (day == today) {
            file = QStringLiteral("RECORD.db");
        } else {
            const QString name = day.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(".db");
            if (QFileInfo(QDir(QStringLiteral("RECORD")).filePath(name)).isFile())
                file = QStringLiteral("./RECORD/") + name;
        }
        if (!file.isEmpty() && QFileInfo(file).isFile())
            queryRecordDay(file, day, from, to, type, oper, rows);
        if (last)
            break;
        day = day.addDays(1);
        from = dayStart;
    }
    QJsonObject o;
    o.insert(QStringLiteral("record"), rows);
    answer(request, o);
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
    if (request.json.contains(QStringLiteral("datetime")) && t.isValid() && t.toString(format) == text) {
        CommandRunner::instance().run(QStringLiteral("date"), {QStringLiteral("-s"), text}, 3000);
        CommandRunner::instance().run(QStringLiteral("hwclock"), {QStringLiteral("--systohc")}, 3000);
        if (gpMainHooks)
            gpMainHooks->InsertRecord(QStringLiteral("API: 修改系统时间,") + text, QStringLiteral("API"));
        o.insert(QStringLiteral("result"), QStringLiteral("success"));
    } else {
        o.insert(QStringLiteral("result"), QStringLiteral("时间格式错误"));
    }
    answer(request, o);
}

ApiHooks& apiHooks()
{
    static ApiHooks hooks;
    return hooks;
}

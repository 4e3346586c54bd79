/*
 * Copies, moves and describes the message record that travels between sessions, and keeps the
 * timing of one network task. Copies and moves go through copyFrom() and takeFrom(), which carry
 * the fields but leave tsk_info to their callers. The same record serves requests and replies: an
 * empty url marks a reply, and getResponseFirstLine() chooses the kind of first line by it.
 * registerNetMetaTypes() makes the record usable as an argument of queued signals.
 */
#include "net/taskformdata.h"

#include "platform/clock.h"

#include <QAbstractSocket>
#include <QStringList>

TcpTsk_Info::TcpTsk_Info(const QString& uuid_) : uuid(uuid_)
{
    // The task's age counts from construction; a copy keeps the time of its original.
    create_timing = Clock::monotonicMs();
}

void TcpTsk_Info::tskup_chg_recvpacklength(const QList<QVariant>& args)
{
    if (args.isEmpty())
        return;
    const QVariant& first = args.first();
    if (first.userType() == QMetaType::Int)
        recvpacklength = first.toInt();
}

QMap<QString, QVariant> TcpTsk_Info::getReportParam() const
{
    // Each key is present in any case; a step not reached yet shows as -1.
    QMap<QString, QVariant> m;
    m.insert(QStringLiteral("_tsk_url"), url);
    m.insert(QStringLiteral("_tsk_uuid"), uuid);
    m.insert(QStringLiteral("_tsk_recvpacklength"), recvpacklength);
    m.insert(QStringLiteral("_tsk_create_timing"), create_timing);
    m.insert(QStringLiteral("_tsk_firstrecv_timing"), firstrecv_timing);
    m.insert(QStringLiteral("_tsk_finishrecv_timing"), finishrecv_timing);
    m.insert(QStringLiteral("_tsk_finishact_timing"), finishact_timing);
    m.insert(QStringLiteral("_tsk_recv_times"), recv_times);
    return m;
}

CTask_FormData::CTask_FormData(const CTask_FormData& other) : tsk_info(other.tsk_info)
{
    copyFrom(other);
}

CTask_FormData::CTask_FormData(CTask_FormData&& other) noexcept : tsk_info(other.tsk_info)
{
    takeFrom(other);
}

CTask_FormData& CTask_FormData::operator=(const CTask_FormData& other)
{
    if (this != &other) {
        copyFrom(other);
        tsk_info = other.tsk_info;
    }
    return *this;
}

CTask_FormData& CTask_FormData::operator=(CTask_FormData&& other) noexcept
{
    // Without this test a self-move would empty the record, since takeFrom() clears its source.
    if (this != &other) {
        takeFrom(other);
        tsk_info = other.tsk_info;
    }
    return *this;
}

CTask_FormData::~CTask_FormData()
{
    tsk_info.clear();
}

// A new field has to be added here and in takeFrom(), or copies and moves lose it without an
// error.
void CTask_FormData::copyFrom(const CTask_FormData& o)
{
    duplex_addr = o.duplex_addr;
    duplex_port = o.duplex_port;
    method = o.method;
    url = o.url;
    uuid = o.uuid;
    session_index = o.session_index;
    content_type = o.content_type;
    status = o.status;
    code = o.code;
    msg = o.msg;
    device_id = o.device_id;
    user_id = o.user_id;
    query = o.query;
    headers = o.headers;
    body = o.body;
    json = o.json;
    variants = o.variants;
    // Copying a cv::Mat shares its pixels, so pixels changed in place through one record show in
    // the other.
    mats = o.mats;
    files = o.files;
    ownedFile = o.ownedFile;
}

void CTask_FormData::takeFrom(CTask_FormData& o)
{
    duplex_addr = std::move(o.duplex_addr);
    duplex_port = o.duplex_port;
    method = std::move(o.method);
    url = std::move(o.url);
    uuid = std::move(o.uuid);
    session_index = o.session_index;
    content_type = std::move(o.content_type);
    status = o.status;
    code = o.code;
    msg = std::move(o.msg);
    device_id = std::move(o.device_id);
    user_id = std::move(o.user_id);
    query = std::move(o.query);
    headers = std::move(o.headers);
    body = std::move(o.body);
    json = std::move(o.json);
    variants = std::move(o.variants);
    mats = std::move(o.mats);
    files = std::move(o.files);
    ownedFile = std::move(o.ownedFile);
    // Leave the source's texts and containers empty whatever the moves did.
    o.duplex_addr.clear();
    o.method.clear();
    o.url.clear();
    o.uuid.clear();
    o.content_type.clear();
    o.msg.clear();
    o.device_id.clear();
    o.user_id.clear();
    o.query.clear();
    o.headers.clear();
    o.body.clear();
    o.json = QJsonObject();
    o.variants.clear();
    o.mats.clear();
    o.files.clear();
    o.ownedFile.reset();
}

// Images win over files and files over JSON: a record with one mat and a filled json is PkgImage.
// body plays no part.
int CTask_FormData::getTaskPkgType() const
{
    if (!mats.isEmpty())
        return PkgImage;
    if (!files.isEmpty())
        return PkgFile;
    if (!json.isEmpty())
        return PkgJson;
    return PkgEmpty;
}

QString CTask_FormData::getResponseFirstLine()
{
    if (url.isEmpty()) {
        if (status == 404) {
            // Whatever msg and code the record held is overwritten here, so a reader wants them
            // after this call.
            msg = QStringLiteral("no found url");
            code = -1;
            return QStringLiteral("HTTP/1.1 %1 Not Found").arg(status);
        }
        if (status == 503) {
            msg = QStringLiteral("服务器忙碌中");
            code = -1;
            return QStringLiteral("HTTP/1.1 %1 Service Unavailable").arg(status);
        }
        if (status == 413) {
            msg = QStringLiteral("request body too large");
            code = -1;
            return QStringLiteral("HTTP/1.1 %1 Payload Too Large").arg(status);
        }
        return QStringLiteral("HTTP/1.1 %1 OK").arg(status);
    }
    QString target = url;
    if (!query.isEmpty()) {
        QStringList pairs;
        // QMap runs in key order, so GET, /a and the query b=2, a=1 give "GET /a?a=1&b=2
        // HTTP/1.1".
        for (auto it = query.constBegin(); it != query.constEnd(); ++it)
            pairs << it.key() + QLatin1Char('=') + it.value();
        target += QLatin1Char('?') + pairs.join(QLatin1Char('&'));
    }
    // Both texts go in with one arg() call, so a %1 or %2 inside them is not taken for a place
    // marker.
    return QStringLiteral("%1 %2 HTTP/1.1").arg(method, target);
}

void registerNetMetaTypes()
{
    qRegisterMetaType<CTask_FormData>("CTask_FormData");
    // InitSession() receives stateChanged through a queued connection, which has to copy this
    // argument into an event.
    qRegisterMetaType<QAbstractSocket::SocketState>("QAbstractSocket::SocketState");
}

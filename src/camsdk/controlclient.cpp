/*
 * Talks to a camera by posting requests to fixed routes through a reactor and reading the JSON
 * parts and pictures of the reply. startReactor() creates the reactor and has to run first:
 * without one, exchanges fail and the asynchronous picture request does nothing. The synchronous
 * calls build a request, wait in exchange() and unpack the reply. The asynchronous one returns at
 * once, and its reply comes in through SlotRecvResponse(), which knows it by the stored uuid.
 * Mat2QImage() stands apart and turns a picture into a Qt image.
 */
#include "camsdk/controlclient.h"

#include <QDebug>
#include <QJsonValue>
#include <QUuid>

#include <opencv2/core.hpp>

namespace {

const QString kGetParams = QStringLiteral("/qarn2/camera/getparams");
const QString kSetParams = QStringLiteral("/qarn2/camera/setparams");
const QString kCommands = QStringLiteral("/qarn2/camera/commands");
const QString kGetPic = QStringLiteral("/qarn2/camera/getpic");
const QString kPostPic = QStringLiteral("/qarn2/camera/postpic");
constexpr int kControlTimeoutMs = 1000;

QJsonObject picBody()
{
    QJsonObject body;
    body.insert(QStringLiteral("compulsive"), false);
    return body;
}

QJsonObject resultObject(const QJsonObject& part)
{
    return part.value(QStringLiteral("result")).toObject();
}

} // namespace

TcpManager::TcpManager(ZORBT_TYPE kind) : reactorType(kind)
{
    // A queued connection can carry only registered types, and AutoConnection queues when the
    // signal is raised outside the receiver's thread.
    registerNetMetaTypes();
    qRegisterMetaType<cv::Mat>("cv::Mat");
}

TcpManager::~TcpManager() = default;

bool TcpManager::startReactor(const QHostAddress& address, unsigned short port)
{
    if (reactorType == ZORBT_CLIENT)
        reactor.reset(new ZORBC::TcpCliReactor);
    else if (reactorType == ZORBT_SERVER)
        reactor.reset(new ZORBC::TcpServReactor);
    if (!reactor)
        return false;
    // The slots are connected before the reactor starts, so a message that arrives right after the
    // start is not missed.
    reRecvMethod(Qt::AutoConnection, Qt::AutoConnection);
    return reactor->reAction(address, port);
}

void TcpManager::reRecvMethod(Qt::ConnectionType responseType, Qt::ConnectionType requestType)
{
    if (!reactor)
        return;
    reactor->blockAllRecvSIG();
    connect(reactor.data(), &ZORBC::TcpReactor::sigResponse, this, &TcpManager::SlotRecvResponse, responseType);
    connect(reactor.data(), &ZORBC::TcpReactor::sigRequest, this, &TcpManager::SlotRecvRequest, requestType);
}

TcpManager_Client::TcpManager_Client() : TcpManager(ZORBT_CLIENT)
{
}

CTask_FormData TcpManager_Client::makeRequest(const QString& route, const QJsonObject& body)
{
    CTask_FormData request;
    request.url = route;
    // Braceless uuids all have the same length, so none contains another:
    // the reactor matches a reply by containment.
    request.uuid = QStringLiteral("camctl#") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    request.json = body;
    return request;
}

QList<QJsonObject> TcpManager_Client::jsonParts(const CTask_FormData& reply)
{
    QList<QJsonObject> parts;
    for (auto it = reply.variants.constBegin(); it != reply.variants.constEnd(); ++it) {
        if (it.value().userType() == QMetaType::QJsonObject)
            parts << it.value().toJsonObject();
    }
    // The reply's own JSON goes last, so callers that keep the last part prefer it to objects
    // found among the variants.
    if (!reply.json.isEmpty())
        parts << reply.json;
    return parts;
}

QJsonObject TcpManager_Client::toJsonBody(const QMap<QString, QVariant>& map)
{
    QJsonObject body;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        body.insert(it.key(), QJsonValue::fromVariant(it.value()));
    return body;
}

cv::Mat TcpManager_Client::pictureOf(const CTask_FormData& reply)
{
    // With several pictures the last one counts; without one the result is an empty Mat.
    return reply.mats.isEmpty() ? cv::Mat() : reply.mats.last();
}

bool TcpManager_Client::exchange(CTask_FormData& request, CTask_FormData& reply, int timeoutMs)
{
    // The local pointer keeps the reactor alive through the wait, even when startReactor()
    // replaces the member meanwhile.
    const QSharedPointer<ZORBC::TcpReactor> r = reactor;
    return r && r->post_sync(request, reply, timeoutMs);
}

int TcpManager_Client::act_getparams(QJsonObject& params)
{
    CTask_FormData request = makeRequest(kGetParams);
    CTask_FormData reply;
    if (!exchange(request, reply, kControlTimeoutMs))
        return kCameraExchangeFailed;
    // Each part overwrites the one before: with results A and then B, params ends as B. A reply
    // without JSON parts leaves params as it was and still returns 0.
    for (const QJsonObject& part : jsonParts(reply))
        params = resultObject(part);
    return 0;
}

int TcpManager_Client::act_getparam(const QString& key, QMap<QString, QVariant>& params)
{
    Q_UNUSED(key)
    CTask_FormData request = makeRequest(kGetParams);
    CTask_FormData reply;
    if (!exchange(request, reply, kControlTimeoutMs))
        return kCameraExchangeFailed;
    const QList<QJsonObject> parts = jsonParts(reply);
    if (parts.isEmpty())
        return 0;
    params = resultObject(parts.last()).toVariantMap();
    return 0;
}

bool TcpManager_Client::isConnect()
{
    CTask_FormData request = makeRequest(kGetParams);
    CTask_FormData reply;
    if (!exchange(request, reply, kControlTimeoutMs))
        return false;
    // Connected means that a reply came in time and no JSON part of it lacks a result; a reply
    // without JSON parts passes too.
    for (const QJsonObject& part : jsonParts(reply)) {
        if (!part.contains(QStringLiteral("result")))
            return false;
    }
    return true;
}

int TcpManager_Client::act_getPicture(cv::Mat& image, QJsonObject& info, int timeoutMs)
{
    CTask_FormData request = makeRequest(kGetPic, picBody());
    CTask_FormData reply;
    if (!exchange(request, reply, timeoutMs))
        return kCameraExchangeFailed;
    const QList<QJsonObject> parts = jsonParts(reply);
    const cv::Mat picture = pictureOf(reply);
    if (picture.empty()) {
        // The caller must not take the picture it holds for a new one.
        image.release();
        qWarning().noquote() << QStringLiteral("getpic: reply %1 holds no usable image (%2 images, %3 JSON parts)")
                                    .arg(reply.uuid)
                                    .arg(reply.mats.size())
                                    .arg(parts.size());
        return kCameraExchangeFailed;
    }
    // info is written only when a picture came, and it takes the last part whole, not just its
    // result.
    for (const QJsonObject& part : parts)
        info = part;
    image = picture;
    return 0;
}

int TcpManager_Client::act_getPicture_sync(CTask_FormData& reply, int timeoutMs)
{
    CTask_FormData request = makeRequest(kGetPic, picBody());
    // A reply that holds no picture is a success here, unlike in act_getPicture(); the caller has
    // to look into it.
    return exchange(request, reply, timeoutMs) ? 0 : -1;
}

void TcpManager_Client::act_getPicture_async()
{
    const QSharedPointer<ZORBC::TcpReactor> r = reactor;
    if (!r)
        return;
    const CTask_FormData request = makeRequest(kGetPic, picBody());
    // The uuid is stored before posting, so the reply cannot arrive ahead of it. Only one is kept:
    // after a second request, a late reply to the first is ignored.
    pendingPicUuid = request.uuid;
    r->post_async(request);
}

QMap<QString, QVariant> TcpManager_Client::resultExchange(const QString& route, const QMap<QString, QVariant>& params,
                                                          bool* ok, const char* failText)
{
    QMap<QString, QVariant> result;
    CTask_FormData request = makeRequest(route, toJsonBody(params));
    CTask_FormData reply;
    const bool done = exchange(request, reply, kControlTimeoutMs);
    // An empty map alone cannot tell a failed exchange from a reply without results; this flag
    // does.
    if (ok)
        *ok = done;
    if (!done) {
        if (reactor)
            qDebug() << route << failText;
        return result;
    }
    for (const QJsonObject& part : jsonParts(reply)) {
        // Skipped so that a part without a result does not wipe what an earlier part gave.
        if (!part.contains(QStringLiteral("result")))
            continue;
        result = resultObject(part).toVariantMap();
        qDebug() << route << "response:" << result;
    }
    return result;
}

QMap<QString, QVariant> TcpManager_Client::act_setparams(const QMap<QString, QVariant>& params, bool* ok)
{
    const QMap<QString, QVariant> result = resultExchange(kSetParams, params, ok, "act_getParams work error!");
    qDebug() << "-----------------------------------------------";
    return result;
}

QMap<QString, QVariant> TcpManager_Client::act_Command(const QMap<QString, QVariant>& command, bool* ok)
{
    // A local flag is needed because ok may be null while the success line still depends on the
    // outcome.
    bool done = false;
    const QMap<QString, QVariant> result = resultExchange(kCommands, command, &done, "act_Command work error!");
    if (done)
        qDebug() << kCommands << "act_Command success!";
    if (ok)
        *ok = done;
    return result;
}

void TcpManager_Client::SlotRecvResponse(CTask_FormData reply, bool matched)
{
    Q_UNUSED(matched)
    if (pendingPicUuid.isEmpty() || reply.uuid != pendingPicUuid)
        return;
    // Cleared before the signals go out, so a directly connected slot that asks for the next
    // picture keeps its new uuid.
    pendingPicUuid.clear();
    for (auto it = reply.mats.constBegin(); it != reply.mats.constEnd(); ++it) {
        if (!it.value().empty())
            emit sigRecvPic(it.value());
    }
}

void TcpManager_Client::SlotRecvRequest(CTask_FormData request)
{
    // Pictures the camera posts on its own are neither answered nor kept.
    if (request.url == kPostPic)
        return;
}

QImage Mat2QImage(const cv::Mat& mat)
{
    const int w = mat.cols;
    const int h = mat.rows;
    // The row length in bytes has to be passed on: a tight row of 101 three-byte pixels is 303
    // bytes, while QImage by itself would assume rows padded to 304.
    const int step = static_cast<int>(mat.step);
    // rgbSwapped() returns an image with its own pixels, turned from OpenCV's usual BGR order to
    // RGB. The two formats below only wrap mat.data, so that buffer must outlive the returned
    // image and its shallow copies.
    if (mat.type() == CV_8UC3)
        return QImage(mat.data, w, h, step, QImage::Format_RGB888).rgbSwapped();
    if (mat.type() == CV_8UC4)
        return QImage(mat.data, w, h, step, QImage::Format_ARGB32);
    if (mat.type() == CV_8UC1)
        return QImage(mat.data, w, h, step, QImage::Format_Grayscale8);
    qDebug() << "ERROR: Mat could not be converted to QImage.";
    return QImage();
}

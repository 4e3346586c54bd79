/*
 * Answers camera requests from state that a test sets up beforehand. Two HTTP services route the
 * same four paths into CameraStandIn::handle, which logs the request, builds the reply and sends
 * it through the service that received it. The setters run on the test's thread and handle on the
 * reactor threads, so the state between them is touched under mutex_. Silence and held replies are
 * decided while a request is handled, so they have to be set before that request arrives. The
 * ports are published through CameraPorts for the lifetime of the object.
 */
#include "camerastandin.h"

#include "camsdk/velkincamera.h"
#include "net/httpmanager.h"

#include <QMutexLocker>

#include <opencv2/core.hpp>

// Both servers accept all four routes and differ only in the imagePort flag. It is logged with
// each request, so a test can tell which port a client used.
class StandInService : public HttpManager
{
public:
    StandInService(CameraStandIn* camera, bool imagePort) : HttpManager(ZORBT_SERVER), imagePort_(imagePort)
    {
        const QStringList routes{QStringLiteral("/qarn2/camera/getparams"), QStringLiteral("/qarn2/camera/setparams"),
                                 QStringLiteral("/qarn2/camera/commands"), QStringLiteral("/qarn2/camera/getpic")};
        for (const QString& route : routes) {
            // The handler keeps a bare pointer to the camera, so the camera's state has to outlive
            // the service.
            routes_.insert(route, [this, camera](CTask_FormData r) { camera->handle(this, r); });
        }
    }

    void send(const CTask_FormData& reply) { sendAsync(reply); }
    // 0 means that there is no reactor yet; running() relies on this.
    quint16 port() const { return reactor_ ? reactor_->boundPort() : 0; }
    bool imagePort() const { return imagePort_; }

    // Each service has its own map, so a held reply leaves through the server that took its
    // request. A request on the other port does not release it.
    QMap<QString, CTask_FormData> held; // by route, guarded by the camera's mutex

private:
    bool imagePort_;
};

CameraStandIn::CameraStandIn()
{
    // Filled without the lock, which is fine only because no server has been started yet.
    QJsonObject expose{{"value", 100}, {"max", 200}, {"min", 50}};
    QJsonObject sharp{{"value", 3}, {"max", 10}, {"min", 0}};
    params_.insert(QStringLiteral("expose"), expose);
    params_.insert(QStringLiteral("sharp"), sharp);
    images_.insert(QStringLiteral("img"), 1);
    control_.reset(new StandInService(this, false));
    image_.reset(new StandInService(this, true));
    // Mode 2: request handlers on the reactor thread.
    control_->startReactor(QHostAddress::LocalHost, 0, 2);
    image_->startReactor(QHostAddress::LocalHost, 0, 2);
    // Has to come after both starts: port 0 lets the system choose, so the real numbers exist only
    // once the reactors are bound.
    CameraPorts::set(controlPort(), imagePort());
}

CameraStandIn::~CameraStandIn()
{
    // The services go first, while the mutex and the state used by their handlers still exist.
    control_.reset();
    image_.reset();
    CameraPorts::reset();
}

bool CameraStandIn::running() const
{
    return controlPort() != 0 && imagePort() != 0;
}

quint16 CameraStandIn::controlPort() const
{
    return control_->port();
}

quint16 CameraStandIn::imagePort() const
{
    // stopImageServer leaves this pointer empty, and running() then turns false.
    return image_ ? image_->port() : 0;
}

void CameraStandIn::stopImageServer()
{
    // CameraPorts keeps the old number, so clients go on trying the closed port.
    image_.reset();
}

QJsonObject CameraStandIn::params() const
{
    QMutexLocker lock(&mutex_);
    return params_;
}

void CameraStandIn::setParams(const QJsonObject& params)
{
    QMutexLocker lock(&mutex_);
    params_ = params;
}

void CameraStandIn::setCommandAnswer(int answer)
{
    QMutexLocker lock(&mutex_);
    commandAnswer_ = answer;
}

void CameraStandIn::setImages(const QMap<QString, int>& images)
{
    QMutexLocker lock(&mutex_);
    images_ = images;
}

void CameraStandIn::setPictureBody(const QByteArray& contentType, const QByteArray& body)
{
    QMutexLocker lock(&mutex_);
    // Type and body change under one lock, so no reply can pair a new type with an old body.
    pictureType_ = contentType;
    pictureBody_ = body;
}

QByteArray CameraStandIn::pictureBody(int pixelBytes, QByteArray* contentType)
{
    const QByteArray boundary = "--picture-boundary";
    const auto part = [&boundary](const QByteArray& name, const QByteArray& type, const QByteArray& content) {
        return boundary + "\r\nContent-Disposition: form-data; name=\"" + name + "\"\r\nContent-Type: " + type +
               "\r\n\r\n" + content + "\r\n";
    };
    *contentType = "multipart/form-data;boundary=" + boundary;
    // The announced size is fixed: 32 x 24 x 1 = 768 bytes. Any other pixelBytes makes the content
    // contradict its description.
    return part("head", "application/json", R"({"mediaType":1})") +
           part("img-info", "application/json",
                R"({"datakey":"img","channels":1,"data_type":"data_type","size_width":32,"size_height":24})") +
           part("img", "application/octet-stream", QByteArray(pixelBytes, char(7))) + boundary + "\r\n";
}

void CameraStandIn::setSilent(const QString& route, bool silent)
{
    QMutexLocker lock(&mutex_);
    // Removing first keeps at most one entry per route, however often silence is switched on.
    silent_.removeAll(route);
    if (silent)
        silent_ << route;
}

void CameraStandIn::holdNextReply(const QString& route)
{
    QMutexLocker lock(&mutex_);
    holdRoutes_ << route;
}

QList<CameraStandIn::Request> CameraStandIn::requests() const
{
    QMutexLocker lock(&mutex_);
    return requests_;
}

int CameraStandIn::count(const QString& route) const
{
    QMutexLocker lock(&mutex_);
    int n = 0;
    for (const Request& r : requests_)
        n += r.url == route ? 1 : 0;
    return n;
}

void CameraStandIn::handle(StandInService* service, const CTask_FormData& request)
{
    CTask_FormData reply;
    reply.uuid = request.uuid; // the camera echoes the request's uuid
    reply.session_index = request.session_index;
    QList<CTask_FormData> toSend;
    {
        QMutexLocker lock(&mutex_);
        // Logged before the silence check, so unanswered requests still appear in requests() and
        // count().
        requests_ << Request{request.url, request.uuid, request.json, service->imagePort()};
        if (silent_.contains(request.url))
            return;
        if (request.url.endsWith(QLatin1String("/getparams"))) {
            reply.json = params_;
        } else if (request.url.endsWith(QLatin1String("/setparams"))) {
            QJsonObject result;
            for (auto it = request.json.constBegin(); it != request.json.constEnd(); ++it) {
                // An unknown key is reported and never added. With the default document,
                // {"expose": 120, "x": 1} is answered by {"expose": 0, "x": -3}.
                if (!params_.contains(it.key())) {
                    result.insert(it.key(), -3);
                    continue;
                }
                // Only "value" is replaced in a copy of the entry, so "max" and "min" survive the
                // write.
                QJsonObject entry = params_.value(it.key()).toObject();
                entry.insert(QStringLiteral("value"), it.value());
                params_.insert(it.key(), entry);
                result.insert(it.key(), 0);
            }
            reply.json = result;
        } else if (request.url.endsWith(QLatin1String("/commands"))) {
            QJsonObject result;
            for (auto it = request.json.constBegin(); it != request.json.constEnd(); ++it)
                result.insert(it.key(), commandAnswer_);
            reply.json = result;
        } else if (!pictureType_.isEmpty()) {
            reply.content_type = QString::fromLatin1(pictureType_);
            reply.files.insert(QString(), pictureBody_);
        } else {
            // Counts only replies built from images_, so the first such reply carries index 1;
            // fixed picture bodies do not advance it.
            ++pictures_;
            for (auto it = images_.constBegin(); it != images_.constEnd(); ++it)
                reply.mats.insert(it.key(), cv::Mat(24, 32, CV_8UC1, cv::Scalar(it.value())));
            reply.variants.insert(QStringLiteral("head"), QJsonObject{{"mediaType", 1}, {"index", pictures_}});
        }
        if (service->held.contains(request.url))
            toSend << service->held.take(request.url);
        if (holdRoutes_.removeOne(request.url)) {
            service->held.insert(request.url, reply);
            return;
        }
    }
    // The lock is released by now, so sending does not block the test's calls. A held reply was
    // queued earlier and thus leaves first, still carrying the uuid of its own request.
    toSend << reply;
    for (const CTask_FormData& r : toSend)
        service->send(r);
}

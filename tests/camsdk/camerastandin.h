#pragma once
// A network camera of ours on 127.0.0.1 for the SDK tests, built on the
// messaging core: a control server and an image server on free ports that
// speak the camera protocol of camsdk/controlclient.h. Handlers run on the
// servers' reactor threads, so the camera answers while the test thread
// blocks in a call.

#include "net/taskformdata.h"

#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>

#include <memory>

class StandInService;

class CameraStandIn
{
public:
    struct Request
    {
        QString url;
        QString uuid;
        QJsonObject body;
        bool imagePort = false;
    };

    // Starts both servers; CameraPorts then point at them.
    CameraStandIn();
    ~CameraStandIn();

    bool running() const;
    quint16 controlPort() const;
    quint16 imagePort() const;
    // Stops the image server (its port then refuses connections).
    void stopImageServer();

    // The parameter document served by getparams.
    QJsonObject params() const;
    void setParams(const QJsonObject& params);
    // The answer every command entry gets (default 0).
    void setCommandAnswer(int answer);
    // Images per picture reply: key -> grey value (default {"img": 1}).
    void setImages(const QMap<QString, int>& images);
    // Picture replies carry this body as it stands (an empty contentType:
    // the images of setImages again).
    void setPictureBody(const QByteArray& contentType, const QByteArray& body);
    // A multipart picture body announcing one 32 x 24 grey image "img" and
    // carrying pixelBytes bytes for it; its content type in *contentType.
    static QByteArray pictureBody(int pixelBytes, QByteArray* contentType);
    // Requests on the route are left unanswered while set.
    void setSilent(const QString& route, bool silent);
    // The next reply on the route is held back until the next request on
    // that route, and then sent just before that request's own reply.
    void holdNextReply(const QString& route);

    QList<Request> requests() const;
    int count(const QString& route) const;

private:
    friend class StandInService;
    void handle(StandInService* service, const CTask_FormData& request);

    mutable QMutex mutex_;
    QJsonObject params_;
    int commandAnswer_ = 0;
    QMap<QString, int> images_;
    QByteArray pictureType_;
    QByteArray pictureBody_;
    QList<QString> silent_;
    QList<QString> holdRoutes_;
    QList<Request> requests_;
    int pictures_ = 0;
    std::unique_ptr<StandInService> control_;
    std::unique_ptr<StandInService> image_;
};

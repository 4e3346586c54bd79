#pragma once
// Application side of a network camera's control and image connections.
// TcpManager owns one messaging-core reactor; TcpManager_Client speaks the
// camera protocol over it, one exchange per route under "/qarn2/camera/".
//
// Camera protocol (both ports; every message is a record of the messaging
// core):
//   request  POST <route>, "User-Agent" a uuid of its own for every request;
//            parameters, where the route takes any, are the JSON body of the
//            request (application/json), one member per parameter.
//   reply    echoes the request's uuid. Without pictures its body is the
//            core's JSON reply {"code", "msg", "result"}; with pictures it is
//            multipart/form-data: JSON parts by name plus the image parts.
//   routes   getparams  -> result: {name: {"value", "max", "min"}, ...}
//            setparams  body {name: value}  -> result: {name: int status}
//            commands   body {name: value}  -> result: {name: int answer}
//            getpic     body {"compulsive": false} -> JSON parts (picture
//                       information) and one or more images
//            postpic    sent by the camera; taken and left unanswered
// A reply is read through its JSON parts: the JSON objects of the record's
// variant map in ascending order of their names, followed by the JSON body
// when the reply has one.

#include "net/httpmanager.h"
#include "net/tcpreactor.h"

#include <QHostAddress>
#include <QImage>
#include <QJsonObject>
#include <QMap>
#include <QObject>
#include <QSharedPointer>
#include <QString>
#include <QVariant>

#include <opencv2/core/mat.hpp>

// Status of a control-client exchange that got no reply in time, had no
// live connection or no reactor.
constexpr int kCameraExchangeFailed = -12;

class TcpManager : public QObject
{
    Q_OBJECT
public:
    explicit TcpManager(ZORBT_TYPE kind);
    ~TcpManager() override;

    // Replaces the reactor by a new one of this manager's kind and starts it:
    // a client connects (200 ms wait), a server listens. True when it runs.
    virtual bool startReactor(const QHostAddress& address, unsigned short port);
    // Routes the reactor's receive signals to the two slots below.
    virtual void reRecvMethod(Qt::ConnectionType responseType, Qt::ConnectionType requestType);

    QSharedPointer<ZORBC::TcpReactor> reactor;
    const ZORBT_TYPE reactorType;

public slots:
    virtual void SlotRecvResponse(CTask_FormData reply, bool matched) = 0;
    virtual void SlotRecvRequest(CTask_FormData request) = 0;
};

class TcpManager_Client : public TcpManager
{
    Q_OBJECT
public:
    TcpManager_Client();

    // 0 and params set from the reply; kCameraExchangeFailed with params unchanged.
    int act_getparams(QJsonObject& params);
    // The same exchange (all parameters; key has no effect) as a variant map.
    int act_getparam(const QString& key, QMap<QString, QVariant>& params);
    // True unless the exchange failed or a JSON part of the reply lacks "result".
    bool isConnect();
    // One picture within timeoutMs (1..60000): 0 with image and info set from
    // the reply (the image shares the reply's pixels). kCameraExchangeFailed
    // without a reply in time (both unchanged), and for a reply without a
    // usable image (pictureOf), which is logged: image is then empty, info
    // unchanged.
    int act_getPicture(cv::Mat& image, QJsonObject& info, int timeoutMs);
    // One picture into the caller's record (the whole reply): 0 or -1.
    int act_getPicture_sync(CTask_FormData& reply, int timeoutMs);
    // Sends a picture request without waiting; its images come through
    // sigRecvPic. A later call replaces the awaited request.
    void act_getPicture_async();
    // The reply's "result" as a map (empty when it has none). *ok (when
    // given) tells whether the exchange succeeded.
    QMap<QString, QVariant> act_setparams(const QMap<QString, QVariant>& params, bool* ok = nullptr);
    // The reply's "result" as a map, like act_setparams.
    QMap<QString, QVariant> act_Command(const QMap<QString, QVariant>& command, bool* ok = nullptr);

    QString pendingPicUuid;

    // The request record of a route: a uuid of its own and, when given, the
    // parameters as JSON body.
    static CTask_FormData makeRequest(const QString& route, const QJsonObject& body = QJsonObject());
    // The JSON parts of a reply in reading order (see the protocol above).
    static QList<QJsonObject> jsonParts(const CTask_FormData& reply);
    // Every entry of the map as a JSON member (a value without a JSON form
    // becomes null).
    static QJsonObject toJsonBody(const QMap<QString, QVariant>& map);
    // The picture of a reply: its image whose key sorts last; empty when the
    // reply has none (the messaging core keeps no image whose pixel bytes are
    // not width x height x channels) or that one is empty.
    static cv::Mat pictureOf(const CTask_FormData& reply);

public slots:
    void SlotRecvResponse(CTask_FormData reply, bool matched) override;
    void SlotRecvRequest(CTask_FormData request) override;

signals:
    void sigRecvPic(cv::Mat image);

private:
    bool exchange(CTask_FormData& request, CTask_FormData& reply, int timeoutMs);
    QMap<QString, QVariant> resultExchange(const QString& route, const QMap<QString, QVariant>& params, bool* ok,
                                           const char* failText);
};

// A camera image as QImage: 3 channels (BGR) are copied into RGB888; 1 and
// 4 channels share the Mat's pixels (valid while the Mat's buffer lives);
// other types give a null image.
QImage Mat2QImage(const cv::Mat& mat);

Q_DECLARE_METATYPE(cv::Mat)

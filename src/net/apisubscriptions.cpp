// The subscriptions of the HTTP API: the subscriber table in
// "subscriber.ini", the delayed publication of each finished cycle and the
// pushes to the live subscribers of a topic.

#include <QDebug>
#include <QJsonArray>
#include <QJsonObject>

#include "core/lograte.h"
#include "core/main.h"
#include "net/httpapiserver.h"
#include "net/tcppush2app.h"
#include "platform/clock.h"

void HttpApiServer::storeSubscribers()
{
    if (!subscriberSettings)
        return;
    subscriberSettings->setValue(QStringLiteral("subscriber_groups"), subscribers);
    subscriberSettings->sync();
}

void HttpApiServer::httpapi__subscriber_baseinfo(const CTask_FormData& request)
{
    if (refuseWhenOff(request))
        return;
    const QJsonValue list = request.json.value(QStringLiteral("subscriber"));
    if (!list.isArray()) {
        answerError(request, QStringLiteral("参数错误"));
        return;
    }
    const qint64 now = Clock::nowMs();
    for (const QJsonValue& v : list.toArray()) {
        const QJsonObject o = v.toObject();
        if (!o.contains(QStringLiteral("subscriber_ip")) || !o.contains(QStringLiteral("subscriber_port")))
            continue;
        const QString address = o.value(QStringLiteral("subscriber_ip")).toString();
        const int port = o.value(QStringLiteral("subscriber_port")).toInt(0);
        const QString topic = o.value(QStringLiteral("subscriber_topic")).toString();
        if (!topic.contains(QLatin1String("detected_info")) && !topic.contains(QLatin1String("detected_picture")))
            continue;
        const QString entry = address + QLatin1Char(';') + QString::number(port) + QLatin1Char(';') + topic;
        // A full table takes renewals only.
        if (!subscribers.contains(entry) && subscribers.size() >= kMaxSubscribers) {
            static LogRate rate("[Subscriber] table full");
            if (rate.admit(address))
                qWarning().noquote() << "[Subscriber] table full, not registered:" << entry;
            continue;
        }
        subscribers.insert(entry, now);
    }
    storeSubscribers();
    getSubscriber_FromTopic(QString());
    QJsonArray entries;
    for (auto it = subscribers.constBegin(); it != subscribers.constEnd(); ++it)
        entries.append(it.key());
    QJsonObject o;
    o.insert(QStringLiteral("subscribe_result"), entries);
    answer(request, o);
}

QList<Skt_Session> HttpApiServer::getSubscriber_FromTopic(const QString& topic)
{
    QList<Skt_Session> out;
    if (manager->device_workapifunc.loadRelaxed() == 0)
        return out;
    const qint64 now = Clock::nowMs();
    for (auto it = subscribers.begin(); it != subscribers.end();) {
        if (now - it.value().toLongLong() > kSubscriptionLifeMs) {
            it = subscribers.erase(it);
            continue;
        }
        const QStringList parts = it.key().split(QLatin1Char(';'));
        if (parts.size() == 3 && parts[2] == topic && !parts[0].isEmpty()) {
            const int port = parts[1].toInt();
            if (port != -1)
                out.append(Skt_Session{parts[0], port});
        }
        ++it;
    }
    storeSubscribers();
    return out;
}

int HttpApiServer::publish_message(QString topic, const CTask_FormData& message)
{
    if (QThread::currentThread() != thread()) {
        QMetaObject::invokeMethod(this, "publish_message", Qt::QueuedConnection, Q_ARG(QString, topic),
                                  Q_ARG(CTask_FormData, message));
        return 0;
    }
    const QList<Skt_Session> targets = getSubscriber_FromTopic(topic);
    for (const Skt_Session& target : targets) {
        auto* push = new Tcp_Push2APP;
        push->setProperty("create-time", Clock::nowMs());
        push->setProperty("uuid", message.uuid);
        push->setProperty("type", message.url);
        push->moveToThread(&pushThread);
        const QString address = target.address;
        const int port = target.port;
        const CTask_FormData copy = message;
        QMetaObject::invokeMethod(
            push, [push, address, port, copy]() { push->push(address, port, copy); }, Qt::QueuedConnection);
    }
    return 1;
}

void HttpApiServer::finish_PeriodRecord(const ZORB_NETMN::sAPI_LastDetect_Info& record)
{
    if (manager->device_workapifunc.loadRelaxed() == 0)
        return;
    // The copy published is the one of the last cycle finished within the
    // second; a cycle started meanwhile neither replaces it nor takes its
    // pictures.
    pendingPublish.setValue(record);
    if (!publishTimer.isActive())
        publishTimer.start();
}

void HttpApiServer::addPendingPicture(const QString& uuid, int camera, int detect, bool isOk, const QString& path)
{
    QMutexLocker lock(&pendingPublish.mutex);
    if (pendingPublish.values.isEmpty() || pendingPublish.values.first().uuid != uuid)
        return;
    pendingPublish.values.first().pictures.insert(QStringLiteral("%1;%2;%3").arg(camera).arg(detect).arg(isOk ? 1 : 0),
                                                  path);
}

void HttpApiServer::slot_delay_publish_detectinfo()
{
    ZORB_NETMN::sAPI_LastDetect_Info record;
    {
        QMutexLocker lock(&pendingPublish.mutex);
        if (pendingPublish.values.isEmpty())
            return;
        record = pendingPublish.values.takeFirst();
    }
    if (manager->device_workapifunc.loadRelaxed() == 0)
        return;
    CTask_FormData push;
    push.method = QStringLiteral("POST");
    push.url = QStringLiteral("/v18/http/post_detected_info");
    push.uuid = record.uuid;
    push.device_id = gDeviceID;
    push.json = lastCycleObject(record);
    publish_message(QStringLiteral("detected_info"), push);
}

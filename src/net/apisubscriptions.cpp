// The subscriptions of the HTTP API: the subscriber table in
// "subscriber.ini", the delayed publication of each finished cycle and the
// pushes to the live subscribers of a topic.

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>
#include <QNetworkInterface>
#include <algorithm>

#include "core/inifile.h"
#include "core/lograte.h"
#include "core/main.h"
#include "net/httpapiserver.h"
#include "net/modbusserver.h"
#include "net/tcppush2app.h"
#include "platform/clock.h"

namespace {
// noteTopics compares this text with a subscriber's topic exactly, not as a part of it.
const QString kPictureTopic = QStringLiteral("detected_picture");
const char* const kSubscriptionNotStoredText = "订阅无法保存";
const char* const kTableFullText = "订阅表已满";

// The address as 16 bytes, an IPv4 address as mapped into IPv6 (so that
// both texts of one IPv4 address compare equal), the scope left out.
Q_IPV6ADDR canonical(const QHostAddress& address)
{
    bool v4 = false;
    const quint32 ipv4 = address.toIPv4Address(&v4);
    return v4 ? QHostAddress(ipv4).toIPv6Address() : address.toIPv6Address();
}

bool sameHost(const QHostAddress& a, const QHostAddress& b)
{
    // All 16 bytes must match; comparing the texts instead would miss one host written in two
    // ways.
    const Q_IPV6ADDR x = canonical(a);
    const Q_IPV6ADDR y = canonical(b);
    return std::equal(x.c, x.c + 16, y.c);
}

} // namespace

bool HttpApiServer::isSubscriberAddress(const QString& text)
{
    // The length is checked before the text is parsed. setAddress takes literal addresses only, so
    // a host name is refused here without a lookup.
    QHostAddress address;
    if (text.isEmpty() || text.size() > kMaxAddressChars || !address.setAddress(text))
        return false;
    // The any-address (of either family) reaches this machine itself.
    return !sameHost(address, QHostAddress(QHostAddress::AnyIPv4)) &&
           !sameHost(address, QHostAddress(QHostAddress::AnyIPv6));
}

// Tells whether a push to this target would end at one of this program's own listening ports. The
// cheap port test comes first, so the network interfaces are listed only for a port that matches.
bool HttpApiServer::isOwnService(const QString& address, int port) const
{
    const QList<quint16> own = {listenPort(), ModbusServer::configuredPort()};
    // The port is compared by its low 16 bits: 73616 (65536 + 8080) counts as 8080. Zero and
    // negative ports match no service.
    if (port <= 0 || !own.contains(quint16(port)))
        return false;
    const QHostAddress host(address);
    if (host.isLoopback())
        return true;
    // The addresses are listed anew at each call, so an interface that came up or changed its
    // address since is taken into account.
    const QList<QHostAddress> mine = QNetworkInterface::allAddresses();
    return std::any_of(mine.cbegin(), mine.cend(), [&host](const QHostAddress& a) { return sameHost(a, host); });
}

// Writes the whole table at once. On success storedSubscribers becomes the copy of what the file
// holds; on failure that copy stays as it was and tableUnwritten makes the callers try again.
void HttpApiServer::storeSubscribers()
{
    if (!subscriberSettings)
        return;
    const QString file = subscriberSettings->fileName();
    // One line when writing starts to fail, one when it goes through again.
    static LogRate rate("[Subscriber] table write");
    QString error;
    if (!writeIniWhole(file, {{QStringLiteral("subscriber_groups"), subscribers}}, &error)) {
        // The flag is tested before the rate, so repeated failures neither log nor use up the
        // rate: only the change from written to unwritten asks for a line.
        if (!tableUnwritten && rate.admit())
            qWarning().noquote() << QStringLiteral("[Subscriber] the table could not be written to %1 (%2): the old "
                                                   "file is kept, the table tried again at each publication")
                                        .arg(file, error);
        tableUnwritten = true;
        return;
    }
    // The registration handler compares against this copy to decide whether a renewal is due for
    // writing and whether the client's entry is really on disk.
    storedSubscribers = subscribers;
    if (tableUnwritten && rate.admit())
        qInfo().noquote() << "[Subscriber] the table written again to" << file;
    tableUnwritten = false;
}

void HttpApiServer::noteTopics()
{
    // Worked out in a local first and assigned once, so publish_message, which reads the flag on
    // its caller's thread, does not see a passing false during a recount.
    bool pictures = false;
    for (auto it = subscribers.constBegin(); it != subscribers.constEnd() && !pictures; ++it)
        pictures = it.key().section(QLatin1Char(';'), 2) == kPictureTopic;
    pictureSubscribers = pictures;
}

// Registers each listed subscriber by itself: an unfit item is passed over and the rest still
// count. The order is purge, register, store, recount the topics, answer, so that the answer
// reflects what the table and the file hold by then.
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
    // Expired entries go first, so that they leave room for new ones.
    bool changed = purgeSubscribers();
    bool tableFull = false;
    QStringList registered;
    for (const QJsonValue& v : list.toArray()) {
        const QJsonObject o = v.toObject();
        if (!o.contains(QStringLiteral("subscriber_ip")) || !o.contains(QStringLiteral("subscriber_port")))
            continue;
        const QString address = o.value(QStringLiteral("subscriber_ip")).toString();
        // A port that is missing or not given as a JSON number reads as 0.
        const int port = o.value(QStringLiteral("subscriber_port")).toInt(0);
        const QString topic = o.value(QStringLiteral("subscriber_topic")).toString();
        if (!topic.contains(QLatin1String("detected_info")) && !topic.contains(QLatin1String("detected_picture")))
            continue;
        // The warnings are limited per peer and quote a cut text with its full length, so one
        // client can neither flood the log nor fill it with a single long value.
        if (topic.size() > kMaxTopicChars) {
            static LogRate rate("[Subscriber] topic refused");
            if (rate.admit(peerOf(request)))
                qWarning().noquote() << "[Subscriber] not registered, a topic longer than" << kMaxTopicChars
                                     << "characters:" << topic.left(kMaxTopicChars)
                                     << QStringLiteral("(%1 characters)").arg(topic.size());
            continue;
        }
        if (!isSubscriberAddress(address)) {
            static LogRate rate("[Subscriber] address refused");
            if (rate.admit(peerOf(request)))
                qWarning().noquote() << "[Subscriber] not registered, not a subscriber's IPv4 or IPv6 address:"
                                     << address.left(kMaxAddressChars)
                                     << QStringLiteral("(%1 characters)").arg(address.size());
            continue;
        }
        if (isOwnService(address, port)) {
            static LogRate rate("[Subscriber] own service refused");
            if (rate.admit(peerOf(request)))
                qWarning().noquote() << "[Subscriber] not registered, a listening port of this monitor:" << address
                                     << port;
            continue;
        }
        // The key joins address, port and topic with semicolons, and getSubscriber_FromTopic
        // splits it there again. A second topic, or another spelling of the address, is therefore
        // an entry of its own.
        const QString entry = address + QLatin1Char(';') + QString::number(port) + QLatin1Char(';') + topic;
        const bool known = subscribers.contains(entry);
        // A full table takes renewals only.
        if (!known && subscribers.size() >= kMaxSubscribers) {
            static LogRate rate("[Subscriber] table full");
            if (rate.admit(address))
                qWarning().noquote() << "[Subscriber] table full, not registered:" << entry;
            tableFull = true;
            continue;
        }
        // A renewal overwrites the time of the entry it finds, so the same client asking again
        // does not use another place in the table.
        subscribers.insert(entry, now);
        // Wall time and monotonic time are noted as a pair. noteRegistrations recognises the entry
        // by the wall time and purgeSubscribers measures its age by the monotonic one.
        registeredAt.insert(entry, Registered{now, Clock::monotonicMs()});
        registered << entry;
        // A renewal's time is stored once a minute at most.
        if (!known || !storedSubscribers.contains(entry) ||
            qAbs(now - storedSubscribers.value(entry).toLongLong()) >= kRenewalStoreMs)
            changed = true;
    }
    // A recent renewal lives in memory only until a later write. The absolute difference above
    // makes a clock set far back count as due too. A write that failed earlier is tried again even
    // when this request changed nothing.
    if (changed || tableUnwritten)
        storeSubscribers();
    // Needed even when nothing was registered, since the purge above may have removed the last
    // picture subscriber.
    noteTopics();
    // The client is told that what it asked for is not all registered (the
    // entries taken stay).
    if (tableFull) {
        // This answer comes before the check for unstored entries, so a client that meets both
        // conditions hears of the full table.
        callback_immediately(request, 403, QString::fromUtf8(kTableFullText));
        return;
    }
    // A registration the file does not hold would be lost by a kill: the
    // client is told (it is kept and written once the disk takes it).
    const bool unstored =
        subscriberSettings && std::any_of(registered.cbegin(), registered.cend(),
                                          [this](const QString& entry) { return !storedSubscribers.contains(entry); });
    if (unstored) {
        callback_immediately(request, 500, QString::fromUtf8(kSubscriptionNotStoredText));
        return;
    }
    // The reply lists the whole table, other clients' entries included. An item refused above
    // shows only by its absence from the list.
    QJsonArray entries;
    for (auto it = subscribers.constBegin(); it != subscribers.constEnd(); ++it)
        entries.append(it.key());
    QJsonObject o;
    o.insert(QStringLiteral("subscribe_result"), entries);
    answer(request, o);
}

// Brings registeredAt in line with the table: notes without an entry are dropped, and an entry
// without a note, or with another wall time, gets a monotonic time worked out from its stored one.
// purgeSubscribers relies on each entry having a note afterwards.
void HttpApiServer::noteRegistrations()
{
    const qint64 wall = Clock::nowMs();
    const qint64 monotonic = Clock::monotonicMs();
    for (auto it = registeredAt.begin(); it != registeredAt.end();) {
        if (subscribers.contains(it.key()))
            ++it;
        else
            it = registeredAt.erase(it);
    }
    for (auto it = subscribers.constBegin(); it != subscribers.constEnd(); ++it) {
        const qint64 stored = it.value().toLongLong();
        const auto noted = registeredAt.constFind(it.key());
        // The same wall time means the same registration, so its monotonic time stands. Working it
        // out again would let a changed clock alter the entry's age.
        if (noted != registeredAt.constEnd() && noted.value().storedMs == stored)
            continue;
        // A time as read at init may be a renewal's minute behind (one is
        // stored once a minute at most).
        const auto loaded = loadedSubscribers.constFind(it.key());
        const bool asRead = loaded != loadedSubscribers.constEnd() && loaded.value().toLongLong() == stored;
        // With the monotonic clock at 5000000 and a time stored 600000 ms ago, the entry is dated
        // 4400000, or 4460000 when it was read at init and gets the minute's grace. A stored time
        // that lies in the future counts as now.
        registeredAt.insert(
            it.key(), Registered{stored, monotonic - qMax<qint64>(0, wall - stored) + (asRead ? kRenewalStoreMs : 0)});
    }
}

bool HttpApiServer::purgeSubscribers()
{
    // Must come first: value() on a missing note would give a default time instead of the entry's
    // own.
    noteRegistrations();
    // Ages are measured on the monotonic clock, so setting the system time neither expires live
    // subscribers nor keeps dead ones.
    const qint64 now = Clock::monotonicMs();
    bool removed = false;
    for (auto it = subscribers.begin(); it != subscribers.end();) {
        // An entry exactly as old as the limit stays; it goes once it is older.
        if (now - registeredAt.value(it.key()).monotonicMs > kSubscriptionLifeMs) {
            registeredAt.remove(it.key());
            it = subscribers.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    return removed;
}

// Returns the live targets of one topic. Expiry happens here and at registration, not on a timer,
// so a stale entry may stay in the table until one of the two runs.
QList<Skt_Session> HttpApiServer::getSubscriber_FromTopic(const QString& topic)
{
    QList<Skt_Session> out;
    if (manager->device_workapifunc.loadRelaxed() == 0)
        return out;
    // The file is written only when an entry expired, or again after a
    // write the disk did not take.
    const bool expired = purgeSubscribers();
    if (expired || tableUnwritten)
        storeSubscribers();
    if (expired)
        noteTopics();
    for (auto it = subscribers.constBegin(); it != subscribers.constEnd(); ++it) {
        const QStringList parts = it.key().split(QLatin1Char(';'));
        // The topic has to be equal as a whole, and a key that does not split into exactly three
        // parts gives no target.
        if (parts.size() == 3 && parts[2] == topic && !parts[0].isEmpty()) {
            const int port = parts[1].toInt();
            if (port != -1)
                out.append(Skt_Session{parts[0], port});
        }
    }
    return out;
}

// Swaps the picture's path for its bytes: the map's key is the path before and empty after. A
// message without files, or one already swapped, answers true untouched, so publish_message and
// publishAt may both call it.
bool HttpApiServer::carryPicture(CTask_FormData* message)
{
    if (message->files.isEmpty() || message->files.firstKey().isEmpty())
        return true;
    const QString path = message->files.firstKey();
    QFile file(path);
    QByteArray bytes;
    // One byte more than the size is asked for, so that a file still growing shows. If 1000 bytes
    // become 1200 in between, 1001 are read and the comparison below fails.
    if (file.open(QIODevice::ReadOnly) && file.size() > 0 && file.size() <= PushDelivery::kMaxWaitingBytesPerSubscriber)
        bytes = file.read(file.size() + 1);
    if (bytes.isEmpty() || bytes.size() != file.size()) {
        Tcp_Push2APP::logLost("ERROR NOT SENT", message->url, QStringLiteral("its subscribers"),
                              QStringLiteral("the picture %1 could not be read").arg(QFileInfo(path).fileName()));
        return false;
    }
    message->files.clear();
    message->files.insert(QString(), bytes);
    return true;
}

// Publishes from whichever thread calls. On this object's thread it runs at once and returns 1;
// elsewhere it queues the work and returns 0, which also stands for a picture that could not be
// read.
int HttpApiServer::publish_message(QString topic, const CTask_FormData& message)
{
    // Taken before any queueing, so the time spent waiting for this thread counts towards the
    // message's age.
    const qint64 publishedMs = Clock::monotonicMs();
    if (QThread::currentThread() != thread()) {
        // The picture is read now, on the thread that saved it, so that its
        // push carries it however long the push has to wait.
        CTask_FormData copy = message;
        // Without picture subscribers the disk is not read here; the path travels on, and
        // publishAt reads the file if a target has turned up by then.
        if (pictureSubscribers && !carryPicture(&copy))
            return 0;
        // The lambda holds copies, since the caller's message may be gone by the time it runs.
        QMetaObject::invokeMethod(
            this, [this, topic, copy, publishedMs]() { publishAt(topic, copy, publishedMs); }, Qt::QueuedConnection);
        return 0;
    }
    publishAt(topic, message, publishedMs);
    return 1;
}

void HttpApiServer::publishAt(const QString& topic, CTask_FormData message, qint64 publishedMs)
{
    const QList<Skt_Session> targets = getSubscriber_FromTopic(topic);
    // Targets are looked up first, so the picture is read only when somebody is to receive it.
    if (targets.isEmpty() || !carryPicture(&message))
        return;
    // The delivery object is also the context of the queued call: the lambda runs in that object's
    // thread and is dropped if the object is destroyed first, so the plain pointer is not used
    // after its end.
    PushDelivery* d = delivery.get();
    QMetaObject::invokeMethod(
        d, [d, targets, message, publishedMs]() { d->deliver(targets, message, publishedMs); }, Qt::QueuedConnection);
}

void HttpApiServer::finish_PeriodRecord(const ZORB_NETMN::sAPI_LastDetect_Info& record)
{
    if (manager->device_workapifunc.loadRelaxed() == 0)
        return;
    // The copy published is the one of the last cycle finished within the
    // second; a cycle started meanwhile neither replaces it nor takes its
    // pictures.
    pendingPublish.setValue(record);
    // A running timer is not started again. Otherwise a steady run of short cycles would put off
    // the publication for as long as it lasts.
    if (!publishTimer.isActive())
        publishTimer.start();
}

void HttpApiServer::addPendingPicture(const QString& uuid, int camera, int detect, bool isOk, const QString& path)
{
    QMutexLocker lock(&pendingPublish.mutex);
    // The picture is taken only while the record of its own cycle waits. One that comes after the
    // publication, or belongs to another cycle, is left out.
    if (pendingPublish.values.isEmpty() || pendingPublish.values.first().uuid != uuid)
        return;
    // Camera 2, detection 3 with a good result gives the key "2;3;1"; a bad result ends in 0.
    pendingPublish.values.first().pictures.insert(QStringLiteral("%1;%2;%3").arg(camera).arg(detect).arg(isOk ? 1 : 0),
                                                  path);
}

void HttpApiServer::slot_delay_publish_detectinfo()
{
    ZORB_NETMN::sAPI_LastDetect_Info record;
    {
        // The lock covers only taking the record out. Building the JSON and publishing happen
        // without it, so addPendingPicture is not held up meanwhile.
        QMutexLocker lock(&pendingPublish.mutex);
        if (pendingPublish.values.isEmpty())
            return;
        record = pendingPublish.values.takeFirst();
    }
    // Tested again because the service may have been switched off during the delay; the record,
    // already taken out, is then dropped.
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

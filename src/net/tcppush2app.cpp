#include "net/tcppush2app.h"

#include <QDebug>
#include <QJsonObject>

#include "platform/clock.h"

Tcp_Push2APP::Tcp_Push2APP() : HttpManager(ZORBT_CLIENT), lifeTimer(new QTimer(this))
{
    lifeTimer->setSingleShot(true);
    connect(lifeTimer, &QTimer::timeout, this, &QObject::deleteLater);
}

void Tcp_Push2APP::push(const QString& address, int port, const CTask_FormData& message)
{
    lifeTimer->start(3000);
    QHostAddress host(address);
    if (host.isNull() || port <= 0 || port > 65535 || !startReactor(host, static_cast<quint16>(port), 1)) {
        qWarning().noquote() << "[POST_2_APP]"
                             << "ERROR NO CONNECTED" << message.url << "->" << address;
        deleteLater();
        return;
    }
    qInfo().noquote() << "[Subscriber]"
                      << QStringLiteral("++++++++++++++++++++++++ %1 send success! -> %2").arg(message.url, address);
    sendAsync(message);
}

void Tcp_Push2APP::SlotRecvResponse(CTask_FormData reply, bool stashed)
{
    Q_UNUSED(stashed)
    if (reply.uuid != property("uuid").toString())
        return;
    const qint64 all = Clock::nowMs() - property("create-time").toLongLong();
    qint64 recv = -1;
    qint64 parse = -1;
    const QJsonValue result = reply.json.value(QStringLiteral("result"));
    if (result.isObject()) {
        const QJsonObject r = result.toObject();
        if (r.contains(QStringLiteral("recv_time")))
            recv = r.value(QStringLiteral("recv_time")).toVariant().toLongLong();
        if (r.contains(QStringLiteral("analysis_time")))
            parse = r.value(QStringLiteral("analysis_time")).toVariant().toLongLong();
    }
    qInfo().noquote() << "[POST_2_APP] -" << property("type").toString() << ": all-time(ms):" << all
                      << "app-recv(ms):" << recv << "app-parse(ms):" << parse;
    deleteLater();
}

void Tcp_Push2APP::SlotRecvRequest(CTask_FormData request)
{
    Q_UNUSED(request)
}

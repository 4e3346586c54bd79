#pragma once
// A relay of the peer link for tests: a server of our own messaging core
// on a free port of 127.0.0.1 that keeps every message posted under
// "/inline/bymain/" and answers each heartbeat with `answer` as "result".

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QtTest>

#include "net/httpmanager.h"
#include "net/network.h"
#include "net/taskformdata.h"
#include "waits.h"

class FakeRelay : public HttpManager
{
public:
    struct Received
    {
        QString url;
        QString uuid;
        QJsonObject json;
    };

    FakeRelay() : HttpManager(ZORBT_SERVER)
    {
        // The relay program keeps the link however long it is quiet (tests
        // step the clock by minutes); our servers' idle limit is not its.
        ZORBC::TcpServReactor::setIdleLimitMs(0);
        const QStringList paths = {"heartbeat",          "offervideomem", "working_time_record",
                                   "recordoperate",      "synctemplist",  "alarm_starttiming",
                                   "alarm_finishtiming", "alarmpicture",  "detectonceinfo"};
        for (const QString& p : paths) {
            routes_.insert(QStringLiteral("/inline/bymain/") + p, [this](CTask_FormData r) {
                got << Received{r.url, r.uuid, r.json};
                if (!r.url.endsWith(QLatin1String("/heartbeat")))
                    return;
                CTask_FormData reply;
                reply.uuid = r.uuid;
                reply.session_index = r.session_index;
                reply.json = answer;
                sendAsync(reply);
            });
        }
    }

    // Listens on a free port; false when it cannot.
    bool listen() { return startReactor(QHostAddress::LocalHost, 0, 1); }
    quint16 port() const { return reactor_ ? reactor_->boundPort() : 0; }

    // Every message received on "/inline/bymain/<path>", in order.
    QList<Received> of(const QString& path) const
    {
        QList<Received> out;
        for (const Received& r : got) {
            if (r.url == QStringLiteral("/inline/bymain/") + path)
                out << r;
        }
        return out;
    }

    QJsonObject answer{{"cntserver", true}, {"register", true}};
    QList<Received> got;
};

// Starts the network services (with the config.json the test wrote) with
// their peer link to `relay`, its timers stopped (the test drives the link),
// and waits until the relay lets it report. Check QTest::currentTestFailed()
// after it.
inline void linkToRelay(const FakeRelay& relay)
{
    ZORB_NETMN* net = ZORB_NETMN::getInstance();
    ViewWatch2XELTO* vw = net->viewWatch;
    vw->setRelayPort(relay.port());
    net->initStart();
    vw->heartbeatTimer.stop();
    vw->runningTimer.stop();
    vw->sndHeartBeat();
    QTRY_COMPARE_WITH_TIMEOUT(net->isAllowSnd_2_VW(), 1, kWaitMs);
}

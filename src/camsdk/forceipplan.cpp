#include "camsdk/forceipplan.h"

#include <QStringList>

QList<ForceIpPlanEntry> planForceIp(const QMap<QString, gvcp_discover_ack_payload>& cameras,
                                    const QMap<QString, DeviceNetInfo_Detail>& interfaces)
{
    QList<ForceIpPlanEntry> plan;
    for (auto it = cameras.cbegin(); it != cameras.cend(); ++it) {
        const QString requester = gvcp::addressText(it->requesterIp);
        const QString device = gvcp::addressText(it->deviceIp);
        const QString deviceMask = gvcp::addressText(it->deviceMask);
        const DeviceNetInfo_Detail* local = nullptr;
        for (const DeviceNetInfo_Detail& d : interfaces)
            if (d.ip == requester) {
                local = &d;
                break;
            }
        if (!local || local->name.isEmpty())
            continue;
        const QString cameraNet = getSubNet(device, deviceMask);
        const QString localNet = getSubNet(requester, local->mask);
        if (cameraNet.isEmpty() || localNet.isEmpty())
            continue;
        ForceIpPlanEntry e;
        e.source = requester;
        e.identity = it.key();
        e.ip = cameraNet == localNet ? device : requester;
        e.mask = cameraNet == localNet ? deviceMask : local->mask;
        plan << e;
    }

    QStringList taken;
    for (const DeviceNetInfo_Detail& d : interfaces)
        taken << d.ip;
    QList<ForceIpPlanEntry> sends;
    for (ForceIpPlanEntry& e : plan) {
        if (!taken.contains(e.ip)) {
            taken << e.ip;
            continue;
        }
        const QStringList parts = e.ip.split(QLatin1Char('.'), Qt::KeepEmptyParts);
        if (parts.size() != 4)
            continue;
        const int last = parts.at(3).toInt(); // 0 when it is not a number
        for (int k = 0; k < 249; ++k) {
            QString candidate = e.ip;
            setIPLast(candidate, (last + k) % 253 + 1);
            if (!taken.contains(candidate)) {
                e.ip = candidate;
                e.gateway = candidate;
                sends << e;
                taken << candidate;
                break;
            }
        }
    }
    return sends;
}

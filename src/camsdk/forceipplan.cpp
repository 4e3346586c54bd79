/*
 * Plans in two passes over the cameras. The first pairs each with a local interface and picks a
 * preferred address; the second settles conflicts against TakenAddresses, which is seeded with the
 * interfaces' own addresses. Earlier entries win, so both passes must keep the same order. Only
 * entries that had to move are returned.
 */
#include "camsdk/forceipplan.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <bitset>

namespace {

// The addresses given out so far, looked up without walking them: the exact
// texts, and per prefix (the text before the last ".") the last octets
// written as plain decimal numbers, the only form a candidate takes.
class TakenAddresses
{
public:
    bool contains(const QString& ip) const { return texts.contains(ip); }

    // Whether prefix "." octet is taken.
    bool contains(const QString& prefix, int octet) const
    {
        // Such a number cannot index the 256-bit set, so the exact text is looked up instead.
        if (octet < 0 || octet > 255)
            return texts.contains(prefix + QLatin1Char('.') + QString::number(octet));
        const auto it = octets.constFind(prefix);
        return it != octets.constEnd() && it->test(size_t(octet));
    }

    void add(const QString& ip)
    {
        texts.insert(ip);
        const int dot = ip.lastIndexOf(QLatin1Char('.'));
        if (dot < 0)
            return;
        const QString last = ip.mid(dot + 1);
        bool ok = false;
        const int octet = last.toInt(&ok);
        // A last part such as "07" is kept as text only, since a candidate would be spelled "7".
        if (ok && octet >= 0 && octet <= 255 && last == QString::number(octet))
            octets[ip.left(dot)].set(size_t(octet));
    }

private:
    QSet<QString> texts;
    QHash<QString, std::bitset<256>> octets;
};

} // namespace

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
        // Without both subnets there is nothing to compare, so the camera is left out.
        if (cameraNet.isEmpty() || localNet.isEmpty())
            continue;
        ForceIpPlanEntry e;
        e.source = requester;
        e.identity = it.key();
        // Taking the interface's own address is deliberate input for the second pass: it is always
        // taken there, so the camera is moved to a free neighbour.
        e.ip = cameraNet == localNet ? device : requester;
        e.mask = cameraNet == localNet ? deviceMask : local->mask;
        plan << e;
    }

    TakenAddresses taken;
    for (const DeviceNetInfo_Detail& d : interfaces)
        taken.add(d.ip);
    QList<ForceIpPlanEntry> sends;
    for (ForceIpPlanEntry& e : plan) {
        if (!taken.contains(e.ip)) {
            taken.add(e.ip);
            continue;
        }
        const QStringList parts = e.ip.split(QLatin1Char('.'), Qt::KeepEmptyParts);
        if (parts.size() != 4)
            continue;
        const QString prefix = e.ip.left(e.ip.lastIndexOf(QLatin1Char('.')));
        const int last = parts.at(3).toInt(); // 0 when it is not a number
        // If all 249 tries are taken, the camera gets no entry.
        for (int k = 0; k < 249; ++k) {
            // From 5 the first try is 6, from 252 it is 253, and from 253 it is 1. The 64-bit sum
            // cannot overflow for a large parsed number.
            const int octet = int((qint64(last) + k) % 253 + 1);
            if (!taken.contains(prefix, octet)) {
                QString candidate = e.ip;
                setIPLast(candidate, octet);
                e.ip = candidate;
                e.gateway = candidate;
                sends << e;
                // Reserved at once, so the next camera wanting the same address gets a different
                // one.
                taken.add(candidate);
                break;
            }
        }
    }
    return sends;
}

#pragma once
// The address plan of the discovery client's force-IP step: which camera is
// given which address, from which local interface. Pure: it reads the camera
// table and the interface table and sends nothing.
//
// Per camera (in identity order): the local interface whose address is the
// camera's requester address is its source (a camera without one is left
// out). A camera inside that interface's subnet keeps its address and mask;
// any other is placed next to the interface's own address with the
// interface's mask. Then, in the same order, an address that no interface and
// no earlier camera holds is kept (no command); a taken one moves to the
// first free last octet counting up from the next one, wrapping after 253 to
// 1 (0, 254 and 255 are never given), and its gateway is the new address.
// Each look-up of a taken address is a hash look-up: the plan costs at most
// 249 of them per camera, whatever the size of the table.

#include <QList>
#include <QMap>
#include <QString>

#include "camsdk/discoverypackets.h"
#include "camsdk/netutil.h"

struct ForceIpPlanEntry
{
    QString source;   // local interface address to send from
    QString identity; // the camera's device identity
    QString ip;
    QString mask;
    QString gateway;
};

// The cameras that need a FORCEIP_CMD, in identity order.
QList<ForceIpPlanEntry> planForceIp(const QMap<QString, gvcp_discover_ack_payload>& cameras,
                                    const QMap<QString, DeviceNetInfo_Detail>& interfaces);

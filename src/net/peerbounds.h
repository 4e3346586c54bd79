#pragma once
// What the servers' peer bounds share: the peer as the logs name it, the
// connection quiet the longest (it makes room in a full table) and the
// connections past the idle limit. A table maps each connection to what
// holds its stamp, read through stampOf.

#include <QHostAddress>
#include <QList>
#include <QString>

// "address:port"; an IPv4 peer without its IPv6 mapping.
QString peerText(const QHostAddress& address, quint16 port);

// A connection's last sign of life (Clock::monotonicMs() of it) and its
// place in the order of acceptance (a number that grows with every
// connection the server accepts). Connections accepted in one burst share
// a millisecond: the order tells them apart.
struct PeerStamp
{
    qint64 lastMs = 0;
    quint64 accepted = 0;
};

// The key whose last sign of life lies furthest back, of equal ones the one
// accepted first; a default key when the table is empty.
template <class Table, class StampOf> typename Table::key_type quietest(const Table& table, StampOf stampOf)
{
    typename Table::key_type key{};
    PeerStamp keyStamp;
    bool any = false;
    for (auto it = table.constBegin(); it != table.constEnd(); ++it) {
        const PeerStamp s = stampOf(it.value());
        if (!any || s.lastMs < keyStamp.lastMs || (s.lastMs == keyStamp.lastMs && s.accepted < keyStamp.accepted)) {
            key = it.key();
            keyStamp = s;
            any = true;
        }
    }
    return key;
}

// The keys quiet for limitMs or more at nowMs; none when limitMs <= 0 (no
// idle limit).
template <class Table, class StampOf>
QList<typename Table::key_type> idleKeys(const Table& table, qint64 nowMs, qint64 limitMs, StampOf stampOf)
{
    QList<typename Table::key_type> idle;
    if (limitMs <= 0)
        return idle;
    for (auto it = table.constBegin(); it != table.constEnd(); ++it) {
        if (nowMs - stampOf(it.value()).lastMs >= limitMs)
            idle << it.key();
    }
    return idle;
}

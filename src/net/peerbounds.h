#pragma once
// What the servers' peer bounds share: the peer as the logs name it, the
// connection quiet the longest (it makes room in a full table) and the
// connections past the idle limit. A table maps each connection to what
// holds its last sign of life (Clock::nowMs() of it), read through lastMs.

#include <QHostAddress>
#include <QList>
#include <QString>

// "address:port"; an IPv4 peer without its IPv6 mapping.
QString peerText(const QHostAddress& address, quint16 port);

// The key whose last sign of life lies furthest back; a default key when
// the table is empty.
template <class Table, class LastMs> typename Table::key_type quietest(const Table& table, LastMs lastMs)
{
    typename Table::key_type key{};
    qint64 keyMs = 0;
    bool any = false;
    for (auto it = table.constBegin(); it != table.constEnd(); ++it) {
        const qint64 ms = lastMs(it.value());
        if (!any || ms < keyMs) {
            key = it.key();
            keyMs = ms;
            any = true;
        }
    }
    return key;
}

// The keys quiet for limitMs or more at nowMs; none when limitMs <= 0 (no
// idle limit).
template <class Table, class LastMs>
QList<typename Table::key_type> idleKeys(const Table& table, qint64 nowMs, qint64 limitMs, LastMs lastMs)
{
    QList<typename Table::key_type> idle;
    if (limitMs <= 0)
        return idle;
    for (auto it = table.constBegin(); it != table.constEnd(); ++it) {
        if (nowMs - lastMs(it.value()) >= limitMs)
            idle << it.key();
    }
    return idle;
}

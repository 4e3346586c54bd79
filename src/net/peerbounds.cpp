/*
 * Cuts the IPv4-mapping prefix from Qt's address text and appends the port.
 */
#include "net/peerbounds.h"

QString peerText(const QHostAddress& address, quint16 port)
{
    QString text = address.toString();
    text.remove(QStringLiteral("::ffff:"));
    return QStringLiteral("%1:%2").arg(text).arg(port);
}

/*
 * Parses the kernel's mount tables into plain strings and answers questions about them.
 * readMountTable fills a vector that isMountedOn and rootDevice then search, while
 * rootDeviceNumber reads its own file afresh and diskOfPartition works on the name alone. No state
 * is kept between calls except the compiled patterns.
 */
#include "monitor/mounttable.h"

#include <QFile>
#include <QRegularExpression>

#include "platform/syspaths.h"

namespace {

QString unescape(const QString& field)
{
    // One pass, so decoded text is not scanned again: "\134040" becomes the four characters
    // "\040", not a blank.
    static const QRegularExpression octal(QStringLiteral("\\\\([0-7]{3})"));
    QString out;
    int last = 0;
    auto it = octal.globalMatch(field);
    while (it.hasNext()) {
        const auto m = it.next();
        out += field.midRef(last, m.capturedStart() - last);
        out += QChar(m.captured(1).toInt(nullptr, 8));
        last = m.capturedEnd();
    }
    out += field.midRef(last);
    return out;
}

} // namespace

bool readMountTable(QVector<MountEntry>* entries)
{
    // Cleared before the open, so a failed read leaves no stale entries.
    entries->clear();
    QFile f(SysPaths::map(QStringLiteral("/proc/mounts")));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    static const QRegularExpression blanks(QStringLiteral("[ \\t]+"));
    const QStringList lines = QString::fromLocal8Bit(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        // Split first, unescape after: a blank inside a path is still "\040" here and cannot break
        // the field.
        const QStringList fields = line.split(blanks, Qt::SkipEmptyParts);
        if (fields.size() >= 2)
            entries->append({unescape(fields.at(0)), unescape(fields.at(1))});
    }
    return true;
}

bool isMountedOn(const QVector<MountEntry>& table, const QString& device, const QString& mountPoint)
{
    for (const MountEntry& e : table)
        if (e.device == device && e.mountPoint == mountPoint)
            return true;
    return false;
}

QString rootDevice(const QVector<MountEntry>& table)
{
    // Searched from the end, because a later mount at "/" covers the earlier ones.
    for (auto it = table.crbegin(); it != table.crend(); ++it)
        if (it->mountPoint == QLatin1String("/"))
            return it->device;
    return QString();
}

QString rootDeviceNumber()
{
    QFile f(SysPaths::map(QStringLiteral("/proc/self/mountinfo")));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    // "id parent major:minor root mount-point options ... - type source options"
    static const QRegularExpression number(QStringLiteral("^\\d+:\\d+$"));
    QString found;
    for (const QString& line : QString::fromLocal8Bit(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // No break here: a later match overwrites found, so the last mount at "/" wins.
        if (fields.size() >= 5 && unescape(fields.at(4)) == QLatin1String("/") && number.match(fields.at(2)).hasMatch())
            found = fields.at(2);
    }
    return found;
}

QString diskOfPartition(const QString& device)
{
    // A disk whose name ends in a digit numbers its partitions after a "p".
    static const QRegularExpression afterP(QStringLiteral("^(/dev/[^/]*\\d)p\\d+$"));
    static const QRegularExpression plain(QStringLiteral("^(/dev/[^/]*[^/\\d])\\d+$"));
    // afterP must go first: plain also matches "/dev/nvme0n1p2" and would give "/dev/nvme0n1p".
    for (const QRegularExpression* re : {&afterP, &plain}) {
        const auto m = re->match(device);
        if (m.hasMatch())
            return m.captured(1);
    }
    return QString();
}

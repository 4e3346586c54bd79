/*
 * Reads the clocks, works out a device identity and converts small values to text and back,
 * without state between calls. The identity is the one longer path: getlocal_deviceid starts from
 * the current time, prefers a CPU serial and turns to found_diskuuid_by_blkid when the file has
 * none, while found_diskuuid_by_etc_fstab stands apart from it. The three lookups scan line by
 * line and let a later match replace an earlier one. System files are reached through
 * SysPaths::map, and input that cannot be used shows in the result rather than as a separate
 * error.
 */
#include "core/publictools.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QStringList>

#include <arpa/inet.h>
#include <sys/time.h>

#include "platform/clock.h"
#include "platform/commandrunner.h"
#include "platform/syspaths.h"

namespace {

// The bytes up to the first zero byte (all of them when there is none).
QByteArray upToNul(const QByteArray& bytes)
{
    const int nul = bytes.indexOf('\0');
    return nul < 0 ? bytes : bytes.left(nul);
}

} // namespace

qint64 gettimeofday_ms()
{
    return Clock::nowMs();
}

// Takes the hundredths modulo 1,000,000,000, so the result fits an int and starts again from 0
// about every 115.7 days. For ms = 12,345,678,901,234, t is 1,234,567,890,123 and 1234 whole
// cycles are taken off, which leaves 567,890,123. Two folded times can therefore only be compared
// within one cycle.
int curtime_fold_ms(qint64 ms)
{
    const qint64 t = ms / 10;
    return int(t - (ms / 10000000000LL) * 1000000000LL);
}

int curtime_qint64_2_int()
{
    return curtime_fold_ms(gettimeofday_ms());
}

qint64 gettimeofday_us()
{
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    // Widened before the multiplication, which would overflow a 32-bit seconds value.
    return qint64(tv.tv_sec) * 1000000 + tv.tv_usec;
}

QString getlocal_deviceid()
{
    QString id = QString::number(gettimeofday_ms());
    const QString cpuinfo = SysPaths::map(QStringLiteral("/proc/cpuinfo"));
    // Without a cpuinfo file the time is returned at once; blkid is asked only when the file
    // exists but gave no serial.
    if (!QFile::exists(cpuinfo))
        return id;

    QString text;
    QFile f(cpuinfo);
    if (f.open(QIODevice::ReadOnly))
        text = QString::fromUtf8(upToNul(f.readAll()));

    static const QRegularExpression serialRe(QStringLiteral("^Serial\\s+:\\s+(\\S+)"));
    bool found = false;
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::KeepEmptyParts);
    for (const QString& line : lines) {
        const QRegularExpressionMatch m = serialRe.match(line);
        if (m.hasMatch()) {
            id = m.captured(1);
            found = true;
        }
    }
    if (!found) {
        const QString uuid = found_diskuuid_by_blkid();
        if (!uuid.isEmpty())
            id = uuid;
    }
    id.remove(QLatin1Char(';'));
    // Keeps only the last group: "ab-12-cd34" becomes "cd34". Keeping empty parts means the list
    // has at least one entry, so last() is valid even for an empty id.
    return id.split(QLatin1Char('-'), Qt::KeepEmptyParts).last();
}

QString found_diskuuid_by_blkid()
{
    qInfo() << "found_diskuuid_by_blkid";
    const CommandRunner::Result r = CommandRunner::instance().runShell(QStringLiteral("blkid"), 1000);
    // Standard output and error together, as a terminal would show them.
    const QString text = QString::fromLatin1(upToNul(r.out + r.err));

    // The white space required before UUID keeps PARTUUID="..." from being taken for the file
    // system's own UUID.
    static const QRegularExpression uuidRe(QStringLiteral("^.*\\s+UUID=\"(\\S+)\".*"));
    QString result;
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        const QStringList parts = line.split(QStringLiteral("TYPE="), Qt::SkipEmptyParts);
        // Exactly one "TYPE=" may occur, with ext4 after it. A line that also holds PARTTYPE= or
        // SEC_TYPE= splits into more parts and is skipped.
        if (parts.size() != 2 || !parts.at(1).contains(QLatin1String("ext4")))
            continue;
        const QRegularExpressionMatch m = uuidRe.match(line);
        if (m.hasMatch())
            result = m.captured(1);
    }
    qInfo() << "end"
            << "found_diskuuid_by_blkid";
    return result;
}

QString found_diskuuid_by_etc_fstab()
{
    QFile assigned(SysPaths::map(QStringLiteral("/etc/assign_uuid")));
    // Once this file opens, its text is the answer, even when empty; fstab is then not read.
    if (assigned.open(QIODevice::ReadOnly))
        return QString::fromUtf8(upToNul(assigned.readAll())).remove(QLatin1Char('\n'));

    QString result;
    QFile fstab(SysPaths::map(QStringLiteral("/etc/fstab")));
    if (!fstab.open(QIODevice::ReadOnly))
        return result;
    // Anchored at the line start, so commented entries and those that name a device path do not
    // match; "UUID=ab-12 / ext4 defaults 0 1" gives "ab-12".
    static const QRegularExpression uuidRe(QStringLiteral("^UUID=(\\S+)\\s+.*"));
    const QStringList lines = QString::fromLatin1(fstab.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString& line : lines) {
        if (!line.contains(QLatin1String("ext4")))
            continue;
        const QRegularExpressionMatch m = uuidRe.match(line);
        if (m.hasMatch())
            result = m.captured(1);
    }
    return result;
}

bool FirstFoundBaseIP()
{
    bool found = false;
    const QList<QNetworkInterface> ifaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& iface : ifaces) {
        if (!iface.isValid() || !(iface.flags() & QNetworkInterface::IsUp)) {
            qInfo() << "iface: NO Valid";
            continue;
        }
        if (iface.name() == QLatin1String("lo"))
            continue;
        const QList<QNetworkAddressEntry> entries = iface.addressEntries();
        for (const QNetworkAddressEntry& e : entries) {
            if (e.ip().protocol() != QAbstractSocket::IPv4Protocol)
                continue;
            const QString ip = e.ip().toString();
            // 169.254.x.x is the link-local range an interface can give itself without a DHCP
            // server, so it does not count as a configured address.
            if (!ip.isEmpty() && !ip.contains(QLatin1String("169.254."))) {
                found = true;
                // Leaves only this interface's addresses; the outer loop goes on, but nothing sets
                // found back to false.
                break;
            }
        }
    }
    return found;
}

int string2nint(const QByteArray& text)
{
    return int(inet_addr(text.constData()));
}

// Only the low eight bits are written, lowest first: 5 gives "10100000".
QString ChgIO_Int2ASCII(int value)
{
    QString s;
    for (int i = 0; i < 8; ++i)
        s.append((value >> i) & 1 ? QLatin1Char('1') : QLatin1Char('0'));
    return s;
}

// Reads the lowest bit first, so "101" gives 5, and a character that is no digit adds nothing. The
// bits are gathered unsigned because position 31 reaches the sign bit of an int.
int ChgIO_ASCII2Int(const QString& text)
{
    // Only the first 32 positions carry bits; anything beyond is ignored.
    quint32 result = 0;
    const int n = qMin(text.size(), 32);
    for (int i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            result |= quint32(c.unicode() - '0') << i;
    }
    return int(result);
}

QString listint_2_string(QList<int> values)
{
    QString s;
    for (int v : qAsConst(values))
        s += QString::number(v) + QLatin1Char(';');
    return s;
}

// Entries that are empty or no decimal int are dropped, not kept as 0: "1;x;;300;" gives 1 and
// 300, so positions can shift.
QList<int> string_2_listint(QString text)
{
    QList<int> values;
    const QStringList parts = text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString& p : parts) {
        bool ok = false;
        const int v = p.toInt(&ok, 10);
        if (ok)
            values.append(v);
    }
    return values;
}

// Adds to what found already holds and stores absolute paths, so the entries do not depend on the
// working directory later.
void FoundAllFile(QList<QFileInfo>& found, QString dir)
{
    const QFileInfoList entries = QDir(dir).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QFileInfo& fi : entries) {
        if (fi.isDir()) {
            // A linked folder is not entered: a link back up would never end.
            if (!fi.isSymLink())
                FoundAllFile(found, fi.absoluteFilePath());
        } else
            found.append(QFileInfo(fi.absoluteFilePath()));
    }
}

// A bubble sort: each pass carries the newest remaining file to position end, and a pass without a
// swap ends it. Times 3, 1, 2 become 1, 2, 3 in the first pass, and the second only confirms the
// order.
void SortFileByTime(QList<QFileInfo>& files)
{
    if (files.size() < 2)
        return;
    // Stable: only a strictly older later entry moves forward.
    bool swapped = true;
    for (int end = files.size() - 1; swapped && end > 0; --end) {
        swapped = false;
        for (int i = 0; i < end; ++i) {
            if (files.at(i + 1).lastModified() < files.at(i).lastModified()) {
                files.swapItemsAt(i, i + 1);
                swapped = true;
            }
        }
    }
}

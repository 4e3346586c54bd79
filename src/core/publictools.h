#pragma once
// Small shared functions: wall-clock readings, the device identity, IO bit
// strings, integer lists, IPv4 text, network interfaces and file listings.
// All are reentrant and keep no state.

#include <QByteArray>
#include <QFileInfo>
#include <QList>
#include <QString>

// Milliseconds since the epoch (wall clock, jumps when the clock is set).
qint64 gettimeofday_ms();
// The current time in hundredths of a second, folded into 0..999,999,999.
int curtime_qint64_2_int();
// The fold of curtime_qint64_2_int for a given millisecond time.
int curtime_fold_ms(qint64 ms);
// Microseconds since the epoch.
qint64 gettimeofday_us();

// The device identity: the CPU serial from /proc/cpuinfo, else the last
// group of the system disk's UUID, else the current milliseconds; never
// holds ";" or "-".
QString getlocal_deviceid();
// UUID of the last ext4 file system that blkid lists; empty when none.
QString found_diskuuid_by_blkid();
// The assigned identity of /etc/assign_uuid, else the UUID of the last ext4
// line of /etc/fstab; empty when none.
QString found_diskuuid_by_etc_fstab();

// True when some interface other than lo is up with an ordinary IPv4 address.
bool FirstFoundBaseIP();
// A dotted IPv4 text as inet_addr gives it (network byte order; all bits set
// for text that is not an address).
int string2nint(const QByteArray& text);

// IO bit strings: character i stands for bit i.
QString ChgIO_Int2ASCII(int value);
int ChgIO_ASCII2Int(const QString& text);

// Integer list text: "1;20;300;".
QString listint_2_string(QList<int> values);
QList<int> string_2_listint(QString text);

// Appends every file below dir (any depth, hidden entries left out).
void FoundAllFile(QList<QFileInfo>& found, QString dir);
// Oldest modification time first; equal times keep their order.
void SortFileByTime(QList<QFileInfo>& files);

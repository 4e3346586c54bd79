// Time folding, the device identity rules, bit strings, integer lists and file listings.
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QtTest>

#include <climits>

#include "core/publictools.h"
#include "platform/commandrunner.h"
#include "testinstall.h"

// Checks the helper functions of publictools against fixed tables, real clock readings and
// throwaway install trees. Tests that touch the disk build their own TestInstall first and write
// fixtures into it, so the helpers read those files instead of the machine's own. The blkid
// command is answered from a script held by the CommandRunner singleton, which also records what
// was run. The metatype declaration lets such a scripted result travel as a column of a QtTest
// data table and come back through QFETCH.
Q_DECLARE_METATYPE(CommandRunner::Result)

namespace {

// Builds a scripted command result. A timed-out one gets exit code -1, any other counts as a clean
// exit with 0.
CommandRunner::Result answer(const QByteArray& out, bool timedOut = false)
{
    CommandRunner::Result r;
    r.out = out;
    r.timedOut = timedOut;
    r.exitCode = timedOut ? -1 : 0;
    return r;
}

// The rows expect 000000000001, the last twelve characters of the sdb1 UUID. The sdc1 line is ext4
// too and comes later, but has PTTYPE ahead of its UUID and must not be chosen.
const QByteArray kBlkidTwoExt4 =
    "/dev/sda1: UUID=\"0f1e2d3c-4b5a-6c7d-8e9f-a5b4c3d2e1f0\" BLOCK_SIZE=\"4096\" TYPE=\"ext4\" "
    "PARTUUID=\"11111111-01\"\n"
    "/dev/sda2: UUID=\"AB12-CD34\" BLOCK_SIZE=\"512\" TYPE=\"vfat\" PARTUUID=\"11111111-02\"\n"
    "/dev/sdb: PTUUID=\"22222222\" PTTYPE=\"dos\"\n"
    "/dev/sdb1: UUID=\"99999999-aaaa-bbbb-cccc-000000000001\" TYPE=\"ext4\" PARTUUID=\"22222222-01\"\n"
    "/dev/sdc1: PTTYPE=\"dos\" UUID=\"77777777-aaaa-bbbb-cccc-000000000002\" TYPE=\"ext4\"\n";

} // namespace

// QtTest runs the private slots in the order declared and calls each test once per row of the
// _data slot that shares its name.
class TestPublicTools : public QObject
{
    Q_OBJECT
private slots:
    void timeFold_data();
    void timeFold();
    void clockReadings();
    void deviceIdentity_data();
    void deviceIdentity();
    void fstabIdentity();
    void bitStringsAndLists();
    void ipv4Text();
    void fileListing();
    void sortByTimeIsStable();
};

void TestPublicTools::timeFold_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<int>("folded");
    // The fold counts steps of 10 ms and keeps the last nine digits: 1712345678901 / 10 =
    // 171234567890, and modulo 1000000000 that leaves 234567890. It starts again from 0 every
    // 10000000000 ms, about 115 days.
    QTest::newRow("present epoch") << Q_INT64_C(1712345678901) << 234567890;
    QTest::newRow("last before the wrap") << Q_INT64_C(9999999999) << 999999999;
    QTest::newRow("wrap") << Q_INT64_C(10000000000) << 0;
    QTest::newRow("zero") << Q_INT64_C(0) << 0;
}

void TestPublicTools::timeFold()
{
    QFETCH(qint64, ms);
    QFETCH(int, folded);
    QCOMPARE(curtime_fold_ms(ms), folded);
}

void TestPublicTools::clockReadings()
{
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const qint64 ms = gettimeofday_ms();
    const qint64 us = gettimeofday_us();
    const int folded = curtime_qint64_2_int();
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    QVERIFY(ms >= before && ms <= after);
    QVERIFY(us / 1000 >= before && us / 1000 <= after);
    QVERIFY(folded >= 0 && folded < 1000000000);
    // The fold was read slightly before the closing clock reading, so it may lag by one 10 ms
    // step.
    QVERIFY(qAbs(qint64(folded) - curtime_fold_ms(after)) <= 1);
}

void TestPublicTools::deviceIdentity_data()
{
    QTest::addColumn<QByteArray>("cpuinfo"); // null: no /proc/cpuinfo
    QTest::addColumn<CommandRunner::Result>("blkid");
    QTest::addColumn<QString>("identity"); // empty: the start time in milliseconds
    QTest::addColumn<bool>("blkidRuns");

    const QByteArray noSerial = "processor\t: 0\nmodel name\t: Some CPU\n\n";
    QTest::newRow("cpu serial") << QByteArray("processor\t: 0\nSerial      : 00000000abcdef12\n")
                                << answer(kBlkidTwoExt4) << "00000000abcdef12" << false;
    // Both lines match, the later one replaces 1111, and 1234;5678 loses its semicolon to become
    // 12345678.
    QTest::newRow("last serial wins, no ';'")
        << QByteArray("Serial\t\t: 1111\nSerial\t\t: 1234;5678\n") << answer("") << "12345678" << false;
    QTest::newRow("serial needs blanks before the colon")
        << QByteArray("Serial: 1111\n") << answer("") << QString() << true;
    QTest::newRow("last ext4 of blkid") << noSerial << answer(kBlkidTwoExt4) << "000000000001" << true;
    QTest::newRow("no ext4") << noSerial << answer("/dev/sda1: UUID=\"AB12-CD34\" TYPE=\"vfat\"\n") << QString()
                             << true;
    QTest::newRow("blkid timed out") << noSerial << answer("", true) << QString() << true;
    // An empty cpuinfo still leads on to blkid, whereas a missing one, in the next row, skips
    // blkid and goes straight to the time.
    QTest::newRow("empty cpuinfo") << QByteArray("") << answer(kBlkidTwoExt4) << "000000000001" << true;
    QTest::newRow("no cpuinfo") << QByteArray() << answer(kBlkidTwoExt4) << QString() << false;
}

void TestPublicTools::deviceIdentity()
{
    QFETCH(QByteArray, cpuinfo);
    QFETCH(CommandRunner::Result, blkid);
    QFETCH(QString, identity);
    QFETCH(bool, blkidRuns);

    TestInstall inst;
    QVERIFY2(inst.isValid(), qPrintable(inst.error()));
    // isNull, not isEmpty: the row with an empty array must still create the file, and only the
    // null row leaves it out.
    if (!cpuinfo.isNull())
        QVERIFY(TestInstall::writeFile(inst.sysroot() + QStringLiteral("/proc/cpuinfo"), cpuinfo));
    CommandRunner::instance().script(QStringLiteral("^blkid$"), blkid);

    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const QString id = getlocal_deviceid();
    const qint64 after = QDateTime::currentMSecsSinceEpoch();

    // The time-based identity cannot be known beforehand, so it has to parse as a number lying
    // between the two clock readings around the call.
    if (identity.isEmpty()) {
        bool ok = false;
        const qint64 ms = id.toLongLong(&ok);
        QVERIFY2(ok && ms >= before && ms <= after, qPrintable(id));
    } else {
        QCOMPARE(id, identity);
    }
    QCOMPARE(CommandRunner::instance().recorded().contains(QStringLiteral("blkid")), blkidRuns);
}

void TestPublicTools::fstabIdentity()
{
    TestInstall inst;
    QVERIFY2(inst.isValid(), qPrintable(inst.error()));
    QCOMPARE(found_diskuuid_by_etc_fstab(), QString());

    const QString fstab = inst.sysroot() + QStringLiteral("/etc/fstab");
    QVERIFY(TestInstall::writeFile(fstab, "# <file system> <mount point> <type>\n"
                                          "UUID=aaaa-1111 / ext4 errors=remount-ro 0 1\n"
                                          "UUID=bbbb-2222 /boot/efi vfat umask=0077 0 1\n"
                                          "UUID=cccc-3333 /data ext4 defaults 0 2\n"
                                          "/dev/sdb1 /mnt ext4 defaults 0 0\n\n"));
    // The vfat line and the ext4 line that names a device instead of a UUID are passed over, and
    // of the two ext4 UUIDs the later one, for /data, is returned.
    QCOMPARE(found_diskuuid_by_etc_fstab(), QStringLiteral("cccc-3333"));

    // An assign_uuid file takes precedence over the fstab still in place, and its lines are joined
    // without the line breaks.
    QVERIFY(TestInstall::writeFile(inst.sysroot() + QStringLiteral("/etc/assign_uuid"), "ABC\nDEF\n"));
    QCOMPARE(found_diskuuid_by_etc_fstab(), QStringLiteral("ABCDEF"));
}

void TestPublicTools::bitStringsAndLists()
{
    // The lowest bit comes first: 5 = 1 + 4 sets the characters at positions 0 and 2.
    QCOMPARE(ChgIO_Int2ASCII(5), QStringLiteral("10100000"));
    QCOMPARE(ChgIO_Int2ASCII(0x1FF), QStringLiteral("11111111")); // only the lowest 8 bits
    QCOMPARE(ChgIO_ASCII2Int(QStringLiteral("10100000")), 5);
    for (int v : {0, 1, 0x80, 0xA5, 0xFF})
        QCOMPARE(ChgIO_ASCII2Int(ChgIO_Int2ASCII(v)), v);
    QCOMPARE(ChgIO_ASCII2Int(QStringLiteral("2")), 2);   // a digit above 1 sets more bits
    QCOMPARE(ChgIO_ASCII2Int(QStringLiteral("1x1")), 5); // other characters keep their place
    // Position 31 is the sign bit, so a lone 1 there gives INT_MIN.
    QCOMPARE(ChgIO_ASCII2Int(QString(31, QLatin1Char('0')) + QLatin1Char('1')), INT_MIN);
    QCOMPARE(ChgIO_ASCII2Int(QString(32, QLatin1Char('0')) + QLatin1Char('1')), 0); // beyond 32 ignored
    QCOMPARE(ChgIO_ASCII2Int(QString()), 0);

    QCOMPARE(listint_2_string({}), QString());
    QCOMPARE(listint_2_string({1, 20, 300, -5}), QStringLiteral("1;20;300;-5;"));
    QCOMPARE(string_2_listint(QStringLiteral(";;7;")), QList<int>({7}));
    // Text that is no number is dropped rather than read as 0; the round trip below shows that a
    // real 0 is kept.
    QCOMPARE(string_2_listint(QStringLiteral("1;x;3")), QList<int>({1, 3}));
    QCOMPARE(string_2_listint(listint_2_string({4, -2, 0})), QList<int>({4, -2, 0}));
}

void TestPublicTools::ipv4Text()
{
    const quint8 expect[4] = {192, 168, 1, 20};
    const int n = string2nint("192.168.1.20");
    // Compares the bytes as they lie in memory, first octet first, so the check holds whatever the
    // byte order of the host.
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(&n), 4), QByteArray(reinterpret_cast<const char*>(expect), 4));
    QCOMPARE(string2nint("not an address"), -1);
}

void TestPublicTools::fileListing()
{
    TestInstall inst;
    QVERIFY2(inst.isValid(), qPrintable(inst.error()));
    const QString root = inst.path(QStringLiteral("tree"));
    for (const char* f : {"a.txt", "sub/b.txt", "sub/deeper/c.bmp", "sub/.hidden", ".hiddendir/d.txt"})
        QVERIFY(TestInstall::writeFile(root + QLatin1Char('/') + QLatin1String(f), "x"));
    QDir().mkpath(root + QStringLiteral("/empty"));
    QVERIFY(QFile::link(root, root + QStringLiteral("/sub/loop"))); // a link back up must not recurse forever

    // The entry put in beforehand shows that FoundAllFile appends to the list and leaves what it
    // holds, which is why the loop below starts at 1.
    QList<QFileInfo> found{QFileInfo(QStringLiteral("/already/there"))};
    FoundAllFile(found, root);
    QStringList paths;
    for (int i = 1; i < found.size(); ++i)
        paths << found.at(i).absoluteFilePath();
    // Sorted so that the check does not depend on the order in which the folders are walked.
    paths.sort();
    QCOMPARE(found.first().filePath(), QStringLiteral("/already/there"));
    // Hidden files, files in hidden folders, the empty folder and the link are all absent.
    QCOMPARE(paths, QStringList({root + "/a.txt", root + "/sub/b.txt", root + "/sub/deeper/c.bmp"}));

    QList<QFileInfo> none;
    FoundAllFile(none, inst.path(QStringLiteral("no-such-folder")));
    QVERIFY(none.isEmpty());
}

void TestPublicTools::sortByTimeIsStable()
{
    TestInstall inst;
    QVERIFY2(inst.isValid(), qPrintable(inst.error()));
    // Two days back, so the times set differ clearly from those the files get on being written.
    const QDateTime base = QDateTime::currentDateTime().addDays(-2);
    // name -> minutes after base; b1 and b2 share a time and keep their order.
    const QList<QPair<QString, int>> files{{"d", 30}, {"b1", 10}, {"a", 0}, {"b2", 10}, {"c", 20}};
    QList<QFileInfo> list;
    for (const auto& f : files) {
        const QString p = inst.path(f.first);
        QVERIFY(TestInstall::writeFile(p, "x"));
        QFile h(p);
        // setFileTime works only on an open file.
        QVERIFY(h.open(QIODevice::ReadWrite));
        QVERIFY(h.setFileTime(base.addSecs(60 * f.second), QFileDevice::FileModificationTime));
        h.close();
        // Made after the time is set, since QFileInfo may cache what it reads about a file.
        list << QFileInfo(p);
    }
    SortFileByTime(list);
    QStringList order;
    for (const QFileInfo& fi : list)
        order << fi.fileName();
    QCOMPARE(order, QStringList({"a", "b1", "b2", "c", "d"}));

    QList<QFileInfo> one{QFileInfo(inst.path("a"))};
    SortFileByTime(one);
    QCOMPARE(one.size(), 1);
}

// The moc file is included below because a class with Q_OBJECT is defined in this source file and
// not in a header.
QTEST_MAIN(TestPublicTools)
#include "tst_publictools.moc"

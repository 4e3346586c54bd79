// The export disk pick: canned "blkid" outputs, a mounts file that the
// recorded mount and umount commands edit.
#include <QtTest>

#include "fakedisks.h"
#include "monitor/findau.h"
#include "platform/commandrunner.h"
#include "testinstall.h"

// Runs FindAU() against simulated disks and checks two results together: the path it returns and
// the mount list it leaves behind. Each test builds a TestInstall, puts FakeDisks on its sysroot,
// installs it, sets the mounts and scripts the blkid reply before FindAU() is called, because that
// call works from this prepared state. The data rows vary which disk is the system disk and what
// blkid lists; an empty expected device means that no path may come back and the mounts must stay
// as they were.
class TestFindAU : public QObject
{
    Q_OBJECT
private slots:
    void pick_data();
    void pick();
    void leavesTheWatcherMountsAndClearsItsOwnPoint();
    void rootNamedByItsNumber_data();
    void rootNamedByItsNumber();
};

namespace {

// The system disk as blkid prints it, a vfat partition beside the ext4 root. Both lines end in a
// newline, so a row can put a stick's line before or after them and so control the listing order.
const QByteArray kSystem = "/dev/sda1: UUID=\"EF-01\" TYPE=\"vfat\" PARTUUID=\"a-01\"\n"
                           "/dev/sda2: UUID=\"root\" BLOCK_SIZE=\"4096\" TYPE=\"ext4\" PARTUUID=\"a-02\"\n";

} // namespace

void TestFindAU::pick_data()
{
    QTest::addColumn<QByteArray>("blkid");
    QTest::addColumn<QString>("root"); // the device mounted at "/", empty for none
    // A device named here goes into failingDevices; an empty string leaves that list untouched.
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QString>("mounted"); // expected device on the export point, empty for none

    const QString sda2 = QStringLiteral("/dev/sda2");
    QTest::newRow("stick after the system disk")
        << kSystem + "/dev/sdb1: LABEL=\"STICK\" UUID=\"1234-ABCD\" TYPE=\"vfat\"\n"
        << sda2 << QString() << "/dev/sdb1";
    // sdc1 stands before sdb1 in the output, so expecting /dev/sdc1 shows that the listing order
    // decides and not the device name.
    QTest::newRow("two sticks: the first listed")
        << kSystem + "/dev/sdc1: UUID=\"c\" TYPE=\"ntfs\"\n/dev/sdb1: UUID=\"b\" TYPE=\"exfat\"\n"
        << sda2 << QString() << "/dev/sdc1";
    // The pick may not depend on having passed the system disk's lines first.
    QTest::newRow("listed before the system disk")
        << "/dev/sdb1: UUID=\"b\" TYPE=\"vfat\"\n" + kSystem << sda2 << QString() << "/dev/sdb1";
    // An ext4 stick is no system disk: the system disk's EFI partition is
    // never the pick.
    QTest::newRow("ext4 stick listed first")
        << "/dev/sdb1: UUID=\"s\" TYPE=\"ext4\"\n" + kSystem << sda2 << QString() << QString();
    // The root here is xfs, so the system disk has to be told by what is mounted at "/", not by an
    // ext4 type.
    QTest::newRow("system disk without ext4") << QByteArray("/dev/sda1: TYPE=\"xfs\"\n/dev/sdb1: TYPE=\"vfat\"\n")
                                              << QStringLiteral("/dev/sda1") << QString() << "/dev/sdb1";
    // Both sda1 and sdb1 are vfat here. Without a known root neither can be told from the system
    // disk, so nothing may be mounted.
    QTest::newRow("nothing mounted at /") << kSystem + "/dev/sdb1: TYPE=\"vfat\"\n"
                                          << QString() << QString() << QString();
    // /dev/sda1 has a fitting type but shares the disk with the root /dev/sda2, which rules it
    // out.
    QTest::newRow("only the system disk's own vfat") << kSystem << sda2 << QString() << QString();
    QTest::newRow("other file systems are no candidates") << kSystem + "/dev/sdb1: TYPE=\"iso9660\"\n"
                                                          << sda2 << QString() << QString();
    QTest::newRow("no blkid output") << QByteArray() << sda2 << QString() << QString();
    // The explicit length of 24 is needed: the literal begins with a NUL, and without a length
    // QByteArray would stop there and add nothing. The stick's line behind the NUL must not lead
    // to a pick.
    QTest::newRow("output cut at a NUL byte")
        << kSystem + QByteArray("\0/dev/sdb1: TYPE=\"vfat\"\n", 24) << sda2 << QString() << QString();
    // blkid lists the stick normally, but its device is also the failing one, so an empty result
    // is expected although a candidate exists.
    QTest::newRow("mount does not show up") << kSystem + "/dev/sdb1: TYPE=\"vfat\"\n"
                                            << sda2 << QStringLiteral("/dev/sdb1") << QString();
}

void TestFindAU::pick()
{
    QFETCH(QByteArray, blkid);
    QFETCH(QString, root);
    QFETCH(QString, failing);
    QFETCH(QString, mounted);
    TestInstall inst;
    QVERIFY2(inst.isValid(), qPrintable(inst.error()));
    FakeDisks disks(inst.sysroot());
    if (!failing.isEmpty())
        disks.failingDevices << failing;
    disks.install();
    // Entries have the form "device mountpoint", for example "/dev/sda2 /", the same form in which
    // disks.mounts() is compared below.
    const QStringList before = root.isEmpty() ? QStringList() : QStringList{root + QStringLiteral(" /")};
    disks.setMounts(before);
    // The anchors limit the scripted reply to the bare command, without arguments.
    CommandRunner::instance().script(QStringLiteral("^blkid$"), 0, blkid);

    const QString point = QLatin1String(kExportMountPoint);
    const QString result = FindAU();
    // An empty path alone is not enough: the mount list must also be unchanged, so a failed
    // attempt may leave no entry behind.
    if (mounted.isEmpty()) {
        QVERIFY(result.isEmpty());
        QCOMPARE(disks.mounts(), before);
        return;
    }
    QCOMPARE(result, point);
    // The comparison is sensitive to order and length: the new mount comes last, and no second
    // stick may be mounted beside it.
    QCOMPARE(disks.mounts(), before + QStringList{mounted + QLatin1Char(' ') + point});
    QVERIFY(QFileInfo(inst.sysroot() + point).isDir());
}

void TestFindAU::leavesTheWatcherMountsAndClearsItsOwnPoint()
{
    TestInstall inst;
    QVERIFY2(inst.isValid(), qPrintable(inst.error()));
    FakeDisks disks(inst.sysroot());
    disks.install();
    const QString point = QLatin1String(kExportMountPoint);
    // Two foreign mounts on /mnt and /mnt0 that must survive, and two old ones stacked on the
    // export point that must go before the new stick is mounted there.
    disks.setMounts({QStringLiteral("/dev/sda2 /"), QStringLiteral("/dev/sdc1 /mnt"), QStringLiteral("/dev/sdd1 /mnt0"),
                     "/dev/sdy1 " + point, "/dev/sdz1 " + point});
    CommandRunner::instance().script(QStringLiteral("^blkid$"), 0, kSystem + "/dev/sdb1: TYPE=\"vfat\"\n");

    QCOMPARE(FindAU(), point);
    QCOMPARE(disks.mounts(), QStringList({"/dev/sda2 /", "/dev/sdc1 /mnt", "/dev/sdd1 /mnt0", "/dev/sdb1 " + point}));
    QStringList umounts;
    for (const QString& c : CommandRunner::instance().recorded())
        if (c.startsWith(QLatin1String("umount")))
            umounts << c;
    // One umount per stacked entry, both on the export point. A third command, or one naming /mnt,
    // would mean that a foreign mount was touched.
    QCOMPARE(umounts, QStringList({"umount " + point, "umount " + point}));
}

void TestFindAU::rootNamedByItsNumber_data()
{
    QTest::addColumn<QString>("record"); // the root's udev record file and node; empty for none
    QTest::addColumn<QString>("number"); // the device number of "/"; empty when it cannot be read
    QTest::addColumn<QByteArray>("blkid");
    QTest::addColumn<QString>("mounted"); // expected device on the export point, empty for none
    // The number 8:2 leads to the record b8:2 and from there to sda2, so sda is the system disk
    // and sdb1 remains as the pick.
    QTest::newRow("SCSI disk") << "b8:2 sda2"
                               << "8:2" << kSystem + "/dev/sdb1: UUID=\"b\" TYPE=\"vfat\"\n"
                               << "/dev/sdb1";
    // The root resolves to mmcblk0p2, which leaves sda1 free to be picked; treating sda as the
    // system disk by habit would fail here.
    QTest::newRow("eMMC, the stick is sda")
        << "b179:2 mmcblk0p2"
        << "179:2"
        << QByteArray("/dev/mmcblk0p1: UUID=\"EF-01\" TYPE=\"vfat\"\n/dev/mmcblk0p2: UUID=\"root\" TYPE=\"ext4\"\n"
                      "/dev/sda1: UUID=\"s\" TYPE=\"vfat\"\n")
        << "/dev/sda1";
    // Nothing tells the system disk: nothing is picked.
    QTest::newRow("number unknown") << "b8:2 sda2" << QString() << kSystem + "/dev/sdb1: TYPE=\"vfat\"\n" << QString();
    // The number can be read, but no record turns it into a device name, so the result must be
    // empty.
    QTest::newRow("no record of the number") << QString() << "8:2" << kSystem + "/dev/sdb1: TYPE=\"vfat\"\n"
                                             << QString();
}

// "/" mounted from "/dev/root" (a kernel started without an initial RAM
// disk): the partition is found by the device number of "/".
void TestFindAU::rootNamedByItsNumber()
{
    QFETCH(QString, record);
    QFETCH(QString, number);
    QFETCH(QByteArray, blkid);
    QFETCH(QString, mounted);
    TestInstall inst;
    QVERIFY2(inst.isValid(), qPrintable(inst.error()));
    FakeDisks disks(inst.sysroot());
    disks.install();
    disks.setMounts({QStringLiteral("/dev/root /")});
    disks.setRootNumber(number);
    // The record splits at the space: "b8:2 sda2" gives the record file "b8:2" and the node
    // "sda2". An empty record plugs nothing in, which leaves the number without a match.
    if (!record.isEmpty())
        disks.plug(record.section(QLatin1Char(' '), 0, 0), QStringLiteral("root"),
                   record.section(QLatin1Char(' '), 1, 1));
    CommandRunner::instance().script(QStringLiteral("^blkid$"), 0, blkid);
    const QString point = QLatin1String(kExportMountPoint);
    QCOMPARE(FindAU(), mounted.isEmpty() ? QString() : point);
    // The "/dev/root /" entry has to stay in either case; only the picked stick may be added after
    // it.
    QCOMPARE(disks.mounts(), QStringList{QStringLiteral("/dev/root /")} +
                                 (mounted.isEmpty() ? QStringList() : QStringList{mounted + QLatin1Char(' ') + point}));
}

// No widgets are used, so the test runs on a core application and needs no display.
QTEST_GUILESS_MAIN(TestFindAU)
#include "tst_findau.moc"

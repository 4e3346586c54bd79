// The USB-disk watcher on a mapped root: udev records, by-uuid links and a
// mounts file that the recorded mount and umount commands edit.
#include <QSignalSpy>
#include <algorithm>
#include <QtTest>

#include "fakedisks.h"
#include "monitor/diskmanager.h"
#include "platform/clock.h"
#include "platform/commandrunner.h"
#include "testinstall.h"
#include "waits.h"

namespace {

QStringList commandsLike(const QString& prefix)
{
    QStringList out;
    for (const QString& c : CommandRunner::instance().recorded())
        if (c.startsWith(prefix))
            out << c;
    return out;
}

QStringList pointsOf(const QVector<UPanInfo>& table)
{
    QStringList out;
    for (const UPanInfo& d : table)
        out << d.uuid + QLatin1Char('@') + d.device + QLatin1Char('@') + d.mountPoint;
    return out;
}

} // namespace

class TestDiskManager : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void firstScanKeepsTheSystemDiskAndClearsMountPoints();
    void systemDiskIsWhatIsMountedAtRoot_data();
    void systemDiskIsWhatIsMountedAtRoot();
    void plugAndPull();
    void twoPartitionsAndFreedMountPoints();
    void sixthDiskWaitsForAFreeMountPoint();
    void newDeviceNodeIsMountedAgain();
    void lostMountPointIsReported();
    void sixthDiskTakesTheFreedMountPointLater();
    void failingMountIsRetriedWithoutSignal();
    void recordWithoutUuidIsReadAgain();
    void withoutSystemDiskEveryEarlyRecordIsIgnored();
    void rootOnNoRecord_data();
    void rootOnNoRecord();
    void pollerRunsOnItsThread();

private:
    void systemDisk();
    TestInstall* mInst = nullptr;
    FakeDisks* mDisks = nullptr;
};

void TestDiskManager::initTestCase()
{
    qRegisterMetaType<QVector<UPanInfo>>("QVector<UPanInfo>");
}

void TestDiskManager::init()
{
    mInst = new TestInstall();
    QVERIFY2(mInst->isValid(), qPrintable(mInst->error()));
    Clock::setScale(0);
    mDisks = new FakeDisks(mInst->sysroot());
    mDisks->install();
}

void TestDiskManager::cleanup()
{
    delete mDisks;
    delete mInst;
}

// sda: whole disk without uuid, an EFI partition (vfat) and the ext4 root.
void TestDiskManager::systemDisk()
{
    mDisks->addRecord(QStringLiteral("b8:0"), QString(), QString());
    mDisks->addRecord(QStringLiteral("b8:1"), QStringLiteral("EFI-1"), QStringLiteral("vfat"));
    mDisks->link(QStringLiteral("EFI-1"), QStringLiteral("sda1"));
    mDisks->addRecord(QStringLiteral("b8:2"), QStringLiteral("root-uuid"), QStringLiteral("ext4"));
    mDisks->link(QStringLiteral("root-uuid"), QStringLiteral("sda2"));
}

void TestDiskManager::firstScanKeepsTheSystemDiskAndClearsMountPoints()
{
    systemDisk();
    // A stick already in at start, mounted elsewhere by the system; stale
    // and stacked mounts on our mount points.
    mDisks->addRecord(QStringLiteral("b8:16"), QString(), QString());
    mDisks->plug(QStringLiteral("b8:17"), QStringLiteral("AAAA-1111"), QStringLiteral("sdb1"));
    mDisks->setMounts({QStringLiteral("/dev/sda2 /"), QStringLiteral("/dev/sdz1 /mnt"),
                       QStringLiteral("/dev/sdy1 /mnt"), QStringLiteral("/dev/sdx1 /mnt3"),
                       QStringLiteral("/dev/sdb1 /media/usb")});

    DiskManager dm;
    QCOMPARE(commandsLike(QStringLiteral("umount")), QStringList({"umount /mnt", "umount /mnt", "umount /mnt3"}));
    QCOMPARE(mDisks->mounts(), QStringList({"/dev/sda2 /", "/dev/sdb1 /media/usb"}));
    QCOMPARE(dm.diskCount(), 0);

    QSignalSpy spy(&dm, &DiskManager::diskInfoChange);
    CommandRunner::instance().clearRecorded();
    dm.pollOnce();
    QCOMPARE(CommandRunner::instance().recorded(), QStringList({"umount /dev/sdb1", "mount /dev/sdb1 /mnt"}));
    QCOMPARE(spy.count(), 1);
    const auto table = spy.at(0).at(0).value<QVector<UPanInfo>>();
    QCOMPARE(pointsOf(table), QStringList({"AAAA-1111@/dev/sdb1@/mnt"}));
    QCOMPARE(table.at(0).bus, QStringLiteral("usb"));
    QCOMPARE(mDisks->mounts(), QStringList({"/dev/sda2 /", "/dev/sdb1 /mnt"}));
}

void TestDiskManager::systemDiskIsWhatIsMountedAtRoot_data()
{
    QTest::addColumn<QStringList>("records"); // "file uuid node fsType", in the order udev wrote them
    QTest::addColumn<QStringList>("mounts");
    QTest::addColumn<QStringList>("table"); // uuid@device@point after the first pass

    const QStringList systemDisk{"b8:1 EFI-1 sda1 vfat", "b8:2 root-uuid sda2 ext4", "b8:3 swap-uuid sda3 swap"};
    const QStringList rootMounts{"/dev/sda2 /", "/dev/sda1 /boot/efi"};
    QTest::newRow("ext4 stick read last")
        << systemDisk + QStringList{"b8:17 STICK-1 sdb1 ext4"} << rootMounts << QStringList{"STICK-1@/dev/sdb1@/mnt"};
    QTest::newRow("ext4 stick read first")
        << QStringList{"b8:17 STICK-1 sdb1 ext4"} + systemDisk << rootMounts << QStringList{"STICK-1@/dev/sdb1@/mnt"};
    QTest::newRow("the last mount on / counts")
        << systemDisk + QStringList{"b8:17 STICK-1 sdb1 vfat"}
        << QStringList{"rootfs /", "/dev/sda2 /", "/dev/sda1 /boot/efi"} << QStringList{"STICK-1@/dev/sdb1@/mnt"};
    // Without a root device every record present at the start is kept away.
    QTest::newRow("nothing mounted at /")
        << systemDisk + QStringList{"b8:17 STICK-1 sdb1 ext4"} << QStringList{"/dev/sda1 /boot/efi"} << QStringList{};
}

// An ext4 stick must not make the system disk's partitions USB disks: the
// system disk is the one mounted at "/", with every partition it has.
void TestDiskManager::systemDiskIsWhatIsMountedAtRoot()
{
    QFETCH(QStringList, records);
    QFETCH(QStringList, mounts);
    QFETCH(QStringList, table);
    mDisks->addRecord(QStringLiteral("b8:0"), QString(), QString());
    mDisks->addRecord(QStringLiteral("b8:16"), QString(), QString());
    const QDateTime written = QDateTime::currentDateTime().addSecs(-100);
    for (int i = 0; i < records.size(); ++i) {
        const QStringList r = records.at(i).split(QLatin1Char(' '));
        mDisks->addRecord(r.at(0), r.at(1), r.at(3));
        mDisks->link(r.at(1), r.at(2));
        QFile f(mInst->sysroot() + QStringLiteral("/run/udev/data/") + r.at(0));
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(written.addSecs(i), QFileDevice::FileModificationTime));
    }
    mDisks->setMounts(mounts);

    DiskManager dm;
    dm.pollOnce();
    dm.pollOnce();
    QCOMPARE(pointsOf(dm.disksCopy()), table);
    const QStringList commands = CommandRunner::instance().recorded();
    for (const QString& c : commands)
        QVERIFY2(!c.contains(QLatin1String("/dev/sda")), qPrintable(commands.join(QLatin1Char('\n'))));
    QStringList expectedMounts = mounts;
    for (const QString& t : table)
        expectedMounts << t.section(QLatin1Char('@'), 1, 1) + QLatin1Char(' ') + t.section(QLatin1Char('@'), 2);
    QCOMPARE(mDisks->mounts(), expectedMounts);
}

void TestDiskManager::plugAndPull()
{
    systemDisk();
    DiskManager dm;
    QSignalSpy spy(&dm, &DiskManager::diskInfoChange);
    dm.pollOnce();
    QCOMPARE(spy.count(), 0);
    QVERIFY(commandsLike(QStringLiteral("mount")).isEmpty());

    mDisks->addRecord(QStringLiteral("b8:16"), QString(), QString());
    mDisks->plug(QStringLiteral("b8:17"), QStringLiteral("AAAA-1111"), QStringLiteral("sdb1"));
    dm.pollOnce();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(dm.getMountPath(), QStringList({"/mnt"}));
    QCOMPARE(dm.get_mountDisk(QStringLiteral("AAAA-1111")).device, QStringLiteral("/dev/sdb1"));
    dm.pollOnce();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(commandsLike(QStringLiteral("mount")).size(), 1);

    mDisks->pull(QStringLiteral("b8:17"), QStringLiteral("AAAA-1111"));
    mDisks->removeRecord(QStringLiteral("b8:16"));
    dm.pollOnce();
    QCOMPARE(spy.count(), 2);
    QVERIFY(spy.at(1).at(0).value<QVector<UPanInfo>>().isEmpty());
    QVERIFY(mDisks->mounts().isEmpty());
    QCOMPARE(dm.diskCount(), 0);
}

void TestDiskManager::twoPartitionsAndFreedMountPoints()
{
    systemDisk();
    DiskManager dm;
    QSignalSpy spy(&dm, &DiskManager::diskInfoChange);
    mDisks->plug(QStringLiteral("b8:17"), QStringLiteral("AAAA-1111"), QStringLiteral("sdb1"));
    mDisks->plug(QStringLiteral("b8:18"), QStringLiteral("BBBB-2222"), QStringLiteral("sdb2"));
    dm.pollOnce();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).value<QVector<UPanInfo>>().size(), 2);
    QStringList points = dm.getMountPath();
    std::sort(points.begin(), points.end());
    QCOMPARE(points, QStringList({"/mnt", "/mnt0"}));

    mDisks->plug(QStringLiteral("b8:33"), QStringLiteral("CCCC-3333"), QStringLiteral("sdc1"));
    dm.pollOnce();
    QCOMPARE(dm.get_mountDisk(QStringLiteral("CCCC-3333")).mountPoint, QStringLiteral("/mnt1"));

    const QString onMnt = dm.get_mountDisk(QStringLiteral("AAAA-1111")).mountPoint == QLatin1String("/mnt")
                              ? QStringLiteral("AAAA-1111")
                              : QStringLiteral("BBBB-2222");
    mDisks->pull(onMnt == QLatin1String("AAAA-1111") ? QStringLiteral("b8:17") : QStringLiteral("b8:18"), onMnt);
    dm.pollOnce();
    QCOMPARE(dm.diskCount(), 2);
    mDisks->plug(QStringLiteral("b8:49"), QStringLiteral("DDDD-4444"), QStringLiteral("sdd1"));
    dm.pollOnce();
    QCOMPARE(dm.get_mountDisk(QStringLiteral("DDDD-4444")).mountPoint, QStringLiteral("/mnt"));
    QCOMPARE(spy.count(), 4);
}

void TestDiskManager::sixthDiskWaitsForAFreeMountPoint()
{
    systemDisk();
    DiskManager dm;
    for (int i = 0; i < 6; ++i)
        mDisks->plug(QStringLiteral("b8:%1").arg(17 + 16 * i), QStringLiteral("UUID-%1").arg(i),
                     QStringLiteral("sd") + QChar('b' + i) + QStringLiteral("1"));
    dm.pollOnce();
    dm.pollOnce();
    QCOMPARE(dm.diskCount(), 5);
    QStringList points = dm.getMountPath();
    std::sort(points.begin(), points.end());
    QCOMPARE(points, DiskManager::mountPoints());
    // Every mount went to a free point: never two disks on one.
    QStringList mounted;
    for (const QString& m : mDisks->mounts())
        mounted << m.section(QLatin1Char(' '), 1);
    mounted.removeDuplicates();
    QCOMPARE(mounted.size(), 5);
    QCOMPARE(mDisks->mounts().size(), 5);
    QVERIFY(dm.get_efficientMountPath().isEmpty());

    const QString waiting =
        dm.get_mountDisk(QStringLiteral("UUID-0")).uuid.isEmpty() ? QStringLiteral("UUID-0") : QStringLiteral("UUID-5");
    QVERIFY(dm.get_mountDisk(waiting).uuid.isEmpty());
    const QString gone = waiting == QLatin1String("UUID-0") ? QStringLiteral("UUID-1") : QStringLiteral("UUID-0");
    const QString freed = dm.get_mountDisk(gone).mountPoint;
    mDisks->pull(QStringLiteral("b8:%1").arg(17 + 16 * gone.right(1).toInt()), gone);
    dm.pollOnce();
    QCOMPARE(dm.get_mountDisk(waiting).mountPoint, freed);
    QCOMPARE(dm.diskCount(), 5);
}

void TestDiskManager::newDeviceNodeIsMountedAgain()
{
    systemDisk();
    DiskManager dm;
    QSignalSpy spy(&dm, &DiskManager::diskInfoChange);
    mDisks->plug(QStringLiteral("b8:17"), QStringLiteral("AAAA-1111"), QStringLiteral("sdb1"));
    dm.pollOnce();
    QCOMPARE(mDisks->mounts(), QStringList({"/dev/sdb1 /mnt"}));

    // The stick came back as sdc1 between two passes.
    mDisks->link(QStringLiteral("AAAA-1111"), QStringLiteral("sdc1"));
    CommandRunner::instance().clearRecorded();
    dm.pollOnce();
    QCOMPARE(CommandRunner::instance().recorded(), QStringList({"umount /mnt", "mount /dev/sdc1 /mnt"}));
    QCOMPARE(mDisks->mounts(), QStringList({"/dev/sdc1 /mnt"}));
    QCOMPARE(spy.count(), 2);
    QCOMPARE(pointsOf(spy.at(1).at(0).value<QVector<UPanInfo>>()), QStringList({"AAAA-1111@/dev/sdc1@/mnt"}));

    // The link goes while the record stays: dropped.
    mDisks->unlink(QStringLiteral("AAAA-1111"));
    dm.pollOnce();
    QCOMPARE(dm.diskCount(), 0);
    QCOMPARE(spy.count(), 3);
}

// A mounted stick that comes back under a new node and cannot be mounted
// again has left the table: the table is emitted, so that the copy queue
// drops it; the same when a sixth disk takes its freed mount point.
void TestDiskManager::lostMountPointIsReported()
{
    systemDisk();
    DiskManager dm;
    QSignalSpy spy(&dm, &DiskManager::diskInfoChange);
    mDisks->plug(QStringLiteral("b8:17"), QStringLiteral("AAAA-1111"), QStringLiteral("sdb1"));
    dm.pollOnce();
    QCOMPARE(spy.count(), 1);
    mDisks->failingDevices << QStringLiteral("/dev/sdc1");
    mDisks->link(QStringLiteral("AAAA-1111"), QStringLiteral("sdc1"));
    dm.pollOnce();
    QCOMPARE(dm.diskCount(), 0);
    QCOMPARE(spy.count(), 2);
    QVERIFY(spy.at(1).at(0).value<QVector<UPanInfo>>().isEmpty());
    QVERIFY(mDisks->mounts().isEmpty());

    // Five disks mounted, a sixth waiting; the one on /mnt comes back under
    // a new node and the waiting disk takes /mnt first.
    mDisks->failingDevices.clear();
    mDisks->unlink(QStringLiteral("AAAA-1111"));
    mDisks->removeRecord(QStringLiteral("b8:17"));
    for (int i = 0; i < 6; ++i)
        mDisks->plug(QStringLiteral("b8:%1").arg(33 + 16 * i), QStringLiteral("UUID-%1").arg(i),
                     QStringLiteral("sd") + QChar('c' + i) + QStringLiteral("1"));
    dm.pollOnce();
    QCOMPARE(dm.diskCount(), 5);
    QString onMnt, waiting;
    for (int i = 0; i < 6; ++i) {
        const UPanInfo d = dm.get_mountDisk(QStringLiteral("UUID-%1").arg(i));
        if (d.uuid.isEmpty())
            waiting = QStringLiteral("UUID-%1").arg(i);
        else if (d.mountPoint == QLatin1String("/mnt"))
            onMnt = d.uuid;
    }
    QVERIFY(!onMnt.isEmpty() && !waiting.isEmpty());
    const int before = spy.count();
    mDisks->link(onMnt, QStringLiteral("sdz1"));
    dm.pollOnce();
    QCOMPARE(spy.count(), before + 1);
    const auto table = spy.last().at(0).value<QVector<UPanInfo>>();
    QStringList uuids;
    for (const UPanInfo& d : table) {
        uuids << d.uuid;
        QVERIFY(!d.mountPoint.isEmpty());
    }
    QVERIFY(!uuids.contains(onMnt));
    QVERIFY(uuids.contains(waiting));
    QCOMPARE(dm.get_mountDisk(waiting).mountPoint, QStringLiteral("/mnt"));
}

// Five disks mounted; the one on /mnt comes back under a new node that
// cannot be mounted while udev is still writing the record of a sixth
// stick. The table without it is emitted in that pass, not only when the
// sixth stick takes /mnt a pass later: until then the copy queue would
// write into the empty /mnt folder.
void TestDiskManager::sixthDiskTakesTheFreedMountPointLater()
{
    systemDisk();
    DiskManager dm;
    QSignalSpy spy(&dm, &DiskManager::diskInfoChange);
    for (int i = 0; i < 5; ++i)
        mDisks->plug(QStringLiteral("b8:%1").arg(33 + 16 * i), QStringLiteral("UUID-%1").arg(i),
                     QStringLiteral("sd") + QChar('c' + i) + QStringLiteral("1"));
    dm.pollOnce();
    QCOMPARE(dm.diskCount(), 5);
    QString onMnt;
    for (int i = 0; i < 5; ++i)
        if (dm.get_mountDisk(QStringLiteral("UUID-%1").arg(i)).mountPoint == QLatin1String("/mnt"))
            onMnt = QStringLiteral("UUID-%1").arg(i);
    QVERIFY(!onMnt.isEmpty());

    mDisks->addRecord(QStringLiteral("b8:129"), QString());
    mDisks->failingDevices << QStringLiteral("/dev/sdz1");
    mDisks->link(onMnt, QStringLiteral("sdz1"));
    const int before = spy.count();
    dm.pollOnce();
    QCOMPARE(spy.count(), before + 1);
    QStringList points;
    for (const UPanInfo& d : spy.last().at(0).value<QVector<UPanInfo>>()) {
        QVERIFY(d.uuid != onMnt);
        points << d.mountPoint;
    }
    points.sort();
    QCOMPARE(points, QStringList({"/mnt0", "/mnt1", "/mnt2", "/mnt3"}));

    // The sixth stick is ready and takes /mnt.
    mDisks->plug(QStringLiteral("b8:129"), QStringLiteral("UUID-5"), QStringLiteral("sdh1"));
    dm.pollOnce();
    QCOMPARE(spy.count(), before + 2);
    QCOMPARE(dm.get_mountDisk(QStringLiteral("UUID-5")).mountPoint, QStringLiteral("/mnt"));
    QVERIFY(dm.get_mountDisk(onMnt).uuid.isEmpty());
}

void TestDiskManager::failingMountIsRetriedWithoutSignal()
{
    systemDisk();
    DiskManager dm;
    QSignalSpy spy(&dm, &DiskManager::diskInfoChange);
    mDisks->failingDevices << QStringLiteral("/dev/sdb1");
    mDisks->plug(QStringLiteral("b8:17"), QStringLiteral("AAAA-1111"), QStringLiteral("sdb1"));
    dm.pollOnce();
    dm.pollOnce();
    QCOMPARE(commandsLike(QStringLiteral("mount ")), QStringList({"mount /dev/sdb1 /mnt", "mount /dev/sdb1 /mnt"}));
    QCOMPARE(dm.diskCount(), 0);
    QCOMPARE(spy.count(), 0);

    // A mount that reports success but does not show up counts as failed.
    mDisks->failingDevices.clear();
    CommandRunner::instance().clearScripts();
    dm.pollOnce();
    QCOMPARE(dm.diskCount(), 0);
    QCOMPARE(spy.count(), 0);

    mDisks->install();
    dm.pollOnce();
    QCOMPARE(dm.getMountPath(), QStringList({"/mnt"}));
    QCOMPARE(spy.count(), 1);
}

void TestDiskManager::recordWithoutUuidIsReadAgain()
{
    systemDisk();
    DiskManager dm;
    // udev has written the record but not yet its uuid line.
    mDisks->addRecord(QStringLiteral("b8:17"), QString());
    dm.pollOnce();
    QCOMPARE(dm.diskCount(), 0);
    mDisks->plug(QStringLiteral("b8:17"), QStringLiteral("AAAA-1111"), QStringLiteral("sdb1"));
    dm.pollOnce();
    QCOMPARE(dm.getMountPath(), QStringList({"/mnt"}));

    // A link not there yet: tried again next pass.
    mDisks->addRecord(QStringLiteral("b8:33"), QStringLiteral("CCCC-3333"));
    dm.pollOnce();
    QCOMPARE(dm.diskCount(), 1);
    mDisks->link(QStringLiteral("CCCC-3333"), QStringLiteral("sdc1"));
    dm.pollOnce();
    QCOMPARE(dm.get_mountDisk(QStringLiteral("CCCC-3333")).mountPoint, QStringLiteral("/mnt0"));
}

void TestDiskManager::withoutSystemDiskEveryEarlyRecordIsIgnored()
{
    mDisks->plug(QStringLiteral("b8:17"), QStringLiteral("AAAA-1111"), QStringLiteral("sdb1"));
    DiskManager dm;
    dm.pollOnce();
    QCOMPARE(dm.diskCount(), 0);
    mDisks->plug(QStringLiteral("b8:33"), QStringLiteral("CCCC-3333"), QStringLiteral("sdc1"));
    dm.pollOnce();
    QCOMPARE(dm.getMountPath(), QStringList({"/mnt"}));
    QCOMPARE(dm.get_mountDisk(QStringLiteral("CCCC-3333")).device, QStringLiteral("/dev/sdc1"));
}

void TestDiskManager::rootOnNoRecord_data()
{
    QTest::addColumn<QString>("root");   // the device mounted at "/" in the mounts file
    QTest::addColumn<QString>("number"); // its device number in mountinfo; "" when that is unreadable
    QTest::addColumn<bool>("onSda");     // sda is the system disk (else the stick may be sda)
    QTest::addColumn<QString>("stick");  // the stick's record file and node, in from the start
    QTest::addColumn<bool>("mountedAtStart");
    QTest::addColumn<QString>("rootRecord"); // the udev record of the root's number and its node; "" for none
    QTest::newRow("/dev/root, no initial RAM disk") << "/dev/root"
                                                    << "8:2" << true << "b8:33 sdc1" << true << "";
    QTest::newRow("eMMC") << "/dev/mmcblk0p2"
                          << "179:2" << false << "b8:1 sda1" << true << "";
    QTest::newRow("NVMe") << "/dev/nvme0n1p2"
                          << "259:2" << false << "b8:17 sdb1" << true << "";
    QTest::newRow("NVMe, /dev/root") << "/dev/root"
                                     << "259:2" << false << "b8:17 sdb1" << true << "b259:2 nvme0n1p2";
    // Nothing tells the system disk: the records present at start are kept
    // away, and forgotten once they go.
    QTest::newRow("device number unknown") << "/dev/root"
                                           << "" << true << "b8:33 sdc1" << false << "";
    // A mapped root (LVM) may lie on any disk: its number tells nothing either.
    QTest::newRow("mapped root") << "/dev/mapper/vg-root"
                                 << "253:0" << true << "b8:33 sdc1" << false << "";
    // A device number of no disk (btrfs, overlay) tells nothing: the name decides.
    QTest::newRow("anonymous device number") << "/dev/sda2"
                                             << "0:27" << true << "b8:33 sdc1" << true << "";
    // The extended major holds NVMe partitions, and also those of a SCSI
    // disk past its 15th: a root there is on sda, or on a disk unknown.
    QTest::newRow("17th partition of sda") << "/dev/root"
                                           << "259:0" << true << "b8:33 sdc1" << false << "b259:0 sda17";
    QTest::newRow("extended major, no record") << "/dev/root"
                                               << "259:0" << true << "b8:33 sdc1" << false << "";
}

// "/" mounted from a device no udev record names: only the system disk is
// kept away, told by the device number of "/"; a stick in from the start
// is mounted, and so is one plugged later under the name of a record that
// was kept away.
void TestDiskManager::rootOnNoRecord()
{
    QFETCH(QString, root);
    QFETCH(QString, number);
    QFETCH(bool, onSda);
    QFETCH(QString, stick);
    QFETCH(bool, mountedAtStart);
    QFETCH(QString, rootRecord);
    mDisks->setMounts({root + QStringLiteral(" /")});
    mDisks->setRootNumber(number);
    if (onSda)
        systemDisk();
    if (!rootRecord.isEmpty())
        mDisks->plug(rootRecord.section(QLatin1Char(' '), 0, 0), QStringLiteral("root-number"),
                     rootRecord.section(QLatin1Char(' '), 1, 1));
    const QString file = stick.section(QLatin1Char(' '), 0, 0);
    const QString node = stick.section(QLatin1Char(' '), 1, 1);
    mDisks->plug(file, QStringLiteral("STICK-1"), node);

    DiskManager dm;
    dm.pollOnce();
    QCOMPARE(pointsOf(dm.disksCopy()),
             mountedAtStart ? QStringList{QStringLiteral("STICK-1@/dev/%1@/mnt").arg(node)} : QStringList());
    mDisks->pull(file, QStringLiteral("STICK-1"));
    dm.pollOnce();
    QCOMPARE(dm.diskCount(), 0);
    mDisks->plug(file, QStringLiteral("STICK-2"), node);
    dm.pollOnce();
    QCOMPARE(pointsOf(dm.disksCopy()), QStringList{QStringLiteral("STICK-2@/dev/%1@/mnt").arg(node)});
    if (onSda) {
        const QStringList commands = CommandRunner::instance().recorded();
        for (const QString& c : commands)
            QVERIFY2(!c.contains(QLatin1String("/dev/sda")), qPrintable(commands.join(QLatin1Char('\n'))));
    }
}

void TestDiskManager::pollerRunsOnItsThread()
{
    systemDisk();
    DiskManager dm;
    QSignalSpy spy(&dm, &DiskManager::diskInfoChange);
    dm.start();
    QVERIFY(dm.isRunning());
    mDisks->plug(QStringLiteral("b8:17"), QStringLiteral("AAAA-1111"), QStringLiteral("sdb1"));
    QVERIFY(spy.wait(kWaitMs));
    QCOMPARE(dm.getMountPath(), QStringList({"/mnt"}));
    dm.stop();
    QVERIFY(!dm.isRunning());
}

QTEST_GUILESS_MAIN(TestDiskManager)
#include "tst_diskmanager.moc"

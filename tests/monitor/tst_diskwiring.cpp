// The main window's part of the USB disks: the watcher's table reaches the
// copy queue, and the queue's disk state and failed copies become operation
// records and, when asked for, a warning.
#include <QtTest>

#include "core/main.h"
#include "modalanswerer.h"
#include "monitor/copy2movedisk.h"
#include "monitor/diskmanager.h"
#include "waits.h"
#include "widgets/warnbox.h"
#include "windowfixture.h"

namespace {

UPanInfo disk(const QString& uuid)
{
    UPanInfo d;
    d.uuid = uuid;
    d.device = QStringLiteral("/dev/sdb1");
    d.mountPoint = QStringLiteral("/mnt");
    return d;
}

} // namespace

class TestDiskWiring : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void tableReachesTheQueueAndDiskEventsAreRecorded_data();
    void tableReachesTheQueueAndDiskEventsAreRecorded();
};

void TestDiskWiring::initTestCase()
{
    qRegisterMetaType<QVector<UPanInfo>>("QVector<UPanInfo>");
    WindowFixture::initProgram();
}

void TestDiskWiring::tableReachesTheQueueAndDiskEventsAreRecorded_data()
{
    QTest::addColumn<int>("lostAlarm");
    QTest::newRow("no warning") << 0;
    QTest::newRow("warning") << 1;
}

void TestDiskWiring::tableReachesTheQueueAndDiskEventsAreRecorded()
{
    QFETCH(int, lostAlarm);
    WindowFixture f(WindowFixture::Backup::SameAsRunning);
    QVERIFY2(f.inst->isValid(), qPrintable(f.inst->error()));
    f.para->isDiskLostAlarm = lostAlarm;
    f.startCameras(0);
    f.buildWindow();
    QVERIFY(DiskManager::_instance);
    Copy2MoveDisk::getInstance()->start();

    emit DiskManager::_instance->diskInfoChange({disk(QStringLiteral("AAAA"))});
    QTRY_COMPARE_WITH_TIMEOUT(Copy2MoveDisk::getInstance()->diskId(), QStringLiteral("AAAA"), kWaitMs);
    emit DiskManager::_instance->diskInfoChange({});
    QTRY_VERIFY_WITH_TIMEOUT(Copy2MoveDisk::getInstance()->mountPath().isEmpty(), kWaitMs);
    const QStringList rows = WindowFixture::records();
    QVERIFY2(rows.contains(QStringLiteral("存图磁盘已经插入|info")), qPrintable(rows.join('\n')));
    QVERIFY2(rows.contains(QStringLiteral("存图磁盘已拔出或是接触不良|info")), qPrintable(rows.join('\n')));
    // Told in a notice of its own, never in the shared box.
    WarnBox*& told = f.win->diskNoticeBox;
    QCOMPARE(told && told->isVisible(), lostAlarm == 1);
    if (lostAlarm)
        QVERIFY(told->text().contains(QStringLiteral("存图磁盘已拔出")));
    QVERIFY(!gpWarnBox->isVisible());

    // A copy the disk did not take (the queue tells it once).
    if (told)
        told->hide();
    emit Copy2MoveDisk::getInstance()->copyFailed();
    const QString text = gaLanStr[678][gLan];
    QTRY_VERIFY_WITH_TIMEOUT(WindowFixture::records().contains(text + QStringLiteral("|info")), kWaitMs);
    QCOMPARE(told && told->isVisible(), lostAlarm == 1);
    if (lostAlarm)
        QCOMPARE(told->text(), text);
}

QTEST_MAIN(TestDiskWiring)
#include "tst_diskwiring.moc"

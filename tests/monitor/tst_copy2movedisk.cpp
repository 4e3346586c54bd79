// The USB image copy queue: target disk choice, the queue's bound, order
// and replacement, day folders and their pruning on the disk, a disk pulled,
// full or read-only. The disk is a tmpfs on the mapped "/mnt" in the test
// program's own mount namespace.
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

#include "diskfaults.h"
#include "logwatch.h"
#include "monitor/copy2movedisk.h"
#include "platform/clock.h"
#include "testinstall.h"
#include "waits.h"

namespace {

UPanInfo disk(const QString& uuid, const QString& point)
{
    UPanInfo d;
    d.uuid = uuid;
    d.device = QStringLiteral("/dev/sdx1");
    d.mountPoint = point;
    return d;
}

QImage filled(const QColor& colour)
{
    QImage img(8, 8, QImage::Format_RGB32);
    img.fill(colour);
    return img;
}

// A picture whose JPEG takes some 100 KB.
QImage noise()
{
    QImage img(256, 256, QImage::Format_RGB32);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, QRandomGenerator::global()->generate() | 0xff000000u);
    return img;
}

QString today()
{
    return Clock::currentDateTime().date().toString(QStringLiteral("yyyyMMdd"));
}

} // namespace

class TestCopy2MoveDisk : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void targetDiskChoice();
    void unmountedTargetIsDropped();
    void droppedWithoutDiskOrWhileStopped();
    void boundOrderAndReplacement();
    void pruningKeepsForeignFolders_data();
    void pruningKeepsForeignFolders();
    void workerWritesQueuedImages();
    void earlierCopyOfTheSameNameKept();
    void pulledDiskGetsNoWrites();
    void failedCopyIsKeptAndToldOnce_data();
    void failedCopyIsKeptAndToldOnce();
    void headDoesNotHoldUpTheRest_data();
    void headDoesNotHoldUpTheRest();
    void retryPauseFollowsTheMonotonicClock();
    void fullStickMakesRoomAtTheDayChange_data();
    void fullStickMakesRoomAtTheDayChange();

private:
    Copy2MoveDisk* queue() { return Copy2MoveDisk::getInstance(); }
    QString mnt() const { return mInst->sysroot() + QStringLiteral("/mnt"); }
    QString base() const { return mnt() + QStringLiteral("/monitor_AAAA/"); }
    std::unique_ptr<TestInstall> mInst;
    std::unique_ptr<TmpfsDisk> mDisk;
};

void TestCopy2MoveDisk::init()
{
    mInst = std::make_unique<TestInstall>();
    QVERIFY2(mInst->isValid(), qPrintable(mInst->error()));
    mDisk = std::make_unique<TmpfsDisk>(mnt(), 16 << 20);
    QVERIFY2(mDisk->isSet(), qPrintable(mDisk->error()));
}

void TestCopy2MoveDisk::cleanup()
{
    delete Copy2MoveDisk::_instance;
    QVERIFY(!Copy2MoveDisk::_instance);
    mDisk.reset();
    mInst.reset();
}

void TestCopy2MoveDisk::targetDiskChoice()
{
    QSignalSpy spy(queue(), &Copy2MoveDisk::diskStateChange);
    // While stopped the target follows the table, without signals.
    queue()->diskInfoChange({disk("AAAA", "/mnt")});
    QCOMPARE(queue()->mountPath(), QStringLiteral("/mnt"));
    QCOMPARE(spy.count(), 0);
    queue()->diskInfoChange({});
    QVERIFY(queue()->diskId().isEmpty());

    queue()->start();
    queue()->diskInfoChange({disk("AAAA", "/mnt")});
    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toBool(), true);
    // A second disk: the target stays; it follows its own mount point.
    queue()->diskInfoChange({disk("BBBB", "/mnt"), disk("AAAA", "/mnt0")});
    QCOMPARE(queue()->diskId(), QStringLiteral("AAAA"));
    QCOMPARE(queue()->mountPath(), QStringLiteral("/mnt0"));
    // Target pulled, another present: it takes over without a signal.
    queue()->diskInfoChange({disk("BBBB", "/mnt")});
    QCOMPARE(queue()->diskId(), QStringLiteral("BBBB"));
    QCOMPARE(queue()->mountPath(), QStringLiteral("/mnt"));
    QCOMPARE(spy.count(), 1);
    queue()->diskInfoChange({});
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toBool(), false);
    QVERIFY(queue()->mountPath().isEmpty());
    queue()->stop();
}

// A listed disk without a mount point is no target: images would go into
// the empty mount folder on the system disk.
void TestCopy2MoveDisk::unmountedTargetIsDropped()
{
    QSignalSpy spy(queue(), &Copy2MoveDisk::diskStateChange);
    queue()->start();
    queue()->diskInfoChange({disk("AAAA", "/mnt")});
    queue()->diskInfoChange({disk("AAAA", QString())});
    QVERIFY(queue()->mountPath().isEmpty());
    QVERIFY(queue()->diskId().isEmpty());
    QCOMPARE(spy.count(), 2);
    QCOMPARE(spy.at(1).at(0).toBool(), false);
    // Another, mounted disk takes over.
    queue()->diskInfoChange({disk("AAAA", QString()), disk("BBBB", "/mnt0")});
    QCOMPARE(queue()->diskId(), QStringLiteral("BBBB"));
    QCOMPARE(queue()->mountPath(), QStringLiteral("/mnt0"));
    queue()->stop();
}

void TestCopy2MoveDisk::droppedWithoutDiskOrWhileStopped()
{
    const QString folder = mInst->path(QStringLiteral("alarmimage/camera1/detect2/NG"));
    queue()->diskInfoChange({disk("AAAA", "/mnt")});
    queue()->add_map_actqueue(folder, QStringLiteral("a"), filled(Qt::red));
    QVERIFY(queue()->queuedPaths().isEmpty());
    queue()->start();
    queue()->stop();
    queue()->diskInfoChange({});
    queue()->start();
    queue()->add_map_actqueue(folder, QStringLiteral("a"), filled(Qt::red));
    queue()->stop();
    QVERIFY(queue()->queuedPaths().isEmpty());
    QVERIFY(!QFileInfo::exists(base()));
}

void TestCopy2MoveDisk::boundOrderAndReplacement()
{
    // The worker's first pause lasts long here: the test writes by hand.
    Clock::setScale(1000);
    queue()->diskInfoChange({disk("AAAA", "/mnt")});
    queue()->start();
    const QString cam1 = mInst->path(QStringLiteral("alarmimage/camera1/detect1/NG"));
    const QString cam2 = mInst->path(QStringLiteral("alarmimage/camera2/detect1/NG"));
    queue()->add_map_actqueue(cam2, QStringLiteral("early"), filled(Qt::red));
    queue()->add_map_actqueue(cam1, QStringLiteral("late"), filled(Qt::red));
    queue()->add_map_actqueue(cam1, QStringLiteral("late"), filled(Qt::blue));
    const QString dayDir = base() + today();
    QCOMPARE(queue()->queuedPaths(),
             QStringList({dayDir + "/camera1/detect1/NG/late.jpg", dayDir + "/camera2/detect1/NG/early.jpg"}));
    queue()->writeNext();
    QVERIFY(!QFile::exists(dayDir + "/camera2/detect1/NG/early.jpg"));
    const QImage written(dayDir + "/camera1/detect1/NG/late.jpg");
    QVERIFY(!written.isNull());
    QVERIFY(qBlue(written.pixel(4, 4)) > 200 && qRed(written.pixel(4, 4)) < 50);

    for (int i = 0; i < 20; ++i)
        queue()->add_map_actqueue(cam1, QStringLiteral("n%1").arg(i, 2, 10, QLatin1Char('0')), filled(Qt::red));
    QCOMPARE(queue()->queuedPaths().size(), Copy2MoveDisk::kMaxQueued);
    QVERIFY(queue()->queuedPaths().contains(dayDir + "/camera2/detect1/NG/early.jpg"));
    QVERIFY(!queue()->queuedPaths().contains(dayDir + "/camera1/detect1/NG/n10.jpg"));
    queue()->stop();
    QCOMPARE(queue()->queuedPaths().size(), Copy2MoveDisk::kMaxQueued);

    // Without a target disk the worker empties the queue.
    queue()->diskInfoChange({});
    queue()->writeNext();
    QVERIFY(queue()->queuedPaths().isEmpty());
}

void TestCopy2MoveDisk::pruningKeepsForeignFolders_data()
{
    QTest::addColumn<int>("existingDays");
    QTest::addColumn<int>("keep");
    QTest::addColumn<int>("newSubFolders");
    QTest::addColumn<int>("daysLeft");
    QTest::newRow("31 kept, a new day") << 31 << 31 << 1 << 31;
    QTest::newRow("35 present, lowered to 31: one per new folder") << 35 << 31 << 3 << 33;
    QTest::newRow("fewer than kept") << 5 << 31 << 2 << 6;
}

void TestCopy2MoveDisk::pruningKeepsForeignFolders()
{
    QFETCH(int, existingDays);
    QFETCH(int, keep);
    QFETCH(int, newSubFolders);
    QFETCH(int, daysLeft);
    const QDate now = Clock::currentDateTime().date();
    QStringList days;
    for (int i = existingDays; i >= 1; --i)
        days << now.addDays(-i).toString(QStringLiteral("yyyyMMdd"));
    for (const QString& d : days)
        QVERIFY(QDir().mkpath(base() + d + QStringLiteral("/camera1/detect1/NG")));
    // A user's own folders sort before the days: they are not day folders.
    const QStringList foreign{"00000000", "1999", "holiday photos", "20261399"};
    for (const QString& f : foreign)
        QVERIFY(QDir().mkpath(base() + f));
    TestInstall::writeFile(base() + QStringLiteral("00000000/keep.txt"), "mine");

    Clock::setScale(1000);
    queue()->daysToKeep = keep;
    queue()->diskInfoChange({disk("AAAA", "/mnt")});
    queue()->start();
    // Each folder the worker makes for an image prunes.
    for (int i = 0; i < newSubFolders; ++i)
        queue()->add_map_actqueue(mInst->path(QStringLiteral("alarmimage/camera%1/detect1/NG").arg(i + 1)),
                                  QStringLiteral("x"), filled(Qt::red));
    for (int i = 0; i < newSubFolders; ++i)
        queue()->writeNext();
    QVERIFY(queue()->queuedPaths().isEmpty());
    queue()->stop();

    QStringList left = QDir(base()).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& f : foreign) {
        QVERIFY2(left.contains(f), qPrintable(f));
        left.removeOne(f);
    }
    QVERIFY(QFile::exists(base() + QStringLiteral("00000000/keep.txt")));
    // The oldest went first.
    QStringList expected = days.mid(existingDays + 1 - daysLeft);
    expected << today();
    QCOMPARE(left, expected);
}

void TestCopy2MoveDisk::workerWritesQueuedImages()
{
    queue()->diskInfoChange({disk("AAAA", "/mnt")});
    queue()->start();
    queue()->add_map_actqueue(mInst->path(QStringLiteral("alarmimage/camera1/detect2/NG")), QStringLiteral("1_a"),
                              filled(Qt::green));
    const QString file = base() + today() + QStringLiteral("/camera1/detect2/NG/1_a.jpg");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(file), kWaitMs);
    queue()->stop();
    QImage written(file);
    QVERIFY(!written.isNull());
    QVERIFY(qGreen(written.pixel(4, 4)) > 200);
}

// The clock set back within a day (by hours, or before a start) brings the
// names of that day's images back, on the panel once it has pruned its own
// files: a copy already on the stick is not written over, the later image
// gets a name of its own beside it.
void TestCopy2MoveDisk::earlierCopyOfTheSameNameKept()
{
    Clock::setScale(1000);
    queue()->diskInfoChange({disk("AAAA", "/mnt")});
    queue()->start();
    const QString folder = mInst->path(QStringLiteral("alarmimage/camera1/detect1/NG"));
    const QString name = QStringLiteral("1_2026-12-22_01.05.12");
    queue()->add_map_actqueue(folder, name, filled(Qt::green));
    queue()->writeNext();
    queue()->add_map_actqueue(folder, name, filled(Qt::red));
    queue()->writeNext();
    queue()->stop();
    const QString stick = base() + today() + QStringLiteral("/camera1/detect1/NG/");
    QCOMPARE(QDir(stick).entryList(QDir::Files), (QStringList{name + ".jpg", name + "_2.jpg"}));
    QVERIFY(qGreen(QImage(stick + name + ".jpg").pixel(4, 4)) > 200);
    QVERIFY(qRed(QImage(stick + name + "_2.jpg").pixel(4, 4)) > 200);
}

// The stick is pulled and unmounted; the watcher's new table has not come
// yet. Nothing may land in the bare mount folder, which is the system disk.
void TestCopy2MoveDisk::pulledDiskGetsNoWrites()
{
    Clock::setScale(1000);
    queue()->diskInfoChange({disk("AAAA", "/mnt")});
    queue()->start();
    queue()->add_map_actqueue(mInst->path(QStringLiteral("alarmimage/camera1/detect1/NG")), QStringLiteral("a"),
                              filled(Qt::red));
    QCOMPARE(queue()->queuedPaths().size(), 1);
    mDisk->pull();
    queue()->add_map_actqueue(mInst->path(QStringLiteral("alarmimage/camera2/detect1/OK")), QStringLiteral("b"),
                              filled(Qt::blue));
    queue()->writeNext();
    queue()->writeNext();
    queue()->stop();
    QCOMPARE(QDir(mnt()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

void TestCopy2MoveDisk::failedCopyIsKeptAndToldOnce_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("full stick") << "full stick";
    QTest::newRow("read-only stick") << "read-only stick";
    // A small picture is written in one go when the file is closed: the
    // stick takes part of it without an error.
    QTest::newRow("stick that takes part of a file") << "file size limit";
}

// A copy that fails leaves no partial file, keeps its image queued and is
// told once; when there is room again, it is written.
void TestCopy2MoveDisk::failedCopyIsKeptAndToldOnce()
{
    QFETCH(QString, fault);
    Clock::setScale(1000);
    Clock::setFrozen(true);
    QSignalSpy told(queue(), &Copy2MoveDisk::copyFailed);
    queue()->diskInfoChange({disk("AAAA", "/mnt")});
    queue()->start();
    const bool small = fault == QLatin1String("file size limit");
    queue()->add_map_actqueue(mInst->path(QStringLiteral("alarmimage/camera1/detect1/NG")), QStringLiteral("shot"),
                              small ? filled(Qt::green) : noise());
    const QString folder = base() + today() + QStringLiteral("/camera1/detect1/NG");
    const QString file = folder + QStringLiteral("/shot.jpg");
    QCOMPARE(queue()->queuedPaths(), QStringList{file});

    const QString filler = mnt() + QStringLiteral("/filler");
    std::unique_ptr<ReadOnlyFolder> locked;
    std::unique_ptr<FileSizeLimit> limit;
    if (fault == QLatin1String("read-only stick")) {
        locked = std::make_unique<ReadOnlyFolder>(mnt());
        QVERIFY2(locked->isSet(), qPrintable(locked->error()));
    } else if (small) {
        limit = std::make_unique<FileSizeLimit>(100);
        QVERIFY(limit->isSet());
    } else {
        // 8 KB left on the stick.
        QVERIFY(mDisk->fill(filler, 8192));
    }
    for (int round = 0; round < 3; ++round) {
        queue()->writeNext();
        QCOMPARE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
        QCOMPARE(queue()->queuedPaths(), QStringList{file});
        Clock::advance(60000);
        Clock::advanceMonotonic(60000);
    }
    QCOMPARE(told.count(), 1);

    locked.reset();
    limit.reset();
    QFile::remove(filler);
    queue()->writeNext();
    QVERIFY(queue()->queuedPaths().isEmpty());
    QVERIFY(!QImage(file).isNull());
    queue()->stop();
    QCOMPARE(told.count(), 1);
}

void TestCopy2MoveDisk::headDoesNotHoldUpTheRest_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("head"); // what becomes of the head: "written", "dropped" or "kept"
    QTest::newRow("folder of the head removed") << "removed"
                                                << "written";
    // One day kept; the new day's images are on the disk already.
    QTest::newRow("day folder of the head pruned") << "pruned"
                                                   << "dropped";
    QTest::newRow("folder of the head refused") << "refused"
                                                << "dropped";
    QTest::newRow("head too big for the room left") << "no room"
                                                    << "kept";
}

// The image at the head of the queue cannot be written: the images behind
// it are, after one retry pause at most; an image that never can be is
// dropped with one line in the log.
void TestCopy2MoveDisk::headDoesNotHoldUpTheRest()
{
    QFETCH(QString, fault);
    QFETCH(QString, head);
    Clock::setScale(1000);
    Clock::setFrozen(true);
    Clock::advance(QDateTime(QDate(2026, 12, 15), QTime(23, 59, 59)).toMSecsSinceEpoch() - Clock::nowMs());
    queue()->daysToKeep = fault == QLatin1String("pruned") ? 1 : 31;
    queue()->diskInfoChange({disk("AAAA", "/mnt")});
    queue()->start();
    queue()->add_map_actqueue(mInst->path(QStringLiteral("alarmimage/camera1/detect2/OK")), QStringLiteral("head"),
                              fault == QLatin1String("no room") ? noise() : filled(Qt::red));
    Clock::advance(2000);
    if (fault == QLatin1String("pruned"))
        QVERIFY(QDir().mkpath(base() + QStringLiteral("20261216/camera3/detect1/NG")));
    queue()->add_map_actqueue(mInst->path(QStringLiteral("alarmimage/camera2/detect1/NG")), QStringLiteral("next"),
                              filled(Qt::blue));
    const QString headFile = base() + QStringLiteral("20261215/camera1/detect2/OK/head.jpg");
    const QString nextFile = base() + QStringLiteral("20261216/camera2/detect1/NG/next.jpg");
    QCOMPARE(queue()->queuedPaths(), QStringList({headFile, nextFile}));

    if (fault == QLatin1String("removed")) {
        QDir(base() + QStringLiteral("20261215")).removeRecursively();
    } else if (fault == QLatin1String("refused")) {
        QDir(base() + QStringLiteral("20261215")).removeRecursively();
        QVERIFY(TestInstall::writeFile(base() + QStringLiteral("20261215/camera1"), "a file in the way"));
    } else if (fault == QLatin1String("no room")) {
        QVERIFY(mDisk->fill(mnt() + QStringLiteral("/filler"), 8192));
    }

    LogWatch log;
    for (int round = 0; round < 4; ++round) {
        queue()->writeNext();
        Clock::advance(Copy2MoveDisk::kRetryMs);
        Clock::advanceMonotonic(Copy2MoveDisk::kRetryMs);
    }
    queue()->stop();
    QVERIFY(!QImage(nextFile).isNull());
    QCOMPARE(queue()->queuedPaths(), head == QLatin1String("kept") ? QStringList{headFile} : QStringList());
    QCOMPARE(QFileInfo::exists(headFile), head == QLatin1String("written"));
    QCOMPARE(log.count(QStringLiteral("dropped.*head\\.jpg|head\\.jpg.*dropped")),
             head == QLatin1String("dropped") ? 1 : 0);
}

// The pause after a failed write is measured on the monotonic clock: a
// system clock set back does not stretch it, one set forward does not cut it.
void TestCopy2MoveDisk::retryPauseFollowsTheMonotonicClock()
{
    Clock::setScale(1000);
    Clock::setFrozen(true);
    // Midday, so the clock set back and forward stays on one day.
    Clock::advance(QDateTime(QDate(2026, 12, 15), QTime(12, 0)).toMSecsSinceEpoch() - Clock::nowMs());
    queue()->diskInfoChange({disk("AAAA", "/mnt")});
    queue()->start();
    const QString filler = mnt() + QStringLiteral("/filler");
    const QString folder = base() + today() + QStringLiteral("/camera1/detect1/NG/");
    const QString alarm = mInst->path(QStringLiteral("alarmimage/camera1/detect1/NG"));

    queue()->add_map_actqueue(alarm, QStringLiteral("a"), noise());
    QVERIFY(mDisk->fill(filler, 8192));
    queue()->writeNext();
    QVERIFY(QFile::remove(filler));
    Clock::advance(-3600 * 1000);
    Clock::advanceMonotonic(Copy2MoveDisk::kRetryMs - 1);
    queue()->writeNext();
    QCOMPARE(queue()->queuedPaths(), QStringList{folder + QStringLiteral("a.jpg")});
    Clock::advanceMonotonic(1);
    queue()->writeNext();
    QVERIFY(queue()->queuedPaths().isEmpty());
    QVERIFY(!QImage(folder + QStringLiteral("a.jpg")).isNull());

    queue()->add_map_actqueue(alarm, QStringLiteral("b"), noise());
    QVERIFY(mDisk->fill(filler, 8192));
    queue()->writeNext();
    QVERIFY(QFile::remove(filler));
    Clock::advance(2 * 3600 * 1000);
    queue()->writeNext();
    QCOMPARE(queue()->queuedPaths(), QStringList{folder + QStringLiteral("b.jpg")});
    Clock::advanceMonotonic(Copy2MoveDisk::kRetryMs);
    queue()->writeNext();
    QVERIFY(queue()->queuedPaths().isEmpty());
    queue()->stop();
}

void TestCopy2MoveDisk::fullStickMakesRoomAtTheDayChange_data()
{
    QTest::addColumn<bool>("noFolder"); // no room for a folder either (a full FAT stick)
    QTest::newRow("no room for an image") << false;
    QTest::newRow("no room for a folder") << true;
}

// One day kept and the stick full of it: its images fail until the queue
// is full. At the day change the day before is pruned as the new day's
// folder is made (first, when there is no room for the folder), its
// images that can no longer be written are dropped, and the new day's
// images are written.
void TestCopy2MoveDisk::fullStickMakesRoomAtTheDayChange()
{
    QFETCH(bool, noFolder);
    if (noFolder) {
        mDisk.reset();
        mDisk = std::make_unique<TmpfsDisk>(mnt(), 16 << 20, 64);
        QVERIFY2(mDisk->isSet(), qPrintable(mDisk->error()));
    }
    Clock::setScale(1000);
    Clock::setFrozen(true);
    Clock::advance(QDateTime(QDate(2026, 12, 15), QTime(23, 59, 0)).toMSecsSinceEpoch() - Clock::nowMs());
    queue()->daysToKeep = 1;
    queue()->diskInfoChange({disk("AAAA", "/mnt")});
    queue()->start();
    const QString alarm = mInst->path(QStringLiteral("alarmimage/camera1/detect1/NG"));
    queue()->add_map_actqueue(alarm, QStringLiteral("first"), filled(Qt::red));
    queue()->writeNext();
    QVERIFY(QFileInfo::exists(base() + QStringLiteral("20261215/camera1/detect1/NG/first.jpg")));
    if (noFolder) {
        int files = 0;
        while (QFile(base() + QStringLiteral("20261215/f%1").arg(files)).open(QIODevice::WriteOnly))
            ++files;
        QVERIFY(files > 0 && files < 64 && !QDir().mkdir(mnt() + QStringLiteral("/probe")));
    } else {
        QVERIFY(mDisk->fill(base() + QStringLiteral("20261215/filler"), 8192));
    }

    // A cycle every 2 s, each with an image the full stick does not take.
    int shot = 0;
    const auto cycle = [&] {
        queue()->add_map_actqueue(alarm, QStringLiteral("shot%1").arg(shot++, 3, 10, QLatin1Char('0')), noise());
        queue()->writeNext();
        Clock::advance(2000);
        Clock::advanceMonotonic(2000);
    };
    while (today() == QLatin1String("20261215"))
        cycle();
    QCOMPARE(queue()->queuedPaths().size(), Copy2MoveDisk::kMaxQueued);
    for (int i = 0; i < 60; ++i)
        cycle();
    queue()->stop();
    QVERIFY(!QFileInfo::exists(base() + QStringLiteral("20261215")));
    QVERIFY(QDir(base() + QStringLiteral("20261216/camera1/detect1/NG")).entryList(QDir::Files).size() > 10);
}

QTEST_MAIN(TestCopy2MoveDisk)
#include "tst_copy2movedisk.moc"

// The data export to and the update from a USB disk mounted on the mapped
// "/mnt" (a tmpfs in the test program's own mount namespace): what lands on
// the disk and in the installation, what a failed export leaves, and the
// commands the update runs.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QtTest>
#include <memory>

#include "diskfaults.h"
#include "platform/commandrunner.h"
#include "platform/syspaths.h"
#include "settings/updatepackage.h"
#include "settings/usbtransfer.h"
#include "rarfixture.h"
#include "testinstall.h"

class TestUsbTransfer : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void exportCopiesAndClears_data();
    void exportCopiesAndClears();
    void exportReportsAFailedStep();
    void failedExportKeepsThePictures_data();
    void failedExportKeepsThePictures();
    void update_data();
    void update();
    void systemFilesOnlyAsAPair();

private:
    QString disk(const QString& relative) const { return SysPaths::map(QStringLiteral("/mnt/")) + relative; }

    QStringList left(const QString& dir) const
    {
        return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    }

    std::unique_ptr<TestInstall> mInst;
    std::unique_ptr<TmpfsDisk> mDisk;
};

void TestUsbTransfer::init()
{
    mInst = std::make_unique<TestInstall>();
    QVERIFY2(mInst->isValid(), qPrintable(mInst->error()));
    mDisk = std::make_unique<TmpfsDisk>(disk(QString()), 16 << 20);
    QVERIFY2(mDisk->isSet(), qPrintable(mDisk->error()));
}

void TestUsbTransfer::cleanup()
{
    mDisk.reset();
    mInst.reset();
}

void TestUsbTransfer::exportCopiesAndClears_data()
{
    QTest::addColumn<bool>("inInstallation");
    // As on the panel: the program runs in its installation, whose copy
    // holds "./originalimage".
    QTest::newRow("working in the installation") << true;
    // The demo and the tests: the installation is the mapped one, the
    // pictures lie in the working folder and are not copied.
    QTest::newRow("working beside the installation") << false;
}

// The saved pictures that reached the disk whole go from the panel; a
// picture saved after its folder was copied, or one that grew since its
// copy, stays for the next export.
void TestUsbTransfer::exportCopiesAndClears()
{
    QFETCH(bool, inInstallation);
    QVERIFY(TestInstall::writeFile(UpdatePackage::installPath(QStringLiteral("sub/data.db")), "rows"));
    if (inInstallation)
        QVERIFY(QDir::setCurrent(UpdatePackage::installDir()));
    const auto picture = [](const QString& relative) { return QDir::current().absoluteFilePath(relative); };
    const QStringList copied{"originalimage/cammer11/a.png", "originalimage/cammer22/sub/x.png"};
    for (const QString& p : copied)
        QVERIFY(TestInstall::writeFile(picture(p), "picture"));
    QVERIFY(TestInstall::writeFile(picture("originalimage/cammer22/sub/b.png"), "b"));
    QVERIFY(TestInstall::writeFile(picture("originalimage/cammer31/c.png"), "c"));
    QVERIFY(TestInstall::writeFile(picture("originalimage/cammer13/d.png"), "d"));

    // The cycle goes on while the export runs: once a picture's copy is on
    // the disk, a new picture comes into its folder and another one grows.
    QString folder;
    bool saved = false;
    const auto afterEachFile = [&] {
        const QString onDisk = disk(folder + QStringLiteral("/bin-AOI/originalimage/"));
        if (!saved && QFile::exists(onDisk + QStringLiteral("cammer22/sub/b.png")) &&
            QFile::exists(onDisk + QStringLiteral("cammer11/a.png"))) {
            saved = true;
            QVERIFY(TestInstall::writeFile(picture("originalimage/cammer11/template-new.bmp"), "new"));
            QFile grown(picture("originalimage/cammer22/sub/b.png"));
            QVERIFY(grown.open(QIODevice::Append));
            QVERIFY(grown.write("more") == 4);
        }
    };
    QVERIFY(UsbTransfer::exportData(QStringLiteral("/mnt"), 2, 2, &folder, afterEachFile));
    QVERIFY(
        QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d_\\d\\d\\.\\d\\d\\.\\d\\d$")).match(folder).hasMatch());
    QFile data(disk(folder + QStringLiteral("/bin-AOI/sub/data.db")));
    QVERIFY(data.open(QIODevice::ReadOnly));
    QCOMPARE(data.readAll(), QByteArray("rows"));
    QCOMPARE(saved, inInstallation);
    for (const QString& p : copied) {
        QCOMPARE(QFile::exists(disk(folder + QStringLiteral("/bin-AOI/") + p)), inInstallation);
        QCOMPARE(QFile::exists(picture(p)), !inInstallation);
    }
    // Cameras 1-2 by detections 1-2 are cleared of what was copied, the
    // folders stay; others are left alone.
    QVERIFY(QDir(picture("originalimage/cammer11")).exists());
    QCOMPARE(QFile::exists(picture("originalimage/cammer11/template-new.bmp")), inInstallation);
    QVERIFY(QFile::exists(picture("originalimage/cammer22/sub/b.png")));
    QVERIFY(QFile::exists(picture("originalimage/cammer31/c.png")));
    QVERIFY(QFile::exists(picture("originalimage/cammer13/d.png")));
    QCOMPARE(CommandRunner::instance().recorded(), QStringList{QStringLiteral("sync")});
}

void TestUsbTransfer::exportReportsAFailedStep()
{
    QVERIFY(TestInstall::writeFile(UpdatePackage::installPath(QStringLiteral("app.bin")), "program"));
    // The mount point is a file: the export folder cannot be made.
    QVERIFY(TestInstall::writeFile(SysPaths::map(QStringLiteral("/mnt1")), "not a folder"));
    QVERIFY(!UsbTransfer::exportData(QStringLiteral("/mnt1"), 1, 1));
}

void TestUsbTransfer::failedExportKeepsThePictures_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("mount point not mounted") << "unmounted";
    QTest::newRow("stick pulled after three files") << "pulled";
    QTest::newRow("stick pulled after the last file") << "pulled last";
    QTest::newRow("stick full") << "full";
    QTest::newRow("final flush fails") << "flush";
}

// Whatever fails, every saved picture stays, the export says it failed and
// leaves nothing of itself on the stick, nor under the bare mount point on
// the system disk.
void TestUsbTransfer::failedExportKeepsThePictures()
{
    QFETCH(QString, fault);
    for (int i = 1; i <= 10; ++i)
        QVERIFY(TestInstall::writeFile(UpdatePackage::installPath(QStringLiteral("f%1.bin").arg(i, 2, 10, QChar('0'))),
                                       QByteArray(4096, 'x')));
    for (int i = 1; i <= 3; ++i)
        QVERIFY(TestInstall::writeFile(UpdatePackage::installPath(QStringLiteral("sub/s%1.bin").arg(i)), "sub"));
    // The pictures lie in the installation, as on the panel: they are copied.
    QVERIFY(QDir::setCurrent(UpdatePackage::installDir()));
    const QStringList pictures{"originalimage/cammer11/a.png", "originalimage/cammer12/b.png"};
    for (const QString& p : pictures)
        QVERIFY(TestInstall::writeFile(QDir::current().absoluteFilePath(p), "picture"));
    int files = 0;
    for (QDirIterator it(UpdatePackage::installDir(), QDir::Files | QDir::Hidden | QDir::System,
                         QDirIterator::Subdirectories);
         it.hasNext(); it.next())
        ++files;

    QString mount = QStringLiteral("/mnt");
    int copied = 0;
    std::function<void()> afterEachFile;
    if (fault == QLatin1String("unmounted")) {
        mount = QStringLiteral("/mnt0");
        QVERIFY(QDir().mkpath(SysPaths::map(mount)));
    } else if (fault.startsWith(QLatin1String("pulled"))) {
        const int pullAfter = fault == QLatin1String("pulled") ? 3 : files;
        afterEachFile = [&, pullAfter] {
            if (++copied == pullAfter)
                mDisk->pull();
        };
    } else if (fault == QLatin1String("full")) {
        QVERIFY(
            TestInstall::writeFile(UpdatePackage::installPath(QStringLiteral("big.bin")), QByteArray(20 << 20, 'b')));
    } else {
        CommandRunner::instance().script(QStringLiteral("^sync$"), 1);
    }

    QVERIFY(!UsbTransfer::exportData(mount, 1, 2, nullptr, afterEachFile));
    for (const QString& p : pictures)
        QVERIFY2(QFile::exists(p), qPrintable(p));
    QCOMPARE(left(SysPaths::map(mount)), QStringList());
}

void TestUsbTransfer::update_data()
{
    QTest::addColumn<QString>("name");
    // "", "cut" (half of the archive), "missing", "empty", "rar 4", "rar 5" (whole RAR
    // archives), "rar cut" (half of one), "rar endless" (its end block gone),
    // "rar junk" (junk after its signature)
    QTest::addColumn<QString>("damage");
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("stored");
    QTest::newRow("shell characters in the name")
        << "pkg v2 $(reboot) `x`;.tar.gz"
        << "" << int(UsbTransfer::UpdateOutcome::Restarted) << "newupdate.tar.gz";
    QTest::newRow("rar 4") << "pkg.rar"
                           << "rar 4" << int(UsbTransfer::UpdateOutcome::Restarted) << "newupdate.rar";
    QTest::newRow("rar 5") << "pkg.rar"
                           << "rar 5" << int(UsbTransfer::UpdateOutcome::Restarted) << "newupdate.rar";
    QTest::newRow("rar cut in its data") << "pkg.rar"
                                         << "rar cut" << int(UsbTransfer::UpdateOutcome::Failed) << "";
    QTest::newRow("rar without its end block") << "pkg.rar"
                                               << "rar endless" << int(UsbTransfer::UpdateOutcome::Failed) << "";
    QTest::newRow("junk after a rar signature") << "pkg.rar"
                                                << "rar junk" << int(UsbTransfer::UpdateOutcome::Failed) << "";
    QTest::newRow("rar without its signature") << "pkg.rar"
                                               << "" << int(UsbTransfer::UpdateOutcome::Failed) << "";
    QTest::newRow("empty rar") << "pkg.rar"
                               << "empty" << int(UsbTransfer::UpdateOutcome::Failed) << "";
    QTest::newRow("broken archive") << "pkg.tar.gz"
                                    << "cut" << int(UsbTransfer::UpdateOutcome::Failed) << "";
    QTest::newRow("file gone") << "pkg.tar.gz"
                               << "missing" << int(UsbTransfer::UpdateOutcome::Failed) << "";
    QTest::newRow("tar alone is no package") << "pkg.tar"
                                             << "" << int(UsbTransfer::UpdateOutcome::Ignored) << "";
}

void TestUsbTransfer::update()
{
    QFETCH(QString, name);
    QFETCH(QString, damage);
    QFETCH(int, outcome);
    QFETCH(QString, stored);
    QVERIFY(TestInstall::writeFile(UpdatePackage::installPath(QStringLiteral("newupdate.zip")), "old package"));
    QByteArray package = TestInstall::writeTarGz(disk(name));
    QVERIFY(!package.isEmpty());
    if (damage.startsWith(QLatin1String("rar"))) {
        const QByteArray whole = rarArchive(damage == "rar 4" ? RarVersion::V4 : RarVersion::V5, package);
        package = whole;
        if (damage == QLatin1String("rar cut"))
            package = whole.left(whole.size() / 2);
        else if (damage == QLatin1String("rar endless"))
            package = whole.left(whole.size() - 8); // RAR 5's end block: CRC, size, type, flags, flags
        else if (damage == QLatin1String("rar junk"))
            package = whole.left(8) + QByteArray(500, 'r');
        QVERIFY(TestInstall::writeFile(disk(name), package));
    } else if (damage == QLatin1String("empty"))
        QVERIFY(TestInstall::writeFile(disk(name), QByteArray()));
    else if (damage == QLatin1String("cut"))
        QVERIFY(TestInstall::writeFile(disk(name), package.left(package.size() / 2)));
    else if (damage == QLatin1String("missing"))
        QVERIFY(QFile::remove(disk(name)));

    QStringList trace;
    CommandRunner::instance().scriptWith(QStringLiteral("^(sync|reboot|cp .*)$"), [&](const QString& line) {
        trace << line;
        return CommandRunner::Result{};
    });
    QString error;
    const auto result = UsbTransfer::updateFromDisk(
        disk(name), [&] { trace << QStringLiteral("flush"); }, &error);
    QCOMPARE(int(result), outcome);
    if (outcome == int(UsbTransfer::UpdateOutcome::Restarted)) {
        QCOMPARE(trace, (QStringList{"flush", "sync", "reboot"}));
        QFile f(UpdatePackage::installPath(stored));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), package);
        QVERIFY(!QFile::exists(UpdatePackage::installPath(QStringLiteral("newupdate.zip"))));
    } else {
        // Nothing flushed, nothing restarted, the old package kept.
        QVERIFY(trace.isEmpty());
        QVERIFY(QFile::exists(UpdatePackage::installPath(QStringLiteral("newupdate.zip"))));
        QCOMPARE(QDir(UpdatePackage::installDir()).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("newupdate.zip")});
        QCOMPARE(error.isEmpty(), outcome == int(UsbTransfer::UpdateOutcome::Ignored));
    }
}

void TestUsbTransfer::systemFilesOnlyAsAPair()
{
    QVERIFY(
        TestInstall::writeFile(UpdatePackage::installPath(QStringLiteral("passwd")), "root:x:0:0::/root:/bin/sh\n"));
    QVERIFY(!UsbTransfer::installSystemFiles());
    QVERIFY(CommandRunner::instance().recorded().isEmpty());

    QVERIFY(TestInstall::writeFile(UpdatePackage::installPath(QStringLiteral("user@example.com")), "[Unit]\n"));
    QVERIFY(UsbTransfer::installSystemFiles());
    const QString etc = SysPaths::map(QStringLiteral("/etc"));
    QVERIFY(etc != QLatin1String("/etc"));
    QCOMPARE(CommandRunner::instance().recorded(),
             (QStringList{
                 QStringLiteral("cp -f %1 %2/systemd/system/getty.target.wants/")
                     .arg(UpdatePackage::installPath(QStringLiteral("user@example.com")), etc),
                 QStringLiteral("cp -f %1 %2/passwd").arg(UpdatePackage::installPath(QStringLiteral("passwd")), etc)}));
}

QTEST_MAIN(TestUsbTransfer)
#include "tst_usbtransfer.moc"

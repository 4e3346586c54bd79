// The online update against a small HTTP server of ours on 127.0.0.1: the
// catalogue read from its listings, the package download with the
// installation backup, and the downloads that must not be staged.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <sys/stat.h>
#include <thread>

#include "core/crc32.h"
#include "core/main.h"
#include "core/maininit.h"
#include "diskfaults.h"
#include "modalanswerer.h"
#include "platform/commandrunner.h"
#include "platform/syspaths.h"
#include "settings/updatecatalog.h"
#include "settings/updatepackage.h"
#include "settings/updateserver.h"
#include "settings/versiondownloaddialog.h"
#include "rarfixture.h"
#include "testinstall.h"
#include "updateserverstandin.h"
#include "widgets/indexbutton.h"

namespace {

QStringList names(const UpdateColumn& c)
{
    return c.names;
}

// A whole RAR 5 package of 3,000 bytes of content.
QByteArray rarPackage()
{
    // The pattern is fixed, so separate calls build equal packages. Since 7 and 256 share no
    // factor, the bytes run through all 256 values before they repeat: 0, 7, 14 and so on, with i
    // = 37 giving 259, stored as 3.
    QByteArray content;
    for (int i = 0; i < 3000; ++i)
        content += char(i * 7);
    return rarArchive(RarVersion::V5, content);
}

// Junk after a RAR signature, as long as rarPackage().
QByteArray rarJunk()
{
    // The length has to be given because the signature ends in a zero byte: taken as a plain C
    // string it would stop after 7 bytes and lose that last one.
    QByteArray rar("Rar!\x1a\x07\x01\x00", 8);
    // Filling starts at byte 8 and runs to the size of the real package, so neither the signature
    // nor the length tells the two apart. What is left to catch it is the reading of the blocks
    // themselves.
    for (int i = rar.size(); i < rarPackage().size(); ++i)
        rar += char(i * 7);
    return rar;
}

// A plain tar of two members: "a" of 3,000 bytes (header and data end at
// 3,584), "b" of 2,000; 10,240 bytes in all.
QByteArray plainTar()
{
    // The archive comes from the system's tar, which pads to blocks of 512 bytes: "a" takes 512
    // for its header and 3,072 for its data, 3,584 together; "b" adds 512 and 2,048, which makes
    // 6,144; zeros fill the rest. A failed write or a failed tar gives a null array.
    QTemporaryDir dir;
    if (!TestInstall::writeFile(dir.filePath(QStringLiteral("a")), QByteArray(3000, 'a')) ||
        !TestInstall::writeFile(dir.filePath(QStringLiteral("b")), QByteArray(2000, 'b')))
        return QByteArray();
    QProcess tar;
    tar.setWorkingDirectory(dir.path());
    tar.start(QStringLiteral("tar"),
              {QStringLiteral("-cf"), QStringLiteral("-"), QStringLiteral("a"), QStringLiteral("b")});
    if (!tar.waitForFinished() || tar.exitCode() != 0)
        return QByteArray();
    return tar.readAllStandardOutput();
}

} // namespace

// Every test function, and every row of a data-driven one, runs against its own temporary
// installation and its own server, since QtTest calls init() before and cleanup() after each. Most
// tests read the catalogue from the server first, then stage a package from it and look at three
// places: the installation folder, root() with its backups and staging files, and the commands
// recorded by CommandRunner.
class TestOnlineUpdate : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void packageNames_data();
    void packageNames();
    void fileNames_data();
    void fileNames();
    void catalogueKeepsTitlesAndListsPaired();
    void download();
    void downloadWithoutLength_data();
    void downloadWithoutLength();
    void downloadNotStaged_data();
    void downloadNotStaged();
    void emptyPackageNotStaged();
    void rarReadToItsEnd_data();
    void rarReadToItsEnd();
    void packageFromAPipe_data();
    void packageFromAPipe();
    void silentServerIsUnreachable();
    void stallingFoldersEndTheRead();
    void failedBackupStagesNothing();
    void dialogPagesAndDownloads();

private:
    void setServerAddress(const QString& address);
    // The backups of the installation and the hidden .staging files are looked for here.
    QString root() const { return SysPaths::map(QStringLiteral("/root")); }

    std::unique_ptr<TestInstall> mInst;
    std::unique_ptr<UpdateServerStandIn> mServer;
    // The bytes of the tar.gz package that init() serves, kept to compare with what was staged.
    // cleanup() leaves them, and the next init() replaces them.
    QByteArray mPackage;
};

// These globals are set once for the whole run. init() and cleanup() do not restore them, so a
// test that changed one would change it for the tests after it.
void TestOnlineUpdate::initTestCase()
{
    main_init();
    gLan = 1;
    gShowW = 1920;
    gShowH = 1080;
}

// Writes the configuration anew into the current installation, so mInst must exist. The address is
// pasted into the JSON text without escaping: a quote or a backslash in it would break the file.
void TestOnlineUpdate::setServerAddress(const QString& address)
{
    QVERIFY(TestInstall::writeFile(mInst->path(QStringLiteral("cnt_net/config.json")),
                                   "{\"serveraddr\": \"" + address.toLatin1() + "\"}"));
}

void TestOnlineUpdate::init()
{
    mInst = std::make_unique<TestInstall>();
    QVERIFY2(mInst->isValid(), qPrintable(mInst->error()));
    mServer = std::make_unique<UpdateServerStandIn>();
    QVERIFY(mServer->listen());
    UpdateServer::setPortForTests(mServer->port());
    setServerAddress(QStringLiteral("127.0.0.1"));

    mPackage = TestInstall::writeTarGz(mInst->path(QStringLiteral("pkg.tar.gz")));
    QVERIFY(!mPackage.isEmpty());

    // Nine files that make ten catalogue names, because a tar.gz counts twice (whole, and cut
    // after ".tar"). The dialog test relies on the ten: seven buttons on the first page and three
    // on the second.
    QStringList v17{QStringLiteral("V17.2.1.tar.gz"), QStringLiteral("v17.2.0.rar")};
    for (int k = 0; k < 7; ++k)
        v17 << QStringLiteral("V17.1.%1.rar").arg(k);
    auto& pages = mServer->pages;
    pages[QStringLiteral("/monitor/")] =
        updateListing(QStringLiteral("/monitor/"), {"A100/", "B200/", "C300/", "D400/", "Vx/"});
    pages[QStringLiteral("/monitor/A100/")] = updateListing(QStringLiteral("/monitor/A100/"), {"V17/"});
    pages[QStringLiteral("/monitor/A100/V17/")] = updateListing(QStringLiteral("/monitor/A100/V17/"), v17);
    // This folder holds a package directly, without a version folder between, and names A100
    // again. The catalogue test wants B200's own two names here and none of A100's.
    pages[QStringLiteral("/monitor/B200/")] =
        updateListing(QStringLiteral("/monitor/B200/"), {"V17.9.tar.gz", "A100/"});
    // A folder chain without end: only the depth limit stops it.
    QString chain = QStringLiteral("/monitor/C300/");
    // Ten levels are served: k = 0 is C300 itself, k = 1 is C300/V17/ and so on, the last still
    // naming a further folder. If UpdateCatalog::kMaxDepth is raised past ten, the chain has to
    // grow with it.
    for (int k = 0; k < 10; ++k, chain += QStringLiteral("V17/"))
        pages[chain] = updateListing(chain, k == 0 ? QStringList{"V17/", "A100/"} : QStringList{"V17/"});
    // A page that breaks off inside its closing tag and has a package name in plain text. The
    // catalogue test expects the column D400 to stay, with nothing taken from this page.
    pages[QStringLiteral("/monitor/D400/")] = "<html><body>V17.3.tar.gz  1\r\n</bod";
    // Of all the listed packages this one alone has content. The others can be chosen from the
    // catalogue but not fetched, unless a test adds their file to the server.
    mServer->files[QStringLiteral("/monitor/A100/V17/V17.2.1.tar.gz")] = mPackage;
}

// QtTest calls this after a failed test too. The port set for the tests is taken back before the
// server behind it goes, so the next test does not start with the port of a closed one.
void TestOnlineUpdate::cleanup()
{
    UpdateServer::setPortForTests(0);
    mServer.reset();
    mInst.reset();
}

// The input is a line of a listing as text: the name first, then perhaps a date and a size, which
// must not end up in the result. An empty list means that the line names no package.
void TestOnlineUpdate::packageNames_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("names");
    // The cut name is a product of the name search, not a file on the server: download() and the
    // dialog test show that choosing it fails.
    QTest::newRow("tar.gz gives the whole and the cut name")
        << "V17.2.1.tar.gz      14-Dec-2026 10:00    123" << QStringList{"V17.2.1.tar.gz", "V17.2.1.tar"};
    QTest::newRow("rar") << "v17.2.0.rar   1" << QStringList{"v17.2.0.rar"};
    QTest::newRow("other prefix") << "A17.2.tar.gz" << QStringList{};
    QTest::newRow("no suffix") << "V17.2.zip" << QStringList{};
    QTest::newRow("folder") << "V17" << QStringList{};
}

void TestOnlineUpdate::packageNames()
{
    QFETCH(QString, line);
    QFETCH(QStringList, names);
    QCOMPARE(UpdateCatalog::packageNames(line), names);
}

// The two columns follow different rules. The online name keeps the tail of the original name,
// while the USB name is a fixed one per kind of archive, empty for a kind that is not taken from
// USB, as the plain tar.
void TestOnlineUpdate::fileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("online");
    QTest::addColumn<QString>("usb");
    QTest::newRow("tar.gz") << "V17.2.1.tar.gz"
                            << "newupdate.tar.gz"
                            << "newupdate.tar.gz";
    QTest::newRow("tar") << "V17.2.1.tar"
                         << "newupdate.tar"
                         << "";
    QTest::newRow("rar") << "v17.2.0.rar"
                         << "newupdate.rar"
                         << "newupdate.rar";
    // The online name keeps what follows from one character before the first "tar", wherever that
    // stands: in "V17target.tar.gz" this is at "7tar", so "7target.tar.gz" is appended to
    // "newupdate". The USB name does not depend on it.
    QTest::newRow("tar inside the name") << "V17target.tar.gz"
                                         << "newupdate7target.tar.gz"
                                         << "newupdate.tar.gz";
    QTest::newRow("tar.gz tested before zip") << "V17.tar.gz.zip"
                                              << "newupdate.tar.gz.zip"
                                              << "newupdate.tar.gz";
    QTest::newRow("tar.xz") << "pkg.tar.xz"
                            << "newupdate.tar.xz"
                            << "newupdate.tar.xz";
    // With neither "tar" nor "rar" in the name the online rule finds no tail to keep, so the
    // suffix is lost there, while the USB rule knows zip.
    QTest::newRow("zip") << "pkg.zip"
                         << "newupdate"
                         << "newupdate.zip";
}

void TestOnlineUpdate::fileNames()
{
    QFETCH(QString, name);
    QFETCH(QString, online);
    QFETCH(QString, usb);
    QCOMPARE(UpdatePackage::onlineFileName(name), online);
    QCOMPARE(UpdatePackage::usbFileName(name), usb);
}

void TestOnlineUpdate::catalogueKeepsTitlesAndListsPaired()
{
    UpdateCatalog catalog(UpdateServer::rootUrl(), &UpdateServer::fetchListing);
    catalog.read();
    QVERIFY(catalog.reachable());
    const QVector<UpdateColumn>& columns = catalog.columns();
    QCOMPARE(columns.size(), 4); // "Vx" holds a V: no title, not read
    QCOMPARE(columns[0].title, QStringLiteral("A100"));
    QCOMPARE(names(columns[0]).mid(0, 3), (QStringList{"V17.2.1.tar.gz", "V17.2.1.tar", "v17.2.0.rar"}));
    QCOMPARE(columns[0].names.size(), 10);
    // Names and addresses are matched by index. The rar is the second file but the third name, so
    // its address is found at index 2 only if the cut name of the tar.gz has an address entry of
    // its own.
    QCOMPARE(columns[0].urls.value(2), UpdateServer::rootUrl() + QStringLiteral("A100/V17/v17.2.0.rar"));
    QCOMPARE(columns[1].title, QStringLiteral("B200"));
    QCOMPARE(names(columns[1]), (QStringList{"V17.9.tar.gz", "V17.9.tar"}));
    // Folders without packages keep their titles with empty lists.
    QCOMPARE(columns[2].title, QStringLiteral("C300"));
    QVERIFY(columns[2].names.isEmpty());
    QCOMPARE(columns[3].title, QStringLiteral("D400"));
    QVERIFY(columns[3].names.isEmpty());
    // Each listing read once (C300 names A100 again); the chain stops at
    // the depth limit.
    QCOMPARE(mServer->requested.count(QStringLiteral("/monitor/A100/")), 1);
    // Counts each request below C300, its own listing included. The root listing does not count
    // towards the limit.
    int chainReads = 0;
    for (const QString& p : mServer->requested)
        chainReads += p.startsWith(QLatin1String("/monitor/C300/"));
    QCOMPARE(chainReads, UpdateCatalog::kMaxDepth);
    QVERIFY(!mServer->requested.contains(QStringLiteral("/monitor/Vx/")));
}

// Around the installation lie a package of another kind, an earlier backup and an archive that
// merely looks similar. A successful download replaces the first two and must leave the third
// alone.
void TestOnlineUpdate::download()
{
    QVERIFY(TestInstall::writeFile(UpdatePackage::installPath(QStringLiteral("app.bin")), "program"));
    QVERIFY(TestInstall::writeFile(UpdatePackage::installPath(QStringLiteral("newupdate.zip")), "old package"));
    QVERIFY(TestInstall::writeFile(root() + QStringLiteral("/bin-AOI-2020-01-01-00:00:00.tar.gz"), "old backup"));
    QVERIFY(TestInstall::writeFile(root() + QStringLiteral("/keep-me.tar.gz"), "other"));
    // The download is given the catalogue and a bare name, so the catalogue has to be read before.
    UpdateCatalog catalog(UpdateServer::rootUrl(), &UpdateServer::fetchListing);
    catalog.read();

    const UpdatePackage::StageResult r = UpdateServer::downloadPackage(catalog, QStringLiteral("V17.2.1.tar.gz"));
    QVERIFY2(r.ok, qPrintable(r.error));
    QFile staged(UpdatePackage::installPath(QStringLiteral("newupdate.tar.gz")));
    QVERIFY(staged.open(QIODevice::ReadOnly));
    QCOMPARE(staged.readAll(), mPackage);
    QVERIFY(!QFile::exists(UpdatePackage::installPath(QStringLiteral("newupdate.zip"))));
    QVERIFY(!QFile::exists(root() + QStringLiteral("/bin-AOI-2020-01-01-00:00:00.tar.gz")));
    QVERIFY(QFile::exists(root() + QStringLiteral("/keep-me.tar.gz")));
    // CommandRunner records the command line here, so the test judges the backup by its arguments
    // and not by an archive on the disk.
    const QStringList backups = CommandRunner::instance().recorded().filter(QStringLiteral("tar -zcf"));
    QCOMPARE(backups.size(), 1);
    // The root path is escaped because a temporary path may hold characters with a meaning in an
    // expression; one arg() fills both places. The folder is named relative to -C, so the archive
    // holds "bin-AOI/..." and not the full path.
    QVERIFY2(QRegularExpression(
                 QStringLiteral("^tar -zcf %1/bin-AOI-\\d{4}-\\d\\d-\\d\\d-\\d\\d:\\d\\d:\\d\\d\\.tar\\.gz -C %1 "
                                "bin-AOI$")
                     .arg(QRegularExpression::escape(root())))
                 .match(backups.first())
                 .hasMatch(),
             qPrintable(backups.first()));
    // QDir::Hidden is needed: without it, names starting with a dot are left out of the list and
    // the check would pass with staging files still there.
    QCOMPARE(QDir(root()).entryList({QStringLiteral(".staging*")}, QDir::Files | QDir::Hidden).size(), 0);

    // The name cut after ".tar" is not on the server: nothing changes.
    CommandRunner::instance().clearRecorded();
    QVERIFY(!UpdateServer::downloadPackage(catalog, QStringLiteral("V17.2.1.tar")).ok);
    QVERIFY(QFile::exists(UpdatePackage::installPath(QStringLiteral("newupdate.tar.gz"))));
    QVERIFY(CommandRunner::instance().recorded().filter(QStringLiteral("tar -zcf")).isEmpty());
}

void TestOnlineUpdate::downloadWithoutLength_data()
{
    QTest::addColumn<QString>("name");
    // Rows are built before init() runs for this function, so its mPackage does not exist yet. An
    // empty array stands for it and is replaced in the test.
    QTest::addColumn<QByteArray>("content"); // empty: the real tar.gz package
    QTest::addColumn<QString>("stored");
    QTest::addColumn<int>("mode");
    // The mode travels as an int, so the enum needs no metatype to be a test column.
    const int chunked = int(UpdateServerStandIn::Mode::Chunked);
    QTest::newRow("tar.gz, chunked") << "V17.2.1.tar.gz" << QByteArray() << "newupdate.tar.gz" << chunked;
    QTest::newRow("tar.gz, ended by the close")
        << "V17.2.1.tar.gz" << QByteArray() << "newupdate.tar.gz" << int(UpdateServerStandIn::Mode::Endless);
    QTest::newRow("rar, chunked") << "v17.2.0.rar" << rarPackage() << "newupdate.rar" << chunked;
    QTest::newRow("rar, ended by the close")
        << "v17.2.0.rar" << rarPackage() << "newupdate.rar" << int(UpdateServerStandIn::Mode::Endless);
}

// Without a Content-Length (chunked, or ended by the close) a package is
// whole when its archive check reads it to the end.
void TestOnlineUpdate::downloadWithoutLength()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, stored);
    QFETCH(int, mode);
    const QByteArray package = content.isEmpty() ? mPackage : content;
    mServer->files[QStringLiteral("/monitor/A100/V17/") + name] = package;
    UpdateCatalog catalog(UpdateServer::rootUrl(), &UpdateServer::fetchListing);
    catalog.read();
    mServer->mode = UpdateServerStandIn::Mode(mode);

    const UpdatePackage::StageResult r = UpdateServer::downloadPackage(catalog, name);
    QVERIFY2(r.ok, qPrintable(r.error));
    QFile staged(UpdatePackage::installPath(stored));
    QVERIFY(staged.open(QIODevice::ReadOnly));
    QCOMPARE(staged.readAll(), package);
}

// The rows fall into two groups: those whose length or signature already gives them away, and
// those where nothing but reading the archive to its end can. The numbers of the last column place
// the cut exactly where a weaker check would still pass.
void TestOnlineUpdate::downloadNotStaged_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // empty: the real tar.gz package
    QTest::addColumn<int>("cutAt");          // as the stand-in takes it; 0: half
    using Mode = UpdateServerStandIn::Mode;
    const QString tarGz = QStringLiteral("V17.2.1.tar.gz");
    const QString tar = QStringLiteral("V17.2.1.tar");
    const QString rar = QStringLiteral("v17.2.0.rar");
    QTest::newRow("connection cut") << int(Mode::Cut) << tarGz << QByteArray() << 0;
    QTest::newRow("no announced length, cut") << int(Mode::NoLength) << tarGz << QByteArray() << 0;
    QTest::newRow("archive broken") << int(Mode::Broken) << tarGz << QByteArray() << 0;
    QTest::newRow("rar without its signature")
        << int(Mode::Whole) << rar << QByteArray("random bytes, no archive") << 0;
    QTest::newRow("rar without signature, chunked")
        << int(Mode::Chunked) << rar << QByteArray("random bytes, no archive") << 0;
    // An empty array, not a null one: the test serves it as a file of no bytes. With QByteArray()
    // the server would have no such file, and the row would test a missing package instead.
    QTest::newRow("empty rar") << int(Mode::Whole) << rar << QByteArray("") << 0;
    QTest::newRow("junk after a rar signature") << int(Mode::Whole) << rar << rarJunk() << 0;
    // Without a length only a check that reads the archive to its end can
    // show it whole: a tar listing cannot.
    QTest::newRow("rar without length, cut") << int(Mode::NoLength) << rar << rarPackage() << 1000;
    QTest::newRow("junk after a rar signature, without length") << int(Mode::Endless) << rar << rarJunk() << 0;
    // The cut at 3,584 falls right behind the padded data of "a", so a listing shows one complete
    // member and no sign that "b" is gone.
    QTest::newRow("tar without length, cut at a member") << int(Mode::NoLength) << tar << plainTar() << 3584;
    // A gzip stream ends in 8 bytes, the checksum and the length of the content. With the last 4
    // missing the compressed data is complete, and just the trailer shows the cut.
    QTest::newRow("tar.gz without length, cut in its trailer") << int(Mode::NoLength) << tarGz << QByteArray() << -4;
    QTest::newRow("rar, chunked, cut before the last chunk") << int(Mode::ChunkedCut) << rar << rarPackage() << 2000;
}

void TestOnlineUpdate::downloadNotStaged()
{
    QFETCH(int, mode);
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(int, cutAt);
    QVERIFY(TestInstall::writeFile(UpdatePackage::installPath(QStringLiteral("newupdate.zip")), "old package"));
    QVERIFY(TestInstall::writeFile(root() + QStringLiteral("/bin-AOI-2020-01-01-00:00:00.tar.gz"), "old backup"));
    // Null means that init()'s file is used. Asking isEmpty() here would skip the row of the empty
    // rar, which has to be served.
    if (!content.isNull())
        mServer->files[QStringLiteral("/monitor/A100/V17/") + name] = content;
    UpdateCatalog catalog(UpdateServer::rootUrl(), &UpdateServer::fetchListing);
    catalog.read();
    mServer->mode = UpdateServerStandIn::Mode(mode);
    mServer->cutAt = cutAt;

    QVERIFY(!UpdateServer::downloadPackage(catalog, name).ok);
    // The refusal must come before anything is touched: no file under the new name, the earlier
    // package and backup still there, and no backup command even started.
    QVERIFY(!QFile::exists(UpdatePackage::installPath(UpdatePackage::onlineFileName(name))));
    QVERIFY(QFile::exists(UpdatePackage::installPath(QStringLiteral("newupdate.zip"))));
    QVERIFY(QFile::exists(root() + QStringLiteral("/bin-AOI-2020-01-01-00:00:00.tar.gz")));
    QVERIFY(CommandRunner::instance().recorded().filter(QStringLiteral("tar -zcf")).isEmpty());
    QCOMPARE(QDir(root()).entryList({QStringLiteral(".staging*")}, QDir::Files | QDir::Hidden).size(), 0);
}

// An empty file is no package, also of a kind that has no archive check and
// where the announced length (0) matches; the staged package stays.
void TestOnlineUpdate::emptyPackageNotStaged()
{
    const QString staged = UpdatePackage::installPath(QStringLiteral("newupdate.zip"));
    QVERIFY(TestInstall::writeFile(staged, "old package"));
    // Guards the point of the test: if this suffix ever got an archive check, the refusals below
    // would no longer come from the rule about empty files.
    QVERIFY(UpdatePackage::archiveCheckFor(QStringLiteral("newupdate.pkg")) == UpdatePackage::ArchiveCheck::SizeOnly);

    // Both ways in are tried: bytes in memory with an announced length of 0, then a file on the
    // disk, each of which has sizes that agree.
    QVERIFY(!UpdatePackage::stageData(QByteArray(), 0, QStringLiteral("newupdate.pkg")).ok);
    const QString empty = mInst->path(QStringLiteral("disk/pkg.pkg"));
    QVERIFY(TestInstall::writeFile(empty, QByteArray()));
    QVERIFY(!UpdatePackage::stageFile(empty, QStringLiteral("newupdate.pkg")).ok);

    QVERIFY(!QFile::exists(UpdatePackage::installPath(QStringLiteral("newupdate.pkg"))));
    QVERIFY(QFile::exists(staged));
}

void TestOnlineUpdate::rarReadToItsEnd_data()
{
    QTest::addColumn<QByteArray>("archive");
    QTest::addColumn<bool>("whole");
    const QByteArray content(2000, 'c');
    const QByteArray v4 = rarArchive(RarVersion::V4, content);
    const QByteArray v5 = rarArchive(RarVersion::V5, content);
    QTest::newRow("rar 4") << v4 << true;
    QTest::newRow("rar 5") << v5 << true;
    QTest::newRow("rar 4 cut in its data") << v4.left(1000) << false;
    QTest::newRow("rar 5 cut in its data") << v5.left(1000) << false;
    // A RAR 4 archive starts with 7 bytes of signature and 13 of main header, so the file's header
    // begins at byte 20 and a cut at 30 leaves 10 bytes of it.
    QTest::newRow("rar 4 cut in a header") << v4.left(30) << false;
    // The end block is 7 bytes long in RAR 4 and 8 in RAR 5. Without it all the content is there,
    // but the archive cannot be told from one cut between two blocks.
    QTest::newRow("rar 4 without its end block") << v4.left(v4.size() - 7) << false;
    QTest::newRow("rar 5 without its end block") << v5.left(v5.size() - 8) << false;
    // A copy, which detaches on the first write, so the whole archive of the row above stays as it
    // is. The file name lies in a header: changing one letter keeps every size right and leaves
    // the CRC as the one thing that is wrong.
    QByteArray named = v5;
    named[named.indexOf("install.sh")] = 'X';
    QTest::newRow("rar 5 with a damaged header") << named << false;
    QByteArray sized = v4;
    // 7 for the signature, 13 for the main header, then 7 into the file's header (CRC 2, type 1,
    // flags 2, header size 2): byte 27, the lowest of the packed size. A changed size would send
    // the reader to the wrong place for the next block.
    sized[7 + 13 + 7] = char(sized.at(7 + 13 + 7) + 1); // the packed size of the file
    QTest::newRow("rar 4 with a damaged header") << sized << false;
    QTest::newRow("signature only") << QByteArray("Rar!\x1a\x07\x01\x00", 8) << false;
}

// A RAR package is read block by block to its end-of-archive block, every
// header checked by its CRC, as the other kinds are read to their end.
void TestOnlineUpdate::rarReadToItsEnd()
{
    QFETCH(QByteArray, archive);
    QFETCH(bool, whole);
    // The fixtures' CRCs are those of the archiver.
    QCOMPARE(crc32(QByteArray("123456789")), 0xCBF43926u);
    const QString path = mInst->path(QStringLiteral("pkg.rar"));
    QVERIFY(TestInstall::writeFile(path, archive));
    QCOMPARE(UpdatePackage::archiveLists(path, UpdatePackage::ArchiveCheck::Rar), whole);
}

void TestOnlineUpdate::packageFromAPipe_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content"); // empty: the real tar.gz package
    QTest::addColumn<bool>("staged");
    QTest::newRow("tar.gz, tested to its end") << "newupdate.tar.gz" << QByteArray() << true;
    QTest::newRow("rar, read to its end block") << "newupdate.rar" << rarPackage() << true;
    QTest::newRow("rar, cut") << "newupdate.rar" << rarPackage().left(1000) << false;
}

// A source without a size (a pipe) stages under the rule of a download
// without a length.
void TestOnlineUpdate::packageFromAPipe()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    QFETCH(bool, staged);
    const QByteArray package = content.isEmpty() ? mPackage : content;
    const QString pipe = mInst->path(QStringLiteral("pkg.pipe"));
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // Opening a pipe for writing waits until someone opens it for reading, so the writer needs a
    // thread of its own while stageFile() reads here. Leaving the lambda closes the pipe, which is
    // the reader's end of file. The thread uses the local package and path by reference, so it
    // must be joined before they go.
    std::thread writer([&] {
        QFile out(pipe);
        if (out.open(QIODevice::WriteOnly))
            out.write(package);
    });
    const UpdatePackage::StageResult r = UpdatePackage::stageFile(pipe, fileName);
    writer.join();
    QVERIFY2(r.ok == staged, qPrintable(r.error));
    QCOMPARE(QFile::exists(UpdatePackage::installPath(fileName)), staged);
}

void TestOnlineUpdate::silentServerIsUnreachable()
{

    mServer->files.clear();
    mServer->pages.clear();
    // The system completes connections to a listening socket, but nothing here ever answers a
    // request. The dialog therefore connects and can find out just by waiting in vain. Port 0 lets
    // the system pick a free one.
    QTcpServer silent;
    QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
    UpdateServer::setPortForTests(silent.serverPort());
    VersionDownloadDialog dialog(nullptr);
    QVERIFY(!dialog.reachable());

    // Without a configured address there is nothing to reach either.
    setServerAddress(QString());
    VersionDownloadDialog unconfigured(nullptr);
    QVERIFY(!unconfigured.reachable());
}

// Once a listing has not answered in time the server counts as unreachable
// and no other folder is asked (each would hold the panel for its wait).
void TestOnlineUpdate::stallingFoldersEndTheRead()
{
    QStringList folders;
    // Folders F00 to F19, none with a V in the name, so each would become a column and be read.
    // The root listing itself answers; the first folder already does not.
    for (int k = 0; k < 20; ++k) {
        folders << QStringLiteral("F%1/").arg(k, 2, 10, QLatin1Char('0'));
        mServer->silentPages << QStringLiteral("/monitor/") + folders.last();
    }
    mServer->pages[QStringLiteral("/monitor/")] = updateListing(QStringLiteral("/monitor/"), folders);

    UpdateCatalog catalog(UpdateServer::rootUrl(), &UpdateServer::fetchListing);
    catalog.read();
    // One silent folder is enough, although the root did answer: the requests end at F00 and the
    // other 19 are left out.
    QVERIFY(!catalog.reachable());
    QCOMPARE(mServer->requested, (QStringList{QStringLiteral("/monitor/"), QStringLiteral("/monitor/F00/")}));
}

// The installation backup cannot be written (a real file-size limit, as on
// a disk where the package fits and the archive does not): its partial
// archive goes, the earlier backup and package stay, nothing is staged.
void TestOnlineUpdate::failedBackupStagesNothing()
{
    // 1,048,576 bytes of random data, filled as 262,144 words of 4 bytes from a fixed seed, so
    // that each run has the same program. Compressed it stays far above the limit of 262,144 bytes
    // set below.
    QByteArray program(1 << 20, '\0'); // does not compress
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(program.data()), program.size() / 4);
    QVERIFY(TestInstall::writeFile(UpdatePackage::installPath(QStringLiteral("app.bin")), program));
    QVERIFY(TestInstall::writeFile(UpdatePackage::installPath(QStringLiteral("newupdate.zip")), "old package"));
    const QString oldBackup = root() + QStringLiteral("/bin-AOI-2020-01-01-00:00:00.tar.gz");
    QVERIFY(TestInstall::writeFile(oldBackup, "old backup"));
    // The backup runs for real here: tar with the arguments it was given.
    CommandRunner::instance().scriptWith(QStringLiteral("^tar -zcf "), [](const QString& line) {
        // The recorded line is split at its spaces and the leading "tar" dropped, so this works as
        // long as no path in the command holds a space.
        const QStringList args = line.split(QLatin1Char(' ')).mid(1);
        QProcess tar;
        tar.start(QStringLiteral("tar"), args);
        CommandRunner::Result r;
        // A tar that is ended by a signal, as one that passes a file-size limit can be, has no
        // usable exit code; it is reported as -1, so that it counts as failed like any other
        // error.
        r.exitCode = tar.waitForFinished() && tar.exitStatus() == QProcess::NormalExit ? tar.exitCode() : -1;
        r.err = tar.readAllStandardError();
        return r;
    });
    UpdateCatalog catalog(UpdateServer::rootUrl(), &UpdateServer::fetchListing);
    catalog.read();
    {
        // The braces keep the limit to the download: the catalogue is read before it and the
        // checks run after it.
        FileSizeLimit limit(256 * 1024);
        QVERIFY(limit.isSet());
        QVERIFY(!UpdateServer::downloadPackage(catalog, QStringLiteral("V17.2.1.tar.gz")).ok);
    }
    // CommandRunner is shared by all tests, so the script has to go, or later backups would run
    // for real as well.
    CommandRunner::instance().clearScripts();
    // Shows that the backup was really tried, and so that the download did not fail earlier, at
    // the package.
    QCOMPARE(CommandRunner::instance().recorded().filter(QStringLiteral("tar -zcf")).size(), 1);
    QVERIFY(!QFile::exists(UpdatePackage::installPath(QStringLiteral("newupdate.tar.gz"))));
    QVERIFY(QFile::exists(UpdatePackage::installPath(QStringLiteral("newupdate.zip"))));
    // Hidden files are listed too. The old backup being the single archive left means that the
    // partial one was removed and the old one was not given up for it.
    QCOMPARE(QDir(root()).entryList({QStringLiteral("*.tar.gz")}, QDir::Files | QDir::Hidden),
             QStringList{QFileInfo(oldBackup).fileName()});
    QCOMPARE(QDir(root()).entryList({QStringLiteral(".staging*")}, QDir::Files | QDir::Hidden).size(), 0);
}

void TestOnlineUpdate::dialogPagesAndDownloads()
{
    VersionDownloadDialog dialog(nullptr);
    QVERIFY(dialog.reachable());
    // The dialog is never shown, so isVisible() would be false for each button. isHidden() tells
    // whether a button was hidden on purpose, which is how the pages differ.
    auto visible = [&](int column) {
        int n = 0;
        for (ColorButton* b : dialog.packageButtons(column))
            n += !b->isHidden();
        return n;
    };
    // Ten names at seven a page make two pages, with three on the second. Going on from the last
    // page or back from the first must stay where it is, which the doubled calls check.
    QCOMPARE(dialog.pageCount(0), 2);
    QCOMPARE(visible(0), 7);
    dialog.slotToNextPage(0);
    QCOMPARE(visible(0), 3);
    dialog.slotToNextPage(0);
    QCOMPARE(dialog.currentPage(0), 1);
    dialog.slotToLastPage(0);
    dialog.slotToLastPage(0);
    QCOMPARE(dialog.currentPage(0), 0);
    QCOMPARE(visible(0), 7);
    // Columns without packages page nothing.
    dialog.slotToNextPage(2);
    QCOMPARE(dialog.currentPage(2), 0);

    QStringList seen;
    // The answers are set up before the click, because click() does not return until the boxes it
    // opens are closed: first the question, then the message of the result.
    ModalAnswerer::answerEach({true, true}, &seen);
    dialog.packageButtons(0).first()->click();
    QCOMPARE(seen, (QStringList{QStringLiteral("是否开始下载该版本?"), QStringLiteral("下载成功\n重启后自动更新")}));
    QVERIFY(QFile::exists(UpdatePackage::installPath(QStringLiteral("newupdate.tar.gz"))));
    QVERIFY(dialog.exitButton()->isEnabled());

    seen.clear();
    ModalAnswerer::answerEach({true, true}, &seen);
    // The second button carries the cut name, which the server does not have: the question comes
    // as before, then the message of failure.
    dialog.packageButtons(0).at(1)->click();
    QCOMPARE(seen.value(1), QStringLiteral("下载失败"));

    seen.clear();
    // Refusing the question must end it there: one box, no command, and the button still usable.
    // The commands are cleared first because the successful download above recorded its backup.
    ModalAnswerer::answerEach({false}, &seen);
    CommandRunner::instance().clearRecorded();
    dialog.packageButtons(1).first()->click();
    QCOMPARE(seen.size(), 1);
    QVERIFY(CommandRunner::instance().recorded().isEmpty());
    QVERIFY(dialog.packageButtons(1).first()->isEnabled());
}

QTEST_MAIN(TestOnlineUpdate)
#include "tst_onlineupdate.moc"

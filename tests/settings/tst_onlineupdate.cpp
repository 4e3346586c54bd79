// The online update against a small HTTP server of ours on 127.0.0.1: the
// catalogue read from its listings, the package download with the
// installation backup, and the downloads that must not be staged.
#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QtTest>
#include <memory>

#include "core/main.h"
#include "core/maininit.h"
#include "modalanswerer.h"
#include "platform/commandrunner.h"
#include "platform/syspaths.h"
#include "settings/updatecatalog.h"
#include "settings/updatepackage.h"
#include "settings/updateserver.h"
#include "settings/versiondownloaddialog.h"
#include "testinstall.h"
#include "updateserverstandin.h"
#include "widgets/indexbutton.h"

namespace {

QStringList names(const UpdateColumn& c)
{
    return c.names;
}

} // namespace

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
    void silentServerIsUnreachable();
    void dialogPagesAndDownloads();

private:
    void setServerAddress(const QString& address);
    QString root() const { return SysPaths::map(QStringLiteral("/root")); }

    std::unique_ptr<TestInstall> mInst;
    std::unique_ptr<UpdateServerStandIn> mServer;
    QByteArray mPackage;
};

void TestOnlineUpdate::initTestCase()
{
    main_init();
    gLan = 1;
    gShowW = 1920;
    gShowH = 1080;
}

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

    QStringList v17{QStringLiteral("V17.2.1.tar.gz"), QStringLiteral("v17.2.0.rar")};
    for (int k = 0; k < 7; ++k)
        v17 << QStringLiteral("V17.1.%1.rar").arg(k);
    auto& pages = mServer->pages;
    pages[QStringLiteral("/monitor/")] =
        updateListing(QStringLiteral("/monitor/"), {"A100/", "B200/", "C300/", "D400/", "Vx/"});
    pages[QStringLiteral("/monitor/A100/")] = updateListing(QStringLiteral("/monitor/A100/"), {"V17/"});
    pages[QStringLiteral("/monitor/A100/V17/")] = updateListing(QStringLiteral("/monitor/A100/V17/"), v17);
    pages[QStringLiteral("/monitor/B200/")] =
        updateListing(QStringLiteral("/monitor/B200/"), {"V17.9.tar.gz", "A100/"});
    // A folder chain without end: only the depth limit stops it.
    QString chain = QStringLiteral("/monitor/C300/");
    for (int k = 0; k < 10; ++k, chain += QStringLiteral("V17/"))
        pages[chain] = updateListing(chain, k == 0 ? QStringList{"V17/", "A100/"} : QStringList{"V17/"});
    pages[QStringLiteral("/monitor/D400/")] = "<html><body>V17.3.tar.gz  1\r\n</bod";
    mServer->files[QStringLiteral("/monitor/A100/V17/V17.2.1.tar.gz")] = mPackage;
}

void TestOnlineUpdate::cleanup()
{
    UpdateServer::setPortForTests(0);
    mServer.reset();
    mInst.reset();
}

void TestOnlineUpdate::packageNames_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QStringList>("names");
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
    QTest::newRow("tar inside the name") << "V17target.tar.gz"
                                         << "newupdate7target.tar.gz"
                                         << "newupdate.tar.gz";
    QTest::newRow("tar.gz tested before zip") << "V17.tar.gz.zip"
                                              << "newupdate.tar.gz.zip"
                                              << "newupdate.tar.gz";
    QTest::newRow("tar.xz") << "pkg.tar.xz"
                            << "newupdate.tar.xz"
                            << "newupdate.tar.xz";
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
    int chainReads = 0;
    for (const QString& p : mServer->requested)
        chainReads += p.startsWith(QLatin1String("/monitor/C300/"));
    QCOMPARE(chainReads, UpdateCatalog::kMaxDepth);
    QVERIFY(!mServer->requested.contains(QStringLiteral("/monitor/Vx/")));
}

void TestOnlineUpdate::download()
{
    QVERIFY(TestInstall::writeFile(UpdatePackage::installPath(QStringLiteral("app.bin")), "program"));
    QVERIFY(TestInstall::writeFile(UpdatePackage::installPath(QStringLiteral("newupdate.zip")), "old package"));
    QVERIFY(TestInstall::writeFile(root() + QStringLiteral("/bin-AOI-2020-01-01-00:00:00.tar.gz"), "old backup"));
    QVERIFY(TestInstall::writeFile(root() + QStringLiteral("/keep-me.tar.gz"), "other"));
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
    const QStringList backups = CommandRunner::instance().recorded().filter(QStringLiteral("tar -zcf"));
    QCOMPARE(backups.size(), 1);
    QVERIFY2(QRegularExpression(
                 QStringLiteral("^tar -zcf %1/bin-AOI-\\d{4}-\\d\\d-\\d\\d-\\d\\d:\\d\\d:\\d\\d\\.tar\\.gz -C %1 "
                                "bin-AOI$")
                     .arg(QRegularExpression::escape(root())))
                 .match(backups.first())
                 .hasMatch(),
             qPrintable(backups.first()));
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
    QTest::addColumn<QByteArray>("content"); // empty: the real tar.gz package
    QTest::addColumn<QString>("stored");
    QTest::newRow("tar.gz") << "V17.2.1.tar.gz" << QByteArray() << "newupdate.tar.gz";
    QTest::newRow("rar") << "v17.2.0.rar" << QByteArray("Rar!\x1a\x07\x01\x00 rest of the archive", 28)
                         << "newupdate.rar";
}

// A server that sends the package in chunks announces no length: the whole
// package is taken on its archive check.
void TestOnlineUpdate::downloadWithoutLength()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, stored);
    const QByteArray package = content.isEmpty() ? mPackage : content;
    mServer->files[QStringLiteral("/monitor/A100/V17/") + name] = package;
    UpdateCatalog catalog(UpdateServer::rootUrl(), &UpdateServer::fetchListing);
    catalog.read();
    mServer->mode = UpdateServerStandIn::Mode::Chunked;

    const UpdatePackage::StageResult r = UpdateServer::downloadPackage(catalog, name);
    QVERIFY2(r.ok, qPrintable(r.error));
    QFile staged(UpdatePackage::installPath(stored));
    QVERIFY(staged.open(QIODevice::ReadOnly));
    QCOMPARE(staged.readAll(), package);
}

void TestOnlineUpdate::downloadNotStaged_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // empty: the real tar.gz package
    const QString tarGz = QStringLiteral("V17.2.1.tar.gz");
    const QString rar = QStringLiteral("v17.2.0.rar");
    QTest::newRow("connection cut") << int(UpdateServerStandIn::Mode::Cut) << tarGz << QByteArray();
    QTest::newRow("no announced length, cut") << int(UpdateServerStandIn::Mode::NoLength) << tarGz << QByteArray();
    QTest::newRow("archive broken") << int(UpdateServerStandIn::Mode::Broken) << tarGz << QByteArray();
    QTest::newRow("rar without its signature")
        << int(UpdateServerStandIn::Mode::Whole) << rar << QByteArray("random bytes, no archive");
    QTest::newRow("rar without signature, chunked")
        << int(UpdateServerStandIn::Mode::Chunked) << rar << QByteArray("random bytes, no archive");
    QTest::newRow("empty rar") << int(UpdateServerStandIn::Mode::Whole) << rar << QByteArray("");
}

void TestOnlineUpdate::downloadNotStaged()
{
    QFETCH(int, mode);
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QVERIFY(TestInstall::writeFile(UpdatePackage::installPath(QStringLiteral("newupdate.zip")), "old package"));
    QVERIFY(TestInstall::writeFile(root() + QStringLiteral("/bin-AOI-2020-01-01-00:00:00.tar.gz"), "old backup"));
    if (!content.isNull())
        mServer->files[QStringLiteral("/monitor/A100/V17/") + name] = content;
    UpdateCatalog catalog(UpdateServer::rootUrl(), &UpdateServer::fetchListing);
    catalog.read();
    mServer->mode = UpdateServerStandIn::Mode(mode);

    QVERIFY(!UpdateServer::downloadPackage(catalog, name).ok);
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
    QVERIFY(UpdatePackage::archiveCheckFor(QStringLiteral("newupdate.pkg")) == UpdatePackage::ArchiveCheck::SizeOnly);

    QVERIFY(!UpdatePackage::stageData(QByteArray(), 0, QStringLiteral("newupdate.pkg")).ok);
    const QString empty = mInst->path(QStringLiteral("disk/pkg.pkg"));
    QVERIFY(TestInstall::writeFile(empty, QByteArray()));
    QVERIFY(!UpdatePackage::stageFile(empty, QStringLiteral("newupdate.pkg")).ok);

    QVERIFY(!QFile::exists(UpdatePackage::installPath(QStringLiteral("newupdate.pkg"))));
    QVERIFY(QFile::exists(staged));
}

void TestOnlineUpdate::silentServerIsUnreachable()
{

    mServer->files.clear();
    mServer->pages.clear();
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

void TestOnlineUpdate::dialogPagesAndDownloads()
{
    VersionDownloadDialog dialog(nullptr);
    QVERIFY(dialog.reachable());
    auto visible = [&](int column) {
        int n = 0;
        for (ColorButton* b : dialog.packageButtons(column))
            n += !b->isHidden();
        return n;
    };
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
    ModalAnswerer::answerEach({true, true}, &seen);
    dialog.packageButtons(0).first()->click();
    QCOMPARE(seen, (QStringList{QStringLiteral("是否开始下载该版本?"), QStringLiteral("下载成功\n重启后自动更新")}));
    QVERIFY(QFile::exists(UpdatePackage::installPath(QStringLiteral("newupdate.tar.gz"))));
    QVERIFY(dialog.exitButton()->isEnabled());

    seen.clear();
    ModalAnswerer::answerEach({true, true}, &seen);
    dialog.packageButtons(0).at(1)->click();
    QCOMPARE(seen.value(1), QStringLiteral("下载失败"));

    seen.clear();
    ModalAnswerer::answerEach({false}, &seen);
    CommandRunner::instance().clearRecorded();
    dialog.packageButtons(1).first()->click();
    QCOMPARE(seen.size(), 1);
    QVERIFY(CommandRunner::instance().recorded().isEmpty());
    QVERIFY(dialog.packageButtons(1).first()->isEnabled());
}

QTEST_MAIN(TestOnlineUpdate)
#include "tst_onlineupdate.moc"

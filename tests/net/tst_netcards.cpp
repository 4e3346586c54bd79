// The card manager over fixture card files, a fixture "/proc/net/dev" under
// the mapped root and canned ifconfig / iwlist output.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include <memory>
#include <sys/stat.h>

#include "diskfaults.h"
#include "net/netcards.h"
#include "net/serviceconfig.h"
#include "platform/commandrunner.h"
#include "platform/syspaths.h"
#include "testinstall.h"

namespace {

// Builds the table as the kernel prints it: two header lines, then a row for each card with the
// name padded to 6 characters and the received bytes, the first count after the colon, padded to
// 8. {"eth0", 2} gives "  eth0:       2 7 0 ...". The padding cuts nothing, so longer counts come
// through whole. The other counts are the same in every row.
QByteArray procNetDev(const QList<QPair<QString, quint64>>& cards)
{
    QByteArray text = "Inter-|   Receive                                                |  Transmit\n"
                      " face |bytes    packets errs drop fifo frame compressed multicast|bytes    packets\n";
    for (const auto& c : cards)
        text += QStringLiteral("%1:%2 7 0 0 0 0 0 0 100 3 0 0 0 0 0 0\n").arg(c.first, 6).arg(c.second, 8).toLatin1();
    return text;
}

// An empty list still gives a valid file, and tests that need no cards write one so that creating
// the manager does not start the script.
QByteArray cardFile(const QJsonArray& cards)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("netcard_info"), cards}}).toJson();
}

// "iswifi" is written for wired cards too, as false. The other keys are absent, so the manager's
// defaults apply to them.
QJsonObject card(const QString& name, const QString& address, bool wifi = false)
{
    return {{QStringLiteral("name"), name}, {QStringLiteral("address"), address}, {QStringLiteral("iswifi"), wifi}};
}

// The number before the flag names is the same for every block, so a card's state can only be told
// from the names between the angle brackets. The text ends with one newline; callers add another
// to get the blank line between cards.
QByteArray ifconfigBlock(const QString& name, const QString& flags)
{
    return QStringLiteral("%1: flags=4163<%2>  mtu 1500\n        inet 10.0.0.2  netmask 255.255.255.0\n")
        .arg(name, flags)
        .toLatin1();
}

// The exact command line the manager issues. It is compared with the recorded commands as it
// stands, and has to be escaped where it serves as a pattern, because its dots would match any
// character.
const char* const kScript = "python3 ./cnt_net/velkinpelux_upnetcard.py";

} // namespace

// The manager is a singleton that loads the card files when getInstance() first creates it, so
// each test writes its fixture files and sets its hooks before that call.
class tst_NetCards : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void procNetDevText();
    void ifconfigText();
    void essidText();
    void rateText_data();
    void rateText();
    void cardObjects();
    void priorityOnSave();
    void cardList();
    void scriptRunsWhenNeeded();
    void nothingListed();
    void meter();
    void cardFilesWritten();
    void cutFileKeepsTheOld_data();
    void cutFileKeepsTheOld();
    void wifiScan();

private:
    // A failed write is recorded as a test failure, but QVERIFY returns only from this helper, so
    // the calling test runs on. The path must start with "/", as it is joined directly to the
    // mapped root.
    void writeSys(const QString& path, const QByteArray& content)
    {
        QVERIFY(TestInstall::writeFile(install->sysroot() + path, content));
    }
    std::unique_ptr<TestInstall> install;
};

void tst_NetCards::init()
{
    install.reset(new TestInstall);
    QVERIFY2(install->isValid(), qPrintable(install->error()));
    // Both hooks are static and outlive a test, while the lambdas some tests install capture local
    // variables by reference. Clearing them here keeps a later test from calling into variables
    // that are gone.
    NetworkManager::setJobRunner(nullptr);
    NetworkManager::setMeterPaused(nullptr);
}

void tst_NetCards::cleanup()
{
    // The manager goes before the installation whose mapped root it reads. Without this the next
    // test would get the same instance, with the cards of this one.
    NetworkManager::destroyInstance();
    install.reset();
}

void tst_NetCards::procNetDevText()
{
    // A count of 8 digits or more follows the colon without a blank.
    const QString text = QString::fromLatin1(procNetDev({{"lo", 500}, {"eth0", 123456789012ULL}, {"wlan0", 12}}));
    // The names leave out the loopback card, while the byte counts below keep it: two names, but
    // three counters.
    QCOMPARE(NetCardText::procNetDevNames(text), (QStringList{"eth0", "wlan0"}));
    const QMap<QString, quint64> rx = NetCardText::procNetDevReceived(text);
    QCOMPARE(rx.value("eth0"), 123456789012ULL);
    QCOMPARE(rx.value("wlan0"), 12ULL);
    QCOMPARE(rx.value("lo"), 500ULL);
    QCOMPARE(rx.size(), 3);
}

void tst_NetCards::ifconfigText()
{
    const QString text = QString::fromLatin1(ifconfigBlock("eth0", "UP,BROADCAST,RUNNING,MULTICAST") + "\n" +
                                             ifconfigBlock("wlan0", "UP,BROADCAST,MULTICAST") + "\n" +
                                             ifconfigBlock("lo", "UP,LOOPBACK,RUNNING") + "\n" +
                                             ifconfigBlock("eth1", "BROADCAST,MULTICAST"));
    // Only cards with UP are listed, and the flag beside each name tells whether RUNNING was there
    // too. "eth1" lacks UP and is dropped; "lo" has both and is dropped as loopback.
    const QList<QPair<QString, bool>> up = NetCardText::ifconfigUpCards(text);
    QCOMPARE(up.size(), 2);
    QCOMPARE(up[0], qMakePair(QStringLiteral("eth0"), true));
    QCOMPARE(up[1], qMakePair(QStringLiteral("wlan0"), false));
}

void tst_NetCards::essidText()
{
    const QString text = QStringLiteral("wlan0     Scan completed :\n"
                                        "          Cell 01 - Address: 00:11\n"
                                        "                    ESSID:\"shop floor\"\n"
                                        "                    ESSID:\"\"\n"
                                        "                    ESSID:\"say \"hi\"\"\n"
                                        "                    ESSID:\"shop floor\"\n");
    // The empty name is skipped and the repeated one is listed once, at its first place. A name
    // reaches to the last quote of its line, so the quotes inside "say "hi"" stay part of it.
    QCOMPARE(NetCardText::essids(text), (QStringList{"shop floor", "say \"hi\""}));
}

void tst_NetCards::rateText_data()
{
    QTest::addColumn<float>("rate");
    QTest::addColumn<QString>("text");
    // The unit changes at 1024, not 1000: 1023 is still shown in b/s, 1536 / 1024 gives 1.50kb/s,
    // and 1048576 is 1024 * 1024, the first value in mb/s.
    QTest::newRow("bytes") << 1023.0f << "1023.00b/s";
    QTest::newRow("kilo") << 1024.0f << "1.00kb/s";
    QTest::newRow("kilo frac") << 1536.0f << "1.50kb/s";
    QTest::newRow("mega") << 1048576.0f << "1.00mb/s";
    QTest::newRow("zero") << 0.0f << "0.00b/s";
}

void tst_NetCards::rateText()
{
    QFETCH(float, rate);
    QFETCH(QString, text);
    QCOMPARE(NetCardText::rateText(rate), text);
}

void tst_NetCards::cardObjects()
{
    // Keys of the wrong JSON type leave the defaults.
    stu_netinfo s = NetworkManager::json2stu(QJsonObject{{"name", 5}, {"isdhcp", "true"}, {"address", "10.0.0.9"}});
    // The number for "name" and the string for "isdhcp" are passed over one by one; the valid
    // address in the same object is still taken.
    QVERIFY(s.name.isEmpty());
    QVERIFY(!s.isdhcp);
    QCOMPARE(s.address, QStringLiteral("10.0.0.9"));

    s = NetworkManager::json2stu(QJsonObject{{"describe", "A"}, {"describe_netplan", "B"}});
    QCOMPARE(s.describe, QStringLiteral("A(B)"));
    QCOMPARE(NetworkManager::json2stu(QJsonObject{{"describe_netplan", "B"}}).describe, QStringLiteral("(B)"));
    // The joined description is saved under "describe" alone. With "describe_netplan" gone,
    // reading the saved object back finds no second part to append.
    const QJsonObject saved = NetworkManager::stu2json(s);
    QCOMPARE(saved.value("describe").toString(), QStringLiteral("A(B)"));
    QVERIFY(!saved.contains("describe_netplan"));

    // A wired card never takes the Wi-Fi keys, in either direction.
    s = NetworkManager::json2stu(
        QJsonObject{{"name", "eth0"}, {"use", false}, {"hotname", "x"}, {"passwd", "y"}, {"isdhcp", true}});
    // "use" was false in the object, so true here is the default of a wired card showing through;
    // "isdhcp" is a real boolean this time and is taken.
    QVERIFY(s.use);
    QVERIFY(s.isdhcp);
    QVERIFY(s.hotname.isEmpty());
    QVERIFY(!NetworkManager::stu2json(s).contains("use"));
    QVERIFY(!NetworkManager::stu2json(s).contains("passwd"));

    s = NetworkManager::json2stu(
        QJsonObject{{"name", "wlan0"}, {"iswifi", true}, {"use", false}, {"hotname", "x"}, {"passwd", "y"}});
    QVERIFY(!s.use);
    QCOMPARE(s.passwd, QStringLiteral("y"));
    const QJsonObject wifi = NetworkManager::stu2json(s);
    // The fallback of true makes a missing "use" key fail the check instead of passing as false.
    QCOMPARE(wifi.value("use").toBool(true), false);
    QCOMPARE(wifi.value("hotname").toString(), QStringLiteral("x"));
    QCOMPARE(wifi.value("passwd").toString(), QStringLiteral("y"));
}

void tst_NetCards::priorityOnSave()
{
    writeSys("/etc/netplan/netplan_prejson.txt", cardFile({}));
    // stu2json() is called without an object, yet its result depends on the priorityCard set
    // through this instance.
    NetworkManager* m = NetworkManager::getInstance();
    stu_netinfo a;
    a.name = "eth0";
    a.ispriority = true;
    stu_netinfo b = a;
    b.name = "eth1";
    // Both read as priority cards: only the named one is saved as such.
    m->priorityCard = "eth1";
    QCOMPARE(NetworkManager::stu2json(a).value("ispriority").toBool(), false);
    QCOMPARE(NetworkManager::stu2json(b).value("ispriority").toBool(), true);
    // The name alone is not enough: the named card is saved as priority only if its own flag is
    // set as well.
    b.ispriority = false;
    QCOMPARE(NetworkManager::stu2json(b).value("ispriority").toBool(), false);
}

void tst_NetCards::cardList()
{
    // "enp9" exists in the system but stands in no card file, and so must not appear in the list.
    writeSys("/proc/net/dev", procNetDev({{"lo", 1}, {"eth0", 2}, {"eth1", 3}, {"wlan0", 4}, {"enp9", 5}}));
    // Each entry tests one rule: the second "eth1" loses to the first, "lo" is dropped although
    // the system has it, "gone0" is not in the system, and the entry whose name is a number has no
    // usable name. That leaves eth1 and eth0, in file order.
    writeSys("/etc/netplan/netplan_prejson.txt",
             cardFile({card("eth1", "10.0.1.2"), card("eth1", "10.0.1.99"), card("lo", "127.0.0.1"),
                       card("gone0", "10.0.9.9"), QJsonObject{{"name", 5}}, card("eth0", "10.0.0.2")}));
    writeSys("/etc/netplan/wifi_prejson.txt",
             cardFile({card("eth0", "192.168.9.9", true), card("wlan0", "192.168.1.5", true)}));
    NetworkManager* m = NetworkManager::getInstance();
    QVERIFY(CommandRunner::instance().recorded().isEmpty()); // the wired card file exists: no script

    QStringList names;
    for (const QJsonValue& v : m->netcardInfo)
        names << v.toObject().value("name").toString();
    QCOMPARE(names, (QStringList{"eth1", "eth0", "wlan0"}));
    const QMap<QString, stu_netinfo> infos = m->readNetInfo();
    // A QMap gives its keys sorted, so "eth0" comes first here, unlike in netcardInfo, which keeps
    // the order of the files.
    QCOMPARE(infos.keys(), (QStringList{"eth0", "eth1", "wlan0"}));
    QCOMPARE(infos.value("eth1").address, QStringLiteral("10.0.1.2"));
    QCOMPARE(infos.value("eth0").address, QStringLiteral("10.0.0.2"));
    QVERIFY(infos.value("wlan0").iswifi);

    // A broken Wi-Fi file costs only the Wi-Fi cards.
    writeSys("/etc/netplan/wifi_prejson.txt", "{not json");
    QVERIFY(m->initnetcard(false));
    QCOMPARE(m->readNetInfo().keys(), (QStringList{"eth0", "eth1"}));
}

void tst_NetCards::scriptRunsWhenNeeded()
{
    writeSys("/proc/net/dev", procNetDev({{"eth0", 2}}));
    // The script plays its part: it writes the wired card file.
    const QString wired = install->sysroot() + "/etc/netplan/netplan_prejson.txt";
    int runs = 0;
    CommandRunner::instance().scriptWith(QRegularExpression::escape(kScript), [&](const QString&) {
        ++runs;
        TestInstall::writeFile(wired, cardFile({card("eth0", QStringLiteral("10.0.0.%1").arg(runs))}));
        return CommandRunner::Result();
    });
    QThread* jobThread = nullptr;
    // The job runs at once on the calling thread, so the script has written its file before
    // getInstance() returns. jobThread stays null if the manager bypasses the runner.
    NetworkManager::setJobRunner([&](const std::function<void()>& job) {
        jobThread = QThread::currentThread();
        job();
    });
    NetworkManager* m = NetworkManager::getInstance();
    // There was no wired file yet, so creation ran the script. After that the file exists and
    // initnetcard(false) only loads it, while initnetcard(true) runs the script regardless.
    QCOMPARE(runs, 1);
    QVERIFY(jobThread);
    QVERIFY(m->initnetcard(false));
    QCOMPARE(runs, 1);
    QVERIFY(m->initnetcard(true));
    QCOMPARE(runs, 2);
    QCOMPARE(m->readNetInfo().value("eth0").address, QStringLiteral("10.0.0.2"));
    QCOMPARE(CommandRunner::instance().recorded(), (QStringList{kScript, kScript}));
}

void tst_NetCards::nothingListed()
{
    // The script leaves no wired card file: false, nothing listed.
    NetworkManager* m = NetworkManager::getInstance();
    QVERIFY(m->netcardInfo.isEmpty());
    // The script is tried once; its leaving no file does not lead to another attempt.
    QCOMPARE(CommandRunner::instance().recorded(), QStringList{kScript});

    // A wired card file naming no card of the system: the script's report goes.
    writeSys("/proc/net/dev", procNetDev({{"eth0", 2}}));
    writeSys("/etc/netplan/netplan_prejson.txt", cardFile({card("eth7", "10.0.0.2")}));
    writeSys("/etc/network/pyreport.txt", "report");
    // The wired file exists, so no script is needed, but "eth7" does not match the system's only
    // card. An empty result counts as failure even though the file itself was readable.
    QVERIFY(!m->initnetcard(false));
    QVERIFY(m->readNetInfo().isEmpty());
    QVERIFY(!QFile::exists(install->sysroot() + "/etc/network/pyreport.txt"));
}

void tst_NetCards::meter()
{
    writeSys("/etc/netplan/netplan_prejson.txt", cardFile({}));
    QByteArray ifconfig = ifconfigBlock("eth0", "UP,BROADCAST,RUNNING,MULTICAST") + "\n" +
                          ifconfigBlock("eth1", "UP,BROADCAST,RUNNING,MULTICAST") + "\n" +
                          ifconfigBlock("lo", "UP,LOOPBACK,RUNNING");
    // The text is captured by reference, so assigning to ifconfig later changes what the next tick
    // sees. The anchors keep the pattern from matching ifconfig calls that have arguments.
    CommandRunner::instance().scriptWith("^ifconfig$", [&ifconfig](const QString&) {
        CommandRunner::Result r;
        r.out = ifconfig;
        return r;
    });
    NetworkManager* m = NetworkManager::getInstance();
    // The interval also enters the rate, as the time between samples is counted in ticks. The test
    // calls meterTick() itself instead of waiting for the timer.
    m->NDSpeed_Touch(true, 500);
    QVERIFY(m->speedTimer.isActive());

    // The first sample only sets the baseline.
    writeSys("/proc/net/dev", procNetDev({{"lo", 9}, {"eth0", 1000000}, {"eth1", 50}}));
    m->meterTick();
    QVERIFY(!m->speedInfos.contains("lo"));
    // "0 kb/s" is the text before any rate is known; a measured rate of zero reads "0.00b/s", as
    // for eth1 further down.
    QCOMPARE(m->speedInfos.value("eth0").speed, QStringLiteral("0 kb/s"));
    QVERIFY(!m->speedInfos.value("eth0").running);
    QCOMPARE(m->speedInfos.value("eth0").lastBytes, 1000000ULL);

    // Sampled again on the fifth tick after: 2560 bytes in 2.5 s; eth1 idle.
    writeSys("/proc/net/dev", procNetDev({{"lo", 99}, {"eth0", 1002560}, {"eth1", 50}}));
    // These four ticks take no new sample, so lastBytes keeps the baseline although the file
    // already holds the larger count.
    for (int i = 0; i < 4; ++i)
        m->meterTick();
    QCOMPARE(m->speedInfos.value("eth0").lastBytes, 1000000ULL);
    // Five ticks of 500 ms make 2.5 s, and 2560 / 2.5 = 1024 bytes a second, shown as 1.00kb/s.
    // eth1 has RUNNING in the ifconfig text but received nothing, so it does not count as running.
    m->meterTick();
    QCOMPARE(m->speedInfos.value("eth0").speed, QStringLiteral("1.00kb/s"));
    QVERIFY(m->speedInfos.value("eth0").running);
    QVERIFY(!m->speedInfos.value("eth1").running);
    QCOMPARE(m->speedInfos.value("eth1").speed, QStringLiteral("0.00b/s"));

    // Without "RUNNING" the card is down at once, on any tick.
    ifconfig = ifconfigBlock("eth0", "UP,BROADCAST,MULTICAST");
    m->meterTick();
    QVERIFY(!m->speedInfos.value("eth0").running);

    // While paused the ticks do nothing and the meter keeps running.
    bool paused = true;
    NetworkManager::setMeterPaused([&paused]() { return paused; });
    // Emptied so that the check below proves the paused tick did not even call ifconfig.
    CommandRunner::instance().clearRecorded();
    m->meterTick();
    // A request to stop is ignored as well during the pause, which is why the timer is still
    // active.
    m->NDSpeed_Touch(false, 500);
    QVERIFY(m->speedTimer.isActive());
    QVERIFY(CommandRunner::instance().recorded().isEmpty());

    // A restart takes a fresh baseline: the bytes of the pause are no rate.
    paused = false;
    m->NDSpeed_Touch(true, 500);
    ifconfig = ifconfigBlock("eth0", "UP,BROADCAST,RUNNING,MULTICAST");
    writeSys("/proc/net/dev", procNetDev({{"eth0", 9000000}, {"eth1", 50}}));
    m->meterTick();
    // The text from before the pause stays until a second sample is taken. Had the jump from
    // 1002560 to 9000000 bytes counted as 2.5 s of traffic, this would read 3.05mb/s.
    QCOMPARE(m->speedInfos.value("eth0").speed, QStringLiteral("1.00kb/s"));
    QCOMPARE(m->speedInfos.value("eth0").lastBytes, 9000000ULL);
    m->NDSpeed_Touch(false, 500);
    QVERIFY(!m->speedTimer.isActive());
}

void tst_NetCards::cardFilesWritten()
{
    const QString dir = install->sysroot() + "/etc/netplan";
    writeSys("/etc/netplan/wifi_prejson.txt", "old");
    // The old file is readable by others on purpose: the writer must narrow the mode to the owner
    // alone, not carry it over, since Wi-Fi entries can hold passwords.
    QVERIFY(QFile::setPermissions(dir + "/wifi_prejson.txt", QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    const QJsonArray wifi{card("wlan0", "192.168.1.5", true)};
    QVERIFY(NetworkManager::writeCardFile(true, wifi));
    QVERIFY(NetworkManager::writeCardFile(false, QJsonArray{card("eth0", "10.0.0.2")}));

    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(dir + "/wifi_prejson.txt").constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0600u);
    QFile f(dir + "/wifi_prejson.txt");
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(QJsonDocument::fromJson(f.readAll()).object().value("netcard_info").toArray(), wifi);
    // Hidden files are listed too, so a temporary file left beside the two card files would show
    // up.
    QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), (QStringList{"netplan_prejson.txt", "wifi_prejson.txt"}));

    // A card file that cannot be replaced leaves nothing behind.
    QVERIFY(QFile::remove(dir + "/netplan_prejson.txt"));
    // A directory under the file's name makes the replacement fail. The listing below takes files
    // only, so the directory itself does not appear and just the Wi-Fi file may remain.
    QVERIFY(QDir().mkpath(dir + "/netplan_prejson.txt"));
    QVERIFY(!NetworkManager::writeCardFile(false, QJsonArray{card("eth0", "10.0.0.3")}));
    QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"wifi_prejson.txt"});
}

// Tells the data-driven test which writer to call; it travels through the test table as an int.
enum Writer
{
    WiredCards,
    WifiCards,
    ServiceConfig
};

void tst_NetCards::cutFileKeepsTheOld_data()
{
    QTest::addColumn<int>("writer");
    QTest::addColumn<QString>("file"); // under the installation; "/..." under the mapped root
    QTest::newRow("wired cards") << int(WiredCards) << "/etc/netplan/netplan_prejson.txt";
    QTest::newRow("wifi cards") << int(WifiCards) << "/etc/netplan/wifi_prejson.txt";
    QTest::newRow("service config") << int(ServiceConfig) << NetServiceConfig::path();
}

// A disk that takes the new file only in part: the old file stays byte for
// byte, nothing is left beside it, and the writer says it failed.
void tst_NetCards::cutFileKeepsTheOld()
{
    QFETCH(int, writer);
    QFETCH(QString, file);
    const QString path = file.startsWith('/') ? install->sysroot() + file : install->path(file);
    const QByteArray old = "{\"old\": 1}\n";
    // Written before the limit is set; its 11 bytes would fit under it, unlike the new content.
    QVERIFY(TestInstall::writeFile(path, old));
    // Starts as true so that only a failure reported by the writer can satisfy the check after the
    // block.
    bool written = true;
    {
        // The block confines the limit object to the write, so it is gone before the old file is
        // read back.
        const FileSizeLimit full(32); // the new file is larger
        QVERIFY(full.isSet());
        // Has to stand before the write. The warning is required, not just tolerated: QTest fails
        // the test if no matching message arrives.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^cannot write"));
        if (writer == ServiceConfig)
            written = NetServiceConfig().save();
        else
            written = NetworkManager::writeCardFile(writer == WifiCards, QJsonArray{card("eth0", "10.0.0.2")});
    }
    QVERIFY(!written);
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), old);
    const QFileInfo info(path);
    // The trailing wildcard also finds names that begin with the card file's name, such as a
    // temporary file with a suffix added.
    QCOMPARE(info.dir().entryList({info.fileName() + '*'}, QDir::Files | QDir::Hidden), QStringList{info.fileName()});
}

void tst_NetCards::wifiScan()
{
    writeSys("/etc/netplan/netplan_prejson.txt", cardFile({}));
    CommandRunner::instance().script("^iwlist wlan0 scan$", 0,
                                     "wlan0  Scan completed :\n   ESSID:\"hall\"\n   ESSID:\"\"\n   ESSID:\"hall\"\n"
                                     "   ESSID:\"office\"\n");
    NetworkManager* m = NetworkManager::getInstance();
    // Drops whatever creating the manager recorded, so the list below holds only the commands of
    // the scan.
    CommandRunner::instance().clearRecorded();
    QCOMPARE(m->getHotPoints("wlan0"), (QList<QString>{"hall", "office"}));
    // The order matters: the card is taken down to change its mode and must be up again before it
    // can scan. Only the scan has a scripted answer.
    QCOMPARE(CommandRunner::instance().recorded(), (QStringList{"ifconfig wlan0 down", "iwconfig wlan0 mode managed",
                                                                "ifconfig wlan0 up", "iwlist wlan0 scan"}));

    // Names that are no card name reach no tool.
    CommandRunner::instance().clearRecorded();
    // The card name becomes part of the command text, where "-a" would read as an option and the
    // text after ";" as a second command to a shell. Such names give an empty list before any
    // command is issued, not even the first "down".
    for (const QString& bad :
         {QStringLiteral("-a"), QStringLiteral("wlan0; reboot"), QStringLiteral("a/b"), QStringLiteral("")})
        QVERIFY(m->getHotPoints(bad).isEmpty());
    QVERIFY(CommandRunner::instance().recorded().isEmpty());
}

QTEST_MAIN(tst_NetCards)
#include "tst_netcards.moc"

// The network settings dialog with its card rows and card edit dialog, over
// fixture card files, a fixture "/proc/net/dev" and canned tool output; the
// services' settings against a running HTTP API driven with curl; saves
// onto a read-only folder (a bind mount in the program's own mount
// namespace) or a full disk (a file size limit).
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTextBrowser>
#include <QtTest>

#include <functional>
#include <memory>
#include <sys/stat.h>

#include "core/main.h"
#include "diskfaults.h"
#include "logwatch.h"
#include "core/maininit.h"
#include "net/httpapiserver.h"
#include "net/netcards.h"
#include "net/network.h"
#include "platform/commandrunner.h"
#include "settings/networkcarditem.h"
#include "settings/networksettingdialog.h"
#include "modalanswerer.h"
#include "testinstall.h"
#include "waits.h"
#include "widgets/edit.h"
#include "widgets/editip.h"
#include "widgets/publictools_widget.h"

namespace {

// Checks the network settings dialog from the outside: a test stores fixture files, drives the
// widgets and then compares rows, files, recorded commands and running services. init() builds a
// new installation for a test, with card files and device list under its sysroot and canned
// replies in CommandRunner; openDialog() or runNetworkSettingDialog() then puts the dialog in
// gpNetDialog. The edit dialog and message boxes are modal, so their answer (answerEdit(),
// ModalAnswerer) has to be armed before the event loop that shows them runs. Saves of cards finish
// later from the event loop, hence the waiting checks, while service settings are saved within the
// slot call. cleanup() takes the dialog, the manager and the installation down again in that
// order.
const char* const kScript = "python3 ./cnt_net/velkinpelux_upnetcard.py";
const char* const kWiredFile = "/etc/netplan/netplan_prejson.txt";
const char* const kWifiFile = "/etc/netplan/wifi_prejson.txt";

// The stored cards: eth0 static and the priority card, eth1 by DHCP, wlan0
// Wi-Fi (disabled) with a network and its password.
QJsonObject eth0Card()
{
    return {{"name", "eth0"},        {"address", "10.0.0.2"},     {"netmask", "255.255.255.0"},
            {"gateway", "10.0.0.1"}, {"dns", "10.0.0.1"},         {"mac", "00:11:22:33:44:55"},
            {"describe", "wired"},   {"describe_netplan", "lan"}, {"ispriority", true}};
}

QJsonObject eth1Card()
{
    // The "status" key matters to absentCardKeptBySave(): it has to survive a save of another
    // card, although no check here expects a row to show it.
    return {{"name", "eth1"},
            {"isdhcp", true},
            {"address", "10.0.1.7"},
            {"mac", "00:11:22:33:44:66"},
            {"describe", "second"},
            {"describe_netplan", "dhcp"},
            {"status", "kept for the script"}};
}

QJsonObject wlan0Card()
{
    // "use" is false, so the row shows its labuse label; eth0 has no "use" key at all and still
    // counts as in use.
    return {{"name", "wlan0"},     {"iswifi", true},     {"use", false},
            {"hotname", "office"}, {"passwd", "s3cret"}, {"address", "192.168.1.5"}};
}

// "/proc/net/dev" listing "lo" and the cards with their received bytes.
QByteArray procNetDev(const QList<QPair<QString, quint64>>& cards)
{
    // The "lo" line is there to be ignored: the tests expect rows for the other cards and none for
    // it.
    QString text = QStringLiteral("Inter-|   Receive\n face |bytes    packets\n"
                                  "    lo:     100 1 0 0 0 0 0 0 100 1 0 0 0 0 0 0\n");
    // The first number after the colon is the received byte count that the meter reads. Names are
    // padded to 6 and counts to 8 places, so eth0 with 1000 bytes gives "  eth0:    1000 1 0 ...".
    for (const auto& card : cards)
        text += QStringLiteral("%1:%2 1 0 0 0 0 0 0 100 1 0 0 0 0 0 0\n").arg(card.first, 6).arg(card.second, 8);
    return text.toLatin1();
}

QByteArray procNetDev(quint64 eth0, quint64 wlan0)
{
    return procNetDev({{"eth0", eth0}, {"wlan0", wlan0}});
}

// The card objects of a card file, by name.
QMap<QString, QJsonObject> storedCards(const QString& path)
{
    QMap<QString, QJsonObject> cards;
    // A file that cannot be opened or parsed gives an empty map, and of two cards with the same
    // name the later one wins. Callers that compare a stored card therefore need to know that it
    // was found.
    QFile f(path);
    if (f.open(QIODevice::ReadOnly))
        for (const QJsonValue& card : QJsonDocument::fromJson(f.readAll()).object().value("netcard_info").toArray())
            cards.insert(card.toObject().value("name").toString(), card.toObject());
    return cards;
}

// A card object as compact text, for comparisons that show it.
QByteArray text(const QJsonObject& card)
{
    // QJsonObject keeps its keys sorted, so equal cards give equal text whatever order they were
    // written in, and a failed comparison prints both cards.
    return QJsonDocument(card).toJson(QJsonDocument::Compact);
}

QJsonObject readJson(const QString& path)
{
    QFile f(path);
    // A missing or broken file gives an empty object. Checks that expect false therefore read with
    // toBool(true), so that a missing key fails instead of passing as false.
    return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
}

// Waits for the card edit dialog inside the network settings dialog, lets
// edit change it and then accepts or rejects it.
void answerEdit(std::function<void(Network_CardItem_SetDia*)> edit, bool accept)
{
    // The function returns before the edit dialog exists. The timer is therefore owned by qApp and
    // the lambda holds copies of edit and accept, not references to them.
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, qApp, [timer, edit, accept]() {
        // Looked up again at each tick, because the edit dialog is created only after this call,
        // by slotChgCardInfo().
        auto* dia = gpNetDialog ? gpNetDialog->findChild<Network_CardItem_SetDia*>() : nullptr;
        if (!dia || !dia->isVisible())
            return;
        // Stopped before edit runs: should edit or the accepting code spin an event loop, another
        // tick would find the same dialog and answer it twice.
        timer->stop();
        timer->deleteLater();
        if (edit)
            edit(dia);
        // Accepting goes through the button's pressed signal, called directly, so no mouse event
        // or focus is needed.
        if (accept)
            dia->okButton()->pressed();
        else
            dia->reject();
    });
    timer->start(10);
}

// Posts an empty JSON object to the local API with curl and returns the HTTP status code. The body
// goes to /dev/null, so the code is all that is left on standard output; without an answer the
// result is 0.
int status(quint16 port)
{
    QProcess curl;
    curl.start(QStringLiteral("curl"), {"-s", "-o", "/dev/null", "-w", "%{http_code}", "--max-time", "10", "-H",
                                        "Content-Type: application/json", "--data-binary", "{}",
                                        QStringLiteral("http://127.0.0.1:%1/v18/http/get_product_infos").arg(port)});
    QElapsedTimer t;
    t.start();
    // The server runs in this same process, so events are handled while curl waits for its reply;
    // a blocking wait could keep the request from being answered. The 20 seconds lie above curl's
    // own limit of 10, so curl normally gives up first.
    while (curl.state() != QProcess::NotRunning && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return curl.readAllStandardOutput().toInt();
}

} // namespace

// Qt Test calls the private slots in the order declared here, with init() and cleanup() around
// each test function and each row of its _data function. No test depends on what another one left
// behind.
class tst_NetworkSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void rowsShowLinkAndSpeed();
    void cardTextShownAsItStands();
    void editSavesCards();
    void cancelledEditSavesNothing();
    void cardEditNotStored_data();
    void cardEditNotStored();
    void wifiEditDialog();
    void wifiNamePickedIntoAnEmptyField();
    void absentCardKeptBySave_data();
    void absentCardKeptBySave();
    void cardPluggedInWhileOpen();
    void serviceSettings();
    void cancelDropsATypedServerAddress();
    void serviceSettingsNotStored_data();
    void serviceSettingsNotStored();
    void openedFromThePanel();
    void pingTarget_data();
    void pingTarget();
    void ping();

private:
    NetworkSettingDialog* openDialog();
    void writeSys(const QString& path, const QByteArray& content)
    {
        // A failed QVERIFY here marks the test as failed but returns from this helper only; the
        // calling test goes on. The path must begin with a slash, as it is appended to the sysroot
        // as it stands.
        QVERIFY(TestInstall::writeFile(install->sysroot() + path, content));
    }
    QString sysPath(const QString& path) const { return install->sysroot() + path; }
    // Replaces both card files, so a test that wants to change one card has to pass the others
    // again. To take effect it has to come before the dialog is opened.
    void writeCards(const QJsonArray& wired, const QJsonArray& wifi)
    {
        writeSys(kWiredFile, QJsonDocument(QJsonObject{{"netcard_info", wired}}).toJson());
        writeSys(kWifiFile, QJsonDocument(QJsonObject{{"netcard_info", wifi}}).toJson());
    }
    // Accepts the edit dialog of the card `name` with nothing changed and
    // waits until the save has run the card script.
    void saveUnchanged(NetworkSettingDialog* dialog, const QString& name);
    // The disk fault of a _data row ("read-only" folder or "full" disk) on
    // `folder`, held while the returned object lives.
    static std::shared_ptr<void> diskFault(const QString& fault, const QString& folder);

    // Replaced for each test and each data row; paths taken from it are valid until cleanup().
    std::unique_ptr<TestInstall> install;
    // The text that the canned ifconfig returns. It is read when the command runs, so a test
    // changes the link state by assigning to it.
    QByteArray ifconfig;
};

void tst_NetworkSettings::initTestCase()
{
    // Done once for the whole run, before any dialog or service is created.
    main_init();
    // Picks the column of gaLanStr that serviceSettings() compares the state label with.
    gLan = 1;
    gShowW = 1920;
    gShowH = 1080;
}

void tst_NetworkSettings::init()
{
    // Has to come first, since writeSys() and writeCards() write below its sysroot. A failed check
    // in init() keeps the test function from running on half a fixture.
    install.reset(new TestInstall);
    QVERIFY2(install->isValid(), qPrintable(install->error()));
    writeSys("/proc/net/dev", procNetDev(1000, 5));
    writeCards({eth0Card()}, {wlan0Card()});
    // eth0 is up and RUNNING, wlan0 is up without a link. The flag numbers agree with the words:
    // 4163 - 4099 = 64, the RUNNING bit.
    ifconfig = "eth0: flags=4163<UP,BROADCAST,RUNNING,MULTICAST>  mtu 1500\n\n"
               "wlan0: flags=4099<UP,BROADCAST,MULTICAST>  mtu 1500\n";
    // The lambda reads the member through this at each call instead of holding the text as it is
    // now, which lets rowsShowLinkAndSpeed() empty it later.
    CommandRunner::instance().scriptWith("^ifconfig$", [this](const QString&) {
        CommandRunner::Result r;
        r.out = ifconfig;
        return r;
    });
    // The scan sees "hall" and "yard" but not the stored "office", so wifiEditDialog() can tell
    // scanned names from the stored one.
    CommandRunner::instance().script("^iwlist wlan0 scan$", 0, "  ESSID:\"hall\"\n  ESSID:\"yard\"\n");
}

void tst_NetworkSettings::cleanup()
{
    // Deleting a null pointer does nothing, so tests that open no dialog pass through here too.
    // The pointer is cleared because answerEdit() looks through it and openedFromThePanel()
    // expects it to start out null.
    delete gpNetDialog;
    gpNetDialog = nullptr;
    // The next getInstance() then builds a manager from the next test's files instead of carrying
    // over cards, priority and byte counts.
    NetworkManager::destroyInstance();
    install.reset();
}

// Returns null when the fault could not be put in place, so callers check the result first;
// otherwise a save that succeeds would look like a failure of the dialog. The shared_ptr<void>
// hides which fault it is and still runs the right destructor, which lifts it.
std::shared_ptr<void> tst_NetworkSettings::diskFault(const QString& fault, const QString& folder)
{
    if (fault == QLatin1String("full")) {
        // A card file or config.json is well over 32 bytes, so writing a new one breaks off
        // partway, as on a full disk.
        auto full = std::make_shared<FileSizeLimit>(32); // every new file is larger
        return full->isSet() ? full : nullptr;
    }
    // Any fault name other than "full" ends up here.
    auto frozen = std::make_shared<ReadOnlyFolder>(folder);
    if (!frozen->isSet())
        qWarning().noquote() << frozen->error();
    return frozen->isSet() ? frozen : nullptr;
}

NetworkSettingDialog* tst_NetworkSettings::openDialog()
{
    auto* dialog = new NetworkSettingDialog(nullptr);
    // The edit dialog is searched for below gpNetDialog and cleanup() deletes what it points to,
    // so a dialog created here needs no other owner.
    gpNetDialog = dialog;
    dialog->show();
    return dialog;
}

void tst_NetworkSettings::rowsShowLinkAndSpeed()
{
    NetworkSettingDialog* dialog = openDialog();
    QCOMPARE(dialog->cardItems.keys(), (QStringList{"eth0", "wlan0"}));
    Network_CardItem* eth0 = dialog->cardItems.value("eth0");
    Network_CardItem* wlan0 = dialog->cardItems.value("wlan0");
    QCOMPARE(eth0->findChild<QLabel*>("labip")->text(), QStringLiteral("10.0.0.2"));
    // The fixture's describe "wired" and describe_netplan "lan" are joined into one text.
    QCOMPARE(eth0->findChild<QLabel*>("labtip")->text(), QStringLiteral("wired(lan)"));
    QCOMPARE(eth0->findChild<QLabel*>("labpriority")->text(), QStringLiteral("优先启用"));
    // isVisibleTo() asks whether the label would show if its row did, so the answer does not
    // depend on the window really being on screen.
    QVERIFY(!eth0->findChild<QLabel*>("labuse")->isVisibleTo(eth0));
    QVERIFY(wlan0->findChild<QLabel*>("labuse")->isVisibleTo(wlan0));
    QCOMPARE(NetworkManager::getInstance()->priorityCard, QStringLiteral("eth0"));
    // The border is still red although ifconfig reports a link: the state is fetched by the ticks
    // below, not on opening.
    QVERIFY(eth0->styleSheet().contains("solid red"));

    // Baseline, then 2560 bytes over the next five ticks.
    NetworkManager* cards = NetworkManager::getInstance();
    // The first tick only records the counter, 1000 bytes for eth0. The file then says 3560, a
    // gain of 2560 bytes; at half a second a tick, five ticks are 2.5 seconds, and 2560 / 2.5 =
    // 1024 bytes, shown as 1.00kb/s.
    cards->meterTick();
    writeSys("/proc/net/dev", procNetDev(3560, 5));
    for (int i = 0; i < 5; ++i)
        cards->meterTick();
    // The ticks gather the numbers; this slot puts them onto the rows. It is called directly
    // instead of waiting for its timer.
    dialog->slotTimeout_ChKState();
    QVERIFY(eth0->styleSheet().contains("solid green"));
    QCOMPARE(eth0->speedLabel->text(), QStringLiteral("1.00kb/s"));
    // wlan0 has neither the RUNNING flag nor any gain (5 bytes before and after), so it stays red
    // at zero.
    QVERIFY(wlan0->styleSheet().contains("solid red"));
    QCOMPARE(wlan0->speedLabel->text(), QStringLiteral("0.00b/s"));

    // Hidden, the dialog leaves the rows and the meter idles.
    dialog->hide();
    ifconfig.clear();
    // Cleared after hiding, so that any command recorded from here on can come only from the tick
    // below.
    CommandRunner::instance().clearRecorded();
    cards->meterTick();
    QVERIFY(CommandRunner::instance().recorded().isEmpty());
}

// Markup in a card file is shown as it stands: the row loads no picture
// that an <img> names.
void tst_NetworkSettings::cardTextShownAsItStands()
{
    // At 400 pixels the picture is far taller than a line of text. A label that took the markup as
    // rich text and loaded it would exceed the limit of 100 checked below.
    QImage tall(40, 400, QImage::Format_RGB32);
    tall.fill(Qt::red);
    const QString picture = install->path("tall.png");
    QVERIFY(tall.save(picture));
    const QString markup = "<img src='" + picture + "'>";
    const QJsonObject card{{"name", "eth0"}, {"mac", markup}, {"describe", markup}};
    writeSys("/etc/netplan/netplan_prejson.txt",
             QJsonDocument(QJsonObject{{"netcard_info", QJsonArray{card}}}).toJson());
    NetworkSettingDialog* dialog = openDialog();
    Network_CardItem* row = dialog->cardItems.value("eth0");
    QVERIFY(row);
    // Counts the labels holding the markup as well as measuring them; without the count, a row
    // that dropped the text would pass with nothing measured. A failed check inside returns from
    // the lambda, not from the test.
    auto check = [&](int expected) {
        int shown = 0;
        for (QLabel* label : row->findChildren<QLabel*>()) {
            if (!label->text().contains(markup))
                continue;
            ++shown;
            QVERIFY2(label->sizeHint().height() < 100, qPrintable(label->text()));
        }
        QCOMPARE(shown, expected);
    };
    // Two labels: one shows the mac text and one the description.
    check(2);
    // The second way into the labels: a reload with changed text. The description still contains
    // the markup after "new", so the count stays at two.
    stu_netinfo reloaded = row->cardInfo;
    reloaded.address = "10.0.0.9";
    reloaded.describe = "new" + markup;
    row->reload_information(reloaded);
    check(2);
}

void tst_NetworkSettings::editSavesCards()
{
    NetworkSettingDialog* dialog = openDialog();
    CommandRunner::instance().clearRecorded();
    Network_CardItem* eth0 = dialog->cardItems.value("eth0");
    // Armed before slotChgCardInfo(), which does not return until the edit dialog is closed.
    answerEdit(
        [](Network_CardItem_SetDia* dia) {
            // A wired card's dialog has no box for enabling the card, and is 300 pixels lower than
            // the Wi-Fi one in wifiEditDialog(). A failed check here leaves the lambda only; the
            // dialog is accepted all the same.
            QVERIFY(!dia->findChild<QComboBox*>("QComboBox_pComUse"));
            QCOMPARE(dia->size(), QSize(800, 500));
            dia->findChild<EditIP*>("IPAddressEdite_IP")->setAddress("10.0.0.77");
            dia->findChild<EditIP*>("IPAddressEdite_DNS")->setAddress("8.8.4.4");
            // Index 1 is the DHCP choice: it is what makes isdhcp true in the saved card, where
            // the fixture has no such key.
            dia->findChild<QComboBox*>("QComboBox_pComTool")->setCurrentIndex(1);
        },
        true);
    eth0->slotChgCardInfo();
    // The rows are reloaded from the card files once the script has run.
    QTRY_COMPARE_WITH_TIMEOUT(eth0->findChild<QLabel*>("labip")->text(), QStringLiteral("10.0.0.77"), kWaitMs);
    // One accepted edit runs the script once, not once for each of the two card files.
    QCOMPARE(CommandRunner::instance().recorded().count(kScript), 1);

    const QJsonObject wired = readJson(sysPath("/etc/netplan/netplan_prejson.txt"));
    const QJsonArray wiredCards = wired.value("netcard_info").toArray();
    QCOMPARE(wiredCards.size(), 1);
    const QJsonObject saved = wiredCards.first().toObject();
    QCOMPARE(saved.value("address").toString(), QStringLiteral("10.0.0.77"));
    QCOMPARE(saved.value("dns").toString(), QStringLiteral("8.8.4.4"));
    QCOMPARE(saved.value("isdhcp").toBool(), true);
    QCOMPARE(saved.value("ispriority").toBool(), true);
    // The joined text of the row is what gets stored, not the fixture's plain "wired".
    QCOMPARE(saved.value("describe").toString(), QStringLiteral("wired(lan)"));
    QVERIFY(!saved.contains("passwd"));

    const QJsonArray wifiCards = readJson(sysPath("/etc/netplan/wifi_prejson.txt")).value("netcard_info").toArray();
    QCOMPARE(wifiCards.size(), 1);
    // Saving the wired card rewrites the Wi-Fi file as well, so the password and the disabled
    // state have to come through unchanged.
    QCOMPARE(wifiCards.first().toObject().value("passwd").toString(), QStringLiteral("s3cret"));
    QCOMPARE(wifiCards.first().toObject().value("use").toBool(true), false);
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(sysPath("/etc/netplan/wifi_prejson.txt")).constData(), &st), 0);
    // The file holds a Wi-Fi password, so its owner alone may read or write it.
    QCOMPARE(st.st_mode & 0777, 0600u);
    QCOMPARE(eth0->cardInfo.dns, QStringLiteral("8.8.4.4"));
}

void tst_NetworkSettings::cancelledEditSavesNothing()
{
    NetworkSettingDialog* dialog = openDialog();
    // Taken as raw bytes, so that even a rewrite with the same cards in another layout would be
    // noticed at the end.
    const QByteArray before = [this]() {
        QFile f(sysPath("/etc/netplan/netplan_prejson.txt"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    CommandRunner::instance().clearRecorded();
    Network_CardItem* eth0 = dialog->cardItems.value("eth0");
    answerEdit(
        [](Network_CardItem_SetDia* dia) { dia->findChild<EditIP*>("IPAddressEdite_IP")->setAddress("1.2.3.4"); },
        false);
    eth0->slotChgCardInfo();
    // Nothing signals that a save did not happen. The wait gives the event loop time to run one
    // that was wrongly queued.
    QTest::qWait(300);
    QVERIFY(!CommandRunner::instance().recorded().contains(kScript));
    QCOMPARE(eth0->cardInfo.address, QStringLiteral("10.0.0.2"));
    QFile f(sysPath("/etc/netplan/netplan_prejson.txt"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
}

void tst_NetworkSettings::cardEditNotStored_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("read-only folder") << "read-only";
    QTest::newRow("full disk") << "full";
}

// An accepted card edit that the card files cannot take is told with the
// file and the reason; the card script does not run, the files stay as they
// were and the rows show what they hold.
void tst_NetworkSettings::cardEditNotStored()
{
    QFETCH(QString, fault);
    NetworkSettingDialog* dialog = openDialog();
    const QByteArray wiredBefore = TestInstall::readFile(sysPath("/etc/netplan/netplan_prejson.txt"));
    const QByteArray wifiBefore = TestInstall::readFile(sysPath("/etc/netplan/wifi_prejson.txt"));
    CommandRunner::instance().clearRecorded();
    Network_CardItem* eth0 = dialog->cardItems.value("eth0");
    Network_CardItem* wlan0 = dialog->cardItems.value("wlan0");
    {
        // The fault has to last beyond slotChgCardInfo(), until the delayed save has met it, and
        // is lifted at the end of the block before the files are compared.
        const std::shared_ptr<void> held = diskFault(fault, sysPath("/etc/netplan"));
        QVERIFY(held);
        // The Wi-Fi card made the priority card with a new address.
        answerEdit(
            [](Network_CardItem_SetDia* dia) {
                dia->findChild<EditIP*>("IPAddressEdite_IP")->setAddress("192.168.1.77");
                dia->findChild<QCheckBox*>("RouteMetric")->setChecked(true);
            },
            true);
        wlan0->slotChgCardInfo();
        // The row takes the edit at once; the save has not been tried yet. Its message comes up in
        // the event loop run by the wait below, so arming the answer after this line is early
        // enough.
        QCOMPARE(wlan0->cardInfo.address, QStringLiteral("192.168.1.77"));
        QString told;
        ModalAnswerer::answerNext(true, kWaitMs, &told);
        // Also keeps told alive until it has been filled, as the answerer holds a pointer to this
        // local variable.
        QTRY_VERIFY_WITH_TIMEOUT(!told.isEmpty(), kWaitMs);
        QVERIFY2(told.contains(sysPath("/etc/netplan/netplan_prejson.txt")), qPrintable(told));
        QVERIFY2(told.contains(fault == "full" ? "full" : "not writable"), qPrintable(told));
    }
    QVERIFY(!CommandRunner::instance().recorded().contains(kScript));
    QCOMPARE(TestInstall::readFile(sysPath("/etc/netplan/netplan_prejson.txt")), wiredBefore);
    QCOMPARE(TestInstall::readFile(sysPath("/etc/netplan/wifi_prejson.txt")), wifiBefore);
    QCOMPARE(wlan0->cardInfo.address, QStringLiteral("192.168.1.5"));
    QCOMPARE(wlan0->findChild<QLabel*>("labip")->text(), QStringLiteral("192.168.1.5"));
    QVERIFY(!wlan0->cardInfo.ispriority);
    QCOMPARE(NetworkManager::getInstance()->priorityCard, QStringLiteral("eth0"));
    QVERIFY(eth0->cardInfo.ispriority);
    // The two card files and nothing else: a partly written temporary file would make it three.
    QCOMPARE(QDir(sysPath("/etc/netplan")).entryList(QDir::Files).size(), 2); // nothing left beside
}

void tst_NetworkSettings::wifiEditDialog()
{
    NetworkSettingDialog* dialog = openDialog();
    CommandRunner::instance().clearRecorded();
    Network_CardItem* wlan0 = dialog->cardItems.value("wlan0");
    // The lambda stores what it sees in these and the checks follow in the test itself, where a
    // failure ends the test. Capturing by reference is sound because slotChgCardInfo() returns
    // after the lambda has run.
    QStringList names;
    QString current;
    QSize size;
    bool masked = false;
    answerEdit(
        [&](Network_CardItem_SetDia* dia) {
            auto* box = dia->findChild<QComboBox*>("QComboBox_pLabHotName");
            for (int i = 0; i < box->count(); ++i)
                names << box->itemText(i);
            // Read before the index is changed below, so it is the name the dialog offered by
            // itself.
            current = box->currentText();
            size = dia->size();
            masked = dia->findChild<Edit*>("Edit_editPasswd")->echoMode() == QLineEdit::Password;
            box->setCurrentIndex(0);
            // Index 0 of this box means enabled, as the saved "use" shows.
            dia->findChild<QComboBox*>("QComboBox_pComUse")->setCurrentIndex(0);
        },
        true);
    wlan0->slotChgCardInfo();
    // The stored network the scan did not see comes last and is chosen.
    QCOMPARE(names, (QStringList{"hall", "yard", "office"}));
    QCOMPARE(current, QStringLiteral("office"));
    QCOMPARE(size, QSize(800, 800));
    QVERIFY(masked);
    // The card is put into managed mode with iwconfig while its edit dialog is handled.
    QVERIFY(CommandRunner::instance().recorded().contains("iwconfig wlan0 mode managed"));
    QCOMPARE(wlan0->cardInfo.hotname, QStringLiteral("hall"));
    QVERIFY(wlan0->cardInfo.use);
    // Choosing another network leaves the password field as it was.
    QCOMPARE(wlan0->cardInfo.passwd, QStringLiteral("s3cret"));
    // The label marks a disabled card, so it goes away once the row is reloaded after the save.
    QTRY_VERIFY_WITH_TIMEOUT(!wlan0->findChild<QLabel*>("labuse")->isVisibleTo(wlan0), kWaitMs);
    QVERIFY(CommandRunner::instance().recorded().contains(kScript));
    const QJsonObject saved =
        readJson(sysPath("/etc/netplan/wifi_prejson.txt")).value("netcard_info").toArray().first().toObject();
    QCOMPARE(saved.value("hotname").toString(), QStringLiteral("hall"));
    QCOMPARE(saved.value("use").toBool(false), true);
    // The wired card's own priority survives a save started from another row.
    const QJsonObject wired =
        readJson(sysPath("/etc/netplan/netplan_prejson.txt")).value("netcard_info").toArray().first().toObject();
    QCOMPARE(wired.value("ispriority").toBool(), true);
}

// With no network name stored, the list shows no choice until one is made,
// so picking the first scanned name fills the empty name field.
void tst_NetworkSettings::wifiNamePickedIntoAnEmptyField()
{
    QJsonObject wlan0 = wlan0Card();
    wlan0.remove("hotname");
    writeCards({eth0Card()}, {wlan0});
    NetworkSettingDialog* dialog = openDialog();
    Network_CardItem* row = dialog->cardItems.value("wlan0");
    // A text the list cannot give. Had this started empty, the check for an empty choice would
    // pass even if the edit dialog was never seen.
    QString shown = "<not seen>";
    answerEdit(
        [&](Network_CardItem_SetDia* dia) {
            auto* names = dia->findChild<QComboBox*>("QComboBox_pLabHotName");
            shown = names->currentText();
            // A combo box reports a change only when the index differs. If the list had come up
            // with "hall" already current, this call would do nothing and the name field would
            // stay empty.
            names->setCurrentIndex(0);
        },
        true);
    row->slotChgCardInfo();
    QCOMPARE(shown, QString());
    QCOMPARE(row->cardInfo.hotname, QStringLiteral("hall"));
    QTRY_COMPARE_WITH_TIMEOUT(storedCards(sysPath(kWifiFile)).value("wlan0").value("hotname").toString(),
                              QStringLiteral("hall"), kWaitMs);
}

void tst_NetworkSettings::saveUnchanged(NetworkSettingDialog* dialog, const QString& name)
{
    Network_CardItem* row = dialog->cardItems.value(name);
    QVERIFY(row);
    // Commands from earlier steps are dropped, so the script found below belongs to this save.
    CommandRunner::instance().clearRecorded();
    answerEdit(nullptr, true);
    row->slotChgCardInfo();
    QTRY_VERIFY_WITH_TIMEOUT(CommandRunner::instance().recorded().contains(kScript), kWaitMs);
}

void tst_NetworkSettings::absentCardKeptBySave_data()
{
    QTest::addColumn<QString>("absent");
    QTest::addColumn<bool>("wasPriority"); // while eth0 is the priority card of the rows
    QTest::newRow("Wi-Fi card") << "wlan0" << false;
    QTest::newRow("wired card") << "eth1" << false;
    QTest::newRow("Wi-Fi card marked priority too") << "wlan0" << true;
}

// A card that the system does not list at the start (unplugged, not yet up)
// gets no row; a save of another card keeps its stored settings as they
// are (only one card stays the priority card), and once the card is back it
// shows them.
void tst_NetworkSettings::absentCardKeptBySave()
{
    QFETCH(QString, absent);
    QFETCH(bool, wasPriority);
    QJsonObject wlan0 = wlan0Card();
    if (wasPriority)
        wlan0.insert("ispriority", true);
    writeCards({eth0Card(), eth1Card()}, {wlan0});
    QList<QPair<QString, quint64>> listed{{"eth0", 1}, {"eth1", 2}, {"wlan0", 3}};
    // Lists eth0 and whichever other card is present: index 2 (wlan0) when eth1 is absent, index 1
    // (eth1) when wlan0 is.
    writeSys("/proc/net/dev", procNetDev({listed.at(0), listed.at(absent == "eth1" ? 2 : 1)}));
    const QString file = sysPath(absent == "wlan0" ? kWifiFile : kWiredFile);
    QJsonObject expected = storedCards(file).value(absent);
    // Without this, a card missing both before and after the save would compare equal as two empty
    // objects.
    QVERIFY(!expected.isEmpty());
    // The one change allowed: eth0 is the priority card of the rows, so the absent card loses its
    // mark. In the other data rows not even an "ispriority" key may be added.
    if (wasPriority)
        expected.insert("ispriority", false);

    NetworkSettingDialog* dialog = openDialog();
    QVERIFY(!dialog->cardItems.contains(absent));
    saveUnchanged(dialog, "eth0");
    // Compares the whole object, so a dropped, added or altered key fails, including eth1's
    // "status", which only the card script uses.
    QCOMPARE(text(storedCards(file).value(absent)), text(expected));
    QCOMPARE(storedCards(sysPath(kWiredFile)).value("eth0").value("ispriority").toBool(), true);

    // Back at the next start, with its settings.
    delete gpNetDialog;
    gpNetDialog = nullptr;
    NetworkManager::destroyInstance();
    writeSys("/proc/net/dev", procNetDev(listed));
    dialog = openDialog();
    Network_CardItem* row = dialog->cardItems.value(absent);
    QVERIFY(row);
    if (absent == "wlan0") {
        QCOMPARE(row->cardInfo.hotname, QStringLiteral("office"));
        QCOMPARE(row->cardInfo.passwd, QStringLiteral("s3cret"));
        QCOMPARE(row->cardInfo.address, QStringLiteral("192.168.1.5"));
        QVERIFY(!row->cardInfo.use);
    } else {
        QVERIFY(row->cardInfo.isdhcp);
        QCOMPARE(row->cardInfo.address, QStringLiteral("10.0.1.7"));
        QCOMPARE(row->cardInfo.describe, QStringLiteral("second(dhcp)"));
    }
}

// A card plugged in while the dialog is open gets its row at the next state
// tick, with its stored settings; one plugged in after the last tick is
// kept by a save of another card and gets its row then.
void tst_NetworkSettings::cardPluggedInWhileOpen()
{
    writeCards({eth0Card(), eth1Card()}, {wlan0Card()});
    // Three cards are stored but one is listed, so one row is expected.
    writeSys("/proc/net/dev", procNetDev({{"eth0", 1}}));
    NetworkSettingDialog* dialog = openDialog();
    QCOMPARE(dialog->cardItems.keys(), QStringList{"eth0"});

    writeSys("/proc/net/dev", procNetDev({{"eth0", 1}, {"wlan0", 3}}));
    // Stands for the state timer's tick, which finds the new card in the device list.
    dialog->slotTimeout_ChKState();
    QCOMPARE(dialog->cardItems.keys(), (QStringList{"eth0", "wlan0"}));
    Network_CardItem* wlan0 = dialog->cardItems.value("wlan0");
    QCOMPARE(wlan0->cardInfo.hotname, QStringLiteral("office"));
    QCOMPARE(wlan0->cardInfo.passwd, QStringLiteral("s3cret"));
    QVERIFY(wlan0->isVisibleTo(dialog));

    // Remembered before the save, because the save rewrites this file while eth1 still has no row
    // of its own.
    const QJsonObject eth1 = storedCards(sysPath(kWiredFile)).value("eth1");
    writeSys("/proc/net/dev", procNetDev({{"eth0", 1}, {"eth1", 2}, {"wlan0", 3}}));
    saveUnchanged(dialog, "eth0");
    QCOMPARE(text(storedCards(sysPath(kWiredFile)).value("eth1")), text(eth1));
    const QJsonObject wifi = storedCards(sysPath(kWifiFile)).value("wlan0");
    QCOMPARE(wifi.value("hotname").toString(), QStringLiteral("office"));
    QCOMPARE(wifi.value("passwd").toString(), QStringLiteral("s3cret"));
    QCOMPARE(dialog->cardItems.keys(), (QStringList{"eth0", "eth1", "wlan0"}));
    QVERIFY(dialog->cardItems.value("eth1")->cardInfo.isdhcp);
}

void tst_NetworkSettings::serviceSettings()
{
    // The values differ from what a save writes, so the checks below can tell them apart:
    // serverport "1" becomes "10432", while version and workspace have to stay.
    const QJsonObject initial{{"device_workapifunc", false},
                              {"version", "18.14.1.74"},
                              {"serverport", "1"},
                              {"workspace", "./cnt_net/workspace/"},
                              {"serveraddr", "10.1.1.1"}};
    QVERIFY(TestInstall::writeFile(install->path("cnt_net/config.json"), QJsonDocument(initial).toJson()));
    // Port 0 lets the system choose a free port, so parallel runs do not collide. It has to be set
    // before initStart(); listenPort() then tells the real one.
    HttpApiServer::setListenPort(0);
    ZORB_NETMN* net = ZORB_NETMN::getInstance();
    net->initStart();
    // The server listens even with the API switched off, and answers requests with 403 until the
    // switch is on.
    QCOMPARE(status(net->httpApi->listenPort()), 403);

    NetworkSettingDialog* dialog = openDialog();
    QVERIFY(!dialog->apiFuncBox->isChecked());
    QCOMPARE(dialog->pingTargetEdit->text(), QStringLiteral("10.1.1.1"));
    dialog->apiFuncBox->setChecked(true);
    dialog->netFuncBox->setChecked(false);
    dialog->videoBox->setChecked(true);
    dialog->deviceNameEdit->setText("press-9");
    dialog->serverAddrEdit->setAddress("192.168.3.4");
    // The ping target follows the server address as it is entered, before anything is saved.
    QCOMPARE(dialog->pingTargetEdit->text(), QStringLiteral("192.168.3.4"));
    dialog->slotUpdateXELTO();

    const QJsonObject saved = readJson(install->path("cnt_net/config.json"));
    QCOMPARE(saved.value("device_workapifunc").toBool(), true);
    QCOMPARE(saved.value("device_worknetfunc").toBool(true), false);
    QCOMPARE(saved.value("device_workvideo").toBool(), true);
    QCOMPARE(saved.value("devicename").toString(), QStringLiteral("press-9"));
    QCOMPARE(saved.value("serveraddr").toString(), QStringLiteral("192.168.3.4"));
    QCOMPARE(saved.value("serverport").toString(), QStringLiteral("10432"));
    QCOMPARE(saved.value("version").toString(), QStringLiteral("18.14.1.74"));
    QCOMPARE(saved.value("workspace").toString(), QStringLiteral("./cnt_net/workspace/"));
    QCOMPARE(saved.value("videoapp_dir").toString(), QStringLiteral("/root/bin-AOI/cnt_net/"));
    // A save reaches the running services too: the flags, the name and the API's answer change
    // without another initStart().
    QCOMPARE(net->device_workvideo.loadRelaxed(), 1);
    QCOMPARE(net->devicename, QStringLiteral("press-9"));
    QCOMPARE(status(net->httpApi->listenPort()), 200);

    dialog->slotTimeout_XELTOState();
    QCOMPARE(dialog->findChild<QLabel*>("lab_showstate")->text(), gaLanStr[605][gLan]);

    // Cancel drops the unsaved change; a later save cannot bring it back.
    dialog->apiFuncBox->setChecked(false);
    dialog->deviceNameEdit->setText("typo");
    // Cancelling puts the saved values back into the fields. The dialog object lives on, so a
    // leftover "typo" would otherwise be written by the next save.
    dialog->reject();
    QVERIFY(dialog->apiFuncBox->isChecked());
    QCOMPARE(dialog->deviceNameEdit->text(), QStringLiteral("press-9"));
    dialog->slotUpdateXELTO();
    QCOMPARE(readJson(install->path("cnt_net/config.json")).value("device_workapifunc").toBool(), true);
}

// A fresh installation has no saved server address: one typed and then
// cancelled must not stay in the fields for a later save.
void tst_NetworkSettings::cancelDropsATypedServerAddress()
{
    // The file has no "serveraddr", so there is no saved value that the fields could simply be
    // reset to.
    QVERIFY(TestInstall::writeFile(install->path("cnt_net/config.json"), "{\"devicename\": \"press-1\"}"));
    HttpApiServer::setListenPort(0);
    NetworkSettingDialog* dialog = openDialog();
    dialog->serverAddrEdit->setAddress("10.9.8.7");
    dialog->reject();
    // All four parts of the address have to be empty again, not just the first one.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(dialog->serverAddrEdit->octet(i)->text(), QString());
    QVERIFY(dialog->pingTargetEdit->text() != QStringLiteral("10.9.8.7"));
    dialog->slotUpdateXELTO();
    QVERIFY(readJson(install->path("cnt_net/config.json")).value("serveraddr").toString() !=
            QStringLiteral("10.9.8.7"));
}

void tst_NetworkSettings::serviceSettingsNotStored_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("read-only folder") << "read-only";
    QTest::newRow("full disk") << "full";
}

// Service switches that config.json cannot take are told with the file and
// the reason; the dialog, opened again, and the running services are what
// the file holds.
void tst_NetworkSettings::serviceSettingsNotStored()
{
    QFETCH(QString, fault);
    // Each value is the opposite of, or differs from, what the test enters below, so a partly
    // applied save would show.
    const QJsonObject initial{{"device_workapifunc", false},
                              {"device_worknetfunc", false},
                              {"device_workvideo", true},
                              {"devicename", "press-1"}};
    const QString file = install->path("cnt_net/config.json");
    QVERIFY(TestInstall::writeFile(file, QJsonDocument(initial).toJson()));
    const QByteArray before = TestInstall::readFile(file);
    HttpApiServer::setListenPort(0);
    ZORB_NETMN* net = ZORB_NETMN::getInstance();
    net->initStart();
    QCOMPARE(status(net->httpApi->listenPort()), 403);

    NetworkSettingDialog* dialog = openDialog();
    dialog->apiFuncBox->setChecked(true);
    dialog->videoBox->setChecked(false);
    dialog->deviceNameEdit->setText("press-2");
    QString told;
    {
        const std::shared_ptr<void> held = diskFault(fault, install->path("cnt_net"));
        QVERIFY(held);
        // Armed before the call, unlike in cardEditNotStored(): this save runs inside the slot,
        // and its message has been shown and closed when the slot returns.
        ModalAnswerer::answerNext(true, kWaitMs, &told);
        dialog->slotUpdateXELTO();
    }
    QVERIFY2(told.contains("cnt_net/config.json"), qPrintable(told));
    QVERIFY2(told.contains(fault == "full" ? "full" : "not writable"), qPrintable(told));
    QCOMPARE(TestInstall::readFile(file), before);

    dialog->hide();
    // Rejects the dialog that the next call opens; that call blocks until the dialog is closed, so
    // the answer cannot come after it.
    ModalAnswerer::answerNext(false);
    runNetworkSettingDialog();
    // The boxes and the name still held the refused values when the dialog was hidden, so it is
    // the reopening that loads them from the file again.
    QVERIFY(!dialog->apiFuncBox->isChecked());
    QVERIFY(dialog->videoBox->isChecked());
    QCOMPARE(dialog->deviceNameEdit->text(), QStringLiteral("press-1"));
    QCOMPARE(net->device_workapifunc.loadRelaxed(), 0);
    QCOMPARE(net->device_workvideo.loadRelaxed(), 1);
    QCOMPARE(net->devicename, QStringLiteral("press-1"));
    // The refused switch must not have reached the running API either.
    QCOMPARE(status(net->httpApi->listenPort()), 403);
}

void tst_NetworkSettings::openedFromThePanel()
{
    HttpApiServer::setListenPort(0);
    QVERIFY(!gpNetDialog);
    ModalAnswerer::answerNext(true);
    runNetworkSettingDialog();
    QWidget* first = gpNetDialog;
    QVERIFY(qobject_cast<NetworkSettingDialog*>(first));
    // Accepting the dialog saves even with nothing changed, and creates config.json with the fixed
    // server port.
    QCOMPARE(readJson(install->path("cnt_net/config.json")).value("serverport").toString(), QStringLiteral("10432"));

    // Cancelled, the same dialog saves nothing.
    QVERIFY(QFile::remove(install->path("cnt_net/config.json")));
    ModalAnswerer::answerNext(false);
    runNetworkSettingDialog();
    // The dialog is created on the first call and reused afterwards.
    QCOMPARE(gpNetDialog, first);
    QVERIFY(!QFile::exists(install->path("cnt_net/config.json")));
}

void tst_NetworkSettings::pingTarget_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("valid");
    QTest::newRow("ipv4") << "192.168.3.4" << true;
    QTest::newRow("host") << "server-1.example" << true;
    // A leading dash would make ping take the target for an option.
    QTest::newRow("option") << "-f" << false;
    QTest::newRow("two words") << "10.0.0.1 -c 1" << false;
    QTest::newRow("shell") << "a;reboot" << false;
    QTest::newRow("empty") << "" << false;
}

void tst_NetworkSettings::pingTarget()
{
    QFETCH(QString, target);
    QFETCH(bool, valid);
    QCOMPARE(NetworkSettingDialog::isPingTarget(target), valid);
}

void tst_NetworkSettings::ping()
{
    NetworkSettingDialog* dialog = openDialog();
    CommandRunner::instance().clearRecorded();
    dialog->pingTargetEdit->setText("-f");
    dialog->pingButton->click();
    QVERIFY(dialog->pingOutput->isVisible());
    // The target is refused before any process is started, so nothing is recorded.
    QVERIFY(CommandRunner::instance().recorded().isEmpty());
    // Refused, the viewer says why.
    QVERIFY2(dialog->pingOutput->textBrowser->toPlainText().contains("-f"),
             qPrintable(dialog->pingOutput->textBrowser->toPlainText()));
    QVERIFY(!dialog->pingPollTimer->isActive());

    // The ping of the PATH in force: none (it cannot start), then a stand-in
    // that answers as ping does and runs until it is ended.
    const QByteArray path = qgetenv("PATH");
    QTemporaryDir tools;
    // PATH is changed just for the click, which is when the program is looked up, and is restored
    // at once because other tools such as curl are found through it.
    const auto clickWithPath = [&]() {
        qputenv("PATH", QFile::encodeName(tools.path()));
        dialog->pingTargetEdit->setText("127.0.0.1");
        dialog->pingButton->click();
        qputenv("PATH", path);
    };
    {
        // One that cannot start says so too, and nothing polls.
        LogWatch log;
        // The folder is still empty, so no ping is found in it.
        clickWithPath();
        const QString told = dialog->pingOutput->textBrowser->toPlainText();
        QVERIFY2(told.contains("127.0.0.1") && told.contains("ping"), qPrintable(told));
        QVERIFY(!dialog->pingPollTimer->isActive());
        // A ping that did not start must not be logged as finished.
        QCOMPARE(log.count("ping finish"), 0);
    }
    // $1 is the target. The exec replaces the shell with sleep, so ending the process leaves no
    // child behind; sleep is named by its full path because the inherited PATH holds just the
    // tools folder.
    QVERIFY(TestInstall::writeFile(tools.filePath("ping"),
                                   "#!/bin/sh\necho \"PING $1 56(84) bytes of data.\"\n"
                                   "echo \"64 bytes from $1: icmp_seq=1 ttl=64 time=0.05 ms\"\nexec /bin/sleep 120\n"));
    // Without the execute permission the file would not be started, and the test would see the
    // failure of the first part again.
    QVERIFY(QFile::setPermissions(tools.filePath("ping"), QFile::ReadOwner | QFile::ExeOwner));
    CommandRunner::instance().clearRecorded();
    clickWithPath();
    QCOMPARE(CommandRunner::instance().recorded(), QStringList{"ping 127.0.0.1"});
    QVERIFY(dialog->pingPollTimer->isActive());
    QTRY_VERIFY_WITH_TIMEOUT(dialog->pingOutput->textBrowser->toPlainText().contains("icmp_seq=1"), kWaitMs);
    dialog->hide();
    QVERIFY(!dialog->pingOutput->isVisible());
    QVERIFY(!dialog->pingPollTimer->isActive());
    QCOMPARE(dialog->pingProcess->state(), QProcess::NotRunning);
}

// Supplies main() with the application object behind qApp. The moc file is included below because
// the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(tst_NetworkSettings)
#include "tst_networksettings.moc"

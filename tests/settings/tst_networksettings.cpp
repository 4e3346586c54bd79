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

const char* const kScript = "python3 ./cnt_net/velkinpelux_upnetcard.py";

QByteArray procNetDev(quint64 eth0, quint64 wlan0)
{
    return QStringLiteral("Inter-|   Receive\n face |bytes    packets\n"
                          "    lo:     100 1 0 0 0 0 0 0 100 1 0 0 0 0 0 0\n"
                          "  eth0:%1 1 0 0 0 0 0 0 100 1 0 0 0 0 0 0\n"
                          " wlan0:%2 1 0 0 0 0 0 0 100 1 0 0 0 0 0 0\n")
        .arg(eth0, 8)
        .arg(wlan0, 8)
        .toLatin1();
}

QJsonObject readJson(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object() : QJsonObject();
}

// Waits for the card edit dialog inside the network settings dialog, lets
// edit change it and then accepts or rejects it.
void answerEdit(std::function<void(Network_CardItem_SetDia*)> edit, bool accept)
{
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, qApp, [timer, edit, accept]() {
        auto* dia = gpNetDialog ? gpNetDialog->findChild<Network_CardItem_SetDia*>() : nullptr;
        if (!dia || !dia->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        if (edit)
            edit(dia);
        if (accept)
            dia->okButton()->pressed();
        else
            dia->reject();
    });
    timer->start(10);
}

int status(quint16 port)
{
    QProcess curl;
    curl.start(QStringLiteral("curl"), {"-s", "-o", "/dev/null", "-w", "%{http_code}", "--max-time", "10", "-H",
                                        "Content-Type: application/json", "--data-binary", "{}",
                                        QStringLiteral("http://127.0.0.1:%1/v18/http/get_product_infos").arg(port)});
    QElapsedTimer t;
    t.start();
    while (curl.state() != QProcess::NotRunning && t.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return curl.readAllStandardOutput().toInt();
}

} // namespace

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
        QVERIFY(TestInstall::writeFile(install->sysroot() + path, content));
    }
    QString sysPath(const QString& path) const { return install->sysroot() + path; }
    // The disk fault of a _data row ("read-only" folder or "full" disk) on
    // `folder`, held while the returned object lives.
    static std::shared_ptr<void> diskFault(const QString& fault, const QString& folder);

    std::unique_ptr<TestInstall> install;
    QByteArray ifconfig;
};

void tst_NetworkSettings::initTestCase()
{
    main_init();
    gLan = 1;
    gShowW = 1920;
    gShowH = 1080;
}

void tst_NetworkSettings::init()
{
    install.reset(new TestInstall);
    QVERIFY2(install->isValid(), qPrintable(install->error()));
    writeSys("/proc/net/dev", procNetDev(1000, 5));
    const QJsonObject eth0{{"name", "eth0"},        {"address", "10.0.0.2"},     {"netmask", "255.255.255.0"},
                           {"gateway", "10.0.0.1"}, {"dns", "10.0.0.1"},         {"mac", "00:11:22:33:44:55"},
                           {"describe", "wired"},   {"describe_netplan", "lan"}, {"ispriority", true}};
    const QJsonObject wlan0{{"name", "wlan0"},     {"iswifi", true},     {"use", false},
                            {"hotname", "office"}, {"passwd", "s3cret"}, {"address", "192.168.1.5"}};
    writeSys("/etc/netplan/netplan_prejson.txt",
             QJsonDocument(QJsonObject{{"netcard_info", QJsonArray{eth0}}}).toJson());
    writeSys("/etc/netplan/wifi_prejson.txt", QJsonDocument(QJsonObject{{"netcard_info", QJsonArray{wlan0}}}).toJson());
    ifconfig = "eth0: flags=4163<UP,BROADCAST,RUNNING,MULTICAST>  mtu 1500\n\n"
               "wlan0: flags=4099<UP,BROADCAST,MULTICAST>  mtu 1500\n";
    CommandRunner::instance().scriptWith("^ifconfig$", [this](const QString&) {
        CommandRunner::Result r;
        r.out = ifconfig;
        return r;
    });
    CommandRunner::instance().script("^iwlist wlan0 scan$", 0, "  ESSID:\"hall\"\n  ESSID:\"yard\"\n");
}

void tst_NetworkSettings::cleanup()
{
    delete gpNetDialog;
    gpNetDialog = nullptr;
    NetworkManager::destroyInstance();
    install.reset();
}

std::shared_ptr<void> tst_NetworkSettings::diskFault(const QString& fault, const QString& folder)
{
    if (fault == QLatin1String("full")) {
        auto full = std::make_shared<FileSizeLimit>(32); // every new file is larger
        return full->isSet() ? full : nullptr;
    }
    auto frozen = std::make_shared<ReadOnlyFolder>(folder);
    if (!frozen->isSet())
        qWarning().noquote() << frozen->error();
    return frozen->isSet() ? frozen : nullptr;
}

NetworkSettingDialog* tst_NetworkSettings::openDialog()
{
    auto* dialog = new NetworkSettingDialog(nullptr);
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
    QCOMPARE(eth0->findChild<QLabel*>("labtip")->text(), QStringLiteral("wired(lan)"));
    QCOMPARE(eth0->findChild<QLabel*>("labpriority")->text(), QStringLiteral("优先启用"));
    QVERIFY(!eth0->findChild<QLabel*>("labuse")->isVisibleTo(eth0));
    QVERIFY(wlan0->findChild<QLabel*>("labuse")->isVisibleTo(wlan0));
    QCOMPARE(NetworkManager::getInstance()->priorityCard, QStringLiteral("eth0"));
    QVERIFY(eth0->styleSheet().contains("solid red"));

    // Baseline, then 2560 bytes over the next five ticks.
    NetworkManager* cards = NetworkManager::getInstance();
    cards->meterTick();
    writeSys("/proc/net/dev", procNetDev(3560, 5));
    for (int i = 0; i < 5; ++i)
        cards->meterTick();
    dialog->slotTimeout_ChKState();
    QVERIFY(eth0->styleSheet().contains("solid green"));
    QCOMPARE(eth0->speedLabel->text(), QStringLiteral("1.00kb/s"));
    QVERIFY(wlan0->styleSheet().contains("solid red"));
    QCOMPARE(wlan0->speedLabel->text(), QStringLiteral("0.00b/s"));

    // Hidden, the dialog leaves the rows and the meter idles.
    dialog->hide();
    ifconfig.clear();
    CommandRunner::instance().clearRecorded();
    cards->meterTick();
    QVERIFY(CommandRunner::instance().recorded().isEmpty());
}

// Markup in a card file is shown as it stands: the row loads no picture
// that an <img> names.
void tst_NetworkSettings::cardTextShownAsItStands()
{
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
    check(2);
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
    answerEdit(
        [](Network_CardItem_SetDia* dia) {
            QVERIFY(!dia->findChild<QComboBox*>("QComboBox_pComUse"));
            QCOMPARE(dia->size(), QSize(800, 500));
            dia->findChild<EditIP*>("IPAddressEdite_IP")->setAddress("10.0.0.77");
            dia->findChild<EditIP*>("IPAddressEdite_DNS")->setAddress("8.8.4.4");
            dia->findChild<QComboBox*>("QComboBox_pComTool")->setCurrentIndex(1);
        },
        true);
    eth0->slotChgCardInfo();
    // The rows are reloaded from the card files once the script has run.
    QTRY_COMPARE_WITH_TIMEOUT(eth0->findChild<QLabel*>("labip")->text(), QStringLiteral("10.0.0.77"), kWaitMs);
    QCOMPARE(CommandRunner::instance().recorded().count(kScript), 1);

    const QJsonObject wired = readJson(sysPath("/etc/netplan/netplan_prejson.txt"));
    const QJsonArray wiredCards = wired.value("netcard_info").toArray();
    QCOMPARE(wiredCards.size(), 1);
    const QJsonObject saved = wiredCards.first().toObject();
    QCOMPARE(saved.value("address").toString(), QStringLiteral("10.0.0.77"));
    QCOMPARE(saved.value("dns").toString(), QStringLiteral("8.8.4.4"));
    QCOMPARE(saved.value("isdhcp").toBool(), true);
    QCOMPARE(saved.value("ispriority").toBool(), true);
    QCOMPARE(saved.value("describe").toString(), QStringLiteral("wired(lan)"));
    QVERIFY(!saved.contains("passwd"));

    const QJsonArray wifiCards = readJson(sysPath("/etc/netplan/wifi_prejson.txt")).value("netcard_info").toArray();
    QCOMPARE(wifiCards.size(), 1);
    QCOMPARE(wifiCards.first().toObject().value("passwd").toString(), QStringLiteral("s3cret"));
    QCOMPARE(wifiCards.first().toObject().value("use").toBool(true), false);
    struct stat st;
    QCOMPARE(::stat(QFile::encodeName(sysPath("/etc/netplan/wifi_prejson.txt")).constData(), &st), 0);
    QCOMPARE(st.st_mode & 0777, 0600u);
    QCOMPARE(eth0->cardInfo.dns, QStringLiteral("8.8.4.4"));
}

void tst_NetworkSettings::cancelledEditSavesNothing()
{
    NetworkSettingDialog* dialog = openDialog();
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
        QCOMPARE(wlan0->cardInfo.address, QStringLiteral("192.168.1.77"));
        QString told;
        ModalAnswerer::answerNext(true, kWaitMs, &told);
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
    QCOMPARE(QDir(sysPath("/etc/netplan")).entryList(QDir::Files).size(), 2); // nothing left beside
}

void tst_NetworkSettings::wifiEditDialog()
{
    NetworkSettingDialog* dialog = openDialog();
    CommandRunner::instance().clearRecorded();
    Network_CardItem* wlan0 = dialog->cardItems.value("wlan0");
    QStringList names;
    QString current;
    QSize size;
    bool masked = false;
    answerEdit(
        [&](Network_CardItem_SetDia* dia) {
            auto* box = dia->findChild<QComboBox*>("QComboBox_pLabHotName");
            for (int i = 0; i < box->count(); ++i)
                names << box->itemText(i);
            current = box->currentText();
            size = dia->size();
            masked = dia->findChild<Edit*>("Edit_editPasswd")->echoMode() == QLineEdit::Password;
            box->setCurrentIndex(0);
            dia->findChild<QComboBox*>("QComboBox_pComUse")->setCurrentIndex(0);
        },
        true);
    wlan0->slotChgCardInfo();
    // The stored network the scan did not see comes last and is chosen.
    QCOMPARE(names, (QStringList{"hall", "yard", "office"}));
    QCOMPARE(current, QStringLiteral("office"));
    QCOMPARE(size, QSize(800, 800));
    QVERIFY(masked);
    QVERIFY(CommandRunner::instance().recorded().contains("iwconfig wlan0 mode managed"));
    QCOMPARE(wlan0->cardInfo.hotname, QStringLiteral("hall"));
    QVERIFY(wlan0->cardInfo.use);
    QCOMPARE(wlan0->cardInfo.passwd, QStringLiteral("s3cret"));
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

void tst_NetworkSettings::serviceSettings()
{
    const QJsonObject initial{{"device_workapifunc", false},
                              {"version", "18.14.1.74"},
                              {"serverport", "1"},
                              {"workspace", "./cnt_net/workspace/"},
                              {"serveraddr", "10.1.1.1"}};
    QVERIFY(TestInstall::writeFile(install->path("cnt_net/config.json"), QJsonDocument(initial).toJson()));
    HttpApiServer::setListenPort(0);
    ZORB_NETMN* net = ZORB_NETMN::getInstance();
    net->initStart();
    QCOMPARE(status(net->httpApi->listenPort()), 403);

    NetworkSettingDialog* dialog = openDialog();
    QVERIFY(!dialog->apiFuncBox->isChecked());
    QCOMPARE(dialog->pingTargetEdit->text(), QStringLiteral("10.1.1.1"));
    dialog->apiFuncBox->setChecked(true);
    dialog->netFuncBox->setChecked(false);
    dialog->videoBox->setChecked(true);
    dialog->deviceNameEdit->setText("press-9");
    dialog->serverAddrEdit->setAddress("192.168.3.4");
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
    QCOMPARE(net->device_workvideo.loadRelaxed(), 1);
    QCOMPARE(net->devicename, QStringLiteral("press-9"));
    QCOMPARE(status(net->httpApi->listenPort()), 200);

    dialog->slotTimeout_XELTOState();
    QCOMPARE(dialog->findChild<QLabel*>("lab_showstate")->text(), gaLanStr[605][gLan]);

    // Cancel drops the unsaved change; a later save cannot bring it back.
    dialog->apiFuncBox->setChecked(false);
    dialog->deviceNameEdit->setText("typo");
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
    QVERIFY(TestInstall::writeFile(install->path("cnt_net/config.json"), "{\"devicename\": \"press-1\"}"));
    HttpApiServer::setListenPort(0);
    NetworkSettingDialog* dialog = openDialog();
    dialog->serverAddrEdit->setAddress("10.9.8.7");
    dialog->reject();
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
        ModalAnswerer::answerNext(true, kWaitMs, &told);
        dialog->slotUpdateXELTO();
    }
    QVERIFY2(told.contains("cnt_net/config.json"), qPrintable(told));
    QVERIFY2(told.contains(fault == "full" ? "full" : "not writable"), qPrintable(told));
    QCOMPARE(TestInstall::readFile(file), before);

    dialog->hide();
    ModalAnswerer::answerNext(false);
    runNetworkSettingDialog();
    QVERIFY(!dialog->apiFuncBox->isChecked());
    QVERIFY(dialog->videoBox->isChecked());
    QCOMPARE(dialog->deviceNameEdit->text(), QStringLiteral("press-1"));
    QCOMPARE(net->device_workapifunc.loadRelaxed(), 0);
    QCOMPARE(net->device_workvideo.loadRelaxed(), 1);
    QCOMPARE(net->devicename, QStringLiteral("press-1"));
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
    QCOMPARE(readJson(install->path("cnt_net/config.json")).value("serverport").toString(), QStringLiteral("10432"));

    // Cancelled, the same dialog saves nothing.
    QVERIFY(QFile::remove(install->path("cnt_net/config.json")));
    ModalAnswerer::answerNext(false);
    runNetworkSettingDialog();
    QCOMPARE(gpNetDialog, first);
    QVERIFY(!QFile::exists(install->path("cnt_net/config.json")));
}

void tst_NetworkSettings::pingTarget_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("valid");
    QTest::newRow("ipv4") << "192.168.3.4" << true;
    QTest::newRow("host") << "server-1.example" << true;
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
    QVERIFY(CommandRunner::instance().recorded().isEmpty());

    dialog->pingTargetEdit->setText("127.0.0.1");
    dialog->pingButton->click();
    QCOMPARE(CommandRunner::instance().recorded(), QStringList{"ping 127.0.0.1"});
    QVERIFY(dialog->pingPollTimer->isActive());
    dialog->hide();
    QVERIFY(!dialog->pingOutput->isVisible());
    QVERIFY(!dialog->pingPollTimer->isActive());
    QCOMPARE(dialog->pingProcess->state(), QProcess::NotRunning);
}

QTEST_MAIN(tst_NetworkSettings)
#include "tst_networksettings.moc"

/*
 * Keeps two JSON card files in step with the cards the system reports, and gets receive rates and
 * Wi-Fi names by running command line tools and parsing their text. Loading filters both files by
 * the names in /proc/net/dev into netcardInfo, which is then handed out as structs; saving merges
 * the edited structs with the stored cards and writes both files. The meter is a timer whose ticks
 * note the cards that are up, and some of these ticks then turn counter differences into rates for
 * those cards. A scan first stores the card and clears the old names, then runs the job that fills
 * them in.
 */
#include "net/netcards.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QNetworkInterface>
#include <QRegularExpression>
#include <QSet>

#include "core/savefile.h"
#include "platform/clock.h"
#include "platform/commandrunner.h"
#include "platform/syspaths.h"

// Created by the first getInstance and null before that and after destroyInstance; stu2json and
// saveCards are usable without it and then take the priority card as empty.
NetworkManager* NetworkManager::instance = nullptr;

namespace {

const char* const kWiredFile = "/etc/netplan/netplan_prejson.txt";
const char* const kWifiFile = "/etc/netplan/wifi_prejson.txt";
const char* const kReportFile = "/etc/network/pyreport.txt";
const char* const kProcNetDev = "/proc/net/dev";
const char* const kCardScript = "./cnt_net/velkinpelux_upnetcard.py";
const int kSampleEvery = 5; // meter ticks per receive sample

// Being a function-local static, the hook exists from its first use, so it can be set before the
// manager is created. It stays empty until setJobRunner fills it.
NetworkManager::JobRunner& jobRunner()
{
    static NetworkManager::JobRunner runner;
    return runner;
}

NetworkManager::MeterPaused& meterPausedHook()
{
    static NetworkManager::MeterPaused paused;
    return paused;
}

// A file that can't be opened and an empty one both give empty bytes; only ok tells them apart.
QByteArray readWhole(const QString& path, bool* ok = nullptr)
{
    QFile f(path);
    const bool opened = f.open(QIODevice::ReadOnly);
    if (ok)
        *ok = opened;
    return opened ? f.readAll() : QByteArray();
}

// Appends the cards of list whose name is still among names, taking each name once.
void takeListed(const QJsonValue& list, QStringList& names, QJsonArray& out)
{
    if (!list.isArray())
        return;
    for (const QJsonValue& card : list.toArray()) {
        const QJsonValue name = card.toObject().value(QStringLiteral("name"));
        if (!name.isString() || !names.contains(name.toString()))
            continue;
        out.append(card.toObject());
        // initnetcard passes the same names for both files, so a card taken from the wired file is
        // not taken again from the Wi-Fi file.
        names.removeOne(name.toString());
    }
}

// A card file's bytes and mode: the Wi-Fi file holds passphrases.
WholeFile cardFile(bool wifi, const QJsonArray& cards)
{
    const QJsonObject doc{{QStringLiteral("netcard_info"), cards}};
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    return {wifi ? NetworkManager::wifiCardFile() : NetworkManager::wiredCardFile(),
            QJsonDocument(doc).toJson(QJsonDocument::Indented), wifi ? ownerOnly : QFileDevice::Permissions()};
}

bool writeCards(const QList<WholeFile>& files, QString* failed, QString* why)
{
    // Written as "<name>.XXXXXX" beside the file, a name that neither the
    // card script nor netplan (".yaml" only) reads, and removed when
    // anything fails.
    QString path;
    QString error;
    if (writeAllWhole(files, &path, &error))
        return true;
    qWarning().noquote() << "cannot write the card file" << path << error;
    if (failed)
        *failed = path;
    if (why)
        *why = error;
    return false;
}

} // namespace

// The two header lines of /proc/net/dev have no name directly followed by a colon, so they don't
// match. A line such as "  eth0: 1234 0" gives eth0.
QStringList NetCardText::procNetDevNames(const QString& text)
{
    QStringList names;
    static const QRegularExpression line(QStringLiteral("^\\s*([^\\s:|]+):"));
    for (const QString& l : text.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = line.match(l);
        if (m.hasMatch() && m.captured(1) != QLatin1String("lo"))
            names << m.captured(1);
    }
    return names;
}

QMap<QString, quint64> NetCardText::procNetDevReceived(const QString& text)
{
    // The kernel pads the name to 6 and the first counter to 8 columns, so a
    // large count follows the colon without a blank.
    static const QRegularExpression line(QStringLiteral("^\\s*([^\\s:|]+):\\s*(\\d+)\\s"));
    QMap<QString, quint64> received;
    for (const QString& l : text.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = line.match(l);
        if (!m.hasMatch())
            continue;
        bool ok = false;
        const quint64 n = m.captured(2).toULongLong(&ok);
        // A count too large for 64 bits leaves the card out instead of storing 0, which would look
        // like a counter that went back.
        if (ok)
            received.insert(m.captured(1), n);
    }
    return received;
}

// Works on blocks separated by a blank line, and the pattern is anchored at the start of a block.
// "eth0: flags=4163<UP,BROADCAST,RUNNING,MULTICAST>  mtu 1500" gives eth0 with true; the loopback
// card, whose flags read UP,LOOPBACK, is not matched. RUNNING is looked for in the whole block,
// and a card without it is still listed, with false.
QList<QPair<QString, bool>> NetCardText::ifconfigUpCards(const QString& text)
{
    static const QRegularExpression head(QStringLiteral("^(\\S+):\\s+flags=\\S+<UP,BROADCAST,\\S+>\\s+.*"));
    QList<QPair<QString, bool>> cards;
    for (const QString& block : text.split(QStringLiteral("\n\n"))) {
        const QRegularExpressionMatch m = head.match(block);
        if (m.hasMatch())
            cards.append({m.captured(1), block.contains(QLatin1String("RUNNING"))});
    }
    return cards;
}

// A network seen through several access points is listed once, at its first place, and a hidden
// one with an empty name is left out. The match runs to the last quote on the line, so a name
// containing quotes stays whole.
QStringList NetCardText::essids(const QString& text)
{
    static const QRegularExpression essid(QStringLiteral("\\s+ESSID:\"(.*)\""));
    QStringList names;
    for (const QString& l : text.split(QLatin1Char('\n'))) {
        const QRegularExpressionMatch m = essid.match(l);
        if (!m.hasMatch())
            continue;
        const QString name = m.captured(1);
        if (!name.isEmpty() && !names.contains(name))
            names << name;
    }
    return names;
}

// The factors are 1/1048576 and 1/1024. The cast drops the fraction, so a unit is used from one
// whole unit upwards: 1536 gives "1.50kb/s", while 1023 stays "1023.00b/s".
QString NetCardText::rateText(float bytesPerSecond)
{
    const float mb = bytesPerSecond * 9.5367431640625e-07f;
    if (static_cast<qint64>(mb) >= 1)
        return QString::number(mb, 'f', 2) + QStringLiteral("mb/s");
    const float kb = bytesPerSecond * 0.0009765625f;
    if (static_cast<qint64>(kb) >= 1)
        return QString::number(kb, 'f', 2) + QStringLiteral("kb/s");
    return QString::number(bytesPerSecond, 'f', 2) + QStringLiteral("b/s");
}

// The name becomes a command argument and part of a path. It therefore can't start with "-", which
// the tools would take for an option, and has no slash or inner blank; the length follows the
// kernel's limit of 15 characters.
bool NetCardText::isCardName(const QString& name)
{
    static const QRegularExpression re(QStringLiteral("^[A-Za-z0-9_.:@][A-Za-z0-9_.:@-]{0,14}$"));
    return re.match(name).hasMatch();
}

// Has to be called before the first getInstance if the card script started by the constructor is
// to go through the runner. An empty function brings back direct calls.
void NetworkManager::setJobRunner(JobRunner runner)
{
    jobRunner() = std::move(runner);
}

void NetworkManager::setMeterPaused(MeterPaused paused)
{
    meterPausedHook() = std::move(paused);
}

NetworkManager::NetworkManager()
{
    // The instance pointer is still null here, so a job that calls getInstance at this point would
    // construct a second manager. The result is not used: without card files the manager starts
    // with an empty list.
    initnetcard(false);
    connect(&speedTimer, &QTimer::timeout, this, &NetworkManager::meterTick);
}

NetworkManager* NetworkManager::getInstance()
{
    if (!instance)
        instance = new NetworkManager();
    return instance;
}

void NetworkManager::destroyInstance()
{
    delete instance;
    instance = nullptr;
}

QString NetworkManager::wiredCardFile()
{
    return SysPaths::map(QString::fromLatin1(kWiredFile));
}

QString NetworkManager::wifiCardFile()
{
    return SysPaths::map(QString::fromLatin1(kWifiFile));
}

// The job has to be finished when this returns: initnetcard looks for the written file and
// getHotPoints returns the collected names right afterwards.
void NetworkManager::runJob(const std::function<void()>& job)
{
    if (jobRunner())
        jobRunner()(job);
    else
        job();
}

// Without a hook the meter counts as not paused.
bool NetworkManager::meterPaused() const
{
    return meterPausedHook() && meterPausedHook()();
}

QStringList NetworkManager::systemCardNames()
{
    return NetCardText::procNetDevNames(QString::fromUtf8(readWhole(SysPaths::map(QString::fromLatin1(kProcNetDev)))));
}

bool NetworkManager::initnetcard(bool force)
{
    if (force || !QFileInfo::exists(wiredCardFile())) {
        runJob([]() { run_upnetcard(); });
        // The presence of the file decides, not the script's exit code. On this return netcardInfo
        // keeps its earlier content.
        if (!QFileInfo::exists(wiredCardFile()))
            return false;
    }
    const QByteArray wired = readWhole(wiredCardFile());
    QStringList names = systemCardNames();

    netcardInfo = QJsonArray();
    takeListed(QJsonDocument::fromJson(wired).object().value(QStringLiteral("netcard_info")), names, netcardInfo);
    // Without a wired card that is present in the system the load fails, and the Wi-Fi file is not
    // read at all.
    if (netcardInfo.isEmpty()) {
        QFile::remove(SysPaths::map(QString::fromLatin1(kReportFile)));
        return false;
    }
    QJsonParseError error;
    const QJsonDocument wifi = QJsonDocument::fromJson(readWhole(wifiCardFile()), &error);
    // A missing or unparsable Wi-Fi file is no failure: the wired cards stay loaded and the result
    // is still true.
    if (error.error == QJsonParseError::NoError)
        takeListed(wifi.object().value(QStringLiteral("netcard_info")), names, netcardInfo);
    return true;
}

QMap<QString, stu_netinfo> NetworkManager::readNetInfo()
{
    QMap<QString, stu_netinfo> infos;
    for (const QJsonValue& card : netcardInfo) {
        const stu_netinfo info = json2stu(card.toObject());
        infos.insert(info.name, info);
    }
    return infos;
}

// A key that is missing or has another type leaves the field at the struct's default.
stu_netinfo NetworkManager::json2stu(QJsonObject object)
{
    stu_netinfo info;
    const auto text = [&object](const char* key, QString& field) {
        const QJsonValue v = object.value(QLatin1String(key));
        if (v.isString())
            field = v.toString();
    };
    const auto flag = [&object](const char* key, bool& field) {
        const QJsonValue v = object.value(QLatin1String(key));
        if (v.isBool())
            field = v.toBool();
    };
    text("mac", info.mac);
    text("name", info.name);
    text("address", info.address);
    text("netmask", info.netmask);
    text("gateway", info.gateway);
    text("dns", info.dns);
    flag("isdhcp", info.isdhcp);
    text("describe", info.describe);
    text("status", info.status);
    flag("iswifi", info.iswifi);
    flag("ispriority", info.ispriority);
    // "LAN" with a netplan text of "eth" becomes "LAN(eth)". stu2json stores the joined text
    // without the describe_netplan key, so a saved card does not get the suffix a second time when
    // loaded.
    const QJsonValue netplan = object.value(QStringLiteral("describe_netplan"));
    if (netplan.isString())
        info.describe += QLatin1Char('(') + netplan.toString() + QLatin1Char(')');
    // Relies on iswifi having been read above; for a wired card these three keys are ignored.
    if (info.iswifi) {
        flag("use", info.use);
        text("hotname", info.hotname);
        text("passwd", info.passwd);
    }
    return info;
}

QJsonObject NetworkManager::stu2json(const stu_netinfo& info)
{
    QJsonObject o;
    o.insert(QStringLiteral("name"), info.name);
    o.insert(QStringLiteral("dns"), info.dns);
    o.insert(QStringLiteral("gateway"), info.gateway);
    o.insert(QStringLiteral("netmask"), info.netmask);
    o.insert(QStringLiteral("address"), info.address);
    o.insert(QStringLiteral("mac"), info.mac);
    o.insert(QStringLiteral("isdhcp"), info.isdhcp);
    o.insert(QStringLiteral("describe"), info.describe);
    o.insert(QStringLiteral("status"), info.status);
    o.insert(QStringLiteral("iswifi"), info.iswifi);
    o.insert(QStringLiteral("ispriority"), info.ispriority);
    const QString priority = instance ? instance->priorityCard : QString();
    // Replaces the value inserted above. Only the card named in priorityCard keeps its own flag;
    // when there is no instance or no priority card, every named card is stored with false.
    if (info.name != priority)
        o.insert(QStringLiteral("ispriority"), false);
    if (info.iswifi) {
        o.insert(QStringLiteral("use"), info.use);
        o.insert(QStringLiteral("hotname"), info.hotname);
        o.insert(QStringLiteral("passwd"), info.passwd);
    }
    return o;
}

bool NetworkManager::writeCardFile(bool wifi, const QJsonArray& cards)
{
    return writeCards({cardFile(wifi, cards)}, nullptr, nullptr);
}

bool NetworkManager::writeCardFiles(const QJsonArray& wired, const QJsonArray& wifi, QString* failed, QString* why)
{
    return writeCards({cardFile(false, wired), cardFile(true, wifi)}, failed, why);
}

// The shown cards replace the stored ones of the same name, and stored cards that are not shown
// are kept. With wlan0 shown and eth0 and wlan0 stored, eth0 is carried over and wlan0 comes from
// the row.
bool NetworkManager::saveCards(const QList<stu_netinfo>& shown, QString* failed, QString* why)
{
    QJsonArray wired;
    QJsonArray wifi;
    QSet<QString> names;
    for (const stu_netinfo& info : shown) {
        (info.iswifi ? wifi : wired).append(stu2json(info));
        // One set serves both files, so a card shown as Wi-Fi but stored in the wired file moves
        // over instead of ending up in both.
        names.insert(info.name);
    }
    const QString priority = instance ? instance->priorityCard : QString();
    for (const bool wifiFile : {false, true}) {
        QJsonParseError error;
        const QJsonDocument stored =
            QJsonDocument::fromJson(readWhole(wifiFile ? wifiCardFile() : wiredCardFile()), &error);
        const QJsonValue list = stored.object().value(QStringLiteral("netcard_info"));
        // Such a file contributes nothing, and its new content is made of the shown cards plus
        // those carried over from it, here none.
        if (error.error != QJsonParseError::NoError || !list.isArray())
            continue;
        for (const QJsonValue& card : list.toArray()) {
            QJsonObject object = card.toObject();
            const QJsonValue name = object.value(QStringLiteral("name"));
            if (name.isString() && names.contains(name.toString()))
                continue;
            // One priority card: the one chosen among the rows.
            const bool demoted = object.value(QStringLiteral("ispriority")).toBool() && !priority.isEmpty() &&
                                 name.toString() != priority;
            // Only this flag changes; keys that stu2json doesn't write stay as stored. With eth0
            // as the priority card, a stored eth1 marked as priority is set to false; with no
            // priority card chosen, stored flags stay.
            if (demoted)
                object.insert(QStringLiteral("ispriority"), false);
            (wifiFile ? wifi : wired).append(demoted ? QJsonValue(object) : card);
        }
    }
    return writeCardFiles(wired, wifi, failed, why);
}

void NetworkManager::NDSpeed_Touch(bool on, int interval)
{
    if (meterPaused())
        return;
    // Makes the next tick number 0, so a started meter takes its baseline on the first tick.
    speedTicks = 0;
    if (!on) {
        speedTimer.stop();
        return;
    }
    // A pause makes the next sample span an unknown time: start afresh.
    for (stu_speedinfo& info : speedInfos)
        info.hasBaseline = false;
    // sampleReceived computes the period from this value, so it must change together with the
    // timer's interval.
    mIntervalMs = interval;
    speedTimer.setInterval(Clock::interval(interval));
    speedTimer.start();
}

void NetworkManager::meterTick()
{
    if (meterPaused())
        return;
    qInfo() << "start ifconfig";
    const CommandRunner::Result r = CommandRunner::instance().run(QStringLiteral("ifconfig"), {}, 200);
    const QString out = QString::fromLocal8Bit(r.out + r.err);
    for (const auto& card : NetCardText::ifconfigUpCards(out)) {
        // A card seen for the first time gets a default entry here, which is what lets
        // sampleReceived measure it. Losing RUNNING clears the flag at once, while only a sample
        // with a non-zero rate sets it.
        stu_speedinfo info = speedInfos.value(card.first);
        if (!card.second)
            info.running = false;
        speedInfos.insert(card.first, info);
    }
    const int tick = speedTicks++;
    // Samples fall on ticks 0, 5, 10 and so on. They come after the card list is updated, since
    // cards without an entry are skipped.
    if (tick % kSampleEvery == 0 && !sampleReceived())
        return;
    qInfo() << "ifconfig finish";
}

bool NetworkManager::sampleReceived()
{
    bool ok = false;
    const QByteArray text = readWhole(SysPaths::map(QString::fromLatin1(kProcNetDev)), &ok);
    if (!ok)
        return false;
    // Seconds between two samples: an interval of 1000 ms gives 5 s.
    const float period = kSampleEvery * mIntervalMs / 1000.0f;
    const QMap<QString, quint64> received = NetCardText::procNetDevReceived(QString::fromLatin1(text));
    for (auto it = received.cbegin(); it != received.cend(); ++it) {
        if (it.key() == QLatin1String("lo") || !speedInfos.contains(it.key()))
            continue;
        stu_speedinfo& info = speedInfos[it.key()];
        const quint64 n = it.value();
        // The first sample, and one after the counter went back (a driver
        // reload), only sets the baseline.
        if (info.hasBaseline && n >= info.lastBytes) {
            // The counters are unsigned, so the check above also keeps the difference from
            // wrapping. Going from 1000 to 11240 bytes in 5 s gives 2048 bytes per second, shown
            // as "2.00kb/s".
            const float rate = static_cast<float>(n - info.lastBytes) / period;
            info.running = rate != 0.0f;
            info.speed = NetCardText::rateText(rate);
        }
        info.hasBaseline = true;
        info.lastBytes = info.curBytes = n;
    }
    return true;
}

QList<QString> NetworkManager::getHotPoints(const QString& card)
{
    hotPoints.clear();
    CommandRunner& runner = CommandRunner::instance();
    const bool usable = NetCardText::isCardName(card);
    if (usable) {
        // The card goes down first because many drivers refuse a mode change while it is up, and
        // it has to be up again for the scan. This interrupts a connection running over the card.
        runner.run(QStringLiteral("ifconfig"), {card, QStringLiteral("down")});
        runner.run(QStringLiteral("iwconfig"), {card, QStringLiteral("mode"), QStringLiteral("managed")});
        runner.run(QStringLiteral("ifconfig"), {card, QStringLiteral("up")});
    } else if (!card.isEmpty()) {
        qWarning().noquote() << "not a card name, not scanned:" << card;
    }
    // run_wireless takes the card from this member, so it has to be set before the job starts.
    wifiCard = card;
    if (!usable)
        return {};
    runJob([this]() { run_wireless(); });
    return hotPoints;
}

// The script path is relative, so it depends on the working directory of the process.
int NetworkManager::run_upnetcard()
{
    return CommandRunner::instance().run(QStringLiteral("python3"), {QString::fromLatin1(kCardScript)}, -1).exitCode;
}

void NetworkManager::run_wireless()
{
    qInfo() << "start run wireless";
    if (NetCardText::isCardName(wifiCard)) {
        const CommandRunner::Result r =
            CommandRunner::instance().run(QStringLiteral("iwlist"), {wifiCard, QStringLiteral("scan")}, 30000);
        // Names are appended only; getHotPoints has cleared the list beforehand.
        for (const QString& name : NetCardText::essids(QString::fromUtf8(r.out + r.err)))
            hotPoints.append(name);
    }
    qInfo() << "finish run wireless";
}

QMap<QString, QString> NetworkManager::NetInfoChk()
{
    QMap<QString, QString> groups;
    for (const QNetworkInterface& nic : QNetworkInterface::allInterfaces()) {
        if (nic.name() == QLatin1String("lo") || nic.addressEntries().isEmpty())
            continue;
        const QStringList parts =
            nic.addressEntries().first().ip().toString().split(QLatin1Char('.'), Qt::SkipEmptyParts);
        // An ordinary IPv6 address has no dots and ends here; a card whose first address is of
        // that kind is left out even if an IPv4 address follows.
        if (parts.size() != 4)
            continue;
        groups[parts.mid(0, 3).join(QLatin1Char('.'))] += nic.name() + QLatin1Char(';');
    }
    return groups;
}

// IPv6 addresses pass as well as IPv4 ones.
bool NetworkManager::chkIPformat(const QString& text)
{
    return !text.isEmpty() && !QHostAddress(text).isNull();
}

// Looks for the text anywhere in the full command lines, arguments included, so a process that
// merely has the name among its arguments counts too. No output from ps gives false.
bool NetworkManager::getProcessAlive(const QString& name)
{
    qInfo() << "getProcessAlive";
    const CommandRunner::Result r =
        CommandRunner::instance().query(QStringLiteral("ps"), {QStringLiteral("-eo"), QStringLiteral("args")});
    bool alive = false;
    for (const QString& line : QString::fromLocal8Bit(r.out).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (line.contains(name))
            alive = true;
    qInfo() << "end getProcessAlive";
    return alive;
}

bool NetworkManager::isWifi(const QString& name)
{
    if (name.isEmpty())
        return false;
    // The kernel provides the wireless directory for wireless cards. The name is checked first, so
    // only a listed card with a valid name gets into the path.
    return systemCardNames().contains(name) && NetCardText::isCardName(name) &&
           QDir(SysPaths::map(QStringLiteral("/sys/class/net/%1/wireless").arg(name))).exists();
}

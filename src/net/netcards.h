#pragma once
// The machine's network cards as the outside card-setup script and this
// program share them: two JSON card files under "/etc/netplan" (wired cards
// in "netplan_prejson.txt", Wi-Fi cards in "wifi_prejson.txt", each
// {"netcard_info": [card, ...]}), the card names of the running system
// ("/proc/net/dev"), the link state and receive rate of every card
// (ifconfig and the receive counters), and the Wi-Fi scan (iwlist).
//
// Card object keys (a key of another JSON type than listed is ignored on
// reading): "name", "address", "netmask", "gateway", "dns", "mac", "status",
// "describe" (strings), "describe_netplan" (string, read only: appended to
// describe as "(text)"), "isdhcp", "iswifi", "ispriority" (booleans), and for
// Wi-Fi cards only "use" (boolean), "hotname" and "passwd" (strings).
//
// Every command goes through the CommandRunner as a program with an
// argument list; every fixed path through SysPaths. GUI thread only, except
// the card script and the Wi-Fi scan, which run as jobs of the job runner
// (a wait box above this layer) while the GUI thread waits.

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

struct stu_netinfo
{
    bool isdhcp = false;
    bool iswifi = false;
    bool ispriority = false;
    QString name;
    QString address;
    QString netmask;
    QString gateway;
    QString mac;
    QString dns;
    QString status;
    QString describe;
    bool use = true;
    QString hotname;
    QString passwd;
};

struct stu_speedinfo
{
    bool running = false;
    quint64 lastBytes = 0;
    quint64 curBytes = 0;
    QString speed = QStringLiteral("0 kb/s");
    // False until a sample has set lastBytes: the first sample of a card,
    // and the first after the meter is (re)started, only sets the baseline.
    bool hasBaseline = false;
};

// What the text outputs of the system tools say, parsed without running anything.
namespace NetCardText {
// Card names of "/proc/net/dev" in file order, "lo" left out.
QStringList procNetDevNames(const QString& text);
// Received-byte count per card of "/proc/net/dev" ("lo" included).
QMap<QString, quint64> procNetDevReceived(const QString& text);
// Cards that ifconfig shows up with a broadcast address, with whether the
// block says "RUNNING".
QList<QPair<QString, bool>> ifconfigUpCards(const QString& text);
// Network names of "iwlist <card> scan" in order, each once, no empty ones.
QStringList essids(const QString& text);
// bytesPerSecond as "1.00mb/s", "1.00kb/s" or "1023.00b/s".
QString rateText(float bytesPerSecond);
// Whether name can be an interface name handed to a tool as an argument
// (1 to 15 characters of letters, digits and "_.:@-", not starting with "-").
bool isCardName(const QString& name);
} // namespace NetCardText

class NetworkManager : public QObject
{
    Q_OBJECT
public:
    // Runs a job and returns once it has returned. The settings layer runs
    // it in its wait box; unset, the job runs on the caller's thread.
    using JobRunner = std::function<void(const std::function<void()>& job)>;
    static void setJobRunner(JobRunner runner);
    // True while the meter's ticks must do nothing (the network settings
    // dialog exists and is hidden); unset, the meter always works.
    using MeterPaused = std::function<bool()>;
    static void setMeterPaused(MeterPaused paused);

    static NetworkManager* getInstance();
    // Destroys the singleton (tests only; the program keeps it to the end).
    static void destroyInstance();
    static NetworkManager* instance;

    // Runs the card script when the wired card file is missing or force is
    // set, then rebuilds netcardInfo; true when at least one card was listed.
    bool initnetcard(bool force);
    // The card list as records keyed by card name.
    QMap<QString, stu_netinfo> readNetInfo();

    static stu_netinfo json2stu(QJsonObject object);
    // "ispriority" is true only for the card named in priorityCard (and only
    // when its own flag is set); "use", "hotname" and "passwd" only for Wi-Fi cards.
    static QJsonObject stu2json(const stu_netinfo& info);
    // Writes {"netcard_info": cards} to the wired or the Wi-Fi card file,
    // atomically; the Wi-Fi file (it holds passphrases) with mode 0600.
    // False when the file could not be written (it then keeps its old content).
    static bool writeCardFile(bool wifi, const QJsonArray& cards);
    // Writes both card files as writeCardFile does, swapping either in only
    // once both are whole beside them, so that the pair is changed together
    // or not at all. False when they could not be written: `failed` (when
    // given) names the file that could not be, `why` says why.
    static bool writeCardFiles(const QJsonArray& wired, const QJsonArray& wifi, QString* failed = nullptr,
                               QString* why = nullptr);
    // Saves the cards shown: each of `shown` (stu2json) into the file of its
    // kind, and every stored card that none of them names (a card absent
    // now or not yet up, an element without a name) kept as it is stored, in
    // the file that holds it; only a kept card's "ispriority" is cleared
    // when priorityCard names another card. Written as writeCardFiles.
    static bool saveCards(const QList<stu_netinfo>& shown, QString* failed = nullptr, QString* why = nullptr);
    // The card names of the running system ("/proc/net/dev"), "lo" left out.
    static QStringList systemCardNames();

    // Starts (interval in ms) or stops the link-speed meter.
    void NDSpeed_Touch(bool on, int interval);
    // One tick of the meter (the timer's slot).
    void meterTick();

    // Resets the card to managed mode, scans it for Wi-Fi networks and
    // returns their names (empty for an empty or unusable card name).
    QList<QString> getHotPoints(const QString& card);
    // The card script, run in the foreground; returns its exit status.
    static int run_upnetcard();
    // The Wi-Fi scan job over wifiCard.
    void run_wireless();
    // Cards grouped by the first three octets of their address.
    QMap<QString, QString> NetInfoChk();
    static bool chkIPformat(const QString& text);
    static bool getProcessAlive(const QString& name);
    static bool isWifi(const QString& name);

    static QString wiredCardFile();
    static QString wifiCardFile();

    QJsonArray netcardInfo;
    QTimer speedTimer;
    QMap<QString, stu_speedinfo> speedInfos;
    int speedTicks = 0;
    QString wifiCard;
    QList<QString> hotPoints;
    QString priorityCard;

private:
    NetworkManager();
    void runJob(const std::function<void()>& job);
    bool meterPaused() const;
    // Samples the receive counters; false when "/proc/net/dev" cannot be read.
    bool sampleReceived();

    int mIntervalMs = 500; // the meter's nominal tick
};

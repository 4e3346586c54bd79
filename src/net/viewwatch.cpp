/*
 * Keeps the link to a relay process on this machine and reports device state, running time,
 * alarms, detection results and the video share to it. init() starts the relay and connects to it
 * as a client; from then on SlotTimerHB sends heartbeats, reconnects or starts the relay anew. The
 * relay's heartbeat answer sets the flags that isAllowSnd_2_VW checks together with recent
 * contact, and most reports pass through that gate. An alarm runs from sndAlarmStartTiming or
 * resumeAlarm, which set its uuid and start time, to sndAlarmFinishTiming.
 */
#include "net/viewwatch.h"

#include "core/main.h"
#include "net/network.h"
#include "net/peerhooks.h"
#include "platform/clock.h"
#include "platform/commandrunner.h"
#include "platform/syspaths.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonArray>

// May be null: the heartbeat then reports state 0/0, the cycle time counts as 0 and no grab is
// taken.
PeerHooks* gpPeerHooks = nullptr;

namespace {
constexpr int kHeartbeatMs = 1000;
constexpr int kRunningMs = 60000;
constexpr qint64 kSilenceMs = 8000;
// 900 ticks of 1000 ms make 15 minutes.
constexpr quint64 kRestartTicks = 900;
constexpr qint64 kWorkingWindowMs = 180001;
const char* const kRelayProgram = "./cnt_net/pynet_monitor/pynet_monitor";
} // namespace

// lastCycleStart begins at the present time, so the first three minutes count as working unless
// the run state is 3.
ViewWatch2XELTO::ViewWatch2XELTO(ZORB_NETMN* manager)
    : HttpManager(ZORBT_CLIENT), lastCycleStart(Clock::monotonicMs()), manager_(manager)
{
    routes_.insert(QStringLiteral("/inline/bymain/heartbeat"), [this](CTask_FormData r) { handle_HeartBeat(r); });
    connect(&heartbeatTimer, &QTimer::timeout, this, &ViewWatch2XELTO::SlotTimerHB);
    connect(&runningTimer, &QTimer::timeout, this, &ViewWatch2XELTO::update_running_time);
}

ViewWatch2XELTO::~ViewWatch2XELTO()
{
    heartbeatTimer.stop();
    runningTimer.stop();
    // Ended before reactorMutex_ is taken: the copier locks that mutex through isAllowSnd_2_VW, so
    // waiting for it with the lock held would deadlock.
    startVideo(false);
    QMutexLocker lock(&reactorMutex_);
    reactor_.reset();
}

bool ViewWatch2XELTO::startReactor(const QHostAddress& address, unsigned short port, int mode)
{
    // Held for the whole start, so currentReactor() on another thread waits instead of reading
    // reactor_ while it is being changed.
    QMutexLocker lock(&reactorMutex_);
    return HttpManager::startReactor(address, port, mode);
}

// Returns a shared copy, so the caller's reactor stays alive after the lock is released even if
// reactor_ is replaced.
QSharedPointer<ZORBC::TcpReactor> ViewWatch2XELTO::currentReactor()
{
    QMutexLocker lock(&reactorMutex_);
    return reactor_;
}

void ViewWatch2XELTO::killRelay()
{
    CommandRunner::instance().run(QStringLiteral("killall"), {QStringLiteral("-9"), QStringLiteral("pynet_monitor")});
    CommandRunner::instance().run(QStringLiteral("killall"), {QStringLiteral("-9"), QStringLiteral("hls_avmn")});
}

// Runs at the first start, every 900th tick and after a failed reconnect, so it has to cope with
// being repeated: the old relay is killed first and active timers are left alone. With the network
// function off it takes the link down instead, and stopping the heartbeat timer means only another
// call of init() brings it back.
void ViewWatch2XELTO::init()
{
    qInfo() << "ViewWatch2XELTO::init";
    if (!manager_->device_worknetfunc.loadRelaxed()) {
        killRelay();
        // The copier has to stop before its segment and semaphore are removed.
        startVideo(false);
        destoryVideoShare();
        heartbeatTimer.stop();
        return;
    }
    const QString config = QDir::currentPath() + QStringLiteral("/cnt_net/config.json");
    killRelay();
    // Started without a shell: the configuration path is one argument.
    CommandRunner::instance().startDetached(QString::fromLatin1(kRelayProgram), {config});
    relayStartedMs_ = Clock::monotonicMs();
    // The relay may not listen yet. The result is ignored because the heartbeat tick tries again.
    startReactor(QHostAddress::LocalHost, relayPort_, 1);
    if (manager_->device_workvideo.loadRelaxed()) {
        createVideoShare(0, 1920, 1080);
        startVideo(true);
        sndVideoMeminfo();
    }
    if (!heartbeatTimer.isActive())
        heartbeatTimer.start(Clock::interval(kHeartbeatMs));
    if (!runningTimer.isActive())
        runningTimer.start(Clock::interval(kRunningMs));
}

// The link counts as up only with an open session and a message from the peer within the last 8000
// ms, so a relay that hangs with its socket open is noticed too.
bool ViewWatch2XELTO::getSoftCnted()
{
    const QSharedPointer<ZORBC::TcpReactor> reactor = currentReactor();
    auto* client = qobject_cast<ZORBC::TcpCliReactor*>(reactor.data());
    if (!client || !client->hasSession())
        return false;
    return Clock::monotonicMs() - client->lastContactMs() <= kSilenceMs;
}

// The negative value names the first check that failed: -1 function off or no reactor, -2 no
// recent contact, -3 and -4 a flag missing from the heartbeat answer. Callers test for 1, or for
// less than 1.
int ViewWatch2XELTO::isAllowSnd_2_VW()
{
    if (!manager_->device_worknetfunc.loadRelaxed() || !currentReactor())
        return -1;
    if (!getSoftCnted())
        return -2;
    if (!cntServer)
        return -3;
    if (!registered)
        return -4;
    return 1;
}

// Without a reactor the record is dropped silently; nothing is queued for a later connection.
void ViewWatch2XELTO::post(const QString& path, const QJsonObject& body, const QString& uuid)
{
    CTask_FormData record;
    record.url = path;
    record.uuid = uuid;
    record.json = body;
    const QSharedPointer<ZORBC::TcpReactor> reactor = currentReactor();
    if (reactor)
        reactor->post_async(record);
}

// One tick does one of three things: a full restart, a heartbeat on a live link, or a reconnect
// that falls back to init() once the relay has had its grace time.
void ViewWatch2XELTO::SlotTimerHB()
{
    const quint64 n = ++timesHb_;
    if (n % kRestartTicks == 0) {
        qInfo() << "restart time up by 15min";
        init();
        return;
    }
    if (getSoftCnted()) {
        // Heartbeats go out on ticks 3, 6, 9 and so on, so one lost answer does not yet use up the
        // 8 s of silence allowed.
        if (n % 3 == 0)
            sndHeartBeat();
        return;
    }
    // Closes the gate until a new heartbeat answer opens it, even if the connection comes back at
    // once.
    cntServer = false;
    if (startReactor(QHostAddress::LocalHost, relayPort_, 1)) {
        sndHeartBeat();
        // The share's ids are sent again, since init() may have posted them before the relay was
        // listening.
        sndVideoMeminfo();
        return;
    }
    // A relay started a moment ago may still be coming up: restarting it on
    // every tick would never let a slow one listen.
    if (relayStartedMs_ >= 0 && Clock::monotonicMs() - relayStartedMs_ < kRelayGraceMs)
        return;
    init();
}

// All flags are cleared first, so a missing result or a value that is not a boolean closes the
// gate. With cntserver true and register 1, registered stays false and isAllowSnd_2_VW gives -4.
void ViewWatch2XELTO::handle_HeartBeat(CTask_FormData params)
{
    cntServer = false;
    registered = false;
    needOkImg = false;
    const QJsonValue result = params.json.value(QStringLiteral("result"));
    if (!result.isObject())
        return;
    const QJsonObject o = result.toObject();
    const QJsonValue c = o.value(QStringLiteral("cntserver"));
    const QJsonValue r = o.value(QStringLiteral("register"));
    const QJsonValue n = o.value(QStringLiteral("needokimg"));
    if (c.isBool())
        cntServer = c.toBool();
    if (r.isBool())
        registered = r.toBool();
    if (n.isBool())
        needOkImg = n.toBool();
}

// The alarm state goes before the run state: alarm 2 with run state 1 gives the NG text. The texts
// are sent as they stand, so changing one changes the message.
QString ViewWatch2XELTO::deviceStateText(int alarmState, int runState)
{
    if (alarmState == 2)
        return QStringLiteral("检测完毕NG");
    if (alarmState == 3)
        return QStringLiteral("设置区域中");
    if (alarmState == 1)
        return QStringLiteral("检测完毕OK");
    if (runState == 1)
        return QStringLiteral("运行中");
    if (runState == 3)
        return QStringLiteral("停止检测");
    return QStringLiteral("UNKNOW");
}

QString ViewWatch2XELTO::clearTypeText(int clearType)
{
    switch (clearType) {
    case 4:
        return QStringLiteral("不检测此模解除");
    case 5:
        return QStringLiteral("添加为模板解除");
    case 6:
        return QStringLiteral("重新检测切换到模腔检测");
    case 7:
        return QStringLiteral("进行重检检测");
    case 8:
        return QStringLiteral("重检检测OK");
    default:
        return QStringLiteral("unknow");
    }
}

// Posted without asking isAllowSnd_2_VW: the gate needs flags that only the answer to this message
// sets, so it could never open otherwise.
void ViewWatch2XELTO::sndHeartBeat()
{
    QJsonObject body;
    body.insert(QStringLiteral("deviceBaseinfo"), QStringLiteral("cpu：10%，memory：10%，disk：10%"));
    body.insert(QStringLiteral("deviceState"), gpPeerHooks
                                                   ? deviceStateText(gpPeerHooks->alarmState(), gpPeerHooks->runState())
                                                   : deviceStateText(0, 0));
    body.insert(QStringLiteral("isPutVideo"), manager_->device_workvideo.loadRelaxed() != 0);
    body.insert(QStringLiteral("cameracount"), numCamera);
    post(QStringLiteral("/inline/bymain/heartbeat"), body);
}

// Each call books one minute, as stopped for run state 3 or when the last cycle began over 180 s
// ago, else as working.
void ViewWatch2XELTO::update_running_time()
{
    const qint64 now = Clock::monotonicMs();
    if (gpPeerHooks && gpPeerHooks->runState() == 3)
        ++stopMinutes;
    else if (now - lastCycleStart < kWorkingWindowMs)
        ++workingMinutes;
    else
        ++stopMinutes;

    const QDateTime local = Clock::currentDateTime();
    const QString hour = local.toString(QStringLiteral("yyyyMMdd_hh"));
    if (hour == cacheDatetime_) {
        // After a report times_ is 0, so the next 11 calls of the same hour see 0 to 10 and
        // return; the 12th sees 11 and reports. A new hour reports at once.
        const int before = times_++;
        if (before <= 10)
            return;
    }
    times_ = 0;
    cacheDatetime_ = hour;
    QJsonObject body;
    body.insert(QStringLiteral("working_time"), workingMinutes);
    body.insert(QStringLiteral("stop_time"), stopMinutes);
    body.insert(QStringLiteral("record_timepart"), local.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    post(QStringLiteral("/inline/bymain/working_time_record"), body);
    // Reset after each report, so the figures cover only the time since the one before.
    workingMinutes = stopMinutes = 0;
}

void ViewWatch2XELTO::sndRecordOperate(QJsonObject obj)
{
    if (isAllowSnd_2_VW() == 1)
        post(QStringLiteral("/inline/bymain/recordoperate"), obj);
}

void ViewWatch2XELTO::syncTempList(QJsonObject obj)
{
    if (isAllowSnd_2_VW() != 1)
        return;
    QJsonObject body;
    // A key missing in obj gives an undefined value, which QJsonObject leaves out of the body.
    body.insert(QStringLiteral("cameraId"), obj.value(QStringLiteral("camera")));
    body.insert(QStringLiteral("detectId"), obj.value(QStringLiteral("detect")));
    body.insert(QStringLiteral("pagenum"), 1);
    body.insert(QStringLiteral("pagesize"), 10);
    post(QStringLiteral("/inline/bymain/synctemplist"), body);
}

void ViewWatch2XELTO::updataAlarmInfo()
{
    QString uuid;
    QFile f(SysPaths::map(QStringLiteral("/proc/sys/kernel/random/uuid")));
    if (f.open(QIODevice::ReadOnly)) {
        // The kernel makes a new uuid for each read and ends it with a newline, which is removed
        // below. If the file can't be opened, the time in milliseconds stands in.
        QByteArray raw = f.readAll();
        const int nul = raw.indexOf('\0');
        if (nul >= 0)
            raw.truncate(nul);
        uuid = QString::fromUtf8(raw).remove(QLatin1Char('\n'));
    } else {
        uuid = QString::number(Clock::nowMs());
    }
    {
        // The image-saving thread reads it for the alarm pictures.
        QMutexLocker lock(&alarmUuidMutex_);
        alarmUuid = uuid;
    }
    clearMethod.clear();
    alarmPhase = 1;
}

// With the gate closed nothing changes, so no new alarm is begun. The uuid has to be renewed
// before the body is filled, or the message would carry the previous alarm's.
bool ViewWatch2XELTO::sndAlarmStartTiming(int detect)
{
    if (isAllowSnd_2_VW() != 1)
        return false;
    updataAlarmInfo();
    QJsonObject body;
    body.insert(QStringLiteral("alarm_detect"), detect);
    body.insert(QStringLiteral("uuid"), alarmUuid);
    // Monotonic, so setting the wall clock during an alarm does not distort its duration.
    alarmStartTime = Clock::monotonicMs();
    alarmStartSent = true;
    post(QStringLiteral("/inline/bymain/alarm_starttiming"), body);
    return true;
}

// Takes up an alarm whose start was already reported: nothing is sent, but alarmStartSent lets its
// finish go out.
void ViewWatch2XELTO::resumeAlarm(const QString& uuid, qint64 startedMs)
{
    {
        QMutexLocker lock(&alarmUuidMutex_);
        alarmUuid = uuid;
    }
    clearMethod.clear();
    alarmPhase = 1;
    // Moves a wall-clock start onto the monotonic clock: an alarm begun 30000 ms ago starts at
    // monotonic now minus 30000. If the wall clock was set back, the age is taken as 0.
    alarmStartTime = Clock::monotonicMs() - qMax<qint64>(0, Clock::nowMs() - startedMs);
    alarmStartSent = true;
}

// Adds one entry per call; camera 0 with type 4 gives " 相机1:不检测此模解除". A closed gate also discards
// what was collected so far.
void ViewWatch2XELTO::addClearMethod(int camera, int clearType)
{
    if (isAllowSnd_2_VW() != 1) {
        clearMethod.clear();
        return;
    }
    clearMethod += QStringLiteral(" 相机%1:").arg(camera + 1) + clearTypeText(clearType);
}

// Acts only in phase 2. With the gate closed it returns before touching the phase, so a later call
// can still finish the alarm; phase 0 turns a repeated call into nothing.
void ViewWatch2XELTO::sndAlarmFinishTiming()
{
    if (isAllowSnd_2_VW() != 1 || alarmPhase != 2)
        return;
    alarmPhase = 0;
    // A finish goes out only for an alarm whose start went out.
    if (!alarmStartSent)
        return;
    alarmStartSent = false;
    QJsonObject body;
    body.insert(QStringLiteral("clear_method"), clearMethod);
    body.insert(QStringLiteral("uuid"), alarmUuid);
    // Stored in milliseconds, and only where a value is already present; detectOnceBody subtracts
    // it from the cycle time.
    if (alarmDuration_ && !alarmDuration_->isEmpty())
        alarmDuration_->setValue(int(Clock::monotonicMs() - alarmStartTime));
    post(QStringLiteral("/inline/bymain/alarm_finishtiming"), body);
}

// Sends the path, not the image. Pictures of passed checks go only when the heartbeat answer asked
// for them. The body carries the alarm's uuid, while the record itself carries the cycle's.
void ViewWatch2XELTO::sndAlarmPicture(int camera, int detect, bool ok, QString path, QString cycleUuid)
{
    if (isAllowSnd_2_VW() != 1)
        return;
    if (ok && !needOkImg)
        return;
    QJsonObject body;
    body.insert(QStringLiteral("camera"), camera);
    body.insert(QStringLiteral("detect"), detect);
    body.insert(QStringLiteral("result"), ok ? 1 : 0);
    body.insert(QStringLiteral("alarmpic_path"), path);
    {
        QMutexLocker lock(&alarmUuidMutex_);
        body.insert(QStringLiteral("uuid"), alarmUuid);
    }
    post(QStringLiteral("/inline/bymain/alarmpicture"), body, cycleUuid);
}

// Builds the message from its arguments alone, one group per camera and detect pair. An empty
// cache gives result true and an empty detail list.
QJsonObject ViewWatch2XELTO::detectOnceBody(const QMap<QString, param_roi>& cache, int cycleTime,
                                            const CVariant<int>* duration)
{
    // QMap iterates in ascending key order, which is the text order of the
    // cache keys and of the group keys built from them.
    QMap<QString, QJsonArray> groups;
    bool allOk = true;
    for (auto it = cache.constBegin(); it != cache.constEnd(); ++it) {
        const param_roi& p = it.value();
        // Anything but 1 fails the whole cycle, including the -1 of a camera that was not
        // examined.
        if (p.isOk != 1)
            allOk = false;
        // Text order puts "10;0" ahead of "2;0".
        const QString key = QStringLiteral("%1;%2").arg(p.camera).arg(p.detect);
        QJsonArray& rois = groups[key];
        // A camera not examined is listed by its own record: region -1,
        // failed, every value -1. The message carries no verdict of a
        // camera but its regions' "is_alarm", so a camera listed without
        // any would read as passed.
        QJsonObject roi;
        roi.insert(QStringLiteral("roi_id"), p.roi);
        roi.insert(QStringLiteral("algorithm_type"), p.funcType);
        roi.insert(QStringLiteral("algorithm_result"), p.result);
        roi.insert(QStringLiteral("algorithm_sensitivity"), p.param1);
        roi.insert(QStringLiteral("algorithm_areaMin"), p.param2);
        roi.insert(QStringLiteral("is_alarm"), p.isOk);
        rois.append(roi);
    }
    QJsonArray detail;
    for (auto it = groups.constBegin(); it != groups.constEnd(); ++it) {
        const QStringList parts = it.key().split(QLatin1Char(';'));
        QJsonObject g;
        g.insert(QStringLiteral("camera"), parts.value(0).toInt());
        g.insert(QStringLiteral("detect"), parts.value(1).toInt());
        g.insert(QStringLiteral("roi_detail"), it.value());
        detail.append(g);
    }
    int d = 0;
    if (duration) {
        // The emptiness check and the read share one lock, so the value cannot vanish between
        // them.
        QMutexLocker lock(&duration->mutex);
        if (!duration->values.isEmpty())
            d = duration->values.first() / 100;
    }
    QJsonObject body;
    body.insert(QStringLiteral("result"), allOk);
    // Both terms are tenths of a second: cycle time 52 and a duration of 1250 ms, cut to 12, give
    // 4.0 s.
    body.insert(QStringLiteral("dtime"), (cycleTime - d) / 10.0);
    body.insert(QStringLiteral("detect_detail"), detail);
    return body;
}

void ViewWatch2XELTO::sndDetectOnceInfo(QString cycleUuid)
{
    if (isAllowSnd_2_VW() != 1)
        return;
    QMap<QString, param_roi> cache;
    {
        QMutexLocker lock(&manager_->roiCacheMutex);
        // Copied so that the lock is not held while the body is built.
        cache = manager_->roiCache;
    }
    const int cycleTime = gpPeerHooks ? gpPeerHooks->cycleTime() : 0;
    post(QStringLiteral("/inline/bymain/detectonceinfo"), detectOnceBody(cache, cycleTime, alarmDuration_), cycleUuid);
}

void ViewWatch2XELTO::createVideoShare(int camera, int width, int height)
{
    // The running copier holds the old attachments: stop it before they go.
    startVideo(false);
    // Only drops this process's hold on the old shares; the system objects stay, and create()
    // opens them again by key.
    videoShares.clear();
    videoShares.insert(camera, VideoShare::create(camera, width, height));
}

// The entries stay in videoShares, so this process remains attached to the segments until
// createVideoShare clears the map.
void ViewWatch2XELTO::destoryVideoShare()
{
    qInfo() << "destoryVideoShare";
    for (const VideoShareInfo& share : qAsConst(videoShares))
        VideoShare::remove(share);
    qInfo() << "end"
            << "destoryVideoShare";
}

// Always ends a running copier first, so true also means a restart. The new thread gets its own
// copy of videoShares and does not see later changes to the map.
void ViewWatch2XELTO::startVideo(bool on)
{
    if (videoThread) {
        videoThread->idestory();
        videoThread.reset();
    }
    if (on)
        videoThread.reset(new VideoThread(videoShares, this));
}

// A part that could not be made is listed with id -1, not left out.
QJsonArray ViewWatch2XELTO::videoMemoryInfo() const
{
    QJsonArray list;
    for (const VideoShareInfo& s : videoShares) {
        QJsonObject o;
        o.insert(QStringLiteral("shmid"), s.shmid);
        o.insert(QStringLiteral("semid"), s.semid);
        o.insert(QStringLiteral("cameraid"), s.cameraid);
        o.insert(QStringLiteral("size"), s.size);
        o.insert(QStringLiteral("width"), s.width);
        o.insert(QStringLiteral("height"), s.height);
        o.insert(QStringLiteral("fps"), s.fps);
        list.append(o);
    }
    return list;
}

void ViewWatch2XELTO::sndVideoMeminfo()
{
    QJsonObject body;
    body.insert(QStringLiteral("memoryinfo"), videoMemoryInfo());
    post(QStringLiteral("/inline/bymain/offervideomem"), body);
}

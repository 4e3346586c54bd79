/*
 * Keeps the record of the current machine cycle and passes it to the HTTP API and the peer link,
 * whichever is switched on. A cycle runs through start_PeriodRecord, picture reports and
 * finish_PeriodRecord, which turns a copy of roiCache into the record's detail. With both services
 * off, these steps leave the record and the cache empty. Since pictures come from another thread,
 * shared state is copied under its lock and mostly used after the lock is released.
 */
#include "net/network.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <algorithm>

#include "core/main.h"
#include "net/httpapiserver.h"
#include "platform/clock.h"

ZORB_NETMN* ZORB_NETMN::__instance = nullptr;

namespace {
const char* const kConfigPath = "cnt_net/config.json";
const char* const kStampFormat = "yyyy-MM-dd hh:mm:ss.zzz";

// Each param carries two values, one in its low byte and one in the next byte. The array holds the
// result, the three low bytes, then the three second bytes: param1 = 0x0201 puts 1 at index 1 and
// 2 at index 4. An unfilled param of -1 shows as 255 in both places.
QJsonObject roiObject(const param_roi& r)
{
    QJsonArray algorithm;
    algorithm.append(r.result);
    algorithm.append(r.param1 & 0xff);
    algorithm.append(r.param2 & 0xff);
    algorithm.append(r.param3 & 0xff);
    algorithm.append((r.param1 >> 8) & 0xff);
    algorithm.append((r.param2 >> 8) & 0xff);
    algorithm.append((r.param3 >> 8) & 0xff);
    QJsonObject o;
    o.insert(QStringLiteral("roi_index"), r.roi);
    o.insert(QStringLiteral("roi_result"), r.isOk != 0);
    o.insert(QStringLiteral("roi_func"), r.funcType);
    o.insert(QStringLiteral("roi_algorithm"), algorithm);
    return o;
}
} // namespace

ZORB_NETMN::ZORB_NETMN() : HttpManager(ZORBT_CLIENT)
{
    // Registering the type by name lets the record travel through queued signal connections.
    qRegisterMetaType<sAPI_LastDetect_Info>("ZORB_NETMN::sAPI_LastDetect_Info");
    httpApi = new HttpApiServer(this);
    viewWatch = new ViewWatch2XELTO(this);
    // The link measures the alarm after an NG cycle into alarmDuration and
    // takes it off the next reported cycle time.
    viewWatch->setAlarmDuration(&alarmDuration);
}

ZORB_NETMN* ZORB_NETMN::getInstance()
{
    if (!__instance)
        __instance = new ZORB_NETMN();
    return __instance;
}

// The video flag does not count here: with only video on, no cycle is recorded.
bool ZORB_NETMN::anyServiceOn() const
{
    return device_worknetfunc.loadRelaxed() != 0 || device_workapifunc.loadRelaxed() != 0;
}

void ZORB_NETMN::clearCacheAndRecord()
{
    // Held across both clears, so a thread holding roiCacheMutex sees the pair before or after the
    // clearing, not halfway.
    QMutexLocker lock(&roiCacheMutex);
    lastDetectInfo.clear();
    roiCache.clear();
}

void ZORB_NETMN::initStart()
{
    QFile f(QString::fromLatin1(kConfigPath));
    if (!f.open(QIODevice::ReadOnly)) {
        qWarning() << "network services: cannot open" << kConfigPath;
        return;
    }
    // Text that is not a JSON object yields an empty one: the flags go to 0, the workspace takes
    // its default and both services are still initialised.
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    devicename = o.value(QStringLiteral("devicename")).toString();
    // Only a JSON boolean switches a service on; a number or string such as 1 or "true" reads as
    // off.
    device_worknetfunc.storeRelaxed(o.value(QStringLiteral("device_worknetfunc")).toBool(false) ? 1 : 0);
    device_workvideo.storeRelaxed(o.value(QStringLiteral("device_workvideo")).toBool(false) ? 1 : 0);
    device_workapifunc.storeRelaxed(o.value(QStringLiteral("device_workapifunc")).toBool(false) ? 1 : 0);
    workspace = o.value(QStringLiteral("workspace")).toString(QStringLiteral("./cnt_net/workspace/"));
    if (!QDir(workspace).exists())
        QDir().mkpath(workspace);
    // Drops a cycle begun under the previous device name or flags before the services start again.
    clearCacheAndRecord();
    qInfo().noquote() << "network services: device" << devicename << "peer link" << device_worknetfunc.loadRelaxed()
                      << "video" << device_workvideo.loadRelaxed() << "api" << device_workapifunc.loadRelaxed();
    // The peer link starts with its own service; the API listener runs
    // whatever its flag says and refuses requests while it is off.
    httpApi->init();
    viewWatch->init();
}

// Switching both the peer link and the API off in mid-cycle makes the next picture report or
// finish empty the record.
void ZORB_NETMN::setWorkTask(bool worknetfunc, bool workvideo, bool workapifunc)
{
    device_worknetfunc.storeRelaxed(worknetfunc ? 1 : 0);
    device_workvideo.storeRelaxed(workvideo ? 1 : 0);
    device_workapifunc.storeRelaxed(workapifunc ? 1 : 0);
}

int ZORB_NETMN::isAllowSnd_2_VW()
{
    return viewWatch->isAllowSnd_2_VW();
}

void ZORB_NETMN::start_PeriodRecord()
{
    // Comes before the service check, so results of the last cycle go even when nothing will be
    // recorded.
    clearCacheAndRecord();
    if (!anyServiceOn())
        return;
    sAPI_LastDetect_Info record;
    record.starttime = Clock::currentDateTime().toString(QString::fromLatin1(kStampFormat));
    // With devicename "M1" and a clock reading of 255 ms the id is "V18#M1@ff".
    record.uuid = QStringLiteral("V18#") + devicename + QStringLiteral("@") + QString::number(Clock::nowMs(), 16);
    lastDetectInfo.setValue(record);
    // The link's working-time report counts the machine as working while
    // cycles keep starting.
    viewWatch->lastCycleStart = Clock::monotonicMs();
}

void ZORB_NETMN::add_PeriodRecord_Picture(int camera, int detect, bool isOk, QString path)
{
    if (!anyServiceOn()) {
        clearCacheAndRecord();
        return;
    }
    sAPI_LastDetect_Info copy;
    {
        QMutexLocker lock(&lastDetectInfo.mutex);
        // No cycle is open, so the picture is neither stored nor published.
        if (lastDetectInfo.values.isEmpty())
            return;
        sAPI_LastDetect_Info& held = lastDetectInfo.values.first();
        // An OK picture of camera 0 in detection 1 gets the key "0;1;1"; a second one with the
        // same key replaces the path.
        held.pictures.insert(QStringLiteral("%1;%2;%3").arg(camera).arg(detect).arg(isOk ? 1 : 0), path);
        // The copy carries the uuid out of the lock, so publishing and the peer link below do not
        // hold up other users of the record.
        copy = held;
        // Under the record's lock, so the picture reaches the copy awaiting
        // publication whether the finish came just before or just after.
        if (device_workapifunc.loadRelaxed() != 0)
            httpApi->addPendingPicture(copy.uuid, camera, detect, isOk, path);
    }
    if (device_workapifunc.loadRelaxed() != 0) {
        CTask_FormData push;
        push.method = QStringLiteral("POST");
        push.url = QStringLiteral("/v18/http/post_detected_picture");
        push.uuid = copy.uuid;
        push.device_id = gDeviceID;
        push.content_type = QStringLiteral("image/jpeg");
        push.query.insert(QStringLiteral("camera_index"), QString::number(camera));
        push.query.insert(QStringLiteral("detect_index"), QString::number(detect));
        push.query.insert(QStringLiteral("camera_result"), isOk ? QStringLiteral("true") : QStringLiteral("false"));
        push.query.insert(QStringLiteral("picture_name"), QFileInfo(path).fileName());
        push.files.insert(path, QByteArray());
        httpApi->publish_message(QStringLiteral("detected_picture"), push);
    }
    if (device_worknetfunc.loadRelaxed() != 0)
        viewWatch->sndAlarmPicture(camera, detect, isOk, path, copy.uuid);
}

void ZORB_NETMN::finish_PeriodRecord()
{
    if (!anyServiceOn()) {
        clearCacheAndRecord();
        return;
    }
    if (lastDetectInfo.isEmpty())
        return;
    // The verdict and the detail both come from this one snapshot. roiCacheMutex is released
    // before the record's lock is taken.
    QMap<QString, param_roi> cache;
    {
        QMutexLocker lock(&roiCacheMutex);
        cache = roiCache;
    }
    // One failed region, or a camera not examined (isOk 0), fails the whole cycle; an empty cache
    // leaves it true.
    bool allOk = true;
    for (const param_roi& r : qAsConst(cache))
        if (r.isOk == 0)
            allOk = false;
    sAPI_LastDetect_Info copy;
    {
        QMutexLocker lock(&lastDetectInfo.mutex);
        // Checked again because the record may have been cleared since the first check, which held
        // no lock across the steps between.
        if (lastDetectInfo.values.isEmpty())
            return;
        sAPI_LastDetect_Info& held = lastDetectInfo.values.first();
        QJsonObject d;
        d.insert(QStringLiteral("device_id"), devicename);
        d.insert(QStringLiteral("device_sn"), gDeviceID);
        d.insert(QStringLiteral("detail"), Parse_CacheDetectedRoiInfos_2_QJsonArray(cache));
        d.insert(QStringLiteral("detect_result"), allOk);
        d.insert(QStringLiteral("starttime"), held.starttime);
        d.insert(QStringLiteral("finishtime"), Clock::currentDateTime().toString(QString::fromLatin1(kStampFormat)));
        d.insert(QStringLiteral("uuid"), held.uuid);
        // The record stays in place after the finish, so a picture saved late still finds its
        // uuid.
        held.detail = d;
        copy = held;
        // Handed over under the same lock as addPendingPicture: a picture is either already in
        // this copy or is added after the API has it.
        if (device_workapifunc.loadRelaxed() != 0)
            httpApi->finish_PeriodRecord(copy);
    }
    // Outside the record's lock: the link takes roiCacheMutex, which comes
    // first in the lock order. It reads the alarm duration before it is
    // re-armed below.
    if (device_worknetfunc.loadRelaxed() != 0)
        viewWatch->sndDetectOnceInfo(copy.uuid);
    // An NG cycle is followed by its alarm: the peer link measures it and
    // takes it off the next reported cycle time.
    if (allOk)
        alarmDuration.clear();
    else
        alarmDuration.setValue(0);
}

void ZORB_NETMN::clear_PeriodRecord()
{
    clearCacheAndRecord();
}

QJsonArray ZORB_NETMN::Parse_CacheDetectedRoiInfos_2_QJsonArray(QMap<QString, param_roi> cache)
{
    // Group key "<camera>;<detection>" in text order, values in key order.
    QMap<QString, QList<param_roi>> groups;
    // Keys sort as text, so the group "0;10" comes before "0;2".
    for (auto it = cache.constBegin(); it != cache.constEnd(); ++it)
        groups[QStringLiteral("%1;%2").arg(it.value().camera).arg(it.value().detect)].append(it.value());
    QJsonArray out;
    for (auto g = groups.begin(); g != groups.end(); ++g) {
        QList<param_roi>& rois = g.value();
        // The cache's text order would put region 10 before region 2, so the regions are sorted by
        // number here.
        std::stable_sort(rois.begin(), rois.end(),
                         [](const param_roi& a, const param_roi& b) { return a.roi < b.roi; });
        QJsonArray roiArray;
        bool ok = true;
        for (const param_roi& r : qAsConst(rois)) {
            // The placeholder of a camera not examined adds no region, but its isOk of 0 still
            // fails the group below.
            if (!isCameraNotExamined(r))
                roiArray.append(roiObject(r));
            if (r.isOk == 0)
                ok = false;
        }
        const QStringList parts = g.key().split(QLatin1Char(';'));
        QJsonObject group;
        group.insert(QStringLiteral("camera_index"), parts.value(0).toInt());
        group.insert(QStringLiteral("detect_index"), parts.value(1).toInt());
        group.insert(QStringLiteral("rois"), roiArray);
        group.insert(QStringLiteral("detect_result"), ok);
        out.append(group);
    }
    return out;
}

void ZORB_NETMN::dropDetection(QMap<QString, param_roi>& cache, int camera, int detect,
                               const std::function<bool(int roi)>& kept)
{
    // The closing semicolon keeps detection 1 apart from 10: "0;1;" does not match "0;10;3".
    const QString prefix = QStringLiteral("%1;%2;").arg(camera).arg(detect);
    // Keys with one prefix lie side by side in the sorted map, so the loop starts at the first and
    // stops at the first foreign key.
    for (auto it = cache.lowerBound(prefix); it != cache.end() && it.key().startsWith(prefix);) {
        if (kept(it.value().roi))
            ++it;
        else
            it = cache.erase(it);
    }
}

void ZORB_NETMN::storeNotExamined(int camera, int detect)
{
    // One lock spans the removal and the insert, so a finish copying the cache cannot catch the
    // camera without any record.
    QMutexLocker lock(&roiCacheMutex);
    dropDetection(roiCache, camera, detect, [](int) { return false; });
    // The key, "2;0;-1" for camera 2 in detection 0, shares the prefix of region keys, so a later
    // dropDetection finds it too.
    roiCache.insert(QStringLiteral("%1;%2;-1").arg(camera).arg(detect), cameraNotExamined(camera, detect));
}

// Unlike storeNotExamined it leaves no record, so the camera has no group for this detection in
// the detail and no say in the verdict.
void ZORB_NETMN::dropResults(int camera, int detect)
{
    QMutexLocker lock(&roiCacheMutex);
    dropDetection(roiCache, camera, detect, [](int) { return false; });
}

// Reads the file anew on each call, so it can return a value that initStart has not yet applied.
QVariant ZORB_NETMN::getConfigValue(const QString& key)
{
    QFile f(QString::fromLatin1(kConfigPath));
    if (!f.open(QIODevice::ReadOnly))
        return QVariant();
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    if (!o.contains(key))
        return QVariant();
    return o.value(key).toVariant();
}

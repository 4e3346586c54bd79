#pragma once
// The network-services manager: one object for the whole run. It reads the
// services' configuration ("cnt_net/config.json"), (re)starts the HTTP API
// and the peer link, and keeps the record of the current moulding cycle
// with the region results the detection engine writes into roiCache.
//
// Locks: roiCacheMutex (the region cache), the record's own mutex
// (lastDetectInfo) and the API's copy awaiting publication; when more than
// one is held they are taken in this order.

#include <QAtomicInt>
#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QVariant>
#include <functional>

#include "net/httpmanager.h"
#include "net/param_roi.h"
#include "net/taskformdata.h"
#include "net/viewwatch.h"

class HttpApiServer;

class ZORB_NETMN : public HttpManager
{
    Q_OBJECT
public:
    // What the network services report about one machine cycle.
    struct sAPI_LastDetect_Info
    {
        QString uuid;       // "V18#" + devicename + "@" + start time in ms, lower-case hex
        QString starttime;  // "yyyy-MM-dd hh:mm:ss.zzz"
        QJsonObject detail; // empty until the cycle is finished
        // "<camera>;<detection>;<1 OK | 0 NG>" -> saved picture path
        QMap<QString, QString> pictures;
    };

    // The single manager, created on first use; it lives until the process ends.
    static ZORB_NETMN* getInstance();

    // Reads "cnt_net/config.json" and (re)starts the peer link and the HTTP
    // API; does nothing when the file cannot be opened.
    void initStart();
    // Sets the three service flags only; the next initStart reads the file again.
    void setWorkTask(bool worknetfunc, bool workvideo, bool workapifunc);
    // State of the peer link, as ViewWatch2XELTO::isAllowSnd_2_VW gives it.
    int isAllowSnd_2_VW();

    // The cycle record. start/finish/clear run on the GUI thread, the
    // picture report on the image-saving thread.
    void start_PeriodRecord();
    void finish_PeriodRecord();
    void clear_PeriodRecord();
    // camera and detection from 0; isOk true for a picture of an OK result.
    void add_PeriodRecord_Picture(int camera, int detect, bool isOk, QString path);

    // The "detail" array of a cycle from a copy of the region cache. A camera
    // not examined (cameraNotExamined) is a group without regions that failed.
    static QJsonArray Parse_CacheDetectedRoiInfos_2_QJsonArray(QMap<QString, param_roi> cache);

    // The results of one judgement of a camera in a detection replace what
    // the cache held for them: drops the records of camera and detection
    // whose region index `kept` refuses (the caller then inserts its own,
    // holding roiCacheMutex throughout).
    static void dropDetection(QMap<QString, param_roi>& cache, int camera, int detect,
                              const std::function<bool(int roi)>& kept);
    // A camera the cycle judged NG without examining it: its one record
    // (cameraNotExamined) replaces the camera's results in the detection, so
    // every channel lists it as failed.
    void storeNotExamined(int camera, int detect);
    // A camera whose frame became the detection's template: passed on the
    // panel with no region examined, so nothing the cache held for it in
    // the detection (an earlier run's failures) stays.
    void dropResults(int camera, int detect);
    // One key of "cnt_net/config.json"; invalid when the file or key is missing.
    static QVariant getConfigValue(const QString& key);

    HttpApiServer* httpApi = nullptr;
    ViewWatch2XELTO* viewWatch = nullptr;

    QMutex roiCacheMutex;
    CVariant<sAPI_LastDetect_Info> lastDetectInfo;
    // Region results of the current cycle, keyed "<camera>;<step>;<region>";
    // every access holds roiCacheMutex.
    QMap<QString, param_roi> roiCache;
    // Empty, or the milliseconds of the alarm after a cycle: 0 while armed
    // (the cycle was NG), then the measured length.
    CVariant<int> alarmDuration;

    QString devicename;
    // Written on the GUI thread only, read on other threads too.
    QAtomicInt device_worknetfunc{0};
    QAtomicInt device_workvideo{0};
    QAtomicInt device_workapifunc{0};
    QString workspace;

private:
    ZORB_NETMN();
    // Empties the region cache and then the record (lock order).
    void clearCacheAndRecord();
    bool anyServiceOn() const;

    static ZORB_NETMN* __instance;
};

Q_DECLARE_METATYPE(ZORB_NETMN::sAPI_LastDetect_Info)

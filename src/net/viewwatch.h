#pragma once
// The peer link: starts the local relay program, keeps one client
// connection to it on 127.0.0.1:10431 and posts the monitor's state and
// results under "/inline/bymain/" (heartbeats, working time, operation
// records, template changes, alarm timing, pictures, cycle results). The
// relay's heartbeat answer says whether it reaches the peer server and
// whether this device is registered there; only then are reports sent.
// It also owns the video share (net/videoshare.h).
//
// Threads: everything runs on the GUI thread except sndAlarmPicture (the
// image-saving thread) and isAllowSnd_2_VW (also the video copier); both
// take the reactor under reactorMutex_, which startReactor holds while it
// replaces the reactor. alarmUuid is written on the GUI thread under
// alarmUuidMutex_, and sndAlarmPicture reads it under that lock.

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QMutex>
#include <QSharedPointer>
#include <QTimer>

#include <atomic>

#include "net/httpmanager.h"
#include "net/param_roi.h"
#include "net/taskformdata.h"
#include "net/videoshare.h"

class ZORB_NETMN;

class ViewWatch2XELTO : public HttpManager
{
    Q_OBJECT
public:
    static constexpr quint16 kRelayPort = 10431;
    // How long a freshly started relay may take to listen before it is
    // killed and started again.
    static constexpr qint64 kRelayGraceMs = 10000;

    explicit ViewWatch2XELTO(ZORB_NETMN* manager);
    ~ViewWatch2XELTO() override;

    // (Re)starts or stops the link by the manager's flags.
    void init();
    // 1 reports may go; -1 link off or no reactor, -2 relay silent,
    // -3 relay without the peer server, -4 device not registered.
    int isAllowSnd_2_VW();
    bool getSoftCnted();

    bool startReactor(const QHostAddress& address, unsigned short port, int mode) override;

    void sndHeartBeat();
    void sndRecordOperate(QJsonObject obj);
    void syncTempList(QJsonObject obj);
    // True when the start went out.
    bool sndAlarmStartTiming(int detect);
    // An alarm whose start went out before a restart stands again: no
    // second start; its finish goes out under its uuid, its duration
    // counted from `startedMs` (wall clock).
    void resumeAlarm(const QString& uuid, qint64 startedMs);
    void updataAlarmInfo();
    void addClearMethod(int camera, int clearType);
    void sndAlarmFinishTiming();
    // cycleUuid: uuid of the current cycle record.
    void sndAlarmPicture(int camera, int detect, bool ok, QString path, QString cycleUuid);
    void sndDetectOnceInfo(QString cycleUuid);

    // Video share.
    void createVideoShare(int camera, int width, int height);
    void destoryVideoShare();
    void startVideo(bool on);
    void sndVideoMeminfo();
    // The "memoryinfo" array of the share table.
    QJsonArray videoMemoryInfo() const;

    // The body of "detectonceinfo" for a copy of the region cache; a camera
    // not examined (cameraNotExamined) is a group holding that record alone
    // (region -1, values -1, "is_alarm" 0) and makes the result false.
    static QJsonObject detectOnceBody(const QMap<QString, param_roi>& cache, int cycleTime,
                                      const CVariant<int>* duration);
    static QString deviceStateText(int alarmState, int runState);
    static QString clearTypeText(int clearType);

    // Test seam: the relay's port (the program keeps kRelayPort).
    void setRelayPort(quint16 port) { relayPort_ = port; }
    // The manager's alarm duration, once it keeps one (unset: none).
    void setAlarmDuration(CVariant<int>* duration) { alarmDuration_ = duration; }

    QMap<int, VideoShareInfo> videoShares;
    QSharedPointer<VideoThread> videoThread;
    QTimer heartbeatTimer;
    QTimer runningTimer;
    int workingMinutes = 0;
    int stopMinutes = 0;
    // Clock::monotonicMs() of the last cycle start (durations since it
    // must not follow a set system clock).
    qint64 lastCycleStart = 0;
    // Written under alarmUuidMutex_ (read by sndAlarmPicture on the
    // image-saving thread).
    QString alarmUuid;
    qint64 alarmStartTime = 0; // Clock::monotonicMs() of the alarm's announcement
    QString clearMethod;
    // 0 no alarm, 1 announced, 2 cleared by the main window and not yet reported.
    int alarmPhase = 0;
    // Set from the heartbeat answer only; read by the copier and the
    // image-saving thread too.
    std::atomic<bool> cntServer{false};
    std::atomic<bool> registered{false};
    std::atomic<bool> needOkImg{false};
    // An alarm start was sent and its finish is still due.
    bool alarmStartSent = false;

public slots:
    void SlotTimerHB();
    void handle_HeartBeat(CTask_FormData params);
    void update_running_time();

private:
    void post(const QString& path, const QJsonObject& body, const QString& uuid = QString());
    QSharedPointer<ZORBC::TcpReactor> currentReactor();
    void killRelay();

    ZORB_NETMN* manager_;
    QMutex reactorMutex_;
    QMutex alarmUuidMutex_;
    quint16 relayPort_ = kRelayPort;
    qint64 relayStartedMs_ = -1; // Clock::monotonicMs() of the relay's start, -1 before
    CVariant<int>* alarmDuration_ = nullptr;
    quint64 timesHb_ = 0;
    QString cacheDatetime_;
    int times_ = 0;
};

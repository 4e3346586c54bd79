#pragma once
// The production statistics model: the hourly counts of the running
// statistics day, its start, the shift hours, and the counts of the day the
// statistics screen shows.
//
// A statistics day begins at the morning-shift hour (local time) and has
// 24 hour slots counted from its start; it is named by the date of its
// start. The day start is always the latest morning hour not after the
// moment it is made, so a start made before the morning hour belongs to the
// day that began the morning before. The counts are stored by the database
// worker (own thread) after each counted cycle, once a minute while the day check runs,
// at once by flush(), and the day file is closed when the day is over: found by the
// minute check, at start (the day ended while the program was stopped) or
// by a cycle after its end, which then goes into the next day. A day file
// that cannot be closed (a full disk) is kept by the worker and closed at a
// later save, before the next day is stored.
//
// GUI thread only, like every user of it; it reaches the worker only by
// queued signals (and the flush that waits for the store). Every "now" comes from Clock.

#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QtGlobal>
#include <memory>

#include "stats/countrecords.h"
#include "stats/resstatisticsdatabase.h"

class QTimer;

class ResStatisticsParam : public QObject
{
    Q_OBJECT

public:
    explicit ResStatisticsParam(QObject* parent = nullptr);
    ~ResStatisticsParam() override;

    // The process's model, created on first use; never destroyed.
    static ResStatisticsParam* getInstance();
    static ResStatisticsParam* instance;

    // One-time start: loads "resstatistics.json" and the running day from
    // "ResStatistics.db", starts the database worker on its own thread.
    // The day the file holds is closed under its own date when it is not the
    // running day, which starts from the clock: the next day began while the
    // program was stopped, or the clock was set back behind the day's start
    // (by hours across the morning hour, or by days). No count moves to
    // another day.
    void init(QString groupName, int detectCount);
    // Starts (restarting the interval) or stops the 60 s day check.
    void setTimer(bool on);
    bool timerActive() const;
    // Grows the detection records of every group named curGroupName to detectCount.
    void checkCameraDetectCount(int detectCount);
    // Stores the running day now and returns when it is written (or the
    // write failed): for every planned stop of the program, so no counts of
    // the last minute are lost. The result is false when the store failed
    // (a full disk); with atEnd (the program ends next) that is logged as
    // the counts since the last store lost. Nothing happens before init.
    // With maxWaitMs
    // of 0 or more it waits that long at most (real time: a file another
    // program holds is waited for by the database driver itself) and then
    // returns false, logged, leaving the store to the worker; the program
    // can end at once, the file as it is.
    bool flush(int maxWaitMs = -1, bool atEnd = false);
    // flush() of the process's model, when there is one.
    static bool flushInstance(int maxWaitMs = -1, bool atEnd = false);
    // How long an end waits for the store (on a signal, the exit, a restart
    // or power-off from the panel), so that a file another program holds
    // never holds the end up: the program is gone well within 5 s of the
    // request.
    static constexpr int kEndWaitMs = 2000;
    // flushInstance() before the program ends: waits kEndWaitMs at most.
    static bool flushAtEnd();

    QString getCurDBDate() const;
    QString getCurGroupName() const;
    QStringList getGroups() const;
    CountGroup getGoupFromName(QString name) const;
    // The shift's clock hours and hourly series of the shown day: while it
    // is the running day, by the set shift hours, its morning shift starting
    // at the hour the day began at (setCurGroup); a stored day by the hours the
    // shown group was stored with (a group stored without the ends of its
    // shifts has each run to the start of the other), as its shift totals
    // are; else by the set ones. Each slot is labelled with the
    // clock hour it begins at, and a night shift that runs to the end of the
    // day has every slot left of the day (13 on the day summer time ends,
    // 11 on the day it begins).
    QList<int> getShiftTimeList(ShiftType shift) const;
    int getCount(ShiftType shift, bool isOK, int camera, int detect) const;
    QList<int> getRes(ShiftType shift, bool isOK, int camera, int detect) const;
    // The running day and every group of it take the set shift hours (its
    // start stays): shift totals, hour axes and the stored day follow them.
    void setCurGroup();
    // Confirmed shift hours (the keys of "resstatistics.json"; a "time" in
    // `json` is ignored): a day already over is closed first under its
    // hours, then the hours are written to "resstatistics.json", taken
    // (setCurGroup) and the running day is stored at once. When the file
    // cannot be written the hours stay as they were, false is returned and
    // `why` names the file and the reason.
    bool applyShiftHours(QJsonObject json, QString* why = nullptr);
    // The shown counts become a copy of the live ones (with their shift
    // totals), without telling anyone. When the running day's date is also
    // a stored day (the clock was set back over a morning hour and the day
    // closed then has begun again), the stored part is added, as the count
    // query adds it: the date is one day with one set of figures.
    void showLiveDay();

    void laodConfig();
    void laodConfigFromJson(QJsonObject json);
    // False when the file could not be written (logged; `why` names the
    // file and the reason); the file before stays whole.
    bool saveConfig(QString* why = nullptr);
    bool checkParam(QJsonObject& json) const;
    void createNewTime();

    // The morning hour at or before `secs` (seconds since 1970, local time).
    qint64 dayStartFor(qint64 secs) const;
    // Whether the running day is over at `secs`: the morning hour at or
    // before it lies on a later date than the running day's start, or the
    // running day starts after it (the clock was set back).
    bool dayBegins(qint64 secs) const;
    // The clock hour the running day began at; it stays when the morning
    // hour is changed, until the next day begins.
    int dayStartHour() const;
    // The hour slots of the running day: one per hour until the next day
    // begins (24; 23 or 25 on a change of summer time; more when the
    // morning hour was moved later during the day). A cycle goes into the
    // slot of the hour it happened in.
    int daySlots() const;

    void initStuCount(CountGroupList& list) const;
    // Shift totals by the running day's shift hours.
    void calcCount(CountDetect& detect) const;
    void calcCount(CountCamera& camera) const;
    void calcCount(CountGroup& group) const;
    void calcCount(CountGroupList& list) const;
    // The running day as a conversion of its file fills it in (its date,
    // the current group, its shift hours).
    ResStatisticsDatabase::LiveDay liveDay() const;

    ResStatisticsDatabase* database() const { return mDatabase.get(); }
    qint64 dayStart() const { return mDayStart; }
    const CountGroupList& counts() const { return mCounts; }
    const CountGroupList& shownCounts() const { return mShownCounts; }

    QString curGroupName = QStringLiteral("default");
    QString shownGroupName;
    int morningsStart = 8;
    int morningsEnd = 20;
    int nightStart = 20;
    int nightEnd = 8;

public slots:
    void addRecord(int detect, int hour, QList<bool> cameraOK, bool isLast);
    void checkDate();
    void slotUpdateRecord(int row, QString path);
    void slotRecvRecord(QJsonObject json, bool ok);
    // The database worker stored (or read) the day file of `date`.
    void slotDayStored(QString date, QJsonObject day);

signals:
    void sigUpdateRecord(QString path);
    void sigSaveRecord(QString date, QJsonObject json, bool isMove);
    void sigLoadFinish(bool ok);
    // The live counts changed (after every record): the statistics screen
    // follows them when it shows the running day.
    void sigRecordAdded();
    // The next day has begun (the ended one is on its way to its day file):
    // the statistics screen rebuilds its day list with the new running day
    // on top. Emitted after the switch, so that the list and the counts
    // shown under its first row belong to the same day.
    void sigDayClosed();
    // The day file of `date` was stored, or the part of the running day
    // stored already was read: the screen lists the stored days again and
    // shows the day of `date` anew when it is the one shown.
    void sigDayStored(QString date);

private:
    struct ShiftHours
    {
        int morningsStart;
        int morningsEnd;
        int nightStart;
        int nightEnd;
    };

    static ShiftHours storedHours(const CountGroup& group);
    // mDayHours = the set hours, the morning start the hour the day began at.
    void takeDayHours();
    // The running day's hours into a group of it, so that it is split the
    // same once stored.
    void giveDayHours(CountGroup& group) const;
    CountGroup freshGroup(const QString& name) const;
    int slotAt(qint64 secs) const;
    ShiftHours configuredHours() const;
    ShiftHours shownHours() const;
    // The start of the shown day (seconds since 1970; 0 when its date is none).
    qint64 shownDayStart() const;
    // The slots the shown day has beyond 24 (negative when fewer: 1 on the
    // day summer time ends, -1 on the day it begins; more when the morning
    // hour was moved later during it), which a night shift running to the
    // end of the day takes; 0 for any other night shift.
    int extraSlots(const ShiftHours& shown) const;
    void tellWorkerLiveDay();
    // Asks the worker for what is stored under the running day's date
    // already (queued behind the saves asked for before).
    void readStoredPart();
    void takeHeldDay(qint64 now);
    void checkDateAt(qint64 now);

    std::unique_ptr<QThread> mThread;
    std::unique_ptr<ResStatisticsDatabase> mDatabase;
    QTimer* mCheckTimer = nullptr; // child
    qint64 mDayStart = 0;
    // The running day's: set when it begins and when hours are confirmed,
    // the morning start always the hour the day began at (takeDayHours).
    ShiftHours mDayHours{8, 20, 20, 8};
    CountGroupList mCounts;
    CountGroupList mShownCounts;
    bool mShownLive = false; // mShownCounts is a copy of mCounts
    // What the day file of the running day's date holds (its date tells
    // whether it is that of the running day); shown with the running day.
    CountGroupList mStoredPart;
    QList<bool> mCameraCycleOK;
    bool mCycleOK = true;
};

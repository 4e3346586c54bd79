#pragma once
// The statistics database worker: owns "ResStatistics.db" (the running
// day), the closed days "./ResStatistics/<yyyy-MM-dd>.db" and the template
// "ResStatisticsNULL.db". Table `resstatistics` (name unique, value1,
// value2); the day lives in the row "statisticsjson" as the JSON of
// countjson.h. Files of an older layout hold rows "C<c>_D<d>" (24 OK
// counts in value1, 24 NG counts in value2, white-space separated; c 8 =
// group totals, d 8 = camera totals) and are converted when first loaded.
//
// Created on the GUI thread, then moved to a thread of its own, where its
// slots run in arrival order. Each thread has connection names of its own:
// "dbResStatistics" (saves) and "dbFindResStatistics" (loads) on the
// worker's thread, "dbCountResStatistics" for the count query and the first
// load on the GUI thread.

#include <QJsonObject>
#include <QMutex>
#include <QObject>
#include <QString>
#include <functional>

#include "stats/countrecords.h"

class QSqlQuery;

// The text before the last "." of the path, after its last "/"; a path
// without "." whole.
QString removeSuffix(const QString& path);

class ResStatisticsDatabase : public QObject
{
    Q_OBJECT

public:
    static const QString kLiveFile;     // "ResStatistics.db"
    static const QString kTemplateFile; // "ResStatisticsNULL.db"
    static const QString kDayFolder;    // "ResStatistics"
    static const QString kSaveConnection;
    static const QString kLoadConnection;
    static const QString kGuiConnection;

    // What a converted running-day file is filled with (older files carry
    // no date, group or hours).
    struct LiveDay
    {
        QString date;
        QString groupName = QStringLiteral("default");
        int morningStart = 8;
        int nightStart = 20;
        int morningEnd = kNoHour;
        int nightEnd = kNoHour;
    };

    // What a statistics file holds: Unreadable when its table cannot be
    // read (no database, no table `resstatistics` with name, value1 and
    // value2), NoDay when it holds neither a "statisticsjson" row with a
    // text nor an older row "C<c>_D<d>", else Day.
    enum class Content
    {
        Unreadable,
        NoDay,
        Day
    };
    // `why` receives the reason of Unreadable.
    static Content content(QSqlQuery& query, QString* why = nullptr);
    // Whether the save of the day row `row` succeeds on the open file: it
    // is tried (and rolled back), as a first save (a new row) and as a
    // later one (that row replaced), so the table `resstatistics` must have
    // name, value1 and value2, name must be unique (the upsert relies on
    // it) and no constraint or trigger of the file may refuse it. NoRoom:
    // the file could not be written (a full disk, an I/O error, a read-only
    // disk); Busy: another connection held it; neither says anything about
    // the file itself. `why` receives the reason when it does not save.
    enum class SaveCheck
    {
        Saves,
        Refused,
        NoRoom,
        Busy
    };
    static SaveCheck canSave(QSqlQuery& query, const QString& row, QString* why = nullptr);

    // Checks the template before it is used: one that does not open, on
    // which a save could not succeed or that holds rows is made again from
    // the installation's layout. False when it cannot be made or, on a full
    // disk, not be checked: logged, or with `why` given, the reason there.
    static bool checkTemplate(QString* why = nullptr);
    // An empty statistics file at `target`, copied from the checked
    // template; false when there is none (logged, or the reason in `why`).
    static bool freshFile(const QString& target, QString* why = nullptr);

    // Makes sure the running-day file exists (made from the template when
    // missing) and can be used, with `live` as the running day. When it
    // cannot be opened, read or saved to (its own day row is tried, or the
    // day as it will be written), the user is warned, a fresh file takes
    // its place (with the day it held, when that could be read) and the
    // machine restarts; when even the fresh file cannot be used it does not
    // restart (a restart would find the same) and the counts stay in
    // memory. A file that cannot be written for want of room, or that
    // another program holds, is kept as it is: the saves go on trying.
    explicit ResStatisticsDatabase(const LiveDay& live, QObject* parent = nullptr);

    // Thread-safe: what a conversion of the running-day file uses.
    void setLiveDay(const LiveDay& live);
    LiveDay liveDay() const;

    // Loads the day file at path into out through `connection`; out stays as
    // it was and the result is false when the file cannot be opened. What
    // cannot be read as it stands (a stored text that is no day, values out
    // of their range) is logged with the file. `leftAsItIs` (when given)
    // tells whether it could not be opened only because another connection
    // held it or a write cut short waits on a read-only disk to be rolled back.
    bool loadCountFromJson(const QString& path, QJsonObject& out, const QString& connection = kLoadConnection,
                           bool* leftAsItIs = nullptr);
    // The model's first load of the running-day file (on the GUI thread,
    // before the worker moves to its thread). A file that another program
    // holds even after the wait, or whose cut write a read-only disk keeps
    // from being rolled back, is left as it is: the day it holds is read at
    // a later save, once it can be, and added to the counts stored.
    bool loadLiveDay(QJsonObject& out);
    // The day object of an open file. An older file is converted first and,
    // with store, the result is written into it (when that fails, the
    // converted day is returned all the same). A stored text that is no
    // JSON object gives an empty object and the reason in `why`.
    static QJsonObject loadCountFromJson(QSqlQuery& query, const QString& path, const LiveDay& live, bool store = true,
                                         QString* why = nullptr);
    // Upserts the "statisticsjson" row. A failure is logged, or with `why`
    // given, its reason goes there.
    static bool saveCountFromJson(const QJsonObject& json, QSqlQuery& query, QString* why = nullptr);
    // Fills a fresh group (its camera and detection records made) from the older rows.
    static bool loadCountFromJson(CountGroup& group, QSqlQuery& query);
    static bool loadCountCamera(CountCamera& camera, int cameraNo, QSqlQuery& query);
    static bool loadCountDetect(CountDetect& detect, const QString& select, QSqlQuery& query);

    // Hourly series of cycles and NG between start and finish (local time
    // "yyyy-MM-dd hh:mm:ss") for one group (empty: the current group) into
    // answer under "detect_all", "detect_ng", "detect_all_detail",
    // "detect_ng_detail" and "every_detect"; other keys stay. An unparsable
    // or reversed range, or one over 366 days, gives five empty arrays.
    // Runs on the caller's thread (the GUI thread) on its own connection.
    static void loadCount(QString start, QString finish, QJsonObject& answer, QString group);

    // How many cameras the count query fills for a day without data; unset,
    // the program-wide camera count. The main window sets the camera
    // manager's list size.
    using CameraCountSource = std::function<int()>;
    static void setCameraCountSource(CameraCountSource source);

    // Test seam: runs when a closed day is in its day file, before the
    // running-day file is made afresh (unset: nothing).
    static void setDayClosedSeam(std::function<void()> seam);

public slots:
    void slotUpdateRecord(QString path);
    // Reads the day stored under `date` ("./ResStatistics/<date>.db") and
    // tells it by sigDayStored; nothing when there is none or it cannot be
    // opened.
    void slotReadStoredDay(QString date);
    // Stores the running day `json` in the running-day file and, with
    // isMove (the day is over), stores it under its date `curDate`. A day
    // over that could not be stored under its date is kept (in memory and,
    // the oldest, in the running-day file) and stored first at every later
    // save until that goes through; until then nothing is written over it
    // and the running day waits in memory. Logged once when it fails and
    // once when it is stored. While the running-day file holds a day the
    // model could not read (another program held it at the start), nothing
    // is written over it: once it can be read, its day is added to every
    // save of that date (or, of an earlier date, stored under it first).
    // True when the running day (and, with isMove, its day file) is on the
    // disk; false when it waits in memory.
    bool slotSaveRecord(QString curDate, QJsonObject json, bool isMove);

signals:
    void sigLoadFinish(QJsonObject json, bool ok);
    // The day file of `date` holds `day` now: after a day is stored under
    // its date (moved there, or added into the file the date had), and in
    // answer to slotReadStoredDay.
    void sigDayStored(QString date, QJsonObject day);

private:
    struct EndedDay
    {
        QString date;
        QJsonObject json;
    };

    bool saveLive(const QJsonObject& json, QString* why);
    bool closeDay(const QString& curDate, const QJsonObject& json, bool liveHoldsDay, QString& why);
    void keepEnded(const QString& curDate, const QJsonObject& json, const QString& why);
    bool storeEndedDays();
    static bool resetLiveFile(QString* why = nullptr);
    // The merged day into its open day file and the running-day file
    // emptied, in one transaction over both.
    static bool storeClosedDay(QSqlQuery& query, const QJsonObject& day, QString& why);
    // Reads the day of a running-day file that was held at the start; false
    // while it is still held.
    bool readUnreadLive(const QString& curDate);
    QJsonObject withHeldDay(const QString& date, const QJsonObject& json) const;
    // Whether the running-day file can be read and saved to; when it can be
    // read but not saved to, `day` receives the day it holds.
    static SaveCheck checkLiveFile(const LiveDay& live, QString& why, QJsonObject* day = nullptr);

    mutable QMutex mLiveMutex;
    LiveDay mLive; // guarded by mLiveMutex
    // Days over whose storing under their date failed, oldest first; the
    // first of them is the one the running-day file holds. Worker thread only.
    QList<EndedDay> mEnded;
    // The running-day file was held (or its cut write not rolled back) at
    // the model's first load and is not read yet; then the day it held, added to the saves of its date.
    // Worker thread only (set before it moves there).
    bool mLiveUnread = false;
    bool mToldUnread = false;
    CountGroupList mHeldDay;
};

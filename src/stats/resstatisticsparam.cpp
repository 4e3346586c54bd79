#include "stats/resstatisticsparam.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSemaphore>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <memory>

#include "core/main.h"
#include "core/savefile.h"
#include "platform/clock.h"
#include "stats/countjson.h"
#include "stats/resstatisticsdatabase.h"

ResStatisticsParam* ResStatisticsParam::instance = nullptr;

namespace {

const QString kConfigFile = QStringLiteral("resstatistics.json");
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");

qint64 nowSecs()
{
    return Clock::nowMs() / 1000;
}

} // namespace

ResStatisticsParam::ResStatisticsParam(QObject* parent) : QObject(parent)
{
}

ResStatisticsParam::~ResStatisticsParam()
{
    if (mThread) {
        // The worker stores what it was handed before it stops: the quit
        // goes behind the saves queued for it.
        QThread* thread = mThread.get();
        QMetaObject::invokeMethod(
            mDatabase.get(), [thread] { thread->quit(); }, Qt::QueuedConnection);
        mThread->wait();
    }
    if (instance == this)
        instance = nullptr;
}

ResStatisticsParam* ResStatisticsParam::getInstance()
{
    if (!instance)
        instance = new ResStatisticsParam();
    return instance;
}

void ResStatisticsParam::init(QString groupName, int detectCount)
{
    Q_ASSERT(!mDatabase);
    curGroupName = groupName;
    laodConfig();
    takeDayHours();
    mDatabase = std::make_unique<ResStatisticsDatabase>(liveDay());
    QJsonObject json;
    mDatabase->loadLiveDay(json);
    mThread = std::make_unique<QThread>();
    mThread->setObjectName(QStringLiteral("statistics database"));
    mDatabase->moveToThread(mThread.get());
    mThread->start();
    StuCountFromJson(mCounts, json);
    checkCameraDetectCount(detectCount);
    calcCount(mCounts);
    shownGroupName = mCounts.groups.isEmpty() ? curGroupName : mCounts.groups.first().groupName;

    connect(this, &ResStatisticsParam::sigUpdateRecord, mDatabase.get(), &ResStatisticsDatabase::slotUpdateRecord);
    connect(this, &ResStatisticsParam::sigSaveRecord, mDatabase.get(), &ResStatisticsDatabase::slotSaveRecord);
    connect(mDatabase.get(), &ResStatisticsDatabase::sigLoadFinish, this, &ResStatisticsParam::slotRecvRecord);
    connect(mDatabase.get(), &ResStatisticsDatabase::sigDayStored, this, &ResStatisticsParam::slotDayStored);

    mCameraCycleOK.clear();
    for (int i = 0; i < 8; ++i)
        mCameraCycleOK.append(true);
    mCheckTimer = new QTimer(this);
    mCheckTimer->setInterval(Clock::interval(60000));
    connect(mCheckTimer, &QTimer::timeout, this, &ResStatisticsParam::checkDate);

    takeHeldDay(nowSecs());
    // The running day is shown by the running day's hours: its groups
    // carry them into the stored day (a file stored without the shift ends
    // would be split otherwise once the day is closed).
    for (CountGroup& g : mCounts.groups)
        giveDayHours(g);
    readStoredPart();
}

void ResStatisticsParam::takeHeldDay(qint64 now)
{
    // A file without a date holds the running day.
    if (!QDate::fromString(mCounts.date, kDateFormat).isValid())
        mCounts.date = getCurDBDate();
    const QString started = getCurDBDate();
    // As the minute check would, before the first cycle is counted: the
    // next day began while the program was stopped.
    if (dayBegins(now)) {
        qInfo("statistics: the day %s ended while the program was stopped", qPrintable(started));
        mDayStart = dayStartFor(now);
        takeDayHours();
        saveConfig();
        tellWorkerLiveDay();
    }
    const QDate held = QDate::fromString(mCounts.date, kDateFormat);
    const QDate running = QDateTime::fromSecsSinceEpoch(mDayStart).date();
    if (held != running) {
        // The day that ended, one after the running day (the clock was set
        // back while the program was stopped, as the panel's clock setting
        // does before its restart), or one of another date than the day
        // start said (the start was lost and made again): the day is closed
        // under its own date, as the minute check closes it when the clock
        // moves back while the program runs, so its counts are not filed
        // under another.
        if (held > running)
            qWarning("statistics: %s holds the day %s, after the running day %s (the clock was set back); %s is "
                     "closed under its own date",
                     qPrintable(ResStatisticsDatabase::kLiveFile), qPrintable(mCounts.date), qPrintable(getCurDBDate()),
                     qPrintable(mCounts.date));
        else if (mCounts.date != started)
            qWarning("statistics: the running-day file holds %s, the day start %s; %s is closed",
                     qPrintable(mCounts.date), qPrintable(started), qPrintable(mCounts.date));
        emit sigSaveRecord(mCounts.date, StuCountToJson(mCounts), true);
        mCounts.groups.clear();
        mCounts.groups.append(freshGroup(curGroupName));
        mCounts.date = getCurDBDate();
        calcCount(mCounts);
        emit sigDayClosed();
    }
}

void ResStatisticsParam::setTimer(bool on)
{
    if (!mCheckTimer)
        return;
    if (on)
        mCheckTimer->start();
    else
        mCheckTimer->stop();
}

bool ResStatisticsParam::timerActive() const
{
    return mCheckTimer && mCheckTimer->isActive();
}

void ResStatisticsParam::checkCameraDetectCount(int detectCount)
{
    for (CountGroup& g : mCounts.groups) {
        if (g.groupName != curGroupName)
            continue;
        while (g.total.data.size() < detectCount) {
            CountDetect d;
            initStuCountDetect(d);
            g.total.data.append(d);
        }
        for (CountCamera& c : g.datas) {
            while (c.data.size() < detectCount) {
                CountDetect d;
                initStuCountDetect(d);
                c.data.append(d);
            }
        }
    }
}

bool ResStatisticsParam::flush(int maxWaitMs, bool atEnd)
{
    if (!mDatabase || !mThread || !mThread->isRunning())
        return true;
    Q_ASSERT(QThread::currentThread() != mThread.get());
    calcCount(mCounts);
    tellWorkerLiveDay();
    // Shared with the worker, which may finish after this call gave up.
    const auto stored = std::make_shared<QSemaphore>();
    const auto saved = std::make_shared<std::atomic<bool>>(false);
    ResStatisticsDatabase* db = mDatabase.get();
    QMetaObject::invokeMethod(
        db,
        [db, stored, saved, date = getCurDBDate(), json = StuCountToJson(mCounts)]() {
            *saved = db->slotSaveRecord(date, json, false);
            stored->release();
        },
        Qt::QueuedConnection);
    // A store that failed (a full disk) leaves the counts in memory only:
    // the end loses them, and the log says so.
    const auto told = [saved, atEnd] {
        if (!*saved && atEnd)
            qWarning("statistics: %s not stored at the end; the counts since its last store are lost",
                     qPrintable(ResStatisticsDatabase::kLiveFile));
        return bool(*saved);
    };
    if (maxWaitMs < 0) {
        stored->acquire();
        return told();
    }
    if (stored->tryAcquire(1, maxWaitMs))
        return told();
    qWarning("statistics: %s not stored within %d ms at the end (held by another program?); the counts since its "
             "last store are lost, the file is left as it is",
             qPrintable(ResStatisticsDatabase::kLiveFile), maxWaitMs);
    return false;
}

bool ResStatisticsParam::flushInstance(int maxWaitMs, bool atEnd)
{
    return instance ? instance->flush(maxWaitMs, atEnd) : true;
}

bool ResStatisticsParam::flushAtEnd()
{
    return flushInstance(kEndWaitMs, true);
}

QString ResStatisticsParam::getCurDBDate() const
{
    return QDateTime::fromSecsSinceEpoch(mDayStart).toString(QStringLiteral("yyyy-MM-dd"));
}

QString ResStatisticsParam::getCurGroupName() const
{
    return curGroupName;
}

QStringList ResStatisticsParam::getGroups() const
{
    QStringList names;
    for (const CountGroup& g : mShownCounts.groups)
        names.append(g.groupName);
    return names;
}

CountGroup ResStatisticsParam::getGoupFromName(QString name) const
{
    for (const CountGroup& g : mShownCounts.groups) {
        if (g.groupName == name)
            return g;
    }
    CountGroup none;
    none.total.total.OK.clear();
    none.total.total.NG.clear();
    return none;
}

QList<int> ResStatisticsParam::getShiftTimeList(ShiftType shift) const
{
    QList<int> hours;
    if (shift == AllDay) {
        for (int h = 0; h < 24; ++h)
            hours.append(h);
        return hours;
    }
    if (shift != MorningShift && shift != NightShift)
        return {};
    const ShiftHours shown = shownHours();
    const int from = shift == MorningShift ? shown.morningsStart : shown.nightStart;
    int to = shift == MorningShift ? shown.morningsEnd : shown.nightEnd;
    if (from >= to)
        to += 24;
    // Each slot is labelled with the clock hour it begins at: on the days
    // of a change of summer time an hour shows twice or not at all.
    const int first = shift == MorningShift ? 0 : morningSlots(shown.morningsStart, shown.nightStart);
    const int count = to - from + (shift == NightShift ? extraSlots(shown) : 0);
    const qint64 start = shownDayStart();
    for (int i = first; i < first + count; ++i) {
        if (start > 0)
            hours.append(QDateTime::fromSecsSinceEpoch(start + qint64(i) * 3600).time().hour());
        else
            hours.append(((from + i - first) % 24 + 24) % 24);
    }
    return hours;
}

qint64 ResStatisticsParam::shownDayStart() const
{
    if (mShownLive)
        return mDayStart;
    const QDate date = QDate::fromString(mShownCounts.date, kDateFormat);
    const QDateTime start(date, QTime(qBound(0, shownHours().morningsStart, 23), 0), Qt::LocalTime);
    return start.isValid() ? start.toSecsSinceEpoch() : 0;
}

int ResStatisticsParam::extraSlots(const ShiftHours& shown) const
{
    // Only a night shift that runs to the end of the day takes the count
    // the day has beyond 24, or gives up those it lacks.
    if (morningSlots(shown.nightEnd, shown.morningsStart) != 0)
        return 0;
    int count = kDaySlots;
    if (mShownLive) {
        count = daySlots();
    } else {
        count = daySlotCount(QDate::fromString(mShownCounts.date, kDateFormat), shown.morningsStart);
        // A stored day that ran longer (its morning hour moved later) holds
        // more count than its date tells.
        const auto longer = [&count](const CountDetect& record) {
            for (const QList<int>* hourly : {&record.OK, &record.NG})
                if (hourly->size() > kDaySlots)
                    count = std::max(count, int(hourly->size()));
        };
        const auto longerCamera = [&longer](const CountCamera& camera) {
            longer(camera.total);
            for (const CountDetect& record : camera.data)
                longer(record);
        };
        for (const CountGroup& g : mShownCounts.groups) {
            if (g.groupName != shownGroupName)
                continue;
            longerCamera(g.total);
            for (const CountCamera& camera : g.datas)
                longerCamera(camera);
        }
    }
    return count - kDaySlots;
}

namespace {

// The record that getCount and getRes address, or null.
const CountDetect* pickRecord(const CountGroup& g, int camera, int detect)
{
    if (g.groupName == QLatin1String("null"))
        return nullptr;
    const CountCamera* cam = nullptr;
    if (camera == 8)
        cam = &g.total;
    else if (camera >= 0 && camera < g.datas.size())
        cam = &g.datas[camera];
    if (!cam)
        return nullptr;
    if (detect == 8)
        return &cam->total;
    if (detect >= 0 && detect < cam->data.size())
        return &cam->data[detect];
    return nullptr;
}

} // namespace

int ResStatisticsParam::getCount(ShiftType shift, bool isOK, int camera, int detect) const
{
    const CountGroup g = getGoupFromName(shownGroupName);
    const CountDetect* record = pickRecord(g, camera, detect);
    if (!record || shift < MorningShift || shift > AllDay)
        return 0;
    return isOK ? record->shiftCounts[shift].okNum : record->shiftCounts[shift].ngNum;
}

QList<int> ResStatisticsParam::getRes(ShiftType shift, bool isOK, int camera, int detect) const
{
    const CountGroup g = getGoupFromName(shownGroupName);
    const CountDetect* record = pickRecord(g, camera, detect);
    if (!record)
        return {};
    const QList<int>& hourly = isOK ? record->OK : record->NG;
    const ShiftHours shown = shownHours();
    switch (shift) {
    case MorningShift:
        return hourly.mid(0, morningSlots(shown.morningsStart, shown.morningsEnd));
    case NightShift:
        return hourly.mid(morningSlots(shown.morningsStart, shown.nightStart),
                          std::max(0, morningSlots(shown.nightStart, shown.nightEnd) + extraSlots(shown)));
    case AllDay:
        return hourly;
    }
    return {};
}

void ResStatisticsParam::setCurGroup()
{
    // The running day takes the set hours at once, keeping the hour it
    // actually began at; so do its groups, which carry them into the stored
    // day, so that neither a restart nor the day's close changes a figure.
    takeDayHours();
    for (CountGroup& g : mCounts.groups)
        giveDayHours(g);
    calcCount(mCounts);
    if (mShownLive)
        showLiveDay();
    tellWorkerLiveDay();
}

bool ResStatisticsParam::applyShiftHours(QJsonObject json, QString* why)
{
    // A day already over (the day check paused) is closed first, under the
    // hours it ran by.
    const qint64 now = nowSecs();
    if (dayBegins(now))
        checkDateAt(now);
    // The day start stays where it is.
    json.remove(QStringLiteral("time"));
    const ShiftHours before = configuredHours();
    laodConfigFromJson(json);
    // Kept first, so a restart brings the same hours back; hours that
    // could not be kept are not taken, or a restart would change them.
    if (!saveConfig(why)) {
        morningsStart = before.morningsStart;
        morningsEnd = before.morningsEnd;
        nightStart = before.nightStart;
        nightEnd = before.nightEnd;
        return false;
    }
    setCurGroup();
    checkDateAt(now);
    return true;
}

void ResStatisticsParam::laodConfig()
{
    QFile file(kConfigFile);
    if (!file.open(QIODevice::ReadOnly)) {
        createNewTime();
        saveConfig();
        return;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError) {
        qWarning("laodConfig fail, Error parsing JSON: %s", qPrintable(error.errorString()));
        createNewTime();
        saveConfig();
        return;
    }
    laodConfigFromJson(doc.object());
    // A day start after now (the clock was set back while the program was
    // stopped, or a damaged file) would file the next cycles under that
    // future date. The day the running-day file holds keeps its own date
    // (takeHeldDay).
    const qint64 now = nowSecs();
    if (mDayStart > now) {
        qWarning("%s: the day start %s lies after now; the day starts at %s", qPrintable(kConfigFile),
                 qPrintable(QDateTime::fromSecsSinceEpoch(mDayStart).toString(Qt::ISODate)),
                 qPrintable(QDateTime::fromSecsSinceEpoch(dayStartFor(now)).toString(Qt::ISODate)));
        createNewTime();
        saveConfig();
    }
}

void ResStatisticsParam::laodConfigFromJson(QJsonObject json)
{
    if (json.contains(QStringLiteral("time"))) {
        bool ok = false;
        const qint64 secs = json.value(QStringLiteral("time")).toString().toLongLong(&ok);
        mDayStart = ok ? secs : 0;
    }
    morningsStart = json.value(QStringLiteral("morningsStart")).toInt(0);
    morningsEnd = json.value(QStringLiteral("morningsEnd")).toInt(0);
    nightStart = json.value(QStringLiteral("nightStart")).toInt(0);
    nightEnd = json.value(QStringLiteral("nightEnd")).toInt(0);
}

bool ResStatisticsParam::saveConfig(QString* why)
{
    QJsonObject json;
    json.insert(QStringLiteral("time"), QString::number(mDayStart));
    json.insert(QStringLiteral("morningsStart"), morningsStart);
    json.insert(QStringLiteral("morningsEnd"), morningsEnd);
    json.insert(QStringLiteral("nightStart"), nightStart);
    json.insert(QStringLiteral("nightEnd"), nightEnd);
    QString error;
    if (writeWhole(kConfigFile, QJsonDocument(json).toJson(QJsonDocument::Indented), &error))
        return true;
    qWarning("%s could not be written: %s", qPrintable(kConfigFile), qPrintable(error));
    if (why)
        *why = QStringLiteral("%1: %2").arg(kConfigFile, error);
    return false;
}

bool ResStatisticsParam::checkParam(QJsonObject& json) const
{
    json.insert(QStringLiteral("time"), QString::number(mDayStart));
    return json.value(QStringLiteral("morningsStart")).toInt(0) != morningsStart ||
           json.value(QStringLiteral("morningsEnd")).toInt(0) != morningsEnd ||
           json.value(QStringLiteral("nightStart")).toInt(0) != nightStart ||
           json.value(QStringLiteral("nightEnd")).toInt(0) != nightEnd;
}

void ResStatisticsParam::createNewTime()
{
    mDayStart = dayStartFor(nowSecs());
}

int ResStatisticsParam::dayStartHour() const
{
    if (mDayStart <= 0)
        return morningsStart;
    return QDateTime::fromSecsSinceEpoch(mDayStart).time().hour();
}

bool ResStatisticsParam::dayBegins(qint64 secs) const
{
    if (secs < mDayStart)
        return true;
    const QDate running = QDateTime::fromSecsSinceEpoch(mDayStart).date();
    return QDateTime::fromSecsSinceEpoch(dayStartFor(secs)).date() > running;
}

qint64 ResStatisticsParam::dayStartFor(qint64 secs) const
{
    const QDateTime now = QDateTime::fromSecsSinceEpoch(secs);
    const int hour = qBound(0, morningsStart, 23);
    QDateTime start(now.date(), QTime(hour, 0), Qt::LocalTime);
    if (start > now)
        start = QDateTime(now.date().addDays(-1), QTime(hour, 0), Qt::LocalTime);
    return start.toSecsSinceEpoch();
}

void ResStatisticsParam::initStuCount(CountGroupList& list) const
{
    list.groups.clear();
    list.groups.append(freshGroup(QStringLiteral("default")));
    list.date = getCurDBDate();
}

void ResStatisticsParam::calcCount(CountDetect& detect) const
{
    ::calcCount(detect, mDayHours.morningsStart, mDayHours.morningsEnd);
}

void ResStatisticsParam::calcCount(CountCamera& camera) const
{
    ::calcCount(camera, mDayHours.morningsStart, mDayHours.morningsEnd);
}

void ResStatisticsParam::calcCount(CountGroup& group) const
{
    ::calcCount(group, mDayHours.morningsStart, mDayHours.morningsEnd);
}

void ResStatisticsParam::calcCount(CountGroupList& list) const
{
    ::calcCount(list, mDayHours.morningsStart, mDayHours.morningsEnd);
}

CountGroup ResStatisticsParam::freshGroup(const QString& name) const
{
    CountGroup g;
    giveDayHours(g);
    initStuCountGroup(g, name, numCamera, gDNum);
    return g;
}

int ResStatisticsParam::daySlots() const
{
    const QDateTime start = QDateTime::fromSecsSinceEpoch(mDayStart);
    const QDateTime next(start.date().addDays(1), QTime(qBound(0, morningsStart, 23), 0), Qt::LocalTime);
    if (!next.isValid())
        return kDaySlots;
    return int(qBound<qint64>(1, (start.secsTo(next) + 3599) / 3600, kMaxDaySlots));
}

int ResStatisticsParam::slotAt(qint64 secs) const
{
    const qint64 elapsed = secs - mDayStart;
    return int(qBound<qint64>(0, elapsed / 3600, daySlots() - 1));
}

ResStatisticsParam::ShiftHours ResStatisticsParam::configuredHours() const
{
    return {morningsStart, morningsEnd, nightStart, nightEnd};
}

ResStatisticsParam::ShiftHours ResStatisticsParam::shownHours() const
{
    if (mShownLive)
        return mDayHours;
    for (const CountGroup& g : mShownCounts.groups) {
        if (g.groupName == shownGroupName)
            return storedHours(g);
    }
    return configuredHours();
}

ResStatisticsParam::ShiftHours ResStatisticsParam::storedHours(const CountGroup& group)
{
    // A day stored without the ends of its shifts has each run to the start
    // of the other.
    return {group.morningStart, group.morningEnd != kNoHour ? group.morningEnd : group.nightStart, group.nightStart,
            group.nightEnd != kNoHour ? group.nightEnd : group.morningStart};
}

void ResStatisticsParam::takeDayHours()
{
    mDayHours = configuredHours();
    mDayHours.morningsStart = dayStartHour();
}

void ResStatisticsParam::giveDayHours(CountGroup& group) const
{
    group.morningStart = mDayHours.morningsStart;
    group.morningEnd = mDayHours.morningsEnd;
    group.nightStart = mDayHours.nightStart;
    group.nightEnd = mDayHours.nightEnd;
}

ResStatisticsDatabase::LiveDay ResStatisticsParam::liveDay() const
{
    ResStatisticsDatabase::LiveDay live;
    live.date = getCurDBDate();
    live.groupName = curGroupName;
    live.morningStart = mDayHours.morningsStart;
    live.morningEnd = mDayHours.morningsEnd;
    live.nightStart = mDayHours.nightStart;
    live.nightEnd = mDayHours.nightEnd;
    return live;
}

void ResStatisticsParam::tellWorkerLiveDay()
{
    if (mDatabase)
        mDatabase->setLiveDay(liveDay());
}

void ResStatisticsParam::checkDate()
{
    checkDateAt(nowSecs());
}

void ResStatisticsParam::checkDateAt(qint64 now)
{
    // Closed once when the next day begins, or when the running day begins
    // in the future (the clock was set back); the new one begins at the
    // latest morning hour. A day is not closed by its length: the day the
    // clock falls back from summer time has 25 hours, and a morning hour
    // moved later lengthens the running day.
    const bool over = dayBegins(now);
    calcCount(mCounts);
    tellWorkerLiveDay();
    emit sigSaveRecord(getCurDBDate(), StuCountToJson(mCounts), over);
    if (!over)
        return;
    mDayStart = dayStartFor(now);
    takeDayHours();
    saveConfig();
    mCounts.groups.clear();
    mCounts.groups.append(freshGroup(curGroupName));
    mCounts.date = getCurDBDate();
    calcCount(mCounts);
    tellWorkerLiveDay();
    readStoredPart();
    emit sigDayClosed();
}

void ResStatisticsParam::readStoredPart()
{
    // What an earlier run of the same date left is not taken for it.
    mStoredPart = CountGroupList();
    if (ResStatisticsDatabase* db = mDatabase.get())
        QMetaObject::invokeMethod(
            db, [db, date = getCurDBDate()] { db->slotReadStoredDay(date); }, Qt::QueuedConnection);
}

void ResStatisticsParam::slotDayStored(QString date, QJsonObject day)
{
    // The day file of the running day's date holds only what was closed
    // under it before the running day began again: the running day's own
    // counts reach it only when it ends, and the date changes then.
    if (date == getCurDBDate()) {
        StuCountFromJson(mStoredPart, day);
        mStoredPart.date = date;
        if (mShownLive)
            showLiveDay();
    }
    emit sigDayStored(date);
}

void ResStatisticsParam::addRecord(int detect, int hour, QList<bool> cameraOK, bool isLast)
{
    Q_UNUSED(hour)
    // A cycle after the running day is over begins the next day first, so
    // it is counted in the day and hour it happened in, whether or not the
    // minute check has run since.
    const qint64 now = nowSecs();
    if (dayBegins(now))
        checkDateAt(now);
    if (mCameraCycleOK.size() < 8) {
        for (int i = mCameraCycleOK.size(); i < 8; ++i)
            mCameraCycleOK.append(true);
    }
    CountGroup* group = nullptr;
    for (CountGroup& g : mCounts.groups) {
        if (g.groupName == curGroupName) {
            group = &g;
            break;
        }
    }
    if (!group) {
        mCounts.groups.append(freshGroup(curGroupName));
        if (mCounts.date.isEmpty())
            mCounts.date = getCurDBDate();
        group = &mCounts.groups.last();
    }
    if (detect < 0) {
        qWarning("statistics: record of detection %d ignored", detect);
        return;
    }
    const int slot = slotAt(now);
    // Grows a record on demand, so every detection and slot can be counted.
    auto count = [slot](CountDetect& record, bool ok) {
        QList<int>& hourly = ok ? record.OK : record.NG;
        while (hourly.size() <= slot)
            hourly.append(0);
        hourly[slot] = addCounts(hourly[slot], 1);
    };
    auto detectRecord = [detect](CountCamera& camera) -> CountDetect& {
        while (camera.data.size() <= detect) {
            CountDetect d;
            initStuCountDetect(d);
            camera.data.append(d);
        }
        return camera.data[detect];
    };

    while (group->datas.size() < qMin(cameraOK.size(), 8)) {
        CountCamera camera;
        initStuCountCamera(camera, group->total.data.size());
        group->datas.append(camera);
    }
    bool detectOK = true;
    const int cameras = qMin(cameraOK.size(), group->datas.size());
    for (int j = 0; j < cameras; ++j) {
        count(detectRecord(group->datas[j]), cameraOK[j]);
        if (!cameraOK[j]) {
            detectOK = false;
            if (j < mCameraCycleOK.size())
                mCameraCycleOK[j] = false;
        }
    }
    count(detectRecord(group->total), detectOK);
    if (!detectOK)
        mCycleOK = false;
    if (isLast) {
        const int cycleCameras = qMin(mCameraCycleOK.size(), group->datas.size());
        for (int j = 0; j < cycleCameras; ++j) {
            count(group->datas[j].total, mCameraCycleOK[j]);
            mCameraCycleOK[j] = true;
        }
        count(group->total.total, mCycleOK);
        mCycleOK = true;
    }
    calcCount(*group);
    // Each whole cycle is handed to the worker to store, as the minute
    // check does: a power loss or a kill loses no counted cycle.
    if (isLast) {
        calcCount(mCounts);
        tellWorkerLiveDay();
        emit sigSaveRecord(getCurDBDate(), StuCountToJson(mCounts), false);
    }
    emit sigRecordAdded();
}

void ResStatisticsParam::slotUpdateRecord(int row, QString path)
{
    if (row == 0) {
        showLiveDay();
        emit sigLoadFinish(true);
        return;
    }
    emit sigUpdateRecord(path);
}

void ResStatisticsParam::showLiveDay()
{
    mShownCounts = mCounts;
    if (!mStoredPart.groups.isEmpty() && mStoredPart.date == getCurDBDate())
        mergeCounts(mShownCounts, mStoredPart);
    mShownLive = true;
    calcCount(mShownCounts);
}

void ResStatisticsParam::slotRecvRecord(QJsonObject json, bool ok)
{
    if (ok)
        StuCountFromJson(mShownCounts, json);
    else
        initStuCount(mShownCounts);
    mShownLive = false;
    for (CountGroup& g : mShownCounts.groups) {
        const ShiftHours stored = storedHours(g);
        ::calcCount(g, stored.morningsStart, stored.morningsEnd);
    }
    emit sigLoadFinish(ok);
}

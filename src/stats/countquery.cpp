// ResStatisticsDatabase::loadCount: hourly series of cycles and NG results
// over a time window, read from the statistics day files.
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlQuery>
#include <QVector>

#include "core/main.h"
#include "core/wizardpara.h"
#include "platform/clock.h"
#include "stats/countjson.h"
#include "stats/resstatisticsdatabase.h"
#include "stats/resstatisticsparam.h"
#include "stats/statsdbfile.h"

namespace {

const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
constexpr qint64 kMaxWindowSecs = 366LL * 86400;
// Cameras and detections a day can hold; larger stored counts come only
// from a damaged file and are not followed.
constexpr int kMaxIndex = 8;

ResStatisticsDatabase::CameraCountSource& cameraCountSource()
{
    static ResStatisticsDatabase::CameraCountSource source;
    return source;
}

using Series = QVector<int>;

struct Entry
{
    Series all;
    Series ng;
    QVector<Series> allDetail;
    QVector<Series> ngDetail;
    int detectIndex = 0; // 0: none
};

struct Answer
{
    Series all;
    Series ng;
    QVector<Series> allDetail;
    QVector<Series> ngDetail;
    QVector<Entry> every;
};

void appendZeros(Series& s, int k)
{
    for (int i = 0; i < k; ++i)
        s.append(0);
}

// Grows an array of series to n; a new series starts with as many zeros as
// the first one holds.
void growSeries(QVector<Series>& array, int n)
{
    while (array.size() < n)
        array.append(Series(array.isEmpty() ? 0 : array.first().size(), 0));
}

Entry creatorEveryDetectIndex(const Entry& like)
{
    Entry e;
    e.all = Series(like.all.size(), 0);
    e.ng = Series(like.ng.size(), 0);
    for (const Series& s : like.allDetail)
        e.allDetail.append(Series(s.size(), 0));
    for (const Series& s : like.ngDetail)
        e.ngDetail.append(Series(s.size(), 0));
    return e;
}

void growEntries(Answer& a, int n, bool numbered)
{
    while (a.every.size() < n) {
        Entry e = a.every.isEmpty() ? Entry() : creatorEveryDetectIndex(a.every.first());
        if (numbered)
            e.detectIndex = a.every.size() + 1;
        a.every.append(e);
    }
}

struct SlotRange
{
    bool inside = false;
    int first = 0;
    int last = 0;
    int count() const { return last > first ? last - first : 0; }
};

// The slots first..last-1 of a day of `slotCount` hour slots from h0 on its
// date that lie in the window.
SlotRange slotRange(const QDate& date, int h0, const QDateTime& start, const QDateTime& finish, int slotCount)
{
    SlotRange r;
    const QDateTime dayStart(date, QTime(h0, 0), Qt::LocalTime);
    if (!dayStart.isValid())
        return r;
    const qint64 s = dayStart.secsTo(start);
    const qint64 e = dayStart.secsTo(finish);
    const qint64 length = qint64(slotCount) * 3600;
    if (s > length - 1 || e < 0)
        return r;
    r.inside = true;
    r.first = s >= 3600 ? int(s / 3600) : 0;
    r.last = e <= length - 3601 ? int(e / 3600) + 1 : slotCount;
    return r;
}

// The hour slots of a stored group's day: one per hour until the next day
// begins (24; 23 or 25 on a change of summer time), and more where its
// lists hold counts past them (a day that lasted longer, as when the
// morning hour was moved later).
int storedSlots(const QJsonObject& group, const QDate& date, int h0)
{
    int slotCount = daySlotCount(date, h0);
    for (const QJsonValue& cv : group.value(QStringLiteral("datas")).toArray()) {
        for (const QJsonValue& dv : cv.toObject().value(QStringLiteral("data")).toArray()) {
            const QJsonObject detect = dv.toObject();
            for (const char* key : {"OK", "NG"}) {
                const QJsonArray values = detect.value(QLatin1String(key)).toArray();
                for (int i = values.size() - 1; i >= slotCount; --i) {
                    if (countFromJson(values.at(i)) != 0) {
                        slotCount = i + 1;
                        break;
                    }
                }
            }
        }
    }
    return qMin(slotCount, kMaxDaySlots);
}

// A day without data: zeros in every series for its slots, placed by 08:00.
void completeDataForErrorData(Answer& a, const QDate& date, const QDateTime& start, const QDateTime& finish,
                              int cameras, int detects)
{
    const SlotRange r = slotRange(date, 8, start, finish, daySlotCount(date, 8));
    if (!r.inside)
        return;
    const int k = r.count();
    growSeries(a.allDetail, cameras);
    growSeries(a.ngDetail, cameras);
    growEntries(a, detects, true);
    for (Entry& e : a.every) {
        growSeries(e.allDetail, cameras);
        growSeries(e.ngDetail, cameras);
    }
    appendZeros(a.ng, k);
    appendZeros(a.all, k);
    for (Series& s : a.ngDetail)
        appendZeros(s, k);
    for (Series& s : a.allDetail)
        appendZeros(s, k);
    for (Entry& e : a.every) {
        appendZeros(e.all, k);
        appendZeros(e.ng, k);
        for (Series& s : e.allDetail)
            appendZeros(s, k);
        for (Series& s : e.ngDetail)
            appendZeros(s, k);
    }
}

// Makes room for a day with data of `cameras` cameras and `detects`
// detections: series that the day does not fill get k zeros.
void completeData(Answer& a, int k, int cameras, int detects)
{
    growEntries(a, detects, false);
    for (int i = 0; i < a.every.size(); ++i) {
        Entry& e = a.every[i];
        if (i >= detects) {
            appendZeros(e.all, k);
            appendZeros(e.ng, k);
        }
        for (QVector<Series>* detail : {&e.allDetail, &e.ngDetail}) {
            growSeries(*detail, cameras);
            for (int c = 0; c < detail->size(); ++c) {
                if (i >= detects || c >= cameras)
                    appendZeros((*detail)[c], k);
            }
        }
    }
    growSeries(a.allDetail, cameras);
    growSeries(a.ngDetail, cameras);
    for (int c = cameras; c < a.allDetail.size(); ++c)
        appendZeros(a.allDetail[c], k);
    for (int c = cameras; c < a.ngDetail.size(); ++c)
        appendZeros(a.ngDetail[c], k);
}

int slotValue(const QJsonArray& values, int i)
{
    return i < values.size() ? countFromJson(values.at(i)) : 0;
}

// Adds one stored group's slots first..last-1 of its day.
void addGroup(Answer& a, const QJsonObject& group, const SlotRange& r)
{
    const int cameras = qBound(0, group.value(QStringLiteral("cameraCount")).toInt(0), kMaxIndex);
    const int detects = qBound(0, group.value(QStringLiteral("detectCount")).toInt(0), kMaxIndex);
    completeData(a, r.count(), cameras, detects);
    const QJsonArray datas = group.value(QStringLiteral("datas")).toArray();
    for (const QJsonValue& cv : datas) {
        const QJsonObject camera = cv.toObject();
        const int c = camera.value(QStringLiteral("cameraID")).toInt(0);
        if (c != -1 && (c < 0 || c >= cameras))
            continue;
        const QJsonArray data = camera.value(QStringLiteral("data")).toArray();
        for (const QJsonValue& dv : data) {
            const QJsonObject detect = dv.toObject();
            const int d = detect.value(QStringLiteral("detectID")).toInt(0);
            if (d != -1 && (d < 0 || d >= detects))
                continue;
            Series* all = nullptr;
            Series* ng = nullptr;
            if (c == -1 && d == -1) {
                all = &a.all;
                ng = &a.ng;
            } else if (d == -1) {
                all = &a.allDetail[c];
                ng = &a.ngDetail[c];
            } else if (c == -1) {
                all = &a.every[d].all;
                ng = &a.every[d].ng;
            } else {
                all = &a.every[d].allDetail[c];
                ng = &a.every[d].ngDetail[c];
            }
            const QJsonArray okValues = detect.value(QStringLiteral("OK")).toArray();
            const QJsonArray ngValues = detect.value(QStringLiteral("NG")).toArray();
            for (int i = r.first; i < r.last; ++i) {
                const int okCount = slotValue(okValues, i);
                const int ngCount = slotValue(ngValues, i);
                all->append(addCounts(okCount, ngCount));
                ng->append(ngCount);
            }
        }
    }
}

void fitLength(Series& s, int length)
{
    if (s.size() > length)
        s.resize(length);
    while (s.size() < length)
        s.append(0);
}

// Keeps element k of every series on the same hour slot: a day whose stored
// records lack an entry, or repeat one (a damaged file), leaves its series
// padded with zeros or cut to the day's slots.
void fitAll(Answer& a, int length)
{
    fitLength(a.all, length);
    fitLength(a.ng, length);
    for (QVector<Series>* array : {&a.allDetail, &a.ngDetail}) {
        for (Series& s : *array)
            fitLength(s, length);
    }
    for (Entry& e : a.every) {
        fitLength(e.all, length);
        fitLength(e.ng, length);
        for (QVector<Series>* array : {&e.allDetail, &e.ngDetail}) {
            for (Series& s : *array)
                fitLength(s, length);
        }
    }
}

// One day of the walk: the groups of that name in the stored day, or zeros.
void addDay(Answer& a, const QDate& walkDate, const QJsonObject& day, bool hasDay, const QString& groupName,
            const QDateTime& start, const QDateTime& finish, int cameras, int detects)
{
    const QJsonArray groups = day.value(QStringLiteral("groups")).toArray();
    bool found = false;
    if (hasDay) {
        QDate date = QDate::fromString(day.value(QStringLiteral("date")).toString(), kDateFormat);
        if (!date.isValid())
            date = walkDate;
        for (const QJsonValue& gv : groups) {
            const QJsonObject group = gv.toObject();
            if (group.value(QStringLiteral("groupName")).toString() != groupName)
                continue;
            found = true;
            const int h0 = hourFromJson(group.value(QStringLiteral("morningStart")), 8);
            const SlotRange r = slotRange(date, h0, start, finish, storedSlots(group, date, h0));
            if (r.inside) {
                const int length = a.all.size() + r.count();
                addGroup(a, group, r);
                fitAll(a, length);
            }
        }
    }
    if (!found)
        completeDataForErrorData(a, walkDate, start, finish, cameras, detects);
}

// The stored day of a file, read (an older file converted in memory only)
// on the query's own connection; false when the file is missing or does
// not open.
bool readDay(const QString& path, const ResStatisticsDatabase::LiveDay& live, QJsonObject& day)
{
    if (!QFileInfo(path).isFile())
        return false;
    StatsDbFile file(ResStatisticsDatabase::kGuiConnection, path);
    if (!file.isOpen())
        return false;
    QSqlQuery query(file.database());
    day = ResStatisticsDatabase::loadCountFromJson(query, path, live, false);
    return true;
}

QJsonArray toJson(const Series& s)
{
    QJsonArray array;
    for (int v : s)
        array.append(v);
    return array;
}

QJsonArray toJson(const QVector<Series>& array)
{
    QJsonArray out;
    for (const Series& s : array)
        out.append(toJson(s));
    return out;
}

void writeAnswer(const Answer& a, QJsonObject& answer)
{
    QJsonArray every;
    for (const Entry& e : a.every) {
        QJsonObject entry;
        entry.insert(QStringLiteral("detect_index_all"), toJson(e.all));
        entry.insert(QStringLiteral("detect_index_ng"), toJson(e.ng));
        entry.insert(QStringLiteral("detect_index_all_detail"), toJson(e.allDetail));
        entry.insert(QStringLiteral("detect_index_ng_detail"), toJson(e.ngDetail));
        if (e.detectIndex > 0)
            entry.insert(QStringLiteral("detect_index"), e.detectIndex);
        every.append(entry);
    }
    answer.insert(QStringLiteral("detect_all"), toJson(a.all));
    answer.insert(QStringLiteral("detect_all_detail"), toJson(a.allDetail));
    answer.insert(QStringLiteral("detect_ng"), toJson(a.ng));
    answer.insert(QStringLiteral("detect_ng_detail"), toJson(a.ngDetail));
    answer.insert(QStringLiteral("every_detect"), every);
}

} // namespace

void ResStatisticsDatabase::setCameraCountSource(CameraCountSource source)
{
    cameraCountSource() = std::move(source);
}

void ResStatisticsDatabase::loadCount(QString start, QString finish, QJsonObject& answer, QString group)
{
    Answer a;
    const QDateTime from = QDateTime::fromString(start, kTimeFormat);
    const QDateTime to = QDateTime::fromString(finish, kTimeFormat);
    // The range comes from the network: a bad or reversed one, or one over
    // a year, gives empty series.
    if (!from.isValid() || !to.isValid() || to < from || from.secsTo(to) > kMaxWindowSecs) {
        writeAnswer(a, answer);
        return;
    }
    if (group.isEmpty())
        group = gpWPara ? gpWPara->getCurGroupName() : QStringLiteral("default");
    const int cameras = qBound(0, cameraCountSource() ? cameraCountSource()() : numCamera, kMaxIndex);
    const int detects = qBound(0, gDNum, kMaxIndex);

    // The running day is counted once, at its own stored date.
    ResStatisticsParam* model = ResStatisticsParam::instance;
    LiveDay live;
    if (model) {
        live = model->liveDay();
    } else {
        live.date =
            QDateTime::fromSecsSinceEpoch(Clock::nowMs() / 1000).addSecs(-8 * 3600).date().toString(kDateFormat);
        live.groupName = group;
    }
    QJsonObject liveDay;
    const bool hasLive = readDay(kLiveFile, live, liveDay);
    QDate liveDate = QDate::fromString(liveDay.value(QStringLiteral("date")).toString(), kDateFormat);
    if (!liveDate.isValid())
        liveDate = QDate::fromString(live.date, kDateFormat);

    for (QDateTime walk = from.addDays(-2); walk < to;) {
        walk = walk.addDays(1);
        const QDate date = walk.date();
        const QString dayFile = QDir(kDayFolder).filePath(date.toString(kDateFormat) + QStringLiteral(".db"));
        QJsonObject day;
        bool hasDay = readDay(dayFile, LiveDay(), day);
        if (hasLive && date == liveDate) {
            if (hasDay) {
                // The clock was set back: the date is closed and running at once.
                CountGroupList closed;
                CountGroupList running;
                StuCountFromJson(closed, day);
                StuCountFromJson(running, liveDay);
                mergeCounts(closed, running);
                day = StuCountToJson(closed);
            } else {
                day = liveDay;
            }
            hasDay = true;
        }
        addDay(a, date, day, hasDay, group, from, to, cameras, detects);
    }
    writeAnswer(a, answer);
}

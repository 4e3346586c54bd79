/*
 * Builds zeroed count records, converts them to and from the JSON of a stored day, checks such
 * JSON, and sums and merges counts. The records nest as list, group, camera and detection, and the
 * functions of one level handle its own fields and call those of the level below. Reading bends
 * damaged values into range, while dayTypeProblem and dayRangeProblem report them as text instead.
 * Shift totals are neither stored nor merged, so calcCount has to run after reading or merging
 * before they are used.
 */
#include "stats/countjson.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <climits>
#include <initializer_list>
#include <utility>

namespace {

QList<int> zeroSlots()
{
    QList<int> hourly;
    hourly.reserve(kDaySlots);
    for (int i = 0; i < kDaySlots; ++i)
        hourly.append(0);
    return hourly;
}

QJsonArray toArray(const QList<int>& values)
{
    QJsonArray array;
    for (int v : values)
        array.append(v);
    return array;
}

// A value that is no array gives an empty list. The stored length is kept as it is, so a list can
// come out shorter or longer than kDaySlots.
QList<int> fromArray(const QJsonValue& value)
{
    QList<int> values;
    const QJsonArray array = value.toArray();
    values.reserve(array.size());
    for (const QJsonValue& v : array)
        values.append(countFromJson(v));
    return values;
}

// A JSON value as it stands in the file.
QString jsonText(const QJsonValue& value)
{
    // QJsonDocument takes only an array or object at the top, so the value is wrapped in a
    // one-element array and the two brackets are cut off again: [25] becomes 25, and a text keeps
    // its quotes.
    const QByteArray text = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(text.mid(1, text.size() - 2));
}

QString hourProblem(const QJsonObject& group, const QString& key, const QString& where)
{
    if (!group.contains(key))
        return QString();
    const QJsonValue v = group.value(key);
    // The default -1 lies outside 0 to 23, so a negative result can only mean that the value was
    // refused. A stored 24 or 8.5 comes back as -1 and is reported; a missing key was accepted
    // above.
    if (hourFromJson(v, -1) >= 0)
        return QString();
    return QStringLiteral("%1 \"%2\" %3 is no clock hour 0 to 23").arg(where, key, jsonText(v));
}

QString slotsProblem(const QJsonObject& detect, const QString& where)
{
    for (const char* key : {"OK", "NG"}) {
        const QJsonArray values = detect.value(QLatin1String(key)).toArray();
        // The length is tested before the elements, so an overlong list is reported without
        // walking it: 47 slots pass, 48 do not.
        if (values.size() > kMaxDaySlots)
            return QStringLiteral("%1 %2 holds %3 slots, more than a day has")
                .arg(where, QLatin1String(key))
                .arg(values.size());
        for (int i = 0; i < values.size(); ++i) {
            bool isCount = false;
            // Only the flag matters here. The returned number is already bent into range and would
            // hide the problem.
            countFromJson(values.at(i), &isCount);
            if (!isCount)
                return QStringLiteral("%1 %2 slot %3: %4 is no count")
                    .arg(where, QLatin1String(key))
                    .arg(i)
                    .arg(jsonText(values.at(i)));
        }
    }
    return QString();
}

// `where` "`key`": value is no `type`, when the object holds the key with
// a value of another type.
QString typeProblem(const QJsonObject& object, const char* key, QJsonValue::Type type, const QString& where)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // A missing key reads as undefined and passes. A stored null has a type of its own and is
    // reported.
    if (value.isUndefined() || value.type() == type)
        return QString();
    // Covers the types the callers in this file pass; another type added to their key lists would
    // be named "object" until it gets its own branch.
    const char* name = type == QJsonValue::String   ? "text"
                       : type == QJsonValue::Double ? "number"
                       : type == QJsonValue::Array  ? "array"
                                                    : "object";
    return QStringLiteral("%1\"%2\": %3 is no %4")
        .arg(where.isEmpty() ? QString() : where + QLatin1Char(' '), QLatin1String(key), jsonText(value),
             QLatin1String(name));
}

// The first of `keys` of another type than given, then the first element
// of the array `list` that is no object.
QString objectProblem(const QJsonObject& object, std::initializer_list<std::pair<const char*, QJsonValue::Type>> keys,
                      const char* list, const QString& where)
{
    for (const auto& key : keys) {
        const QString problem = typeProblem(object, key.first, key.second, where);
        if (!problem.isEmpty())
            return problem;
    }
    // When `list` is also among `keys`, its type has been checked by now, so an empty array here
    // means a missing key or an empty list.
    const QJsonArray entries = object.value(QLatin1String(list)).toArray();
    for (int i = 0; i < entries.size(); ++i) {
        if (!entries.at(i).isObject())
            return QStringLiteral("%1\"%2\" entry %3: %4 is no object")
                .arg(where.isEmpty() ? QString() : where + QLatin1Char(' '), QLatin1String(list))
                .arg(i)
                .arg(jsonText(entries.at(i)));
    }
    return QString();
}

void addSlots(QList<int>& into, const QList<int>& from)
{
    // Grows `into` with zeros first, so the loop below can index it by the positions of `from`.
    // With 24 slots in `into` and 25 in `from`, one zero is appended and slot 24 takes the added
    // count. Slots of `into` past the end of `from` stay unchanged.
    while (into.size() < from.size())
        into.append(0);
    for (int i = 0; i < from.size(); ++i)
        into[i] = addCounts(into[i], from[i]);
}

// Adds the hour slots only; detectID and the shift totals of `into` keep their old values.
void addDetect(CountDetect& into, const CountDetect& from)
{
    addSlots(into.OK, from.OK);
    addSlots(into.NG, from.NG);
}

void addCamera(CountCamera& into, const CountCamera& from)
{
    addDetect(into.total, from.total);
    for (int d = 0; d < from.data.size(); ++d) {
        if (d >= into.data.size()) {
            CountDetect fresh;
            // The zeroed record is the neutral start for the sum below, and gives an added
            // detection at least kDaySlots slots even if `from` holds fewer. Its detectID stays -1
            // in memory, which does no harm to the JSON, as writing numbers entries by position.
            initStuCountDetect(fresh);
            into.data.append(fresh);
        }
        addDetect(into.data[d], from.data[d]);
    }
}

void addGroup(CountGroup& into, const CountGroup& from)
{
    addCamera(into.total, from.total);
    for (int c = 0; c < from.datas.size(); ++c) {
        if (c >= into.datas.size()) {
            CountCamera fresh;
            // Zero detections are enough, because addCamera appends those that `from` has.
            initStuCountCamera(fresh, 0);
            into.datas.append(fresh);
        }
        addCamera(into.datas[c], from.datas[c]);
    }
}

} // namespace

void initStuStatisticsCount(sCount& count)
{
    count.ngNum = 0;
    count.okNum = 0;
}

void initStuCountDetect(CountDetect& detect)
{
    detect.detectID = -1;
    detect.OK = zeroSlots();
    detect.NG = zeroSlots();
    for (sCount& c : detect.shiftCounts)
        initStuStatisticsCount(c);
}

void initStuCountCamera(CountCamera& camera, int detects)
{
    camera.cameraID = -1;
    camera.data.clear();
    for (int d = 0; d < detects; ++d) {
        CountDetect detect;
        initStuCountDetect(detect);
        camera.data.append(detect);
    }
    initStuCountDetect(camera.total);
}

void initStuCountGroup(CountGroup& group, const QString& name, int cameras, int detects)
{
    group.datas.clear();
    for (int c = 0; c < cameras; ++c) {
        CountCamera camera;
        initStuCountCamera(camera, detects);
        group.datas.append(camera);
    }
    // The totals record has the shape of a camera: loadCount reads its detection entries as sums
    // over the cameras and its own total as that of the whole group. It therefore needs as many
    // detections as the cameras have.
    initStuCountCamera(group.total, detects);
    group.groupName = name;
}

int morningSlots(int morningStart, int morningEnd)
{
    // Both hours are reduced before the subtraction so that it cannot overflow. In C++ a remainder
    // keeps the sign of the dividend, hence the added 24: from 22 to 6 gives -16, then 8. Equal
    // hours give 0, which leaves every slot to the night shift.
    return ((morningEnd % 24 - morningStart % 24) % 24 + 24) % 24;
}

int addCounts(int a, int b)
{
    // The sum is formed in 64 bits, since an int overflow would be undefined before the clamp
    // could act. INT_MAX plus 1 stays INT_MAX.
    return int(qBound<qint64>(INT_MIN, qint64(a) + b, INT_MAX));
}

int hourFromJson(const QJsonValue& value, int byDefault)
{
    // toInt returns its default for anything that is not a whole number, so text, null and 8.5 all
    // become -1 and fail the range test. `byDefault` itself is not checked, which lets callers
    // pass -1 or kNoHour as a marker.
    const int hour = value.toInt(-1);
    return hour >= 0 && hour <= 23 ? hour : byDefault;
}

int countFromJson(const QJsonValue& value, bool* isCount)
{
    const double number = value.toDouble(0);
    int count = 0;
    // The upper bound is tested before the cast, because casting a double beyond the int range is
    // undefined. The cast drops the fraction, so 3.7 gives 3.
    if (number >= double(INT_MAX))
        count = INT_MAX;
    else if (number > 0)
        count = int(number);
    // isDouble tells a stored 0 from a text that was read as 0, and the comparison with `count`
    // refuses fractions such as 3.7. INT_MAX itself still passes.
    if (isCount)
        *isCount = value.isDouble() && number >= 0 && number <= double(INT_MAX) && number == double(count);
    return count;
}

// Walks groups, cameras and detections, totals records included, and returns at the first problem.
// Containers of a wrong type read as empty and pass here; dayTypeProblem is the one that reports
// them.
QString dayRangeProblem(const QJsonObject& day)
{
    const QJsonArray groups = day.value(QStringLiteral("groups")).toArray();
    for (int g = 0; g < groups.size(); ++g) {
        const QJsonObject group = groups.at(g).toObject();
        const QString where = QStringLiteral("group \"%1\"").arg(group.value(QStringLiteral("groupName")).toString());
        for (const char* key : {"morningStart", "nightStart", "morningEnd", "nightEnd"}) {
            const QString problem = hourProblem(group, QLatin1String(key), where);
            if (!problem.isEmpty())
                return problem;
        }
        const QJsonArray datas = group.value(QStringLiteral("datas")).toArray();
        for (const QJsonValue& cv : datas) {
            const QJsonObject camera = cv.toObject();
            const QJsonArray data = camera.value(QStringLiteral("data")).toArray();
            for (const QJsonValue& dv : data) {
                const QJsonObject detect = dv.toObject();
                const QString problem =
                    slotsProblem(detect, QStringLiteral("%1 camera %2 detection %3")
                                             .arg(where)
                                             .arg(camera.value(QStringLiteral("cameraID")).toInt(0))
                                             .arg(detect.value(QStringLiteral("detectID")).toInt(0)));
                if (!problem.isEmpty())
                    return problem;
            }
        }
    }
    return QString();
}

int daySlotCount(const QDate& date, int startHour)
{
    // QTime is invalid for an hour outside 0 to 23, so the hour is clamped first.
    const QTime at(qBound(0, startHour, 23), 0);
    const QDateTime start(date, at, Qt::LocalTime);
    const QDateTime next(date.addDays(1), at, Qt::LocalTime);
    if (!start.isValid() || !next.isValid())
        return kDaySlots;
    // Rounds up so that a part of an hour gets a slot of its own: 82800 seconds give 23 slots,
    // 88200 seconds (24.5 hours) give 25.
    return int(qBound<qint64>(1, (start.secsTo(next) + 3599) / 3600, kMaxDaySlots));
}

QString dayTypeProblem(const QJsonObject& day)
{
    using T = QJsonValue::Type;
    QString problem = objectProblem(day, {{"date", T::String}, {"groups", T::Array}}, "groups", QString());
    const QJsonArray groups = day.value(QStringLiteral("groups")).toArray();
    // Each loop condition tests `problem`, so the first text found ends all three loops and is not
    // overwritten by a later check.
    for (int g = 0; problem.isEmpty() && g < groups.size(); ++g) {
        const QJsonObject group = groups.at(g).toObject();
        const QString where = QStringLiteral("group \"%1\"").arg(group.value(QStringLiteral("groupName")).toString());
        problem = objectProblem(group,
                                {{"groupName", T::String},
                                 {"morningStart", T::Double},
                                 {"nightStart", T::Double},
                                 {"morningEnd", T::Double},
                                 {"nightEnd", T::Double},
                                 {"datas", T::Array}},
                                "datas", where);
        const QJsonArray datas = group.value(QStringLiteral("datas")).toArray();
        for (int c = 0; problem.isEmpty() && c < datas.size(); ++c) {
            const QJsonObject camera = datas.at(c).toObject();
            const QString cameraWhere =
                QStringLiteral("%1 camera %2").arg(where).arg(camera.value(QStringLiteral("cameraID")).toInt(0));
            problem = objectProblem(camera, {{"cameraID", T::Double}, {"data", T::Array}}, "data", cameraWhere);
            const QJsonArray data = camera.value(QStringLiteral("data")).toArray();
            for (int d = 0; problem.isEmpty() && d < data.size(); ++d) {
                const QJsonObject detect = data.at(d).toObject();
                problem = objectProblem(detect, {{"detectID", T::Double}, {"OK", T::Array}, {"NG", T::Array}}, "",
                                        QStringLiteral("%1 detection %2")
                                            .arg(cameraWhere)
                                            .arg(detect.value(QStringLiteral("detectID")).toInt(0)));
            }
        }
    }
    return problem;
}

void calcCount(CountDetect& detect, int morningStart, int morningEnd)
{
    // The sums below add to what is there, so they must start from zero; this also lets calcCount
    // run repeatedly on the same record.
    for (sCount& c : detect.shiftCounts)
        initStuStatisticsCount(c);
    // Slots count from the start of the day, not from midnight. From 8 to 20, n is 12: slots 0 to
    // 11 are morning and slot 12 onwards is night, including a 25th slot.
    const int n = morningSlots(morningStart, morningEnd);
    for (int i = 0; i < detect.OK.size(); ++i) {
        sCount& shift = detect.shiftCounts[i < n ? MorningShift : NightShift];
        shift.okNum = addCounts(shift.okNum, detect.OK[i]);
        detect.shiftCounts[AllDay].okNum = addCounts(detect.shiftCounts[AllDay].okNum, detect.OK[i]);
    }
    // NG has a loop of its own because its list may differ in length from OK.
    for (int i = 0; i < detect.NG.size(); ++i) {
        sCount& shift = detect.shiftCounts[i < n ? MorningShift : NightShift];
        shift.ngNum = addCounts(shift.ngNum, detect.NG[i]);
        detect.shiftCounts[AllDay].ngNum = addCounts(detect.shiftCounts[AllDay].ngNum, detect.NG[i]);
    }
}

void calcCount(CountCamera& camera, int morningStart, int morningEnd)
{
    for (CountDetect& d : camera.data)
        calcCount(d, morningStart, morningEnd);
    // The totals record is computed from its own hour slots, not from the shift totals of the
    // detections above. Counts missing from its slots will not appear here.
    calcCount(camera.total, morningStart, morningEnd);
}

void calcCount(CountGroup& group, int morningStart, int morningEnd)
{
    for (CountCamera& c : group.datas)
        calcCount(c, morningStart, morningEnd);
    calcCount(group.total, morningStart, morningEnd);
}

void calcCount(CountGroupList& list, int morningStart, int morningEnd)
{
    // The given hours apply to every group; the morningStart and morningEnd stored in the groups
    // are not consulted.
    for (CountGroup& g : list.groups)
        calcCount(g, morningStart, morningEnd);
}

QJsonObject StuCountDetectToJson(const CountDetect& detect, int id)
{
    QJsonObject json;
    json.insert(QStringLiteral("detectID"), id);
    json.insert(QStringLiteral("OK"), toArray(detect.OK));
    json.insert(QStringLiteral("NG"), toArray(detect.NG));
    return json;
}

QJsonObject StuCountCameraToJson(const CountCamera& camera, int id, int& detectCount)
{
    detectCount = 0;
    QJsonArray data;
    // detectCount serves as the id of the entry and as the running count, so it ends at the number
    // of detections, before the totals entry is added.
    for (const CountDetect& d : camera.data)
        data.append(StuCountDetectToJson(d, detectCount++));
    // Reading recognises the totals by the id -1, so no ordinary entry may be written with it.
    data.append(StuCountDetectToJson(camera.total, -1));
    QJsonObject json;
    json.insert(QStringLiteral("cameraID"), id);
    json.insert(QStringLiteral("data"), data);
    return json;
}

QJsonObject StuCountGroupToJson(const CountGroup& group)
{
    QJsonArray datas;
    int detectCount = 0;
    for (int c = 0; c < group.datas.size(); ++c)
        datas.append(StuCountCameraToJson(group.datas[c], c, detectCount));
    // Each camera call resets detectCount, so the number written below is that of this last call,
    // the detections of the totals record. loadCount skips detection ids at or above it.
    datas.append(StuCountCameraToJson(group.total, -1, detectCount));
    QJsonObject json;
    json.insert(QStringLiteral("groupName"), group.groupName);
    json.insert(QStringLiteral("morningStart"), group.morningStart);
    json.insert(QStringLiteral("nightStart"), group.nightStart);
    if (group.morningEnd != kNoHour)
        json.insert(QStringLiteral("morningEnd"), group.morningEnd);
    if (group.nightEnd != kNoHour)
        json.insert(QStringLiteral("nightEnd"), group.nightEnd);
    json.insert(QStringLiteral("cameraCount"), group.datas.size());
    json.insert(QStringLiteral("detectCount"), detectCount);
    json.insert(QStringLiteral("datas"), datas);
    return json;
}

QJsonObject StuCountToJson(const CountGroupList& list)
{
    QJsonArray groups;
    for (const CountGroup& g : list.groups)
        groups.append(StuCountGroupToJson(g));
    QJsonObject json;
    json.insert(QStringLiteral("date"), list.date);
    json.insert(QStringLiteral("groups"), groups);
    return json;
}

void StuCountDetectFromJson(CountDetect& detect, const QJsonObject& json)
{
    detect.OK = fromArray(json.value(QStringLiteral("OK")));
    detect.NG = fromArray(json.value(QStringLiteral("NG")));
    // A missing id reads as 0, so such an entry counts as an ordinary detection and not as the
    // totals.
    detect.detectID = json.value(QStringLiteral("detectID")).toInt(0);
}

void StuCountCameraFromJson(CountCamera& camera, const QJsonObject& json)
{
    camera.data.clear();
    const QJsonArray data = json.value(QStringLiteral("data")).toArray();
    for (const QJsonValue& v : data) {
        const QJsonObject element = v.toObject();
        // The id only decides between totals and list. A first entry with id 5 becomes data[0] and
        // is written back as 0. Without a -1 entry camera.total keeps what the caller put there;
        // with several, the last one wins.
        if (element.value(QStringLiteral("detectID")).toInt(0) == -1) {
            StuCountDetectFromJson(camera.total, element);
        } else {
            CountDetect detect;
            detect.OK.clear();
            detect.NG.clear();
            StuCountDetectFromJson(detect, element);
            camera.data.append(detect);
        }
    }
    camera.cameraID = json.value(QStringLiteral("cameraID")).toInt(0);
}

void StuCountGroupFromJson(CountGroup& group, const QJsonObject& json)
{
    group.datas.clear();
    const QJsonArray datas = json.value(QStringLiteral("datas")).toArray();
    for (const QJsonValue& v : datas) {
        const QJsonObject element = v.toObject();
        if (element.value(QStringLiteral("cameraID")).toInt(0) == -1) {
            StuCountCameraFromJson(group.total, element);
        } else {
            CountCamera camera;
            // Emptied beforehand so that a stored camera without a totals entry ends with empty
            // total lists rather than whatever a new record starts with.
            camera.total.OK.clear();
            camera.total.NG.clear();
            StuCountCameraFromJson(camera, element);
            group.datas.append(camera);
        }
    }
    group.groupName = json.value(QStringLiteral("groupName")).toString();
    group.morningStart = hourFromJson(json.value(QStringLiteral("morningStart")), 8);
    group.nightStart = hourFromJson(json.value(QStringLiteral("nightStart")), 20);
    // kNoHour keeps a missing or unusable end hour apart from a real one, and StuCountGroupToJson
    // then leaves the key out again.
    group.morningEnd = hourFromJson(json.value(QStringLiteral("morningEnd")), kNoHour);
    group.nightEnd = hourFromJson(json.value(QStringLiteral("nightEnd")), kNoHour);
}

void StuCountFromJson(CountGroupList& list, const QJsonObject& json)
{
    list.date = json.value(QStringLiteral("date")).toString();
    list.groups.clear();
    const QJsonArray groups = json.value(QStringLiteral("groups")).toArray();
    for (const QJsonValue& v : groups) {
        CountGroup group;
        group.total.total.OK.clear();
        group.total.total.NG.clear();
        // An element that is no object reads as an empty one and still yields a group, with an
        // empty name and the hours 8 and 20.
        StuCountGroupFromJson(group, v.toObject());
        list.groups.append(group);
    }
}

void mergeCounts(CountGroupList& into, const CountGroupList& from)
{
    for (const CountGroup& g : from.groups) {
        CountGroup* target = nullptr;
        // The search runs afresh for each group of `from`, so a name that occurs twice there is
        // appended once and then added to. The pointer is used before the list can grow again,
        // since an append could move the groups and leave it dangling.
        for (CountGroup& candidate : into.groups) {
            if (candidate.groupName == g.groupName) {
                target = &candidate;
                break;
            }
        }
        if (target)
            addGroup(*target, g);
        else
            into.groups.append(g);
    }
}

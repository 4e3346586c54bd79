#pragma once
// Building, summing and the JSON form of the count records.
//
// The JSON form is the storage format of the statistics day files:
//   day       {"date": "yyyy-MM-dd", "groups": [group, ...]}
//   group     {"groupName", "morningStart", "nightStart", "morningEnd", "nightEnd",
//              "cameraCount", "detectCount",
//              "datas": [camera 0, camera 1, ..., group totals (cameraID -1)]}
// "morningEnd" and "nightEnd" are written only when the group has them
// (a day stored without them reads them as kNoHour).
//   camera    {"cameraID", "data": [detect 0, detect 1, ..., camera totals (detectID -1)]}
//   detect    {"detectID", "OK": [24 ints, slot 0 first], "NG": [24 ints]}
// Writing numbers the entries by their position; reading places an entry
// by its position too, except that id -1 marks the totals record. Every key
// is optional on reading (see the functions). Shift totals are never
// written: run calcCount after reading.

#include <QDate>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include "stats/countrecords.h"

// The slot count of a statistics day.
constexpr int kDaySlots = 24;

void initStuStatisticsCount(sCount& count);
// detectID -1, 24 zero OK and NG slots, zero shift totals.
void initStuCountDetect(CountDetect& detect);
// cameraID -1, `detects` fresh detection records and a fresh totals record.
void initStuCountCamera(CountCamera& camera, int detects);
// `cameras` fresh cameras of `detects` detections, fresh totals, the name;
// the shift hours of the group are left as they are.
void initStuCountGroup(CountGroup& group, const QString& name, int cameras, int detects);

// Number of morning slots: (morningEnd - morningStart) mod 24, for any ints.
int morningSlots(int morningStart, int morningEnd);
// a + b, kept at the end of the int range it would leave (the counts of a
// damaged day file can be any ints).
int addCounts(int a, int b);
// The largest number of hour slots a statistics day can have: a day that
// began at 00:00 runs until 23:00 the next day when the morning hour is
// moved to 23 during it.
constexpr int kMaxDaySlots = 47;
// The hour slots of a statistics day that begins on `date` at `startHour`
// (local time) and runs until that hour of the next date: 24, or 23 and 25
// on the days summer time begins and ends; 24 when either is no local time.
int daySlotCount(const QDate& date, int startHour);
// A stored count: an integer from 0 to INT_MAX, so that sums of counts
// never leave what addCounts keeps. A value of a damaged file is read into
// that range (a larger number as INT_MAX, a negative one, a fraction's
// part and anything that is no number as 0); `isCount` tells whether the
// value was a count as it stands.
int countFromJson(const QJsonValue& value, bool* isCount = nullptr);
// A stored clock hour 0 to 23 ("morningStart", "nightStart", "morningEnd",
// "nightEnd"), or
// `byDefault` for anything else (missing, out of range, no integer).
int hourFromJson(const QJsonValue& value, int byDefault);
// The first value of a stored day object outside its range, named with
// where it lies ("" when there is none): a slot count that countFromJson
// does not take as it stands, a list of more than kMaxDaySlots slots, a
// "morningStart", "nightStart", "morningEnd" or "nightEnd" that is not a
// clock hour 0 to 23.
QString dayRangeProblem(const QJsonObject& day);
// The first value of a stored day object whose JSON type is not that of
// its key (a text "date" and "groupName"; a number "morningStart",
// "nightStart", "morningEnd", "nightEnd", "cameraID" and "detectID"; an array "groups", "datas",
// "data", "OK" and "NG", the first three of objects), named with where it
// lies ("" when there is none). Missing keys are none.
QString dayTypeProblem(const QJsonObject& day);
// Recomputes the shift totals in place: the first morningSlots() slots are
// the morning shift, the rest the night shift, all of them the whole day.
void calcCount(CountDetect& detect, int morningStart, int morningEnd);
void calcCount(CountCamera& camera, int morningStart, int morningEnd);
void calcCount(CountGroup& group, int morningStart, int morningEnd);
void calcCount(CountGroupList& list, int morningStart, int morningEnd);

QJsonObject StuCountDetectToJson(const CountDetect& detect, int id);
// detectCount receives the number of detection entries written (totals not counted).
QJsonObject StuCountCameraToJson(const CountCamera& camera, int id, int& detectCount);
QJsonObject StuCountGroupToJson(const CountGroup& group);
QJsonObject StuCountToJson(const CountGroupList& list);

void StuCountDetectFromJson(CountDetect& detect, const QJsonObject& json);
void StuCountCameraFromJson(CountCamera& camera, const QJsonObject& json);
void StuCountGroupFromJson(CountGroup& group, const QJsonObject& json);
void StuCountFromJson(CountGroupList& list, const QJsonObject& json);

// Adds the counts of `from` into `into` slot by slot: groups by name
// (a group not in `into` is appended), cameras and detections by position;
// lists are grown where `from` holds more. The date and the shift hours of
// `into` stay.
void mergeCounts(CountGroupList& into, const CountGroupList& from);

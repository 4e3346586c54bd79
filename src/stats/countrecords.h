#pragma once
// Count records of the production statistics: hourly OK and NG counts per
// detection step, camera and parameter group for one statistics day (24
// hour slots counted from the day's start). Index 8 stands for "all" where a
// camera or detection is addressed by number. Built, summed and written as
// JSON by countjson.h; shiftCounts are valid only after calcCount.

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVector>

enum ShiftType
{
    MorningShift = 0,
    NightShift = 1,
    AllDay = 2
};

struct sCount
{
    int ngNum = 0;
    int okNum = 0;
};

struct CountDetect
{
    int detectID = -1;
    QList<int> OK = QList<int>(QVector<int>(24, 0).toList());
    QList<int> NG = QList<int>(QVector<int>(24, 0).toList());
    sCount shiftCounts[3];
};

struct CountCamera
{
    int cameraID = -1;
    CountDetect total;
    QList<CountDetect> data;
};

// A shift end that a stored group does not carry.
constexpr int kNoHour = -1;

struct CountGroup
{
    int morningStart = 8;
    int nightStart = 20;
    // Where the two shifts end; kNoHour in a day stored without them, whose
    // shifts each run to the start of the other.
    int morningEnd = kNoHour;
    int nightEnd = kNoHour;
    QString groupName = QStringLiteral("null");
    CountCamera total;
    QList<CountCamera> datas;
};

struct CountGroupList
{
    QString date;
    QVector<CountGroup> groups;
};

Q_DECLARE_METATYPE(CountGroup)

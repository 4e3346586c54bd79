#pragma once
// Count records of the production statistics: hourly OK and NG counts per
// detection step, camera and parameter group. So far only the records, so
// that they can travel through queued signals; the statistics model, its
// JSON form and its database come with the statistics work.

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

struct CountGroup
{
    int morningStart = 8;
    int nightStart = 20;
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

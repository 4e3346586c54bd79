#pragma once
// Helpers of the statistics tests: the clock set to a local time, and day
// files written and read the way the program stores them.

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSqlQuery>
#include <QVariant>

#include <ctime>

#include "platform/clock.h"
#include "stats/countjson.h"
#include "testdb.h"

// The local time zone set to `zone` (such as "Europe/Berlin") while the
// object lives; the one before comes back after.
class LocalZone
{
public:
    explicit LocalZone(const char* zone) : mOld(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~LocalZone()
    {
        if (mOld.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", mOld);
        tzset();
    }
    LocalZone(const LocalZone&) = delete;
    LocalZone& operator=(const LocalZone&) = delete;

private:
    QByteArray mOld;
};

// Stops the clock at a local time ("yyyy-MM-dd hh:mm:ss").
inline void setNow(const QString& local)
{
    Clock::setFrozen(true);
    const QDateTime target = QDateTime::fromString(local, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    Clock::advance(target.toMSecsSinceEpoch() - Clock::nowMs());
}

// A day file made from the installation's template, its "statisticsjson"
// row holding `text` as it stands.
inline bool writeDayText(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    if (!QFile::copy(QStringLiteral("ResStatisticsNULL.db"), path))
        return false;
    TestDb db(path);
    QSqlQuery q = db.query();
    q.prepare(QStringLiteral("insert into resstatistics (name, value1, value2) values ('statisticsjson', ?, '')"));
    q.addBindValue(QString::fromUtf8(text));
    return q.exec();
}

// A day file made from the installation's template, holding `day`.
inline bool writeDayFile(const QString& path, const CountGroupList& day)
{
    return writeDayText(path, QJsonDocument(StuCountToJson(day)).toJson());
}

// The "statisticsjson" row of a day file; no groups and an empty date when there is none.
inline CountGroupList readDayFile(const QString& path)
{
    CountGroupList day;
    TestDb db(path);
    const QList<QStringList> rows =
        db.rows(QStringLiteral("select value1 from resstatistics where name='statisticsjson'"));
    if (!rows.isEmpty())
        StuCountFromJson(day, QJsonDocument::fromJson(rows.first().first().toUtf8()).object());
    return day;
}

inline int rowCount(const QString& path)
{
    TestDb db(path);
    const QList<QStringList> rows = db.rows(QStringLiteral("select count(*) from resstatistics"));
    return rows.isEmpty() ? -1 : rows.first().first().toInt();
}

// One day of one group: `cameras` cameras of `detects` detections, all zero.
inline CountGroupList oneGroupDay(const QString& date, const QString& name, int cameras, int detects,
                                  int morningStart = 8)
{
    CountGroupList day;
    day.date = date;
    CountGroup g;
    g.morningStart = morningStart;
    initStuCountGroup(g, name, cameras, detects);
    day.groups.append(g);
    return day;
}

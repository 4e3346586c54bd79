// The statistics model with its database worker: hour slots, cycle counts,
// the day check and day files, the configuration file and the screen's queries.
#include <QSignalSpy>
#include <QJsonArray>
#include <QScopeGuard>
#include <QtTest>
#include <climits>

#include "core/main.h"
#include "core/userwarning.h"
#include "cutwrite.h"
#include "userwarnings.h"
#include "diskfaults.h"
#include "killpoint.h"
#include "logwatch.h"
#include "platform/commandrunner.h"
#include "statsfiles.h"
#include "stats/resstatisticsdatabase.h"
#include "stats/resstatisticsparam.h"
#include "testdb.h"
#include "testinstall.h"

namespace {

const QString kLive = QStringLiteral("ResStatistics.db");
const QString kTemplate = QStringLiteral("ResStatisticsNULL.db");

QString dayFile(const QString& date)
{
    return QStringLiteral("ResStatistics/") + date + QStringLiteral(".db");
}

void writeConfig(const QByteArray& json)
{
    QFile f(QStringLiteral("resstatistics.json"));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(json);
}

qint64 secsAt(const char* local)
{
    return QDateTime::fromString(QLatin1String(local), QStringLiteral("yyyy-MM-dd hh:mm:ss")).toSecsSinceEpoch();
}

// The day start "resstatistics.json" holds; -1 when it is no JSON object.
qint64 storedDayStart()
{
    QFile config(QStringLiteral("resstatistics.json"));
    if (!config.open(QIODevice::ReadOnly))
        return -1;
    const QJsonDocument doc = QJsonDocument::fromJson(config.readAll());
    return doc.isObject() ? doc.object().value("time").toString().toLongLong() : -1;
}

QByteArray configFor(const QString& dayStartLocal, int ms = 8, int me = 20, int ns = 20, int ne = 8)
{
    const qint64 secs = QDateTime::fromString(dayStartLocal, QStringLiteral("yyyy-MM-dd hh:mm:ss")).toSecsSinceEpoch();
    return QStringLiteral("{\"time\":\"%1\",\"morningsStart\":%2,\"morningsEnd\":%3,\"nightStart\":%4,\"nightEnd\":%5}")
        .arg(secs)
        .arg(ms)
        .arg(me)
        .arg(ns)
        .arg(ne)
        .toUtf8();
}

// The cycles of group "default" the count query finds in a window.
int cyclesBetween(const char* from, const char* to)
{
    QJsonObject answer;
    ResStatisticsDatabase::loadCount(QLatin1String(from), QLatin1String(to), answer, QStringLiteral("default"));
    int cycles = 0;
    for (const QJsonValue& v : answer.value(QStringLiteral("detect_all")).toArray())
        cycles += v.toInt();
    return cycles;
}

const QDate kFirstDay(2026, 12, 17);

// The cycles the count query finds in each statistics day (08:00 to 07:59:59
// the next morning) from kFirstDay to 2026-12-23.
QList<int> cyclesPerDay()
{
    QList<int> perDay;
    for (QDate day = kFirstDay; day <= QDate(2026, 12, 23); day = day.addDays(1)) {
        const QString from = day.toString(Qt::ISODate) + QStringLiteral(" 08:00:00");
        const QString to = day.addDays(1).toString(Qt::ISODate) + QStringLiteral(" 07:59:59");
        perDay << cyclesBetween(qPrintable(from), qPrintable(to));
    }
    return perDay;
}

// isMove of the save that the next day check asks for.
bool checkMoves(ResStatisticsParam& model)
{
    QSignalSpy spy(&model, &ResStatisticsParam::sigSaveRecord);
    model.checkDate();
    return spy.count() == 1 && spy.first().at(2).toBool();
}

const QList<bool> kAllOK{true, true, true};

// Whole cycles of two detections, all OK.
void runCycles(ResStatisticsParam& model, int cycles)
{
    for (int cycle = 0; cycle < cycles; ++cycle) {
        model.addRecord(0, 0, kAllOK, false);
        model.addRecord(1, 0, kAllOK, true);
    }
}

int sum(const QList<int>& hourly)
{
    int total = 0;
    for (int n : hourly)
        total += n;
    return total;
}

// The cycles of the first group of a day file.
int cyclesIn(const QString& path)
{
    const CountGroupList day = readDayFile(path);
    return day.groups.isEmpty() ? -1 : sum(day.groups[0].total.total.OK);
}

// The hour each count of the shown group's cycle totals is drawn under, per shift.
QMap<int, int> drawn(const ResStatisticsParam& model, ShiftType shift)
{
    const QList<int> labels = model.getShiftTimeList(shift);
    const QList<int> counts = model.getRes(shift, true, 8, 8);
    QMap<int, int> at;
    for (int i = 0; i < counts.size(); ++i) {
        if (counts[i] != 0)
            at[labels.value(i, -1)] = counts[i];
    }
    return at;
}

// What the statistics screen shows of the shown group's cycle totals, per
// shift: OK/NG totals, the hours of the chart and its OK bars.
QStringList shiftFigures(const ResStatisticsParam& model)
{
    const auto joined = [](const QList<int>& values) {
        QStringList texts;
        for (int v : values)
            texts << QString::number(v);
        return texts.join(QLatin1Char(' '));
    };
    QStringList figures;
    for (ShiftType shift : {MorningShift, NightShift}) {
        figures << QStringLiteral("%1/%2 at %3 bars %4")
                       .arg(model.getCount(shift, true, 8, 8))
                       .arg(model.getCount(shift, false, 8, 8))
                       .arg(joined(model.getShiftTimeList(shift)), joined(model.getRes(shift, true, 8, 8)));
    }
    return figures;
}

// Shows the day file at `path` as the statistics screen does.
bool showFile(ResStatisticsParam& model, const QString& path)
{
    QSignalSpy loaded(&model, &ResStatisticsParam::sigLoadFinish);
    model.slotUpdateRecord(1, path);
    if (!loaded.wait() || !loaded.first().first().toBool())
        return false;
    model.shownGroupName = QStringLiteral("default");
    return true;
}

} // namespace

class TestResStatistics : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        numCamera = 3;
        gDNum = 2;
    }

    void hourSlots_data()
    {
        QTest::addColumn<QString>("at");
        QTest::addColumn<QString>("date");
        QTest::addColumn<int>("slot");
        QTest::newRow("half an hour in") << "2024-03-05 08:30:00"
                                         << "2024-03-05" << 0;
        QTest::newRow("last minute of the day") << "2024-03-06 07:59:00"
                                                << "2024-03-05" << 23;
        // The cycle itself begins the next day, not only the minute check.
        QTest::newRow("past the day, no check ran") << "2024-03-06 08:10:00"
                                                    << "2024-03-06" << 0;
        QTest::newRow("afternoon") << "2024-03-05 15:00:00"
                                   << "2024-03-05" << 7;
    }
    void hourSlots()
    {
        QFETCH(QString, at);
        QFETCH(QString, date);
        QFETCH(int, slot);
        TestInstall inst;
        QVERIFY(inst.isValid());
        setNow(QStringLiteral("2024-03-05 08:00:30"));
        ResStatisticsParam model;
        model.init(QStringLiteral("default"), 2);
        QCOMPARE(model.getCurDBDate(), QStringLiteral("2024-03-05"));
        setNow(at);
        model.addRecord(0, 3, kAllOK, true);
        QCOMPARE(model.getCurDBDate(), date);
        const CountGroup& g = model.counts().groups.first();
        QCOMPARE(g.total.total.OK.indexOf(1), slot);
        QCOMPARE(g.total.total.OK.count(1), 1);
    }

    // Stopped and started again: the day that ended meanwhile is closed at
    // the start, and the first cycles go into the day and hour they
    // happened in.
    void firstCyclesAfterAStop_data()
    {
        QTest::addColumn<QString>("restart");
        QTest::addColumn<QString>("runningDate");
        QTest::addColumn<int>("slot"); // of the cycles after the restart
        QTest::newRow("next morning") << "2026-12-21 09:00:00"
                                      << "2026-12-21" << 1;
        QTest::newRow("days later") << "2026-12-24 09:00:00"
                                    << "2026-12-24" << 1;
        QTest::newRow("same night") << "2026-12-21 03:00:00"
                                    << "2026-12-20" << 19;
    }
    void firstCyclesAfterAStop()
    {
        QFETCH(QString, restart);
        QFETCH(QString, runningDate);
        QFETCH(int, slot);
        TestInstall inst;
        setNow(QStringLiteral("2026-12-20 17:00:00"));
        {
            ResStatisticsParam model;
            model.init(QStringLiteral("default"), 2);
            runCycles(model, 2);
            model.flush();
        }
        setNow(restart);
        ResStatisticsParam model;
        model.init(QStringLiteral("default"), 2);
        QCOMPARE(model.getCurDBDate(), runningDate);
        runCycles(model, 2);
        model.flush();

        const bool closed = runningDate != QLatin1String("2026-12-20");
        const CountGroupList live = readDayFile(kLive);
        QCOMPARE(live.date, runningDate);
        QList<int> expected(QVector<int>(24, 0).toList());
        expected[slot] = 2;
        if (!closed)
            expected[9] = 2;
        QCOMPARE(live.groups[0].total.total.OK, expected);
        QCOMPARE(QFileInfo::exists(dayFile("2026-12-20")), closed);
        if (closed) {
            QList<int> first(QVector<int>(24, 0).toList());
            first[9] = 2;
            QCOMPARE(readDayFile(dayFile("2026-12-20")).groups[0].total.total.OK, first);
        }
        const QString at = QDateTime::fromString(restart, QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                               .toString(QStringLiteral("yyyy-MM-dd hh:00:00"));
        QCOMPARE(cyclesBetween(qPrintable(at), qPrintable(at)), 2);
        QCOMPARE(cyclesBetween("2026-12-20 08:00:00", "2026-12-20 23:59:59"), 2);
    }

    // Two detections on three cameras, camera 1 NG in detection 0 only.
    void cycleCounts()
    {
        TestInstall inst;
        setNow(QStringLiteral("2024-03-05 09:15:00"));
        ResStatisticsParam model;
        model.init(QStringLiteral("default"), 2);
        QSignalSpy added(&model, &ResStatisticsParam::sigRecordAdded);
        model.addRecord(0, 9, {true, false, true}, false);
        model.addRecord(1, 9, kAllOK, true);
        QCOMPARE(added.count(), 2);

        model.slotUpdateRecord(0, QString());
        model.shownGroupName = QStringLiteral("default");
        int ok = 0;
        int ng = 0;
        for (int c = 0; c < 3; ++c) {
            for (int d = 0; d < 2; ++d) {
                ok += model.getCount(AllDay, true, c, d);
                ng += model.getCount(AllDay, false, c, d);
            }
        }
        QCOMPARE(ok, 5);
        QCOMPARE(ng, 1);
        QCOMPARE(model.getCount(AllDay, false, 8, 0), 1);
        QCOMPARE(model.getCount(AllDay, true, 8, 1), 1);
        QCOMPARE(model.getCount(AllDay, true, 0, 8), 1);
        QCOMPARE(model.getCount(AllDay, false, 1, 8), 1);
        QCOMPARE(model.getCount(AllDay, true, 2, 8), 1);
        QCOMPARE(model.getCount(AllDay, false, 8, 8), 1);
        QCOMPARE(model.getCount(AllDay, true, 8, 8), 0);
        QCOMPARE(model.getCount(MorningShift, false, 8, 8), 1);

        // The next cycle starts clean.
        model.addRecord(0, 9, kAllOK, false);
        model.addRecord(1, 9, kAllOK, true);
        model.slotUpdateRecord(0, QString());
        QCOMPARE(model.getCount(AllDay, true, 8, 8), 1);
        QCOMPARE(model.getCount(AllDay, true, 1, 8), 1);
    }

    // Indexes beyond the group's records grow it instead of reaching past it.
    void recordsGrowOnDemand()
    {
        TestInstall inst;
        setNow(QStringLiteral("2024-03-05 09:15:00"));
        ResStatisticsParam model;
        model.init(QStringLiteral("default"), 2);
        model.addRecord(5, 9, {true, true, true, false}, true);
        model.addRecord(-1, 9, kAllOK, true);
        const CountGroup& g = model.counts().groups.first();
        QCOMPARE(g.datas.size(), 4);
        QCOMPARE(g.datas[3].data.size(), 6);
        QCOMPARE(g.datas[3].data[5].NG[1], 1);
        QCOMPARE(g.total.data[5].NG[1], 1);
        QCOMPARE(g.total.total.NG[1], 1);
    }

    void dayChange_data()
    {
        QTest::addColumn<QString>("checkAt");
        QTest::addColumn<bool>("over");
        QTest::addColumn<QString>("newDate");
        QTest::newRow("86399 s") << "2024-03-06 07:59:59" << false << "2024-03-05";
        QTest::newRow("86400 s") << "2024-03-06 08:00:00" << true << "2024-03-06";
        QTest::newRow("after two days off") << "2024-03-08 07:00:00" << true << "2024-03-07";
    }
    void dayChange()
    {
        QFETCH(QString, checkAt);
        QFETCH(bool, over);
        QFETCH(QString, newDate);
        TestInstall inst;
        setNow(QStringLiteral("2024-03-05 09:00:00"));
        ResStatisticsParam model;
        model.init(QStringLiteral("moldA"), 2);
        QSignalSpy closed(&model, &ResStatisticsParam::sigDayClosed);
        model.addRecord(0, 9, kAllOK, false);
        model.addRecord(1, 9, {true, false, true}, true);
        setNow(checkAt);
        QCOMPARE(checkMoves(model), over);
        QCOMPARE(closed.count(), over ? 1 : 0);
        QCOMPARE(model.getCurDBDate(), newDate);
        model.flush();

        const QString closedFile = dayFile(QStringLiteral("2024-03-05"));
        QCOMPARE(QFileInfo::exists(closedFile), over);
        const CountGroupList live = readDayFile(kLive);
        QCOMPARE(live.date, newDate);
        QCOMPARE(live.groups.size(), 1);
        QCOMPARE(live.groups[0].groupName, QStringLiteral("moldA"));
        QCOMPARE(live.groups[0].total.total.NG[1], over ? 0 : 1);
        if (over) {
            const CountGroupList stored = readDayFile(closedFile);
            QCOMPARE(stored.date, QStringLiteral("2024-03-05"));
            QCOMPARE(stored.groups[0].total.total.NG[1], 1);
            QCOMPARE(stored.groups[0].datas[1].data[1].NG[1], 1);
            QCOMPARE(rowCount(kLive), 1);
            // The new day's start is kept for the next run.
            QCOMPARE(storedDayStart(), model.dayStart());
            QCOMPARE(QDateTime::fromSecsSinceEpoch(model.dayStart()).time(), QTime(8, 0));
        }
    }

    // Started before the morning hour: the day that began the morning
    // before runs on, and the minute check does not close it.
    void startBeforeMorningHour()
    {
        TestInstall inst;
        setNow(QStringLiteral("2024-03-05 03:00:00"));
        ResStatisticsParam model;
        model.init(QStringLiteral("default"), 2);
        QCOMPARE(model.getCurDBDate(), QStringLiteral("2024-03-04"));
        QVERIFY(QFileInfo::exists(QStringLiteral("resstatistics.json")));
        for (int minute = 1; minute <= 3; ++minute) {
            setNow(QStringLiteral("2024-03-05 03:0%1:00").arg(minute));
            QVERIFY(!checkMoves(model));
        }
        model.addRecord(0, 3, kAllOK, true);
        QCOMPARE(model.counts().groups.first().total.total.OK[19], 1);
    }

    // The clock set back behind the day start: the day is closed once and
    // the new one starts at the latest morning hour.
    void clockSetBack()
    {
        TestInstall inst;
        setNow(QStringLiteral("2024-03-05 10:00:00"));
        ResStatisticsParam model;
        model.init(QStringLiteral("default"), 2);
        model.addRecord(0, 10, kAllOK, true);
        setNow(QStringLiteral("2024-03-04 12:00:00"));
        QVERIFY(checkMoves(model));
        QCOMPARE(model.getCurDBDate(), QStringLiteral("2024-03-04"));
        setNow(QStringLiteral("2024-03-04 12:01:00"));
        QVERIFY(!checkMoves(model));
        model.flush();
        QCOMPARE(readDayFile(dayFile("2024-03-05")).groups[0].total.total.OK[2], 1);
    }

    // Stopped, the clock set back, started again (the panel's clock setting
    // restarts so): the day the running-day file holds is closed under its
    // own date when the clock names another day, the running day starts
    // from the clock, and the count query gives every day what it gave
    // before the stop. The cycles after the start go into the day they
    // happened in, and so do those once the clock has run into the next day
    // again (closed already, unless the clock stayed within the day).
    void startAfterClockSetBack_data()
    {
        QTest::addColumn<QString>("stopped");
        QTest::addColumn<QString>("restart");
        QTest::addColumn<QString>("heldDate");    // the running day at the stop
        QTest::addColumn<QString>("runningDate"); // the running day after the start
        QTest::newRow("one hour within the day") << "2026-12-22 01:05:00"
                                                 << "2026-12-22 00:05:00"
                                                 << "2026-12-21"
                                                 << "2026-12-21";
        QTest::newRow("one hour across the day start") << "2026-12-22 08:30:00"
                                                       << "2026-12-22 07:30:00"
                                                       << "2026-12-22"
                                                       << "2026-12-21";
        QTest::newRow("one day") << "2026-12-22 01:05:00"
                                 << "2026-12-21 01:05:00"
                                 << "2026-12-21"
                                 << "2026-12-20";
        QTest::newRow("three days") << "2026-12-22 01:05:00"
                                    << "2026-12-19 01:05:00"
                                    << "2026-12-21"
                                    << "2026-12-18";
    }
    void startAfterClockSetBack()
    {
        QFETCH(QString, stopped);
        QFETCH(QString, restart);
        QFETCH(QString, heldDate);
        QFETCH(QString, runningDate);
        TestInstall inst;
        const QDateTime stopAt = QDateTime::fromString(stopped, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        {
            // A day of its own number of cycles each, 2026-12-18 on.
            ResStatisticsParam model;
            setNow(QStringLiteral("2026-12-18 09:00:00"));
            model.init(QStringLiteral("default"), 2);
            int cycles = 1;
            for (QDateTime at(QDate(2026, 12, 18), QTime(9, 0)); at < stopAt; at = at.addDays(1)) {
                setNow(at.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
                model.checkDate();
                runCycles(model, cycles++);
            }
            setNow(stopped);
            model.checkDate();
            runCycles(model, 10);
            QCOMPARE(model.getCurDBDate(), heldDate);
            QVERIFY(model.flush());
        }
        QVERIFY(!QFileInfo::exists(dayFile(heldDate)));
        const QList<int> before = cyclesPerDay();

        setNow(restart);
        ResStatisticsParam model;
        model.init(QStringLiteral("default"), 2);
        QCOMPARE(model.getCurDBDate(), runningDate);
        QVERIFY(model.flush());
        QCOMPARE(cyclesPerDay(), before);
        const int held = int(kFirstDay.daysTo(QDate::fromString(heldDate, Qt::ISODate)));
        if (heldDate != runningDate)
            QCOMPARE(cyclesIn(dayFile(heldDate)), before[held]);
        else
            QVERIFY(!QFileInfo::exists(dayFile(heldDate)));
        QCOMPARE(readDayFile(kLive).date, runningDate);

        QList<int> expected = before;
        const int running = int(kFirstDay.daysTo(QDate::fromString(runningDate, Qt::ISODate)));
        runCycles(model, 3);
        setNow(QDateTime::fromString(restart, QStringLiteral("yyyy-MM-dd hh:mm:ss"))
                   .addSecs(60)
                   .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        model.checkDate();
        QVERIFY(model.flush());
        expected[running] += 3;
        QCOMPARE(cyclesPerDay(), expected);

        // On into the next day, whose date is closed already.
        setNow(QDate::fromString(runningDate, Qt::ISODate).addDays(1).toString(Qt::ISODate) +
               QStringLiteral(" 08:01:00"));
        model.checkDate();
        runCycles(model, 2);
        QVERIFY(model.flush());
        expected[running + 1] += 2;
        QCOMPARE(cyclesPerDay(), expected);
    }

    // The days around a change of summer time, in a zone that has one: the
    // day is closed once, at the morning hour, whether it has 23 or 25 hours.
    void summerTimeChange_data()
    {
        QTest::addColumn<QString>("start");    // during the running day
        QTest::addColumn<QString>("checking"); // minute checks begin here, for 120 minutes
        QTest::addColumn<QString>("newDate");
        QTest::newRow("fall-back, 25 hours") << "2024-10-26 09:00:00"
                                             << "2024-10-27 06:30:00"
                                             << "2024-10-27";
        QTest::newRow("spring-forward, 23 hours") << "2024-03-30 09:00:00"
                                                  << "2024-03-31 06:30:00"
                                                  << "2024-03-31";
    }
    void summerTimeChange()
    {
        QFETCH(QString, start);
        QFETCH(QString, checking);
        QFETCH(QString, newDate);
        LocalZone zone("Europe/Berlin");
        TestInstall inst;
        setNow(start);
        ResStatisticsParam model;
        model.init(QStringLiteral("default"), 2);
        setNow(checking);
        QStringList closedAt;
        for (int minute = 0; minute < 120; ++minute) {
            Clock::advance(60000);
            if (checkMoves(model))
                closedAt << Clock::currentDateTime().toString(QStringLiteral("hh:mm"));
        }
        QCOMPARE(closedAt, QStringList{QStringLiteral("08:00")});
        QCOMPARE(model.getCurDBDate(), newDate);
    }

    // The morning hour moved later during the day: the running day keeps its
    // start (its counts stay on their hours) and is closed once, when the
    // next day begins at the new hour.
    void morningHourMovedLater()
    {
        TestInstall inst;
        setNow(QStringLiteral("2024-03-05 09:30:00"));
        ResStatisticsParam model;
        model.init(QStringLiteral("default"), 2);
        model.addRecord(0, 9, kAllOK, true);
        QCOMPARE(model.counts().groups[0].total.total.OK[1], 1);

        // What the statistics screen does with confirmed new hours.
        QJsonObject hours{{"morningsStart", 10}, {"morningsEnd", 22}, {"nightStart", 22}, {"nightEnd", 10}};
        QVERIFY(model.checkParam(hours));
        model.laodConfigFromJson(hours);
        model.setCurGroup();
        model.saveConfig();
        int moves = checkMoves(model) ? 1 : 0;
        QCOMPARE(model.getCurDBDate(), QStringLiteral("2024-03-05"));
        model.flush();

        // The count query finds the cycle at 09:00, where it happened.
        QJsonObject answer;
        ResStatisticsDatabase::loadCount(QStringLiteral("2024-03-05 08:00:00"), QStringLiteral("2024-03-05 11:59:59"),
                                         answer, QStringLiteral("default"));
        QCOMPARE(answer.value("detect_all").toArray(), (QJsonArray{0, 1, 0, 0}));

        for (const char* at : {"2024-03-05 10:00:00", "2024-03-05 23:00:00", "2024-03-06 08:00:00",
                               "2024-03-06 09:59:00", "2024-03-06 10:00:00", "2024-03-06 10:01:00"}) {
            setNow(QLatin1String(at));
            if (QLatin1String(at) == QLatin1String("2024-03-06 10:00:00")) {
                // The day runs 26 hours: a cycle at 09:20 on its second
                // morning is counted in the hour it happened in.
                setNow(QStringLiteral("2024-03-06 09:20:00"));
                model.addRecord(0, 9, kAllOK, true);
                model.flush();
                QCOMPARE(cyclesBetween("2024-03-06 09:00:00", "2024-03-06 09:59:59"), 1);
                QCOMPARE(cyclesBetween("2024-03-06 07:00:00", "2024-03-06 07:59:59"), 0);
                setNow(QLatin1String(at));
            }
            if (checkMoves(model)) {
                ++moves;
                QCOMPARE(QLatin1String(at), QLatin1String("2024-03-06 10:00:00"));
            }
        }
        QCOMPARE(moves, 1);
        QCOMPARE(model.getCurDBDate(), QStringLiteral("2024-03-06"));
        QCOMPARE(QDateTime::fromSecsSinceEpoch(model.dayStart()).time(), QTime(10, 0));
        model.flush();
        const CountGroupList closed = readDayFile(dayFile("2024-03-05"));
        QCOMPARE(closed.groups.size(), 1);
        QCOMPARE(closed.groups[0].morningStart, 8);
        QCOMPARE(closed.groups[0].total.total.OK[1], 1);
        QCOMPARE(closed.groups[0].total.total.OK.value(25), 1);
        QCOMPARE(readDayFile(kLive).groups[0].morningStart, 10);
        // Closed, the day still gives the cycle at 09:00 on its second morning.
        ResStatisticsDatabase::loadCount(QStringLiteral("2024-03-06 08:00:00"), QStringLiteral("2024-03-06 09:59:59"),
                                         answer, QStringLiteral("default"));
        QCOMPARE(answer.value("detect_all").toArray(), (QJsonArray{0, 1}));
    }

    // Closing a day whose date is already closed adds the counts into that file.
    void rotationOntoExistingDay()
    {
        TestInstall inst;
        CountGroupList earlier = oneGroupDay(QStringLiteral("2024-03-05"), QStringLiteral("default"), 3, 2);
        earlier.groups[0].total.total.OK[2] = 5;
        earlier.groups[0].datas[0].data[1].NG[20] = 2;
        CountGroupList other = oneGroupDay(QStringLiteral("2024-03-05"), QStringLiteral("other"), 1, 1);
        earlier.groups.append(other.groups[0]);
        QVERIFY(writeDayFile(dayFile("2024-03-05"), earlier));

        setNow(QStringLiteral("2024-03-05 10:00:00"));
        ResStatisticsParam model;
        model.init(QStringLiteral("default"), 2);
        model.addRecord(0, 10, kAllOK, true);
        setNow(QStringLiteral("2024-03-06 08:00:00"));
        QVERIFY(checkMoves(model));
        model.flush();

        const CountGroupList merged = readDayFile(dayFile("2024-03-05"));
        QCOMPARE(merged.date, QStringLiteral("2024-03-05"));
        QCOMPARE(merged.groups.size(), 2);
        QCOMPARE(merged.groups[0].total.total.OK[2], 6);
        QCOMPARE(merged.groups[0].datas[0].data[1].NG[20], 2);
        QCOMPARE(merged.groups[0].datas[0].data[0].OK[2], 1);
        QCOMPARE(merged.groups[1].groupName, QStringLiteral("other"));
        QCOMPARE(readDayFile(kLive).date, QStringLiteral("2024-03-06"));
    }

    // The disk fills just before the day change, so the day that ended
    // cannot be stored under its date. Nothing is written over it: it stays
    // in the running-day file and is stored at the first save after room is
    // made (the next minute, a stop, a start), the new day's cycles after
    // it. The failure and the success are logged once each per run.
    void endedDayKeptOnAFullDisk_data()
    {
        QTest::addColumn<QString>("freed");
        QTest::addColumn<int>("endedCycles"); // stored under 2027-03-20
        QTest::addColumn<int>("newCycles");   // stored under 2027-03-21
        QTest::addColumn<int>("storedLater"); // logged: stored after a failure
        QTest::newRow("next minute") << "minute" << 11 << 2 << 1;
        QTest::newRow("at a stop") << "stop" << 11 << 2 << 1;
        // Stopped and started again while the disk is still full: what
        // could not be saved before the stop is lost, the stored day is
        // not. The start stores it at once, since the file holds it as it
        // stands and moving it under its date takes no room.
        QTest::newRow("restart on the full disk") << "restart" << 9 << 2 << 0;
        QTest::newRow("full over the next day change") << "next day" << 11 << 2 << 1;
    }
    void endedDayKeptOnAFullDisk()
    {
        QFETCH(QString, freed);
        QFETCH(int, endedCycles);
        QFETCH(int, newCycles);
        QFETCH(int, storedLater);
        TestInstall inst;
        CountGroupList held = oneGroupDay(QStringLiteral("2027-03-20"), QStringLiteral("default"), 3, 2);
        held.groups[0].total.total.OK[23] = 7;
        QVERIFY(writeDayFile(kLive, held));
        writeConfig(configFor(QStringLiteral("2027-03-20 08:00:00")));
        setNow(QStringLiteral("2027-03-21 07:58:20"));
        auto model = std::make_unique<ResStatisticsParam>();
        model->init(QStringLiteral("default"), 2);
        runCycles(*model, 2);
        setNow(QStringLiteral("2027-03-21 07:59:20"));
        QVERIFY(!checkMoves(*model));
        model->flush();

        LogWatch log;
        auto disk = std::make_unique<FileSizeLimit>(0);
        QVERIFY(disk->isSet());
        runCycles(*model, 2);
        setNow(QStringLiteral("2027-03-21 08:00:20"));
        QVERIFY(checkMoves(*model));
        // The new day start cannot be written either: the old one stays whole.
        QCOMPARE(storedDayStart(), secsAt("2027-03-20 08:00:00"));
        setNow(QStringLiteral("2027-03-21 08:10:00"));
        runCycles(*model, 2);
        model->flush(); // the saves before it are done
        const int lines = log.count(QStringLiteral("."));
        setNow(QStringLiteral("2027-03-21 08:11:00"));
        model->checkDate();
        model->flush();
        const int retryLines = log.count(QStringLiteral(".")) - lines;
        QCOMPARE(readDayFile(kLive).date, QStringLiteral("2027-03-20"));
        QCOMPARE(cyclesIn(kLive), 9);

        QString running = QStringLiteral("2027-03-21");
        if (freed == QLatin1String("minute")) {
            disk.reset();
            setNow(QStringLiteral("2027-03-21 08:12:00"));
            model->checkDate();
        } else if (freed == QLatin1String("stop")) {
            disk.reset();
            model->flush();
        } else if (freed == QLatin1String("restart")) {
            model.reset();
            setNow(QStringLiteral("2027-03-21 08:20:00"));
            UserWarnings warned;
            model = std::make_unique<ResStatisticsParam>();
            model->init(QStringLiteral("default"), 2);
            QCOMPARE(warned.texts, QStringList()); // a full disk is no damaged file
            QVERIFY(!CommandRunner::instance().recorded().contains(QStringLiteral("reboot")));
            runCycles(*model, 2);
            setNow(QStringLiteral("2027-03-21 08:21:00"));
            model->checkDate();
            model->flush();
            disk.reset();
            setNow(QStringLiteral("2027-03-21 08:22:00"));
            model->checkDate();
        } else {
            setNow(QStringLiteral("2027-03-22 08:00:20"));
            QVERIFY(checkMoves(*model));
            setNow(QStringLiteral("2027-03-22 08:01:20"));
            model->checkDate();
            model->flush();
            disk.reset();
            setNow(QStringLiteral("2027-03-22 08:02:20"));
            model->checkDate();
            running = QStringLiteral("2027-03-22");
        }
        model->flush();
        if (running == QLatin1String("2027-03-22")) {
            QCOMPARE(cyclesIn(dayFile("2027-03-21")), newCycles);
            QCOMPARE(log.count(QStringLiteral("^statistics day 2027-03-21 could not be stored")), 1);
            QCOMPARE(log.count(QStringLiteral("^statistics day 2027-03-21 is stored")), 1);
        }
        const CountGroupList ended = readDayFile(dayFile("2027-03-20"));
        QCOMPARE(ended.date, QStringLiteral("2027-03-20"));
        QCOMPARE(ended.groups.size(), 1);
        QCOMPARE(sum(ended.groups[0].total.total.OK), endedCycles);
        QCOMPARE(readDayFile(kLive).date, running);
        if (running == QLatin1String("2027-03-21"))
            QCOMPARE(cyclesIn(kLive), newCycles);
        QCOMPARE(log.count(QStringLiteral("^statistics day 2027-03-20 could not be stored")), 1);
        QCOMPARE(log.count(QStringLiteral("^statistics day 2027-03-20 is stored")), storedLater);
        QCOMPARE(retryLines, 0); // tried again without a word
    }

    // The day change adds the running day to a day file of the same date
    // (the clock was set back meanwhile), and the program is killed right
    // after: the next start counts the day once.
    void killedDayCloseCountsTheDayOnce()
    {
        TestInstall inst;
        CountGroupList day = oneGroupDay(QStringLiteral("2024-03-05"), QStringLiteral("default"), 3, 2);
        day.groups[0].total.total.OK[2] = 7;
        for (CountCamera& camera : day.groups[0].datas)
            camera.total.OK[2] = 7;
        QVERIFY(writeDayFile(dayFile("2024-03-05"), day));
        QVERIFY(writeDayFile(kLive, day));
        writeConfig(configFor(QStringLiteral("2024-03-05 08:00:00")));
        setNow(QStringLiteral("2024-03-06 08:00:20"));
        const ChildEnd end = runInChild([] {
            ResStatisticsDatabase::setDayClosedSeam([] { killHere(); });
            ResStatisticsParam model;
            model.init(QStringLiteral("default"), 2); // closes the day that ended
            model.flush();
        });
        QCOMPARE(end, ChildEnd::Killed);
        QCOMPARE(cyclesIn(dayFile("2024-03-05")), 14);

        {
            ResStatisticsParam model;
            model.init(QStringLiteral("default"), 2);
            model.flush();
        }
        const CountGroupList closed = readDayFile(dayFile("2024-03-05"));
        QCOMPARE(sum(closed.groups[0].total.total.OK), 14);
        for (const CountCamera& camera : closed.groups[0].datas)
            QCOMPARE(sum(camera.total.OK), 14);
        QCOMPARE(readDayFile(kLive).date, QStringLiteral("2024-03-06"));
        QCOMPARE(cyclesIn(kLive), 0);
    }

    // A running-day file that another program holds at the start is no
    // damaged file: it is waited for and left as it is, and nothing
    // restarts. The counts wait in memory while it is held and then go in
    // with the day it holds; a day of an earlier date under that date.
    void heldRunningDayLeftAsItIs_data()
    {
        QTest::addColumn<QString>("heldDate");
        QTest::newRow("the running day") << "2024-03-05";
        QTest::newRow("an earlier day") << "2024-03-04";
    }
    void heldRunningDayLeftAsItIs()
    {
        QFETCH(QString, heldDate);
        TestInstall inst;
        CountGroupList held = oneGroupDay(heldDate, QStringLiteral("default"), 3, 2);
        held.groups[0].total.total.OK[1] = 5;
        QVERIFY(writeDayFile(kLive, held));
        writeConfig(configFor(QStringLiteral("2024-03-05 08:00:00")));
        QFile live(kLive);
        QVERIFY(live.open(QIODevice::ReadOnly));
        const QByteArray before = live.readAll();
        live.close();
        auto lock = std::make_unique<TestDb>(kLive, QStringLiteral("lock"));
        lock->exec(QStringLiteral("BEGIN EXCLUSIVE"));
        Clock::setScale(0); // the waits pass at once
        auto back = qScopeGuard([] { Clock::reset(); });
        UserWarnings warned;
        setNow(QStringLiteral("2024-03-05 09:00:00"));

        ResStatisticsParam model;
        model.init(QStringLiteral("default"), 2);
        QCOMPARE(warned.texts, QStringList());
        QVERIFY(!CommandRunner::instance().recorded().contains(QStringLiteral("reboot")));
        model.addRecord(0, 9, kAllOK, true);
        model.flush(); // still held: nothing is written over it
        lock.reset();
        QVERIFY(live.open(QIODevice::ReadOnly));
        QVERIFY(live.readAll() == before);
        live.close();
        model.addRecord(0, 9, kAllOK, true);
        model.flush();
        model.flush(); // a second save adds the held day no second time
        const CountGroupList running = readDayFile(kLive);
        QCOMPARE(running.date, QStringLiteral("2024-03-05"));
        if (heldDate == running.date) {
            QCOMPARE(running.groups[0].total.total.OK[1], 5 + 2);
        } else {
            QCOMPARE(running.groups[0].total.total.OK[1], 2);
            QCOMPARE(readDayFile(dayFile(heldDate)).groups[0].total.total.OK[1], 5);
        }
    }

    // A running-day file on a read-only disk, whole or with a write a kill
    // cut beside it (its journal, which SQLite cannot roll back without
    // writing), is no damaged file: no warning, no restore, no restart, the
    // file left as it is. The counts wait in memory; once the disk can be
    // written they go in with the day the file holds (the cut write rolled
    // back), never over it.
    void readOnlyRunningDayLeftAsItIs_data()
    {
        QTest::addColumn<bool>("cut");
        QTest::newRow("whole") << false;
        QTest::newRow("a write cut by a kill") << true;
    }
    void readOnlyRunningDayLeftAsItIs()
    {
        QFETCH(bool, cut);
        TestInstall inst;
        CountGroupList held = oneGroupDay(QStringLiteral("2024-03-05"), QStringLiteral("default"), 3, 2);
        held.groups[0].total.total.OK[1] = 5;
        QVERIFY(writeDayFile(kLive, held));
        writeConfig(configFor(QStringLiteral("2024-03-05 08:00:00")));
        if (cut) {
            QVERIFY(cutWrite(kLive, CutAt::BeforeCommit, [](QSqlQuery& q) {
                q.prepare(QStringLiteral("insert into resstatistics values (?, ?, '')"));
                for (int i = 0; i < 200; ++i) {
                    q.addBindValue(QStringLiteral("cut%1").arg(i));
                    q.addBindValue(QString(1000, QLatin1Char('c')));
                    if (!q.exec())
                        return false;
                }
                return true;
            }));
        }
        const QByteArray before = TestInstall::readFile(kLive);
        UserWarnings warned;
        setNow(QStringLiteral("2024-03-05 09:00:00"));
        ResStatisticsParam model;
        {
            ReadOnlyFolder readOnly(QDir::currentPath());
            QVERIFY2(readOnly.isSet(), qPrintable(readOnly.error()));
            model.init(QStringLiteral("default"), 2);
            QCOMPARE(warned.texts, QStringList());
            QCOMPARE(CommandRunner::instance().recorded().count(QStringLiteral("reboot")), 0);
            model.addRecord(0, 9, kAllOK, true);
            QVERIFY(!model.flush());
            QCOMPARE(TestInstall::readFile(kLive), before);
            QCOMPARE(QFileInfo::exists(kLive + QStringLiteral("-journal")), cut);
        }
        model.addRecord(0, 9, kAllOK, true);
        QVERIFY(model.flush());
        QVERIFY(!QFileInfo::exists(kLive + QStringLiteral("-journal")));
        const CountGroupList running = readDayFile(kLive);
        QCOMPARE(running.date, QStringLiteral("2024-03-05"));
        QCOMPARE(running.groups[0].total.total.OK[1], 5 + 2);
    }

    // A running-day file of the older layout (a row per camera and
    // detection) at a start on a disk that takes no write: its conversion
    // cannot be stored, yet the day it holds is what the counts go on
    // from, and once there is room it is stored with them, never dropped.
    void olderRunningDayKeptOnADiskThatTakesNoWrite_data()
    {
        QTest::addColumn<bool>("readOnly"); // else a full disk
        QTest::newRow("full disk") << false;
        QTest::newRow("read-only disk") << true;
    }
    void olderRunningDayKeptOnADiskThatTakesNoWrite()
    {
        QFETCH(bool, readOnly);
        TestInstall inst;
        {
            TestDb db(kLive);
            db.exec("insert into resstatistics values ('C8_D8', '7', '')");
        }
        writeConfig(configFor(QStringLiteral("2024-03-05 08:00:00")));
        UserWarnings warned;
        setNow(QStringLiteral("2024-03-05 09:00:00"));
        ResStatisticsParam model;
        {
            std::unique_ptr<ReadOnlyFolder> folder;
            std::unique_ptr<FileSizeLimit> full;
            if (readOnly) {
                folder = std::make_unique<ReadOnlyFolder>(QDir::currentPath());
                QVERIFY2(folder->isSet(), qPrintable(folder->error()));
            } else {
                full = std::make_unique<FileSizeLimit>(0);
                QVERIFY(full->isSet());
            }
            LogWatch log;
            model.init(QStringLiteral("default"), 2);
            QCOMPARE(model.counts().groups.value(0).total.total.OK.value(0, -1), 7);
            QCOMPARE(log.count(QStringLiteral("dropped")), 0);
            QCOMPARE(warned.texts, QStringList());
            runCycles(model, 1);
            QVERIFY(!model.flush());
        }
        QVERIFY(model.flush());
        const CountGroupList running = readDayFile(kLive);
        QCOMPARE(running.groups[0].total.total.OK.mid(0, 2), (QList<int>{7, 1}));
    }

    // The store at the program's end, with the running-day file held by
    // another program (a writer, or a lock that keeps out even readers):
    // the end waits no longer than it is given, says so, and leaves the file
    // as it is; the store it asked for still goes in once the file is free.
    void endStoreWaitsBoundedForAHeldFile_data()
    {
        QTest::addColumn<QString>("lock");
        QTest::newRow("writer") << "BEGIN IMMEDIATE";
        QTest::newRow("exclusive") << "BEGIN EXCLUSIVE";
    }
    void endStoreWaitsBoundedForAHeldFile()
    {
        QFETCH(QString, lock);
        TestInstall inst;
        setNow(QStringLiteral("2024-03-05 09:00:00"));
        ResStatisticsParam model;
        model.init(QStringLiteral("default"), 2);
        runCycles(model, 1);
        model.flush();
        runCycles(model, 1);
        auto holder = std::make_unique<TestDb>(kLive, QStringLiteral("holder"));
        holder->exec(lock);
        LogWatch log;
        QVERIFY(!model.flush(50));
        QCOMPARE(log.count(QStringLiteral("^statistics: ResStatistics.db not stored within 50 ms at the end \\(held by "
                                          "another program\\?\\); the counts since its last store are lost, the "
                                          "file is left as it is$")),
                 1);
        // The worker was still waiting when the end went on: once the file
        // is free the store goes through, with no failure on the way.
        holder.reset();
        QTRY_COMPARE(cyclesIn(kLive), 2);
        QCOMPARE(log.count(QStringLiteral("not saved|failed")), 0);
    }

    void flushStoresTheCounts()
    {
        TestInstall inst;
        ResStatisticsParam idle;
        idle.flush(); // before init: nothing to store, nothing happens
        setNow(QStringLiteral("2024-03-05 11:20:00"));
        ResStatisticsParam model;
        model.init(QStringLiteral("default"), 2);
        model.addRecord(0, 11, {false, true, true}, true);
        model.flush();
        const CountGroupList live = readDayFile(kLive);
        QCOMPARE(live.date, QStringLiteral("2024-03-05"));
        QCOMPARE(live.groups[0].datas[0].data[0].NG[3], 1);
        QCOMPARE(live.groups[0].total.total.NG[3], 1);
    }

    // First start on an empty running-day file: one group for the current
    // parameter group, with the configured hours.
    void firstStartWritesTheRunningDay()
    {
        TestInstall inst;
        QFile::remove(kLive);
        setNow(QStringLiteral("2024-03-05 09:00:00"));
        writeConfig(configFor(QStringLiteral("2024-03-05 06:00:00"), 6, 18, 18, 6));
        ResStatisticsParam model;
        model.init(QStringLiteral("moldA"), 2);
        QVERIFY(CommandRunner::instance().recorded().contains(QStringLiteral("sync")));
        const CountGroupList live = readDayFile(kLive);
        QCOMPARE(live.date, QStringLiteral("2024-03-05"));
        QCOMPARE(live.groups.size(), 1);
        QCOMPARE(live.groups[0].groupName, QStringLiteral("moldA"));
        QCOMPARE(live.groups[0].morningStart, 6);
        QCOMPARE(live.groups[0].nightStart, 18);
        QCOMPARE(live.groups[0].datas.size(), 3);
        QCOMPARE(live.groups[0].total.data.size(), 2);
        QCOMPARE(model.shownGroupName, QStringLiteral("moldA"));
        // A day started at 06:00: 09:30 is slot 3.
        setNow(QStringLiteral("2024-03-05 09:30:00"));
        model.addRecord(1, 9, kAllOK, true);
        QCOMPARE(model.counts().groups[0].total.total.OK[3], 1);
    }

    // The day start was lost: the running-day file's own day is closed
    // under its date instead of being counted on into today.
    void runningDayOfAnotherDate()
    {
        TestInstall inst;
        CountGroupList old = oneGroupDay(QStringLiteral("2024-03-03"), QStringLiteral("default"), 3, 2);
        old.groups[0].total.total.OK[4] = 9;
        QVERIFY(writeDayFile(kLive, old));
        setNow(QStringLiteral("2024-03-05 09:00:00"));
        ResStatisticsParam model;
        model.init(QStringLiteral("default"), 2);
        QCOMPARE(model.counts().date, QStringLiteral("2024-03-05"));
        QCOMPARE(model.counts().groups[0].total.total.OK[4], 0);
        model.flush();
        QCOMPARE(readDayFile(dayFile("2024-03-03")).groups[0].total.total.OK[4], 9);
        QCOMPARE(readDayFile(kLive).date, QStringLiteral("2024-03-05"));
    }

    void olderFileConverted()
    {
        TestInstall inst;
        const QString path = dayFile("2024-03-01");
        QDir().mkpath(QStringLiteral("ResStatistics"));
        QVERIFY(QFile::copy(QStringLiteral("ResStatisticsNULL.db"), path));
        {
            TestDb db(path);
            db.exec("insert into resstatistics values ('C1_D0', '1 2 3 4 5 6 7 8 9 10', "
                    "'1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 9 9 9 9 9 9')");
            db.exec("insert into resstatistics values ('C8_D8', '7', ' 4\t5 ')");
        }
        setNow(QStringLiteral("2024-03-05 09:00:00"));
        ResStatisticsParam model;
        model.init(QStringLiteral("default"), 2);
        QSignalSpy loaded(&model, &ResStatisticsParam::sigLoadFinish);
        model.slotUpdateRecord(1, path);
        QVERIFY(loaded.wait());
        QCOMPARE(loaded.first().at(0).toBool(), true);
        const CountGroupList& shown = model.shownCounts();
        QCOMPARE(shown.date, QStringLiteral("2024-03-01"));
        QCOMPARE(shown.groups.size(), 1);
        QCOMPARE(shown.groups[0].groupName, QStringLiteral("default"));
        const CountDetect& d = shown.groups[0].datas[1].data[0];
        QCOMPARE(d.OK.mid(0, 11), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0}));
        QCOMPARE(d.NG, QList<int>(QVector<int>(24, 1).toList()));
        QCOMPARE(shown.groups[0].total.total.OK[0], 7);
        QCOMPARE(shown.groups[0].total.total.NG.mid(0, 3), (QList<int>{4, 5, 0}));

        // Stored once: a second load reads the row, not the older rows.
        {
            TestDb db(path);
            db.exec("update resstatistics set value1 = '99' where name = 'C1_D0'");
        }
        model.slotUpdateRecord(1, path);
        QVERIFY(loaded.wait());
        QCOMPARE(model.shownCounts().groups[0].datas[1].data[0].OK[0], 1);

        // A day file that does not open: an empty "default" group of the running day.
        model.slotUpdateRecord(2, QStringLiteral("ResStatistics/2024-01-01.db"));
        QVERIFY(loaded.wait());
        QCOMPARE(loaded.last().at(0).toBool(), false);
        QCOMPARE(model.shownCounts().date, QStringLiteral("2024-03-05"));
        QCOMPARE(model.getGroups(), QStringList{QStringLiteral("default")});
    }

    // A running-day file that is no database, or a database without the
    // table, is damaged: the user is warned, the template is put in its
    // place and the machine restarts; meanwhile the counts go on.
    void damagedRunningDayRestored_data()
    {
        QTest::addColumn<QByteArray>("sql"); // empty: no database at all; statements separated by "|"
        QTest::addColumn<int>("held");       // cycles at 09:00 in the day the file holds, -1: none
        QTest::newRow("not a database") << QByteArray() << -1;
        QTest::newRow("database without the table") << QByteArray("create table other (a text)") << -1;
        QTest::newRow("table of another layout") << QByteArray("create table resstatistics (name text)") << -1;
        // It can be read but no save succeeds on it: the day it holds is kept.
        QTest::newRow("name not unique") << QByteArray(
                                                "create table resstatistics (name text, value1 text, value2 text)")
                                         << 22;
        // The save itself is refused.
        QTest::newRow("extra NOT NULL column")
            << QByteArray(
                   "create table resstatistics (name text unique, value1 text, value2 text, extra text not null)")
            << -1;
        // The empty day passes, the running day does not.
        QTest::newRow("CHECK on the length of the day")
            << QByteArray("create table resstatistics (name text unique, value1 text check (length(value1) < 100), "
                          "value2 text)")
            << -1;
        QTest::newRow("CHECK that refuses")
            << QByteArray(
                   "create table resstatistics (name text unique, value1 text, value2 text check (value2 is null))")
            << -1;
        QTest::newRow("trigger that refuses")
            << QByteArray("create table resstatistics (name text unique, value1 text, value2 text)|"
                          "create trigger refuse before update on resstatistics begin select raise(abort, 'no'); end")
            << 22;
    }
    void damagedRunningDayRestored()
    {
        QFETCH(QByteArray, sql);
        QFETCH(int, held);
        TestInstall inst;
        QFile::remove(kLive);
        if (sql.isEmpty()) {
            QVERIFY(TestInstall::writeFile(inst.path(kLive), QByteArray(4096, 'x')));
        } else {
            TestDb db(kLive);
            for (const QByteArray& statement : sql.split('|'))
                db.exec(QString::fromUtf8(statement));
            if (held >= 0) {
                CountGroupList day = oneGroupDay(QStringLiteral("2024-03-05"), QStringLiteral("default"), 3, 2);
                day.groups[0].total.total.OK[1] = held;
                QSqlQuery q = db.query();
                q.prepare(QStringLiteral(
                    "insert into resstatistics (name, value1, value2) values ('statisticsjson', ?, '')"));
                q.addBindValue(QString::fromUtf8(QJsonDocument(StuCountToJson(day)).toJson()));
                QVERIFY(q.exec());
            }
        }
        UserWarnings warned;
        setNow(QStringLiteral("2024-03-05 09:00:00"));
        ResStatisticsParam model;
        model.init(QStringLiteral("default"), 2);
        QCOMPARE(warned.texts, QStringList{gaLanStr[544][gLan]});
        const QStringList commands = CommandRunner::instance().recorded();
        QVERIFY(commands.contains(QStringLiteral("sync")));
        QVERIFY(commands.contains(QStringLiteral("reboot")));
        model.addRecord(0, 9, kAllOK, true);
        const int expected = qMax(held, 0) + 1;
        QCOMPARE(model.counts().groups[0].total.total.OK[1], expected);
        model.flush();
        QCOMPARE(readDayFile(kLive).groups[0].total.total.OK[1], expected);
    }

    // At start a damaged running-day file is replaced from the template,
    // which is checked first: the restart finds a good file. Where no good
    // file can be made the machine does not restart, since it would find
    // the same again.
    void restoreAtStartNeverLoops_data()
    {
        QTest::addColumn<bool>("templateCanBeMade");
        QTest::newRow("damaged template made again") << true;
        QTest::newRow("template cannot be made") << false;
    }
    void restoreAtStartNeverLoops()
    {
        QFETCH(bool, templateCanBeMade);
        TestInstall inst;
        QVERIFY(TestInstall::writeFile(inst.path(kLive), QByteArray(4096, 'x')));
        QVERIFY(TestInstall::writeFile(inst.path(kTemplate), QByteArray(4096, 'y')));
        if (!templateCanBeMade)
            QVERIFY(QDir().mkpath(kTemplate + QStringLiteral(".new/in the way")));
        UserWarnings warned;
        setNow(QStringLiteral("2024-03-05 09:00:00"));
        for (int start = 1; start <= 2; ++start) {
            CommandRunner::instance().reset();
            LogWatch log;
            ResStatisticsParam model;
            model.init(QStringLiteral("default"), 2);
            const bool restarts = CommandRunner::instance().recorded().contains(QStringLiteral("reboot"));
            QCOMPARE(restarts, start == 1 && templateCanBeMade);
            QCOMPARE(warned.texts.size(), templateCanBeMade ? 1 : start);
            QCOMPARE(log.count(QStringLiteral("cannot be made usable")), templateCanBeMade ? 0 : 1);
            model.addRecord(0, 9, kAllOK, true);
            // The first start's cycle is stored where the file was made
            // usable, and found by the second.
            QCOMPARE(model.counts().groups[0].total.total.OK[1], templateCanBeMade ? start : 1);
        }
    }

    // At the day change a damaged template is made again before the new
    // running-day file is copied from it, so the new day is stored.
    void damagedTemplateMadeAgain_data()
    {
        // Empty: junk; "-": missing; "+" statement: on the template; else a
        // statement on a new database.
        QTest::addColumn<QByteArray>("sql");
        QTest::newRow("junk") << QByteArray();
        QTest::newRow("missing") << QByteArray("-");
        QTest::newRow("name not unique") << QByteArray(
            "create table resstatistics (name text, value1 text, value2 text)");
        QTest::newRow("holds a row") << QByteArray("+insert into resstatistics values ('C0_D0', '5', '5')");
    }
    void damagedTemplateMadeAgain()
    {
        QFETCH(QByteArray, sql);
        TestInstall inst;
        setNow(QStringLiteral("2024-03-05 09:00:00"));
        ResStatisticsParam model;
        model.init(QStringLiteral("default"), 2);
        model.addRecord(0, 9, kAllOK, true);
        if (sql.startsWith('+')) {
            TestDb db(kTemplate);
            db.exec(QString::fromUtf8(sql.mid(1)));
        } else {
            QFile::remove(kTemplate);
            if (sql.isEmpty())
                QVERIFY(TestInstall::writeFile(inst.path(kTemplate), QByteArray(4096, 'y')));
            else if (sql != "-")
                TestDb(kTemplate).exec(QString::fromUtf8(sql));
        }

        LogWatch log;
        setNow(QStringLiteral("2024-03-06 08:00:00"));
        QVERIFY(checkMoves(model));
        model.addRecord(0, 8, kAllOK, true);
        model.flush();
        QCOMPARE(readDayFile(dayFile("2024-03-05")).groups[0].total.total.OK[1], 1);
        const CountGroupList live = readDayFile(kLive);
        QCOMPARE(live.date, QStringLiteral("2024-03-06"));
        QCOMPARE(live.groups.size(), 1);
        QCOMPARE(live.groups[0].total.total.OK[0], 1);
        QCOMPARE(rowCount(kLive), 1);
        QCOMPARE(log.count(QStringLiteral("ResStatisticsNULL.db could not be used .*; it is made again")), 1);
        QCOMPARE(log.count(QStringLiteral("statistics not saved|Upsert failed")), 0);
        QCOMPARE(rowCount(kTemplate), 0);
    }

    // Counts at the end of the int range stay there; a value out of its
    // range in the file is read into it, and the file is named in the log.
    void countsStayInTheIntRange_data()
    {
        QTest::addColumn<QByteArray>("stored"); // slot 1 of every record
        QTest::addColumn<int>("after");         // after one more cycle
        QTest::addColumn<int>("logged");
        QTest::newRow("at the limit") << QByteArray("2147483647") << INT_MAX << 0;
        QTest::newRow("beyond the int range") << QByteArray("1000000000000") << INT_MAX << 1;
        QTest::newRow("negative") << QByteArray("-5") << 1 << 1;
    }
    void countsStayInTheIntRange()
    {
        QFETCH(QByteArray, stored);
        QFETCH(int, after);
        QFETCH(int, logged);
        TestInstall inst;
        CountGroupList day = oneGroupDay(QStringLiteral("2024-03-05"), QStringLiteral("default"), 3, 2);
        CountGroup& g = day.groups[0];
        for (CountCamera* camera : {&g.total, &g.datas[0], &g.datas[1], &g.datas[2]}) {
            camera->total.OK[1] = 1234567;
            for (CountDetect& d : camera->data)
                d.OK[1] = 1234567;
        }
        QVERIFY(writeDayText(kLive, QJsonDocument(StuCountToJson(day)).toJson().replace("1234567", stored)));
        setNow(QStringLiteral("2024-03-05 09:20:00"));
        LogWatch log;
        ResStatisticsParam model;
        model.init(QStringLiteral("default"), 2);
        QCOMPARE(log.count(QStringLiteral("ResStatistics.db: group \"default\" camera .* OK slot 1: .* is no count")),
                 logged);
        model.addRecord(0, 9, kAllOK, true);
        const CountGroup& counted = model.counts().groups[0];
        QCOMPARE(counted.total.total.OK[1], after);
        QCOMPARE(counted.total.data[0].OK[1], after);
        QCOMPARE(counted.datas[2].data[0].OK[1], after);
        QCOMPARE(counted.datas[2].total.OK[1], after);
        model.showLiveDay();
        model.shownGroupName = QStringLiteral("default");
        QCOMPARE(model.getCount(AllDay, true, 8, 8), after);
    }

    // A running-day row that is no JSON (cut short) cannot be read: the log
    // says that its counts are dropped before the first save replaces it.
    void truncatedRunningDayLogged()
    {
        TestInstall inst;
        const QByteArray text = QJsonDocument(StuCountToJson(oneGroupDay("2024-03-05", "default", 3, 2))).toJson();
        QVERIFY(writeDayText(kLive, text.left(text.size() / 2)));
        setNow(QStringLiteral("2024-03-05 09:20:00"));
        LogWatch log;
        ResStatisticsParam model;
        model.init(QStringLiteral("default"), 2);
        QCOMPARE(log.count(QStringLiteral("^ResStatistics.db: the stored day is no JSON object .*; the counts in it "
                                          "are dropped$")),
                 1);
    }

    // A day start after now in "resstatistics.json" is refused: the day
    // starts at the latest morning hour and the cycles go into it.
    void futureDayStartRefused()
    {
        TestInstall inst;
        writeConfig(configFor(QStringLiteral("2100-01-01 08:00:00")));
        setNow(QStringLiteral("2024-03-05 09:00:00"));
        LogWatch log;
        ResStatisticsParam model;
        model.init(QStringLiteral("default"), 2);
        QCOMPARE(log.count(QStringLiteral("resstatistics.json: the day start 2100-01-01T08:00:00 lies after now")), 1);
        QCOMPARE(model.getCurDBDate(), QStringLiteral("2024-03-05"));
        model.addRecord(0, 9, kAllOK, true);
        setNow(QStringLiteral("2024-03-05 09:01:00"));
        QVERIFY(!checkMoves(model));
        model.flush();
        QCOMPARE(readDayFile(kLive).groups[0].total.total.OK[1], 1);
        QVERIFY(QDir(QStringLiteral("ResStatistics")).entryList(QDir::Files).isEmpty());
        QCOMPARE(storedDayStart(), model.dayStart());
    }

    // A running-day file dated after the running day (the clock set back,
    // here far) is closed under its own date like any other held day: its
    // counts stay there and the running day starts empty.
    void futureDateKeptUnderItsDate()
    {
        TestInstall inst;
        CountGroupList day = oneGroupDay(QStringLiteral("2100-01-01"), QStringLiteral("default"), 3, 2);
        day.groups[0].total.total.OK[1] = 5;
        QVERIFY(writeDayFile(kLive, day));
        writeConfig(configFor(QStringLiteral("2024-03-05 08:00:00")));
        setNow(QStringLiteral("2024-03-05 09:30:00"));
        ResStatisticsParam model;
        model.init(QStringLiteral("default"), 2);
        QCOMPARE(model.getCurDBDate(), QStringLiteral("2024-03-05"));
        model.addRecord(0, 9, kAllOK, true);
        model.flush();
        QCOMPARE(readDayFile(dayFile("2100-01-01")).groups[0].total.total.OK[1], 5);
        const CountGroupList live = readDayFile(kLive);
        QCOMPARE(live.date, QStringLiteral("2024-03-05"));
        QCOMPARE(live.groups[0].total.total.OK[1], 1);
    }

    // Shift hours changed during the day (morning start 8 to 11): the
    // running day keeps its start at 08:00, each count under the hour it
    // happened in, and the next day begins at the new hour.
    void shiftHoursChangedDuringTheDay()
    {
        TestInstall inst;
        setNow(QStringLiteral("2024-03-05 08:30:00"));
        ResStatisticsParam model;
        model.init(QStringLiteral("default"), 2);
        model.addRecord(0, 8, kAllOK, true);
        setNow(QStringLiteral("2024-03-05 19:30:00"));
        model.addRecord(0, 19, kAllOK, true);
        setNow(QStringLiteral("2024-03-05 21:10:00"));
        model.addRecord(0, 21, kAllOK, true);
        model.addRecord(0, 21, kAllOK, true);

        QJsonObject hours{{"morningsStart", 11}, {"morningsEnd", 20}, {"nightStart", 20}, {"nightEnd", 11}};
        QVERIFY(model.checkParam(hours));
        model.laodConfigFromJson(hours);
        model.setCurGroup();
        model.showLiveDay();
        model.shownGroupName = QStringLiteral("default");
        QCOMPARE(drawn(model, MorningShift), (QMap<int, int>{{8, 1}, {19, 1}}));
        QCOMPARE(drawn(model, NightShift), (QMap<int, int>{{21, 2}}));
        QCOMPARE(model.getCount(MorningShift, true, 8, 8), 2);
        QCOMPARE(model.getCount(NightShift, true, 8, 8), 2);

        // The next day runs by the new hours.
        setNow(QStringLiteral("2024-03-06 11:00:00"));
        model.checkDate();
        QCOMPARE(model.getCurDBDate(), QStringLiteral("2024-03-06"));
        model.addRecord(0, 11, kAllOK, true);
        setNow(QStringLiteral("2024-03-06 20:10:00"));
        model.addRecord(0, 20, kAllOK, true);
        model.showLiveDay();
        QCOMPARE(drawn(model, MorningShift), (QMap<int, int>{{11, 1}}));
        QCOMPARE(drawn(model, NightShift), (QMap<int, int>{{20, 1}}));
        QCOMPARE(model.getShiftTimeList(MorningShift).size(), 9);
        QCOMPARE(model.getCount(MorningShift, true, 8, 8), 1);
    }

    // A counted cycle reaches the disk without a flush or the minute check:
    // a kill or a power loss right after it loses no count.
    void countedCycleStoredAtOnce()
    {
        TestInstall inst;
        setNow(QStringLiteral("2024-03-05 10:30:00"));
        ResStatisticsParam model;
        model.init(QStringLiteral("default"), 2);
        model.addRecord(0, 10, kAllOK, false);
        model.addRecord(1, 10, kAllOK, true);
        QTRY_COMPARE_WITH_TIMEOUT(readDayFile(kLive).groups.value(0).total.total.OK.value(2), 1, 10000);
    }

    // Hours confirmed once the running day is over (the day check paused,
    // as during an export): the ended day is closed under the hours it ran
    // by, the new one runs by the confirmed ones.
    void hoursConfirmedAfterTheDayEnded()
    {
        TestInstall inst;
        setNow(QStringLiteral("2024-03-05 21:30:00"));
        ResStatisticsParam model;
        model.init(QStringLiteral("default"), 2);
        model.addRecord(0, 21, kAllOK, true);
        setNow(QStringLiteral("2024-03-06 09:00:00"));
        QVERIFY(model.applyShiftHours(
            QJsonObject{{"morningsStart", 8}, {"morningsEnd", 18}, {"nightStart", 18}, {"nightEnd", 8}}));
        QCOMPARE(model.getCurDBDate(), QStringLiteral("2024-03-06"));
        model.flush();
        const CountGroupList closed = readDayFile(dayFile("2024-03-05"));
        QCOMPARE(closed.groups.size(), 1);
        QCOMPARE(closed.groups[0].nightStart, 20);
        QCOMPARE(closed.groups[0].total.total.OK[13], 1);
        QCOMPARE(readDayFile(kLive).groups[0].nightStart, 18);
    }

    // On the days of a change of summer time the night chart has a bar for
    // every slot the day holds, labelled with the clock hour it covers (02:00
    // twice in autumn, none in spring), as the running and as a stored day.
    void summerTimeDayDrawsEverySlot_data()
    {
        QTest::addColumn<QString>("day");
        QTest::addColumn<QList<int>>("nightHours");
        QTest::newRow("25 hours") << "2027-10-30" << QList<int>{20, 21, 22, 23, 0, 1, 2, 2, 3, 4, 5, 6, 7};
        QTest::newRow("23 hours") << "2027-03-27" << QList<int>{20, 21, 22, 23, 0, 1, 3, 4, 5, 6, 7};
    }
    void summerTimeDayDrawsEverySlot()
    {
        QFETCH(QString, day);
        QFETCH(QList<int>, nightHours);
        LocalZone zone("Europe/Berlin");
        TestInstall inst;
        setNow(day + QStringLiteral(" 09:00:00"));
        ResStatisticsParam model;
        model.init(QStringLiteral("default"), 2);
        setNow(day + QStringLiteral(" 20:30:00"));
        model.addRecord(0, 20, kAllOK, true);
        // The last hour of the day, on the next morning.
        const QString next = QDate::fromString(day, Qt::ISODate).addDays(1).toString(Qt::ISODate);
        setNow(next + QStringLiteral(" 07:30:00"));
        model.addRecord(0, 7, kAllOK, true);
        model.addRecord(0, 7, kAllOK, true);
        QList<int> morningHours;
        for (int h = 8; h < 20; ++h)
            morningHours << h;
        QList<int> nightCounts;
        for (int i = 0; i < nightHours.size(); ++i)
            nightCounts << (i == 0 ? 1 : i == nightHours.size() - 1 ? 2 : 0);

        const auto drawnAsItHolds = [&] {
            QCOMPARE(model.getShiftTimeList(MorningShift), morningHours);
            QCOMPARE(model.getRes(MorningShift, true, 8, 8), QVector<int>(morningHours.size(), 0).toList());
            QCOMPARE(model.getShiftTimeList(NightShift), nightHours);
            QCOMPARE(model.getRes(NightShift, true, 8, 8), nightCounts);
            QCOMPARE(model.getCount(NightShift, true, 8, 8), 3);
        };
        model.showLiveDay();
        model.shownGroupName = QStringLiteral("default");
        drawnAsItHolds();
        if (QTest::currentTestFailed())
            return;

        // The running day stored first: the day file below is the test's.
        QVERIFY(model.flush());
        QVERIFY(writeDayFile(dayFile(day), model.counts()));
        QSignalSpy loaded(&model, &ResStatisticsParam::sigLoadFinish);
        model.slotUpdateRecord(1, dayFile(day));
        QVERIFY(loaded.wait());
        QCOMPARE(loaded.first().first().toBool(), true);
        drawnAsItHolds();
    }

    // A stored day is drawn, totalled and labelled by the shift hours it
    // was stored with (morning 8 to 20), not by the hours set since (6 to 14).
    void storedDayKeepsItsHours()
    {
        TestInstall inst;
        CountGroupList stored = oneGroupDay(QStringLiteral("2027-03-21"), QStringLiteral("default"), 3, 2);
        QList<int>& ok = stored.groups[0].total.total.OK;
        ok[0] = 5;  // 08:00
        ok[11] = 3; // 19:00
        ok[12] = 2; // 20:00
        QVERIFY(writeDayFile(dayFile("2027-03-21"), stored));
        writeConfig(configFor(QStringLiteral("2027-03-22 06:00:00"), 6, 14, 14, 6));
        setNow(QStringLiteral("2027-03-22 09:00:00"));
        ResStatisticsParam model;
        model.init(QStringLiteral("default"), 2);
        QSignalSpy loaded(&model, &ResStatisticsParam::sigLoadFinish);
        model.slotUpdateRecord(1, dayFile("2027-03-21"));
        QVERIFY(loaded.wait());
        model.shownGroupName = QStringLiteral("default");
        QCOMPARE(drawn(model, MorningShift), (QMap<int, int>{{8, 5}, {19, 3}}));
        QCOMPARE(drawn(model, NightShift), (QMap<int, int>{{20, 2}}));
        QCOMPARE(model.getShiftTimeList(MorningShift).size(), 12);
        QCOMPARE(model.getShiftTimeList(NightShift).first(), 20);
        QCOMPARE(model.getCount(MorningShift, true, 8, 8), 8);
        QCOMPARE(model.getCount(NightShift, true, 8, 8), 2);

        // The running day is drawn by its own hours again.
        model.slotUpdateRecord(0, QString());
        QCOMPARE(model.getShiftTimeList(MorningShift).first(), 6);
        QCOMPARE(model.getShiftTimeList(MorningShift).size(), 8);
    }

    // Shifts with a gap or an overlap between them: the running day, the
    // same day after a restart, shown from its file and closed at the day
    // change all give the same shift figures. A running day that an older
    // program stored without the ends of the shifts takes them at the
    // start; a closed day stored without them is split at its night start,
    // as it always was.
    void closedDayKeepsItsShiftSplit_data()
    {
        QTest::addColumn<QList<int>>("hours");   // morningsStart, morningsEnd, nightStart, nightEnd
        QTest::addColumn<QString>("olderFile");  // the file stored without the shift ends
        QTest::addColumn<QStringList>("closed"); // the closed day's figures; none: the running day's
        QTest::newRow("gap 16 to 20") << QList<int>{8, 16, 20, 8} << QString() << QStringList();
        QTest::newRow("overlap 18 to 20") << QList<int>{8, 20, 18, 8} << QString() << QStringList();
        QTest::newRow("older running day") << QList<int>{8, 16, 20, 8} << kLive << QStringList();
        QTest::newRow("older closed day")
            << QList<int>{8, 16, 20, 8} << dayFile("2027-03-10")
            << QStringList{"4/1 at 8 9 10 11 12 13 14 15 16 17 18 19 bars 3 0 0 0 0 0 0 0 0 1 0 0",
                           "2/0 at 20 21 22 23 0 1 2 3 4 5 6 7 bars 0 1 0 0 0 0 0 0 0 0 0 1"};
    }
    void closedDayKeepsItsShiftSplit()
    {
        QFETCH(QList<int>, hours);
        QFETCH(QString, olderFile);
        QFETCH(QStringList, closed);
        const auto storeOlder = [&olderFile](const QString& path) {
            if (path != olderFile)
                return true;
            CountGroupList older = readDayFile(path);
            for (CountGroup& g : older.groups)
                g.morningEnd = g.nightEnd = kNoHour;
            return writeDayFile(path, older);
        };
        TestInstall inst;
        writeConfig(configFor(QStringLiteral("2027-03-10 08:00:00"), hours[0], hours[1], hours[2], hours[3]));
        setNow(QStringLiteral("2027-03-10 08:10:00"));
        auto model = std::make_unique<ResStatisticsParam>();
        model->init(QStringLiteral("default"), 2);
        runCycles(*model, 3);
        setNow(QStringLiteral("2027-03-10 17:10:00"));
        runCycles(*model, 1);
        model->addRecord(0, 17, {true, false, true}, false);
        model->addRecord(1, 17, kAllOK, true);
        setNow(QStringLiteral("2027-03-10 21:10:00"));
        runCycles(*model, 1);
        setNow(QStringLiteral("2027-03-11 07:10:00"));
        runCycles(*model, 1);
        model->showLiveDay();
        model->shownGroupName = QStringLiteral("default");
        const QStringList running = shiftFigures(*model);
        model->flush();
        model.reset();

        QVERIFY(storeOlder(kLive));
        model = std::make_unique<ResStatisticsParam>();
        model->init(QStringLiteral("default"), 2);
        model->showLiveDay();
        model->shownGroupName = QStringLiteral("default");
        QCOMPARE(shiftFigures(*model), running);
        model->flush();
        QVERIFY(showFile(*model, kLive));
        QCOMPARE(shiftFigures(*model), running);

        setNow(QStringLiteral("2027-03-11 08:00:30"));
        QVERIFY(checkMoves(*model));
        model->flush();
        const QString day = dayFile("2027-03-10");
        QVERIFY(storeOlder(day));
        QVERIFY(showFile(*model, day));
        QCOMPARE(shiftFigures(*model), closed.isEmpty() ? running : closed);
    }

    void configurationFile()
    {
        TestInstall inst;
        setNow(QStringLiteral("2024-03-05 09:00:00"));
        {
            // A day start of 0 is over: the day begins at the start.
            writeConfig("{\"time\":\"abc\",\"morningsStart\":8,\"morningsEnd\":20,\"nightStart\":20,\"nightEnd\":8}");
            ResStatisticsParam model;
            model.laodConfig();
            QCOMPARE(model.dayStart(), 0);
            model.init(QStringLiteral("default"), 2);
            QCOMPARE(model.getCurDBDate(), QStringLiteral("2024-03-05"));
            QVERIFY(!checkMoves(model));
        }
        {
            writeConfig("[1,2]");
            ResStatisticsParam model;
            model.laodConfig();
            QCOMPARE(model.morningsStart, 0);
            QCOMPARE(model.nightEnd, 0);
        }
        {
            writeConfig("{broken");
            ResStatisticsParam model;
            model.laodConfig();
            QCOMPARE(QDateTime::fromSecsSinceEpoch(model.dayStart()),
                     QDateTime::fromString("2024-03-05 08:00:00", "yyyy-MM-dd hh:mm:ss"));
            QFile f(QStringLiteral("resstatistics.json"));
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QJsonObject json = QJsonDocument::fromJson(f.readAll()).object();
            QCOMPARE(json.value("morningsEnd").toInt(), 20);
            QJsonObject same = json;
            QVERIFY(!model.checkParam(same));
            QJsonObject changed = json;
            changed.insert("nightEnd", 7);
            QVERIFY(model.checkParam(changed));
        }
    }

    void fileBaseNames_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("base");
        QTest::newRow("closed day") << "./ResStatistics//2024-03-01.db"
                                    << "2024-03-01";
        QTest::newRow("running day") << "./ResStatistics.db"
                                     << "ResStatistics";
        QTest::newRow("running day, bare") << "ResStatistics.db"
                                           << "ResStatistics";
        QTest::newRow("no dot") << "abc"
                                << "abc";
    }
    void fileBaseNames()
    {
        QFETCH(QString, path);
        QFETCH(QString, base);
        QCOMPARE(removeSuffix(path), base);
    }

    void shiftSeries_data()
    {
        QTest::addColumn<QList<int>>("hours"); // morningsStart, morningsEnd, nightStart, nightEnd
        QTest::addColumn<int>("morningFirst");
        QTest::addColumn<int>("morningCount");
        QTest::addColumn<int>("nightFirst");
        QTest::addColumn<int>("nightCount");
        QTest::addColumn<QList<int>>("nightHours");
        QTest::newRow("8-20, 20-8") << QList<int>{8, 20, 20, 8} << 0 << 12 << 12 << 12
                                    << QList<int>{20, 21, 22, 23, 0, 1, 2, 3, 4, 5, 6, 7};
        QTest::newRow("20-8, 8-20") << QList<int>{20, 8, 8, 20} << 0 << 12 << 12 << 12
                                    << QList<int>{8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};
        QTest::newRow("equal morning hours")
            << QList<int>{8, 8, 8, 8} << 0 << 0 << 0 << 0
            << QList<int>{8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 0, 1, 2, 3, 4, 5, 6, 7};
    }
    void shiftSeries()
    {
        QFETCH(QList<int>, hours);
        QFETCH(int, morningFirst);
        QFETCH(int, morningCount);
        QFETCH(int, nightFirst);
        QFETCH(int, nightCount);
        QFETCH(QList<int>, nightHours);
        TestInstall inst;
        setNow(QStringLiteral("2024-03-05 21:00:00"));
        writeConfig(configFor(QStringLiteral("2024-03-05 %1:00:00").arg(hours[0], 2, 10, QLatin1Char('0')), hours[0],
                              hours[1], hours[2], hours[3]));
        QList<int> ok;
        for (int i = 0; i < 24; ++i)
            ok.append(i);
        CountGroupList day = oneGroupDay(QStringLiteral("2024-03-05"), QStringLiteral("default"), 1, 1);
        day.groups[0].datas[0].data[0].OK = ok;
        QVERIFY(writeDayFile(kLive, day));
        ResStatisticsParam model;
        model.init(QStringLiteral("default"), 1);
        model.slotUpdateRecord(0, QString());
        QCOMPARE(model.getRes(MorningShift, true, 0, 0), ok.mid(morningFirst, morningCount));
        QCOMPARE(model.getRes(NightShift, true, 0, 0), ok.mid(nightFirst, nightCount));
        QCOMPARE(model.getRes(AllDay, true, 0, 0), ok);
        QCOMPARE(model.getShiftTimeList(NightShift), nightHours);
        QCOMPARE(model.getCount(AllDay, true, 0, 0), 276);
        QCOMPARE(model.getCount(MorningShift, true, 0, 0) + model.getCount(NightShift, true, 0, 0), 276);
        QCOMPARE(model.getCount(AllDay, true, 1, 0), 0); // no such camera
        QVERIFY(model.getRes(AllDay, true, 0, 3).isEmpty());
        model.shownGroupName = QStringLiteral("missing");
        QCOMPARE(model.getCount(AllDay, true, 0, 0), 0);
    }
};

QTEST_MAIN(TestResStatistics)
#include "tst_resstatistics.moc"

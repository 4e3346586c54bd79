// The count query over a time range, on day files as the program stores them.
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>
#include <climits>
#include <functional>

#include "core/main.h"
#include "statsfiles.h"
#include "stats/resstatisticsdatabase.h"
#include "testinstall.h"

namespace {

// Runs ResStatisticsDatabase::loadCount on real day files and compares the JSON answer value by
// value. Each test first makes a TestInstall, because the day files and their template have
// relative paths, then stops the clock with setNow, writes the running day's file or dated files,
// and queries a time range. A stored day starts at its morning hour, 8 in these tests, so slot 0
// is 08:00 and the hours after midnight belong to the date before. The tests share only numCamera
// and gDNum, which init sets again before each run.
const QStringList kKeys{"detect_all", "detect_ng", "detect_all_detail", "detect_ng_detail", "every_detect"};
// The running day's file has no date in its name; the date its counts belong to stands in the
// stored JSON.
const QString kLive = QStringLiteral("ResStatistics.db");

QString dayFile(const QString& date)
{
    return QStringLiteral("ResStatistics/") + date + QStringLiteral(".db");
}

// "device_sn" is in the answer before the call, so the tests can see that loadCount adds its keys
// and leaves the others alone. Without a group name the tests read the days' only group,
// "default".
QJsonObject query(const QString& start, const QString& finish, const QString& group = QString())
{
    QJsonObject answer;
    answer.insert(QStringLiteral("device_sn"), QStringLiteral("keep"));
    ResStatisticsDatabase::loadCount(start, finish, answer, group);
    return answer;
}

// Every series of the answer, whatever its nesting, has `length` values.
void checkAligned(const QJsonObject& answer, int length)
{
    // A std::function, because the lambda calls itself for nested values and needs a name it can
    // capture. `where` collects the path, such as "every_detect[]/detect_index_all", for the
    // failure message.
    std::function<void(const QJsonValue&, const QString&)> walk = [&](const QJsonValue& v, const QString& where) {
        if (v.isObject()) {
            const QJsonObject o = v.toObject();
            for (auto it = o.begin(); it != o.end(); ++it)
                walk(it.value(), where + "/" + it.key());
        } else if (v.isArray()) {
            const QJsonArray a = v.toArray();
            // An array that starts with a number is a series and must have the expected length.
            // Arrays of arrays or of objects are not measured themselves, only walked into; single
            // numbers are passed over.
            if (!a.isEmpty() && a.first().isDouble())
                QVERIFY2(a.size() == length, qPrintable(where));
            for (const QJsonValue& e : a)
                walk(e, where + "[]");
        }
    };
    for (const QString& key : kKeys)
        walk(answer.value(key), key);
}

// Turns expected values into the type the answer holds, so a whole series is compared at once, its
// length included.
QJsonArray ints(const QList<int>& values)
{
    QJsonArray a;
    for (int v : values)
        a.append(v);
    return a;
}

// Every OK slot i of every record holds base + i, NG 0.
CountGroupList countingDay(const QString& date, int base, int cameras = 2, int detects = 2)
{
    CountGroupList day = oneGroupDay(date, QStringLiteral("default"), cameras, detects);
    QList<int> ok;
    for (int i = 0; i < 24; ++i)
        ok.append(base + i);
    CountGroup& g = day.groups[0];
    g.total.total.OK = ok;
    // Filled are the group's grand total and each camera's total. The records of the single
    // detections keep the zeros of oneGroupDay, so tests on such a day compare values in
    // "detect_all" and "detect_all_detail" and only lengths in "every_detect".
    for (CountCamera& c : g.datas)
        c.total.OK = ok;
    return day;
}

} // namespace

class TestCountQuery : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls this before each test function and each data row. The query falls back on these
    // globals for the shape of the answer where no stored group gives it, as groupMatching shows.
    void init()
    {
        numCamera = 2;
        gDNum = 2;
    }

    // The worked example: three hours of the running day, 2 cameras, 2 detections.
    void workedExampleRunningDay()
    {
        TestInstall inst;
        QVERIFY(inst.isValid());
        setNow(QStringLiteral("2024-03-05 12:00:00"));
        CountGroupList day = oneGroupDay(QStringLiteral("2024-03-05"), QStringLiteral("default"), 2, 2);
        CountGroup& g = day.groups[0];
        const int cycles[3] = {52, 48, 21};
        for (int h = 0; h < 3; ++h) {
            // The day starts at 8, so the query's first hour, 09:00, is slot 1.
            const int slot = 1 + h;
            auto set = [slot](CountDetect& d, int all, int ng) {
                // A record stores good and bad counts apart, while the answer's "all" series are
                // their sum: 52 cycles with 2 bad ones are stored as 50 and 2.
                d.OK[slot] = all - ng;
                d.NG[slot] = ng;
            };
            const int ng0 = h == 0 ? 1 : 0;           // camera 0, detection 0
            const int ng1 = h == 0 || h == 2 ? 1 : 0; // camera 1, detection 1
            set(g.total.total, cycles[h], ng0 + ng1);
            set(g.datas[0].total, cycles[h], ng0);
            set(g.datas[1].total, cycles[h], ng1);
            set(g.total.data[0], cycles[h], ng0);
            set(g.total.data[1], cycles[h], ng1);
            set(g.datas[0].data[0], cycles[h], ng0);
            set(g.datas[0].data[1], cycles[h], 0);
            set(g.datas[1].data[0], cycles[h], 0);
            set(g.datas[1].data[1], cycles[h], ng1);
        }
        QVERIFY(writeDayFile(kLive, day));

        // The range starts and ends inside an hour, yet the counts of 09, 10 and 11 come back
        // whole, since a slot cannot be divided: one value for each clock hour the range touches.
        const QJsonObject answer = query("2024-03-05 09:30:00", "2024-03-05 11:10:00");
        const QJsonObject expected = QJsonDocument::fromJson(R"({
            "device_sn": "keep",
            "detect_all": [52, 48, 21],
            "detect_ng": [2, 0, 1],
            "detect_all_detail": [[52, 48, 21], [52, 48, 21]],
            "detect_ng_detail": [[1, 0, 0], [1, 0, 1]],
            "every_detect": [
                {"detect_index_all": [52, 48, 21], "detect_index_ng": [1, 0, 0],
                 "detect_index_all_detail": [[52, 48, 21], [52, 48, 21]],
                 "detect_index_ng_detail": [[1, 0, 0], [0, 0, 0]]},
                {"detect_index_all": [52, 48, 21], "detect_index_ng": [1, 0, 1],
                 "detect_index_all_detail": [[52, 48, 21], [52, 48, 21]],
                 "detect_index_ng_detail": [[0, 0, 0], [1, 0, 1]]}]})")
                                         .object();
        // The whole object is compared, so an additional or missing key fails the test as well as
        // a wrong number.
        QCOMPARE(answer, expected);
    }

    // A damaged day file with counts near or beyond the int range's end, or
    // below 0: each hour's count is read into the range of a count and the
    // total stays at its end instead of wrapping to a negative count.
    void countsBeyondTheIntRange()
    {
        TestInstall inst;
        QVERIFY(inst.isValid());
        setNow(QStringLiteral("2024-03-05 12:00:00"));
        CountGroupList day = oneGroupDay(QStringLiteral("2024-03-05"), QStringLiteral("default"), 2, 2);
        CountDetect& cycles = day.groups[0].total.total;
        cycles.OK[1] = INT_MAX;
        cycles.NG[1] = 5;
        // This number and the 1234567 below only mark places in the JSON text. A CountDetect holds
        // int values, so a count such as 1000000000000 can be put into the file only by replacing
        // text.
        cycles.NG[2] = 7654321;
        cycles.OK[3] = 1234567;
        cycles.NG[3] = 2;
        QByteArray text = QJsonDocument(StuCountToJson(day)).toJson();
        QVERIFY(writeDayText(kLive, text.replace("7654321", "1000000000000").replace("1234567", "-5")));
        const QJsonObject answer = query("2024-03-05 09:30:00", "2024-03-05 11:40:00");
        // Hour by hour: INT_MAX + 5 stays at INT_MAX; 0 + 1000000000000 is read as INT_MAX; -5 is
        // read as 0, which leaves the 2 bad ones.
        QCOMPARE(answer.value("detect_all").toArray(), QJsonArray({INT_MAX, INT_MAX, 2}));
        QCOMPARE(answer.value("detect_ng").toArray(), QJsonArray({5, INT_MAX, 2}));
    }

    // The second worked example: a day without a file before a stored day.
    void workedExampleDayWithoutData()
    {
        TestInstall inst;
        setNow(QStringLiteral("2024-03-05 12:00:00"));
        QVERIFY(writeDayFile(dayFile("2024-03-04"), countingDay(QStringLiteral("2024-03-04"), 100)));
        const QJsonObject answer = query("2024-03-03 20:00:00", "2024-03-04 09:00:00");
        // The day of the 3rd lasts until 08:00 on the 4th. From 20:00 that makes 12 hours without
        // a file, each a 0, so that the values after them keep their places.
        QList<int> all(QVector<int>(12, 0).toList());
        // The hours 08 and 09 of the 4th, its slots 0 and 1. A finish at exactly 09:00 still
        // brings in the hour that begins then, hence 14 values in all.
        all << 100 << 101;
        QCOMPARE(answer.value("detect_all").toArray(), ints(all));
        QCOMPARE(answer.value("detect_ng").toArray().size(), 14);
        // Index 1 is the second camera; its total was given the same numbers as the grand total.
        QCOMPARE(answer.value("detect_all_detail").toArray().at(1).toArray(), ints(all));
        const QJsonArray every = answer.value("every_detect").toArray();
        QCOMPARE(every.size(), 2);
        for (int d = 0; d < 2; ++d) {
            const QJsonObject entry = every.at(d).toObject();
            QCOMPARE(entry.value("detect_index").toInt(), d + 1);
            QCOMPARE(entry.value("detect_index_all").toArray().size(), 14);
            QCOMPARE(entry.value("detect_index_ng_detail").toArray().at(1).toArray().size(), 14);
        }
        checkAligned(answer, 14);
    }

    // Slot placement over two stored days of start hour 8: slot i of the
    // day of the 4th holds 100 + i, of the 5th 200 + i.
    void slotWindows_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("finish");
        QTest::addColumn<QList<int>>("expected");
        // 10:05 and 10:20 both lie in the hour of 10:00, slot 2 of the 5th, so a range of 15
        // minutes gives one value.
        QTest::newRow("inside one hour") << "2024-03-05 10:05:00"
                                         << "2024-03-05 10:20:00" << QList<int>{202};
        // The finish counts as a moment inside the range: 10:00 belongs to slot 2, so two values
        // come back and not one.
        QTest::newRow("ends on a full hour") << "2024-03-05 09:00:00"
                                             << "2024-03-05 10:00:00" << QList<int>{201, 202};
        // 03:00 on the 5th is 19 hours after 08:00 on the 4th, so the series starts in slot 19 of
        // the earlier day and goes over to slot 0 of the next one at 08:00.
        QTest::newRow("starts before the start hour")
            << "2024-03-05 03:00:00"
            << "2024-03-05 08:30:00" << QList<int>{119, 120, 121, 122, 123, 200};
        // Start and finish may be equal; the answer then holds the one hour they lie in, slot 4
        // for 12:00.
        QTest::newRow("zero length") << "2024-03-05 12:00:00"
                                     << "2024-03-05 12:00:00" << QList<int>{204};
    }
    void slotWindows()
    {
        QFETCH(QString, start);
        QFETCH(QString, finish);
        QFETCH(QList<int>, expected);
        TestInstall inst;
        // The clock stands a day after both stored days, so they count as closed and are found
        // through their dated files.
        setNow(QStringLiteral("2024-03-06 12:00:00"));
        QVERIFY(writeDayFile(dayFile("2024-03-04"), countingDay(QStringLiteral("2024-03-04"), 100)));
        QVERIFY(writeDayFile(dayFile("2024-03-05"), countingDay(QStringLiteral("2024-03-05"), 200)));
        const QJsonObject answer = query(start, finish);
        QCOMPARE(answer.value("detect_all").toArray(), ints(expected));
        QCOMPARE(answer.value("detect_all_detail").toArray().at(0).toArray(), ints(expected));
        checkAligned(answer, expected.size());
    }

    // After midnight the running day began the morning before and has no
    // dated file yet: its night is counted once, at its own date.
    void nightWindowCountedOnce()
    {
        TestInstall inst;
        setNow(QStringLiteral("2024-03-05 03:00:00"));
        // The file is dated the 4th although the clock already shows the 5th, as a day that
        // started at 08:00 is still running at 03:00.
        QVERIFY(writeDayFile(kLive, countingDay(QStringLiteral("2024-03-04"), 100)));
        const QJsonObject answer = query("2024-03-04 20:00:00", "2024-03-05 02:59:59");
        // 20:00 is 12 hours after the start, so the series runs from slot 12 to slot 18, the hour
        // of 02:00. A night that was counted twice would show doubled values or a longer series.
        QCOMPARE(answer.value("detect_all").toArray(), ints({112, 113, 114, 115, 116, 117, 118}));
    }

    // A date closed and running at once (the clock was set back): one set of slots, summed.
    void closedAndRunningSameDate()
    {
        TestInstall inst;
        setNow(QStringLiteral("2024-03-05 12:00:00"));
        // The two files use different bases, 100 and 1, so the sum tells whether both were read:
        // 100 + 1 in the first hour and 101 + 2 in the second.
        QVERIFY(writeDayFile(kLive, countingDay(QStringLiteral("2024-03-05"), 100)));
        QVERIFY(writeDayFile(dayFile("2024-03-05"), countingDay(QStringLiteral("2024-03-05"), 1)));
        const QJsonObject answer = query("2024-03-05 08:00:00", "2024-03-05 09:30:00");
        QCOMPARE(answer.value("detect_all").toArray(), ints({101, 103}));
    }

    // The days of a change of summer time have 23 and 25 hours: one value
    // per clock hour of the window, each hour once. Slot i of a stored day
    // holds 100 + i (the 23-hour day of the 27th of March, the 25-hour day
    // of the 30th of October) or 200 + i (the day after).
    void summerTimeDays_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("finish");
        QTest::addColumn<QList<int>>("expected"); // empty: the whole day, 100 + i, 0 past the stored slots
        QTest::addColumn<int>("hours");
        QTest::newRow("23-hour day") << "2027-03-27"
                                     << "2027-03-27 08:00:00"
                                     << "2027-03-28 07:59:59" << QList<int>() << 23;
        // The clock goes from 02:00 straight to 03:00 on the 28th, so 06:00 is only 21 hours after
        // the start at 08:00 and reads slot 21. Slot 22 is the day's last hour, and 08:00 is
        // already slot 0 of the next day.
        QTest::newRow("23-hour day into the next") << "2027-03-27"
                                                   << "2027-03-28 06:00:00"
                                                   << "2027-03-28 09:00:00" << QList<int>{121, 122, 200, 201} << 4;
        QTest::newRow("25-hour day") << "2027-10-30"
                                     << "2027-10-30 08:00:00"
                                     << "2027-10-31 07:59:59" << QList<int>() << 25;
        // One hour is repeated in this night, so 06:00 is 23 hours after the start and reads the
        // last stored slot. 07:00 would be slot 24, which a day file does not have; it gives 0 and
        // keeps its place before the next day's 200.
        QTest::newRow("25-hour day into the next") << "2027-10-30"
                                                   << "2027-10-31 06:00:00"
                                                   << "2027-10-31 08:30:00" << QList<int>{123, 0, 200} << 3;
        // An empty date writes no file at all: the number of hours must then follow from the time
        // zone alone and not from stored data.
        QTest::newRow("23-hour day without data into the next") << ""
                                                                << "2027-03-28 06:00:00"
                                                                << "2027-03-28 09:00:00" << QList<int>{0, 0, 0, 0} << 4;
    }
    void summerTimeDays()
    {
        QFETCH(QString, date);
        QFETCH(QString, start);
        QFETCH(QString, finish);
        QFETCH(QList<int>, expected);
        QFETCH(int, hours);
        // Set before setNow, which reads its text as local time. The destructor puts the old zone
        // back at the end of each row, also when a failed check returns early, so the other tests
        // keep their zone.
        LocalZone zone("Europe/Berlin");
        TestInstall inst;
        setNow(QStringLiteral("2027-12-01 12:00:00"));
        if (!date.isEmpty()) {
            const QDate day = QDate::fromString(date, QStringLiteral("yyyy-MM-dd"));
            CountGroupList first = countingDay(date, 100);
            // No cycle can fall into the slots after a 23-hour day.
            CountGroup& g = first.groups[0];
            if (day.month() == 3) {
                // These are the three records countingDay filled for two cameras: the grand total
                // and the two camera totals.
                for (CountDetect* record : {&g.total.total, &g.datas[0].total, &g.datas[1].total})
                    record->OK[23] = 0;
            }
            QVERIFY(writeDayFile(dayFile(date), first));
            const QString next = day.addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
            QVERIFY(writeDayFile(dayFile(next), countingDay(next, 200)));
        }
        // Builds the series for the rows that ask for a whole day: 100 to 122 for 23 hours; 100 to
        // 123 and then a 0 for 25 hours.
        if (expected.isEmpty()) {
            for (int i = 0; i < hours; ++i)
                expected << (date.isEmpty() || i >= 24 ? 0 : 100 + i);
        }
        const QJsonObject answer = query(start, finish);
        QList<int> all;
        for (const QJsonValue& v : answer.value("detect_all").toArray())
            all << v.toInt();
        QCOMPARE(all, expected);
        checkAligned(answer, hours);
    }

    void groupMatching()
    {
        TestInstall inst;
        setNow(QStringLiteral("2024-03-06 12:00:00"));
        CountGroupList day = countingDay(QStringLiteral("2024-03-05"), 10, 1, 1);
        day.groups[0].groupName = QStringLiteral("MoldA");
        // A damaged entry: a camera number beyond the day's cameras is not followed.
        day.groups[0].datas.append(day.groups[0].datas[0]);
        // Converted after the renaming and the additional camera entry, so the JSON holds both;
        // only "cameraCount" is still to be changed.
        QJsonObject json = StuCountToJson(day);
        QVERIFY(writeDayFile(dayFile("2024-03-05"), day));
        {
            // QJsonArray and QJsonObject are values: each level taken out here is a copy and has
            // to be put back into its parent, or the changed count would not reach the stored row.
            // The block ends before the query, so the test's own use of the database is over when
            // loadCount reads the file.
            QJsonArray groups = json.value("groups").toArray();
            QJsonObject g = groups.at(0).toObject();
            g.insert("cameraCount", 1);
            groups[0] = g;
            json.insert("groups", groups);
            TestDb db(dayFile("2024-03-05"));
            QSqlQuery q = db.query();
            q.prepare("update resstatistics set value1 = ? where name = 'statisticsjson'");
            q.addBindValue(QString::fromUtf8(QJsonDocument(json).toJson()));
            QVERIFY(q.exec());
        }
        const QJsonObject found = query("2024-03-05 08:00:00", "2024-03-05 09:00:00", "MoldA");
        QCOMPARE(found.value("detect_all").toArray(), ints({10, 11}));
        // The stored "cameraCount" of 1 sets the size here, although the group has two camera
        // entries and numCamera is 2.
        QCOMPARE(found.value("detect_all_detail").toArray().size(), 1);
        QCOMPARE(found.value("detect_all_detail").toArray().at(0).toArray(), ints({10, 11}));
        checkAligned(found, 2);

        // Case counts: another case is another group, and its day gives zeros.
        const QJsonObject other = query("2024-03-05 08:00:00", "2024-03-05 09:00:00", "molda");
        QCOMPARE(other.value("detect_all").toArray(), ints({0, 0}));
        // No group matched, so the size comes from numCamera, which init set to 2.
        QCOMPARE(other.value("detect_all_detail").toArray().size(), 2);
    }

    void badRanges_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("finish");
        QTest::newRow("not a time") << "yesterday"
                                    << "2024-03-05 10:00:00";
        // The text has the right form, but February 2024 ends on the 29th, so it names no valid
        // time.
        QTest::newRow("no such date") << "2024-02-30 10:00:00"
                                      << "2024-03-05 10:00:00";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("reversed") << "2024-03-05 11:00:00"
                                  << "2024-03-05 10:00:00";
        // From the first of January 2023 to the fifth of March 2024 it is 429 days.
        QTest::newRow("over 366 days") << "2023-01-01 00:00:00"
                                       << "2024-03-05 10:00:00";
    }
    void badRanges()
    {
        QFETCH(QString, start);
        QFETCH(QString, finish);
        TestInstall inst;
        setNow(QStringLiteral("2024-03-05 12:00:00"));
        // The running day has counts from 08:00 on, so an empty answer means that the range was
        // refused and not that there was nothing to find.
        QVERIFY(writeDayFile(kLive, countingDay(QStringLiteral("2024-03-05"), 100)));
        const QJsonObject answer = query(start, finish);
        QCOMPARE(answer.value("device_sn").toString(), QStringLiteral("keep"));
        for (const QString& key : kKeys) {
            // Checked apart from the emptiness, because toArray() on a missing key also gives an
            // empty array: each key must be there even for a refused range.
            QVERIFY2(answer.value(key).isArray(), qPrintable(key));
            QVERIFY2(answer.value(key).toArray().isEmpty(), qPrintable(key));
        }
    }
};

QTEST_MAIN(TestCountQuery)
#include "tst_countquery.moc"

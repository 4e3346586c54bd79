// Count records: their JSON form, shift totals and the slot-by-slot merge.
#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

#include <climits>

#include "stats/countjson.h"

namespace {

// Checks the count records in memory, without files or a database: the tests build groups with
// initStuCountGroup or read them from short JSON texts, then pass them through the conversion,
// calcCount or mergeCounts and compare the fields. Each test makes its own records, so none
// depends on another having run. Lists whose slots all differ show a count that lands in the wrong
// place, and lists filled with the ends of the int range show a sum that wraps.
QJsonObject parse(const char* text)
{
    // Text that does not parse gives an empty object here, without an error, so a typing mistake
    // in a test's JSON shows up as default values in the comparison.
    return QJsonDocument::fromJson(QByteArray(text)).object();
}

// One value for each of the 24 hour slots, rising by one: slotsFrom(100) holds 100 to 123. As no
// two slots are equal, a list that is shifted, cut or swapped with another fails the comparison.
QList<int> slotsFrom(int base)
{
    QList<int> s;
    for (int i = 0; i < 24; ++i)
        s.append(base + i);
    return s;
}

} // namespace

class TestCountJson : public QObject
{
    Q_OBJECT

private slots:
    // A fresh group of 2 cameras and 2 detections, as stored.
    void freshGroupGolden()
    {
        // No hours are set, so the 8 and 20 in the expected text are the defaults. The text has no
        // "morningEnd" or "nightEnd", as shift ends that are not set are left out of the JSON.
        CountGroup group;
        initStuCountGroup(group, QStringLiteral("default"), 2, 2);
        group.datas[0].data[0].detectID = 5; // the position, not the record's own id, is written
        const QJsonObject json = StuCountGroupToJson(group);

        const QString zeros = QStringLiteral("[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]");
        // "%2" stands here twice, so one arg(zeros) fills both the OK and the NG list.
        const QString detect = QStringLiteral("{\"detectID\":%1,\"OK\":%2,\"NG\":%2}");
        // A camera's totals are stored as one more element of "data", with detectID -1 after the
        // numbered detections. The group's totals follow the same rule as a camera with cameraID
        // -1 at the end of "datas".
        auto camera = [&](int id) {
            return QStringLiteral("{\"cameraID\":%1,\"data\":[%2,%3,%4]}")
                .arg(id)
                .arg(detect.arg(0).arg(zeros), detect.arg(1).arg(zeros), detect.arg(-1).arg(zeros));
        };
        const QString expected = QStringLiteral("{\"groupName\":\"default\",\"morningStart\":8,\"nightStart\":20,"
                                                "\"cameraCount\":2,\"detectCount\":2,\"datas\":[%1,%2,%3]}")
                                     .arg(camera(0), camera(1), camera(-1));
        // Both sides are compared as parsed objects, so the order of keys in the expected text
        // does not matter, while the order of the array elements does.
        QCOMPARE(json, QJsonDocument::fromJson(expected.toUtf8()).object());
    }

    void roundTrip()
    {
        CountGroupList list;
        list.date = QStringLiteral("2024-03-05");
        for (const QString& name : {QStringLiteral("moldA"), QStringLiteral("moldB")}) {
            CountGroup g;
            g.morningStart = 6;
            g.nightStart = 18;
            // A group with the ends of its shifts, and one stored without them.
            if (name == QLatin1String("moldA")) {
                g.morningEnd = 14;
                g.nightEnd = 6;
            }
            // The counts are set after this call, because it creates the camera and detection
            // records that the next lines index. The hours set before it are kept, as the checks
            // for 6 and 18 below show.
            initStuCountGroup(g, name, 2, 3);
            // One list is marked at each of the four levels: a detection of a camera, a camera's
            // total, a detection's total over the cameras, and the group's grand total. Different
            // bases tell them apart after reading.
            g.datas[1].data[2].OK = slotsFrom(100);
            g.datas[1].total.NG = slotsFrom(7);
            g.total.data[0].NG = slotsFrom(3);
            g.total.total.OK = slotsFrom(name.size());
            list.groups.append(g);
        }
        CountGroupList back;
        StuCountFromJson(back, StuCountToJson(list));

        QCOMPARE(back.date, list.date);
        QCOMPARE(back.groups.size(), 2);
        for (int i = 0; i < 2; ++i) {
            const CountGroup& a = list.groups[i];
            const CountGroup& b = back.groups[i];
            QCOMPARE(b.groupName, a.groupName);
            QCOMPARE(b.morningStart, 6);
            QCOMPARE(b.nightStart, 18);
            // Compared with the source group instead of a fixed number, so that one line covers
            // moldA with its ends 14 and 6 and moldB, whose ends were left unset.
            QCOMPARE(b.morningEnd, a.morningEnd);
            QCOMPARE(b.nightEnd, a.nightEnd);
            // The stored array has three elements for two cameras; the one with the id -1 goes
            // back into the group's total and does not count as a camera.
            QCOMPARE(b.datas.size(), 2);
            QCOMPARE(b.datas[1].data.size(), 3);
            QCOMPARE(b.datas[1].data[2].OK, slotsFrom(100));
            QCOMPARE(b.datas[1].total.NG, slotsFrom(7));
            QCOMPARE(b.total.data[0].NG, slotsFrom(3));
            QCOMPARE(b.total.total.OK, a.total.total.OK);
            QCOMPARE(b.datas[0].cameraID, 0);
            QCOMPARE(b.datas[1].data[1].detectID, 1);
            // Reading computes no shift totals.
            QCOMPARE(b.datas[1].data[2].shiftCounts[AllDay].okNum, 0);
        }
    }

    void readingFillsDefaults()
    {
        CountDetect detect;
        // An element that is no number becomes 0 but keeps its place, so the 3 stays in slot 2. A
        // missing list stays empty and is not filled up to 24 zeros.
        StuCountDetectFromJson(detect, parse("{\"NG\":[1,\"x\",3]}"));
        QVERIFY(detect.OK.isEmpty());
        QCOMPARE(detect.NG, (QList<int>{1, 0, 3}));
        QCOMPARE(detect.detectID, 0);

        // The totals element first: the others still land at positions 0, 1.
        CountCamera camera;
        // Only the id -1 is looked at, to find the totals. The record with detectID 4 lands at
        // position 0, since the position among the remaining elements decides.
        StuCountCameraFromJson(camera, parse("{\"data\":[{\"detectID\":-1,\"OK\":[9]},{\"detectID\":4,\"OK\":[1]},"
                                             "{\"OK\":[2]}]}"));
        QCOMPARE(camera.total.OK, QList<int>{9});
        QCOMPARE(camera.data.size(), 2);
        QCOMPARE(camera.data[0].OK, QList<int>{1});
        QCOMPARE(camera.data[1].OK, QList<int>{2});
        QCOMPARE(camera.cameraID, 0);

        CountGroupList list;
        StuCountFromJson(list, parse("{\"groups\":[{\"datas\":[{\"cameraID\":3}]}]}"));
        QVERIFY(list.date.isEmpty());
        QCOMPARE(list.groups.size(), 1);
        QCOMPARE(list.groups[0].groupName, QString());
        QCOMPARE(list.groups[0].morningStart, 8);
        QCOMPARE(list.groups[0].nightStart, 20);
        QCOMPARE(list.groups[0].datas.size(), 1);

        // The list still holds the group from the read before, so this shows that reading replaces
        // the groups and does not add to them.
        StuCountFromJson(list, parse("{\"date\":\"2024-01-01\"}"));
        QVERIFY(list.groups.isEmpty());
    }

    // What a damaged file holds is read into the range of a count (so sums
    // stay in the int range) or of a clock hour, and named by dayRangeProblem.
    void valuesReadIntoTheirRange()
    {
        CountGroup group;
        StuCountGroupFromJson(group, parse("{\"groupName\":\"g\",\"morningStart\":24,\"nightStart\":-1,"
                                           "\"datas\":[{\"data\":[{\"OK\":[1e12,-5,2.5,\"9\",2147483647,3]}]}]}"));
        // Element by element: 1e12 is cut to INT_MAX, -5 is raised to 0, 2.5 loses its fraction,
        // the text "9" counts as 0, and INT_MAX itself passes unchanged.
        QCOMPARE(group.datas[0].data[0].OK, (QList<int>{INT_MAX, 0, 2, 0, INT_MAX, 3}));
        // A start hour outside 0 to 23 falls back to its default, while an unusable end hour below
        // becomes kNoHour, the same as an end that was not stored.
        QCOMPARE(group.morningStart, 8);
        QCOMPARE(group.nightStart, 20);
        StuCountGroupFromJson(group, parse("{\"morningEnd\":24,\"nightEnd\":\"6\"}"));
        QCOMPARE(group.morningEnd, kNoHour);
        QCOMPARE(group.nightEnd, kNoHour);
        QCOMPARE(dayRangeProblem(parse("{\"groups\":[{\"groupName\":\"g\",\"morningEnd\":24}]}")),
                 QStringLiteral("group \"g\" \"morningEnd\" 24 is no clock hour 0 to 23"));
        QCOMPARE(dayTypeProblem(parse("{\"groups\":[{\"groupName\":\"g\",\"nightEnd\":\"6\"}]}")),
                 QStringLiteral("group \"g\" \"nightEnd\": \"6\" is no number"));

        const QJsonObject day = parse("{\"groups\":[{\"groupName\":\"g\",\"datas\":[{\"cameraID\":1,\"data\":"
                                      "[{\"detectID\":-1,\"OK\":[0,2147483647],\"NG\":[0,1,2.5]}]}]}]}");
        // INT_MAX in the OK list is still a count, so the first problem named is the 2.5 at index
        // 2 of NG; slots are numbered from 0.
        QCOMPARE(dayRangeProblem(day), QStringLiteral("group \"g\" camera 1 detection -1 NG slot 2: 2.5 is no count"));
        // The hours 23 and 0 are the ends of the allowed range and are accepted, even with the
        // night starting at a lower hour than the morning.
        QCOMPARE(dayRangeProblem(parse("{\"groups\":[{\"morningStart\":23,\"nightStart\":0}]}")), QString());
    }

    void shiftTotals_data()
    {
        QTest::addColumn<int>("morningStart");
        QTest::addColumn<int>("morningEnd");
        // The expected length of the morning is (end - start) modulo 24, taken as a value from 0
        // to 23: 20 to 8 gives -12, which is 12. Equal hours give 0, which leaves all 24 slots to
        // the night.
        QTest::addColumn<int>("morningSlotCount");
        QTest::newRow("8 to 20") << 8 << 20 << 12;
        QTest::newRow("20 to 8") << 20 << 8 << 12;
        QTest::newRow("equal hours") << 8 << 8 << 0;
        QTest::newRow("6 to 14") << 6 << 14 << 8;
        // Hours from a damaged "resstatistics.json" count modulo 24 as well.
        QTest::newRow("far below the int range's end") << INT_MIN << 8 << 16;
        // INT_MAX modulo 24 is 7, and 7 - 20 = -13 gives 11 slots. In the row before, INT_MIN
        // counts as hour 16, and from 16 to 8 there are 16 slots.
        QTest::newRow("far above") << 20 << INT_MAX << 11;
    }
    void shiftTotals()
    {
        QFETCH(int, morningStart);
        QFETCH(int, morningEnd);
        QFETCH(int, morningSlotCount);
        CountGroup group;
        initStuCountGroup(group, QStringLiteral("g"), 1, 1);
        CountDetect& d = group.datas[0].data[0];
        d.OK = slotsFrom(1); // slot i holds i + 1
        d.NG = QList<int>(QVector<int>(24, 1).toList());
        calcCount(group, morningStart, morningEnd);
        const int n = morningSlotCount;
        // The morning takes the first n slots, as slot 0 is the hour of the morning start and not
        // midnight. With n = 12 they sum to 78, the night has the other 222, and the day 300.
        QCOMPARE(d.shiftCounts[MorningShift].okNum, n * (n + 1) / 2);
        QCOMPARE(d.shiftCounts[MorningShift].ngNum, n);
        QCOMPARE(d.shiftCounts[NightShift].ngNum, 24 - n);
        QCOMPARE(d.shiftCounts[AllDay].okNum, 300);
        QCOMPARE(d.shiftCounts[AllDay].okNum, d.shiftCounts[MorningShift].okNum + d.shiftCounts[NightShift].okNum);
    }

    // A damaged day file can hold any int: totals and merged slots stop at
    // the ends of the int range instead of wrapping.
    void countsBeyondTheIntRangeStayAtItsEnd()
    {
        CountGroup group;
        initStuCountGroup(group, QStringLiteral("g"), 1, 1);
        CountDetect& d = group.datas[0].data[0];
        d.OK = QList<int>(QVector<int>(24, INT_MAX).toList());
        // Negative counts are set directly in the record, because reading from JSON would raise
        // them to 0 and the lower end would not be reached.
        d.NG = QList<int>(QVector<int>(24, INT_MIN).toList());
        calcCount(group, 8, 20);
        QCOMPARE(d.shiftCounts[AllDay].okNum, INT_MAX);
        QCOMPARE(d.shiftCounts[MorningShift].okNum, INT_MAX);
        QCOMPARE(d.shiftCounts[AllDay].ngNum, INT_MIN);

        CountGroupList into;
        into.groups.append(group);
        // A copy taken before the merge, so that the added counts do not change while they are
        // being added to their own source.
        const CountGroupList same = into;
        mergeCounts(into, same);
        QCOMPARE(into.groups[0].datas[0].data[0].OK[0], INT_MAX);
        QCOMPARE(into.groups[0].datas[0].data[0].NG[23], INT_MIN);
    }

    // Adding a closed day's counts into a stored one: groups by name, slot
    // by slot, growing lists where the added day holds more.
    void mergeAddsSlotBySlot()
    {
        CountGroupList stored;
        stored.date = QStringLiteral("2024-03-05");
        CountGroup a;
        initStuCountGroup(a, QStringLiteral("A"), 1, 1);
        a.datas[0].data[0].OK[3] = 5;
        a.total.total.NG[0] = 1;
        stored.groups.append(a);

        CountGroupList added;
        added.date = QStringLiteral("2024-03-04");
        CountGroup a2;
        // The added group has two cameras and two detections where the stored one has one of each,
        // so the merge must add to the slots both have and create the records that are missing.
        initStuCountGroup(a2, QStringLiteral("A"), 2, 2);
        a2.datas[0].data[0].OK[3] = 2;
        a2.datas[1].data[1].NG[23] = 4;
        a2.total.total.NG[0] = 6;
        added.groups.append(a2);
        CountGroup b;
        initStuCountGroup(b, QStringLiteral("B"), 1, 1);
        b.total.total.OK[1] = 9;
        added.groups.append(b);

        mergeCounts(stored, added);
        // The stored date wins over the added one; only the counts are taken over.
        QCOMPARE(stored.date, QStringLiteral("2024-03-05"));
        QCOMPARE(stored.groups.size(), 2);
        const CountGroup& m = stored.groups[0];
        // 5 stored and 2 added in the same slot; the grand total below is 1 + 6 in the same way.
        QCOMPARE(m.datas[0].data[0].OK[3], 7);
        QCOMPARE(m.total.total.NG[0], 7);
        QCOMPARE(m.datas.size(), 2);
        QCOMPARE(m.datas[1].data[1].NG[23], 4);
        QCOMPARE(m.datas[0].data.size(), 2);
        QCOMPARE(stored.groups[1].groupName, QStringLiteral("B"));
        QCOMPARE(stored.groups[1].total.total.OK[1], 9);
    }
};

// The guiless main creates no GUI application, so the test runs without a display.
QTEST_GUILESS_MAIN(TestCountJson)
#include "tst_countjson.moc"

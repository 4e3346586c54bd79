// Touch geometry at the screen edges and tolerance clamps; in-place column
// upgrade of an older table.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include "core/main.h"
#include "core/miscfunc.h"
#include "testdb.h"
#include "testinstall.h"

// Pins down the margin that keeps touch coordinates and rectangles on the screen, the limits put
// on touch tolerances, and the helpers that add a column to an existing table. The geometry cases
// are table-driven: QtTest runs a _data slot first, then its partner once per row, which fetches
// the columns by name. They rely on the global screen size that initTestCase sets before them. The
// two column tests each build their own database in their own installation and share nothing.
class TestMiscFunc : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void keepCoordinateInside_data();
    void keepCoordinateInside();
    void keepRectangleInside_data();
    void keepRectangleInside();
    void touchTolerance_data();
    void touchTolerance();
    void columnUpgradeRunsOnce();
    void columnUpgradeFailures();
};

void TestMiscFunc::initTestCase()
{
    // The edge limits expected below follow from these two globals: a margin of 3 leaves 3 to 1917
    // across (1920 - 3) and 3 to 1077 down (1080 - 3). With another size the expected values must
    // be worked out again.
    gShowW = 1920;
    gShowH = 1080;
}

void TestMiscFunc::keepCoordinateInside_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("horizontal");
    QTest::addColumn<int>("expected");
    QTest::newRow("x 0") << 0 << 1 << 3;
    QTest::newRow("x 2") << 2 << 1 << 3;
    QTest::newRow("x 3") << 3 << 1 << 3;
    QTest::newRow("x negative") << -500 << 1 << 3;
    // The limit itself belongs to the range: 1917 stays, 1918 is the first value pulled back.
    QTest::newRow("x 1917 stays") << 1917 << 1 << 1917;
    QTest::newRow("x 1918") << 1918 << 1 << 1917;
    QTest::newRow("x far right") << 5000 << 1 << 1917;
    QTest::newRow("y 1077 stays") << 1077 << 0 << 1077;
    QTest::newRow("y 1078") << 1078 << 0 << 1077;
    // The same 1500 is tried on both axes. It lies beyond 1077 but below 1917, so swapping width
    // and height would fail these rows.
    QTest::newRow("y 1500 uses the height") << 1500 << 0 << 1077;
    QTest::newRow("x 1500 uses the width") << 1500 << 1 << 1500;
}

void TestMiscFunc::keepCoordinateInside()
{
    QFETCH(int, value);
    QFETCH(int, horizontal);
    QFETCH(int, expected);
    int v = value;
    CheckInRange(&v, horizontal);
    QCOMPARE(v, expected);
    // The call changes v through the pointer, so the start value is put back; otherwise the second
    // call would get a number already in range.
    v = value;
    CheckInRange(&v, horizontal, 640, 480); // image size is not used
    QCOMPARE(v, expected);
}

void TestMiscFunc::keepRectangleInside_data()
{
    QTest::addColumn<QRect>("input"); // given as corners
    QTest::addColumn<bool>("keepSize");
    QTest::addColumn<QRect>("expected");
    // Builds the rectangle from two inclusive corners, not from a corner and a size. setCoords
    // does not swap reversed corners, so such a row reaches CheckInRange still reversed.
    auto corners = [](int x1, int y1, int x2, int y2) {
        QRect r;
        r.setCoords(x1, y1, x2, y2);
        return r;
    };
    // With the size kept, the whole rectangle shifts: 1950 is 33 past 1917, so the left edge goes
    // from 1900 to 1867. Without it, as in the next row, only the right edge moves.
    QTest::newRow("right edge moved") << corners(1900, 500, 1950, 600) << true << corners(1867, 500, 1917, 600);
    QTest::newRow("right edge clamped") << corners(1900, 500, 1950, 600) << false << corners(1900, 500, 1917, 600);
    QTest::newRow("reversed corners") << corners(1950, 600, 1900, 500) << false << corners(1900, 500, 1917, 600);
    // Each axis shifts by its own amount: x by 10 (-7 to 3, 10 to 20), y by 3 (0 to 3, 20 to 23).
    QTest::newRow("top-left moved") << corners(-7, 0, 10, 20) << true << corners(3, 3, 20, 23);
    QTest::newRow("bottom moved") << corners(100, 1070, 200, 1090) << true << corners(100, 1057, 200, 1077);
    QTest::newRow("inside untouched") << corners(3, 3, 1917, 1077) << true << corners(3, 3, 1917, 1077);
    // Wider than the screen: right wins, left ends beyond the margin.
    QTest::newRow("too wide") << corners(-10, 10, 2000, 20) << true << corners(-93, 10, 1917, 20);
}

void TestMiscFunc::keepRectangleInside()
{
    QFETCH(QRect, input);
    QFETCH(bool, keepSize);
    QFETCH(QRect, expected);
    QRect r = input;
    CheckInRange(&r, keepSize);
    QCOMPARE(r, expected);
    r = input;
    // If 640 by 480 set the limits, a right edge of 1917 could not survive, so the same expected
    // rectangle shows that the screen size decides.
    CheckInRange(&r, 640, 480, keepSize);
    QCOMPARE(r, expected);
}

void TestMiscFunc::touchTolerance_data()
{
    QTest::addColumn<int>("kind"); // 0 PointAround, 1 LineAround, 2 LineAround with extent
    QTest::addColumn<QList<int>>("args");
    QTest::addColumn<bool>("near");
    // Tolerances are held between 3 and 50, and the distance must be strictly smaller: 2 < 3 is
    // near, while 3 apart with tolerance 3 is not.
    QTest::newRow("point 2 apart, tolerance 1 acts as 3") << 0 << QList<int>{10, 10, 12, 8, 1} << true;
    QTest::newRow("point 3 apart in x, tolerance 3") << 0 << QList<int>{10, 10, 13, 10, 3} << false;
    QTest::newRow("point 3 apart in y only") << 0 << QList<int>{10, 10, 10, 13, 3} << false;
    // The axes are compared separately: 49 is below 50 on both, although the straight-line
    // distance is about 69.
    QTest::newRow("point 49 apart, tolerance 80 acts as 50") << 0 << QList<int>{0, 0, 49, 49, 80} << true;
    QTest::newRow("point 50 apart, tolerance 80 acts as 50") << 0 << QList<int>{0, 0, 50, 0, 80} << false;
    QTest::newRow("line 2 apart, tolerance 0") << 1 << QList<int>{100, 102, 0} << true;
    QTest::newRow("line 3 apart, tolerance -5") << 1 << QList<int>{100, 103, -5} << false;
    // The arguments are the two line positions, the touch position along the line, the low and
    // high end of its extent, and the tolerance. Here 103 - 100 = 3 is below 5 and 250 lies within
    // 200 to 300.
    QTest::newRow("edge near within extent") << 2 << QList<int>{100, 103, 250, 200, 300, 5} << true;
    QTest::newRow("edge near at low end") << 2 << QList<int>{100, 103, 200, 200, 300, 5} << true;
    QTest::newRow("edge near beyond extent") << 2 << QList<int>{100, 103, 301, 200, 300, 5} << false;
    QTest::newRow("edge too far") << 2 << QList<int>{100, 105, 250, 200, 300, 5} << false;
}

void TestMiscFunc::touchTolerance()
{
    QFETCH(int, kind);
    QFETCH(QList<int>, args);
    QFETCH(bool, near);
    bool result = false;
    // The kind must match the length of the row's list: 5 numbers for 0, 3 for 1 and 6 for 2,
    // since the indexing below does not check it.
    if (kind == 0)
        result = PointAround(QPoint(args[0], args[1]), QPoint(args[2], args[3]), args[4]);
    else if (kind == 1)
        result = LineAround(args[0], args[1], args[2]);
    else
        result = LineAround(args[0], args[1], args[2], args[3], args[4], args[5]);
    QCOMPARE(result, near);
}

void TestMiscFunc::columnUpgradeRunsOnce()
{
    TestInstall inst;
    QVERIFY2(inst.isValid(), qPrintable(inst.error()));
    TestDb file(inst.path(QStringLiteral("old.db")));
    QVERIFY(file.isOpen());
    {
        // The inner scope ends the database handle and the query before the TestDb object goes; Qt
        // wants neither left when a connection is removed.
        QSqlDatabase db = file.database();
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE RECORD (recordtime TEXT, recordpassword TEXT, remarks TEXT)")));
        QVERIFY(q.exec(QStringLiteral("INSERT INTO RECORD VALUES ('t', 'p', 'r')")));

        // The second pass stands for a later start on an upgraded table: the helper returns true
        // only when it really added the column, so now it must return false.
        for (int opening = 0; opening < 2; ++opening) {
            const bool first = opening == 0;
            QCOMPARE(addColumnIfNotExists(db, QStringLiteral("RECORD"), QStringLiteral("recordtype"),
                                          QStringLiteral("TEXT")),
                     first);
            QCOMPARE(addColumnIfNotExists(db, QStringLiteral("RECORD"), QStringLiteral("accountName"),
                                          QStringLiteral("TEXT")),
                     first);
        }
        QVERIFY(columnExists(db, QStringLiteral("RECORD"), QStringLiteral("recordtype")));
        QVERIFY(columnExists(db, QStringLiteral("RECORD"), QStringLiteral("accountName")));
        QVERIFY(!columnExists(db, QStringLiteral("RECORD"), QStringLiteral("accountname"))); // exact name
        QVERIFY(q.exec(QStringLiteral("SELECT remarks, recordtype, accountName FROM RECORD")));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("r")); // rows kept
        // The row was there before the column, which was added without a default, so it reads as
        // NULL.
        QVERIFY(q.value(1).isNull());

        // Names are quoted as identifiers, so unusual ones work as well.
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE \"old table\" (a TEXT)")));
        QVERIFY(addColumnIfNotExists(db, QStringLiteral("old table"), QStringLiteral("new col"),
                                     QStringLiteral("INTEGER")));
        QVERIFY(columnExists(db, QStringLiteral("old table"), QStringLiteral("new col")));
        db.close();
    }
}

void TestMiscFunc::columnUpgradeFailures()
{
    TestInstall inst;
    QVERIFY2(inst.isValid(), qPrintable(inst.error()));
    TestDb file(inst.path(QStringLiteral("other.db")));
    QVERIFY(file.isOpen());
    {
        QSqlDatabase db = file.database();
        QSqlQuery q(db);
        QVERIFY(q.exec(QStringLiteral("CREATE TABLE T (a TEXT)")));

        // A missing table has no columns; adding to it fails.
        QVERIFY(!columnExists(db, QStringLiteral("MISSING"), QStringLiteral("a")));
        // Must come before the call that warns; QtTest also fails the test if the announced
        // message does not appear.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Failed to add column:")));
        QVERIFY(!addColumnIfNotExists(db, QStringLiteral("MISSING"), QStringLiteral("b"), QStringLiteral("TEXT")));
        // Only a plain type name is accepted.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Failed to add column:")));
        QVERIFY(
            !addColumnIfNotExists(db, QStringLiteral("T"), QStringLiteral("b"), QStringLiteral("TEXT; DROP TABLE T")));
        // No column b was added, and column a, checked next, shows that the table itself still
        // exists.
        QVERIFY(!columnExists(db, QStringLiteral("T"), QStringLiteral("b")));
        QVERIFY(columnExists(db, QStringLiteral("T"), QStringLiteral("a")));

        db.close();
        // On a closed connection the lookup fails and warns, yet still returns false, so the
        // result alone does not tell a missing column from an unreadable table.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Failed to get table info:")));
        QVERIFY(!columnExists(db, QStringLiteral("T"), QStringLiteral("a")));
    }
}

QTEST_MAIN(TestMiscFunc)
#include "tst_miscfunc.moc"

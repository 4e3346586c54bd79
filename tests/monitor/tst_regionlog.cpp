// The operation-log texts of a region save between a live (old) and an
// edited (new) model: added, deleted and changed regions, the changes that
// write nothing, the parameter order of the texts, and the position flag.
#include <QtTest>
#include <memory>

#include "core/main.h"
#include "core/maininit.h"
#include "monitor/regionlog.h"
#include "vision/cammersingleton.h"

namespace {

// Describes one region by value, so that a row can list the regions before and after a save.
// setRegions() copies such a list into a model, and records() fills an old and a new model this
// way and compares what regionChanges() returns with the row's texts and flag. Regions have no
// identity beyond their place in the list, so removing one shifts those after it.
struct Region
{
    int type = CammerSingleton::KindRect;
    int func = 0;
    int p1 = 0, p2 = 0, p3 = 0;
    int x = 10;           // left edge of the rectangle
    bool touched = false; // selected in the editor with a handle grabbed
};

// Writes only the first regions.size() slots of the step and sets the count to match; slots past
// the count keep what they held.
void setRegions(CammerSingleton& m, int step, const QList<Region>& regions)
{
    m.roiCount[step] = regions.size();
    for (int r = 0; r < regions.size(); ++r) {
        const Region& g = regions.at(r);
        m.roiType[step][r] = g.type;
        m.funcType[step][r] = g.func;
        m.param1[step][r] = g.p1;
        m.param2[step][r] = g.p2;
        m.param3[step][r] = g.p3;
        // setCoords() takes two corners, not a size: x = 10 gives 10 to 60 and x = 30 gives 30 to
        // 80, so a different x moves the region without resizing it.
        m.rects[step][r].rect.setCoords(g.x, 10, g.x + 50, 60);
        m.rects[step][r].selected = g.touched;
        m.rects[step][r].handle = g.touched ? 3 : -1;
    }
}

const QString kHead = QStringLiteral("Detection Mold of camera 2 ");

} // namespace

// Lets QList<Region> travel through the test table's columns and QFETCH; the macro has to stand
// outside the anonymous namespace.
Q_DECLARE_METATYPE(Region)

class TestRegionLog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void records_data();
    void records();
};

void TestRegionLog::initTestCase()
{
    main_init();
    // The expected texts are the English ones, so the language is set before any row runs.
    gLan = 1;
}

void TestRegionLog::records_data()
{
    QTest::addColumn<QList<Region>>("before");
    QTest::addColumn<QList<Region>>("after");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<bool>("position");

    const Region defect{CammerSingleton::KindRect, 0, 40, 20, 2};
    Region moved = defect;
    moved.x = 30;
    Region sens = defect;
    sens.p1 = 55;
    Region asSpot = defect;
    asSpot.func = 1;
    Region ignore{CammerSingleton::KindRect, 2, 1, 2, 3};
    Region ignoreChanged = ignore;
    ignoreChanged.p1 = 99;
    const Region position{CammerSingleton::KindRect, 3, 5, 6, 7};

    // The text gives p1, p3, then p2: 40, 2, 20.
    QTest::newRow("added defect: sensitivity, filter size, alarm area")
        << QList<Region>{} << QList<Region>{defect}
        << QStringList{kHead + "Added rectangular  area 1, function is Defect Detection,the sensitivity is 40,, "
                               "the filter size is 2, the alarm area is 20"}
        << false;
    // Slots are compared by index. Slot 0 goes from x = 10 to 30 with equal parameters, slot 1
    // turns from function 0 with 40, 20, 2 into function 3 with 5, 6, 7, and the old slot 2 has no
    // counterpart, so it is the one reported as deleted.
    QTest::newRow("third deleted, the others moved down")
        << QList<Region>{defect, moved, position} << QList<Region>{moved, position}
        << QStringList{kHead + "Changed the rectangular  area 1, The function is Defect detection,Detection "
                               "position has been modified",
                       kHead + "Changed the rectangular  area 2, Changing the function from Defect"
                               "to Target positioning , Changing the positioning accuracy from 40 to 5, "
                               "Changing the least match from 20 to 6, Changing the search speed from 2 to 7"
                               ",Detection position has been modified",
                       kHead + "Deleted rectangular  area 3, function is Position"}
        << true;
    QTest::newRow("sensitivity changed")
        << QList<Region>{defect} << QList<Region>{sens}
        << QStringList{kHead + "Changed the rectangular  area 1, The function is Defect detection, Changing the "
                               "sensitivity  from 40 to 55"}
        << false;
    QTest::newRow("function alone changed: nothing")
        << QList<Region>{defect} << QList<Region>{asSpot} << QStringList{} << false;
    QTest::newRow("ignore area parameters: nothing")
        << QList<Region>{ignore} << QList<Region>{ignoreChanged} << QStringList{} << false;
    Region tapped = defect;
    tapped.touched = true;
    QTest::newRow("selected, not moved: nothing")
        << QList<Region>{defect} << QList<Region>{tapped} << QStringList{} << false;
    // No text is expected, yet the flag is: a function 3 region raises it even when nothing about
    // it differs.
    QTest::newRow("unchanged position region still flags")
        << QList<Region>{position} << QList<Region>{position} << QStringList{} << true;
}

void TestRegionLog::records()
{
    QFETCH(QList<Region>, before);
    QFETCH(QList<Region>, after);
    QFETCH(QStringList, expected);
    QFETCH(bool, position);
    std::unique_ptr<CammerSingleton> oldModel(new CammerSingleton(nullptr, 1));
    std::unique_ptr<CammerSingleton> newModel(new CammerSingleton(nullptr, 1));
    setRegions(*oldModel, 1, before);
    setRegions(*newModel, 1, after);
    const RegionChanges changes = regionChanges(*oldModel, *newModel, 1, 2, 0);
    // The list comparison is exact, so the order of the records and the odd spacing and commas
    // inside them count too.
    QCOMPARE(changes.records, expected);
    QCOMPARE(changes.positionTouched, position);
}

QTEST_GUILESS_MAIN(TestRegionLog)
#include "tst_regionlog.moc"

// The region parameter panel of a full-size camera view: what it shows per
// detection type, where it goes, the packed bounds, the type cycle with its
// initial parameters, the adjust buttons, the output choice and the copy of
// steps that share parameters.
#include <QLabel>
#include <QtTest>

#include "roitestview.h"
#include "vision/roiediting.h"
#include "widgets/indexbutton.h"
#include "widgets/slider.h"

using namespace RoiTest;

// Each test puts regions into the fixture's model, selects one through select() and then reads the
// widgets, or calls the panel's slots and reads the model back. Selecting is not a passive step:
// the refresh sets the sliders, and their value changes write into the region's parameters, so
// parameters are stored before select() and the outcome is compared after it. The model, the view
// and the station settings are all reached through the one fixture f, while the language and the
// draw hint are globals. The copy of shared steps is the exception, as it fills and checks the
// live model without selecting a region.
class TestRoiParaPanel : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { main_init(); }
    // Qt Test calls init and cleanup around each row of a data-driven test as well, so the fixture
    // is built up and torn down per row and not once per function.
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void visibilityPerType_data();
    void visibilityPerType();
    void noSelection();
    void placement_data();
    void placement();
    void buttonRowPerLanguage_data();
    void buttonRowPerLanguage();
    void packedBounds();
    void refreshWritesShownValuesBack();
    void changeFunc_data();
    void changeFunc();
    void initialParameters_data();
    void initialParameters();
    void adjustButtons();
    void outputChoice();
    void copyPara_data();
    void copyPara();
    void drawHintIsPainted();

private:
    // Selects region r and refreshes the panel, as a touch does.
    void select(int r)
    {
        // The index has to be set before the refresh, which shows the current region. Passing the
        // index that is already current does not count as a new selection, which is why some tests
        // deselect or set curRoi to -1 first.
        f.view->setCurRoi(r);
        f.view->ShowHideROIPara();
    }
    ViewFixture f;
};

// The shown column has one digit per widget, 1 for visible, in the order of the widgets array in
// the test. For example 11101 is a region with the first three sliders and the bound switch but
// without the reserve slider.
void TestRoiParaPanel::visibilityPerType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("showAll");
    QTest::addColumn<QString>("shown"); // sens, area, minWH, reserve, bound switch
    QTest::newRow("defect") << 0 << false << "10000";
    // The showAll flag adds the area and size sliders to a defect region. The next row sets it
    // too, yet type 10 still shows no slider.
    QTest::newRow("defect, own limits") << 0 << true << "11100";
    QTest::newRow("type 10") << 10 << true << "00000";
    QTest::newRow("spot") << 1 << false << "11101";
    QTest::newRow("ignore") << 2 << false << "00000";
    QTest::newRow("position") << 3 << false << "00000";
    QTest::newRow("black area") << 4 << false << "11000";
    QTest::newRow("white area") << 5 << false << "11000";
    QTest::newRow("similarity") << 6 << false << "10000";
    QTest::newRow("white number") << 7 << false << "11101";
    QTest::newRow("black number") << 8 << false << "11101";
    QTest::newRow("colour spot") << 9 << false << "11111";
}

void TestRoiParaPanel::visibilityPerType()
{
    QFETCH(int, type);
    QFETCH(bool, showAll);
    QFETCH(QString, shown);
    f.para->isShowAll = showAll;
    f.para->isUseThreshold = 1;
    f.addRect(0, 300, 300, 599, 599, type);
    select(0);
    const QWidget* widgets[] = {f.view->sensSlider, f.view->areaSlider, f.view->minWHSlider, f.view->reserveSlider,
                                f.view->paraSwitchButton};
    // isHidden tells whether the widget itself was hidden, so the result does not depend on its
    // parent window being on the screen, as isVisible would.
    QString got;
    for (const QWidget* w : widgets)
        got += w->isHidden() ? QLatin1Char('0') : QLatin1Char('1');
    QCOMPARE(got, shown);
    QVERIFY(!f.view->funcButton->isHidden());
    QVERIFY(!f.view->objectButton->isHidden() && !f.view->syncButton->isHidden());
    QVERIFY(!f.view->moveToggle->isHidden());
    // Type 10 has no name of its own on the button and is shown under the name of type 0.
    QCOMPARE(f.view->funcButton->text(), CammerSingleton::GetFuncNameFromIndex(type == 10 ? 0 : type));

    // Moving every region hides the parameter rows.
    f.view->SlotMoveAll();
    // The first call leads from mode 0 to mode 1, the second to mode 2, in which the move buttons
    // act on all regions. The toggle stays visible there, because it is still needed to reach
    // those buttons.
    f.view->SlotMoveAll();
    QVERIFY(f.view->sensSlider->isHidden() && f.view->objectButton->isHidden() && f.view->paraSwitchButton->isHidden());
    QVERIFY(!f.view->moveToggle->isHidden());
}

void TestRoiParaPanel::noSelection()
{
    f.addRect(0, 300, 300, 599, 599, 1);
    select(0);
    // Checking the toggle opens the move buttons and changes its caption. Together with the mode 1
    // set below, this gives the deselection something to undo: afterwards the toggle is unchecked,
    // the mode is 0 and the button has its first caption again.
    f.view->moveToggle->setChecked(true);
    QVERIFY(!f.view->moveUpButton->isHidden());
    QCOMPARE(f.view->moveToggle->text(), QObject::tr("隐藏"));
    f.view->SlotMoveAll();
    QCOMPARE(f.view->moveMode, 1);
    f.view->DeselectROI();
    f.view->ShowHideROIPara();
    for (QWidget* w : std::initializer_list<QWidget*>{f.view->sensSlider, f.view->funcButton, f.view->moveToggle,
                                                      f.view->moveUpButton, f.view->moveAllButton, f.view->outCombo,
                                                      f.view->nextRoiButton})
        QVERIFY(w->isHidden());
    QVERIFY(!f.view->moveToggle->isChecked());
    QCOMPARE(f.view->moveMode, 0);
    QCOMPARE(f.view->moveAllButton->text(), gaLanStr[12][gLan]);
}

// The expected tops follow from two distances. Above a region the panel starts 122 px over its
// top, 697 - 122 = 575, and below it 20 px under its bottom, 247 + 20 = 267. The large ring uses
// the same 122 from its centre, 540 - 122 = 418, and the tall polygon from its lower node row,
// 1070 - 122 = 948.
void TestRoiParaPanel::placement_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QRect>("shape"); // rectangle corners; ring: centre and radius in x, y, width
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("top"); // expected top of sensSlider
    // Screen top 697 (image row 31): room above.
    QTest::newRow("above") << 1 << QRect(QPoint(300, 700), QPoint(599, 899)) << 0 << 575;
    // Screen box 45..247: below.
    QTest::newRow("below") << 1 << QRect(QPoint(300, 50), QPoint(599, 249)) << 0 << 267;
    // A type with four sliders starts at the same top as one with a single slider, since below a
    // region the panel grows downwards.
    QTest::newRow("below, four rows") << 1 << QRect(QPoint(300, 50), QPoint(599, 249)) << 9 << 267;
    // Filling the height: inside a rectangle, 20 below its top.
    QTest::newRow("tall rectangle") << 1 << QRect(QPoint(3, 3), QPoint(1916, 1076)) << 0 << 20;
    // A large ring: 122 above its centre.
    QTest::newRow("large ring") << 4 << QRect(960, 540, 530, 0) << 0 << 418;
    // A tall polygon: in the gap between its node rows.
    QTest::newRow("tall polygon") << 2 << QRect(QPoint(100, 10), QPoint(200, 1070)) << 0 << 948;
}

void TestRoiParaPanel::placement()
{
    QFETCH(int, kind);
    QFETCH(QRect, shape);
    QFETCH(int, type);
    QFETCH(int, top);
    if (kind == 1)
        f.addRect(0, shape.left(), shape.top(), shape.right(), shape.bottom(), type);
    else if (kind == 4)
        f.addRing(0, shape.x(), shape.y(), shape.width(), 0);
    else
        f.addPolygon(0, {shape.topLeft(), shape.topRight(), shape.bottomRight(), shape.bottomLeft()});
    // The ring and polygon helpers above are not given the type, so it is stored here for all
    // three kinds, before select() lays out the rows for it.
    f.model().funcType[0][0] = type;
    select(0);
    QCOMPARE(f.view->sensSlider->geometry(), QRect(QPoint(400, top), QPoint(1384, top + 44)));
    // Rows are 45 px high and follow each other at 50 px. A hidden slider takes up no row, so y
    // advances for visible ones alone and the button row comes directly after the last of them.
    // With four sliders from 267 the buttons start at 467.
    int y = top;
    for (Slider* s : {f.view->areaSlider, f.view->minWHSlider, f.view->reserveSlider}) {
        if (s->isHidden())
            continue;
        y += 50;
        QCOMPARE(s->geometry(), QRect(QPoint(400, y), QPoint(1384, y + 44)));
    }
    QCOMPARE(f.view->objectButton->geometry().top(), y + 50);
    QCOMPARE(f.view->objectButton->geometry().bottom(), y + 94);
}

// Neighbouring buttons are 3 px apart. In Japanese the bound switch and the next-region button are
// 180 px wide instead of 120, so what follows them shifts by 60 and then by 120: the last button
// moves from 1292 to 1412.
void TestRoiParaPanel::buttonRowPerLanguage_data()
{
    QTest::addColumn<int>("lan");
    QTest::addColumn<QList<int>>("x"); // left and right of the bound switch, output choice, next region, -10
    QTest::newRow("English") << 1 << QList<int>{606, 725, 729, 793, 797, 916, 1292, 1381};
    QTest::newRow("Chinese") << 0 << QList<int>{606, 725, 729, 793, 797, 916, 1292, 1381};
    QTest::newRow("Japanese") << 3 << QList<int>{606, 785, 789, 853, 857, 1036, 1412, 1501};
}

void TestRoiParaPanel::buttonRowPerLanguage()
{
    QFETCH(int, lan);
    QFETCH(QList<int>, x);
    // The language is set before select(), so that the refresh lays out the row with the widths
    // for it.
    gLan = lan;
    f.addRect(0, 300, 700, 599, 899, 1);
    select(0);
    const QWidget* widgets[] = {f.view->paraSwitchButton, f.view->outCombo, f.view->nextRoiButton, f.view->sub10Button};
    QList<int> got;
    for (const QWidget* w : widgets)
        got << w->geometry().left() << w->geometry().right();
    QCOMPARE(got, x);
    QCOMPARE(f.view->funcLabel->geometry().left(), 400);
    QCOMPARE(f.view->funcButton->geometry().right(), 602);
    // A spot region shows three sliders, the size slider being the last, so the button row sits
    // one step of 50 px under that one.
    QCOMPARE(f.view->funcButton->geometry().top(), f.view->minWHSlider->geometry().top() + 50);
}

void TestRoiParaPanel::packedBounds()
{
    CammerSingleton& m = f.model();
    // Count bounds of a white-number region: 5..80.
    f.addRect(0, 300, 300, 599, 599, 7);
    // Two bounds share one int, the maximum in the upper 16 bits and the minimum in the lower 16.
    // The bound switch chooses which half the slider shows and writes, and the other half must
    // survive: writing 60 as the maximum keeps the 5, writing 3 as the minimum keeps the 60.
    m.param2[0][0] = (80 << 16) | 5;
    m.param3[0][0] = 3;
    select(0);
    QCOMPARE(f.view->areaSlider->value(), 5);
    QCOMPARE(f.view->areaSlider->objectName(), gaLanStr[627][gLan]);
    f.view->SlotChangeParaShow();
    QVERIFY(f.view->isMaxPara);
    QCOMPARE(f.view->areaSlider->value(), 80);
    QCOMPARE(f.view->areaSlider->objectName(), gaLanStr[628][gLan]);
    f.view->areaSlider->setValue(60);
    QCOMPARE(m.param2[0][0], (60 << 16) | 5);
    f.view->SlotChangeParaShow();
    f.view->areaSlider->setValue(3);
    QCOMPARE(m.param2[0][0], (60 << 16) | 3);

    // Grey bounds of a spot region live in bytes; higher bits stay.
    f.addRect(0, 300, 700, 599, 899, 1);
    // Here the bounds take one byte each, the minimum 7 in bits 0 to 7 and the maximum 50 in bits
    // 8 to 15. Bit 20 is set to prove that a write replaces its own byte and leaves the bits above
    // both bytes alone.
    m.param3[0][1] = (1 << 20) | (50 << 8) | 7;
    select(1);
    QVERIFY(!f.view->isMaxPara);
    f.view->SlotChangeParaShow();
    QCOMPARE(f.view->minWHSlider->value(), 50);
    f.view->minWHSlider->setValue(99);
    QCOMPARE(m.param3[0][1], (1 << 20) | (99 << 8) | 7);
    // The spot's minimum area also sets the draw hint for 3 s.
    f.view->sensSlider->setValue(100);
    QCOMPARE(gDrawHint, 10);
    QCOMPARE(f.win.hintMs, 3000);

    // Colour spot: the area bound on the reserve slider.
    f.addRect(0, 900, 300, 1199, 599, 9);
    m.param4[0][2] = 1000 << 16;
    // The switch was left on the maximum by the spot region. Selecting another region puts it back
    // on the minimum, which is why the 500 below lands in the lower half and the 1000 stays.
    select(2);
    f.view->reserveSlider->setValue(500);
    QCOMPARE(m.param4[0][2], (1000 << 16) | 500);
    f.view->SlotChangeParaShow();
    QCOMPARE(f.view->reserveSlider->value(), 1000);
    QCOMPARE(f.view->sensSlider->objectName(), QObject::tr("红色最大"));
}

void TestRoiParaPanel::refreshWritesShownValuesBack()
{
    // Kept behaviour: selecting a region refreshes the sliders, whose value
    // changes write the shown values back, limited to the sliders' ranges.
    CammerSingleton& m = f.model();
    f.addRect(0, 300, 300, 599, 599, 4);
    m.param1[0][0] = 300;
    m.param2[0][0] = 60000;
    m.param3[0][0] = 7;
    // The first two values lie above their sliders' ranges and come back as the upper ends, 255
    // and 50000. The third belongs to a slider that is hidden for a black area and is not touched.
    select(0);
    QCOMPARE(m.param1[0][0], 255);
    QCOMPARE(m.param2[0][0], 50000);
    QCOMPARE(m.param3[0][0], 7);
}

// The cycle looks for the next enabled type after the current one and wraps past 9. From 9 it
// skips 0, which is not enabled, and stops at 1; with 0 as the sole enabled type it returns to 0.
// The starting type need not be enabled itself.
void TestRoiParaPanel::changeFunc_data()
{
    QTest::addColumn<QList<int>>("enabled");
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::newRow("next enabled") << QList<int>{1, 4} << 1 << 4;
    QTest::newRow("wraps") << QList<int>{1, 4} << 4 << 1;
    QTest::newRow("from the last type") << QList<int>{1, 4} << 9 << 1;
    QTest::newRow("type 10 starts from 0") << QList<int>{0, 4} << 10 << 0;
    QTest::newRow("only defect") << QList<int>{0} << 0 << 0;
}

void TestRoiParaPanel::changeFunc()
{
    QFETCH(QList<int>, enabled);
    QFETCH(int, from);
    QFETCH(int, to);
    // The position in this array is the type number, so flags[t] enables type t. Reordering it
    // would make the data rows enable other types than they name.
    int* flags[] = {&f.para->isUseTempMatch,   &f.para->isUseThreshold, &f.para->isUseIngore, &f.para->isUseFindShape,
                    &f.para->isUseBlackArea,   &f.para->isUseWhiteArea, &f.para->isUseSURF,   &f.para->isUseWhiteNumber,
                    &f.para->isUseBlackNumber, &f.para->isUseColorSpot};
    for (int t : enabled)
        *flags[t] = 1;
    f.para->defectSensitivity = 40;
    f.para->defect_areaMin = 300;
    f.para->defect_minWH = 4;
    f.addRect(0, 300, 300, 599, 599, from);
    select(0);
    // The switch is put on the maximum first, so that the check of isMaxPara below shows that
    // changing the type resets it.
    f.view->SlotChangeParaShow();
    f.view->SlotChangeFunc();
    CammerSingleton& m = f.model();
    QCOMPARE(m.funcType[0][0], to);
    QVERIFY(!f.view->isMaxPara);
    // Zero is what remains for a parameter the function leaves alone: for type 4 it fills the
    // first two, so the third is expected to be 0. The fourth is fetched but not compared.
    int p1 = 0, p2 = 0, p3 = 0, p4 = 0;
    CammerWidget::GetFuncInitParam(to, p1, p2, p3, p4);
    // The initial values, as the refreshed sliders show them.
    QCOMPARE(m.param1[0][0], p1);
    QCOMPARE(m.param2[0][0], p2);
    QCOMPARE(m.param3[0][0], p3);
    QCOMPARE(f.view->funcButton->text(), CammerSingleton::GetFuncNameFromIndex(to));
}

// Large values are packed bounds: 6553601 is 100 << 16 | 1, a range of 1 to 100, 65536000 is 1000
// << 16 with a minimum of 0, and 12800 is 50 << 8, a grey range of 0 to 50. An unknown type
// returns false but still fills in the defect values.
void TestRoiParaPanel::initialParameters_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QList<int>>("params");
    QTest::addColumn<bool>("known");
    QTest::newRow("defect") << 0 << QList<int>{45, 0, 0, -1} << true;
    QTest::newRow("spot") << 1 << QList<int>{80, 500, 12800, 0} << true;
    QTest::newRow("ignore") << 2 << QList<int>{0, 0, 30, -1} << true;
    QTest::newRow("black area") << 4 << QList<int>{50, 100, -1, -1} << true;
    QTest::newRow("similarity") << 6 << QList<int>{80, -1, -1, -1} << true;
    QTest::newRow("black number") << 8 << QList<int>{128, 6553601, 1, -1} << true;
    QTest::newRow("colour spot") << 9 << QList<int>{6553601, 6553601, 6553601, 65536000} << true;
    QTest::newRow("unknown") << 11 << QList<int>{45, 0, 0, -1} << false;
}

void TestRoiParaPanel::initialParameters()
{
    QFETCH(int, type);
    QFETCH(QList<int>, params);
    QFETCH(bool, known);
    int p[4] = {-1, -1, -1, -1}; // -1: left as the caller set it
    QCOMPARE(CammerWidget::GetFuncInitParam(type, p[0], p[1], p[2], p[3]), known);
    QCOMPARE((QList<int>{p[0], p[1], p[2], p[3]}), params);
}

void TestRoiParaPanel::adjustButtons()
{
    CammerSingleton& m = f.model();
    // A ring: inner radius first, never beyond the radius.
    f.addRing(0, 960, 540, 100, 95);
    select(0);
    QCOMPARE(f.view->add10Button->text(), QObject::tr("+10"));
    QCOMPARE(f.view->objectButton->text(), gaLanStr[28][gLan]);
    // 95 + 10 would be 105 and is held at the radius of 100. The rule works the other way too:
    // when the radius shrinks to 90 below, the inner radius comes down with it.
    f.view->SlotAdd10();
    QCOMPARE(m.circles[0][0].innerRadius, 100);
    f.view->SlotChangeObject();
    f.view->SlotSub10();
    QCOMPARE(m.circles[0][0].radius, 90);
    QCOMPARE(m.circles[0][0].innerRadius, 90);
    // sizeMode tells what the buttons change. A ring goes through inner radius, radius and centre,
    // 0 to 2, and then back to 0. For the centre the four buttons turn into single-pixel steps in
    // the four directions and are relabelled.
    f.view->SlotChangeObject();
    QCOMPARE(f.view->sizeMode, 2);
    QCOMPARE(f.view->add10Button->text(), QObject::tr("Y -1"));
    f.view->SlotSub1(); // centre down
    QCOMPARE(m.circles[0][0].centerY, 541);
    QCOMPARE(f.view->editRoiMask[0][0].rows, m.circles[0][0].imageRect.height());
    f.view->SlotChangeObject();
    QCOMPARE(f.view->sizeMode, 0);

    // A rectangle at the screen edge loses size there instead of leaving.
    f.addRect(0, 3, 300, 302, 599);
    f.view->DeselectROI();
    select(1);
    QCOMPARE(f.view->objectButton->text(), gaLanStr[30][gLan]);
    // The corner is already at the smallest x the screen allows, 3, so the step has no effect and
    // the opposite corner stays put as well.
    f.view->SlotAdd1(); // top-left x - 1
    QCOMPARE(m.rects[0][1].rect, QRect(QPoint(3, 300), QPoint(302, 599)));
    f.view->SlotChangeObject();
    QCOMPARE(f.view->objectButton->text(), gaLanStr[29][gLan]);
    f.view->SlotSub10(); // bottom-right x + 1
    QCOMPARE(m.rects[0][1].rect.right(), 303);
    // The label follows the region's top-left corner, 26 px above it: 300 - 26 = 274.
    QCOMPARE(f.view->labelPos, QPoint(3, 274));

    // A polygon ignores the buttons for a node it does not have.
    f.addPolygon(0, {{600, 300}, {900, 300}, {900, 600}});
    f.view->DeselectROI();
    // For a polygon sizeMode is the index of the node to move. The rectangle left it at 1, so it
    // is set back to node 0 here.
    f.view->sizeMode = 0;
    select(2);
    f.view->SlotSub10();
    QCOMPARE(QPoint(m.polygons[0][2].nodes[0]), QPoint(601, 300));
    // Three nodes have the indices 0 to 2, so index 3 must change nothing. From the last node the
    // object button wraps to node 0, which the caption counts from 1.
    f.view->sizeMode = 3;
    f.view->SlotSub10();
    QCOMPARE(QPoint(m.polygons[0][2].nodes[0]), QPoint(601, 300));
    f.view->sizeMode = 2;
    f.view->SlotChangeObject();
    QCOMPARE(f.view->sizeMode, 0);
    QCOMPARE(f.view->objectButton->text(), gaLanStr[31][gLan].arg(1));
}

void TestRoiParaPanel::outputChoice()
{
    f.para->isNG0Pulse = 1;
    CammerSingleton& m = f.model();
    f.addRect(0, 300, 300, 599, 599, 4);
    m.roiOut[0] = 2;
    select(0);
    QVERIFY(!f.view->outCombo->isHidden());
    QCOMPARE(f.view->outCombo->currentIndex(), 2);
    f.view->outCombo->setCurrentIndex(3);
    QCOMPARE(m.roiOut[0], 3);

    // Step 1 has no output choice.
    f.win.step = 1;
    f.addRect(1, 300, 300, 599, 599, 4);
    // Region 0 is current already, from step 0. Clearing the index makes select(0) a real change
    // of region.
    f.view->curRoi = -1;
    select(0);
    QVERIFY(f.view->outCombo->isHidden());
    // roiOut is indexed by region without the step, so region 0 of step 1 would write to the entry
    // of step 0. The slot has to ignore the call here, and the 3 chosen before stays.
    f.view->SlotOutN(1);
    QCOMPARE(m.roiOut[0], 3);
}

// Standard copies step 0 to step 1. Two-colour and turntable copy step 0 to 2 and step 1 to 3, and
// multi-detection copies nothing. Step 3 has one region before and after, so its count alone
// proves nothing and the test also looks at the region's position.
void TestRoiParaPanel::copyPara_data()
{
    QTest::addColumn<int>("sysFun");
    QTest::addColumn<QList<int>>("counts"); // region counts of steps 0..3 afterwards
    QTest::newRow("standard") << 0 << QList<int>{2, 2, 0, 1};
    QTest::newRow("two-colour") << 1 << QList<int>{2, 1, 2, 1};
    QTest::newRow("turntable") << 2 << QList<int>{2, 1, 2, 1};
    QTest::newRow("multi-detection") << 3 << QList<int>{2, 1, 0, 1};
}

void TestRoiParaPanel::copyPara()
{
    QFETCH(int, sysFun);
    QFETCH(QList<int>, counts);
    f.para->sysFun = sysFun;
    CammerSingleton& m = *f.view->liveModel;
    auto addLive = [&](int d, int x, int type) {
        const int r = m.roiCount[d]++;
        m.roiType[d][r] = CammerSingleton::KindRect;
        m.funcType[d][r] = type;
        // The value names its origin: region 1 of step 0 holds 1 and region 1 of step 1 would hold
        // 11, so a copied parameter can be told from one that was there before.
        m.param1[d][r] = 10 * d + r;
        m.rects[d][r].rect.setCoords(x, 100, x + 99, 199);
        m.rects[d][r].SetSelected(true);
        f.view->roiMask[d][r] = cv::Mat(3, 3, CV_8UC1, cv::Scalar(d));
    };
    addLive(0, 100, 4);
    addLive(0, 300, 5);
    addLive(1, 500, 6);
    addLive(3, 700, 1);
    m.roiOut[1] = 3;
    f.view->CopyPara();
    for (int d = 0; d < 4; ++d)
        QCOMPARE(m.roiCount[d], counts.at(d));
    if (sysFun == 0) {
        QCOMPARE(m.rects[1][1].rect.left(), 300);
        QVERIFY(!m.rects[1][0].IsSelected());
        QCOMPARE(m.funcType[1][0], 4);
        QCOMPARE(m.param1[1][1], 1);
        // Equal data pointers mean that the copied step shares the mask's pixels with its source
        // instead of holding a second buffer.
        QCOMPARE(f.view->roiMask[1][0].data, f.view->roiMask[0][0].data);
    } else if (sysFun != 3) {
        QCOMPARE(m.rects[3][0].rect.left(), 500);
        QCOMPARE(m.funcType[3][0], 6);
        QCOMPARE(m.rects[2][1].rect.left(), 300);
    } else {
        QCOMPARE(m.rects[1][0].rect.left(), 500);
    }
    QCOMPARE(m.roiOut[1], 3);
}

// While the draw hint is set, the view paints a square of that size at the
// centre of the selected region.
void TestRoiParaPanel::drawHintIsPainted()
{
    const int r = f.addRect(0, 300, 300, 899, 599, 1);
    select(r);
    const QRect box = f.model().rects[0][r].imageRect;
    // The middle is halved in whole picture pixels and scaled to the screen afterwards, so it can
    // lie some screen pixels off the exact middle of the rectangle.
    const QPoint centre(int((box.left() + (box.right() - box.left()) / 2) * f.view->screenScaleX),
                        int((box.top() + (box.bottom() - box.top()) / 2) * f.view->screenScaleY));
    auto yellowAround = [&] {
        QImage img(f.view->size(), QImage::Format_RGB32);
        img.fill(Qt::black);
        // Without the DrawChildren flag the sliders and buttons are left out of the image and
        // cannot cover the square.
        f.view->render(&img, QPoint(), QRegion(), QWidget::DrawWindowBackground);
        int n = 0;
        // The window of 41 by 41 px leaves a margin around a square of side 20, so a square that
        // is too large is counted with its excess. The mask drops the top byte, which carries no
        // colour in this format.
        for (int y = centre.y() - 20; y <= centre.y() + 20; ++y)
            for (int x = centre.x() - 20; x <= centre.x() + 20; ++x)
                if ((img.pixel(x, y) & 0xFFFFFFu) == 0xFFFF00u)
                    ++n;
        return n;
    };
    // Selecting the region refreshed the sliders and may have set the global hint, so it is
    // cleared to get a count without a square.
    gDrawHint = 0;
    QCOMPARE(yellowAround(), 0);
    f.view->sensSlider->setValue(400); // a spot's minimum area: a side of 20
    QCOMPARE(gDrawHint, 20);
    QCOMPARE(yellowAround(), 20 * 20);
    gDrawHint = 0;
    QCOMPARE(yellowAround(), 0);
}

QTEST_MAIN(TestRoiParaPanel)
#include "tst_roiparapanel.moc"

// Region shapes: hit handles at the tolerance edges, resizing, coordinate
// conversions with their rounding, masks and drawing.
#include <QImage>
#include <QPainter>
#include <QtTest>
#include <array>
#include <cmath>
#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <random>
#include <vector>

#include "core/main.h"
#include "geometry.h"
#include "vision/circle.h"
#include "vision/polygon.h"
#include "vision/rect.h"

// Checks the rectangle, ring and polygon region shapes against hand-worked numbers, without any
// window. Qt Test runs initTestCase first, and each slot ending in _data fills a table whose rows
// feed the slot of the same name, one run per row. Most tests set a shape's screen geometry and
// scale factors, let setImageRect derive the picture geometry, and then compare that or the mask
// from UpdateMask. The order matters, because the mask is laid out in the picture box computed
// just before it. Hit tests also store the grabbed handle in the shape, which drawing later reads
// back as a colour.
class TestShapes : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void rectHandles_data();
    void rectHandles();
    void rectUnselectedHasNoHandles();
    void rectResize_data();
    void rectResize();
    void rectImageAndMask_data();
    void rectImageAndMask();
    void ringHandles_data();
    void ringHandles();
    void ringGeometry();
    void ringMask_data();
    void ringMask();
    void ringFollowsTheDrawnOutline_data();
    void ringFollowsTheDrawnOutline();
    void polygonNodesAndBody();
    void polygonResizeStopsAtTheBorder();
    void polygonBoundsAndMask();
    void polygonMaskMatchesPointTest_data();
    void polygonMaskMatchesPointTest();
    void drawing();
};

// Qt Test calls this before the first test. The display size is global state, and
// polygonResizeStopsAtTheBorder depends on these numbers for its right and lower limits.
void TestShapes::initTestCase()
{
    gShowW = 1920;
    gShowH = 1080;
}

// Handles are numbered clockwise from the upper-left corner: even numbers are corners, odd numbers
// are edges, and -1 is a miss. The expected edge tolerance is a quarter of the side, held between
// 3 and 50: 400 / 4 = 100 becomes 50, 40 / 4 stays 10, and 8 / 4 = 2 becomes 3. The distance must
// be strictly below it.
void TestShapes::rectHandles_data()
{
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QPoint>("touch");
    QTest::addColumn<int>("handle");
    const QRect big = corners(100, 100, 499, 499); // edge tolerance 100 -> 50
    QTest::newRow("corner 19 px off") << big << QPoint(119, 119) << 0;
    // A corner needs less than 20 px on both axes, so 20 in x rules it out. The point is then
    // within 50 px of both the left edge and the top edge, and the left one is expected to win.
    QTest::newRow("20 px off in x is the left edge") << big << QPoint(120, 119) << 7;
    QTest::newRow("top-right corner") << big << QPoint(510, 90) << 2;
    QTest::newRow("bottom-left corner") << big << QPoint(90, 510) << 6;
    QTest::newRow("bottom-right corner") << big << QPoint(499, 499) << 4;
    QTest::newRow("corner wins over edge") << big << QPoint(105, 110) << 0;
    QTest::newRow("left edge at 49 px (clamped to 50)") << big << QPoint(149, 300) << 7;
    QTest::newRow("50 px from the left edge") << big << QPoint(150, 300) << -1;
    QTest::newRow("right edge") << big << QPoint(480, 300) << 3;
    QTest::newRow("top edge") << big << QPoint(300, 130) << 1;
    QTest::newRow("bottom edge") << big << QPoint(300, 460) << 5;
    // The point is 31 px below the rectangle and 20 px left of it. Both edges are within 50 px as
    // lines, but an edge counts only alongside its own length, and the corner misses by one pixel
    // in x.
    QTest::newRow("edge outside its extent") << big << QPoint(80, 530) << -1;
    const QRect w40 = corners(100, 100, 139, 499); // tolerance 10
    QTest::newRow("40 wide, 9 px") << w40 << QPoint(109, 300) << 7;
    QTest::newRow("40 wide, 10 px") << w40 << QPoint(110, 300) << -1;
    QTest::newRow("40 wide, right 9 px") << w40 << QPoint(130, 300) << 3;
    const QRect w8 = corners(100, 100, 107, 499); // tolerance 2 -> 3
    QTest::newRow("8 wide, 2 px") << w8 << QPoint(102, 300) << 7;
    QTest::newRow("8 wide, 3 px") << w8 << QPoint(103, 300) << -1;
}

void TestShapes::rectHandles()
{
    QFETCH(QRect, rect);
    QFETCH(QPoint, touch);
    QFETCH(int, handle);
    ClustomRect r;
    r.rect = rect;
    r.SetSelected(true);
    // Starting from 99, which is no handle, proves that a miss writes -1 to the output instead of
    // leaving it untouched.
    int h = 99;
    QCOMPARE(r.PtInCtrl(touch, &h), handle >= 0);
    QCOMPARE(h, handle);
    QCOMPARE(r.handle, handle);
}

void TestShapes::rectUnselectedHasNoHandles()
{
    ClustomRect r;
    QCOMPARE(r.rect, corners(0, 0, -1, -1));
    QCOMPARE(r.handle, -1);
    r.rect = corners(100, 100, 200, 200);
    r.SetSelected(true);
    int h = -1;
    // This hit stores handle 0 in the shape. Without it the later check for a cleared handle would
    // pass on the initial -1 and prove nothing.
    QVERIFY(r.PtInCtrl(QPoint(100, 100), &h));
    r.SetSelected(false);
    QVERIFY(!r.PtInCtrl(QPoint(100, 100), &h));
    QCOMPARE(h, -1);
    QCOMPARE(r.handle, -1); // stored handle cleared

    // The body reaches 20 px beyond every side, borders included.
    QVERIFY(r.Contains(QPoint(80, 80)));
    QVERIFY(r.Contains(QPoint(220, 220)));
    QVERIFY(!r.Contains(QPoint(79, 150)));
    QVERIFY(!r.Contains(QPoint(150, 221)));
}

// A corner handle moves two sides, an edge handle one. The recorded last step is expected to be 0
// on an axis the handle does not move, so handle 1 records (0, -7) although the mouse also went 5
// px sideways.
void TestShapes::rectResize_data()
{
    QTest::addColumn<int>("handle");
    QTest::addColumn<QRect>("expected");
    QTest::addColumn<int>("lastDX");
    QTest::addColumn<int>("lastDY");
    // From (100,100)-(200,200), dragged by (5, -7).
    QTest::newRow("0") << 0 << corners(105, 93, 200, 200) << 5 << -7;
    QTest::newRow("1") << 1 << corners(100, 93, 200, 200) << 0 << -7;
    QTest::newRow("2") << 2 << corners(100, 93, 205, 200) << 5 << -7;
    QTest::newRow("3") << 3 << corners(100, 100, 205, 200) << 5 << 0;
    QTest::newRow("4") << 4 << corners(100, 100, 205, 193) << 5 << -7;
    QTest::newRow("5") << 5 << corners(100, 100, 200, 193) << 0 << -7;
    QTest::newRow("6") << 6 << corners(105, 100, 200, 193) << 5 << -7;
    QTest::newRow("7") << 7 << corners(105, 100, 200, 200) << 5 << 0;
    QTest::newRow("none") << -1 << corners(100, 100, 200, 200) << 0 << 0;
}

void TestShapes::rectResize()
{
    QFETCH(int, handle);
    QFETCH(QRect, expected);
    QFETCH(int, lastDX);
    QFETCH(int, lastDY);
    ClustomRect r;
    r.rect = corners(100, 100, 200, 200);
    // The drag starts at (50, 50), well away from the rectangle, which shows that only the
    // difference between the two points counts: (55 - 50, 43 - 50) = (5, -7).
    r.Resize(handle, QPoint(50, 50), QPoint(55, 43));
    QCOMPARE(r.rect, expected);
    QCOMPARE(r.lastDX, lastDX);
    QCOMPARE(r.lastDY, lastDY);
    QRect out;
    r.GetRectExt(&out);
    QCOMPARE(out, expected);
}

// Position and size are converted separately. In the half-way row the left side becomes 2 and the
// width 10 / 2 = 5, so the right side is 2 + 5 - 1 = 6; converting the right side 14 directly
// would give 7.
void TestShapes::rectImageAndMask_data()
{
    QTest::addColumn<QRect>("screen");
    QTest::addColumn<float>("sx");
    QTest::addColumn<float>("sy");
    QTest::addColumn<QRect>("image");
    QTest::newRow("factor 2") << corners(10, 20, 109, 69) << 2.0f << 2.0f << corners(5, 10, 54, 34);
    // 2.5 -> 2 and 3.5 -> 4: half-way values go to the even neighbour.
    QTest::newRow("half-way left") << corners(5, 7, 14, 16) << 2.0f << 2.0f << corners(2, 4, 6, 8);
    // 40 / 1.5 = 26.67 rounds to 27, and the width 1 / 1.5 = 0.67 rounds to 1, so the smallest
    // rectangle still keeps one picture pixel.
    QTest::newRow("width 1") << corners(40, 40, 40, 40) << 1.5f << 1.5f << corners(27, 27, 27, 27);
}

void TestShapes::rectImageAndMask()
{
    QFETCH(QRect, screen);
    QFETCH(float, sx);
    QFETCH(float, sy);
    QFETCH(QRect, image);
    ClustomRect r;
    r.rect = screen;
    // The scale factors must be in place before setImageRect, which uses them to convert the
    // screen rectangle.
    r.setShowA(sx, sy);
    r.setImageRect();
    QCOMPARE(r.imageRect, image);
    const cv::Mat m = r.UpdateMask();
    QCOMPARE(m.type(), CV_8UC1);
    QCOMPARE(m.rows, image.height());
    QCOMPARE(m.cols, image.width());
    // A rectangle fills its own picture box, so every mask pixel has to be set.
    QCOMPARE(cv::countNonZero(m), image.width() * image.height());
}

// The numbering matches the rectangle's, clockwise from the upper left. The diagonal rows lie 71
// px off on both axes, a distance of about 100.4, which falls on the outline. The rows at 19 and
// 21 px stand on either side of the band's limits without touching them.
void TestShapes::ringHandles_data()
{
    QTest::addColumn<QPoint>("touch");
    QTest::addColumn<int>("handle");
    // Centre (500, 500), radius 100: the band is 80 < d <= 120.
    QTest::newRow("top") << QPoint(500, 400) << 1;
    QTest::newRow("bottom") << QPoint(500, 600) << 5;
    QTest::newRow("left") << QPoint(400, 500) << 7;
    QTest::newRow("right") << QPoint(600, 500) << 3;
    QTest::newRow("upper left") << QPoint(429, 429) << 0;
    QTest::newRow("upper right") << QPoint(571, 429) << 2;
    QTest::newRow("lower right") << QPoint(571, 571) << 4;
    QTest::newRow("lower left") << QPoint(429, 571) << 6;
    QTest::newRow("19 px outside") << QPoint(500, 381) << 1;
    QTest::newRow("21 px outside") << QPoint(500, 379) << -1;
    QTest::newRow("19 px inside") << QPoint(500, 419) << 1;
    QTest::newRow("21 px inside") << QPoint(500, 421) << -1;
    QTest::newRow("centre") << QPoint(500, 500) << -1;
}

void TestShapes::ringHandles()
{
    QFETCH(QPoint, touch);
    QFETCH(int, handle);
    Circle c;
    c.centerX = 500;
    c.centerY = 500;
    c.radius = 100;
    c.UpdateRect();
    int h = 99;
    // The same touch is tried before selection, so the rows that should hit also prove that an
    // unselected ring offers no handles.
    QVERIFY(!c.PtInCtrl(touch, &h)); // not selected
    QCOMPARE(h, -1);
    c.SetSelected(true);
    QCOMPARE(c.PtInCtrl(touch, &h), handle >= 0);
    QCOMPARE(h, handle);
    QCOMPARE(c.handle, handle);
}

void TestShapes::ringGeometry()
{
    Circle c;
    QCOMPARE(c.rect, corners(0, 0, -1, -1));
    QCOMPARE(c.radius, 0);
    QCOMPARE(c.handle, -1);

    c.rect = corners(200, 300, 299, 359); // 100 x 60
    // UpdateAll goes from rectangle to circle: the shorter side gives the radius, 60 / 2 = 30, and
    // the centre is measured from the upper-left corner. The rectangle then shrinks to that
    // square, from centre - 30 to centre + 29, so the right part of a wide rectangle is dropped.
    c.UpdateAll();
    QCOMPARE(c.radius, 30);
    QCOMPARE(QPoint(c.centerX, c.centerY), QPoint(230, 330));
    QCOMPARE(c.rect, corners(200, 300, 259, 359));

    // UpdateRect goes the other way, from centre and radius to rectangle, and also holds the inner
    // radius between 0 and the outer one: 45 becomes 30 here, and -4 becomes 0 below.
    c.innerRadius = 45;
    c.UpdateRect();
    QCOMPARE(c.innerRadius, 30);
    c.setShowA(1.0f, 1.0f);
    c.setImageRect();
    QCOMPARE(cv::countNonZero(c.UpdateMask()), 0); // the hole fills the ring
    c.innerRadius = -4;
    c.UpdateRect();
    QCOMPARE(c.innerRadius, 0);

    // Resize: radius is the truncated distance to the centre.
    c.Resize(3, QPoint(0, 0), QPoint(230 + 3, 330 + 4));
    QCOMPARE(c.radius, 5);
    c.Resize(3, QPoint(0, 0), QPoint(230 + 7, 330 + 7)); // 9.899
    QCOMPARE(c.radius, 9);
    // The rectangle follows the new radius with its right and lower sides one short: 230 - 9 = 221
    // and 230 + 9 - 1 = 238.
    QCOMPARE(c.rect, corners(221, 321, 238, 338));

    // Image coordinates: centre truncated, radii rounded half to even; the
    // picture box holds the pixels under the drawn square, 80..121 / 2.
    c.centerX = 101;
    c.centerY = 51;
    c.radius = 21;
    c.innerRadius = 5;
    c.UpdateRect();
    c.setShowA(2.0f, 2.0f);
    c.setImageRect();
    // 51 / 2 = 25.5 gives 25 here, while rounding half to even would give 26, so this value tells
    // truncation and rounding apart.
    QCOMPARE(QPoint(c.imageCenterX, c.imageCenterY), QPoint(50, 25));
    QCOMPARE(c.imageRadius, 10);     // 10.5 -> 10
    QCOMPARE(c.imageInnerRadius, 2); // 2.5 -> 2
    // The box comes from the screen square and not from the rounded centre and radius. Those would
    // give 50 - 10 = 40 to 50 + 10 - 1 = 59, one column short of the 60 that 121 / 2 reaches.
    QCOMPARE(c.imageRect, corners(40, 15, 60, 35));
}

// The centre lies on the corner shared by four pixels, so pixel centres are at half steps and the
// four quarters are alike. One quarter holds 79 pixels within radius 10 and 20 within radius 5,
// giving 316 and 80.
void TestShapes::ringMask_data()
{
    QTest::addColumn<int>("inner");
    QTest::addColumn<int>("pixels");
    // Pixels whose centres lie at d^2 < 100 from the centre, less those at
    // d^2 < inner^2.
    QTest::newRow("disc") << 0 << 316;
    QTest::newRow("ring") << 5 << 316 - 80;
}

void TestShapes::ringMask()
{
    QFETCH(int, inner);
    QFETCH(int, pixels);
    Circle c;
    c.centerX = 300;
    c.centerY = 300;
    c.radius = 10;
    c.innerRadius = inner;
    c.UpdateRect();
    c.setShowA(1.0f, 1.0f);
    c.setImageRect();
    const cv::Mat m = c.UpdateMask();
    QCOMPARE(m.rows, 20);
    QCOMPARE(m.cols, 20);
    QCOMPARE(cv::countNonZero(m), pixels);
    QCOMPARE(int(m.at<uchar>(0, 0)), 0);    // d^2 = 2 x 9.5^2: outside
    QCOMPARE(int(m.at<uchar>(0, 10)), 255); // d^2 = 9.5^2 + 0.5^2, the top row
    QCOMPARE(int(m.at<uchar>(10, 10)), inner ? 0 : 255);

    // A radius of 0 must yield an empty matrix, so callers of UpdateMask have to expect one.
    c.radius = 0;
    c.UpdateRect();
    c.setImageRect();
    QVERIFY(c.UpdateMask().empty());
}

// With unequal factors a circle on the screen is an ellipse in the picture. In the 64 x 48 row a
// radius of 300 becomes 300 / 30 = 10 pixels across but 300 / 22.5 = 13.3 down, so a mask built
// from one radius for both axes would miss the tolerance.
void TestShapes::ringFollowsTheDrawnOutline_data()
{
    QTest::addColumn<float>("sx");
    QTest::addColumn<float>("sy");
    QTest::addColumn<QPoint>("centre");
    QTest::addColumn<int>("radius");
    QTest::addColumn<int>("inner");
    // A camera of 1280 x 1024 pixels shown at 1920 x 1080.
    QTest::newRow("1.5 wide, 1.05 tall") << 1.5f << 1080.0f / 1024.0f << QPoint(600, 777) << 300 << 120;
    QTest::newRow("taller than wide") << 1.0f << 2.0f << QPoint(400, 500) << 150 << 60;
    QTest::newRow("equal factors") << 1.5f << 1.5f << QPoint(600, 500) << 200 << 50;
    QTest::newRow("a picture of 64 x 48") << 30.0f << 22.5f << QPoint(960, 540) << 300 << 100;
}

// The ring's pixels and its hole, in picture pixels, reach as far as the
// outline drawn on the screen on every side (to within one pixel); so does
// the picture box.
void TestShapes::ringFollowsTheDrawnOutline()
{
    QFETCH(float, sx);
    QFETCH(float, sy);
    QFETCH(QPoint, centre);
    QFETCH(int, radius);
    QFETCH(int, inner);
    Circle c;
    c.centerX = centre.x();
    c.centerY = centre.y();
    c.radius = radius;
    c.innerRadius = inner;
    c.UpdateRect();
    c.setShowA(sx, sy);
    c.setImageRect();
    const cv::Mat mask = c.UpdateMask();
    QCOMPARE(mask.rows, c.imageRect.height());
    QCOMPARE(mask.cols, c.imageRect.width());

    // Left, top, right, bottom edges in picture pixels.
    using Edges = std::array<double, 4>;
    // Each axis is divided by its own factor and nothing is rounded, which makes this the exact
    // reference for the comparisons below.
    auto drawn = [&](int r) {
        return Edges{double(centre.x() - r) / sx, double(centre.y() - r) / sy, double(centre.x() + r) / sx,
                     double(centre.y() + r) / sy};
    };
    // Mask coordinates start at the picture box, so its origin is added back. The far sides are
    // one past the last set pixel, as in the box comparison.
    auto edgesOf = [&](const cv::Mat& pixels) {
        std::vector<cv::Point> at;
        cv::findNonZero(pixels, at);
        const cv::Rect b = cv::boundingRect(at);
        const double x = b.x + c.imageRect.left(), y = b.y + c.imageRect.top();
        return Edges{x, y, x + b.width, y + b.height};
    };
    // One pixel of slack on each side allows for the rounding to whole picture pixels.
    auto near = [](const Edges& got, const Edges& want, const char* what) {
        for (int k = 0; k < 4; ++k)
            QVERIFY2(std::abs(got[k] - want[k]) <= 1.0,
                     qPrintable(QStringLiteral("%1, side %2: %3 against the drawn %4")
                                    .arg(QLatin1String(what))
                                    .arg(k)
                                    .arg(got[k])
                                    .arg(want[k])));
    };
    const QRect box = c.imageRect;
    // QRect's right and bottom name the last pixel inside, so 1 is added to get the outer edges
    // that the drawn outline is measured by.
    near(Edges{double(box.left()), double(box.top()), double(box.right() + 1), double(box.bottom() + 1)}, drawn(radius),
         "picture box");
    // A failing QVERIFY2 returns only from the lambda it stands in, so the test has to ask for the
    // failure and leave by itself.
    if (QTest::currentTestFailed())
        return;
    near(edgesOf(mask), drawn(radius), "ring");
    if (QTest::currentTestFailed())
        return;

    // The hole: the pixels the ring encloses around the centre.
    cv::Mat hole = mask.clone();
    const cv::Point mid(int(centre.x() / sx) - box.left(), int(centre.y() / sy) - box.top());
    // The seed has to be a hole pixel. If it lay on the ring, the fill would recolour the ring and
    // the comparison would measure the wrong area.
    QCOMPARE(int(hole.at<uchar>(mid)), 0);
    // The fill spreads through connected zeros and stops at the ring, so the zero corners outside
    // the ring stay 0. The value 128 is distinct from both mask values and picks out the hole
    // alone.
    cv::floodFill(hole, mid, cv::Scalar(128));
    near(edgesOf(cv::Mat(hole == 128)), drawn(inner), "hole");
}

void TestShapes::polygonNodesAndBody()
{
    auto poly = std::make_unique<RePolygon>();
    QCOMPARE(poly->count, 0);
    QCOMPARE(poly->node, -1);
    QCOMPARE(QPoint(poly->nodes[RePolygon::kMaxNodes - 1]), QPoint(0, 0));

    const QPoint square[] = {QPoint(100, 100), QPoint(300, 100), QPoint(300, 300), QPoint(100, 300)};
    *poly = RePolygon(4, square);
    poly->setShowA(1.0f, 1.0f);
    poly->setImageRect();
    int n = 99;
    QVERIFY(!poly->PtInCtrl(QPoint(100, 100), &n));
    QCOMPARE(n, -1);
    poly->SetSelected(true);
    // The point is 19 px off node 2 on each axis, about 27 px in a straight line, so the tolerance
    // applies to each axis separately. At 20 px on one axis the next touch misses and must also
    // clear the stored node.
    QVERIFY(poly->PtInCtrl(QPoint(319, 281), &n));
    QCOMPARE(n, 2);
    QCOMPARE(poly->node, 2);
    QVERIFY(!poly->PtInCtrl(QPoint(320, 300), &n));
    QCOMPARE(poly->node, -1);

    // A large polygon is hit strictly inside its outline.
    QPoint p(200, 200);
    QVERIFY(poly->Contains(p));
    p = QPoint(100, 200); // on an edge
    QVERIFY(!poly->Contains(p));
    p = QPoint(90, 90);
    QVERIFY(!poly->Contains(p));

    // A small one (span 59 px) by its margin rectangle, 20 px above-left.
    const QPoint tri[] = {QPoint(100, 100), QPoint(159, 100), QPoint(100, 159)};
    *poly = RePolygon(3, tri);
    poly->setShowA(1.0f, 1.0f);
    poly->setImageRect();
    // The margin rectangle runs from the smallest coordinate less 20 to the largest less 1: 100 -
    // 20 = 80 and 159 - 1 = 158. It is therefore lopsided, and node 1 at (159, 100) is itself
    // outside the body, as checked below.
    QCOMPARE(poly->rect, corners(80, 80, 158, 158));
    p = QPoint(80, 80);
    QVERIFY(poly->Contains(p));
    p = QPoint(158, 158); // outside the triangle, inside the margin rectangle
    QVERIFY(poly->Contains(p));
    p = QPoint(159, 100);
    QVERIFY(!poly->Contains(p));

    // More nodes than the array holds are cut.
    std::vector<QPoint> many(RePolygon::kMaxNodes + 10, QPoint(5, 5));
    // The expected warning has to be announced before the constructor runs. Qt Test also fails the
    // test if the message does not arrive, so this checks the warning as well as hiding it.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("cut to")));
    *poly = RePolygon(int(many.size()), many.data());
    QCOMPARE(poly->count, RePolygon::kMaxNodes);
}

// The handle given to Resize is the node's index. A move that would bring a node too close to the
// display border is refused as a whole instead of being cut short at the limit.
void TestShapes::polygonResizeStopsAtTheBorder()
{
    auto poly = std::make_unique<RePolygon>();
    const QPoint tri[] = {QPoint(10, 10), QPoint(200, 10), QPoint(10, 200)};
    *poly = RePolygon(3, tri);
    poly->setShowA(2.0f, 2.0f);
    poly->setImageRect();
    poly->Resize(1, QPoint(0, 0), QPoint(5, 7), 2.0f, 2.0f);
    QCOMPARE(QPoint(poly->nodes[1]), QPoint(205, 17));
    QCOMPARE(QPoint(poly->imageNodes[1]), QPoint(102, 8)); // 102.5 -> 102, 8.5 -> 8
    QCOMPARE(poly->lastDX, 5);
    QCOMPARE(poly->lastDY, 7);
    // The new y of 40 would be allowed, yet it is not applied either: both coordinates stay as
    // they were when one of them is out of range.
    poly->Resize(0, QPoint(0, 0), QPoint(-8, 30), 2.0f, 2.0f); // x would be 2
    QCOMPARE(QPoint(poly->nodes[0]), QPoint(10, 10));
    poly->Resize(0, QPoint(0, 0), QPoint(1908, 5), 2.0f, 2.0f); // x would be gShowW - 2
    QCOMPARE(QPoint(poly->nodes[0]), QPoint(10, 10));
    // 10 + 1907 = 1917 and 10 + 1067 = 1077 are the largest accepted coordinates for a display of
    // 1920 x 1080; the step before, to 1918, was refused.
    poly->Resize(0, QPoint(0, 0), QPoint(1907, 1067), 2.0f, 2.0f); // gShowW - 3, gShowH - 3
    QCOMPARE(QPoint(poly->nodes[0]), QPoint(1917, 1077));
    // The polygon has three nodes, so index 7 is within the array but not in use, and its slot
    // must remain zero.
    poly->Resize(7, QPoint(0, 0), QPoint(1, 1), 2.0f, 2.0f); // no such node
    QCOMPARE(QPoint(poly->nodes[7]), QPoint(0, 0));
}

void TestShapes::polygonBoundsAndMask()
{
    auto poly = std::make_unique<RePolygon>();
    const QPoint one[] = {QPoint(100, 100)};
    *poly = RePolygon(1, one);
    poly->setShowA(1.0f, 1.0f);
    poly->setImageRect();
    // The picture box leaves out the largest coordinate, so a single node gives a box with right =
    // left - 1, which QRect counts as width 0. The mask is empty as a result.
    QCOMPARE(poly->imageRect, corners(100, 100, 99, 99));
    QCOMPARE(poly->rect, corners(80, 80, 99, 99));
    QVERIFY(poly->UpdateMask().empty());

    const QPoint square[] = {QPoint(40, 60), QPoint(60, 60), QPoint(60, 80), QPoint(40, 80)};
    *poly = RePolygon(4, square);
    poly->setShowA(2.0f, 2.0f);
    poly->setImageRect(); // image square (20,30)-(30,40)
    QCOMPARE(poly->imageRect, corners(20, 30, 29, 39));
    const cv::Mat m = poly->UpdateMask();
    QCOMPARE(m.rows, 10);
    QCOMPARE(m.cols, 10);
    // Of the 10 x 10 box, row 0 and column 0 lie on the outline and stay 0, which leaves 9 x 9 =
    // 81. The right and lower edges, at 30 and 40, are already beyond the box.
    QCOMPARE(cv::countNonZero(m), 81); // edges are outside
    QCOMPARE(int(m.at<uchar>(0, 5)), 0);
    QCOMPARE(int(m.at<uchar>(5, 0)), 0);
    QCOMPARE(int(m.at<uchar>(1, 1)), 255);
}

// The rows pick outlines that are hard for a fill to get right: crossings, repeated nodes,
// horizontal runs and nearly flat edges.
void TestShapes::polygonMaskMatchesPointTest_data()
{
    QTest::addColumn<QVector<QPoint>>("nodes");
    QTest::newRow("triangle") << QVector<QPoint>{{10, 10}, {200, 30}, {60, 170}};
    QTest::newRow("axis square") << QVector<QPoint>{{20, 30}, {30, 30}, {30, 40}, {20, 40}};
    QTest::newRow("shallow slopes") << QVector<QPoint>{{0, 0}, {301, 7}, {297, 13}, {3, 5}};
    QTest::newRow("concave star") << QVector<QPoint>{{100, 0},   {122, 70}, {195, 70}, {136, 113}, {158, 183},
                                                     {100, 140}, {42, 183}, {64, 113}, {5, 70},    {78, 70}};
    QTest::newRow("bow tie") << QVector<QPoint>{{0, 0}, {80, 60}, {80, 0}, {0, 60}};
    QTest::newRow("spike and horizontal runs")
        << QVector<QPoint>{{10, 10}, {50, 10}, {50, 30}, {90, 30}, {90, 10}, {120, 10}, {65, 80}, {64, 200}, {63, 80}};
    QTest::newRow("repeated and collinear nodes")
        << QVector<QPoint>{{5, 5}, {5, 5}, {40, 5}, {75, 5}, {75, 40}, {75, 40}, {40, 75}, {5, 40}};
    QTest::newRow("negative coordinates") << QVector<QPoint>{{-30, -20}, {25, -41}, {31, 17}, {-12, 29}};
    // The interior holds whole-pixel points on the single row y = 1, and the sliver in the next
    // row on the single column x = 8, so an error of one pixel would lose or misplace the entire
    // area.
    QTest::newRow("needle") << QVector<QPoint>{{0, 0}, {400, 1}, {0, 2}};
    QTest::newRow("vertical sliver") << QVector<QPoint>{{7, 0}, {8, 300}, {9, 0}};
    QVector<QPoint> stroke; // a free-hand loop that crosses itself
    // The fixed seed lets a failing stroke be repeated with the same build.
    std::mt19937 rng(45);
    std::uniform_int_distribution<int> step(-6, 6);
    QPoint at(200, 200);
    for (int i = 0; i < 600; ++i) {
        // The added drift of 2 px goes right for 300 steps and then left, and changes its vertical
        // direction every 100 steps. It sums to zero on both axes, so the stroke wanders back over
        // itself and crosses its own path.
        at += QPoint(step(rng) + (i < 300 ? 2 : -2), step(rng) + (i % 200 < 100 ? 2 : -2));
        stroke << at;
    }
    QTest::newRow("free-hand stroke") << stroke;
}

void TestShapes::polygonMaskMatchesPointTest()
{
    QFETCH(QVector<QPoint>, nodes);
    auto poly = std::make_unique<RePolygon>();
    *poly = RePolygon(nodes.size(), nodes.constData());
    // At scale 1 picture and screen coordinates are equal, so the original nodes can serve as the
    // contour for the point test.
    poly->setShowA(1.0f, 1.0f);
    poly->setImageRect();
    const cv::Mat m = poly->UpdateMask();
    const QRect box = poly->imageRect;
    QCOMPARE(m.rows, box.height());
    QCOMPARE(m.cols, box.width());
    std::vector<cv::Point> contour;
    for (const QPoint& p : nodes)
        contour.emplace_back(p.x(), p.y());
    int inside = 0;
    for (int i = 0; i < m.rows; ++i)
        for (int j = 0; j < m.cols; ++j) {
            const cv::Point2f at(float(box.left() + j), float(box.top() + i));
            // With the last argument false the result is only a sign: positive inside, 0 on the
            // outline, negative outside. Points on the outline are thus expected to be 0 in the
            // mask.
            const int expected = cv::pointPolygonTest(contour, at, false) > 0 ? 255 : 0;
            inside += expected != 0;
            if (int(m.at<uchar>(i, j)) != expected)
                QFAIL(qPrintable(QStringLiteral("pixel (%1, %2): %3, the point test says %4")
                                     .arg(box.left() + j)
                                     .arg(box.top() + i)
                                     .arg(int(m.at<uchar>(i, j)))
                                     .arg(expected)));
        }
    // Guards against a hollow pass: an empty box would skip the loops, and an all-zero mask would
    // match if no point were inside.
    QVERIFY(inside > 0);
}

void TestShapes::drawing()
{
    QImage img(400, 400, QImage::Format_RGB32);
    img.fill(Qt::black);
    const QRgb yellow = QColor(Qt::yellow).rgb(), magenta = QColor(Qt::magenta).rgb(), green = QColor(Qt::green).rgb();
    {
        QPainter painter(&img);
        painter.setPen(Qt::green);
        ClustomRect plain;
        plain.rect = corners(10, 10, 50, 50);
        plain.Draw(painter);

        ClustomRect r;
        r.rect = corners(100, 100, 200, 200);
        r.SetSelected(true);
        int h;
        // Called for its side effect: the hit leaves handle 0 stored in the shape, and Draw shows
        // that handle in yellow and the others in magenta. The value in h is not used.
        r.PtInCtrl(QPoint(100, 100), &h); // grab the upper-left corner
        r.Draw(painter);

        Circle c;
        c.centerX = 300;
        c.centerY = 300;
        c.radius = 60;
        c.innerRadius = 30;
        c.UpdateRect();
        c.Draw(painter);
        QCOMPARE(painter.pen().color(), QColor(Qt::green)); // painter state restored
    }
    QCOMPARE(img.pixel(10, 30), green);
    // This point and the next lie 10 px outside their corners, where only a handle square can have
    // painted, not the rectangle's outline.
    QCOMPARE(img.pixel(90, 100), yellow);   // handle square of the grabbed corner
    QCOMPARE(img.pixel(210, 200), magenta); // another corner's square
    QCOMPARE(img.pixel(150, 100), magenta); // top edge
    QCOMPARE(img.pixel(240, 300), green);   // outer circle in the painter's colour
    QCOMPARE(img.pixel(270, 300), yellow);  // inner circle
}

// Supplies the main function that runs the slots. The moc file is included after it because a
// class with Q_OBJECT defined in a source file needs its generated code in the same unit.
QTEST_MAIN(TestShapes)
#include "tst_shapes.moc"

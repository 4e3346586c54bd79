// Region selection and touch editing in a full-size camera view: drawing
// each shape, the minimum size and the region limit, moving with its
// threshold, reshaping, free-hand and node polygons, copying, deleting,
// the move buttons and the mask hand-over.
#include <QDir>
#include <QFile>
#include <QtTest>
#include <opencv2/core.hpp>

#include "modalanswerer.h"
#include "roitestview.h"
#include "vision/roiediting.h"
#include "widgets/indexbutton.h"
#include "widgets/slider.h"
#include "widgets/warnbox.h"

using namespace RoiTest;

namespace {

// Runs `call`, accepting every box it shows; gives the boxes' texts in order.
template <typename F> QStringList acceptEveryBox(F call)
{
    QStringList texts;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&texts] {
        if (auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            texts << d->property("text").toString();
            d->accept();
        }
    });
    timer.start(10);
    call();
    return texts;
}

} // namespace

class TestRoiEditing : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { main_init(); }
    void init() { f.setUp(); }
    void cleanup() { f.tearDown(); }

    void drawingShapes_data();
    void drawingShapes();
    void newRegionTypes();
    void regionLimit();
    void moveWithThreshold();
    void reshapePastOppositeEdge();
    void pressBesideDeselects();
    void freeHandPolygon();
    void nodePolygon();
    void copyArea();
    void deleteRegion();
    void moveButtons();
    void ringsStayInThePicture_data();
    void ringsStayInThePicture();
    void shapesDrawnOnAZoomedViewStayInThePicture_data();
    void shapesDrawnOnAZoomedViewStayInThePicture();
    void hitTestsAndNextRegion();
    void tiledViewAndOtherSources();
    void masksAndPointer();

private:
    ViewFixture f;
};

void TestRoiEditing::drawingShapes_data()
{
    QTest::addColumn<int>("tool");
    QTest::addColumn<bool>("rectToPolygon");
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<int>("kind"); // 0: nothing created
    QTest::newRow("rectangle") << 1 << false << QPoint(300, 300) << QPoint(600, 500) << 1;
    QTest::newRow("rectangle as polygon") << 1 << true << QPoint(300, 300) << QPoint(600, 500) << 2;
    QTest::newRow("ring") << 4 << false << QPoint(300, 300) << QPoint(500, 500) << 4;
    QTest::newRow("exactly 10 px") << 1 << false << QPoint(300, 300) << QPoint(310, 310) << 1;
    QTest::newRow("9 px across") << 1 << false << QPoint(300, 300) << QPoint(309, 400) << 0;
    QTest::newRow("9 px down") << 4 << false << QPoint(300, 300) << QPoint(400, 309) << 0;
    QTest::newRow("upwards") << 1 << false << QPoint(300, 300) << QPoint(400, 200) << 0;
    QTest::newRow("leftwards") << 4 << false << QPoint(300, 300) << QPoint(200, 400) << 0;
}

void TestRoiEditing::drawingShapes()
{
    QFETCH(int, tool);
    QFETCH(bool, rectToPolygon);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(int, kind);
    f.para->isRectToPolygon = rectToPolygon;
    f.win.mode = tool;
    f.press(from);
    QCOMPARE(f.view->touchAction, 5);
    f.move(to);
    QCOMPARE(f.view->touchAction, 1);
    f.release(to);

    CammerSingleton& m = f.model();
    QCOMPARE(f.win.mode, 0); // the tool ends without continuous drawing
    QCOMPARE(f.view->touchAction, 0);
    QVERIFY(!f.view->isDragging);
    if (kind == 0) {
        QCOMPARE(m.roiCount[0], 0);
        QCOMPARE(f.view->curRoi, -1);
        return;
    }
    QCOMPARE(m.roiCount[0], 1);
    QCOMPARE(m.roiType[0][0], kind);
    QCOMPARE(f.view->curRoi, 0);
    switch (kind) {
    case 1:
        // The 10 px rectangle is narrower than an image pixel: an empty mask.
        QCOMPARE(f.view->editRoiMask[0][0].cols, m.rects[0][0].imageRect.width());
        QCOMPARE(m.rects[0][0].rect, QRect(from, to));
        QVERIFY(m.rects[0][0].IsSelected());
        QCOMPARE(m.rects[0][0].imageRect.topLeft(), QPoint(10, 13));
        break;
    case 2: {
        const RePolygon& p = m.polygons[0][0];
        QCOMPARE(p.count, 4);
        QCOMPARE(QPoint(p.nodes[1]), QPoint(to.x(), from.y()));
        QCOMPARE(QPoint(p.nodes[3]), QPoint(from.x(), to.y()));
        QVERIFY(!p.getHand());
        QVERIFY(p.IsSelected());
        QVERIFY(!f.view->editRoiMask[0][0].empty());
        break;
    }
    case 4:
        QCOMPARE(m.circles[0][0].radius, 100);
        QCOMPARE(QPoint(m.circles[0][0].centerX, m.circles[0][0].centerY), QPoint(400, 400));
        QVERIFY(m.circles[0][0].IsSelected());
        QVERIFY(!f.view->editRoiMask[0][0].empty());
        break;
    }
    // The panel shows for the new region.
    QVERIFY(!f.view->objectButton->isHidden());
}

void TestRoiEditing::newRegionTypes()
{
    // The first region gets the first enabled type; later ones copy the one before.
    f.para->isUseBlackArea = 1;
    f.para->isUseColorSpot = 1;
    f.para->isContinueDraw = 1;
    f.win.mode = 1;
    f.drag(QPoint(100, 100), QPoint(300, 300));
    CammerSingleton& m = f.model();
    QCOMPARE(m.roiCount[0], 1);
    QCOMPARE(m.funcType[0][0], 4);
    QCOMPARE(m.param2[0][0], 100);
    QCOMPARE(f.win.mode, 1); // continuous drawing keeps the tool
    m.param1[0][0] = 33;
    m.param2[0][0] = 444;
    m.roiOut[0] = 0;
    f.drag(QPoint(500, 500), QPoint(700, 700));
    QCOMPARE(m.roiCount[0], 2);
    QCOMPARE(m.funcType[0][1], 4);
    // Selecting the region refreshed the sliders, which wrote the shown
    // values back (kept behaviour): 33 and 444 lie inside the sliders' ranges.
    QCOMPARE(m.param1[0][1], 33);
    QCOMPARE(m.param2[0][1], 444);
    QVERIFY(!m.rects[0][0].IsSelected()); // continuous drawing deselected the first
    QVERIFY(m.rects[0][1].IsSelected());
}

void TestRoiEditing::regionLimit()
{
    for (int i = 0; i < 100; ++i)
        f.addRect(0, 10, 10, 40, 40);
    f.win.mode = 1;
    f.press(QPoint(300, 300));
    f.move(QPoint(600, 600));
    QString seen;
    ModalAnswerer::answerNext(true, 5000, &seen);
    f.release(QPoint(600, 600));
    QCOMPARE(seen, gaLanStr[36][gLan]);
    QCOMPARE(f.model().roiCount[0], 100);
    QCOMPARE(f.win.mode, 1); // the tool stays chosen
    QCOMPARE(f.view->touchAction, 1);

    // The polygon and copy paths give the same warning.
    f.view->touchAction = 1;
    f.win.mode = 2;
    f.view->drawPointCount = 3;
    seen.clear();
    ModalAnswerer::answerNext(true, 5000, &seen);
    f.view->SavePolygon();
    QCOMPARE(seen, gaLanStr[36][gLan]);
    QCOMPARE(f.view->drawPointCount, 3);
    const QStringList boxes = acceptEveryBox([this] { f.view->SlotCopyArea(QPoint(500, 500)); });
    QCOMPARE(boxes, (QStringList{gaLanStr[38][gLan], gaLanStr[36][gLan]}));
    QCOMPARE(f.model().roiCount[0], 100);
}

void TestRoiEditing::moveWithThreshold()
{
    f.addRect(0, 300, 300, 599, 524); // image 10,13 .. 19,22
    f.press(QPoint(450, 400));        // selects and starts moving at once
    QCOMPARE(f.view->curRoi, 0);
    QCOMPARE(f.view->touchAction, 2);
    QCOMPARE(f.view->sizeMode, 0);
    QVERIFY(f.model().rects[0][0].IsSelected());
    // Below 3 image pixels in both directions (90 px across, 67.5 px down): ignored.
    f.move(QPoint(450 + 89, 400 + 67));
    QCOMPARE(f.model().rects[0][0].rect, QRect(QPoint(300, 300), QPoint(599, 524)));
    f.move(QPoint(450 + 90, 400));
    QCOMPARE(f.model().rects[0][0].rect.topLeft(), QPoint(390, 300));
    // Pushed against the border the rectangle keeps its size.
    f.move(QPoint(450 + 90, 400 - 1000));
    QCOMPARE(f.model().rects[0][0].rect, QRect(QPoint(390, 3), QPoint(689, 227)));
    f.release(QPoint(450 + 90, 400 - 1000));
    QCOMPARE(f.view->touchAction, 0);
    QCOMPARE(f.model().rects[0][0].imageRect.topLeft(), QPoint(13, 0));
    QCOMPARE(f.view->editRoiMask[0][0].cols, 10);
}

void TestRoiEditing::reshapePastOppositeEdge()
{
    f.addRect(0, 300, 300, 599, 599);
    f.press(QPoint(450, 450)); // select
    f.release(QPoint(450, 450));
    QVERIFY(f.model().rects[0][0].IsSelected());
    f.press(QPoint(302, 302)); // top-left corner handle
    QCOMPARE(f.view->touchAction, 3);
    QCOMPARE(f.view->hitHandle, 0);
    f.move(QPoint(700, 650));
    f.release(QPoint(700, 650));
    QCOMPARE(f.model().rects[0][0].rect, QRect(QPoint(599, 599), QPoint(698, 648)));
    QCOMPARE(f.view->editRoiMask[0][0].rows, f.model().rects[0][0].imageRect.height());

    // A ring takes its radius from the finger.
    f.addRing(0, 1200, 500, 100, 20);
    f.view->DeselectROI();
    f.model().rects[0][0].SetSelected(false);
    f.press(QPoint(1200, 500));
    f.release(QPoint(1200, 500));
    QCOMPARE(f.view->curRoi, 1);
    f.press(QPoint(1300, 500)); // on the outline
    QCOMPARE(f.view->touchAction, 3);
    f.move(QPoint(1350, 500));
    f.release(QPoint(1350, 500));
    QCOMPARE(f.model().circles[0][1].radius, 150);
}

void TestRoiEditing::pressBesideDeselects()
{
    f.addRect(0, 300, 300, 599, 599);
    f.addRect(0, 1000, 300, 1299, 599);
    f.press(QPoint(450, 450));
    f.release(QPoint(450, 450));
    QCOMPARE(f.view->curRoi, 0);
    // Beside the selected region, even on another one: only deselects.
    f.press(QPoint(1100, 450));
    QCOMPARE(f.view->curRoi, -1);
    QCOMPARE(f.view->lastRoi, 0);
    QVERIFY(!f.model().rects[0][0].IsSelected());
    f.release(QPoint(1100, 450));
    QVERIFY(f.view->sensSlider->isHidden());

    // A copy then takes the region selected before.
    f.win.copyArea = true;
    ModalAnswerer::answerNext(true);
    f.press(QPoint(960, 800));
    QVERIFY(!f.win.copyArea); // one copy per press of the copy button
    QCOMPARE(f.model().roiCount[0], 3);
    QCOMPARE(f.model().rects[0][2].rect.size(), QSize(300, 300));
    QCOMPARE(f.model().rects[0][2].rect.center(), QPoint(960, 800));
}

void TestRoiEditing::freeHandPolygon()
{
    f.win.mode = 2;
    f.win.hand = true;
    // A stroke of 5 nodes is dropped silently.
    f.press(QPoint(500, 500));
    for (int i = 1; i <= 5; ++i)
        f.move(QPoint(500 + 40 * i, 500 + 10 * i));
    f.release(QPoint(700, 550));
    QCOMPARE(f.model().roiCount[0], 0);
    QCOMPARE(f.win.mode, 0);
    QCOMPARE(f.view->drawPointCount, 0);

    f.win.mode = 2;
    f.press(QPoint(500, 500));
    const QPoint stroke[] = {{600, 500}, {700, 520}, {720, 620}, {650, 700}, {550, 690}, {480, 600}};
    for (QPoint p : stroke)
        f.move(p);
    f.release(QPoint(480, 600));
    CammerSingleton& m = f.model();
    QCOMPARE(m.roiCount[0], 1);
    QCOMPARE(m.roiType[0][0], int(CammerSingleton::KindPolygon));
    QCOMPARE(m.polygons[0][0].count, 6); // the press itself adds no node
    QVERIFY(m.polygons[0][0].getHand());
    QVERIFY(m.polygons[0][0].IsSelected());
    QCOMPARE(f.win.mode, 0);
    QVERIFY(!f.view->editRoiMask[0][0].empty());
}

void TestRoiEditing::nodePolygon()
{
    f.win.mode = 2;
    const QPoint nodes[] = {{400, 300}, {800, 300}, {800, 700}, {400, 700}};
    f.press(nodes[0]);
    f.release(nodes[0]);
    f.press(nodes[1]);
    f.release(nodes[1]);
    QCOMPARE(f.view->drawPointCount, 2);
    QCOMPARE(f.view->touchAction, 1);
    f.view->SavePolygon(); // fewer than 3 nodes: dropped, the tool stays
    QCOMPARE(f.view->drawPointCount, 0);
    QCOMPARE(f.model().roiCount[0], 0);
    QCOMPARE(f.win.mode, 2);
    for (QPoint p : nodes) {
        f.press(p);
        f.release(p);
    }
    QCOMPARE(f.model().roiCount[0], 0); // a release never closes a node polygon
    QCOMPARE(f.view->getPointsCenter(), QPoint(600, 500));
    f.view->SavePolygon();
    CammerSingleton& m = f.model();
    QCOMPARE(m.roiCount[0], 1);
    QCOMPARE(m.polygons[0][0].count, 4);
    QVERIFY(!m.polygons[0][0].getHand());
    QCOMPARE(f.view->curRoi, 0);
    QCOMPARE(f.view->labelPos, QPoint(400, 274));
    QCOMPARE(f.win.mode, 0);

    // The node store is full at 8096: a warning, and the count is held at 8095.
    f.win.mode = 2;
    f.view->DeselectROI();
    f.win.mode = 2;
    f.view->drawPointCount = 8096;
    f.view->isShapeActive = true;
    QString seen;
    ModalAnswerer::answerNext(true, 5000, &seen);
    f.press(QPoint(900, 900));
    QCOMPARE(seen, gaLanStr[35][gLan]);
    QCOMPARE(f.view->drawPointCount, 8095);
}

void TestRoiEditing::copyArea()
{
    f.addRect(0, 100, 100, 399, 299, 4);
    f.addRing(0, 1000, 500, 100, 10);
    f.addPolygon(0, {{200, 700}, {400, 700}, {400, 900}});
    CammerSingleton& m = f.model();
    m.param1[0][0] = 77;
    m.roiOut[0] = 2;

    ModalAnswerer::answerNext(false); // refused: nothing
    f.view->SlotCopyArea(QPoint(960, 540));
    QCOMPARE(m.roiCount[0], 3);

    // Nothing selected and nothing before: the last region (the polygon),
    // node 0 on the point, nodes beyond the edge clamped on their own.
    ModalAnswerer::answerNext(true);
    f.view->SlotCopyArea(QPoint(1800, 540));
    QCOMPARE(m.roiCount[0], 4);
    QCOMPARE(m.roiType[0][3], int(CammerSingleton::KindPolygon));
    QCOMPARE(QPoint(m.polygons[0][3].nodes[0]), QPoint(1800, 540));
    QCOMPARE(QPoint(m.polygons[0][3].nodes[1]), QPoint(1917, 540));
    QCOMPARE(f.view->curRoi, 3);
    QVERIFY(m.polygons[0][3].IsSelected());

    // A rectangle near the edge is pushed back inside with its size.
    f.view->DeselectROI();
    f.view->setCurRoi(0);
    ModalAnswerer::answerNext(true);
    f.view->SlotCopyArea(QPoint(1900, 1070));
    QCOMPARE(m.rects[0][4].rect, QRect(QPoint(1618, 878), QPoint(1917, 1077)));
    QCOMPARE(m.funcType[0][4], 4);
    QCOMPARE(m.roiOut[4], 2);
    QCOMPARE(m.param1[0][4], 77);
    QVERIFY(!m.rects[0][0].IsSelected());

    // A ring's centre lands on the point.
    f.view->setCurRoi(1);
    ModalAnswerer::answerNext(true);
    f.view->SlotCopyArea(QPoint(500, 500));
    QCOMPARE(m.circles[0][5].rect.center(), QPoint(500, 500));
    QCOMPARE(m.circles[0][5].radius, 100);
}

void TestRoiEditing::deleteRegion()
{
    f.addRect(0, 300, 300, 599, 524); // image 10,13 .. 19,22
    f.addRing(0, 1000, 500, 100, 0);
    f.addPolygon(0, {{200, 700}, {400, 700}, {400, 900}});
    CammerSingleton& m = f.model();
    for (int r = 0; r < 3; ++r)
        m.param1[0][r] = 10 + r;
    std::fill_n(f.view->ignoreMask[0], 64 * 48, static_cast<unsigned char>(255));
    const QString file = QStringLiteral("./cammer11/ignorepoint.bmp");
    QDir().mkpath(QStringLiteral("cammer11"));
    QFile::remove(file);

    const QByteArray inForce(reinterpret_cast<const char*>(f.view->ignoreMask[0]), 64 * 48);
    f.view->DeleteROI(0);
    QCOMPARE(m.roiCount[0], 2);
    QCOMPARE(m.roiType[0][0], int(CammerSingleton::KindCircle));
    QCOMPARE(m.roiType[0][1], int(CammerSingleton::KindPolygon));
    QCOMPARE(m.param1[0][0], 11);
    QCOMPARE(m.param1[0][1], 12);
    QCOMPARE(QPoint(m.polygons[0][1].nodes[2]), QPoint(400, 900));
    QCOMPARE(f.view->editRoiMask[0][0].rows, m.circles[0][0].imageRect.height());
    // The ignore-alarm pixels under the region are cleared in the edited
    // mask, which the editor shows; the mask in force and its file wait for
    // the edits to be stored.
    const unsigned char* shown = f.view->shownIgnore(0);
    QCOMPARE(shown, f.view->editIgnoreMask[0]);
    QCOMPARE(int(shown[13 * 64 + 10]), 0);
    QCOMPARE(int(shown[22 * 64 + 19]), 0);
    QCOMPARE(int(shown[23 * 64 + 19]), 255);
    QCOMPARE(int(shown[13 * 64 + 20]), 255);
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(f.view->ignoreMask[0]), 64 * 48), inForce);
    QVERIFY(f.view->ignoreEditsDiffer());
    QVERIFY(!QFile::exists(file));

    f.view->DeleteROI(1); // the last one: only the count drops
    QCOMPARE(m.roiCount[0], 1);
    QCOMPARE(m.roiType[0][0], int(CammerSingleton::KindCircle));
    f.view->DeleteROI(5); // beyond the count: nothing
    QCOMPARE(m.roiCount[0], 1);
}

void TestRoiEditing::moveButtons()
{
    f.addRect(0, 3, 300, 302, 599);
    f.addPolygon(0, {{600, 300}, {900, 300}, {900, 600}});
    f.addRect(0, 1200, 300, 1499, 599);
    CammerSingleton& m = f.model();
    f.view->setCurRoi(0);
    f.view->SlotMoveL(); // at the edge: pushed back inside with its size
    QCOMPARE(m.rects[0][0].rect, QRect(QPoint(3, 300), QPoint(302, 599)));
    f.view->SlotMoveB();
    QCOMPARE(m.rects[0][0].rect.top(), 301);

    // All regions move in mode 2; a polygon at the border stops the rest.
    f.view->SlotMoveAll();
    f.view->SlotMoveAll();
    QCOMPARE(f.view->moveMode, 2);
    QCOMPARE(f.view->moveAllButton->text(), gaLanStr[34][gLan]);
    f.view->SlotMoveR();
    QCOMPARE(m.rects[0][0].rect.left(), 4);
    QCOMPARE(QPoint(m.polygons[0][1].nodes[0]), QPoint(601, 300));
    QCOMPARE(m.rects[0][2].rect.left(), 1201);
    m.polygons[0][1].nodes[1] = QPoint(1916, 300);
    f.view->SlotMoveR();
    QCOMPARE(m.rects[0][0].rect.left(), 5);                        // before the polygon: moved
    QCOMPARE(QPoint(m.polygons[0][1].nodes[0]), QPoint(601, 300)); // refused
    QCOMPARE(m.rects[0][2].rect.left(), 1201);                     // after it: not moved
    f.view->SlotMoveAll();
    QCOMPARE(f.view->moveMode, 0);
    f.view->DeselectROI();
    f.view->SlotMoveAll(); // nothing selected: the mode stays
    QCOMPARE(f.view->moveMode, 0);
}

void TestRoiEditing::ringsStayInThePicture_data()
{
    QTest::addColumn<QString>("gesture");
    QTest::newRow("drawn at the left edge") << QStringLiteral("draw");
    // A stored ring larger than the screen (radius 600) is brought inside
    // when it is moved or copied.
    QTest::newRow("large ring, move button") << QStringLiteral("button");
    QTest::newRow("large ring, dragged") << QStringLiteral("drag");
    QTest::newRow("large ring, copied") << QStringLiteral("copy");
}

// Whatever the gesture, the ring's picture box lies inside the picture of
// 64 x 48 pixels, so that detection can check it.
void TestRoiEditing::ringsStayInThePicture()
{
    QFETCH(QString, gesture);
    CammerSingleton& m = f.model();
    if (gesture == QLatin1String("draw")) {
        f.win.mode = 4;
        f.drag(QPoint(3, 300), QPoint(103, 400));
        QCOMPARE(m.circles[0][0].radius, 50);
    } else {
        f.addRing(0, 960, 540, 600, 0);
        if (gesture == QLatin1String("button")) {
            f.view->setCurRoi(0);
            f.view->SlotMoveB();
        } else if (gesture == QLatin1String("drag")) {
            f.press(QPoint(960, 540));
            f.move(QPoint(960, 640));
            f.release(QPoint(960, 640));
        } else {
            f.view->setCurRoi(0);
            ModalAnswerer::answerNext(true);
            f.view->SlotCopyArea(QPoint(960, 540));
        }
    }
    const int r = m.roiCount[0] - 1;
    QCOMPARE(m.roiType[0][r], int(CammerSingleton::KindCircle));
    const QRect box = m.circles[0][r].imageRect;
    QVERIFY2(QRect(0, 0, 64, 48).contains(box), qPrintable(QStringLiteral("picture box %1, %2 to %3, %4")
                                                               .arg(box.left())
                                                               .arg(box.top())
                                                               .arg(box.right())
                                                               .arg(box.bottom())));
    const cv::Mat& mask = f.view->editRoiMask[0][r];
    QCOMPARE(QSize(mask.cols, mask.rows), box.size());
    QVERIFY(cv::countNonZero(mask) > 0);
}

void TestRoiEditing::shapesDrawnOnAZoomedViewStayInThePicture_data()
{
    QTest::addColumn<int>("tool"); // 1 rectangle, 4 ring, 2 polygon by nodes, 3 free-hand polygon
    QTest::addColumn<QPointF>("offset");
    QTest::addColumn<QVector<QPoint>>("points"); // where the picture is touched (screen coordinates of regions)

    // Zoom 2.09, the picture panned so that one of its edges is on the view
    // 272 or 232 px from the view's edge; the touches past that edge (up to
    // 111 screen pixels of the regions) are beside the picture.
    const QPointF left(272, 0), right(1920 - 1920 * 2.09 - 272, 0), top(0, 232), bottom(0, 1080 - 1080 * 2.09 - 232);
    const QVector<QPoint> fromLeft{{-111, 150}, {80, 330}};
    const QVector<QPoint> toRight{{1700, 150}, {2031, 400}};
    const QVector<QPoint> fromTop{{300, -100}, {500, 200}};
    const QVector<QPoint> toBottom{{300, 1000}, {700, 1156}};
    for (int tool : {1, 4}) {
        const char* name = tool == 1 ? "rectangle" : "ring";
        QTest::addRow("%s pressed past the left edge", name) << tool << left << fromLeft;
        QTest::addRow("%s pressed past the top edge", name) << tool << top << fromTop;
        QTest::addRow("%s released past the right edge", name) << tool << right << toRight;
        QTest::addRow("%s released past the bottom edge", name) << tool << bottom << toBottom;
    }
    QTest::newRow("polygon, a node past the left edge")
        << 2 << left << QVector<QPoint>{{-111, 150}, {300, 150}, {300, 400}};
    QTest::newRow("polygon, a node past the right edge")
        << 2 << right << QVector<QPoint>{{1500, 150}, {2031, 150}, {1500, 400}};
    QTest::newRow("polygon, a node past the top edge")
        << 2 << top << QVector<QPoint>{{300, -100}, {600, 150}, {300, 300}};
    QTest::newRow("polygon, a node past the bottom edge")
        << 2 << bottom << QVector<QPoint>{{300, 800}, {600, 1156}, {300, 1000}};
    QTest::newRow("free-hand, across the left edge")
        << 3 << left
        << QVector<QPoint>{{200, 150}, {-111, 200}, {-111, 400}, {100, 450}, {250, 400}, {250, 250}, {150, 150}};
    QTest::newRow("free-hand, across the bottom edge")
        << 3 << bottom
        << QVector<QPoint>{{300, 800}, {400, 1156}, {600, 1156}, {700, 1000}, {600, 850}, {450, 800}, {350, 820}};
}

// On a zoomed and panned view, whatever is drawn beside the picture comes
// to its edge: the region's picture box lies inside the picture, so that
// detection can check it.
void TestRoiEditing::shapesDrawnOnAZoomedViewStayInThePicture()
{
    QFETCH(int, tool);
    QFETCH(QPointF, offset);
    QFETCH(QVector<QPoint>, points);
    f.win.scale = 2.09f;
    f.win.offset = offset;
    const auto screen = [&](QPoint p) {
        return QPoint(qRound(p.x() * 2.09 + offset.x()), qRound(p.y() * 2.09 + offset.y()));
    };
    f.win.mode = tool == 3 ? 2 : tool;
    f.win.hand = tool == 3;
    if (tool == 1 || tool == 4) {
        f.press(screen(points[0]));
        f.move(screen(points[1]));
        f.release(screen(points[1]));
    } else if (tool == 2) {
        for (QPoint p : points) {
            f.press(screen(p));
            f.release(screen(p));
        }
        f.view->SavePolygon();
    } else {
        f.press(screen(points[0]));
        for (QPoint p : points.mid(1))
            f.move(screen(p));
        f.release(screen(points.last()));
    }
    CammerSingleton& m = f.model();
    QCOMPARE(m.roiCount[0], 1);
    QRect box;
    if (tool == 1)
        box = m.rects[0][0].imageRect;
    else if (tool == 4)
        box = m.circles[0][0].imageRect;
    else
        box = m.polygons[0][0].imageRect;
    QVERIFY2(QRect(0, 0, 64, 48).contains(box), qPrintable(QStringLiteral("picture box %1, %2 to %3, %4")
                                                               .arg(box.left())
                                                               .arg(box.top())
                                                               .arg(box.right())
                                                               .arg(box.bottom())));
    QVERIFY(cv::countNonZero(f.view->editRoiMask[0][0]) > 0);
}

void TestRoiEditing::hitTestsAndNextRegion()
{
    f.addRect(0, 300, 300, 699, 699);
    f.addRect(0, 500, 500, 899, 899);
    const QPoint both(600, 600);
    QVERIFY(f.view->PtInRect(both));
    QCOMPARE(f.view->curRoi, 0);
    QCOMPARE(f.view->hitPoint, both);
    f.model().rects[0][0].SetSelected(true);
    QVERIFY(f.view->PtInRect(both)); // the selected region first
    QCOMPARE(f.view->curRoi, 0);
    f.view->SlotNextROI();
    QCOMPARE(f.view->curRoi, 1);
    QVERIFY(f.model().rects[0][1].IsSelected());
    QVERIFY(!f.model().rects[0][0].IsSelected());
    f.view->SlotNextROI();
    QCOMPARE(f.view->curRoi, 0);
    QVERIFY(f.view->PtInRectMove(QPoint(880, 880)));
    QVERIFY(!f.view->PtInRectMove(QPoint(1500, 100)));
    QVERIFY(!f.view->PtInRect(QPoint(1500, 100)));
    QCOMPARE(f.view->curRoi, 0);

    // setCurRoi with the current value keeps the selection snapshot.
    f.model().param1[0][0] = 99;
    f.view->setCurRoi(0);
    QVERIFY(f.model().selParam1 != 99);
    f.view->setCurRoi(1);
    f.view->setCurRoi(0);
    QCOMPARE(f.model().selParam1, 99);
}

void TestRoiEditing::tiledViewAndOtherSources()
{
    // Tiled: a press only chooses the camera, even with a tool chosen.
    f.win.shown = -1;
    f.win.mode = 1;
    f.drag(QPoint(300, 300), QPoint(600, 600));
    QCOMPARE(f.win.chosen, QList<int>{0});
    QCOMPARE(f.model().roiCount[0], 0);

    // Another image source never edits.
    f.win.shown = 0;
    gSource = 1;
    f.drag(QPoint(300, 300), QPoint(600, 600));
    QCOMPARE(f.model().roiCount[0], 0);
    QCOMPARE(f.view->touchAction, 0);
}

void TestRoiEditing::masksAndPointer()
{
    // The edited masks share the live ones; a save hands them back except
    // the steps the copy of shared steps fills.
    gDNum = 4;
    const cv::Mat live(5, 5, CV_8UC1, cv::Scalar(255));
    f.view->roiMask[1][0] = live;
    f.view->BackMask();
    QCOMPARE(f.view->editRoiMask[1][0].data, live.data);
    for (int d = 0; d < 4; ++d)
        f.view->editRoiMask[d][0] = cv::Mat(2, 2, CV_8UC1, cv::Scalar(d));
    f.para->isSamePara = 1;
    f.para->sysFun = 1;
    f.view->RestorMask();
    QCOMPARE(f.view->roiMask[0][0].at<uchar>(0, 0), uchar(0));
    QCOMPARE(f.view->roiMask[1][0].at<uchar>(0, 0), uchar(1));
    QVERIFY(f.view->roiMask[2][0].empty());
    QVERIFY(f.view->roiMask[3][0].empty());

    // The pointer's image point and pixel value.
    f.view->dispFrame[2 * 64 + 3] = 77;
    f.press(QPoint(3 * 30 + 5, 2 * 45 / 2 + 5));
    QCOMPARE(f.win.tracked, QPoint(3, 2));
    QVERIFY(f.win.inside);
    QCOMPARE(f.win.trackedPixel, 77u);
    f.view->MUpdateXYV(1930, 10);
    QVERIFY(!f.win.inside);
    QCOMPARE(f.win.tracked.x(), 64);

    f.view->drawPointCount = 0;
    QCOMPARE(f.view->getPointsCenter(), QPoint(499999, 499999));
}

QTEST_MAIN(TestRoiEditing)
#include "tst_roiediting.moc"

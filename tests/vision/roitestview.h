/*
 * Lets tests drive a camera view without the real main window. setUp fills the program-wide
 * values, points the global hooks at the EditWindow and opens the view on a camera found through
 * the plug-ins of a laid-out installation. Tests then write regions straight into the view's edit
 * model or send it mouse events, and read from the EditWindow's fields what the view asked for.
 * The globals hold raw pointers into the fixture, so it must outlive their use, and tearDown
 * clears them.
 */
#pragma once
// A full-size camera view (1920 x 1080, the camera shown alone, the
// template as image source) over one grey folder camera of 64 x 48 pixels,
// with a stand-in main window, for the region editing and panel tests.
// Show factors: 30 screen pixels per image pixel across, 22.5 down.

#include <QMouseEvent>
#include <QtTest>
#include <memory>

#include "camtestutil.h"
#include "core/main.h"
#include "core/maininit.h"
#include "core/parametermanager.h"
#include "core/wizardpara.h"
#include "testinstall.h"
#include "vision/cameramanager.h"
#include "vision/cammersingleton.h"
#include "vision/cammerwidget.h"
#include "vision/visionhooks.h"

namespace RoiTest {

// Answers the view's questions from plain fields and records its requests.
struct EditWindow : VisionHooks
{
    int editingStep() const override { return step; }
    int detectingStep() const override { return 0; }
    int shownCamera() const override { return shown; }
    int drawMode() const override { return mode; }
    bool drawHand() const override { return hand; }
    // Writes the field that drawMode() reads, so the view sees its own request at its next
    // question.
    void setDrawMode(int m) override { mode = m; }
    bool copyAreaMode() const override { return copyArea; }
    void setCopyAreaMode(bool on) override { copyArea = on; }
    // Only records the request: shown stays as it is until the test changes it.
    void chooseCamera(int camera) override { chosen << camera; }
    void polygonStarted() override { ++polygonsStarted; }
    void startDrawHint(int ms) override { hintMs = ms; }
    // Keeps the last report only; each call overwrites the one before.
    void trackPointer(int x, int y, bool in, unsigned int pixel) override
    {
        tracked = QPoint(x, y);
        inside = in;
        trackedPixel = pixel;
    }

    float zoomOffsetX() const override { return offset.x(); }
    float zoomOffsetY() const override { return offset.y(); }
    float zoomScale() const override { return scale; }

    int step = 0, shown = 0, mode = 0, polygonsStarted = 0, hintMs = 0;
    float scale = 1.0f;
    QPointF offset;
    bool hand = false, copyArea = false, inside = false;
    QList<int> chosen;
    QPoint tracked;
    unsigned int trackedPixel = 0;
};

class ViewFixture
{
public:
    // Sets the program-wide values and opens the view; check view->isOpen.
    void setUp()
    {
        gLan = 1;
        gShowW = 1920;
        gShowH = 1080;
        gDNum = 2;
        gTempNum = 2;
        gisColor = 0;
        gisGrayHue = 1;
        gSource = 0;
        numCamera = 1;
        gDrawHint = 0;
        para = std::make_unique<WizardPara>();
        paraBak = std::make_unique<WizardPara>();
        gpWPara = para.get();
        gpWParaBak = paraBak.get();
        // Drops what an earlier test recorded. The object stays at the same address, which the
        // next line hands out.
        win = EditWindow();
        gpVisionHooks = &win;
        inst = std::make_unique<TestInstall>();
        QVERIFY2(inst->isValid(), qPrintable(inst->error()));
        // Must come before loadPlugins(), which looks for the plug-ins under this folder.
        CameraManager::setApplicationDir(inst->dir());
        mgr = std::make_unique<CameraManager>();
        mgr->loadPlugins();
        // 1920 / 64 = 30 and 1080 / 48 = 22.5: the factors differ, so mixing up the axes changes a
        // result.
        CamTest::writeImages(QStringLiteral("pictures/c0"), {QColor(90, 90, 90)}, QSize(64, 48));
        CamTest::writeConfig(QJsonArray{CamTest::camera(QStringLiteral("C0"), QStringLiteral("pictures/c0"))});
        _cameraInfo info;
        // Kind 0 is the simulated camera and is passed over. The last camera found wins; the
        // configuration names just one.
        for (CameraInterface* plugin : mgr->plugins)
            if (plugin->CameraKind() != 0)
                for (const _cameraInfo& i : plugin->FindCameras())
                    info = i;
        view = std::make_unique<CammerWidget>(nullptr, 0, info);
        QVERIFY(view->isOpen);
        view->resize(1920, 1080);
    }

    // The view goes first, while the hooks, parameters and plug-ins it works with still exist; the
    // installation goes after the manager that loaded from it.
    void tearDown()
    {
        view.reset();
        delete ParameterManager::instance;
        gpVisionHooks = nullptr;
        mgr.reset();
        CameraManager::setApplicationDir(QString());
        inst.reset();
        gpWPara = nullptr;
        gpWParaBak = nullptr;
    }

    CammerSingleton& model() { return *view->editModel; }

    // Adds a rectangle region with screen corners (x1, y1) - (x2, y2) to step d.
    int addRect(int d, int x1, int y1, int x2, int y2, int type = 0)
    {
        CammerSingleton& m = model();
        const int r = m.roiCount[d]++;
        m.roiType[d][r] = CammerSingleton::KindRect;
        m.funcType[d][r] = type;
        m.rects[d][r].rect.setCoords(x1, y1, x2, y2);
        // The show factors go in before setImageRect(), which takes no arguments and works from
        // what the region already holds.
        m.rects[d][r].setShowA(view->screenScaleX, view->screenScaleY);
        m.rects[d][r].setImageRect();
        // The mask lives in the view, not in the model, under the same step and index as its
        // region.
        view->editRoiMask[d][r] = m.rects[d][r].UpdateMask();
        return r;
    }

    int addRing(int d, int cx, int cy, int radius, int inner)
    {
        CammerSingleton& m = model();
        const int r = m.roiCount[d]++;
        m.roiType[d][r] = CammerSingleton::KindCircle;
        Circle& c = m.circles[d][r];
        c.centerX = cx;
        c.centerY = cy;
        c.radius = radius;
        c.innerRadius = inner;
        // Has to follow the centre and radii, since it works from those fields.
        c.UpdateRect();
        c.setShowA(view->screenScaleX, view->screenScaleY);
        c.setImageRect();
        view->editRoiMask[d][r] = c.UpdateMask();
        return r;
    }

    int addPolygon(int d, const QVector<QPoint>& nodes)
    {
        CammerSingleton& m = model();
        const int r = m.roiCount[d]++;
        m.roiType[d][r] = CammerSingleton::KindPolygon;
        RePolygon& poly = m.polygons[d][r];
        // Sets the node count before the loop fills the nodes by index.
        poly.setNodeCount(nodes.size());
        for (int i = 0; i < nodes.size(); ++i)
            poly.nodes[i] = nodes.at(i);
        poly.setShowA(view->screenScaleX, view->screenScaleY);
        poly.setImageRect();
        view->editRoiMask[d][r] = poly.UpdateMask();
        return r;
    }

    // Mouse events straight to the view (it is never shown on screen).
    void press(QPoint p) { send(QEvent::MouseButtonPress, p, Qt::LeftButton, Qt::LeftButton); }
    // Qt reports a move with no causing button; the held left button shows only in the buttons
    // state.
    void move(QPoint p) { send(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton); }
    void release(QPoint p) { send(QEvent::MouseButtonRelease, p, Qt::LeftButton, Qt::NoButton); }
    // One single move, so the view sees a jump from start to end with no points between.
    void drag(QPoint from, QPoint to)
    {
        press(from);
        move(to);
        release(to);
    }

    // Members are destroyed in reverse order, so the view declared last goes before the manager
    // and the installation even without tearDown.
    std::unique_ptr<TestInstall> inst;
    std::unique_ptr<CameraManager> mgr;
    std::unique_ptr<WizardPara> para, paraBak;
    EditWindow win;
    std::unique_ptr<CammerWidget> view;

private:
    // sendEvent() returns after the view has handled the event, so a test can check the outcome at
    // once and the event can live on the stack.
    void send(QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons buttons)
    {
        QMouseEvent e(type, QPointF(p), button, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(view.get(), &e);
    }
};

} // namespace RoiTest

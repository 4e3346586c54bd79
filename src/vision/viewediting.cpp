// Region selection and touch editing in the camera view: hit tests,
// selection, the move buttons, completing drawn polygons, copying and
// deleting regions, the mask hand-over between the two models, and the
// press / move / release state machine (touchAction):
//   0 idle, 5 pressed with the rectangle or ring tool and not yet moved,
//   1 drawing (second corner, or polygon nodes), 2 moving the selected
//   region, 3 reshaping it by a handle or node.
// All on the edited model in the step the region editor shows; points are
// screen coordinates (the full-size view of the camera shown alone).
#include <QMouseEvent>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

#include "core/main.h"
#include "core/miscfunc.h"
#include "core/wizardpara.h"
#include "vision/cammersingleton.h"
#include "vision/cammerwidget.h"
#include "vision/roiediting.h"
#include "vision/visionhooks.h"
#include "widgets/indexbutton.h"
#include "widgets/warnbox.h"

namespace {

// SavePolygon cuts a polygon to this many nodes and freehand drawing stops adding at it. Tapping
// lets the count reach 8096; the next tap then warns and sets the count back to this value.
constexpr int kMaxDrawnNodes = 8095;

// Without wizard parameters this is false, so a finished shape switches the drawing tool off.
bool continueDraw()
{
    return gpWPara && gpWPara->isContinueDraw;
}

// Mode 0 means that no tool is active, which is also the answer without hooks. The handlers below
// use 1 for the rectangle, 2 for the polygon and 4 for the ring.
int drawModeNow()
{
    return gpVisionHooks ? gpVisionHooks->drawMode() : 0;
}

bool drawHandNow()
{
    return gpVisionHooks && gpVisionHooks->drawHand();
}

void setDrawModeTo(int mode)
{
    if (gpVisionHooks)
        gpVisionHooks->setDrawMode(mode);
}

// The shared message box, or one of our own while none exists.
void warn(int textId)
{
    const QString t = gaLanStr[textId][gLan];
    if (gpWarnBox) {
        gpWarnBox->setText(t);
        gpWarnBox->exec();
        return;
    }
    WarnBox box(nullptr);
    box.setText(t);
    box.exec();
}

// Blocks until the question is answered, and anything but Accepted counts as no. Other events can
// be handled meanwhile, so a caller must check afterwards that its state still holds, as
// SlotCopyArea does.
bool confirm(int textId)
{
    const QString t = gaLanStr[textId][gLan];
    if (gpChooseBox) {
        gpChooseBox->setText(t);
        return gpChooseBox->exec() == QDialog::Accepted;
    }
    ChooseBox box(nullptr, 750, 370);
    box.setText(t);
    return box.exec() == QDialog::Accepted;
}

// A point of a shape being drawn: kept 3 px inside the shown picture,
// wherever the zoomed and panned view was touched.
QPoint insidePicture(QPoint p)
{
    int x = p.x(), y = p.y();
    // The second argument picks the axis: 1 limits an x value, 0 a y value.
    CheckInRange(&x, 1);
    CheckInRange(&y, 0);
    return QPoint(x, y);
}

// Shifts a rectangle so that its centre lands on p, kept inside with its size.
QRect centredOn(QRect r, QPoint p)
{
    // For example, left 10 and right 29 give the centre 19; with p.x() = 100 the shift is 81 and
    // the rectangle runs from 91 to 110.
    const int cx = (r.left() + r.right()) / 2;
    const int cy = (r.top() + r.bottom()) / 2;
    r.translate(p.x() - cx, p.y() - cy);
    CheckInRange(&r, true);
    return r;
}

// Puts a ring's square at r, pushed back inside the screen with its size; a
// ring larger than the screen (only a stored one can be) shrinks to fit it,
// so that its picture box lies inside the picture.
void placeRing(Circle& c, QRect r)
{
    // The pass that keeps the size comes first, so that the second one trims only a square that
    // cannot fit whole. The other way round, a ring merely sticking out at an edge would lose
    // size.
    CheckInRange(&r, true);
    CheckInRange(&r, false);
    c.rect = r;
    // The square was assigned directly, so the values the ring derives from it have to be renewed
    // here.
    c.UpdateAll();
}

} // namespace

// The result indexes the per-step arrays without further checks, hence the clamp to 0..7: -1
// becomes 0 and 9 becomes 7.
int CammerWidget::editStep()
{
    const int d = gpVisionHooks ? gpVisionHooks->editingStep() : 0;
    return d < 0 ? 0 : (d > 7 ? 7 : d);
}

// Undoes the zoomed view: the pan offset is taken off first, then the scale divided out. With
// offset 100 and scale 2, a touch at x = 500 becomes 200. Fractions are cut off towards zero.
QPoint CammerWidget::editPoint(QPoint pos) const
{
    const float ox = gpVisionHooks ? gpVisionHooks->zoomOffsetX() : 0.0f;
    const float oy = gpVisionHooks ? gpVisionHooks->zoomOffsetY() : 0.0f;
    float s = gpVisionHooks ? gpVisionHooks->zoomScale() : 1.0f;
    // Written as a negated comparison so that NaN is caught as well as zero and negative scales;
    // each would spoil the division below.
    if (!(s > 0.0f))
        s = 1.0f;
    return QPoint(int((float(pos.x()) - ox) / s), int((float(pos.y()) - oy) / s));
}

// Changes only the flag inside the shape, not curRoi. GetSelectedRect later derives curRoi from
// these flags, so a flag left on brings the old selection back at the next touch.
void CammerWidget::markSelected(int r, bool on)
{
    if (!editModel || r < 0 || r >= CammerSingleton::kRegions)
        return;
    const int d = editStep();
    // The kind decides which of the three parallel arrays holds the shape of this slot; whatever
    // the other two contain at the same index is ignored.
    switch (editModel->roiType[d][r]) {
    case CammerSingleton::KindPolygon:
        editModel->polygons[d][r].SetSelected(on);
        break;
    case CammerSingleton::KindCircle:
        editModel->circles[d][r].SetSelected(on);
        break;
    case CammerSingleton::KindRect:
        editModel->rects[d][r].SetSelected(on);
        break;
    default:
        break;
    }
}

// A region counts as hit on its area or on one of its handles, so a handle reaching past the
// outline can still be grabbed. The handle index is dropped here; mousePressEvent asks for it
// again.
bool CammerWidget::hitRegion(int r, QPoint p)
{
    if (!editModel || r < 0 || r >= CammerSingleton::kRegions)
        return false;
    const int d = editStep();
    int h = -1;
    switch (editModel->roiType[d][r]) {
    case CammerSingleton::KindPolygon:
        return editModel->polygons[d][r].Contains(p) || editModel->polygons[d][r].PtInCtrl(p, &h);
    case CammerSingleton::KindCircle:
        return editModel->circles[d][r].Contains(p) || editModel->circles[d][r].PtInCtrl(p, &h);
    case CammerSingleton::KindRect:
        return editModel->rects[d][r].Contains(p) || editModel->rects[d][r].PtInCtrl(p, &h);
    default:
        return false;
    }
}

// Has to run after a change of geometry is complete, or imageRect and the edit mask still describe
// the old place. The order is fixed: screen factors first, then the image box, then the mask.
// Slots of unknown kind keep their mask.
void CammerWidget::finishEditedShape(int r)
{
    if (!editModel || r < 0 || r >= CammerSingleton::kRegions)
        return;
    const int d = editStep();
    CammerSingleton& m = *editModel;
    switch (m.roiType[d][r]) {
    case CammerSingleton::KindPolygon:
        m.polygons[d][r].setShowA(screenScaleX, screenScaleY);
        m.polygons[d][r].setImageRect();
        editRoiMask[d][r] = m.polygons[d][r].UpdateMask();
        break;
    case CammerSingleton::KindCircle:
        m.circles[d][r].setShowA(screenScaleX, screenScaleY);
        m.circles[d][r].setImageRect();
        editRoiMask[d][r] = m.circles[d][r].UpdateMask();
        break;
    case CammerSingleton::KindRect:
        m.rects[d][r].setShowA(screenScaleX, screenScaleY);
        m.rects[d][r].setImageRect();
        editRoiMask[d][r] = m.rects[d][r].UpdateMask();
        break;
    default:
        break;
    }
}

QPoint CammerWidget::markerOf(int r) const
{
    if (!editModel || r < 0 || r >= CammerSingleton::kRegions)
        return labelPos;
    const int d = editStep();
    const CammerSingleton& m = *editModel;
    QPoint a;
    switch (m.roiType[d][r]) {
    case CammerSingleton::KindRect:
        a = m.rects[d][r].rect.topLeft();
        break;
    case CammerSingleton::KindCircle:
        a = m.circles[d][r].rect.topLeft();
        break;
    // A polygon is labelled at its first node, not at the corner of its bounding box.
    default:
        a = m.polygons[d][r].nodes[0];
        break;
    }
    // The label sits 26 px above the anchor: a rectangle with its top left at (200, 150) gets
    // (200, 124).
    return QPoint(a.x(), a.y() - 26);
}

void CammerWidget::setCurRoi(int r)
{
    if (r == curRoi)
        return;
    curRoi = r;
    // The model hears only of indexes below roiCount. Code that adds a region must therefore raise
    // the count before it calls setCurRoi, or the model is not told about the new selection.
    if (editModel && r >= 0 && r < editModel->roiCount[editStep()])
        editModel->setSelectRoi(r);
}

void CammerWidget::DeselectROI()
{
    touchAction = 0;
    isShapeActive = false;
    // In continuous drawing the tool and the nodes tapped so far must survive, because
    // mousePressEvent calls this at each press with a tool active.
    if (!continueDraw()) {
        setDrawModeTo(0);
        drawPointCount = 0;
    }
    if (curRoi != -1) {
        markSelected(curRoi, false);
        curRoi = -1;
    }
}

// Tests the current region alone and changes nothing; PtInRect is the one that searches all
// regions.
bool CammerWidget::PtInRegion(QPoint p)
{
    if (!editModel || curRoi < 0 || curRoi >= editModel->roiCount[editStep()])
        return false;
    return hitRegion(curRoi, p);
}

// Finds the region under p and makes it current, setting labelPos and hitPoint too. The selected
// flag is left alone, so the caller has to call markSelected.
bool CammerWidget::PtInRect(QPoint p)
{
    if (!editModel)
        return false;
    const int n = qBound(0, editModel->roiCount[editStep()], int(CammerSingleton::kRegions));
    const int start = (curRoi >= 0 && curRoi < n) ? curRoi : 0;
    for (int i = 0; i < n; ++i) {
        // The search starts at the current region and wraps round, so that one wins where regions
        // overlap. With n = 5 and curRoi = 3 the order is 3, 4, 0, 1, 2.
        const int c = (start + i) % n;
        if (!hitRegion(c, p))
            continue;
        setCurRoi(c);
        labelPos = markerOf(c);
        hitPoint = p;
        return true;
    }
    return false;
}

// Same hit test as PtInRect but without touching the selection, which makes it fit for mere
// hovering.
bool CammerWidget::PtInRectMove(QPoint p)
{
    if (!editModel)
        return false;
    const int n = qBound(0, editModel->roiCount[editStep()], int(CammerSingleton::kRegions));
    for (int i = 0; i < n; ++i)
        if (hitRegion(i, p))
            return true;
    return false;
}

// Makes the lowest region with its selected flag set the current one. When none is flagged, curRoi
// keeps its old value, so callers must go by the return value.
bool CammerWidget::GetSelectedRect()
{
    if (!editModel)
        return false;
    const int d = editStep();
    const CammerSingleton& m = *editModel;
    const int n = qBound(0, m.roiCount[d], int(CammerSingleton::kRegions));
    for (int i = 0; i < n; ++i) {
        bool selected = false;
        switch (m.roiType[d][i]) {
        case CammerSingleton::KindPolygon:
            selected = m.polygons[d][i].IsSelected();
            break;
        case CammerSingleton::KindCircle:
            selected = m.circles[d][i].IsSelected();
            break;
        case CammerSingleton::KindRect:
            selected = m.rects[d][i].IsSelected();
            break;
        default:
            break;
        }
        if (selected) {
            setCurRoi(i);
            return true;
        }
    }
    return false;
}

void CammerWidget::SlotMove(int dx, int dy)
{
    if (!editModel)
        return;
    const int d = editStep();
    CammerSingleton& m = *editModel;
    const int n = qBound(0, m.roiCount[d], int(CammerSingleton::kRegions));
    int first = curRoi, last = curRoi;
    // Mode 2 moves all regions of the step, the other modes just the current one. With no current
    // region, or with n = 0 in mode 2, the loop below does not run at all.
    if (moveMode == 2) {
        first = 0;
        last = n - 1;
    }
    for (int r = first; r >= 0 && r <= last && r < n; ++r) {
        switch (m.roiType[d][r]) {
        case CammerSingleton::KindPolygon: {
            RePolygon& poly = m.polygons[d][r];
            const int used = poly.usedCount();
            // All nodes are tested before the first is written, so a polygon moves whole or stays
            // as it is and its outline cannot be bent. In a view 1000 px wide, x = 996 is still
            // accepted and 997 is refused.
            for (int i = 0; i < used; ++i) {
                const int x = poly.nodes[i].x() + dx, y = poly.nodes[i].y() + dy;
                if (x < 3 || y < 3 || x >= width() - 3 || y >= height() - 3)
                    return; // refused: this and the later regions stay
            }
            for (int i = 0; i < used; ++i)
                poly.nodes[i] = QPoint(poly.nodes[i].x() + dx, poly.nodes[i].y() + dy);
            break;
        }
        case CammerSingleton::KindCircle: {
            Circle& c = m.circles[d][r];
            placeRing(c, c.rect.translated(dx, dy));
            break;
        }
        case CammerSingleton::KindRect:
            // Unlike a polygon, a rectangle that would leave the view is not refused but pushed
            // back inside with its size.
            m.rects[d][r].rect.translate(dx, dy);
            CheckInRange(&m.rects[d][r].rect, true);
            break;
        default:
            continue;
        }
        finishEditedShape(r);
        labelPos = markerOf(r);
    }
    ShowHideROIPara();
    update();
}

void CammerWidget::SlotMoveAll()
{
    if (curRoi == -1) {
        ShowHideROIPara();
        return;
    }
    // Steps through 0, 1, 2 and back to 0. The caption table needs one entry for each mode, so a
    // new mode means changing both the modulus and the table.
    moveMode = (moveMode + 1) % 3;
    static const int kText[] = {12, 32, 34};
    moveAllButton->setText(gaLanStr[kText[moveMode]][gLan]);
    ShowHideROIPara();
}

// Fills in the function and parameters of slot n, not its shape. The first region of a step takes
// them from the wizard settings, later ones inherit them from region n - 1. The caller must have
// checked that n is a valid slot.
void CammerWidget::initNewRegion(int n)
{
    const int d = editStep();
    CammerSingleton& m = *editModel;
    if (n == 0) {
        static const WizardPara kDefaults;
        const int type = roiedit::firstRegionType(gpWPara ? *gpWPara : kDefaults);
        int p1 = 0, p2 = 0, p3 = 0, p4 = 0;
        GetFuncInitParam(type, p1, p2, p3, p4);
        m.funcType[d][n] = type;
        m.param1[d][n] = p1;
        m.param2[d][n] = p2;
        m.param3[d][n] = p3;
        m.param4[d][n] = p4;
    } else {
        m.funcType[d][n] = m.funcType[d][n - 1];
        m.param1[d][n] = m.param1[d][n - 1];
        m.param2[d][n] = m.param2[d][n - 1];
        m.param3[d][n] = m.param3[d][n - 1];
        m.param4[d][n] = m.param4[d][n - 1];
    }
    roiValue[d][n] = 0;
    // roiOut has no step index, so it is written from step 0 alone; a region added in another step
    // must not reset it.
    if (d == 0)
        m.roiOut[n] = 0;
}

// Turns the collected drawPoints into a new region. It acts only while polygon nodes are being
// collected, so a call at another moment does nothing.
void CammerWidget::SavePolygon()
{
    if (touchAction != 1 || drawModeNow() != 2 || !editModel)
        return;
    const int d = editStep();
    CammerSingleton& m = *editModel;
    const int n = m.roiCount[d];
    if (n >= CammerSingleton::kRegions || n < 0) {
        warn(36);
        return;
    }
    int k = drawPointCount;
    // Fewer than three nodes enclose no area. The nodes are dropped, but the tool and touchAction
    // stay, so drawing can begin again at once.
    if (k < 3) {
        drawPointCount = 0;
        return;
    }
    if (k > kMaxDrawnNodes)
        k = drawPointCount = kMaxDrawnNodes;
    const bool hand = drawHandNow();
    {
        const auto fresh = std::make_unique<RePolygon>(k, drawPoints);
        m.polygons[d][n].copyFrom(*fresh);
    }
    // The kind must be stored before finishEditedShape and markerOf run, since both choose the
    // shape by it.
    m.roiType[d][n] = CammerSingleton::KindPolygon;
    finishEditedShape(n);
    m.polygons[d][n].SetSelected(true);
    m.polygons[d][n].SetHand(hand);
    initNewRegion(n);
    // The count is raised only after shape, mask and parameters are in place, because the loops
    // bounded by roiCount treat the slot as a region from here on.
    m.roiCount[d] = n + 1;
    setCurRoi(n);
    labelPos = markerOf(n);

    isShapeActive = false;
    touchAction = 0;
    // Only freehand drawing in continuous mode keeps the tool; a tapped polygon switches it off
    // even then.
    if (!(continueDraw() && hand))
        setDrawModeTo(0);
    drawPointCount = 0;
    ShowHideROIPara();
    update();
}

void CammerWidget::SlotCopyArea(QPoint p2)
{
    if (!editModel)
        return;
    const int d = editStep();
    CammerSingleton& m = *editModel;
    const int n = m.roiCount[d];
    if (n <= 0)
        return;
    // The question blocks while other events go on. If editQuestionEnds has changed by the time it
    // closes, the answer is void, even a yes, because n and the step read above may no longer
    // apply.
    const int ends = editQuestionEnds;
    ++editQuestions;
    const bool yes = confirm(38);
    --editQuestions;
    if (!yes || ends != editQuestionEnds)
        return;
    if (n >= CammerSingleton::kRegions) {
        warn(36);
        return;
    }
    // Without a current region the source is the one last deselected by a press beside it, and
    // failing that the newest. With n = 4, curRoi = -1 and lastRoi = 6, region 3 is copied.
    if (curRoi < 0 || curRoi >= n)
        setCurRoi((lastRoi >= 0 && lastRoi < n) ? lastRoi : n - 1);
    const int s = curRoi;
    bool shaped = true;
    switch (m.roiType[d][s]) {
    case CammerSingleton::KindPolygon: {
        const RePolygon& from = m.polygons[d][s];
        RePolygon& to = m.polygons[d][n];
        to.copyFrom(from);
        const int used = from.usedCount();
        // The first node lands on p2 and the others follow by the same shift. With the first node
        // at (100, 100) and p2 = (300, 250), a node at (140, 120) goes to (340, 270). Each node is
        // then limited to the picture by itself.
        const QPoint shift = p2 - QPoint(from.nodes[0]);
        for (int i = 0; i < used; ++i) {
            int x = from.nodes[i].x() + shift.x();
            int y = from.nodes[i].y() + shift.y();
            CheckInRange(&x, 1);
            CheckInRange(&y, 0);
            to.nodes[i] = QPoint(x, y);
        }
        to.SetHand(from.getHand());
        break;
    }
    case CammerSingleton::KindCircle:
        m.circles[d][n] = m.circles[d][s];
        placeRing(m.circles[d][n], centredOn(m.circles[d][s].rect, p2));
        break;
    case CammerSingleton::KindRect:
        m.rects[d][n] = m.rects[d][s];
        m.rects[d][n].rect = centredOn(m.rects[d][s].rect, p2);
        break;
    default:
        // A slot of unknown kind has no shape to build a mask from; its type and parameters are
        // still copied.
        shaped = false;
        break;
    }
    m.roiType[d][n] = m.roiType[d][s];
    if (shaped) {
        finishEditedShape(n);
        // The source must lose its flag: its index is lower than n, so GetSelectedRect would
        // otherwise pick it instead of the copy.
        markSelected(n, true);
        markSelected(s, false);
    }
    m.param1[d][n] = m.param1[d][s];
    m.param2[d][n] = m.param2[d][s];
    m.param3[d][n] = m.param3[d][s];
    m.param4[d][n] = m.param4[d][s];
    m.funcType[d][n] = m.funcType[d][s];
    roiValue[d][n] = 0;
    // A copy takes over the output of its source, whereas a newly drawn region starts with 0.
    if (d == 0)
        m.roiOut[n] = m.roiOut[s];
    m.roiCount[d] = n + 1;
    setCurRoi(n);
    ShowHideROIPara();
    update();
}

// Clears the region's part of the edited ignore mask, then removes the region. The box has to be
// read first, while the slot still holds this region.
void CammerWidget::DeleteROI(int r)
{
    if (!editModel || r < 0 || r >= CammerSingleton::kRegions)
        return;
    const int d = editStep();
    CammerSingleton& m = *editModel;
    QRect box;
    switch (m.roiType[d][r]) {
    case CammerSingleton::KindPolygon:
        box = m.polygons[d][r].imageRect;
        break;
    case CammerSingleton::KindCircle:
        box = m.circles[d][r].imageRect;
        break;
    case CammerSingleton::KindRect:
        box = m.rects[d][r].imageRect;
        break;
    default:
        break;
    }
    // Cutting the box to the image keeps the writes below inside the buffer. A region of unknown
    // kind leaves the box empty, so no ignore mask is requested for it.
    box = box.intersected(QRect(0, 0, imageW, imageH));
    unsigned char* mask = box.isEmpty() ? nullptr : editedIgnore(d);
    // The whole bounding box is zeroed, not just the area within the outline. Rows lie one after
    // the other: with imageW = 640, the row y = 2 and left = 10 start at 2 * 640 + 10 = 1290.
    // bottom() is inclusive, hence the <=.
    if (mask)
        for (int y = box.top(); y <= box.bottom(); ++y)
            std::fill_n(mask + size_t(y) * size_t(imageW) + size_t(box.left()), size_t(box.width()),
                        static_cast<unsigned char>(0));
    roiedit::removeRegion(m, editRoiMask, d, r);
}

// Starts the edit masks from the masks in use and forgets earlier ignore edits; RestorMask is the
// way back. Assigning a cv::Mat shares its pixels, so writing into an edit mask in place could
// also alter roiMask.
void CammerWidget::BackMask()
{
    for (int d = 0; d < gDNum && d < 8; ++d)
        for (int r = 0; r < CammerSingleton::kRegions; ++r)
            editRoiMask[d][r] = roiMask[d][r];
    for (bool& edited : ignoreEdited)
        edited = false;
}

void CammerWidget::RestorMask()
{
    editedMasksInto(roiMask);
}

// Steps that stepFilledByCopy reports are skipped, so their entries in the target keep what they
// had. The target needs a row for each step below gDNum, up to 8.
void CammerWidget::editedMasksInto(cv::Mat (*into)[100]) const
{
    static const WizardPara kDefaults;
    const WizardPara& p = gpWPara ? *gpWPara : kDefaults;
    for (int d = 0; d < gDNum && d < 8; ++d) {
        if (roiedit::stepFilledByCopy(d, p))
            continue;
        for (int r = 0; r < CammerSingleton::kRegions; ++r)
            into[d][r] = editRoiMask[d][r];
    }
}

// Maps a widget position to an image pixel and reports it with its value. Pan is removed first,
// then zoom and the ratio of shown to real size. With imageW = 1280, gShowW = 640, scale 2 and
// offset -100, x = 300 gives 400 * 1280 / 1280 = 400.
void CammerWidget::MUpdateXYV(int x, int y)
{
    const float ox = gpVisionHooks ? gpVisionHooks->zoomOffsetX() : 0.0f;
    const float oy = gpVisionHooks ? gpVisionHooks->zoomOffsetY() : 0.0f;
    float s = gpVisionHooks ? gpVisionHooks->zoomScale() : 1.0f;
    if (!(s > 0.0f))
        s = 1.0f;
    const int ix = int(float(x - ox) * float(imageW) / (float(gShowW) * s));
    const int iy = int(float(y - oy) * float(imageH) / (float(gShowH) * s));
    const bool inside = dispFrame && ix >= 0 && iy >= 0 && ix < imageW && iy < imageH;
    unsigned int pixel = 0;
    if (inside) {
        // The index counts pixels, not bytes: a colour frame is read as one unsigned int per
        // pixel, a grey one as a single element.
        const size_t at = size_t(iy) * size_t(imageW) + size_t(ix);
        if (gisColor)
            pixel = reinterpret_cast<const unsigned int*>(dispFrame)[at];
        else
            pixel = dispFrame[at];
    }
    // Positions outside the image are reported too, with a pixel value of 0; the inside flag tells
    // them from a black pixel.
    if (gpVisionHooks)
        gpVisionHooks->trackPointer(ix, iy, inside, pixel);
}

QPoint CammerWidget::getPointsCenter() const
{
    // The limit is the highest count that tapping can reach.
    return roiedit::pointsCenter(drawPoints, qBound(0, drawPointCount, 8096));
}

// ---- Touches -------------------------------------------------------------

void CammerWidget::createDrawnRegion(int mode)
{
    // n is used as a slot without a check, so the caller must make sure that the step is not full,
    // as mouseReleaseEvent does.
    const int d = editStep();
    CammerSingleton& m = *editModel;
    const int n = m.roiCount[d];
    if (mode == 1 && gpWPara && gpWPara->isRectToPolygon) {
        // The rectangle becomes four nodes, clockwise from the top left, and from then on is
        // handled as a polygon in every respect.
        const QRect& r = drawRect.rect;
        const QPoint corners[4] = {QPoint(r.left(), r.top()), QPoint(r.right(), r.top()), QPoint(r.right(), r.bottom()),
                                   QPoint(r.left(), r.bottom())};
        const auto fresh = std::make_unique<RePolygon>(4, corners);
        m.polygons[d][n].copyFrom(*fresh);
        m.polygons[d][n].SetHand(false);
        m.roiType[d][n] = CammerSingleton::KindPolygon;
    } else if (mode == 1) {
        m.rects[d][n] = drawRect;
        m.roiType[d][n] = CammerSingleton::KindRect;
    } else {
        m.circles[d][n] = drawCircle;
        m.roiType[d][n] = CammerSingleton::KindCircle;
    }
    finishEditedShape(n);
    markSelected(n, true);
    initNewRegion(n);
    m.roiCount[d] = n + 1;
    setCurRoi(n);
    labelPos = markerOf(n);
}

// Decides what a touch means, in fixed order: choosing a camera, copying a region, drawing with
// the active tool, and last selecting or grabbing a region. Each earlier case returns, so the
// later ones can rely on it not applying.
void CammerWidget::mousePressEvent(QMouseEvent* event)
{
    // Rounds to the nearest pixel, below zero as well: 10.6 gives 11 and -1.2 gives -1, where a
    // plain cast after adding 0.5 would give 0.
    const QPoint pos(int(std::floor(event->localPos().x() + 0.5)), int(std::floor(event->localPos().y() + 0.5)));
    emit clicked(pos);
    VisionHooks* h = gpVisionHooks;
    if (h && h->shownCamera() == cameraIndex) {
        h->setPanAnchor(pos.x(), pos.y());
        MUpdateXYV(pos.x(), pos.y());
    }
    if (h)
        h->viewTouched();
    if (cameraIndex >= numCamera || !editModel) {
        QWidget::mousePressEvent(event);
        return;
    }
    // While no camera is shown alone, a press only chooses this one; editing needs the full-size
    // view.
    if (!h || h->shownCamera() == -1) {
        if (h)
            h->chooseCamera(cameraIndex);
        QWidget::mousePressEvent(event);
        return;
    }
    if (gSource != 0) {
        setCursor(Qt::ArrowCursor);
        QWidget::mousePressEvent(event);
        return;
    }

    touchAction = 0;
    isPressed = true;
    const QPoint p = editPoint(pos);
    pressPoint = p;
    const int d = editStep();
    CammerSingleton& m = *editModel;

    if (h->copyAreaMode()) {
        // One press makes one copy unless isContinueCopy is set. The mode is switched off before
        // the call because SlotCopyArea waits for an answer.
        if (!(gpWPara && gpWPara->isContinueCopy))
            h->setCopyAreaMode(false);
        SlotCopyArea(p);
        return;
    }

    const int mode = h->drawMode();
    if (mode != 0) {
        // A finished shape stays selected, so it is released before the next one. This also resets
        // touchAction and isShapeActive, which is why they are set further down.
        if (continueDraw())
            DeselectROI();
        setCursor(Qt::CrossCursor);
        lastPoint = p;
        const QPoint corner = insidePicture(p);
        if (mode == 1) {
            drawRect = ClustomRect();
            // Both corners start on the same point, and later moves shift only the bottom right
            // one. State 5 lets the release tell a mere tap from a drawn shape.
            drawRect.rect.setCoords(corner.x(), corner.y(), corner.x(), corner.y());
            touchAction = 5;
            isDragging = true;
        } else if (mode == 4) {
            drawCircle = Circle();
            drawCircle.rect.setCoords(corner.x(), corner.y(), corner.x(), corner.y());
            touchAction = 5;
            isDragging = true;
        } else if (mode == 2 && isPolygonClosed) {
            // The press that follows the closing of a polygon adds no node; it selects the newest
            // region and clears the flag, so that the press after it draws again.
            const int last = m.roiCount[d] - 1;
            if (last >= 0 && last < CammerSingleton::kRegions) {
                setCurRoi(last);
                markSelected(last, true);
            }
            isPolygonClosed = false;
        } else if (mode == 2) {
            touchAction = 1;
            const bool hand = h->drawHand();
            if (!isShapeActive) {
                isShapeActive = true;
                if (continueDraw()) {
                    // Freehand nodes come from the moves, so the press itself stores none.
                    if (hand) {
                        QWidget::mousePressEvent(event);
                        return;
                    }
                    h->polygonStarted();
                }
            }
            if (!hand) {
                // The test stands before the write, so 8095 is the highest index used. The tap
                // that meets the limit is not stored, and the next one replaces the last node.
                if (drawPointCount >= 8096) {
                    warn(35);
                    drawPointCount = kMaxDrawnNodes;
                } else {
                    drawPoints[drawPointCount++] = corner;
                }
            }
        }
        QWidget::mousePressEvent(event);
        return;
    }

    if (GetSelectedRect() &&
        (m.roiType[d][curRoi] == CammerSingleton::KindRect || m.roiType[d][curRoi] == CammerSingleton::KindCircle ||
         m.roiType[d][curRoi] == CammerSingleton::KindPolygon)) {
        const int kind = m.roiType[d][curRoi];
        // The selected region is asked first, so it keeps the touch even where another one
        // overlaps it. A handle takes precedence over the area around it.
        if (PtInRegion(p)) {
            bool onHandle = false;
            if (kind == CammerSingleton::KindRect)
                onHandle = m.rects[d][curRoi].PtInCtrl(p, &hitHandle);
            else if (kind == CammerSingleton::KindCircle)
                onHandle = m.circles[d][curRoi].PtInCtrl(p, &hitHandle);
            else
                onHandle = m.polygons[d][curRoi].PtInCtrl(p, &hitHandle);
            if (onHandle) {
                touchAction = 3;
            } else {
                setCursor(Qt::SizeAllCursor);
                touchAction = 2;
            }
            lastPoint = p;
            // The two flags lead to separate branches in mouseMoveEvent: isShapeActive for
            // polygons, isDragging for rectangles and rings.
            if (kind == CammerSingleton::KindPolygon)
                isShapeActive = true;
            else
                isDragging = true;
        } else {
            // A press beside the selected region only deselects it; a region under the touch is
            // picked by the next press. lastRoi remembers it as the source for SlotCopyArea.
            if (curRoi >= 0 && curRoi < m.roiCount[d])
                lastRoi = curRoi;
            markSelected(curRoi, false);
            curRoi = -1;
            setCursor(Qt::CrossCursor);
            lastPoint = p;
        }
    } else if (PtInRect(p)) {
        // PtInRect has already set curRoi. A region that was not selected starts in the moving
        // state at once, so its handles can be used only from the next press on.
        setCursor(Qt::SizeAllCursor);
        markSelected(curRoi, true);
        lastPoint = p;
        sizeMode = 0;
        touchAction = 2;
        if (m.roiType[d][curRoi] == CammerSingleton::KindPolygon)
            isShapeActive = true;
        else
            isDragging = true;
    }
    update();
    QWidget::mousePressEvent(event);
}

void CammerWidget::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint pos(int(std::floor(event->localPos().x() + 0.5)), int(std::floor(event->localPos().y() + 0.5)));
    VisionHooks* h = gpVisionHooks;
    const bool shownAlone = h && h->shownCamera() == cameraIndex;
    if (shownAlone)
        MUpdateXYV(pos.x(), pos.y());
    const bool leftOnly = event->buttons() == Qt::LeftButton;
    if (cameraIndex >= numCamera || !editModel || !h) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // With another source there is nothing to edit, and dragging with the left button alone pans
    // the view.
    if (gSource != 0) {
        if (leftOnly)
            h->panZoomed(pos.x(), pos.y());
        QWidget::mouseMoveEvent(event);
        return;
    }
    const QPoint p = editPoint(pos);
    const int d = editStep();
    CammerSingleton& m = *editModel;
    const bool selected = GetSelectedRect();
    const int kind = selected ? m.roiType[d][curRoi] : 0;
    // A step smaller than 3 image pixels in both directions is ignored.
    const bool belowThreshold =
        std::abs(p.x() - lastPoint.x()) / screenScaleX < 3.0f && std::abs(p.y() - lastPoint.y()) / screenScaleY < 3.0f;

    // Nothing is being drawn or dragged, so this branch only picks the cursor, or pans when the
    // left button is dragged beside all regions.
    if (!isDragging && !isShapeActive) {
        int hh = -1;
        if (selected && kind == CammerSingleton::KindRect && m.rects[d][curRoi].PtInCtrl(p, &hh)) {
            static const Qt::CursorShape kCursor[] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor,   Qt::SizeBDiagCursor,
                                                      Qt::SizeHorCursor,   Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                                      Qt::SizeBDiagCursor, Qt::SizeHorCursor};
            // Opposite handles share a cursor, for example 0 and 4; the mask keeps the index
            // within the eight entries.
            setCursor(kCursor[hh & 7]);
        } else if (selected && kind == CammerSingleton::KindCircle && m.circles[d][curRoi].PtInCtrl(p, &hh)) {
            static const Qt::CursorShape kCursor[] = {Qt::SizeFDiagCursor, Qt::SizeVerCursor,   Qt::SizeBDiagCursor,
                                                      Qt::SizeHorCursor,   Qt::SizeFDiagCursor, Qt::SizeVerCursor,
                                                      Qt::SizeBDiagCursor, Qt::SizeHorCursor};
            setCursor(kCursor[hh & 7]);
        } else if (selected && kind == CammerSingleton::KindPolygon && m.polygons[d][curRoi].PtInCtrl(p, &hh)) {
            setCursor(Qt::SizeFDiagCursor);
        } else if (PtInRectMove(p)) {
            setCursor(Qt::SizeAllCursor);
        } else {
            if (leftOnly)
                h->panZoomed(pos.x(), pos.y());
            setCursor(Qt::ArrowCursor);
        }
        update();
        QWidget::mouseMoveEvent(event);
        return;
    }

    if (isShapeActive) {
        if (touchAction == 2 && isPressed && selected && kind == CammerSingleton::KindPolygon) {
            if (!belowThreshold) {
                RePolygon& poly = m.polygons[d][curRoi];
                const int used = poly.usedCount();
                const QPoint step = p - lastPoint;
                bool inside = true;
                // As in SlotMove, a single node leaving the view stops the whole step, so the
                // polygon keeps its outline.
                for (int i = 0; i < used && inside; ++i) {
                    const int x = poly.nodes[i].x() + step.x(), y = poly.nodes[i].y() + step.y();
                    inside = !(x <= 2 || y <= 2 || x >= width() - 3 || y >= height() - 3);
                }
                if (inside) {
                    for (int i = 0; i < used; ++i)
                        poly.nodes[i] = QPoint(poly.nodes[i].x() + step.x(), poly.nodes[i].y() + step.y());
                    // Only the image box follows during the drag. The mask is built once, when
                    // mouseReleaseEvent calls finishEditedShape.
                    poly.setShowA(screenScaleX, screenScaleY);
                    poly.setImageRect();
                    // lastPoint advances only with a step that was carried out. Small movements
                    // therefore add up until they pass the threshold, and a refused polygon
                    // catches up when the pointer comes back.
                    lastPoint = p;
                }
            }
        } else if (touchAction == 3 && isPressed && selected && kind == CammerSingleton::KindPolygon) {
            m.polygons[d][curRoi].Resize(hitHandle, lastPoint, p, screenScaleX, screenScaleY);
            lastPoint = p;
        } else if (touchAction == 1 && h->drawHand()) {
            // At the limit further points are simply dropped, without a message, as the finger is
            // still moving.
            if (drawPointCount < kMaxDrawnNodes)
                drawPoints[drawPointCount++] = insidePicture(p);
        }
        update();
    }

    if (isDragging) {
        const int mode = h->drawMode();
        if (touchAction == 3 && selected) {
            if (kind == CammerSingleton::KindRect) {
                m.rects[d][curRoi].Resize(hitHandle, lastPoint, p);
                // While reshaping, the rectangle is trimmed at the border and not pushed back as a
                // whole, which would also shift the edges that are not being dragged.
                CheckInRange(&m.rects[d][curRoi].rect, false);
            } else if (kind == CammerSingleton::KindCircle) {
                Circle& c = m.circles[d][curRoi];
                c.Resize(hitHandle, lastPoint, p);
                CheckInRange(&c.rect, false);
                c.UpdateAll();
            }
            lastPoint = p;
            update();
        } else if (touchAction == 5 || touchAction == 1) {
            const QPoint corner = insidePicture(p);
            // The first move turns state 5 into 1, and only from there does the release create a
            // region.
            touchAction = 1;
            if (mode == 4) {
                drawCircle.rect.setBottomRight(corner);
                drawCircle.UpdateAll();
            } else {
                drawRect.rect.setBottomRight(corner);
            }
            update();
        } else if (touchAction == 2 && selected && !belowThreshold) {
            const QPoint step = p - lastPoint;
            if (kind == CammerSingleton::KindRect) {
                m.rects[d][curRoi].rect.translate(step);
                CheckInRange(&m.rects[d][curRoi].rect, true);
            } else if (kind == CammerSingleton::KindCircle) {
                Circle& c = m.circles[d][curRoi];
                placeRing(c, c.rect.translated(step));
            }
            lastPoint = p;
            update();
        }
    }
    QWidget::mouseMoveEvent(event);
}

void CammerWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (cameraIndex >= numCamera || gSource != 0 || !editModel || !gpVisionHooks) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    VisionHooks* h = gpVisionHooks;
    const int d = editStep();
    const int mode = h->drawMode();
    bool finishShape = false;
    if (isDragging && touchAction == 1) {
        const QRect& r = mode == 4 ? drawCircle.rect : drawRect.rect;
        // Both sides must span at least 10: left 100 with right 110 passes, right 109 does not.
        // Dragging up or to the left gives negative differences, so such a shape is dropped as
        // well.
        const bool bigEnough = (mode == 1 || mode == 4) && r.right() - r.left() >= 10 && r.bottom() - r.top() >= 10;
        if (bigEnough && editModel->roiCount[d] >= CammerSingleton::kRegions) {
            isDragging = false;
            warn(36);
        } else {
            if (bigEnough)
                createDrawnRegion(mode);
            // One shape per choice of tool: it is switched off even if the shape was too small to
            // keep.
            if (!continueDraw())
                h->setDrawMode(0);
            touchAction = 0;
            isDragging = false;
        }
    } else if (isDragging && touchAction == 5) {
        if (!continueDraw())
            h->setDrawMode(0);
        touchAction = 0;
        isDragging = false;
    } else {
        if (isDragging)
            isDragging = false;
        finishShape = true;
    }
    // A tapped polygon matches neither case below, so touchAction and isShapeActive stay set and
    // nodes go on collecting over several touches until SavePolygon is called.
    if (finishShape) {
        if (touchAction == 2 || touchAction == 3) {
            // The moves changed just the geometry; mask and image box are brought up to date here.
            // An index of -1 is ignored by the callee.
            finishEditedShape(curRoi);
            isShapeActive = false;
            touchAction = 0;
        } else if (isShapeActive && touchAction == 1 && h->drawHand()) {
            // A freehand stroke of five points or fewer is thrown away; from six on SavePolygon
            // stores it and resets the state itself.
            if (drawPointCount <= 5) {
                isShapeActive = false;
                touchAction = 0;
                if (!continueDraw())
                    h->setDrawMode(0);
                drawPointCount = 0;
                ShowHideROIPara();
                update();
            } else {
                SavePolygon();
            }
        }
    }
    ShowHideROIPara();
    isPressed = false;
    update();
    QWidget::mouseReleaseEvent(event);
}

void CammerWidget::mouseDoubleClickEvent(QMouseEvent* event)
{
    // QWidget's handler passes the event on to mousePressEvent, so the second press of a quick
    // double tap counts like any other, for example as one more polygon node.
    QWidget::mouseDoubleClickEvent(event);
}

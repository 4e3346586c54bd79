// The region parameter panel of the camera view: sliders, type and bound
// switches, output choice, region switch, adjust buttons and the copy of
// shared steps. Every change goes to the edited model of the step the
// region editor shows.
#include <QLabel>
#include <cmath>

#include "core/main.h"
#include "core/miscfunc.h"
#include "core/wizardpara.h"
#include "vision/cammerrecongnize.h"
#include "vision/cammersingleton.h"
#include "vision/cammerwidget.h"
#include "vision/roiediting.h"
#include "vision/visionhooks.h"
#include "widgets/indexbutton.h"
#include "widgets/slider.h"

// Size of the drawn hint, set through startHint. Area values arrive as their square root, the side
// of a square with that area, while SlotMinWH passes its length unchanged.
int gDrawHint = 0;

namespace {

constexpr int kHintMs = 3000;

// Keeps the root of a negative number out of the int conversion and cuts off the fraction: 500
// gives 22.
int intSqrt(int v)
{
    return v > 0 ? int(std::sqrt(double(v))) : 0;
}

QString text(int id)
{
    return gaLanStr[id][gLan];
}

// Caption of the type button, by detection type.
QString funcText(int type)
{
    switch (type) {
    case 1:
        return text(15);
    case 2:
        return text(17);
    case 3:
        return text(21);
    case 4:
        return text(392);
    case 5:
        return text(393);
    case 6:
        return text(398);
    case 7:
        return text(521);
    case 8:
        return text(626);
    case 9:
        return QObject::tr("颜色斑点");
    default:
        return text(25);
    }
}

void startHint(int size)
{
    gDrawHint = size;
    if (gpVisionHooks)
        gpVisionHooks->startDrawHint(kHintMs);
}

} // namespace

bool CammerWidget::GetFuncInitParam(int funcType, int& p1, int& p2, int& p3, int& p4)
{
    // Default-constructed parameters stand in while there are no wizard parameters, because type 0
    // and unknown types read their initial values from them.
    static const WizardPara kDefaults;
    return roiedit::funcInitParams(funcType, gpWPara ? *gpWPara : kDefaults, p1, p2, p3, p4);
}

// Gives the sliders the range, value and caption that suit the region's detection type. The caller
// must have checked editModel and curRoi and cleared isMaxPara, because the packed types show
// their lower bounds here.
void CammerWidget::resetSliders()
{
    const CammerSingleton& m = *editModel;
    const int d = editStep();
    const int r = curRoi;
    // All four are read before the first Reset, because a slider's value change runs a slot that
    // writes to these same parameters.
    const int p1 = m.param1[d][r], p2 = m.param2[d][r], p3 = m.param3[d][r], p4 = m.param4[d][r];
    const QString reserved = text(16);
    switch (m.funcType[d][r]) {
    case 1:
        sensSlider->Reset(0, 999999, 1, p1, text(13));
        areaSlider->Reset(0, 999999, 1, p2, text(14));
        // The two grey bounds are packed in bytes. The initial 50 << 8 shows 0 here, and 50 once
        // SlotChangeParaShow switches to the upper byte.
        minWHSlider->Reset(0, 255, 1, roiedit::byteOf(p3, false), text(10));
        break;
    case 2:
        sensSlider->Reset(0, 255, 1, p1, reserved);
        areaSlider->Reset(0, 255, 1, p2, reserved);
        minWHSlider->Reset(0, 255, 1, p3, reserved);
        break;
    case 3:
        sensSlider->Reset(0, 100, 1, p1, reserved);
        areaSlider->Reset(0, 10, 1, p2, reserved);
        minWHSlider->Reset(0, 10, 1, p3, reserved);
        break;
    case 4:
    case 5:
        sensSlider->Reset(0, 255, 1, p1, text(m.funcType[d][r] == 4 ? 11 : 10));
        areaSlider->Reset(0, 50000, 1, p2, text(24));
        minWHSlider->Reset(0, 255, 1, p3, reserved);
        break;
    case 6:
        sensSlider->Reset(0, 100, 1, p1, text(362));
        areaSlider->Reset(0, 50000, 1, p2, text(24));
        minWHSlider->Reset(0, 255, 1, p3, reserved);
        break;
    case 7:
    case 8:
        sensSlider->Reset(0, 255, 1, p1, text(m.funcType[d][r] == 7 ? 10 : 11));
        areaSlider->Reset(0, 100, 1, roiedit::half16(p2, false), text(627));
        minWHSlider->Reset(1, 100, 1, p3, text(22));
        break;
    case 9:
        sensSlider->Reset(0, 255, 1, roiedit::half16(p1, false), tr("红色最小"));
        areaSlider->Reset(0, 255, 1, roiedit::half16(p2, false), tr("绿色最小"));
        minWHSlider->Reset(0, 255, 1, roiedit::half16(p3, false), tr("蓝色最小"));
        reserveSlider->Reset(0, 50000, 1, roiedit::half16(p4, false), tr("面积最小"));
        break;
    default: {
        const int lo = gpWPara ? gpWPara->defectSensitivityMin : 0;
        const int hi = gpWPara ? gpWPara->defectSensitivityMax : 255;
        sensSlider->Reset(lo, hi, 1, p1, text(23));
        areaSlider->Reset(0, 1000, 1, p2, text(24));
        minWHSlider->Reset(1, 10, 1, p3, text(22));
        break;
    }
    }
}

// Must run after the visibility of the sliders is set, since the sliders that are not hidden
// decide the panel height and the place of the button row.
void CammerWidget::placePanel()
{
    const CammerSingleton& m = *editModel;
    const int d = editStep();
    const int r = curRoi;
    roiedit::PanelInput in;
    in.screenH = gShowH;
    QRect box;
    switch (m.roiType[d][r]) {
    case CammerSingleton::KindPolygon: {
        const RePolygon& poly = m.polygons[d][r];
        in.kind = roiedit::Kind::Polygon;
        box = poly.imageRect;
        // The nodes are already in screen coordinates, unlike imageRect, so they are not scaled.
        for (int i = 0; i < poly.usedCount(); ++i)
            in.nodeYs.push_back(poly.nodes[i].y());
        break;
    }
    case CammerSingleton::KindCircle:
        in.kind = roiedit::Kind::Ring;
        box = m.circles[d][r].imageRect;
        in.ringRadius = m.circles[d][r].radius;
        in.ringCenterY = m.circles[d][r].centerY;
        break;
    case CammerSingleton::KindRect:
        in.kind = roiedit::Kind::Rect;
        box = m.rects[d][r].imageRect;
        break;
    default:
        break;
    }
    // bottom() is inclusive, so one is added to get the exclusive edge before scaling. Image rows
    // 100 to 299 at scale 0.5 give 50 and 150. A region of another kind keeps 0 for both, and
    // panelTop then returns 20 if the panel fits on the screen.
    if (in.kind != roiedit::Kind::Other) {
        in.top = int(float(box.top()) * screenScaleY);
        in.bottom = int(float(box.bottom() + 1) * screenScaleY);
    }
    Slider* const extras[] = {areaSlider, minWHSlider, reserveSlider};
    // isHidden tells whether the slider itself was hidden. isVisible would also be false while the
    // parent is not shown, and the extra sliders would then drop out of the layout.
    for (Slider* s : extras)
        if (!s->isHidden())
            ++in.extraSliders;
    int y0 = roiedit::panelTop(in);

    const int right = gShowW / 2 + 424;
    sensSlider->setGeometry(QRect(QPoint(400, y0), QPoint(right, y0 + 44)));
    for (Slider* s : extras) {
        if (s->isHidden())
            continue;
        y0 += 50;
        s->setGeometry(QRect(QPoint(400, y0), QPoint(right, y0 + 44)));
    }
    const std::array<roiedit::Span, 10> row = roiedit::buttonRow(gLan);
    // The order must match the spans of buttonRow, as one index walks both arrays.
    QWidget* const rowWidgets[] = {funcLabel,    funcButton,  paraSwitchButton, outCombo,   nextRoiButton,
                                   objectButton, add10Button, add1Button,       sub1Button, sub10Button};
    for (size_t i = 0; i < row.size(); ++i)
        rowWidgets[i]->setGeometry(QRect(QPoint(row[i].x1, y0 + 50), QPoint(row[i].x2, y0 + 94)));
}

// Brings the whole panel in line with curRoi, the step, the detection type and the edit modes;
// slots that change one of these call it afterwards. Visibility comes first, then the layout that
// depends on it, then the slider values and captions.
void CammerWidget::ShowHideROIPara()
{
    if (!sensSlider || !editModel)
        return;
    isPreview = false;
    const int d = editStep();
    QWidget* const rowWidgets[] = {sensSlider, areaSlider,       minWHSlider,   reserveSlider, funcLabel,
                                   funcButton, paraSwitchButton, objectButton,  add10Button,   add1Button,
                                   sub1Button, sub10Button,      nextRoiButton, syncButton,    outCombo};
    QWidget* const moveButtons[] = {moveUpButton, moveDownButton, moveLeftButton, moveRightButton, moveAllButton};
    if (curRoi < 0 || curRoi >= CammerSingleton::kRegions || curRoi >= editModel->roiCount[d]) {
        for (QWidget* w : rowWidgets)
            w->hide();
        moveToggle->hide();
        moveToggle->setChecked(false);
        for (QWidget* w : moveButtons)
            w->hide();
        // Without a region both modes go back to 0, so the next region starts at its first part
        // and outside move mode.
        moveMode = 0;
        sizeMode = 0;
        moveAllButton->setText(text(12));
        update();
        return;
    }
    const CammerSingleton& m = *editModel;
    const int t = m.funcType[d][curRoi];
    if (moveMode != 0) {
        for (QWidget* w : rowWidgets)
            w->hide();
    } else {
        const bool showAll = gpWPara && gpWPara->isShowAll;
        // Types 2, 3 and 10 show no slider. Type 0 shows sensitivity alone unless isShowAll is
        // set, type 4 adds the area slider, and type 9 shows all four.
        sensSlider->setVisible(!(t == 2 || t == 3 || t == 10));
        areaSlider->setVisible(!(t == 2 || t == 3 || t == 6 || t == 10 || (t == 0 && !showAll)));
        minWHSlider->setVisible(!(t == 2 || t == 3 || t == 4 || t == 5 || t == 6 || t == 10 || (t == 0 && !showAll)));
        reserveSlider->setVisible(t == 9);
        const WizardPara* p = gpWPara;
        if (p && (p->isUseThreshold || p->isUseIngore || p->isUseFindShape || p->isUseBlackArea || p->isUseWhiteArea ||
                  p->isUseWhiteNumber || p->isUseBlackNumber || p->isUseSURF)) {
            funcLabel->show();
            funcButton->show();
        }
        for (QWidget* w :
             {static_cast<QWidget*>(objectButton), static_cast<QWidget*>(add10Button),
              static_cast<QWidget*>(add1Button), static_cast<QWidget*>(sub1Button), static_cast<QWidget*>(sub10Button),
              static_cast<QWidget*>(nextRoiButton), static_cast<QWidget*>(syncButton)})
            w->show();
        // The output choice belongs to regions of step 0 with pulse outputs only.
        if (d == 0 && p && p->isNG0Pulse) {
            outCombo->setCurrentIndex(m.roiOut[curRoi]);
            outCombo->show();
        } else {
            outCombo->hide();
        }
    }
    placePanel();

    // Cleared before resetSliders, because the value changes fired there go to the bound that
    // isMaxPara selects; if it were set, lower bounds would overwrite upper ones.
    isMaxPara = false;
    // The sliders' value changes write the shown values back into the region.
    resetSliders();
    funcButton->setText(funcText(t));

    moveToggle->show();
    const bool moving = moveToggle->isChecked();
    moveToggle->setText(moving ? tr("隐藏") : tr("微调"));
    for (QWidget* w : moveButtons)
        w->setVisible(moving);

    // These four types pack a lower and an upper bound into one parameter, so the switch between
    // the bounds is offered for them alone.
    paraSwitchButton->setVisible(moveMode == 0 && (t == 1 || t == 7 || t == 8 || t == 9));

    const int kind = m.roiType[d][curRoi];
    // Parts 0 and 1 of a ring are its radii, which change by an amount; its centre and the parts
    // of other shapes move by one pixel. The captions follow directions 0 to 3 of SlotSize.
    if (kind == CammerSingleton::KindCircle && (sizeMode == 0 || sizeMode == 1)) {
        add10Button->setText(tr("+10"));
        add1Button->setText(tr("+1"));
        sub1Button->setText(tr("-1"));
        sub10Button->setText(tr("-10"));
    } else {
        add10Button->setText(tr("Y -1"));
        add1Button->setText(tr("X -1"));
        sub1Button->setText(tr("Y +1"));
        sub10Button->setText(tr("X +1"));
    }
    if (kind == CammerSingleton::KindRect)
        objectButton->setText(text(sizeMode == 1 ? 29 : 30));
    else if (kind == CammerSingleton::KindCircle)
        objectButton->setText(text(sizeMode == 1 ? 26 : (sizeMode == 2 ? 27 : 28)));
    else
        objectButton->setText(text(31).arg(sizeMode + 1));
    update();
}

// Type 9 writes the bound that isMaxPara selects, other types the whole parameter. The value is
// stored before RunTest is called, so the test can use it.
void CammerWidget::SlotSensitivity(int value)
{
    if (curRoi < 0 || !editModel)
        return;
    const int d = editStep();
    CammerSingleton& m = *editModel;
    const int t = m.funcType[d][curRoi];
    if (t == 9) {
        m.param1[d][curRoi] = roiedit::withHalf16(m.param1[d][curRoi], isMaxPara, value);
    } else {
        m.param1[d][curRoi] = value;
        if (t == 1)
            startHint(intSqrt(value));
    }
    if (recong)
        recong->RunTest(d, curRoi);
}

void CammerWidget::SlotArea(int value)
{
    if (curRoi < 0 || !editModel)
        return;
    const int d = editStep();
    CammerSingleton& m = *editModel;
    // The old hint is cleared first, since types 7, 8 and 9 keep packed bounds here and start no
    // new one. For other types an area of 10000 starts a hint of size 100.
    gDrawHint = 0;
    const int t = m.funcType[d][curRoi];
    if (t == 7 || t == 8 || t == 9) {
        m.param2[d][curRoi] = roiedit::withHalf16(m.param2[d][curRoi], isMaxPara, value);
    } else {
        m.param2[d][curRoi] = value;
        startHint(intSqrt(value));
    }
    if (recong)
        recong->RunTest(d, curRoi);
}

void CammerWidget::SlotMinWH(int value)
{
    if (curRoi < 0 || !editModel)
        return;
    const int d = editStep();
    CammerSingleton& m = *editModel;
    const int t = m.funcType[d][curRoi];
    // Type 1 packs its bounds in bytes and type 9 in 16-bit halves. For other types the value is a
    // length, so the hint gets it without a square root.
    if (t == 1) {
        m.param3[d][curRoi] = roiedit::withByte(m.param3[d][curRoi], isMaxPara, value);
    } else if (t == 9) {
        m.param3[d][curRoi] = roiedit::withHalf16(m.param3[d][curRoi], isMaxPara, value);
    } else {
        m.param3[d][curRoi] = value;
        startHint(value);
    }
    if (recong)
        recong->RunTest(d, curRoi);
}

void CammerWidget::SlotReserve(int value)
{
    if (curRoi < 0 || !editModel)
        return;
    const int d = editStep();
    CammerSingleton& m = *editModel;
    // An upper bound of 50000 sets the sign bit, so param4 turns negative. Code that needs the
    // bounds must unpack them with half16, which gives 50000 again.
    if (m.funcType[d][curRoi] == 9)
        m.param4[d][curRoi] = roiedit::withHalf16(m.param4[d][curRoi], isMaxPara, value);
    else
        m.param4[d][curRoi] = value;
}

void CammerWidget::SlotOutN(int index)
{
    // roiOut has one entry per region and no step index, so a choice made outside step 0 is
    // ignored.
    if (editStep() == 0 && curRoi >= 0 && curRoi < CammerSingleton::kRegions && editModel)
        editModel->roiOut[curRoi] = index;
}

void CammerWidget::SlotSyncParam()
{
    if (editModel)
        editModel->syncParam(curRoi);
}

void CammerWidget::SlotChangeParaShow()
{
    // Flipped before the sliders are reset, so that a value change fired by Reset writes to the
    // same bound that is being shown.
    isMaxPara = !isMaxPara;
    if (curRoi < 0 || !editModel) {
        update();
        return;
    }
    const int d = editStep();
    const CammerSingleton& m = *editModel;
    const bool up = isMaxPara;
    switch (m.funcType[d][curRoi]) {
    case 1:
        minWHSlider->Reset(0, 255, 1, roiedit::byteOf(m.param3[d][curRoi], up), text(up ? 11 : 10));
        break;
    case 7:
    case 8:
        areaSlider->Reset(0, 100, 1, roiedit::half16(m.param2[d][curRoi], up), text(up ? 628 : 627));
        break;
    case 9:
        sensSlider->Reset(0, 255, 1, roiedit::half16(m.param1[d][curRoi], up), up ? tr("红色最大") : tr("红色最小"));
        areaSlider->Reset(0, 255, 1, roiedit::half16(m.param2[d][curRoi], up), up ? tr("绿色最大") : tr("绿色最小"));
        minWHSlider->Reset(0, 255, 1, roiedit::half16(m.param3[d][curRoi], up), up ? tr("蓝色最大") : tr("蓝色最小"));
        reserveSlider->Reset(0, 50000, 1, roiedit::half16(m.param4[d][curRoi], up),
                             up ? tr("面积最大") : tr("面积最小"));
        break;
    default:
        break;
    }
    update();
}

void CammerWidget::SlotChangeFunc()
{
    if (curRoi < 0 || !editModel || !gpWPara)
        return;
    const int d = editStep();
    CammerSingleton& m = *editModel;
    // If no other type is enabled, next is the current type, and the button puts its parameters
    // back to their initial values.
    const int next = roiedit::nextFuncType(m.funcType[d][curRoi], *gpWPara);
    // funcInitParams leaves some outputs alone, so starting at 0 keeps values of the old type out
    // of the new one. Changing to type 5 gives 200, 100, 0 and 0.
    int p1 = 0, p2 = 0, p3 = 0, p4 = 0;
    GetFuncInitParam(next, p1, p2, p3, p4);
    m.param1[d][curRoi] = p1;
    m.param2[d][curRoi] = p2;
    m.param3[d][curRoi] = p3;
    m.param4[d][curRoi] = p4;
    m.funcType[d][curRoi] = next;
    ShowHideROIPara();
    isMaxPara = false;
}

void CammerWidget::SlotNextROI()
{
    if (!editModel)
        return;
    const int d = editStep();
    const int n = qBound(0, editModel->roiCount[d], int(CammerSingleton::kRegions));
    // With 3 regions and curRoi 1 the order is 2, 0, 1, so the current region is tried last and
    // stays selected if hitRegion accepts no other. With no regions the loop does not run, which
    // also avoids a modulo by zero.
    const int start = curRoi >= 0 ? curRoi + 1 : 0;
    for (int i = 0; i < n; ++i) {
        const int c = (start + i) % n;
        if (!hitRegion(c, hitPoint))
            continue;
        DeselectROI();
        setCurRoi(c);
        labelPos = markerOf(c);
        markSelected(c, true);
        ShowHideROIPara();
        update();
        return;
    }
}

void CammerWidget::SlotChangeObject()
{
    if (curRoi < 0 || !editModel)
        return;
    const int d = editStep();
    const CammerSingleton& m = *editModel;
    // A rectangle has two corners, a ring its innerRadius, radius and centre, and a polygon its
    // nodes, in line with the branches of SlotSize. With 5 nodes, sizeMode goes from 4 back to 0.
    int parts = 0;
    switch (m.roiType[d][curRoi]) {
    case CammerSingleton::KindRect:
        parts = 2;
        break;
    case CammerSingleton::KindCircle:
        parts = 3;
        break;
    default:
        parts = m.polygons[d][curRoi].usedCount();
        break;
    }
    ++sizeMode;
    if (sizeMode >= parts)
        sizeMode = 0;
    ShowHideROIPara();
    update();
}

void CammerWidget::SlotSize(int direction)
{
    if (curRoi < 0 || !editModel || direction < 0 || direction > 3)
        return;
    const int d = editStep();
    CammerSingleton& m = *editModel;
    // Directions 0 to 3 are up, left, down and right, as screen y grows downwards.
    static const int kDx[] = {0, -1, 0, 1};
    static const int kDy[] = {-1, 0, 1, 0};
    const int dx = kDx[direction], dy = kDy[direction];
    switch (m.roiType[d][curRoi]) {
    case CammerSingleton::KindRect: {
        QRect& r = m.rects[d][curRoi].rect;
        int x1 = r.left(), y1 = r.top(), x2 = r.right(), y2 = r.bottom();
        if (sizeMode == 0) {
            x1 += dx;
            y1 += dy;
        } else {
            x2 += dx;
            y2 += dy;
        }
        r.setCoords(x1, y1, x2, y2);
        CheckInRange(&r, false);
        break;
    }
    case CammerSingleton::KindCircle: {
        static const int kStep[] = {10, 1, -1, -10};
        Circle& c = m.circles[d][curRoi];
        if (sizeMode == 0) {
            c.innerRadius += kStep[direction];
        } else if (sizeMode == 1) {
            c.radius += kStep[direction];
        } else {
            c.centerX += dx;
            c.centerY += dy;
        }
        c.UpdateRect();
        CheckInRange(&c.rect, false);
        c.UpdateAll();
        break;
    }
    default: {
        RePolygon& poly = m.polygons[d][curRoi];
        // If sizeMode names no node in use, nothing is moved and the finishing steps after the
        // switch are skipped.
        if (sizeMode < 0 || sizeMode >= poly.usedCount())
            return;
        int x = poly.nodes[sizeMode].x() + dx;
        int y = poly.nodes[sizeMode].y() + dy;
        CheckInRange(&x, 1);
        CheckInRange(&y, 0);
        poly.nodes[sizeMode] = QPoint(x, y);
        break;
    }
    }
    finishEditedShape(curRoi);
    labelPos = markerOf(curRoi);
    update();
}

// Copies between steps of liveModel, while the slots above change editModel. The masks in roiMask
// are copied along with their regions.
void CammerWidget::CopyPara()
{
    if (!liveModel || !gpWPara)
        return;
    roiedit::copySharedSteps(*liveModel, roiMask, gpWPara->sysFun);
}

/*
 * Bit packing, initial values, layout arithmetic and array copies behind region editing, written
 * as free functions that keep no state of their own. One int parameter can hold two bounds; the
 * half and byte functions take them apart and put them together, and funcInitParams fills in new
 * ones with the same packing. The step functions work directly on the parallel arrays of
 * CammerSingleton, where one [step][region] pair names a region's shape, kind, type and
 * parameters, so these arrays must be changed together.
 */
#include "vision/roiediting.h"

#include <algorithm>

#include "core/wizardpara.h"
#include "vision/cammersingleton.h"

namespace roiedit {

// The shift is done on unsigned, so an upper half of 50000, which makes the int negative, still
// comes back as 50000.
int half16(int word, bool upper)
{
    const unsigned w = unsigned(word);
    return int(upper ? (w >> 16) & 0xFFFFu : w & 0xFFFFu);
}

// Bits of value above the low 16 are dropped before the merge, so they cannot spill into the other
// half. Writing 50 to the upper half of (100 << 16) | 1 gives (50 << 16) | 1.
int withHalf16(int word, bool upper, int value)
{
    const unsigned v = unsigned(value) & 0xFFFFu;
    const unsigned w = unsigned(word);
    return int(upper ? (w & 0x0000FFFFu) | (v << 16) : (w & 0xFFFF0000u) | v);
}

int byteOf(int word, bool upper)
{
    const unsigned w = unsigned(word);
    return int(upper ? (w >> 8) & 0xFFu : w & 0xFFu);
}

// For example, writing 20 to the lower byte of 50 << 8 (12800) gives 12820, the bounds 20..50.
int withByte(int word, bool upper, int value)
{
    const unsigned v = unsigned(value) & 0xFFu;
    const unsigned w = unsigned(word);
    return int(upper ? (w & ~0x0000FF00u) | (v << 8) : (w & ~0x000000FFu) | v);
}

bool funcInitParams(int type, const WizardPara& para, int& p1, int& p2, int& p3, int& p4)
{
    switch (type) {
    case 0:
        p1 = para.defectSensitivity;
        p2 = para.defect_areaMin;
        p3 = para.defect_minWH;
        return true;
    case 1:
        p1 = 80;
        p2 = 500;
        p3 = 50 << 8; // grey bounds 0..50
        p4 = 0;
        return true;
    case 2:
        p1 = 0;
        p2 = 0;
        p3 = 30;
        return true;
    case 3:
        p1 = 10;
        p2 = 0;
        p3 = 1;
        return true;
    case 4:
        p1 = 50;
        p2 = 100;
        return true;
    case 5:
        p1 = 200;
        p2 = 100;
        return true;
    case 6:
        p1 = 80;
        return true;
    case 7:
    case 8:
        p1 = 128;
        p2 = (100 << 16) | 1; // count bounds 1..100
        p3 = 1;
        return true;
    case 9:
        p1 = (100 << 16) | 1;
        p2 = (100 << 16) | 1;
        p3 = (100 << 16) | 1;
        p4 = 1000 << 16; // area bounds 0..1000
        return true;
    default:
        p1 = para.defectSensitivity;
        p2 = para.defect_areaMin;
        p3 = para.defect_minWH;
        return false;
    }
}

namespace {
bool typeEnabled(int type, const WizardPara& p)
{
    switch (type) {
    case 0:
        return p.isUseTempMatch;
    case 1:
        return p.isUseThreshold;
    case 2:
        return p.isUseIngore;
    case 3:
        return p.isUseFindShape;
    case 4:
        return p.isUseBlackArea;
    case 5:
        return p.isUseWhiteArea;
    case 6:
        return p.isUseSURF;
    case 7:
        return p.isUseWhiteNumber;
    case 8:
        return p.isUseBlackNumber;
    case 9:
        return p.isUseColorSpot;
    default:
        return false;
    }
}
} // namespace

int nextFuncType(int current, const WizardPara& para)
{
    const bool known = current >= 0 && current <= 9;
    const int start = known ? current + 1 : 0;
    // The search begins after a known type and tries that type last. With 1 and 7 enabled, current
    // 7 tries 8, 9 and 0 and then returns 1.
    for (int i = 0; i < 10; ++i) {
        const int t = (start + i) % 10;
        if (typeEnabled(t, para))
            return t;
    }
    return current;
}

int firstRegionType(const WizardPara& para)
{
    if (para.isUseThreshold)
        return 1;
    if (para.isUseBlackArea)
        return 4;
    if (para.isUseWhiteArea)
        return 5;
    if (para.isUseSURF)
        return 6;
    if (para.isUseWhiteNumber)
        return 7;
    if (para.isUseBlackNumber)
        return 8;
    if (para.isUseColorSpot)
        return 9;
    return 0;
}

int panelTop(const PanelInput& in)
{
    // One row for the first slider, one for each extra slider and one for the buttons. Without
    // extra sliders h is 2 * 51 = 102, and m, which adds a 20 px gap, is 122.
    const int h = (in.extraSliders + 2) * 51;
    const int m = h + 20;
    // With m 122, a region top of 200 passes as 122 < 160; the panel starts at 78 and ends 20 px
    // above the region.
    if (m < in.top - 40)
        return in.top - h - 20;
    if (in.bottom + h + 20 < in.screenH - 70)
        return in.bottom + 20;
    switch (in.kind) {
    case Kind::Polygon: {
        // Sorted node heights show the free bands of the polygon. The panel goes above the topmost
        // node or into the first gap larger than m, ending 20 px above the node below it. Heights
        // 100, 150 and 400 with m 122 give 400 - 122 = 278.
        std::vector<int> ys = in.nodeYs;
        std::sort(ys.begin(), ys.end());
        if (!ys.empty() && m < ys.front())
            return ys.front() - m;
        for (size_t i = 1; i < ys.size(); ++i)
            if (ys[i] - ys[i - 1] > m)
                return ys[i] - m;
        return in.screenH - h - 70;
    }
    case Kind::Ring:
        if (in.ringRadius > m)
            return in.ringCenterY - m;
        break;
    case Kind::Rect:
        return in.top + 20;
    default:
        break;
    }
    return in.screenH - h - 70;
}

std::array<Span, 10> buttonRow(int lan)
{
    if (lan == 3)
        return {{{400, 479},
                 {483, 602},
                 {606, 785},
                 {789, 853},
                 {857, 1036},
                 {1040, 1129},
                 {1133, 1222},
                 {1226, 1315},
                 {1319, 1408},
                 {1412, 1501}}};
    return {{{400, 479},
             {483, 602},
             {606, 725},
             {729, 793},
             {797, 916},
             {920, 1009},
             {1013, 1102},
             {1106, 1195},
             {1199, 1288},
             {1292, 1381}}};
}

QPoint pointsCenter(const QPoint* points, int n)
{
    int minX = 999999, minY = 999999, maxX = 0, maxY = 0;
    for (int i = 0; i < n; ++i) {
        minX = std::min(minX, points[i].x());
        maxX = std::max(maxX, points[i].x());
        minY = std::min(minY, points[i].y());
        maxY = std::max(maxY, points[i].y());
    }
    return QPoint((minX + maxX) / 2, (minY + maxY) / 2);
}

void copyStep(CammerSingleton& m, cv::Mat (*masks)[100], int from, int to)
{
    if (from < 0 || from >= CammerSingleton::kSteps || to < 0 || to >= CammerSingleton::kSteps || from == to)
        return;
    const int n = std::clamp(m.roiCount[from], 0, int(CammerSingleton::kRegions));
    m.roiCount[to] = m.roiCount[from];
    for (int r = 0; r < n; ++r) {
        switch (m.roiType[from][r]) {
        case CammerSingleton::KindPolygon:
            m.polygons[to][r].copyFrom(m.polygons[from][r]);
            m.polygons[to][r].SetSelected(false);
            break;
        case CammerSingleton::KindCircle:
            m.circles[to][r] = m.circles[from][r];
            m.circles[to][r].SetSelected(false);
            break;
        case CammerSingleton::KindRect:
            m.rects[to][r] = m.rects[from][r];
            m.rects[to][r].SetSelected(false);
            break;
        default:
            break;
        }
        // Assigning a cv::Mat shares the pixels instead of copying them, so both steps refer to
        // one mask until one of them is assigned another.
        if (masks)
            masks[to][r] = masks[from][r];
        m.roiType[to][r] = m.roiType[from][r];
        m.param1[to][r] = m.param1[from][r];
        m.param2[to][r] = m.param2[from][r];
        m.param3[to][r] = m.param3[from][r];
        m.param4[to][r] = m.param4[from][r];
        m.funcType[to][r] = m.funcType[from][r];
    }
}

void copySharedSteps(CammerSingleton& m, cv::Mat (*masks)[100], int sysFun)
{
    if (sysFun == 0) {
        copyStep(m, masks, 0, 1);
    } else if (sysFun == 1 || sysFun == 2) {
        copyStep(m, masks, 1, 3);
        copyStep(m, masks, 0, 2);
    }
}

bool stepFilledByCopy(int d, const WizardPara& para)
{
    if (!para.isSamePara)
        return false;
    if (para.sysFun == 0)
        return para.detectEnable[0] && d % 2 == 1;
    // In modes 1 and 2 copySharedSteps writes steps 2 and 3, which this test covers.
    if (para.sysFun == 1 || para.sysFun == 2)
        return d >= 2;
    return false;
}

void removeRegion(CammerSingleton& m, cv::Mat (*masks)[100], int d, int r)
{
    if (d < 0 || d >= CammerSingleton::kSteps || r < 0)
        return;
    const int n = std::min(m.roiCount[d], int(CammerSingleton::kRegions));
    if (r >= n)
        return;
    // Going upwards, each slot is read before it is overwritten. With 4 regions, removing region 1
    // copies 2 to 1 and 3 to 2; slot 3 keeps its old contents beyond the new count of 3. Removing
    // the last region skips the loop and just lowers the count.
    for (int i = r; i + 1 < n; ++i) {
        const int j = i + 1;
        switch (m.roiType[d][j]) {
        case CammerSingleton::KindPolygon:
            m.polygons[d][i].copyFrom(m.polygons[d][j]);
            break;
        case CammerSingleton::KindCircle:
            m.circles[d][i] = m.circles[d][j];
            break;
        case CammerSingleton::KindRect:
            m.rects[d][i] = m.rects[d][j];
            break;
        default:
            break;
        }
        if (masks)
            masks[d][i] = masks[d][j];
        m.param1[d][i] = m.param1[d][j];
        m.param2[d][i] = m.param2[d][j];
        m.param3[d][i] = m.param3[d][j];
        m.param4[d][i] = m.param4[d][j];
        m.roiType[d][i] = m.roiType[d][j];
        m.funcType[d][i] = m.funcType[d][j];
        // roiOut has no step index, so moving it for another step would shift the outputs of step
        // 0.
        if (d == 0)
            m.roiOut[i] = m.roiOut[j];
    }
    m.roiCount[d] = n - 1;
}

} // namespace roiedit

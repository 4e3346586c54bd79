#pragma once
// Rules of region editing that need no screen: packed parameter halves,
// the initial parameters and the cycle of detection types, the place of the
// region parameter panel, the copy of steps that share parameters and the
// removal of a region from a step. The camera view (viewediting.cpp,
// roiparapanel.cpp) applies them to its models and widgets.

#include <QPoint>
#include <array>
#include <opencv2/core/mat.hpp>
#include <vector>

class CammerSingleton;
class WizardPara;

namespace roiedit {

// Packed bounds: two 16-bit halves (lower in bits 0..15) or, for the grey
// bounds of spot regions, two bytes (lower in bits 0..7). Writing a half
// keeps every other bit.
int half16(int word, bool upper);
int withHalf16(int word, bool upper, int value);
int byteOf(int word, bool upper);
int withByte(int word, bool upper, int value);

// Initial parameters of a new region of detection type `type`; outputs the
// type leaves alone keep the caller's values. False for an unknown type,
// which gets the first three of type 0.
bool funcInitParams(int type, const WizardPara& para, int& p1, int& p2, int& p3, int& p4);
// The detection type the type button moves to from `current`: the next
// enabled one of 0..9, wrapping; type 10 (and any unknown type) continues
// from 0. `current` itself when nothing else is enabled.
int nextFuncType(int current, const WizardPara& para);
// Detection type of the first region of a step: the first enabled of spot,
// black area, white area, similarity, white number, black number, colour
// spot; defect (0) when none is.
int firstRegionType(const WizardPara& para);

// Shape kinds the panel tells apart.
enum class Kind
{
    Rect,
    Ring,
    Polygon,
    Other
};

// What the panel's place depends on, in screen coordinates.
struct PanelInput
{
    Kind kind = Kind::Other;
    int top = 0;             // top of the region's bounding box
    int bottom = 0;          // bottom of it (exclusive)
    std::vector<int> nodeYs; // y of every node of a polygon
    int ringRadius = 0;
    int ringCenterY = 0;
    int extraSliders = 0; // visible sliders besides the first (0..3)
    int screenH = 1080;
};
// Top of the panel: above the region, below it, in a gap between polygon
// nodes, inside a large ring or rectangle, or at the bottom of the screen.
int panelTop(const PanelInput& in);

// Button row of the panel, left to right: type caption, type button, bound
// switch, output choice, next region, object, +10, +1, -1, -10. Inclusive
// x spans; the Japanese texts (language 3) need wider buttons.
struct Span
{
    int x1;
    int x2;
};
std::array<Span, 10> buttonRow(int lan);

// Centre of the bounding box of n points, (499999, 499999) without points.
QPoint pointsCenter(const QPoint* points, int n);

// Copies step `from` over step `to` (count, shapes unselected, kinds,
// parameters, types, masks); the output choices stay.
void copyStep(CammerSingleton& m, cv::Mat (*masks)[100], int from, int to);
// The copies of steps that share one parameter set in working mode sysFun:
// 0 copies 0 to 1; 1 and 2 copy 1 to 3, then 0 to 2; others copy nothing.
void copySharedSteps(CammerSingleton& m, cv::Mat (*masks)[100], int sysFun);
// True when RestorMask leaves step d to the copy of shared steps.
bool stepFilledByCopy(int d, const WizardPara& para);

// Removes region r of step d: the later regions move down by one (shape of
// their kind, mask, parameters, kind, type and, in step 0, output) and the
// count drops by one. Nothing when r is not below the count.
void removeRegion(CammerSingleton& m, cv::Mat (*masks)[100], int d, int r);

} // namespace roiedit

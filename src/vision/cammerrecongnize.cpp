/*
 * Judges the regions of a camera frame for one step at a time and marks what it finds in the
 * view's defect map. CreateShape and VarTrain prepare a step from its taught templates: the
 * alignment pattern with its search window, the mask of pixels to examine and the trained
 * matchers. ShapeMatch then fills detectFrame from rawFrame, and Run turns each judged region of
 * detectFrame into a binary image, measures it and stores the verdicts in the view and the network
 * cache. RunTest previews a single region under edit. Run and RunTest measure nothing until
 * VarTrain has built the step's mask for the current image size.
 */
#include "vision/cammerrecongnize.h"

#include <QElapsedTimer>
#include <QMutexLocker>
#include <QtDebug>
#include <algorithm>
#include <cstring>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "core/imageconvert.h"
#include "core/main.h"
#include "core/mainhooks.h"
#include "core/wizardpara.h"
#include "net/network.h"
#include "vision/cammersingleton.h"
#include "vision/cammerwidget.h"
#include "vision/visionhooks.h"

namespace {

// The parameter set in force; a zero set before the parameters are loaded.
const WizardPara& para()
{
    static const WizardPara empty;
    return gpWPara ? *gpWPara : empty;
}

bool validStep(int step)
{
    return step >= 0 && step < CammerRecong::kSteps;
}

// A box that lies wholly inside the image.
bool inside(const cv::Rect& box, int w, int h)
{
    return box.width > 0 && box.height > 0 && box.x >= 0 && box.y >= 0 && box.x + box.width <= w &&
           box.y + box.height <= h;
}

// A region mask that fits its box.
bool fits(const cv::Mat& mask, const cv::Rect& box)
{
    return !mask.empty() && mask.type() == CV_8UC1 && mask.cols == box.width && mask.rows == box.height;
}

// Unpacks two 16-bit bounds from one parameter and sorts them, so either half may hold the larger:
// 0x00C80064 and 0x006400C8 both give low 100 and high 200.
void lowHigh16(int v, int& low, int& high)
{
    const int a = int(unsigned(v) & 0xFFFFu);
    const int b = int(unsigned(v) >> 16);
    low = std::min(a, b);
    high = std::max(a, b);
}

} // namespace

CammerRecong::CammerRecong(CammerSingleton* m, CammerWidget* v) : model(m), view(v)
{
    for (int s = 0; s < kSteps; ++s) {
        normValue[s] = 0.0;
        shapeCenterX[s] = 0;
        shapeCenterY[s] = 0;
        searchRect[s] = cv::Rect(0, 0, 0, 0);
    }
    for (int s = 0; s < kSteps; ++s) {
        if (para().detectEnable[s]) {
            CreateShape(s);
            VarTrain(s);
        }
    }
}

CammerRecong::~CammerRecong() = default;

// Returns a header over existing memory, not a copy: over the buffer itself for a grey camera,
// over the view's single grayFrame for a colour one. There a second call overwrites the picture of
// the first, so a caller that keeps the result must clone it. An empty Mat means no buffer, no
// image size or no grey plane.
cv::Mat CammerRecong::greyOf(unsigned char* buffer)
{
    if (!buffer || view->imageW <= 0 || view->imageH <= 0)
        return cv::Mat();
    if (!gisColor)
        return cv::Mat(view->imageH, view->imageW, CV_8UC1, buffer);
    if (!view->grayFrame)
        return cv::Mat();
    int* rgba = reinterpret_cast<int*>(buffer);
    if (gisGrayHue)
        RGBA2Gray(view->grayFrame, rgba, view->imageW, view->imageH);
    else
        RGBA2Hue(view->grayFrame, rgba, view->imageW, view->imageH);
    return cv::Mat(view->imageH, view->imageW, CV_8UC1, view->grayFrame);
}

cv::Rect CammerRecong::boxOf(const CammerSingleton& m, int step, int region)
{
    QRect r;
    switch (m.roiType[step][region]) {
    case CammerSingleton::KindRect:
        r = m.rects[step][region].imageRect;
        break;
    case CammerSingleton::KindCircle:
        r = m.circles[step][region].imageRect;
        break;
    default:
        r = m.polygons[step][region].imageRect;
        break;
    }
    // QRect's right and bottom are the last pixel inside, so the size needs the + 1: left 10 and
    // right 19 give a width of 10.
    return cv::Rect(r.left(), r.top(), r.right() - r.left() + 1, r.bottom() - r.top() + 1);
}

// A box without width or height gives false here, although it is not inside the picture either.
bool CammerRecong::reachesPastPicture(const CammerSingleton& m, int step, int region, int w, int h)
{
    const cv::Rect box = boxOf(m, step, region);
    return box.width > 0 && box.height > 0 && !inside(box, w, h);
}

bool CammerRecong::judgesOnTemplate(const CammerSingleton& m, int step)
{
    if (!validStep(step))
        return false;
    // The stored count is clamped to 0..kRegions before it bounds a loop, here and in the training
    // and judging methods, so that it cannot index past the region arrays.
    const int count = std::min(std::max(m.roiCount[step], 0), kRegions);
    for (int r = 0; r < count; ++r)
        if (m.funcType[step][r] == 0 || m.funcType[step][r] == 6)
            return true;
    return false;
}

void CammerRecong::ThresholdFUNC(cv::Mat src, cv::Mat& dst, int low, int high)
{
    // The band of the two thresholds "src >= low" and "src <= high" in one
    // pass; bounds beyond 0..255 act as they do there (an empty or a full
    // side).
    cv::inRange(src, cv::Scalar(low), cv::Scalar(high), dst);
}

// Builds the element of size k on first use and keeps it at index k. Growing the vector may move
// its entries, so a returned reference must not be held across a call with a larger k. k must be
// at least 1, which openInto sees to.
const cv::Mat& CammerRecong::ellipse(int k)
{
    if (size_t(k) >= mEllipses.size())
        mEllipses.resize(size_t(k) + 1);
    cv::Mat& e = mEllipses[size_t(k)];
    if (e.empty())
        e = cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(k, k));
    return e;
}

// Opens bin in place, removing spots that the element of size k does not fit into, then copies it
// to out; k = 1 leaves bin as it is. The callers pass out as a header over a box of the defect
// map. Size and type match, so copyTo writes into the map itself and allocates nothing.
void CammerRecong::openInto(cv::Mat& bin, int k, cv::Mat& out)
{
    if (k < 1)
        k = 1;
    // Beyond the box's width plus height an element covers the whole box
    // from every pixel, so larger ones give the same result.
    k = std::min(k, 2 * (bin.cols + bin.rows) + 1);
    if (k == 3)
        openCross(bin, mMorph);
    else if (k > 1)
        cv::morphologyEx(bin, bin, cv::MORPH_OPEN, ellipse(k), cv::Point(-1, -1), 1, cv::BORDER_CONSTANT,
                         cv::morphologyDefaultBorderValue());
    bin.copyTo(out);
}

namespace {

// One pass of the cross: f = min for erosion (255 beyond the border), max
// for dilation (0 beyond it). Rows of `src` are `srcStep` apart.
template <typename F>
void crossPass(const unsigned char* src, size_t srcStep, unsigned char* dst, size_t dstStep, int rows, int cols,
               unsigned char outside, const unsigned char* outsideRow, F f)
{
    // src and dst must be different memory: each pixel needs its upper and left neighbours as they
    // were before the pass. The first and last columns are handled apart, so the inner loop needs
    // no border test.
    for (int y = 0; y < rows; ++y) {
        const unsigned char* in = src + size_t(y) * srcStep;
        // outsideRow stands in for the row above the first and the row below the last, so it must
        // hold at least cols bytes of the border value. With a single row it serves as both.
        const unsigned char* up = y > 0 ? in - srcStep : outsideRow;
        const unsigned char* down = y + 1 < rows ? in + srcStep : outsideRow;
        unsigned char* o = dst + size_t(y) * dstStep;
        // With one column, in[1] and in[l - 1] would lie outside the row; left and right are both
        // border here.
        if (cols == 1) {
            o[0] = f(f(in[0], outside), f(up[0], down[0]));
            continue;
        }
        o[0] = f(f(in[0], in[1]), f(f(up[0], down[0]), outside));
        for (int x = 1; x + 1 < cols; ++x)
            o[x] = f(f(in[x], in[x - 1]), f(in[x + 1], f(up[x], down[x])));
        const int l = cols - 1;
        o[l] = f(f(in[l], in[l - 1]), f(f(up[l], down[l]), outside));
    }
}

} // namespace

void CammerRecong::openCross(cv::Mat& img, std::vector<unsigned char>& work)
{
    // The elliptic 3 x 3 element is the cross of the centre and its four
    // neighbours. Erosion takes the smallest of the five, with 255 beyond
    // the border; dilation the largest, with 0 beyond it (OpenCV's default
    // border values), so the result is that of cv::morphologyEx.
    const int rows = img.rows, cols = img.cols;
    if (rows <= 0 || cols <= 0)
        return;
    const size_t n = size_t(rows) * size_t(cols);
    // One buffer holds the eroded image (n bytes) followed by the two border rows of cols bytes
    // each. For a 30 x 20 box that is 600 + 60 bytes.
    work.resize(n + 2 * size_t(cols));
    unsigned char* tmp = work.data();
    unsigned char* high = tmp + n;
    unsigned char* low = high + cols;
    std::memset(high, 255, size_t(cols));
    std::memset(low, 0, size_t(cols));
    const auto smaller = [](unsigned char a, unsigned char b) { return a < b ? a : b; };
    const auto larger = [](unsigned char a, unsigned char b) { return a > b ? a : b; };
    // Erosion writes to tmp and dilation writes back into img. A single row 0 255 0 erodes to 0 0
    // 0 and stays gone; 255 255 0 erodes to 255 0 0 and grows back to 255 255 0, because the
    // border does not eat into a blob at the edge.
    crossPass(img.data, img.step, tmp, size_t(cols), rows, cols, 255, high, smaller);
    crossPass(tmp, size_t(cols), img.data, img.step, rows, cols, 0, low, larger);
}

// Caches the region mask combined with the step's examine mask, so that Run need not combine them
// for every frame. The caller must have checked that the box lies inside examineMask and that the
// region mask fits the box.
const CammerRecong::RegionPlan& CammerRecong::planOf(int step, int r, const cv::Rect& box, const cv::Mat& regionMask)
{
    RegionPlan& plan = mPlans[step][r];
    // Only the mask's address and size and the box are compared. A mask redrawn in the same memory
    // keeps its old plan until VarTrain drops it, and a rebuilt examineMask needs the plans
    // dropped as well.
    if (plan.source.data == regionMask.data && plan.source.size() == regionMask.size() && plan.box == box &&
        !plan.mask.empty())
        return plan;
    plan.source = regionMask;
    plan.box = box;
    cv::bitwise_and(examineMask[step](box), regionMask, plan.mask);
    plan.examines = cv::countNonZero(plan.mask) > 0;
    return plan;
}

// Gives the cache key "camera;step;region", such as "1;2;5". The strings are built together and
// rebuilt only when the view's camera index changes, so Run does not format them for each frame.
const QString& CammerRecong::keyOf(int step, int r)
{
    if (mKeyCamera != view->cameraIndex) {
        mKeyCamera = view->cameraIndex;
        for (int s = 0; s < kSteps; ++s)
            for (int i = 0; i < kRegions; ++i)
                mKeys[s][i] = QString::number(mKeyCamera) + QLatin1Char(';') + QString::number(s) + QLatin1Char(';') +
                              QString::number(i);
    }
    return mKeys[step][r];
}

// Slot 0 of a region's rectangles is no box: its left coordinate carries the number of boxes,
// which follow from slot 1 on.
void CammerRecong::setRectCount(int step, int r, int n)
{
    view->roiRects[step][r][0].setCoords(n, 0, 0, 0);
}

// Rebuilds what Run needs for a step: the examine mask first, then the plans, which read that
// mask, and last the matchers, which take the plan's mask. Call it again when regions, masks,
// templates or the image size change.
void CammerRecong::VarTrain(int step)
{
    if (!validStep(step) || !model || !view)
        return;
    const WizardPara& p = para();
    const int w = view->imageW, h = view->imageH;
    // Runs over all kRegions and not just the current count, so matchers of regions that have
    // since been removed are cleared too.
    for (int r = 0; r < kRegions; ++r) {
        if (grayMatch[step][r].IsValid())
            grayMatch[step][r].Clear();
        if (surf[step][r].IsValid())
            surf[step][r].Clear();
    }

    // The plans were made from the examine mask that is about to be replaced.
    for (RegionPlan& plan : mPlans[step])
        plan = RegionPlan();
    if (w <= 0 || h <= 0) {
        // With the mask released, Run and RunTest see a size that does not match and do not
        // measure with an outdated one.
        examineMask[step].release();
        return;
    }
    cv::Mat& exam = examineMask[step];
    exam.create(h, w, CV_8UC1);
    // Until the bitwise_not below, a nonzero pixel means "ignore". The view's ignoreMask must hold
    // w * h bytes without row padding.
    if (view->ignoreMask[step])
        std::memcpy(exam.data, view->ignoreMask[step], size_t(w) * size_t(h));
    else
        exam.setTo(0);

    const int count = std::min(std::max(model->roiCount[step], 0), kRegions);
    for (int r = 0; r < count; ++r) {
        if (model->funcType[step][r] != 2)
            continue;
        const cv::Rect box = boxOf(*model, step, r);
        const cv::Mat& mask = view->roiMask[step][r];
        if (inside(box, w, h) && fits(mask, box))
            mask.copyTo(exam(box));
    }
    // From here on 255 marks a pixel to examine and 0 one to leave out, the sense in which planOf
    // and RunTest combine it with a region mask.
    cv::bitwise_not(exam, exam);

    // The grey images of the step's templates, each converted once.
    std::vector<cv::Mat> greys;
    std::vector<double> norms;
    if (view->templates[step] && view->tempValid[step]) {
        int n = 0;
        for (int t = 0; t < gTempNum; ++t) {
            if (!view->tempValid[step][t] || !view->templates[step][t])
                continue;
            // n counts usable slots, not slot numbers: with tempCount 2 and slots 0 and 3 taught,
            // both are taken and the loop ends after slot 3.
            ++n;
            cv::Mat g = greyOf(view->templates[step][t]);
            if (g.empty())
                break;
            // For a colour camera g lies in the shared grayFrame, which the next greyOf
            // overwrites; without the clone the entries would all show the last template.
            greys.push_back(gisColor ? g.clone() : g);
            norms.push_back(cv::norm(g, cv::NORM_L2));
            if (n >= view->tempCount[step])
                break;
        }
    }

    bool seen = false;
    for (int r = 0; r < count; ++r) {
        const int type = model->funcType[step][r];
        if (type == 2 || type == 3)
            continue;
        const cv::Rect box = boxOf(*model, step, r);
        const cv::Mat& mask = view->roiMask[step][r];
        if (!inside(box, w, h) || !fits(mask, box))
            continue;
        // Asked for before the matcher types are singled out, so regions that are only thresholded
        // also have their plan ready for the first Run.
        const cv::Mat& effective = planOf(step, r, box, mask).mask;
        if (type != 0 && type != 6)
            continue;
        if (type == 6)
            surf[step][r].Create(box.width, box.height, effective.clone());
        else
            grayMatch[step][r].Create(box.width, box.height, effective, 0);
        for (size_t i = 0; i < greys.size(); ++i) {
            // Holds the norm of the last template when the loop ends; Run scales the frame to it
            // when normalisation is on.
            normValue[step] = norms[i];
            const cv::Mat crop = greys[i](box);
            if (type == 6)
                surf[step][r].AddTemp(crop.clone(), 1, 50, model->param1[step][r]);
            else
                grayMatch[step][r].AddTemp(crop);
            seen = true;
        }
        if (type == 6)
            surf[step][r].Train(0, 0, 0, 0);
        else
            grayMatch[step][r].Train(model->param1[step][r], p.diffAmpl, 100, 150);
    }
    // The grey plane of a colour camera ends up holding the last template seen.
    if (seen && gisColor && view->grayFrame)
        std::memcpy(view->grayFrame, greys.back().data, size_t(w) * size_t(h));
}

// Builds the alignment pattern of a step and the window in which ShapeMatch looks for it. It does
// nothing while shape finding is switched off.
void CammerRecong::CreateShape(int step)
{
    if (!validStep(step) || !model || !view)
        return;
    const WizardPara& p = para();
    if (!p.isFindShape)
        return;
    const int w = view->imageW, h = view->imageH;
    if (w <= 0 || h <= 0)
        return;

    // The pattern is the step's first position region; without one, the
    // middle quarter of the image.
    cv::Rect box;
    cv::Mat mask;
    const int count = std::min(std::max(model->roiCount[step], 0), kRegions);
    for (int r = 0; r < count; ++r) {
        if (model->funcType[step][r] != 3)
            continue;
        box = boxOf(*model, step, r);
        mask = view->roiMask[step][r];
        break;
    }
    // Also taken when the position region reaches past the image. A 640 x 480 image gives the box
    // 160, 120 with size 320 x 240, and the mask is made anew so that it fits this box.
    if (box.width <= 0 || box.height <= 0 || !inside(box, w, h)) {
        box = cv::Rect(w / 4, h / 4, w / 2, h / 2);
        mask = cv::Mat(h / 2, w / 2, CV_8UC1, cv::Scalar(255));
    }
    int layers = p.zoomLayers;
    shapeCenterX[step] = box.x + box.width / 2;
    shapeCenterY[step] = box.y + box.height / 2;

    const int c = p.cannyT;
    int threshold;
    // cannyT carries two settings. 8001 to 8254 encode a threshold of 1 to 254, so 8060 means 60;
    // 8255 and above give 30; anything lower gives 255, and then a zoomLayers of 0 becomes 10. The
    // raw value also serves as the search margin below.
    if (c >= 8001 && c <= 8254) {
        threshold = c - 8000;
    } else if (c >= 8255) {
        threshold = 30;
    } else {
        threshold = 255;
        if (layers == 0)
            layers = 10;
    }

    // The pattern comes from template 0, or from the first taught template
    // of a step that has none in slot 0.
    cv::Mat pattern;
    unsigned char* first = nullptr;
    if (view->templates[step] && view->tempValid[step])
        for (int t = 0; t < gTempNum && !first; ++t)
            if (view->tempValid[step][t])
                first = view->templates[step][t];
    if (first) {
        const cv::Mat g = greyOf(first);
        if (!g.empty())
            pattern = g(box).clone();
    }
    // The pattern is still empty when the step has no taught template; ShapeMatch asks IsValid
    // before it uses the result.
    findShape[step].CreateShape(pattern, 0.0, 0, p.angle, shapeCenterX[step], shapeCenterY[step], false, threshold,
                                fits(mask, box) ? mask.clone() : cv::Mat(), p.accuracy, layers);

    // The window is the box widened by c on each side and cut to the image: box 160, 120, 320 x
    // 240 with c = 20 gives 140, 100, 360 x 280. A c above 8000 exceeds the sides of a 640 x 480
    // image, so there the window is the whole frame.
    const cv::Rect grown(box.x - c, box.y - c, box.width + 2 * c, box.height + 2 * c);
    const cv::Rect clipped = grown & cv::Rect(0, 0, w, h);
    searchRect[step] = clipped.empty() ? cv::Rect(0, 0, 0, 0) : clipped;
}

// Fills detectFrame, the picture Run judges, from rawFrame: aligned to the taught pattern when it
// is found, otherwise as an unchanged copy. Run therefore has to come after it. Both buffers must
// hold frameLen bytes.
void CammerRecong::ShapeMatch()
{
    if (!view || !view->rawFrame || !view->detectFrame || view->frameLen <= 0)
        return;
    int s = gpVisionHooks ? gpVisionHooks->detectingStep() : 0;
    if (!validStep(s))
        s = 0;
    const size_t len = size_t(view->frameLen);
    if (!para().isFindShape || !findShape[s].IsValid()) {
        std::memcpy(view->detectFrame, view->rawFrame, len);
        return;
    }
    const int w = view->imageW, h = view->imageH;
    const int type = gisColor ? CV_8UC4 : CV_8UC1;
    const cv::Mat source(h, w, type, view->rawFrame);
    const cv::Mat grey = greyOf(view->rawFrame);

    // The window is copied into a frame-sized buffer at its own place, so
    // the matcher knows where it lies in the frame.
    mSearchCopy.create(h, w, CV_8UC1);
    const cv::Rect sr = searchRect[s];
    cv::Mat window;
    if (!grey.empty() && inside(sr, w, h)) {
        grey(sr).copyTo(mSearchCopy(sr));
        window = mSearchCopy(sr);
    }
    QElapsedTimer timer;
    timer.start();
    int x = 0, y = 0;
    double score = 0.0, angle = 0.0;
    if (!window.empty() && findShape[s].Find(window, 0, &x, &y, &score, &angle)) {
        x -= sr.x;
        y -= sr.y;
        cv::Mat aligned(h, w, type, view->detectFrame);
        TransformImage(source, aligned, cv::Point(x, y), cv::Point(shapeCenterX[s], shapeCenterY[s]), angle);
        // If TransformImage gave the header memory of its own, the result is not in detectFrame
        // yet and has to be copied there.
        if (aligned.data != view->detectFrame)
            std::memcpy(view->detectFrame, aligned.data, len);
        qDebug() << "OK运行时间" << timer.elapsed() << "x: " << x << "y: " << y << "a: " << angle;
    } else {
        qDebug() << "NG运行时间" << timer.elapsed();
        std::memcpy(view->detectFrame, view->rawFrame, len);
    }
}

// Makes the binary image of a thresholded region, cut to the mask, and sets k, the size of the
// opening that follows. bin must come in with the box's size, since the colour branch starts by
// filling it. Run and RunTest share it, so that a preview follows the same bands as the judgement.
void CammerRecong::thresholdRegion(const CammerSingleton& m, int step, int r, const cv::Mat& crop, const cv::Mat& mask,
                                   const cv::Mat& colour, cv::Mat& bin, int& k, bool preview)
{
    const WizardPara& p = para();
    const int type = m.funcType[step][r];
    if (type == 9) {
        if (!gisColor || colour.empty()) {
            k = 1;
            return; // bin stays empty
        }
        cv::Mat planes[4];
        cv::split(colour, planes);
        bin.setTo(255);
        // param1 bounds plane 2, param2 plane 1 and param3 plane 0. A pixel stays only if it lies
        // within the bounds of all three, which is why bin starts full and is narrowed plane by
        // plane.
        const int values[3] = {m.param1[step][r], m.param2[step][r], m.param3[step][r]};
        const int plane[3] = {2, 1, 0};
        cv::Mat t;
        for (int i = 0; i < 3; ++i) {
            int low, high;
            lowHigh16(values[i], low, high);
            ThresholdFUNC(planes[plane[i]], t, low, high);
            cv::bitwise_and(t, mask, t);
            cv::bitwise_and(bin, t, bin);
        }
        k = p.minSpot;
        return;
    }
    // Types without a branch below keep the full band 0 to 255, so their binary image is the mask
    // itself. Type 1 takes its bounds from the two low bytes of param3 in either order: 0x50C8
    // gives 80 to 200. Types 4 and 8 keep the dark side up to param1, types 5 and 7 the bright
    // side from it.
    int low = 0, high = 255;
    if (type == 1) {
        const int a = m.param3[step][r] & 0xFF, b = (m.param3[step][r] >> 8) & 0xFF;
        low = std::min(a, b);
        high = std::max(a, b);
    } else if (type == 4 || type == 8) {
        high = m.param1[step][r] & 0xFF;
    } else if (type == 5 || type == 7) {
        low = m.param1[step][r] & 0xFF;
    }
    k = p.minSpot;
    ThresholdFUNC(crop, bin, low, high);
    cv::bitwise_and(bin, mask, bin);
    if (type == 7 || type == 8) {
        k = std::max(2 * m.param3[step][r] + 1, 1);
        const int side = std::min(bin.rows, bin.cols);
        // With param3 = 4, k is 9. A box whose shorter side is 11 has the limit 8 in Run and is
        // blanked; with side 12 the limit is 10 and the filter runs, while the preview's limit of
        // 9 blanks it.
        if (k >= 2 * (side / 2) - (preview ? 3 : 2))
            bin.setTo(0); // the filter does not fit the box
    }
}

// Judges the step's regions on detectFrame. The view starts as passed and a failing region turns
// it to failed. Records are gathered locally, so the cache mutex is held only for the exchange at
// the end and not while the image is processed.
void CammerRecong::Run(int step)
{
    if (!validStep(step) || !model || !view)
        return;
    const WizardPara& p = para();
    CammerWidget& v = *view;
    v.isOK = true;
    const int count = std::min(std::max(model->roiCount[step], 0), kRegions);
    for (int r = 0; r < count; ++r)
        v.roiOK[step][r] = true;
    const int w = v.imageW, h = v.imageH;
    // The map is cleared before anything else, so that a step without
    // regions does not show the marks of the step before it.
    if (w > 0 && h > 0 && v.defectMap)
        std::memset(v.defectMap, 0, size_t(w) * size_t(h));
    ZORB_NETMN* net = ZORB_NETMN::getInstance();
    if (count == 0) {
        // Nothing judged: nothing of an earlier run of the step stays.
        net->dropResults(v.cameraIndex, step);
        return;
    }
    if (w <= 0 || h <= 0 || !v.detectFrame || !v.defectMap) {
        // A view without frames cannot pass.
        v.isOK = false;
        qWarning() << "detection without frame buffers, camera" << v.cameraIndex;
        net->storeNotExamined(v.cameraIndex, step);
        return;
    }

    const cv::Mat grey = greyOf(v.detectFrame);
    const cv::Mat colour = gisColor ? cv::Mat(h, w, CV_8UC4, v.detectFrame) : cv::Mat();
    cv::Mat source = grey;
    if (p.isImageNormalize) {
        // Scales the frame so that its L2 norm equals the trained one: a frame of norm 2000
        // against 3000 is multiplied by 1.5, and values past 255 are cut off. The result goes to
        // mNormalised, so detectFrame keeps its pixels.
        cv::normalize(grey, mNormalised, normValue[step], 0, cv::NORM_L2, -1);
        source = mNormalised;
    }
    cv::Mat defects(h, w, CV_8UC1, v.defectMap);
    // Big enough for any box inside the frame. Every region's bin starts at the same address, so
    // it still holds the previous region's pixels until something writes to it.
    mBinStore.resize(size_t(w) * size_t(h));
    mWritten.clear();

    // The records of the step, handed to the cache together at the end.
    param_roi records[kRegions];
    bool recorded[kRegions] = {};
    const auto recordOf = [&](int r, int type) -> param_roi& {
        param_roi& record = records[r];
        recorded[r] = true;
        record.camera = v.cameraIndex;
        record.detect = step;
        record.roi = r;
        record.funcType = type;
        return record;
    };

    const cv::Mat& exam = examineMask[step];
    for (int r = 0; r < count; ++r) {
        const int type = model->funcType[step][r];
        if (type == 2 || type == 3) {
            v.roiValue[step][r] = 0;
            setRectCount(step, r, 0);
            continue;
        }
        const cv::Rect box = boxOf(*model, step, r);
        const cv::Mat& regionMask = v.roiMask[step][r];
        int code = 0;
        // The fit is tested only for a box inside the image, so a region that reaches past the
        // edge is reported as -3 and not as a bad mask. These checks must precede planOf and
        // source(box), which cut out the box without testing it.
        if (regionMask.empty() || (inside(box, w, h) && !fits(regionMask, box)))
            code = -1;
        else if (exam.rows != h || exam.cols != w) // never built (or built for another image size)
            code = -2;
        else if (!inside(box, w, h))
            code = -3;
        if (code) {
            // Failed without a measurement: its marks are drawn as failed
            // (no blobs, the value -1), and its record says so with no value
            // to be read.
            v.isOK = false;
            v.roiOK[step][r] = false;
            v.roiValue[step][r] = -1;
            setRectCount(step, r, 0);
            param_roi& record = recordOf(r, type);
            record.result = record.param1 = record.param2 = record.param3 = -1;
            record.isOk = 0;
            if (gpMainHooks)
                gpMainHooks->InsertRecord(
                    QStringLiteral("REG RUN ERROR = %1, %2, %3").arg(v.cameraIndex).arg(step).arg(code),
                    QStringLiteral("info"));
            continue;
        }

        // bin: the region's binary image; `empty` when it is known to hold
        // no pixel, which spares the filter, the copy and the contour search.
        const RegionPlan& plan = planOf(step, r, box, regionMask);
        const cv::Mat crop = source(box);
        cv::Mat bin(box.size(), CV_8UC1, mBinStore.data());
        bool empty = true;
        int k = 1;
        int score = 0;
        if (type == 0) {
            k = p.isShowAll ? model->param3[step][r] : p.defect_minWH;
            // bin is taken as filled only when Match returns more than 0; otherwise it may hold an
            // earlier region's pixels, and empty stays true so that it is not read.
            if (grayMatch[step][r].IsValid())
                empty = grayMatch[step][r].Match(crop, bin) <= 0;
        } else if (type == 6) {
            k = 1;
            if (surf[step][r].IsValid()) {
                bin.setTo(0);
                // A copy of its own: the matcher pads the image by
                // reflection, which on a region of the frame would reach
                // into the pixels around it.
                cv::Mat image = crop.clone();
                score = int(surf[step][r].Match(image, bin));
                empty = cv::countNonZero(bin) == 0;
            }
        } else if (type == 9 && (!gisColor || colour.empty())) {
            k = 1;
        } else if (type != 10 && plan.examines) {
            // (A mask that examines nothing lets no pixel through.)
            thresholdRegion(*model, step, r, crop, plan.mask, colour.empty() ? cv::Mat() : colour(box), bin, k, false);
            empty = cv::countNonZero(bin) == 0;
        }

        int value = 0;
        int blobs = 0;
        int stored = 0;
        // A header over the box within the map. A region replaces the whole box, zeros included,
        // so where boxes overlap the later region's marks remain.
        cv::Mat out = defects(box);
        if (!empty) {
            openInto(bin, k, out);
            mWritten.push_back(box);
            // The opening may have removed the last pixel, so bin is counted again before the
            // contour search.
            if (cv::countNonZero(bin) > 0) {
                mContours.clear();
                cv::findContours(bin, mContours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
                blobs = int(mContours.size());
                for (const std::vector<cv::Point>& c : mContours) {
                    // contourArea measures the polygon through the outline's pixel centres, not
                    // the pixel count: a solid 10 x 10 block gives 81 and a lone pixel 0. Holes
                    // count as area because only outer contours are taken. The fraction is cut off
                    // at each addition.
                    value = int(value + cv::contourArea(c));
                    // Blobs past the 99th get no rectangle but still count in value and blobs.
                    if (stored < 99) {
                        const cv::Rect b = cv::boundingRect(c);
                        // Contours are relative to the box, the rectangles to the frame. The far
                        // corner is one past the blob: columns 5 to 8 in a box at x = 100 give 105
                        // and 109.
                        const int x1 = b.x + box.x, y1 = b.y + box.y;
                        v.roiRects[step][r][++stored].setCoords(x1, y1, x1 + b.width, y1 + b.height);
                    }
                }
            }
        } else {
            // The box of the map is zero already, except where an earlier
            // region of this run wrote into it.
            for (const cv::Rect& written : mWritten) {
                const cv::Rect overlap = written & box;
                if (!overlap.empty())
                    defects(overlap).setTo(0);
            }
        }
        setRectCount(step, r, stored);
        v.roiValue[step][r] = value;

        param_roi& record = recordOf(r, type);
        record.result = value;
        // -1 marks a parameter that the region's type does not use; the cases below fill in the
        // others.
        record.param1 = record.param2 = record.param3 = -1;
        bool fail = false;
        switch (type) {
        case 1:
            fail = value < model->param1[step][r] || value > model->param2[step][r];
            record.param1 = model->param1[step][r];
            record.param2 = model->param2[step][r];
            break;
        case 4:
        case 5:
            fail = value > model->param2[step][r];
            record.param1 = 0;
            record.param2 = model->param2[step][r];
            break;
        case 6:
            // The view shows the match score here, and the blob count for types 7 and 8, in place
            // of the area.
            v.roiValue[step][r] = score;
            fail = score < model->param1[step][r];
            record.param1 = model->param1[step][r];
            break;
        case 7:
        case 8: {
            v.roiValue[step][r] = blobs;
            // The low half is the smallest and the high half the largest permitted count, and they
            // are not sorted: 0x00050002 passes 2 to 5 blobs. Type 9 reads param4 the same way,
            // for the area.
            const unsigned bounds = unsigned(model->param2[step][r]);
            fail = blobs < int(bounds & 0xFFFFu) || blobs > int(bounds >> 16);
            break;
        }
        case 9: {
            const unsigned bounds = unsigned(model->param4[step][r]);
            fail = value < int(bounds & 0xFFFFu) || value > int(bounds >> 16);
            break;
        }
        // Type 10 is not measured in Run: its region stays empty and does not fail. Its mask shows
        // up only in RunTest.
        case 10:
            break;
        default: { // 0 and unknown types
            const int limit = p.isShowAll ? model->param2[step][r] : p.defect_areaMin;
            fail = value > limit;
            // With sysFun 1 or 2, even steps share flag 0 and odd steps flag 1, so step 5 reads
            // flag 1. A set flag turns the verdict round: the region then passes only if its area
            // exceeds the limit.
            const int i = (p.sysFun == 1 || p.sysFun == 2) ? step % 2 : step;
            if (p.isAddNGTemps[i])
                fail = !fail;
            record.param1 = model->param1[step][r];
            record.param2 = model->param2[step][r];
            record.param3 = model->param3[step][r];
            break;
        }
        }
        if (fail) {
            v.roiOK[step][r] = false;
            v.isOK = false;
            record.isOk = 0;
        } else {
            record.isOk = v.isOK ? 1 : 0;
        }
    }

    // This run's records replace all the cache held for the camera and step
    // (an earlier run's regions, a camera not examined).
    QMutexLocker lock(&net->roiCacheMutex);
    ZORB_NETMN::dropDetection(net->roiCache, v.cameraIndex, step,
                              [&](int roi) { return roi >= 0 && roi < count && recorded[roi]; });
    for (int r = 0; r < count; ++r)
        if (recorded[r])
            net->roiCache.insert(keyOf(step, r), records[r]);
}

// Previews one region while it is being edited: it reads the edited model and masks, not those Run
// uses, and works on the current template. It gives no verdict and leaves the result cache alone.
void CammerRecong::RunTest(int step, int roi)
{
    if (!validStep(step) || roi < 0 || roi >= kRegions || !view)
        return;
    CammerWidget& v = *view;
    const int w = v.imageW, h = v.imageH;
    if (w <= 0 || h <= 0 || !v.defectMap)
        return;
    const WizardPara& p = para();

    cv::Mat grey;
    cv::Mat colour;
    unsigned char* temp = nullptr;
    if (v.templates[step] && v.curTemp >= 0 && v.curTemp < gTempNum)
        temp = v.templates[step][v.curTemp];
    if (gisColor) {
        // Nothing is converted here: the grey plane is used as it stands, for instance as VarTrain
        // left it with the last template.
        if (v.grayFrame)
            grey = cv::Mat(h, w, CV_8UC1, v.grayFrame);
        if (temp)
            colour = cv::Mat(h, w, CV_8UC4, temp);
    } else if (temp) {
        grey = cv::Mat(h, w, CV_8UC1, temp);
    }

    // Cleared before the checks below, so that the marks and value of an earlier preview do not
    // outlive an early return.
    cv::Mat(h, w, CV_8UC1, v.defectMap).setTo(0);
    v.roiValue[step][roi] = 0;
    setRectCount(step, roi, 0);
    const CammerSingleton* m = v.editModel;
    if (!m || roi >= m->roiCount[step])
        return;
    const int type = m->funcType[step][roi];
    // Types 0 and 6 depend on trained matchers and types 2 and 3 are not judged, so their preview
    // is just the cleared map.
    if (type == 0 || type == 2 || type == 3 || type == 6) {
        v.update();
        return;
    }
    const cv::Rect box = boxOf(*m, step, roi);
    const cv::Mat& regionMask = v.editRoiMask[step][roi];
    const cv::Mat& exam = examineMask[step];
    if (!inside(box, w, h) || !fits(regionMask, box) || exam.size() != cv::Size(w, h) || grey.empty()) {
        v.update();
        return;
    }
    cv::Mat mask;
    // Combined afresh and not through planOf, because the edited mask would displace the plan that
    // Run keeps for this region.
    cv::bitwise_and(exam(box), regionMask, mask);
    // Has to start at zero, since thresholdRegion returns without touching bin for type 9 when
    // there is no colour picture.
    cv::Mat bin = cv::Mat::zeros(box.size(), CV_8UC1);
    int k = 1;
    // The full band lets every pixel through, so the preview shows the mask itself, opened with
    // minSpot.
    if (type == 10) {
        k = p.minSpot;
        ThresholdFUNC(grey(box), bin, 0, 255);
        cv::bitwise_and(bin, mask, bin);
    } else {
        thresholdRegion(*m, step, roi, grey(box), mask, colour.empty() ? cv::Mat() : colour(box), bin, k, true);
    }
    cv::Mat out = cv::Mat(h, w, CV_8UC1, v.defectMap)(box);
    openInto(bin, k, out);
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(bin, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    int value = 0;
    // Types 7 and 8 are judged by the number of blobs, the others by area, so the preview shows
    // the same kind of figure as Run.
    if (type == 7 || type == 8) {
        value = int(contours.size());
    } else {
        for (const std::vector<cv::Point>& c : contours)
            value = int(value + cv::contourArea(c));
    }
    v.roiValue[step][roi] = value;
    v.isPreview = true;
    v.update();
}

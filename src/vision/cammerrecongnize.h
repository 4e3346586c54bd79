#pragma once
// Detection engine of one camera. It owns the trained matchers of the
// camera's eight detection steps, turns the view's newest frame into the
// analysis frame (aligned by shape matching when that is on), judges every
// region of one step and leaves the per-region results in the view; one
// result record per region goes to the network manager's cache.
//
// Everything runs on the GUI thread. A run works on the view's
// preallocated frame buffers wrapped without copying; per region it only
// makes box-sized work images.

#include <QString>
#include <opencv2/core.hpp>
#include <vector>

#include "vision/matchers/findshape.h"
#include "vision/matchers/graymatch.h"
#include "vision/matchers/surf.h"

class CammerSingleton;
class CammerWidget;

class CammerRecong
{
public:
    static constexpr int kSteps = 8;
    static constexpr int kRegions = 100;

    // Keeps both pointers (not owned) and trains every step in use.
    CammerRecong(CammerSingleton* model, CammerWidget* view);
    ~CammerRecong();
    CammerRecong(const CammerRecong&) = delete;
    CammerRecong& operator=(const CammerRecong&) = delete;

    // Rebuilds the examine mask and the region matchers of one step from
    // the view's templates and ignore mask.
    void VarTrain(int step);
    // Rebuilds the shape matcher of one step (only while shape matching is on).
    void CreateShape(int step);
    // Prepares the view's analysis frame for the main window's current step:
    // the newest frame, aligned to the taught pattern when it is found.
    void ShapeMatch();
    // Judges every region of one step on the analysis frame. A region that
    // cannot be examined (no mask, no examine mask, a box past the picture)
    // fails with no measurement (value -1). The step's records replace what
    // the network cache held for the camera and step.
    void Run(int step);
    // Preview of one region of the edited model while a parameter changes.
    void RunTest(int step, int roi);
    // 255 where low <= src <= high, 0 elsewhere (8-bit images).
    void ThresholdFUNC(cv::Mat src, cv::Mat& dst, int low, int high);
    void AreaGen() {}
    // A region of `m` whose picture box has pixels but reaches past a
    // picture of w x h pixels: every run refuses it (code -3).
    static bool reachesPastPicture(const CammerSingleton& m, int step, int region, int w, int h);
    // Whether a region of `step` in `m` judges the picture against the
    // step's templates (a defect or a similarity region).
    static bool judgesOnTemplate(const CammerSingleton& m, int step);

    CammerSingleton* model;
    CammerWidget* view;
    cv::Mat examineMask[kSteps]; // 255 = examined; built by VarTrain
    GrayMatch grayMatch[kSteps][kRegions];
    SURF surf[kSteps][kRegions];
    double normValue[kSteps];
    FindShape findShape[kSteps];
    int shapeCenterX[kSteps];
    int shapeCenterY[kSteps];
    cv::Rect searchRect[kSteps];

private:
    enum class Source
    {
        Live,
        Edit
    };
    // 8-bit image of a frame-sized buffer: itself for monochrome cameras,
    // else its grey or hue plane converted into the view's grayFrame.
    cv::Mat greyOf(unsigned char* buffer);
    // Image box of a region of `m` (empty when it has no shape).
    static cv::Rect boxOf(const CammerSingleton& m, int step, int region);
    // Binary image and filter size of a threshold-type region.
    void thresholdRegion(const CammerSingleton& m, int step, int r, const cv::Mat& crop, const cv::Mat& mask,
                         const cv::Mat& colour, cv::Mat& bin, int& k, bool preview);
    // Opens bin with an elliptic k x k element and writes it into out.
    void openInto(cv::Mat& bin, int k, cv::Mat& out);

public:
    // The opening of an 8-bit image with the elliptic 3 x 3 element, as
    // cv::morphologyEx gives it with the default border; work is scratch.
    static void openCross(cv::Mat& img, std::vector<unsigned char>& work);

private:
    void setRectCount(int step, int r, int n);

    // What a run needs of a region that changes only with training or with
    // the region itself: its box and its mask within the step's examine
    // mask. Built by VarTrain; Run builds it again when the region's box or
    // mask (which the region model replaces, never writes in place) is no
    // longer the one it was built from.
    struct RegionPlan
    {
        cv::Mat source; // the view's region mask it was built from (held, so its buffer is not reused)
        cv::Rect box;
        cv::Mat mask;          // examineMask AND the region mask, box-sized
        bool examines = false; // mask has a non-zero pixel
    };
    const RegionPlan& planOf(int step, int r, const cv::Rect& box, const cv::Mat& regionMask);
    // Cache keys "camera;step;region" of the view's camera.
    const QString& keyOf(int step, int r);
    // Elliptic k x k structuring element, made once per size.
    const cv::Mat& ellipse(int k);

    RegionPlan mPlans[kSteps][kRegions];
    QString mKeys[kSteps][kRegions];
    int mKeyCamera = -1;
    std::vector<cv::Mat> mEllipses;
    std::vector<unsigned char> mBinStore; // room for one frame-sized work image
    std::vector<unsigned char> mMorph;    // scratch of openCross
    std::vector<cv::Rect> mWritten;       // boxes of defectMap written by the run so far
    std::vector<std::vector<cv::Point>> mContours;
    cv::Mat mNormalised; // normalised analysis image, reused between runs
    cv::Mat mSearchCopy; // frame-sized grey copy of the search window, reused
    cv::Mat mAligned;
};

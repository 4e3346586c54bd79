#pragma once
// Shape matcher of one detection step: finds a taught pattern in a search
// window, turned by up to a given angle, and tells how to move the frame
// back so that the pattern lies where it was taught.
//
// The pattern is searched coarse to fine over an image pyramid: on the top
// level every position and a coarse set of angles is tried by normalised
// correlation of the turned pattern (inside its mask); every level below
// refines position and angle around the best candidate by sampling the
// pattern's points; the last level interpolates between the neighbours.
// Normalised correlation ignores brightness and contrast changes. Fully
// deterministic.
//
// Coordinates. The pattern's reference point is its centre (width / 2,
// height / 2), which stands at (centerX, centerY) of the frame it was taught
// on. The search window may be a region of a larger frame-sized image (a
// cv::Mat header made with operator()): its place in that image is taken as
// its corner in frame coordinates; a plain image counts as starting at the
// frame origin.

#include <opencv2/core.hpp>
#include <vector>

class FindShape
{
public:
    FindShape() = default;

    // True once CreateShape has built a model.
    bool IsValid() const { return mValid; }

    // Builds the model from an 8-bit pattern.
    //  minScore:   least correlation for a find (0..1, or percent above 1);
    //              0 or less means 0.5.
    //  angleRange: the pattern may be turned by -angleRange..+angleRange
    //              degrees (0..180).
    //  centerX/Y:  frame position of the pattern's centre when taught.
    //  threshold:  1..254: only pattern pixels of at least this edge
    //              strength (3x3 gradient, 0..255 scale) take part in the
    //              fine levels; 255: every pixel of the mask takes part.
    //  mask:       8-bit, pattern size, non-zero = pattern pixel (an empty
    //              or mismatching mask takes the whole pattern).
    //  accuracy:   0..10; more pattern points and more refinement steps,
    //              and sub-pixel interpolation above 0.
    //  levels:     pyramid levels (1..10); fewer are used when the pattern
    //              would shrink below 12 pixels.
    // The int after minScore and the bool are not used. False (and
    // invalid) for an empty or flat pattern.
    bool CreateShape(const cv::Mat& pattern, double minScore, int, int angleRange, int centerX, int centerY, bool,
                     int threshold, cv::Mat mask, int accuracy, int levels);

    // Searches the 8-bit window. When found: *x, *y = the window's corner
    // plus the shift, and *angle = the turn (degrees, counter-clockwise on
    // the screen), that TransformImage about (centerX, centerY) needs to put
    // the found pattern back onto its taught place; *score = correlation in
    // percent. Returns false (outputs untouched) when nothing reaches the
    // least score, the model is invalid or the window is empty.
    bool Find(cv::Mat& image, int, int* x, int* y, double* score, double* angle);

    // What the model was built with: pyramid levels in use, and the edge
    // threshold (255 = every mask pixel).
    int levelCount() const { return int(mLevels.size()); }
    int threshold() const { return mThreshold; }

private:
    struct Level
    {
        std::vector<cv::Point2f> offsets; // point offsets from the pattern centre, level pixels
        std::vector<float> values;        // zero mean, unit norm
        double step = 1.0;                // angle step in degrees that moves the rim by ~1.5 px
    };
    struct Turned
    {
        double angle = 0.0;
        cv::Mat image; // pattern turned on the top level
        cv::Mat mask;
        cv::Point2f centre; // where the pattern centre lies in image
        // For a pattern without a mask of its own: the largest centred
        // upright rectangle inside the turned pattern, matched without a
        // mask (several times faster), and where the centre lies in it.
        cv::Mat inner;
        cv::Point2f innerCentre;
    };
    // The points of one level turned by one angle, for sampling the level's
    // window image: the turned offsets, and for whole-pixel positions one
    // tap per point (offset into the image rows, bilinear weights, pattern
    // value) and the range of dx and dy.
    struct Sampling
    {
        int level = -1;
        double angle = 0.0;
        struct Tap
        {
            int at;                   // dy * step + dx
            float w00, w01, w10, w11; // weights of the four neighbours
            float value;              // the point's pattern value
        };
        std::vector<cv::Point2f> turned;
        std::vector<Tap> taps;
        int minX = 0, maxX = 0, minY = 0, maxY = 0;
    };
    void prepare(int level, double angle, Sampling& out) const;
    // Correlation of the turned points at pos (the pattern centre, level pixels).
    double score(cv::Point2f pos, const Sampling& sp) const;
    double score(int level, cv::Point2f pos, double angle);
    void refine(int level, cv::Point2f& pos, double& angle, double& best, double dAngle, int radius);

    bool mValid = false;
    double mMinScore = 0.5;
    double mRange = 0.0;
    cv::Point mCenter;
    int mAccuracy = 0;
    int mThreshold = 255;
    std::vector<Level> mLevels;
    std::vector<Turned> mTurned;
    double mCoarseStep = 0.0;
    cv::Size mPadding;
    std::vector<cv::Mat> mPyr; // window pyramid, kept between calls
    cv::Mat mPadded;
    cv::Mat mResult;
    Sampling mSampling; // the last turn prepared
};

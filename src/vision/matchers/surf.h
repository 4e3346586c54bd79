#pragma once
// Feature matcher of one region: compares a box-sized 8-bit image with the
// good samples it learnt and gives a similarity score of 0 to 100.
//
// Features are ORB corners with binary descriptors, taken inside the mask
// only (the box is padded by reflection first, so that small boxes still
// yield features up to their edges). A sample feature counts as found when
// an image feature lies near the same place (a quarter of the box diagonal,
// at least 4 px) with a descriptor distance of at most the sample's distance
// limit. The score is the share of sample features found, in percent, for
// the best sample. A sample with fewer than 4 features (a flat image) is
// compared grey level by grey level instead: 100 x (1 - mean |difference| /
// 64), at least 0. Deterministic; an image equal to a sample scores 100 and
// marks nothing.

#include <opencv2/core.hpp>
#include <opencv2/features2d.hpp>
#include <vector>

class SURF
{
public:
    SURF() = default;

    bool IsValid() const { return mValid; }
    void Clear();

    // Prepares a matcher for width x height images; mask as for GrayMatch.
    bool Create(int width, int height, const cv::Mat& mask);
    // Adds one sample (8-bit, of the created size). maxDistance: descriptor
    // distance limit of its features (bits of 256; at most 0 means 50). The
    // second and the fourth argument are not used.
    bool AddTemp(const cv::Mat& sample, int, int maxDistance, int);
    // Finds the features of the samples; valid when there is one sample at
    // least. The arguments are not used.
    bool Train(int, int, int, int);
    // Score 0..100 of image against the samples (0 when invalid or when the
    // image does not fit). out (8-bit, the created size; allocated when it
    // is not) gets a 3x3 mark at every image feature that matches no feature
    // of the best sample, or, for a flat sample, 255 where the grey levels
    // differ by more than 64.
    float Match(cv::Mat& image, cv::Mat& out);

private:
    struct Sample
    {
        cv::Mat image;
        std::vector<cv::KeyPoint> keys;
        cv::Mat desc;
        int maxDistance = 50;
    };
    void features(const cv::Mat& image, std::vector<cv::KeyPoint>& keys, cv::Mat& desc);
    float scoreFlat(const Sample& s, const cv::Mat& image, cv::Mat* out) const;

    bool mValid = false;
    cv::Size mSize;
    cv::Mat mMask;    // 255 = examined, created size
    cv::Mat mPadMask; // mask of the padded box
    cv::Mat mPadded;  // work image
    cv::Ptr<cv::ORB> mOrb;
    std::vector<Sample> mSamples;
    std::vector<cv::KeyPoint> mKeys; // work lists of Match
    cv::Mat mDesc;
};

#pragma once
// Grey-level matcher of one region: learns the good samples of a region
// (box-sized 8-bit images) and reports the pixels of a new image that fall
// outside what it learnt.
//
// Learning keeps, per pixel, the darkest and the brightest value of the
// samples. Training widens that band by a tolerance of 255 - sensitivity
// grey levels on both sides (the higher the sensitivity, the smaller the
// deviation that counts: 255 reports every change, 0 none) and, with an
// amplification above 0, by a share of the local contrast of the samples,
// so that edges tolerate the small shifts that a real camera image always
// has. Matching marks every examined pixel whose
// value lies outside its band. Deterministic; an image equal to a sample
// gives no defects.

#include <opencv2/core.hpp>

class GrayMatch
{
public:
    GrayMatch() = default;

    // True once Create and Train have built a usable matcher.
    bool IsValid() const { return mValid; }
    // Forgets everything; the matcher is invalid until built again.
    void Clear();

    // Prepares a matcher for width x height images. mask: 8-bit image of
    // that size, non-zero = pixel is examined (an empty or mismatching mask
    // examines every pixel). The last argument is not used.
    bool Create(int width, int height, const cv::Mat& mask, int);
    // Adds one good sample (8-bit, of the created size); false otherwise.
    bool AddTemp(const cv::Mat& sample);
    // Builds the bands: sensitivity 0..255 (clamped); 255 - sensitivity grey
    // levels are added on both sides; amplify = 0..4 quarters of the local
    // contrast (the largest 3x3 range of any sample) added on both sides.
    // The last two arguments are not used. False, and invalid, without
    // samples.
    bool Train(int sensitivity, int amplify, int, int);
    // Writes into out (8-bit, the created size; allocated when it is not)
    // 255 at every examined pixel outside its band, 0 elsewhere. Returns the
    // number of defect pixels, or -1 when the matcher is invalid or the image
    // does not fit (out is then left as it is).
    int Match(const cv::Mat& image, cv::Mat& out);

private:
    bool mValid = false;
    cv::Size mSize;
    cv::Mat mMask;  // 255 = examined
    cv::Mat mMin;   // darkest sample value per pixel
    cv::Mat mMax;   // brightest sample value per pixel
    cv::Mat mRange; // largest local 3x3 range of the samples
    cv::Mat mLow;   // trained band
    cv::Mat mHigh;
    cv::Mat mInside; // work image of Match, kept between calls
    cv::Mat mWork;   // work image of AddTemp
    int mSamples = 0;
};

/*
 * Keeps a per-pixel grey band and marks the pixels that leave it. Create fixes the size and mask
 * and resets the extremes, AddTemp folds each sample into them, Train turns them into bounds, and
 * Match tests against those bounds. The samples themselves are not stored, only their running
 * extremes.
 */
#include "vision/matchers/graymatch.h"

#include <opencv2/imgproc.hpp>

void GrayMatch::Clear()
{
    mValid = false;
    mSize = cv::Size();
    mMask.release();
    mMin.release();
    mMax.release();
    mRange.release();
    mLow.release();
    mHigh.release();
    mSamples = 0;
}

bool GrayMatch::Create(int width, int height, const cv::Mat& mask, int)
{
    Clear();
    if (width <= 0 || height <= 0)
        return false;
    mSize = cv::Size(width, height);
    if (!mask.empty() && mask.size() == mSize && mask.type() == CV_8UC1)
        cv::compare(mask, 0, mMask, cv::CMP_NE);
    else
        mMask = cv::Mat(mSize, CV_8UC1, cv::Scalar(255));
    // Minimum starts at 255 and maximum at 0, so the first sample replaces both.
    mMin = cv::Mat(mSize, CV_8UC1, cv::Scalar(255));
    mMax = cv::Mat(mSize, CV_8UC1, cv::Scalar(0));
    mRange = cv::Mat(mSize, CV_8UC1, cv::Scalar(0));
    return true;
}

bool GrayMatch::AddTemp(const cv::Mat& sample)
{
    if (mSize.empty() || sample.size() != mSize || sample.type() != CV_8UC1)
        return false;
    cv::min(mMin, sample, mMin);
    cv::max(mMax, sample, mMax);
    // Local contrast: the 3x3 morphological gradient (largest minus smallest
    // neighbour); the image border repeats the edge pixels.
    const cv::Mat k = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
    cv::morphologyEx(sample, mWork, cv::MORPH_GRADIENT, k, cv::Point(-1, -1), 1, cv::BORDER_REPLICATE);
    cv::max(mRange, mWork, mRange);
    ++mSamples;
    // The bands do not cover the new sample yet, so Match refuses until Train runs again.
    mValid = false;
    return true;
}

bool GrayMatch::Train(int sensitivity, int amplify, int, int)
{
    mValid = false;
    if (mSamples <= 0)
        return false;
    const int sens = sensitivity < 0 ? 0 : (sensitivity > 255 ? 255 : sensitivity);
    // For example, sensitivity 235 and amplify 2 with a local range of 60 widen by 20 + 30 = 50,
    // so samples spanning 100..120 accept 50..170.
    const int tolerance = 255 - sens;
    const int amp = amplify < 0 ? 0 : (amplify > 4 ? 4 : amplify);
    cv::Mat widen;
    // widen = tolerance + amp * range / 4, saturated to 0..255.
    mRange.convertTo(widen, CV_8UC1, amp / 4.0, tolerance);
    cv::subtract(mMin, widen, mLow); // saturates at 0
    cv::add(mMax, widen, mHigh);     // saturates at 255
    mInside.create(mSize, CV_8UC1);
    mValid = true;
    return true;
}

int GrayMatch::Match(const cv::Mat& image, cv::Mat& out)
{
    if (!mValid || image.size() != mSize || image.type() != CV_8UC1)
        return -1;
    // Both bounds are inclusive: a pixel equal to its limit is no defect.
    cv::inRange(image, mLow, mHigh, mInside);
    out.create(mSize, CV_8UC1);
    // Defect = examined and not inside the band.
    cv::bitwise_not(mInside, out);
    cv::bitwise_and(out, mMask, out);
    return cv::countNonZero(out);
}

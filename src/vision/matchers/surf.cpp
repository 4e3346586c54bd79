/*
 * Scores an image against stored samples by pairing ORB features that lie close together and have
 * similar descriptors. Create sets the size, the masks and the detector, AddTemp stores copies of
 * samples, and Train computes their features. Match extracts the image's features the same way,
 * rates every sample and draws the marks for the best one only. Samples with too few features go
 * through scoreFlat instead, both for rating and for marking.
 */
#include "vision/matchers/surf.h"

#include <algorithm>
#include <cmath>
#include <opencv2/core/hal/hal.hpp>
#include <opencv2/imgproc.hpp>

namespace {
const int kPad = 32;        // reflection border, beyond the ORB patch radius
const int kMinFeatures = 4; // fewer: the sample is compared grey level by grey level
// Serves twice: the mean difference at which the score reaches 0, and the per-pixel difference
// above which a pixel is marked.
const double kFlatScale = 64.0;
} // namespace

void SURF::Clear()
{
    mValid = false;
    mSize = cv::Size();
    mMask.release();
    mPadMask.release();
    mSamples.clear();
}

bool SURF::Create(int width, int height, const cv::Mat& mask)
{
    Clear();
    if (width <= 0 || height <= 0)
        return false;
    mSize = cv::Size(width, height);
    if (!mask.empty() && mask.size() == mSize && mask.type() == CV_8UC1)
        cv::compare(mask, 0, mMask, cv::CMP_NE);
    else
        mMask = cv::Mat(mSize, CV_8UC1, cv::Scalar(255));
    // The border is zero in the mask, so the reflected pixels support descriptors but yield no
    // features of their own.
    cv::copyMakeBorder(mMask, mPadMask, kPad, kPad, kPad, kPad, cv::BORDER_CONSTANT, cv::Scalar(0));
    // Clear keeps the detector, so it is built once and reused by later Create calls.
    if (!mOrb)
        mOrb = cv::ORB::create(200, 1.2f, 1, 31, 0, 2, cv::ORB::HARRIS_SCORE, 31, 10);
    return true;
}

bool SURF::AddTemp(const cv::Mat& sample, int, int maxDistance, int)
{
    if (mSize.empty() || sample.size() != mSize || sample.type() != CV_8UC1)
        return false;
    Sample s;
    s.image = sample.clone();
    s.maxDistance = maxDistance > 0 ? maxDistance : 50;
    mSamples.push_back(std::move(s));
    // The new sample has no features until Train; matched now, it would wrongly count as flat.
    mValid = false;
    return true;
}

void SURF::features(const cv::Mat& image, std::vector<cv::KeyPoint>& keys, cv::Mat& desc)
{
    keys.clear();
    cv::copyMakeBorder(image, mPadded, kPad, kPad, kPad, kPad, cv::BORDER_REFLECT_101);
    mOrb->detectAndCompute(mPadded, mPadMask, keys, desc);
    // Back from padded to box coordinates, which the distance test and the marks in Match rely on.
    for (cv::KeyPoint& k : keys)
        k.pt -= cv::Point2f(float(kPad), float(kPad));
}

bool SURF::Train(int, int, int, int)
{
    mValid = false;
    if (mSamples.empty() || !mOrb)
        return false;
    for (Sample& s : mSamples)
        features(s.image, s.keys, s.desc);
    mValid = true;
    return true;
}

float SURF::scoreFlat(const Sample& s, const cv::Mat& image, cv::Mat* out) const
{
    cv::Mat diff;
    cv::absdiff(image, s.image, diff);
    const double n = double(cv::countNonZero(mMask));
    // Dividing the mask by 255 gives factors of 0 and 1, so only examined pixels add to the mean.
    // A mean difference of 16 scores 75, and 64 or more scores 0; a mask with no examined pixel
    // scores 100.
    const double mad = n > 0 ? cv::sum(diff.mul(mMask / 255))[0] / n : 0.0;
    if (out) {
        cv::compare(diff, kFlatScale, *out, cv::CMP_GT);
        cv::bitwise_and(*out, mMask, *out);
    }
    return float(std::max(0.0, 100.0 * (1.0 - mad / kFlatScale)));
}

float SURF::Match(cv::Mat& image, cv::Mat& out)
{
    if (!mValid || image.size() != mSize || image.type() != CV_8UC1)
        return 0.0f;
    features(image, mKeys, mDesc);
    // A 30 x 40 box has a diagonal of 50 and so a radius of 12.5; a 5 x 12 box would get 3.25 and
    // is raised to 4.
    const float radius =
        std::max(4.0f, 0.25f * std::sqrt(float(mSize.width * mSize.width + mSize.height * mSize.height)));
    const float r2 = radius * radius;

    float best = -1.0f;
    int bestSample = -1;
    std::vector<char> bestUsed;
    std::vector<char> used;
    for (int si = 0; si < int(mSamples.size()); ++si) {
        const Sample& s = mSamples[size_t(si)];
        float score;
        if (int(s.keys.size()) < kMinFeatures) {
            score = scoreFlat(s, image, nullptr);
            used.assign(mKeys.size(), 1); // nothing to mark
        } else {
            used.assign(mKeys.size(), 0);
            int found = 0;
            for (int i = 0; i < int(s.keys.size()); ++i) {
                const uchar* a = s.desc.ptr<uchar>(i);
                // Starting one above the limit lets the strict comparison below still accept a
                // distance equal to the limit.
                int bestDist = s.maxDistance + 1;
                int bestJ = -1;
                for (int j = 0; j < int(mKeys.size()); ++j) {
                    const cv::Point2f d = mKeys[size_t(j)].pt - s.keys[size_t(i)].pt;
                    if (d.x * d.x + d.y * d.y > r2)
                        continue;
                    const int dist = cv::hal::normHamming(a, mDesc.ptr<uchar>(j), mDesc.cols);
                    if (dist < bestDist) {
                        bestDist = dist;
                        bestJ = j;
                    }
                }
                if (bestJ >= 0) {
                    ++found;
                    // Pairing is not one to one: several sample features may claim the same image
                    // feature, and each counts as found.
                    used[size_t(bestJ)] = 1;
                }
            }
            score = 100.0f * float(found) / float(s.keys.size());
        }
        // On a tie the earlier sample stays; best starts at -1, so even a score of 0 selects a
        // sample.
        if (score > best) {
            best = score;
            bestSample = si;
            bestUsed = used;
        }
    }

    out.create(mSize, CV_8UC1);
    out.setTo(0);
    if (bestSample < 0)
        return 0.0f;
    const Sample& s = mSamples[size_t(bestSample)];
    if (int(s.keys.size()) < kMinFeatures) {
        // Rated without an output image in the loop, so the marks are made here, for the winner
        // only.
        scoreFlat(s, image, &out);
    } else {
        for (size_t j = 0; j < mKeys.size(); ++j) {
            if (bestUsed[j])
                continue;
            const cv::Point c(cvRound(mKeys[j].pt.x), cvRound(mKeys[j].pt.y));
            cv::rectangle(out, cv::Rect(c.x - 1, c.y - 1, 3, 3), cv::Scalar(255), cv::FILLED);
        }
        // A 3x3 mark can reach past the examined area around its feature; this trims it.
        cv::bitwise_and(out, mMask, out);
    }
    return std::min(100.0f, std::max(0.0f, best));
}

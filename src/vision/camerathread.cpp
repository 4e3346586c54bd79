/*
 * Finds a fixed four-byte mark in a raw buffer and blends five frames into one by a weighted sum;
 * the thread beside them has an empty run.
 */
#include "vision/camerathread.h"

#include <cstdio>

#include "vision/cammerwidget.h"

CameraThread::CameraThread(CammerWidget* view) : QThread(view), mView(view)
{
}

void CameraThread::run()
{
}

int FindMagicNo(const unsigned char* buf, int len)
{
    if (!buf) {
        std::fputs("FindMagicNo input buf is NULL\n", stdout);
        std::fflush(stdout);
        return -1;
    }
    static const unsigned char kMark[4] = {0x73, 0x77, 0x82, 0x70};
    // With len 6 the last start tried is 2, so the four reads stay below len.
    for (int i = 0; i + 4 <= len; ++i)
        if (buf[i] == kMark[0] && buf[i + 1] == kMark[1] && buf[i + 2] == kMark[2] && buf[i + 3] == kMark[3])
            return i;
    return -1;
}

bool TimeFilter(const std::vector<cv::Mat>& frames, cv::Mat& out)
{
    static const double kWeights[5] = {0.065, 0.135, 0.6, 0.135, 0.065};
    out.release();
    if (frames.size() < 5 || frames[0].empty())
        return false;
    for (size_t i = 1; i < 5; ++i)
        if (frames[i].size() != frames[0].size() || frames[i].type() != frames[0].type())
            return false;
    const int floatType = CV_MAKETYPE(CV_64F, frames[0].channels());
    // The sum is kept in doubles, so rounding happens once, at the end; the weights add up to 1,
    // so five equal frames give that frame back.
    cv::Mat sum = cv::Mat::zeros(frames[0].size(), floatType);
    cv::Mat weighted;
    for (int i = 0; i < 5; ++i) {
        frames[size_t(i)].convertTo(weighted, floatType, kWeights[i]);
        sum += weighted;
    }
    sum.convertTo(out, frames[0].type());
    return true;
}

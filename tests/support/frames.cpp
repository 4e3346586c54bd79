/*
 * Draws random blobs over one another on a flat ground and then blurs them, with every draw taken
 * from one generator seeded by the caller.
 */
#include "frames.h"

#include <opencv2/imgproc.hpp>

namespace Frames {

cv::Mat texture(cv::Size size, uint64 seed, const Texture& style)
{
    cv::RNG rng(seed);
    cv::Mat img(size, CV_8UC1, cv::Scalar(style.ground));
    const bool bars = style.maxBarW > 0 && style.maxBarH > 0;
    // A 640 x 480 picture at 600 pixels per blob gets 307200 / 600 = 512 blobs.
    for (int i = 0; i < size.area() / style.pixelsPerBlob; ++i) {
        const cv::Point c(rng.uniform(0, size.width), rng.uniform(0, size.height));
        const int grey = rng.uniform(0, 256);
        // With bars on, even turns draw the bars.
        if (!bars || i % 2)
            cv::circle(img, c, rng.uniform(style.minRadius, style.maxRadius), cv::Scalar(grey), cv::FILLED);
        else
            cv::rectangle(img, cv::Rect(c.x, c.y, rng.uniform(4, style.maxBarW), rng.uniform(3, style.maxBarH)),
                          cv::Scalar(grey), cv::FILLED);
    }
    cv::GaussianBlur(img, img, cv::Size(3, 3), 0.8);
    return img;
}

} // namespace Frames

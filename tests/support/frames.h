#pragma once
// Deterministic textured grey pictures (blobs, or blobs and bars, on a flat
// ground, softened) for the vision tests and the detection bench. Depends on
// OpenCV only.

#include <opencv2/core.hpp>

namespace Frames {

// How a texture is drawn. Upper bounds are exclusive, as in cv::RNG::uniform.
struct Texture
{
    int ground = 110;        // grey of the ground
    int pixelsPerBlob = 600; // one blob per this many pixels of the picture
    int minRadius = 3;       // radius range of the circles
    int maxRadius = 14;
    int maxBarW = 0; // when both are set, every other blob is a bar from 4 x 3 up to this size;
    int maxBarH = 0; // otherwise all are circles
};

// A CV_8UC1 picture; the same size, seed and style give the same picture.
cv::Mat texture(cv::Size size, uint64 seed, const Texture& style);

} // namespace Frames

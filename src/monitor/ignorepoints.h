#pragma once
// Ignore points taken from a failed detection: the defect pixels of a
// region become ignored pixels of the step's ignore mask. Pure.

#include <QRect>

// Regions whose alarm area is above this are refused.
constexpr int kMaxIgnoreArea = 2000;

// Marks 0xFF in `mask` every pixel inside one of the region's defect
// rectangles (rects[0].left() counts them, at most 99; entries 1.. hold
// the corners x1, y1, x2, y2, both included) that is non-zero in
// `defect`. Both buffers are width x height bytes; rectangles are clipped
// to the frame.
void ignoreDefectPixels(unsigned char* mask, const unsigned char* defect, int width, int height, const QRect* rects);

#pragma once
// Number helpers shared by the region shapes.

#include <cmath>
#include <limits>

namespace shapemath {

// Largest mask side built for a region; larger (or non-positive) sizes come
// only from broken geometry or unset show factors and give an empty mask.
constexpr int kMaxMaskSide = 32768;

inline bool maskSizeOk(long rows, long cols)
{
    return rows > 0 && cols > 0 && rows <= kMaxMaskSide && cols <= kMaxMaskSide;
}

// Nearest integer, half-way values to the even neighbour (lrintf); values
// that are not finite or do not fit an int saturate instead of overflowing.
inline int roundToInt(float v)
{
    if (std::isnan(v))
        return 0;
    if (v >= static_cast<float>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= static_cast<float>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(std::lrintf(v));
}

// Truncation towards zero with the same saturation.
inline int truncToInt(float v)
{
    if (std::isnan(v))
        return 0;
    if (v >= static_cast<float>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= static_cast<float>(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

} // namespace shapemath

#pragma once
// Rectangles written the way the region shapes store them: by their corners.

#include <QRect>

// The rectangle from (x1, y1) to (x2, y2), both corners inside it.
inline QRect corners(int x1, int y1, int x2, int y2)
{
    QRect r;
    r.setCoords(x1, y1, x2, y2);
    return r;
}

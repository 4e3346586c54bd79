/*
 * Sets mask bytes only where a listed rectangle meets a non-zero defect byte; the others keep
 * their value, so marks from earlier calls remain.
 */
#include "monitor/ignorepoints.h"

#include <QtGlobal>

void ignoreDefectPixels(unsigned char* mask, const unsigned char* defect, int width, int height, const QRect* rects)
{
    if (!mask || !defect || width <= 0 || height <= 0)
        return;
    const int count = qBound(0, rects[0].left(), 99);
    for (int k = 1; k <= count; ++k) {
        const QRect& c = rects[k];
        // A rectangle wholly outside the frame ends up with its start beyond its end, so the loops
        // skip it.
        const int x1 = qMax(0, c.left()), y1 = qMax(0, c.top());
        const int x2 = qMin(width - 1, c.right()), y2 = qMin(height - 1, c.bottom());
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) {
                const int i = y * width + x;
                if (defect[i])
                    mask[i] = 0xFF;
            }
    }
}

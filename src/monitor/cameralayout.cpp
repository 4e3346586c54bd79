/*
 * Computes where each camera view goes and how far a zoomed picture is shifted, without keeping
 * state. cameraLayout picks a grid from the camera count; zoomOffset keeps the zoomed point in
 * place, and keptOnView limits such an offset so that no gap shows at the view's edges.
 */
#include "monitor/cameralayout.h"

namespace {

// Rectangle of size w x h at (x, y).
QRect tileAt(int x, int y, int w, int h)
{
    return QRect(x, y, w, h);
}

} // namespace

CameraLayout cameraLayout(int width, int height, int count, int current)
{
    CameraLayout layout;
    if (count <= 0)
        return layout;
    layout.views.resize(count);
    if (count == 1) {
        layout.views[0] = QRect(0, 0, width, height);
        layout.tile = QSize(width, height);
        return layout;
    }
    layout.updateFactors = true;
    // A negative current or one above count leaves every view hidden, yet tile still gets the
    // window's size.
    if (current != count) {
        if (current >= 0 && current < count)
            layout.views[current] = QRect(0, 0, width, height);
        layout.tile = QSize(width, height);
        return layout;
    }
    const int wh = width / 2;
    const int hh = height / 2;
    if (count == 2) {
        layout.tile = QSize(wh, height);
        layout.views[0] = tileAt(0, 0, wh, height);
        layout.views[1] = tileAt(wh, 0, wh, height);
    } else if (count <= 4) {
        layout.tile = QSize(wh, hh);
        for (int k = 0; k < count; ++k)
            layout.views[k] = tileAt((k % 2) * wh, (k / 2) * hh, wh, hh);
    } else if (count <= 6) {
        // At width 1920 a tile is 641 wide, so the third column starts at 1282 and ends 3 pixels
        // past the edge.
        const int t = width / 3 + 1;
        layout.tile = QSize(t, hh);
        for (int k = 0; k < count; ++k)
            layout.views[k] = tileAt((k % 3) * t, (k / 3) * hh, t, hh);
    } else {
        const int q = width / 4;
        layout.tile = QSize(q, hh);
        // Views from the ninth on keep their null rectangle.
        for (int k = 0; k < count && k < 8; ++k)
            layout.views[k] = tileAt((k % 4) * q, (k / 4) * hh, q, hh);
    }
    return layout;
}

ZoomOffset zoomOffset(double offsetX, double offsetY, double oldScale, float newScale, int imageX, int imageY)
{
    ZoomOffset z;
    if (newScale == 1.0f)
        return z;
    // With offset 0, scale 1 to 2 and imageX 100, qx is 100 and the new offset 100 - 200 = -100.
    const float qx = float((imageX - offsetX) / oldScale);
    const float qy = float((imageY - offsetY) / oldScale);
    z.x = double(float(imageX) - qx * newScale);
    z.y = double(float(imageY) - qy * newScale);
    return z;
}

ZoomOffset keptOnView(ZoomOffset offset, double scale, int width, int height)
{
    if (!(scale > 1.0))
        return ZoomOffset();
    // Width 1000 at scale 1.5 allows -500 to 0, so -700 becomes -500.
    offset.x = qBound(double(width) * (1.0 - scale), offset.x, 0.0);
    offset.y = qBound(double(height) * (1.0 - scale), offset.y, 0.0);
    return offset;
}

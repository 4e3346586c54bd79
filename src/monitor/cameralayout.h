#pragma once
// Where the camera views go on the window, and the zoom arithmetic of the
// camera shown alone. Pure functions; the main window applies them.

#include <QRect>
#include <QSize>
#include <QVector>

struct CameraLayout
{
    // Per view (index = camera): its rectangle, or a null rectangle when the
    // view is hidden.
    QVector<QRect> views;
    // Size of one tile; the display factors of every view come from it.
    QSize tile;
    // False with one camera (or none): then the zoom slider and the views'
    // display factors are left as they were.
    bool updateFactors = false;
};

// Lays out `count` views on a window of width x height with `current` the
// camera shown alone, or `count` for all of them tiled. With one camera the
// view always fills the window; with none the layout is empty. Integer
// divisions; the 3 x 2 grid uses tiles one pixel wider than a third, so its
// right column reaches past the window's right edge.
CameraLayout cameraLayout(int width, int height, int count, int current);

struct ZoomOffset
{
    double x = 0.0;
    double y = 0.0;
};

// New pan offsets when the zoom goes from `oldScale` to `newScale` around
// the image point (imageX, imageY): exactly 1.0 resets them; otherwise
// image - ((image - offset) / old) x new, the quotient rounded to single
// precision, the product and the difference taken in single precision.
ZoomOffset zoomOffset(double offsetX, double offsetY, double oldScale, float newScale, int imageX, int imageY);

// The offsets (x, y) of a picture shown at `scale` over a view of width x
// height, moved as little as needed to keep the picture on the whole view:
// each between size x (1 - scale) and 0. At a scale of 1 or less, none.
ZoomOffset keptOnView(ZoomOffset offset, double scale, int width, int height);

#pragma once
// Rectangle region shape. A plain record of fixed layout: region models hold
// it by value in fixed arrays, copy and compare it as raw memory and hand it
// to camera plug-ins, so the field order and widths must not change and the
// class has no virtual functions, no heap members and no user-written copy
// or destructor.

#include <QRect>
#include <opencv2/core/mat.hpp>

class QPainter;

class ClustomRect
{
public:
    ClustomRect();

    bool IsSelected() const { return selected; }
    void SetSelected(bool s) { selected = s; }

    // Handle under p on a selected rectangle: corners 0, 2, 4, 6 within
    // 20 px, then edges 7, 3, 1, 5 within a quarter of the side (clamped
    // to 3..50 px). Writes the handle or -1 to *h and to `handle`.
    bool PtInCtrl(QPoint p, int* h);
    // p lies in the screen rectangle widened by 20 px on every side.
    bool Contains(QPoint p) const;
    void setShowA(float sx, float sy)
    {
        showAX = sx;
        showAY = sy;
    }
    // Moves the edges owned by handle h by the drag step from -> to.
    void Resize(int h, QPoint from, QPoint to);
    void GetRectExt(QRect* r) const
    {
        if (r)
            *r = rect;
    }
    // Image rectangle from the screen rectangle and the show factors.
    void setImageRect();
    // 8-bit mask of the image rectangle, every pixel 255.
    cv::Mat UpdateMask() const;
    void Draw(QPainter& painter) const;
    // The same screen and image rectangles: what is stored and detected,
    // not the selection, the handle or the last move.
    bool sameGeometry(const ClustomRect& other) const { return rect == other.rect && imageRect == other.imageRect; }

    QRect rect;      // screen rectangle, inclusive corners
    QRect imageRect; // image rectangle
    bool selected;
    char reserved[3]; // keeps the padding explicit, so member copies equal block copies
    int lastDX;
    int lastDY;
    float showAX;
    float showAY;
    int handle; // handle found by the last PtInCtrl, -1 none
};

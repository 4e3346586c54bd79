/*
 * Hit testing, dragging, image mapping, mask building and drawing for a rectangular region.
 * PtInCtrl turns a touch into a handle number, Resize shifts the edges that such a number owns,
 * and Draw highlights the handle that PtInCtrl stored. Resize changes the screen rectangle alone,
 * so setImageRect must follow it before UpdateMask or sameGeometry is used. setImageRect divides
 * by the show factors, so setShowA must have set them to nonzero values first.
 */
#include "vision/rect.h"

#include <QPainter>
#include <QtDebug>

#include "core/miscfunc.h"
#include "vision/shapemath.h"

namespace {
constexpr int kTouch = 20; // touch reach of corners and of the body in pixels

QRect handleSquare(QPoint c)
{
    // Both corners of a QRect are inclusive, so -10 to +9 makes a square 20 px wide.
    return QRect(QPoint(c.x() - 10, c.y() - 10), QPoint(c.x() + 9, c.y() + 9));
}
} // namespace

ClustomRect::ClustomRect()
    : rect(), imageRect(), selected(false), reserved{}, lastDX(0), lastDY(0), showAX(0), showAY(0), handle(-1)
{
}

bool ClustomRect::PtInCtrl(QPoint p, int* h)
{
    // Cleared even when the rectangle is not selected, so that a later Draw of the selected
    // rectangle shows no handle left from an earlier touch.
    handle = -1;
    int found = -1;
    if (selected) {
        const int x1 = rect.left(), y1 = rect.top(), x2 = rect.right(), y2 = rect.bottom();
        if (PointAround(p, QPoint(x1, y1), kTouch))
            found = 0;
        else if (PointAround(p, QPoint(x2, y1), kTouch))
            found = 2;
        else if (PointAround(p, QPoint(x1, y2), kTouch))
            found = 6;
        else if (PointAround(p, QPoint(x2, y2), kTouch))
            found = 4;
        else {
            // The left and right edges reach a quarter of the width, the top and bottom edges a
            // quarter of the height. For x from 100 to 299, tw is 200 / 4 = 50.
            const int tw = (x2 - x1 + 1) / 4;
            const int th = (y2 - y1 + 1) / 4;
            if (LineAround(p.x(), x1, p.y(), y1, y2, tw))
                found = 7;
            else if (LineAround(p.x(), x2, p.y(), y1, y2, tw))
                found = 3;
            else if (LineAround(p.y(), y1, p.x(), x1, x2, th))
                found = 1;
            else if (LineAround(p.y(), y2, p.x(), x1, x2, th))
                found = 5;
        }
    }
    handle = found;
    if (h)
        *h = found;
    return found >= 0;
}

bool ClustomRect::Contains(QPoint p) const
{
    return p.x() >= rect.left() - kTouch && p.x() <= rect.right() + kTouch && p.y() >= rect.top() - kTouch &&
           p.y() <= rect.bottom() + kTouch;
}

void ClustomRect::Resize(int h, QPoint from, QPoint to)
{
    const int dx = to.x() - from.x();
    const int dy = to.y() - from.y();
    int x1 = rect.left(), y1 = rect.top(), x2 = rect.right(), y2 = rect.bottom();
    bool movedX = true, movedY = true;
    switch (h) {
    case 0:
        x1 += dx;
        y1 += dy;
        break;
    case 1:
        y1 += dy;
        movedX = false;
        break;
    case 2:
        x2 += dx;
        y1 += dy;
        break;
    case 3:
        x2 += dx;
        movedY = false;
        break;
    case 4:
        x2 += dx;
        y2 += dy;
        break;
    case 5:
        y2 += dy;
        movedX = false;
        break;
    case 6:
        x1 += dx;
        y2 += dy;
        break;
    case 7:
        x1 += dx;
        movedY = false;
        break;
    default:
        return;
    }
    rect.setCoords(x1, y1, x2, y2);
    if (movedX)
        lastDX = dx;
    if (movedY)
        lastDY = dy;
}

void ClustomRect::setImageRect()
{
    using shapemath::roundToInt;
    const int x1 = rect.left(), y1 = rect.top(), x2 = rect.right(), y2 = rect.bottom();
    const int ix = roundToInt(x1 / showAX);
    const int iy = roundToInt(y1 / showAY);
    // The size is scaled from the inclusive pixel count, not from the right edge, so it does not
    // depend on how the position was rounded. With showAX 0.5, x from 100 to 199 gives ix 200 and
    // iw 200, and the right edge becomes 399.
    const int iw = roundToInt((x2 - x1 + 1) / showAX);
    const int ih = roundToInt((y2 - y1 + 1) / showAY);
    imageRect.setCoords(ix, iy, ix + iw - 1, iy + ih - 1);
}

cv::Mat ClustomRect::UpdateMask() const
{
    const long rows = long(imageRect.bottom()) - imageRect.top() + 1;
    const long cols = long(imageRect.right()) - imageRect.left() + 1;
    if (!shapemath::maskSizeOk(rows, cols)) {
        // A default QRect has right = left - 1, so both sizes are 0; such an empty rectangle gives
        // an empty mask without a warning.
        if (rows != 0 || cols != 0)
            qWarning() << "rectangle mask not built, image rectangle" << imageRect;
        return cv::Mat();
    }
    return cv::Mat(static_cast<int>(rows), static_cast<int>(cols), CV_8UC1, cv::Scalar(255));
}

void ClustomRect::Draw(QPainter& painter) const
{
    painter.save();
    QPen pen = painter.pen();
    pen.setWidth(3);
    painter.setPen(pen);
    if (!selected) {
        painter.drawRect(rect);
    } else {
        // Corner k has handle 2k and the edge from corner k to the next has 2k + 1, so this
        // clockwise order must match the numbers used in PtInCtrl and Resize.
        const QPoint corners[4] = {QPoint(rect.left(), rect.top()), QPoint(rect.right(), rect.top()),
                                   QPoint(rect.right(), rect.bottom()), QPoint(rect.left(), rect.bottom())};
        for (int k = 0; k < 4; ++k) {
            pen.setColor(handle == 2 * k ? Qt::yellow : Qt::magenta);
            painter.setPen(pen);
            painter.drawRect(handleSquare(corners[k]));
        }
        for (int k = 0; k < 4; ++k) {
            pen.setColor(handle == 2 * k + 1 ? Qt::yellow : Qt::magenta);
            painter.setPen(pen);
            painter.drawLine(corners[k], corners[(k + 1) % 4]);
        }
    }
    painter.restore();
}

/*
 * Keeps a ring in screen pixels, finds which handle a point touches, and turns the ring into a
 * picture box and a pixel mask. Centre and radius describe the same circle as the screen
 * rectangle, so a change to the former needs UpdateRect and a change to the latter UpdateAll. The
 * picture side is derived in order: setShowA, setImageRect, UpdateMask; moving or resizing the
 * ring leaves it stale until setImageRect runs again. PtInCtrl remembers the handle that Draw then
 * highlights.
 */
#include "vision/circle.h"

#include <QPainter>
#include <QtDebug>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "core/miscfunc.h"
#include "vision/shapemath.h"

namespace {
constexpr int kTouch = 20;

QRect handleSquare(QPoint c)
{
    // QRect includes both corner points, so -10 to +9 gives a square 20 px wide.
    return QRect(QPoint(c.x() - 10, c.y() - 10), QPoint(c.x() + 9, c.y() + 9));
}
} // namespace

Circle::Circle()
    : rect(), imageRect(), centerX(0), centerY(0), radius(0), innerRadius(0), imageCenterX(0), imageCenterY(0),
      imageRadius(0), imageInnerRadius(0), selected(false), reserved{}, showAX(0), showAY(0), handle(-1)
{
    UpdateAll();
}

void Circle::UpdateRect()
{
    // The -1 is there because QRect's right and bottom belong to the rectangle: centre 50 and
    // radius 10 give 40 to 59, a width of 20.
    rect.setCoords(centerX - radius, centerY - radius, centerX + radius - 1, centerY + radius - 1);
    if (innerRadius > radius)
        innerRadius = radius;
    else if (innerRadius < 0)
        innerRadius = 0;
}

void Circle::UpdateAll()
{
    // Undoes UpdateRect: 40 to 59 gives half 10 and centre 50. An odd width of 21 also gives 10,
    // so UpdateRect then trims the rectangle to 20.
    const int halfW = (rect.right() - rect.left() + 1) / 2;
    const int halfH = (rect.bottom() - rect.top() + 1) / 2;
    radius = halfW < halfH ? halfW : halfH;
    centerX = rect.left() + radius;
    centerY = rect.top() + radius;
    UpdateRect();
}

bool Circle::PtInCtrl(QPoint p, int* h)
{
    // Cleared first, so an unselected ring or a miss also drops the handle left by an earlier
    // call.
    handle = -1;
    int found = -1;
    if (selected) {
        // 64-bit: a radius read from a damaged document must not overflow.
        const int64_t dx = int64_t(p.x()) - centerX;
        const int64_t dy = int64_t(p.y()) - centerY;
        const int64_t d2 = dx * dx + dy * dy;
        const int64_t outer = int64_t(radius) + kTouch;
        const int64_t inner = int64_t(radius) - kTouch;
        // Squared distances avoid a root: radius 50 accepts 900 to 4900, which is 30 to 70 px from
        // the centre.
        if (!(d2 > outer * outer || d2 < inner * inner)) {
            // Handles run clockwise from 0 at the upper left, odd ones on the axes. The axis bands
            // are tested before the quadrants, otherwise a point near the top would be taken for a
            // corner.
            if (LineAround(p.x(), centerX, kTouch))
                found = p.y() <= centerY ? 1 : 5;
            else if (LineAround(p.y(), centerY, kTouch))
                found = p.x() < centerX ? 7 : 3;
            else if (p.x() < centerX)
                found = p.y() < centerY ? 0 : 6;
            else
                found = p.y() < centerY ? 2 : 4;
        }
    }
    handle = found;
    if (h)
        *h = found;
    return found >= 0;
}

bool Circle::Contains(QPoint p) const
{
    // Tests the widened bounding square, not the circle, so the corners and the hole count as
    // inside, selected or not.
    return p.x() >= rect.left() - kTouch && p.x() <= rect.right() + kTouch && p.y() >= rect.top() - kTouch &&
           p.y() <= rect.bottom() + kTouch;
}

void Circle::Resize(int, QPoint, QPoint to)
{
    const int64_t dx = int64_t(to.x()) - centerX;
    const int64_t dy = int64_t(to.y()) - centerY;
    // The centre stays put and an offset of (30, 40) gives radius 50. UpdateRect then cuts an
    // inner radius that has become too large.
    radius = shapemath::truncToInt(std::sqrt(static_cast<float>(dx * dx + dy * dy)));
    UpdateRect();
}

namespace {
// A double saturated into int (NaN gives 0).
int toInt(double v)
{
    // NaN fails both comparisons below and would reach the cast, which is undefined for it.
    if (std::isnan(v))
        return 0;
    if (v >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// The first and the last picture pixel whose centre lies strictly between
// the screen coordinates lo and hi of an axis with show factor f (last <
// first when none does).
void centresBetween(int lo, int hi, float f, int* first, int* last)
{
    *first = toInt(std::floor(double(lo) / f - 0.5)) + 1;
    *last = toInt(std::ceil(double(hi) / f - 0.5)) - 1;
}
} // namespace

void Circle::setImageRect()
{
    using shapemath::roundToInt;
    imageCenterX = shapemath::truncToInt(centerX / showAX);
    imageCenterY = shapemath::truncToInt(centerY / showAY);
    imageRadius = roundToInt(radius / showAX);
    imageInnerRadius = roundToInt(innerRadius / showAX);
    int x1, x2, y1, y2;
    // Passes centre plus radius, not rect.right(), which is one less. With factor 2, 40 to 60
    // gives pixels 20 to 29; starting at 41 gives 21, as the centre of pixel 20 lies exactly on
    // 41.
    centresBetween(centerX - radius, centerX + radius, showAX, &x1, &x2);
    centresBetween(centerY - radius, centerY + radius, showAY, &y1, &y2);
    imageRect.setCoords(x1, y1, x2, y2);
}

cv::Mat Circle::UpdateMask() const
{
    const long rows = long(imageRect.bottom()) - imageRect.top() + 1;
    const long cols = long(imageRect.right()) - imageRect.left() + 1;
    if (!shapemath::maskSizeOk(rows, cols)) {
        // A ring without a radius has no mask to build, so it returns the empty matrix without a
        // warning.
        if (radius > 0)
            qWarning() << "ring mask not built, picture box" << imageRect;
        return cv::Mat();
    }
    // Each picture pixel's centre taken back to the screen, where the ring
    // is drawn; squared distances to the centre along each axis first.
    const double outer2 = double(radius) * radius;
    const double inner2 = double(innerRadius) * innerRadius;
    std::vector<double> dx2(static_cast<size_t>(cols));
    for (long j = 0; j < cols; ++j) {
        // With left 80, factor 0.5 and centre 50, the first column lies at 80.5 * 0.5 - 50 =
        // -9.75.
        const double dx = (double(imageRect.left()) + j + 0.5) * showAX - centerX;
        dx2[size_t(j)] = dx * dx;
    }
    cv::Mat mask(static_cast<int>(rows), static_cast<int>(cols), CV_8UC1);
    for (int i = 0; i < mask.rows; ++i) {
        uchar* row = mask.ptr<uchar>(i);
        const double dy = (double(imageRect.top()) + i + 0.5) * showAY - centerY;
        const double dy2 = dy * dy;
        for (int j = 0; j < mask.cols; ++j) {
            const double d2 = dx2[size_t(j)] + dy2;
            // An inner radius of 0 gives a full disc, and one equal to the radius gives an empty
            // mask.
            row[j] = (inner2 <= d2 && d2 < outer2) ? 255 : 0;
        }
    }
    return mask;
}

void Circle::Draw(QPainter& painter) const
{
    painter.save();
    QPen pen = painter.pen();
    pen.setWidth(3);
    if (selected) {
        // Top, right, bottom, left: this order makes index k match handle 2k + 1. The diagonal
        // handles have no square, so touching one highlights nothing.
        const QPoint points[4] = {QPoint(centerX, rect.top()), QPoint(rect.right(), centerY),
                                  QPoint(centerX, rect.bottom()), QPoint(rect.left(), centerY)};
        for (int k = 0; k < 4; ++k) {
            QPen handlePen = pen;
            handlePen.setColor(handle == 2 * k + 1 ? Qt::yellow : Qt::magenta);
            painter.setPen(handlePen);
            painter.drawRect(handleSquare(points[k]));
        }
        pen.setColor(Qt::magenta);
    }
    painter.setPen(pen);
    painter.drawEllipse(rect);
    QPen innerPen = pen;
    innerPen.setColor(Qt::yellow);
    painter.setPen(innerPen);
    painter.drawEllipse(QRect(QPoint(centerX - innerRadius, centerY - innerRadius),
                              QPoint(centerX + innerRadius - 1, centerY + innerRadius - 1)));
    painter.restore();
}

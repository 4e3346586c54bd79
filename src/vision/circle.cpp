#include "vision/circle.h"

#include <QPainter>
#include <QtDebug>
#include <cmath>
#include <cstdint>

#include "core/miscfunc.h"
#include "vision/shapemath.h"

namespace {
constexpr int kTouch = 20;

QRect handleSquare(QPoint c)
{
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
    rect.setCoords(centerX - radius, centerY - radius, centerX + radius - 1, centerY + radius - 1);
    if (innerRadius > radius)
        innerRadius = radius;
    else if (innerRadius < 0)
        innerRadius = 0;
}

void Circle::UpdateAll()
{
    const int halfW = (rect.right() - rect.left() + 1) / 2;
    const int halfH = (rect.bottom() - rect.top() + 1) / 2;
    radius = halfW < halfH ? halfW : halfH;
    centerX = rect.left() + radius;
    centerY = rect.top() + radius;
    UpdateRect();
}

bool Circle::PtInCtrl(QPoint p, int* h)
{
    handle = -1;
    int found = -1;
    if (selected) {
        // 64-bit: a radius read from a damaged document must not overflow.
        const int64_t dx = int64_t(p.x()) - centerX;
        const int64_t dy = int64_t(p.y()) - centerY;
        const int64_t d2 = dx * dx + dy * dy;
        const int64_t outer = int64_t(radius) + kTouch;
        const int64_t inner = int64_t(radius) - kTouch;
        if (!(d2 > outer * outer || d2 < inner * inner)) {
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
    return p.x() >= rect.left() - kTouch && p.x() <= rect.right() + kTouch && p.y() >= rect.top() - kTouch &&
           p.y() <= rect.bottom() + kTouch;
}

void Circle::Resize(int, QPoint, QPoint to)
{
    const int64_t dx = int64_t(to.x()) - centerX;
    const int64_t dy = int64_t(to.y()) - centerY;
    radius = shapemath::truncToInt(std::sqrt(static_cast<float>(dx * dx + dy * dy)));
    UpdateRect();
}

void Circle::setImageRect()
{
    using shapemath::roundToInt;
    imageRadius = roundToInt((radius / showAX + radius / showAY) * 0.5f);
    imageInnerRadius = roundToInt((innerRadius / showAX + innerRadius / showAY) * 0.5f);
    imageCenterX = shapemath::truncToInt(centerX / showAX);
    imageCenterY = shapemath::truncToInt(centerY / showAY);
    imageRect.setCoords(imageCenterX - imageRadius, imageCenterY - imageRadius, imageCenterX + imageRadius - 1,
                        imageCenterY + imageRadius - 1);
}

cv::Mat Circle::UpdateMask() const
{
    const long side = 2L * imageRadius;
    if (!shapemath::maskSizeOk(side, side)) {
        if (side != 0)
            qWarning() << "ring mask not built, image radius" << imageRadius;
        return cv::Mat();
    }
    const int r = imageRadius;
    const int64_t outer2 = int64_t(r) * r;
    const int64_t inner2 = int64_t(imageInnerRadius) * imageInnerRadius;
    cv::Mat mask(static_cast<int>(side), static_cast<int>(side), CV_8UC1);
    for (int i = 0; i < mask.rows; ++i) {
        uchar* row = mask.ptr<uchar>(i);
        const int64_t di = i - r;
        for (int j = 0; j < mask.cols; ++j) {
            const int64_t dj = j - r;
            const int64_t d2 = di * di + dj * dj;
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

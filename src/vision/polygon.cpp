#include "vision/polygon.h"

#include <QPainter>
#include <QtDebug>
#include <algorithm>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "core/main.h"
#include "core/miscfunc.h"
#include "vision/shapemath.h"

namespace {
constexpr int kTouch = 20;
constexpr int kSmallSide = 78; // up to this span the margin rectangle is the body

QRect handleSquare(QPoint c)
{
    return QRect(QPoint(c.x() - 10, c.y() - 10), QPoint(c.x() + 9, c.y() + 9));
}

std::vector<cv::Point> toContour(const QPoint* points, int n)
{
    std::vector<cv::Point> contour;
    contour.reserve(n);
    for (int i = 0; i < n; ++i)
        contour.emplace_back(points[i].x(), points[i].y());
    return contour;
}
} // namespace

RePolygon::RePolygon()
    : count(0), rect(), imageRect(), selected(false), hand(false), reserved{}, lastDX(0), lastDY(0), spare(), showAX(0),
      showAY(0), node(-1)
{
    // Both node arrays are (0, 0) through QPoint's own constructor.
}

RePolygon::RePolygon(int n, const QPoint* points) : RePolygon()
{
    if (n > kMaxNodes) {
        qWarning() << "polygon of" << n << "nodes cut to" << kMaxNodes;
        n = kMaxNodes;
    }
    count = n < 0 ? 0 : n;
    if (count > 0 && points)
        std::copy(points, points + count, nodes);
}

bool RePolygon::PtInCtrl(QPoint p, int* n)
{
    int found = -1;
    if (selected) {
        const int used = usedCount();
        for (int i = 0; i < used; ++i) {
            if (PointAround(p, nodes[i], kTouch)) {
                found = i;
                break;
            }
        }
    }
    node = found;
    if (n)
        *n = found;
    return found >= 0;
}

void RePolygon::Resize(int i, QPoint from, QPoint to, float fx, float fy)
{
    lastDX = to.x() - from.x();
    lastDY = to.y() - from.y();
    if (i < 0 || i >= usedCount())
        return;
    const int x = nodes[i].x() + lastDX;
    const int y = nodes[i].y() + lastDY;
    if (x <= 2 || x >= gShowW - 2 || y <= 2 || y >= gShowH - 2)
        return;
    nodes[i] = QPoint(x, y);
    imageNodes[i] = QPoint(shapemath::roundToInt(x / fx), shapemath::roundToInt(y / fy));
}

void RePolygon::BoundingRect()
{
    const int used = usedCount();
    if (used < 2) {
        const QPoint s = nodes[0], im = imageNodes[0];
        imageRect.setCoords(im.x(), im.y(), im.x() - 1, im.y() - 1);
        rect.setCoords(s.x() - kTouch, s.y() - kTouch, s.x() - 1, s.y() - 1);
        return;
    }
    int minX = nodes[0].x(), maxX = minX, minY = nodes[0].y(), maxY = minY;
    int minIX = imageNodes[0].x(), maxIX = minIX, minIY = imageNodes[0].y(), maxIY = minIY;
    for (int i = 1; i < used; ++i) {
        minX = std::min(minX, nodes[i].x());
        maxX = std::max(maxX, nodes[i].x());
        minY = std::min(minY, nodes[i].y());
        maxY = std::max(maxY, nodes[i].y());
        minIX = std::min(minIX, imageNodes[i].x());
        maxIX = std::max(maxIX, imageNodes[i].x());
        minIY = std::min(minIY, imageNodes[i].y());
        maxIY = std::max(maxIY, imageNodes[i].y());
    }
    imageRect.setCoords(minIX, minIY, maxIX - 1, maxIY - 1);
    rect.setCoords(minX - kTouch, minY - kTouch, maxX - 1, maxY - 1);
}

void RePolygon::setImageRect()
{
    const int used = usedCount();
    for (int i = 0; i < used; ++i)
        imageNodes[i] =
            QPoint(shapemath::roundToInt(nodes[i].x() / showAX), shapemath::roundToInt(nodes[i].y() / showAY));
    BoundingRect();
}

bool RePolygon::Contains(QPoint& p) const
{
    if (rect.right() - rect.left() <= kSmallSide || rect.bottom() - rect.top() <= kSmallSide) {
        return p.x() >= rect.left() && p.x() <= rect.right() && p.y() >= rect.top() && p.y() <= rect.bottom();
    }
    const std::vector<cv::Point> contour = toContour(nodes, usedCount());
    return cv::pointPolygonTest(contour, cv::Point2f(float(p.x()), float(p.y())), false) > 0;
}

cv::Mat RePolygon::UpdateMask() const
{
    const long rows = long(imageRect.bottom()) - imageRect.top() + 1;
    const long cols = long(imageRect.right()) - imageRect.left() + 1;
    if (!shapemath::maskSizeOk(rows, cols)) {
        if (rows != 0 || cols != 0)
            qWarning() << "polygon mask not built, image rectangle" << imageRect;
        return cv::Mat();
    }
    cv::Mat mask(static_cast<int>(rows), static_cast<int>(cols), CV_8UC1, cv::Scalar(0));
    const std::vector<cv::Point> contour = toContour(imageNodes, usedCount());
    if (contour.size() < 3)
        return mask; // no area: nothing lies strictly inside
    const int x0 = imageRect.left(), y0 = imageRect.top();
    for (int i = 0; i < mask.rows; ++i) {
        uchar* row = mask.ptr<uchar>(i);
        for (int j = 0; j < mask.cols; ++j) {
            if (cv::pointPolygonTest(contour, cv::Point2f(float(x0 + j), float(y0 + i)), false) > 0)
                row[j] = 255;
        }
    }
    return mask;
}

void RePolygon::Draw(QPainter& painter) const
{
    painter.save();
    QPen pen = painter.pen();
    pen.setWidth(3);
    const int used = usedCount();
    if (selected) {
        if (!hand) {
            for (int i = 0; i < used; ++i) {
                QPen handlePen = pen;
                handlePen.setColor(i == node ? Qt::yellow : Qt::magenta);
                painter.setPen(handlePen);
                painter.drawRect(handleSquare(nodes[i]));
            }
        }
        pen.setColor(Qt::magenta);
    }
    painter.setPen(pen);
    painter.drawPolygon(nodes, used, Qt::OddEvenFill);
    painter.restore();
}

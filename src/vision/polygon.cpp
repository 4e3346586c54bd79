#include "vision/polygon.h"

#include <QPainter>
#include <QtDebug>
#include <QVector>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <type_traits>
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

// Sets to 255 the pixels of `mask` (its pixel (0, 0) is image point (x0,
// y0)) that lie strictly inside the closed polygon of n nodes: the pixels
// for which cv::pointPolygonTest answers > 0, found a row at a time
// instead of a test per pixel. A row is crossed by the edges with one end
// on or above it and the other below it; a pixel is inside when an odd
// number of crossings lie right of it, and is not when it is a node, lies
// on a horizontal edge of the row or exactly on a crossing. Exact in
// integers for every int node.
void fillStrictlyInside(cv::Mat& mask, const PolyNode* nodes, int n, int x0, int y0)
{
    using Wide = __int128;
    const int cols = mask.cols;
    // Right-most pixel (relative to x0) that has point x strictly right of
    // it, clamped to -1 .. cols - 1.
    auto lastLeftOf = [cols](Wide num, Wide den, bool* exact) {
        // floor(num / den) for den > 0
        Wide q = num / den;
        const Wide r = num % den;
        if (r != 0 && num < 0)
            --q;
        *exact = r == 0;
        const Wide last = *exact ? q - 1 : q;
        return int(std::clamp<Wide>(last, -1, cols - 1));
    };
    std::vector<int> lasts;
    std::vector<int> onEdge;
    for (int i = 0; i < mask.rows; ++i) {
        const long long y = static_cast<long long>(y0) + i;
        uchar* row = mask.ptr<uchar>(i);
        lasts.clear();
        onEdge.clear();
        auto edgePixel = [&](long long x) {
            if (x >= x0 && x < static_cast<long long>(x0) + cols)
                onEdge.push_back(int(x - x0));
        };
        PolyNode a = nodes[n - 1];
        for (int k = 0; k < n; ++k) {
            const PolyNode b = nodes[k];
            if (b.y() == y)
                edgePixel(b.x());
            if ((a.y() <= y) == (b.y() <= y)) {
                if (a.y() == y && b.y() == y) {
                    const long long from = std::max<long long>(std::min(a.x(), b.x()), x0);
                    const long long to =
                        std::min<long long>(std::max(a.x(), b.x()), static_cast<long long>(x0) + cols - 1);
                    for (long long x = from; x <= to; ++x)
                        onEdge.push_back(int(x - x0));
                }
            } else {
                // x of the crossing, relative to x0: num / den with den > 0
                Wide den = Wide(b.y()) - a.y();
                Wide num = (Wide(a.x()) - x0) * den + (Wide(y) - a.y()) * (Wide(b.x()) - a.x());
                if (den < 0) {
                    den = -den;
                    num = -num;
                }
                bool exact = false;
                lasts.push_back(lastLeftOf(num, den, &exact));
                if (exact)
                    edgePixel(static_cast<long long>(num / den) + x0);
            }
            a = b;
        }
        // Pixel x has as many crossings right of it as there are entries
        // >= x: the odd counts lie between every second pair of entries
        // taken from the right.
        std::sort(lasts.begin(), lasts.end(), std::greater<int>());
        for (size_t k = 0; k < lasts.size(); k += 2) {
            const int to = lasts[k];
            const int from = k + 1 < lasts.size() ? lasts[k + 1] + 1 : 0;
            if (from <= to)
                std::memset(row + from, 255, size_t(to - from + 1));
        }
        for (int x : onEdge)
            row[x] = 0;
    }
}

std::vector<cv::Point> toContour(const PolyNode* points, int n)
{
    std::vector<cv::Point> contour;
    contour.reserve(n);
    for (int i = 0; i < n; ++i)
        contour.emplace_back(points[i].x(), points[i].y());
    return contour;
}
} // namespace

static_assert(sizeof(PolyNode) == sizeof(QPoint), "nodes are laid out like QPoint");
static_assert(std::is_trivially_default_constructible<PolyNode>::value, "node slots are not written on construction");

RePolygon::RePolygon()
    : count(0), rect(), imageRect(), selected(false), hand(false), reserved{}, lastDX(0), lastDY(0), spare(), showAX(0),
      showAY(0), node(-1)
{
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
    // This one may live anywhere (a temporary on the stack): its free slots
    // are zeroed here.
    std::memset(static_cast<void*>(nodes + count), 0, sizeof(PolyNode) * size_t(kMaxNodes - count));
    std::memset(static_cast<void*>(imageNodes), 0, sizeof(imageNodes));
}

void* RePolygon::operator new(std::size_t size)
{
    if (void* p = std::calloc(1, size))
        return p;
    void* p = ::operator new(size); // reports the failure like any allocation
    std::memset(p, 0, size);
    return p;
}

void RePolygon::operator delete(void* p)
{
    std::free(p);
}

void RePolygon::setNodeCount(int n)
{
    const int before = usedCount();
    count = std::clamp(n, 0, int(kMaxNodes));
    if (before > count) {
        const size_t bytes = sizeof(PolyNode) * size_t(before - count);
        std::memset(static_cast<void*>(nodes + count), 0, bytes);
        std::memset(static_cast<void*>(imageNodes + count), 0, bytes);
    }
}

namespace {
// The fixed fields after the node arrays, as one block.
constexpr size_t kTailAt = offsetof(RePolygon, rect);
constexpr size_t kTailSize = sizeof(RePolygon) - kTailAt;
} // namespace

void RePolygon::copyFrom(const RePolygon& other)
{
    if (&other == this)
        return;
    const int mine = usedCount(), theirs = other.usedCount();
    count = other.count;
    std::memcpy(static_cast<void*>(nodes), other.nodes, sizeof(PolyNode) * size_t(theirs));
    std::memcpy(static_cast<void*>(imageNodes), other.imageNodes, sizeof(PolyNode) * size_t(theirs));
    if (mine > theirs) {
        const size_t bytes = sizeof(PolyNode) * size_t(mine - theirs);
        std::memset(static_cast<void*>(nodes + theirs), 0, bytes);
        std::memset(static_cast<void*>(imageNodes + theirs), 0, bytes);
    }
    std::memcpy(reinterpret_cast<char*>(this) + kTailAt, reinterpret_cast<const char*>(&other) + kTailAt, kTailSize);
}

bool RePolygon::sameAs(const RePolygon& other) const
{
    if (count != other.count)
        return false;
    const size_t used = sizeof(PolyNode) * size_t(usedCount());
    return std::memcmp(nodes, other.nodes, used) == 0 && std::memcmp(imageNodes, other.imageNodes, used) == 0 &&
           std::memcmp(reinterpret_cast<const char*>(this) + kTailAt, reinterpret_cast<const char*>(&other) + kTailAt,
                       kTailSize) == 0;
}

bool RePolygon::sameGeometry(const RePolygon& other) const
{
    if (count != other.count || hand != other.hand || rect != other.rect || imageRect != other.imageRect)
        return false;
    const size_t used = sizeof(PolyNode) * size_t(usedCount());
    return std::memcmp(nodes, other.nodes, used) == 0 && std::memcmp(imageNodes, other.imageNodes, used) == 0;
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
    const int used = usedCount();
    if (used < 3)
        return mask; // no area: nothing lies strictly inside
    fillStrictlyInside(mask, imageNodes, used, imageRect.left(), imageRect.top());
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
    QVector<QPoint> outline(used);
    std::copy(nodes, nodes + used, outline.begin());
    painter.drawPolygon(outline.constData(), used, Qt::OddEvenFill);
    painter.restore();
}

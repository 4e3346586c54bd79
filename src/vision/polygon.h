#pragma once
// Polygon region shape, drawn node by node or free-hand. A plain record of
// fixed layout (see rect.h); room for kMaxNodes nodes.

#include <QPoint>
#include <QRect>
#include <cstddef>
#include <opencv2/core/mat.hpp>

class QPainter;

// One polygon node: two ints laid out like QPoint, but with a trivial
// default constructor, so that constructing a polygon writes none of its
// node slots. Over zero-filled storage (the region model's) the slots that
// were never used stay untouched zero pages.
struct PolyNode
{
    PolyNode() = default;
    constexpr PolyNode(int x, int y) : xp(x), yp(y) {}
    constexpr PolyNode(QPoint p) : xp(p.x()), yp(p.y()) {}
    constexpr operator QPoint() const { return QPoint(xp, yp); }
    constexpr int x() const { return xp; }
    constexpr int y() const { return yp; }
    friend constexpr bool operator==(PolyNode a, PolyNode b) { return a.xp == b.xp && a.yp == b.yp; }
    friend constexpr bool operator!=(PolyNode a, PolyNode b) { return !(a == b); }

    int xp;
    int yp;
};

class RePolygon
{
public:
    static constexpr int kMaxNodes = 8096;

    // The empty polygon. The node slots are not written: they read as zero
    // only over zero-filled storage, which the region model and this class's
    // own operator new provide.
    RePolygon();
    // Copies n screen nodes unchanged (at most kMaxNodes) and zeroes every
    // slot after them; the owner then sets the show factors and calls
    // setImageRect.
    RePolygon(int n, const QPoint* points);

    // Zero-filled, like the region model, so that unused slots are zero.
    static void* operator new(std::size_t size);
    static void operator delete(void* p);

    bool IsSelected() const { return selected; }
    void SetSelected(bool s) { selected = s; }
    void SetHand(bool h) { hand = h; }
    bool getHand() const { return hand; }
    void setNode(int n) { node = n; }

    // First node within 20 px of p on a selected polygon.
    bool PtInCtrl(QPoint p, int* n);
    // Moves node i by the drag step unless the new place is within 2 px of
    // the screen border. Bounding rectangles are left to setImageRect.
    void Resize(int i, QPoint from, QPoint to, float fx, float fy);
    // Screen rectangle (with a touch margin) and image rectangle from the nodes.
    void BoundingRect();
    void setImageRect();
    void setShowA(float sx, float sy)
    {
        showAX = sx;
        showAY = sy;
    }
    // Small polygons are hit by their margin rectangle, others strictly inside.
    bool Contains(QPoint& p) const;
    // 255 where the pixel lies strictly inside the image polygon.
    cv::Mat UpdateMask() const;
    void Draw(QPainter& painter) const;

    // Node count clamped to the array, for readers.
    int usedCount() const { return count < 0 ? 0 : (count > kMaxNodes ? kMaxNodes : count); }

    // Slots at and beyond the node count are zero in both node arrays; every
    // writer keeps it so, and a copy or comparison then needs only the slots
    // in use. setNodeCount sets the count (clamped to 0..kMaxNodes) and
    // zeroes the slots that it gives up; the caller writes the slots below it.
    void setNodeCount(int n);
    // The same result as a block copy of `other` over this polygon, writing
    // only the slots in use by either.
    void copyFrom(const RePolygon& other);
    // The same answer as a block comparison, reading only the slots in use.
    bool sameAs(const RePolygon& other) const;
    // The same nodes, kind and rectangles on screen and in the image: what
    // is stored and detected, not the selection, the node found or the
    // last move.
    bool sameGeometry(const RePolygon& other) const;

    int count;
    PolyNode nodes[kMaxNodes];      // screen nodes, closed from the last back to the first
    PolyNode imageNodes[kMaxNodes]; // image nodes, index for index
    QRect rect;                     // screen bounding rectangle with touch margin
    QRect imageRect;                // image bounding rectangle
    bool selected;
    bool hand;
    char reserved[2];
    int lastDX;
    int lastDY;
    QRect spare; // kept empty
    float showAX;
    float showAY;
    int node; // node found by the last PtInCtrl or setNode, -1 none
};

#pragma once
// Polygon region shape, drawn node by node or free-hand. A plain record of
// fixed layout (see rect.h); room for kMaxNodes nodes.

#include <QPoint>
#include <QRect>
#include <opencv2/core/mat.hpp>

class QPainter;

class RePolygon
{
public:
    static constexpr int kMaxNodes = 8096;

    RePolygon();
    // Copies n screen nodes unchanged (at most kMaxNodes); the owner then
    // sets the show factors and calls setImageRect.
    RePolygon(int n, const QPoint* points);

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

    int count;
    QPoint nodes[kMaxNodes];      // screen nodes, closed from the last back to the first
    QPoint imageNodes[kMaxNodes]; // image nodes, index for index
    QRect rect;                   // screen bounding rectangle with touch margin
    QRect imageRect;              // image bounding rectangle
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

#pragma once
// Ring region shape: an outer circle with an optional hole. A plain record of
// fixed layout (see rect.h).

#include <QRect>
#include <opencv2/core/mat.hpp>

class QPainter;

class Circle
{
public:
    Circle();

    // Screen bounding square from centre and radius; keeps the inner
    // radius within 0..radius.
    void UpdateRect();
    // Centre and radius back from the screen rectangle (the ring sits in
    // its top-left corner), then UpdateRect.
    void UpdateAll();

    bool IsSelected() const { return selected; }
    void SetSelected(bool s) { selected = s; }
    // Handle 0..7 on a selected ring when p lies within 20 px of the outline.
    bool PtInCtrl(QPoint p, int* h);
    bool Contains(QPoint p) const;
    void setShowA(float sx, float sy)
    {
        showAX = sx;
        showAY = sy;
    }
    // New radius from the distance of `to` to the centre.
    void Resize(int h, QPoint from, QPoint to);
    void GetRectExt(QRect* r) const
    {
        if (r)
            *r = rect;
    }
    // The ring in the picture: each axis divided by its own show factor, so
    // an ellipse in picture pixels when the two differ. imageRect holds the
    // picture pixels whose centres lie inside the drawn bounding square; a
    // ring drawn on the screen thus has its picture box inside the picture.
    void setImageRect();
    // Over imageRect, 255 where a picture pixel's centre, taken back to the
    // screen, lies in the drawn ring (inner^2 <= d^2 < radius^2), else 0.
    cv::Mat UpdateMask() const;
    void Draw(QPainter& painter) const;
    // The same ring on screen and in the image (selection and handle aside).
    bool sameGeometry(const Circle& other) const
    {
        return rect == other.rect && imageRect == other.imageRect && centerX == other.centerX &&
               centerY == other.centerY && radius == other.radius && innerRadius == other.innerRadius &&
               imageCenterX == other.imageCenterX && imageCenterY == other.imageCenterY &&
               imageRadius == other.imageRadius && imageInnerRadius == other.imageInnerRadius;
    }

    QRect rect;      // screen bounding square
    QRect imageRect; // picture box (see setImageRect)
    int centerX;
    int centerY;
    int radius;
    int innerRadius;
    int imageCenterX; // centre in picture pixels, truncated
    int imageCenterY;
    int imageRadius; // radii across, in picture pixels (down: radius / showAY)
    int imageInnerRadius;
    bool selected;
    char reserved[3];
    float showAX;
    float showAY;
    int handle;
};

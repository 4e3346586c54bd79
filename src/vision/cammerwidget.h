#pragma once
// The view of one camera. So far only the members that the region model
// uses; the view itself (camera, frames, painting, touch editing) is built
// on top of this class.

#include <QWidget>
#include <opencv2/core/mat.hpp>

class CammerWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CammerWidget(QWidget* parent = nullptr);

    // gShowW / image width and gShowH / image height: screen to image
    // coordinates of the regions; fixed once the camera is open.
    float screenScaleX = 1.0f;
    float screenScaleY = 1.0f;
    // 8-bit mask of every region of the live model (step x region), of the
    // size of the region's image bounding box, 255 inside the shape.
    cv::Mat roiMask[8][100];
};

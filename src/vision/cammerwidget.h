#pragma once
// The view of one camera. So far only the members that the region model
// uses; the view itself (camera, frames, painting, touch editing) is built
// on top of this class.

#include <QRect>
#include <QWidget>
#include <memory>
#include <opencv2/core/mat.hpp>

#include "vision/camerainterface.h"

class CammerSingleton;

// Set by the main window from the parameter set.
extern int gisColor;   // colour cameras in use (4 bytes per pixel)
extern int gisGrayHue; // colour frames: non-zero analyses the grey plane, 0 the hue plane
extern int gTempNum;   // template slots per detection step

class CammerWidget : public QWidget
{
    Q_OBJECT
public:
    explicit CammerWidget(QWidget* parent = nullptr);

    // The view of camera `index`: creates the camera object from the plug-in
    // that listed `info` and opens it; isWorking tells whether it opened.
    CammerWidget(QWidget* parent, int index, _cameraInfo info);
    ~CammerWidget() override;
    _cameraInfo cameraInfo;
    std::unique_ptr<CameraInterface> camera;
    bool isWorking = false;

    // Every region verdict passed and every value 0.
    void clearVerdicts();

    // gShowW / image width and gShowH / image height: screen to image
    // coordinates of the regions; fixed once the camera is open.
    float screenScaleX = 1.0f;
    float screenScaleY = 1.0f;
    // 8-bit mask of every region of the live model (step x region), of the
    // size of the region's image bounding box, 255 inside the shape.
    cv::Mat roiMask[8][100];

    // Frame buffers and per-step images are allocated by the view when its
    // camera opens and are never released while the program runs; the
    // engine only wraps them. Step index 0..7, region index 0..99.
    int cameraIndex = 0;
    int imageW = 0;
    int imageH = 0;
    int pixelCount = 0;                   // imageW x imageH
    int frameLen = 0;                     // bytes of one frame: pixelCount x 4 for colour cameras, else pixelCount
    unsigned char* rawFrame = nullptr;    // newest frame from the camera, frameLen bytes
    unsigned char* detectFrame = nullptr; // frame analysed by detection, frameLen bytes
    unsigned char* grayFrame = nullptr;   // grey or hue plane of a colour frame, pixelCount bytes
    unsigned char* defectMap = nullptr;   // defect mask of the last run or preview, pixelCount bytes
    CammerSingleton* editModel = nullptr; // working copy of the region editor
    // Masks of the edited model's regions, as roiMask.
    cv::Mat editRoiMask[8][100];
    unsigned char* ignoreMask[8] = {}; // per step, pixelCount bytes, 255 = ignore
    unsigned char** templates[8] = {}; // per step, gTempNum buffers of frameLen bytes; slot 0 is current
    int* tempValid[8] = {};            // per step, gTempNum flags: 1 where the slot holds a template
    int tempCount[8] = {};             // templates the step uses
    int curTemp = 0;                   // template slot shown in the region editor
    bool roiOK[8][100];                // verdict of every region in the last run (true = pass)
    bool isOK = true;                  // overall verdict of this camera in the last run
    int roiValue[8][100];              // measured value of every region in the last run
    // Per region: entry 0's left() counts the stored rectangles (at most
    // 99); entries 1..99 are the bounding rectangles of the first 99 blobs,
    // stored as corners (x, y, x + width, y + height) in image pixels.
    QRect roiRects[8][100][100];
    bool isPreview = false; // a parameter preview result is shown
};

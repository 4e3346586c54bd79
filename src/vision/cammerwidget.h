#pragma once
// The view of one camera: it owns the camera object, the frame buffers, the
// two region models (the live one that detection reads and the edited one
// that the region editor changes), the detection engine, the templates,
// ignore masks and recent frames of every detection step, the results of
// the last run and the region parameter panel.
//
// Three coordinate systems: image coordinates are pixels of the camera
// image (imageW x imageH); screen coordinates are the image as shown
// full-screen (gShowW x gShowH), in which every region shape is stored;
// view coordinates are pixels of this widget. screenScale* convert image to
// screen, showScale* image to view, winScale* screen to view.
//
// Everything runs on the GUI thread; the failure-image globals are shared
// with the image-saving thread under pMutexSaveFail only.

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QWidget>
#include <memory>
#include <opencv2/core/mat.hpp>
#include <vector>

#include "vision/camerainterface.h"
#include "vision/circle.h"
#include "vision/rect.h"

class CammerRecong;
class CammerSingleton;
class ColorButton;
class ComboBox;
class QLabel;
class QPainter;
class QTimer;
class Slider;
class WizardPara;

// Set by the main window from the parameter set.
extern int gisColor;   // colour cameras in use (4 bytes per pixel)
extern int gisGrayHue; // colour frames: non-zero analyses the grey plane, 0 the hue plane
extern int gTempNum;   // template slots per detection step

class CammerWidget : public QWidget
{
    Q_OBJECT
public:
    // A view without a camera: tests and tools size it with allocateBuffers.
    explicit CammerWidget(QWidget* parent = nullptr);
    // The view of camera `index`: creates and opens the camera of `info`;
    // only when it opened (isOpen) are the buffers, templates, models,
    // engine, panel and timers built. Starts hidden.
    CammerWidget(QWidget* parent, int index, _cameraInfo info);
    ~CammerWidget() override;

    // Detection steps whose storage is prepared: 8 in multi-detection
    // mode (sysFun 3), else gDNum.
    static int preparedSteps();
    // Sizes the view for frames of width x height (gisColor decides the
    // depth) and allocates, once, every frame buffer and the per-step
    // storage of `steps` steps (templates, recent frames, ignore masks),
    // all zero-filled; tempCount and tempValid start empty. The view owns
    // what it allocates; the engine and the cycle only borrow it.
    void allocateBuffers(int width, int height, int steps);

    // Camera control.
    bool CameraOpen();
    void CameraClose();
    bool CameraStart();
    void CameraStop();
    void initSetting();
    void SetExposeTime();
    void SetAdjustPlus();
    void SetSharp();
    void SetContrast();
    void SetGamma();
    void SetWB();
    void SetWDR();
    void SetHMirror();
    void SetVMirror();
    void SetSpeed();
    void CameraChangeTrig(bool on);
    // Fetches the newest frame into rawFrame; true when it is new. Copies it
    // for display and repaints while the view shows live frames.
    bool UpdateImage();
    void ManualUpdateImage();
    // Reads the camera's defaults into gpWParaBak.
    void RestoreDefaultSettings();
    // Hands the camera this view's live region model.
    void HotCameraUpdateROI();
    int HotCameraGetTemperature(int detect, int funcNO);

    // Ignore masks ("./cammer<c><d>/ignorepoint.bmp").
    void LoadIgnorePoint();
    void SaveIgnorePoint(int detect);
    void DeleteAllFailImage() {}

    // Scale factors from the view's current size.
    void setWinSW();
    void setWinSH();
    void setShowSW();
    void setShowSH();

    // Name of detection step d in the UI language in force.
    static QString stepName(int d);

    CammerSingleton* liveModel = nullptr; // region model that detection uses
    // Working copy of the region editor; the view's own unless a test lends one.
    CammerSingleton* editModel = nullptr;
    CammerRecong* recong = nullptr; // the camera's detection engine
    int cameraIndex = 0;
    char cameraSN[100] = {}; // serial text, NUL-terminated
    QString pluginKey;
    bool isOpen = false;
    int imageW = 0;
    int imageH = 0;
    int pixelCount = 0;        // imageW x imageH
    int frameLen = 0;          // bytes of one frame: pixelCount x 4 for colour cameras, else pixelCount
    float showScaleX = 1.0f;   // view width / imageW
    float showScaleY = 1.0f;   // view height / imageH
    float screenScaleX = 1.0f; // gShowW / imageW; fixed once the camera is open
    float screenScaleY = 1.0f; // gShowH / imageH
    float winScaleX = 1.0f;    // view width / gShowW
    float winScaleY = 1.0f;    // view height / gShowH
    // 8-bit mask of every region of the live model (step x region), of the
    // size of the region's image bounding box, 255 inside the shape.
    cv::Mat roiMask[8][100];
    cv::Mat editRoiMask[8][100]; // the same for the edited model

    // Frame buffers, owned by the view (allocateBuffers).
    unsigned char* dispFrame = nullptr;   // frame shown by the view, frameLen bytes
    unsigned int* dispRGBA = nullptr;     // dispFrame converted for painting, pixelCount pixels
    QImage dispImage;                     // RGB32 over dispRGBA, no copy
    unsigned char* rawFrame = nullptr;    // newest frame from the camera, frameLen bytes
    unsigned char* detectFrame = nullptr; // frame analysed by detection, frameLen bytes
    unsigned char* grayFrame = nullptr;   // grey or hue plane of a colour frame, pixelCount bytes

    QTimer* alarmTimer = nullptr; // alarm blink of the NG display
    QTimer* fpsTimer = nullptr;   // 1000 ms frame-rate poll

    // Touch editing state.
    int hitHandle = -1;
    int touchAction = 0; // 0 nothing, 1 add nodes, 2 move region, 3 drag handle, 5 draw rectangle or ring
    bool isDragging = false;
    ClustomRect drawRect;
    Circle drawCircle;
    QPoint lastPoint;
    QPoint pressPoint;
    QPoint hitPoint;
    QPoint drawPoints[8096] = {}; // nodes being drawn, screen coordinates
    int drawPointCount = 0;
    bool isShapeActive = false;
    bool isPressed = false;
    bool isMaxPara = false;
    bool isStepRun[8] = {};
    QPoint labelPos;

    // Region parameter panel (children of the view).
    Slider* sensSlider = nullptr;
    Slider* areaSlider = nullptr;
    Slider* minWHSlider = nullptr;
    Slider* reserveSlider = nullptr;
    QLabel* funcLabel = nullptr;
    ColorButton* funcButton = nullptr;
    ColorButton* paraSwitchButton = nullptr;
    ComboBox* outCombo = nullptr;
    int sizeMode = 0;
    ColorButton* objectButton = nullptr;
    ColorButton* add10Button = nullptr;
    ColorButton* add1Button = nullptr;
    ColorButton* sub1Button = nullptr;
    ColorButton* sub10Button = nullptr;
    ColorButton* nextRoiButton = nullptr;
    ColorButton* syncButton = nullptr;
    int moveMode = 0; // 0 move the selected region, 1 panel hidden, 2 move every region
    ColorButton* moveToggle = nullptr;
    ColorButton* moveUpButton = nullptr;
    ColorButton* moveDownButton = nullptr;
    ColorButton* moveLeftButton = nullptr;
    ColorButton* moveRightButton = nullptr;
    ColorButton* moveAllButton = nullptr;
    int curRoi = -1;
    int lastRoi = -1;

    // Results of the last run.
    bool roiOK[8][100];
    bool isOK = true;
    bool isReTrain[8] = {}; // the step's next detection frame becomes its template 0
    int roiValue[8][100];
    // Per region: entry 0's left() counts the stored rectangles (at most
    // 99); entries 1..99 are the bounding rectangles of the first 99 blobs,
    // stored as corners (x, y, x + width, y + height) in image pixels.
    QRect roiRects[8][100][100];
    unsigned char* defectMap = nullptr; // defect mask of the last run or preview, pixelCount bytes
    int alarmBlink = 0;                 // blink phase of the NG display
    bool isPreview = false;             // a parameter preview result is shown

    int frameCount = 0;
    int fps = 0;
    qint64 frameTime = 0; // ms of the frame last copied for display; 0 when none was
    int lossCount = 0;
    bool isWorking = true; // the camera answers

    // Per step storage, allocated for the prepared steps only.
    unsigned char* ignoreMask[8] = {};       // pixelCount bytes, 255 = ignore
    unsigned char** templates[8] = {};       // gTempNum buffers of frameLen bytes; slot 0 is current
    int tempCount[8] = {};                   // valid templates of the step
    int curTemp = 0;                         // template slot shown in the region editor
    int* tempValid[8] = {};                  // gTempNum flags: 1 where the slot holds a template
    unsigned char* recentFrames[8][10] = {}; // ring of the last 10 detection frames, frameLen bytes each
    QString recentTimes[8][10];              // "yyyy-MM-dd hh.mm.ss" of each ring entry
    int curRecent = 0;
    int recentCount[8] = {}; // frames put into each ring since start
    bool canSoftTrigger = true;
    bool isPolygonClosed = false;
    std::unique_ptr<CameraInterface> camera;

signals:
    void clicked(QPoint point);

public slots:
    void SaveReTrainImage(int detect);
    void SaveFailImage(int detect, int isOk);
    void UpdateFailImage(int detect, int index);
    // The region parameter panel and region editing (still to come).
    void SavePolygon() {}
    void SlotCopyArea(QPoint) {}
    void CopyPara() {}
    void TimerShowAlarm();
    void TimerFPS();
    void SlotSensitivity(int) {}
    void SlotArea(int) {}
    void SlotMinWH(int) {}
    void SlotReserve(int) {}
    void SlotOutN(int) {}
    void SlotChangeFunc() {}
    void SlotChangeParaShow() {}
    void SlotChangeObject() {}
    void SlotAdd10() {}
    void SlotAdd1() {}
    void SlotSub1() {}
    void SlotSub10() {}
    void SlotSize(int) {}
    void SlotNextROI() {}
    void SlotSyncParam() {}
    void SlotMove(int, int) {}
    void SlotMoveT() {}
    void SlotMoveB() {}
    void SlotMoveL() {}
    void SlotMoveR() {}
    void SlotMoveAll() {}
    void ShowHideROIPara() {}
    void SlotLoss();
    void SlotCheckDoubleClicked(QPoint point);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildPanel();
    void loadTemplates(int steps);
    // One reconnection attempt of a lost camera, once a second until it answers.
    void reconnectTick();
    // Chooses gpWParaBak while the settings page shows, else gpWPara.
    static const WizardPara* settingSource();
    void clearVerdicts();
    // Fills dispRGBA from dispFrame.
    void refreshRGBA();
    void paintRecord(QPainter& p, int source);
    void paintRecent(QPainter& p);
    void paintLive(QPainter& p);
    // Region outline and label of one region in the live drawing.
    void paintRegion(QPainter& p, const CammerSingleton& m, int step, int r, bool editing, QString& keptLabel);

    // Owned storage behind the borrowed pointers above.
    std::vector<std::unique_ptr<unsigned char[]>> mBlocks;
    std::vector<std::unique_ptr<unsigned char*[]>> mSlotTables;
    std::vector<std::unique_ptr<int[]>> mFlagTables;
    std::unique_ptr<CammerSingleton> mLiveModel;
    std::unique_ptr<CammerSingleton> mEditModel;
    std::unique_ptr<CammerRecong> mRecong; // declared after the models: destroyed before them
    QTimer* mReconnectTimer = nullptr;     // retries a lost camera; child of the view
};

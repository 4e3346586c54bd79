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
#include <QSize>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <atomic>
#include <memory>
#include <opencv2/core/mat.hpp>
#include <vector>

#include "platform/zeropages.h"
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
// Side of the draw-hint mark the editing view paints while a slider moves; the
// main window's draw-hint timer sets it back to 0.
extern int gDrawHint;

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
    // what it allocates; the engine and the cycle only borrow it. The
    // buffers are zero pages until written (platform/zeropages.h): a slot
    // or ring entry that is never stored costs no resident memory.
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

    // Ignore masks ("./cammer<c><d>/ignorepoint.bmp"). A mask file is
    // loaded only when whole; one that is not is as if missing (nothing
    // ignored), logged and added to notWholeFiles. A save writes beside
    // and keeps the old file on any failure (false, logged, the file noted
    // in notStoredFiles); the step's mask in memory is then read back from
    // the file, so the detection ignores what the disk holds.
    void LoadIgnorePoint();
    bool SaveIgnorePoint(int detect);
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

    // Touch editing state (viewediting.cpp).
    int hitHandle = -1;  // handle or node of the selected shape under the last press
    int touchAction = 0; // 0 nothing, 1 add nodes, 2 move region, 3 drag handle, 5 draw rectangle or ring
    // A rectangle or ring is being dragged out, moved or reshaped.
    bool isDragging = false;
    ClustomRect drawRect;         // rectangle being dragged out
    Circle drawCircle;            // ring being dragged out
    QPoint lastPoint;             // edit point of the previous step of a drag
    QPoint pressPoint;            // edit point where the current touch began
    QPoint hitPoint;              // point of the last successful region hit test
    QPoint drawPoints[8096] = {}; // nodes being drawn, screen coordinates
    int drawPointCount = 0;
    // A polygon is being drawn, moved or reshaped.
    bool isShapeActive = false;
    bool isPressed = false; // an editing touch is down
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
    bool isWorking = true; // the camera answers with frames this view can take
    // Why a view is judged lost for the whole run whatever its camera
    // does: its position had no camera at start (Missing: no buffers,
    // models or engine either), or the cameras could not be placed at start
    // (UnknownPlace). isWorking stays false.
    enum class Hold
    {
        None,
        Missing,
        UnknownPlace
    };
    Hold hold = Hold::None;
    // Judged lost for `why` (not None) from now on.
    void holdLost(Hold why);
    // The camera came back with pictures of another size than the one the
    // view's buffers, regions, templates and masks were made for: judged
    // lost, and no frame of it taken, until it reports that size again.
    bool otherSize = false;
    QSize cameraSize; // picture size the camera reported last
    // One reconnection attempt of a lost camera (the retry timer's, and the
    // main window's camera check); once it answers, its settings are sent
    // again and its picture size read: true when it works with pictures of
    // the view's size.
    bool reconnectOnce();
    // The camera reported a loss that SlotLoss has not taken yet: set in
    // the reporting thread, so a loss report still queued for the GUI
    // thread already counts.
    std::atomic<bool> lossReported{false};
    // The frame held was taken before the camera's last loss: set by the
    // loss, cleared by the next new frame of the working camera.
    bool frameBeforeLoss = false;
    // A detection may judge the frame held: the camera answers, and took it
    // since the start and after its last loss (a camera that waits for the
    // machine's trigger may have taken none yet: its buffer is empty).
    bool frameUsable() const { return isWorking && frameCount > 0 && !frameBeforeLoss && !lossReported.load(); }

    // Per step storage, allocated for the prepared steps only.
    unsigned char* ignoreMask[8] = {};       // pixelCount bytes, 255 = ignore
    unsigned char* editIgnoreMask[8] = {};   // the editor's edited ignoreMask, pixelCount bytes
    bool ignoreEdited[8] = {};               // editIgnoreMask holds the step's edits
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
    // Template and ignore-mask files that were there but not whole (cut
    // short) when the view loaded them: what this camera must be taught again.
    QStringList notWholeFiles;
    // Template and ignore-mask files whose last save the disk did not take,
    // each "<file> (<reason>)": the files before them stay in force. A later
    // save of the same file that goes through takes its entry out.
    QStringList notStoredFiles;
    // The entry of notStoredFiles for file `name` of step `detect`
    // ("ignorepoint.bmp", "template0.bmp"), "" when its last save went through.
    QString notStored(int detect, const QString& name) const;
    // Slot 0 of the step holds the generated stand-in, not a taught picture:
    // only while no slot of the step holds a taught template.
    bool standIn[8] = {};
    // The region editor's questions of this view (copying a region) that
    // wait, and the count of their endings: the editor ends them when an
    // alarm resets its page or the page goes, and an answer given after
    // that acts on nothing.
    int editQuestions = 0;
    int editQuestionEnds = 0;

    // After a change of the step's used slots (a template stored or its
    // file removed): the stand-in leaves slot 0 once any slot holds a taught
    // template and fills it while none does; tempCount is counted again; and
    // while the step is in use its matchers are trained again at once, so
    // the next check judges on what the slots hold, as after a start.
    void settleTemplates(int step);
    // The templates and ignore masks of every prepared step read again from
    // their files (others put in their place, as a parameter group) and in
    // force at once.
    void reloadTaught();

signals:
    void clicked(QPoint point);

public slots:
    // Makes the newest frame the analysed and shown frame of step `detect`
    // and stores it as template 0, written beside and moved into place when
    // whole; only then does it become the step's template 0 in memory, in
    // force at once (settleTemplates).
    // False (logged, noted in notStoredFiles) when it cannot be stored: the
    // old file and the old template 0 stay in force, and shown.
    bool SaveReTrainImage(int detect);
    void SaveFailImage(int detect, int isOk);
    void UpdateFailImage(int detect, int index);
    // Completes the polygon or free-hand stroke being drawn as a new region
    // of the edited step (at least 3 nodes; at most 8095 are kept).
    void SavePolygon();
    // After confirmation, copies the selected region (or the one selected
    // before, or the last one) to a new region centred on screen point p2;
    // nothing once the editor ended the question (editQuestionEnds).
    void SlotCopyArea(QPoint p2);
    // Copies the regions of steps that share one parameter set in the live
    // model (working modes 0, 1 and 2).
    void CopyPara();
    // CopyPara stored in PARAM.db (a copy of the parameter manager's query)
    // and only then put in force; false, nothing changed and `why` set,
    // when the disk did not take it.
    bool storeSharedCopy(QSqlQuery query, QString* why);
    void TimerShowAlarm();
    void TimerFPS();
    // The panel's sliders write the shown value (or bound) into the
    // selected region of the edited model and preview it.
    void SlotSensitivity(int value);
    void SlotArea(int value);
    void SlotMinWH(int value);
    void SlotReserve(int value);
    void SlotOutN(int index);
    // Next enabled detection type for the selected region, with its initial parameters.
    void SlotChangeFunc();
    // Switches the packed sliders between the lower and the upper bounds.
    void SlotChangeParaShow();
    // Cycles the part of the selected shape that the adjust buttons change.
    void SlotChangeObject();
    void SlotAdd10() { SlotSize(0); }
    void SlotAdd1() { SlotSize(1); }
    void SlotSub1() { SlotSize(2); }
    void SlotSub10() { SlotSize(3); }
    // Changes the selected shape by one pixel or step (direction 0..3).
    void SlotSize(int direction);
    // Selects the next region under the last hit point.
    void SlotNextROI();
    void SlotSyncParam();
    // Moves the selected region, or every region of the step in moveMode 2.
    void SlotMove(int dx, int dy);
    void SlotMoveT() { SlotMove(0, -1); }
    void SlotMoveB() { SlotMove(0, 1); }
    void SlotMoveL() { SlotMove(-1, 0); }
    void SlotMoveR() { SlotMove(1, 0); }
    void SlotMoveAll();
    // Refreshes the whole parameter panel for the current selection.
    void ShowHideROIPara();
    void SlotLoss();
    void SlotCheckDoubleClicked(QPoint point);

public:
    // Initial parameters of a new region of a detection type (callers set
    // the four to 0 first); false for an unknown type.
    static bool GetFuncInitParam(int funcType, int& p1, int& p2, int& p3, int& p4);

    // Region selection and editing, all on the edited model in the step the
    // region editor shows. Points are screen coordinates.
    void setCurRoi(int r);
    // Ends the selection and the drawing state (the tool and the drawn
    // nodes stay while drawing continuously).
    void DeselectROI();
    bool PtInRegion(QPoint p);
    // Finds the region under p, the selected one first, and selects it.
    bool PtInRect(QPoint p);
    bool PtInRectMove(QPoint p);
    // Makes the first region whose shape is marked selected the current one.
    bool GetSelectedRect();
    // Deletes region r of the edited step: clears the ignore-alarm pixels
    // under it in the step's edited ignore mask and moves the later regions
    // down. Nothing is stored or in force before storeEdits.
    void DeleteROI(int r);
    // Mask hand-over: live masks (the region masks and the ignore masks) to
    // the edited ones, and the region masks back.
    void BackMask();
    void RestorMask();

    // What storeEdits put in force.
    struct EditsStored
    {
        bool regions = false; // the edited regions (in PARAM.db)
        bool masks = false;   // an edited ignore mask (in its file)
        bool whole = false;   // every edit: the edited model and masks equal those in force
        QString failed;       // "<file> (<reason>)" of the store the disk did not take
    };
    // Stores the region editor's edits and puts in force what the disk then
    // holds: the edited regions (the steps that share parameters copied
    // when `copyShared`) in PARAM.db through `query`, then each edited
    // ignore mask that differs from the one in force in its file. All or
    // nothing: when a mask is not taken, what this store wrote is put back;
    // only what cannot be put back stays, in force as stored. Until stored
    // whole the edits stay in the edited model and masks.
    EditsStored storeEdits(bool copyShared, QSqlQuery query);
    // Ignore masks of the editor: a region deleted there takes the points
    // under it away in the step's edited mask, which is made from the mask
    // in force on first use (ignoreEdited) and dropped by BackMask.
    unsigned char* editedIgnore(int d);
    // The mask the editor shows for step d: the edited one once in use.
    const unsigned char* shownIgnore(int d) const;
    // An edited ignore mask differs from the one in force.
    bool ignoreEditsDiffer() const;
    // Image point and pixel value under view point (x, y), for the main window.
    void MUpdateXYV(int x, int y);
    QPoint getPointsCenter() const;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildPanel();
    // Templates of the prepared steps from "./cammer<c><d>/template<t>.bmp";
    // a file that is not whole counts as missing (see notWholeFiles).
    void loadTemplates(int steps);
    // The ignore mask of one step from its file (all zero without one).
    void loadIgnoreMask(int step);
    // Writes `mask` as the ignore-mask file of `step` (noted in
    // notStoredFiles); false, the file before kept, when not taken.
    bool storeIgnoreMask(int step, const unsigned char* mask);
    // The edited region masks into `into`, except the steps that the copy
    // of shared steps fills (RestorMask, for the live masks).
    void editedMasksInto(cv::Mat (*into)[100]) const;
    // `model` and its region masks become the live ones.
    void putRegionsInForce(const CammerSingleton& model, const cv::Mat (*masks)[100]);
    // Notes the outcome of a save of `file` in notStoredFiles.
    void noteStored(const QString& file, bool stored, const QString& why);
    // The picture of a template or ignore-mask file: null when the file is
    // missing or not whole; a file not whole is logged and noted.
    QImage readTaughtFile(const QString& file);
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
    // Step being edited (0..7).
    static int editStep();
    // Marks the shape of region r of the edited step selected or not.
    void markSelected(int r, bool on);
    // Region r's shape contains p or has a handle there.
    bool hitRegion(int r, QPoint p);
    // Show factors, image geometry and edit mask of region r after a change.
    void finishEditedShape(int r);
    // Marker position of region r: its top-left corner or first node, 26 px up.
    QPoint markerOf(int r) const;
    // Completes a dragged-out rectangle or ring as region n of the step.
    void createDrawnRegion(int drawMode);
    // Type and parameters of new region n: chosen for the first, copied after.
    void initNewRegion(int n);
    void placePanel();
    void resetSliders();
    // Edit point of a view point: the zoom undone.
    QPoint editPoint(QPoint pos) const;

    // Owned storage behind the borrowed pointers above.
    std::vector<ZeroPages> mBlocks;
    std::vector<std::unique_ptr<unsigned char*[]>> mSlotTables;
    std::vector<std::unique_ptr<int[]>> mFlagTables;
    std::unique_ptr<CammerSingleton> mLiveModel;
    std::unique_ptr<CammerSingleton> mEditModel;
    std::unique_ptr<CammerRecong> mRecong; // declared after the models: destroyed before them
    QTimer* mReconnectTimer = nullptr;     // retries a lost camera; child of the view
    // The camera was lost and has not answered a Reconnect since.
    bool mReconnectDue = false;
    // The camera's pictures are known to be of the view's size: set when
    // it opened, cleared by a loss, set again when its size is read back.
    // GetImage is called only while set.
    bool mFramesFit = false;
    // Reads the camera's picture size: another size than imageW x imageH
    // sets otherSize (told to the window once per size), the view's size
    // clears it.
    void checkCameraSize();
};

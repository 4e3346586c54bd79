#pragma once
// The main window: owns the screens, the timers and the moulding cycle. It
// answers the calls of the layers below through their hooks (MainHooks,
// KitHooks, VisionHooks), registered while it exists.

#include <QDir>
#include <QRgb>
#include <QVector>
#include <QWidget>
#include <memory>
#include <vector>

#include "core/mainhooks.h"
#include "vision/visionhooks.h"
#include "widgets/kithooks.h"

class CammerWidget;
class ColorButton;
class FloatSlider;
class QLabel;
class QSettings;
class QTimer;
class RecordLog;
class SaveFialImageThread;

class MoJuWizard : public QWidget, public MainHooks, public KitHooks, public VisionHooks
{
    Q_OBJECT
public:
    // Builds the whole window in its fixed order: screen size, counter file,
    // shared boxes and keypads, the IO board driver (not yet polling), the
    // camera views, the fixed widgets, the folders, the timers, the start
    // record. The parent argument is not used (the window has none).
    explicit MoJuWizard(QWidget* parent = nullptr);
    ~MoJuWizard() override;

    CammerWidget* camWidgets[8] = {}; // index = camera index; null where no camera opened
    void buildCameraViews();

    // While true the cycle saves every analysed frame as a test image;
    // not stored with the parameters, so off at every start.
    bool isSaveMode = false;

    int editDetect = 0; // detection step selected in the region editor (0 to 7)
    int drawMode = 0;   // drawing tool of the region editor, 0 none
    // Detection step the cycle is working on; set by the cycle before the
    // frame is aligned and analysed.
    int curDetect = 0;
    int runState = 1;   // 1 detecting, 3 stopped
    int alarmState = 0; // 0 normal, 2 NG alarm shown, 3 region editing

    // 1 while the backlight is off, 0 while it is on; kept by LCDOnOff.
    int isScreenOff = 0;
    // Consecutive NG results toward the product alarm, and the latched alarm.
    int productNGCount = 0;
    int productAlarm = 0;

    // Layout and zoom of the camera views.
    int curCamera = 0; // camera shown alone, or numCamera while all are tiled
    double mScale = 1.0;
    double mOffsetX = 0.0;
    double mOffsetY = 0.0;
    int mImageX = 0; // image point under the finger, the zoom centre
    int mImageY = 0;
    int mLastX = 0; // pan anchor in screen pixels
    int mLastY = 0;

    // Grey ramp with opaque alpha, colour table of every 8-bit image.
    QVector<QRgb> colorTable;
    // Failure-image folders per camera and detection: [0] NG, [1] OK.
    QDir alarmDirs[8][8][2];
    QDir recordDir;                       // "./RECORD"
    std::unique_ptr<RecordLog> recordLog; // the operation log (connection "dbRecord") and its day
    // The image-saving worker and the failure-image buffers it reads
    // (gpFailImage points into them), 2 per camera and detection.
    std::unique_ptr<SaveFialImageThread> saveFailThread;
    std::vector<std::unique_ptr<unsigned char[]>> failImageBlocks;
    QSettings* countSettings = nullptr; // production counters, owned by the application object

    // Fixed widgets.
    ColorButton* helpButton = nullptr;
    QLabel* versionLabel = nullptr;
    QLabel* modeLabel = nullptr;
    QLabel* statusLabel = nullptr;
    FloatSlider* zoomSlider = nullptr;
    // Shown in place of the views when not a single camera could be opened.
    QLabel* noCameraView = nullptr;

    // Timers; all children of the window.
    QTimer* runTimer = nullptr;
    QTimer* debounceTimer[8] = {};
    QTimer* inputTimeoutTimer = nullptr;
    QTimer* delayTimer[8] = {};
    QTimer* showTimer = nullptr;
    QTimer* outNGTimer = nullptr;
    QTimer* clampPulseTimer = nullptr;
    QTimer* ejectorPulseTimer = nullptr;
    QTimer* seqOutTimer = nullptr;
    QTimer* clearNGTimer = nullptr;
    QTimer* ejectorReleaseTimer = nullptr;
    QTimer* dateCheckTimer = nullptr;
    QTimer* ledTimer = nullptr;
    // Switches the backlight off when it runs out (TimerLCD); restarting it
    // with start(ms) postpones the screen-off.
    QTimer* screenOffTimer = nullptr;

    // Appends one row to the operation log (table RECORD of RECORD.db):
    // time "hh.mm.ss", the account's type name, the remark, the type, the
    // account name, every value stored as it is; the row (without the
    // account name) also goes to the peer. Nothing is written or sent when
    // RECORD.db cannot be opened. GUI thread only.
    void InsertRecord(QString remark, QString type) override;
    // The gate before the operation log is cleared: with the parameter
    // lock (isPswUsed) on, the system-parameter right is needed.
    bool CheckRoot();
    // Before a planned reboot, power-off or exit: releases the parameter
    // database, closes the operation-log connection and waits 500 ms.
    void FLushAll() override;

    bool saveMode() const override { return isSaveMode; }
    void setSaveMode(bool on) override { isSaveMode = on; }
    int editingStep() const override { return editDetect; }
    int detectingStep() const override { return curDetect; }
    int shownCamera() const override;
    float zoomOffsetX() const override { return float(mOffsetX); }
    float zoomOffsetY() const override { return float(mOffsetY); }
    float zoomScale() const override { return float(mScale); }
    // A dark screen comes back on and the screen-off timer starts again.
    void wakeScreen() override;
    // Close permit (output 0) and alarm (output 2) off, handed to the IO
    // thread; the NG run and the latched alarm cleared.
    void clearProductAlarm() override;
    void stopWatchdog() override;
    void repaintMain() override { update(); }

    // Pans the zoomed camera image by the finger's movement (only while
    // zoomed in) and keeps the zoom slider from returning to 1.0.
    void updateMScale(int x, int y);
    // Shows the zoom slider when the zoom feature is on and one camera is
    // shown alone; otherwise hides it.
    void showhideMscale();
    void showhideMscale(bool visible);
    void showhideHelp(bool visible);
    void showhideVersion(bool visible);

    // Resets the outputs to their rest state for detection and marks
    // detection as running.
    void StartDetect();

    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

public slots:
    // The moulding-cycle tick; the IO thread's sigIOChange runs it at once
    // on an input change.
    void Run();
    // Screen-off timer ran out: stops it and switches the backlight off.
    void TimerLCD();
    // Once a second: LED 5 steady while detection is stopped, else blinking.
    void SlotFPS();
    // Lays the camera views out for curCamera and numCamera.
    void ChangeCammer();
    // Applies a zoom scale around the image point under the finger.
    void MScale(float scale);
    void MScaleSetToMin();
    // Deletes every row of the current day's operation log.
    void ClearRecord();
    // Daily check (every 60 s): a new date puts the log's day away into
    // "./RECORD" and starts the new day.
    void SlotCheckDate();

private:
    void openRecordLog();
    void closeRecordLog();
    void readRecordDate();
    void makeFolders();
    void startSavingImages();
    void watchKeypads();
    void buildFixedWidgets();
    void createTimers();
};

extern MoJuWizard* gpWin; // the main window

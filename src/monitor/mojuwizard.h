#pragma once
// The main window: owns the screens, the timers and the moulding cycle. It
// answers the calls of the layers below through their hooks (MainHooks,
// KitHooks, VisionHooks), registered while it exists.

#include <QDir>
#include <QList>
#include <QRgb>
#include <QVector>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "accounts/accountinfo.h"
#include "core/mainhooks.h"
#include "monitor/cyclerules.h"
#include "monitor/cyclesequence.h"
#include "monitor/standingstate.h"
#include "monitor/visionanswers.h"
#include "platform/zeropages.h"
#include "widgets/kithooks.h"

class CammerWidget;
class ColorButton;
class DrawROIWidget;
class FloatSlider;
class IndexButton;
class IOStatusWidget;
class QLabel;
class QSettings;
class QTimer;
class RecordLog;
class SaveFialImageThread;
class WarnBox;

class MoJuWizard : public QWidget, public MainHooks, public KitHooks, public VisionAnswers
{
    Q_OBJECT
public:
    // Builds the whole window in its fixed order: screen size, counter file,
    // shared boxes and keypads, the IO board driver (not yet polling), the
    // camera views, the fixed widgets, the folders, the timers, the start
    // record. The parent argument is not used (the window has none).
    explicit MoJuWizard(QWidget* parent = nullptr);
    ~MoJuWizard() override;

    // index = camera position; a position whose camera did not open has a
    // view judged lost (CammerWidget::Hold::Missing)
    CammerWidget* camWidgets[8] = {};
    void buildCameraViews();
    // The box of its own that tells at the start which cameras must be
    // taught again (tellNotWholeFiles): no later warning takes its place.
    // Made only when there is something to tell; a child of the window.
    WarnBox* notWholeBox = nullptr;
    // The box of its own that tells which cameras are judged lost whatever
    // they do: missing at the start, or back with pictures of another size.
    WarnBox* cameraNoticeBox = nullptr;
    // The box of its own that tells which template and ignore-mask files of
    // a re-sampling the disk did not take (tellNotStored).
    WarnBox* notStoredBox = nullptr;
    // The boxes of their own that tell that the cycle state file and the
    // counter file cannot be written; each goes once its file is stored.
    WarnBox* standingNoticeBox = nullptr;
    WarnBox* countsNoticeBox = nullptr;
    // The boxes of their own of the notices that come by themselves, so
    // that none is written into a message of the shared box that waits for
    // a touch: a camera lost (text 39) and back (text 656; the lost-camera
    // box tells a loss instead while isCameraDisconnect is on), no input
    // signal (text 335; it goes with the next cycle), a template update not
    // stored, the save disk pulled or a copy to it failed, stored regions
    // past the picture, records held in memory, region edits an NG alarm
    // dropped in the region editor.
    WarnBox* lossNoticeBox = nullptr;
    WarnBox* inputNoticeBox = nullptr;
    WarnBox* updateNoticeBox = nullptr;
    WarnBox* diskNoticeBox = nullptr;
    WarnBox* regionsNoticeBox = nullptr;
    WarnBox* recordsNoticeBox = nullptr;
    WarnBox* editsDroppedNoticeBox = nullptr;
    // Shows `text` in `box`, one of the window's boxes of their own, made
    // (a child of the window) when first needed.
    void showNotice(WarnBox*& box, const QString& text);
    // Per camera: the failure of its template auto update has been told
    // (tellTemplateUpdate); cleared by its next update that is stored.
    bool templateUpdateTold[8] = {};
    // The templates the auto update replaced since the last TimerShow, which
    // retrains them (bit c * 8 + d: camera c, detection d).
    quint64 templatesToRetrain = 0;

    // While true the cycle saves every analysed frame as a test image;
    // not stored with the parameters, so off at every start.
    bool isSaveMode = false;

    int editDetect = 0; // detection step selected in the region editor (0 to 7)
    int drawMode = 0;   // drawing tool of the region editor, 0 none
    // Detection step the cycle is working on; set by the cycle before the
    // frame is aligned and analysed.
    int curDetect = 0;
    int runState = 1;   // 1 detecting, 3 stopped
    int alarmState = 0; // 0 normal, 1 OK shown, 2 NG alarm shown, 3 region editing

    // The moulding cycle's state; GUI thread only.
    // The steps due, the multi-detection sequence and the start's hold.
    CycleSequence cycle;
    // Per trigger input: seen (and debounced), not yet consumed.
    bool latchedInput[CycleRules::kTriggerInputs] = {};
    int input2Count = 0;        // edges of input 2 counted toward ignoreInput2Times
    float delayRemain[8] = {};  // remaining trigger delay per detection, seconds
    int imageState[8][8] = {};  // per camera and detection: failure-image state (0 to 10)
    int reCheckLeft[8] = {};    // re-checks left per detection
    int reChecking = 0;         // an NG waits for a re-check
    int virtualInput = -1;      // input treated as triggered on the next trigger pass
    int manualDetect = 8;       // detection of a manual snapshot; gDNum means none
    int forcedDetect = -1;      // detection started without its trigger, -1 none
    int doorTriggered = 0;      // 1 while the safety door runs the last detection
    int leftSide = 1;           // modes 1 and 2: 1 left pair, 0 right pair (setSide)
    int cycleKind = 0;          // 0 normal, 1 first after re-sampling, 2 manual snapshot
    int cyclePhase = 3;         // 1 a trigger delay counts, 2 evaluated, 3 shown
    int cycleTime = 0;          // 0.1 s between the last two cycle starts
    int lastCycleStamp = 0;     // 0.1 s wall clock of the last cycle start
    bool cycleCameraNG[8] = {}; // camera had an NG in a counted step of this cycle
    bool extraOutput[4] = {};   // marks for outputs 4 to 7
    bool camerasOk = true;      // all cameras answered at the last check
    qint64 camerasBackMs = -1;  // monotonic ms the cameras answered again after a loss, -1 if not waiting
    qint64 reCheckWaitMs = -1;  // monotonic ms a due re-check began to wait for usable frames, -1 if not waiting
    bool inputTimeoutShown = false;
    // The same as reCheckWaitMs for the start's due mold check (runStartCheck).
    qint64 startCheckWaitMs = -1;
    int shownDetect = 0; // detection whose OK is shown
    bool lastResultNG = false;
    int pendingSeqOutput = 0; // multi-detection: an output waits to be cut again
    int pendingSeqOutputNo = -1;
    int cTrigImage = 0;              // cameras that delivered a frame since the last image trigger
    int lastDelay = 0;               // 0.1 s delay of the detection started last
    bool detectReleased[8][8] = {};  // per camera and detection: released from the alarm
    bool templateMissing[8][8] = {}; // per camera and detection: next frame becomes template 0
    qint64 runCount = 0;             // ticks run
    bool mEndTick = false;           // the trigger pass ends the tick now
    // Inputs (bit i) given while a trigger delay of the open cycle counted,
    // for a later detection of that cycle: served once no delay counts,
    // dropped by a new cycle, a stop or a start.
    int keptInputs = 0;
    // Counts up at each raise and each end of an NG alarm: the self-clear
    // acts only on the alarm it was started for (clearNGSerial).
    int alarmSerial = 0;
    int clearNGSerial = -1;
    // The cuts of the outputs, stamped, and per releasing pulse its stamp
    // and the outputs it may release when it runs out.
    CycleRules::OutputClaims claims;
    struct PulseOwner
    {
        quint64 from = 0;
        int outputs = 0;
    };
    PulseOwner clampPulseOwner;     // clampPulseTimer
    PulseOwner ejectorPulseOwner;   // ejectorPulseTimer
    PulseOwner outNGOwner;          // outNGTimer
    PulseOwner ejectorReleaseOwner; // ejectorReleaseTimer
    // Multi-detection: what a manual snapshot must leave of the cycle, put
    // back once the snapshot's result is in or, when it raised the alarm,
    // once that alarm is released.
    struct HeldCycle
    {
        int detect = -1;  // the snapshot's detection; -1 no snapshot under way
        int pending = 0;  // its cameras the cycle still has it due on
        int delayed = -1; // the detection whose trigger delay counted, -1 none
        float remain = 0; // that delay's rest, seconds
    } heldCycle;

    // 1 while the backlight is off, 0 while it is on; kept by LCDOnOff.
    int isScreenOff = 0;
    // OK results of the mold detection toward the production quota, and the latched alarm.
    int productOKCount = 0;
    int productAlarm = 0;
    // Every start of the program holds the clamp (output 0) cut, whatever
    // the cycle and the outputs ask (flush), while cycle.startCheckPending
    // stands; a release that leaves it standing makes the check due
    // (cycle.startCheckDue), run once the mould stands open (runStartCheck).
    bool startCheckRunning = false; // that check is being decided: no step of the quota
    // Says on the panel, while the hold stands without an alarm, why the
    // clamp is held and how to go on (showHoldNotice). A child of the window.
    QLabel* holdNotice = nullptr;
    // The mould counts as unchecked from now on, as after a start: the
    // clamp held cut (cycle.holdAgain, published at once) until the mold
    // check passes on frames taken from now on, or the operator's release;
    // the check is due at once where the mould stands open (an opening
    // missed meanwhile is not lost). `notice` says why while the hold stands.
    void holdAsAfterStart(const QString& notice);
    // The IO board's losses told (ControlPort::boardLosses), and the box of
    // its own that tells a loss and the board's return (watchBoard).
    int boardLossesTold = 0;
    WarnBox* boardNoticeBox = nullptr;
    // The NG alarm standing (its detection, -1 none, and its NG cameras as
    // bits), kept with the quota in the standing state file.
    int standingNGDetect = -1;
    int standingNGCameras = 0;
    // Its announcement to the peer (uuid, "" none; wall-clock ms).
    QString standingAlarmUuid;
    qint64 standingAlarmSince = 0;
    QString standingFile;           // "cnt_net/workspace/alarmstate.ini"
    bool standingFailShown = false; // its write failed and the operator was told
    bool standingPending = false;   // its last write failed: written again each second (retryStores)
    // Releases whose held copies are not marked released yet, written with
    // the state (StandingState::releasedDetect and releasedWith).
    int releasedDetect = -1;
    int releasedWith[8] = {};
    QString heldFolder;     // "cnt_net/workspace/heldimages": copies of the held NG images
    quint64 heldCopies = 0; // bit c * 8 + d: imageState[c][d]'s held image has a copy there
    // A released image's copy in heldFolder, deleted once the saving thread
    // has written the image it was handed as `serial`; kept for the next
    // start when it was not written.
    struct ReleasedCopy
    {
        int camera = 0;
        int detection = 0;
        QString name;
        quint64 serial = 0;
    };
    QVector<ReleasedCopy> releasedCopies;
    int releaseMethod[8][8] = {};     // the method (4 to 7) of a release since the last keepHeldImages, 0 none
    quint64 releaseSerial[8][8] = {}; // the saving thread's serial of that release's image, 0 none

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
    std::vector<ZeroPages> failImageBlocks;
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
    QTimer* inputTimeoutTimer = nullptr;
    QTimer* delayTimer[8] = {};
    QTimer* showTimer = nullptr;
    QTimer* outNGTimer = nullptr;
    QTimer* clampPulseTimer = nullptr;
    QTimer* ejectorPulseTimer = nullptr;
    QTimer* seqOutTimer = nullptr;
    QTimer* clearNGTimer = nullptr;
    QTimer* ejectorReleaseTimer = nullptr;
    QTimer* reserveOutputTimer = nullptr; // output 3 pulse of the self-clearing alarm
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
    // The same row naming the account given (its type name and name as the
    // log writes them): for an action whose own steps log the account out
    // before its row is written.
    void InsertRecordAs(QString remark, QString type, QString role, QString name);
    // The gate before the operation log is cleared: with the parameter
    // lock (isPswUsed) on, the system-parameter right is needed.
    bool CheckRoot();
    // Before a planned reboot, power-off or exit: the clamp cut on the IO
    // board first (the mould unchecked from now on, holdAsAfterStart, and the
    // board's echo waited for), then stores the statistics (waiting a
    // bounded time for a file another program holds), releases the
    // parameter database, closes the operation-log connection and waits
    // 500 ms.
    void FLushAll() override;
    // At the end of the program (a signal, the event loop left) and when the
    // window goes: the records held in memory are stored when they can be,
    // the number lost is logged, and the log is closed and dropped, so a
    // later window opens the log of its own working directory.
    void closeRecordLog();
    // On a planned end (restart, power-off, exit, an end signal): the state
    // file and the counter file whose last write failed are written once
    // more, as the next second's retry would have; what still does not go
    // in is logged, since the next start finds the state of the last store.
    void storeBeforeEnd();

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

    bool safeDoorTrigger() const override { return doorTriggered != 0; }
    int ngState(int camera, int step) const override;
    void setNgState(int camera, int step, int state) override;
    qint64 failCycleCount(int camera) const override;
    qint64 allCycleCount(int camera) const override;
    bool resultShowing() const override;
    bool delayCounting(int step, float* remain) const override;
    // What the camera views' touches ask of the window: the camera shown
    // alone, the pan of the zoomed picture and the pointer under the finger.
    // During an NG alarm on the live picture the region editor's camera
    // choice follows, so that choosing "all" there tiles the views again.
    void chooseCamera(int camera) override;
    void setPanAnchor(int x, int y) override
    {
        mLastX = x;
        mLastY = y;
    }
    void panZoomed(int x, int y) override { updateMScale(x, y); }
    void trackPointer(int imageX, int imageY, bool inside, unsigned int pixel) override
    {
        mImageX = imageX;
        mImageY = imageY;
        if (inside)
            mPixelValue = pixel;
    }
    unsigned int touchedPixel() const override { return mPixelValue; }

    // The region and template editor page (child of the window) and the
    // touch-editing answers the camera views ask of it.
    DrawROIWidget* drawROIWidget = nullptr;
    bool isCopyArea = false; // the next press in the edited view copies a region
    bool isDrawHand = false; // the polygon tool draws a free-hand stroke
    QTimer* drawHintTimer = nullptr;
    // Builds the page after the two bars, fills regionEditor with it and
    // lets it show and hide the bars.
    void buildRegionEditor();
    bool drawHand() const override { return isDrawHand; }
    void repeatDrawTool(DrawTool tool) override;
    RecordPicture recordPicture() const override;
    void setDrawMode(int mode) override { drawMode = mode; }
    bool copyAreaMode() const override { return isCopyArea; }
    void setCopyAreaMode(bool on) override { isCopyArea = on; }
    void polygonStarted() override;
    void startDrawHint(int ms) override;
    unsigned int mPixelValue = 0; // pixel under the finger in the view shown alone

    // Pans the zoomed camera image by the finger's movement (only while
    // zoomed in) and keeps the zoom slider from returning to 1.0.
    void updateMScale(int x, int y);
    // Shows the zoom slider when the zoom feature is on and one camera is
    // shown alone; otherwise hides it.
    void showhideMscale();
    void showhideMscale(bool visible);
    void showhideHelp(bool visible);
    void showhideVersion(bool visible);

    // Resets the outputs to their rest state for detection, marks
    // detection as running and names the regions it cannot check.
    void StartDetect();
    // Names on the panel (the shared message box, not waited for) the
    // regions of the live models whose picture box reaches past the picture:
    // detection refuses them, NG at every run.
    void nameRegionsPastPicture();
    // Leaves detection after an NG alarm (outputs untouched).
    void SetStopDetect();
    // Operator stop: cycle record emptied, outputs reset, detection left.
    void StopDetect();
    // Every camera's results of the detections of a cycle back to OK.
    void ResetRun();
    // Runs one detection on one camera.
    void RunAlgorithm(int camera, int detect);
    // Evaluates curDetect over all cameras; isClearNG marks an evaluation
    // that clears an alarm (not counted).
    void CheckNG(bool isClearNG);
    void ReCheck();
    // Return from re-sampling.
    void BackTrain();
    // Camera views all working.
    bool CameraCheck() const;
    // Every camera view holds a frame a detection may judge (working, taken
    // after its camera's last loss).
    bool framesUsable() const;
    // Bit c for every camera c.
    int cameraBits() const;

    // Production counters: "count.ini" read at start, written after every
    // counted cycle and after resets (flushed to disk at once); false (and a
    // warning) when the file could not be written.
    void CountRead();
    bool CountWrite();
    // Every production counter to 0, then written as CountWrite; when the
    // file cannot be written the counters keep what they held and it is false.
    bool clearAllCounters();
    void AddStatistics();

    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    // One counted evaluation for the hourly statistics.
    void sendRecord(int detect, int hour, QList<bool> cameraOK, bool isLast);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    int answerAlarmState() const override { return alarmState; }
    int answerRunState() const override { return runState; }
    int answerCyclePhase() const override { return cyclePhase; }
    int answerDrawMode() const override { return drawMode; }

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
    // The USB image disk came (record) or went (record, and a warning when
    // isDiskLostAlarm is on).
    void SlotDiskState(bool present);
    // An image could not be written to the USB disk: a record with the
    // disk-warning text, and the warning itself when isDiskLostAlarm is on.
    void SlotDiskCopyFailed();

    // The cycle's timer slots.
    void TimerUp(int index);
    void TimerShow();
    void CheckInput(int pos);
    void InCheck();
    void SlotClearNGAlarm();
    void OutTimerNotAllowClose();
    void OutTimerNotAllowThimble();
    void OutTimerOutNG();
    void OutTimerSysFunc4Output();
    void OutTimerReserveOutput();
    void OutTimerEjectorRelease();
    // Deletes every row of the current day's operation log.
    void ClearRecord();
    // Daily check (every 60 s): a new date puts the log's day away into
    // "./RECORD" and starts the new day.
    void SlotCheckDate();

public:
    // ---- Button-bar actions, camera supervision, account records (mojuactions.cpp)
    IndexButton* indexButton = nullptr;       // right button bar, child of the window
    IOStatusWidget* ioStatusWidget = nullptr; // bottom IO status bar, child of the window
    // Builds the two bars, fills the button bar's screen and account hooks
    // and connects the account and camera notices.
    void buildBars();
    // The account menu's password change: the dialog for the logged-in
    // account, the new password stored when it is confirmed.
    void modifyOwnPassword();
    // The settings panel, region editor, camera-order and IO-name panels are all hidden.
    bool noPanelOpen() const;
    // No panel is open and no NG alarm is shown: a button may open its page.
    // Asked again after a login or question, during which the cycle runs on.
    bool mayOpenPanel() const;
    bool settingsShowing() const;
    bool regionEditorShowing() const;
    // An NG alarm's page stands alone: the help page, the settings panel
    // with the camera-order and IO-name panels, and the statistics screen
    // are closed (what was not confirmed on them is dropped).
    void closeScreensForAlarm();
    // The region editor page, set by buildRegionEditor (tests may replace a
    // call); while a call is unset the editor reads as hidden and nothing opens.
    struct RegionEditorSeam
    {
        std::function<bool()> visible;
        // Reset(false), then, for a source of 0 or more, that image source.
        std::function<void(int source)> open;
        // Every added template deleted (template 0 stays), the peer told.
        std::function<void()> deleteAllTemplates;
    } regionEditor;
    // The login gate of a guarded action: its own right with isPswUsed on,
    // else NoAction; always the account login.
    bool allowed(OperateAction action) const;
    // Opens region editing once re-sampling has taken every template.
    void CheckArea(bool unused);
    // A camera stopped answering: clamp cut while detecting, the loss told
    // (tellCameraLost); the next tick whose check passes tells the return.
    void LostCamera();
    // Asks every lost camera to reconnect once; once all answer the loss
    // notice goes.
    void CameraRestart();
    // Passes the speed parameter to every camera.
    void CameraSetSpeed();
    void lostCamera(int camera) override;
    void cameraSizeChanged(int camera, QSize was, QSize now) override;
    void viewTouched() override;
    bool settingsPageShowing() const override { return settingsShowing(); }
public slots:
    void SlotReturn();
    void SlotSystemPara();
    void SlotAdjustArea();
    void SlotReTrain();
    void SlotHelp();
    void SlotShowAlarmImgae();
    void SlotStartStop();
    void SlotManualTrig(int index);
    void SlotManualTrig0() { SlotManualTrig(0); }
    void SlotManualTrig1() { SlotManualTrig(1); }
    void SlotMuliManualTrig();
    void TimerCheckInput0() { TimerCheckInputN(0); }
    void TimerCheckInput1() { TimerCheckInputN(1); }
    void TimerCheckInput2() { TimerCheckInputN(2); }
    void TimerCheckInput3() { TimerCheckInputN(3); }
    void TimerCheckInput4() { TimerCheckInputN(4); }
    void TimerCheckInput5() { TimerCheckInputN(5); }
    void TimerCheckInput6() { TimerCheckInputN(6); }
    void TimerCheckInput7() { TimerCheckInputN(7); }
    void SlotLogIn(AccountInfo account);
    void SlotLogOut(AccountInfo account);

private:
    void TimerCheckInputN(int pos);
    // ---- end of the actions block

private:
    // The cycle's pieces (mojucycle.cpp).
    void connectCycleTimers();
    // cycleTime 0 and the cycle clock started now; the time since the last
    // cycle start into cycleTime and the clock restarted.
    void resetCycleClock();
    void stampCycleStart();
    void endTick();
    bool isDetectionEnabled(int d) const;
    void runningBranch(bool delayBusy);
    void alarmBranch();
    void safeDoorPath();
    void consumeInput(int i);
    void startCycle(int i);
    void rearmDetection1();
    void startDetections(int i);
    void startDetection(int j);
    void sequenceInput(int i);
    // `restored`: the alarm that stood at the stop, raised again at a start.
    void raiseAlarm(int det, const bool* cameraOk, const StandingState* restored = nullptr);
    void releaseAlarm(int det);
    // Returns the NG images it rendered and holds (bit c * 8 + d).
    quint64 markImages(int det, bool ng, const bool* cameraOk);
    void replaySequence(int det, bool moveVirtual);
    void holdCycle(int k);
    void resumeCycle();
    void countStep(int det, bool ng, const bool* cameraOk);
    void setReserveOutput(int on);
    void flush();
    // The quota and the NG alarm standing, written whole to standingFile;
    // a failure is told once until a write succeeds again, and the write is
    // retried (retryStores). A quiet write logs no failure.
    void storeStanding(bool quiet = false);
    // Once a second (ledTimer): the state file and the counter file whose
    // last write failed are written again, quietly, so that what the disk
    // did not take while it was full is stored once there is room, though
    // no cycle runs (a latched quota).
    void retryStores();
    // The counter file is stored again after failed writes: logged, its box goes.
    void countsStoredAgain();
    // The NG cameras of the alarm standing on `detect`, which holds their
    // images from now on: no release of theirs waits for its mark.
    void holdStanding(int detect, int cameras);
    // At start: the NG alarm that stood at the stop raised again.
    void raiseStandingAlarm(const StandingState& kept);
    // The copies in heldFolder follow the NG images the standing alarm
    // holds: those just rendered (`rendered`) are written, those no longer
    // held (released and handed to the saving thread, or the alarm gone)
    // removed. A copy not written is logged and the cycle goes on.
    void keepHeldImages(quint64 rendered);
    // At start, after raiseStandingAlarm: the copies of the restored alarm
    // held again as before the stop; a released copy (its image not written
    // before the stop) stamped with its release and handed to the saving
    // thread as at the release; any other copy removed.
    void restoreHeldImages(const StandingState& kept);
    // A release of imageState[c][d]'s held image with `method`, once it is
    // stamped: the image handed to the saving thread at once, under the NG
    // time and region of the alarm it released.
    void noteRelease(int c, int d, int method);
    // Deletes the released copies whose image the saving thread has written
    // (ledTimer, every second).
    void settleReleasedImages();
    // The operator lets the clamp go without the check (recorded): the
    // start or stop on the panel, or cameras released from the mould
    // unchecked.
    void releaseStartHold();
    // The mold check a release left due (cycle.startCheckDue), run on the
    // frames the cameras hold (waited for as a re-check waits, then judged
    // as they are) once the mould stands open and no cycle, delay or
    // re-check is under way; a mould that opens later is checked by the
    // cycle its opening starts.
    void runStartCheck();
    // The mould stands at the mold check's step: the mold check's own
    // trigger input stands (CycleSequence::moldCheckInput; always in
    // multi-detection, where the machine waits at the last step).
    bool mouldStandsOpen() const;
    void showHoldNotice();
    // Every tick: a loss of the IO board told once (box, operation log) and
    // the clamp held; once the board answers again, the mould unchecked as
    // after a start (while detecting) before the IO thread's cut ends.
    void watchBoard();
    // Sets output n in the working word; a cut (v 1) is stamped (claims).
    void setOut(int n, int v);
    // `timer` started now as a pulse that may release `outputs` when it
    // runs out (in multi-detection never a step's output).
    void startPulse(QTimer* timer, int ms, PulseOwner& owner, int outputs);
    // Releases of `outputs` those the pulse still owns: nobody cut them since it began.
    void releaseOwned(PulseOwner& owner, int outputs);
    // Multi-detection: the OK of step `det` gives back the step's output
    // (cut again pulse1 later in the delay modes 3 and 4).
    void releaseStep(int det);
    // An edge of input i while a trigger delay counts serves the open cycle later.
    bool keepsInput(int i) const;
    // The timers the cycle and its alarm started stop with them (a stop, a
    // start): none acts later on what came after.
    void stopCycleTimers();

    void openRecordLog();
    void readRecordDate();
    // Tells the operator once when records start to wait in memory (no
    // file can take them): a restart, or more of them than the log holds,
    // loses them.
    void tellRecordsHeld();
    // The notice on the records waiting in memory, with advice that fits
    // the cause.
    void showRecordsHeld();
    void makeFolders();
    void startSavingImages();
    // Tells the operator which cameras found a template or ignore-mask file
    // not whole at their start (CammerWidget::notWholeFiles): their teaching
    // must be done again.
    void tellNotWholeFiles();
    // Tells the operator which cameras' template or ignore-mask files could
    // not be stored (CammerWidget::notStoredFiles): the detection keeps the
    // ones the disk holds. Nothing when every file was stored.
    void tellNotStored();
    // The text of tellNotStored for the cameras whose bit is set in
    // `cameras`; "" when none of them has a file not stored.
    QString notStoredText(unsigned cameras) const;
    // After the template auto update of a cycle: a notice (not holding up
    // the cycle) tells the files of the cameras whose update
    // the disk did not take, once: not again while that camera's updates
    // keep failing, again after one of them has gone through.
    void tellTemplateUpdate(unsigned notStored);
    // "Template auto update" after the mold check passed on every camera:
    // the detection judged (curDetect: the active side's mold check, the
    // last step in multi-detection) takes each camera's frame it judged as
    // its template 0, on the cameras where a region of it judges against
    // the template; TimerShow retrains those.
    void updateTemplates();
    // Modes 1 and 2: the side in force from now on, stored with the
    // standing state when it changes, so that a start goes on with it.
    void setSide(int side);
    // Tells the operator (box and operation records) which positions had no
    // camera at the start, or that no camera could be placed.
    void tellMissingCameras();
    // Tells that a camera is lost: the lost-camera box while
    // isCameraDisconnect is on, else the loss notice (text 39).
    void tellCameraLost();
    void watchKeypads();
    void buildFixedWidgets();
    void createTimers();
    void watchDisks();
};

extern MoJuWizard* gpWin; // the main window
// Region editing was entered from the main window after re-sampling; while
// set the decision does nothing.
extern int gFromTrain;
// Re-training requests carried out by the next TimerShow: every enabled
// detection, or the templates the auto update replaced
// (MoJuWizard::templatesToRetrain).
extern bool gisReTrain;
extern bool gisReShape;

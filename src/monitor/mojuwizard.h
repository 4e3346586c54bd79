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
#include "cycle/cycleengine.h"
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
class LoginHold;
class QLabel;
class QSettings;
class QTimer;
class RecordLog;
class SaveFialImageThread;
class WarnBox;
class WindowCycleShell;

class MoJuWizard : public QWidget, public MainHooks, public KitHooks, public VisionAnswers
{
    Q_OBJECT
    friend class WindowCycleShell;

public:
    // Builds the whole window in its fixed order: screen size, counter file,
    // shared boxes and keypads, the IO board driver (not yet polling), the
    // camera views, the fixed widgets, the folders, the timers, the start
    // record. The parent argument is not used (the window has none).
    explicit MoJuWizard(QWidget* parent = nullptr);
    ~MoJuWizard() override;

    // The moulding cycle: the engine holds its whole state and this window
    // is its shell. It feeds the engine with the board's inputs, the
    // cameras, the operator's commands and the time of the cycle clock, and
    // carries out what each of its steps asks (carryOut). The members below
    // that name the cycle's state are the engine's own fields.
    std::unique_ptr<Cycle::Engine> cycleEngine;
    std::unique_ptr<WindowCycleShell> cycleShell;
    // The cycle's clock in ms: the monotonic clock; a test may hand in its own.
    std::function<qint64()> cycleClock;
    qint64 cycleNow();
    // The settings the cycle runs on, from the parameter set in force.
    Cycle::Settings cycleSettings() const;
    // Runs `step` on the engine (with the settings in force handed in
    // first), then carries out what it asked.
    void stepCycle(const std::function<void()>& step);
    // A deadline of the cycle (Cycle::Engine::Deadline) runs out now if it counts.
    void runOutDeadline(int which);
    // The output word published again (with the polarity in force).
    void publishOutputs();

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

    // While true the cycle saves every analysed frame as a test image;
    // not stored with the parameters, so off at every start.
    bool isSaveMode = false;

    int editDetect = 0; // detection step selected in the region editor (0 to 7)
    int drawMode = 0;   // drawing tool of the region editor, 0 none
    // Detection step the cycle is working on; set by the cycle before the
    // frame is aligned and analysed.
    int& curDetect;
    int& runState;   // 1 detecting, 3 stopped
    int& alarmState; // 0 normal, 1 OK shown, 2 NG alarm shown, 3 region editing
    // The steps due, the multi-detection sequence and the start's hold.
    Cycle::CycleSequence& cycle;
    int (&reCheckLeft)[8];  // re-checks left per detection
    int& reChecking;        // an NG waits for a re-check
    int& virtualInput;      // input treated as triggered on the next trigger pass
    int& leftSide;          // modes 1 and 2: 1 left pair, 0 right pair
    int& cycleKind;         // 0 normal, 1 first after re-sampling, 2 manual snapshot
    int& cyclePhase;        // 1 a trigger delay counts, 2 evaluated, 3 shown
    int cycleTime = 0;      // 0.1 s between the last two cycle starts
    int lastCycleStamp = 0; // 0.1 s on the monotonic clock at the last cycle start
    bool& camerasOk;        // all cameras answered at the last check
    int& shownDetect;       // detection whose OK is shown
    bool& lastResultNG;
    bool (&detectReleased)[8][8];    // per camera and detection: released from the alarm by the operator
    int imageState[8][8] = {};       // per camera and detection: failure-image state (0 to 10)
    bool templateMissing[8][8] = {}; // per camera and detection: next frame becomes template 0
    qint64 runCount = 0;             // ticks run

    // 1 while the backlight is off, 0 while it is on; kept by LCDOnOff.
    int isScreenOff = 0;
    // OK results of the mold detection toward the production quota, and the latched alarm.
    int& productOKCount;
    int& productAlarm;
    // Says on the panel, while the hold stands without an alarm, why the
    // clamp is held and how to go on (showHoldNotice). A child of the window.
    QLabel* holdNotice = nullptr;
    // The mould counts as unchecked from now on, as after a start: the
    // clamp held cut (cycle.holdAgain, published at once) until the mold
    // check passes on frames taken from now on, or the operator's release;
    // the check is due at once where the mould stands open (an opening
    // missed meanwhile is not lost). `notice` says why while the hold stands.
    void holdAsAfterStart(const QString& notice);
    // The cameras' next frames and the hold's notice of a mould unchecked again.
    void markHeldAsAfterStart(const QString& notice);
    // The IO board's losses told (ControlPort::boardLosses), and the box of
    // its own that tells a loss and the board's return (watchBoard).
    int boardLossesTold = 0;
    WarnBox* boardNoticeBox = nullptr;
    // The NG alarm standing (its detection, -1 none, and its NG cameras as
    // bits), kept with the quota in the standing state file.
    int& standingNGDetect;
    int& standingNGCameras;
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
    // The cycle's one timer: each tick also runs out the deadlines of the
    // cycle (delays, pulses, displays), and it is armed for the next one.
    QTimer* runTimer = nullptr;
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

    bool safeDoorTrigger() const override { return cycleEngine->state().doorTriggered != 0; }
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
    // The region editor's releases of the alarm: the re-check of the
    // cameras not released, and "Don't Detect" for every camera (`all`:
    // the operator's, each camera released; else the machine's).
    void reCheckFromEditor();
    void releaseEveryCamera(bool byOperator);
    // Carries out what the engine's last step left for its end.
    void carryOut();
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

    // Production counters: "count.ini" read at start, written after every
    // counted cycle and after resets (flushed to disk at once); false (and a
    // warning) when the file could not be written.
    void CountRead();
    bool CountWrite();
    // Every production counter to 0, then written as CountWrite; when the
    // file cannot be written the counters keep what they held and it is false.
    bool clearAllCounters();
    // One counted evaluation of `detect` with its NG cameras (bits) for the statistics.
    void AddStatistics(int detect, int ngCameras, bool isLast);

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

    // The cycle's deadlines, each run out now when it counts (the tests and
    // the region editor drive them one by one).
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
    // account (operator or administrator), the new password stored when it
    // is confirmed with the old one, while that login lasts.
    void modifyOwnPassword();
    // The account menu's administration (for an administrator or the
    // manufacturer logged in at the moment it is chosen), closed by an NG
    // alarm.
    void manageAccounts();
    // The settings panel, region editor, camera-order and IO-name panels are all hidden.
    bool noPanelOpen() const;
    // No panel is open and no NG alarm is shown: a button may open its page.
    // Asked again after a login or question, during which the cycle runs on.
    bool mayOpenPanel() const;
    bool settingsShowing() const;
    bool regionEditorShowing() const;
    // An NG alarm's page stands alone: the help page, the settings panel
    // with the camera-order and IO-name panels, and the statistics screen
    // are closed (what was not confirmed on them is dropped), and so are the
    // main view's own questions and logins waiting and the account dialogs
    // of the account menu (nothing of them is done or stored).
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
    // else NoAction; always the account login. *hold, when given, receives
    // the login that let the action through: the action's questions run
    // under it and the action acts only while it is held.
    bool allowed(OperateAction action, LoginHold* hold = nullptr);
    // A question of the main view in the shared choice box: yes only when
    // answered yes while `hold` is held; the end of that login, or an NG
    // alarm, closes it.
    bool askHeld(const QString& text, const LoginHold& hold);
    // The main view's questions and logins waiting, with the account
    // dialogs of the account menu: while any waits, the modal widgets are
    // theirs, and an NG alarm closes them.
    int viewWaits = 0;
    // Counts the NG alarms that closed the screens: an account dialog's
    // retry ends when one came.
    int alarmClosings = 0;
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
    bool isDetectionEnabled(int d) const;
    // cycleTime 0 and the cycle clock started now; the time since the last
    // cycle start into cycleTime and the clock restarted.
    void resetCycleClock();
    void stampCycleStart();
    // The engine stepped: its effects carried out, what mirrors it
    // (globals, the cycle time) brought up to date, the tick re-armed.
    void afterEngine();
    void cycleEffect(const Cycle::Fx& fx);
    // Returns the NG images it rendered and holds (bit c * 8 + d).
    quint64 markImages(int detect, int ngCameras, int flags);
    // The outcome of the decision on `detect`: its images, the alarm's
    // cameras and releases in the state file, the copies of the held images.
    void judged(int detect, int ngCameras, int flags);
    void alarmRaised(int detect, int ngCameras, bool restored);
    void countStep(int detect, int ngCameras, bool isLast);
    void countCycle(int cycleCameraNG);
    // Every camera's results back to OK (the views).
    void resetViews();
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
    void showHoldNotice();
    // Every tick: a loss of the IO board told once (box, operation log) and
    // the clamp held; once the board answers again, the mould unchecked as
    // after a start (while detecting) before the IO thread's cut ends.
    void watchBoard();
    // The alarm of the state file while it is raised again at a start.
    const StandingState* mRestoredAlarm = nullptr;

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
    void updateTemplates(int detect);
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
// Re-training of every enabled detection, carried out by the next TimerShow
// (the return from re-sampling sets it).
extern bool gisReTrain;

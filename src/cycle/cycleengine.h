#pragma once
// The moulding cycle as plain state and the calls that step it. Time comes
// in with every call (milliseconds of a clock that only moves forward); a
// delay, a pulse, the OK display, the self-clearing alarm and the input
// time-out are deadlines in the state, compared with that time, never
// timers. Nothing here touches a screen, a thread, a file or the clock.
//
// A step reaches the world only through the Shell the caller hands in: a
// detection, whose verdicts the step decides on, a publication of the
// output word (the board must see the clamp cut before a detection runs),
// and every other effect (an alarm's screen, a record, a count, a picture,
// a template), each when the step comes to it, in order, since what the
// world does next may depend on it (a detection files its results into the
// cycle record that the cycle's opening started).
//
// The main window is the shell of the real machine; the cycle explorer
// (tests/cycle) is the shell of the machine, the operator and the faults
// it models.

#include <cstdint>

#include "cycle/cyclerules.h"
#include "cycle/cyclesequence.h"
#include "cycle/cyclesettings.h"

namespace Cycle {

using Ms = std::int64_t;
constexpr Ms kNever = -1;

// The verdict of one camera on one detection.
struct Verdict
{
    bool ok = true;
    // Judged on a frame taken since the start and since the camera's last
    // loss; a camera without one is NG unlooked at.
    bool usable = true;
    // Its regions were examined (false: a camera without engine, or the
    // frame became the template).
    bool ran = true;
    // Re-sampling: the frame became the detection's template (the camera
    // passes); with `allTemplates` no camera misses a template any more.
    bool templateTaken = false;
    bool allTemplates = false;
    // Product check with its NG pulse: bit k, a failing region drives output 4 + k.
    int extraOutputs = 0;
};

// What a step asks the shell to do once it returned, in order.
enum class Effect : std::uint8_t
{
    CycleOpened,      // the cycle record opened
    CycleStamped,     // a cycle (or a snapshot) started now: the cycle time is measured to it
    InputTimeout,     // no new cycle within the input time-out: told (the clamp is cut)
    InputTimeoutGone, // a new cycle after the input time-out: its notice goes
    CamerasLost,      // a camera stopped answering: told
    CamerasBack,      // every camera answers again, with usable pictures: told
    Judged,           // a = detection judged, b = NG cameras (bits), c = flags (JudgedFlags)
    AlarmRaised,      // a = detection, b = NG cameras, c = 1 restored at a start
    AlarmHeld,        // a = detection, b = NG cameras: the alarm holds their images
    AlarmReleased,    // a = detection
    ResultShown,      // a = 1 an NG of the pulse kind is shown
    ResultShowEnded,  // the OK display's time is over
    Retrain,          // a = 1 every enabled detection, 0 the updated templates
    StepCounted,      // a = detection, b = NG cameras, c = 1 the cycle's last step
    CycleCounted,     // the counters of the cycle were written: the cycle record closes
    TemplatesUpdate,  // a = detection: its frames judged become its template 0
    StandingChanged,  // the quota, the alarm standing or the side changed: stored
    HoldReleased,     // the operator let the start's hold go unchecked: recorded
    RegionEditing,    // re-sampling took every template: region editing opens
    RunStateChanged,  // detection started or stopped
    SelfClearDue,     // the self-clearing alarm's time is over: the shell releases it
    ResetResults,     // every camera's results of the cycle's detections back to OK
    SideChanged,      // modes 1 and 2: the side in force changed
    SafeDoorOpened,   // the safety door opened
    QuotaReached,     // the production quota latched: its box
    // The machine's input or the alarm's own time asks to release the alarm
    // (a = ReleaseKind, b = the alarm's serial, c = the input to serve after
    // it, -2 none): the shell stores the region editor's edits first, then
    // calls release() once the step has ended.
    ReleaseAsked,
    FreshImages,        // a = detections (bits), b = cameras (bits): their failure images start afresh
    MarkImages,         // a = detection, b = cameras, c = how the held NG images were released (4 to 7)
    LivePictures,       // the views show the live pictures again
    Record,             // a = text: RecordDontDetect; b = 1 the operator's, 0 the machine's
    ReCheckDone,        // the region editor's re-check judged: the page shows an NG camera
    CycleRecordCleared, // the operator's stop emptied the cycle record
    AlarmDropped,       // the alarm standing went without a release (a start)
    Repaint,
};

// How the machine or the alarm's own time release it (Effect::ReleaseAsked).
enum ReleaseKind : int
{
    ReleaseByReCheck = 1,   // the safety door or an input re-checks the mould
    ReleaseByNotCheck = 2,  // the safety door or input 3: the mould is not detected
    ReleaseBySelfClear = 3, // the self-clearing alarm's time ran out
};

// Texts of Effect::Record.
enum RecordText : int
{
    RecordDontDetect = 103, // "All cameras do not detect this mold"
    // The self-clearing alarm released the start's check, which did not
    // pass: the clamp stays held until the mould is checked.
    RecordSelfClearHold = -1,
};

// Flags of Effect::Judged.
enum JudgedFlags : int
{
    JudgedReleasing = 1,     // an OK that releases the alarm
    JudgedPulseKind = 2,     // a result that does not stop the machine
    JudgedRecheckLeft = 4,   // an NG that waits for a re-check
    JudgedAlarmAfter = 8,    // an NG alarm stands after it
    JudgedClearing = 16,     // the evaluation clears an alarm (not counted)
    JudgedCamerasMoved = 32, // the alarm standing holds other NG cameras now
    JudgedStore = 64,        // the standing state changed with it: stored
};

struct Fx
{
    Effect kind;
    int a = 0;
    int b = 0;
    int c = 0;
};

// What a step asks of the world while it runs.
class Shell
{
public:
    virtual ~Shell() = default;
    // Runs detection `detect` on camera `camera` now. `recheckLeft`: re-checks
    // of its step left, so an NG now waits for the next one.
    virtual Verdict detect(int camera, int detect, int recheckLeft) = 0;
    // The output word (logical: bit n is output n, 1 cut or on) goes to the
    // board now; `held` are the outputs shown cut whatever the word says
    // (a lost camera, the start's hold), kept apart so that the word goes
    // out once the hold ends.
    virtual void publish(int word, int held) = 0;
    // What the step asks of the world now (see Effect).
    virtual void effect(const Fx& fx) = 0;
    // A release by the machine's input or the alarm's time would ask the
    // operator first (whether to store the region edits of the alarm's
    // page): then it waits for the step's end (Effect::ReleaseAsked).
    virtual bool releaseAsks() { return false; }
};

// One tick: the inputs as the board read them (taken by the caller from
// the input edges, debounced) and the cameras as the views see them.
struct TickIn
{
    Ms now = 0;
    int rises = 0;              // bit i: input i rose since the last tick
    int levels = 0;             // bit i: input i stands (debounced)
    int raw = 0;                // the input word as read, without debounce
    int newFrames = 0;          // bit c: camera c delivered a new frame
    bool camerasWorking = true; // every camera answers
    bool framesUsable = true;   // every camera holds a frame a detection may judge
};

// A pulse that may give back `outputs` when it runs out at `due`: only
// those nobody cut since it began (`from`, a stamp of the claims).
struct Pulse
{
    Ms due = kNever;
    std::uint64_t from = 0;
    int outputs = 0;
};

struct State
{
    // Outputs: the working word (bit n: output n cut or on) and who cut each.
    int out = 0;
    CycleRules::OutputClaims claims;
    int runState = 1;             // 1 detecting, 3 stopped
    int alarmState = 0;           // 0 normal, 1 OK shown, 2 NG alarm, 3 region editing
    bool fromTrain = false;       // region editing entered after re-sampling: no decisions
    bool reTrain = false;         // every enabled detection retrained at the end of the OK display
    bool reShape = false;         // the updated templates retrained then
    bool settingsShowing = false; // the settings panel is shown (no OK display)
    CycleSequence seq;
    int latched = 0;     // inputs seen and not yet consumed
    int input2Count = 0; // edges of input 2 toward ignoreInput2Times
    Ms delayDue[8] = {kNever, kNever, kNever, kNever, kNever, kNever, kNever, kNever};
    Ms preCutDue = kNever; // the last detection's pre-cut of the clamp
    int reCheckLeft[8] = {};
    int reChecking = 0;
    Ms reCheckWaitSince = kNever;
    int virtualInput = -1;
    int manualDetect = -1; // a snapshot asked for, -1 none
    int forcedDetect = -1;
    int doorTriggered = 0;
    int leftSide = 1;   // modes 1 and 2: 1 left, 0 right
    int cycleKind = 0;  // 0 normal, 1 first after re-sampling, 2 manual snapshot
    int cyclePhase = 3; // 1 a delay counts, 2 evaluated, 3 shown
    Ms lastCycleStart = 0;
    Ms cycleTimeMs = 0;
    int cycleCameraNG = 0; // bit c: camera c had an NG in a counted step of the cycle
    int extraOutput = 0;   // bit k: output 4 + k asked for by a failing region
    int cameraOk = 0xFF;   // bit c: camera c passed its last run (the views' verdicts)
    bool camerasOk = true;
    bool camerasWorking = true;
    Ms camerasBackSince = kNever;
    bool inputTimeoutShown = false;
    Ms inputTimeoutDue = kNever;
    Ms startCheckWaitSince = kNever;
    int shownDetect = 0;
    int curDetect = 0;
    bool lastResultNG = false;
    // Multi-detection: per output, when a step's delay mode cuts it again
    // after the step's OK gave it back.
    Ms recutDue[16] = {kNever, kNever, kNever, kNever, kNever, kNever, kNever, kNever,
                       kNever, kNever, kNever, kNever, kNever, kNever, kNever, kNever};
    int newFrames = 0; // cameras that delivered a frame since the last image trigger
    int lastDelay = 0;
    bool released[8][8] = {}; // camera c released from detection d by the operator
    int keptInputs = 0;
    int productSide = -1;         // two-colour: the side whose regions judged this cycle's product check
    bool reopenedInDelay = false; // the next mould opened while this cycle's check waited
    bool boardJustBack = false;   // the first tick after a silent board's return is still to come
    bool boardQuiet = false;      // the IO board is silent
    bool ranWhileQuiet = false;   // detection ran while the board was silent: its return holds
    bool openedUnseen = false;    // the last opening read rose while the board was silent
    int keptForNext = 0;          // kept inputs a snapshot's alarm gave back with no cycle open: the next cycle's
    Pulse clampPulse;
    Pulse ejectorPulse;
    Pulse outNG;
    Pulse ejectorRelease;
    Ms showDue = kNever;
    Ms clearNGDue = kNever; // the self-clearing alarm
    Ms reserveDue = kNever; // its output 3
    // A manual snapshot is a check of its own: what it found of the cycle
    // is given back once its result is in, or its alarm released.
    struct Resume
    {
        int detect = -1; // the snapshot's detection; -1 none under way
        int out = 0;     // the output word before it
        int pending[8] = {};
        Ms delayLeft[8] = {kNever, kNever, kNever, kNever, kNever, kNever, kNever, kNever};
        Ms preCutLeft = kNever;
        int curDetect = 0;
        int cycleKind = 0;
        int reCheckLeft[8] = {};
        int reChecking = 0;
        int sequencePos = 0;
        int repeatInput = -1;
        int virtualInput = -1;
        int forcedDetect = -1;
        int keptInputs = 0;
        int cycleCameraNG = 0;
        int extraOutput = 0;
        int cameraOk = 0xFF;
        bool moldWaits = false;
        // The machine opened again while the alarm stood and the cycle's
        // check was still due: that check judges the next mould.
        bool reopened = false;
        int reopenedSide = -1; // a turntable: the side of the end that opened then
        // Of keptInputs, those from the last opening on: the next mould's.
        int keptForNext = 0;
        bool released[8][8] = {};
    } resume;
    bool snapshotRunning = false; // its detection runs now
    // The mold check's delay ran out while the product check of its cycle
    // was still due: it runs once the product check is judged.
    bool moldWaits = false;
    // The alarm standing is the start's check's (its release counts nothing).
    bool alarmOfStartCheck = false;
    // The alarm standing is one raised outside the cycle before a kill (a
    // snapshot's), restored over the cycle the kill left in flight: its
    // re-checks leave that cycle's checks due.
    bool restoredOutsideAlarm = false;
    // The cycle in flight at the last stop, taken up by this start: its due
    // mold check finishes it, counted.
    bool cycleTakenUp = false;
    bool productCounted = false; // modes 0 to 2: the open cycle's product check is counted
    bool sideSignalled = false;  // two-colour: the open cycle's side was signalled
    // Two-sided modes: the side of a mould standing open is not known (the
    // program started again, or the settings moved the side in force away
    // from it): its checks take no template until the next mould opens.
    bool mouldSideUnknown = false;
    int staleSideEdges = 0; // bit i: input i's edge was latched before the side moved
    // The self-clear that could not end the start's hold has been recorded.
    bool selfClearHoldTold = false;
    // What the state file holds of the cycle in flight (cycleDue, cycleNG,
    // the steps' part).
    int storedCycleDue = 0;
    int storedCycleNG = 0;
    int storedSequencePos = -1;
    int storedStepCut = 0;
    int storedStepDue = -1;
    bool storedMouldCounted = false;
    // Multi-detection: the step outputs a kill left cut and the step whose
    // check it broke off, taken up by the start that follows.
    int keptStepCut = 0;
    int keptStepDue = -1;
    bool keptNGOutsideCycle = false; // the alarm a start raises again was the start's check's
    // Multi-detection while no camera can look: the first step an input
    // kept for the cameras' return runs (-1 none) and the outputs cut for it.
    int unseenStep = -1;
    int unseenCut = 0;
    int productOKCount = 0;
    int productAlarm = 0;
    bool startCheckRunning = false;
    int alarmSerial = 0; // counts up at each raise and end of an NG alarm
    int standingNGDetect = -1;
    int standingNGCameras = 0;
    bool safeDoorOpen = false;
    bool doorLevel = false; // input 1's level as last read
    int levels = 0;         // the inputs' steady levels as last read
    int rawLevels = 0;
    bool deferredDecision = false; // re-sampling: the decision waits for region editing's login
    bool endTickNow = false;
    int pendingRises = 0;     // rises a tick that ended early did not look at
    bool framesUsable = true; // every camera held a usable frame at the last tick
    Ms now = 0;
};

// What a start takes up of the last run (the cycle's state file): the
// production quota's progress and latch, the NG alarm that stood (its
// detection, -1 none, and NG cameras), the side in force.
struct Standing
{
    int productOKCount = 0;
    int productAlarm = 0;
    int ngDetect = -1;
    int ngCameras = 0;
    int leftSide = 1;
    // The cycle in flight at the stop: the cameras its mold check was still
    // due on (0 none) and its NG cameras so far.
    int cycleDue = 0;
    int cycleNG = 0;
    // Multi-detection, the cycle open: the step the sequence stood at (-1
    // none), the step outputs cut for checks not passed yet, and the step
    // whose check was in flight (-1 none).
    int sequencePos = -1;
    int stepCut = 0;
    int stepDue = -1;
    // The alarm standing was raised outside the cycle (the start's check, a
    // snapshot): its release counts nothing.
    bool ngOutsideCycle = false;
    // The mould standing open was counted (no opening since): a check of it
    // after a start is the start's, counted nothing.
    bool mouldCounted = false;
    bool operator==(const Standing& o) const
    {
        return productOKCount == o.productOKCount && productAlarm == o.productAlarm && ngDetect == o.ngDetect &&
               ngCameras == o.ngCameras && leftSide == o.leftSide && cycleDue == o.cycleDue && cycleNG == o.cycleNG &&
               sequencePos == o.sequencePos && stepCut == o.stepCut && stepDue == o.stepDue &&
               ngOutsideCycle == o.ngOutsideCycle && mouldCounted == o.mouldCounted;
    }
};

class Engine
{
public:
    explicit Engine(const Settings& settings);

    // A start of the program: the quota and the side of the last run taken
    // up, the cycle standing before its first step (the mold check's hold
    // stands). The alarm that stood comes back with restoreAlarm, once the
    // shell can show it.
    void takeUp(const Standing& kept);

    const Settings& settings() const { return mSettings; }
    // The outputs a lost IO board's word holds active (bit n: output n):
    // the clamp and, in multi-detection, every step's output.
    // The inputs whose rise opens the mould while detection runs: the IO
    // link cuts the clamp at such a rise before the next step (none in
    // multi-detection, where the steps' cut modes decide).
    int edgeInputs() const;
    int lossOutputs() const;
    const State& state() const { return mState; }
    State& state() { return mState; }

    // The settings the panel stored: in force at once while no cycle is in
    // flight, else once it ended (a cycle runs on the settings it opened
    // with). The outputs the new settings no longer own are given back then.
    void applySettings(const Settings& settings);
    // Settings stored that wait for the cycle in flight to end.
    bool settingsWaiting() const { return mNextSet; }

    // One tick: deadlines that ran out, the inputs, the cameras, the branch
    // of the cycle's state. `shell` runs detections and publishes.
    void tick(const TickIn& in, Shell& shell);
    // Only the deadlines that ran out by `now` (a delay, a pulse, a display).
    void advance(Ms now, Shell& shell);
    // The earliest deadline that has not run out, kNever none.
    Ms nextDeadline() const;

    // Detection started (the operator's start, re-sampling, the constructor).
    void start(Ms now, Shell& shell);
    // The operator's stop.
    void stop(Ms now, Shell& shell);
    // The operator lets the start's hold go unchecked (the panel's start or
    // stop); effect HoldReleased when a hold stood.
    void releaseStartHold(Shell& shell);
    // A manual snapshot of detection `detect`, run by the next running tick.
    void snapshot(int detect);
    // The production quota's box confirmed.
    void confirmQuota(Ms now, Shell& shell);
    // The operator released camera `camera` from detection `detect` (Don't
    // Detect for one camera, a template added from the live picture).
    void releaseCamera(int camera, int detect);
    // Every camera released from the current detection (Don't Detect for
    // every camera, input 3 or the door's release, the self-clear): the
    // results back to OK and the decision that clears the alarm.
    void releaseAll(Ms now, bool markReleased, Shell& shell);
    // The region editor's re-check: every camera not released runs the
    // current detection again; the decision clears the alarm on an OK.
    void reCheckFromEditor(Ms now, Shell& shell);
    // What a start takes up again of this state (the cycle state file).
    Standing standing() const;
    // A release the machine or the alarm's time asked for (Effect::ReleaseAsked),
    // carried out while the alarm it was asked for stands.
    void release(int kind, int serial, int after, Ms now, Shell& shell);
    // A camera reported its loss.
    void cameraLost(Ms now, Shell& shell);
    // The mould counts as unchecked from now on, as after a start
    // (`checkDue`: the mold check due where the mould stands open).
    void holdAgain(bool checkDue, Shell& shell);
    // The IO board stopped answering (the IO thread cuts the clamp).
    void boardSilent(Shell& shell);
    // The IO board answers again: where detection ran while it was silent,
    // the mould counts as unchecked, as after a start (holdAgain(true));
    // true if it does.
    bool boardBack(Shell& shell);
    // The region editor or the alarm pictures shown (3) or left (0).
    void setEditing(bool editing);
    // Region editing after re-sampling entered (the login granted) or refused.
    void regionEditingAnswered(bool granted, Ms now, Shell& shell);
    // Back from region editing after re-sampling.
    void backFromTraining(Ms now, Shell& shell);
    // Re-sampling: the next frames become templates; the next decision is the first after it.
    void resampled(Ms now, Shell& shell);
    // The settings panel shown or hidden.
    void setSettingsShowing(bool showing) { mState.settingsShowing = showing; }
    // At the start: the NG alarm that stood at the stop raised again.
    void restoreAlarm(int detect, int ngCameras, int leftSide, Ms now, Shell& shell);
    // The cycle's own steps, for the region editor and the tests that drive
    // them one by one: one camera's run of a detection, the decision on the
    // current detection (`isClearNG`: it clears an alarm and is not
    // counted), a re-check, and a tenth of a delay's count-down (the delay
    // runs once no more than a tenth is left, at once when none counts).
    void runDetection(int camera, int detect, Ms now, Shell& shell);
    void decide(bool isClearNG, Ms now, Shell& shell);
    void reCheckNow(Ms now, Shell& shell);
    void countDown(int step, Ms now, Shell& shell);
    // A deadline that counts runs out now.
    enum class Deadline
    {
        Show,
        ClampPulse,
        EjectorPulse,
        ProductNGPulse,
        EjectorRelease,
        StepRecut,
        SelfClear,
        ReserveOutput,
        InputTimeout,
    };
    void runOut(Deadline which, Ms now, Shell& shell);
    bool counts(Deadline which) const;
    // Publishes the word as it stands.
    void flush(Shell& shell);
    // The word the board shows after the last publication.
    int publishedWord() const;
    int heldOutputs() const;

    // The window's side rules read these.
    int lastDetect() const { return lastStep(mSettings); }
    bool delayCounting(int step) const { return step >= 0 && step < 8 && mState.delayDue[step] != kNever; }
    // Remaining delay of `step` in ms of its own length (0 none).
    Ms delayRemainMs(int step) const;
    // A cycle is in flight: new settings wait for its end.
    bool inFlight() const;

private:
    // The outputs a deadline's work set and cleared (fire()).
    int mFireSet = 0;
    int mFireCleared = 0;
    bool mFireTracking = false;
    // A call of the engine: the shell set for it, the settings switched at its end when due.
    class Call
    {
    public:
        Call(Engine& engine, Shell& shell) : e(engine)
        {
            e.mShell = &shell;
            e.settle();
        }
        ~Call()
        {
            e.settle();
            e.mShell = nullptr;
        }
        Call(const Call&) = delete;
        Call& operator=(const Call&) = delete;

    private:
        Engine& e;
    };
    void settle();
    void switchSettings();
    static int ownedOutputs(const Settings& p);

    // The step's pieces.
    void setOut(int n, int v);
    void startPulse(Pulse& p, Ms ms, int outputs);
    // A duration of the cycle's timers (delays, pulses, displays), in the
    // scale of Settings::timerPermille; a tenth of a delay's count-down.
    Ms timer(Ms ms) const;
    Ms tenth() const;
    void releaseOwned(Pulse& p, int outputs);
    void stopCycleTimers();
    bool keepsInput(int i) const;
    bool nextPartInDelay(int i) const;
    bool isEnabled(int d) const { return d >= 0 && d < 8 && mSettings.detectEnable[d] != 0; }
    // The product check's OK gives back the ejector held for it.
    static bool productCheckGivesEjector(const Settings& p, int leftSide);
    void runningBranch(bool delayBusy);
    void alarmBranch();
    void safeDoorPath();
    void consumeInput(int i);
    void startCycle(int i);
    void rearmDetection1();
    void startDetections(int i);
    void stepsStanding(Standing& kept) const;
    void keepForResume(int inputs);
    void cutUnseenSteps();
    void sequenceInput(int i);
    void timerUp(int index);
    void runAlgorithm(int camera, int detect);
    void checkNG(bool isClearNG);
    void reCheck();
    void timerShow();
    void selfClearDue();
    // The releases the machine's inputs and the self-clear ask for.
    void reCheckRelease(bool fromInput);
    void notCheckRelease(bool operatorsOwn, bool selfClear);
    void askRelease(int kind, int after);
    void releaseNow(int kind, int after);
    void raiseAlarm(int det, int ngCameras, bool restored);
    void releaseAlarm(int det);
    void countStep(int det, bool ng, int ngCameras);
    void replaySequence(int det, bool moveVirtual);
    void releaseStep(int det);
    // A manual snapshot of detection `k`: run, judged on its own, the cycle
    // given back as it stood (at once, or at its alarm's release).
    void snapshotRun(int k);
    void dropResume();
    void resumeCycle();
    void runStartCheck();
    bool startProductCheckDue() const;
    // Modes 0 to 2: an input that opens a cycle stands (the mould is open).
    bool openingStands() const;
    // Modes 0 to 2, no cycle open: an opening's edge waits for the cameras.
    bool openingKept() const;
    bool openingKeptForResume() const;
    bool countedPartHeld() const;
    int dueStepCuts(int from) const;
    // The cameras the mold check of the cycle in flight is still due on.
    int cycleDueStanding() const;
    bool mouldStandsOpen() const;
    void setSide(int side);
    void setReserveOutput(int on);
    void resetRun();
    void clearReleased();
    void setStopDetect();
    void releaseStartHoldNow();
    void startDetectNow();
    void stopDetectNow();
    void expire(Ms now);
    // Deadline `which` runs out (a delay's step, or 100 and up: pre-cut,
    // show, the pulses, the self-clear, output 3, the input time-out).
    void fireNow(int which);
    void fire(int which);
    Ms* deadline(Deadline which);
    void post(Effect kind, int a = 0, int b = 0, int c = 0) { mShell->effect(Fx{kind, a, b, c}); }
    void stampCycleStart();

    Settings mSettings;
    Settings mNext; // stored, waiting for the cycle in flight to end
    bool mNextSet = false;
    State mState;
    Shell* mShell = nullptr; // during a call
    // During a call: the alarm is being let go unchecked (no check's OK).
    bool mReleasingUnchecked = false;
    bool mCheckedNothing = false; // a re-check with no camera to run on judges now
};

} // namespace Cycle

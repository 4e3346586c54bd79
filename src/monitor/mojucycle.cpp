// The moulding cycle of the main window: the tick that reads the trigger
// inputs, the delayed detection run, the OK/NG decision with the outputs it
// drives, re-checks, the pulse timers, the production counters and the
// failure-image states. Everything here runs on the GUI thread.
#include <QDateTime>
#include <QDebug>
#include <QImage>
#include <QJsonObject>
#include <QMutexLocker>
#include <QSettings>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstring>

#include "core/failimages.h"
#include "core/main.h"
#include "core/wizardpara.h"
#include "monitor/controlport.h"
#include "monitor/counters.h"
#include "monitor/cycleparams.h"
#include "monitor/cyclerules.h"
#include "monitor/cyclesequence.h"
#include "monitor/indexbutton.h"
#include "monitor/drawroiwidget.h"
#include "monitor/mojuwizard.h"
#include "monitor/pagehooks.h"
#include "monitor/pairsides.h"
#include "monitor/panelcontrol.h"
#include "monitor/savefailimagethread.h"
#include "net/network.h"
#include "net/viewwatch.h"
#include "platform/clock.h"
#include "vision/cameramanager.h"
#include "vision/cammerrecongnize.h"
#include "vision/cammersingleton.h"
#include "vision/cammerwidget.h"
#include "vision/imagefiles.h"
#include "widgets/indexbutton.h"
#include "widgets/warnbox.h"

int gFromTrain = 0;
bool gisReTrain = false;

using namespace CycleParams;

namespace {

// The clamp is cut by the count-down of the mold check's delay (TimerUp)
// only for a pre-cut of 1 to 99 tenths; any other value (0, or the whole
// range of 100) cuts it where the cycle and the re-arming cut it.
bool preCutCounts(const WizardPara& p)
{
    return p.preCut >= 1 && p.preCut <= 99;
}

// How long the cameras back from a loss are waited for to deliver a
// picture taken after the return, in monotonic ms.
constexpr qint64 kFreshFrameWaitMs = 5000;

// The monotonic clock in tenths of a second (seconds x 10 + milliseconds
// / 100), kept in an int: it wraps about every 13 years, so only
// differences of two stamps mean anything, taken modulo 2^32. A cycle time
// is a duration: setting the system clock does not stretch or cut it.
int tenthsNow()
{
    const qint64 ms = Clock::monotonicMs();
    return int(quint32(quint64((ms / 1000) * 10 + (ms % 1000) / 100)));
}

} // namespace

void MoJuWizard::resetCycleClock()
{
    cycleTime = 0;
    lastCycleStamp = tenthsNow();
}

void MoJuWizard::stampCycleStart()
{
    const int now = tenthsNow();
    cycleTime = int(quint32(now) - quint32(lastCycleStamp));
    lastCycleStamp = now;
}

void MoJuWizard::setOut(int n, int v)
{
    if (v)
        claims.cut(n);
    if (gpControlIO)
        gpControlIO->IOSetOut(n, v);
}

void MoJuWizard::startPulse(QTimer* timer, int ms, PulseOwner& owner, int outputs)
{
    owner.from = claims.stamp();
    owner.outputs = outputs & ~CycleRules::stepOutputs(para(), gDNum);
    timer->start(Clock::interval(ms));
}

void MoJuWizard::releaseOwned(PulseOwner& owner, int outputs)
{
    for (int n = 0; n < 16; ++n)
        if ((outputs & owner.outputs & (1 << n)) && !claims.cutSince(n, owner.from))
            setOut(n, 0);
    owner.outputs = 0;
}

void MoJuWizard::stopCycleTimers()
{
    ++alarmSerial;
    for (QTimer* t : {clearNGTimer, reserveOutputTimer, clampPulseTimer, ejectorPulseTimer, outNGTimer,
                      ejectorReleaseTimer, seqOutTimer})
        if (t)
            t->stop();
    pendingSeqOutput = 0;
    pendingSeqOutputNo = -1;
    keptInputs = 0;
}

bool MoJuWizard::keepsInput(int i) const
{
    const WizardPara& p = para();
    int counting = 0;
    for (int d = 0; d < gDNum && d < 8; ++d)
        if (delayTimer[d]->isActive())
            counting |= 1 << d;
    if (!cycle.isOpen(p, gDNum))
        return false;
    if (p.sysFun == 3)
        return CycleRules::keptInSequence(p, i, cycle.sequencePos, qBound(1, gDNum, 8), counting);
    return CycleRules::keptInDelay(p, i, counting);
}

// Publishes the pending output word. While the production quota is
// latched the clamp stays cut and the alarm on, whatever result, pulse or
// start and stop asked for: only confirming the quota box releases them.
void MoJuWizard::flush()
{
    if (!gpControlIO)
        return;
    if (productAlarm) {
        gpControlIO->IOSetOut(0, 1);
        gpControlIO->IOSetOut(2, 1);
    }
    // While a camera is lost, and until the tick takes the cameras back, the
    // board keeps the clamp cut; so it does from the start of the program
    // until the mold check has passed on frames taken since. What the cycle
    // sets meanwhile (a result, a pulse run out, the alarm's release) stays
    // pending and goes out once the hold ends.
    const bool hold = !camerasOk || !CameraCheck() || cycle.startCheckPending;
    gpControlIO->holdActive(hold ? 1 << 0 : 0);
    gpControlIO->IOFlashOut();
}

void MoJuWizard::raiseStandingAlarm(const StandingState& kept)
{
    // Releases the stop may have come between: kept in the file until
    // restoreHeldImages has marked their copies.
    releasedDetect = kept.releasedDetect;
    std::copy(std::begin(kept.releasedWith), std::end(kept.releasedWith), std::begin(releasedWith));
    const int d = kept.ngDetect;
    if (d < 0 || d > 7 || numCamera <= 0)
        return;
    const WizardPara& p = para();
    curDetect = d;
    cycle.alarmRestored(p, d);
    leftSide = kept.leftSide;
    const int det = pairMode(p) ? (d & 1) : d;
    bool cameraOk[8];
    for (int c = 0; c < 8; ++c) {
        cameraOk[c] = (kept.ngCameras & (1 << c)) == 0;
        if (c < numCamera && camWidgets[c] && !cameraOk[c])
            camWidgets[c]->isOK = false;
    }
    // The outputs the NG of this detection held.
    const int held = CycleRules::alarmOutputs(p, d, gDNum);
    for (int n = 0; n < 16; ++n)
        if (held & (1 << n))
            setOut(n, 1);
    flush();
    raiseAlarm(det, cameraOk, &kept);
}

void MoJuWizard::setSide(int side)
{
    if (leftSide == side)
        return;
    leftSide = side;
    storeStanding();
}

void MoJuWizard::releaseStartHold()
{
    if (!cycle.releaseHold())
        return;
    InsertRecord(tr("启动后模具尚未检测，由操作员放行合模"), QStringLiteral("operate"));
}

bool MoJuWizard::mouldStandsOpen() const
{
    const WizardPara& p = para();
    const int input = CycleSequence::moldCheckInput(p, leftSide);
    return input < 0 || (gpControlIO && gpControlIO->inputStands(input));
}

void MoJuWizard::runStartCheck()
{
    const WizardPara& p = para();
    const int last = lastDetect(p);
    if (!cycle.startCheckPending) {
        cycle.startCheckDue = false;
        return;
    }
    if (alarmState == 2 || alarmState == 3 || runState != 1 || productAlarm || reChecking || gFromTrain ||
        manualDetect != gDNum || cycle.isOpen(p, gDNum))
        return;
    // A turntable standing at one end shows the side to check, whatever
    // side was in force at the stop.
    if (gpControlIO)
        setSide(PairSides::standingTableSide(p, gpControlIO->inputStands(0), gpControlIO->inputStands(3), leftSide));
    if (!mouldStandsOpen())
        return;
    for (int d = 0; d < 8; ++d)
        if (delayTimer[d]->isActive())
            return;
    // On frames taken since the start (and after any camera's loss); a
    // camera that gives none within the re-check's wait (one the machine
    // triggers) is judged without one: NG.
    if (!framesUsable()) {
        if (startCheckWaitMs < 0)
            startCheckWaitMs = Clock::monotonicMs();
        if (Clock::monotonicMs() - startCheckWaitMs < kFreshFrameWaitMs)
            return;
    }
    startCheckWaitMs = -1;
    cycle.startCheckDue = false;
    // As the cycle runs it, on the active side's mold check; its result is
    // not counted, and an NG raises the alarm at once (no re-check).
    const int detect = pairMode(p) && cycleKind != 2 && leftSide == 0 ? last + 2 : last;
    if (forcedDetect == last)
        forcedDetect = -1;
    reCheckLeft[last] = 0;
    if (p.sysFun == 3)
        cycle.sequencePos = last;
    for (int c = 0; c < numCamera && c < 8; ++c) {
        imageState[c][detect] = 1;
        RunAlgorithm(c, detect);
    }
    startCheckRunning = true;
    CheckNG(true);
    startCheckRunning = false;
    cyclePhase = 2;
    update();
}

void MoJuWizard::showHoldNotice()
{
    if (!holdNotice)
        return;
    const bool standing = cycle.startCheckPending && alarmState != 2 && !productAlarm && noPanelOpen();
    if (standing && holdNotice->isHidden()) {
        holdNotice->raise();
        holdNotice->show();
    } else if (!standing && !holdNotice->isHidden()) {
        holdNotice->hide();
    }
}

// Output 3 as the self-clearing alarm drives it; while another output is
// mirrored onto that bit, the mirrored level wins.
void MoJuWizard::setReserveOutput(int on)
{
    const WizardPara& p = para();
    if (p.isUseBackOut >= 1 && p.isUseBackOut <= 9 && p.isUseBackOut != 4 && gpControlIO) {
        const int n = p.isUseBackOut - 1;
        const int level = gpControlIO->pendingState(n) ^ (p.trigOut[n] ? 1 : 0);
        gpControlIO->IOSetOut(n, level);
        return;
    }
    setOut(3, on);
}

bool MoJuWizard::isDetectionEnabled(int d) const
{
    return d >= 0 && d < 8 && para().detectEnable[d] != 0;
}

void MoJuWizard::connectCycleTimers()
{
    for (int i = 0; i < 8; ++i)
        connect(delayTimer[i], &QTimer::timeout, this, [this, i] { TimerUp(i); });
    connect(inputTimeoutTimer, &QTimer::timeout, this, &MoJuWizard::InCheck);
    connect(showTimer, &QTimer::timeout, this, &MoJuWizard::TimerShow);
    connect(outNGTimer, &QTimer::timeout, this, &MoJuWizard::OutTimerOutNG);
    connect(clampPulseTimer, &QTimer::timeout, this, &MoJuWizard::OutTimerNotAllowClose);
    connect(ejectorPulseTimer, &QTimer::timeout, this, &MoJuWizard::OutTimerNotAllowThimble);
    connect(seqOutTimer, &QTimer::timeout, this, &MoJuWizard::OutTimerSysFunc4Output);
    connect(clearNGTimer, &QTimer::timeout, this, &MoJuWizard::SlotClearNGAlarm);
    connect(ejectorReleaseTimer, &QTimer::timeout, this, &MoJuWizard::OutTimerEjectorRelease);
    reserveOutputTimer = new QTimer(this);
    reserveOutputTimer->setSingleShot(true);
    connect(reserveOutputTimer, &QTimer::timeout, this, &MoJuWizard::OutTimerReserveOutput);
}

void MoJuWizard::Run()
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (!gpControlIO)
        return;
    const WizardPara& p = para();
    ++runCount;
    watchBoard();
    showHoldNotice();
    bool delayBusy = false;
    for (int d = 0; d < gDNum && d < 8; ++d)
        if (delayTimer[d]->isActive())
            delayBusy = true;
    if (delayBusy)
        virtualInput = -1;

    const int inputs = CycleRules::triggerInputs(p);
    for (int i = 0; i < inputs; ++i) {
        if (!gpControlIO->IOInTrigger(i))
            continue;
        if (delayBusy) {
            // Lost, unless the open cycle needs it after the delay: then it
            // is counted as any edge of input 2 and kept.
            if (keepsInput(i) && !(p.ignoreInput2Times != 0 && i == 2 && ++input2Count <= p.ignoreInput2Times))
                keptInputs |= 1 << i;
            continue;
        }
        if (productAlarm) {
            // The tick ends here, yet the program is alive: the IO thread's
            // watchdog keeps the board polled while the quota's box waits.
            runTimer->start(Clock::interval(100));
            gpControlIO->updateThreadProtectTiming();
            return;
        }
        if (p.ignoreInput2Times != 0 && i == 2 && ++input2Count <= p.ignoreInput2Times)
            continue;
        // The edge is debounced already: the input stood minInTime.
        latchedInput[i] = true;
    }

    for (int c = 0; c < numCamera && c < 8; ++c)
        if (camWidgets[c] && camWidgets[c]->UpdateImage() && p.sysUsage && alarmState != 2)
            cTrigImage |= 1 << c;

    // While a camera is lost the inputs are latched (the board still
    // polled: this tick keeps the IO thread's watchdog stamped) and kept
    // for the cycle once the cameras answer again.
    if (!CameraCheck()) {
        camerasOk = false;
        camerasBackMs = -1;
        flush();
        tellCameraLost();
        inputTimeoutTimer->stop();
        runTimer->start(Clock::interval(1000));
        gpControlIO->updateThreadProtectTiming();
        return;
    }
    if (!camerasOk) {
        // Back: what was kept from the loss is judged on pictures taken
        // after the return. A camera that sends none within a while (one
        // triggered by the machine) is judged on what it has: NG.
        if (camerasBackMs < 0)
            camerasBackMs = Clock::monotonicMs();
        if (!framesUsable() && Clock::monotonicMs() - camerasBackMs < kFreshFrameWaitMs) {
            flush();
            runTimer->start(Clock::interval(100));
            gpControlIO->updateThreadProtectTiming();
            return;
        }
        camerasOk = true;
        camerasBackMs = -1;
        if (p.isCameraDisconnect && gpLostCameraWarnBox)
            gpLostCameraWarnBox->hide();
        // The loss notice becomes the return's, which stays until confirmed.
        showNotice(lossNoticeBox, gaLanStr[656][gLan]);
        InsertRecord(gaLanStr[656][gLan], QStringLiteral("info"));
    }

    if (productAlarm) {
        if (gpProductAlarmWarnBox && gpProductAlarmWarnBox->isHidden())
            gpProductAlarmWarnBox->show();
    } else if (alarmState == 2) {
        alarmBranch();
        inputTimeoutTimer->stop();
    } else if (reChecking) {
        // A re-check waits for frames taken after any camera's loss (and
        // since the start) as the cameras back from a loss are waited for;
        // a camera that sends none within that while is judged NG.
        const int k = pairMode(p) ? (curDetect & 1) : curDetect;
        if (k >= 0 && k < 8 && reCheckLeft[k] > 0) {
            if (reCheckWaitMs < 0)
                reCheckWaitMs = Clock::monotonicMs();
            if (framesUsable() || Clock::monotonicMs() - reCheckWaitMs >= kFreshFrameWaitMs) {
                reCheckWaitMs = -1;
                --reCheckLeft[k];
                ReCheck();
            }
        }
        inputTimeoutTimer->stop();
    } else if (p.isAllSafeDoor && runState == 1) {
        safeDoorPath();
        if (runState == 3)
            inputTimeoutTimer->stop();
        else
            runningBranch(delayBusy);
    } else if (runState == 3) {
        if (p.sysFun == 1) {
            if (latchedInput[2] && p.isLeftR != 1)
                setSide(1);
            if (latchedInput[3] && p.isLeftR != 0)
                setSide(0);
        }
        inputTimeoutTimer->stop();
    } else {
        runningBranch(delayBusy);
    }
    endTick();
}

void MoJuWizard::endTick()
{
    flush();
    for (bool& l : latchedInput)
        l = false;
    runTimer->start(Clock::interval(100));
    if (gpControlIO)
        gpControlIO->updateThreadProtectTiming();
}

void MoJuWizard::CheckInput(int pos)
{
    if (pos >= 0 && pos < CycleRules::kTriggerInputs && gpControlIO)
        latchedInput[pos] = gpControlIO->IOState(0, pos) != 0;
}

bool MoJuWizard::CameraCheck() const
{
    for (int c = 0; c < numCamera && c < 8; ++c)
        if (camWidgets[c] && !camWidgets[c]->isWorking)
            return false;
    return true;
}

int MoJuWizard::cameraBits() const
{
    return numCamera >= 8 ? 0xFF : (1 << qMax(numCamera, 0)) - 1;
}

bool MoJuWizard::framesUsable() const
{
    for (int c = 0; c < numCamera && c < 8; ++c)
        if (camWidgets[c] && !camWidgets[c]->frameUsable())
            return false;
    return true;
}

void MoJuWizard::safeDoorPath()
{
    const WizardPara& p = para();
    if (!latchedInput[1] && virtualInput != 1)
        return;
    latchedInput[1] = false;
    virtualInput = -1;
    for (int c = 0; c < 8; ++c) {
        detectReleased[c][1] = false;
        imageState[c][1] = 1;
        if (pairMode(p)) {
            detectReleased[c][3] = false;
            imageState[c][3] = 1;
        }
    }
    doorTriggered = 1;
    // A start of the last detection forced by a release is served here.
    if (forcedDetect == lastDetect(p))
        forcedDetect = -1;
    if (p.sysFun == 3) {
        cycle.sequencePos = gDNum - 1;
        setOut(OutputNo[7] - 1, 1);
        TimerUp(gDNum - 1);
    } else {
        TimerUp(1);
    }
    doorTriggered = 0;
}

void MoJuWizard::runningBranch(bool delayBusy)
{
    const WizardPara& p = para();
    if (p.isTimeTrig && !delayBusy)
        virtualInput = 0;

    if (manualDetect != gDNum) {
        const int k = manualDetect;
        manualDetect = gDNum;
        const bool enabled = isDetectionEnabled(k) || (pairMode(p) && isDetectionEnabled(k + 2));
        // A snapshot of a detection whose trigger delay counts is taken by
        // that count-down: the detection runs at its end as the cycle's own
        // and is counted as such.
        const bool counting = k >= 0 && k < 8 && delayTimer[k]->isActive();
        if (k >= 0 && k < 8 && enabled && !counting) {
            cycleKind = 2;
            stampCycleStart();
            if (k == 0)
                for (bool& e : extraOutput)
                    e = false;
            reCheckLeft[0] = reCheckLeft[1] = 0;
            for (auto& row : imageState)
                row[k] = 1;
            if (p.sysFun == 3) {
                holdCycle(k);
                setOut(CycleRules::sequenceOutput(k, gDNum), 1);
            }
            TimerUp(k);
            // An alarm the snapshot raised gives the cycle back at its release.
            if (p.sysFun == 3 && alarmState != 2)
                resumeCycle();
            if (alarmState == 2) {
                if (!p.isNG1OK2 && p.sysFun != 3) {
                    if (k == 1 && !p.isNG1Pulse)
                        setOut(0, 1);
                    if (k == 0 && !p.isNG0NoCut && !p.isNG0Pulse)
                        setOut(1, 1);
                }
                flush();
                return;
            }
        }
    }

    if (p.sysUsage) {
        const int all = numCamera >= 8 ? 0xFF : (1 << numCamera) - 1;
        if (numCamera <= 0 || (cTrigImage & all) == all) {
            cTrigImage = 0;
            virtualInput = 0;
        }
    }
    if (delayBusy)
        return;

    const int inputs = CycleRules::triggerInputs(p);
    for (int i = 0; i < inputs; ++i) {
        if (!latchedInput[i] && !(keptInputs & (1 << i)) && i != cycle.repeatInput && i != virtualInput)
            continue;
        keptInputs &= ~(1 << i);
        latchedInput[i] = false;
        virtualInput = -1;
        if (p.sysFun == 3)
            sequenceInput(i);
        else
            consumeInput(i);
        const bool endNow = mEndTick;
        mEndTick = false;
        if (endNow)
            break;
    }
    if (cycle.startCheckDue)
        runStartCheck();
    else
        startCheckWaitMs = -1;
}

// Modes 0 to 2: one consumed input.
void MoJuWizard::consumeInput(int i)
{
    const WizardPara& p = para();
    const bool opens = CycleRules::opensCycle(p, i, cycle.isOpen(p, gDNum));
    // The side follows once the cuts are out: its store takes a write.
    if (cycle.openOn(p, gDNum, cameraBits(), i)) {
        startCycle(i);
        if (p.sysFun == 2 && opens)
            setSide(i == 0 ? 1 : 0);
    }
    if (!cycle.isOpen(p, gDNum))
        return;
    bool rearm = false;
    int side = -1;
    if (i == 2 && ((p.sysFun == 0 && p.isHalfAuto) || p.sysFun == 2))
        rearm = true;
    if (p.sysFun == 1) {
        if (i == 2 && p.isLeftR != 1) {
            side = 1;
            rearm = true;
        } else if (i == 3 && p.isLeftR != 0) {
            side = 0;
            rearm = true;
        }
    }
    if (rearm)
        rearmDetection1();
    if (side >= 0)
        setSide(side);
    startDetections(i);
    cycle.repeatInput = -1;
    update();
}

void MoJuWizard::rearmDetection1()
{
    const WizardPara& p = para();
    const bool enabled = isDetectionEnabled(1) || (pairMode(p) && isDetectionEnabled(3));
    cycle.pendingCameras[1] = 0;
    for (int c = 0; c < numCamera && c < 8; ++c) {
        if (enabled)
            cycle.pendingCameras[1] |= 1 << c;
        for (bool& r : detectReleased[c])
            r = false;
    }
    if (!p.isNG1OK2 && !p.isNG1CutT && !p.isNG1Pulse && !preCutCounts(p))
        setOut(0, 1);
    flush();
}

void MoJuWizard::startCycle(int i)
{
    const WizardPara& p = para();
    ZORB_NETMN::getInstance()->start_PeriodRecord();
    keptInputs = 0; // the inputs kept for the cycle before
    for (bool& ng : cycleCameraNG)
        ng = false;
    stampCycleStart();
    if (inputTimeoutShown) {
        inputTimeoutShown = false;
        if (inputNoticeBox)
            inputNoticeBox->hide();
    } else if (p.inTime > 0) {
        inputTimeoutTimer->start(Clock::interval(p.inTime * 1000));
    }
    reCheckLeft[0] = 0;
    for (bool& e : extraOutput)
        e = false;
    gisSafeDoorOpen = false;
    reCheckLeft[1] = (p.isNG1OK2 || p.isNG1Pulse) ? 0 : p.reCheckTimes[1];
    if (p.sysFun == 3)
        for (int& r : reCheckLeft)
            r = 0;
    for (int c = 0; c < numCamera && c < 8; ++c) {
        for (int d = 0; d < gDNum && d < 8; ++d) {
            detectReleased[c][d] = false;
            imageState[c][d] = 1;
        }
    }
    if (p.sysFun != 3 && !p.isNG1OK2) {
        const bool separated = p.sysFun == 0 && p.isSignalSeparation == 1;
        if (!preCutCounts(p) && !p.isNG1CutT && !p.isNG1Pulse && !(separated && i != 2))
            setOut(0, 1);
        if (cycle.pendingCameras[0] != 0) {
            if (p.isNG0Pulse || p.isNG0CutT) {
                setOut(1, 0);
                for (int n = 4; n < 8; ++n)
                    setOut(n, 0);
            } else if (!p.isNG0NoCut && !p.isOK0NotStop && !(separated && i != 0)) {
                setOut(1, 1);
            }
        }
        flush();
    }
}

void MoJuWizard::startDetections(int i)
{
    const WizardPara& p = para();
    const int n = pairMode(p) ? 2 : qMin(gDNum, 8);
    bool started = false;
    for (int j = 0; j < n; ++j) {
        const int enabledAt = (pairMode(p) && leftSide == 0) ? j + 2 : j;
        if (!isDetectionEnabled(enabledAt) || delayTimer[j]->isActive())
            continue;
        bool start = false;
        if (forcedDetect == j) {
            forcedDetect = -1;
            lastDelay = 0;
            start = true;
        } else if (p.sysFun == 3) {
            start = j == cycle.sequencePos && cycle.pendingCameras[j] != 0 && !started;
        } else {
            start = CycleRules::startsOn(p, j, i);
        }
        if (!start)
            continue;
        started = true;
        const int delay = CycleRules::startDelay(p, j, lastDelay);
        lastDelay = delay;
        if (delay > 0) {
            delayRemain[j] = float(delay) / 10.0f;
            delayTimer[j]->start(Clock::interval(100));
            cyclePhase = 1;
        } else {
            delayRemain[j] = 0.0f;
            TimerUp(j);
            if (runState == 3 || p.sysFun == 3) {
                mEndTick = true;
                return;
            }
        }
    }
}

// Multi-detection: one consumed input, by the sequence rules.
void MoJuWizard::sequenceInput(int i)
{
    const CycleSequence::Move m = cycle.takeInput(para(), gDNum, cameraBits(), i);
    if (m.opened)
        startCycle(i);
    if (m.endTick)
        mEndTick = true;
    if (m.step < 0)
        return;
    if (m.cut) {
        for (int n = 0; n < 16; ++n)
            if (m.cutOutputs & (1 << n))
                setOut(n, 1);
        flush();
    }
    startDetections(i);
    update();
}

void MoJuWizard::alarmBranch()
{
    const WizardPara& p = para();
    if (latchedInput[1]) {
        latchedInput[1] = false;
        if (p.isSafeAlarmDetect1 && curDetect == 0) {
            // The product NG of this mould is released by not detecting it;
            // detection 1 then starts.
            drawROIWidget->notCheckcur();
            virtualInput = 2;
        } else {
            // The side stays the alarm's, wherever a turntable stands now:
            // the re-check judges the NG side's mould on its own regions.
            for (auto& row : detectReleased)
                for (bool& r : row)
                    r = false;
            drawROIWidget->SlotReCheck();
        }
    } else if (p.sysFun == 0 && p.isInputRecheck) {
        if ((latchedInput[0] && curDetect == 0) || (latchedInput[2] && curDetect == 1)) {
            for (auto& row : detectReleased)
                row[qBound(0, curDetect, 7)] = false;
            drawROIWidget->SlotReCheck();
        }
    }
    const int kept = PairSides::keptInput(p, curDetect, latchedInput);
    if (kept >= 0)
        virtualInput = kept;
    if (latchedInput[3] && p.isInput4NocheckCur)
        drawROIWidget->notCheckcur();
}

void MoJuWizard::InCheck()
{
    setOut(0, 1);
    flush();
    inputTimeoutTimer->stop();
    InsertRecord(gaLanStr[335][gLan], QStringLiteral("info"));
    showNotice(inputNoticeBox, gaLanStr[335][gLan]);
    inputTimeoutShown = true;
}

void MoJuWizard::TimerUp(int index)
{
    if (index < 0 || index > 7)
        return;
    const WizardPara& p = para();
    const int last = lastDetect(p);
    const float r = delayRemain[index];
    if (index == last && preCutCounts(p) && r * 10.0f <= float(p.preCut) + 0.01f && !p.isNG1OK2) {
        setOut(0, 1);
        flush();
    }
    if (r > 0.11f) {
        delayRemain[index] = r - 0.1f;
        for (int c = 0; c < numCamera && c < 8; ++c)
            if (CammerWidget* v = camWidgets[c])
                v->update(QRect(int(520 * v->winScaleX), int(5 * v->winScaleY), 130, 36));
        return;
    }
    delayTimer[index]->stop();
    // The decision judges this detection (also with no camera to run it on).
    if (p.sysFun == 3)
        curDetect = index;
    bool allOk = true;
    for (int c = 0; c < numCamera && c < 8; ++c) {
        RunAlgorithm(c, index);
        if (camWidgets[c] && !camWidgets[c]->isOK)
            allOk = false;
    }
    CheckNG(false);
    cyclePhase = 2;
    if (alarmState != 2 && index == last && allOk && !reChecking && p.isUpdateTemp)
        updateTemplates();
}

void MoJuWizard::RunAlgorithm(int camera, int detect)
{
    if (camera < 0 || camera > 7 || !camWidgets[camera] || detect < 0 || detect > 7)
        return;
    CammerWidget& cw = *camWidgets[camera];
    const WizardPara& p = para();
    if (pairMode(p) && cycleKind != 2) {
        if (detect > 1)
            detect -= 2;
        if (leftSide == 0)
            detect += 2;
    }
    const int det = pairMode(p) ? (detect & 1) : detect;
    curDetect = detect;
    cycle.pendingCameras[det] &= ~(1 << camera);

    // A camera that is lost, whose frame was taken before its loss, or that
    // has taken none since the start, has nothing to be judged on: it is
    // NG, and its frame is neither saved, taken as a template, analysed,
    // shown nor kept as a failure image. The result channels list it as
    // failed, without regions.
    const bool usable = cw.frameUsable();
    if (!usable) {
        if (cw.isWorking && cw.frameCount <= 0)
            qWarning("camera %d: no picture taken since the start, detection %d judged NG without a look", camera + 1,
                     detect + 1);
        cw.isOK = false;
        if (imageState[camera][detect] == 1)
            imageState[camera][detect] = 0;
        ZORB_NETMN::getInstance()->storeNotExamined(camera, detect);
    }

    if (usable && isSaveMode && cw.rawFrame && cw.imageW > 0) {
        const QString name = QStringLiteral("./originalimage/cammer%1%2/template%3.bmp")
                                 .arg(camera + 1)
                                 .arg(detect + 1)
                                 .arg(Clock::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz")));
        QImage img;
        if (gisColor) {
            img = QImage(cw.rawFrame, cw.imageW, cw.imageH, cw.imageW * 4, QImage::Format_RGB32);
        } else {
            img = QImage(cw.rawFrame, cw.imageW, cw.imageH, cw.imageW, QImage::Format_Indexed8);
            img.setColorTable(colorTable);
        }
        // Written beside and swapped in: a power loss never leaves a cut picture.
        QString why;
        if (!ImageFiles::saveWhole(img, name, &why))
            qWarning().noquote() << "test image not saved:" << name << why;
    }

    if (usable && templateMissing[camera][detect]) {
        if (isDetectionEnabled(detect)) {
            // Not stored: the template 0 the disk holds stays in force, told.
            if (!cw.SaveReTrainImage(detect))
                tellNotStored();
            // From now on the detection works on what the disk holds (the
            // templates and ignore points the re-sampling left), whatever
            // the login for region editing answers.
            if (cw.recong) {
                cw.recong->CreateShape(detect);
                cw.recong->VarTrain(detect);
            }
            peer()->syncTempList(
                QJsonObject{{QStringLiteral("camera"), cw.cameraIndex}, {QStringLiteral("detect"), detect}});
        }
        templateMissing[camera][detect] = false;
        cw.isOK = true;
        // Passed without regions: an earlier run's results in the cycle (a
        // re-check after re-sampling) are no longer the camera's verdict.
        ZORB_NETMN::getInstance()->dropResults(camera, detect);
        detectReleased[camera][detect] = true;
        bool anyMissing = false;
        for (int c = 0; c < numCamera && c < 8; ++c)
            for (int d = 0; d < gDNum && d < 8; ++d) {
                if (!isDetectionEnabled(d))
                    continue;
                if (p.sysFun == 2 && ((leftSide == 1 && d >= 2) || (leftSide == 0 && d < 2)))
                    continue;
                anyMissing = anyMissing || templateMissing[c][d];
            }
        if (!anyMissing) {
            StartDetect();
            if (!p.isNG1OK2) {
                setOut(0, 1);
                flush();
            }
            CheckArea(true);
        } else if (gSource == -1 || gSource == 1) {
            cw.update();
        }
        return;
    }

    if (usable && cw.recong) {
        cw.recong->ShapeMatch();
        cw.recong->Run(detect);
        if (det == lastDetect(p))
            cycle.startChecked |= 1 << camera;
    }
    const bool ok = cw.isOK;
    const bool live = gSource == -1 || gSource == 1;
    const bool alarmKind = (det == 0 && !p.isNG0Pulse) || (det == 1 && !p.isNG1Pulse);
    const bool simulated = CameraManager::_instance && CameraManager::_instance->isSimulate;
    if (usable && cw.dispFrame && cw.detectFrame && cw.rawFrame && cw.frameLen > 0) {
        const bool keepAnalysed = simulated || (!ok && live && p.isAlarmStopUpdate && !p.isNG1OK2 && alarmKind);
        std::memcpy(cw.dispFrame, keepAnalysed ? cw.detectFrame : cw.rawFrame, size_t(cw.frameLen));
    }

    if (!ok && !p.isNG1OK2) {
        const int left0 = reCheckLeft[0];
        if (p.sysFun == 3) {
            // Every NG of this mode raises the alarm, detection 0's pulsed
            // NG too: the alarm output goes with it.
            if (det == 0 && p.isNG0Pulse) {
                for (int r = 0; r < 100; ++r)
                    if (!cw.roiOK[0][r] && cw.liveModel)
                        extraOutput[qBound(0, cw.liveModel->roiOut[r], 3)] = true;
            }
            setOut(2, 1);
        } else if (det == 0 && p.isNG0Pulse) {
            for (int r = 0; r < 100; ++r)
                if (!cw.roiOK[0][r] && cw.liveModel)
                    extraOutput[qBound(0, cw.liveModel->roiOut[r], 3)] = true;
        } else if (det == 0 && (p.isNG0NoCut || p.isOK0NotStop)) {
            if (left0 <= 0)
                setOut(2, 1);
        } else if (det == 0) {
            setOut(1, 1);
            if (cycleKind != 2 && !p.preCut && !p.isNG1CutT && !p.isSignalSeparation && !p.isNG1Pulse)
                setOut(0, 1);
            if (left0 <= 0)
                setOut(2, 1);
        } else if (det == 1 && p.isNG1Pulse) {
            // pulsed by the decision
        } else if (reCheckLeft[qBound(0, det, 7)] == 0) {
            setOut(0, 1);
            setOut(2, 1);
        }
    }

    if (!ok && imageState[camera][detect] == 1 && reCheckLeft[qBound(0, det, 7)] <= 0 && cw.recentFrames[detect][0]) {
        const int slot = cw.recentCount[detect] % 10;
        if (cw.recentFrames[detect][slot] && cw.detectFrame)
            std::memcpy(cw.recentFrames[detect][slot], cw.detectFrame, size_t(cw.frameLen));
        cw.recentTimes[detect][slot] = Clock::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh.mm.ss"));
        ++cw.recentCount[detect];
    }
    flush();
    if (live)
        cw.update();
}

void MoJuWizard::CheckNG(bool isClearNG)
{
    if (gFromTrain)
        return;
    const WizardPara& p = para();
    const int mode = p.sysFun;
    const int det = qBound(0, pairMode(p) ? (curDetect & 1) : curDetect, 7);
    bool camOk[8];
    bool ng = false;
    for (int c = 0; c < 8; ++c) {
        camOk[c] = true;
        if (c < numCamera && camWidgets[c]) {
            camOk[c] = camWidgets[c]->isOK;
            if (!camOk[c]) {
                ng = true;
                if (camWidgets[c]->alarmTimer)
                    camWidgets[c]->alarmTimer->start(Clock::interval(1000));
            }
        }
    }
    lastResultNG = ng;
    if (det == 1 && p.ignoreInput2Times != 0 && !ng)
        input2Count = 0;
    const bool pulseKind =
        p.isNG1OK2 || (mode != 3 && ((det == 0 && (p.isNG0Pulse || p.isOK0NotStop)) || (det == 1 && p.isNG1Pulse)));
    // The production quota counts the OKs of the mold check, the last
    // detection of the cycle (in multi-detection the last of gDNum, not a
    // middle one). It is latched before any output of this result goes out,
    // so that every publication from here on keeps the clamp cut and the
    // alarm on (flush): the OK that reaches it never shows the machine a
    // permit, in any mode or option.
    if (!ng && det == lastDetect(p) && p.productAlarmCount != 0 && !startCheckRunning) {
        const int okBefore = productOKCount;
        const int alarmBefore = productAlarm;
        if (cycleKind == 1) {
            productOKCount = 0;
        } else if (cycleKind == 0 && ++productOKCount >= p.productAlarmCount) {
            productAlarm = 1;
        }
        if (productOKCount != okBefore || productAlarm != alarmBefore)
            storeStanding();
    }
    // The first pass of the mold check since the start on which every
    // camera either ran it on a frame taken since the start or was released
    // from this mould by the operator ("Don't Detect", a template added from
    // the live picture) lets the clamp go; with a camera let go unchecked it
    // is recorded as the operator's release, at once or one by one alike.
    {
        int released = 0;
        const int d = qBound(0, curDetect, 7);
        for (int c = 0; c < numCamera && c < 8; ++c)
            if (detectReleased[c][d])
                released |= 1 << c;
        if (cycle.stepJudged(det == lastDetect(p), ng, released, cameraBits()) == CycleSequence::HoldEnd::Released)
            releaseStartHold();
    }

    // Outputs by result.
    if (!ng)
        reChecking = 0;
    if (p.isNG1OK2) {
        // In multi-detection outputs 0 and 1 are steps' outputs: an OK gives
        // back its step's own as without the pulses, and the pulses take
        // output 0 or 1 only where no step holds it cut and give back only
        // what they took.
        const int steps = CycleRules::stepOutputs(p, gDNum);
        if (mode == 3 && !ng)
            releaseStep(det);
        const bool running = clampPulseTimer->isActive();
        const int pulse[3] = {ng ? 1 : 0, ng ? 0 : 1, ng ? 1 : 0};
        int taken = 0;
        for (int n = 0; n < 3; ++n) {
            if (!(steps & (1 << n))) {
                setOut(n, pulse[n]);
                continue;
            }
            const bool mine =
                running && (clampPulseOwner.outputs & (1 << n)) && !claims.cutSince(n, clampPulseOwner.from);
            if (pulse[n] && (mine || !gpControlIO || !gpControlIO->pendingState(n))) {
                setOut(n, 1);
                taken |= 1 << n;
            } else if (!pulse[n] && mine) {
                setOut(n, 0);
            }
        }
        if (p.pulse1 > 0) {
            startPulse(clampPulseTimer, p.pulse1 * 100, clampPulseOwner, 0x7);
            clampPulseOwner.outputs |= taken;
        }
        // Multi-detection: an OK goes on with the sequence as without the
        // pulses (a manual snapshot's result replays nothing).
        if (mode == 3 && !ng && heldCycle.detect < 0)
            replaySequence(det, true);
    } else if (mode == 3) {
        // The output and cut mode of the detection judged, whatever step the
        // sequence is on.
        const int out = CycleRules::sequenceOutput(det, gDNum);
        const int outNo = p.detectOutNo[det];
        const int cutMode = outNo >= 0 && outNo < 8 ? p.CutOutputMode[outNo] : 2;
        if (!ng) {
            releaseStep(det);
            // A manual snapshot's result replays nothing: it is no step.
            if (heldCycle.detect < 0)
                replaySequence(det, true);
        } else if (cutMode == 5) {
            setOut(out, 1);
        }
    } else if (!ng) {
        if (det == 0) {
            if (p.isOK0NotStop) {
                setOut(1, 1);
                startPulse(ejectorReleaseTimer, p.pulse0 * 100, ejectorReleaseOwner, 0x6);
            } else if (!p.isNG0NoCut && !p.isNG0Pulse) {
                setOut(1, 0);
            }
        } else if (det == 1 && !gisReTrain) {
            // With the clamp pulse of a mold NG the clamp is that pulse's
            // while it runs; a cut of the cycle (pre-cut, the input
            // time-out) is given back by the OK.
            const bool pulsed = p.isNG1Pulse && clampPulseTimer->isActive() && (clampPulseOwner.outputs & 1) &&
                                !claims.cutSince(0, clampPulseOwner.from);
            if (!pulsed)
                setOut(0, 0);
        }
    } else if (det == 0 && p.isOK0NotStop) {
        startPulse(ejectorReleaseTimer, p.pulse0 * 100, ejectorReleaseOwner, 0x6);
    }
    flush();

    if (ng && !pulseKind) {
        if (alarmState != 2) {
            if (reCheckLeft[det] == 0)
                raiseAlarm(det, camOk);
            else if (mode != 3) {
                reChecking = 1;
                reCheckWaitMs = -1;
            }
        }
    }
    const bool releasing = !ng && alarmState == 2;
    if (releasing)
        releaseAlarm(det);

    if (alarmState != 2 && alarmState != 3 && !settingsPageShowing() && (!ng || pulseKind)) {
        alarmState = 1;
        showTimer->start(Clock::interval(2000));
        shownDetect = curDetect;
        update();
        const bool ngShown = ng && p.isNG1OK2;
        LEDOnOff(6, ngShown ? 0 : 1);
        LEDOnOff(7, ngShown ? 1 : 0);
    }

    if (!ng && det == 1 && isDetectionEnabled(0) && p.isCloseCut && !p.isNG0NoCut && !p.isNG0Pulse) {
        setOut(1, 1);
        flush();
    }

    if (!isClearNG && cycleKind == 0 && (reCheckLeft[det] == 0 || !ng))
        countStep(det, ng, camOk);

    // Pulses (the production quota was counted above).
    if (!ng && det == 0 && p.isThimblePulse && p.pulse0 > 0)
        startPulse(ejectorPulseTimer, p.pulse0 * 100, ejectorPulseOwner, 0x3);
    if (!ng && det == 1 && p.isClosePulse && p.pulse1 > 0)
        startPulse(clampPulseTimer, p.pulse1 * 100, clampPulseOwner, 0x7);
    if (ng && det == 0 && p.isNG0Pulse) {
        // The extra outputs that are no step's (in multi-detection); output
        // 1 is step 0's own there, cut by its NG and given back by its OK.
        const int pulsed = CycleRules::productPulseOutputs(p, gDNum);
        for (int k = 0; k < 4; ++k)
            if (extraOutput[k] && (pulsed & (1 << (4 + k))))
                setOut(4 + k, 1);
        if (!p.isNG0NoCut)
            setOut(1, 1);
        flush();
        if (p.pulse0 > 0)
            startPulse(outNGTimer, p.pulse0 * 100, outNGOwner, pulsed);
        if (mode == 3 && heldCycle.detect < 0)
            replaySequence(det, false);
    }
    if (ng && det == 1 && p.isNG1Pulse && mode != 3) {
        setOut(0, 1);
        setOut(2, 1);
        flush();
        if (p.pulse1 > 0)
            startPulse(clampPulseTimer, p.pulse1 * 100, clampPulseOwner, 0x5);
    }

    const quint64 rendered = markImages(det, ng, camOk);
    // The state file takes what this evaluation changed of the alarm before
    // the copies of its images follow: the cameras an alarm that stands on
    // is NG on now (a re-check or "Don't Detect" moved it), its release,
    // and the releases whose copies are marked next. A stop between the two
    // then finds every copy under a state that names it, held or released.
    bool changed = releasing;
    if (ng && !pulseKind && alarmState == 2 && standingNGDetect == curDetect) {
        int cameras = 0;
        for (int c = 0; c < numCamera && c < 8; ++c)
            if (!camOk[c])
                cameras |= 1 << c;
        if (cameras != standingNGCameras) {
            holdStanding(curDetect, cameras);
            changed = true;
        }
    }
    const int d = qBound(0, curDetect, 7);
    for (int c = 0; c < 8; ++c) {
        if (!releaseMethod[c][d])
            continue;
        if (releasedDetect != d) {
            std::fill(std::begin(releasedWith), std::end(releasedWith), 0);
            releasedDetect = d;
        }
        releasedWith[c] = releaseMethod[c][d];
        changed = true;
    }
    if (changed)
        storeStanding();
    keepHeldImages(rendered);
    if (releasing && alarmState != 2 && heldCycle.detect >= 0)
        resumeCycle();

    if (cycleKind == 1 || (cycleKind == 2 && !ng))
        cycleKind = 0;
    peer()->sndAlarmFinishTiming();
}

// Multi-detection: the input that runs the detection after `det` (the one
// judged) again.
void MoJuWizard::replaySequence(int det, bool moveVirtual)
{
    cycle.replayAfter(para(), gDNum, det, virtualInput, moveVirtual);
}

void MoJuWizard::releaseStep(int det)
{
    const WizardPara& p = para();
    const int out = CycleRules::sequenceOutput(det, gDNum);
    const int outNo = p.detectOutNo[qBound(0, det, 7)];
    const int cutMode = outNo >= 0 && outNo < 8 ? p.CutOutputMode[outNo] : 2;
    setOut(out, 0);
    if ((cutMode == 3 || cutMode == 4) && p.pulse1 != 0) {
        pendingSeqOutput = 1;
        pendingSeqOutputNo = out;
        seqOutTimer->start(Clock::interval(p.pulse1 * 100));
    }
}

// Multi-detection: a manual snapshot of detection k is no step of the
// sequence (its result replays no input). Whether the cycle still has k due
// and a trigger delay that counts are kept for resumeCycle.
void MoJuWizard::holdCycle(int k)
{
    HeldCycle& h = heldCycle;
    h = HeldCycle{};
    h.detect = k;
    h.pending = cycle.pendingCameras[k];
    for (int d = 0; d < gDNum && d < 8; ++d) {
        if (delayTimer[d]->isActive()) {
            h.delayed = d;
            h.remain = delayRemain[d];
        }
    }
}

// The snapshot's result is in (or its alarm released): the cycle goes on
// where it was, the detection still due keeps its fresh failure-image state,
// and a delay that the snapshot's alarm stopped counts on.
void MoJuWizard::resumeCycle()
{
    HeldCycle& h = heldCycle;
    const int k = h.detect;
    h.detect = -1;
    if (k < 0 || k > 7)
        return;
    cycle.pendingCameras[k] = h.pending;
    for (int c = 0; c < 8; ++c)
        if (h.pending & (1 << c))
            imageState[c][k] = 1;
    const int d = h.delayed;
    if (d >= 0 && d < 8 && d != k && !delayTimer[d]->isActive()) {
        delayRemain[d] = h.remain;
        delayTimer[d]->start(Clock::interval(100));
        cyclePhase = 1;
    }
}

void MoJuWizard::raiseAlarm(int det, const bool* cameraOk, const StandingState* restored)
{
    const WizardPara& p = para();
    // Announced and recorded once: raised again at a start, the alarm goes
    // on under the announcement made before the stop.
    if (restored && !restored->alarmUuid.isEmpty()) {
        peer()->resumeAlarm(restored->alarmUuid, restored->alarmSinceMs);
        standingAlarmUuid = restored->alarmUuid;
        standingAlarmSince = restored->alarmSinceMs;
    } else if (peer()->sndAlarmStartTiming(curDetect)) {
        standingAlarmUuid = peer()->alarmUuid;
        standingAlarmSince = Clock::nowMs();
    } else {
        standingAlarmUuid.clear();
    }
    if (doorTriggered && p.sysFun != 3) {
        setOut(0, 1);
        flush();
    }
    if (isScreenOff) {
        LCDOnOff(1);
        if (p.pydNum > 0)
            screenOffTimer->start(Clock::interval(p.pydNum * 1000));
    }
    SetStopDetect();
    alarmState = 2;
    ++alarmSerial;
    cycle.alarmRaised();
    int cameras = 0;
    for (int c = 0; c < numCamera && c < 8; ++c)
        if (!cameraOk[c])
            cameras |= 1 << c;
    // Stored before anything else: at a start the alarm stands again, even
    // if a stop came before its images were copied (told then).
    holdStanding(curDetect, cameras);
    storeStanding();
    curCamera = numCamera;
    ChangeCammer();
    closeScreensForAlarm();
    if (indexButton)
        indexButton->hide();
    drawROIWidget->Reset(false);
    reChecking = 0;
    LEDOnOff(6, 0);
    LEDOnOff(7, 1);
    if (p.isNGAlarmPulse1 && det == 1) {
        setReserveOutput(1);
        flush();
        clearNGSerial = alarmSerial;
        clearNGTimer->start(Clock::interval(p.pulse3 * 100));
        reserveOutputTimer->start(Clock::interval(p.pulse3 * 100));
    }
    QString text;
    for (int c = 0; c < numCamera && c < 8; ++c)
        if (!cameraOk[c])
            text += gaLanStr[151][gLan].arg(c + 1);
    text.chop(1);
    if (!restored)
        InsertRecord(text + gaLanStr[152][gLan], QStringLiteral("run"));
}

void MoJuWizard::releaseAlarm(int det)
{
    const WizardPara& p = para();
    // Detection 0's pulsed NG raises no alarm but in multi-detection, where
    // its alarm is released as every other.
    if (det == 0 && p.isNG0Pulse && p.sysFun != 3)
        return;
    peer()->alarmPhase = 2;
    drawROIWidget->Restart();
    // The self-clear and the output 3 of this alarm end with it.
    ++alarmSerial;
    clearNGTimer->stop();
    if (reserveOutputTimer->isActive()) {
        reserveOutputTimer->stop();
        setReserveOutput(0);
    }
    if (p.sysFun == 3) {
        setOut(2, 0);
    } else if (det == 0) {
        setOut(1, 0);
        setOut(2, 0);
    } else {
        setOut(0, 0);
        setOut(2, 0);
    }
    flush();
    alarmState = 0;
    // Stored by CheckNG with the releases of the images it held.
    standingNGDetect = -1;
    standingNGCameras = 0;
    ResetRun();
    runState = 1;
    // The mold check that runs on the product check's own edge (the
    // standard machine and the turntable, not half-automatic) starts by
    // itself; elsewhere its own input starts it (one that came during the
    // alarm is kept: alarmBranch).
    if (det == 0 && (p.sysFun == 0 || p.sysFun == 2) && !p.isHalfAuto) {
        virtualInput = 1;
        forcedDetect = 1;
    }
    // Released without the check the start holds the clamp for: it runs
    // next (in multi-detection at the last step; a middle step's release
    // lets the machine go on to the steps that follow).
    cycle.alarmReleased(p, gDNum, det);
}

void MoJuWizard::countStep(int det, bool ng, const bool* cameraOk)
{
    const WizardPara& p = para();
    if (p.isUseStatistics)
        AddStatistics();
    for (int c = 0; c < numCamera && c < 8; ++c) {
        if (!cameraOk[c]) {
            cycleCameraNG[c] = true;
            gFailNum[c].fetch_add(1);
        }
        gAllNum[c].fetch_add(1);
    }
    if (ng)
        gSyncNGNum.fetch_add(1);
    if (det != lastDetect(p))
        return;
    bool anyNG = false;
    for (int c = 0; c < numCamera && c < 8; ++c) {
        if (cycleCameraNG[c]) {
            gFailCycleNum[c].fetch_add(1);
            anyNG = true;
        }
        gAllCycleNum[c].fetch_add(1);
    }
    if (anyNG)
        gSyncNGCycleNum.fetch_add(1);
    ZORB_NETMN::getInstance()->finish_PeriodRecord();
    CountWrite();
}

void MoJuWizard::ReCheck()
{
    const WizardPara& p = para();
    const int k = qBound(0, pairMode(p) ? (curDetect & 1) : curDetect, 7);
    cycle.pendingCameras[k] = 0;
    if (k == lastDetect(p)) {
        if (!(p.preCut != 0 && reCheckLeft[k] > 0))
            setOut(0, 1);
    } else if (k == 0 && !p.isNG0NoCut && !p.isNG0Pulse) {
        setOut(1, 1);
    }
    flush();
    const int detect = curDetect;
    if (isDetectionEnabled(detect)) {
        for (int c = 0; c < numCamera && c < 8; ++c) {
            cycle.pendingCameras[k] |= 1 << c;
            RunAlgorithm(c, detect);
        }
    }
    CheckNG(false);
}

void MoJuWizard::TimerShow()
{
    const WizardPara& p = para();
    showTimer->stop();
    if (alarmState == 2) {
        cyclePhase = 3;
    } else {
        LEDOnOff(6, 1);
        LEDOnOff(7, 1);
        if (!reChecking && shownDetect == curDetect)
            curDetect = CycleRules::nextDetect(p, curDetect, gDNum);
        cyclePhase = 3;
        if (alarmState == 1) {
            alarmState = 0;
            update();
        }
    }
    if (gisReTrain) {
        gisReTrain = false;
        for (int c = 0; c < numCamera && c < 8; ++c) {
            CammerWidget* cw = camWidgets[c];
            if (!cw || !cw->recong)
                continue;
            for (int d = 0; d < gDNum && d < 8; ++d) {
                if (!isDetectionEnabled(d))
                    continue;
                cw->recong->CreateShape(d);
                cw->recong->VarTrain(d);
            }
        }
    }
}

void MoJuWizard::SlotClearNGAlarm()
{
    clearNGTimer->stop();
    if (clearNGSerial != alarmSerial)
        return; // its alarm has ended
    // Released or raised anew while the editor's save question waited: this
    // release was for the alarm that is gone.
    if (!drawROIWidget->saveBeforeRelease())
        return;
    gSource = -1;
    ResetRun();
    const int d = qBound(0, curDetect, 7);
    for (auto& row : imageState)
        if (row[d] == 3)
            row[d] = 4;
    CheckNG(true);
    InsertRecord(gaLanStr[103][gLan], QStringLiteral("run"));
}

void MoJuWizard::BackTrain()
{
    const WizardPara& p = para();
    if (!p.isNG1OK2) {
        setOut(0, 0);
        if (p.isCloseCut && isDetectionEnabled(0) && !p.isNG0NoCut && !p.isNG0Pulse && p.sysFun == 0)
            setOut(1, 1);
    }
    flush();
    runState = 1;
    CheckNG(true);
    gisReTrain = true;
}

void MoJuWizard::OutTimerNotAllowClose()
{
    const WizardPara& p = para();
    clampPulseTimer->stop();
    // What the pulse set and nobody cut since: a later cycle's or step's cut
    // stays.
    if (p.isNG1OK2) {
        releaseOwned(clampPulseOwner, 0x7);
    } else if (p.isNG1Pulse) {
        // The alarm output of the mold NG's pulse; an NG alarm shown
        // meanwhile (a product NG's) keeps it.
        releaseOwned(clampPulseOwner, alarmState != 2 ? 0x5 : 0x1);
    } else if (runState == 1) {
        setOut(0, 1);
    }
    flush();
}

void MoJuWizard::OutTimerNotAllowThimble()
{
    const WizardPara& p = para();
    ejectorPulseTimer->stop();
    if (p.isNG1OK2) {
        releaseOwned(ejectorPulseOwner, 0x3);
    } else if (runState == 1) {
        setOut(1, 1);
    }
    flush();
}

void MoJuWizard::OutTimerOutNG()
{
    outNGTimer->stop();
    releaseOwned(outNGOwner, CycleRules::productPulseOutputs(para(), gDNum));
    flush();
}

// The end of the product check's ejector time. The alarm output it clears
// is the product NG's own; an NG alarm shown meanwhile (the mold check's)
// keeps it until the alarm is released.
void MoJuWizard::OutTimerEjectorRelease()
{
    releaseOwned(ejectorReleaseOwner, alarmState != 2 ? 0x6 : 0x2);
    flush();
}

void MoJuWizard::OutTimerSysFunc4Output()
{
    seqOutTimer->stop();
    if (para().sysFun == 3 && pendingSeqOutput && pendingSeqOutputNo >= 0) {
        setOut(pendingSeqOutputNo, 1);
        flush();
    }
    pendingSeqOutput = 0;
    pendingSeqOutputNo = -1;
}

void MoJuWizard::OutTimerReserveOutput()
{
    reserveOutputTimer->stop();
    setReserveOutput(0);
    flush();
}

void MoJuWizard::ResetRun()
{
    const int steps = qBound(0, gDNum, 8);
    for (int c = 0; c < numCamera && c < 8; ++c) {
        CammerWidget* cw = camWidgets[c];
        if (!cw)
            continue;
        cw->isOK = true;
        for (int d = 0; d < steps; ++d)
            for (int r = 0; r < 100; ++r) {
                cw->roiOK[d][r] = true;
                cw->roiValue[d][r] = 0;
            }
    }
    for (int d = 0; d < steps; ++d)
        delayRemain[d] = 0.0f;
}

void MoJuWizard::SetStopDetect()
{
    const WizardPara& p = para();
    if (p.sysFun != 3) {
        const int k = pairMode(p) ? (curDetect & 1) : curDetect;
        cycle.pendingCameras[k != 0 ? 1 : 0] = 0;
    }
    for (int d = 0; d < 8; ++d) {
        if (delayTimer[d] && delayTimer[d]->isActive()) {
            delayTimer[d]->stop();
            delayRemain[d] = 0.0f;
        }
    }
    runState = 3;
}

void MoJuWizard::StopDetect()
{
    const WizardPara& p = para();
    ZORB_NETMN::getInstance()->clear_PeriodRecord();
    stopCycleTimers();
    if (gpControlIO) {
        gpControlIO->IOResetAllOut();
        if (p.isCloseAllow == 1)
            gpControlIO->IOSetOut(0, 1);
        flush();
    }
    for (auto& row : templateMissing)
        for (bool& m : row)
            m = false;
    for (bool& l : latchedInput)
        l = false;
    cycle.stopped(p, gDNum);
    if (p.sysFun == 3)
        curDetect = gDNum - 1;
    heldCycle.detect = -1;
    SetStopDetect();
    if (indexButton)
        indexButton->startStopButton->setText(gaLanStr[136][gLan]);
}

int MoJuWizard::ngState(int camera, int step) const
{
    if (camera < 0 || camera > 7 || step < 0 || step > 7)
        return 0;
    return imageState[camera][step];
}

void MoJuWizard::setNgState(int camera, int step, int state)
{
    if (camera >= 0 && camera < 8 && step >= 0 && step < 8)
        imageState[camera][step] = state;
}

qint64 MoJuWizard::failCycleCount(int camera) const
{
    return camera >= 0 && camera < 8 ? gFailCycleNum[camera].load() : 0;
}

qint64 MoJuWizard::allCycleCount(int camera) const
{
    return camera >= 0 && camera < 8 ? gAllCycleNum[camera].load() : 0;
}

bool MoJuWizard::resultShowing() const
{
    return showTimer && showTimer->isActive();
}

bool MoJuWizard::delayCounting(int step, float* remain) const
{
    if (step < 0 || step > 7 || !delayTimer[step] || !delayTimer[step]->isActive())
        return false;
    if (remain)
        *remain = delayRemain[step];
    return true;
}

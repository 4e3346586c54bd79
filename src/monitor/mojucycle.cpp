// The main window as the shell of the moulding cycle: it feeds the cycle
// engine (cycle/cycleengine.h) with the board's inputs, the cameras, the
// operator's commands and the time, runs the detections the engine asks
// for on the camera views, publishes the engine's output word to the IO
// board, and carries out every other effect of a step: the alarm's screen,
// records, counts, failure images, templates. Everything here runs on the
// GUI thread.
#include <QDateTime>
#include <QDebug>
#include <QImage>
#include <QJsonObject>
#include <QMutexLocker>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstring>

#include "core/failimages.h"
#include "core/main.h"
#include "core/wizardpara.h"
#include "monitor/controlport.h"
#include "monitor/counters.h"
#include "monitor/cycleconfig.h"
#include "monitor/cycleparams.h"
#include "monitor/drawroiwidget.h"
#include "monitor/indexbutton.h"
#include "monitor/mojuwizard.h"
#include "monitor/pagehooks.h"
#include "monitor/panelcontrol.h"
#include "monitor/savefailimagethread.h"
#include "monitor/windowcycleshell.h"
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

void WindowCycleShell::publish(int word, int held)
{
    if (!gpControlIO)
        return;
    gpControlIO->setLogicalWord(word);
    gpControlIO->holdActive(held);
    gpControlIO->setLossOutputs(w.cycleEngine->lossOutputs());
    gpControlIO->setEdgeInputs(w.cycleEngine->edgeInputs());
    gpControlIO->IOFlashOut();
}

bool WindowCycleShell::releaseAsks()
{
    return w.drawROIWidget && w.drawROIWidget->editsPending();
}

void WindowCycleShell::effect(const Cycle::Fx& fx)
{
    if (fx.kind == Cycle::Effect::RegionEditing || fx.kind == Cycle::Effect::ReleaseAsked)
        deferred.push_back(fx);
    else
        w.cycleEffect(fx);
}

Cycle::Verdict WindowCycleShell::detect(int camera, int detect, int recheckLeft)
{
    Cycle::Verdict v;
    CammerWidget* view = camera >= 0 && camera < 8 ? w.camWidgets[camera] : nullptr;
    if (!view) {
        v.ran = false;
        return v;
    }
    CammerWidget& cw = *view;
    const WizardPara& p = para();
    const int det = pairMode(p) ? (detect & 1) : detect;

    // A camera that is lost, whose frame was taken before its loss, or that
    // has taken none since the start, has nothing to be judged on: it is
    // NG, and its frame is neither saved, taken as a template, analysed,
    // shown nor kept as a failure image. The result channels list it as
    // failed, without regions.
    const bool usable = cw.frameUsable();
    v.usable = usable;
    if (!usable) {
        if (cw.isWorking && cw.frameCount <= 0)
            qWarning("camera %d: no picture taken since the start, detection %d judged NG without a look", camera + 1,
                     detect + 1);
        cw.isOK = false;
        if (w.imageState[camera][detect] == 1)
            w.imageState[camera][detect] = 0;
        ZORB_NETMN::getInstance()->storeNotExamined(camera, detect);
    }

    if (usable && w.isSaveMode && cw.rawFrame && cw.imageW > 0) {
        const QString name = QStringLiteral("./originalimage/cammer%1%2/template%3.bmp")
                                 .arg(camera + 1)
                                 .arg(detect + 1)
                                 .arg(Clock::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss-zzz")));
        QImage img;
        if (gisColor) {
            img = QImage(cw.rawFrame, cw.imageW, cw.imageH, cw.imageW * 4, QImage::Format_RGB32);
        } else {
            img = QImage(cw.rawFrame, cw.imageW, cw.imageH, cw.imageW, QImage::Format_Indexed8);
            img.setColorTable(w.colorTable);
        }
        // Written beside and swapped in: a power loss never leaves a cut picture.
        QString why;
        if (!ImageFiles::saveWhole(img, name, &why))
            qWarning().noquote() << "test image not saved:" << name << why;
    }

    if (usable && w.templateMissing[camera][detect]) {
        if (p.detectEnable[detect]) {
            // Not stored: the template 0 the disk holds stays in force, told.
            if (!cw.SaveReTrainImage(detect))
                w.tellNotStored();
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
        w.templateMissing[camera][detect] = false;
        cw.isOK = true;
        // Passed without regions: an earlier run's results in the cycle (a
        // re-check after re-sampling) are no longer the camera's verdict.
        ZORB_NETMN::getInstance()->dropResults(camera, detect);
        bool anyMissing = false;
        const int side = w.leftSide;
        for (int c = 0; c < numCamera && c < 8; ++c)
            for (int d = 0; d < gDNum && d < 8; ++d) {
                if (!p.detectEnable[d])
                    continue;
                if (p.sysFun == 2 && ((side == 1 && d >= 2) || (side == 0 && d < 2)))
                    continue;
                anyMissing = anyMissing || w.templateMissing[c][d];
            }
        v.templateTaken = true;
        v.allTemplates = !anyMissing;
        v.ran = false;
        if (anyMissing && (gSource == -1 || gSource == 1))
            cw.update();
        return v;
    }

    if (usable && cw.recong) {
        cw.recong->ShapeMatch();
        cw.recong->Run(detect);
    } else {
        v.ran = false;
    }
    const bool ok = cw.isOK;
    v.ok = ok;
    const bool live = gSource == -1 || gSource == 1;
    const bool alarmKind = (det == 0 && !p.isNG0Pulse) || (det == 1 && !p.isNG1Pulse);
    const bool simulated = CameraManager::_instance && CameraManager::_instance->isSimulate;
    if (usable && cw.dispFrame && cw.detectFrame && cw.rawFrame && cw.frameLen > 0) {
        const bool keepAnalysed = simulated || (!ok && live && p.isAlarmStopUpdate && !p.isNG1OK2 && alarmKind);
        std::memcpy(cw.dispFrame, keepAnalysed ? cw.detectFrame : cw.rawFrame, size_t(cw.frameLen));
    }
    if (!ok && cw.liveModel) {
        // The extra outputs the failing regions of the product check choose.
        for (int r = 0; r < 100; ++r)
            if (!cw.roiOK[0][r])
                v.extraOutputs |= 1 << qBound(0, cw.liveModel->roiOut[r], 3);
    }
    if (!ok && w.imageState[camera][detect] == 1 && recheckLeft <= 0 && cw.recentFrames[detect][0]) {
        const int slot = cw.recentCount[detect] % 10;
        if (cw.recentFrames[detect][slot] && cw.detectFrame)
            std::memcpy(cw.recentFrames[detect][slot], cw.detectFrame, size_t(cw.frameLen));
        cw.recentTimes[detect][slot] = Clock::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh.mm.ss"));
        ++cw.recentCount[detect];
    }
    if (live)
        cw.update();
    return v;
}

qint64 MoJuWizard::cycleNow()
{
    return cycleClock ? cycleClock() : Clock::monotonicMs();
}

Cycle::Settings MoJuWizard::cycleSettings() const
{
    return cycleSettingsOf(para(), qBound(1, gDNum, 8), qBound(0, numCamera, 8));
}

// Runs `step` on the engine with the settings in force, then carries out
// what it asked.
void MoJuWizard::stepCycle(const std::function<void()>& step)
{
    const Cycle::Settings now = cycleSettings();
    if (now != cycleEngine->settings())
        cycleEngine->applySettings(now);
    cycleEngine->setSettingsShowing(settingsShowing());
    cycleShell->stepping = true;
    step();
    cycleShell->stepping = false;
    afterEngine();
}

void MoJuWizard::afterEngine()
{
    carryOut();
    const Cycle::State& s = cycleEngine->state();
    gisSafeDoorOpen = s.safeDoorOpen;
    gisReTrain = s.reTrain;
    gFromTrain = s.fromTrain ? 1 : 0;
}

void MoJuWizard::carryOut()
{
    // Taken out first: an effect may step the engine again (a login's
    // event loop runs the tick), whose effects follow their own way.
    std::vector<Cycle::Fx> fx;
    fx.swap(cycleShell->deferred);
    for (const Cycle::Fx& f : fx)
        cycleEffect(f);
}

void MoJuWizard::cycleEffect(const Cycle::Fx& fx)
{
    using Cycle::Effect;
    switch (fx.kind) {
    case Effect::CycleOpened:
        ZORB_NETMN::getInstance()->start_PeriodRecord();
        break;
    case Effect::CycleStamped:
        stampCycleStart();
        break;
    case Effect::InputTimeout:
        InsertRecord(gaLanStr[335][gLan], QStringLiteral("info"));
        showNotice(inputNoticeBox, gaLanStr[335][gLan]);
        break;
    case Effect::InputTimeoutGone:
        if (inputNoticeBox)
            inputNoticeBox->hide();
        break;
    case Effect::CamerasLost:
        tellCameraLost();
        break;
    case Effect::CamerasBack:
        if (para().isCameraDisconnect && gpLostCameraWarnBox)
            gpLostCameraWarnBox->hide();
        // The loss notice becomes the return's, which stays until confirmed.
        showNotice(lossNoticeBox, gaLanStr[656][gLan]);
        InsertRecord(gaLanStr[656][gLan], QStringLiteral("info"));
        break;
    case Effect::Judged:
        judged(fx.a, fx.b, fx.c);
        break;
    case Effect::AlarmRaised:
        alarmRaised(fx.a, fx.b, fx.c != 0);
        break;
    case Effect::AlarmHeld:
        holdStanding(fx.a, fx.b);
        break;
    case Effect::AlarmReleased:
        peer()->alarmPhase = 2;
        if (drawROIWidget)
            drawROIWidget->Restart();
        break;
    case Effect::ResultShown:
        update();
        LEDOnOff(6, fx.a ? 0 : 1);
        LEDOnOff(7, fx.a ? 1 : 0);
        break;
    case Effect::ResultShowEnded:
        if (fx.a) {
            LEDOnOff(6, 1);
            LEDOnOff(7, 1);
            update();
        }
        // The return from re-sampling retrains every enabled detection; a
        // template the auto update replaced is in force once stored.
        if (fx.c) {
            const WizardPara& p = para();
            for (int c = 0; c < numCamera && c < 8; ++c) {
                CammerWidget* cw = camWidgets[c];
                if (!cw || !cw->recong)
                    continue;
                for (int d = 0; d < gDNum && d < 8; ++d) {
                    if (!p.detectEnable[d])
                        continue;
                    cw->recong->CreateShape(d);
                    cw->recong->VarTrain(d);
                }
            }
        }
        break;
    case Effect::Retrain:
        break;
    case Effect::StepCounted:
        countStep(fx.a, fx.b, fx.c != 0);
        break;
    case Effect::CycleCounted:
        countCycle(fx.a);
        break;
    case Effect::TemplatesUpdate:
        updateTemplates(fx.a);
        break;
    case Effect::StandingChanged:
        storeStanding();
        break;
    case Effect::HoldReleased:
        InsertRecord(tr("启动后模具尚未检测，由操作员放行合模"), QStringLiteral("operate"));
        break;
    case Effect::RegionEditing:
        CheckArea(true);
        break;
    case Effect::RunStateChanged:
        if (fx.a) {
            if (indexButton)
                indexButton->startStopButton->setText(gaLanStr[127][gLan]);
            nameRegionsPastPicture();
        } else {
            for (auto& row : templateMissing)
                for (bool& m : row)
                    m = false;
            if (indexButton)
                indexButton->startStopButton->setText(gaLanStr[136][gLan]);
        }
        break;
    case Effect::SelfClearDue:
        break;
    case Effect::ResetResults:
        resetViews();
        break;
    case Effect::SideChanged:
    case Effect::SafeDoorOpened:
        break;
    case Effect::ReleaseAsked: {
        // The edits of the alarm's page stored first; a question asked for
        // them lets the cycle run on, which may end the alarm meanwhile.
        if (drawROIWidget && !drawROIWidget->saveBeforeRelease())
            break;
        stepCycle([&] { cycleEngine->release(fx.a, fx.b, fx.c, cycleNow(), *cycleShell); });
        break;
    }
    case Effect::QuotaReached:
        if (gpProductAlarmWarnBox && gpProductAlarmWarnBox->isHidden())
            gpProductAlarmWarnBox->show();
        break;
    case Effect::FreshImages:
        for (int c = 0; c < 8; ++c)
            for (int d = 0; d < 8; ++d)
                if ((fx.a >> d & 1) && (fx.b >> c & 1))
                    imageState[c][d] = 1;
        break;
    case Effect::MarkImages:
        for (int c = 0; c < 8; ++c)
            if ((fx.b >> c & 1) && imageState[c][qBound(0, fx.a, 7)] == 3)
                imageState[c][qBound(0, fx.a, 7)] = fx.c;
        break;
    case Effect::LivePictures:
        gSource = -1;
        break;
    case Effect::Record:
        if (fx.a == Cycle::RecordSelfClearHold)
            InsertRecord(tr("报警自动解除：启动后的模具检测没有通过，合模保持切断，直到模具再次检测通过"),
                         QStringLiteral("run"));
        else
            InsertRecord(gaLanStr[fx.a][gLan], fx.b ? QStringLiteral("operate") : QStringLiteral("run"));
        break;
    case Effect::ReCheckDone:
        if (drawROIWidget)
            drawROIWidget->showReChecked(curCamera);
        break;
    case Effect::CycleRecordCleared:
        ZORB_NETMN::getInstance()->clear_PeriodRecord();
        break;
    case Effect::AlarmDropped:
        storeStanding();
        keepHeldImages(0);
        break;
    case Effect::Repaint:
        update();
        break;
    }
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
    for (int c = 0; c < numCamera && c < 8; ++c)
        if (camWidgets[c] && (kept.ngCameras & (1 << c)))
            camWidgets[c]->isOK = false;
    mRestoredAlarm = &kept;
    stepCycle([&] { cycleEngine->restoreAlarm(d, kept.ngCameras, kept.leftSide, cycleNow(), *cycleShell); });
    mRestoredAlarm = nullptr;
}

void MoJuWizard::alarmRaised(int detect, int ngCameras, bool restored)
{
    const WizardPara& p = para();
    // Announced and recorded once: raised again at a start, the alarm goes
    // on under the announcement made before the stop.
    if (restored && mRestoredAlarm && !mRestoredAlarm->alarmUuid.isEmpty()) {
        peer()->resumeAlarm(mRestoredAlarm->alarmUuid, mRestoredAlarm->alarmSinceMs);
        standingAlarmUuid = mRestoredAlarm->alarmUuid;
        standingAlarmSince = mRestoredAlarm->alarmSinceMs;
    } else if (peer()->sndAlarmStartTiming(detect)) {
        standingAlarmUuid = peer()->alarmUuid;
        standingAlarmSince = Clock::nowMs();
    } else {
        standingAlarmUuid.clear();
    }
    if (isScreenOff) {
        LCDOnOff(1);
        if (p.pydNum > 0)
            screenOffTimer->start(Clock::interval(p.pydNum * 1000));
    }
    // Stored before anything else: at a start the alarm stands again, even
    // if a stop came before its images were copied (told then).
    holdStanding(detect, ngCameras);
    storeStanding();
    curCamera = numCamera;
    ChangeCammer();
    closeScreensForAlarm();
    if (indexButton)
        indexButton->hide();
    if (drawROIWidget)
        drawROIWidget->Reset(false);
    LEDOnOff(6, 0);
    LEDOnOff(7, 1);
    QString text;
    for (int c = 0; c < numCamera && c < 8; ++c)
        if (ngCameras & (1 << c))
            text += gaLanStr[151][gLan].arg(c + 1);
    text.chop(1);
    if (!restored)
        InsertRecord(text + gaLanStr[152][gLan], QStringLiteral("run"));
}

void MoJuWizard::judged(int detect, int ngCameras, int flags)
{
    for (int c = 0; c < numCamera && c < 8; ++c)
        if ((ngCameras & (1 << c)) && camWidgets[c] && camWidgets[c]->alarmTimer)
            camWidgets[c]->alarmTimer->start(Clock::interval(1000));
    const quint64 rendered = markImages(detect, ngCameras, flags);
    // The state file takes what this evaluation changed of the alarm before
    // the copies of its images follow: the cameras an alarm that stands on
    // is NG on now, its release, and the releases whose copies are marked
    // next. A stop between the two then finds every copy under a state that
    // names it, held or released.
    bool changed = (flags & Cycle::JudgedStore) != 0;
    if (flags & Cycle::JudgedCamerasMoved)
        holdStanding(detect, ngCameras);
    const int d = qBound(0, detect, 7);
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
    peer()->sndAlarmFinishTiming();
}

void MoJuWizard::countStep(int detect, int ngCameras, bool isLast)
{
    if (para().isUseStatistics)
        AddStatistics(detect, ngCameras, isLast);
    for (int c = 0; c < numCamera && c < 8; ++c) {
        if (ngCameras & (1 << c))
            gFailNum[c].fetch_add(1);
        gAllNum[c].fetch_add(1);
    }
    if (ngCameras & ((1 << qBound(0, numCamera, 8)) - 1))
        gSyncNGNum.fetch_add(1);
    // Stored as it is taken: a stop before the cycle ends keeps the steps
    // it evaluated. The last step's count is stored with the cycle's.
    if (!isLast)
        CountWrite();
}

void MoJuWizard::countCycle(int cycleCameraNG)
{
    bool anyNG = false;
    for (int c = 0; c < numCamera && c < 8; ++c) {
        if (cycleCameraNG & (1 << c)) {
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

void MoJuWizard::resetViews()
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

void MoJuWizard::Run()
{
    Q_ASSERT(QThread::currentThread() == thread());
    if (!gpControlIO || !cycleEngine)
        return;
    if (cycleShell->stepping) {
        // A question asked inside a step runs this tick in its event loop:
        // the step ends first.
        runTimer->start(Clock::interval(100));
        gpControlIO->updateThreadProtectTiming();
        return;
    }
    ++runCount;
    watchBoard();
    showHoldNotice();
    Cycle::TickIn in;
    in.now = cycleNow();
    const int inputs = Cycle::CycleRules::triggerInputs(cycleEngine->settings());
    for (int i = 0; i < inputs; ++i)
        if (gpControlIO->IOInTrigger(i))
            in.rises |= 1 << i;
    in.levels = gpControlIO->steadyInputs();
    in.raw = gpControlIO->inputWord();
    for (int c = 0; c < numCamera && c < 8; ++c)
        if (camWidgets[c] && camWidgets[c]->UpdateImage())
            in.newFrames |= 1 << c;
    in.camerasWorking = CameraCheck();
    in.framesUsable = framesUsable();
    stepCycle([&] { cycleEngine->tick(in, *cycleShell); });
    // Again at the next deadline of the cycle, within a tenth; a second
    // while a camera is lost.
    qint64 ms = in.camerasWorking ? 100 : 1000;
    const Cycle::Ms next = cycleEngine->nextDeadline();
    if (in.camerasWorking && next != Cycle::kNever)
        ms = qBound<qint64>(1, next - cycleEngine->state().now, 100);
    runTimer->start(Clock::interval(int(ms)));
    gpControlIO->updateThreadProtectTiming();
}

void MoJuWizard::CheckInput(int pos)
{
    (void)pos; // the edges are debounced where the board is read
}

bool MoJuWizard::isDetectionEnabled(int d) const
{
    return d >= 0 && d < 8 && para().detectEnable[d] != 0;
}

bool MoJuWizard::CameraCheck() const
{
    for (int c = 0; c < numCamera && c < 8; ++c)
        if (camWidgets[c] && !camWidgets[c]->isWorking)
            return false;
    return true;
}

bool MoJuWizard::framesUsable() const
{
    for (int c = 0; c < numCamera && c < 8; ++c)
        if (camWidgets[c] && !camWidgets[c]->frameUsable())
            return false;
    return true;
}

void MoJuWizard::StartDetect()
{
    stepCycle([&] { cycleEngine->start(cycleNow(), *cycleShell); });
}

void MoJuWizard::StopDetect()
{
    stepCycle([&] { cycleEngine->stop(cycleNow(), *cycleShell); });
}

void MoJuWizard::SetStopDetect()
{
    // Only the alarm stops detection this way, inside the engine.
}

void MoJuWizard::ResetRun()
{
    resetViews();
    Cycle::State& s = cycleEngine->state();
    s.cameraOk = 0xFF;
}

void MoJuWizard::RunAlgorithm(int camera, int detect)
{
    stepCycle([&] { cycleEngine->runDetection(camera, detect, cycleNow(), *cycleShell); });
}

void MoJuWizard::CheckNG(bool isClearNG)
{
    stepCycle([&] { cycleEngine->decide(isClearNG, cycleNow(), *cycleShell); });
}

void MoJuWizard::ReCheck()
{
    stepCycle([&] { cycleEngine->reCheckNow(cycleNow(), *cycleShell); });
}

void MoJuWizard::BackTrain()
{
    stepCycle([&] { cycleEngine->backFromTraining(cycleNow(), *cycleShell); });
}

void MoJuWizard::reCheckFromEditor()
{
    stepCycle([&] { cycleEngine->reCheckFromEditor(cycleNow(), *cycleShell); });
}

void MoJuWizard::releaseEveryCamera(bool byOperator)
{
    stepCycle([&] { cycleEngine->releaseAll(cycleNow(), byOperator, *cycleShell); });
}

void MoJuWizard::TimerUp(int index)
{
    stepCycle([&] { cycleEngine->countDown(index, cycleNow(), *cycleShell); });
}

void MoJuWizard::runOutDeadline(int which)
{
    stepCycle([&] { cycleEngine->runOut(Cycle::Engine::Deadline(which), cycleNow(), *cycleShell); });
}

void MoJuWizard::publishOutputs()
{
    stepCycle([&] { cycleEngine->flush(*cycleShell); });
}

void MoJuWizard::TimerShow()
{
    runOutDeadline(int(Cycle::Engine::Deadline::Show));
}

void MoJuWizard::InCheck()
{
    runOutDeadline(int(Cycle::Engine::Deadline::InputTimeout));
}

void MoJuWizard::SlotClearNGAlarm()
{
    runOutDeadline(int(Cycle::Engine::Deadline::SelfClear));
}

void MoJuWizard::OutTimerNotAllowClose()
{
    runOutDeadline(int(Cycle::Engine::Deadline::ClampPulse));
}

void MoJuWizard::OutTimerNotAllowThimble()
{
    runOutDeadline(int(Cycle::Engine::Deadline::EjectorPulse));
}

void MoJuWizard::OutTimerOutNG()
{
    runOutDeadline(int(Cycle::Engine::Deadline::ProductNGPulse));
}

void MoJuWizard::OutTimerEjectorRelease()
{
    runOutDeadline(int(Cycle::Engine::Deadline::EjectorRelease));
}

void MoJuWizard::OutTimerSysFunc4Output()
{
    runOutDeadline(int(Cycle::Engine::Deadline::StepRecut));
}

void MoJuWizard::OutTimerReserveOutput()
{
    runOutDeadline(int(Cycle::Engine::Deadline::ReserveOutput));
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
    return cycleEngine && cycleEngine->state().showDue != Cycle::kNever;
}

bool MoJuWizard::delayCounting(int step, float* remain) const
{
    if (!cycleEngine || !cycleEngine->delayCounting(step))
        return false;
    if (remain)
        *remain = float(cycleEngine->delayRemainMs(step)) / 1000.0f;
    return true;
}

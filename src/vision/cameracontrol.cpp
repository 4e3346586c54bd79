// Camera control of the camera view: open, settings, capture, frames,
// defaults and the recovery of a lost camera.
#include <QDebug>
#include <QJsonObject>
#include <QTimer>
#include <QVariant>
#include <cstring>

#include "core/main.h"
#include "core/mainhooks.h"
#include "core/wizardpara.h"
#include "platform/clock.h"
#include "vision/cammersingleton.h"
#include "vision/cammerwidget.h"
#include "vision/visionhooks.h"

// Lets a QVariant carry the pointer; HotCameraUpdateROI needs this for fromValue().
Q_DECLARE_METATYPE(CammerSingleton*)

const WizardPara* CammerWidget::settingSource()
{
    // While the settings page shows, the setters below send gpWParaBak's values, so they can be
    // tried on the camera with gpWPara untouched. The result can be null, which the callers check.
    if (gpVisionHooks && gpVisionHooks->settingsPageShowing() && gpWParaBak)
        return gpWParaBak;
    return gpWPara;
}

bool CammerWidget::CameraOpen()
{
    if (!camera)
        return false;
    camera->SetColorMode(gisColor != 0);
    isOpen = camera->Open();
    if (!isOpen) {
        qInfo() << "camera open fail"
                << "camera NO " << cameraIndex << "camera SN" << cameraSN;
        return false;
    }
    int w = 0, h = 0;
    camera->GetImageSize(&w, &h);
    cameraSize = QSize(w, h);
    imageW = w;
    imageH = h;
    pixelCount = w * h;
    // A zero size leaves the scales as they were instead of dividing by zero. A screen 1920 wide
    // and pictures 1280 wide give showScaleX 1.5.
    if (w > 0 && h > 0) {
        showScaleX = screenScaleX = float(gShowW) / float(w);
        showScaleY = screenScaleY = float(gShowH) / float(h);
    }
    // Four bytes a pixel in colour, else one: 1280x1024 is 1310720 pixels, so 5242880 bytes in
    // colour. UpdateImage copies this many, so both frame buffers must hold at least that.
    frameLen = gisColor ? pixelCount * 4 : pixelCount;
    mFramesFit = true; // the buffers are made for this size
    initSetting();
    return true;
}

// Sends the whole set in one call, after opening and after a reconnection. It reads gpWPara even
// while the settings page shows, so values held only in gpWParaBak are not in it.
void CammerWidget::initSetting()
{
    if (!camera || !gpWPara)
        return;
    const WizardPara& p = *gpWPara;
    const int c = cameraIndex;
    QJsonObject o;
    o.insert(QStringLiteral("exposetime"), p.exposeTime[c]);
    o.insert(QStringLiteral("gain"), p.gain[c]);
    o.insert(QStringLiteral("contrast"), p.contrast[c]);
    o.insert(QStringLiteral("sharp"), p.sharp[c]);
    o.insert(QStringLiteral("gammma"), p.gamma[c]);
    o.insert(QStringLiteral("WDR"), p.isAutoWDR != 0);
    o.insert(QStringLiteral("VMirror"), p.isVMirror[c] != 0);
    o.insert(QStringLiteral("HMirror"), p.isHMirror[c] != 0);
    o.insert(QStringLiteral("sysUsage"), p.sysUsage != 0);
    o.insert(QStringLiteral("speed"), p.speed);
    camera->SetParams(o);
}

void CammerWidget::SetExposeTime()
{
    if (isOpen && settingSource())
        camera->SetExposeTime(settingSource()->exposeTime[cameraIndex]);
}

void CammerWidget::SetAdjustPlus()
{
    if (isOpen && settingSource())
        camera->SetAdjustPlus(settingSource()->gain[cameraIndex]);
}

void CammerWidget::SetSharp()
{
    if (isOpen && settingSource())
        camera->SetSharp(settingSource()->sharp[cameraIndex]);
}

void CammerWidget::SetContrast()
{
    if (isOpen && settingSource())
        camera->SetContrast(settingSource()->contrast[cameraIndex]);
}

void CammerWidget::SetGamma()
{
    if (isOpen && settingSource())
        camera->SetGamma(settingSource()->gamma[cameraIndex]);
}

void CammerWidget::SetWB()
{
    if (isOpen && gisColor)
        camera->SetWB();
}

void CammerWidget::SetWDR()
{
    if (!isOpen || !settingSource())
        return;
    // Grabbing is stopped around the change and runs afterwards, whether or not it ran before; the
    // mirror and speed setters do the same.
    camera->StopGrab();
    camera->SetWDR(settingSource()->isAutoWDR != 0);
    camera->StartGrab();
}

void CammerWidget::SetHMirror()
{
    if (!isOpen || !settingSource())
        return;
    CameraStop();
    camera->SetHMirror(settingSource()->isHMirror[cameraIndex] != 0);
    CameraStart();
}

void CammerWidget::SetVMirror()
{
    if (!isOpen || !settingSource())
        return;
    CameraStop();
    camera->SetVMirror(settingSource()->isVMirror[cameraIndex] != 0);
    CameraStart();
}

void CammerWidget::SetSpeed()
{
    // The speed comes from gpWPara, not settingSource(): one in gpWParaBak is not sent from here.
    if (!isOpen || !gpWPara)
        return;
    CameraStop();
    camera->SetSpeed(gpWPara->speed);
    CameraStart();
}

// True means only that the camera was open; the outcome of StartGrab() is not looked at.
bool CammerWidget::CameraStart()
{
    if (!isOpen)
        return false;
    camera->StartGrab();
    return true;
}

void CammerWidget::CameraStop()
{
    if (isOpen)
        camera->StopGrab();
}

void CammerWidget::CameraClose()
{
    if (!isOpen)
        return;
    camera->Close();
    // From here the setters, start, stop and a second close do nothing, as they test isOpen; the
    // camera object itself stays.
    isOpen = false;
}

void CammerWidget::CameraChangeTrig(bool on)
{
    if (isOpen)
        camera->SetTriggerMode(on);
}

void CammerWidget::ManualUpdateImage()
{
    if (isOpen && canSoftTrigger)
        camera->SoftTrigger();
}

bool CammerWidget::UpdateImage()
{
    // A view whose buffers were never allocated has nothing to fill.
    if (!camera || !rawFrame)
        return false;
    // The camera fills the buffer with a picture of its present size: it
    // is asked only while that size is known to be the view's, that is
    // not from a loss until its reconnection has read the size again.
    const bool ok = mFramesFit && !lossReported.load() && camera->GetImage(rawFrame);
    if (ok) {
        ++frameCount;
        // The loss flag is read again because a loss can be reported while GetImage() runs; such a
        // frame does not clear frameBeforeLoss.
        if (isWorking && !lossReported.load())
            frameBeforeLoss = false;
    }
    // Stays 0 when this call puts nothing on display. The return value is separate: it tells
    // whether the camera delivered a picture, shown or not.
    frameTime = 0;
    const bool live = gSource == -1 || gSource == 1;
    const bool usage = gpWPara && gpWPara->sysUsage != 0;
    const bool alarmStop =
        gpWPara && gpWPara->isAlarmStopUpdate != 0 && gpVisionHooks && gpVisionHooks->alarmState() == 2;
    if (live && !usage && !alarmStop) {
        frameTime = Clock::nowMs();
        // A copy, so the next GetImage() into rawFrame leaves the displayed picture alone.
        // dispFrame must exist whenever rawFrame does, since only rawFrame is checked above.
        std::memcpy(dispFrame, rawFrame, size_t(frameLen));
        update();
    }
    return ok;
}

// The object goes in with the present values and is read back after the camera has had it, so a
// value the camera leaves alone survives. Only gpWParaBak changes; nothing is applied to the
// camera here.
void CammerWidget::RestoreDefaultSettings()
{
    if (!camera || !gpWParaBak)
        return;
    WizardPara& p = *gpWParaBak;
    const int c = cameraIndex;
    QJsonObject o;
    // These keys differ from those of initSetting() ("exposeTime" here, "exposetime" there), so
    // the two objects cannot be swapped.
    o.insert(QStringLiteral("exposeTime"), p.exposeTime[c]);
    o.insert(QStringLiteral("adjustPlus"), p.gain[c]);
    o.insert(QStringLiteral("sharp"), p.sharp[c]);
    o.insert(QStringLiteral("contrast"), p.contrast[c]);
    o.insert(QStringLiteral("gamma"), p.gamma[c]);
    o.insert(QStringLiteral("isHMirror"), p.isHMirror[c]);
    o.insert(QStringLiteral("isVMirror"), p.isVMirror[c]);
    o.insert(QStringLiteral("speed"), p.speed);
    o.insert(QStringLiteral("sysUsage"), p.sysUsage);
    o.insert(QStringLiteral("isWDR"), p.isAutoWDR);
    camera->GetDefaultSettings(o, c);
    // toInt() turns anything but a whole number into 0.
    p.exposeTime[c] = o.value(QStringLiteral("exposeTime")).toInt();
    p.gain[c] = o.value(QStringLiteral("adjustPlus")).toInt();
    p.sharp[c] = o.value(QStringLiteral("sharp")).toInt();
    p.contrast[c] = o.value(QStringLiteral("contrast")).toInt();
    p.gamma[c] = o.value(QStringLiteral("gamma")).toInt();
    // The speed has no camera index: restoring one camera's defaults changes it for all of them.
    p.speed = o.value(QStringLiteral("speed")).toInt();
}

void CammerWidget::HotCameraUpdateROI()
{
    if (!camera)
        return;
    // The static makes the registration run once, on the first call that has a camera.
    static const int registered = qRegisterMetaType<CammerSingleton*>("CammerSingleton *");
    (void)registered;
    camera->UpdateROI(QVariant::fromValue<CammerSingleton*>(liveModel), 0);
}

int CammerWidget::HotCameraGetTemperature(int detect, int funcNO)
{
    if (!camera)
        return 0;
    const QVariant request(QJsonObject{{QStringLiteral("detect"), detect}, {QStringLiteral("funcNO"), funcNO}});
    // Starts at 0, so a caller cannot tell a reading of 0 from a missing camera or a request that
    // left the result unset.
    QVariant result(0);
    camera->GetTemperature(request, result, 0);
    return result.toInt();
}

// Every loss is logged and recorded. The retries run from one timer, one
// Reconnect a second, and a loss during the retries does not start a
// second series; once the camera answers its settings are sent again and
// its picture size is read again.
void CammerWidget::SlotLoss()
{
    isWorking = false;
    frameBeforeLoss = true;
    // Clearing the flag does not let frames in again: mFramesFit is false until checkCameraSize()
    // finds the view's size, and UpdateImage() asks for nothing until then.
    lossReported = false;
    mReconnectDue = true;
    mFramesFit = false;
    if (gpVisionHooks)
        gpVisionHooks->lostCamera(cameraIndex);
    if (camera)
        camera->HandleLost();
    update();
    ++lossCount;
    if (gpMainHooks)
        gpMainHooks->InsertRecord(gaLanStr[655][gLan].arg(cameraIndex + 1).arg(lossCount), QStringLiteral("info"));
    // Starting a running timer would restart its second, so losses in quick succession could put
    // the retry off again and again.
    if (mReconnectTimer && !mReconnectTimer->isActive())
        mReconnectTimer->start(Clock::interval(1000));
}

bool CammerWidget::reconnectOnce()
{
    // A position without camera has no buffers to take frames into.
    if (!camera || !rawFrame || hold == Hold::Missing)
        return false;
    // After one success later calls skip Reconnect() and only read the size again, until
    // SlotLoss() sets the flag anew. A failure leaves the timer as it is.
    if (mReconnectDue) {
        if (!camera->Reconnect()) {
            isWorking = false;
            return false;
        }
        mReconnectDue = false;
        initSetting();
    }
    // Another size is asked again every second while the retry timer runs.
    checkCameraSize();
    // A held view stays not working even when its size fits, though the retry timer then stops.
    isWorking = !otherSize && hold == Hold::None;
    if (mReconnectTimer && !otherSize)
        mReconnectTimer->stop();
    else if (mReconnectTimer && !mReconnectTimer->isActive())
        mReconnectTimer->start(Clock::interval(1000));
    return isWorking;
}

void CammerWidget::checkCameraSize()
{
    int w = 0, h = 0;
    camera->GetImageSize(&w, &h);
    const QSize now(w, h);
    // Worked out before cameraSize is overwritten, so each wrong size is reported once. For a
    // 1280x1024 view, 640x480 warns, the same a second later is silent, and 800x600 warns again.
    const bool told = otherSize && now == cameraSize;
    cameraSize = now;
    // Compared with the size read at opening, which the buffers were made for, not with the last
    // size reported.
    mFramesFit = now == QSize(imageW, imageH);
    if (mFramesFit) {
        if (otherSize)
            qInfo("camera %d reports pictures of %dx%d again", cameraIndex + 1, w, h);
        otherSize = false;
        return;
    }
    otherSize = true;
    if (told)
        return;
    qWarning("camera %d came back with pictures of %dx%d, not %dx%d: judged lost until it reports %dx%d again",
             cameraIndex + 1, w, h, imageW, imageH, imageW, imageH);
    if (gpVisionHooks)
        gpVisionHooks->cameraSizeChanged(cameraIndex, QSize(imageW, imageH), now);
    update();
}

void CammerWidget::holdLost(Hold why)
{
    // This only sets a hold and never lifts one. While it lasts reconnectOnce() cannot set
    // isWorking, and with Hold::Missing it returns before it touches the camera.
    Q_ASSERT(why != Hold::None);
    hold = why;
    isWorking = false;
    update();
}

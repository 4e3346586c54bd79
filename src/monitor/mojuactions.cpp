// The main window's actions: the slots behind the right button bar with
// their login gates, re-sampling, the camera supervision (lost camera,
// reconnection, speed), the account records and the two bars themselves.

#include <QApplication>
#include <QDebug>
#include <QTimer>
#include <cstring>

#include "accounts/accounteditdlgs.h"
#include "accounts/accountmanager.h"
#include "accounts/loginhold.h"
#include "accounts/storeddialog.h"
#include "core/main.h"
#include "core/wizardpara.h"
#include "monitor/controlport.h"
#include "monitor/drawroiwidget.h"
#include "monitor/indexbutton.h"
#include "monitor/iostatuswidget.h"
#include "monitor/mojuwizard.h"
#include "monitor/windowcycleshell.h"
#include "monitor/pagehooks.h"
#include "monitor/panelcontrol.h"
#include "monitor/statisticswiring.h"
#include "platform/clock.h"
#include "vision/cameramanager.h"
#include "vision/cammerwidget.h"
#include "widgets/indexbutton.h"
#include "widgets/modalstack.h"
#include "widgets/numberinput.h"
#include "widgets/slider.h"
#include "widgets/warnbox.h"

namespace {

bool visible(const QWidget* w)
{
    return w && w->isVisible();
}

// Counts a wait of the main view while it lives.
struct ViewWait
{
    explicit ViewWait(int& waits) : count(waits) { ++count; }
    ~ViewWait() { --count; }
    int& count;
};

} // namespace

void MoJuWizard::buildBars()
{
    indexButton = new IndexButton(this);
    ioStatusWidget = new IOStatusWidget(this);
    if (AccountManager* accounts = AccountManager::_instance) {
        connect(accounts, &AccountManager::SigLogIn, this, &MoJuWizard::SlotLogIn);
        connect(accounts, &AccountManager::SigLogOut, this, &MoJuWizard::SlotLogOut);
        indexButton->resetAccount(accounts->curAccountInfo);
    }
    indexButton->showStatistics = showStatisticsScreen;
    indexButton->modifyPassword = [this] { modifyOwnPassword(); };
    indexButton->manageAccounts = [this] { manageAccounts(); };
    // A change of the published outputs repaints the lamps at once.
    if (gpControlIO)
        connect(gpControlIO, &ControlPort::sigIOChange, ioStatusWidget, QOverload<>::of(&QWidget::update),
                Qt::QueuedConnection);
}

bool MoJuWizard::settingsShowing() const
{
    return gpPageHooks && visible(gpPageHooks->settingsPanel());
}

bool MoJuWizard::regionEditorShowing() const
{
    return regionEditor.visible && regionEditor.visible();
}

bool MoJuWizard::noPanelOpen() const
{
    if (settingsShowing() || regionEditorShowing())
        return false;
    return !gpPageHooks || (!visible(gpPageHooks->cameraOrderPanel()) && !visible(gpPageHooks->ioNamePanel()));
}

bool MoJuWizard::mayOpenPanel() const
{
    return noPanelOpen() && alarmState != 2;
}

void MoJuWizard::closeScreensForAlarm()
{
    ++alarmClosings;
    // The modal widgets are the view's own while it waits: the cycle opens
    // none.
    if (viewWaits > 0)
        closeModalStack(nullptr);
    if (gpPageHooks) {
        for (QWidget* page : {gpPageHooks->helpPage(), gpPageHooks->settingsPanel(), gpPageHooks->cameraOrderPanel(),
                              gpPageHooks->ioNamePanel()})
            if (page)
                page->hide();
    }
    hideStatisticsScreen();
}

bool MoJuWizard::allowed(OperateAction action, LoginHold* hold)
{
    const OperateAction asked = gpWPara && gpWPara->isPswUsed ? action : OperateAction::NoAction;
    bool granted = asked == OperateAction::NoAction;
    if (!granted) {
        AccountManager* accounts = AccountManager::_instance;
        const ViewWait wait(viewWaits);
        // Without the account manager nobody can show a right.
        granted = accounts && accounts->login(asked, true);
    }
    if (granted && hold)
        *hold = LoginHold::forAction(asked);
    return granted;
}

bool MoJuWizard::askHeld(const QString& text, const LoginHold& hold)
{
    if (!gpChooseBox)
        return false;
    const ViewWait wait(viewWaits);
    gpChooseBox->setText(text);
    return execHeld(*gpChooseBox, hold);
}

void MoJuWizard::SlotReturn()
{
    if (settingsShowing() || regionEditorShowing())
        return;
    if (numCamera > 1) {
        curCamera = numCamera;
        ChangeCammer();
    } else if (numCamera == 1) {
        curCamera = 0;
        mOffsetX = mOffsetY = 0.0;
        mScale = 1.0;
    }
}

void MoJuWizard::SlotSystemPara()
{
    if (!noPanelOpen())
        return;
    // The cycle runs on while the login waits: act on the state after it.
    if (!allowed(OperateAction::SystemParam) || !mayOpenPanel())
        return;
    if (gpWPara && gpWParaBak && gpWParaBak != gpWPara)
        *gpWParaBak = *gpWPara;
    if (indexButton)
        indexButton->SlotShowHideTimeout();
    if (gpPageHooks)
        gpPageHooks->showSettings();
    showhideMscale(false);
}

void MoJuWizard::SlotAdjustArea()
{
    if (!mayOpenPanel())
        return;
    // An NG alarm raised while the login waited keeps its page.
    if (!allowed(OperateAction::AdjustArea) || !mayOpenPanel())
        return;
    alarmState = 3;
    if (indexButton)
        indexButton->hide();
    if (ioStatusWidget)
        ioStatusWidget->hide();
    if (regionEditor.open)
        regionEditor.open(-1);
}

void MoJuWizard::CheckArea(bool unused)
{
    (void)unused;
    if (gpPageHooks && visible(gpPageHooks->settingsPanel()))
        gpPageHooks->settingsPanel()->hide();
    const bool granted = allowed(OperateAction::AdjustArea);
    // Detection ran on while the login waited: an NG alarm raised meanwhile
    // stands, with detection stopped and its page shown.
    if (alarmState == 2) {
        cycleEngine->state().deferredDecision = false;
        return;
    }
    stepCycle([&] { cycleEngine->regionEditingAnswered(granted, cycleNow(), *cycleShell); });
    if (!granted)
        return;
    if (indexButton)
        indexButton->hide();
    if (regionEditor.open)
        regionEditor.open(-1);
}

void MoJuWizard::SlotReTrain()
{
    if (!noPanelOpen())
        return;
    LoginHold hold;
    if (!allowed(OperateAction::Retrain, &hold) || !mayOpenPanel())
        return;
    // Yes acts only for the login that asked, still logged in.
    if (!askHeld(gaLanStr[137][gLan], hold) || !mayOpenPanel())
        return;

    const bool stopped = runState == 3;
    stepCycle([&] { cycleEngine->resampled(cycleNow(), *cycleShell); });
    if (stopped)
        LEDOnOff(4, 1);
    if (regionEditor.deleteAllTemplates)
        regionEditor.deleteAllTemplates();

    const bool one = gpWPara && gpWPara->isSeparateSampling && curCamera != numCamera;
    for (int c = 0; c < numCamera && c < 8; ++c) {
        if (one && c != curCamera)
            continue;
        CammerWidget* view = camWidgets[c];
        if (!view)
            continue;
        view->isOK = true;
        for (int d = 0; d < gDNum && d < 8; ++d) {
            if (isDetectionEnabled(d))
                templateMissing[c][d] = true;
            if (view->ignoreMask[d]) {
                std::memset(view->ignoreMask[d], 0, size_t(view->pixelCount));
                view->SaveIgnorePoint(d); // not stored: the mask on disk stays in force, told below
            }
            for (bool& ok : view->roiOK[d])
                ok = true;
        }
    }
    const QString who = one ? gaLanStr[586][gLan].arg(curCamera + 1) : gaLanStr[585][gLan];
    InsertRecord(who + gaLanStr[139][gLan], QStringLiteral("operate"));
    tellNotStored();
    if (CameraManager* cameras = CameraManager::_instance) {
        cameras->resetCameraSN();
        // Told by the manager; the order stored before stays in force.
        if (!cameras->saveCameraSN())
            qWarning("re-sampling: the camera order was not stored");
    }
    update();
}

void MoJuWizard::tellNotStored()
{
    const QString text = notStoredText(~0u);
    if (!text.isEmpty())
        showNotice(notStoredBox, text);
}

QString MoJuWizard::notStoredText(unsigned cameras) const
{
    QStringList lines;
    for (int c = 0; c < numCamera && c < 8; ++c)
        if ((cameras >> c & 1u) && camWidgets[c] && !camWidgets[c]->notStoredFiles.isEmpty())
            lines << tr("%1号相机：").arg(c + 1) + camWidgets[c]->notStoredFiles.join(QStringLiteral(", "));
    if (lines.isEmpty())
        return QString();
    return tr("以下模板或忽略点没有保存，检测仍使用磁盘上原有的：") + QLatin1Char('\n') + lines.join(QLatin1Char('\n'));
}

void MoJuWizard::SlotHelp()
{
    if (gpPageHooks && gpPageHooks->helpPage())
        gpPageHooks->helpPage()->show();
}

void MoJuWizard::SlotShowAlarmImgae()
{
    if (!noPanelOpen() || alarmState == 2)
        return;
    alarmState = 3;
    if (indexButton)
        indexButton->hide();
    if (ioStatusWidget)
        ioStatusWidget->hide();
    if (regionEditor.open)
        regionEditor.open(4);
}

void MoJuWizard::SlotStartStop()
{
    if (settingsShowing() || regionEditorShowing())
        return;
    if (runState == 3) {
        stepCycle([&] { cycleEngine->releaseStartHold(*cycleShell); });
        StartDetect();
        InsertRecord(gaLanStr[142][gLan], QStringLiteral("operate"));
        LEDOnOff(4, 1);
    } else {
        LoginHold hold;
        if (!allowed(OperateAction::StopDetect, &hold))
            return;
        // An NG alarm raised meanwhile closes the question and shows its page
        // in the region editor; the end of the login closes it too.
        if (!askHeld(gaLanStr[140][gLan], hold) || settingsShowing() || regionEditorShowing())
            return;
        stepCycle([&] { cycleEngine->releaseStartHold(*cycleShell); });
        StopDetect();
        InsertRecord(gaLanStr[141][gLan], QStringLiteral("operate"));
        LEDOnOff(4, 0);
    }
    update();
}

void MoJuWizard::SlotManualTrig(int index)
{
    if (settingsShowing() || regionEditorShowing() || index < 0 || index >= 8)
        return;
    auto refuse = [](const QString& text) {
        if (gpWarnBox) {
            gpWarnBox->setText(text);
            gpWarnBox->exec();
        }
    };
    if (!isDetectionEnabled(index)) {
        refuse(tr("提示：该次检测没有启用！"));
        return;
    }
    // Stopped by the operator: nothing runs a snapshot, and none is kept
    // for the start.
    if (runState == 3 && alarmState != 2) {
        refuse(tr("提示：检测已停止，无法抓拍！"));
        return;
    }
    if (gpWPara && (gpWPara->sysFun == 1 || gpWPara->sysFun == 2) && gpControlIO) {
        const bool in0 = gpControlIO->IOState(0, 0) != 0;
        const bool in3 = gpControlIO->IOState(0, 3) != 0;
        if (in0 && !in3 && index >= 2) {
            refuse(tr("提示：当前为%1状态,无法抓拍%2！").arg(tr("左模"), tr("右模")));
            return;
        }
        if (!in0 && in3 && index < 2) {
            refuse(tr("提示：当前为%1状态,无法抓拍%2！").arg(tr("右模"), tr("左模")));
            return;
        }
    }
    cycleEngine->snapshot(index);
    for (int c = 0; c < numCamera && c < 8; ++c)
        if (camWidgets[c])
            camWidgets[c]->ManualUpdateImage();
}

void MoJuWizard::SlotMuliManualTrig()
{
    if (indexButton)
        SlotManualTrig(indexButton->CurChooseTrig());
}

void MoJuWizard::TimerCheckInputN(int pos)
{
    CheckInput(pos);
}

void MoJuWizard::LostCamera()
{
    qInfo() << "lsotCamera";
    // The clamp is held cut on the board, what the cycle set is kept. The
    // tick tells the return once every camera answers again, also when it
    // never met the loss (a camera back within a tick).
    stepCycle([&] { cycleEngine->cameraLost(cycleNow(), *cycleShell); });
    update();
    QCoreApplication::processEvents();
}

void MoJuWizard::tellCameraLost()
{
    if (gpWPara && gpWPara->isCameraDisconnect && gpLostCameraWarnBox) {
        if (gpLostCameraWarnBox->isHidden())
            gpLostCameraWarnBox->show();
        return;
    }
    showNotice(lossNoticeBox, gaLanStr[39][gLan]);
}

void MoJuWizard::lostCamera(int camera)
{
    (void)camera;
    LostCamera();
}

void MoJuWizard::cameraSizeChanged(int camera, QSize was, QSize now)
{
    const QString text = tr("%1号相机重新连接后的图像尺寸为%2×%3，不是%4×%5：\n按相机丢失处理，检测为NG。\n"
                            "请接回原来的相机，或重新启动后重新示教该相机。")
                             .arg(camera + 1)
                             .arg(now.width())
                             .arg(now.height())
                             .arg(was.width())
                             .arg(was.height());
    InsertRecord(text, QStringLiteral("info"));
    showNotice(cameraNoticeBox, text);
}

void MoJuWizard::CameraRestart()
{
    bool all = true;
    for (int c = 0; c < numCamera && c < 8; ++c) {
        CammerWidget* view = camWidgets[c];
        if (!view || view->isWorking)
            continue;
        all = view->reconnectOnce() && all;
    }
    if (all) {
        if (lossNoticeBox)
            lossNoticeBox->hide();
        ledTimer->start(Clock::interval(1000));
    }
}

void MoJuWizard::CameraSetSpeed()
{
    for (int c = 0; c < numCamera && c < 8; ++c)
        if (camWidgets[c])
            camWidgets[c]->SetSpeed();
}

void MoJuWizard::viewTouched()
{
    if (!indexButton)
        return;
    indexButton->showHideTimer->start(Clock::interval(120000));
    if (alarmState == 2 || alarmState == 3)
        return;
    if (indexButton->isVisible()) {
        indexButton->checkShowHide();
    } else if (!settingsShowing()) {
        indexButton->show();
        if (gpNumPad)
            gpNumPad->HideUpdate();
    }
}

void MoJuWizard::chooseCamera(int camera)
{
    curCamera = camera;
    ChangeCammer();
    if (alarmState == 2 && gSource == 1 && drawROIWidget && camera >= 0 && camera < drawROIWidget->cameraCombo->count())
        drawROIWidget->cameraCombo->setCurrentIndex(camera);
}

void MoJuWizard::modifyOwnPassword()
{
    AccountManager* accounts = AccountManager::getInstance();
    // The menu offers it to operators and administrators; asked again here,
    // since a menu may outlive the login it was opened for.
    const auto type = AccountType(accounts->curAccountInfo.accounttype);
    if (type != AccountType::Operator && type != AccountType::Admin)
        return;
    const QString name = accounts->curAccountInfo.name;
    const LoginHold hold = LoginHold::forAccount();
    const ViewWait wait(viewWaits);
    if (accounts->refuseAccountChange(this) || !hold.held())
        return;
    ModifyPasswordDlg dlg(name, this);
    const int alarms = alarmClosings;
    // Stored only for the account that opened the dialog, still logged in,
    // with its old password checked as the dialog is confirmed.
    execUntilStored(
        dlg, this, hold, [&] { return accounts->modifyAccountInfoPassword(name, dlg.getNewPassword()); },
        [&] { return alarms == alarmClosings; });
}

void MoJuWizard::manageAccounts()
{
    const ViewWait wait(viewWaits);
    AccountManager::getInstance()->showManagerDlg();
}

void MoJuWizard::SlotLogIn(AccountInfo account)
{
    if (account.accounttype != 0)
        InsertRecord(account.name + tr("成功登录"), QStringLiteral("info"));
}

void MoJuWizard::SlotLogOut(AccountInfo account)
{
    if (account.accounttype != 0)
        InsertRecord(account.name + tr("成功登出"), QStringLiteral("info"));
}

// The settings panel's system buttons: power off or restart, language,
// exit, clock, touch calibration, the online update, and the data export
// and update from a USB disk.
#include <QDebug>
#include <QEventLoop>
#include <QFileDialog>
#include <QFutureWatcher>
#include <QListView>
#include <QSignalBlocker>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <memory>

#include "accounts/accountmanager.h"
#include "core/main.h"
#include "core/maininit.h"
#include "core/wizardpara.h"
#include "monitor/diskmanager.h"
#include "monitor/mojuwizard.h"
#include "monitor/pagehooks.h"
#include "monitor/panelcontrol.h"
#include "platform/clock.h"
#include "platform/syspaths.h"
#include "settings/networksettingdialog.h"
#include "settings/systemactions.h"
#include "settings/usbtransfer.h"
#include "settings/versiondownloaddialog.h"
#include "settings/wizardparawidget.h"
#include "vision/cammerwidget.h"
#include "widgets/edit.h"
#include "widgets/editdatetime.h"
#include "widgets/indexbutton.h"
#include "widgets/warnbox.h"

namespace {

const int kSystemPage = 0;
const int kCameraPage = 1;
const int kAdvancedPage = 4;

// Runs the shared message box and blocks until it is closed. Events go on meanwhile, so the
// caller's panel or login may have changed when it returns.
int tell(const QString& message)
{
    gpWarnBox->setText(message);
    return gpWarnBox->exec();
}

} // namespace

void WizardParaWidget::buildSystemButtons()
{
    mLanguage = new ComboBox(this);
    QFont font(QStringLiteral("wqy-microhei"));
    font.setPixelSize(25);
    mLanguage->setFont(font);
    mLanguage->setItemHeight(50);
    // Each entry is text 317 in its own language, and its position is the language number that
    // SlotChangeLan receives.
    for (int lan = 0; lan < 4; ++lan)
        mLanguage->addItem(gaLanStr[317][lan]);
    mLanguage->setGeometry(1640, 175, 150, 55);
    // Set before the signal is connected, so that showing the current language does not start a
    // language change. The clamp keeps an index outside the four entries valid: 7 selects entry 3.
    mLanguage->setCurrentIndex(std::clamp(gLan, 0, 3));
    mPageWidgets.push_back({mLanguage, kSystemPage});
    connect(mLanguage, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &WizardParaWidget::SlotChangeLan);
    connect(addButton(kSystemPage, text(209), QRect(1640, 240, 150, 55)), &QPushButton::clicked, this,
            &WizardParaWidget::SlotShutDown);

    mOrderButton = addButton(kCameraPage, text(396), QRect(1550, 60, 200, 55));
    connect(mOrderButton, &QPushButton::clicked, this, &WizardParaWidget::SlotTuneCamera);

    connect(addButton(kAdvancedPage, text(326), QRect(440, 115, 150, 60)), &QPushButton::clicked, this,
            &WizardParaWidget::SlotExportData);
    connect(addButton(kAdvancedPage, text(325), QRect(440, 185, 150, 60)), &QPushButton::clicked, this,
            &WizardParaWidget::SlotUpdateApp);
    connect(addButton(kAdvancedPage, text(401), QRect(440, 255, 150, 60)), &QPushButton::clicked, this,
            [this](bool) { SlotModifyTime(); });
    connect(addButton(kAdvancedPage, text(458), QRect(595, 255, 150, 60)), &QPushButton::clicked, this,
            [this](bool) { SlotCalibration(); });
    connect(addButton(kAdvancedPage, text(210), QRect(750, 255, 150, 60)), &QPushButton::clicked, this,
            &WizardParaWidget::SlotExit);
    mVersionButton = addButton(kAdvancedPage, text(615), QRect(1630, 240, 150, 50));
    connect(mVersionButton, &QPushButton::clicked, this, &WizardParaWidget::SlotToVerion);
    mTimeWidget = std::make_unique<ModifyTimeWidget>();
}

void WizardParaWidget::syncSystemButtons()
{
    if (!mLanguage)
        return;
    // Without the blocker, putting the box back would emit currentIndexChanged and run
    // SlotChangeLan again.
    const QSignalBlocker block(mLanguage);
    mLanguage->setCurrentIndex(std::clamp(gLan, 0, mLanguage->count() - 1));
}

// Binds the abstract steps of SystemActions to this panel, the window and the shared boxes. It is
// called anew for each button press, because the account is copied at that moment; a stored set
// would record a former login.
SystemSteps WizardParaWidget::systemSteps()
{
    SystemSteps s;
    // The panel's own questions: the end of the login closes them.
    s.ask = [this](int id) {
        // mWaits is raised while the box runs its own event loop. Each increment needs its
        // decrement, or the panel would go on counting a question that is gone.
        ++mWaits;
        gpChooseBox->setText(gaLanStr[id][gLan]);
        // Just the result 1 is a yes, so a box closed in another way counts as a no.
        const bool yes = gpChooseBox->exec() == 1;
        --mWaits;
        return yes;
    };
    s.held = [this] { return loginHeld(); };
    // The record names the account that pressed the button: applying the
    // settings, a step before some of the records, logs it out.
    const AccountManager* accounts = AccountManager::getInstance();
    // Role and name are copied here, but gLan is read at each call: changeLanguage records before
    // it switches, so its entry comes out in the old language.
    s.record = [this, role = accounts->curAccountTypeToName(), name = accounts->curAccountInfo.name](int id) {
        mWindow->InsertRecordAs(gaLanStr[id][gLan], QStringLiteral("operate"), role, name);
    };
    const auto applyAndSave = [this](int language) {
        accept();
        // When accept refused or could not store the edits the operator has
        // been told and the panel keeps them.
        return !mStoreFailed && storeSettings(*gpWPara, language);
    };
    // -1 stands for no language choice; it cannot collide with a real one, as changeLanguage turns
    // negative indexes away.
    s.applyAndSave = [applyAndSave] { return applyAndSave(-1); };
    s.applyAndSaveLanguage = applyAndSave;
    s.stopWatchdog = [] { StopWTD(); };
    s.flushAll = [this] { mWindow->FLushAll(); };
    s.tell = [](int id) { tell(gaLanStr[id][gLan]); };
    s.stopCameras = [this] {
        // Visits at most eight views whatever numCamera says: with 10 it stops after index 7.
        // Positions without a view are skipped, and each camera is stopped before it is closed.
        for (int c = 0; c < numCamera && c < 8; ++c) {
            if (CammerWidget* view = mWindow->camWidgets[c]) {
                view->CameraStop();
                view->CameraClose();
            }
        }
    };
    s.exitProcess = [](int status) { Exit(status); };
    s.setLanguage = [](int language) { useLanguage(language); };
    s.editTime = [this] {
        // The editor is filled before the dialog opens. setClock later reads this same editor, so
        // it has to run after a confirmed editTime.
        mTimeWidget->editor()->ShowDateTime();
        ++mWaits;
        const bool confirmed = mTimeWidget->exec() == 1;
        --mWaits;
        return confirmed;
    };
    s.setClock = [this] { return mTimeWidget->editor()->setSysDateTime(); };
    s.tellClock = [](SystemClock::SetResult set) {
        // modifyTime calls this for NotSet and NotKept alone; a value other than NotSet gets the
        // second text.
        tell(set == SystemClock::SetResult::NotSet ? tr("系统时间修改失败")
                                                   : tr("系统时间已修改，但未写入硬件时钟，重启或断电后不保留，"
                                                        "因此不重新启动"));
    };
    s.sleep = [](int ms) { Clock::sleepMs(ms); };
    return s;
}

void WizardParaWidget::SlotTuneCamera()
{
    hide();
    // The null test covers both absent page hooks and hooks that offer no such panel.
    if (QWidget* panel = gpPageHooks ? gpPageHooks->cameraOrderPanel() : nullptr) {
        panel->show();
        panel->raise();
    }
}

void WizardParaWidget::SlotShutDown()
{
    SystemActions::shutDown(systemSteps());
}

void WizardParaWidget::SlotChangeLan(int index)
{
    const int count = mLanguage ? mLanguage->count() : 0;
    // The box already shows the new choice when this runs. If the change was declined or failed,
    // the box is set back to the language in force.
    if (!SystemActions::changeLanguage(systemSteps(), index, gLan, count))
        syncSystemButtons();
}

void WizardParaWidget::SlotExit()
{
    SystemActions::exitProgram(systemSteps());
}

void WizardParaWidget::SlotModifyTime()
{
    SystemActions::modifyTime(systemSteps());
}

void WizardParaWidget::SlotCalibration()
{
    SystemActions::calibrate(systemSteps());
}

void WizardParaWidget::SlotToNetwork()
{
    // Built on first use, the dialog may wait for the card script first (in
    // a wait box): a panel closed meanwhile (an NG alarm) opens no dialog.
    const int closings = mClosings;
    if (!gpNetDialog)
        gpNetDialog = new NetworkSettingDialog(nullptr);
    // The constructor above may have let events run, so the count taken before it shows whether
    // the panel was closed in between.
    if (closedSince(closings))
        return;
    // What it answers acts only while the panel and its logins stand.
    runNetworkSettingDialog([this, closings] { return goesOn(closings); });
}

void WizardParaWidget::SlotToVerion()
{
    // The dialog and the message run event loops in which the button could be pressed again;
    // disabled, it cannot start a second check.
    mVersionButton->setEnabled(false);
    std::unique_ptr<VersionDownloadDialog> dialog(new VersionDownloadDialog(mWindow));
    if (dialog->reachable()) {
        mVersionDialog = dialog.get();
        dialog->exec();
    } else {
        dialog.reset();
        tell(tr("网络异常无法访问"));
    }
    // However the dialog or the message ended (their buttons, or closed by
    // an automatic logout), the dialog is gone and the button usable again.
    dialog.reset();
    mVersionButton->setEnabled(true);
}

// Returns the first mount point and asks again until there is one or askHeld answers false, which
// gives an empty string. `all` is filled on success alone.
QString WizardParaWidget::findDisk(QStringList* all)
{
    DiskManager* disks = DiskManager::getInstance();
    for (;;) {
        if (disks->diskCount() != 0) {
            const QStringList points = disks->getMountPath();
            // A disk can be counted before it has a mount point; then the question comes again
            // instead of an empty path being returned.
            if (!points.isEmpty()) {
                if (all)
                    *all = points;
                return points.first();
            }
        }
        if (!askHeld(text(320)))
            return QString();
    }
}

void WizardParaWidget::SlotExportData()
{
    // The wait below keeps the interface alive, so this slot can be entered again while an export
    // runs.
    if (mExportRunning) {
        tell(tr("正在导出"));
        return;
    }
    const int closings = mClosings;
    if (!askHeld(text(324)) || !goesOn(closings))
        return;
    const QString mount = findDisk();
    if (mount.isEmpty() || !goesOn(closings))
        return;
    gpWarnBox->setText(tr("开始数据导出,\n导出进度可在主界面右下角查看"));
    // Shown without exec, so the export starts at once instead of waiting for the operator to
    // close the box.
    gpWarnBox->show();
    mExportRunning = true;
    // Copied here because the lambda runs in a worker thread, which then does not read globals
    // that the interface may change.
    const int cameras = numCamera;
    const int detections = gDNum;
    QFutureWatcher<bool> watcher;
    QEventLoop loop;
    // Connected before setFuture, so that the end of even a very short export is not missed.
    connect(&watcher, &QFutureWatcher<bool>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run(
        [mount, cameras, detections] { return UsbTransfer::exportData(mount, cameras, detections); }));
    emit sigExportDataStart();
    // A slot of the start signal may have run events and delivered finished already. That quit
    // would be lost, and exec would wait for one that never comes.
    if (!watcher.isFinished())
        loop.exec();
    const bool ok = watcher.result();
    // Cleared before the closing message, so the next export does not depend on the operator
    // answering it.
    mExportRunning = false;
    emit sigExportDataFinish();
    tell(ok ? text(147) : tr("数据导出失败"));
}

void WizardParaWidget::SlotUpdateApp()
{
    // Each step goes on only while the panel and its logins stand: a
    // closing meanwhile (an NG alarm, the end of the login) closed what
    // waited and ends the update.
    const int closings = mClosings;
    QStringList mounts;
    const QString first = findDisk(&mounts);
    if (first.isEmpty() || !goesOn(closings))
        return;
    tellHeld(text(668));
    if (!goesOn(closings))
        return;

    QFileDialog dialog(this, tr("选择投影数据文件目录"), QStringLiteral("../../ProjectData/"));
    QList<QUrl> places;
    for (const QString& m : qAsConst(mounts))
        places << QUrl::fromLocalFile(SysPaths::map(m));
    dialog.setSidebarUrls(places);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setViewMode(QFileDialog::List);
    // The sidebar places and the font need Qt's own dialog; a native one would not follow them.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.resize(gShowW - 50, gShowH - 100);
    dialog.setNameFilter(tr("更新包(*.[r,t]ar* *.zip)"));
    // Opens at the first disk, replacing the directory given to the constructor; the other disks
    // are reached through the sidebar.
    dialog.setDirectory(SysPaths::map(first));
    QFont font(QStringLiteral("wqy-microhei"));
    font.setPixelSize(gShowW < 801 ? 20 : 30);
    dialog.setFont(font);
    if (dialog.exec() != QDialog::Accepted || !goesOn(closings))
        return;
    const QString path = dialog.selectedFiles().value(0);
    // value(0) gives an empty string when nothing was selected, which stops here together with
    // bare roots such as "/".
    if (path.size() <= 2)
        return;
    if (!askHeld(text(323)) || !goesOn(closings))
        return;
    StopWTD();
    QString error;
    const UsbTransfer::UpdateOutcome outcome = UsbTransfer::updateFromDisk(
        path, [this] { mWindow->FLushAll(); }, &error);
    if (outcome == UsbTransfer::UpdateOutcome::Failed) {
        // Set before the message, because tell blocks until the operator has answered.
        gisRunWTD = true;
        tell(tr("更新包复制失败"));
    }
}

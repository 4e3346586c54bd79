/*
 * Edits the machine's settings on pages of one fixed-size panel. Boxes are bound by accessor
 * functions to fields of WizardPara: showing the panel loads them from the working copy
 * gpWParaBak, and confirming reads them back, compares the copy with the confirmed set gpWPara,
 * stores it and then applies what changed. Camera values are the exception, as they reach the
 * working copy and the cameras while being edited, so closing without confirming must copy gpWPara
 * back and resend the differences. The panel also stands on the logins that opened it and its
 * pages; dialogs compare a count of closings to learn whether it closed while they waited.
 */
#include "settings/wizardparawidget.h"

#include <QApplication>
#include <QDebug>
#include <QDir>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPainter>
#include <QSortFilterProxyModel>
#include <QSqlQuery>
#include <QSqlTableModel>
#include <algorithm>

#include "accounts/accountmanager.h"
#include "core/ioname.h"
#include "core/main.h"
#include "core/maininit.h"
#include "core/parametermanager.h"
#include "core/wizardpara.h"
#include "monitor/boardwiring.h"
#include "monitor/copy2movedisk.h"
#include "monitor/drawroiwidget.h"
#include "monitor/indexbutton.h"
#include "monitor/mojuwizard.h"
#include "monitor/pagehooks.h"
#include "monitor/saveimagesettingdailog.h"
#include "settings/camerarestore.h"
#include "settings/changerecord.h"
#include "settings/iowidget.h"
#include "settings/runningconfig.h"
#include "stats/resstatisticsparam.h"
#include "vision/cammerrecongnize.h"
#include "vision/cammersingleton.h"
#include "vision/cammerwidget.h"
#include "widgets/modalstack.h"
#include "widgets/captionfit.h"
#include "widgets/edit.h"
#include "widgets/indexbutton.h"
#include "widgets/textfit.h"
#include "widgets/numberinput.h"
#include "widgets/warnbox.h"

namespace {

// Values of curPage, by which DoChangePage shows boxes and paintEvent picks headings. The record
// page uses 5, so a new page must take neither that nor one of these.
const int kSystem = 0;
const int kCamera = 1;
const int kIO = 3;
const int kAdvanced = 4;

QFont panelFont(int px)
{
    QFont f(QStringLiteral("wqy-microhei"));
    f.setPixelSize(px);
    return f;
}

} // namespace

// Centred on the screen at a fixed 1800 by 950: a 1920 by 1080 screen puts the corner at 60, 65.
// The boxes and buttons are built before fitCaptions so that it finds them as children of the
// panel.
WizardParaWidget::WizardParaWidget(MoJuWizard* window) : QWidget(window), mWindow(window)
{
    setGeometry(gShowW / 2 - 900, gShowH / 2 - 475, 1800, 950);
    // Both are taken from the confirmed settings once. The mode combo on the IO page writes
    // sysFunSaved, not sysFun, so choosing another mode there does not change which boxes this
    // panel was built with.
    mMode = gpWPara ? gpWPara->sysFun : 0;
    mDetectNum = gpWPara ? gpWPara->detectNum : 2;
    buildSystemPage();
    buildCameraPage();
    buildIOPage();
    buildAdvancedPage();
    buildSystemButtons();
    buildGroupBlock();
    buildRecordPage();
    buildPageButtons();
    ioWidget = new IOWidget(this);
    fitCaptions(this);
    ParaGroupUpdateList();
    // An explicit hide keeps this child from appearing together with its parent window.
    hide();
    // The end of a login the panel stands on (the automatic logout, another
    // account logged in) closes the panel, with what it opened and what is
    // open over it, without applying the edits. A login of the panel's own
    // decides when it returns. (The account manager starts before the main
    // window.)
    if (AccountManager* accounts = AccountManager::_instance) {
        connect(accounts, &AccountManager::sigLoginChanged, this, [this] {
            // While a login of the panel's own is open, mOwnLogins is above zero and ownLogin
            // judges the result itself after the dialog returns.
            if (mOwnLogins == 0 && !loginHeld())
                closeForLogin();
        });
    }
}

// One hold that has ended is enough to make the whole panel's login count as ended, including the
// edits made on pages that another hold covers.
bool WizardParaWidget::loginHeld() const
{
    return std::all_of(std::begin(mHolds), std::end(mHolds), [](const LoginHold& h) { return h.held(); });
}

// Closes whatever part of the settings is on screen. Hiding the panel runs hideEvent, which drops
// the edits through dropOpenWork. An empty reason closes without a notice; otherwise the notice is
// shown without waiting, so the caller is not held up.
void WizardParaWidget::closeForLogin(const QString& why)
{
    // A question of the panel's own flows shown while the panel is hidden
    // (the camera-order panel's power-off, the backup's overwrite).
    if (mWaits > 0 && QApplication::activeModalWidget())
        closeModalStack(nullptr);
    if (isVisible())
        hide();
    if (ioNamePanel && ioNamePanel->isVisible())
        ioNamePanel->hide();
    if (QWidget* order = gpPageHooks ? gpPageHooks->cameraOrderPanel() : nullptr; order && order->isVisible())
        order->hide();
    if (why.isEmpty())
        return;
    if (!mLoginNotice)
        mLoginNotice = new WarnBox(mWindow);
    mLoginNotice->setText(why);
    mLoginNotice->show();
}

// Runs a login dialog for one of the panel's own steps and tells whether the step may go on. The
// caller takes closings from mClosings before calling, so a closing during the dialog is noticed.
// If the earlier logins still hold, the dialog's answer counts; if the account changed, the holds
// must be retaken by the new one, and unconfirmed edits are lost either way.
bool WizardParaWidget::ownLogin(const std::function<bool()>& login, int closings)
{
    ++mOwnLogins;
    const bool granted = login();
    --mOwnLogins;
    if (closedSince(closings))
        return false;
    if (loginHeld())
        return granted;
    // The login the panel stood on ended while the dialog waited, or another
    // account logged in through it.
    bool passes = granted;
    // retake() stands on the left of && on purpose: with the operands swapped, the first failure
    // would keep the later holds from being retaken.
    for (LoginHold& h : mHolds)
        passes = h.retake() && passes;
    const QString name = AccountManager::getInstance()->curAccountInfo.name;
    if (!passes) {
        // A refused or cancelled login closes the panel silently; the message is for an account
        // that logged in but lacks a right the open pages need.
        closeForLogin(granted ? tr("账号%1没有设置界面的权限，\n设置界面已关闭，未确认的设置没有保存！").arg(name)
                              : QString());
        return false;
    }
    // What the login before edited is not confirmed by the one now.
    dropLiveCameraEdits();
    // Must follow the restoring of the working copy, because it loads the boxes from that copy.
    // The page stays the one that was open.
    WizardParaInit();
    if (!mLoginNotice)
        mLoginNotice = new WarnBox(mWindow);
    mLoginNotice->setText(tr("账号已切换为%1，\n之前未确认的设置没有保存！").arg(name));
    mLoginNotice->show();
    return true;
}

// Asks a yes or no question that may also stand while the panel is hidden. mWaits tells
// closeForLogin that a modal dialog belongs to these flows and may be closed with the login; it is
// a count, so nested waits work. A yes counts only if the login still holds when the box returns.
bool WizardParaWidget::askHeld(const QString& question)
{
    ++mWaits;
    gpChooseBox->setText(question);
    const bool yes = gpChooseBox->exec() == 1;
    --mWaits;
    return yes && loginHeld();
}

// Same waiting as askHeld, for a message without an answer. The caller must check by itself
// whether the login still holds afterwards.
void WizardParaWidget::tellHeld(const QString& message)
{
    ++mWaits;
    gpWarnBox->setText(message);
    gpWarnBox->exec();
    --mWaits;
}

// Runs while recordTable still exists, since child widgets are deleted later, in the QWidget
// destructor. The day connection would otherwise stay registered after the panel is gone.
WizardParaWidget::~WizardParaWidget()
{
    closeRecordDays();
}

// The id picks the row and gLan the language column. There is no range check, so an id must name
// an existing row.
QString WizardParaWidget::text(int id) const
{
    return gaLanStr[id][gLan];
}

// Makes a number box and enters it in one of two lists. With an accessor it joins mEdits, which
// WizardParaInit loads, readWidgets reads back and DoChangePage shows by page and factory flag.
// Without one it joins mPageWidgets, where just the page counts: its value is neither loaded nor
// read back, and the factory flag is dropped.
EditBox* WizardParaWidget::addEdit(int page, bool factory, Ref ref, int min, int max, const QString& title,
                                   QRect geometry, const QString& unit, int type, int scale)
{
    auto* box = new EditBox(min, max, this, title, unit, type, scale);
    box->setGeometry(geometry);
    if (page == kIO || page == kAdvanced)
        box->setSampleMode();
    if (ref)
        mEdits.push_back({box, std::move(ref), page, factory});
    else
        mPageWidgets.push_back({box, page});
    return box;
}

// Sorted into mChecks or mPageWidgets by the same rule as addEdit: without an accessor the box is
// shown with its page but carries no setting.
CheckBox* WizardParaWidget::addCheck(int page, bool factory, Ref ref, const QString& caption, QRect geometry)
{
    auto* box = new CheckBox(this, caption);
    box->setGeometry(geometry);
    if (ref)
        mChecks.push_back({box, std::move(ref), page, factory});
    else
        mPageWidgets.push_back({box, page});
    return box;
}

// The stored value is the index of the chosen item, so the order of items is part of the stored
// format: inserting one in the middle changes the meaning of values already saved. The accessor is
// required here, as loading calls it without a test.
ComboBox* WizardParaWidget::addCombo(int page, bool factory, Ref ref, const QStringList& items, QRect geometry)
{
    auto* box = new ComboBox(this);
    box->setFont(panelFont(25));
    box->setItemHeight(50);
    box->addItems(items);
    box->setGeometry(geometry);
    mCombos.push_back({box, std::move(ref), page, factory});
    return box;
}

// Buttons carry no setting, so they are listed for showing with their page and nothing else. The
// caller connects the click.
ColorButton* WizardParaWidget::addButton(int page, const QString& caption, QRect geometry, int style)
{
    auto* b = new ColorButton(caption, this, style);
    b->setGeometry(geometry);
    mPageWidgets.push_back({b, page});
    return b;
}

void WizardParaWidget::buildSystemPage()
{
    const bool multi = mMode == 3;
    // Mode 3 can show eight delay boxes instead of two, so its rows are packed closer: the eighth
    // starts at 105 + 7 * 53 = 476, where a pitch of 60 would put it at 525.
    const int pitch = multi ? 53 : 60;
    const QString sec = text(540);
    // All eight are made in mode 3, whatever the number of detections; DoChangePage later shows as
    // many as the working copy's detectNum asks for.
    const int delayCount = multi ? 8 : 2;
    for (int k = 0; k < delayCount; ++k) {
        QString title;
        if (k == 0)
            title = text(multi ? 508 : 161);
        else if (k == 1)
            title = text(multi ? 509 : 162);
        else
            title = text(485 + k - 2);
        // k is captured by value, so the accessor still points at its own delay after the loop has
        // ended. Capturing by reference would leave it dangling.
        mDelay[k] = addEdit(
            kSystem, false, [k](WizardPara& p) -> int& { return p.trigInDelay[k]; }, 0, 10000, title,
            QRect(30, 105 + k * pitch, 900, 50), sec, 2, 10);
    }
    // The clamp keeps the text number between 478 and 484: with 4 detections, text 480 is put into
    // the placeholder of text 511.
    const QString reTitle = multi ? text(511).arg(text(476 + std::clamp(mDetectNum, 2, 8))) : text(167);
    mReCheck = addEdit(
        kSystem, false, [](WizardPara& p) -> int& { return p.reCheckTimes[1]; }, 0, 10, reTitle,
        QRect(30, 275, 900, 50));
    mFilterSize = addEdit(
        kSystem, false, [](WizardPara& p) -> int& { return p.defect_minWH; }, 1, 10, text(22), QRect(30, 395, 900, 50));
    mArea = addEdit(
        kSystem, false, [](WizardPara& p) -> int& { return p.defect_areaMin; }, 0, 1000, text(24),
        QRect(30, 455, 900, 50));
    // Replaces the fixed heights given above for the three boxes below the delays, which would lie
    // among the delay rows in mode 3.
    if (multi)
        ResetEBoxTrigDelayPos(mDetectNum);

    const QString same = (mMode == 1 || mMode == 2) ? tr("右模参数同步左模参数") : text(177);
    addCheck(
        kSystem, false, [](WizardPara& p) -> int& { return p.isUse0; }, text(multi ? 510 : 175),
        QRect(930, 115, 440, 50));
    addCheck(
        kSystem, false, [](WizardPara& p) -> int& { return p.isHalfAuto; }, text(174), QRect(930, 175, 440, 50));
    addCheck(
        kSystem, false, [](WizardPara& p) -> int& { return p.isFindShape; }, text(176), QRect(930, 235, 440, 50));
    addCheck(
        kSystem, false, [](WizardPara& p) -> int& { return p.isSamePara; }, same, QRect(930, 295, 440, 50));
    addCheck(
        kSystem, false, [](WizardPara& p) -> int& { return p.isPswUsed; }, text(170), QRect(930, 355, 440, 50));
    addCheck(
        kSystem, false, [](WizardPara& p) -> int& { return p.isUpdateTemp; }, text(400), QRect(930, 415, 440, 50));
    // The counters are cleared as soon as the question is answered, not on confirming the panel,
    // and dropping the edits does not bring them back.
    connect(addButton(kSystem, text(172), QRect(1640, 110, 150, 55)), &QPushButton::clicked, this,
            &WizardParaWidget::ResetTotal);
}

void WizardParaWidget::buildCameraPage()
{
    connect(addButton(kCamera, text(526), QRect(220, 60, 120, 60)), &QPushButton::clicked, this,
            &WizardParaWidget::SlotRestoreDefaultSettings);
    connect(addButton(kCamera, tr("白平衡"), QRect(350, 60, 120, 60)), &QPushButton::clicked, this,
            &WizardParaWidget::SlotOnceWB);
    mShowModeButton = addButton(kCamera, text(300), QRect(650, 60, 120, 60));
    connect(mShowModeButton, &QPushButton::clicked, this, &WizardParaWidget::SlotChangeShowMode);
    connect(addButton(kCamera, text(163), QRect(780, 60, 120, 60)), &QPushButton::clicked, this,
            &WizardParaWidget::SlotChangeCamera);

    // The live boxes are not read back by accept: their setters write the
    // working copy at once.
    auto live = [this](int min, int max, int title, int y) {
        // Kept in mPageWidgets without an accessor. setCameraBoxes fills these boxes, as their
        // fields are arrays with one value per camera and the shown camera can change while the
        // page is open.
        auto* box = new EditBox(min, max, this, text(title));
        box->setGeometry(30, y, 900, 50);
        mPageWidgets.push_back({box, kCamera});
        return box;
    };
    mExpose = live(1, 100, 164, 120);
    mGain = live(0, 64, 165, 180);
    mSharp = live(0, 100, 241, 240);
    mContrast = live(0, 200, 242, 300);
    mGamma = live(0, 250, 364, 360);
    connect(mExpose, &EditBox::valueChanged, this, &WizardParaWidget::SetExposeTime);
    connect(mGain, &EditBox::valueChanged, this, &WizardParaWidget::SetAdjust);
    connect(mSharp, &EditBox::valueChanged, this, &WizardParaWidget::SetSharp);
    connect(mContrast, &EditBox::valueChanged, this, &WizardParaWidget::SetContrast);
    connect(mGamma, &EditBox::valueChanged, this, &WizardParaWidget::SetGamma);
    // Unlike the boxes above, speed is one value for the whole machine and has an ordinary
    // accessor, so it is read on confirming and does not reach the cameras while being typed.
    mSpeed = addEdit(
        kCamera, true, [](WizardPara& p) -> int& { return p.speed; }, 0, 32, text(244), QRect(30, 420, 900, 50));

    // The detection-type boxes reach across the right column; its boxes are
    // made after them, so they lie on top and take the touches that land on
    // them, the detection types keeping their left part.
    struct Kind
    {
        int caption; // 0: a literal
        Ref ref;
    };
    const Kind kinds[] = {
        {200, [](WizardPara& p) -> int& { return p.isShowAll; }},
        {196, [](WizardPara& p) -> int& { return p.isUseTempMatch; }},
        {197, [](WizardPara& p) -> int& { return p.isUseThreshold; }},
        {198, [](WizardPara& p) -> int& { return p.isUseIngore; }},
        {199, [](WizardPara& p) -> int& { return p.isUseFindShape; }},
        {390, [](WizardPara& p) -> int& { return p.isUseBlackArea; }},
        {391, [](WizardPara& p) -> int& { return p.isUseWhiteArea; }},
        {520, [](WizardPara& p) -> int& { return p.isUseWhiteNumber; }},
        {625, [](WizardPara& p) -> int& { return p.isUseBlackNumber; }},
        {582, [](WizardPara& p) -> int& { return p.isImageNormalize; }},
        {397, [](WizardPara& p) -> int& { return p.isUseSURF; }},
        {0, [](WizardPara& p) -> int& { return p.isUseColorSpot; }},
    };
    int y = 70;
    for (const Kind& k : kinds) {
        auto* box =
            addCheck(kCamera, true, k.ref, k.caption ? text(k.caption) : tr("启用颜色斑点"), QRect(930, y, 870, 50));
        // Remembered because other code depends on this tick: DoChangePage and paintEvent hide the
        // size limits by it, and readWidgets may force it on.
        if (k.caption == 200)
            mShowAll = box;
        mSimpleHidden.push_back(box);
        y += 60;
    }

    mAutoWDR = addCheck(
        kCamera, true, [](WizardPara& p) -> int& { return p.isAutoWDR; }, text(388), QRect(1400, 130, 870, 50));
    // stateChanged also fires when code changes the tick, unlike clicked, which the mirror boxes
    // below use so that loading them does not count as a touch.
    connect(mAutoWDR, &QCheckBox::stateChanged, this, &WizardParaWidget::SetAutoWDR);
    // The mirror boxes are in none of the lists, since their fields are per camera. setCameraBoxes
    // loads them and DoChangePage must show and hide them by name.
    mVMirror = new CheckBox(this, text(618));
    mVMirror->setGeometry(1400, 190, 870, 60);
    mHMirror = new CheckBox(this, text(617));
    mHMirror->setGeometry(1400, 250, 870, 60);
    connect(mVMirror, &QCheckBox::clicked, this, &WizardParaWidget::SetVMirror);
    connect(mHMirror, &QCheckBox::clicked, this, &WizardParaWidget::SetHMirror);
    mSimpleHidden.push_back(mSpeed);
    mSimpleHidden.push_back(addCheck(
        kCamera, true, [](WizardPara& p) -> int& { return p.isColor; }, text(270), QRect(1400, 310, 870, 50)));
    mSimpleHidden.push_back(addCheck(
        kCamera, true, [](WizardPara& p) -> int& { return p.isGrayHue; }, text(271), QRect(1400, 370, 870, 50)));
    mSimpleHidden.push_back(addCheck(
        kCamera, true, [](WizardPara& p) -> int& { return p.sysUsage; }, text(519), QRect(1400, 430, 870, 50)));
    mSimpleHidden.push_back(addCheck(
        kCamera, true, [](WizardPara& p) -> int& { return p.isAlarmStopUpdate; }, text(621),
        QRect(1400, 490, 870, 50)));
    mSimpleHidden.push_back(addCheck(
        kCamera, true, [](WizardPara& p) -> int& { return p.isTimeTrig; }, tr("连续采集定时检测"),
        QRect(1400, 550, 870, 50)));
}

void WizardParaWidget::buildIOPage()
{
    const QString sec = text(540);
    const QString times = text(660);
    // Two columns of boxes 420 wide, starting at 30 and 480. The last two arguments are the box's
    // type and scale; the scale differs between rows, so copying a row means checking it as well
    // as the range.
    addEdit(
        kIO, false, [](WizardPara& p) -> int& { return p.inTime; }, 0, 10000, text(336), QRect(30, 60, 420, 50), sec, 2,
        1);
    addEdit(
        kIO, false, [](WizardPara& p) -> int& { return p.preCut; }, 0, 100, text(166), QRect(480, 60, 420, 50), sec, 2,
        10);
    addEdit(
        kIO, false, [](WizardPara& p) -> int& { return p.pulse0; }, 0, 1000, text(168), QRect(30, 120, 420, 50), sec, 2,
        10);
    addEdit(
        kIO, false, [](WizardPara& p) -> int& { return p.pulse1; }, 0, 1000, text(169), QRect(480, 120, 420, 50), sec,
        2, 10);
    addEdit(
        kIO, false, [](WizardPara& p) -> int& { return p.pulse3; }, 0, 100, text(667), QRect(30, 180, 420, 50), sec, 2,
        10);
    addEdit(
        kIO, false, [](WizardPara& p) -> int& { return p.minInTime; }, 0, 100, text(524), QRect(480, 180, 420, 50), sec,
        2, 10);
    addEdit(
        kIO, true, [](WizardPara& p) -> int& { return p.productAlarmCount; }, 0, 100, text(662),
        QRect(30, 240, 420, 50), times);
    addEdit(
        kIO, true, [](WizardPara& p) -> int& { return p.ignoreInput2Times; }, 0, 100, text(630),
        QRect(480, 240, 420, 50), times);

    addCombo(
        kIO, false, [](WizardPara& p) -> int& { return p.isUseBackIn; }, {text(455), text(404), text(405), text(406)},
        QRect(315, 310, 130, 50));
    addCombo(
        kIO, false, [](WizardPara& p) -> int& { return p.isUseBackOut; }, {text(455), text(407), text(408), text(409)},
        QRect(765, 310, 130, 50));
    // Even outputs go to the left column and odd ones to the right, two to a row: output 5 lands
    // at x 765, y 370 + 60 * 2 = 490. paintEvent places its headings on the same rows, so the two
    // must change together.
    for (int i = 0; i < 9; ++i) {
        // A skipped output has no combo, which is why DoChangePage tests the pointer before using
        // one.
        if (!checkOutputNum(i))
            continue;
        mTrigOut[i] = addCombo(
            kIO, true, [i](WizardPara& p) -> int& { return p.trigOut[i]; }, {text(204), text(211)},
            QRect(i % 2 ? 765 : 315, 370 + 60 * (i / 2), 130, 50));
    }
    // The check boxes reach across the right column; the port, mode and mould
    // boxes and the two buttons are made after them, so they lie on top and
    // take the touches that land on them.
    struct Row
    {
        int caption; // 0: the literal
        const char* literal;
        Ref ref;
        int x;
        int y;
    };
    // QT_TR_NOOP only marks the literal for the translation tools; the translation itself happens
    // in the loop below. A caption number of 0 selects the literal.
    const Row rows[] = {
        {629, nullptr, [](WizardPara& p) -> int& { return p.isSafeAlarmDetect1; }, 930, 60},
        {0, QT_TR_NOOP("成品检测NG时不输出顶针，报警不停机"), [](WizardPara& p) -> int& { return p.isOK0NotStop; }, 930,
         120},
        {190, nullptr, [](WizardPara& p) -> int& { return p.isNG0Pulse; }, 930, 180},
        {659, nullptr, [](WizardPara& p) -> int& { return p.isNG1Pulse; }, 930, 240},
        {515, nullptr, [](WizardPara& p) -> int& { return p.isNG0CutT; }, 930, 300},
        {562, nullptr, [](WizardPara& p) -> int& { return p.isNG1CutT; }, 930, 360},
        {193, nullptr, [](WizardPara& p) -> int& { return p.isClosePulse; }, 930, 420},
        {513, nullptr, [](WizardPara& p) -> int& { return p.isThimblePulse; }, 930, 480},
        {265, nullptr, [](WizardPara& p) -> int& { return p.isAllSafeDoor; }, 930, 540},
        {179, nullptr, [](WizardPara& p) -> int& { return p.isCloseAllow; }, 930, 600},
        {202, nullptr, [](WizardPara& p) -> int& { return p.isNG1OK2; }, 930, 660},
        {178, nullptr, [](WizardPara& p) -> int& { return p.isCloseCut; }, 1380, 300},
        {192, nullptr, [](WizardPara& p) -> int& { return p.isNG0NoCut; }, 1380, 360},
        {677, nullptr, [](WizardPara& p) -> int& { return p.isInput4NocheckCur; }, 1380, 420},
        {0, QT_TR_NOOP("输入信号复位重检"), [](WizardPara& p) -> int& { return p.isInputRecheck; }, 1380, 480},
        {195, nullptr, [](WizardPara& p) -> int& { return p.isSafeDoorDealAlarm; }, 1380, 540},
        {666, nullptr, [](WizardPara& p) -> int& { return p.isNGAlarmPulse1; }, 1380, 600},
        {0, QT_TR_NOOP("禁止警报输出"), [](WizardPara& p) -> int& { return p.isShieldAlarm; }, 1380, 660},
    };
    for (const Row& r : rows)
        addCheck(kIO, false, r.ref, r.caption ? text(r.caption) : tr(r.literal), QRect(r.x, r.y, 870, 50));

    // The setting holds the index, so COM1 is stored as 0 and COM8 as 7.
    QStringList ports;
    for (int n = 1; n <= 8; ++n)
        ports << QStringLiteral("  COM%1").arg(n);
    addCombo(
        kIO, true, [](WizardPara& p) -> int& { return p.isCom; }, ports, QRect(1630, 60, 160, 50));
    mModeCombo = addCombo(
        kIO, false, [](WizardPara& p) -> int& { return p.sysFunSaved; }, {text(384), text(385), text(386), text(472)},
        QRect(1630, 120, 160, 50));
    // Shares its place with the custom IO button made below. SlotChangeSysFun shows this one for
    // modes 1 and 2 and the button for mode 3, so the two are not visible together.
    mLeftRCombo = addCombo(
        kIO, false, [](WizardPara& p) -> int& { return p.isLeftR; }, {text(376), text(377), text(383)},
        QRect(1630, 180, 160, 50));
    // Connected after the items are in: adding the first item already changes the index, and the
    // slot uses the two buttons that are made only below.
    connect(mModeCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &WizardParaWidget::SlotChangeSysFun);
    mCustomIOButton = new ColorButton(text(473), this, 3);
    mCustomIOButton->setGeometry(1630, 180, 160, 50);
    connect(mCustomIOButton, &QPushButton::clicked, this, &WizardParaWidget::SlotShowIOWidget);
    mIONameButton = new ColorButton(text(498), this, 3);
    mIONameButton->setGeometry(1630, 240, 160, 50);
    connect(mIONameButton, &QPushButton::clicked, this, &WizardParaWidget::SlotShowCustomIONameWidget);
}

void WizardParaWidget::buildAdvancedPage()
{
    struct Row
    {
        int caption;
        int min;
        int max;
        Ref ref;
        int x;
        int y;
    };
    // Each row gives caption, lowest and highest value, field and position. The place at 30, 515
    // is left free for the box made after the loop, which also needs a unit.
    const Row rows[] = {
        {213, 1, 8255, [](WizardPara& p) -> int& { return p.cannyT; }, 30, 335},
        {403, 0, 180, [](WizardPara& p) -> int& { return p.angle; }, 480, 335},
        {663, 0, 10, [](WizardPara& p) -> int& { return p.accuracy; }, 30, 395},
        {664, 0, 10, [](WizardPara& p) -> int& { return p.zoomLayers; }, 480, 395},
        {188, 0, 4, [](WizardPara& p) -> int& { return p.diffAmpl; }, 30, 455},
        {181, 1, 20, [](WizardPara& p) -> int& { return p.minSpot; }, 480, 455},
        {185, 1, 100, [](WizardPara& p) -> int& { return p.numTemp; }, 480, 515},
        {186, 0, 20000, [](WizardPara& p) -> int& { return p.numPicNG; }, 30, 575},
        {187, 0, 20000, [](WizardPara& p) -> int& { return p.numPicOK; }, 480, 575},
    };
    for (const Row& r : rows)
        addEdit(kAdvanced, false, r.ref, r.min, r.max, text(r.caption), QRect(r.x, r.y, 420, 50));
    auto* screenOff = addEdit(
        kAdvanced, false, [](WizardPara& p) -> int& { return p.pydNum; }, 30, 9999, text(243), QRect(30, 515, 420, 50),
        text(540));
    screenOff->setUse0(true);

    mShowFactory = addCheck(
        kAdvanced, false, [](WizardPara& p) -> int& { return p.isShowFactory; }, text(254), QRect(930, 120, 870, 50));
    // The tick shows or hides the factory boxes at once, before it is confirmed. While the panel
    // is hidden nothing needs arranging, since WizardParaInit ends with DoChangePage.
    connect(mShowFactory, &QCheckBox::stateChanged, this, [this] {
        if (isVisible())
            DoChangePage();
    });
    addCheck(
        kAdvanced, false, [](WizardPara& p) -> int& { return p.isShowManTrig; }, text(272), QRect(930, 180, 870, 50));
    addCheck(
        kAdvanced, false, [](WizardPara& p) -> int& { return p.isNotSaveOK; }, tr("不保存OK图"),
        QRect(1380, 120, 870, 50));
    connect(addButton(kAdvanced, tr("存图设置"), QRect(595, 185, 150, 60)), &QPushButton::clicked, this,
            &WizardParaWidget::SlotSaveImageSetting);
}

// The captions and the connections below follow the same order, so they must be changed together.
// The sixth button confirms instead of changing the page. The last one ends at 45 + 300 * 5 + 210
// = 1755, inside the panel's 1800.
void WizardParaWidget::buildPageButtons()
{
    const int captions[] = {215, 128, 262, 266, 205, 121};
    for (int k = 0; k < 6; ++k) {
        auto* b = new ColorButton(text(captions[k]), this, 3);
        b->setGeometry(45 + 300 * k, 845, 210, 90);
        mPageButtons.push_back(b);
    }
    connect(mPageButtons[0], &QPushButton::clicked, this, &WizardParaWidget::SlotToCommon);
    connect(mPageButtons[1], &QPushButton::clicked, this, &WizardParaWidget::SlotToCamera);
    connect(mPageButtons[2], &QPushButton::clicked, this, &WizardParaWidget::SlotToNetwork);
    connect(mPageButtons[3], &QPushButton::clicked, this, &WizardParaWidget::SlotToIO);
    connect(mPageButtons[4], &QPushButton::clicked, this, &WizardParaWidget::SlotToAdvance);
    connect(mPageButtons[5], &QPushButton::clicked, this, &WizardParaWidget::accept);
}

// Outputs are numbered from 0: the first four exist in each mode, the rest in mode 3 alone.
bool WizardParaWidget::checkOutputNum(int i) const
{
    return mMode == 3 || i <= 3;
}

// Places the boxes below n delay rows. On a wide screen in mode 3 with n = 4, the re-check box
// goes to 105 + 4 * 53 + 50 = 367, the filter size to 367 + 53 + 60 = 480 and the area to 540. The
// smaller numbers serve screens up to 1024 wide. n is used as given, so the caller must keep it in
// range.
void WizardParaWidget::ResetEBoxTrigDelayPos(int n)
{
    const bool large = gShowW > 1024;
    const int b = large ? 105 : 63;
    const int c = large ? 50 : 30;
    const int d = large ? 60 : 35;
    const int e = large ? (mMode == 3 ? 53 : 60) : 35;
    const int reY = b + n * e + c;
    mReCheck->move(30, reY);
    mFilterSize->move(30, reY + e + d);
    mArea->move(30, reY + e + 2 * d);
}

void WizardParaWidget::ResetReCheck1Text(const QString& title)
{
    mReCheck->setText(title);
}

// Reads the tick itself and not the setting, so the pages follow a change that is not confirmed
// yet.
bool WizardParaWidget::factoryShown() const
{
    return mShowFactory->isChecked();
}

// Loads the boxes from the working copy, which must hold the wanted values already: showEvent
// relies on it equalling the confirmed set, and ownLogin restores it first.
void WizardParaWidget::WizardParaInit()
{
    // A curCamera equal to numCamera is one past the last camera and names none, while the camera
    // page needs one to edit, so the window is switched to the first.
    if (mWindow->curCamera == numCamera) {
        mWindow->curCamera = 0;
        mWindow->ChangeCammer();
    }
    // Used as an index into the per-camera settings and views, which the loops here walk up to 8.
    cameraIndex = std::clamp(mWindow->curCamera, 0, 7);
    isSimpleShow = 0;
    for (auto& f : mEdits)
        f.box->setValue(f.ref(*gpWParaBak));
    for (auto& f : mChecks)
        f.box->setValue(f.ref(*gpWParaBak));
    for (auto& f : mCombos) {
        // Stored values outside the combo's items show its first item.
        const int v = f.ref(*gpWParaBak);
        f.box->setCurrentIndex(v >= 0 && v < f.box->count() ? v : 0);
    }
    setCameraBoxes();
    syncSystemButtons();
    selectCurrentGroup();
    // Comes last because the arrangement depends on loaded values: the show-all and factory ticks
    // and the index of the mode combo.
    DoChangePage();
}

// cameraIndex must already name the camera to show. The boxes are connected to setters that write
// to cameraIndex, so filling them before switching could put one camera's values into another.
void WizardParaWidget::setCameraBoxes()
{
    const int c = cameraIndex;
    mExpose->setValue(gpWParaBak->exposeTime[c]);
    mGain->setValue(gpWParaBak->gain[c]);
    mSharp->setValue(gpWParaBak->sharp[c]);
    mContrast->setValue(gpWParaBak->contrast[c]);
    mGamma->setValue(gpWParaBak->gamma[c]);
    mHMirror->setValue(gpWParaBak->isHMirror[c]);
    mVMirror->setValue(gpWParaBak->isVMirror[c]);
}

// Decides what is visible in two passes: first the lists, by page and factory flag, then the
// exceptions that depend on mode, detections or ticks. The exceptions must come after, since the
// first pass sets the same widgets. It reads the working copy and the boxes but changes no
// setting.
void WizardParaWidget::DoChangePage()
{
    if (gpNumPad)
        gpNumPad->HideUpdate();
    if (gpNumCharPad)
        gpNumCharPad->HideUpdate();
    const bool factory = factoryShown();
    const bool simple = curPage == kCamera && isSimpleShow;
    // A factory box needs its page, the factory tick and the normal display. On the camera page in
    // simple display it stays hidden even with the tick set, as happens to the speed box.
    auto visibleOn = [&](int page, bool isFactory) {
        return page == curPage && (!isFactory || factory) && !(simple && isFactory);
    };
    for (auto& f : mEdits)
        f.box->setVisible(visibleOn(f.page, f.factory));
    for (auto& f : mChecks)
        f.box->setVisible(visibleOn(f.page, f.factory));
    for (auto& f : mCombos)
        f.box->setVisible(visibleOn(f.page, f.factory));
    for (auto& [w, page] : mPageWidgets)
        w->setVisible(page == curPage);
    // The list pass has just shown these live boxes by page alone, as their list has no factory
    // flag; here the factory tick is added to the condition.
    if (curPage == kCamera) {
        for (EditBox* b : {mSharp, mContrast, mGamma})
            b->setVisible(factory);
        mHMirror->setVisible(factory);
        mVMirror->setVisible(factory);
        mAutoWDR->setVisible(factory);
    } else {
        mHMirror->hide();
        mVMirror->hide();
    }
    if (curPage == kSystem) {
        // The first two delays belong to the page in each mode. With detectNum 4, boxes 2 and 3
        // are shown and 4 to 7 hidden. The pointer test covers modes in which they were not made.
        for (int k = 2; k < 8; ++k) {
            if (mDelay[k])
                mDelay[k]->setVisible(gpWParaBak->detectNum > k);
        }
        if (mMode == 3)
            ResetEBoxTrigDelayPos(std::clamp(gpWParaBak->detectNum, 2, 8));
        // The two size limits are offered while show-all is off; paintEvent leaves out their
        // heading by the same tick.
        mFilterSize->setVisible(!mShowAll->isChecked());
        mArea->setVisible(!mShowAll->isChecked());
    }
    if (curPage == kIO) {
        // Output-state combos beyond 3 follow the detections of mode 3.
        for (int i = 4; i < 9; ++i) {
            // Outputs count from 0 here, so detectNum 5 shows outputs 4 and 5, which the painted
            // headings number 5 and 6.
            if (mTrigOut[i])
                mTrigOut[i]->setVisible(factory && gpWParaBak->detectNum >= i);
        }
        // Called by hand because turning to the page does not change the combo's index, so its
        // signal would not arrive. It also corrects the left/right combo, which the list pass has
        // shown whatever the mode.
        SlotChangeSysFun(mModeCombo->currentIndex());
    } else {
        mLeftRCombo->hide();
        mCustomIOButton->hide();
        mIONameButton->hide();
    }
    // Simple display leaves the live view as free as possible: page buttons and Confirm disappear,
    // and the way back is the display button, which stays with the camera page.
    for (ColorButton* b : mPageButtons)
        b->setVisible(!simple);
    if (mOrderButton)
        mOrderButton->setVisible(curPage == kCamera && !simple);
    update();
}

// Follows the index chosen in the combo, not the mode the machine runs in, so the matching
// controls appear before the choice is confirmed. The page test matters because the combo's index
// can also change while another page is open.
void WizardParaWidget::SlotChangeSysFun(int index)
{
    mLeftRCombo->setVisible(curPage == kIO && (index == 1 || index == 2));
    mCustomIOButton->setVisible(curPage == kIO && index == 3);
    mIONameButton->setVisible(curPage == kIO && index == 3);
}

void WizardParaWidget::SlotShowIOWidget()
{
    ioWidget->show();
    ioWidget->raise();
}

// Hands over to the name panel with the edits left in the boxes. mKeepEdits makes hideEvent skip
// dropOpenWork, and it covers just the hide() call, because a later hide must drop the edits as
// usual.
void WizardParaWidget::SlotShowCustomIONameWidget()
{
    if (!ioNamePanel)
        return;
    // The edits stay for the return from the name panel.
    mKeepEdits = true;
    hide();
    mKeepEdits = false;
    ioNamePanel->show();
    ioNamePanel->raise();
}

void WizardParaWidget::showBackFromIONames()
{
    // The name panel acted for a login that ended: its edits go with the
    // panel's.
    if (!loginHeld()) {
        // The panel stays hidden, and the edits its boxes still hold are dropped, as they would be
        // on closing.
        ioNamesClosed();
        return;
    }
    // The widgets still hold the edits made before the name panel.
    mKeepEdits = true;
    // With the flag set, showEvent neither reloads the boxes nor takes new login holds. The hide
    // before had set curPage back, so the panel returns on the system page.
    show();
    mKeepEdits = false;
}

void WizardParaWidget::SlotToCommon()
{
    // Pressing the button of the open page does nothing. On the IO and advanced pages the same
    // test also keeps the login from being asked again.
    if (curPage == kSystem)
        return;
    curPage = kSystem;
    DoChangePage();
}

void WizardParaWidget::SlotToCamera()
{
    if (curPage == kCamera)
        return;
    curPage = kCamera;
    DoChangePage();
}

// Asks for the login before the page changes, so a refusal leaves the present page open. Going to
// another page and back asks again.
void WizardParaWidget::SlotToIO()
{
    if (curPage == kIO)
        return;
    // A login given after the panel closed opens nothing: the panel opens
    // on its first page next time, for whoever is logged in then.
    const int closings = mClosings;
    // Whether a password is needed comes from the confirmed settings: clearing the password tick
    // on the system page has no effect here until it is confirmed.
    if (!ownLogin(
            [] { return AccountManager::getInstance()->login(OperateAction::InputAndOutput, gpWPara->isPswUsed != 0); },
            closings))
        return;
    // The page stands on the login that opened it.
    mHolds[IOPage] = LoginHold::forAction(OperateAction::InputAndOutput);
    curPage = kIO;
    DoChangePage();
}

// Works as SlotToIO does, with the right for the advanced parameters and a hold of its own. Both
// holds stay until the panel is opened anew, so confirming needs each of them still to stand.
void WizardParaWidget::SlotToAdvance()
{
    if (curPage == kAdvanced)
        return;
    const int closings = mClosings;
    if (!ownLogin(
            [] { return AccountManager::getInstance()->login(OperateAction::AdvanceParam, gpWPara->isPswUsed != 0); },
            closings))
        return;
    mHolds[AdvancedPage] = LoginHold::forAction(OperateAction::AdvanceParam);
    curPage = kAdvanced;
    DoChangePage();
}

void WizardParaWidget::ResetTotal()
{
    // Taken before the question opens: if the panel is closed while the box waits, the later check
    // sees a different count and the counters are left alone.
    const int closings = mClosings;
    ChooseBox box(mWindow, 750, 370);
    box.setText(text(616));
    if (box.exec() != QDialog::Accepted || !goesOn(closings))
        return;
    if (!mWindow->clearAllCounters()) {
        // The counters keep what they held (the reason is in the log).
        gpWarnBox->setText(tr("计数无法保存"));
        gpWarnBox->exec();
        return;
    }
    // Reached only after the counters were cleared, so the operation record does not report a
    // clearing that failed.
    mWindow->InsertRecord(text(255), QStringLiteral("operate"));
}

// Camera page: the live setters.

void WizardParaWidget::SetExposeTime(int v)
{
    // The working copy is written before the view is told, because the view reads its value from
    // there while the panel is visible. The other live setters keep the same order.
    gpWParaBak->exposeTime[cameraIndex] = v;
    // A camera may have no view. The value is then kept in the working copy and confirmed like the
    // others.
    if (CammerWidget* view = mWindow->camWidgets[cameraIndex])
        view->SetExposeTime();
}

void WizardParaWidget::SetAdjust(int v)
{
    gpWParaBak->gain[cameraIndex] = v;
    if (CammerWidget* view = mWindow->camWidgets[cameraIndex])
        view->SetAdjustPlus();
}

void WizardParaWidget::SetSharp(int v)
{
    gpWParaBak->sharp[cameraIndex] = v;
    if (CammerWidget* view = mWindow->camWidgets[cameraIndex])
        view->SetSharp();
}

void WizardParaWidget::SetContrast(int v)
{
    gpWParaBak->contrast[cameraIndex] = v;
    if (CammerWidget* view = mWindow->camWidgets[cameraIndex])
        view->SetContrast();
}

void WizardParaWidget::SetGamma(int v)
{
    gpWParaBak->gamma[cameraIndex] = v;
    if (CammerWidget* view = mWindow->camWidgets[cameraIndex])
        view->SetGamma();
}

// One setting for the whole machine, so the views of all cameras are told, not just the one shown
// as in the other live setters.
void WizardParaWidget::SetAutoWDR(int state)
{
    gpWParaBak->isAutoWDR = state;
    // Remembers that WDR was switched off at some point in this session, even if it is ticked
    // again. Confirming then sends the camera speed although the settings may be equal, and
    // restoring the cameras takes it into account.
    if (state == 0)
        isWDROff = true;
    for (int c = 0; c < numCamera && c < 8; ++c) {
        if (CammerWidget* view = mWindow->camWidgets[c])
            view->SetWDR();
    }
}

void WizardParaWidget::SetHMirror()
{
    // The click signal's argument is not used; the box is asked for its value, as setCameraBoxes
    // filled it.
    gpWParaBak->isHMirror[cameraIndex] = mHMirror->value();
    if (CammerWidget* view = mWindow->camWidgets[cameraIndex])
        view->SetHMirror();
}

void WizardParaWidget::SetVMirror()
{
    gpWParaBak->isVMirror[cameraIndex] = mVMirror->value();
    if (CammerWidget* view = mWindow->camWidgets[cameraIndex])
        view->SetVMirror();
}

void WizardParaWidget::SlotRestoreDefaultSettings()
{
    const int closings = mClosings;
    gpChooseBox->setText(text(527));
    if (gpChooseBox->exec() != 1 || !goesOn(closings))
        return;
    // Acts on the shown camera alone. Like the other live edits it is undone if the panel closes
    // without a confirmation.
    if (CammerWidget* view = mWindow->camWidgets[cameraIndex])
        view->RestoreDefaultSettings();
    setCameraBoxes();
    // Speed is read back from its box on confirming, so a box left unrefreshed would write its old
    // number over a restored one.
    mSpeed->setValue(gpWParaBak->speed);
}

// The button's caption changes with the display. The window is repainted too, because in simple
// display paintEvent leaves out the panel's background and what lies underneath shows through.
void WizardParaWidget::SlotChangeShowMode()
{
    isSimpleShow = isSimpleShow ? 0 : 1;
    mShowModeButton->setText(text(isSimpleShow ? 299 : 300));
    DoChangePage();
    mWindow->update();
}

void WizardParaWidget::SlotChangeCamera()
{
    if (numCamera <= 1)
        return;
    // Wraps around: with 4 cameras, 3 is followed by 0. The index is changed before the boxes are
    // filled, as their setters write to it, and the final update redraws the camera number in the
    // heading.
    cameraIndex = cameraIndex + 1 >= numCamera ? 0 : cameraIndex + 1;
    mWindow->curCamera = cameraIndex;
    mWindow->ChangeCammer();
    setCameraBoxes();
    update();
}

void WizardParaWidget::SlotOnceWB()
{
    if (CammerWidget* view = mWindow->camWidgets[cameraIndex])
        view->SetWB();
}

void WizardParaWidget::SlotSaveImageSetting()
{
    // The dialog works on this set of values and not on the settings, so cancelling it changes
    // nothing. An accepted answer goes to the working copy and takes effect when the panel is
    // confirmed.
    QJsonObject values;
    values.insert(QStringLiteral("days"), gpWParaBak->saveImageDays);
    values.insert(QStringLiteral("lostUpanAlarm"), gpWParaBak->isDiskLostAlarm);
    values.insert(QStringLiteral("useDiskSaveImage"), gpWParaBak->isUseDiskSaveImage);
    const int closings = mClosings;
    SaveImageSettingDailog dialog(this);
    dialog.init(values);
    if (dialog.exec() != 1 || !goesOn(closings))
        return;
    dialog.save(values);
    // A missing number of days, or -1, keeps the number set before. The two values below have no
    // such exception, and a missing key would read as 0.
    if (values.contains(QStringLiteral("days")) && values.value(QStringLiteral("days")).toInt() != -1)
        gpWParaBak->saveImageDays = values.value(QStringLiteral("days")).toInt();
    gpWParaBak->isDiskLostAlarm = values.value(QStringLiteral("lostUpanAlarm")).toInt();
    gpWParaBak->isUseDiskSaveImage = values.value(QStringLiteral("useDiskSaveImage")).toInt();
}

// Confirming.

void WizardParaWidget::readWidgets()
{
    // Copies the listed boxes into the working copy. The live camera boxes are not among them,
    // their setters having written already; the order matters further down, where one tick is
    // corrected after all ticks were read.
    for (auto& f : mEdits)
        f.ref(*gpWParaBak) = f.box->value();
    WizardPara& p = *gpWParaBak;
    for (auto& f : mChecks)
        f.ref(p) = f.box->value();
    // Spot and area detections need the regions' own limits.
    if (p.isUseThreshold || p.isUseWhiteArea || p.isUseBlackArea || p.isUseWhiteNumber || p.isUseBlackNumber) {
        // Both the box and the copy are set, since the ticks have been read by now. For example,
        // threshold detection on with show-all off is confirmed as both on.
        mShowAll->setValue(1);
        p.isShowAll = 1;
    }
    // Writes the index as the value, the counterpart of the loading in WizardParaInit.
    for (auto& f : mCombos)
        f.ref(p) = f.box->currentIndex();
}

// Sends the cameras what differs between the dropped edits and the working copy. The copy must be
// restored before the call, because the comparison and the views both read it; calling first would
// compare the edits with themselves.
void WizardParaWidget::restoreLiveCameras(const WizardPara& edited)
{
    for (int c = 0; c < numCamera && c < 8; ++c) {
        CammerWidget* view = mWindow->camWidgets[c];
        if (!view)
            continue;
        const CameraResend r = planCameraResend(edited, *gpWParaBak, c, isWDROff);
        if (r.exposeTime)
            view->SetExposeTime();
        if (r.gain)
            view->SetAdjustPlus();
        if (r.sharp)
            view->SetSharp();
        if (r.contrast)
            view->SetContrast();
        if (r.gamma)
            view->SetGamma();
        if (r.hMirror)
            view->SetHMirror();
        if (r.vMirror)
            view->SetVMirror();
        if (r.wdr)
            view->SetWDR();
        if (r.speed)
            view->SetSpeed();
    }
}

// Makes the working copy equal to the confirmed settings again and brings the cameras into line
// with it. The boxes are not touched, so a caller that keeps the panel open must reload them.
void WizardParaWidget::dropLiveCameraEdits()
{
    // The edits must be saved before they are overwritten, as they are the one trace of what the
    // cameras were sent.
    const WizardPara edited = *gpWParaBak;
    *gpWParaBak = *gpWPara;
    restoreLiveCameras(edited);
    // Cleared after the cameras are restored, because the plan for what to resend reads it.
    isWDROff = false;
}

void WizardParaWidget::accept()
{
    confirmEdits(true);
}

// For steps that go on after the confirmation and still need the account logged in. They learn
// from mStoreFailed whether to go on, as nothing is returned.
void WizardParaWidget::acceptKeepingLogin()
{
    confirmEdits(false);
}

// Reads the boxes, checks them, asks, then stores and applies or restores. mStoreFailed ends up
// true when the login was gone, the edits were refused, the panel closed meanwhile or storing
// failed. Answering no is not a failure: the old settings stay in force, the panel closes and what
// waits may go on.
void WizardParaWidget::confirmEdits(bool logout)
{
    mStoreFailed = false;
    // Confirmed only by the logins the panel stands on.
    if (!loginHeld()) {
        mStoreFailed = true;
        closeForLogin();
        return;
    }
    readWidgets();
    WizardPara& bak = *gpWParaBak;
    // At least one of these detection types must be on. The panel stays open with the boxes as
    // they are, so the choice can be corrected.
    if (!bak.isUseTempMatch && !bak.isUseThreshold && !bak.isUseBlackArea && !bak.isUseWhiteArea &&
        !bak.isUseWhiteNumber && !bak.isUseBlackNumber && !bak.isUseSURF && !bak.isUseColorSpot) {
        gpWarnBox->setText(text(232));
        gpWarnBox->exec();
        // Refused: what waits for a confirmation (a backup, a restart) stops.
        mStoreFailed = true;
        return;
    }
    // Equal settings are neither asked about nor stored, but switching WDR off and on again leaves
    // them equal while the cameras were touched, so the speed is sent again.
    if (sameSettings(*gpWPara, bak)) {
        if (isWDROff)
            mWindow->CameraSetSpeed();
    } else {
        const int closings = mClosings;
        gpChooseBox->setText(text(234));
        const int answer = gpChooseBox->exec();
        // Closed meanwhile (an NG alarm, the end of the login): the edits
        // were dropped with the panel; nothing is stored or recorded, and
        // what waits for this confirmation stops.
        if (!goesOn(closings)) {
            mStoreFailed = true;
            return;
        }
        if (answer != 1) {
            // The panel is still visible, so the views read the restored copy.
            const WizardPara edited = bak;
            bak = *gpWPara;
            restoreLiveCameras(edited);
        } else {
            // A copy, not a reference: applyKept overwrites gpWPara halfway and still needs the
            // old values afterwards to find the steps that were newly enabled.
            const WizardPara old = *gpWPara;
            // Not stored: nothing is applied and the panel stays open with
            // the edits, so that Confirm can be pressed again.
            if (!applyKept(old))
                return;
        }
    }
    isWDROff = false;
    // Runs hideEvent and so dropOpenWork, which finds both sets equal by now and has no edits to
    // lose. isWDROff is cleared before, so the cameras are not sent anything for it a second time.
    hide();
    ResStatisticsParam::getInstance()->setTimer(gpWPara->isUseStatistics != 0);
    for (int c = 0; c < numCamera && c < 8; ++c) {
        if (CammerWidget* view = mWindow->camWidgets[c])
            view->update();
    }
    mWindow->showhideMscale();
    // Logging out comes after hiding: the change of login then finds no open panel to close.
    if (logout)
        AccountManager::getInstance()->logout();
}

// Stores the given set in PARAM.db, with the wiring file kept in step, and leaves the outcome in
// mStoreFailed as well as in the return value. On failure the reason goes to the log and the user
// gets a general message, so callers need not warn again.
bool WizardParaWidget::storeSettings(const WizardPara& set, int language)
{
    QString error;
    // The IO board's wiring file follows what PARAM.db holds (a start that
    // cannot read PARAM.db makes its first word with it).
    mStoreFailed = !storeKeepingWiring(
        boardWiringPath(QDir::currentPath()), BoardWiring::ofStored(set),
        [&] { return set.SaveDatatoDB(ParameterManager::getInstance()->query, &error, language); }, &error);
    if (!mStoreFailed)
        return true;
    qWarning().noquote() << "settings not stored in PARAM.db:" << error;
    gpWarnBox->setText(tr("系统参数保存失败！"));
    gpWarnBox->exec();
    return false;
}

// Stores first and applies after. The comparison, the record text and the running configuration
// are prepared beforehand, while old and new values are both at hand. A false return means no
// running setting was changed yet.
bool WizardParaWidget::applyKept(const WizardPara& old)
{
    WizardPara& bak = *gpWParaBak;
    const SettingsChanges ch = compareSettings(old, bak);
    const QString record = buildChangeRecord(old, bak, gLan, tr("不保存检测OK图"));

    const RunningConfig run = computeRunningConfig(bak, gDNum);
    if (!storeSettings(bak))
        return false;
    if (bak.sysFun == 3) {
        // The statistics and the region widget are given the new number directly, as gDNum is
        // changed only after them.
        if (run.detectNumChanged) {
            ResStatisticsParam::getInstance()->checkCameraDetectCount(run.newDNum);
            if (mWindow->drawROIWidget)
                mWindow->drawROIWidget->ChangeDetectNum(run.newDNum);
        }
        gDNum = run.newDNum;
        multiDetectIONames(bak, gLan, gaName);
    }

    mWindow->InsertRecord(record, QStringLiteral("set"));
    *gpWPara = bak;
    // An output's polarity goes to the board at once; the cycle takes the
    // rest at its next opening.
    mWindow->publishOutputs();

    // From here on the confirmed settings hold the new values, and ch tells which parts need work,
    // so an unrelated change does not disturb the cameras.
    if (ch.sysUsage) {
        for (int c = 0; c < numCamera && c < 8; ++c) {
            if (CammerWidget* view = mWindow->camWidgets[c])
                view->CameraChangeTrig(gpWPara->sysUsage != 0);
        }
    }
    if (ch.speed || isWDROff)
        mWindow->CameraSetSpeed();

    // Rebuild the detection models.
    const bool shapeInputs = ch.leftR || ch.cannyT || ch.findShape;
    const bool shapeOnly = ch.findShape || ch.cannyT || ch.accuracy;
    // Calls fn for the enabled steps of each camera that has a view and a recognizer. Both gDNum
    // and detectEnable are the new ones, so steps just switched off are passed over and steps just
    // switched on are included.
    auto forEachModel = [this](const std::function<void(CammerRecong*, int)>& fn) {
        for (int c = 0; c < numCamera && c < 8; ++c) {
            CammerWidget* view = mWindow->camWidgets[c];
            if (!view || !view->recong)
                continue;
            for (int i = 0; i < gDNum && i < 8; ++i) {
                if (gpWPara->detectEnable[i])
                    fn(view->recong, i);
            }
        }
    };
    if (shapeInputs)
        forEachModel([](CammerRecong* r, int i) { r->CreateShape(i); });
    if (ch.use0 || ch.samePara || ch.leftR) {
        // Copying is for modes 1 and 2, and for mode 0 when isUse0 is set; mode 3 has none. In
        // mode 0 with isSamePara on and isUse0 off, nothing is copied.
        const bool copy = gpWPara->isSamePara &&
                          ((gpWPara->isUse0 && gpWPara->sysFun == 0) || gpWPara->sysFun == 1 || gpWPara->sysFun == 2);
        bool copyNotStored = false;
        for (int c = 0; c < numCamera && c < 8; ++c) {
            CammerWidget* view = mWindow->camWidgets[c];
            if (!view || !view->recong)
                continue;
            // The copied regions apply once PARAM.db holds them, as the next
            // start loads them; not stored, the regions stored stay in force.
            QString why;
            if (copy && !view->storeSharedCopy(QSqlQuery(ParameterManager::getInstance()->query), &why)) {
                qWarning().noquote() << "copied regions of camera" << c + 1 << "not stored in PARAM.db:" << why;
                // Noted and reported once after the loop, so several failing cameras give one
                // message. The training below goes on with the regions in force.
                copyNotStored = true;
            }
            for (int i = 0; i < gDNum && i < 8; ++i) {
                if (!gpWPara->detectEnable[i])
                    continue;
                // The shape comes before VarTrain, and both come after the copying, so that they
                // work on the regions just copied. A change of isSamePara alone runs both for each
                // enabled step.
                if (!shapeOnly)
                    view->recong->CreateShape(i);
                view->recong->VarTrain(i);
            }
        }
        if (copyNotStored) {
            gpWarnBox->setText(tr("区域参数保存失败！"));
            gpWarnBox->exec();
        }
    } else if (ch.diffAmpl) {
        // A change of diffAmpl needs VarTrain but no new shape. When the branch above ran,
        // VarTrain was already called for the enabled steps.
        forEachModel([](CammerRecong* r, int i) { r->VarTrain(i); });
    } else if (shapeOnly) {
        forEachModel([](CammerRecong* r, int i) { r->CreateShape(i); });
    }
    // A step put in use (multi-detection: more steps, or another row for
    // one) judges from its next check on the templates, ignore points and
    // regions its views hold, trained as a start trains a step in use.
    forEachModel([&old](CammerRecong* r, int i) {
        // The helper visits steps enabled now, so this test picks those that were off before: with
        // old values 1, 0 and new values 1, 1, only the second is trained.
        if (!old.detectEnable[i]) {
            r->CreateShape(i);
            r->VarTrain(i);
        }
    });

    // The notices come after the settings are stored and applied. Each waits to be closed, so
    // several changes show their notices one after another.
    if (ch.pictures) {
        gpWarnBox->setText(text(276));
        gpWarnBox->exec();
    }
    if (ch.port) {
        gpWarnBox->setText(text(309));
        gpWarnBox->exec();
    }
    if (ch.sysFun) {
        gpWarnBox->setText(text(277));
        gpWarnBox->exec();
    }
    // The bar hides and shows its snapshot buttons by the new settings.
    if ((ch.showManTrig || ch.use0) && mWindow->indexButton)
        mWindow->indexButton->ShowHide(0);
    if (ch.saveImageDays || ch.useDiskSaveImage) {
        Copy2MoveDisk* disk = Copy2MoveDisk::getInstance();
        // The days are set before the copying is started below, so a start in the same
        // confirmation already works with the new number.
        if (ch.saveImageDays)
            disk->daysToKeep = gpWPara->saveImageDays;
        if (ch.useDiskSaveImage) {
            if (gpWPara->isUseDiskSaveImage)
                disk->start();
            else
                disk->stop();
        }
    }
    return true;
}

void WizardParaWidget::SlotClearRecord()
{
    const int closings = mClosings;
    // The gate is asked before the question and once more after it, since the question may stand
    // long enough for the login to change. The closing count is the same throughout, so a closing
    // at any point stops the clearing.
    const auto gate = [this] { return mWindow->CheckRoot(); };
    if (!ownLogin(gate, closings))
        return;
    if (!askHeld(text(297)) || !goesOn(closings))
        return;
    if (!ownLogin(gate, closings))
        return;
    mWindow->ClearRecord();
    // Written after the clearing, so that the note of who cleared the records is not removed with
    // them.
    mWindow->InsertRecord(text(298), QStringLiteral("operate"));
}

void WizardParaWidget::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
}

void WizardParaWidget::showEvent(QShowEvent* event)
{
    if (!mKeepEdits) {
        // Opened by the window after its gate: the panel stands on the login
        // that passed it; the pages ask for their own.
        mHolds[OpenedBy] =
            LoginHold::forAction(gpWPara && gpWPara->isPswUsed ? OperateAction::SystemParam : OperateAction::NoAction);
        // Logins given for these pages in an earlier opening must not count now. Empty holds make
        // SlotToIO and SlotToAdvance take new ones.
        mHolds[IOPage] = mHolds[AdvancedPage] = LoginHold();
        curPage = kSystem;
        WizardParaInit();
    }
    QWidget::showEvent(event);
}

// Runs for any hiding of the panel, by Confirm, an alarm or the end of a login, so the clean-up is
// here and not with the callers. The page and the display mode go back to their start values for
// the next opening.
void WizardParaWidget::hideEvent(QHideEvent* event)
{
    // Hidden without a confirmation (an NG result): the live cameras get
    // the confirmed values back. After accept both sets are equal already.
    if (!mKeepEdits)
        dropOpenWork(QApplication::activeModalWidget() != nullptr);
    if (gpNumPad)
        gpNumPad->HideUpdate();
    if (gpNumCharPad)
        gpNumCharPad->HideUpdate();
    curPage = kSystem;
    isSimpleShow = 0;
    mShowModeButton->setText(text(300));
    DoChangePage();
    QWidget::hideEvent(event);
}

// The panel is already hidden at this point, so hideEvent cannot do this. Passing true counts the
// edits kept for the name panel as open work, which allows the notice.
void WizardParaWidget::ioNamesClosed()
{
    dropOpenWork(true);
}

// Common end of an opening whose edits are not kept. The count goes up before the dialogs are
// closed, so a step resuming from its exec() sees that the panel closed and stops.
void WizardParaWidget::dropOpenWork(bool dialogOpen)
{
    ++mClosings;
    // The dialogs open over the panel are the panel's: the cycle opens none.
    if (QApplication::activeModalWidget())
        closeModalStack(nullptr);
    if (mWindow && gpWPara && gpWParaBak)
        dropLiveCameraEdits();
    // The notice is for an NG alarm, alarmState 2, that interrupted someone in a dialog or the
    // name panel. In other cases the closing needs no explanation here.
    if (!dialogOpen || !mWindow || mWindow->alarmState != 2)
        return;
    // A box of its own, shown without waiting: the shared boxes may still be
    // inside the exec() of the dialog just closed.
    if (!mDroppedNotice)
        mDroppedNotice = new WarnBox(mWindow);
    mDroppedNotice->setText(tr("NG报警关闭了设置界面，\n未确认的设置没有保存！"));
    mDroppedNotice->show();
}

// Paints background, headings and separating lines; the boxes are child widgets above them.
// Positions are fixed numbers that must match those given to the boxes, and the same ticks and
// counts decide what is left out here and in DoChangePage.
void WizardParaWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = width();
    if (!isSimpleShow && gpPixmapBG)
        painter.drawPixmap(rect(), *gpPixmapBG);
    // The font is fitted to the rectangle, so a longer translation stays within its heading.
    auto heading = [&](const QString& s, QRect r, QColor color, int px) {
        const FittedText fitted = fitText(s, panelFont(px), r.size());
        painter.setFont(fitted.font);
        painter.setPen(color);
        painter.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, fitted.text);
    };
    auto line = [&](int x, int y, int width) {
        if (gpPixmapLine)
            painter.drawPixmap(QRect(x, y, width, 5), *gpPixmapLine);
    };
    const QColor cyan(0, 255, 255);
    int title = 267;
    switch (curPage) {
    case kSystem: {
        const int s = mMode == 3 ? 7 : 0;
        heading(text(219), QRect(30, 60, 300, 50), cyan, 30);
        line(30, 110 - s, w / 2 - 30);
        // In mode 3 the second heading moves down with the delays: for detectNum 4 it starts at
        // 115 + 53 * 4 = 327, below the fourth box, which ends at 105 + 3 * 53 + 50 = 314.
        const int y = mMode == 3 ? 115 + 53 * gpWParaBak->detectNum : 235;
        heading(text(222), QRect(30, y, 300, 50), cyan, 30);
        const int sep = y + (mMode == 3 ? 53 : 50);
        line(30, sep, w / 2 - 30);
        if (!mShowAll->isChecked()) {
            heading(text(333), QRect(30, sep + 65, w / 2 - 30, 50), cyan, 30);
            line(30, sep + 65 + 50 - s, w / 2 - 30);
        }
        heading(text(228), QRect(930, 60 - s, 300, 50), cyan, 30);
        line(930, 110 - s, w / 2 - 30);
        break;
    }
    case kCamera:
        title = 260;
        // Cameras are counted from 0 inside and from 1 on the screen.
        heading(text(221).arg(cameraIndex + 1), QRect(30, 60, 300, 50), cyan, 30);
        // Up to the simple-display button beside it.
        heading(text(214), QRect(485, 60, 160, 50), Qt::green, 25);
        line(30, 123, w / 2 - 30);
        break;
    case kIO:
        title = 259;
        heading(text(203), QRect(30, 310, 300, 50), Qt::yellow, 28);
        heading(text(334), QRect(w / 4 + 30, 310, 300, 50), Qt::yellow, 28);
        if (factoryShown()) {
            heading(text(273), QRect(30, 370, 300, 50), Qt::yellow, 28);
            heading(text(274), QRect(w / 4 + 30, 370, 300, 50), Qt::yellow, 28);
            heading(text(275), QRect(30, 430, 300, 50), Qt::yellow, 28);
            heading(text(281), QRect(w / 4 + 30, 430, 300, 50), Qt::yellow, 28);
            if (mMode == 3) {
                for (int k = 5; k <= 9; ++k) {
                    // The headings 5 to 9 label the outputs counted 4 to 8 in the code. With
                    // detectNum 5, headings 5 and 6 are drawn and 7 stops the loop, the same limit
                    // DoChangePage sets for the combos.
                    if (gpWParaBak->detectNum < k - 1)
                        break;
                    const int slot = k - 5;
                    heading(text(496).arg(k), QRect(slot % 2 ? w / 4 + 30 : 30, 490 + 60 * (slot / 2), 300, 50),
                            Qt::yellow, 28);
                }
            }
        }
        break;
    case kAdvanced:
        title = 229;
        heading(text(261), QRect(30, 60, 600, 50), cyan, 30);
        line(30, 110, w / 2 - 30);
        line(30, 310, w / 2 - 30);
        break;
    // Pages without headings of their own, such as the record page, get just the title bar.
    default:
        title = 206;
        break;
    }
    // Simple display ends here, without title bar or version text, as it also had no background.
    if (isSimpleShow)
        return;
    if (gpPixmapTitle)
        painter.drawPixmap(QRect(0, 0, w, 50), *gpPixmapTitle);
    painter.setFont(panelFont(30));
    painter.setPen(cyan);
    painter.drawText(QRect(0, 0, w, 50), Qt::AlignCenter, text(title));
    painter.setFont(panelFont(32));
    painter.setPen(Qt::yellow);
    painter.drawText(QRect(w - 235, 0, 235, 50), Qt::AlignLeft | Qt::AlignVCenter,
                     QStringLiteral("%1%2").arg(QStringLiteral("V"), QStringLiteral("18.14.1.74")));
}

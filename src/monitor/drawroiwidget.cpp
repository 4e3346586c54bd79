/*
 * Runs the side panel where an operator edits inspection regions, browses templates and stored
 * pictures, and deals with an NG alarm. Reset opens it according to the window's alarmState, and
 * the source combo then drives it: its index becomes gSource, SlotChangeSource loads the matching
 * picture and SlotChangePage shows the buttons for it. Tools change the editModel of a
 * CammerWidget, which SlotSaveData stores and dropEdits overwrites from liveModel. Questions and
 * logins wait in nested event loops, so the panel can be reset or closed under them; mPageSerial
 * lets the waiting method notice and give up. Login holds decide how long editing may go on.
 */
#include "monitor/drawroiwidget.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QListView>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "accounts/accountmanager.h"
#include "core/imageconvert.h"
#include "core/main.h"
#include "core/parametermanager.h"
#include "core/wizardpara.h"
#include "monitor/controlport.h"
#include "monitor/ignorepoints.h"
#include "monitor/mojuwizard.h"
#include "monitor/regionlog.h"
#include "monitor/templates.h"
#include "net/network.h"
#include "net/viewwatch.h"
#include "vision/cammerrecongnize.h"
#include "vision/cammersingleton.h"
#include "vision/cammerwidget.h"
#include "vision/imagefiles.h"
#include "widgets/indexbutton.h"
#include "widgets/modalstack.h"
#include "widgets/numberinput.h"
#include "widgets/warnbox.h"

namespace {

// Reads go through this so that the page also works while gpWPara is null; the default-built
// parameters then stand in its place.
const WizardPara& para()
{
    static const WizardPara fallback;
    return gpWPara ? *gpWPara : fallback;
}

// The id is used as an array index without a range check, so callers must pass one that gaLanStr
// has.
QString tx(int id)
{
    return gaLanStr[id][gLan];
}

// A step outside 0 to 7 counts as disabled, which keeps the array read in range whatever step a
// caller computed.
bool enabled(int d)
{
    return d >= 0 && d < 8 && para().detectEnable[d] != 0;
}

// Without a control port the output is skipped, so the page can run with no I/O connected. Callers
// follow a change with flush().
void setOut(int n, int v)
{
    if (gpControlIO)
        gpControlIO->IOSetOut(n, v);
}

void flush()
{
    if (gpControlIO)
        gpControlIO->IOFlashOut();
}

// Colour templates are also converted into the view's grey-or-hue plane.
void convertShown(CammerWidget& cw)
{
    // Grey cameras need no conversion, and both planes must exist because the converters read one
    // and write the other.
    if (!gisColor || !cw.grayFrame || !cw.dispFrame)
        return;
    // In colour mode a frame holds four bytes per pixel, so one int is one pixel; addTemplate
    // relies on the same layout with its line length of imageW * 4.
    int* rgba = reinterpret_cast<int*>(cw.dispFrame);
    if (gisGrayHue)
        RGBA2Gray(cw.grayFrame, rgba, cw.imageW, cw.imageH);
    else
        RGBA2Hue(cw.grayFrame, rgba, cw.imageW, cw.imageH);
}

} // namespace

// Builds the widgets once; later page changes just show and hide them. The order of the button()
// and combo() calls is the order from top to bottom. The combos are filled before their signals
// are connected at the end, so filling them runs no slot while the page is half built.
DrawROIWidget::DrawROIWidget(MoJuWizard* parent) : QWidget(parent), mWin(parent)
{
    // -1 means that no template slot has released this camera and step; the real slots start at 0.
    for (auto& steps : releasedBy)
        std::fill(std::begin(steps), std::end(steps), -1);
    setFixedSize(240, gShowH);
    auto* column = new QVBoxLayout(this);
    column->setSpacing(1);
    column->setContentsMargins(0, 0, 0, 30);
    const int fontPx = gLan == 3 ? 21 : 33;
    // Creates a caption button, connects it and appends it to the column, so each call also fixes
    // the button's place on the page.
    auto button = [&](int id, void (DrawROIWidget::*slot)()) {
        auto* b = new ColorButton(tx(id), this, 4);
        b->setFixedSize(240, 76);
        // The sizes are fixed; a longer caption (English) is fitted into them.
        b->setFitCaption(true);
        connect(b, &QPushButton::clicked, this, slot);
        column->addWidget(b);
        return b;
    };
    auto combo = [&]() {
        auto* c = new ComboBox(this);
        c->setFixedSize(240, 76);
        c->setItemHeight(76);
        QFont f(QStringLiteral("wqy-microhei"));
        f.setPixelSize(fontPx);
        c->setFont(f);
        column->addWidget(c);
        return c;
    };

    showHideButton = button(-0, &DrawROIWidget::SlotShowHide);
    showHideButton->setText(QString());
    showHideButton->setCheckable(true);
    showHideButton->setStyleSheet(
        QStringLiteral("QPushButton{image:url(./images/ShowHide.png);background:#322f2f;border-radius:8px;border:none;}"
                       "QPushButton:checked{image:url(./images/ShowHideChecked.png);}"));

    // The position of an entry is the gSource value it selects: 0 templates, 1 live picture, 2
    // recent NG frames, 3 OK records, 4 NG records. Reordering the entries would break each switch
    // on gSource.
    sourceCombo = combo();
    for (int id : {223, 224, 60, 207, 208})
        sourceCombo->addItem(tx(id), sourceCombo->count());
    cameraCombo = combo();
    for (int c = 0; c < numCamera; ++c)
        cameraCombo->addItem(tx(43).arg(c + 1), c);
    // The extra entry has the index numCamera and stands for the view of all cameras. With 3
    // cameras the entries 0 to 2 are single cameras and 3 is all of them.
    if (numCamera > 1)
        cameraCombo->addItem(tx(44), numCamera);
    detectCombo = combo();
    QFont listFont(QStringLiteral("wqy-microhei"));
    listFont.setPixelSize(fontPx);
    if (detectCombo->view())
        detectCombo->view()->setFont(listFont);
    // The number of steps offered depends on sysFun: two for 0, four for 1 and 2, and detectNum of
    // them for 3.
    const int sysFun = para().sysFun;
    if (sysFun == 0) {
        for (int id : {263, 264})
            detectCombo->addItem(tx(46).arg(tx(id)));
    } else if (sysFun == 1 || sysFun == 2) {
        // Bit 0 of these four indexes is the kind of detection and bit 1 adds 2 for the second
        // set; Reset builds the index that way and SlotChangeDetect takes bit 0 back out.
        for (int id : {372, 373, 374, 375})
            detectCombo->addItem(tx(46).arg(tx(id)));
    } else if (sysFun == 3) {
        ChangeDetectNum(para().detectNum);
    }

    returnButton = button(42, &DrawROIWidget::SlotReturn);
    opButton = button(52, &DrawROIWidget::SlotChangeOp);
    noCheckButton = button(47, &DrawROIWidget::SlotNoCheckCur);
    addTempButton = button(48, &DrawROIWidget::SlotAddTemp);
    autoChangeButton = button(212, &DrawROIWidget::SlotAutoChange);
    rectButton = button(49, &DrawROIWidget::SlotDrawRect);
    circleButton = button(51, &DrawROIWidget::SlotDrawCircle);
    polygonButton = button(53, &DrawROIWidget::SlotDrawPloygn);
    handButton = button(104, &DrawROIWidget::SlotDrawHand);
    copyButton = button(9, &DrawROIWidget::SlotCopyArea);
    deleteButton = button(55, &DrawROIWidget::SlotDeleteROI);
    deleteAllButton = button(57, &DrawROIWidget::SlotDeleteAllROI);
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    row->setContentsMargins(0, 0, 0, 0);
    lastButton = new ColorButton(tx(59), this, 4);
    nextButton = new ColorButton(tx(62), this, 4);
    // Two buttons of 118 with a spacing of 4 give 240, the width of the page and of the other
    // buttons.
    for (ColorButton* b : {lastButton, nextButton}) {
        b->setFixedSize(118, 76);
        b->setFitCaption(true);

        row->addWidget(b);
    }
    connect(lastButton, &QPushButton::clicked, this, &DrawROIWidget::SlotTempLast);
    connect(nextButton, &QPushButton::clicked, this, &DrawROIWidget::SlotTempNext);
    column->addLayout(row);
    tempDeleteButton = button(63, &DrawROIWidget::SlotTempDeleteCur);
    showPointButton = button(64, &DrawROIWidget::SlotShowHideAlarmPoint);
    ignorePointButton = button(54, &DrawROIWidget::SlotIgnoreAlarmPoint);
    deletePointButton = button(56, &DrawROIWidget::SlotDeleteIgnorePoint);
    column->addStretch();
    reCheckButton = button(61, &DrawROIWidget::SlotReCheck);
    reCheckButton->setStyleSheet(
        QStringLiteral("QPushButton{background:#ff0000;color:white;font-size:%1px;border-radius:8px;border:none;}"
                       "QPushButton:pressed{background:qlineargradient(x1:0,y1:0,x2:0,y2:1,stop:0 #ed9d11,"
                       "stop:1 #ff9900);}")
            .arg(fontPx));

    // Every change of a combo's index, also one made here, runs its slot.
    connect(sourceCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &DrawROIWidget::SlotChangeSource);
    connect(cameraCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &DrawROIWidget::SlotChangeCamera);
    connect(detectCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &DrawROIWidget::SlotChangeDetect);
    // The page starts hidden; Reset shows it once a source and step are chosen.
    hide();
    // (The account manager starts before the main window.)
    if (AccountManager* accounts = AccountManager::_instance)
        connect(accounts, &AccountManager::sigLoginChanged, this, &DrawROIWidget::loginChanged);
}

// Refills the step combo with n entries, at most 8, the size of the arrays kept per step. Signals
// are blocked because clearing the combo and adding its first entry both change the current index,
// which would run SlotChangeDetect on a list in the making.
void DrawROIWidget::ChangeDetectNum(int n)
{
    const QSignalBlocker block(detectCombo);
    detectCombo->clear();
    for (int i = 0; i < n && i < 8; ++i)
        detectCombo->addItem(tx(46).arg(tx(477 + i)));
}

// False for the view of all cameras, where curCamera equals numCamera. Slots test this before they
// use curCamera as an index into camWidgets.
bool DrawROIWidget::singleCamera() const
{
    return win()->curCamera >= 0 && win()->curCamera < numCamera;
}

// Asks a yes/no question and waits for the answer. exec() keeps handling events, so an alarm or a
// logout can reset the page meanwhile; endWaits then raises mPageSerial and even a yes counts as
// no. Without a choose box the answer is no as well.
bool DrawROIWidget::ask(const QString& text)
{
    if (!gpChooseBox)
        return false;
    const int serial = mPageSerial;
    // endWaits and loginChanged read this count to learn that the page has a modal widget open; it
    // must be lowered again on the way out.
    ++mWaiting;
    gpChooseBox->setText(text);
    const bool yes = gpChooseBox->exec() == QDialog::Accepted;
    --mWaiting;
    return yes && serial == mPageSerial;
}

// Asks for the login an action needs and reports whether the action may go on. True requires that
// the login was granted, that the page was neither reset nor hidden while the dialog waited, and
// that the holds the page stands on still apply or could be retaken. If they cannot, the page is
// treated as logged out before false is returned.
bool DrawROIWidget::loginFor(OperateAction guarded)
{
    const int serial = mPageSerial;
    // With passwords switched off the request is made for NoAction, so the same path serves both
    // settings.
    const OperateAction asked = para().isPswUsed ? guarded : OperateAction::NoAction;
    ++mWaiting;
    // Tells loginChanged to ignore changes made through this dialog: they are judged below, once
    // the dialog has closed and the outcome is known.
    ++mOwnLogins;
    const bool granted = AccountManager::getInstance()->login(asked, true);
    --mOwnLogins;
    --mWaiting;
    // The page that asked is gone or was reset, so the answer is for nothing and its holds must
    // not be touched.
    if (serial != mPageSerial || isHidden())
        return false;
    if (!(mOpenedBy.held() && mSourceHold.held())) {
        // The login before ended while the dialog waited, or another account
        // logged in through it.
        const bool opened = mOpenedBy.retake();
        // Both holds are retaken before either result is tested, so a failure of the first does
        // not leave the second untried.
        const bool source = mSourceHold.retake();
        if (!(granted && opened && source)) {
            loggedOut();
            return false;
        }
        // The edits were made under the login before; they are dropped rather than stored under
        // the new account, and the operator is told.
        if (editsPending()) {
            dropEdits();
            win()->showNotice(win()->editsDroppedNoticeBox,
                              tr("账号已切换为%1，\n之前未保存的区域修改没有保存！")
                                  .arg(AccountManager::getInstance()->curAccountInfo.name));
        }
    }
    // Kept so that loginChanged can end the question that follows, should this login end while it
    // waits.
    if (granted)
        mActionHold = LoginHold::forAction(asked);
    return granted;
}

// Reacts to a login change made outside the page's own dialogs. The page stays as it is while the
// holds for opening it and for its source last; while something waits, the login of the waiting
// action must last too. Otherwise it is handled as a logout.
void DrawROIWidget::loginChanged()
{
    if (isHidden() || mOwnLogins > 0)
        return;
    if (mOpenedBy.held() && mSourceHold.held() && (mWaiting == 0 || mActionHold.held()))
        return;
    loggedOut();
}

// Invalidates whatever the page or its camera views are waiting for. Raising the serial makes
// ask(), loginFor() and saveBeforeRelease() return false once their dialogs close, and the counter
// in each view does the like for the view's own questions. The serial must rise before the dialogs
// are closed, as the waiting calls compare it when they resume.
void DrawROIWidget::endWaits()
{
    ++mPageSerial;
    mActionHold = LoginHold();
    bool waiting = mWaiting > 0;
    for (int c = 0; c < numCamera && c < 8; ++c) {
        if (CammerWidget* cw = win()->camWidgets[c]) {
            ++cw->editQuestionEnds;
            waiting = waiting || cw->editQuestions > 0;
        }
    }
    // While the page or a view of it waits, the modal widgets are theirs:
    // the cycle opens none.
    if (waiting)
        closeModalStack(nullptr);
}

// Offers to store pending edits and reports whether the same page is still there afterwards. A
// declined question or a failed store still gives true: the release goes on in both cases, and
// just a reset or closed page stops it.
bool DrawROIWidget::saveBeforeRelease()
{
    const int serial = mPageSerial;
    SlotSaveData();
    return serial == mPageSerial;
}

// Overwrites the edited regions with the live ones in each view that has both models; nothing is
// written to disk.
void DrawROIWidget::dropEdits()
{
    for (int c = 0; c < numCamera && c < 8; ++c) {
        CammerWidget* cw = win()->camWidgets[c];
        if (cw && cw->liveModel && cw->editModel) {
            cw->editModel->copyFrom(*cw->liveModel);
            cw->BackMask();
        }
    }
}

// Ends editing when the login behind it is gone. Outside an alarm the page closes without saving.
// During an alarm it must remain, since the alarm is still to be dealt with, so just the editing
// part is closed.
void DrawROIWidget::loggedOut()
{
    if (isHidden())
        return;
    // Comes first so that a question still open cannot be answered with yes after the logout.
    endWaits();
    mSourceHold = LoginHold();
    if (win()->alarmState != 2) {
        leave(false);
        return;
    }
    // The alarm's page stays; the template source, opened with the login,
    // closes with it and its region edits are dropped.
    dropEdits();
    // Changing the index runs SlotChangeSource(1), which loads the live source and its buttons.
    if (gSource != 1)
        sourceCombo->setCurrentIndex(1);
}

// Tells whether one camera has unsaved edits, in its regions or in its ignore points. A camera out
// of range or a view without both models has none.
bool DrawROIWidget::editsPending(int camera) const
{
    const CammerWidget* cw = camera >= 0 && camera < 8 ? win()->camWidgets[camera] : nullptr;
    return cw && cw->liveModel && cw->editModel &&
           (!cw->editModel->sameRegions(*cw->liveModel) || cw->ignoreEditsDiffer());
}

bool DrawROIWidget::editsPending() const
{
    for (int c = 0; c < numCamera && c < 8; ++c)
        if (editsPending(c))
            return true;
    return false;
}

// Shows a message without waiting for it. There is one shared box, so a second call replaces the
// text of the first; methods that may have several messages join them into one.
void DrawROIWidget::warn(const QString& text)
{
    if (!gpWarnBox)
        return;
    gpWarnBox->setText(text);
    gpWarnBox->show();
}

// Names the camera counting from 1 and, if the view has an entry for the mask of this step that
// was not stored, adds it on a second line.
void DrawROIWidget::warnMaskNotStored(int camera, int step)
{
    QString text = tr("%1号相机的忽略点保存失败！").arg(camera + 1);
    const CammerWidget* cw = camera >= 0 && camera < 8 ? win()->camWidgets[camera] : nullptr;
    const QString entry = cw ? cw->notStored(step, QStringLiteral("ignorepoint.bmp")) : QString();
    if (!entry.isEmpty())
        text += QLatin1Char('\n') + entry;
    warn(text);
}

// The version label is hidden while the page is up; hideEvent brings it back, so the two must stay
// a pair.
void DrawROIWidget::showEvent(QShowEvent* event)
{
    win()->showhideVersion(false);
    QWidget::showEvent(event);
}

void DrawROIWidget::hideEvent(QHideEvent* event)
{
    win()->showhideVersion(true);
    QWidget::hideEvent(event);
}

// Rebuilds the visible set of buttons from gSource and alarmState: first everything but the side
// button is hidden, then the widgets for the source are shown. With gSource at -1 nothing more
// appears. It must run after either value changes, and it also applies pageAtLeft.
void DrawROIWidget::SlotChangePage()
{
    for (QWidget* w : findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (w != showHideButton)
            w->hide();
    QList<QWidget*> shown;
    const bool multi = numCamera > 1;
    const bool alarm = win()->alarmState == 2;
    auto cameraPart = [&] {
        shown << sourceCombo;
        if (multi)
            shown << cameraCombo;
    };
    switch (gSource) {
    case 0:
        cameraPart();
        shown << detectCombo << returnButton << rectButton << circleButton << polygonButton << handButton << copyButton
              << deleteButton << deleteAllButton << lastButton << nextButton << tempDeleteButton;
        // During an alarm this button leads back from the templates to the live picture.
        if (alarm)
            shown << autoChangeButton;
        // With continuous drawing a tool stays armed until it is ended, so it is disarmed here
        // whenever the template page is rebuilt.
        if (para().isContinueDraw)
            win()->drawMode = 0;
        break;
    case 1:
        cameraPart();
        // The live page of an alarm has no return button: it is left by adding a template,
        // releasing the camera or checking again.
        if (alarm)
            shown << addTempButton << noCheckButton << autoChangeButton << reCheckButton;
        else
            shown << returnButton;
        break;
    case 2:
        cameraPart();
        shown << detectCombo << returnButton << lastButton << nextButton << addTempButton;
        break;
    case 3:
    case 4:
        cameraPart();
        shown << detectCombo << returnButton << lastButton << nextButton;
        break;
    default:
        break;
    }
    for (QWidget* w : shown)
        w->show();
    // The page is 240 wide, so with a gShowW of 1280 its left edge is at 1040 on the right side
    // and at 0 on the left.
    move(pageAtLeft ? 0 : gShowW - 240, 0);
    update();
}

// Moves the page to the other side of the screen, which uncovers the picture under it; the page
// itself stays visible.
void DrawROIWidget::SlotShowHide()
{
    pageAtLeft = !pageAtLeft;
    SlotChangePage();
}

void DrawROIWidget::SlotChangeOp()
{
    opFlag = opFlag ? 0 : 1;
    SlotChangePage();
}

// Opens the page afresh for an alarm (alarmState 2) or for editing. Old questions are ended, holds
// and edits dropped and the step chosen, and then the source is set, whose slot does the loading.
// The step has to be in editDetect before the source is set, because SlotChangeSource reads it.
void DrawROIWidget::Reset(bool toggleOp)
{
    MoJuWizard* w = win();
    const WizardPara& p = para();
    // Must be read before dropEdits below, after which no region edits are left to report. A
    // hidden page had no editing in progress.
    const bool editsDropped = w->alarmState == 2 && !isHidden() && editsPending();
    endWaits();
    // Opened for editing after the window's gate, the page stands on the
    // login that passed it; an alarm's page on none.
    mOpenedBy = w->alarmState == 3
                    ? LoginHold::forAction(p.isPswUsed ? OperateAction::AdjustArea : OperateAction::NoAction)
                    : LoginHold();
    mSourceHold = LoginHold();
    // No keypad stays over the page reset under it.
    if (gpNumPad)
        gpNumPad->HideUpdate();
    if (gpNumCharPad)
        gpNumCharPad->HideUpdate();
    pageAtLeft = false;
    // Makes SlotChangeSource drop the edits once more when the template source is first entered,
    // which in an alarm can be much later than this reset.
    refreshEdited = true;
    opFlag = 0;
    for (auto& steps : releasedBy)
        std::fill(std::begin(steps), std::end(steps), -1);
    dropEdits();
    int step;
    if (w->alarmState == 2) {
        step = w->curDetect;
    } else if (p.sysFun == 1 || p.sysFun == 2) {
        // For example isUse0 off and isLeftR at 1 give 1 + 2 = 3; with a gDNum of 2 this wraps to
        // 3 % 2 = 1.
        step = (p.isUse0 ? 0 : 1) + (p.isLeftR == 1 ? 2 : 0);
        if (gDNum > 0 && step >= gDNum)
            step %= gDNum;
    } else {
        step = enabled(0) ? 0 : 1;
    }
    w->editDetect = step;
    {
        // The step combo's slot needs the source chosen below.
        const QSignalBlocker block(detectCombo);
        detectCombo->setCurrentIndex(step);
    }
    const int source = w->alarmState == 2 ? 1 : 0;
    // Setting a combo to the index it already has emits no signal, so the slot is called directly
    // in that case; otherwise the source would not be loaded again.
    if (sourceCombo->currentIndex() == source)
        SlotChangeSource(source);
    else
        sourceCombo->setCurrentIndex(source);
    if (toggleOp)
        SlotChangeOp();
    showHideButton->setChecked(false);
    show();
    raise();
    // A notice that comes by itself: a box of its own, not a message that
    // may wait.
    if (editsDropped)
        w->showNotice(w->editsDroppedNoticeBox, tr("NG报警重置了区域编辑，\n区域的修改没有保存！"));
}

// Goes through the combo, so the slot loads the source, and nothing happens if that source is
// already selected.
void DrawROIWidget::setSource(int source)
{
    sourceCombo->setCurrentIndex(source);
}

// Loads a source and rebuilds the page for it. It is also called with the current gSource to
// refresh after a change of camera or step. Selections are cleared, curCamera is brought into the
// range the source allows, the picture is copied into the display frame and SlotChangePage comes
// last, as it depends on gSource.
void DrawROIWidget::SlotChangeSource(int s)
{
    MoJuWizard* w = win();
    const WizardPara& p = para();
    pageAtLeft = false;
    w->isCopyArea = false;
    if (s == 0 && w->alarmState == 2) {
        // The template source lets regions be changed: during an alarm only
        // after the login, and only while it lasts. A refused login keeps the
        // source shown before.
        if (!loginFor(OperateAction::AdjustArea)) {
            // Read after the login call, not before it: a logout handled in there may already have
            // switched gSource to 1. A gSource of -1 has no entry and falls back to the live
            // picture.
            const int before = gSource >= 0 && gSource < sourceCombo->count() ? gSource : 1;
            // The combo already shows the refused entry; putting it back with signals on would run
            // this slot again.
            const QSignalBlocker block(sourceCombo);
            sourceCombo->setCurrentIndex(before);
            return;
        }
        mSourceHold = LoginHold::forAction(p.isPswUsed ? OperateAction::AdjustArea : OperateAction::NoAction);
    } else if (s != 0) {
        mSourceHold = LoginHold();
    }
    gSource = s;
    // Output 2 is switched off once the operator turns from the live picture to another source
    // during an alarm.
    if (w->alarmState == 2 && s != 1) {
        setOut(2, 0);
        flush();
    }
    // Region and template indexes belong to the source shown before, so they are reset in each
    // view.
    for (int c = 0; c < numCamera && c < 8; ++c) {
        if (CammerWidget* cw = w->camWidgets[c]) {
            cw->curTemp = 0;
            cw->DeselectROI();
            cw->ShowHideROIPara();
        }
    }
    // The view of all cameras exists for the live source alone. With 2 cameras the highest
    // curCamera is 2 there and 1 elsewhere; a value above that returns to camera 0.
    const int top = s == 1 ? numCamera : numCamera - 1;
    if (w->curCamera < 0 || w->curCamera > top) {
        w->curCamera = 0;
        w->ChangeCammer();
    }
    {
        // Without the blocker the combo would run SlotChangeCamera, which calls this method again.
        const QSignalBlocker block(cameraCombo);
        cameraCombo->setCurrentIndex(w->curCamera);
    }
    emit ioBarVisible(s != 0);
    showHideButton->setChecked(false);
    // These captions are the default for the browsing buttons; the template source replaces them
    // below.
    lastButton->setText(tx(59));
    nextButton->setText(tx(62));
    w->showhideHelp(false);
    w->MScaleSetToMin();

    CammerWidget* cur = singleCamera() ? w->camWidgets[w->curCamera] : nullptr;
    const int step = qBound(0, w->editDetect, 7);
    switch (s) {
    case 0:
        rectButton->setText(tx(49));
        circleButton->setText(tx(51));
        polygonButton->setText(tx(53));
        handButton->setText(tx(104));
        lastButton->setText(tx(559));
        nextButton->setText(tx(560));
        w->drawMode = 0;
        setCheckable();
        // Dropping the edits once per reset, and not on each visit, lets an operator look at
        // another source and come back to unsaved edits.
        if (refreshEdited) {
            refreshEdited = false;
            dropEdits();
        }
        if (cur)
            showTemplate();
        break;
    case 1:
        if (w->alarmState == 2) {
            // The display is set to the raw frame if isAlarmStopUpdate is on, isNG1OK2 is off and
            // the NG output of the alarm's step, 0 or 1, is not a pulse. Steps above 1 do not meet
            // the condition.
            const bool stopUpdate = p.isAlarmStopUpdate && !p.isNG1OK2 &&
                                    ((!p.isNG0Pulse && w->curDetect == 0) || (!p.isNG1Pulse && w->curDetect == 1));
            for (int c = 0; c < numCamera && c < 8; ++c) {
                CammerWidget* cw = w->camWidgets[c];
                if (!cw)
                    continue;
                cw->alarmBlink = 0;
                if (stopUpdate && cw->dispFrame && cw->rawFrame)
                    std::memcpy(cw->dispFrame, cw->rawFrame, size_t(cw->frameLen));
            }
            showPointButton->setText(tx(64));
        }
        break;
    case 2:
        if (cur) {
            // Browsing starts at entry 0 of the ring for the step; an empty entry leaves the
            // display frame as it was.
            cur->curRecent = 0;
            if (cur->recentFrames[step][0] && cur->dispFrame)
                std::memcpy(cur->dispFrame, cur->recentFrames[step][0], size_t(cur->frameLen));
            cur->update();
        }
        break;
    case 3:
    case 4:
        // Must be set before LoadPic, which uses recordIsOK to choose the folder and recordIndex
        // to choose the file.
        recordIndex = 0;
        recordIsOK = s == 3 ? 1 : 0;
        LoadPic();
        if (cur)
            cur->update();
        break;
    default:
        break;
    }
    SlotChangePage();
}

// Copies the current template of the edited step into the display frame. Callers make sure that a
// single camera is selected and its view exists. If curTemp does not name a used slot it moves to
// the first used one, and if there is none the display frame keeps its picture.
void DrawROIWidget::showTemplate()
{
    MoJuWizard* w = win();
    CammerWidget* cw = w->camWidgets[w->curCamera];
    const int step = qBound(0, w->editDetect, 7);
    // Only a slot in use is shown: slot 0 is unused while a template added
    // beside the stand-in stands for the step.
    if (cw->tempValid[step] && (cw->curTemp < 0 || cw->curTemp >= gTempNum || !cw->tempValid[step][cw->curTemp])) {
        // Searching forward from -1 makes slot 0 the first candidate; a negative result means that
        // no slot is in use.
        const int used = Templates::nextUsedSlot(cw->tempValid[step], gTempNum, -1, 1);
        if (used >= 0)
            cw->curTemp = used;
    }
    const int slot = cw->curTemp;
    if (cw->templates[step] && slot >= 0 && slot < gTempNum && cw->templates[step][slot] && cw->dispFrame)
        std::memcpy(cw->dispFrame, cw->templates[step][slot], size_t(cw->frameLen));
    GetTempTIme(w->curCamera, step, slot);
    // Has to follow the copy, because it converts what the display frame holds now.
    convertShown(*cw);
    cw->update();
}

// Switches the camera and reloads the source for it. An index of numCamera means all cameras on
// the live source and is cut to the last camera on the others. As the whole source is reloaded, a
// change on the template source during an alarm passes through loginFor again.
void DrawROIWidget::SlotChangeCamera(int i)
{
    MoJuWizard* w = win();
    if (i >= numCamera)
        i = gSource == 1 ? numCamera : numCamera - 1;
    w->curCamera = i;
    w->ChangeCammer();
    SlotChangeSource(gSource);
}

// Changes the step being edited or browsed. The live source is left alone, since it follows the
// alarm's curDetect instead.
void DrawROIWidget::SlotChangeDetect(int d)
{
    // Static, so the hint about shared parameters comes up once per run of the program and not at
    // each change of step.
    static int sisShowWarn = 1;
    MoJuWizard* w = win();
    const WizardPara& p = para();
    if (!singleCamera() || !(gSource == 0 || gSource == 2 || gSource == 3 || gSource == 4))
        return;
    w->isCopyArea = false;
    // For sysFun 1 and 2 the lowest bit is the kind: step 3 gives 3 & 1 = 1 and step 2 gives 0. In
    // the other modes the step is the kind.
    const int kind = (p.sysFun == 1 || p.sysFun == 2) ? (d & 1) : d;
    if (kind == 0 && p.sysFun != 3 && !p.isUse0) {
        warn(tx(118));
        // Step 0 is not in use, so the combo goes to step 1; that change runs this slot again,
        // which is why this call ends here.
        detectCombo->setCurrentIndex(1);
        return;
    }
    if (sisShowWarn && p.isSamePara && gSource == 0) {
        if (kind != 0 && enabled(0) && p.sysFun == 0) {
            warn(tx(119));
            sisShowWarn = 0;
        } else if ((p.sysFun == 1 || p.sysFun == 2) && d > 1) {
            warn(tx(371));
            sisShowWarn = 0;
        }
    }
    // The selected region is an index into the regions of the step being left and would name
    // another region in the new one.
    if (CammerWidget* cw = w->camWidgets[w->curCamera])
        cw->DeselectROI();
    w->drawMode = 0;
    w->editDetect = d;
    SlotChangeSource(gSource);
}

// Toggles between the live picture and the templates during an alarm. The way to the templates
// goes through the login in SlotChangeSource and may be refused.
void DrawROIWidget::SlotAutoChange()
{
    MoJuWizard* w = win();
    if (w->alarmState != 2 || !(gSource == 0 || gSource == 1) || !singleCamera())
        return;
    if (gSource == 0) {
        sourceCombo->setCurrentIndex(1);
        // The blinking is restarted after the switch, for the cameras that are not OK, with a
        // timer period of 1000 ms.
        for (int c = 0; c < numCamera && c < 8; ++c) {
            CammerWidget* cw = w->camWidgets[c];
            if (cw && !cw->isOK) {
                cw->alarmBlink = 0;
                if (cw->alarmTimer)
                    cw->alarmTimer->start(1000);
            }
        }
    } else {
        sourceCombo->setCurrentIndex(0);
    }
}

void DrawROIWidget::SlotReturn()
{
    leave(true);
}

// Ends editing, storing the edits or dropping them. The page closes just outside an alarm and if
// the store did not fail; otherwise it stays open on a fitting source.
void DrawROIWidget::leave(bool save)
{
    MoJuWizard* w = win();
    if (gpNumPad)
        gpNumPad->HideUpdate();
    if (gpNumCharPad)
        gpNumCharPad->HideUpdate();
    w->drawMode = 0;
    for (int c = 0; c < numCamera && c < 8; ++c) {
        if (CammerWidget* cw = w->camWidgets[c]) {
            cw->curTemp = 0;
            cw->DeselectROI();
            cw->ShowHideROIPara();
            cw->HotCameraUpdateROI();
        }
    }
    emit ioBarVisible(true);
    w->MScaleSetToMin();
    bool stored = true;
    if (save) {
        stored = SlotSaveData();
    } else {
        dropEdits();
    }
    // Tested after the save question, since an alarm may have come up while it waited; the page
    // then belongs to the alarm and must not be closed.
    if (w->alarmState == 2) {
        sourceCombo->setCurrentIndex(1);
        return;
    }
    if (!stored) {
        // The edits stay open here, to be stored again (or declined).
        SlotChangeSource(gSource);
        return;
    }
    pageAtLeft = false;
    w->isCopyArea = false;
    // Marks that no source is open, so that slots testing gSource do nothing on the closed page.
    gSource = -1;
    w->showhideHelp(true);
    w->alarmState = 0;
    Restart();
    // The flag is cleared before the call, so the way back to the training page is taken once.
    if (gFromTrain) {
        gFromTrain = 0;
        w->BackTrain();
    }
}

// Closes the page and gives the screen back to the window. Waiting questions are ended first, so
// none of them can act on a closed page.
void DrawROIWidget::Restart()
{
    MoJuWizard* w = win();
    endWaits();
    // What the page told of the alarm ends with it: the tip to turn to the
    // alarm's camera, and that the alarm dropped the edits.
    if (gpWarnBox && gpWarnBox->isVisible() && gpWarnBox->text() == tx(107))
        gpWarnBox->hide();
    if (w->editsDroppedNoticeBox)
        w->editsDroppedNoticeBox->hide();
    for (int c = 0; c < numCamera && c < 8; ++c)
        if (CammerWidget* cw = w->camWidgets[c])
            cw->DeselectROI();
    emit buttonBarShown();
    w->showhideHelp(true);
    hide();
    for (int c = 0; c < numCamera && c < 8; ++c) {
        if (CammerWidget* cw = w->camWidgets[c]) {
            cw->ShowHideROIPara();
            cw->update();
        }
    }
}

// Arms a drawing tool: 1 is the rectangle, 4 the circle, and 2 both the polygon and the hand-drawn
// area, which isDrawHand tells apart. The caller has checked that a single camera is selected.
// Copying is switched off, as the two modes exclude each other.
void DrawROIWidget::startTool(int mode)
{
    MoJuWizard* w = win();
    w->isCopyArea = false;
    if (CammerWidget* cw = w->camWidgets[w->curCamera]) {
        cw->DeselectROI();
        cw->ShowHideROIPara();
    }
    w->drawMode = mode;
}

// Resets the four captions before setting one, so a tool that was replaced without being ended
// does not keep its end caption.
void DrawROIWidget::showToolCaptions(ColorButton* active, const QString& text)
{
    rectButton->setText(tx(49));
    circleButton->setText(tx(51));
    polygonButton->setText(tx(53));
    handButton->setText(tx(104));
    active->setText(text);
}

// Without isContinueDraw each press arms the tool anew. With it the button is a toggle: the first
// press arms the tool and a second one ends it.
void DrawROIWidget::SlotDrawRect()
{
    MoJuWizard* w = win();
    if (!singleCamera() || gSource != 0)
        return;
    if (!para().isContinueDraw) {
        startTool(1);
        polygonButton->setText(tx(53));
    } else if (w->drawMode == 1) {
        w->drawMode = 0;
        rectButton->setText(tx(49));
    } else {
        startTool(1);
        showToolCaptions(rectButton, QCoreApplication::translate("QWidget", "结束画四边形"));
    }
    setCheckable();
}

void DrawROIWidget::SlotDrawCircle()
{
    MoJuWizard* w = win();
    if (!singleCamera() || gSource != 0)
        return;
    if (!para().isContinueDraw) {
        startTool(4);
        polygonButton->setText(tx(53));
    } else if (w->drawMode == 4) {
        w->drawMode = 0;
        circleButton->setText(tx(51));
    } else {
        startTool(4);
        showToolCaptions(circleButton, QCoreApplication::translate("QWidget", "结束画圆形"));
    }
    setCheckable();
}

// Works like the rectangle button, but shares mode 2 with the polygon, so a second press counts as
// the end just when isDrawHand is set too. Switching over from the polygon therefore starts a new
// drawing.
void DrawROIWidget::SlotDrawHand()
{
    MoJuWizard* w = win();
    if (!singleCamera() || gSource != 0)
        return;
    if (!para().isContinueDraw) {
        w->isDrawHand = true;
        startTool(2);
        polygonButton->setText(tx(53));
    } else if (w->drawMode == 2 && w->isDrawHand) {
        w->isDrawHand = false;
        w->drawMode = 0;
        handButton->setText(tx(104));
    } else {
        w->isDrawHand = true;
        startTool(2);
        // Points left from an unfinished polygon would otherwise become part of the new shape.
        if (CammerWidget* cw = w->camWidgets[w->curCamera])
            cw->drawPointCount = 0;
        showToolCaptions(handButton, QCoreApplication::translate("QWidget", "结束手势区域"));
    }
    setCheckable();
}

// The first press starts collecting points and the next one closes the shape through SavePolygon.
// In continuous mode the tool stays armed after a shape, and a press without an active shape ends
// it.
void DrawROIWidget::SlotDrawPloygn()
{
    MoJuWizard* w = win();
    if (!singleCamera() || gSource != 0)
        return;
    CammerWidget* cw = w->camWidgets[w->curCamera];
    if (!cw)
        return;
    w->isCopyArea = false;
    if (!para().isContinueDraw) {
        w->isDrawHand = false;
        if (w->drawMode != 2) {
            cw->DeselectROI();
            cw->ShowHideROIPara();
            w->drawMode = 2;
            polygonButton->setText(tx(33));
        } else {
            cw->SavePolygon();
            // Read after SavePolygon: the caption goes back to its start text just when the mode
            // has become 0, so a drawing still in progress keeps its caption.
            if (w->drawMode == 0)
                polygonButton->setText(tx(53));
            cw->update();
        }
    } else if (w->drawMode != 2 || w->isDrawHand) {
        w->isDrawHand = false;
        cw->drawPointCount = 0;
        cw->DeselectROI();
        cw->ShowHideROIPara();
        w->drawMode = 2;
        showToolCaptions(polygonButton, tx(33));
    } else {
        // Noted before SavePolygon, since the choice below is about the state at the moment of the
        // press.
        const bool active = cw->isShapeActive;
        cw->SavePolygon();
        if (active) {
            cw->isShapeActive = false;
            cw->touchAction = 0;
            cw->ShowHideROIPara();
            w->drawMode = 2;
        } else {
            w->drawMode = 0;
        }
        showToolCaptions(polygonButton, active ? tx(33) : tx(53));
        cw->update();
    }
    setCheckable();
}

// Changes the caption alone; the drawing mode is not touched here.
void DrawROIWidget::startDrawPloygn()
{
    polygonButton->setText(tx(670));
}

// Arms copying, and with isContinueCopy a second press ends it. Drawing is disarmed and its
// captions are reset, because one touch on the picture cannot serve both.
void DrawROIWidget::SlotCopyArea()
{
    MoJuWizard* w = win();
    if (!singleCamera() || gSource != 0)
        return;
    const bool continuous = para().isContinueCopy != 0;
    if (continuous && w->isCopyArea) {
        w->isCopyArea = false;
        copyButton->setText(tx(9));
    } else {
        w->isCopyArea = true;
        w->drawMode = 0;
        polygonButton->setText(tx(53));
        circleButton->setText(tx(51));
        rectButton->setText(tx(49));
        handButton->setText(tx(104));
        if (continuous)
            copyButton->setText(QCoreApplication::translate("QWidget", "结束区域复制"));
    }
    setCheckable();
}

// Derives the state of the tool buttons from drawMode, isDrawHand and isCopyArea, so it has to be
// called after a change to them. In the continuous modes an armed tool leaves just its own button
// enabled, which forces the operator to end it first. With drawMode 2 and isDrawHand set, for
// instance, handButton alone stays enabled and checked.
void DrawROIWidget::setCheckable()
{
    MoJuWizard* w = win();
    const WizardPara& p = para();
    const QList<ColorButton*> draw{rectButton, circleButton, polygonButton, handButton};
    for (ColorButton* b : draw) {
        b->setCheckable(p.isContinueDraw != 0);
        b->setChecked(false);
    }
    copyButton->setCheckable(p.isContinueCopy != 0);
    copyButton->setChecked(false);
    // Without a continuous mode no tool locks the others, so the buttons are not disabled at all.
    if (!p.isContinueDraw && !p.isContinueCopy)
        return;
    const QList<ColorButton*> group{rectButton, circleButton, polygonButton,   handButton,
                                    copyButton, deleteButton, deleteAllButton, opButton};
    for (ColorButton* b : group)
        b->setEnabled(false);
    if (w->drawMode != 0 && p.isContinueDraw) {
        ColorButton* active = nullptr;
        if (w->drawMode == 1)
            active = rectButton;
        else if (w->drawMode == 4)
            active = circleButton;
        else if (w->drawMode == 2)
            active = w->isDrawHand ? handButton : polygonButton;
        if (active) {
            active->setChecked(true);
            active->setEnabled(true);
        }
    } else if (w->isCopyArea && p.isContinueCopy) {
        copyButton->setChecked(true);
        copyButton->setEnabled(true);
    } else {
        for (ColorButton* b : group)
            b->setEnabled(true);
    }
}

// Removes the selected region from the edited model once confirmed; -1 means that nothing is
// selected.
void DrawROIWidget::SlotDeleteROI()
{
    MoJuWizard* w = win();
    if (!singleCamera() || gSource != 0)
        return;
    w->isCopyArea = false;
    CammerWidget* cw = w->camWidgets[w->curCamera];
    if (!cw)
        return;
    const int roi = cw->curRoi;
    if (roi == -1) {
        warn(tx(65));
    } else if (ask(tx(66)) && singleCamera() && gSource != 1) {
        cw->DeleteROI(roi);
        // The index no longer names the deleted region, and a later one may have moved into its
        // place.
        cw->setCurRoi(-1);
        cw->ShowHideROIPara();
    }
    w->update();
}

// Empties the step in the edited model by setting its count to 0. The live regions stay in force
// until the edits are stored.
void DrawROIWidget::SlotDeleteAllROI()
{
    MoJuWizard* w = win();
    if (!singleCamera() || gSource != 0)
        return;
    w->isCopyArea = false;
    CammerWidget* cw = w->camWidgets[w->curCamera];
    const int step = qBound(0, w->editDetect, 7);
    if (!cw || !cw->editModel || !ask(tx(67)))
        return;
    cw->editModel->roiCount[step] = 0;
    cw->setCurRoi(-1);
    cw->ShowHideROIPara();
    // The ignore points go with the regions, once End Set stores them.
    if (unsigned char* mask = cw->editedIgnore(step))
        std::memset(mask, 0, size_t(cw->pixelCount));
    w->update();
}

// Adds the current picture as a template for one camera or for all of them. The checks run from
// cheap to interactive: camera state, safety door, free slots, login and then the question. Adding
// from the live picture ends in a re-check, whereas adding from the recent NG frames does not.
void DrawROIWidget::SlotAddTemp()
{
    MoJuWizard* w = win();
    const WizardPara& p = para();
    const bool alarmLive = w->alarmState == 2 && gSource == 1;
    if (alarmLive) {
        if (!p.isAddAllCameraTemp) {
            // Unless isAddAllCameraTemp is on, the operator must have turned to a single camera
            // that failed; an OK camera and the view of all cameras are refused with a tip.
            const bool okCamera = singleCamera() && w->camWidgets[w->curCamera] && w->camWidgets[w->curCamera]->isOK;
            if (w->curCamera == numCamera || okCamera) {
                warn(tx(107));
                return;
            }
        }
        if (p.isSafeDoorDealAlarm && !gisSafeDoorOpen) {
            warn(tx(195));
            return;
        }
    }
    // Slot 0 cannot be deleted from this page, so a limit below 2 leaves no room for an added
    // template.
    if (gTempNum < 2) {
        warn(tx(258));
        return;
    }
    if (!loginFor(OperateAction::AddTemplate))
        return;
    // What the question names: the camera (or all) and step shown, and from
    // the recent NG source the picture shown, which a pulsed NG may store
    // over while the question waits. (A re-check by the machine's input may
    // turn the page to another camera meanwhile.)
    const int step = alarmLive ? w->curDetect : w->editDetect;
    const int camera = w->curCamera;
    const int source = gSource;
    QByteArray named;
    if (source == 2 && camera >= 0 && camera < numCamera && camera < 8 && w->camWidgets[camera]) {
        const CammerWidget& cw = *w->camWidgets[camera];
        const int ringStep = qBound(0, w->editDetect, 7);
        const int shown = cw.curRecent;
        // QByteArray copies the bytes here, so later writes to the ring do not change the picture
        // that was asked about.
        if (shown >= 0 && shown < qMin(cw.recentCount[ringStep], 10) && cw.recentFrames[ringStep][shown])
            named = QByteArray(reinterpret_cast<const char*>(cw.recentFrames[ringStep][shown]), int(cw.frameLen));
    }
    if (!ask(tx(108)))
        return;
    if (camera < 0 || camera > numCamera)
        return;
    // The state is tested after the question, while the source is the one from before it. An alarm
    // allows the live picture and the recent NG frames; editing (state 3) allows just the latter.
    const bool sourceOk = w->alarmState == 2 ? (source == 1 || source == 2) : (w->alarmState == 3 && source == 2);
    if (!sourceOk)
        return;
    // Every camera's refusal is told, in one box.
    QStringList refusals;
    for (int c = 0; c < numCamera && c < 8; ++c) {
        // A camera value of numCamera stands for all of them and skips nobody.
        if (camera != numCamera && c != camera)
            continue;
        const auto* picture = named.isEmpty() ? nullptr : reinterpret_cast<const unsigned char*>(named.constData());
        const QString refusal = addTemplate(c, step, camera == numCamera, picture);
        if (!refusal.isEmpty())
            refusals << refusal;
    }
    if (!refusals.isEmpty())
        warn(refusals.join(QLatin1Char('\n')));
    if (source == 2)
        return;
    SlotReCheck();
}

// Adds a template for one camera without asking, with the picture taken from the current source,
// and shows the refusal if there is one.
void DrawROIWidget::AddTemp(int c, int s)
{
    const QString refusal = addTemplate(c, s, false);
    if (!refusal.isEmpty())
        warn(refusal);
}

// Stores a picture as a template and puts it in force. The return value is the message for the
// operator. An empty one means success, but also a silent skip, such as a camera that is OK or a
// missing buffer, so it does not prove that something was stored. Disk comes before memory, so a
// template in force has its file.
QString DrawROIWidget::addTemplate(int c, int s, bool nameCamera, const unsigned char* named)
{
    MoJuWizard* w = win();
    if (c < 0 || c >= 8 || s < 0 || s >= 8)
        return QString();
    CammerWidget* cw = w->camWidgets[c];
    if (!cw || !cw->templates[s] || !cw->tempValid[s] || gTempNum < 1)
        return QString();
    // When adding for all cameras this passes over those that are OK, without a message; recent NG
    // frames are exempt because they come from earlier checks.
    if (gSource != 2 && cw->isOK)
        return QString();
    // A lost camera's live frame (one taken before the loss, or none since
    // the start) is not the mould: refused, as the re-check refuses it,
    // until a frame after the loss.
    if (gSource == 1 && !cw->frameUsable()) {
        qInfo("camera %d: no template from a frame before its loss or the start", c + 1);
        return nameCamera ? tx(43).arg(c + 1).trimmed() + QStringLiteral(": ") + tx(39) : tx(39);
    }
    // A template is only ever a frame a camera delivered: the live frame
    // (checked above), or an NG frame the cycle stored in the ring of the
    // step shown (none after a start, until a detection of it is NG).
    const int ringStep = qBound(0, w->editDetect, 7);
    if (gSource != 1 && !named && (cw->curRecent < 0 || cw->curRecent >= qMin(cw->recentCount[ringStep], 10))) {
        qInfo("camera %d: no NG frame of detection %d stored to add as a template", c + 1, ringStep + 1);
        return tr("%1号相机没有可添加的NG图片！").arg(c + 1);
    }
    const unsigned char* picture = gSource == 1 ? cw->rawFrame
                                   : named      ? named
                                                : cw->recentFrames[ringStep][cw->curRecent];
    if (!picture)
        return QString();
    int slot = -1;
    // Takes the first free slot: with a limit of 4 and slots 0 and 2 used, that is 1. If none is
    // free, replacementSlot picks the one to overwrite.
    if (cw->tempCount[s] < gTempNum)
        for (int n = 0; n < gTempNum; ++n)
            if (!cw->tempValid[s][n]) {
                slot = n;
                break;
            }
    if (slot < 0)
        slot = Templates::replacementSlot(Templates::folder(c, s), gTempNum);
    if (!cw->templates[s][slot])
        return QString();
    QDir().mkpath(Templates::folder(c, s));
    QImage img;
    if (gisColor) {
        // QImage uses the frame's memory without copying it, so the picture must stay valid until
        // the file is written.
        img = QImage(picture, cw->imageW, cw->imageH, cw->imageW * 4, QImage::Format_RGB32);
    } else {
        img = QImage(picture, cw->imageW, cw->imageH, cw->imageW, QImage::Format_Indexed8);
        img.setColorTable(w->colorTable);
    }
    // The template applies once the disk holds it; a file that cannot be
    // written keeps the one before, in force, and the operator hears of it.
    QString why;
    if (!ImageFiles::saveWhole(img, Templates::file(c, s, slot), &why)) {
        qWarning().noquote() << "template not saved:" << Templates::file(c, s, slot) << why
                             << "(the file before is kept)";
        return tr("%1号相机的模板保存失败！").arg(c + 1) + QLatin1Char('\n') + Templates::file(c, s, slot) +
               QStringLiteral(" (") + why + QLatin1Char(')');
    }
    Templates::noteWritten(Templates::folder(c, s), slot);
    // Stored: in force for the next check, from whichever source it came.
    std::memcpy(cw->templates[s][slot], picture, size_t(cw->frameLen));
    cw->tempValid[s][slot] = 1;
    if (slot == 0)
        cw->standIn[s] = false;
    cw->settleTemplates(s);
    // A template from the live picture settles the alarm for this camera and step. The slot is
    // noted in releasedBy, so that deleting this very template can take the release back, and
    // image state 3 becomes 5.
    if (gSource == 1) {
        w->detectReleased[c][s] = true;
        releasedBy[c][s] = slot;
        if (w->imageState[c][s] == 3)
            w->imageState[c][s] = 5;
        w->InsertRecord(tx(109).arg(c + 1), QStringLiteral("operate"));
    }
    return QString();
}

void DrawROIWidget::SlotTempLast()
{
    stepBrowse(-1);
}

void DrawROIWidget::SlotTempNext()
{
    stepBrowse(1);
}

// Moves one entry back or forward in the list of the current source and wraps at both ends. The
// guards keep the slot and step inside the arrays indexed below.
void DrawROIWidget::stepBrowse(int dir)
{
    MoJuWizard* w = win();
    if (!singleCamera())
        return;
    CammerWidget* cw = w->camWidgets[w->curCamera];
    const int step = w->editDetect;
    if (!cw || cw->curTemp < 0 || cw->curTemp >= gTempNum || step < 0 || step >= gDNum || step >= 8)
        return;
    switch (gSource) {
    case 0: {
        if (!cw->tempValid[step])
            return;
        // Unused slots are skipped in the given direction; a negative result means there is no
        // slot to show.
        const int next = Templates::nextUsedSlot(cw->tempValid[step], gTempNum, cw->curTemp, dir);
        if (next < 0)
            return;
        cw->curTemp = next;
        showTemplate();
        return;
    }
    case 2: {
        // The ring has 10 places, hence the cap. With 4 frames stored, going back from 0 leads to
        // 3 and going forward from 3 leads to 0.
        const int n = qMin(cw->recentCount[step], 10);
        if (n == 0)
            cw->curRecent = 0;
        else if (dir < 0)
            cw->curRecent = cw->curRecent <= 0 ? n - 1 : cw->curRecent - 1;
        else
            cw->curRecent = cw->curRecent >= n - 1 ? 0 : cw->curRecent + 1;
        if (cw->recentFrames[step][cw->curRecent] && cw->dispFrame)
            std::memcpy(cw->dispFrame, cw->recentFrames[step][cw->curRecent], size_t(cw->frameLen));
        break;
    }
    case 3:
    case 4:
        if (recordCount == 0)
            return;
        // The index may leave the range by one and is then wrapped; LoadPic reads the folder again
        // with it.
        recordIndex += dir;
        if (recordIndex < 0)
            recordIndex = recordCount - 1;
        else if (recordIndex >= recordCount)
            recordIndex = 0;
        LoadPic();
        break;
    default:
        break;
    }
    cw->update();
}

// Deletes the template shown, after a question. File, memory and the release it may have caused
// are undone in that order, so a failed deletion changes nothing.
void DrawROIWidget::SlotTempDeleteCur()
{
    MoJuWizard* w = win();
    if (!singleCamera())
        return;
    // The template the question names: camera, step and slot shown now.
    const int c = w->curCamera;
    CammerWidget* cw = w->camWidgets[c];
    const int step = w->editDetect;
    if (!cw || step < 0 || step >= 8 || !cw->tempValid[step])
        return;
    const int t = cw->curTemp;
    // Slot 0 is the base template and is refused with a message.
    if (t == 0) {
        warn(tx(68));
        return;
    }
    if (t < 0 || t >= gTempNum || !ask(tx(69)))
        return;
    // The template goes only with its file: one the disk keeps stays in force.
    const QString file = Templates::file(c, step, t);
    // A file that was missing already counts as deleted; just one that still exists afterwards is
    // a failure.
    if (!QFile::remove(file) && QFile::exists(file)) {
        qWarning().noquote() << "template not deleted:" << file;
        warn(tr("%1号相机的模板删除失败！").arg(c + 1));
        return;
    }
    // Gone from the disk: gone from the next check too.
    cw->tempValid[step][t] = 0;
    cw->settleTemplates(step);
    // The template that released the camera in this alarm is gone: the
    // camera is judged again.
    if (w->alarmState == 2 && w->detectReleased[c][step] && releasedBy[c][step] == t) {
        w->detectReleased[c][step] = false;
        if (w->imageState[c][step] == 5)
            w->imageState[c][step] = 3;
        releasedBy[c][step] = -1;
    }
    // curTemp still points at the emptied slot, so the view moves on to the next one in use.
    SlotTempNext();
    w->InsertRecord(tx(70).arg(c + 1).arg(t + 1), QStringLiteral("operate"));
}

// Deletes the added templates and keeps slot 0 of each step. With isSeparateSampling and a single
// camera selected just that camera is handled, otherwise all of them.
void DrawROIWidget::SlotTempDeleteAll()
{
    MoJuWizard* w = win();
    QJsonArray cameras, steps;
    QStringList undeleted;
    const bool one = para().isSeparateSampling && singleCamera();
    for (int c = 0; c < numCamera && c < 8; ++c) {
        if (one && c != w->curCamera)
            continue;
        CammerWidget* cw = w->camWidgets[c];
        for (int s = 0; s < gDNum && s < 8; ++s) {
            const QString folder = Templates::folder(c, s);
            Templates::deleteAllButFirst(folder);
            if (cw && cw->tempValid[s]) {
                // A file the disk kept stays in force, and is told.
                for (int n = 1; n < gTempNum; ++n) {
                    const QString file = Templates::file(c, s, n);
                    if (cw->tempValid[s][n] && QFile::exists(file)) {
                        qWarning().noquote() << "template not deleted:" << file;
                        undeleted << QString::number(c + 1);
                    } else {
                        cw->tempValid[s][n] = 0;
                    }
                }
                cw->settleTemplates(s);
            }
            if (cw)
                cw->curTemp = 0;
            // The two arrays run in parallel, one pair per step: two cameras with two steps give
            // cameras 0, 0, 1, 1 and steps 0, 1, 0, 1.
            cameras.append(c);
            steps.append(s);
        }
    }
    if (auto* net = ZORB_NETMN::getInstance(); net && net->viewWatch)
        net->viewWatch->syncTempList(
            QJsonObject{{QStringLiteral("camera"), cameras}, {QStringLiteral("detect"), steps}});
    w->InsertRecord(tx(71), QStringLiteral("run"));
    // A camera is added once for each file that was kept, but should be named once in the message.
    undeleted.removeDuplicates();
    if (!undeleted.isEmpty())
        warn(tr("%1号相机的模板删除失败！").arg(undeleted.join(QStringLiteral(", "))));
}

// Reads the record folder for the camera and step chosen in the combos and loads the picture at
// recordIndex. The folder is listed anew on each call, so records that came or went in between are
// taken into account.
void DrawROIWidget::LoadPic()
{
    MoJuWizard* w = win();
    recordCamera = cameraCombo->currentIndex();
    recordDetect = detectCombo->currentIndex();
    // The combo may stand on the entry for all cameras or on none, and neither has a folder of its
    // own; camera 0 is used then.
    if (recordCamera < 0 || recordCamera >= numCamera || recordCamera >= 8)
        recordCamera = 0;
    if (recordDetect < 0 || recordDetect >= gDNum || recordDetect >= 8)
        recordDetect = 0;
    const QDir& dir = w->alarmDirs[recordCamera][recordDetect][recordIsOK ? 1 : 0];
    const QFileInfoList files = Templates::recordPictures(dir.path());
    recordCount = files.size();
    // A count of 0 marks an empty folder, and stepBrowse does nothing while it stands.
    if (recordCount == 0) {
        recordIndex = 0;
        recordText.clear();
        return;
    }
    // The list may have become shorter: index 5 with 3 files left becomes 2.
    recordIndex = qBound(0, recordIndex, recordCount - 1);
    recordText = files.at(recordIndex).completeBaseName();
    recordPicture = QImage(files.at(recordIndex).absoluteFilePath());
}

void DrawROIWidget::GetTempTIme(int camera, int step, int slot)
{
    gTempTime = Templates::fileTime(Templates::file(camera, step, slot));
}

// Returns the selected camera if it is a single one that failed, or -1 after a tip to turn to such
// a camera. Callers must test for -1 before indexing.
int DrawROIWidget::ignoreCamera()
{
    MoJuWizard* w = win();
    CammerWidget* cw = singleCamera() ? w->camWidgets[w->curCamera] : nullptr;
    if (!cw || cw->isOK) {
        warn(tx(107));
        return -1;
    }
    return w->curCamera;
}

// Toggles alarmBlink between 2 and 0 and keeps the caption in step with it.
void DrawROIWidget::SlotShowHideAlarmPoint()
{
    const int c = ignoreCamera();
    if (c < 0)
        return;
    CammerWidget* cw = win()->camWidgets[c];
    if (cw->alarmBlink == 2) {
        cw->alarmBlink = 0;
        showPointButton->setText(tx(64));
    } else {
        cw->alarmBlink = 2;
        showPointButton->setText(tx(112));
    }
    cw->update();
}

// Adds the defects of the failed regions to the ignore mask of the alarm's step and stores the
// mask. Regions that passed are skipped, and those above kMaxIgnoreArea are refused with a message
// while the others are still taken.
void DrawROIWidget::SlotIgnoreAlarmPoint()
{
    MoJuWizard* w = win();
    const int c = ignoreCamera();
    const int d = qBound(0, w->curDetect, 7);
    // The order matters: c is tested before it is used as an index, and the question comes last so
    // that it is not asked in vain.
    if (c < 0 || !w->camWidgets[c]->liveModel || !ask(tx(113)))
        return;
    CammerWidget* cw = w->camWidgets[c];
    // Keeps the loop inside the per-region arrays even if the stored count is out of range.
    const int regions = qBound(0, cw->liveModel->roiCount[d], CammerSingleton::kRegions);
    QList<int> taken;
    for (int r = 0; r < regions; ++r) {
        if (cw->roiOK[d][r])
            continue;
        if (cw->roiValue[d][r] > kMaxIgnoreArea) {
            warn(tx(115).arg(kMaxIgnoreArea));
            continue;
        }
        taken << r;
    }
    // Shared by the live mask and the edited one, so both receive exactly the same points.
    auto ignoreIn = [&](unsigned char* mask) {
        for (int r : qAsConst(taken))
            ignoreDefectPixels(mask, cw->defectMap, cw->imageW, cw->imageH, cw->roiRects[d][r]);
    };
    ignoreIn(cw->ignoreMask[d]);
    if (!cw->SaveIgnorePoint(d)) {
        warnMaskNotStored(c, d);
    } else {
        // Recorded once stored; the editor's edits keep the new points.
        w->InsertRecord(tx(114).arg(c + 1), QStringLiteral("operate"));
        if (cw->ignoreEdited[d])
            ignoreIn(cw->editIgnoreMask[d]);
    }
    cw->update();
    if (cw->recong)
        cw->recong->VarTrain(d);
}

// Clears the whole ignore mask of the alarm's step for this camera, not just the points of the
// current defects, and stores the empty mask.
void DrawROIWidget::SlotDeleteIgnorePoint()
{
    MoJuWizard* w = win();
    const int c = ignoreCamera();
    const int d = qBound(0, w->curDetect, 7);
    if (c < 0 || !ask(tx(116)))
        return;
    CammerWidget* cw = w->camWidgets[c];
    if (cw->ignoreMask[d])
        std::memset(cw->ignoreMask[d], 0, size_t(cw->pixelCount));
    if (!cw->SaveIgnorePoint(d)) {
        warnMaskNotStored(c, d);
    } else {
        // Recorded once stored; the editor's edits lose the points too.
        w->InsertRecord(tx(117).arg(c + 1), QStringLiteral("operate"));
        if (cw->ignoreEdited[d])
            std::memset(cw->editIgnoreMask[d], 0, size_t(cw->pixelCount));
    }
    cw->update();
    if (cw->recong)
        cw->recong->VarTrain(d);
}

// Offers to store the pending edits of all cameras with one question. False means that something
// the operator wanted stored was not; having no edits or declining gives true. A camera that fails
// does not stop the others, and the failures are told together.
bool DrawROIWidget::SlotSaveData()
{
    MoJuWizard* w = win();
    const WizardPara& p = para();
    if (numCamera < 1)
        return true;
    bool differs[8] = {};
    bool any = false;
    for (int c = 0; c < numCamera && c < 8; ++c) {
        differs[c] = editsPending(c);
        any = any || differs[c];
    }
    QStringList notStored;
    if (any && ask(tx(72))) {
        // Decides whether storeEdits is asked to copy shared parameters. With sysFun 0 this also
        // needs step 0 to be enabled, and with sysFun 3 it is off.
        const bool copyShared = p.isSamePara && ((p.sysFun == 0 && enabled(0)) || p.sysFun == 1 || p.sysFun == 2);
        ParameterManager* pm = ParameterManager::instance;
        for (int c = 0; c < numCamera && c < 8; ++c) {
            if (!differs[c])
                continue;
            CammerWidget* cw = w->camWidgets[c];
            // Has to be worked out before storeEdits, because it compares the live model with the
            // edited one and storing puts the edits in force.
            const RegionChanges changes = regionChanges(*cw->liveModel, *cw->editModel, c, gDNum, p.sysFun);
            const CammerWidget::EditsStored stored =
                cw->storeEdits(copyShared, pm ? QSqlQuery(pm->query) : QSqlQuery());
            // Recorded and applied once in force, that is once stored.
            if (stored.regions) {
                for (const QString& record : changes.records)
                    w->InsertRecord(record, QStringLiteral("set"));
                // The shapes are rebuilt before the VarTrain pass below, and just when a change
                // touched the position.
                if (changes.positionTouched && cw->recong)
                    for (int e = 0; e < gDNum && e < 8; ++e)
                        if (enabled(e))
                            cw->recong->CreateShape(e);
            }
            // What was stored is in force for the next check.
            if ((stored.regions || stored.masks) && cw->recong)
                for (int e = 0; e < gDNum && e < 8; ++e)
                    if (enabled(e))
                        cw->recong->VarTrain(e);
            if (!stored.whole) {
                qWarning().noquote() << "region edits of camera" << c + 1 << "not stored:" << stored.failed;
                notStored << tr("%1号相机的区域参数保存失败！").arg(c + 1) + QLatin1Char('\n') + stored.failed;
            }
        }
    }
    if (!notStored.isEmpty())
        warn(notStored.join(QLatin1Char('\n')));
    return notStored.isEmpty();
}

// Checks the alarm again after the edits were offered for storing. The camera is noted first, so
// that the page can start from it when it looks for the next failed one.
void DrawROIWidget::SlotReCheck()
{
    MoJuWizard* w = win();
    const int c0 = w->curCamera;
    // An alarm released (or raised) while the save question waited ends the
    // re-check: it was for that alarm.
    if (!saveBeforeRelease())
        return;
    w->reCheckFromEditor();
    showReChecked(c0);
}

// Brings the page in line with the result of a re-check. If the alarm is over the source is
// closed; if it goes on and the live picture is shown, the page turns to a camera that still
// fails.
void DrawROIWidget::showReChecked(int c0)
{
    MoJuWizard* w = win();
    if (c0 >= 0 && c0 < numCamera) {
        if (w->alarmState != 2) {
            gSource = -1;
        } else if (gSource == 1) {
            // The search starts at c0 and wraps: with 4 cameras and c0 at 2 the order is 2, 3, 0,
            // 1. So the camera stays if it still fails, or if none does.
            int next = c0;
            for (int n = 0; n < numCamera; ++n) {
                const int i = (c0 + n) % numCamera;
                if (w->camWidgets[i] && !w->camWidgets[i]->isOK) {
                    next = i;
                    break;
                }
            }
            w->curCamera = next;
            w->ChangeCammer();
            // The camera is already switched; a signal would run SlotChangeCamera and load the
            // source a second time.
            const QSignalBlocker block(cameraCombo);
            cameraCombo->setCurrentIndex(next);
        }
    } else if (w->alarmState != 2) {
        gSource = -1;
    }
}

// Releases the selected camera, or all of them, from the current alarm without a template. Login
// and safety door are checked before the question. A single camera is marked as released and then
// goes through the normal re-check, which decides whether the alarm ends.
void DrawROIWidget::SlotNoCheckCur()
{
    MoJuWizard* w = win();
    const WizardPara& p = para();
    const int d = qBound(0, w->curDetect, 7);
    if (!loginFor(OperateAction::NotDetectCur))
        return;
    if (p.isSafeDoorDealAlarm && !gisSafeDoorOpen) {
        warn(tx(195));
        return;
    }
    if (w->curCamera == numCamera) {
        // The save question comes after the yes, and if the page was reset during either of them
        // nothing is released.
        if (!ask(tx(102)) || !saveBeforeRelease())
            return;
        // Every camera released, as one by one.
        w->releaseEveryCamera(true);
        return;
    }
    if (!singleCamera())
        return;
    const int c = w->curCamera;
    CammerWidget* cw = w->camWidgets[c];
    if (cw && cw->isOK && w->lastResultNG) {
        warn(tx(107));
        return;
    }
    if (!ask(tx(105).arg(c + 1)))
        return;
    w->detectReleased[c][d] = true;
    // Image state 3 becomes 4 here, whereas a release by a template makes it 5; SlotTempDeleteCur
    // turns just the latter back into 3.
    if (w->imageState[c][d] == 3)
        w->imageState[c][d] = 4;
    w->InsertRecord(tx(106).arg(c + 1), QStringLiteral("operate"));
    SlotReCheck();
}

void DrawROIWidget::notCheckcur()
{
    // The cycle stores the page's edits first (saveBeforeRelease).
    win()->releaseEveryCamera(false);
}

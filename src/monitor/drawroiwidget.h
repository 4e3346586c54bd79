#pragma once
// The region and template editor: a 240 px column at a screen edge over the
// camera views. It paints no picture; it sets what the views show (gSource,
// the main window's edited camera, step and drawing tool) and owns the
// buttons that start tools, switch sources, delete regions and templates,
// save the edits and clear an NG alarm. A child of the main window, built
// once and hidden until Reset. GUI thread only.
//
// The page's questions and logins wait in event loops of their own, where
// the cycle runs on. What a question acts on (camera, step, template slot,
// region, picture) is taken when it is asked; an alarm raised or released
// meanwhile (Reset, Restart) closes it, and nothing of it is done or
// recorded. What a login opened on the page (the page itself for editing,
// the template source during an alarm, an action's question) ends with
// that login.

#include <QImage>
#include <QString>
#include <QWidget>

#include "accounts/loginhold.h"

class ColorButton;
class ComboBox;
class MoJuWizard;
class QVBoxLayout;

class DrawROIWidget : public QWidget
{
    Q_OBJECT
public:
    explicit DrawROIWidget(MoJuWizard* parent);

    // Prepares and shows the page; the caller sets alarmState (3 editing,
    // 2 NG alarm) first. Region edits not stored are dropped (an NG alarm
    // that drops them from the open page says so).
    void Reset(bool toggleOp);
    // Leaves the page after an alarm was cleared or editing ended.
    void Restart();
    // Selects item `source` of the source combo (runs SlotChangeSource).
    void setSource(int source);
    // Refills the step combo with n steps named "1st" .. (machine mode 3).
    void ChangeDetectNum(int n);
    // Releases the current mould without a question, as the machine's
    // inputs and the self-clearing alarm do.
    void notCheckcur();
    // Stores the pending region edits (asking) before an alarm-clearing
    // action; false when the alarm was released or raised anew while the
    // question waited: the action was for the alarm that is gone.
    bool saveBeforeRelease();
    // Stores one camera's shown picture as a template of `step`; a refusal
    // is told.
    void AddTemp(int camera, int step);
    void LoadPic();
    void GetTempTIme(int camera, int step, int slot);
    // The polygon button's text while a polygon is drawn continuously.
    void startDrawPloygn();
    void setCheckable();

    bool pageAtLeft = false;
    bool refreshEdited = false;
    int opFlag = 0;
    int recordCamera = 0;
    int recordDetect = 0;
    int recordCount = 0;
    int recordIndex = 0;
    int recordIsOK = 1;
    QImage recordPicture;
    QString recordText;

    ColorButton* showHideButton = nullptr;
    ComboBox* sourceCombo = nullptr;
    ComboBox* cameraCombo = nullptr;
    ComboBox* detectCombo = nullptr;
    ColorButton* returnButton = nullptr;
    ColorButton* opButton = nullptr;
    ColorButton* noCheckButton = nullptr;
    ColorButton* addTempButton = nullptr;
    ColorButton* autoChangeButton = nullptr;
    ColorButton* rectButton = nullptr;
    ColorButton* circleButton = nullptr;
    ColorButton* polygonButton = nullptr;
    ColorButton* handButton = nullptr;
    ColorButton* copyButton = nullptr;
    ColorButton* deleteButton = nullptr;
    ColorButton* deleteAllButton = nullptr;
    ColorButton* lastButton = nullptr;
    ColorButton* nextButton = nullptr;
    ColorButton* tempDeleteButton = nullptr;
    ColorButton* showPointButton = nullptr;
    ColorButton* ignorePointButton = nullptr;
    ColorButton* deletePointButton = nullptr;
    ColorButton* reCheckButton = nullptr;

signals:
    // The bottom IO status bar is to be shown or hidden; the right button
    // bar is to come back (Restart).
    void ioBarVisible(bool visible);
    void buttonBarShown();

public slots:
    void SlotChangePage();
    void SlotShowHide();
    void SlotChangeSource(int source);
    void SlotChangeCamera(int index);
    void SlotChangeDetect(int step);
    void SlotReturn();
    void SlotChangeOp();
    void SlotAutoChange();
    void SlotDrawRect();
    void SlotDrawCircle();
    void SlotDrawPloygn();
    void SlotDrawHand();
    void SlotCopyArea();
    void SlotDeleteROI();
    void SlotDeleteAllROI();
    void SlotAddTemp();
    void SlotTempLast();
    void SlotTempNext();
    void SlotTempDeleteCur();
    void SlotTempDeleteAll();
    void SlotShowHideAlarmPoint();
    void SlotIgnoreAlarmPoint();
    void SlotDeleteIgnorePoint();
    // True when nothing was left unstored: no edits, edits declined, or
    // every edit stored and in force. A store the disk did not take is
    // told; the regions and ignore points stored stay in force and the
    // edits stay in the editor.
    bool SlotSaveData();
    void SlotReCheck();
    // The camera's (some camera's) edited regions or ignore points differ
    // from those in force.
    bool editsPending() const;
    // After a re-check of the alarm's cameras: the page shows an NG camera
    // (from `c0` on) while the alarm stands on the live picture.
    void showReChecked(int c0);
    void SlotNoCheckCur();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    MoJuWizard* win() const { return mWin; }
    bool singleCamera() const;
    // Starts a drawing tool on the edited camera: copy mode off, selection
    // ended, the tool's mode.
    void startTool(int mode);
    // Idle captions on the four drawing tools, `text` on `active`.
    void showToolCaptions(ColorButton* active, const QString& text);
    void showTemplate();
    void stepBrowse(int dir);
    // A question or login of the page; true only when it was answered yes
    // (granted) and the page was neither reset nor left meanwhile.
    bool ask(const QString& text);
    // The page's own gate (the action's right with the parameter lock on):
    // when another account logged in through it, the page goes on for that
    // account only when it holds what the page stands on, its region edits
    // dropped (told); otherwise the page ends as at a logout.
    bool loginFor(OperateAction guarded);
    // Reset and Restart: the questions and logins waiting close, those of
    // the camera views (copying a region) too.
    void endWaits();
    bool editsPending(int camera) const;
    // The edited regions and ignore points become those in force again.
    void dropEdits();
    // Leaves the page as End Set does; unsaved (the automatic logout), the
    // edits are dropped instead of stored.
    void leave(bool save);
    // A change of the logged-in account: the page ends what the login
    // before opened (loggedOut), unless the page's own gate runs.
    void loginChanged();
    // The login the page stands on ended: nobody may go on editing without
    // it; the alarm's page stays, with its template source closed.
    void loggedOut();
    void warn(const QString& text);
    // Tells that the ignore points of `camera`'s step could not be stored,
    // with the file and the reason; the points on the disk stay in force.
    void warnMaskNotStored(int camera, int step);
    // The camera and step of the ignore-point actions, -1 after text 107.
    int ignoreCamera();
    // AddTemp without the box: the refusal's text, empty when the template
    // was added or the camera left alone; `nameCamera` (the tiled view)
    // names the camera in every refusal.
    // `named`: the recent NG picture the operator was asked about (null: the
    // camera's live frame, or its recent NG frame shown now).
    QString addTemplate(int camera, int step, bool nameCamera, const unsigned char* named = nullptr);

    MoJuWizard* mWin = nullptr;
    int mPageSerial = 0; // counts Reset and Restart: an answer acts only within the same
    int mWaiting = 0;    // questions and logins of the page waiting
    int mOwnLogins = 0;  // the page's own gates running
    // The logins the page stands on: the one that opened it for editing
    // (none for an alarm's page), the one that opened the template source
    // during an alarm, and the one of the action last let through.
    LoginHold mOpenedBy;
    LoginHold mSourceHold;
    LoginHold mActionHold;
    // Slot of the template whose adding released camera c from step s
    // since the page was opened (releasedBy[c][s]); -1 for none.
    int releasedBy[8][8];
};

#pragma once
// The settings panel of the main window: system, camera, IO and advanced
// pages editing the working copy gpWParaBak; Confirm (accept) keeps or
// drops the edits, records them and applies them.

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "accounts/loginhold.h"

class CheckBox;
class ColorButton;
class ComboBox;
class Edit;
class EditBox;
class IOWidget;
class ModifyTimeWidget;
class MoJuWizard;
class VersionDownloadDialog;
class WarnBox;
class QListWidget;
class QListWidgetItem;
class QSortFilterProxyModel;
class QSqlTableModel;
class QTableView;
class WizardPara;
struct SystemSteps;

class WizardParaWidget : public QWidget
{
    Q_OBJECT
public:
    explicit WizardParaWidget(MoJuWizard* window);
    ~WizardParaWidget() override;

    int curPage = 0;
    int cameraIndex = 0;
    int isSimpleShow = 0;
    bool isWDROff = false;

    void WizardParaInit();
    bool checkOutputNum(int i) const;
    void ResetEBoxTrigDelayPos(int n);
    void ResetReCheck1Text(const QString& text);
    int GetoutSet() const { return cameraIndex; }

    // Drops the edits: the working copy and the live cameras get the
    // confirmed values back. Run by every hiding except the one for the IO
    // name panel (after accept there is nothing left to send).
    void dropLiveCameraEdits();
    // The IO name panel closed without its Confirm (an NG alarm): the edits
    // the panel kept for the return are dropped as a closing drops them.
    void ioNamesClosed();
    // The logins the panel stands on are still logged in with their rights:
    // the one that opened it and those its pages asked for. The camera-order
    // and IO-name panels it opened act only while this holds.
    bool loginHeld() const;

public slots:
    void DoChangePage();
    void SlotToCommon();
    void SlotToCamera();
    void SlotToIO();
    void SlotToAdvance();
    void SlotChangeSysFun(int index);
    void ResetTotal();
    void accept();

    void SetExposeTime(int v);
    void SetAdjust(int v);
    void SetSharp(int v);
    void SetContrast(int v);
    void SetGamma(int v);
    void SetAutoWDR(int state);
    void SetHMirror();
    void SetVMirror();
    void SlotRestoreDefaultSettings();
    void SlotChangeShowMode();
    void SlotChangeCamera();
    void SlotOnceWB();
    void SlotSaveImageSetting();
    void SlotShowIOWidget();
    void SlotShowCustomIONameWidget();
    // The name panel's Confirm: the panel comes back with the edits it held
    // when the name panel was opened.
    void showBackFromIONames();
    // Empties today's operation log after the window's gate (asked before
    // and after the question) and a confirmation, then records the clearing.
    void SlotClearRecord();
    // Confirm (accept) without the logout that ends it: the action that
    // confirmed goes on under the login and logs out when it ends.
    void acceptKeepingLogin();

    void SlotTuneCamera();
    void SlotShutDown();
    void SlotChangeLan(int index);
    void SlotExit();
    void SlotModifyTime();
    void SlotCalibration();
    void SlotToVerion();
    void SlotToNetwork();
    void SlotExportData();
    void SlotUpdateApp();

    void SlotToRecord();
    void UpdateRecord(QListWidgetItem* item);

    void ParaGroupUpdateList();
    void SlotParaGroupChange(int index);
    void SlotParaGroupBackup();
    void SlotParaGroupRestore();
    void SlotParaGroupDelete();
    void SlotRestoreFactorySet();

    void SlotInternalParam();
    void SlotSpecialFeatures();

signals:
    void sigExportDataStart();
    void sigExportDataFinish();

public:
    // The parameter groups by their number (position in the folder listing
    // that includes "default", as the list items carry it): the name, or
    // "default" for a number no listed group has; and one past the highest
    // number listed.
    QString paraGroupNameAt(int position) const;
    int paraGroupPositions() const;

    ComboBox* paraGroupCombo = nullptr;
    Edit* paraGroupName = nullptr;
    QListWidget* recordDays = nullptr;
    QTableView* recordTable = nullptr;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    using Ref = std::function<int&(WizardPara&)>;
    struct EditField
    {
        EditBox* box;
        Ref ref;
        int page;
        bool factory;
    };
    struct CheckField
    {
        CheckBox* box;
        Ref ref;
        int page;
        bool factory;
    };
    struct ComboField
    {
        ComboBox* box;
        Ref ref;
        int page;
        bool factory;
    };

    EditBox* addEdit(int page, bool factory, Ref ref, int min, int max, const QString& title, QRect geometry,
                     const QString& unit = QString(), int type = 0, int scale = 1);
    CheckBox* addCheck(int page, bool factory, Ref ref, const QString& text, QRect geometry);
    ComboBox* addCombo(int page, bool factory, Ref ref, const QStringList& items, QRect geometry);
    ColorButton* addButton(int page, const QString& text, QRect geometry, int style = 3);
    void buildSystemPage();
    void buildCameraPage();
    void buildIOPage();
    void buildAdvancedPage();
    void buildPageButtons();
    void buildGroupBlock();
    void buildRecordPage();
    // Makes the group numbered `position` (-1: "default") current in both
    // parameter sets and in the statistics, and stores the number.
    void setCurrentGroup(int position);
    void selectCurrentGroup();
    // Drops the records model and the day-file connection.
    void closeRecordDays();
    // The planned restart after a restore: StopWTD, FLushAll, "reboot".
    void restartNow();
    void setCameraBoxes();
    void restoreLiveCameras(const WizardPara& edited);
    void readWidgets();
    // Stores, records, copies and applies the kept edits; false (nothing
    // applied) when they could not be stored.
    bool applyKept(const WizardPara& old);
    // accept(), logging out at its end when `logout`.
    void confirmEdits(bool logout);
    // A question or message of the panel's own flows in the shared boxes: a
    // yes counts only while the panel's logins hold; the end of one of them
    // closes it, also when the panel is no longer shown (the camera-order
    // panel's power-off, the backup's overwrite).
    bool askHeld(const QString& question);
    void tellHeld(const QString& message);
    // A login of the panel's own (a page's gate, the maker's password, the
    // records' gate): true when granted and the panel still stands. When
    // another account logged in through it, the panel passes to that
    // account only when it holds every right the panel stands on; what was
    // edited before is then dropped (told). Otherwise the panel closes.
    bool ownLogin(const std::function<bool()>& login, int closings);
    // The end of a login the panel stands on: the panel, the camera-order and
    // IO-name panels it opened and whatever is open over them close, the
    // edits dropped; `why`, when given, is told.
    void closeForLogin(const QString& why = QString());
    // The logins the panel stands on: the one that opened it (taken at each
    // opening) and those of the IO and advanced pages (taken by their gates).
    enum Hold
    {
        OpenedBy,
        IOPage,
        AdvancedPage,
        HoldCount
    };
    LoginHold mHolds[HoldCount];
    int mOwnLogins = 0;              // the panel's own logins running
    int mWaits = 0;                  // the panel's questions and messages waiting
    WarnBox* mLoginNotice = nullptr; // child of the window, made when first needed
    // Writes set into PARAM.db with the UI language `language` (-1: the
    // one in force); a failure is logged and the operator told.
    bool storeSettings(const WizardPara& set, int language = -1);
    bool mStoreFailed = false; // the settings last confirmed were refused or could not be stored
    bool factoryShown() const;
    QString text(int id) const;
    void buildSystemButtons();
    void syncSystemButtons();
    SystemSteps systemSteps();
    // The first mount point of a mounted USB disk, asking text 320 until one
    // is mounted; empty when the operator declines.
    QString findDisk(QStringList* all = nullptr);

    MoJuWizard* mWindow;
    int mMode = 0;      // working mode in force when the panel was built
    int mDetectNum = 2; // detections in mode 3 when the panel was built
    std::vector<EditField> mEdits;
    std::vector<CheckField> mChecks;
    std::vector<ComboField> mCombos;
    std::vector<std::pair<QWidget*, int>> mPageWidgets; // other widgets and their page
    std::vector<ColorButton*> mPageButtons;
    EditBox* mDelay[8] = {};
    EditBox* mReCheck = nullptr;
    EditBox* mFilterSize = nullptr;
    EditBox* mArea = nullptr;
    EditBox* mExpose = nullptr;
    EditBox* mGain = nullptr;
    EditBox* mSharp = nullptr;
    EditBox* mContrast = nullptr;
    EditBox* mGamma = nullptr;
    EditBox* mSpeed = nullptr;
    CheckBox* mAutoWDR = nullptr;
    CheckBox* mHMirror = nullptr;
    CheckBox* mVMirror = nullptr;
    CheckBox* mShowAll = nullptr;
    CheckBox* mShowFactory = nullptr;
    ComboBox* mTrigOut[9] = {};
    ComboBox* mModeCombo = nullptr;
    ComboBox* mLeftRCombo = nullptr;
    ColorButton* mShowModeButton = nullptr;
    ColorButton* mCustomIOButton = nullptr;
    ColorButton* mIONameButton = nullptr;
    ComboBox* mLanguage = nullptr;
    ColorButton* mVersionButton = nullptr;
    ColorButton* mOrderButton = nullptr;
    std::unique_ptr<ModifyTimeWidget> mTimeWidget;
    QPointer<VersionDownloadDialog> mVersionDialog;
    bool mExportRunning = false;

public:
    IOWidget* ioWidget = nullptr;   // the IO assignment page, a child of the panel
    QWidget* ioNamePanel = nullptr; // set by the page hook once built

private:
    std::vector<QWidget*> mSimpleHidden; // hidden in the simple display
    bool mKeepEdits = false;             // hiding for the IO name panel and showing back keep the edits
    // Closings of the panel (every hiding but the one for the IO name panel).
    // What a dialog of the panel answers acts only while this is the count
    // from before the dialog: a closing meanwhile (an NG alarm, the automatic
    // logout) dropped what the dialog was about.
    int mClosings = 0;
    bool closedSince(int closings) const { return closings != mClosings; }
    // Neither closed since nor left by a login it stands on: what a dialog or
    // question of the panel answered may act.
    bool goesOn(int closings) const { return !closedSince(closings) && loginHeld(); }
    // A closing: the dialogs open over the panel close (rejected), the edits
    // are dropped, and when an NG alarm closed a dialog (`dialogOpen`) the
    // operator is told that nothing of it was saved.
    void dropOpenWork(bool dialogOpen);
    WarnBox* mDroppedNotice = nullptr; // child of the window, made when first needed
    std::unique_ptr<QSqlTableModel> mRecordModel;
    std::unique_ptr<QSortFilterProxyModel> mRecordProxy;
};

#pragma once
// The main window: owns the screens, the timers and the moulding cycle.

#include <QWidget>

class CammerWidget;
class ChooseBox;
class Edit;
class LostCameraWarnBox;
class ProductAlarmWarnBox;
class QTimer;
class NumberInput;
class NumCharInput;
class WarnBox;

class MoJuWizard : public QWidget
{
    Q_OBJECT
public:
    // Sets the screen size and numCamera, creates the IO board driver (not
    // yet polling), the keypads, the shared boxes and the camera views, and
    // steps the start-up splash from 71 to 90.
    explicit MoJuWizard(QWidget* parent = nullptr);

    // ---- camera views (start-up) ----
    CammerWidget* camWidgets[8] = {}; // index = camera index; null where no camera opened
    void buildCameraViews();
    // ---- end camera views ----

    // --- used by the parameter set (special features) ---
    // While true the cycle saves every analysed frame as a test image;
    // not stored with the parameters, so off at every start.
    bool isSaveMode = false;
    // --- end parameter set ---

    // --- touch keypads (widget kit) ---
    // The field the on-screen keypads type into; null when there is none.
    // Set by Edit on focus-in, cleared on any field's focus-out and when a
    // kit dialog hides.
    Edit* pCurEdit = nullptr;
    // --- end touch keypads ---

    // ---- Region editing state used by the camera views' region models ----
    int editDetect = 0; // detection step selected in the region editor (0 to 7)
    // ---- end region editing state ----

    // ---- Screen-off and product alarm (used by the kit's boxes) ----
    // 1 while the backlight is off, 0 while it is on; kept by LCDOnOff.
    int isScreenOff = 0;
    // Switches the backlight off when it runs out (TimerLCD); restarting it
    // with start(ms) postpones the screen-off.
    QTimer* screenOffTimer = nullptr;
    // Consecutive NG results toward the product alarm, and the latched alarm.
    int productNGCount = 0;
    int productAlarm = 0;
    // ---- end screen-off and product alarm ----

    // ---- used by the detection engine (CammerRecong) ----
    // Detection step the cycle is working on; set by the cycle before the
    // frame is aligned and analysed.
    int curDetect = 0;
    // ---- end detection engine ----

    // --- operation log and flush (used by the camera manager) ---
    // Appends one row to the operation log (table RECORD of RECORD.db):
    // time "hh.mm.ss", the account's type name, the remark, the type, the
    // account name. The account fields stay empty until accounts exist.
    // Nothing is written when RECORD.db cannot be opened.
    void InsertRecord(QString remark, QString type);
    // Before a planned reboot, power-off or exit: releases the parameter
    // database, closes the operation-log connection and waits 500 ms.
    void FLushAll();
    // --- end operation log ---

    // --- used by the IO board link (monitor/controlport) ---
public slots:
    // The moulding-cycle tick; the IO thread's sigIOChange runs it at once
    // on an input change.
    void Run();
    // --- end IO board link ---

    // ---- Screen-off (used by the kit's boxes) ----
    // Screen-off timer ran out: stops it and switches the backlight off.
    void TimerLCD();
    // ---- end screen-off ----
};

// --- touch keypads (widget kit) ---
// The two on-screen keypads; a pad's destructor sets its pointer back to
// null, and the next event reaching an Edit creates a missing pad.
extern NumberInput* gpNumPad;
extern NumCharInput* gpNumCharPad;
// --- end touch keypads ---

// ---- Shared boxes, created early by the main window; null before ----
extern WarnBox* gpWarnBox;
extern ChooseBox* gpChooseBox; // 750 x 370
extern LostCameraWarnBox* gpLostCameraWarnBox;
extern ProductAlarmWarnBox* gpProductAlarmWarnBox;


// ---- Camera globals set by the main window from the parameter set ----
extern int gisColor;   // colour cameras in use (4 bytes per pixel)
extern int gisGrayHue; // colour frames: non-zero analyses the grey plane, 0 the hue plane
extern int gTempNum;   // template slots per detection step
// ---- end camera globals ----

#pragma once
// The main window: owns the screens, the timers and the moulding cycle. It
// answers the calls of the layers below through their hooks (MainHooks,
// KitHooks, VisionHooks), registered while it exists.

#include <QWidget>

#include "core/mainhooks.h"
#include "vision/visionhooks.h"
#include "widgets/kithooks.h"

class CammerWidget;
class QTimer;

class MoJuWizard : public QWidget, public MainHooks, public KitHooks, public VisionHooks
{
    Q_OBJECT
public:
    // Sets the screen size and numCamera, creates the IO board driver (not
    // yet polling), the keypads, the shared boxes and the camera views, and
    // steps the start-up splash from 71 to 90.
    explicit MoJuWizard(QWidget* parent = nullptr);
    ~MoJuWizard() override;

    CammerWidget* camWidgets[8] = {}; // index = camera index; null where no camera opened
    void buildCameraViews();

    // While true the cycle saves every analysed frame as a test image;
    // not stored with the parameters, so off at every start.
    bool isSaveMode = false;

    int editDetect = 0; // detection step selected in the region editor (0 to 7)
    // Detection step the cycle is working on; set by the cycle before the
    // frame is aligned and analysed.
    int curDetect = 0;

    // 1 while the backlight is off, 0 while it is on; kept by LCDOnOff.
    int isScreenOff = 0;
    // Switches the backlight off when it runs out (TimerLCD); restarting it
    // with start(ms) postpones the screen-off.
    QTimer* screenOffTimer = nullptr;
    // Consecutive NG results toward the product alarm, and the latched alarm.
    int productNGCount = 0;
    int productAlarm = 0;

    // Appends one row to the operation log (table RECORD of RECORD.db):
    // time "hh.mm.ss", the account's type name, the remark, the type, the
    // account name. The account fields stay empty until accounts exist.
    // Nothing is written when RECORD.db cannot be opened.
    void InsertRecord(QString remark, QString type) override;
    // Before a planned reboot, power-off or exit: releases the parameter
    // database, closes the operation-log connection and waits 500 ms.
    void FLushAll() override;

    bool saveMode() const override { return isSaveMode; }
    void setSaveMode(bool on) override { isSaveMode = on; }
    int editingStep() const override { return editDetect; }
    int detectingStep() const override { return curDetect; }
    // A dark screen comes back on and the screen-off timer starts again.
    void wakeScreen() override;
    // Close permit (output 0) and alarm (output 2) off, handed to the IO
    // thread; the NG run and the latched alarm cleared.
    void clearProductAlarm() override;
    void stopWatchdog() override;
    void repaintMain() override { update(); }

public slots:
    // The moulding-cycle tick; the IO thread's sigIOChange runs it at once
    // on an input change.
    void Run();
    // Screen-off timer ran out: stops it and switches the backlight off.
    void TimerLCD();
};

extern MoJuWizard* gpWin; // the main window

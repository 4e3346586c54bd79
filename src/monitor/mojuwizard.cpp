#include "monitor/mojuwizard.h"

#include <QTimer>

#include "core/main.h"
#include "core/wizardpara.h"
#include "monitor/panelcontrol.h"
#include "platform/clock.h"

// --- touch keypads (widget kit) ---
NumberInput* gpNumPad = nullptr;
NumCharInput* gpNumCharPad = nullptr;
// --- end touch keypads ---

MoJuWizard::MoJuWizard(QWidget* parent) : QWidget(parent)
{
    // ---- Screen-off timer ----
    gisRunWTD = true;
    screenOffTimer = new QTimer(this);
    connect(screenOffTimer, &QTimer::timeout, this, &MoJuWizard::TimerLCD);
    if (gpWPara && gpWPara->pydNum > 0)
        screenOffTimer->start(Clock::interval(gpWPara->pydNum * 1000));
    // ---- end screen-off timer ----
}

// ---- Shared boxes ----
WarnBox* gpWarnBox = nullptr;
ChooseBox* gpChooseBox = nullptr;
LostCameraWarnBox* gpLostCameraWarnBox = nullptr;
ProductAlarmWarnBox* gpProductAlarmWarnBox = nullptr;

// ---- Screen-off ----
void MoJuWizard::TimerLCD()
{
    screenOffTimer->stop();
    LCDOnOff(0);
}
// ---- end screen-off ----

// ---- used by the detection engine (CammerRecong) ----
int gisColor = 0;
int gisGrayHue = 0;
int gTempNum = 0;
// ---- end detection engine ----

// --- IO board link ---
// The cycle tick itself belongs to the moulding cycle; until it is built an
// input change has nothing to run.
void MoJuWizard::Run() {}
// --- end IO board link ---

#include "monitor/mojuwizard.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

#include <QDebug>

#include "core/main.h"
#include "core/wizardpara.h"
#include "monitor/controlport.h"
#include "monitor/panelcontrol.h"
#include "platform/clock.h"
#include "vision/cameramanager.h"
#include "vision/cammerwidget.h"
#include "widgets/numberinput.h"
#include "widgets/splashframe.h"
#include "widgets/warnbox.h"

MoJuWizard* gpWin = nullptr;

MoJuWizard::MoJuWizard(QWidget* parent) : QWidget(parent)
{
    gpMainHooks = this;
    gpKitHooks = this;
    gpVisionHooks = this;
    // The panel is 1920 x 1080; a smaller screen (a developer's machine)
    // shows the same layout scaled by the window system.
    gShowW = 1920;
    gShowH = 1080;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        if (screen->geometry().width() > 0 && screen->geometry().height() > 0) {
            gShowW = screen->geometry().width();
            gShowH = screen->geometry().height();
        }
    }
    setWindowFlags(Qt::CustomizeWindowHint);
    setFixedSize(gShowW, gShowH);
    startupStep(71, tr("加载界面中..."));
    if (!gpControlIO) {
        gisCOM = gpWPara ? gpWPara->isCom : 0;
        gpControlIO = new ControlPort(this);
    }
    if (!gpNumPad)
        gpNumPad = new NumberInput(this);
    gpNumPad->hide();
    if (!gpNumCharPad)
        gpNumCharPad = new NumCharInput(this);
    gpNumCharPad->hide();
    if (!gpWarnBox)
        gpWarnBox = new WarnBox(this);
    if (!gpChooseBox)
        gpChooseBox = new ChooseBox(this, 750, 370);
    if (!gpLostCameraWarnBox)
        gpLostCameraWarnBox = new LostCameraWarnBox(this);
    if (!gpProductAlarmWarnBox)
        gpProductAlarmWarnBox = new ProductAlarmWarnBox(this);
    startupStep(75, tr("加载记录..."));

    startupStep(80, gaLanStr[649][gLan]);
    buildCameraViews();
    startupStep(85, gaLanStr[650][gLan]);

    gisRunWTD = true;
    screenOffTimer = new QTimer(this);
    connect(screenOffTimer, &QTimer::timeout, this, &MoJuWizard::TimerLCD);
    if (gpWPara && gpWPara->pydNum > 0)
        screenOffTimer->start(Clock::interval(gpWPara->pydNum * 1000));
    startupStep(90, gaLanStr[650][gLan]);
}

MoJuWizard::~MoJuWizard()
{
    if (gpMainHooks == this)
        gpMainHooks = nullptr;
    if (gpKitHooks == this)
        gpKitHooks = nullptr;
    if (gpVisionHooks == this)
        gpVisionHooks = nullptr;
}

// One view per listed camera (at most 8); a view whose camera did not open
// is deleted at once and its slot stays empty. The cameras that opened
// become the camera list and numCamera; with none, the simulated cameras
// are tried the same way.
void MoJuWizard::buildCameraViews()
{
    // The cameras come from the camera manager that the start-up has
    // initialised; a window built without one (tests of single screens)
    // has no camera views.
    CameraManager* manager = CameraManager::_instance;
    if (!manager || !manager->initDone)
        return;
    auto openAll = [this](const QVector<_cameraInfo>& list) {
        QVector<_cameraInfo> opened;
        for (int i = 0; i < list.size() && i < 8; ++i) {
            auto* view = new CammerWidget(this, i, list.at(i));
            if (!view->isOpen) {
                delete view;
                continue;
            }
            camWidgets[i] = view;
            opened << list.at(i);
        }
        return opened;
    };
    QVector<_cameraInfo> opened = openAll(manager->cameras);
    if (opened.isEmpty()) {
        manager->findSumulateCameras();
        opened = openAll(manager->cameras);
    }
    manager->cameras = opened;
    numCamera = opened.size();
    manager->checkCameraCount();
}

void MoJuWizard::TimerLCD()
{
    screenOffTimer->stop();
    LCDOnOff(0);
}

void MoJuWizard::wakeScreen()
{
    if (!isScreenOff)
        return;
    LCDOnOff(1);
    if (gpWPara && gpWPara->pydNum > 0 && screenOffTimer)
        screenOffTimer->start(Clock::interval(gpWPara->pydNum * 1000));
}

void MoJuWizard::clearProductAlarm()
{
    if (gpControlIO) {
        gpControlIO->IOSetOut(0, 0);
        gpControlIO->IOSetOut(2, 0);
        gpControlIO->IOFlashOut();
    } else {
        qWarning() << "product alarm confirmed before the IO board driver exists";
    }
    productNGCount = 0;
    productAlarm = 0;
}

void MoJuWizard::stopWatchdog()
{
    StopWTD();
}

// The cycle tick itself belongs to the moulding cycle; until it is built an
// input change has nothing to run.
void MoJuWizard::Run()
{
}

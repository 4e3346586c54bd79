#include "monitor/mojuwizard.h"

#include <QDate>
#include <QDebug>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QScreen>
#include <QSettings>
#include <QSlider>
#include <QMutexLocker>
#include <QTimer>

#include "core/failimages.h"
#include "core/main.h"
#include "core/wizardpara.h"
#include "monitor/cameralayout.h"
#include "monitor/controlport.h"
#include "monitor/counters.h"
#include "monitor/cycleconfig.h"
#include "monitor/pagehooks.h"
#include "monitor/copy2movedisk.h"
#include "monitor/diskmanager.h"
#include "monitor/windowcycleshell.h"
#include "monitor/drawroiwidget.h"
#include "monitor/modbusstate.h"
#include "monitor/indexbutton.h"
#include "monitor/panelcontrol.h"
#include "monitor/recordlog.h"
#include "monitor/savefailimagethread.h"
#include "monitor/statisticswiring.h"
#include "monitor/windowpeerhooks.h"
#include "platform/clock.h"
#include "stats/resstatisticsparam.h"
#include "vision/cameramanager.h"
#include "vision/cammerrecongnize.h"
#include "vision/cammersingleton.h"
#include "vision/cammerwidget.h"
#include "widgets/indexbutton.h"
#include "widgets/numberinput.h"
#include "widgets/slider.h"
#include "widgets/splashframe.h"
#include "widgets/warnbox.h"

MoJuWizard* gpWin = nullptr;

namespace {

const char* const kLabelStyleGreen = "QLabel{outline:0px;border:none;font-size:25px;color:#00FF00;}";
const char* const kLabelStyleOrange = "QLabel{outline:0px;border:none;font-size:25px;color:#ff9900;}";

int paraOr(int WizardPara::*field, int fallback)
{
    return gpWPara ? gpWPara->*field : fallback;
}

} // namespace

MoJuWizard::MoJuWizard(QWidget* parent)
    : QWidget(nullptr), cycleEngine(std::make_unique<Cycle::Engine>(cycleSettingsOf(
                            gpWPara ? *gpWPara : WizardPara(), qBound(1, gDNum, 8), qBound(0, numCamera, 8)))),
      cycleShell(std::make_unique<WindowCycleShell>(this)), curDetect(cycleEngine->state().curDetect),
      runState(cycleEngine->state().runState), alarmState(cycleEngine->state().alarmState),
      cycle(cycleEngine->state().seq), reCheckLeft(cycleEngine->state().reCheckLeft),
      reChecking(cycleEngine->state().reChecking), virtualInput(cycleEngine->state().virtualInput),
      leftSide(cycleEngine->state().leftSide), cycleKind(cycleEngine->state().cycleKind),
      cyclePhase(cycleEngine->state().cyclePhase), camerasOk(cycleEngine->state().camerasOk),
      shownDetect(cycleEngine->state().shownDetect), lastResultNG(cycleEngine->state().lastResultNG),
      detectReleased(cycleEngine->state().released), productOKCount(cycleEngine->state().productOKCount),
      productAlarm(cycleEngine->state().productAlarm), standingNGDetect(cycleEngine->state().standingNGDetect),
      standingNGCameras(cycleEngine->state().standingNGCameras)
{
    (void)parent;
    startupStep(71, tr("加载界面中..."));

    gpWin = this;
    gpMainHooks = this;
    gpKitHooks = this;
    gpVisionHooks = this;
    LCDOnOff(1);
    setWindowFlags(Qt::CustomizeWindowHint);
    // The panel is 1920 x 1080; without a screen the same size is assumed.
    gShowW = 1920;
    gShowH = 1080;
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        if (screen->geometry().width() > 0 && screen->geometry().height() > 0) {
            gShowW = screen->geometry().width();
            gShowH = screen->geometry().height();
        }
    }
    setFixedSize(gShowW, gShowH);

    // Production counter file.
    const QString counterDir = QDir::currentPath() + QStringLiteral("/cnt_net/workspace/");
    QDir().mkpath(counterDir);
    countSettings = new QSettings(counterDir + QStringLiteral("count.ini"), QSettings::IniFormat, qApp);
    // The quota and the NG alarm that stood at the stop: the quota holds
    // the outputs from the first word on (flush), the alarm is raised
    // again once the window is whole.
    standingFile = standingStatePath(QDir::currentPath());
    heldFolder = heldImageFolder(QDir::currentPath());
    const StandingState kept = readStandingState(standingFile);
    {
        Cycle::Standing taken;
        taken.productOKCount = kept.productOKCount;
        taken.productAlarm = kept.productAlarm;
        taken.leftSide = kept.leftSide;
        taken.cycleDue = kept.cycleDue;
        taken.cycleNG = kept.cycleNG;
        taken.sequencePos = kept.sequencePos;
        taken.stepCut = kept.stepCut;
        taken.stepDue = kept.stepDue;
        taken.ngOutsideCycle = kept.ngOutsideCycle;
        taken.mouldCounted = kept.mouldCounted;
        cycleEngine->applySettings(cycleSettings());
        cycleEngine->takeUp(taken);
    }

    screenOffTimer = new QTimer(this);
    connect(screenOffTimer, &QTimer::timeout, this, &MoJuWizard::TimerLCD);
    startupStep(75, tr("加载记录..."));

    if (!gpWarnBox)
        gpWarnBox = new WarnBox(nullptr);
    openRecordLog();

    gTempNum = paraOr(&WizardPara::numTemp, gTempNum);
    gPicNumNG = paraOr(&WizardPara::numPicNG, gPicNumNG);
    gPicNumOK = paraOr(&WizardPara::numPicOK, gPicNumOK);
    gisCOM = paraOr(&WizardPara::isCom, gisCOM);
    gisGrayHue = paraOr(&WizardPara::isGrayHue, gisGrayHue);
    gisColor = paraOr(&WizardPara::isColor, gisColor);

    CameraManager::getInstance();
    if (!gpChooseBox)
        gpChooseBox = new ChooseBox(nullptr, 750, 370);
    if (!gpNumPad)
        gpNumPad = new NumberInput(nullptr);
    if (!gpNumCharPad)
        gpNumCharPad = new NumCharInput(nullptr);
    watchKeypads();
    // The camera views report a lost camera through the lost-camera box, and
    // a queued loss may arrive as soon as a view exists: both alarm boxes are
    // made before the views.
    if (!gpLostCameraWarnBox)
        gpLostCameraWarnBox = new LostCameraWarnBox(nullptr);
    if (!gpProductAlarmWarnBox)
        gpProductAlarmWarnBox = new ProductAlarmWarnBox(this);
    gpProductAlarmWarnBox->hide();

    // The port the program's start opened (startBoardLink) is the window's
    // from now on; a window built without it opens its own.
    if (!gpControlIO)
        gpControlIO = new ControlPort(this);
    else if (!gpControlIO->parent())
        gpControlIO->setParent(this);
    gpControlIO->IOSetOut(0, 1);
    gpControlIO->IOFlashOut();

    startupStep(80, gaLanStr[649][gLan]);
    colorTable.resize(256);
    for (int i = 0; i < 256; ++i)
        colorTable[i] = qRgba(i, i, i, 255);
    buildCameraViews();
    curCamera = numCamera == 1 ? 0 : numCamera;

    startupStep(85, gaLanStr[650][gLan]);
    // The Modbus/TCP server; a child of the window, it starts listening itself.
    auto modbusState = std::make_unique<MainWindowModbusState>(this);
    modbusState->counts = [] {
        QVector<int> v;
        for (int c = 0; c < 8; ++c)
            v.append(gAllNum[c].load());
        return v;
    };
    modbusState->syncNG = [] { return gSyncNGNum.load(); };
    modbusState->resetAndStore = [this] { return resetCounters(CounterScope::Steps, [this] { return CountWrite(); }); };
    new ModbusServer(std::move(modbusState), this, ModbusServer::configuredPort());
    new MainWindowPeerHooks(this); // the peer link's view of the window, a child of it
    startupStep(90, gaLanStr[650][gLan]);

    buildFixedWidgets();
    buildBars();
    buildRegionEditor();
    mOffsetX = mOffsetY = 0.0;
    mScale = 1.0;
    mImageX = mImageY = 0;
    zoomSlider = new FloatSlider(this);
    zoomSlider->scale = 100.0f;
    zoomSlider->slider->setRange(100, 500);
    zoomSlider->setGeometry((gShowW - 1000) / 2, gShowH - 125, 1000, 35);
    connect(zoomSlider, &FloatSlider::updateValue, this, &MoJuWizard::MScale);

    ChangeCammer();
    makeFolders();
    createTimers();
    startSavingImages();

    recordDir = QDir(QStringLiteral("./RECORD"));
    if (!recordDir.exists())
        recordDir.mkpath(QStringLiteral("."));
    readRecordDate();
    watchDisks();
    wireStatistics(this, statusLabel);
    // Every evaluated step's verdicts go to the production statistics.
    connect(this, &MoJuWizard::sendRecord, ResStatisticsParam::getInstance(), &ResStatisticsParam::addRecord);

    installEventFilter(this);
    gpWarnBox->hide();
    runTimer->start(Clock::interval(5));
    connect(
        gpControlIO, &ControlPort::sigIOChange, this,
        [this] {
            runTimer->start(Clock::interval(1));
            update();
        },
        Qt::QueuedConnection);
    dateCheckTimer->start();
    InsertRecord(gaLanStr[150][gLan].arg(numCamera), QStringLiteral("info"));
    ledTimer->start();
    cycleEngine->state().lastCycleStart = cycleNow();
    resetCycleClock();
    CountRead();

    gisRunWTD = true;
    if (gpWPara && gpWPara->pydNum > 0)
        screenOffTimer->start(Clock::interval(gpWPara->pydNum * 1000));

    if (gpPageHooks) {
        gpPageHooks->createPages(this);
        if (QWidget* panel = gpPageHooks->settingsPanel())
            panel->installEventFilter(this);
    }

    // The dialogs stay dialogs (QDialog keeps its window flag); the keypads
    // become child widgets of the window.
    // setParent(parent) alone would clear the window type and turn a box into
    // a child widget that shows with the window.
    gpWarnBox->setParent(this, gpWarnBox->windowFlags());
    gpChooseBox->setParent(this, gpChooseBox->windowFlags());
    gpChooseBox->setWindowFlags(gpChooseBox->windowFlags() | Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint);
    gpNumPad->setParent(this);
    gpNumCharPad->setParent(this);
    gpLostCameraWarnBox->setParent(this, gpLostCameraWarnBox->windowFlags());
    gpLostCameraWarnBox->hide();
    gpNumPad->hide();
    gpNumCharPad->hide();

    // Last, so that what they name on the panel stays in view.
    StartDetect();
    raiseStandingAlarm(kept);
    restoreHeldImages(kept);
    // What the start held on the board is the window's word now.
    gpControlIO->holdFromStart(0);
    stepCycle([&] { cycleEngine->flush(*cycleShell); });
    // Records held at the start are told once the window is whole.
    if (recordLog && recordLog->heldRows() > 0)
        showRecordsHeld();
    tellNotWholeFiles();
    tellMissingCameras();
}

void MoJuWizard::tellMissingCameras()
{
    QStringList lines;
    bool unknown = false;
    for (int c = 0; c < numCamera && c < 8; ++c) {
        const CammerWidget* v = camWidgets[c];
        if (!v)
            continue;
        if (v->hold == CammerWidget::Hold::UnknownPlace)
            unknown = true;
        if (v->hold != CammerWidget::Hold::Missing)
            continue;
        const QString sn = QString::fromUtf8(v->cameraSN);
        const QString line = sn.isEmpty() ? tr("%1号相机").arg(c + 1) : tr("%1号相机（序列号 %2）").arg(c + 1).arg(sn);
        lines << line;
        qWarning().noquote() << "camera position" << c + 1 << "has no camera at start:" << sn;
        InsertRecord(tr("%1启动时没有找到，按相机丢失处理").arg(line), QStringLiteral("info"));
    }
    QString text;
    if (unknown) {
        const int last = CameraManager::_instance ? CameraManager::_instance->rememberedCount : numCamera;
        text = tr("没有保存的相机顺序，找到的相机少于上次运行的%1台，\n"
                  "无法确定各相机的位置：所有相机按丢失处理，检测为NG。\n"
                  "请检查连线后重新启动。")
                   .arg(last);
        InsertRecord(text, QStringLiteral("info"));
    } else if (!lines.isEmpty()) {
        text = tr("以下相机启动时没有找到，按相机丢失处理，检测为NG，\n请检查连线后重新启动：") + QLatin1Char('\n') +
               lines.join(QLatin1Char('\n'));
    } else {
        return;
    }
    showNotice(cameraNoticeBox, text);
}

void MoJuWizard::showNotice(WarnBox*& box, const QString& text)
{
    if (!box)
        box = new WarnBox(this);
    box->setText(text);
    box->show();
}

void MoJuWizard::tellNotWholeFiles()
{
    QStringList cameras;
    for (int c = 0; c < numCamera && c < 8; ++c)
        if (camWidgets[c] && !camWidgets[c]->notWholeFiles.isEmpty())
            cameras << QString::number(c + 1);
    if (cameras.isEmpty())
        return;
    showNotice(notWholeBox,
               tr("%1号相机的模板文件不完整，\n请重新示教该相机的模板！").arg(cameras.join(QStringLiteral(", "))));
}

MoJuWizard::~MoJuWizard()
{
    // The settings panel calls back into the window when it hides (its
    // unconfirmed camera values go back to the views): it is hidden now,
    // while the window is whole, not by the base class's destructor.
    if (gpPageHooks) {
        QWidget* settings = gpPageHooks->settingsPanel();
        if (settings && settings->parent() == this)
            settings->hide();
    }
    // So does the region editor (it shows the version labels again).
    if (drawROIWidget)
        drawROIWidget->hide();
    // The worker goes before the buffers it reads.
    if (gpSaveFialImageThread == saveFailThread.get())
        gpSaveFialImageThread = nullptr;
    saveFailThread.reset();
    {
        QMutexLocker lock(pMutexSaveFail);
        for (auto& camera : gpFailImage)
            for (auto& detection : camera)
                for (unsigned char*& buffer : detection)
                    buffer = nullptr;
    }
    // The keypads die with the window: no replacement for them now.
    if (gpNumPad)
        disconnect(gpNumPad, nullptr, this, nullptr);
    if (gpNumCharPad)
        disconnect(gpNumCharPad, nullptr, this, nullptr);
    // The shared boxes that are children of the window go with it.
    if (gpWarnBox && gpWarnBox->parent() == this)
        gpWarnBox = nullptr;
    if (gpChooseBox && gpChooseBox->parent() == this)
        gpChooseBox = nullptr;
    if (gpLostCameraWarnBox && gpLostCameraWarnBox->parent() == this)
        gpLostCameraWarnBox = nullptr;
    if (gpProductAlarmWarnBox && gpProductAlarmWarnBox->parent() == this)
        gpProductAlarmWarnBox = nullptr;
    closeRecordLog();
    if (gpMainHooks == this)
        gpMainHooks = nullptr;
    if (gpKitHooks == this)
        gpKitHooks = nullptr;
    if (gpVisionHooks == this)
        gpVisionHooks = nullptr;
}

// When a shared keypad is destroyed (it dies with the widget it was last
// given to), a new parentless one of the same kind takes its place.
void MoJuWizard::watchKeypads()
{
    connect(
        gpNumPad, &QObject::destroyed, this,
        [this](QObject* gone) {
            if (gpNumPad == gone || !gpNumPad) {
                gpNumPad = new NumberInput(nullptr);
                watchKeypads();
            }
        },
        Qt::DirectConnection);
    connect(
        gpNumCharPad, &QObject::destroyed, this,
        [this](QObject* gone) {
            if (gpNumCharPad == gone || !gpNumCharPad) {
                gpNumCharPad = new NumCharInput(nullptr);
                watchKeypads();
            }
        },
        Qt::DirectConnection);
}

void MoJuWizard::buildFixedWidgets()
{
    helpButton = new ColorButton(QString(), this, 3);
    helpButton->setIcon(QIcon(QStringLiteral("./images/help.png")));
    helpButton->setIconSize(QSize(70, 70));
    helpButton->setGeometry(5, 300, 70, 70);
    connect(helpButton, &QPushButton::clicked, this, &MoJuWizard::SlotHelp);

    // Shown by the tick while the clamp is held since the start without an
    // alarm; touches go through to the views under it.
    holdNotice = new QLabel(tr("合模保持切断：程序启动后模具尚未检测。\n"
                               "开模时（多次检测：机器的下一检测信号）检测模具，OK后允许合模；\n"
                               "不经检测放行：停止检测，再开始检测。"),
                            this);
    const int noticeW = qMin(1300, gShowW);
    holdNotice->setGeometry((gShowW - noticeW) / 2, gShowH - 330, noticeW, 150);
    holdNotice->setStyleSheet(QStringLiteral(
        "QLabel{outline:0px;border:2px solid #ff3030;background:rgba(0,0,0,170);font-size:30px;color:#ff3030;}"));
    holdNotice->setAlignment(Qt::AlignCenter);
    holdNotice->setWordWrap(true);
    holdNotice->setAttribute(Qt::WA_TransparentForMouseEvents);
    holdNotice->hide();

    versionLabel = new QLabel(QStringLiteral("Ver:") + QLatin1String(kSoftwareVersion), this);
    versionLabel->setGeometry(gShowW - 240, gShowH - 50, 240, 30);
    versionLabel->setStyleSheet(QLatin1String(kLabelStyleGreen));
    versionLabel->setAlignment(Qt::AlignCenter);

    const int mode = paraOr(&WizardPara::sysFun, 0);
    const int modeText = mode == 3 ? 472 : 384 + qBound(0, mode, 2);
    modeLabel = new QLabel(tr("模式: ") + gaLanStr[modeText][gLan], this);
    modeLabel->setGeometry(gShowW - 240, gShowH - 85, 240, 30);
    modeLabel->setStyleSheet(QLatin1String(kLabelStyleGreen));
    modeLabel->setAlignment(Qt::AlignCenter);

    statusLabel = new QLabel(this);
    statusLabel->setGeometry(gShowW - 240, gShowH - 120, 240, 30);
    statusLabel->setStyleSheet(QLatin1String(kLabelStyleOrange));
    statusLabel->setAlignment(Qt::AlignCenter);
}

// The timer table: intervals from the parameters in force; the slots of the
// cycle's timers are connected by the cycle itself.
void MoJuWizard::createTimers()
{
    auto make = [this](int ms, bool singleShot) {
        auto* t = new QTimer(this);
        t->setInterval(Clock::interval(ms));
        t->setSingleShot(singleShot);
        return t;
    };
    runTimer = make(5, true);
    connect(runTimer, &QTimer::timeout, this, &MoJuWizard::Run);
    dateCheckTimer = make(60000, false);
    ledTimer = make(1000, false);
    connect(ledTimer, &QTimer::timeout, this, &MoJuWizard::SlotFPS);
}

// Folders of every camera and detection: failure images (NG and OK),
// templates and raw images.
void MoJuWizard::makeFolders()
{
    for (int c = 1; c <= numCamera; ++c) {
        for (int d = 1; d <= 8; ++d) {
            const QString base =
                QStringLiteral("%1//camera%2//detect%3//").arg(QStringLiteral("./alarmimage")).arg(c).arg(d);
            alarmDirs[c - 1][d - 1][0] = QDir(base + QStringLiteral("NG"));
            alarmDirs[c - 1][d - 1][1] = QDir(base + QStringLiteral("OK"));
            for (QDir& dir : alarmDirs[c - 1][d - 1])
                if (!dir.exists())
                    dir.mkpath(QStringLiteral("."));
            const QString temp = QStringLiteral("./cammer%1%2").arg(c).arg(d);
            if (!QDir(temp).exists())
                QDir().mkpath(temp);
            const QString raw = QStringLiteral("%1//cammer%2%3").arg(QStringLiteral("./originalimage")).arg(c).arg(d);
            if (!QDir(raw).exists())
                QDir().mkpath(raw);
        }
    }
}

// The failure-image buffers of every camera (NG and OK image of each of
// its 8 detections, zero-filled) and the worker that saves them. The
// buffers are zero pages until a failure image is written into them, so
// detections that never save one cost no memory.
void MoJuWizard::startSavingImages()
{
    QVector<QSize> sizes;
    for (int c = 0; c < numCamera && c < 8; ++c) {
        const CammerWidget* view = camWidgets[c];
        const QSize size = view ? QSize(view->imageW, view->imageH) : QSize();
        sizes << size;
        const size_t bytes = size_t(qMax(0, size.width())) * size_t(qMax(0, size.height())) * 4;
        for (int d = 0; d < 8; ++d) {
            for (int k = 0; k < 2; ++k) {
                failImageBlocks.push_back(allocateZeroPages(qMax<size_t>(bytes, 1)));
                QMutexLocker lock(pMutexSaveFail);
                gpFailImage[c][d][k] = failImageBlocks.back().get();
            }
        }
    }
    saveFailThread = std::make_unique<SaveFialImageThread>(sizes);
    gpSaveFialImageThread = saveFailThread.get();
    saveFailThread->start();
}

// One view per position of the camera list (at most 8), camera i on
// position i with the regions, templates and counters of camera i. A view
// whose camera did not open keeps its position, judged lost, so that no
// camera after it moves onto another position. With no camera open at all
// the simulated cameras are tried, those that open taking the positions.
void MoJuWizard::buildCameraViews()
{
    numCamera = 0;
    // The cameras come from the camera manager that the start-up has
    // initialised; a window built without one (tests of single screens)
    // has no camera views.
    CameraManager* manager = CameraManager::_instance;
    if (!manager || !manager->initDone)
        return;
    const int positions = qMin(manager->cameras.size(), 8);
    bool anyOpen = false;
    for (int i = 0; i < positions; ++i) {
        camWidgets[i] = new CammerWidget(this, i, manager->cameras.at(i));
        anyOpen = anyOpen || camWidgets[i]->isOpen;
    }
    if (anyOpen) {
        numCamera = positions;
        manager->cameras.resize(positions);
        for (int i = 0; i < positions; ++i) {
            if (camWidgets[i]->isOpen)
                continue;
            manager->setMissing(i);
            camWidgets[i]->holdLost(CammerWidget::Hold::Missing);
        }
    } else {
        for (int i = 0; i < positions; ++i) {
            delete camWidgets[i];
            camWidgets[i] = nullptr;
        }
        manager->findSumulateCameras();
        for (int i = 0; i < manager->cameras.size() && numCamera < 8; ++i) {
            auto* view = new CammerWidget(this, numCamera, manager->cameras.at(i));
            if (!view->isOpen) {
                delete view;
                continue;
            }
            camWidgets[numCamera++] = view;
        }
    }
    manager->checkCameraCount();
    if (manager->orderUnknown)
        for (int i = 0; i < numCamera; ++i)
            if (camWidgets[i]->hold == CammerWidget::Hold::None)
                camWidgets[i]->holdLost(CammerWidget::Hold::UnknownPlace);
}

int MoJuWizard::shownCamera() const
{
    if (numCamera <= 0)
        return -1;
    if (numCamera == 1)
        return 0;
    return curCamera == numCamera ? -1 : curCamera;
}

void MoJuWizard::ChangeCammer()
{
    mOffsetX = mOffsetY = 0.0;
    mScale = 1.0;
    if (numCamera == 1)
        curCamera = 0;
    // Not a single camera: an empty, dark view area says so.
    if (numCamera <= 0) {
        if (!noCameraView) {
            noCameraView = new QLabel(this);
            noCameraView->setStyleSheet(QStringLiteral("QLabel{background:black;}"));
            noCameraView->lower();
        }
        noCameraView->setGeometry(0, 0, gShowW, gShowH);
        noCameraView->show();
        return;
    }
    const CameraLayout layout = cameraLayout(gShowW, gShowH, numCamera, curCamera);
    for (int i = 0; i < numCamera && i < layout.views.size(); ++i) {
        CammerWidget* view = camWidgets[i];
        if (!view)
            continue;
        const QRect r = layout.views.at(i);
        if (r.isNull()) {
            view->hide();
            continue;
        }
        view->setGeometry(r);
        view->show();
    }
    if (!layout.updateFactors)
        return;
    showhideMscale();
    zoomSlider->setToMinValue();
    const float tw = float(layout.tile.width());
    const float th = float(layout.tile.height());
    for (int i = 0; i < numCamera; ++i) {
        CammerWidget* view = camWidgets[i];
        if (!view)
            continue;
        view->winScaleX = tw / float(gShowW);
        view->winScaleY = th / float(gShowH);
        if (view->imageW > 0)
            view->showScaleX = tw / float(view->imageW);
        if (view->imageH > 0)
            view->showScaleY = th / float(view->imageH);
    }
}

void MoJuWizard::MScale(float scale)
{
    // A zoom out near an edge would bare part of the view: the picture stays on all of it.
    const ZoomOffset z =
        keptOnView(zoomOffset(mOffsetX, mOffsetY, mScale, scale, mImageX, mImageY), scale, gShowW, gShowH);
    mOffsetX = z.x;
    mOffsetY = z.y;
    mScale = scale;
    update();
}

void MoJuWizard::MScaleSetToMin()
{
    zoomSlider->setToMinValue();
}

void MoJuWizard::updateMScale(int x, int y)
{
    if (!(mScale > 1.0))
        return;
    // The pan stops where the picture's edge meets the view's.
    ZoomOffset z;
    z.x = mOffsetX + (x - mLastX);
    z.y = mOffsetY + (y - mLastY);
    z = keptOnView(z, mScale, gShowW, gShowH);
    mOffsetX = z.x;
    mOffsetY = z.y;
    mLastX = x;
    mLastY = y;
    update();
    zoomSlider->startTimer();
}

void MoJuWizard::showhideMscale()
{
    const bool zoomable = numCamera == 1 || curCamera != numCamera;
    showhideMscale(gpWPara && gpWPara->isUseMScale && zoomable);
}

void MoJuWizard::showhideMscale(bool visible)
{
    zoomSlider->setVisible(visible);
}

void MoJuWizard::showhideHelp(bool visible)
{
    helpButton->setVisible(visible);
}

void MoJuWizard::showhideVersion(bool visible)
{
    versionLabel->setVisible(visible);
    modeLabel->setVisible(visible);
}

void MoJuWizard::nameRegionsPastPicture()
{
    QStringList names;
    for (int c = 0; c < numCamera && c < 8; ++c) {
        const CammerWidget* v = camWidgets[c];
        if (!v || !v->liveModel)
            continue;
        const CammerSingleton& m = *v->liveModel;
        for (int d = 0; d < gDNum && d < 8; ++d) {
            if (!isDetectionEnabled(d))
                continue;
            const int n = qBound(0, m.roiCount[d], int(CammerSingleton::kRegions));
            for (int r = 0; r < n; ++r)
                if (CammerRecong::reachesPastPicture(m, d, r, v->imageW, v->imageH))
                    names << gaLanStr[218][gLan].arg(c + 1).arg(CammerWidget::stepName(d)) +
                                 gaLanStr[592][gLan].arg(r + 1);
        }
    }
    if (names.isEmpty())
        return;
    qWarning() << "regions reaching past the camera picture:" << names;
    showNotice(regionsNoticeBox, tr("以下区域超出相机图像，检测为NG，请在区域设置中修改：") + QLatin1Char('\n') +
                                     names.join(QLatin1Char('\n')));
}

bool MoJuWizard::eventFilter(QObject* watched, QEvent* event)
{
    // The mode label stands partly under the settings panel: it waits
    // while the panel is shown rather than show half of its text.
    if (gpPageHooks && watched == gpPageHooks->settingsPanel()) {
        const auto* panel = static_cast<QWidget*>(watched);
        if (event->type() == QEvent::Show)
            modeLabel->setVisible(!panel->geometry().intersects(modeLabel->geometry()));
        else if (event->type() == QEvent::Hide)
            modeLabel->show();
        return false;
    }
    if (event->type() == QEvent::MouseButtonPress) {
        if (gpNumPad && gpNumPad->isVisible() && watched != gpNumPad)
            gpNumPad->hide();
        if (gpNumCharPad && gpNumCharPad->isVisible() && watched != gpNumCharPad)
            gpNumCharPad->hide();
    }
    return QWidget::eventFilter(watched, event);
}

void MoJuWizard::mouseReleaseEvent(QMouseEvent* event)
{
    setFocus(Qt::OtherFocusReason);
    QWidget::mouseReleaseEvent(event);
}

void MoJuWizard::TimerLCD()
{
    screenOffTimer->stop();
    LCDOnOff(0);
}

void MoJuWizard::SlotFPS()
{
    static int blink = 0;
    if (runState == 3) {
        LEDOnOff(5, 1);
    } else {
        blink ^= 1;
        LEDOnOff(5, blink);
    }
    settleReleasedImages();
    retryStores();
    update();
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
    // The mould the quota held after a start has not been checked: the
    // check runs next. Published as every word is: a lost camera, or no
    // check since the start, keeps the clamp cut.
    if (!gpControlIO)
        qWarning() << "product alarm confirmed before the IO board driver exists";
    stepCycle([&] { cycleEngine->confirmQuota(cycleNow(), *cycleShell); });
}

void MoJuWizard::stopWatchdog()
{
    StopWTD();
}

void MoJuWizard::watchDisks()
{
    // The watcher's first scan runs here; its table reaches the copy queue
    // on the GUI thread.
    connect(DiskManager::getInstance(), &DiskManager::diskInfoChange, Copy2MoveDisk::getInstance(),
            &Copy2MoveDisk::diskInfoChange, Qt::QueuedConnection);
    connect(Copy2MoveDisk::getInstance(), &Copy2MoveDisk::diskStateChange, this, &MoJuWizard::SlotDiskState);
    connect(Copy2MoveDisk::getInstance(), &Copy2MoveDisk::copyFailed, this, &MoJuWizard::SlotDiskCopyFailed,
            Qt::QueuedConnection);
}

void MoJuWizard::SlotDiskCopyFailed()
{
    const QString text = gaLanStr[678][gLan];
    if (gpWPara && gpWPara->isDiskLostAlarm)
        showNotice(diskNoticeBox, text);
    InsertRecord(text, QStringLiteral("info"));
}

void MoJuWizard::SlotDiskState(bool present)
{
    if (present) {
        InsertRecord(tr("存图磁盘已经插入"), QStringLiteral("info"));
        return;
    }
    if (gpWPara && gpWPara->isDiskLostAlarm)
        showNotice(diskNoticeBox, tr("警告：存图磁盘已拔出或是\n接触不良，请确认！"));
    InsertRecord(tr("存图磁盘已拔出或是接触不良"), QStringLiteral("info"));
}

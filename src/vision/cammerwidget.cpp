#include "vision/cammerwidget.h"

#include <QDebug>
#include <QImage>
#include <QLabel>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/main.h"
#include "core/parametermanager.h"
#include "core/wizardpara.h"
#include "platform/clock.h"
#include "platform/zeropages.h"
#include "vision/cameramanager.h"
#include "vision/cammerrecongnize.h"
#include "vision/cammersingleton.h"
#include "vision/visionhooks.h"
#include "widgets/indexbutton.h"
#include "widgets/slider.h"

// Read while the buffers are sized and the template files are checked, so the value has to be set
// before a view is built. A later change would leave frameLen and the expected file depth in
// disagreement.
int gisColor = 0;
int gisGrayHue = 0;
int gTempNum = 0;

namespace {

// The press before the current one, shared by every view: a double click
// may span two views.
bool gHavePress = false;
// On the monotonic clock, in milliseconds; it and gPressPoint mean something only once gHavePress
// is set.
qint64 gPressTime = 0;
QPoint gPressPoint;

} // namespace

CammerWidget::CammerWidget(QWidget* parent) : QWidget(parent)
{
    clearVerdicts();
}

// A camera that did not open leaves the view half built on purpose: serial, index and plug-in key
// are set, but buffers, panel, models, engine and timers stay null. Code that can run on such a
// view has to test those pointers first.
CammerWidget::CammerWidget(QWidget* parent, int index, _cameraInfo info) : QWidget(parent)
{
    clearVerdicts();
    cameraIndex = index;
    pluginKey = info.pluginKey;
    setAttribute(Qt::WA_MouseTracking);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    hide();
    std::memcpy(cameraSN, info.serialNumber, sizeof cameraSN);
    // The copy takes the whole array whatever the text's length, so the last byte is overwritten
    // to keep cameraSN terminated even when the source fills it.
    cameraSN[sizeof cameraSN - 1] = '\0';

    camera = CameraManager::getInstance()->createCamera(info);
    if (camera)
        CameraOpen();
    else
        qWarning() << "camera" << index << "has no plug-in" << info.pluginKey;
    if (!isOpen)
        return;

    // First, in the reporting thread: the loss counts from the report on,
    // before SlotLoss runs.
    connect(
        camera.get(), &CameraInterface::sigCameraLost, this, [this] { lossReported = true; }, Qt::DirectConnection);
    // Connected with the default type: a loss emitted from another thread is queued for the view's
    // thread, while the direct connection above has already set lossReported.
    connect(camera.get(), &CameraInterface::sigCameraLost, this, &CammerWidget::SlotLoss);
    canSoftTrigger = camera->CameraKind() == 0;

    // The step count is taken once and used for both allocation and loading, so the slots exist
    // before loadTemplates writes into them. The engine does not exist yet, so settleTemplates
    // only sets up slots and counts here and trains nothing.
    const int steps = preparedSteps();
    allocateBuffers(imageW, imageH, steps);
    buildPanel();
    loadTemplates(steps);
    LoadIgnorePoint();

    // Both models come before the engine, which is handed the live one and borrows it. Only the
    // live model is filled from the database here.
    mLiveModel.reset(new CammerSingleton(this, cameraIndex));
    liveModel = mLiveModel.get();
    liveModel->LoadDtafromDB(ParameterManager::getInstance()->query);
    mEditModel.reset(new CammerSingleton(this, cameraIndex));
    editModel = mEditModel.get();
    mRecong = std::make_unique<CammerRecong>(liveModel, this);
    recong = mRecong.get();

    HotCameraUpdateROI();
    CameraStart();
    initSetting();

    alarmTimer = new QTimer(this);
    connect(alarmTimer, &QTimer::timeout, this, &CammerWidget::TimerShowAlarm);
    fpsTimer = new QTimer(this);
    connect(fpsTimer, &QTimer::timeout, this, &CammerWidget::TimerFPS);
    fpsTimer->start(Clock::interval(1000));
    mReconnectTimer = new QTimer(this);
    // One reconnection attempt a second while the camera is lost.
    connect(mReconnectTimer, &QTimer::timeout, this, &CammerWidget::reconnectOnce);

    isMaxPara = false;
    moveMode = 0;
    curRoi = -1;
    // The direct connection runs the check inside the emit, so the drawing state it changes is
    // already up to date when the emitting code goes on.
    connect(this, &CammerWidget::clicked, this, &CammerWidget::SlotCheckDoubleClicked, Qt::DirectConnection);
}

// Grabbing is stopped before the camera is closed, and both are skipped for a camera that never
// opened. The buffers are members and are released only after this body, so they outlive the grab.
CammerWidget::~CammerWidget()
{
    if (camera && isOpen) {
        camera->StopGrab();
        camera->Close();
    }
}

// roiOK and roiValue have no initialisers in the class, so each constructor has to call this
// before anything reads a verdict. A region that was never checked then counts as good with value
// 0.
void CammerWidget::clearVerdicts()
{
    for (int s = 0; s < 8; ++s)
        for (int r = 0; r < 100; ++r) {
            roiOK[s][r] = true;
            roiValue[s][r] = 0;
        }
}

int CammerWidget::preparedSteps()
{
    if (gpWPara && gpWPara->sysFun == 3)
        return 8;
    // Clamped to the eight entries of the per-step arrays: a gDNum of 12 gives 8, and -3 gives 0.
    return gDNum < 0 ? 0 : (gDNum > 8 ? 8 : gDNum);
}

// May run once per view: a second call would append new blocks while the old ones stay allocated,
// hence the assertion. Entries of steps beyond the given count keep their null pointers, which is
// how other methods recognise a step without storage.
void CammerWidget::allocateBuffers(int width, int height, int steps)
{
    Q_ASSERT(mBlocks.empty());
    imageW = width > 0 ? width : 0;
    imageH = height > 0 ? height : 0;
    pixelCount = imageW * imageH;
    // For a 640 x 480 picture pixelCount is 307200, and frameLen is 307200 for grey or 1228800 for
    // colour.
    frameLen = gisColor ? pixelCount * 4 : pixelCount;
    steps = steps < 0 ? 0 : (steps > 8 ? 8 : steps);
    const int slotCount = gTempNum > 0 ? gTempNum : 0;

    // The returned pointer addresses the pages themselves and not the vector's element, so it
    // stays valid as mBlocks grows. A size of zero still requests one byte.
    auto block = [this](int bytes) {
        // Zero-filled, and resident only where something is written: a
        // template slot or recent frame that is never stored costs nothing.
        mBlocks.push_back(allocateZeroPages(size_t(bytes > 0 ? bytes : 1)));
        return mBlocks.back().get();
    };
    dispFrame = block(frameLen);
    dispRGBA = reinterpret_cast<unsigned int*>(block(pixelCount * 4));
    // The image wraps dispRGBA without copying or freeing it, so writing that buffer changes what
    // is painted. It is always four bytes per pixel, for grey cameras too.
    dispImage = QImage(reinterpret_cast<uchar*>(dispRGBA), imageW, imageH, imageW * 4, QImage::Format_RGB32);
    rawFrame = block(frameLen);
    detectFrame = block(frameLen);
    grayFrame = gisColor ? block(pixelCount) : nullptr;
    defectMap = block(pixelCount);
    for (int d = 0; d < steps; ++d) {
        // The tables have at least one entry, even with no template slots. make_unique zeroes
        // them, so each tempValid flag starts at 0.
        mSlotTables.push_back(std::make_unique<unsigned char*[]>(size_t(slotCount > 0 ? slotCount : 1)));
        templates[d] = mSlotTables.back().get();
        mFlagTables.push_back(std::make_unique<int[]>(size_t(slotCount > 0 ? slotCount : 1)));
        tempValid[d] = mFlagTables.back().get();
        for (int t = 0; t < slotCount; ++t)
            templates[d][t] = block(frameLen);
        tempCount[d] = 0;
        for (int k = 0; k < 10; ++k)
            recentFrames[d][k] = block(frameLen);
        recentCount[d] = 0;
        isStepRun[d] = false;
        isReTrain[d] = false;
        ignoreMask[d] = block(pixelCount);
        editIgnoreMask[d] = block(pixelCount);
        ignoreEdited[d] = false;
    }
    curRecent = 0;
}

// Captions are read from the language table at this moment, so a later change of gLan does not
// reach them by itself.
void CammerWidget::buildPanel()
{
    sensSlider = new Slider(0, 100, 1, 25, this, QString());
    connect(sensSlider, &Slider::valueChanged, this, &CammerWidget::SlotSensitivity);
    areaSlider = new Slider(0, 1000, 1, 50, this, QString());
    connect(areaSlider, &Slider::valueChanged, this, &CammerWidget::SlotArea);
    minWHSlider = new Slider(0, 10, 1, 25, this, QString());
    connect(minWHSlider, &Slider::valueChanged, this, &CammerWidget::SlotMinWH);
    reserveSlider = new Slider(0, 50000, 1, 25, this, QString());
    connect(reserveSlider, &Slider::valueChanged, this, &CammerWidget::SlotReserve);

    funcLabel = new QLabel(gaLanStr[2][gLan], this);
    QFont font(QStringLiteral("wqy-microhei"));
    font.setPixelSize(30);
    funcLabel->setFont(font);
    QPalette pal = funcLabel->palette();
    pal.setBrush(QPalette::All, QPalette::WindowText, QBrush(Qt::green, Qt::SolidPattern));
    funcLabel->setPalette(pal);

    funcButton = new ColorButton(QString(), this, 3);
    connect(funcButton, &QPushButton::clicked, this, &CammerWidget::SlotChangeFunc);
    paraSwitchButton = new ColorButton(gaLanStr[3][gLan], this, 3);
    connect(paraSwitchButton, &QPushButton::clicked, this, &CammerWidget::SlotChangeParaShow);

    outCombo = new ComboBox(this);
    for (int i = 0; i < 4; ++i)
        outCombo->addItem(tr("N%1").arg(i + 1), i);
    QFont comboFont(QStringLiteral("wqy-microhei"));
    comboFont.setPixelSize(20);
    outCombo->setFont(comboFont);
    outCombo->setItemHeight(50);
    // Connected after the items are added: the first item put into an empty combo box changes its
    // current index, which would otherwise call SlotOutN during construction.
    connect(outCombo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &CammerWidget::SlotOutN);

    nextRoiButton = new ColorButton(gaLanStr[4][gLan], this, 3);
    connect(nextRoiButton, &QPushButton::clicked, this, &CammerWidget::SlotNextROI);
    objectButton = new ColorButton(QString(), this, 3);
    connect(objectButton, &QPushButton::clicked, this, &CammerWidget::SlotChangeObject);
    auto repeatButton = [this](void (CammerWidget::*slot)()) {
        auto* b = new ColorButton(tr(""), this, 3);
        b->SetRepeat();
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    add10Button = repeatButton(&CammerWidget::SlotAdd10);
    add1Button = repeatButton(&CammerWidget::SlotAdd1);
    sub1Button = repeatButton(&CammerWidget::SlotSub1);
    sub10Button = repeatButton(&CammerWidget::SlotSub10);
    // The panel's sizes are fixed; a longer caption (English) is fitted into them.
    for (ColorButton* b :
         {funcButton, paraSwitchButton, nextRoiButton, objectButton, add10Button, add1Button, sub1Button, sub10Button})
        b->setFitCaption(true);

    // The bottom row: x from/to inclusive, 75 pixels high above the screen's bottom edge.
    auto bottomButton = [this](const QString& text, int x1, int x2) {
        auto* b = new ColorButton(text, this, 4);
        // Both corners belong to the rectangle, so 350 to 529 is 180 pixels wide, and the next
        // button starting at 540 leaves a gap of 10.
        b->setGeometry(QRect(QPoint(x1, gShowH - 80), QPoint(x2, gShowH - 6)));
        b->setFitCaption(true);

        return b;
    };
    syncButton = bottomButton(tr("同步参数"), 350, 529);
    connect(syncButton, &QPushButton::clicked, this, &CammerWidget::SlotSyncParam);
    moveToggle = bottomButton(gaLanStr[5][gLan], 540, 649);
    moveToggle->setCheckable(true);
    // toggled fires for a click as well as for a state set from code, so the panel is refreshed in
    // both cases.
    connect(moveToggle, &QPushButton::toggled, this, [this](bool on) {
        moveToggle->setChecked(on);
        ShowHideROIPara();
    });
    moveUpButton = bottomButton(gaLanStr[5][gLan], 660, 819);
    moveDownButton = bottomButton(gaLanStr[6][gLan], 830, 989);
    moveLeftButton = bottomButton(gaLanStr[7][gLan], 1000, 1159);
    moveRightButton = bottomButton(gaLanStr[8][gLan], 1170, 1329);
    for (ColorButton* b : {moveUpButton, moveDownButton, moveLeftButton, moveRightButton})
        b->SetRepeat();
    connect(moveUpButton, &QPushButton::clicked, this, &CammerWidget::SlotMoveT);
    connect(moveDownButton, &QPushButton::clicked, this, &CammerWidget::SlotMoveB);
    connect(moveLeftButton, &QPushButton::clicked, this, &CammerWidget::SlotMoveL);
    connect(moveRightButton, &QPushButton::clicked, this, &CammerWidget::SlotMoveR);
    moveAllButton = bottomButton(QString(), 1340, 1519);
    connect(moveAllButton, &QPushButton::clicked, this, &CammerWidget::SlotMoveAll);

    // A child that is not hidden explicitly appears together with its parent, so each control is
    // hidden here until the panel is wanted.
    for (QWidget* w : std::initializer_list<QWidget*>{
             sensSlider, areaSlider,    minWHSlider,  reserveSlider,  funcLabel,      funcButton,      paraSwitchButton,
             outCombo,   nextRoiButton, objectButton, add10Button,    add1Button,     sub1Button,      sub10Button,
             syncButton, moveToggle,    moveUpButton, moveDownButton, moveLeftButton, moveRightButton, moveAllButton})
        w->hide();
    lastRoi = -1;
}

// Template slotCount of every prepared step from "./cammer<c><d>/template<t>.bmp";
// a step without any taught template (no file, or none whole) gets the
// generated one in slot 0 (settleTemplates).
void CammerWidget::loadTemplates(int steps)
{
    const int depth = gisColor ? 32 : 8;
    for (int d = 0; d < steps && d < 8; ++d) {
        if (!templates[d] || !tempValid[d])
            continue; // a step without storage (the steps prepared at the start are fewer)
        standIn[d] = false;
        for (int t = 0; t < gTempNum; ++t) {
            unsigned char* slot = templates[d][t];
            const QString file = QStringLiteral("./cammer%1%2/template%3.bmp").arg(cameraIndex + 1).arg(d + 1).arg(t);
            const QImage img = readTaughtFile(file);
            if (!img.isNull() && img.width() == imageW && img.height() == imageH && img.depth() == depth) {
                // Copied row by row because QImage pads its lines to four bytes while the slots
                // are packed: an 8-bit picture 1022 pixels wide has lines of 1024 bytes, of which
                // 1022 are taken.
                const int rowBytes = imageW * depth / 8;
                for (int y = 0; y < imageH; ++y)
                    std::memcpy(slot + size_t(y) * size_t(rowBytes), img.constScanLine(y), size_t(rowBytes));
                tempValid[d][t] = 1;
            } else {
                tempValid[d][t] = 0; // the slot stays as allocated: zero, and not resident
            }
        }
        settleTemplates(d);
    }
}

// Does nothing for a view without buffers. The shown slot returns to 0, since the one shown before
// may no longer hold a template.
void CammerWidget::reloadTaught()
{
    if (mBlocks.empty())
        return;
    // The masks first: the templates' settling trains on both.
    LoadIgnorePoint();
    loadTemplates(preparedSteps());
    curTemp = 0;
}

// The generated stand-in: white over the middle half of the image, black
// around it. Counted only while the step has no taught template: beside a
// taught picture it would widen what the detection accepts to nearly any
// picture. The step's matchers are trained again at once, as a start trains
// a step in use on what it loads: no check judges on templates the slots no
// longer hold.
void CammerWidget::settleTemplates(int step)
{
    if (step < 0 || step > 7 || !templates[step] || !tempValid[step] || gTempNum < 1)
        return;
    // Slot 0 is left out while standIn is set. A caller that stores a taught picture there must
    // therefore clear standIn before settling, or the picture is not counted and may be wiped
    // below.
    int taught = 0;
    for (int t = 0; t < gTempNum; ++t)
        if (tempValid[step][t] && !(t == 0 && standIn[step]))
            ++taught;
    unsigned char* slot = templates[step][0];
    if (taught > 0 && standIn[step]) {
        standIn[step] = false;
        tempValid[step][0] = 0;
        clearZeroPages(slot, size_t(frameLen));
    } else if (taught == 0 && !standIn[step]) {
        const size_t bpp = gisColor ? 4 : 1;
        // For 640 x 480 this gives columns 160 to 480 and rows 120 to 360, both ends included: 321
        // x 241 white pixels. The slot is cleared first because it may still hold a removed
        // picture.
        const int x1 = imageW / 4, x2 = 3 * (imageW / 4), y1 = imageH / 4, y2 = 3 * (imageH / 4);
        clearZeroPages(slot, size_t(frameLen));
        for (int y = y1; y <= y2 && y < imageH; ++y)
            if (x1 < imageW)
                std::memset(slot + (size_t(y) * size_t(imageW) + size_t(x1)) * bpp, 255,
                            size_t(std::min(x2, imageW - 1) - x1 + 1) * bpp);
        tempValid[step][0] = 1;
        standIn[step] = true;
    }
    int count = 0;
    for (int t = 0; t < gTempNum; ++t)
        count += tempValid[step][t] ? 1 : 0;
    tempCount[step] = count;
    // The engine is missing while the view is being constructed, and steps that are not enabled
    // are left untrained.
    if (recong && gpWPara && gpWPara->detectEnable[step]) {
        recong->CreateShape(step);
        recong->VarTrain(step);
    }
}

// Two presses pair up when less than 800 ms and less than 20 pixels on each axis lie between them:
// 500 ms and an offset of (15, 10) pass, exactly 800 ms does not. Each press replaces the stored
// one even after a match, so a third quick tap pairs with the second.
void CammerWidget::SlotCheckDoubleClicked(QPoint point)
{
    // The double-tap window is a duration: on the monotonic clock, so a
    // clock set back does not make any two taps a double tap.
    const qint64 now = Clock::monotonicMs();
    if (!gHavePress) {
        gHavePress = true;
        gPressTime = now;
        gPressPoint = point;
        return;
    }
    const QPoint before = gPressPoint;
    const bool closeInTime = now - gPressTime < 800 && std::abs(before.x() - point.x()) < 20;
    gPressTime = now;
    gPressPoint = point;
    if (!closeInTime || std::abs(before.y() - point.y()) >= 20)
        return;
    // A double click acts only during continuous drawing. The press has been recorded by then, so
    // pairing keeps working whatever the mode.
    if (!gpWPara || !gpWPara->isContinueDraw || gSource != 0 || !gpVisionHooks)
        return;
    switch (gpVisionHooks->drawMode()) {
    case 2:
        if (gpVisionHooks->drawHand()) {
            gpVisionHooks->repeatDrawTool(DrawTool::Hand);
        } else {
            // The polygon loses its last node, and the test keeps the count from going below zero.
            if (drawPointCount > 0)
                --drawPointCount;
            isPolygonClosed = true;
            gpVisionHooks->repeatDrawTool(DrawTool::Polygon);
        }
        break;
    case 4:
        gpVisionHooks->repeatDrawTool(DrawTool::Circle);
        break;
    case 1:
        gpVisionHooks->repeatDrawTool(DrawTool::Rect);
        break;
    default:
        break;
    }
}

// Flips alarmBlink between 0 and 1 on each tick while the result is bad. Once isOK is set it
// resets the phase and stops its own timer, and the final update repaints without the blink.
void CammerWidget::TimerShowAlarm()
{
    if (isOK) {
        alarmBlink = 0;
        if (alarmTimer)
            alarmTimer->stop();
    } else if (alarmBlink == 0) {
        alarmBlink = 1;
    } else if (alarmBlink == 1) {
        alarmBlink = 0;
    }
    update();
}

void CammerWidget::TimerFPS()
{
    if (camera)
        camera->GetFps(&fps);
}

void CammerWidget::setWinSW()
{
    winScaleX = float(width()) / float(gShowW);
}

void CammerWidget::setWinSH()
{
    winScaleY = float(height()) / float(gShowH);
}

// Without a picture width the old factor is kept, initially 1, instead of dividing by zero. It
// depends on the widget's size and has to be computed again after a resize.
void CammerWidget::setShowSW()
{
    if (imageW > 0)
        showScaleX = float(width()) / float(imageW);
}

void CammerWidget::setShowSH()
{
    if (imageH > 0)
        showScaleY = float(height()) / float(imageH);
}

// The working mode picks the block of names: mode 2 with step 3 reads entry 375, mode 3 with step
// 7 reads 484, and other modes name steps 0 and 1 only. Steps without a name give an empty string,
// and missing parameters count as mode 0.
QString CammerWidget::stepName(int d)
{
    const int sysFun = gpWPara ? gpWPara->sysFun : 0;
    if (d < 0 || d > 7)
        return QString();
    if (sysFun == 1 || sysFun == 2)
        return d < 4 ? gaLanStr[372 + d][gLan] : QString();
    if (sysFun == 3)
        return gaLanStr[477 + d][gLan];
    return d < 2 ? gaLanStr[263 + d][gLan] : QString();
}

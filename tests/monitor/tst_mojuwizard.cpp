// The main window: camera tiling and zoom arithmetic, construction with
// folder cameras, the panel LEDs and backlight, and the first output word
// the IO board sees.
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTimer>
#include <QJsonArray>
#include <QtTest>
#include <fcntl.h>
#include <memory>

#include "core/failimages.h"
#include "core/parametermanager.h"
#include "modalanswerer.h"
#include "monitor/cameralayout.h"
#include "monitor/controlport.h"
#include "monitor/panelcontrol.h"
#include "monitor/recordlog.h"
#include "monitor/savefailimagethread.h"
#include "platform/commandrunner.h"
#include "platform/devicecontrol.h"
#include "platform/syspaths.h"
#include "vision/cammerrecongnize.h"
#include "vision/cammersingleton.h"
#include "vision/cammerwidget.h"
#include "waits.h"
#include "widgets/indexbutton.h"
#include "widgets/numberinput.h"
#include "widgets/slider.h"
#include "widgets/warnbox.h"
#include "windowfixture.h"

using Rects = QVector<QRect>;

namespace {

// Rectangle from (l, t) to (r, b), edges inclusive.
QRect edges(int l, int t, int r, int b)
{
    return QRect(QPoint(l, t), QPoint(r, b));
}

} // namespace

class TestMoJuWizard : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { WindowFixture::initProgram(); }
    void init();
    void cleanup() { f.reset(); }

    void tiles_data();
    void tiles();
    void zoomOffsetKeepsTheImagePointUnderTheFinger();

    void construction_data();
    void construction();
    void zoomAndPanOnASingleCamera();

    void ledByteAndRequests();
    void backlight_data();
    void backlight();

    void firstOutputWordCutsTheClamp();
    void storedRegionPastThePictureIsNamed();

private:
    void startCameras(int n) { f->startCameras(n); }
    void buildWindow() { f->buildWindow(); }

    std::unique_ptr<WindowFixture> f;
};

void TestMoJuWizard::init()
{
    f = std::make_unique<WindowFixture>(WindowFixture::Backup::SameAsRunning);
    QVERIFY2(f->inst->isValid(), qPrintable(f->inst->error()));
    linux_kernel_proc_version = QStringLiteral("Linux version 5.15.0-91-generic (buildd)");
}

void TestMoJuWizard::tiles_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("current");
    QTest::addColumn<Rects>("views");
    QTest::addColumn<QSize>("tile");
    QTest::addColumn<bool>("factors");

    const QRect full = edges(0, 0, 1919, 1079);
    QTest::newRow("none") << 1920 << 1080 << 0 << 0 << Rects{} << QSize() << false;
    QTest::newRow("one fills the window, factors kept")
        << 1920 << 1080 << 1 << 1 << Rects{full} << QSize(1920, 1080) << false;
    QTest::newRow("two side by side") << 1920 << 1080 << 2 << 2
                                      << Rects{edges(0, 0, 959, 1079), edges(960, 0, 1919, 1079)} << QSize(960, 1080)
                                      << true;
    QTest::newRow("three leave the last quarter empty")
        << 1920 << 1080 << 3 << 3 << Rects{edges(0, 0, 959, 539), edges(960, 0, 1919, 539), edges(0, 540, 959, 1079)}
        << QSize(960, 540) << true;
    QTest::newRow("four in 2 x 2") << 1920 << 1080 << 4 << 4
                                   << Rects{edges(0, 0, 959, 539), edges(960, 0, 1919, 539), edges(0, 540, 959, 1079),
                                            edges(960, 540, 1919, 1079)}
                                   << QSize(960, 540) << true;
    QTest::newRow("five: thirds one pixel wide, last tile empty")
        << 1920 << 1080 << 5 << 5
        << Rects{edges(0, 0, 640, 539), edges(641, 0, 1281, 539), edges(1282, 0, 1922, 539), edges(0, 540, 640, 1079),
                 edges(641, 540, 1281, 1079)}
        << QSize(641, 540) << true;
    QTest::newRow("six: right column past the edge")
        << 1920 << 1080 << 6 << 6
        << Rects{edges(0, 0, 640, 539),    edges(641, 0, 1281, 539),    edges(1282, 0, 1922, 539),
                 edges(0, 540, 640, 1079), edges(641, 540, 1281, 1079), edges(1282, 540, 1922, 1079)}
        << QSize(641, 540) << true;
    QTest::newRow("seven leave the last tile empty")
        << 1920 << 1080 << 7 << 7
        << Rects{edges(0, 0, 479, 539),      edges(480, 0, 959, 539),  edges(960, 0, 1439, 539),
                 edges(1440, 0, 1919, 539),  edges(0, 540, 479, 1079), edges(480, 540, 959, 1079),
                 edges(960, 540, 1439, 1079)}
        << QSize(480, 540) << true;
    QTest::newRow("eight in 4 x 2") << 1920 << 1080 << 8 << 8
                                    << Rects{edges(0, 0, 479, 539),       edges(480, 0, 959, 539),
                                             edges(960, 0, 1439, 539),    edges(1440, 0, 1919, 539),
                                             edges(0, 540, 479, 1079),    edges(480, 540, 959, 1079),
                                             edges(960, 540, 1439, 1079), edges(1440, 540, 1919, 1079)}
                                    << QSize(480, 540) << true;
    QTest::newRow("odd size rounds toward zero")
        << 1001 << 601 << 3 << 3 << Rects{edges(0, 0, 499, 299), edges(500, 0, 999, 299), edges(0, 300, 499, 599)}
        << QSize(500, 300) << true;
    QTest::newRow("one of four alone, the others hidden")
        << 1920 << 1080 << 4 << 2 << Rects{QRect(), QRect(), full, QRect()} << QSize(1920, 1080) << true;
    QTest::newRow("one of eight alone") << 1920 << 1080 << 8 << 7
                                        << Rects{QRect(), QRect(), QRect(), QRect(), QRect(), QRect(), QRect(), full}
                                        << QSize(1920, 1080) << true;
}

void TestMoJuWizard::tiles()
{
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, count);
    QFETCH(int, current);
    QFETCH(Rects, views);
    QFETCH(QSize, tile);
    QFETCH(bool, factors);
    const CameraLayout layout = cameraLayout(width, height, count, current);
    QCOMPARE(layout.views, views);
    QCOMPARE(layout.tile, tile);
    QCOMPARE(layout.updateFactors, factors);
}

void TestMoJuWizard::zoomOffsetKeepsTheImagePointUnderTheFinger()
{
    // From no zoom to 2x around (100, 50): that point stays where it was.
    ZoomOffset z = zoomOffset(0, 0, 1.0, 2.0f, 100, 50);
    QCOMPARE(z.x, -100.0);
    QCOMPARE(z.y, -50.0);
    // 2x to 3x around (30, 40) with offsets (-100, -50).
    z = zoomOffset(-100, -50, 2.0, 3.0f, 30, 40);
    QCOMPARE(z.x, double(30.0f - 65.0f * 3.0f));
    QCOMPARE(z.y, double(40.0f - 45.0f * 3.0f));
    // Single precision of the quotient: 1/3 rounded before the product.
    z = zoomOffset(0, 0, 3.0, 1.5f, 1, 0);
    QCOMPARE(z.x, double(1.0f - float(1.0 / 3.0) * 1.5f));
    // Exactly 1.0 resets.
    z = zoomOffset(-100, -50, 2.0, 1.0f, 30, 40);
    QCOMPARE(z.x, 0.0);
    QCOMPARE(z.y, 0.0);
}

void TestMoJuWizard::construction_data()
{
    QTest::addColumn<int>("cameras");
    QTest::newRow("none") << 0;
    QTest::newRow("one") << 1;
    QTest::newRow("four") << 4;
    QTest::newRow("eight") << 8;
}

void TestMoJuWizard::construction()
{
    QFETCH(int, cameras);
    f->para->pydNum = 30;
    f->para->inTime = 4;
    f->para->minInTime = 3;
    f->para->pulse0 = 7;
    f->para->pulse3 = 2;
    startCameras(cameras);
    buildWindow();
    MoJuWizard& w = *f->win;

    // The window takes the primary screen's size: the panel's 1920 x 1080
    // when the run is on the panel-sized virtual screen (which says so in
    // MM_EXPECT_SCREEN), the smaller offscreen screen otherwise.
    QCOMPARE(gpWin, &w);
    const int W = QGuiApplication::primaryScreen()->geometry().width();
    const int H = QGuiApplication::primaryScreen()->geometry().height();
    const QString expected = qEnvironmentVariable("MM_EXPECT_SCREEN");
    if (!expected.isEmpty())
        QCOMPARE(QStringLiteral("%1x%2").arg(W).arg(H), expected);
    QCOMPARE(QSize(gShowW, gShowH), QSize(W, H));
    QCOMPARE(w.size(), QSize(W, H));
    QCOMPARE(numCamera, cameras);
    QCOMPARE(w.curCamera, cameras == 1 ? 0 : cameras);
    // The shared boxes and keypads exist and belong to the window now.
    QVERIFY(gpWarnBox && gpChooseBox && gpLostCameraWarnBox && gpProductAlarmWarnBox && gpNumPad && gpNumCharPad);
    for (QObject* o : {static_cast<QObject*>(gpWarnBox), static_cast<QObject*>(gpChooseBox),
                       static_cast<QObject*>(gpLostCameraWarnBox), static_cast<QObject*>(gpProductAlarmWarnBox),
                       static_cast<QObject*>(gpNumPad), static_cast<QObject*>(gpNumCharPad)})
        QCOMPARE(o->parent(), &w);
    // The boxes stay windows of their own and none shows with the window.
    w.show();
    for (QWidget* box : {static_cast<QWidget*>(gpWarnBox), static_cast<QWidget*>(gpChooseBox),
                         static_cast<QWidget*>(gpLostCameraWarnBox), static_cast<QWidget*>(gpProductAlarmWarnBox)}) {
        QVERIFY(box->isWindow());
        QVERIFY(!box->isVisible());
    }

    // Views where the layout puts them; none at all: the empty view area.
    const CameraLayout layout = cameraLayout(W, H, cameras, w.curCamera);
    for (int i = 0; i < 8; ++i) {
        if (i >= cameras) {
            QVERIFY(!w.camWidgets[i]);
            continue;
        }
        QVERIFY(w.camWidgets[i]);
        QCOMPARE(w.camWidgets[i]->geometry(), layout.views.at(i));
        QVERIFY(!w.camWidgets[i]->isHidden());
        if (cameras > 1) {
            QCOMPARE(w.camWidgets[i]->winScaleX, float(layout.tile.width()) / float(W));
            QCOMPARE(w.camWidgets[i]->showScaleY, float(H / 2) / 48.0f);
        }
    }
    if (cameras == 0) {
        QVERIFY(w.noCameraView);
        QCOMPARE(w.noCameraView->geometry(), QRect(0, 0, W, H));
        QVERIFY(!w.noCameraView->isHidden());
        QCOMPARE(w.shownCamera(), -1);
    } else {
        QVERIFY(!w.noCameraView);
    }

    // Fixed widgets.
    QCOMPARE(w.helpButton->geometry(), QRect(5, 300, 70, 70));
    QCOMPARE(w.versionLabel->geometry(), QRect(W - 240, H - 50, 240, 30));
    QCOMPARE(w.versionLabel->text(), QStringLiteral("Ver:18.14.1.74"));
    QCOMPARE(w.modeLabel->geometry(), QRect(W - 240, H - 85, 240, 30));
    QCOMPARE(w.modeLabel->text(), QStringLiteral("模式: 标准"));
    QCOMPARE(w.statusLabel->geometry(), QRect(W - 240, H - 120, 240, 30));
    QCOMPARE(w.zoomSlider->geometry(), QRect((W - 1000) / 2, H - 125, 1000, 35));
    QCOMPARE(w.zoomSlider->slider->minimum(), 100);
    QCOMPARE(w.zoomSlider->slider->maximum(), 500);

    // Timers: interval, single shot, running after construction.
    struct Expect
    {
        QTimer* timer;
        int interval;
        bool singleShot;
        bool active;
    };
    const Expect timers[] = {
        {w.runTimer, 5, true, true},
        {w.dateCheckTimer, 60000, false, true},
        {w.ledTimer, 1000, false, true},
        {w.screenOffTimer, 30000, false, true},
    };
    for (const Expect& e : timers) {
        QVERIFY(e.timer);
        QCOMPARE(e.timer->parent(), &w);
        QCOMPARE(e.timer->interval(), e.interval);
        QCOMPARE(e.timer->isSingleShot(), e.singleShot);
        QCOMPARE(e.timer->isActive(), e.active);
    }
    // The cycle's delays, pulses and displays are deadlines of its engine:
    // none counts after construction.
    QCOMPARE(w.cycleEngine->nextDeadline(), Cycle::kNever);

    // Folders per camera and detection, the log folder, the log date, the counter file.
    for (int c = 1; c <= 8; ++c) {
        for (int d = 1; d <= 8; ++d) {
            const bool want = c <= cameras;
            const QString base = QStringLiteral("alarmimage/camera%1/detect%2/").arg(c).arg(d);
            QCOMPARE(QDir(f->inst->path(base + QStringLiteral("NG"))).exists(), want);
            QCOMPARE(QDir(f->inst->path(base + QStringLiteral("OK"))).exists(), want);
            QCOMPARE(QDir(f->inst->path(QStringLiteral("cammer%1%2").arg(c).arg(d))).exists(), want);
            QCOMPARE(QDir(f->inst->path(QStringLiteral("originalimage/cammer%1%2").arg(c).arg(d))).exists(), want);
        }
    }
    if (cameras > 0)
        QCOMPARE(QDir(w.alarmDirs[cameras - 1][7][0].path()).absolutePath(),
                 QDir(f->inst->path(QStringLiteral("alarmimage/camera%1/detect8/NG")).arg(cameras)).absolutePath());
    // Failure-image buffers for the cameras in use, and the worker that saves them.
    for (int c = 0; c < 8; ++c)
        for (int d = 0; d < 8; ++d)
            QCOMPARE(gpFailImage[c][d][0] != nullptr && gpFailImage[c][d][1] != nullptr, c < cameras);
    QVERIFY(gpSaveFialImageThread && gpSaveFialImageThread->isRunning());
    QVERIFY(QDir(f->inst->path(QStringLiteral("RECORD"))).exists());
    QVERIFY(QDir(f->inst->path(QStringLiteral("cnt_net/workspace"))).exists());
    QCOMPARE(QFileInfo(w.countSettings->fileName()).fileName(), QStringLiteral("count.ini"));
    QVERIFY(!w.recordLog->date().isEmpty());
    QFile date(f->inst->path(QStringLiteral("time.txt")));
    QVERIFY(date.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(date.readAll()).trimmed(), w.recordLog->date());

    // This first start with every camera there stores their order; the
    // start record names the cameras.
    QStringList started;
    for (int i = 0; i < cameras; ++i)
        started << QStringLiteral("Save SN %1: C%2|info").arg(i + 1).arg(i);
    started << QStringLiteral("程序启动，相机数%1|info").arg(cameras);
    QCOMPARE(WindowFixture::records(), started);
}

void TestMoJuWizard::zoomAndPanOnASingleCamera()
{
    f->para->isUseMScale = 1;
    startCameras(2);
    buildWindow();
    MoJuWizard& w = *f->win;
    QCOMPARE(w.shownCamera(), -1);
    QVERIFY(w.zoomSlider->isHidden()); // tiled: no zoom

    // A touched tile is shown alone: the slider appears, the others hide.
    w.curCamera = 1;
    w.ChangeCammer();
    QCOMPARE(w.shownCamera(), 1);
    QVERIFY(w.camWidgets[0]->isHidden());
    QCOMPARE(w.camWidgets[1]->geometry(), QRect(0, 0, gShowW, gShowH));
    QCOMPARE(w.camWidgets[1]->winScaleX, 1.0f);
    QCOMPARE(w.camWidgets[0]->showScaleX, float(gShowW) / 64.0f); // hidden views get the factors too
    QVERIFY(!w.zoomSlider->isHidden());

    // At scale 1.0 panning does nothing, not even move the anchor.
    w.mLastX = 10;
    w.updateMScale(50, 60);
    QCOMPARE(w.mOffsetX, 0.0);
    QCOMPARE(w.mLastX, 10);

    // The slider zooms around the touched image point; then panning moves it.
    w.mImageX = 100;
    w.mImageY = 50;
    w.zoomSlider->slider->setValue(200);
    QCOMPARE(w.mScale, 2.0);
    QCOMPARE(w.zoomScale(), 2.0f);
    QCOMPARE(w.mOffsetX, -100.0);
    QCOMPARE(w.mOffsetY, -50.0);
    w.updateMScale(30, 70);
    QCOMPARE(w.mOffsetX, -80.0); // anchor x 10
    QCOMPARE(w.mOffsetY, 0.0);   // anchor y 0: 20 down would bare the view's top
    QCOMPARE(w.mLastX, 30);
    QCOMPARE(w.mLastY, 70);
    // However far it is dragged, the picture stays on the whole view.
    w.updateMScale(5030, -4930);
    QCOMPARE(w.mOffsetX, 0.0);
    QCOMPARE(w.mOffsetY, -double(gShowH));
    w.updateMScale(-5000, 70);
    QCOMPARE(w.mOffsetX, -double(gShowW));
    QCOMPARE(w.mOffsetY, 0.0);
    // So does a zoom out near an edge.
    w.updateMScale(-5000, -5000);
    w.zoomSlider->slider->setValue(150);
    QCOMPARE(w.mScale, 1.5);
    QCOMPARE(w.mOffsetX, -0.5 * gShowW);
    QCOMPARE(w.mOffsetY, -0.5 * gShowH);

    // Back to all tiles: zoom reset, views shown again, slider hidden.
    w.curCamera = numCamera;
    w.ChangeCammer();
    QCOMPARE(w.mScale, 1.0);
    QCOMPARE(w.mOffsetX, 0.0);
    QVERIFY(!w.camWidgets[0]->isHidden());
    QVERIFY(w.zoomSlider->isHidden());
    QCOMPARE(w.zoomSlider->slider->value(), 100);
}

void TestMoJuWizard::ledByteAndRequests()
{
    // Without "/dev/led" the byte changes but nothing is sent. All bits back
    // to 1 (the LED timer of an earlier window may have toggled LED 5).
    gfLED = 0;
    for (int led = 0; led < 8; ++led)
        LEDOnOff(led, 1);
    LEDOnOff(6, 0);
    QVERIFY(DeviceControl::recorded().isEmpty());
    LEDOnOff(6, 1);

    QVERIFY(TestInstall::writeFile(f->inst->sysroot() + QStringLiteral("/dev/led"), QByteArray()));
    gfLED = ::open(SysPaths::mapNative(QStringLiteral("/dev/led")).constData(), O_RDWR);
    QVERIFY(gfLED > 0);
    LEDOnOff(6, 0); // all bits but 6
    LEDOnOff(5, 2); // only the lowest bit counts: clears 5
    LEDOnOff(5, 3);
    LEDOnOff(8, 0); // no such LED
    LEDOnOff(6, 1);
    const QList<unsigned long> want{0x5A0180BFUL, 0x5A01809FUL, 0x5A0180BFUL, 0x5A0180FFUL};
    QCOMPARE(DeviceControl::recorded(), want);
}

void TestMoJuWizard::backlight_data()
{
    QTest::addColumn<QString>("kernel");
    QTest::addColumn<bool>("device");
    QTest::addColumn<bool>("file");
    QTest::newRow("6.x generic: switch file") << "Linux version 6.5.0-35-generic (buildd@lcy02)" << true << true;
    QTest::newRow("5.x: led device") << "Linux version 5.15.0-91-generic (buildd)" << true << false;
    QTest::newRow("5.x without the device: state only") << "Linux version 5.15.0-91-generic (buildd)" << false << false;
}

void TestMoJuWizard::backlight()
{
    QFETCH(QString, kernel);
    QFETCH(bool, device);
    QFETCH(bool, file);
    buildWindow();
    linux_kernel_proc_version = kernel;
    if (device) {
        QVERIFY(TestInstall::writeFile(f->inst->sysroot() + QStringLiteral("/dev/led"), QByteArray()));
        gfLED = ::open(SysPaths::mapNative(QStringLiteral("/dev/led")).constData(), O_RDWR);
    }
    const QString blFile = f->inst->sysroot() + QStringLiteral("/sys/class/backlight/intel_backlight/bl_power");
    if (file)
        QVERIFY(TestInstall::writeFile(blFile, "0\n"));
    DeviceControl::clearRecorded();
    CommandRunner::instance().clearRecorded();
    auto blValue = [&] {
        QFile f(blFile);
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    };

    LCDOnOff(0);
    QCOMPARE(f->win->isScreenOff, 1);
    if (file)
        QCOMPARE(blValue(), QStringLiteral("1\n"));
    LCDOnOff(0); // nothing suppresses a repeated call
    LCDOnOff(1);
    QCOMPARE(f->win->isScreenOff, 0);
    if (file)
        QCOMPARE(blValue(), QStringLiteral("0\n"));

    const QList<unsigned long> ioctls =
        device && !file ? QList<unsigned long>{0x5A018A00UL, 0x5A018A00UL, 0x5A018B00UL} : QList<unsigned long>{};
    QCOMPARE(DeviceControl::recorded(), ioctls);
    QVERIFY(CommandRunner::instance().recorded().isEmpty()); // never through a shell

    // The screen-off timer darkens the screen.
    f->win->TimerLCD();
    QCOMPARE(f->win->isScreenOff, 1);
    QVERIFY(!f->win->screenOffTimer->isActive());
}

// Default parameters: detection start resets the outputs before the IO
// thread runs, but no check of the mould has passed since the start: the
// board's first word has the clamp cut, outputs 4 to 7 at their inverted
// rest level, and no word after it permits the close.
void TestMoJuWizard::firstOutputWordCutsTheClamp()
{
    QVERIFY(QDir().mkpath(f->inst->sysroot() + QStringLiteral("/dev")));
    gisCOM = 3;
    f->para->isCom = 3;
    IoBoardSim sim(f->inst->sysroot() + QStringLiteral("/dev/ttyS3"));
    QVERIFY(sim.isReady());

    buildWindow();
    QCOMPARE(gDataOut, 0x0F1);
    gpControlIO->InitIOThread();
    QString out;
    QTRY_VERIFY_WITH_TIMEOUT((out = sim.line("stats"), out.contains(QLatin1String("out=241"))), kWaitMs);
    // Every word the board received has the clamp cut: no command 1 of another value.
    const QString cmd1 = sim.line("cmd1");
    for (const QString& v : cmd1.split(QLatin1Char(' '), Qt::SkipEmptyParts).mid(1))
        QCOMPARE(v.toInt(), 0x0F1);
}

// A stored region whose picture box reaches past the picture (a ring of
// radius 600 about (200, 200) on the screen, on pictures of 64 x 48) is
// named on the panel when detection starts, once: the runs after it are NG
// without a word more. The rectangle beside it is not named.
void TestMoJuWizard::storedRegionPastThePictureIsNamed()
{
    startCameras(1);
    gShowW = 1920; // the stored values as a panel writes them
    gShowH = 1080;
    ParameterManager* pm = ParameterManager::getInstance();
    pm->init();
    {
        std::unique_ptr<CammerSingleton> stored(new CammerSingleton(nullptr, 0));
        stored->LoadDtafromDB(pm->query); // creates the empty row
        stored->roiCount[1] = 2;
        stored->roiType[1][0] = CammerSingleton::KindRect;
        stored->funcType[1][0] = 5;
        stored->SetRoiInfo(1, 0, QJsonArray{30, 30, 100, 100});
        stored->roiType[1][1] = CammerSingleton::KindCircle;
        stored->funcType[1][1] = 5;
        stored->SetRoiInfo(1, 1, QJsonArray{200, 200, 0, 600});
        QVERIFY(stored->SaveDatatoDB(pm->query));
    }
    buildWindow();
    MoJuWizard& w = *f->win;
    CammerWidget& v = *w.camWidgets[0];
    QCOMPARE(v.liveModel->circles[1][1].radius, 600);
    WarnBox* told = w.regionsNoticeBox;
    QVERIFY(told && told->isVisible());
    const QString text = told->text();
    QVERIFY2(text.contains(gaLanStr[218][gLan].arg(1).arg(CammerWidget::stepName(1)) + gaLanStr[592][gLan].arg(2)),
             qPrintable(text));
    QVERIFY2(!text.contains(gaLanStr[592][gLan].arg(1)), qPrintable(text));

    told->hide();
    v.recong->Run(1);
    v.recong->Run(1);
    QVERIFY(!v.isOK);
    QVERIFY(!told->isVisible());
}

QTEST_MAIN(TestMoJuWizard)
#include "tst_mojuwizard.moc"

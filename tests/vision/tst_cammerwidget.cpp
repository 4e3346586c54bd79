// The camera view over folder cameras: construction with its buffers,
// templates, models, engine, panel and timers; camera control and the loss
// and reconnection of a camera; failure, re-train and ignore-mask images;
// the drawing of every image source.
#include <QPaintEngine>
#include <QPainter>
#include <QSignalSpy>
#include <QTextItem>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "camtestutil.h"
#include "core/failimages.h"
#include "core/main.h"
#include "core/maininit.h"
#include "core/mainhooks.h"
#include "core/parametermanager.h"
#include "core/wizardpara.h"
#include "diskfaults.h"
#include "logwatch.h"
#include "platform/clock.h"
#include "testinstall.h"
#include "vision/cameramanager.h"
#include "vision/cammerrecongnize.h"
#include "vision/cammersingleton.h"
#include "vision/cammerwidget.h"
#include "vision/visionhooks.h"
#include "waits.h"
#include "widgets/indexbutton.h"
#include "widgets/slider.h"

using namespace CamTest;

namespace {

const QSize kFrame(64, 48);

// Stands in for the main window: answers the views' questions from plain
// fields and records what they report.
struct Window : VisionHooks, MainHooks
{
    int editingStep() const override { return editStep; }
    int detectingStep() const override { return curStep; }
    void lostCamera(int camera) override { lost << camera; }
    void cameraSizeChanged(int camera, QSize was, QSize now) override
    {
        sizes << QStringLiteral("%1: %2x%3 -> %4x%5")
                     .arg(camera + 1)
                     .arg(was.width())
                     .arg(was.height())
                     .arg(now.width())
                     .arg(now.height());
    }
    bool settingsPageShowing() const override { return pageShowing; }
    int alarmState() const override { return alarm; }
    int runState() const override { return run; }
    int cyclePhase() const override { return phase; }
    bool safeDoorTrigger() const override { return safeDoor; }
    int ngState(int, int) const override { return ng; }
    void setNgState(int, int, int state) override { ng = state; }
    qint64 failCycleCount(int) const override { return 3; }
    qint64 allCycleCount(int) const override { return 7; }
    bool resultShowing() const override { return showing; }
    void repeatDrawTool(DrawTool tool) override { tools << int(tool); }
    int drawMode() const override { return mode; }
    RecordPicture recordPicture() const override { return record; }

    void InsertRecord(QString remark, QString type) override { records << remark + QLatin1Char('|') + type; }
    void FLushAll() override {}
    bool saveMode() const override { return false; }
    void setSaveMode(bool) override {}

    int editStep = 0, curStep = 0, alarm = 0, run = 1, phase = 3, ng = 0, mode = 0;
    bool pageShowing = false, safeDoor = false, showing = false;
    QList<int> lost, tools;
    QStringList records, sizes;
    RecordPicture record;
};

// Collects the texts a widget paints.
class TextEngine : public QPaintEngine
{
public:
    TextEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawPath(const QPainterPath&) override {}
    // A line of mixed scripts arrives in pieces; a piece that continues the
    // previous one on its baseline is joined to it.
    void drawTextItem(const QPointF& at, const QTextItem& item) override
    {
        if (!texts.isEmpty() && qAbs(at.y() - mLast.y()) < 0.5 && qAbs(at.x() - mLast.x()) < 1.5)
            texts.last() += item.text();
        else
            texts << item.text();
        mLast = QPointF(at.x() + item.width(), at.y());
    }
    Type type() const override { return QPaintEngine::User; }
    QStringList texts;

private:
    QPointF mLast;
};

class TextDevice : public QPaintDevice
{
public:
    explicit TextDevice(QSize size) : mSize(size) {}
    QPaintEngine* paintEngine() const override { return &mEngine; }
    QStringList texts() const { return mEngine.texts; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
            return mSize.width();
        case PdmHeight:
            return mSize.height();
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return 1 * int(QPaintDevice::devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    QSize mSize;
    mutable TextEngine mEngine;
};

QStringList paintedTexts(QWidget& w)
{
    TextDevice dev(w.size());
    w.render(&dev);
    return dev.texts();
}

QImage painted(QWidget& w)
{
    QImage img(w.size(), QImage::Format_RGB32);
    img.fill(Qt::black);
    w.render(&img);
    return img;
}

// Number of pixels of exactly colour c inside area.
int countColour(const QImage& img, const QRect& area, QColor c)
{
    int n = 0;
    const QRect a = area.intersected(img.rect());
    for (int y = a.top(); y <= a.bottom(); ++y)
        for (int x = a.left(); x <= a.right(); ++x)
            if ((img.pixel(x, y) & 0xFFFFFFu) == (c.rgb() & 0xFFFFFFu))
                ++n;
    return n;
}

// Calls UpdateImage until it reports a new frame (at most 3 s).
bool waitFrame(CammerWidget& v)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 3000) {
        if (v.UpdateImage())
            return true;
        QTest::qWait(5);
    }
    return false;
}

bool containsText(const QStringList& texts, const QString& t)
{
    return texts.contains(t);
}

} // namespace

class TestCammerWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void constructionWithFolderCameras_data();
    void constructionWithFolderCameras();
    void templateAndIgnoreFiles();
    void filesNotWholeAreMissing_data();
    void filesNotWholeAreMissing();
    void rewritesOnAFullDiskKeepTheOldFiles();
    void regionsLoadedAtConstruction();
    void cameraThatDoesNotOpen();
    void settingsAndDefaults();
    void updateImage_data();
    void updateImage();
    void lossAndReconnection();
    void cameraBackAtAnotherSize_data();
    void cameraBackAtAnotherSize();
    void failImageUnderLock();
    void releaseStamp_data();
    void releaseStamp();
    void reTrainTemplate();
    void doubleClick();
    void alarmBlinkAndFrameRate();
    void drawingLive();
    void drawingTemplateSource();
    void drawingPicturesOfTheEditor();

private:
    // Folder cameras serial "C0".."C<n-1>", each over a folder of one picture of colour `c`.
    QVector<_cameraInfo> makeCameras(int n, QColor c = QColor(90, 90, 90), QSize size = kFrame);
    std::unique_ptr<CammerWidget> makeView(int index, const _cameraInfo& info);
    // A view of one grey camera with a rectangle region (screen 300,300 - 899,659) in step 0.
    std::unique_ptr<CammerWidget> viewWithRegion();

    std::unique_ptr<TestInstall> mInst;
    std::unique_ptr<CameraManager> mMgr;
    std::unique_ptr<WizardPara> mPara, mParaBak;
    Window mWin;
    std::vector<std::vector<unsigned char>> mFailBuffers;
};

void TestCammerWidget::initTestCase()
{
    main_init();
    if (!pMutexSaveFail)
        pMutexSaveFail = new QMutex;
}

void TestCammerWidget::init()
{
    gLan = 1;
    gShowW = 1920;
    gShowH = 1080;
    gDNum = 2;
    gTempNum = 2;
    gisColor = 0;
    gisGrayHue = 1;
    gSource = -1;
    numCamera = 8;
    mPara = std::make_unique<WizardPara>();
    mParaBak = std::make_unique<WizardPara>();
    gpWPara = mPara.get();
    gpWParaBak = mParaBak.get();
    mWin = Window();
    gpVisionHooks = &mWin;
    gpMainHooks = &mWin;
    mInst = std::make_unique<TestInstall>();
    QVERIFY2(mInst->isValid(), qPrintable(mInst->error()));
    CameraManager::setApplicationDir(mInst->dir());
    mMgr = std::make_unique<CameraManager>();
    mMgr->loadPlugins();
    QVERIFY(!mMgr->plugins.isEmpty());
}

void TestCammerWidget::cleanup()
{
    delete ParameterManager::instance;
    Clock::reset();
    gpVisionHooks = nullptr;
    gpMainHooks = nullptr;
    mMgr.reset();
    CameraManager::setApplicationDir(QString());
    mInst.reset();
    gpWPara = nullptr;
    gpWParaBak = nullptr;
    std::memset(gpFailImage, 0, sizeof gpFailImage);
    std::memset(gFailIndex, 0, sizeof gFailIndex);
    mFailBuffers.clear();
}

QVector<_cameraInfo> TestCammerWidget::makeCameras(int n, QColor c, QSize size)
{
    QJsonArray list;
    for (int i = 0; i < n; ++i) {
        const QString folder = QStringLiteral("pictures/c%1").arg(i);
        writeImages(folder, {c}, size);
        list.append(camera(QStringLiteral("C%1").arg(i), folder, false, 50));
    }
    writeConfig(list);
    QVector<_cameraInfo> found;
    for (CameraInterface* plugin : mMgr->plugins)
        if (plugin->CameraKind() != 0)
            found += plugin->FindCameras();
    return found;
}

std::unique_ptr<CammerWidget> TestCammerWidget::makeView(int index, const _cameraInfo& info)
{
    return std::make_unique<CammerWidget>(nullptr, index, info);
}

std::unique_ptr<CammerWidget> TestCammerWidget::viewWithRegion()
{
    const QVector<_cameraInfo> cams = makeCameras(1);
    auto view = makeView(0, cams.value(0));
    if (!view->isOpen)
        return view;
    CammerSingleton& m = *view->liveModel;
    m.roiCount[0] = 1;
    m.roiType[0][0] = CammerSingleton::KindRect;
    m.funcType[0][0] = 0;
    m.param1[0][0] = 25;
    m.rects[0][0].rect = QRect(QPoint(300, 300), QPoint(899, 659));
    m.rects[0][0].setShowA(view->screenScaleX, view->screenScaleY);
    m.rects[0][0].setImageRect(); // image (10, 13) - (29, 28)
    view->roiMask[0][0] = m.rects[0][0].UpdateMask();
    std::memset(view->dispFrame, 100, size_t(view->frameLen));
    return view;
}

void TestCammerWidget::constructionWithFolderCameras_data()
{
    QTest::addColumn<int>("cameras");
    QTest::addColumn<bool>("colour");
    QTest::addColumn<int>("sysFun");
    QTest::addColumn<int>("steps");
    QTest::newRow("one grey camera, two detections") << 1 << false << 0 << 2;
    QTest::newRow("one colour camera, multi-detection") << 1 << true << 3 << 8;
    QTest::newRow("eight grey cameras") << 8 << false << 0 << 2;
    QTest::newRow("eight colour cameras") << 8 << true << 1 << 2;
}

void TestCammerWidget::constructionWithFolderCameras()
{
    QFETCH(int, cameras);
    QFETCH(bool, colour);
    QFETCH(int, sysFun);
    QFETCH(int, steps);
    gisColor = colour ? 1 : 0;
    mPara->sysFun = sysFun;
    const QVector<_cameraInfo> infos = makeCameras(cameras, QColor(200, 40, 10));
    QCOMPARE(infos.size(), cameras);

    std::vector<std::unique_ptr<CammerWidget>> views;
    for (int i = 0; i < cameras; ++i)
        views.push_back(makeView(i, infos.at(i)));
    for (int i = 0; i < cameras; ++i) {
        CammerWidget& v = *views[size_t(i)];
        QVERIFY(v.isOpen);
        QVERIFY(v.isHidden());
        QCOMPARE(v.cameraIndex, i);
        QCOMPARE(QString::fromLatin1(v.cameraSN), QStringLiteral("C%1").arg(i));
        QCOMPARE(v.imageW, kFrame.width());
        QCOMPARE(v.imageH, kFrame.height());
        QCOMPARE(v.frameLen, kFrame.width() * kFrame.height() * (colour ? 4 : 1));
        QCOMPARE(v.screenScaleX, 1920.0f / 64.0f);
        QCOMPARE(v.screenScaleY, 1080.0f / 48.0f);
        QVERIFY(v.rawFrame && v.detectFrame && v.dispFrame && v.dispRGBA && v.defectMap);
        QCOMPARE(v.grayFrame != nullptr, colour);
        QCOMPARE(v.dispImage.size(), kFrame);
        QCOMPARE(v.dispImage.constBits(), reinterpret_cast<const uchar*>(v.dispRGBA));
        QVERIFY(v.liveModel && v.editModel && v.recong && v.liveModel != v.editModel);
        QCOMPARE(v.recong->model, v.liveModel);
        QVERIFY(v.fpsTimer && v.fpsTimer->isActive());
        QVERIFY(v.alarmTimer && !v.alarmTimer->isActive());
        QCOMPARE(v.minWHSlider->value(), 10);
        QVERIFY(v.sensSlider->isHidden() && v.syncButton->isHidden());
        QCOMPARE(v.syncButton->geometry(), QRect(QPoint(350, 1000), QPoint(529, 1074)));
        QVERIFY(!v.canSoftTrigger); // the real build's cameras are not kind 0
        QCOMPARE(v.curRoi, -1);
        // Prepared steps only; each starts with the generated template 0:
        // white over the middle half of the picture, black around it.
        for (int d = 0; d < 8; ++d) {
            QCOMPARE(v.templates[d] != nullptr, d < steps);
            QCOMPARE(v.ignoreMask[d] != nullptr, d < steps);
            QCOMPARE(v.recentFrames[d][9] != nullptr, d < steps);
            if (d >= steps)
                continue;
            QCOMPARE(v.tempCount[d], 1);
            QCOMPARE(v.tempValid[d][0], 1);
            QCOMPARE(v.tempValid[d][1], 0);
            const int bpp = colour ? 4 : 1;
            auto px = [&](int x, int y) { return v.templates[d][0][(y * 64 + x) * bpp]; };
            QCOMPARE(int(px(16, 12)), 255);
            QCOMPARE(int(px(48, 36)), 255);
            QCOMPARE(int(px(15, 12)), 0);
            QCOMPARE(int(px(49, 36)), 0);
            QCOMPARE(int(px(32, 11)), 0);
        }
    }
    // Frames arrive in the view's own buffer.
    CammerWidget& first = *views.front();
    QVERIFY(waitFrame(first));
    QImage one(1, 1, QImage::Format_RGB32);
    one.fill(QColor(200, 40, 10));
    const int grey = one.convertToFormat(QImage::Format_Grayscale8).constScanLine(0)[0];
    QCOMPARE(int(first.rawFrame[0]), colour ? 10 : grey); // byte 0 of RGB32 is blue
}

void TestCammerWidget::templateAndIgnoreFiles()
{
    const QVector<_cameraInfo> cams = makeCameras(1);
    QDir().mkpath(QStringLiteral("cammer11"));
    QDir().mkpath(QStringLiteral("cammer12"));
    // Step 1: a good slot 1 beside a slot 0 of the wrong size.
    QVERIFY(greyPicture(kFrame, 77).save(QStringLiteral("cammer11/template1.bmp")));
    const QImage wrong = greyPicture(QSize(32, 48), 66);
    QVERIFY(wrong.save(QStringLiteral("cammer11/template0.bmp")));
    // Ignore masks: step 1 right size, step 2 wrong size.
    QImage mask = greyPicture(kFrame, 0);
    for (int x = 0; x < 8; ++x)
        mask.setPixel(x, 5, 255);
    QVERIFY(mask.save(QStringLiteral("cammer11/ignorepoint.bmp")));
    QVERIFY(wrong.save(QStringLiteral("cammer12/ignorepoint.bmp")));

    auto v = makeView(0, cams.value(0));
    QVERIFY(v->isOpen);
    QCOMPARE(v->tempValid[0][1], 1);
    QCOMPARE(int(v->templates[0][1][100]), 77);
    // No stand-in in place of the wrong-sized file: the step has a taught
    // template, and the stand-in beside it would pass nearly any picture.
    QCOMPARE(v->tempValid[0][0], 0);
    QCOMPARE(v->tempCount[0], 1);
    QCOMPARE(int(v->ignoreMask[0][5 * 64 + 7]), 255);
    QCOMPARE(int(v->ignoreMask[0][5 * 64 + 8]), 0);
    QCOMPARE(std::count(v->ignoreMask[1], v->ignoreMask[1] + 64 * 48, 0), 64L * 48L);

    // Saving a mask and loading it back; a missing folder is no crash.
    v->ignoreMask[1][3 * 64 + 4] = 255;
    v->SaveIgnorePoint(1);
    std::memset(v->ignoreMask[1], 0, 64 * 48);
    v->LoadIgnorePoint();
    QCOMPARE(int(v->ignoreMask[1][3 * 64 + 4]), 255);
    QVERIFY(QDir(QStringLiteral("cammer12")).removeRecursively());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("ignore mask not saved")));
    v->SaveIgnorePoint(1);
    // Without its file a mask loads empty, whatever it held.
    v->LoadIgnorePoint();
    QCOMPARE(std::count(v->ignoreMask[1], v->ignoreMask[1] + 64 * 48, 0), 64L * 48L);
}

void TestCammerWidget::filesNotWholeAreMissing_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("keep"); // bytes left of the whole file; -1: the header and half the rows
    QTest::newRow("template 0 cut halfway") << QStringLiteral("cammer12/template0.bmp") << -1;
    QTest::newRow("template 0 cut to nothing") << QStringLiteral("cammer12/template0.bmp") << 0;
    QTest::newRow("template 0 cut in its header") << QStringLiteral("cammer12/template0.bmp") << 30;
    QTest::newRow("template 1 short of its last byte") << QStringLiteral("cammer12/template1.bmp") << -2;
    QTest::newRow("ignore mask cut halfway") << QStringLiteral("cammer12/ignorepoint.bmp") << -1;
    QTest::newRow("ignore mask cut to nothing") << QStringLiteral("cammer12/ignorepoint.bmp") << 0;
}

// A teaching file cut short (a power loss while an older program wrote it,
// or outside hands) is never taken for a picture: the slot or mask is as
// if the file were missing, and the file is named once in the log.
void TestCammerWidget::filesNotWholeAreMissing()
{
    QFETCH(QString, file);
    QFETCH(int, keep);
    const QVector<_cameraInfo> cams = makeCameras(1);
    QVERIFY(QDir().mkpath(QStringLiteral("cammer12")));
    QVERIFY(greyPicture(kFrame, 77).save(QStringLiteral("cammer12/template0.bmp")));
    QVERIFY(greyPicture(kFrame, 77).save(QStringLiteral("cammer12/template1.bmp")));
    QVERIFY(greyPicture(kFrame, 255).save(QStringLiteral("cammer12/ignorepoint.bmp")));
    QFile cut(file);
    const qint64 whole = cut.size();
    QCOMPARE(whole, 1078 + 64 * 48); // file header, info header, grey table, rows
    QVERIFY(cut.resize(keep == -1 ? 1078 + 64 * 24 : keep == -2 ? whole - 1 : keep));

    LogWatch log;
    auto v = makeView(0, cams.value(0));
    QVERIFY(v->isOpen);
    QCOMPARE(log.count(QRegularExpression::escape(file.mid(file.indexOf('/') + 1))), 1);
    QCOMPARE(log.count(QStringLiteral("cammer12")), 1);
    const bool slot0 = file.endsWith(QLatin1String("template0.bmp"));
    const bool slot1 = file.endsWith(QLatin1String("template1.bmp"));
    const bool mask = file.endsWith(QLatin1String("ignorepoint.bmp"));
    // Template 0 cut: no slot 0, and no generated stand-in beside the
    // taught template 1.
    QCOMPARE(v->tempValid[1][0], slot0 ? 0 : 1);
    QCOMPARE(int(v->templates[1][0][24 * 64 + 32]), slot0 ? 0 : 77);
    QCOMPARE(v->tempValid[1][1], slot1 ? 0 : 1);
    QCOMPARE(v->tempCount[1], slot0 || slot1 ? 1 : 2);
    QCOMPARE(std::count(v->ignoreMask[1], v->ignoreMask[1] + 64 * 48, 0), mask ? 64L * 48L : 0L);
}

// A template or ignore mask rewritten while the disk is full (a file size
// limit) leaves the file that was there, whole, and nothing beside it, and
// in force (the view shows that template, not the picture not stored); the
// failure is logged as before and noted. The next view of
// the camera starts on it.
void TestCammerWidget::rewritesOnAFullDiskKeepTheOldFiles()
{
    const QVector<_cameraInfo> cams = makeCameras(1);
    QVERIFY(QDir().mkpath(QStringLiteral("cammer12")));
    QVERIFY(greyPicture(kFrame, 77).save(QStringLiteral("cammer12/template0.bmp")));
    QImage mask = greyPicture(kFrame, 0);
    mask.setPixel(5, 6, 255);
    QVERIFY(mask.save(QStringLiteral("cammer12/ignorepoint.bmp")));
    auto bytes = [](const QString& name) {
        QFile f(name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray templateBefore = bytes(QStringLiteral("cammer12/template0.bmp"));
    const QByteArray maskBefore = bytes(QStringLiteral("cammer12/ignorepoint.bmp"));
    auto v = makeView(0, cams.value(0));
    QVERIFY(v->isOpen);
    QVERIFY(waitFrame(*v));
    std::memset(v->ignoreMask[1], 255, 64 * 48);
    {
        const FileSizeLimit full(2000);
        QVERIFY(full.isSet());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("template not saved")));
        v->SaveReTrainImage(1);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("ignore mask not saved")));
        v->SaveIgnorePoint(1);
    }
    // In force, as on the disk: the old template, which the view shows, and
    // the old mask.
    QCOMPARE(int(v->templates[1][0][0]), 77);
    QCOMPARE(std::memcmp(v->dispFrame, v->templates[1][0], size_t(v->frameLen)), 0);
    QCOMPARE(int(v->ignoreMask[1][6 * 64 + 5]), 255);
    QCOMPARE(int(v->ignoreMask[1][6 * 64 + 6]), 0);
    QCOMPARE(v->notStoredFiles.size(), 2);
    QCOMPARE(bytes(QStringLiteral("cammer12/template0.bmp")), templateBefore);
    QCOMPARE(bytes(QStringLiteral("cammer12/ignorepoint.bmp")), maskBefore);
    QCOMPARE(QDir(QStringLiteral("cammer12")).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral("ignorepoint.bmp"), QStringLiteral("template0.bmp")}));

    v.reset();
    LogWatch log;
    auto again = makeView(0, cams.value(0));
    QCOMPARE(int(again->templates[1][0][24 * 64 + 32]), 77);
    QCOMPARE(int(again->ignoreMask[1][6 * 64 + 5]), 255);
    QCOMPARE(int(again->ignoreMask[1][6 * 64 + 6]), 0);
    QCOMPARE(log.count(QStringLiteral("cammer12")), 0);
}

void TestCammerWidget::regionsLoadedAtConstruction()
{
    const QVector<_cameraInfo> cams = makeCameras(1);
    ParameterManager* pm = ParameterManager::getInstance();
    pm->init();
    {
        std::unique_ptr<CammerSingleton> stored(new CammerSingleton(nullptr, 0));
        stored->LoadDtafromDB(pm->query); // creates the empty row
        stored->roiCount[1] = 1;
        stored->roiType[1][0] = CammerSingleton::KindRect;
        stored->funcType[1][0] = 4;
        stored->rects[1][0].rect = QRect(QPoint(30, 45), QPoint(329, 224));
        QVERIFY(stored->SaveDatatoDB(pm->query));
    }
    auto v = makeView(0, cams.value(0));
    QVERIFY(v->isOpen);
    QCOMPARE(v->liveModel->roiCount[1], 1);
    QCOMPARE(v->liveModel->funcType[1][0], 4);
    QCOMPARE(v->liveModel->rects[1][0].imageRect, QRect(QPoint(1, 2), QPoint(10, 9))); // screen / (30, 22.5)
    QCOMPARE(v->roiMask[1][0].cols, 10);
    QCOMPARE(v->editModel->roiCount[1], 0); // filled by the region editor when it opens
}

void TestCammerWidget::cameraThatDoesNotOpen()
{
    const QVector<_cameraInfo> cams = makeCameras(1);
    QVERIFY(setLost(QStringLiteral("C0"), true));
    auto v = makeView(0, cams.value(0));
    QVERIFY(!v->isOpen);
    QVERIFY(!v->rawFrame && !v->liveModel && !v->recong && !v->fpsTimer && !v->sensSlider);
    QVERIFY(!v->CameraStart());
    v->CameraStop();
    v->SetExposeTime();
    v->SetSpeed();
    v->SetWB();
    v->CameraChangeTrig(true);
    v->CameraClose();
    QVERIFY(!v->UpdateImage());
    QVERIFY(painted(*v).size().isValid()); // paints nothing, no crash
}

void TestCammerWidget::settingsAndDefaults()
{
    const QVector<_cameraInfo> cams = makeCameras(1);
    auto v = makeView(0, cams.value(0));
    QVERIFY(v->isOpen);
    // The folder camera's defaults have no key for everything: missing keys give 0.
    mParaBak->exposeTime[0] = 999;
    mParaBak->gamma[0] = 5;
    mParaBak->isHMirror[0] = 1;
    mParaBak->speed = 3;
    v->RestoreDefaultSettings();
    QCOMPARE(mParaBak->exposeTime[0], 30);
    QCOMPARE(mParaBak->gain[0], 32);
    QCOMPARE(mParaBak->contrast[0], 120);
    QCOMPARE(mParaBak->gamma[0], 120);
    QCOMPARE(mParaBak->speed, 12);
    QCOMPARE(mParaBak->isHMirror[0], 1); // mirrors are not written back
    QCOMPARE(mPara->exposeTime[0], WizardPara().exposeTime[0]);
}

void TestCammerWidget::updateImage_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("sysUsage");
    QTest::addColumn<int>("alarmStop");
    QTest::addColumn<int>("alarm");
    QTest::addColumn<bool>("shown");
    QTest::newRow("monitoring") << -1 << 0 << 0 << 0 << true;
    QTest::newRow("live in the editor") << 1 << 0 << 0 << 0 << true;
    QTest::newRow("template source") << 0 << 0 << 0 << 0 << false;
    QTest::newRow("external trigger") << -1 << 1 << 0 << 0 << false;
    QTest::newRow("alarm stops the picture") << -1 << 0 << 1 << 2 << false;
    QTest::newRow("alarm, no stop") << -1 << 0 << 0 << 2 << true;
    QTest::newRow("stop set, no alarm") << -1 << 0 << 1 << 1 << true;
}

void TestCammerWidget::updateImage()
{
    QFETCH(int, source);
    QFETCH(int, sysUsage);
    QFETCH(int, alarmStop);
    QFETCH(int, alarm);
    QFETCH(bool, shown);
    const QVector<_cameraInfo> cams = makeCameras(1);
    auto v = makeView(0, cams.value(0));
    QVERIFY(v->isOpen);
    gSource = source;
    mPara->sysUsage = sysUsage;
    mPara->isAlarmStopUpdate = alarmStop;
    mWin.alarm = alarm;
    QVERIFY(waitFrame(*v));
    QCOMPARE(v->frameCount, 1);
    QCOMPARE(v->frameTime != 0, shown);
    QCOMPARE(int(v->dispFrame[10]), shown ? 90 : 0);
}

void TestCammerWidget::lossAndReconnection()
{
    Clock::setScale(0.05); // one attempt every 50 ms
    const QVector<_cameraInfo> cams = makeCameras(2);
    auto v = makeView(1, cams.value(1));
    QVERIFY(v->isOpen);
    QVERIFY(waitFrame(*v));

    QVERIFY(setLost(QStringLiteral("C1"), true));
    QTRY_COMPARE_WITH_TIMEOUT(v->lossCount, 1, kWaitMs);
    QVERIFY(!v->isWorking);
    QVERIFY(!v->frameUsable());
    QCOMPARE(mWin.lost, QList<int>{1});
    QCOMPARE(mWin.records, QStringList{QStringLiteral("Camera 2 lost for the 1 time!|info")});
    QTest::qWait(300); // several failed attempts
    QVERIFY(!v->isWorking);

    // A further loss while retrying is logged and recorded too; the retries
    // go on as one series.
    emit v->camera->sigCameraLost();
    QCOMPARE(v->lossCount, 2);
    QCOMPARE(mWin.lost.size(), 2);
    QCOMPARE(mWin.records.last(), QStringLiteral("Camera 2 lost for the 2 time!|info"));

    QVERIFY(setLost(QStringLiteral("C1"), false));
    QTRY_VERIFY_WITH_TIMEOUT(v->isWorking, kWaitMs);
    // The frame held is still the one from before the loss: no detection
    // may judge it until the camera delivered a new one.
    QVERIFY(!v->frameUsable());
    QVERIFY(waitFrame(*v));
    QVERIFY(v->frameUsable());
    QCOMPARE(v->lossCount, 2);
    QCOMPARE(mWin.records.size(), 2);
}

// A camera that comes back from a loss with pictures of another size: the
// view's frame, regions, templates and masks are of the size it opened
// with, so no frame of it is taken (a larger one would be written past the
// frame buffer, a smaller one would leave the pixels from before the loss
// in most of it) and it stays judged lost, the window told once. Lost and
// back with its own size, it works again.
void TestCammerWidget::cameraBackAtAnotherSize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("larger") << QSize(96, 72);
    QTest::newRow("smaller") << QSize(32, 24);
}

void TestCammerWidget::cameraBackAtAnotherSize()
{
    QFETCH(QSize, size);
    Clock::setScale(0.05); // one attempt every 50 ms
    const QVector<_cameraInfo> cams = makeCameras(1);
    auto v = makeView(0, cams.value(0));
    QVERIFY(v->isOpen);
    QVERIFY(waitFrame(*v));
    const QByteArray held(reinterpret_cast<const char*>(v->rawFrame), v->frameLen);

    QVERIFY(setLost(QStringLiteral("C0"), true));
    QTRY_COMPARE_WITH_TIMEOUT(v->lossCount, 1, kWaitMs);
    QVERIFY(writeImages(QStringLiteral("pictures/c0"), {QColor(Qt::white)}, size));
    QVERIFY(setLost(QStringLiteral("C0"), false));
    QTRY_VERIFY_WITH_TIMEOUT(v->camera->IsWorking(), kWaitMs); // reconnected by the view
    for (int i = 0; i < 30; ++i) {
        QVERIFY(!v->UpdateImage());
        QTest::qWait(10);
    }
    QVERIFY(!v->isWorking);
    QVERIFY(!v->frameUsable());
    QCOMPARE(QByteArray(reinterpret_cast<const char*>(v->rawFrame), v->frameLen), held);
    const QString told = QStringLiteral("1: 64x48 -> %1x%2").arg(size.width()).arg(size.height());
    QCOMPARE(mWin.sizes, QStringList{told});

    QVERIFY(setLost(QStringLiteral("C0"), true));
    QTRY_COMPARE_WITH_TIMEOUT(v->lossCount, 2, kWaitMs);
    QVERIFY(writeImages(QStringLiteral("pictures/c0"), {QColor(90, 90, 90)}, kFrame));
    QVERIFY(setLost(QStringLiteral("C0"), false));
    QTRY_VERIFY_WITH_TIMEOUT(v->isWorking, kWaitMs);
    QVERIFY(waitFrame(*v));
    QVERIFY(v->frameUsable());
    QCOMPARE(int(v->rawFrame[v->frameLen - 1]), 90);
    QCOMPARE(mWin.sizes, QStringList{told});
}

void TestCammerWidget::failImageUnderLock()
{
    const QVector<_cameraInfo> cams = makeCameras(1, QColor(90, 90, 90), QSize(160, 120));
    auto v = makeView(0, cams.value(0));
    QVERIFY(v->isOpen);
    CammerSingleton& m = *v->liveModel;
    // Three similarity regions side by side: image x 10..39, 50..79, 90..119, rows 60..100.
    for (int r = 0; r < 3; ++r) {
        m.roiType[0][r] = CammerSingleton::KindRect;
        m.funcType[0][r] = 6;
        m.param1[0][r] = 80;
        m.rects[0][r].imageRect = QRect(QPoint(10 + 40 * r, 60), QPoint(39 + 40 * r, 100));
    }
    m.roiCount[0] = 3;
    std::memset(v->detectFrame, 50, size_t(v->frameLen));
    v->roiOK[0][1] = false;
    v->roiValue[0][1] = 42;
    v->roiRects[0][1][0].setLeft(1);
    v->roiRects[0][1][1] = QRect(QPoint(55, 70), QPoint(65, 90)); // corners x1, y1, x2, y2
    v->isOK = false;

    const int bytes = v->pixelCount * 4;
    mFailBuffers.assign(2, std::vector<unsigned char>(size_t(bytes), 0));
    gpFailImage[0][0][0] = mFailBuffers[0].data();
    gpFailImage[0][0][1] = mFailBuffers[1].data();

    // The saving thread holds the lock: nothing is copied until it lets go.
    std::atomic<bool> locked{false}, untouched{false};
    std::thread saver([&] {
        QMutexLocker lock(pMutexSaveFail);
        locked = true;
        QThread::msleep(200);
        untouched = std::all_of(mFailBuffers[0].begin(), mFailBuffers[0].end(), [](unsigned char b) { return b == 0; });
    });
    while (!locked)
        QThread::msleep(1);
    v->SaveFailImage(0, 0);
    saver.join();
    QVERIFY(untouched);

    const QImage ng(mFailBuffers[0].data(), 160, 120, 160 * 4, QImage::Format_RGB32);
    QCOMPARE(gFailIndex[0][0], 2);
    QCOMPARE(ng.pixel(150, 110) & 0xFFFFFFu, qRgb(50, 50, 50) & 0xFFFFFFu); // the frame itself
    QCOMPARE(ng.pixel(10, 80) & 0xFFFFFFu, 0x00FF00u);                      // outline of the passed region
    QCOMPARE(ng.pixel(50, 95) & 0xFFFFFFu, 0xFF0000u);                      // outline of the failed region
    QCOMPARE(ng.pixel(55, 80) & 0xFFFFFFu, 0xFF0000u);                      // its defect rectangle
    QVERIFY(countColour(ng, QRect(5, 55, 40, 26), Qt::red) > 10);           // "NG"
    QVERIFY(countColour(ng, QRect(10, 34, 100, 25), Qt::green) > 10);       // label of region 1
    QVERIFY(countColour(ng, QRect(50, 34, 100, 25), Qt::red) > 10);         // label of region 2

    // A second rendering names its own first failing region.
    v->roiOK[0][1] = true;
    v->roiOK[0][2] = false;
    v->SaveFailImage(0, 0);
    QCOMPARE(gFailIndex[0][0], 3);

    // The OK image goes to the other buffer with everything in green.
    v->roiOK[0][2] = true;
    v->SaveFailImage(0, 1);
    const QImage ok(mFailBuffers[1].data(), 160, 120, 160 * 4, QImage::Format_RGB32);
    QCOMPARE(ok.pixel(50, 95) & 0xFFFFFFu, 0x00FF00u);
    QVERIFY(countColour(ok, QRect(5, 55, 40, 26), Qt::green) > 10); // "OK"
    QCOMPARE(countColour(ok, ok.rect(), Qt::red), 0);

    // No buffer: logged, nothing written.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no failure-image buffer")));
    v->SaveFailImage(1, 0);
}

void TestCammerWidget::releaseStamp_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("next");
    QTest::addColumn<bool>("stamped");
    QTest::newRow("not detected") << 4 << 9 << true;
    QTest::newRow("added as template") << 5 << 9 << true;
    QTest::newRow("switched to mold detection") << 6 << 9 << true;
    QTest::newRow("re-detected") << 7 << 8 << true;
    QTest::newRow("OK image re-detected") << 8 << 10 << true;
    QTest::newRow("already stamped") << 10 << 10 << false;
}

void TestCammerWidget::releaseStamp()
{
    QFETCH(int, state);
    QFETCH(int, next);
    QFETCH(bool, stamped);
    const QVector<_cameraInfo> cams = makeCameras(1, QColor(90, 90, 90), QSize(200, 120));
    auto v = makeView(0, cams.value(0));
    QVERIFY(v->isOpen);
    mFailBuffers.assign(1, std::vector<unsigned char>(size_t(v->pixelCount) * 4, 0));
    gpFailImage[0][1][0] = mFailBuffers[0].data();
    mWin.ng = state;
    v->UpdateFailImage(1, 0);
    QCOMPARE(mWin.ng, next);
    const QImage img(mFailBuffers[0].data(), 200, 120, 200 * 4, QImage::Format_RGB32);
    QCOMPARE(countColour(img, QRect(55, 55, 145, 30), Qt::red) > 10, stamped);
    QCOMPARE(countColour(img, QRect(0, 0, 54, 120), Qt::red), 0); // the text starts at x 55
}

void TestCammerWidget::reTrainTemplate()
{
    gisColor = 1;
    const QVector<_cameraInfo> cams = makeCameras(1, QColor(10, 20, 30));
    auto v = makeView(0, cams.value(0));
    QVERIFY(v->isOpen);
    QVERIFY(waitFrame(*v));
    QVERIFY(QDir().mkpath(QStringLiteral("cammer12")));
    v->SaveReTrainImage(1);
    QCOMPARE(std::memcmp(v->templates[1][0], v->rawFrame, size_t(v->frameLen)), 0);
    QCOMPARE(std::memcmp(v->detectFrame, v->rawFrame, size_t(v->frameLen)), 0);
    QCOMPARE(std::memcmp(v->dispFrame, v->rawFrame, size_t(v->frameLen)), 0);
    const QImage saved(QStringLiteral("cammer12/template0.bmp"));
    QCOMPARE(saved.size(), kFrame);
    QCOMPARE(saved.pixel(3, 3) & 0xFFFFFFu, qRgb(10, 20, 30) & 0xFFFFFFu);

    // The next view of that camera starts with it as template 0.
    v.reset();
    auto again = makeView(0, cams.value(0));
    QCOMPARE(again->tempCount[1], 1);
    QCOMPARE(int(again->templates[1][0][0]), 30);

    // No folder: logged and noted; the template in force stays the one
    // before (here the generated stand-in), as the disk has no other.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("template not saved")));
    QVERIFY(!again->SaveReTrainImage(0));
    QVERIFY(again->standIn[0]);
    QCOMPARE(int(again->templates[0][0][0]), 0);
    QCOMPARE(again->notStoredFiles.size(), 1);
    QVERIFY(again->notStoredFiles.at(0).contains(QStringLiteral("cammer11/template0.bmp")));
}

void TestCammerWidget::doubleClick()
{
    const QVector<_cameraInfo> cams = makeCameras(2);
    auto a = makeView(0, cams.value(0));
    auto b = makeView(1, cams.value(1));
    QVERIFY(a->isOpen && b->isOpen);
    mPara->isContinueDraw = 1;
    gSource = 0;
    mWin.mode = 2;
    Clock::setFrozen(true);
    // Time passes: both clocks move.
    auto pass = [](qint64 ms) {
        Clock::advance(ms);
        Clock::advanceMonotonic(ms);
    };
    a->drawPointCount = 5;

    emit a->clicked(QPoint(100, 100)); // remembered, never a double click
    pass(2000);
    emit a->clicked(QPoint(100, 100)); // 2 s later: none
    QVERIFY(mWin.tools.isEmpty());
    pass(799);
    emit a->clicked(QPoint(119, 81)); // 799 ms and 19 pixels: closes the polygon
    QCOMPARE(mWin.tools, QList<int>{int(DrawTool::Polygon)});
    QCOMPARE(a->drawPointCount, 4);
    QVERIFY(a->isPolygonClosed);
    pass(800);
    emit a->clicked(QPoint(119, 81)); // 800 ms: none
    pass(100);
    emit a->clicked(QPoint(139, 81)); // 20 pixels: none
    QCOMPARE(mWin.tools.size(), 1);

    // The remembered press is shared: the second press may land on another view.
    mWin.mode = 4;
    pass(100);
    emit b->clicked(QPoint(139, 81));
    QCOMPARE(mWin.tools.last(), int(DrawTool::Circle));

    // Off outside the template source or without continuous drawing.
    gSource = 1;
    pass(100);
    emit b->clicked(QPoint(139, 81));
    mPara->isContinueDraw = 0;
    gSource = 0;
    pass(100);
    emit b->clicked(QPoint(139, 81));
    QCOMPARE(mWin.tools.size(), 2);

    // Two taps 2 s apart with the clock set back (or forward) between them: none.
    mPara->isContinueDraw = 1;
    for (const qint64 jumpMs : {-qint64(3600) * 1000, qint64(86400) * 1000}) {
        pass(2000);
        emit b->clicked(QPoint(139, 81));
        Clock::advance(jumpMs);
        pass(2000);
        emit b->clicked(QPoint(139, 81));
    }
    QCOMPARE(mWin.tools.size(), 2);
}

void TestCammerWidget::alarmBlinkAndFrameRate()
{
    Clock::setScale(0.1); // the frame-rate poll every 100 ms
    const QVector<_cameraInfo> cams = makeCameras(1);
    auto v = makeView(0, cams.value(0));
    QVERIFY(v->isOpen);
    QTRY_VERIFY_WITH_TIMEOUT(v->fps > 0, kWaitMs);

    v->isOK = false;
    v->alarmTimer->start(1000);
    v->TimerShowAlarm();
    QCOMPARE(v->alarmBlink, 1);
    v->TimerShowAlarm();
    QCOMPARE(v->alarmBlink, 0);
    v->TimerShowAlarm();
    v->isOK = true; // the next tick finds OK: blink off, timer stopped
    v->TimerShowAlarm();
    QCOMPARE(v->alarmBlink, 0);
    QVERIFY(!v->alarmTimer->isActive());
}

void TestCammerWidget::drawingLive()
{
    auto v = viewWithRegion();
    QVERIFY(v->isOpen);
    v->resize(960, 540); // a tile of half the screen
    v->show();
    QCOMPARE(v->winScaleX, 0.5f);
    QCOMPARE(v->showScaleX, 15.0f);
    v->fps = 12;
    mPara->isShowAll = 0;
    mPara->defect_areaMin = 60;
    // A defect in the region: image pixels (15..17, 15..16).
    for (int y = 15; y <= 16; ++y)
        for (int x = 15; x <= 17; ++x)
            v->defectMap[y * 64 + x] = 1;
    v->roiOK[0][0] = false;
    v->isOK = false;
    v->roiValue[0][0] = 17;

    const QRect outline(150 - 2, 150 - 2, 5, 180); // left edge of the region in the tile
    const QRect defect(15 * 15 + 2, 15 * 11 + 2, 40, 15);
    const QColor grey(100, 100, 100);
    {
        // Monitoring, no alarm: picture, dark-blue region with its label, status and counters.
        const QImage img = painted(*v);
        QCOMPARE(QColor(img.pixel(700, 450)), grey);
        QVERIFY(countColour(img, outline, Qt::darkBlue) > 0);
        QCOMPARE(countColour(img, defect, Qt::red), 0); // no result showing
        const QStringList texts = paintedTexts(*v);
        QVERIFY2(containsText(texts, QStringLiteral("Cam 1 Prod Waiting")), qPrintable(texts.join('|')));
        QVERIFY(containsText(texts, QStringLiteral("NG 3 / Total 7      FPS 12")));
        QVERIFY(containsText(texts, QStringLiteral("1: 60 / 17 ")));
        QVERIFY(!texts.contains(QStringLiteral("NG")) && !texts.contains(QStringLiteral("OK")));
    }
    {
        // NG alarm while the result shows: red defect pixels, no regions, no banner.
        mWin.alarm = 2;
        mWin.showing = true;
        mWin.run = 3;
        const QImage img = painted(*v);
        QVERIFY(countColour(img, defect, Qt::red) > 100);
        QCOMPARE(countColour(img, outline, Qt::darkBlue), 0);
        QCOMPARE(countColour(img, outline, Qt::red), 0);
        const QStringList texts = paintedTexts(*v);
        QVERIFY(containsText(texts, QStringLiteral("Cam 1 Prod stopping")));
        QVERIFY(!texts.contains(QStringLiteral("NG")));
        QVERIFY(!texts.contains(QStringLiteral("1: 60 / 17 ")));
    }
    {
        // Live picture in the editor with the alarm: banner and red regions.
        gSource = 1;
        mWin.showing = false;
        mWin.run = 1;
        mWin.phase = 1;
        const QImage img = painted(*v);
        QVERIFY(countColour(img, outline, Qt::red) > 0);
        const QStringList texts = paintedTexts(*v);
        QVERIFY(texts.contains(QStringLiteral("NG")));
        QVERIFY(containsText(texts, QStringLiteral("Cam 1 Prod detecting")));
    }
    {
        // Position regions are not drawn outside the template source; a
        // camera beyond numCamera paints nothing.
        gSource = -1;
        mWin.alarm = 0;
        v->liveModel->funcType[0][0] = 3;
        QVERIFY(!paintedTexts(*v).contains(QStringLiteral("1: 60 / 17 ")));
        numCamera = 0;
        QVERIFY(paintedTexts(*v).isEmpty());
        QCOMPARE(countColour(painted(*v), v->rect(), grey), 0);
    }
}

void TestCammerWidget::drawingTemplateSource()
{
    auto v = viewWithRegion();
    QVERIFY(v->isOpen);
    v->resize(1920, 1080);
    v->show();
    v->editModel->copyFrom(*v->liveModel);
    v->editModel->owner = v.get();
    std::memset(v->ignoreMask[0] + 20 * 64, 255, 64); // row 20: ignored
    v->isReTrain[0] = true;
    mPara->isShowAll = 0;
    mPara->defect_minWH = 4;
    mPara->defect_areaMin = 60;
    gTempTime = QStringLiteral("2026-01-02 03.04.05");
    gSource = 0;
    mWin.alarm = 3;

    const QImage img = painted(*v);
    // Ignore points in cyan inside the region's image box only.
    QVERIFY(countColour(img, QRect(600, 455, 60, 10), Qt::cyan) > 100);
    QCOMPARE(countColour(img, QRect(60, 455, 60, 10), Qt::cyan), 0);
    // The size legend at the bottom left.
    QVERIFY(countColour(img, QRect(165, 1079 - 85, 20, 20), Qt::blue) > 300);
    const QStringList texts = paintedTexts(*v);
    QVERIFY2(texts.contains(QStringLiteral("filter Size :")), qPrintable(texts.join('|')));
    QVERIFY(texts.contains(QStringLiteral("Area :")));
    QVERIFY(texts.contains(QStringLiteral("Cam 1 Prod resampling")));
    QVERIFY(texts.contains(QStringLiteral("Templates 1 / 1     ")));
    QVERIFY(texts.contains(QStringLiteral("1: 25, 60, 4 / 0 ")));
    QVERIFY(texts.contains(gTempTime));

    // A selected region keeps its label for the template line.
    v->curRoi = 0;
    QVERIFY(paintedTexts(*v).contains(QStringLiteral("Templates 1 / 1     1: 25, 60, 4 / 0 ")));
}

void TestCammerWidget::drawingPicturesOfTheEditor()
{
    auto v = viewWithRegion();
    QVERIFY(v->isOpen);
    v->resize(960, 540);
    v->show();
    numCamera = 0; // sources 2 to 4 do not look at the camera index
    // Latest NG pictures.
    gSource = 2;
    mWin.editStep = 1;
    v->recentCount[1] = 3;
    v->curRecent = 1;
    v->recentTimes[1][1] = QStringLiteral("2026-05-06 07.08.09");
    QImage img = painted(*v);
    QCOMPARE(QColor(img.pixel(480, 270)), QColor(100, 100, 100));
    QStringList texts = paintedTexts(*v);
    QVERIFY2(texts.contains(QStringLiteral("Cam 1 Mold detecting")), qPrintable(texts.join('|')));
    QVERIFY(texts.contains(QStringLiteral("Lately Mold NG 2 / 3")));
    QVERIFY(texts.contains(QStringLiteral("2026-05-06 07.08.09")));

    // Saved records: the picture and its counts.
    QImage pic(10, 10, QImage::Format_RGB32);
    pic.fill(Qt::magenta);
    mWin.record = RecordPicture{pic, 0, 2, 5, QStringLiteral("ng.bmp")};
    for (int source : {3, 4}) {
        gSource = source;
        img = painted(*v);
        QCOMPARE(QColor(img.pixel(480, 270)), QColor(Qt::magenta));
        texts = paintedTexts(*v);
        QVERIFY(texts.contains(QStringLiteral("camera 1 detection Mold ")));
        QVERIFY(texts.contains(QStringLiteral("%1图片数 3 / 5").arg(source == 3 ? "OK" : "NG")));
        QVERIFY(texts.contains(QStringLiteral("ng.bmp")));
    }
    gLan = 3; // Japanese: no count line, the name lower down
    texts = paintedTexts(*v);
    QVERIFY(!texts.join('|').contains(QStringLiteral("3 / 5")));
    QVERIFY(texts.contains(QStringLiteral("ng.bmp")));
}

QTEST_MAIN(TestCammerWidget)
#include "tst_cammerwidget.moc"

// The detection engine: training, alignment, the run of one step with its
// decisions, values, rectangles, error records and result records, and the
// parameter preview.
#include <QJsonArray>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>
#include <algorithm>
#include <iterator>
#include <memory>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "core/imageconvert.h"
#include "core/main.h"
#include "core/wizardpara.h"
#include "frames.h"
#include "monitor/mojuwizard.h"
#include "net/network.h"
#include "testdb.h"
#include "testinstall.h"
#include "vision/cammerrecongnize.h"
#include "vision/cammersingleton.h"
#include "vision/cammerwidget.h"

namespace {

const int kSlots = 2;

// A region model is a block of about 100 MB; the tests share one live and
// one edited model and empty them for every camera.
CammerSingleton* gLive = nullptr;
CammerSingleton* gEdit = nullptr;

// One camera view with its buffers, its live and edited region models and
// an engine, on a small frame.
struct Camera
{
    std::unique_ptr<CammerWidget> view;
    CammerSingleton* live;
    CammerSingleton* edit;
    std::unique_ptr<CammerRecong> engine;
    // The view's own buffers, as seen by the tests.
    struct Buf
    {
        unsigned char* p = nullptr;
        size_t n = 0;
        unsigned char* data() const { return p; }
        size_t size() const { return n; }
    };
    Buf raw, detect, gray, defects;
    Buf ignore[8];

    Camera(int w, int h, bool colour)
    {
        gisColor = colour ? 1 : 0;
        gTempNum = kSlots;
        view = std::make_unique<CammerWidget>();
        CammerWidget& v = *view;
        v.allocateBuffers(w, h, 8);
        raw = {v.rawFrame, size_t(v.frameLen)};
        detect = {v.detectFrame, size_t(v.frameLen)};
        gray = {v.grayFrame, size_t(v.pixelCount)};
        defects = {v.defectMap, size_t(v.pixelCount)};
        for (int s = 0; s < 8; ++s)
            ignore[s] = {v.ignoreMask[s], size_t(v.pixelCount)};
        live = gLive;
        edit = gEdit;
        for (CammerSingleton* m : {live, edit}) {
            std::fill(std::begin(m->roiCount), std::end(m->roiCount), 0);
            m->owner = view.get();
        }
        v.editModel = edit;
    }

    cv::Mat frame() { return cv::Mat(view->imageH, view->imageW, gisColor ? CV_8UC4 : CV_8UC1, detect.data()); }
    cv::Mat templ(int step, int slot = 0)
    {
        return cv::Mat(view->imageH, view->imageW, gisColor ? CV_8UC4 : CV_8UC1, view->templates[step][slot]);
    }
    void setTemplate(int step, const cv::Mat& img)
    {
        img.copyTo(templ(step));
        view->tempValid[step][0] = 1;
        view->tempCount[step] = 1;
    }

    // A rectangle region in image pixels (the show factors are 1).
    int add(int step, const cv::Rect& box, int type, int p1 = 0, int p2 = 0, int p3 = 0, int p4 = 0,
            CammerSingleton* m = nullptr)
    {
        if (!m)
            m = live;
        const int r = m->roiCount[step]++;
        m->roiType[step][r] = CammerSingleton::KindRect;
        m->funcType[step][r] = type;
        m->param1[step][r] = p1;
        m->param2[step][r] = p2;
        m->param3[step][r] = p3;
        m->param4[step][r] = p4;
        ClustomRect& rect = m->rects[step][r];
        rect.rect.setCoords(box.x, box.y, box.x + box.width - 1, box.y + box.height - 1);
        rect.setShowA(1.0f, 1.0f);
        rect.setImageRect();
        (m == live ? view->roiMask : view->editRoiMask)[step][r] = rect.UpdateMask();
        return r;
    }

    CammerRecong& recong()
    {
        if (!engine)
            engine = std::make_unique<CammerRecong>(live, view.get());
        return *engine;
    }
};

QMap<QString, param_roi>& cache()
{
    return ZORB_NETMN::getInstance()->roiCache;
}

// An L of three pixels plus one: a blob whose contour area is 1.5.
void drawBlob15(cv::Mat& img, cv::Point at)
{
    img.at<uchar>(at) = 255;
    img.at<uchar>(at + cv::Point(1, 0)) = 255;
    img.at<uchar>(at + cv::Point(2, 0)) = 255;
    img.at<uchar>(at + cv::Point(0, 1)) = 255;
    img.at<uchar>(at + cv::Point(1, 1)) = 255;
}

// Round spots of radius 2 to 9, one per 500 pixels, on a ground of 100.
cv::Mat texture(cv::Size size, uint64 seed)
{
    return Frames::texture(size, seed, Frames::Texture{100, 500, 2, 10});
}

} // namespace

class TestCammerRecong : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void noRegionsReportsNothing();
    void thresholdDecisions_data();
    void thresholdDecisions();
    void areaIsTruncatedAfterEveryAddition();
    void filterRemovesSpecks();
    void crossOpeningMatchesOpenCv_data();
    void crossOpeningMatchesOpenCv();
    void manyBlobsKeep99Rectangles();
    void colourSpot();
    void untrainedSimilarityScoresZero();
    void previewUsesTheStricterFilterRule();
    void templateVerdictInversionByMode();
    void defectFoundWhereDrawn();
    void colourFramesUseTheHuePlane();
    void ignoreAreaIsNotExamined();
    void regionErrorsAreRecorded();
    void ringChecksTheDrawnArea_data();
    void ringChecksTheDrawnArea();
    void resultRecordAndCacheKey();
    void shapeSettingsFromCannyT();
    void alignmentPutsTheFrameBack();

private:
    QStringList records();
    std::unique_ptr<TestInstall> mInst;
    std::unique_ptr<WizardPara> mPara;
    std::unique_ptr<MoJuWizard> mWin;
};

void TestCammerRecong::initTestCase()
{
    gShowW = 1920;
    gShowH = 1080;
    gLive = new CammerSingleton(nullptr, 0);
    gEdit = new CammerSingleton(nullptr, 0);
}

void TestCammerRecong::cleanupTestCase()
{
    delete gLive;
    delete gEdit;
}

void TestCammerRecong::init()
{
    mInst = std::make_unique<TestInstall>();
    QVERIFY2(mInst->isValid(), qPrintable(mInst->error()));
    mPara = std::make_unique<WizardPara>();
    mPara->minSpot = 1;
    mPara->defect_minWH = 1;
    mPara->defect_areaMin = 10;
    for (int s = 0; s < 8; ++s)
        mPara->detectEnable[s] = 0;
    gpWPara = mPara.get();
    mWin = std::make_unique<MoJuWizard>();
    gpWin = mWin.get();
    // Only the engine's own records are looked at: drop the start record.
    QSqlQuery(QSqlDatabase::database(QStringLiteral("dbRecord"))).exec(QStringLiteral("delete from RECORD"));
    gisGrayHue = 1;
    cache().clear();
}

void TestCammerRecong::cleanup()
{
    gpWin = nullptr;
    gpWPara = nullptr;
    gisColor = 0;
    mWin.reset();
    mPara.reset();
    if (QSqlDatabase::contains(QStringLiteral("dbRecord"))) {
        QSqlDatabase::database(QStringLiteral("dbRecord"), false).close();
        QSqlDatabase::removeDatabase(QStringLiteral("dbRecord"));
    }
    mInst.reset();
}

QStringList TestCammerRecong::records()
{
    const QString sql = QStringLiteral("select remarks, recordtype from RECORD");
    QStringList out;
    for (const QStringList& row : TestDb::rows(QSqlDatabase::database(QStringLiteral("dbRecord")), sql))
        out << row.join(QLatin1Char('|'));
    return out;
}

void TestCammerRecong::noRegionsReportsNothing()
{
    // A step without regions passes, reports nothing and leaves no defect
    // marks of the step run before it.
    Camera cam(40, 30, false);
    cam.frame().setTo(0);
    cam.frame()(cv::Rect(6, 6, 5, 5)).setTo(255);
    cam.add(0, cv::Rect(2, 2, 30, 24), 5, 200, 0);
    cam.recong().VarTrain(0);
    cam.recong().VarTrain(1);
    cam.recong().Run(0);
    QVERIFY(!cam.view->isOK);
    const cv::Mat map(30, 40, CV_8UC1, cam.defects.data());
    QCOMPARE(cv::countNonZero(map), 25);

    cache().clear();
    cam.recong().Run(1);
    QVERIFY(cam.view->isOK);
    QVERIFY(cache().isEmpty());
    QCOMPARE(cv::countNonZero(map), 0);
}

void TestCammerRecong::thresholdDecisions_data()
{
    // A 5x5 blob has the contour area 16; the ground is 128.
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("blobGrey");
    QTest::addColumn<int>("p1");
    QTest::addColumn<int>("p2");
    QTest::addColumn<int>("p3");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("pass");
    QTest::newRow("black area at the limit") << 4 << 10 << 50 << 16 << 0 << 16 << true;
    QTest::newRow("black area above the limit") << 4 << 10 << 50 << 15 << 0 << 16 << false;
    QTest::newRow("black area, blob not dark enough") << 4 << 60 << 50 << 0 << 0 << 0 << true;
    QTest::newRow("white area at the limit") << 5 << 250 << 200 << 16 << 0 << 16 << true;
    QTest::newRow("white area above the limit") << 5 << 250 << 200 << 15 << 0 << 16 << false;
    QTest::newRow("spot at both bounds") << 1 << 10 << 16 << 16 << (50 << 8 | 0) << 16 << true;
    QTest::newRow("spot bounds in either order") << 1 << 10 << 16 << 16 << (0 << 8 | 50) << 16 << true;
    QTest::newRow("spot below the lower bound") << 1 << 10 << 17 << 100 << 50 << 16 << false;
    QTest::newRow("white number within") << 7 << 250 << 200 << (3 << 16 | 1) << 0 << 1 << true;
    QTest::newRow("white number below") << 7 << 250 << 200 << (3 << 16 | 2) << 0 << 1 << false;
    QTest::newRow("black number above") << 8 << 10 << 50 << (0 << 16 | 0) << 0 << 1 << false;
    QTest::newRow("angle correction always passes") << 10 << 10 << 0 << 0 << 0 << 0 << true;
    QTest::newRow("unknown type: template rule, whole mask") << 42 << 10 << 0 << 0 << 0 << 400 << false;
}

void TestCammerRecong::thresholdDecisions()
{
    QFETCH(int, type);
    QFETCH(int, blobGrey);
    QFETCH(int, p1);
    QFETCH(int, p2);
    QFETCH(int, p3);
    QFETCH(int, value);
    QFETCH(bool, pass);
    Camera cam(48, 40, false);
    cam.frame().setTo(128);
    cam.frame()(cv::Rect(12, 12, 5, 5)).setTo(blobGrey);
    cam.add(0, cv::Rect(5, 5, 21, 21), type, p1, p2, p3);
    cam.recong().VarTrain(0);
    cam.recong().Run(0);
    QCOMPARE(cam.view->roiValue[0][0], value);
    QCOMPARE(cam.view->roiOK[0][0], pass);
    QCOMPARE(cam.view->isOK, pass);
    QVERIFY(cache().contains(QStringLiteral("0;0;0")));
    const param_roi rec = cache().value(QStringLiteral("0;0;0"));
    QCOMPARE(rec.funcType, type);
    QCOMPARE(rec.isOk, pass ? 1 : 0);
}

void TestCammerRecong::areaIsTruncatedAfterEveryAddition()
{
    Camera cam(40, 30, false);
    cv::Mat f = cam.frame();
    f.setTo(0);
    drawBlob15(f, cv::Point(5, 5));
    drawBlob15(f, cv::Point(15, 5));
    std::vector<std::vector<cv::Point>> one;
    cv::Mat probe = f(cv::Rect(0, 0, 10, 10)).clone();
    cv::findContours(probe, one, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    QCOMPARE(cv::contourArea(one.at(0)), 1.5);

    cam.add(0, cv::Rect(1, 1, 30, 20), 5, 200, 100);
    cam.recong().VarTrain(0);
    cam.recong().Run(0);
    QCOMPARE(cam.view->roiValue[0][0], 2);
    QCOMPARE(cache().value(QStringLiteral("0;0;0")).result, 2);
}

void TestCammerRecong::filterRemovesSpecks()
{
    // minSpot 3: the elliptic 3 x 3 element (a cross) removes a single pixel
    // and the corners of a 5 x 5 block (area 16 - 4 x 0.5).
    mPara->minSpot = 3;
    Camera cam(40, 30, false);
    cam.frame().setTo(0);
    cam.frame()(cv::Rect(5, 5, 5, 5)).setTo(255);
    cam.frame().at<uchar>(20, 20) = 255;
    cam.add(0, cv::Rect(2, 2, 30, 24), 5, 200, 100);
    cam.recong().VarTrain(0);
    cam.recong().Run(0);
    QCOMPARE(cam.view->roiValue[0][0], 14);
    QCOMPARE(cam.view->roiRects[0][0][0].left(), 1);
    QCOMPARE(cv::countNonZero(cv::Mat(30, 40, CV_8UC1, cam.defects.data())), 21);
}

void TestCammerRecong::crossOpeningMatchesOpenCv_data()
{
    // The engine's own opening with the 3 x 3 element against OpenCV's, on
    // sparse and dense binary pictures and on grey ones, down to one row or
    // one column, and on a region of a larger image.
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("cols");
    QTest::addColumn<int>("density");
    QTest::addColumn<bool>("grey");
    QTest::newRow("box, sparse") << 61 << 83 << 30 << false;
    QTest::newRow("box, dense") << 40 << 50 << 80 << false;
    QTest::newRow("grey levels") << 33 << 21 << 50 << true;
    QTest::newRow("one row") << 1 << 17 << 70 << false;
    QTest::newRow("one column") << 13 << 1 << 70 << false;
    QTest::newRow("two by two") << 2 << 2 << 90 << false;
}

void TestCammerRecong::crossOpeningMatchesOpenCv()
{
    QFETCH(int, rows);
    QFETCH(int, cols);
    QFETCH(int, density);
    QFETCH(bool, grey);
    cv::RNG rng(uint64(rows * 1000 + cols));
    cv::Mat big(rows + 4, cols + 6, CV_8UC1);
    rng.fill(big, cv::RNG::UNIFORM, 0, 100);
    if (!grey)
        big = big < density; // 0 or 255
    cv::Mat img = big(cv::Rect(3, 2, cols, rows));
    cv::Mat expect;
    cv::morphologyEx(img.clone(), expect, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(3, 3)),
                     cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());
    std::vector<unsigned char> work;
    CammerRecong::openCross(img, work);
    QCOMPARE(cv::countNonZero(img != expect), 0);
}

void TestCammerRecong::manyBlobsKeep99Rectangles()
{
    Camera cam(60, 50, false);
    cv::Mat f = cam.frame();
    f.setTo(0);
    for (int i = 0; i < 150; ++i)
        f.at<uchar>(4 + (i / 15) * 4, 4 + (i % 15) * 3) = 255; // 15 x 10 dots
    cam.add(0, cv::Rect(2, 2, 50, 44), 7, 200, (150 << 16) | 150, 0);
    cam.recong().VarTrain(0);
    cam.recong().Run(0);
    QCOMPARE(cam.view->roiValue[0][0], 150);
    QVERIFY(cam.view->roiOK[0][0]);
    QCOMPARE(cam.view->roiRects[0][0][0].left(), 99);
    // Rectangles are corners in image pixels: (x, y, x + width, y + height).
    for (int i = 1; i <= 99; ++i) {
        const QRect& r = cam.view->roiRects[0][0][i];
        QCOMPARE(r.right() - r.left(), 1);
        QCOMPARE(r.bottom() - r.top(), 1);
        QCOMPARE(f.at<uchar>(r.top(), r.left()), uchar(255));
    }
}

void TestCammerRecong::colourSpot()
{
    // Colour: plane 2 (red in the displayed words) 200, plane 1 20, plane 0 10.
    Camera cam(40, 30, true);
    cv::Mat f = cam.frame();
    f.setTo(cv::Scalar(90, 90, 90, 0));
    f(cv::Rect(10, 10, 6, 6)).setTo(cv::Scalar(10, 20, 200, 0));
    const int red = (150 << 16) | 255, low = 50 << 16;
    cam.add(0, cv::Rect(2, 2, 30, 24), 9, red, low, low, (30 << 16) | 1);
    cam.add(0, cv::Rect(2, 2, 30, 24), 9, red, low, low, (24 << 16) | 1);
    cam.recong().VarTrain(0);
    cam.recong().Run(0);
    QCOMPARE(cam.view->roiValue[0][0], 25);
    QVERIFY(cam.view->roiOK[0][0]);
    QVERIFY(!cam.view->roiOK[0][1]); // above the upper area bound

    // On a monochrome system the type measures 0: it fails exactly when the
    // lower area bound is above 0.
    Camera mono(40, 30, false);
    mono.frame().setTo(200);
    mono.add(0, cv::Rect(2, 2, 30, 24), 9, red, low, low, (30 << 16) | 0);
    mono.add(0, cv::Rect(2, 2, 30, 24), 9, red, low, low, (30 << 16) | 1);
    mono.recong().VarTrain(0);
    mono.recong().Run(0);
    QCOMPARE(mono.view->roiValue[0][0], 0);
    QVERIFY(mono.view->roiOK[0][0]);
    QVERIFY(!mono.view->roiOK[0][1]);
}

void TestCammerRecong::untrainedSimilarityScoresZero()
{
    Camera cam(40, 30, false);
    cam.frame().setTo(77);
    cam.add(0, cv::Rect(2, 2, 30, 24), 6, 1);
    cam.add(0, cv::Rect(2, 2, 30, 24), 6, 0);
    cam.recong().VarTrain(0); // no template: nothing to learn
    cam.recong().Run(0);
    QCOMPARE(cam.view->roiValue[0][0], 0);
    QVERIFY(!cam.view->roiOK[0][0]);
    QVERIFY(cam.view->roiOK[0][1]);
    QCOMPARE(cache().value(QStringLiteral("0;0;0")).param1, 1);

    // Trained on the frame itself it scores 100.
    cam.frame().copyTo(cam.templ(0));
    cv::Mat t = texture(cv::Size(40, 30), 7);
    cam.setTemplate(0, t);
    t.copyTo(cam.frame());
    cam.recong().VarTrain(0);
    cam.recong().Run(0);
    QCOMPARE(cam.view->roiValue[0][0], 100);
    QVERIFY(cam.view->isOK);

    // What lies around the box does not count: trained and judged on the
    // same picture inside the box, with black around it, it scores 100.
    Camera big(160, 120, false);
    const cv::Mat t2 = Frames::texture(cv::Size(160, 120), 3, Frames::Texture{110, 300, 3, 12, 20, 8});
    big.setTemplate(0, t2);
    const cv::Rect box(20, 15, 110, 85);
    big.add(0, box, 6, 100);
    big.recong().VarTrain(0);
    big.frame().setTo(0);
    t2(box).copyTo(big.frame()(box));
    big.recong().Run(0);
    QCOMPARE(big.view->roiValue[0][0], 100);
    QCOMPARE(cv::countNonZero(cv::Mat(120, 160, CV_8UC1, big.defects.data())), 0);
}

void TestCammerRecong::previewUsesTheStricterFilterRule()
{
    // A type 7 region in a 10 x 12 box with param3 3 (k = 7): the run keeps
    // its blob (7 < 8), the preview shows none (7 >= 7).
    Camera cam(40, 30, false);
    cam.frame().setTo(0);
    cam.frame()(cv::Rect(5, 5, 10, 12)).setTo(255);
    cam.frame().copyTo(cam.templ(0));
    cam.view->curTemp = 0;
    cam.add(0, cv::Rect(5, 5, 10, 12), 7, 200, 5 << 16, 3);
    cam.add(0, cv::Rect(5, 5, 10, 12), 7, 200, 5 << 16, 3, 0, cam.edit);
    cam.recong().VarTrain(0);
    cam.recong().Run(0);
    QCOMPARE(cam.view->roiValue[0][0], 1);
    QVERIFY(!cam.view->isPreview);

    cam.recong().RunTest(0, 0);
    QCOMPARE(cam.view->roiValue[0][0], 0);
    QVERIFY(cam.view->isPreview);
    QCOMPARE(cv::countNonZero(cv::Mat(30, 40, CV_8UC1, cam.defects.data())), 0);

    // With param3 2 (k = 5) the preview counts the blob and marks it.
    cam.edit->param3[0][0] = 2;
    cam.recong().RunTest(0, 0);
    QCOMPARE(cam.view->roiValue[0][0], 1);
    QVERIFY(cv::countNonZero(cv::Mat(30, 40, CV_8UC1, cam.defects.data())) > 0);

    // A region beyond the edited model's count only clears.
    cam.view->isPreview = false;
    cam.recong().RunTest(0, 1);
    QCOMPARE(cam.view->roiValue[0][1], 0);
    QVERIFY(!cam.view->isPreview);
}

void TestCammerRecong::templateVerdictInversionByMode()
{
    // isAddNGTemps set for step 1 in working mode 1: steps 1 and 3 are
    // inverted, steps 0 and 2 are not. Untrained template regions find
    // nothing, so they pass unless inverted.
    mPara->sysFun = 1;
    mPara->isAddNGTemps[1] = 1;
    Camera cam(40, 30, false);
    for (int s = 0; s < 4; ++s)
        cam.add(s, cv::Rect(2, 2, 30, 24), 0, 25, 0, 0);
    for (int s = 0; s < 4; ++s) {
        cam.recong().VarTrain(s);
        cam.recong().Run(s);
        QCOMPARE(cam.view->roiOK[s][0], s % 2 == 0);
    }
    // In mode 0 the step itself is the index.
    mPara->sysFun = 0;
    cam.recong().Run(3);
    QVERIFY(cam.view->roiOK[3][0]);
    cam.recong().Run(1);
    QVERIFY(!cam.view->roiOK[1][0]);
}

void TestCammerRecong::defectFoundWhereDrawn()
{
    Camera cam(64, 48, false);
    const cv::Mat t = texture(cv::Size(64, 48), 11);
    cam.setTemplate(0, t);
    mPara->detectEnable[0] = 1;
    mPara->defect_areaMin = 4;
    cam.add(0, cv::Rect(4, 4, 50, 36), 0, 235); // sensitivity 235: 20 grey levels tolerated
    cam.recong();                               // trains step 0 in its constructor
    QVERIFY(cam.engine->grayMatch[0][0].IsValid());
    QCOMPARE(cam.engine->normValue[0], cv::norm(t, cv::NORM_L2));

    t.copyTo(cam.frame());
    cam.recong().Run(0);
    QVERIFY(cam.view->isOK);
    QCOMPARE(cam.view->roiValue[0][0], 0);

    cv::Mat f = cam.frame();
    const cv::Rect spot(30, 20, 6, 5);
    const cv::Mat bright = t(spot) > 127;
    f(spot).setTo(255);
    f(spot).setTo(0, bright);
    cam.recong().Run(0);
    QVERIFY(!cam.view->isOK);
    QCOMPARE(cam.view->roiValue[0][0], 20); // 5 x 4 between pixel centres
    QCOMPARE(cam.view->roiRects[0][0][0].left(), 1);
    QCOMPARE(cam.view->roiRects[0][0][1], QRect(QPoint(30, 20), QPoint(36, 25)));
    const cv::Mat map(48, 64, CV_8UC1, cam.defects.data());
    QCOMPARE(cv::countNonZero(map), 30);
    QCOMPARE(cv::countNonZero(map(spot)), 30);
    const param_roi rec = cache().value(QStringLiteral("0;0;0"));
    QCOMPARE(rec.result, 20);
    QCOMPARE(rec.param1, 235);
    QCOMPARE(rec.isOk, 0);

    // The sensitivity is read the way the operator reads it: at 0 even this
    // spot is no defect.
    cam.live->param1[0][0] = 0;
    cam.recong().VarTrain(0);
    cam.recong().Run(0);
    QVERIFY(cam.view->isOK);
    QCOMPARE(cam.view->roiValue[0][0], 0);
}

void TestCammerRecong::colourFramesUseTheHuePlane()
{
    // With the hue plane selected a colour change of equal brightness is a
    // defect; the grey plane keeps the last template seen after training.
    gisGrayHue = 0;
    Camera cam(40, 30, true);
    cv::Mat t(30, 40, CV_8UC4, cv::Scalar(90, 90, 90, 0));
    t(cv::Rect(10, 10, 8, 6)).setTo(cv::Scalar(0, 0, 255, 0)); // hue 170
    cam.setTemplate(0, t);
    mPara->defect_areaMin = 0;
    cam.add(0, cv::Rect(2, 2, 30, 24), 0, 235);
    cam.recong().VarTrain(0);
    const cv::Mat plane(30, 40, CV_8UC1, cam.gray.data());
    QCOMPARE(int(plane.at<uchar>(12, 12)), 170);
    QCOMPARE(int(plane.at<uchar>(0, 0)), 0);

    t.copyTo(cam.frame());
    cam.recong().Run(0);
    QVERIFY(cam.view->isOK);
    cam.frame()(cv::Rect(10, 10, 8, 6)).setTo(cv::Scalar(0, 255, 0, 0)); // hue 85
    cam.recong().Run(0);
    QVERIFY(!cam.view->isOK);
    QCOMPARE(cam.view->roiValue[0][0], 35); // 7 x 5 between pixel centres
}

void TestCammerRecong::ignoreAreaIsNotExamined()
{
    // Ignored by the step's ignore mask or by an ignore-area region: the
    // blob in there does not count.
    Camera cam(48, 40, false);
    cam.frame().setTo(0);
    cam.frame()(cv::Rect(6, 6, 5, 5)).setTo(255);
    cam.frame()(cv::Rect(30, 6, 5, 5)).setTo(255);
    cam.add(0, cv::Rect(2, 2, 40, 30), 5, 200, 1000);
    cam.add(0, cv::Rect(4, 4, 10, 10), 2);
    cam.recong().VarTrain(0);
    cam.recong().Run(0);
    QCOMPARE(cam.view->roiValue[0][0], 16);
    QCOMPARE(cam.view->roiValue[0][1], 0);
    QVERIFY(!cache().contains(QStringLiteral("0;0;1"))); // no record for an ignore area

    cv::Mat(40, 48, CV_8UC1, cam.ignore[0].data())(cv::Rect(28, 4, 10, 10)).setTo(255);
    cam.recong().VarTrain(0);
    cam.recong().Run(0);
    QCOMPARE(cam.view->roiValue[0][0], 0);
}

void TestCammerRecong::regionErrorsAreRecorded()
{
    Camera cam(40, 30, false);
    cam.frame().setTo(200);
    cam.add(0, cv::Rect(2, 2, 10, 10), 5, 100, 1000);
    cam.add(1, cv::Rect(2, 2, 10, 10), 5, 100, 1000);
    cam.add(2, cv::Rect(2, 2, 10, 10), 5, 100, 1000);
    cam.view->roiMask[0][0].release();                       // -1: no mask
    cam.live->rects[2][0].imageRect = QRect(35, 25, 10, 10); // -3: box leaves the image
    cam.view->roiMask[2][0] = cv::Mat(10, 10, CV_8UC1, cv::Scalar(255));
    cam.view->roiValue[0][0] = 77;
    cam.recong().VarTrain(0);
    cam.recong().VarTrain(2);
    for (int s = 0; s < 3; ++s) { // step 1 was never trained: -2
        cam.recong().Run(s);
        QVERIFY(!cam.view->isOK);
        // The region failed, with no measurement: drawn as failed, no
        // blobs, its record failed with no value to be read.
        QVERIFY(!cam.view->roiOK[s][0]);
        QCOMPARE(cam.view->roiValue[s][0], -1);
        QCOMPARE(cam.view->roiRects[s][0][0].left(), 0);
        const param_roi r = cache().value(QStringLiteral("0;%1;0").arg(s));
        QCOMPARE(QVector<int>({r.camera, r.detect, r.roi, r.funcType, r.result, r.param1, r.param2, r.param3, r.isOk}),
                 QVector<int>({0, s, 0, 5, -1, -1, -1, -1, 0}));
    }
    QCOMPARE(cache().size(), 3);
    QCOMPARE(records(), QStringList({QStringLiteral("REG RUN ERROR = 0, 0, -1|info"),
                                     QStringLiteral("REG RUN ERROR = 0, 1, -2|info"),
                                     QStringLiteral("REG RUN ERROR = 0, 2, -3|info")}));
}

void TestCammerRecong::ringChecksTheDrawnArea_data()
{
    QTest::addColumn<QPoint>("centre"); // on the screen, radius 300
    QTest::addColumn<QPoint>("blob");   // top-left pixel of a 6 x 6 white blob; none at (-1, -1)
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("value");
    QTest::newRow("blob inside, near the top") << QPoint(600, 777) << QPoint(397, 458) << false << 25;
    QTest::newRow("blob beside the ring") << QPoint(600, 777) << QPoint(606, 733) << true << 0;
    QTest::newRow("at the picture's left edge, blob inside") << QPoint(303, 777) << QPoint(5, 733) << false << 25;
    QTest::newRow("at the picture's left edge, nothing") << QPoint(303, 777) << QPoint(-1, -1) << true << 0;
}

// A ring drawn on a picture of 1280 x 1024 shown at 1920 x 1080 (1.5 wide,
// 1.05 tall) checks the area drawn: a white-area region, grey from 200, area
// limit 10, read from its stored values.
void TestCammerRecong::ringChecksTheDrawnArea()
{
    QFETCH(QPoint, centre);
    QFETCH(QPoint, blob);
    QFETCH(bool, ok);
    QFETCH(int, value);
    gShowW = 1920; // (the window of the test set the screen's size)
    gShowH = 1080;
    Camera cam(1280, 1024, false);
    cam.view->screenScaleX = 1.5f;
    cam.view->screenScaleY = 1080.0f / 1024.0f;
    cam.live->roiCount[0] = 1;
    cam.live->roiType[0][0] = CammerSingleton::KindCircle;
    cam.live->funcType[0][0] = 5;
    cam.live->param1[0][0] = 200;
    cam.live->param2[0][0] = 10;
    cam.live->SetRoiInfo(0, 0, QJsonArray{centre.x(), centre.y(), 0, 300});
    cam.frame().setTo(0);
    if (blob.x() >= 0)
        cam.frame()(cv::Rect(blob.x(), blob.y(), 6, 6)).setTo(255);
    cam.recong().VarTrain(0);
    cam.recong().Run(0);
    QCOMPARE(records(), QStringList());
    QCOMPARE(cam.view->isOK, ok);
    QCOMPARE(cam.view->roiValue[0][0], value);
}

void TestCammerRecong::resultRecordAndCacheKey()
{
    // Camera 0, step 1, region 5 is stored under "0;1;5"; a region that
    // passes after a failed one carries isOk 0.
    Camera cam(48, 40, false);
    cam.frame().setTo(255);
    cam.add(1, cv::Rect(34, 28, 10, 10), 2);
    cam.add(1, cv::Rect(34, 28, 10, 10), 3);
    cam.add(1, cv::Rect(2, 2, 10, 10), 5, 200, 0);            // 2: 81 > 0 fails
    cam.add(1, cv::Rect(20, 2, 10, 10), 4, 50, 10);           // 3: passes, after a failure
    cam.add(1, cv::Rect(2, 20, 10, 10), 1, 0, 100, 255 << 8); // 4: spot, 81 inside 0..100
    cam.add(1, cv::Rect(20, 20, 10, 10), 0, 25, 30, 4);       // 5: template
    cam.recong().VarTrain(1);
    cam.recong().Run(1);
    QCOMPARE(cache().size(), 4);
    const param_roi a = cache().value(QStringLiteral("0;1;2"));
    QCOMPARE(a.isOk, 0);
    QCOMPARE(a.result, 81);
    QCOMPARE(a.param1, 0);
    QCOMPARE(a.param2, 0);
    QCOMPARE(a.param3, -1);
    const param_roi b = cache().value(QStringLiteral("0;1;3"));
    QCOMPARE(b.isOk, 0);
    QCOMPARE(b.param1, 0);
    QCOMPARE(b.param2, 10);
    const param_roi c = cache().value(QStringLiteral("0;1;4"));
    QCOMPARE(c.param1, 0);
    QCOMPARE(c.param2, 100);
    QCOMPARE(c.param3, -1);
    QVERIFY(cache().contains(QStringLiteral("0;1;5")));
    const param_roi d = cache().value(QStringLiteral("0;1;5"));
    QCOMPARE(d.camera, 0);
    QCOMPARE(d.detect, 1);
    QCOMPARE(d.roi, 5);
    QCOMPARE(d.funcType, 0);
    QCOMPARE(d.param1, 25);
    QCOMPARE(d.param2, 30);
    QCOMPARE(d.param3, 4);
    QCOMPARE(d.isOk, 0);
    QVERIFY(cam.view->roiOK[1][3] && cam.view->roiOK[1][4] && cam.view->roiOK[1][5]);

    // A later run replaces the records.
    cam.live->param2[1][2] = 1000;
    cam.recong().Run(1);
    QCOMPARE(cache().size(), 4);
    QCOMPARE(cache().value(QStringLiteral("0;1;5")).isOk, 1);
}

void TestCammerRecong::shapeSettingsFromCannyT()
{
    mPara->isFindShape = 1;
    mPara->angle = 5;
    Camera cam(160, 120, false);
    cam.setTemplate(0, texture(cv::Size(160, 120), 21));
    cam.add(0, cv::Rect(50, 40, 40, 30), 3);

    mPara->cannyT = 8254;
    cam.recong().CreateShape(0);
    QVERIFY(cam.engine->findShape[0].IsValid());
    QCOMPARE(cam.engine->findShape[0].threshold(), 254);
    QCOMPARE(cam.engine->searchRect[0], cv::Rect(0, 0, 160, 120));
    QCOMPARE(cam.engine->shapeCenterX[0], 70);
    QCOMPARE(cam.engine->shapeCenterY[0], 55);

    mPara->cannyT = 20;
    cam.recong().CreateShape(0);
    QCOMPARE(cam.engine->findShape[0].threshold(), 255);
    QCOMPARE(cam.engine->searchRect[0], cv::Rect(30, 20, 80, 70));
    cam.live->rects[0][0].imageRect = QRect(130, 95, 25, 20);
    cam.view->roiMask[0][0] = cv::Mat(20, 25, CV_8UC1, cv::Scalar(255));
    cam.recong().CreateShape(0);
    QCOMPARE(cam.engine->searchRect[0], cv::Rect(110, 75, 50, 45)); // clipped

    mPara->cannyT = 8300;
    cam.recong().CreateShape(0);
    QCOMPARE(cam.engine->findShape[0].threshold(), 30);

    // Without a position region the middle quarter of the image is the pattern.
    cam.live->funcType[0][0] = 5;
    mPara->cannyT = 10;
    cam.recong().CreateShape(0);
    QCOMPARE(cam.engine->searchRect[0], cv::Rect(30, 20, 100, 80));
    QCOMPARE(cam.engine->shapeCenterX[0], 80);
    QCOMPARE(cam.engine->shapeCenterY[0], 60);
}

void TestCammerRecong::alignmentPutsTheFrameBack()
{
    mPara->isFindShape = 1;
    mPara->angle = 10;
    mPara->cannyT = 30;
    mPara->accuracy = 5;
    mPara->zoomLayers = 2;
    Camera cam(160, 120, false);
    const cv::Mat t = texture(cv::Size(160, 120), 31);
    cam.setTemplate(1, t);
    cam.add(1, cv::Rect(40, 30, 80, 60), 3);
    cam.recong().CreateShape(1);
    QVERIFY(cam.engine->findShape[1].IsValid());
    mWin->curDetect = 1;

    cv::Mat raw(120, 160, CV_8UC1, cam.raw.data());
    TransformImage(t, raw, cv::Point(5, -3), cv::Point(80, 60), 4.0);
    cam.recong().ShapeMatch();
    cv::Mat diff;
    cv::absdiff(cam.frame()(cv::Rect(40, 30, 80, 60)), t(cv::Rect(40, 30, 80, 60)), diff);
    QVERIFY2(cv::mean(diff)[0] < 6.0, qPrintable(QString::number(cv::mean(diff)[0])));

    // Not found (or shape matching off): the frame is taken as it is.
    raw.setTo(40);
    cam.recong().ShapeMatch();
    QCOMPARE(cv::countNonZero(cam.frame() != 40), 0);
    mPara->isFindShape = 0;
    TransformImage(t, raw, cv::Point(5, -3), cv::Point(80, 60), 4.0);
    cam.recong().ShapeMatch();
    QCOMPARE(cv::countNonZero(cam.frame() != raw), 0);
}

QTEST_MAIN(TestCammerRecong)
#include "tst_cammerrecong.moc"

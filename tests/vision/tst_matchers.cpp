// Our grey-level, feature and shape matchers: what the detection engine
// relies on (identical images pass, drawn defects are found where they were
// drawn, scores, a moved and turned pattern is found and put back).
#include <QtTest>
#include <cmath>
#include <opencv2/imgproc.hpp>

#include "core/imageconvert.h"
#include "frames.h"
#include "vision/matchers/findshape.h"
#include "vision/matchers/graymatch.h"
#include "vision/matchers/surf.h"

namespace {

// A deterministic picture of blobs and bars on a mid-grey ground, softened
// so that it can be sampled between pixels: one blob per 600 pixels, circles
// of radius 3 to 13 and bars up to 29 x 11.
cv::Mat scene(cv::Size size, uint64 seed)
{
    return Frames::texture(size, seed, Frames::Texture{110, 600, 3, 14, 30, 12});
}

cv::Rect nonZeroBox(const cv::Mat& m)
{
    std::vector<cv::Point> pts;
    cv::findNonZero(m, pts);
    return pts.empty() ? cv::Rect() : cv::boundingRect(pts);
}

} // namespace

class TestMatchers : public QObject
{
    Q_OBJECT
private slots:
    void grayMatchIdenticalAndDefect();
    void grayMatchBandsAndMask();
    void grayMatchSensitivity_data();
    void grayMatchSensitivity();
    void grayMatchLifecycle();
    void surfScores();
    void shapeFoundAndPutBack_data();
    void shapeFoundAndPutBack();
    void shapeInAWindowOfTheFrame();
    void shapeNotFoundAndFlatPattern();
};

void TestMatchers::grayMatchIdenticalAndDefect()
{
    const cv::Mat sample = scene(cv::Size(60, 40), 1);
    GrayMatch g;
    QVERIFY(!g.IsValid());
    QVERIFY(g.Create(60, 40, cv::Mat(), 0));
    QVERIFY(g.AddTemp(sample));
    QVERIFY(g.Train(255, 0, 100, 150));
    QVERIFY(g.IsValid());

    cv::Mat out = cv::Mat::zeros(40, 60, CV_8UC1);
    QCOMPARE(g.Match(sample, out), 0);
    QCOMPARE(cv::countNonZero(out), 0);

    cv::Mat bad = sample.clone();
    const cv::Rect spot(20, 10, 6, 5);
    const cv::Mat bright = sample(spot) > 127;
    bad(spot).setTo(255);
    bad(spot).setTo(0, bright); // far from the picture everywhere in the spot
    out.setTo(0);
    QVERIFY(g.Match(bad, out) > 0);
    QCOMPARE(nonZeroBox(out), spot);
}

void TestMatchers::grayMatchBandsAndMask()
{
    // Two samples of one flat grey: the band is their range widened by
    // 255 - sensitivity; masked pixels are never reported.
    const cv::Mat a(20, 20, CV_8UC1, cv::Scalar(100));
    const cv::Mat b(20, 20, CV_8UC1, cv::Scalar(110));
    cv::Mat mask(20, 20, CV_8UC1, cv::Scalar(255));
    mask(cv::Rect(0, 0, 10, 20)).setTo(0);
    GrayMatch g;
    g.Create(20, 20, mask, 0);
    g.AddTemp(a);
    g.AddTemp(b);
    g.Train(250, 0, 100, 150);
    cv::Mat out;
    QCOMPARE(g.Match(cv::Mat(20, 20, CV_8UC1, cv::Scalar(95)), out), 0);    // 100 - 5
    QCOMPARE(g.Match(cv::Mat(20, 20, CV_8UC1, cv::Scalar(115)), out), 0);   // 110 + 5
    QCOMPARE(g.Match(cv::Mat(20, 20, CV_8UC1, cv::Scalar(116)), out), 200); // only the examined half
    QCOMPARE(nonZeroBox(out), cv::Rect(10, 0, 10, 20));

    // The amplification widens the band at edges only.
    cv::Mat edge(20, 20, CV_8UC1, cv::Scalar(0));
    edge(cv::Rect(10, 0, 10, 20)).setTo(200);
    GrayMatch e;
    e.Create(20, 20, cv::Mat(), 0);
    e.AddTemp(edge);
    e.Train(255, 4, 100, 150);
    cv::Mat shifted(20, 20, CV_8UC1, cv::Scalar(0));
    shifted(cv::Rect(11, 0, 9, 20)).setTo(200); // edge moved by one pixel
    QCOMPARE(e.Match(shifted, out), 0);
    e.Train(255, 0, 100, 150);
    QCOMPARE(e.Match(shifted, out), 20);
}

void TestMatchers::grayMatchSensitivity_data()
{
    // One flat sample of 100; the image deviates by `deviation` grey levels.
    // A higher sensitivity finds smaller deviations, over the whole 0..255.
    QTest::addColumn<int>("sensitivity");
    QTest::addColumn<int>("deviation");
    QTest::addColumn<bool>("found");
    QTest::newRow("255: one level is a defect") << 255 << 1 << true;
    QTest::newRow("255: the same grey is not") << 255 << 0 << false;
    QTest::newRow("235: 20 levels tolerated") << 235 << 20 << false;
    QTest::newRow("235: 21 levels found") << 235 << 21 << true;
    QTest::newRow("235: 21 levels darker found") << 235 << -21 << true;
    QTest::newRow("1: 254 levels tolerated") << 1 << -100 << false;
    QTest::newRow("0: nothing is a defect") << 0 << 155 << false;
    QTest::newRow("above 255 counts as 255") << 300 << 1 << true;
    QTest::newRow("below 0 counts as 0") << -5 << 155 << false;
}

void TestMatchers::grayMatchSensitivity()
{
    QFETCH(int, sensitivity);
    QFETCH(int, deviation);
    QFETCH(bool, found);
    GrayMatch g;
    g.Create(8, 8, cv::Mat(), 0);
    g.AddTemp(cv::Mat(8, 8, CV_8UC1, cv::Scalar(100)));
    QVERIFY(g.Train(sensitivity, 0, 100, 150));
    cv::Mat out;
    QCOMPARE(g.Match(cv::Mat(8, 8, CV_8UC1, cv::Scalar(100 + deviation)), out), found ? 64 : 0);
}

void TestMatchers::grayMatchLifecycle()
{
    GrayMatch g;
    cv::Mat out;
    QVERIFY(!g.Create(0, 5, cv::Mat(), 0));
    g.Create(8, 8, cv::Mat(), 0);
    QVERIFY(!g.Train(10, 0, 100, 150)); // no sample
    QVERIFY(!g.IsValid());
    QVERIFY(!g.AddTemp(cv::Mat(9, 8, CV_8UC1, cv::Scalar(0)))); // wrong size
    g.AddTemp(cv::Mat(8, 8, CV_8UC1, cv::Scalar(0)));
    g.Train(10, 0, 100, 150);
    QCOMPARE(g.Match(cv::Mat(7, 8, CV_8UC1, cv::Scalar(0)), out), -1);
    g.Clear();
    QVERIFY(!g.IsValid());
    QCOMPARE(g.Match(cv::Mat(8, 8, CV_8UC1, cv::Scalar(0)), out), -1);
}

void TestMatchers::surfScores()
{
    const cv::Mat sample = scene(cv::Size(90, 70), 2);
    SURF s;
    cv::Mat out;
    cv::Mat img = sample.clone();
    QCOMPARE(s.Match(img, out), 0.0f); // never trained
    s.Create(90, 70, cv::Mat());
    s.AddTemp(sample.clone(), 1, 50, 60);
    QVERIFY(s.Train(0, 0, 0, 0));
    QVERIFY(s.IsValid());
    out = cv::Mat::zeros(70, 90, CV_8UC1);
    QCOMPARE(s.Match(img, out), 100.0f);
    QCOMPARE(cv::countNonZero(out), 0);
    // Deterministic.
    QCOMPARE(s.Match(img, out), 100.0f);

    cv::Mat other = scene(cv::Size(90, 70), 99);
    const float unrelated = s.Match(other, out);
    QVERIFY2(unrelated < 40.0f, qPrintable(QString::number(unrelated)));
    QVERIFY(cv::countNonZero(out) > 0);

    // A flat sample is compared grey level by grey level.
    SURF flat;
    flat.Create(30, 30, cv::Mat());
    flat.AddTemp(cv::Mat(30, 30, CV_8UC1, cv::Scalar(100)), 1, 50, 0);
    flat.Train(0, 0, 0, 0);
    cv::Mat same(30, 30, CV_8UC1, cv::Scalar(100));
    cv::Mat brighter(30, 30, CV_8UC1, cv::Scalar(132));
    QCOMPARE(flat.Match(same, out), 100.0f);
    QCOMPARE(flat.Match(brighter, out), 50.0f);
    flat.Clear();
    QVERIFY(!flat.IsValid());
}

void TestMatchers::shapeFoundAndPutBack_data()
{
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("dy");
    QTest::addColumn<double>("turn");
    QTest::addColumn<int>("threshold");
    QTest::newRow("identical") << 0 << 0 << 0.0 << 255;
    QTest::newRow("shifted") << 7 << -4 << 0.0 << 255;
    QTest::newRow("shifted and turned") << 12 << 9 << 6.0 << 255;
    QTest::newRow("turned the other way, edges only") << -10 << 5 << -8.5 << 30;
}

void TestMatchers::shapeFoundAndPutBack()
{
    QFETCH(int, dx);
    QFETCH(int, dy);
    QFETCH(double, turn);
    QFETCH(int, threshold);
    const cv::Mat base = scene(cv::Size(320, 240), 3);
    const cv::Rect box(80, 60, 160, 120);
    const cv::Point centre(box.x + box.width / 2, box.y + box.height / 2);
    FindShape f;
    QVERIFY(f.CreateShape(base(box).clone(), 0.0, 0, 10, centre.x, centre.y, false, threshold, cv::Mat(), 5, 3));
    QCOMPARE(f.levelCount(), 3);

    cv::Mat frame;
    TransformImage(base, frame, cv::Point(dx, dy), centre, turn);
    int x = -1, y = -1;
    double score = 0, angle = 99;
    QVERIFY(f.Find(frame, 0, &x, &y, &score, &angle));
    QVERIFY2(std::fabs(angle + turn) < 1.0, qPrintable(QString::number(angle)));
    // The correcting shift undoes the move: -R(-turn) * (dx, dy).
    const double c = std::cos(-turn * CV_PI / 180.0), s = std::sin(-turn * CV_PI / 180.0);
    const double ex = -(c * dx + s * dy), ey = -(-s * dx + c * dy);
    QVERIFY2(std::fabs(x - ex) <= 1.0 && std::fabs(y - ey) <= 1.0,
             qPrintable(QStringLiteral("%1,%2 expected %3,%4").arg(x).arg(y).arg(ex).arg(ey)));
    if (dx == 0 && dy == 0 && turn == 0.0) {
        QCOMPARE(x, 0);
        QCOMPARE(y, 0);
        QVERIFY(score > 99.0);
    }

    // Put back, the pattern stands where it was taught.
    cv::Mat aligned;
    TransformImage(frame, aligned, cv::Point(x, y), centre, angle);
    cv::Mat diff;
    cv::absdiff(aligned(box), base(box), diff);
    QVERIFY2(cv::mean(diff)[0] < 6.0, qPrintable(QString::number(cv::mean(diff)[0])));
}

void TestMatchers::shapeInAWindowOfTheFrame()
{
    // The window is a region of a frame-sized buffer: its corner is added to
    // the reported position, which the engine subtracts again.
    const cv::Mat base = scene(cv::Size(320, 240), 4);
    const cv::Rect box(100, 70, 120, 100);
    const cv::Point centre(box.x + box.width / 2, box.y + box.height / 2);
    FindShape f;
    QVERIFY(f.CreateShape(base(box).clone(), 0.0, 0, 5, centre.x, centre.y, false, 255, cv::Mat(), 3, 2));
    const cv::Rect window(box.x - 20, box.y - 20, box.width + 40, box.height + 40);
    cv::Mat frame;
    TransformImage(base, frame, cv::Point(-6, 4), centre, 0.0);
    cv::Mat copy(frame.size(), CV_8UC1, cv::Scalar(0));
    frame(window).copyTo(copy(window));
    cv::Mat win = copy(window);
    int x = 0, y = 0;
    double score = 0, angle = 0;
    QVERIFY(f.Find(win, 0, &x, &y, &score, &angle));
    QVERIFY(std::fabs(angle) < 1.0);
    QVERIFY2(std::abs(x - window.x - 6) <= 1 && std::abs(y - window.y + 4) <= 1,
             qPrintable(QStringLiteral("%1,%2").arg(x - window.x).arg(y - window.y)));
}

void TestMatchers::shapeNotFoundAndFlatPattern()
{
    FindShape f;
    int x = 0, y = 0;
    double score = 0, angle = 0;
    cv::Mat img = scene(cv::Size(200, 160), 5);
    QVERIFY(!f.Find(img, 0, &x, &y, &score, &angle)); // no model
    QVERIFY(!f.CreateShape(cv::Mat(60, 60, CV_8UC1, cv::Scalar(90)), 0.0, 0, 10, 100, 80, false, 255, cv::Mat(), 5, 3));
    QVERIFY(!f.IsValid());
    QVERIFY(!f.CreateShape(cv::Mat(), 0.0, 0, 10, 100, 80, false, 255, cv::Mat(), 5, 3));

    // A pattern that is not in the picture is not found.
    const cv::Mat pattern = scene(cv::Size(200, 160), 6)(cv::Rect(50, 40, 100, 80)).clone();
    QVERIFY(f.CreateShape(pattern, 0.0, 0, 10, 100, 80, false, 255, cv::Mat(), 5, 3));
    x = 12345;
    QVERIFY(!f.Find(img, 0, &x, &y, &score, &angle));
    QCOMPARE(x, 12345);
}

QTEST_MAIN(TestMatchers)
#include "tst_matchers.moc"

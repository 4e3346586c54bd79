// The camera-thread helpers: the frame mark search, the five-frame time
// filter and the view's thread.
#include <QtTest>
#include <opencv2/core.hpp>

#include "vision/cammerwidget.h"
#include "vision/camerathread.h"

// Checks the two free functions FindMagicNo and TimeFilter against tables of inputs, then the
// lifetime of a CameraThread. Qt Test runs the private slots in turn, and a slot whose name ends
// in _data supplies the rows that its namesake reads back with QFETCH. The slots share no state:
// each builds its own buffers, frames or view.
class TestCameraThread : public QObject
{
    Q_OBJECT
private slots:
    void findMagicNo_data();
    void findMagicNo();
    void findMagicNoNullBuffer();
    void timeFilterWeights_data();
    void timeFilterWeights();
    void timeFilterRefusesBadInput_data();
    void timeFilterRefusesBadInput();
    void threadBelongsToItsView();
};

void TestCameraThread::findMagicNo_data()
{
    QTest::addColumn<QByteArray>("buffer");
    QTest::addColumn<int>("len");
    QTest::addColumn<int>("offset");
    const QByteArray mark("\x73\x77\x82\x70", 4);
    QTest::newRow("at the start") << mark + "abc" << 7 << 0;
    QTest::newRow("in the middle") << "xy" + mark + "z" << 7 << 2;
    QTest::newRow("ends at len") << "xyz" + mark << 7 << 3;
    // The mark fills bytes 3 to 6, so it needs a len of 7. The buffer still holds all of it, and a
    // search that ignored len would return 3.
    QTest::newRow("cut by len") << "xyz" + mark << 6 << -1;
    // The bytes at 0 and 1 match the mark's first two, then the match breaks at 2, where the real
    // mark begins. The search must try that byte again as a start.
    QTest::newRow("after a false start") << QByteArray("\x73\x77", 2) + mark << 6 << 2;
    QTest::newRow("reversed") << QByteArray("\x70\x82\x77\x73", 4) << 4 << -1;
    QTest::newRow("first of two") << mark + mark << 8 << 0;
    QTest::newRow("len 0") << mark << 0 << -1;
    QTest::newRow("negative len") << mark << -5 << -1;
}

void TestCameraThread::findMagicNo()
{
    QFETCH(QByteArray, buffer);
    QFETCH(int, len);
    QFETCH(int, offset);
    QCOMPARE(FindMagicNo(reinterpret_cast<const unsigned char*>(buffer.constData()), len), offset);
}

void TestCameraThread::findMagicNoNullBuffer()
{
    QCOMPARE(FindMagicNo(nullptr, 16), -1);
}

void TestCameraThread::timeFilterWeights_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVector<double>>("values"); // of frames 0..4 (and a sixth)
    QTest::addColumn<double>("expected");
    // The rows fit the weights 0.065, 0.135, 0.6, 0.135 and 0.065: 0.65 + 2.7 + 60 + 2.7 + 0.65 =
    // 66.7, which 8-bit pixels store as 67.
    QTest::newRow("grey, all five") << CV_8UC1 << QVector<double>{10, 20, 100, 20, 10} << 67.0; // 66.7 rounded
    QTest::newRow("only the first") << CV_8UC1 << QVector<double>{200, 0, 0, 0, 0} << 13.0;
    QTest::newRow("only the second") << CV_8UC1 << QVector<double>{0, 200, 0, 0, 0} << 27.0;
    QTest::newRow("only the middle") << CV_8UC1 << QVector<double>{0, 0, 200, 0, 0} << 120.0;
    QTest::newRow("only the last") << CV_8UC1 << QVector<double>{0, 0, 0, 0, 200} << 13.0;
    QTest::newRow("sixth frame unused") << CV_8UC1 << QVector<double>{0, 0, 0, 0, 0, 255} << 0.0;
    // The weights add up to 1, so a still scene keeps its brightness.
    QTest::newRow("white stays white") << CV_8UC1 << QVector<double>{255, 255, 255, 255, 255} << 255.0;
    QTest::newRow("32-bit colour") << CV_8UC4 << QVector<double>{10, 20, 100, 20, 10} << 67.0;
    QTest::newRow("float") << CV_32FC1 << QVector<double>{1, 2, 10, 2, 1} << 6.67;
}

void TestCameraThread::timeFilterWeights()
{
    QFETCH(int, type);
    QFETCH(QVector<double>, values);
    QFETCH(double, expected);
    std::vector<cv::Mat> frames;
    for (double v : values)
        frames.emplace_back(3, 4, type, cv::Scalar::all(v));
    cv::Mat out;
    QVERIFY(TimeFilter(frames, out));
    QCOMPARE(out.type(), type);
    QCOMPARE(out.rows, 3);
    QCOMPARE(out.cols, 4);
    double lo = 0, hi = 0;
    // reshape(1) lays the channels side by side as one plane, so the two extremes cover the colour
    // channels too. If both equal the expected value, so does every pixel.
    cv::minMaxLoc(out.reshape(1), &lo, &hi);
    QVERIFY2(qAbs(lo - expected) < 1e-4 && qAbs(hi - expected) < 1e-4, qPrintable(QString::number(hi)));
}

void TestCameraThread::timeFilterRefusesBadInput_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("odd"); // frame that differs: -1 none
    QTest::addColumn<bool>("oddType");
    QTest::newRow("four frames") << 4 << -1 << false;
    QTest::newRow("none") << 0 << -1 << false;
    QTest::newRow("one smaller") << 5 << 3 << false;
    QTest::newRow("one of another type") << 5 << 4 << true;
}

void TestCameraThread::timeFilterRefusesBadInput()
{
    QFETCH(int, count);
    QFETCH(int, odd);
    QFETCH(bool, oddType);
    std::vector<cv::Mat> frames;
    for (int i = 0; i < count; ++i) {
        // An odd of -1 matches no index, which leaves all frames alike.
        if (i == odd)
            frames.emplace_back(oddType ? 3 : 2, 4, oddType ? CV_16UC1 : CV_8UC1, cv::Scalar::all(5));
        else
            frames.emplace_back(3, 4, CV_8UC1, cv::Scalar::all(5));
    }
    // The output starts filled, so finding it empty afterwards proves that a refusal clears an old
    // result.
    cv::Mat out(2, 2, CV_8UC1, cv::Scalar::all(9));
    QVERIFY(!TimeFilter(frames, out));
    QVERIFY(out.empty());
}

void TestCameraThread::threadBelongsToItsView()
{
    auto view = std::make_unique<CammerWidget>();
    auto* thread = new CameraThread(view.get()); // owned by the view
    QCOMPARE(thread->view(), view.get());
    QCOMPARE(thread->parent(), static_cast<QObject*>(view.get()));
    thread->start();
    // The thread must have ended before the view goes, because destroying a running QThread aborts
    // the program.
    QVERIFY(thread->wait(5000)); // its run does nothing
    QPointer<CameraThread> watch(thread);
    // Deleting the view deletes its child thread, and the QPointer then turns null. A delete of
    // the thread here as well would free it twice.
    view.reset();
    QVERIFY(watch.isNull());
}

QTEST_MAIN(TestCameraThread)
#include "tst_camerathread.moc"

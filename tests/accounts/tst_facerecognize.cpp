// The face engine: model loading (the installed landmark model where the
// machine has it, a descriptor network of the real type with untrained
// weights written by the test, damaged files), a pass on a frame without a
// face, dropped frames while busy, and the still-picture measure.
#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtTest>
#include <cmath>
#include <opencv2/core.hpp>

#include "accounts/facerecognize.h"
#include "camsdk/controlclient.h" // cv::Mat as a meta type
#include "testinstall.h"
#include "waits.h"

namespace {

QStringList gWarnings;

void keepWarning(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtWarningMsg)
        gWarnings << message;
}

const QString kInstalledShapes = QStringLiteral("/usr/share/dlib/shape_predictor_68_face_landmarks.dat");

bool linkShapes()
{
    QDir().mkpath(QFileInfo(FaceRecognize::shapePredictorPath()).path());
    return QFile::link(kInstalledShapes, FaceRecognize::shapePredictorPath());
}

bool writeNet()
{
    QDir().mkpath(QFileInfo(FaceRecognize::descriptorNetPath()).path());
    return FaceRecognize::writeUntrainedNetwork(FaceRecognize::descriptorNetPath());
}

// A 640 x 480 colour frame of soft grey shading: no face in it.
cv::Mat blankFrame()
{
    cv::Mat frame(480, 640, CV_8UC3);
    for (int y = 0; y < frame.rows; ++y)
        for (int x = 0; x < frame.cols; ++x)
            frame.at<cv::Vec3b>(y, x) = cv::Vec3b(uchar(x / 4), uchar(y / 4), 90);
    return frame;
}

} // namespace

class TestFaceRecognize : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        inst = std::make_unique<TestInstall>(false, false);
        QVERIFY(inst->isValid());
    }
    void cleanup()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!FaceRecognize::isBusy(), kWaitMs);
        inst.reset();
    }

    void missingModelsLoadNothingAndDetectionStillWorks_data()
    {
        QTest::addColumn<bool>("shapes");
        QTest::addColumn<bool>("net");
        QTest::newRow("none") << false << false;
        QTest::newRow("network only") << false << true;
        QTest::newRow("landmarks only") << true << false;
    }
    void missingModelsLoadNothingAndDetectionStillWorks()
    {
        QFETCH(bool, shapes);
        QFETCH(bool, net);
        if (shapes && !QFileInfo::exists(kInstalledShapes))
            QSKIP("the landmark model is not installed");
        if (shapes)
            QVERIFY(linkShapes());
        if (net)
            QVERIFY(writeNet());
        FaceRecognize engine;
        gWarnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(keepWarning);
        engine.init();
        QVERIFY(!engine.modelsLoaded());
        const FaceResult r = engine.recognize(blankFrame());
        QVERIFY(r.faces.isEmpty());
        QVERIFY(r.descriptors.isEmpty());
        QVERIFY(engine.describe(blankFrame(), QRect(200, 150, 160, 160)).isEmpty());
        qInstallMessageHandler(previous);
        // One warning, naming both files where they were expected.
        QCOMPARE(gWarnings.size(), 1);
        QVERIFY2(gWarnings[0].contains(FaceRecognize::shapePredictorPath()) &&
                     gWarnings[0].contains(FaceRecognize::descriptorNetPath()),
                 qPrintable(gWarnings[0]));
    }

    // Both files present: the real loading and descriptor code run on the
    // untrained network; the same chip gives the same 128 finite values.
    void bothModelsLoadAndDescribe()
    {
        if (!QFileInfo::exists(kInstalledShapes))
            QSKIP("the landmark model is not installed");
        QVERIFY(linkShapes());
        QVERIFY(writeNet());
        FaceRecognize engine;
        engine.init();
        QVERIFY(engine.modelsLoaded());
        const cv::Mat frame = blankFrame();
        const QVector<double> d = engine.describe(frame, QRect(240, 160, 160, 160));
        QCOMPARE(d.size(), FaceRecognize::kDescriptorSize);
        for (double v : d)
            QVERIFY(std::isfinite(v));
        QCOMPARE(engine.describe(frame, QRect(240, 160, 160, 160)), d);
        QVERIFY(engine.recognize(frame).faces.isEmpty());
    }

    // A damaged file is reported and counts as missing; nothing crashes.
    void damagedModelCountsAsMissing_data()
    {
        QTest::addColumn<QString>("which");
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("network garbage") << "net" << QByteArray("not a network at all");
        QTest::newRow("network truncated") << "net-cut" << QByteArray();
        QTest::newRow("network empty") << "net" << QByteArray();
        QTest::newRow("landmarks garbage") << "shapes" << QByteArray(4096, '\x7f');
    }
    void damagedModelCountsAsMissing()
    {
        QFETCH(QString, which);
        QFETCH(QByteArray, content);
        if (which == QLatin1String("shapes")) {
            QVERIFY(writeNet());
            QVERIFY(TestInstall::writeFile(FaceRecognize::shapePredictorPath(), content));
        } else {
            if (!QFileInfo::exists(kInstalledShapes))
                QSKIP("the landmark model is not installed");
            QVERIFY(linkShapes());
            if (which == QLatin1String("net-cut")) {
                QVERIFY(writeNet());
                QFile f(FaceRecognize::descriptorNetPath());
                QVERIFY(f.resize(f.size() / 2));
            } else {
                QVERIFY(TestInstall::writeFile(FaceRecognize::descriptorNetPath(), content));
            }
        }
        FaceRecognize engine;
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cannot be read, face recognition is off"));
        engine.init();
        QVERIFY(!engine.modelsLoaded());
        QVERIFY(engine.recognize(blankFrame()).faces.isEmpty());
    }

    // A frame without a face: one result with two empty lists, no position
    // signal; a frame handed over while a pass is queued is dropped.
    void passWithoutFaceAndBusyDrop()
    {
        FaceRecognize engine;
        engine.init();
        QSignalSpy data(&engine, &FaceRecognize::sigRecognizeData);
        QSignalSpy positions(&engine, &FaceRecognize::sigFacePosition);
        QThreadPool* pool = QThreadPool::globalInstance();
        const int threads = pool->maxThreadCount();
        pool->setMaxThreadCount(1);
        QSemaphore gate;
        pool->start([&gate] { gate.acquire(); });
        const cv::Mat frame = blankFrame();
        engine.face_recognize(frame);
        QVERIFY(FaceRecognize::isBusy());
        engine.face_recognize(blankFrame()); // dropped: the first is still queued
        gate.release();
        QTRY_COMPARE_WITH_TIMEOUT(data.count(), 1, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!FaceRecognize::isBusy(), kWaitMs);
        pool->setMaxThreadCount(threads);
        QVERIFY(data.at(0).at(0).value<QVector<double>>().isEmpty());
        QVERIFY(data.at(0).at(1).value<QVector<QRect>>().isEmpty());
        QCOMPARE(data.at(0).at(2).value<cv::Mat>().data, frame.data); // the frame's own pixels
        QCOMPARE(positions.count(), 0);
        // Free again: the next frame is processed.
        engine.face_recognize(frame);
        QTRY_COMPARE_WITH_TIMEOUT(data.count(), 2, kWaitMs);
        QCOMPARE(data.count(), 2);
    }

    void psnr_data()
    {
        QTest::addColumn<int>("delta");
        QTest::addColumn<double>("expected");
        QTest::newRow("same") << 0 << qInf();
        QTest::newRow("by 1") << 1 << 48.13;
        QTest::newRow("by 25") << 25 << 20.17;
        QTest::newRow("by 26") << 26 << 19.83;
    }
    void psnr()
    {
        QFETCH(int, delta);
        QFETCH(double, expected);
        const cv::Mat a(48, 64, CV_8UC3, cv::Scalar(100, 120, 140));
        const cv::Mat b = a + cv::Scalar(delta, delta, delta);
        const double p = GetPSNR(a, b);
        if (std::isinf(expected))
            QVERIFY(std::isinf(p) && p > 0);
        else
            QVERIFY2(std::abs(p - expected) < 0.005, qPrintable(QString::number(p)));
    }

    // Frames of another size or type are "not alike", never compared.
    void psnrOfDifferentFramesIsLow()
    {
        const cv::Mat a(48, 64, CV_8UC3, cv::Scalar::all(10));
        QCOMPARE(GetPSNR(a, cv::Mat(48, 32, CV_8UC3, cv::Scalar::all(10))), 0.0);
        QCOMPARE(GetPSNR(a, cv::Mat(48, 64, CV_8UC1, cv::Scalar::all(10))), 0.0);
        QCOMPARE(GetPSNR(cv::Mat(), cv::Mat()), 0.0);
    }

private:
    std::unique_ptr<TestInstall> inst;
};

QTEST_GUILESS_MAIN(TestFaceRecognize)
#include "tst_facerecognize.moc"

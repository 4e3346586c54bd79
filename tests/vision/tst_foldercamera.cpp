// The folder camera plug-in as the system sees it through CameraInterface:
// listing, frames in grey and colour, software trigger, frame rate,
// mirroring, and the loss and reconnection of a camera.
#include <QPluginLoader>
#include <QSignalSpy>
#include <QtTest>

#include <opencv2/core.hpp>

#include <memory>

#include "camtestutil.h"
#include "testinstall.h"
#include "vision/camerainterface.h"

using namespace CamTest;

namespace {

// Polls GetImage until a new frame arrives (at most 3 s).
bool waitFrame(CameraInterface* cam, unsigned char* data)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 3000) {
        if (cam->GetImage(data))
            return true;
        QTest::qWait(10);
    }
    return false;
}

} // namespace

class TestFolderCamera : public QObject
{
    Q_OBJECT
private slots:
    void factoriesOfBothBuilds();
    void framesGreyAndColourWithTrigger();
    void mirroring();
    void freeRunFrameRate();
    void lossAndReconnection();
    void folderWithoutImagesDoesNotOpen();
    void holdLongerThanTheClockCounts();
    void colourModeChangesWhilePictureIsHeld();

private:
    CameraInterface* factory(TestInstall& install, const QString& file);
    // A camera of the real build over the given folder, created through the factory.
    CameraInterface* camera(TestInstall& install, const QString& serial, const QString& folder, int fps = 10);
    // A camera of the real build over the folder "pics", each picture held
    // for the given seconds.
    std::unique_ptr<CameraInterface> holdingCamera(TestInstall& install, const QString& serial, double seconds);
};

CameraInterface* TestFolderCamera::factory(TestInstall& install, const QString& file)
{
    QPluginLoader loader(install.path(QStringLiteral("Plugins/Cameras/") + file));
    return qobject_cast<CameraInterface*>(loader.instance());
}

std::unique_ptr<CameraInterface> TestFolderCamera::holdingCamera(TestInstall& install, const QString& serial,
                                                                 double seconds)
{
    CameraInterface* f = factory(install, QStringLiteral("libfoldercamreal.so"));
    QJsonObject c = CamTest::camera(serial, QStringLiteral("pics"));
    c.insert(QStringLiteral("secondsPerImage"), seconds);
    if (!f || !writeConfig(QJsonArray{c}))
        return nullptr;
    const QVector<_cameraInfo> found = f->FindCameras();
    if (found.size() != 1)
        return nullptr;
    return std::unique_ptr<CameraInterface>(f->CreateCamera(found.first()));
}

CameraInterface* TestFolderCamera::camera(TestInstall& install, const QString& serial, const QString& folder, int fps)
{
    CameraInterface* f = factory(install, QStringLiteral("libfoldercamreal.so"));
    if (!f || !writeConfig(QJsonArray{CamTest::camera(serial, folder, false, fps)}))
        return nullptr;
    const QVector<_cameraInfo> found = f->FindCameras();
    if (found.size() != 1)
        return nullptr;
    CameraInterface* cam = f->CreateCamera(found.first());
    if (cam)
        cam->setParent(this);
    return cam;
}

void TestFolderCamera::factoriesOfBothBuilds()
{
    TestInstall install;
    QVERIFY(install.isValid());
    CameraInterface* sim = factory(install, QStringLiteral("libfoldercam.so"));
    CameraInterface* real = factory(install, QStringLiteral("libfoldercamreal.so"));
    QVERIFY(sim && real);
    QCOMPARE(sim->PluginKey(), QStringLiteral("com.velkin.orvane.camerainterface.FolderCamera"));
    QCOMPARE(sim->CameraKind(), 0);
    QCOMPARE(real->PluginKey(), QStringLiteral("com.velkin.orvane.camerainterface.CameraAnalog"));
    QVERIFY(real->CameraKind() != 0);
    QVERIFY(!real->Open()); // the factory is no camera

    // No configuration: no cameras.
    QVERIFY(sim->FindCameras().isEmpty());
    // Each build lists its own section, with its key; the face camera is marked.
    QVERIFY(writeConfig(QJsonArray{CamTest::camera(QStringLiteral("REAL0001")),
                                   CamTest::camera(QStringLiteral("FACE0001"), QString(), true)},
                        QJsonArray{CamTest::camera(QStringLiteral("SIMU0001"))}));
    const QVector<_cameraInfo> r = real->FindCameras();
    QCOMPARE(r.size(), 2);
    QCOMPARE(r.at(0).serial(), QStringLiteral("REAL0001"));
    QCOMPARE(r.at(0).pluginKey, real->PluginKey());
    QVERIFY(!r.at(0).isFaceCamera());
    QVERIFY(r.at(1).isFaceCamera());
    const QVector<_cameraInfo> s = sim->FindCameras();
    QCOMPARE(s.size(), 1);
    QCOMPARE(s.at(0).serial(), QStringLiteral("SIMU0001"));
    // A record of another plug-in is not created here.
    QVERIFY(sim->CreateCamera(r.at(0)) == nullptr);
}

void TestFolderCamera::framesGreyAndColourWithTrigger()
{
    TestInstall install;
    QVERIFY(install.isValid());
    // The second picture is larger and is scaled to the first one's size.
    QVERIFY(writeImages(QStringLiteral("pics"), {QColor(255, 0, 0)}, QSize(4, 3)));
    {
        QImage big(8, 6, QImage::Format_RGB32);
        big.fill(QColor(0, 0, 255));
        QVERIFY(big.save(QStringLiteral("pics/01.png")));
    }
    CameraInterface* cam = camera(install, QStringLiteral("CAMG0001"), QStringLiteral("pics"));
    QVERIFY(cam);
    cv::Mat captured;
    connect(cam, &CameraInterface::sigCaptureCompleted, this, [&](const cv::Mat& m) { captured = m.clone(); });

    cam->SetColorMode(false);
    QVERIFY(cam->Open());
    int w = 0, h = 0;
    cam->GetImageSize(&w, &h);
    QCOMPARE(w, 4);
    QCOMPARE(h, 3);
    cam->SetTriggerMode(true);
    cam->StartGrab();
    QByteArray buf(4 * 3 * 4 + 16, '\x5a');
    auto* data = reinterpret_cast<unsigned char*>(buf.data());
    QTest::qWait(150);
    QVERIFY(!cam->GetImage(data)); // no trigger, no frame

    cam->SoftTrigger();
    QVERIFY(cam->GetImage(data));
    QImage redGrey(1, 1, QImage::Format_RGB32);
    redGrey.fill(QColor(255, 0, 0));
    const uchar expectGrey = redGrey.convertToFormat(QImage::Format_Grayscale8).constScanLine(0)[0];
    for (int i = 0; i < 12; ++i)
        QCOMPARE(uchar(buf.at(i)), expectGrey);
    QCOMPARE(buf.at(12), '\x5a'); // nothing written past width x height bytes
    QCOMPARE(captured.type(), CV_8UC1);
    QCOMPARE(captured.cols, 4);
    QVERIFY(!cam->GetImage(data)); // the same frame is not new again

    cam->SetColorMode(true);
    cam->SoftTrigger();
    QVERIFY(cam->GetImage(data));
    for (int i = 0; i < 12; ++i)
        QCOMPARE(reinterpret_cast<const quint32*>(buf.constData())[i] & 0xffffff, quint32(qRgb(0, 0, 255)) & 0xffffff);
    QCOMPARE(buf.at(48), '\x5a');
    QCOMPARE(captured.type(), CV_8UC4);
    QCOMPARE(captured.rows, 3);

    cam->SoftTrigger(); // round again to the first picture
    QVERIFY(cam->GetImage(data));
    QCOMPARE(reinterpret_cast<const quint32*>(buf.constData())[0] & 0xffffff, quint32(qRgb(255, 0, 0)) & 0xffffff);
    cam->StopGrab();
    cam->Close();
    QVERIFY(!cam->IsWorking());
}

void TestFolderCamera::mirroring()
{
    TestInstall install;
    QVERIFY(install.isValid());
    QDir().mkpath(QStringLiteral("pics"));
    QImage img(2, 2, QImage::Format_RGB32);
    img.setPixel(0, 0, qRgb(0, 0, 0));
    img.setPixel(1, 0, qRgb(255, 255, 255));
    img.setPixel(0, 1, qRgb(0, 0, 0));
    img.setPixel(1, 1, qRgb(0, 0, 0));
    QVERIFY(img.save(QStringLiteral("pics/00.png")));
    CameraInterface* cam = camera(install, QStringLiteral("CAMM0001"), QStringLiteral("pics"));
    QVERIFY(cam);
    QVERIFY(cam->Open());
    cam->SetTriggerMode(true);
    cam->SetParams(QJsonObject{{QStringLiteral("HMirror"), true}, {QStringLiteral("VMirror"), true}});
    unsigned char buf[4];
    cam->SoftTrigger();
    QVERIFY(cam->GetImage(buf));
    QCOMPARE(int(buf[0]), 0);
    QCOMPARE(int(buf[2]), 255); // top-right moved to bottom-left
}

void TestFolderCamera::freeRunFrameRate()
{
    TestInstall install;
    QVERIFY(install.isValid());
    QVERIFY(writeImages(QStringLiteral("pics"), {Qt::gray, Qt::white}, QSize(32, 24)));
    CameraInterface* cam = camera(install, QStringLiteral("CAMF0001"), QStringLiteral("pics"), 20);
    QVERIFY(cam);
    QVERIFY(cam->Open());
    cam->StartGrab();
    QVERIFY(cam->IsWorking());
    QTest::qWait(1200);
    int fps = -1;
    cam->GetFps(&fps);
    QVERIFY2(fps >= 8 && fps <= 25, qPrintable(QString::number(fps)));
    QByteArray buf(32 * 24, 0);
    QVERIFY(cam->GetImage(reinterpret_cast<unsigned char*>(buf.data())));
    cam->StopGrab();
    cam->GetImage(reinterpret_cast<unsigned char*>(buf.data()));
    QTest::qWait(200);
    QVERIFY(!cam->GetImage(reinterpret_cast<unsigned char*>(buf.data()))); // stopped: nothing new
    cam->Close();
}

void TestFolderCamera::lossAndReconnection()
{
    TestInstall install;
    QVERIFY(install.isValid());
    QVERIFY(writeImages(QStringLiteral("pics"), {Qt::gray}, QSize(16, 16)));
    const QString sn = QStringLiteral("CAML0001");
    CameraInterface* cam = camera(install, sn, QStringLiteral("pics"), 50);
    QVERIFY(cam);
    QSignalSpy lost(cam, &CameraInterface::sigCameraLost);
    QSignalSpy restart(cam, &CameraInterface::sigCameraRestart);
    QVERIFY(cam->Open());
    cam->StartGrab();
    QByteArray buf(16 * 16, 0);
    auto* data = reinterpret_cast<unsigned char*>(buf.data());
    QVERIFY(waitFrame(cam, data));

    QVERIFY(setLost(sn, true));
    QVERIFY(lost.wait(3000)); // from the camera's own thread, queued here
    QTest::qWait(150);
    QCOMPARE(lost.count(), 1); // once per loss
    QVERIFY(!cam->IsWorking());
    QVERIFY(!cam->GetImage(data));
    cam->HandleLost();
    QVERIFY(!cam->Reconnect());
    QVERIFY(!cam->Reconnect());
    // While unplugged it is not listed and another object of it does not open.
    CameraInterface* f = factory(install, QStringLiteral("libfoldercamreal.so"));
    QVERIFY(f->FindCameras().isEmpty());

    QVERIFY(setLost(sn, false));
    QVERIFY(cam->Reconnect());
    QCOMPARE(restart.count(), 1);
    QVERIFY(cam->IsWorking());
    QVERIFY(waitFrame(cam, data)); // grabbing again as before the loss
    QCOMPARE(lost.count(), 1);

    // A second loss is reported again.
    QVERIFY(setLost(sn, true));
    QVERIFY(lost.wait(3000));
    QCOMPARE(lost.count(), 2);
    cam->Close();
    QVERIFY(setLost(sn, false));
}

void TestFolderCamera::folderWithoutImagesDoesNotOpen()
{
    TestInstall install;
    QVERIFY(install.isValid());
    QDir().mkpath(QStringLiteral("empty"));
    QVERIFY(TestInstall::writeFile(install.path(QStringLiteral("empty/broken.png")), "no picture"));
    CameraInterface* cam = camera(install, QStringLiteral("CAME0001"), QStringLiteral("empty"));
    QVERIFY(cam);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("no readable image")));
    QVERIFY(!cam->Open());
    QVERIFY(!cam->IsWorking());
    unsigned char b[4];
    QVERIFY(!cam->GetImage(b));
}

QTEST_MAIN(TestFolderCamera)
#include "tst_foldercamera.moc"

void TestFolderCamera::holdLongerThanTheClockCounts()
{
    // A hold of more milliseconds than a 64-bit count holds keeps the first
    // picture, like any other hold that has not run out.
    TestInstall install;
    QVERIFY(install.isValid());
    QVERIFY(writeImages(QStringLiteral("pics"), {QColor(255, 0, 0), QColor(0, 0, 255)}, QSize(4, 3)));
    std::unique_ptr<CameraInterface> cam = holdingCamera(install, QStringLiteral("HOLD0001"), 1e300);
    QVERIFY(cam);
    cam->SetColorMode(true);
    QVERIFY(cam->Open());
    cam->SetTriggerMode(true);
    cam->StartGrab();
    QByteArray buf(4 * 3 * 4, '\0');
    auto* data = reinterpret_cast<unsigned char*>(buf.data());
    for (int frame = 0; frame < 2; ++frame) {
        cam->SoftTrigger();
        QVERIFY(cam->GetImage(data));
        QCOMPARE(reinterpret_cast<const quint32*>(buf.constData())[0] & 0xffffff, quint32(qRgb(255, 0, 0)) & 0xffffff);
    }
    cam->StopGrab();
    cam->Close();
}

void TestFolderCamera::colourModeChangesWhilePictureIsHeld()
{
    // A held picture's frame follows a change of the colour mode at once,
    // and the next frames of the picture come in the new mode.
    TestInstall install;
    QVERIFY(install.isValid());
    QVERIFY(writeImages(QStringLiteral("pics"), {QColor(200, 40, 10), QColor(0, 0, 255)}, QSize(4, 3)));
    std::unique_ptr<CameraInterface> cam = holdingCamera(install, QStringLiteral("HOLD0002"), 3600);
    QVERIFY(cam);
    QImage one(1, 1, QImage::Format_RGB32);
    one.fill(QColor(200, 40, 10));
    const int grey = one.convertToFormat(QImage::Format_Grayscale8).constScanLine(0)[0];
    cam->SetColorMode(false);
    QVERIFY(cam->Open());
    cam->SetTriggerMode(true);
    QByteArray buf(4 * 3 * 4, '\0');
    auto* data = reinterpret_cast<unsigned char*>(buf.data());
    auto first = [&] { return reinterpret_cast<const quint32*>(buf.constData())[0] & 0xffffff; };

    cam->SoftTrigger();
    QVERIFY(cam->GetImage(data));
    QCOMPARE(int(data[11]), grey);
    cam->SetColorMode(true);
    QVERIFY(!cam->GetImage(data)); // no new frame, but the held picture in colour
    QCOMPARE(first(), quint32(qRgb(200, 40, 10)) & 0xffffff);
    cam->SoftTrigger();
    QVERIFY(cam->GetImage(data));
    QCOMPARE(first(), quint32(qRgb(200, 40, 10)) & 0xffffff);
    cam->SetColorMode(false);
    QVERIFY(!cam->GetImage(data)); // the colour frame in grey
    QCOMPARE(int(data[11]), grey);
    cam->SoftTrigger();
    QVERIFY(cam->GetImage(data));
    QCOMPARE(int(data[11]), grey);
    cam->Close();
}

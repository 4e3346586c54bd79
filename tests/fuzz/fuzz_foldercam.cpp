// "foldercam/cameras.json" as the folder camera's factory reads it on every
// camera search, and each camera it lists made, opened and triggered twice.
#include "fuzzsupport.h"

#include <QDir>
#include <QImage>

#include <cstdlib>
#include <memory>

#include "foldercamera.h"
#include "testinstall.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::install();
    // Two small frames the configuration can point at.
    QDir().mkpath(QStringLiteral("foldercam/images/cam0"));
    QImage frame(8, 6, QImage::Format_RGB32);
    frame.fill(Qt::gray);
    frame.save(QStringLiteral("foldercam/images/cam0/a.png"));
    frame.save(QStringLiteral("foldercam/images/cam0/b.bmp"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!TestInstall::writeFile(QStringLiteral("foldercam/cameras.json"), fuzz::bytes(data, size)))
        std::abort();
    FolderCamera factory;
    const QVector<_cameraInfo> found = factory.FindCameras();
    for (const _cameraInfo& info : found) {
        std::unique_ptr<CameraInterface> camera(factory.CreateCamera(info));
        if (!camera)
            std::abort();
        // Only folders of the installation: a run must not walk the machine.
        const QString folder = info.extra.value(QStringLiteral("folder")).toString();
        if (!folder.startsWith(QLatin1String("foldercam/")) || folder.contains(QLatin1String("..")) || !camera->Open())
            continue;
        // Two frames by trigger: the second one asks whether the first is held.
        camera->SetTriggerMode(true);
        camera->StartGrab();
        int width = 0;
        int height = 0;
        camera->GetImageSize(&width, &height);
        QByteArray frame(width * height * 4, '\0');
        for (int i = 0; i < 2; ++i) {
            camera->SoftTrigger();
            camera->GetImage(reinterpret_cast<unsigned char*>(frame.data()));
        }
        camera->StopGrab();
        camera->Close();
    }
    return 0;
}

// Fills a demo installation with what its cameras need:
//   mm_demo_setup <installation dir> <build dir>
// Two folder cameras of a real kind (one box cavity, two round cavities)
// and one simulated camera, each serving the opened mold empty twice and
// then with a part left in it, ten seconds per picture; the configuration
// goes to foldercam/cameras.json unless the installation already has one.
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>

#include "moldpicture.h"

namespace {

bool writeCameraFolder(const QDir& install, const QString& folder, int layout)
{
    const QSize size(1280, 1024);
    if (!QDir().mkpath(install.filePath(folder)))
        return false;
    const QDir dir(install.filePath(folder));
    const QImage empty = MoldPicture::draw(size, false, layout);
    const QImage part = MoldPicture::draw(size, true, layout);
    return empty.save(dir.filePath(QStringLiteral("frame_01.png"))) &&
           empty.save(dir.filePath(QStringLiteral("frame_02.png"))) &&
           part.save(dir.filePath(QStringLiteral("frame_03.png")));
}

QJsonObject camera(const QString& serial, const QString& folder)
{
    return QJsonObject{{QStringLiteral("serial"), serial},
                       {QStringLiteral("images"), folder},
                       {QStringLiteral("fps"), 10},
                       {QStringLiteral("secondsPerImage"), 10}};
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        QTextStream(stderr) << "usage: mm_demo_setup <installation dir> <build dir>\n";
        return 2;
    }
    const QDir install(args.at(1));
    if (!install.exists()) {
        QTextStream(stderr) << "mm_demo_setup: no installation at " << args.at(1) << "\n";
        return 1;
    }
    const QString cam0 = QStringLiteral("foldercam/images/cam0");
    const QString cam1 = QStringLiteral("foldercam/images/cam1");
    if (!writeCameraFolder(install, cam0, 0) || !writeCameraFolder(install, cam1, 1)) {
        QTextStream(stderr) << "mm_demo_setup: cannot write the camera pictures\n";
        return 1;
    }
    const QString config = install.filePath(QStringLiteral("foldercam/cameras.json"));
    if (!QFileInfo::exists(config)) {
        const QJsonObject doc{
            {QStringLiteral("real"),
             QJsonObject{{QStringLiteral("cameras"), QJsonArray{camera(QStringLiteral("FC20250001"), cam0),
                                                                camera(QStringLiteral("FC20250002"), cam1)}}}},
            {QStringLiteral("simulated"),
             QJsonObject{{QStringLiteral("cameras"), QJsonArray{camera(QStringLiteral("SIMCAM0001"), cam0)}}}}};
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(doc).toJson()) < 0) {
            QTextStream(stderr) << "mm_demo_setup: cannot write " << config << "\n";
            return 1;
        }
    }
    // The demo switches the HTTP API on, so it can be tried with curl on port 10100.
    const QString netConfig = install.filePath(QStringLiteral("cnt_net/config.json"));
    QJsonObject net;
    {
        QFile in(netConfig);
        if (in.open(QIODevice::ReadOnly))
            net = QJsonDocument::fromJson(in.readAll()).object();
    }
    net.insert(QStringLiteral("device_workapifunc"), true);
    QSaveFile out(netConfig);
    if (!out.open(QIODevice::WriteOnly) || out.write(QJsonDocument(net).toJson(QJsonDocument::Indented)) < 0 ||
        !out.commit()) {
        QTextStream(stderr) << "mm_demo_setup: cannot write " << netConfig << "\n";
        return 1;
    }
    return 0;
}

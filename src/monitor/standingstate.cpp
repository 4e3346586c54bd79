#include "monitor/standingstate.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>

#include "core/inifile.h"
#include "vision/imagefiles.h"

QString standingStatePath(const QString& root)
{
    return root + QStringLiteral("/cnt_net/workspace/alarmstate.ini");
}

bool writeStandingState(const QString& path, const StandingState& state, QString* error)
{
    return writeIniWhole(path,
                         {{QStringLiteral("productOKCount"), state.productOKCount},
                          {QStringLiteral("productAlarm"), state.productAlarm},
                          {QStringLiteral("ngDetect"), state.ngDetect},
                          {QStringLiteral("ngCameras"), state.ngCameras},
                          {QStringLiteral("leftSide"), state.leftSide}},
                         error);
}

StandingState readStandingState(const QString& path)
{
    StandingState s;
    const QSettings file(path, QSettings::IniFormat);
    auto value = [&file](const char* key, int fallback, int low, int high) {
        bool ok = false;
        const int v = file.value(QLatin1String(key), fallback).toInt(&ok);
        return ok && v >= low && v <= high ? v : fallback;
    };
    s.productOKCount = value("productOKCount", 0, 0, 100000000);
    s.productAlarm = value("productAlarm", 0, 0, 1);
    s.ngDetect = value("ngDetect", -1, -1, 7);
    s.ngCameras = value("ngCameras", 0, 0, 0xFF);
    s.leftSide = value("leftSide", 1, 0, 1);
    return s;
}

QString heldImageFolder(const QString& root)
{
    return root + QStringLiteral("/cnt_net/workspace/heldimages");
}

namespace {

QString heldPattern(int camera, int detection)
{
    return QStringLiteral("camera%1_detect%2_*.bmp").arg(camera + 1).arg(detection + 1);
}

// The pair's copies in `folder` except `keep`.
void removeHeldExcept(const QString& folder, int camera, int detection, const QString& keep)
{
    QDir dir(folder);
    for (const QString& name : dir.entryList({heldPattern(camera, detection)}, QDir::Files | QDir::Hidden))
        if (name != keep)
            dir.remove(name);
}

} // namespace

bool writeHeldImage(const QString& folder, const HeldImage& held, QString* error)
{
    const QString name = QStringLiteral("camera%1_detect%2_%3.bmp")
                             .arg(held.camera + 1)
                             .arg(held.detection + 1)
                             .arg(qMax(0, held.failIndex));
    bool written = QDir().mkpath(folder);
    if (!written && error)
        *error = QStringLiteral("the folder cannot be made");
    written = written && ImageFiles::saveWhole(held.image, folder + QLatin1Char('/') + name, error);
    removeHeldExcept(folder, held.camera, held.detection, written ? name : QString());
    return written;
}

void removeHeldImage(const QString& folder, int camera, int detection)
{
    removeHeldExcept(folder, camera, detection, QString());
}

QVector<HeldImage> readHeldImages(const QString& folder)
{
    static const QRegularExpression kName(QStringLiteral("^camera([1-8])_detect([1-8])_(\\d{1,3})\\.bmp$"));
    QVector<HeldImage> found;
    QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch m = kName.match(name);
        ImageFiles::Read read;
        if (m.hasMatch())
            read = ImageFiles::readWhole(dir.filePath(name));
        if (read.state != ImageFiles::Read::Whole) {
            if (m.hasMatch())
                qWarning("held NG image ignored, not whole: %s", qPrintable(dir.filePath(name)));
            dir.remove(name);
            continue;
        }
        found.append(HeldImage{m.captured(1).toInt() - 1, m.captured(2).toInt() - 1, m.captured(3).toInt(),
                               read.image.convertToFormat(QImage::Format_RGB32)});
    }
    return found;
}

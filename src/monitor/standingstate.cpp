/*
 * Keeps the state of a standing alarm and its held NG pictures on disk, to be read back later.
 * writeStandingState and readStandingState map a StandingState to the keys of one ini file, and
 * the reader checks the values before it takes them. The pictures are BMP files whose names carry
 * camera, detection, region, NG time and release method. writeHeldImage makes such a file,
 * markHeldImageReleased renames it and readHeldImages parses the name again, so the code that
 * builds names and the pattern in copyName must change together.
 */
#include "monitor/standingstate.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QVariantList>

#include "core/inifile.h"
#include "vision/imagefiles.h"

QString standingStatePath(const QString& root)
{
    return root + QStringLiteral("/cnt_net/workspace/alarmstate.ini");
}

namespace {

std::function<void(const StandingState&)>& writtenSeam()
{
    // A static inside the function is built on the first call, whatever the order in which other
    // static objects come to life.
    static std::function<void(const StandingState&)> seam;
    return seam;
}

} // namespace

void setStandingWrittenSeam(std::function<void(const StandingState&)> seam)
{
    writtenSeam() = std::move(seam);
}

bool writeStandingState(const QString& path, const StandingState& state, QString* error)
{
    // The position in the list tells which entry of releasedWith a value belongs to, so zeros are
    // written as well.
    QVariantList released;
    for (const int method : state.releasedWith)
        released << method;
    const bool written = writeIniWhole(path,
                                       {{QStringLiteral("productOKCount"), state.productOKCount},
                                        {QStringLiteral("productAlarm"), state.productAlarm},
                                        {QStringLiteral("ngDetect"), state.ngDetect},
                                        {QStringLiteral("ngCameras"), state.ngCameras},
                                        {QStringLiteral("leftSide"), state.leftSide},
                                        {QStringLiteral("cycleDue"), state.cycleDue},
                                        {QStringLiteral("cycleNG"), state.cycleNG},
                                        {QStringLiteral("sequencePos"), state.sequencePos},
                                        {QStringLiteral("stepCut"), state.stepCut},
                                        {QStringLiteral("stepDue"), state.stepDue},
                                        {QStringLiteral("ngOutsideCycle"), state.ngOutsideCycle ? 1 : 0},
                                        {QStringLiteral("mouldCounted"), state.mouldCounted ? 1 : 0},
                                        {QStringLiteral("releasedDetect"), state.releasedDetect},
                                        {QStringLiteral("releasedWith"), released},
                                        {QStringLiteral("alarmUuid"), state.alarmUuid},
                                        {QStringLiteral("alarmSince"), state.alarmSinceMs}},
                                       error);
    // Called only once the file is written, and on the calling thread; an empty function is passed
    // over.
    if (written && writtenSeam())
        writtenSeam()(state);
    return written;
}

StandingState readStandingState(const QString& path)
{
    StandingState s;
    const QSettings file(path, QSettings::IniFormat);
    // A missing key, a text that is no integer and a number outside low to high all give the
    // fallback: a stored ngDetect of 3 reads as 3, one of 9 as -1. Without a file, each field read
    // this way gets its fallback.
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
    s.cycleDue = value("cycleDue", 0, 0, 0xFF);
    s.cycleNG = value("cycleNG", 0, 0, 0xFF);
    s.sequencePos = value("sequencePos", -1, -1, 7);
    s.stepCut = value("stepCut", 0, 0, 0xFFFF);
    s.stepDue = value("stepDue", -1, -1, 7);
    s.ngOutsideCycle = value("ngOutsideCycle", 0, 0, 1) != 0;
    s.mouldCounted = value("mouldCounted", 0, 0, 1) != 0;
    s.releasedDetect = value("releasedDetect", -1, -1, 7);
    const QVariantList released = file.value(QStringLiteral("releasedWith")).toList();
    // Stops at 8 entries or at the end of a shorter list, and the entries beyond keep their
    // initial value. A stored 4, 9, 7 reads as 4, 0, 7, since only 4 to 7 are accepted as methods.
    for (int c = 0; c < 8 && c < released.size(); ++c) {
        const int method = released.at(c).toInt();
        s.releasedWith[c] = method >= 4 && method <= 7 ? method : 0;
    }
    // A uuid is one line of at most 64 characters; anything else was not ours.
    const QString uuid = file.value(QStringLiteral("alarmUuid")).toString();
    bool sinceOk = false;
    const qint64 since = file.value(QStringLiteral("alarmSince")).toLongLong(&sinceOk);
    // Uuid and start time are taken together or not at all, and only while an NG detection stands;
    // otherwise both keep their initial values.
    if (s.ngDetect >= 0 && !uuid.isEmpty() && uuid.size() <= 64 && !uuid.contains(QLatin1Char('\n')) && sinceOk &&
        since > 0) {
        s.alarmUuid = uuid;
        s.alarmSinceMs = since;
    }
    return s;
}

QString heldImageFolder(const QString& root)
{
    return root + QStringLiteral("/cnt_net/workspace/heldimages");
}

namespace {

QString heldPattern(int camera, int detection)
{
    // Names count from 1: camera 0 and detection 2 give camera1_detect3_*.bmp. The wildcard also
    // finds released copies, which the callers sort out with isReleasedName.
    return QStringLiteral("camera%1_detect%2_*.bmp").arg(camera + 1).arg(detection + 1);
}

// Camera, detection, first failing region, the NG's time, release method
// and its sequence number of a copy's name.
const QRegularExpression& copyName()
{
    // The name camera1_detect3_12_at5000_released5_2.bmp gives camera 1, detection 3, region 12,
    // time 5000 and method 5. The time and release parts may be absent, and their captures are
    // then empty. The anchors refuse longer names that merely contain such a text.
    static const QRegularExpression kName(QStringLiteral(
        "^camera([1-8])_detect([1-8])_(\\d{1,3})(?:_at(\\d{1,15}))?(?:_released([4-7])(?:_(\\d{1,4}))?)?\\.bmp$"));
    return kName;
}
// Numbers of the capture groups, from 1 because 0 is the whole match; a group added to the pattern
// shifts those after it. The last group, the sequence number, is not read and has no name here.
enum CopyNamePart
{
    kCamera = 1,
    kDetection,
    kRegion,
    kNgTime,
    kReleased
};

bool isReleasedName(const QString& name)
{
    const QRegularExpressionMatch m = copyName().match(name);
    return m.hasMatch() && !m.captured(kReleased).isEmpty();
}

// The pair's held copies in `folder` except `keep`; released copies stay
// until the saving thread has written them.
void removeHeldExcept(const QString& folder, int camera, int detection, const QString& keep)
{
    QDir dir(folder);
    // Names that fit the wildcard but not the pattern of copyName do not count as released, so
    // they are removed as well.
    for (const QString& name : dir.entryList({heldPattern(camera, detection)}, QDir::Files | QDir::Hidden))
        if (name != keep && !isReleasedName(name))
            dir.remove(name);
}

} // namespace

bool writeHeldImage(const QString& folder, const HeldImage& held, QString* error)
{
    const QString time = held.ngTimeMs > 0 ? QStringLiteral("_at%1").arg(held.ngTimeMs) : QString();
    // A negative failIndex becomes 0: a minus sign would not fit the pattern, and readHeldImages
    // would delete the file.
    const QString name = QStringLiteral("camera%1_detect%2_%3%4.bmp")
                             .arg(held.camera + 1)
                             .arg(held.detection + 1)
                             .arg(qMax(0, held.failIndex))
                             .arg(time);
    bool written = QDir().mkpath(folder);
    if (!written && error)
        *error = QStringLiteral("the folder cannot be made");
    written = written && ImageFiles::saveWhole(held.image, folder + QLatin1Char('/') + name, error);
    // Older held copies go only after the attempt to write the new one. If that failed, no name is
    // kept and they are removed too, so that no outdated picture stands for the present NG.
    removeHeldExcept(folder, held.camera, held.detection, written ? name : QString());
    return written;
}

void removeHeldImage(const QString& folder, int camera, int detection)
{
    removeHeldExcept(folder, camera, detection, QString());
}

// `method` must be 4 to 7: the pattern accepts no other, and readHeldImages would delete the
// renamed file. Returns the new name, or an empty string when nothing was renamed.
QString markHeldImageReleased(const QString& folder, int camera, int detection, int method, QString* error)
{
    QDir dir(folder);
    QString held;
    // Should several held copies match, the last one listed is used.
    for (const QString& name : dir.entryList({heldPattern(camera, detection)}, QDir::Files))
        if (copyName().match(name).hasMatch() && !isReleasedName(name))
            held = name;
    if (held.isEmpty()) {
        if (error)
            *error = QStringLiteral("no held copy");
        return QString();
    }
    // Cuts off the 4 characters of ".bmp": camera1_detect3_12.bmp released with method 5 becomes
    // camera1_detect3_12_released5.bmp.
    const QString base = held.left(held.size() - 4) + QStringLiteral("_released%1").arg(method);
    QString name = base + QStringLiteral(".bmp");
    // QFile::rename does not overwrite, so a free name is sought first, with _2, _3 and so on
    // behind the method.
    for (int n = 2; dir.exists(name); ++n)
        name = QStringLiteral("%1_%2.bmp").arg(base).arg(n);
    QFile file(dir.filePath(held));
    if (!file.rename(dir.filePath(name))) {
        if (error)
            *error = file.errorString();
        return QString();
    }
    return name;
}

// Reading also clears the folder: a listed file whose name does not fit or whose picture is not
// whole is deleted, so nothing else may be kept there.
QVector<HeldImage> readHeldImages(const QString& folder)
{
    QVector<HeldImage> found;
    QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QRegularExpressionMatch m = copyName().match(name);
        ImageFiles::Read read;
        if (m.hasMatch())
            read = ImageFiles::readWhole(dir.filePath(name));
        if (read.state != ImageFiles::Read::Whole) {
            if (m.hasMatch())
                qWarning("held NG image ignored, not whole: %s", qPrintable(dir.filePath(name)));
            dir.remove(name);
            continue;
        }
        // Subtracting 1 returns to numbers from 0. Empty captures convert to 0, which stands for a
        // copy not released and for an unknown time.
        found.append(HeldImage{m.captured(kCamera).toInt() - 1, m.captured(kDetection).toInt() - 1,
                               m.captured(kRegion).toInt(), read.image.convertToFormat(QImage::Format_RGB32),
                               m.captured(kReleased).toInt(), name, m.captured(kNgTime).toLongLong()});
    }
    return found;
}

#include "core/main.h"

#include <QDebug>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>
#include <sys/time.h>

#include "core/savefile.h"
#include "cycle/cyclesettings.h"

QString linux_kernel_proc_version;
int gfLED = 0;
WizardPara* gpWPara = nullptr;
WizardPara* gpWParaBak = nullptr;
QString gAppDirPath;
QString gDeviceID;
QMutex* pMutexIO = nullptr;
QMutex* pMutexSaveFail = nullptr;
QMutex* pMutex[8] = {};
QMutex* phttpMutex[8] = {};
bool isImageFill[8] = {};

QString gaLanStr[2048][4];
int gLan = 0;
int numCamera = 0;
int gShowW = 0;
int gShowH = 0;
int gDNum = 0;
QString gTempTime;
int gSource = -1;
const int TriginNo[8] = {Cycle::kTriggerInputNo[0], Cycle::kTriggerInputNo[1], Cycle::kTriggerInputNo[2],
                         Cycle::kTriggerInputNo[3], Cycle::kTriggerInputNo[4], Cycle::kTriggerInputNo[5],
                         Cycle::kTriggerInputNo[6], Cycle::kTriggerInputNo[7]};
const int OutputNo[8] = {Cycle::kOutputNo[0], Cycle::kOutputNo[1], Cycle::kOutputNo[2], Cycle::kOutputNo[3],
                         Cycle::kOutputNo[4], Cycle::kOutputNo[5], Cycle::kOutputNo[6], Cycle::kOutputNo[7]};

const char* const kSoftwareVersion = "18.14.1.74";

namespace {

const QString kConfigPath = QStringLiteral("./cnt_net/config.json");

// The object of "cnt_net/config.json"; empty when the file cannot be read
// or holds no JSON object.
QJsonObject readConfig()
{
    QFile in(kConfigPath);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    const QJsonDocument doc = QJsonDocument::fromJson(in.readAll());
    return doc.isObject() ? doc.object() : QJsonObject();
}

} // namespace

void writeVersionToJson()
{
    QJsonObject obj = readConfig();
    // Written to a temporary file and swapped in only when whole: a power
    // cut or a full disk leaves the old file, never an empty or cut one
    // that would switch every network service off at the next start.
    obj.insert(QStringLiteral("version"), QString::fromLatin1(kSoftwareVersion));
    obj.insert(QStringLiteral("camcount"), numCamera);
    QString why;
    if (!writeWhole(kConfigPath, QJsonDocument(obj).toJson(QJsonDocument::Indented), &why))
        qWarning().noquote() << "cannot write" << kConfigPath << why;
}

int lastCameraCount()
{
    return qMax(0, readConfig().value(QStringLiteral("camcount")).toInt(0));
}

QString funcNumberToQString(int a, int b)
{
    return QStringLiteral("D%1_T%2").arg(a).arg(b);
}

namespace {
struct timeval startT;
struct timeval finishT;
int allT = 0;
int numT = 0;
int maxT = 0;
int minT = 10000;
int lastT = 0;
int nextT = 0;
} // namespace

void CaclTime()
{
    gettimeofday(&finishT, nullptr);
    const long ms = (finishT.tv_sec - startT.tv_sec) * 1000 + (finishT.tv_usec - startT.tv_usec) / 1000;
    allT += static_cast<int>(ms);
    ++numT;
    if (ms > maxT)
        maxT = static_cast<int>(ms);
    if (ms < minT)
        minT = static_cast<int>(ms);
    lastT = nextT;
    nextT = static_cast<int>(ms);
    std::printf("%f\n", static_cast<double>(nextT));
}

/*
 * Moves the parameter set to and from its JSON document, replaces values that are out of range,
 * and derives the step tables that depend on the working mode. A load runs SetParamfromJson and
 * then CheckParamRange, whose repair ends in the derivation; this order matters because the
 * derivation works from a mode and step count already in range. Writing and reading walk the same
 * key tables, so a table row covers both directions. Besides the object itself, gLan and gDNum are
 * changed here; they are not members, so loading one instance also affects code that uses the
 * other.
 */
#include "core/wizardpara.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "core/main.h"
#include "core/paramdefaults.h"
#include "cycle/cyclesettings.h"

namespace {

// A value counts as above max when it is negative or larger than max.
bool above(int v, unsigned max)
{
    // The cast turns a negative number into one of at least 2^31, for example -1 into 4294967295,
    // so one comparison rejects both cases.
    return unsigned(v) > max;
}

// Both limits belong to the range: 8 is not outside 2..8, 9 is.
bool outside(int v, int lo, int hi)
{
    return v < lo || v > hi;
}

// The framework's integer reading: only a JSON number holding an integer
// that fits into int gives its value, everything else 0.
int readInt(const QJsonValue& v)
{
    // A number stored as text, such as "30", or a true/false value also ends here and reads as 0.
    if (!v.isDouble())
        return 0;
    const double d = v.toDouble();
    // Converting a double beyond the int range is undefined, so the range is tested before the
    // cast. The negated form also rejects NaN, for which both comparisons are false.
    if (!(d >= double(std::numeric_limits<int>::min()) && d <= double(std::numeric_limits<int>::max())))
        return 0;
    // Fractions are refused, not rounded: 2.5 reads as 0, while 2.0 reads as 2.
    if (std::floor(d) != d)
        return 0;
    return int(d);
}

// Sets all N entries whatever the document holds: a missing tail becomes 0, surplus elements are
// ignored, and a value that is no array counts as an empty one. [3, 4] read into eight entries
// gives 3, 4 and six zeros.
template <int N> void readArray(const QJsonValue& v, int (&out)[N])
{
    const QJsonArray a = v.toArray();
    for (int i = 0; i < N; ++i)
        out[i] = i < a.size() ? readInt(a.at(i)) : 0;
}

// N comes from the field's declaration, so changing an array's size in the class changes the
// length written and read with it.
template <int N> QJsonArray writeArray(const int (&in)[N])
{
    QJsonArray a;
    for (int i = 0; i < N; ++i)
        a.append(in[i]);
    return a;
}

// Ties a JSON key to a member through a pointer to member, so that one loop can write and another
// can read a whole table. A plain int field is stored by adding a single row to the matching
// table.
struct IntKey
{
    const char* key;
    int WizardPara::*field;
};

// Plain number keys at the top level of the document, in the writer's order.
const IntKey kTopLevel[] = {
    {"defect_minWH", &WizardPara::defect_minWH},
    {"defect_areaMin", &WizardPara::defect_areaMin},
    {"isPswUsed", &WizardPara::isPswUsed},
    {"isHalfAuto", &WizardPara::isHalfAuto},
    {"isUse0", &WizardPara::isUse0},
    {"isSamePara", &WizardPara::isSamePara},
    {"isFindShape", &WizardPara::isFindShape},
    {"isUpdateTemp", &WizardPara::isUpdateTemp},
    {"speed", &WizardPara::speed},
    {"isColor", &WizardPara::isColor},
    {"isGrayHue", &WizardPara::isGrayHue},
    {"sysUsage", &WizardPara::sysUsage},
    {"isAlarmStopUpdate", &WizardPara::isAlarmStopUpdate},
    {"isAutoWDR", &WizardPara::isAutoWDR},
    {"isTimeTrig", &WizardPara::isTimeTrig},
    {"isShowAll", &WizardPara::isShowAll},
    {"isUseTempMatch", &WizardPara::isUseTempMatch},
    {"isUseThreshold", &WizardPara::isUseThreshold},
    {"isUseIngore", &WizardPara::isUseIngore},
    {"isUseFindShape", &WizardPara::isUseFindShape},
    {"isUseWhiteArea", &WizardPara::isUseWhiteArea},
    {"isUseBlackArea", &WizardPara::isUseBlackArea},
    {"isUseWhiteNumber", &WizardPara::isUseWhiteNumber},
    {"isUseBlackNumber", &WizardPara::isUseBlackNumber},
    {"isImageNormalize", &WizardPara::isImageNormalize},
    {"isUseSURF", &WizardPara::isUseSURF},
    {"isUseColorSpot", &WizardPara::isUseColorSpot},
    {"isCom", &WizardPara::isCom},
    {"inTime", &WizardPara::inTime},
    {"preCut", &WizardPara::preCut},
    {"pulse0", &WizardPara::pulse0},
    {"pulse1", &WizardPara::pulse1},
    {"minInTime", &WizardPara::minInTime},
    {"ignoreInput2Times", &WizardPara::ignoreInput2Times},
    {"productAlarmCount", &WizardPara::productAlarmCount},
    {"pulse3", &WizardPara::pulse3},
    {"isUseBackIn", &WizardPara::isUseBackIn},
    {"isUseBackOut", &WizardPara::isUseBackOut},
    {"isCloseAllow", &WizardPara::isCloseAllow},
    {"isCloseCut", &WizardPara::isCloseCut},
    {"isNG0NoCut", &WizardPara::isNG0NoCut},
    {"isNG0Pulse", &WizardPara::isNG0Pulse},
    {"isNG1Pulse", &WizardPara::isNG1Pulse},
    {"isClosePulse", &WizardPara::isClosePulse},
    {"isThimblePulse", &WizardPara::isThimblePulse},
    {"isSafeDoorDealAlarm", &WizardPara::isSafeDoorDealAlarm},
    {"isAllSafeDoor", &WizardPara::isAllSafeDoor},
    {"isNG1OK2", &WizardPara::isNG1OK2},
    {"isLeftR", &WizardPara::isLeftR},
    {"isNG0CutT", &WizardPara::isNG0CutT},
    {"isNG1CutT", &WizardPara::isNG1CutT},
    {"isSafeAlarmDetect1", &WizardPara::isSafeAlarmDetect1},
    {"isNGAlarmPulse1", &WizardPara::isNGAlarmPulse1},
    {"isInput4NocheckCur", &WizardPara::isInput4NocheckCur},
    {"isOK0NotStop", &WizardPara::isOK0NotStop},
    {"isInputRecheck", &WizardPara::isInputRecheck},
    {"isShieldAlarm", &WizardPara::isShieldAlarm},
    {"cannyT", &WizardPara::cannyT},
    {"numTemp", &WizardPara::numTemp},
    {"numPicNG", &WizardPara::numPicNG},
    {"numPicOK", &WizardPara::numPicOK},
    {"pydNum", &WizardPara::pydNum},
    {"diffAmpl", &WizardPara::diffAmpl},
    {"minSpot", &WizardPara::minSpot},
    {"angle", &WizardPara::angle},
    {"accuracy", &WizardPara::accuracy},
    {"zoomLayers", &WizardPara::zoomLayers},
    {"isShowFactory", &WizardPara::isShowFactory},
    {"isShowManTrig", &WizardPara::isShowManTrig},
    {"isSignalSeparation", &WizardPara::isSignalSeparation},
    {"isAddAllCameraTemp", &WizardPara::isAddAllCameraTemp},
    {"isSeparateSampling", &WizardPara::isSeparateSampling},
    {"isUseStatistics", &WizardPara::isUseStatistics},
    {"isCameraDisconnect", &WizardPara::isCameraDisconnect},
    {"isContinueDraw", &WizardPara::isContinueDraw},
    {"isRectToPolygon", &WizardPara::isRectToPolygon},
    {"isContinueCopy", &WizardPara::isContinueCopy},
    {"isUseMScale", &WizardPara::isUseMScale},
    {"isDrawPolygonOpen", &WizardPara::isDrawPolygonOpen},
    {"isNotSaveOK", &WizardPara::isNotSaveOK},
};

// Keys inside the nested "diskSaveImage" object; they are not looked up at the top level.
const IntKey kDiskSaveImage[] = {
    {"isUseDiskSaveImage", &WizardPara::isUseDiskSaveImage},
    {"saveImageDays", &WizardPara::saveImageDays},
    {"isDiskLostAlarm", &WizardPara::isDiskLostAlarm},
};

// Keys inside the nested "internalparam" object. When it is missing all three read as 0, and the
// range repair then restores the limits 0 and 255.
const IntKey kInternalParam[] = {
    {"defectSensitivity", &WizardPara::defectSensitivity},
    {"defectSensitivityMin", &WizardPara::defectSensitivityMin},
    {"defectSensitivityMax", &WizardPara::defectSensitivityMax},
};

// Camera defaults for an element missing from "cameras".
constexpr int kCamExpose = 30;
constexpr int kCamGain = 32;
constexpr int kCamSharp = 0;
// Contrast and gamma start at 120 for a camera without an element, whereas the range repair puts
// 50 and 70 in place of a stored value that is out of range.
constexpr int kCamContrast = 120;
constexpr int kCamGamma = 120;

} // namespace

// The password is set here, before any load, so that a document whose password is refused still
// leaves the built-in one in the buffer.
WizardPara::WizardPara() : groupName(QStringLiteral("default"))
{
    setPassword(defaultPassword());
}

WizardPara::~WizardPara() = default;

QByteArray WizardPara::defaultPassword()
{
    return ParamDefaults::lockPassword().toUtf8();
}

QByteArray WizardPara::passwordBytes() const
{
    // The search for the NUL is bounded by the buffer size, so it cannot run past the 100 bytes.
    return QByteArray(password, int(qstrnlen(password, sizeof(password))));
}

bool WizardPara::setPassword(const QByteArray& bytes)
{
    // One byte is reserved for the terminating NUL: 99 bytes fit, 100 do not. A NUL inside the
    // bytes is refused because passwordBytes would stop there and return a shorter password than
    // the one set.
    if (bytes.size() >= int(sizeof(password)) || bytes.contains('\0'))
        return false;
    // Clearing the whole buffer supplies the terminator and removes the tail of a longer earlier
    // password; the copy below adds no NUL itself.
    std::memset(password, 0, sizeof(password));
    std::memcpy(password, bytes.constData(), size_t(bytes.size()));
    return true;
}

QString WizardPara::getCurGroupName() const
{
    return groupName;
}

// The index is not checked; callers must pass 0..7. SetParamfromJson calls this for each position
// past the end of the "cameras" array.
void WizardPara::setCameraDefaults(int camera)
{
    exposeTime[camera] = kCamExpose;
    gain[camera] = kCamGain;
    sharp[camera] = kCamSharp;
    contrast[camera] = kCamContrast;
    gamma[camera] = kCamGamma;
    isHMirror[camera] = 0;
    isVMirror[camera] = 0;
}

// The variant for the JSON document: it allows the larger defect_areaMin limit and does not count
// isUseColorSpot as a selected detection type.
void WizardPara::CheckParamRange()
{
    repairAndDerive(false);
}

// Values out of range are not clamped to the nearest limit but replaced by a fixed fallback: an
// exposeTime of 10001 becomes 30, not 10000. The change is made in place and without a message,
// and the mode-dependent values are derived at the end.
void WizardPara::repairAndDerive(bool legacy)
{
    for (int i = 0; i < 8; ++i) {
        if (above(exposeTime[i], 10000))
            exposeTime[i] = 30;
        if (above(gain[i], 10000))
            gain[i] = 32;
        if (above(sharp[i], 10000))
            sharp[i] = 0;
        if (above(contrast[i], 10000))
            contrast[i] = 50;
        if (above(gamma[i], 10000))
            gamma[i] = 70;
    }
    // Bounds the step count by the eight entries of the per-step arrays before the derivation uses
    // it. A document without "CustomIO" reads 0 here and gets 2.
    if (outside(detectNum, 2, 8))
        detectNum = 2;
    if (outside(sysFun, 0, 3))
        sysFun = 0;
    // Taken after the repair, because GetParamstoJson writes sysFunSaved and not sysFun. From here
    // on the two are equal until something changes one of them.
    sysFunSaved = sysFun;
    if (above(preCut, 10000))
        preCut = 0;
    if (above(reCheckTimes[1], 10000))
        reCheckTimes[1] = 0;
    if (outside(defect_minWH, 1, 100))
        defect_minWH = 3;
    // A value of 5000 survives a normal load but becomes 100 after an import of the older layout.
    if (outside(defect_areaMin, 1, legacy ? 1000 : 100000))
        defect_areaMin = 100;
    if (above(accuracy, 10))
        accuracy = 5;
    if (above(zoomLayers, 10))
        zoomLayers = 5;
    if (outside(numTemp, 1, 100))
        numTemp = 10;
    if (above(numPicNG, 20000))
        numPicNG = 0;
    if (above(numPicOK, 20000))
        numPicOK = 0;
    if (above(pulse0, 10000))
        pulse0 = 0;
    if (above(pulse1, 10000))
        pulse1 = 0;
    if (isFindShape != 0 && isFindShape != 1)
        isFindShape = 0;
    if (above(angle, 180))
        angle = 0;
    if (above(diffAmpl, 4))
        diffAmpl = 0;
    // Up to 8000 a search margin, 8001..8255 a shape threshold: both are
    // valid settings and must survive a start.
    if (outside(cannyT, 1, 8255))
        cannyT = 8000;
    // 0 is a valid setting outside the range and is kept, while 1..29 is replaced: 20 becomes 600.
    if (pydNum != 0 && outside(pydNum, 30, 9999))
        pydNum = 600;
    if (above(speed, 100))
        speed = 12;
    if (above(inTime, 100000000))
        inTime = 60;
    // gLan belongs to no instance, so this corrects the language index for the whole program.
    if (outside(gLan, 0, 3))
        gLan = 0;
    if (above(isCom, 100))
        isCom = 0;
    if (outside(minSpot, 1, 100))
        minSpot = 3;
    // There is only a lower limit; any positive number of days is kept.
    if (saveImageDays <= 0)
        saveImageDays = 31;
    // The sensitivity slider needs a non-empty range.
    if (outside(defectSensitivityMin, 0, 255) || outside(defectSensitivityMax, 0, 255) ||
        defectSensitivityMax <= defectSensitivityMin) {
        // Both ends are reset together, since a single corrected end could still leave an empty
        // range: 100 and 100 become 0 and 255. defectSensitivity itself is not adjusted.
        defectSensitivityMin = 0;
        defectSensitivityMax = 255;
    }
    // Keeps at least one detection type switched on. With isUseColorSpot as the only one set, a
    // normal load adds isUseTempMatch, but the import variant leaves the selection alone.
    if (!isUseTempMatch && !isUseThreshold && !isUseBlackArea && !isUseWhiteArea && !isUseSURF && !isUseWhiteNumber &&
        !isUseBlackNumber && !(legacy && isUseColorSpot))
        isUseTempMatch = 1;

    deriveModeValues();
}

// Fills a Cycle::Settings from the fields, lets Cycle::deriveSteps work on it and copies the three
// step arrays back. The results overwrite the fields, so changes made to them by hand last only
// until the next derivation.
void WizardPara::deriveModeValues()
{
    // isLeftR is checked for modes 1 and 2 alone; in modes 0 and 3 the stored value passes through
    // unchanged.
    if (sysFun == 1 || sysFun == 2) {
        if (outside(isLeftR, 0, 3))
            isLeftR = 0;
    }
    // repairAndDerive has already forced the mode into 0..3; the test keeps any other caller from
    // deriving tables for an unknown mode.
    if (sysFun < 0 || sysFun > 3)
        return;
    Cycle::Settings s;
    s.sysFun = sysFun;
    s.isLeftR = isLeftR;
    s.isUse0 = isUse0;
    s.isHalfAuto = isHalfAuto;
    std::copy(detectEnable, detectEnable + 8, s.detectEnable);
    std::copy(detectTrigin, detectTrigin + 8, s.detectTrigin);
    std::copy(detectOutNo, detectOutNo + 8, s.detectOutNo);
    Cycle::deriveSteps(s, detectNum, CurOutDetectNo, CurDetectTrigin);
    std::copy(s.detectEnable, s.detectEnable + 8, detectEnable);
    std::copy(s.detectTrigin, s.detectTrigin + 8, detectTrigin);
    std::copy(s.detectOutNo, s.detectOutNo + 8, detectOutNo);
    // Mode 3 takes its step count from detectNum, the other modes from what deriveSteps left in
    // s.steps. With detectNum 5, mode 3 sets both gDNum and ioDetectNum to 5, while in mode 0
    // ioDetectNum is 4.
    gDNum = sysFun == 3 ? detectNum : s.steps;
    ioDetectNum = sysFun == 3 ? detectNum : 4;
    // In mode 0 entries 4..7 follow isNG0Pulse, 0 when it is set and 1 otherwise, so whatever the
    // document held for them is replaced on each load. Entries 0..3 and 8 keep their stored
    // values.
    if (sysFun == 0)
        for (int i = 4; i < 8; ++i)
            trigOut[i] = isNG0Pulse ? 0 : 1;
}

// Adds to the object it is given: keys of the same name are replaced, others stay. The derived
// arrays detectEnable, detectTrigin and detectOutNo are left out because each load computes them
// again.
void WizardPara::GetParamstoJson(QJsonObject& json) const
{
    json.insert(QStringLiteral("trigInDelay"), writeArray(trigInDelay));
    json.insert(QStringLiteral("reCheckTimes"), writeArray(reCheckTimes));
    QJsonArray cameras;
    for (int i = 0; i < 8; ++i) {
        QJsonObject cam;
        cam.insert(QStringLiteral("exposeTime"), exposeTime[i]);
        cam.insert(QStringLiteral("gain"), gain[i]);
        cam.insert(QStringLiteral("sharp"), sharp[i]);
        cam.insert(QStringLiteral("contrast"), contrast[i]);
        cam.insert(QStringLiteral("gamma"), gamma[i]);
        cam.insert(QStringLiteral("isHMirror"), isHMirror[i]);
        cam.insert(QStringLiteral("isVMirror"), isVMirror[i]);
        cameras.append(cam);
    }
    json.insert(QStringLiteral("cameras"), cameras);
    for (const IntKey& k : kTopLevel)
        json.insert(QLatin1String(k.key), this->*k.field);
    json.insert(QStringLiteral("trigOut"), writeArray(trigOut));
    // The saved mode is written, not the one in force, so a newly chosen mode is stored while the
    // running one stays as it is; it takes effect through the next load.
    json.insert(QStringLiteral("sysFun"), sysFunSaved);
    // The language comes from the program-wide gLan; storeRow may replace this entry afterwards.
    json.insert(QStringLiteral("lanIndex"), gLan);
    json.insert(QStringLiteral("isAddNGTemps"), writeArray(isAddNGTemps));

    QJsonObject customIO;
    customIO.insert(QStringLiteral("detectNum"), detectNum);
    customIO.insert(QStringLiteral("isOrderdetect"), isOrderdetect);
    customIO.insert(QStringLiteral("CurOutDetectNo"), writeArray(CurOutDetectNo));
    customIO.insert(QStringLiteral("CurDetectTrigin"), writeArray(CurDetectTrigin));
    customIO.insert(QStringLiteral("CutOutputMode"), writeArray(CutOutputMode));
    customIO.insert(QStringLiteral("InputName"), writeArray(InputName));
    customIO.insert(QStringLiteral("OutputName"), writeArray(OutputName));
    json.insert(QStringLiteral("CustomIO"), customIO);

    QJsonObject disk;
    for (const IntKey& k : kDiskSaveImage)
        disk.insert(QLatin1String(k.key), this->*k.field);
    json.insert(QStringLiteral("diskSaveImage"), disk);

    QJsonObject internal;
    for (const IntKey& k : kInternalParam)
        internal.insert(QLatin1String(k.key), this->*k.field);
    json.insert(QStringLiteral("internalparam"), internal);

    json.insert(QStringLiteral("password"), QString::fromUtf8(passwordBytes()));
}

// A missing key gives 0, not the default from the class declaration: without "accuracy" the field
// becomes 0, which the repair accepts. Exceptions are missing cameras and missing isAddNGTemps
// entries. Values are stored unchecked, and sysFunSaved and the derived fields still hold their
// former contents, so CheckParamRange has to follow.
void WizardPara::SetParamfromJson(QJsonObject json)
{
    readArray(json.value(QStringLiteral("trigInDelay")), trigInDelay);
    readArray(json.value(QStringLiteral("reCheckTimes")), reCheckTimes);

    const QJsonValue camValue = json.value(QStringLiteral("cameras"));
    const QJsonArray cameras = camValue.toArray();
    for (int i = 0; i < 8; ++i) {
        // An array of four elements gives cameras 4..7 the defaults. An element that exists but
        // lacks a key, or is no object, reads 0 for what is missing instead.
        if (i >= cameras.size()) {
            setCameraDefaults(i);
            continue;
        }
        const QJsonObject cam = cameras.at(i).toObject();
        exposeTime[i] = readInt(cam.value(QStringLiteral("exposeTime")));
        gain[i] = readInt(cam.value(QStringLiteral("gain")));
        sharp[i] = readInt(cam.value(QStringLiteral("sharp")));
        contrast[i] = readInt(cam.value(QStringLiteral("contrast")));
        gamma[i] = readInt(cam.value(QStringLiteral("gamma")));
        isHMirror[i] = readInt(cam.value(QStringLiteral("isHMirror")));
        isVMirror[i] = readInt(cam.value(QStringLiteral("isVMirror")));
    }

    for (const IntKey& k : kTopLevel)
        this->*k.field = readInt(json.value(QLatin1String(k.key)));
    readArray(json.value(QStringLiteral("trigOut")), trigOut);
    sysFun = readInt(json.value(QStringLiteral("sysFun")));
    gLan = readInt(json.value(QStringLiteral("lanIndex")));

    const QJsonArray ngTemps = json.value(QStringLiteral("isAddNGTemps")).toArray();
    // Unlike readArray, this leaves entries without an element at their former value, and the
    // limit of 8 keeps a longer array from writing past the field.
    for (int i = 0; i < qMin(ngTemps.size(), 8); ++i)
        isAddNGTemps[i] = readInt(ngTemps.at(i));

    const QJsonObject customIO = json.value(QStringLiteral("CustomIO")).toObject();
    detectNum = readInt(customIO.value(QStringLiteral("detectNum")));
    isOrderdetect = readInt(customIO.value(QStringLiteral("isOrderdetect")));
    readArray(customIO.value(QStringLiteral("CurOutDetectNo")), CurOutDetectNo);
    readArray(customIO.value(QStringLiteral("CurDetectTrigin")), CurDetectTrigin);
    readArray(customIO.value(QStringLiteral("CutOutputMode")), CutOutputMode);
    readArray(customIO.value(QStringLiteral("InputName")), InputName);
    readArray(customIO.value(QStringLiteral("OutputName")), OutputName);

    const QJsonObject disk = json.value(QStringLiteral("diskSaveImage")).toObject();
    for (const IntKey& k : kDiskSaveImage)
        this->*k.field = readInt(disk.value(QLatin1String(k.key)));
    const QJsonObject internal = json.value(QStringLiteral("internalparam")).toObject();
    for (const IntKey& k : kInternalParam)
        this->*k.field = readInt(internal.value(QLatin1String(k.key)));

    // More than 98 characters keeps the stored password; so does a text
    // whose UTF-8 form would not fit the buffer.
    const QString pw = json.value(QStringLiteral("password")).toString();
    // Two limits apply, characters first and then bytes. 60 characters of two bytes each pass the
    // first but make 120 bytes, so setPassword refuses them and the warning appears; 99 characters
    // stop at the first test and are skipped without a message.
    if (pw.size() <= 98 && !setPassword(pw.toUtf8()))
        qWarning("password in the parameter document does not fit; the stored one is kept");
}

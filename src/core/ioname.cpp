// IO names (gaName) and the special-feature exchange of the parameter set.

#include "core/ioname.h"

#include <QFile>
#include <QJsonArray>
#include <QTextStream>

#include "core/main.h"
#include "core/mainhooks.h"
#include "core/wizardpara.h"

// Empty until LoadIOName runs. Modes 0 to 2 and name.txt fill only entries 0 to 7.
QString gaName[18];

// The row is the number stored in InputName, so moving a row changes what a stored number means.
// Columns are simplified Chinese, English, traditional Chinese and English again.
const char* const gInName[kInNameCount][4] = {
    {"开模到位", "Mol op", "開模到位", "Mol op"},   {"安全门关", "clo door", "安全門關", "clo door"},
    {"安全门开", "op door", "安全門開", "op door"}, {"顶针退", "Thim O", "頂針退", "Thim O"},
    {"顶针进", "Thim I", "頂針進", "Thim I"},       {"开模阀", "Mol val", "開模閥", "Mol val"},
    {"机械手", "Manip", "機械手", "Manip"},         {"复位键", "Res but", "復位鍵", "Res but"},
    {"滑块退", "Slid back", "滑塊退", "Slid back"}, {"机手上行", "Mac up", "機手上行", "Mac up"},
    {"中子A进", "Neu A I", "中子A進", "Neu A I"},   {"中子A退", "Neu A O", "中子A退", "Neu A O"},
    {"中子B进", "Neu B I", "中子B進", "Neu B I"},   {"中子B退", "Neu B O", "中子B退", "Neu B O"},
    {"中子C进", "Neu C I", "中子C進", "Neu C I"},   {"中子C退", "Neu C O", "中子C退", "Neu C O"},
};

// Rows are the numbers in OutputName, apart from those of the inputs: the same core text is row 2
// here and row 10 in gInName.
const char* const gOutName[kOutNameCount][4] = {
    {"允许合模", "Al clam", "允許合模", "Al clam"},     {"允许顶针", "Al thim", "允許頂針", "Al thim"},
    {"中子A进", "Neu A I", "中子A進", "Neu A I"},       {"中子A退", "Neu A O", "中子A退", "Neu A O"},
    {"中子B进", "Neu B I", "中子B進", "Neu B I"},       {"中子B退", "Neu B O", "中子B退", "Neu B O"},
    {"中子C进", "Neu C I", "中子C進", "Neu C I"},       {"中子C退", "Neu C O", "中子C退", "Neu C O"},
    {"允许绞牙", "Al thread", "允許絞牙", "Al thread"}, {"允许旋转", "Rot", "允許旋轉", "Rot"},
    {"允许左移", "L shift", "允許左移", "L shift"},     {"允许右移", "R shift", "允許右移", "R shift"},
    {"允许移模", "Mov mol", "允許移模", "Mov mol"},     {"机手动作", "Mac mov", "機手動作", "Mac mov"},
};

QString inputSignalName(int index, int lan)
{
    if (index < 0 || index >= kInNameCount || lan < 0 || lan > 3)
        return QString();
    return QString::fromUtf8(gInName[index][lan]);
}

QString outputSignalName(int index, int lan)
{
    if (index < 0 || index >= kOutNameCount || lan < 0 || lan > 3)
        return QString();
    return QString::fromUtf8(gOutName[index][lan]);
}

namespace {

QString text(int id)
{
    // Only the language is checked; id must be a valid row of gaLanStr, as the constants used
    // below have to be.
    if (gLan < 0 || gLan > 3)
        return QString();
    return gaLanStr[id][gLan];
}

} // namespace

// Fills gaName from the first source that applies: name.txt, the fixed texts of modes 0 to 2, or
// the selected signals of mode 3. With any other sysFun and no file the names stay as they were.
void WizardPara::LoadIOName()
{
    // A relative path, looked up in the working directory of the process.
    QFile file(QStringLiteral("name.txt"));
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&file);
        in.setCodec("UTF-8");
        // The file wins in every mode. Its first eight lines are used, and a shorter file leaves
        // the remaining ones of these eight empty.
        for (int i = 0; i < 8; ++i)
            gaName[i] = in.atEnd() ? QString() : in.readLine();
        return;
    }

    // Row is sysFun, column the entry of gaName: sysFun 1 and entry 2 give text 376.
    static const int kModeTexts[3][8] = {
        {301, 302, 303, 304, 305, 306, 307, 304},
        {301, 302, 376, 377, 305, 378, 307, 304},
        {379, 380, 381, 382, 378, 306, 307, 304},
    };
    if (sysFun >= 0 && sysFun <= 2) {
        for (int i = 0; i < 8; ++i)
            gaName[i] = text(kModeTexts[sysFun][i]);
        return;
    }
    if (sysFun != 3)
        return;
    gaName[0] = inputSignalName(InputName[0], gLan);
    gaName[1] = text(302);
    // Input 2 has a fixed text, so the selectable inputs step over entry 1: InputName[1] goes to
    // entry 2 and InputName[7] to entry 8.
    for (int i = 1; i < 8; ++i)
        gaName[i + 1] = inputSignalName(InputName[i], gLan);
    gaName[9] = outputSignalName(OutputName[0], gLan);
    gaName[10] = outputSignalName(OutputName[1], gLan);
    gaName[11] = text(307);
    // Entry 11 is fixed too, hence the shift of ten: OutputName[2] goes to entry 12 and
    // OutputName[7] to entry 17.
    for (int i = 2; i < 8; ++i)
        gaName[i + 10] = outputSignalName(OutputName[i], gLan);
}

namespace {

// Ties a JSON key to an int member, so that reading and writing walk one table and a new plain
// feature needs one row there.
struct FeatureKey
{
    const char* key;
    int WizardPara::*field;
};

const FeatureKey kFeatures[] = {
    {"isAddAllCameraTemp", &WizardPara::isAddAllCameraTemp},
    {"isSeparateSampling", &WizardPara::isSeparateSampling},
    {"isUseStatistics", &WizardPara::isUseStatistics},
    {"isSignalSeparation", &WizardPara::isSignalSeparation},
    {"isCameraDisconnect", &WizardPara::isCameraDisconnect},
    {"isContinueDraw", &WizardPara::isContinueDraw},
    {"isRectToPolygon", &WizardPara::isRectToPolygon},
    {"isContinueCopy", &WizardPara::isContinueCopy},
    {"isUseMScale", &WizardPara::isUseMScale},
    {"isDrawPolygonOpen", &WizardPara::isDrawPolygonOpen},
};

} // namespace

QJsonObject WizardPara::getSpecialFeaturesToJson() const
{
    QJsonObject json;
    // The save mode is held by the main hooks, not by this class; without hooks it is written as
    // 0.
    json.insert(QStringLiteral("isSaveMode"), (gpMainHooks && gpMainHooks->saveMode()) ? 1 : 0);
    for (const FeatureKey& k : kFeatures)
        json.insert(QLatin1String(k.key), this->*k.field);
    QJsonArray ng;
    for (int v : isAddNGTemps)
        ng.append(v);
    json.insert(QStringLiteral("isAddNGTemps"), ng);
    return json;
}

void WizardPara::setSpecialFeaturesFromJson(const QJsonObject& json)
{
    if (gpMainHooks)
        gpMainHooks->setSaveMode(json.value(QStringLiteral("isSaveMode")).toInt(0) != 0);
    // A key that is absent or not a whole number sets its feature to 0, and JSON true counts as
    // such, so an object with few keys switches the others off.
    for (const FeatureKey& k : kFeatures)
        this->*k.field = json.value(QLatin1String(k.key)).toInt(0);
    const QJsonArray ng = json.value(QStringLiteral("isAddNGTemps")).toArray();
    // Unlike the features above, entries the array does not reach keep their values: three numbers
    // set 0 to 2 and leave 3 to 7, while of ten only the first eight are taken.
    for (int i = 0; i < qMin(ng.size(), 8); ++i)
        isAddNGTemps[i] = ng.at(i).toInt(0);
}

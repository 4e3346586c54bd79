// The parameter document of PARAM.db as a start loads it: parsed, taken
// into the parameter set, range-repaired and the mode's values derived.
// Afterwards the values other code indexes tables with are in range, and
// saving and loading the set again changes nothing.
#include "fuzzsupport.h"

#include <QJsonDocument>

#include <cstdlib>

#include "core/main.h"
#include "core/wizardpara.h"

namespace {

void load(WizardPara& p, const QJsonObject& json)
{
    p.SetParamfromJson(json);
    p.CheckParamRange();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::startApp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QJsonDocument doc = QJsonDocument::fromJson(fuzz::bytes(data, size));
    if (!doc.isObject())
        return 0; // refused as a damaged file
    WizardPara p;
    load(p, doc.object());
    if (gLan < 0 || gLan > 3 || gDNum < 1 || gDNum > 8 || p.sysFun < 0 || p.sysFun > 3)
        std::abort();
    for (int i = 0; i < 8; ++i) {
        if (p.detectEnable[i] && (p.detectTrigin[i] < -1 || p.detectTrigin[i] > 255))
            std::abort();
    }
    QJsonObject saved;
    p.GetParamstoJson(saved);
    WizardPara again;
    load(again, saved);
    QJsonObject savedAgain;
    again.GetParamstoJson(savedAgain);
    if (saved != savedAgain)
        std::abort();
    return 0;
}

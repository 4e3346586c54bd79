#include "monitor/boardstart.h"

#include <QDir>
#include <QtDebug>
#include <memory>

#include "core/main.h"
#include "core/parametermanager.h"
#include "core/wizardpara.h"
#include "cycle/cyclerules.h"
#include "monitor/controlport.h"
#include "monitor/cycleconfig.h"
#include "monitor/standingstate.h"

namespace {

// The set the start's outputs are made with while the parameters are not
// read: the set stored, read as the program's first act, else the
// defaults, which a run on a file that cannot be read uses and a restored
// spare holds. `dnum` gets its step count.
std::unique_ptr<WizardPara> firstSet(int* dnum)
{
    QString why;
    std::unique_ptr<WizardPara> p = ParameterManager::readStored(QStringLiteral("PARAM.db"), dnum, &why);
    if (p)
        return p;
    qWarning("IO board: the stored parameters cannot be read at the start (%s); the default port and output polarity "
             "until they are",
             qPrintable(why));
    const int saved = gDNum; // the checks derive it; the set read later does again
    p = std::make_unique<WizardPara>();
    p->CheckParamRange();
    *dnum = gDNum;
    gDNum = saved;
    return p;
}

} // namespace

int startHeldOutputs(const StandingState& kept, const WizardPara& p, int dnum)
{
    int held = 1 << 0;
    if (kept.productAlarm)
        held |= 1 << 2;
    const Cycle::Settings settings = cycleSettingsOf(p, dnum, 1);
    if (kept.ngDetect >= 0 && kept.ngDetect < 8)
        held |= Cycle::CycleRules::alarmOutputs(settings, kept.ngDetect, dnum);
    // Multi-detection: the steps whose checks the stop broke off.
    if (settings.sysFun == 3)
        held |= kept.stepCut & Cycle::CycleRules::stepOutputs(settings, dnum);
    return held;
}

void startBoardLink()
{
    WizardPara* const read = gpWPara;
    int dnum = gDNum;
    const std::unique_ptr<WizardPara> first = read ? nullptr : firstSet(&dnum);
    // The port's polarity and rules are those of gpWPara while the word is made.
    gpWPara = read ? read : first.get();
    const WizardPara& p = *gpWPara;
    const int held = startHeldOutputs(readStandingState(standingStatePath(QDir::currentPath())), p, dnum);
    const bool opening = !gpControlIO;
    if (opening) {
        gisCOM = p.isCom;
        gpControlIO = new ControlPort(nullptr); // the main window adopts it
    }
    gpControlIO->IOResetAllOut();
    gpControlIO->holdFromStart(held);
    gpControlIO->IOFlashOut();
    if (opening) {
        gpControlIO->sendNow();
        qInfo("IO board link opened at the start on port %d%s", gisCOM, read ? "" : " (parameters not read yet)");
    } else if (read && p.isCom != gisCOM) {
        qWarning("IO board link opened on port %d before the parameters could be read; they name port %d: moved there",
                 gisCOM, p.isCom);
        gpControlIO->reopen(p.isCom);
    }
    gpControlIO->InitIOThread();
    gpWPara = read;
    qInfo("IO board: the start holds outputs 0x%x, word 0x%x published", held, gDataOut);
}

#include "monitor/boardstart.h"

#include <QDir>
#include <QtDebug>
#include <memory>

#include "core/main.h"
#include "core/wizardpara.h"
#include "monitor/controlport.h"
#include "monitor/cyclerules.h"
#include "monitor/standingstate.h"

namespace {

// The set the start's outputs are made with while the parameters are not
// read (their file's warning waits): the defaults, which a run on a file
// that cannot be read uses and a restored spare holds.
WizardPara* defaultSet()
{
    static const std::unique_ptr<WizardPara> set = [] {
        const int dnum = gDNum; // the checks derive it; the set read later does again
        auto p = std::make_unique<WizardPara>();
        p->CheckParamRange();
        gDNum = dnum;
        return p;
    }();
    return set.get();
}

} // namespace

int startHeldOutputs(const StandingState& kept, const WizardPara& p, int dnum)
{
    int held = 1 << 0;
    if (kept.productAlarm)
        held |= 1 << 2;
    if (kept.ngDetect >= 0 && kept.ngDetect < 8)
        held |= CycleRules::alarmOutputs(p, kept.ngDetect, dnum);
    return held;
}

void startBoardLink()
{
    WizardPara* const read = gpWPara;
    // The port's polarity and rules are those of gpWPara while the word is made.
    gpWPara = read ? read : defaultSet();
    const WizardPara& p = *gpWPara;
    if (!gpControlIO) {
        gisCOM = p.isCom;
        gpControlIO = new ControlPort(nullptr); // the main window adopts it
        qInfo("IO board link opened at the start on port %d%s", gisCOM, read ? "" : " (parameters not read yet)");
    } else if (read && p.isCom != gisCOM) {
        qWarning("IO board link opened on port %d before the parameters could be read; they name port %d, "
                 "used from the next start",
                 gisCOM, p.isCom);
    }
    const int held = startHeldOutputs(readStandingState(standingStatePath(QDir::currentPath())), p, gDNum);
    gpControlIO->IOResetAllOut();
    gpControlIO->holdFromStart(held);
    gpControlIO->IOFlashOut();
    gpControlIO->InitIOThread();
    gpControlIO->stampUntilFirstTick();
    gpWPara = read;
    qInfo("IO board: the start holds outputs 0x%x, word 0x%x published", held, gDataOut);
}

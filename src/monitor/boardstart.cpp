#include "monitor/boardstart.h"

#include <QCoreApplication>
#include <QDir>
#include <QtDebug>
#include <memory>

#include "core/main.h"
#include "core/parametermanager.h"
#include "core/wizardpara.h"
#include "monitor/boardwiring.h"
#include "monitor/controlport.h"
#include "monitor/standingstate.h"

namespace {

// The set the start's outputs are made with while the parameters are not
// read: the set stored, read as the program's first act, else the default
// set with the port and output wiring kept beside the state file; null when
// neither is known. `wiring` gets the wiring of the set returned.
std::unique_ptr<WizardPara> firstSet(const QString& wiringFile, BoardWiring* wiring)
{
    QString why;
    int dnum = 0;
    std::unique_ptr<WizardPara> p = ParameterManager::readStored(QStringLiteral("PARAM.db"), &dnum, &why);
    if (p) {
        *wiring = BoardWiring::of(*p, dnum);
        return p;
    }
    *wiring = readBoardWiring(wiringFile);
    if (!wiring->known()) {
        qWarning("IO board: the stored parameters cannot be read at the start (%s), and %s names no settled port and "
                 "output polarity: nothing is sent to the board until the parameters are read",
                 qPrintable(why), qPrintable(wiringFile));
        return nullptr;
    }
    qWarning("IO board: the stored parameters cannot be read at the start (%s); the port and output polarity kept in "
             "%s until they are",
             qPrintable(why), qPrintable(wiringFile));
    return wiring->asParameters();
}

// The wiring of the parameters read written to the file when it differs.
void keepWiring(const QString& file, const BoardWiring& wiring)
{
    if (readBoardWiring(file) == wiring)
        return;
    QString why;
    if (writeBoardWiring(file, wiring, &why))
        qInfo("IO board: port %d and the output polarity kept in %s", wiring.port, qPrintable(file));
    else
        qWarning("IO board: the port and output polarity not kept in %s: %s", qPrintable(file), qPrintable(why));
}

} // namespace

int startHeldOutputs(const StandingState& kept, const BoardWiring& wiring)
{
    int held = 1 << 0;
    if (kept.productAlarm)
        held |= 1 << 2;
    if (kept.ngDetect >= 0 && kept.ngDetect < 8)
        held |= wiring.alarmOutputs[kept.ngDetect];
    // Multi-detection: the steps whose checks the stop broke off.
    held |= kept.stepCut & wiring.stepOutputs;
    return held;
}

void startBoardLink()
{
    WizardPara* const read = gpWPara;
    const QString wiringFile = boardWiringPath(QDir::currentPath());
    BoardWiring wiring;
    std::unique_ptr<WizardPara> first;
    if (read) {
        wiring = BoardWiring::of(*read, gDNum);
        keepWiring(wiringFile, wiring);
    } else {
        first = firstSet(wiringFile, &wiring);
        if (!first) {
            ParameterManager::setMachineNote(QCoreApplication::translate(
                "BoardStart", "IO板的输出极性未知：读出参数之前不向IO板发送任何指令，IO板保持其自身状态。"));
            return;
        }
        ParameterManager::setMachineNote(
            QCoreApplication::translate("BoardStart", "合模保持切断，直到读出参数并检测模具。"));
    }
    // The port's polarity and rules are those of gpWPara while the word is made.
    gpWPara = read ? read : first.get();
    const WizardPara& p = *gpWPara;
    const int held = startHeldOutputs(readStandingState(standingStatePath(QDir::currentPath())), wiring);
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

// Entry of the monitor program.
#include <QApplication>
#include <QLabel>
#include <QMutex>

#include "core/main.h"
#include "core/wizardpara.h"
#include "monitor/controlport.h"
#include "monitor/mojuwizard.h"

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (!pMutexIO)
        pMutexIO = new QMutex();
    gpWin = new MoJuWizard();
    gpWin->setWindowTitle(QStringLiteral("Mold Monitor"));

    // --- IO board link ---
    // Made here while the main window does not build it yet: the board's
    // port from the parameters, outputs reset, clamp output 0 on.
    if (!gpControlIO) {
        gisCOM = gpWPara ? gpWPara->isCom : 0;
        gpControlIO = new ControlPort();
        gpControlIO->IOSetOut(0, 1);
        gpControlIO->IOFlashOut();
    }
    // Polling starts last, once the window can take the input signal.
    gpControlIO->InitIOThread();
    // --- end IO board link ---

    gpWin->showFullScreen();
    return app.exec();
}

// The main window's side of an IO board that stops answering: the IO
// thread cuts the clamp on its own (ControlPort); the window tells the
// operator and, once the board answers again, checks the mould before it
// lets the clamp go, as after a start.
#include <QDebug>
#include <QLabel>

#include "core/main.h"
#include "core/wizardpara.h"
#include "monitor/controlport.h"
#include "monitor/mojuwizard.h"
#include "monitor/windowcycleshell.h"
#include "vision/cammerwidget.h"
#include "widgets/warnbox.h"

void MoJuWizard::holdAsAfterStart(const QString& notice)
{
    markHeldAsAfterStart(notice);
    stepCycle([&] { cycleEngine->holdAgain(true, *cycleShell); });
}

void MoJuWizard::markHeldAsAfterStart(const QString& notice)
{
    for (int c = 0; c < numCamera && c < 8; ++c)
        if (camWidgets[c])
            camWidgets[c]->frameBeforeLoss = true; // the next new frame clears it
    if (holdNotice)
        holdNotice->setText(notice);
}

void MoJuWizard::watchBoard()
{
    const QString heldText = tr("合模保持切断：IO板中断应答后模具尚未检测。\n"
                                "开模时（多次检测：机器的下一检测信号）检测模具，OK后允许合模；\n"
                                "不经检测放行：停止检测，再开始检测。");
    // The cut first: the IO thread counts a loss before it starts its cut,
    // so a cut seen here comes with its loss.
    const int cut = gpControlIO->boardCutSince();
    const int losses = gpControlIO->boardLosses();
    if (losses != boardLossesTold) {
        boardLossesTold = losses;
        InsertRecord(tr("IO板没有应答，已切断合模"), QStringLiteral("info"));
        showNotice(boardNoticeBox, tr("IO板没有应答，已切断合模！\n请检查IO板的电源和连线。\n"
                                      "IO板恢复应答后，开模时检测模具，OK后允许合模。"));
        // The check waits for the board's return.
        stepCycle([&] { cycleEngine->boardSilent(*cycleShell); });
        if (runState != 3 && holdNotice)
            holdNotice->setText(heldText);
    }
    if (cut == 0 || gpControlIO->boardSilent())
        return;
    // Back. Where detection ran meanwhile, what the machine did is unknown:
    // the hold is published before the IO thread sends the window's word
    // again.
    bool held = false;
    stepCycle([&] { held = cycleEngine->boardBack(*cycleShell); });
    if (held)
        markHeldAsAfterStart(heldText);
    const QString back = tr("IO板恢复应答");
    qInfo().noquote() << "IO board taken back by the window:" << back;
    InsertRecord(back, QStringLiteral("info"));
    showNotice(boardNoticeBox, back);
    gpControlIO->endBoardCut(cut);
}

// The main window's template auto update: a mold check that passed on every
// camera makes the frames it judged the detection's template 0, in force for
// the next check once stored (CammerWidget::SaveReTrainImage).
#include "monitor/cycleparams.h"
#include "monitor/mojuwizard.h"
#include "vision/cammerrecongnize.h"
#include "vision/cammersingleton.h"
#include "vision/cammerwidget.h"

using namespace CycleParams;

void MoJuWizard::updateTemplates(int detect)
{
    const int d = qBound(0, detect, 7);
    unsigned notStored = 0;
    for (int c = 0; c < numCamera && c < 8; ++c) {
        CammerWidget* cw = camWidgets[c];
        if (!cw || !cw->liveModel || !CammerRecong::judgesOnTemplate(*cw->liveModel, d))
            continue;
        if (!cw->SaveReTrainImage(d) && !cw->notStored(d, QStringLiteral("template0.bmp")).isEmpty())
            notStored |= 1u << c;
    }
    tellTemplateUpdate(notStored);
}

void MoJuWizard::tellTemplateUpdate(unsigned notStored)
{
    bool untold = false;
    for (int c = 0; c < 8; ++c) {
        const bool failed = notStored >> c & 1u;
        untold = untold || (failed && !templateUpdateTold[c]);
        templateUpdateTold[c] = failed;
    }
    if (untold)
        showNotice(updateNoticeBox, notStoredText(notStored));
}

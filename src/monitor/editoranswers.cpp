// The main window's side of the region editor: building the page and the
// touch-editing answers the camera views ask through their hooks.
#include <QTimer>

#include "monitor/drawroiwidget.h"
#include "monitor/mojuwizard.h"
#include "platform/clock.h"
#include "vision/cammerwidget.h"

// The page and the timer are children of the main window, which deletes them. The other methods
// here use both pointers unchecked, so this has to run first.
void MoJuWizard::buildRegionEditor()
{
    drawROIWidget = new DrawROIWidget(this);
    drawHintTimer = new QTimer(this);
    drawHintTimer->setSingleShot(true);
    connect(drawHintTimer, &QTimer::timeout, this, [this] {
        gDrawHint = 0;
        update();
    });
}

// A value without a case here starts no tool.
void MoJuWizard::repeatDrawTool(DrawTool tool)
{
    switch (tool) {
    case DrawTool::Rect:
        drawROIWidget->SlotDrawRect();
        break;
    case DrawTool::Polygon:
        drawROIWidget->SlotDrawPloygn();
        break;
    case DrawTool::Hand:
        drawROIWidget->SlotDrawHand();
        break;
    case DrawTool::Circle:
        drawROIWidget->SlotDrawCircle();
        break;
    }
}

// Hands over five of the page's record fields; recordDetect and recordIsOK stay behind.
RecordPicture MoJuWizard::recordPicture() const
{
    RecordPicture r;
    r.picture = drawROIWidget->recordPicture;
    r.camera = drawROIWidget->recordCamera;
    r.index = drawROIWidget->recordIndex;
    r.count = drawROIWidget->recordCount;
    r.text = drawROIWidget->recordText;
    return r;
}

void MoJuWizard::polygonStarted()
{
    drawROIWidget->startDrawPloygn();
}

// Only arms the clearing of gDrawHint. Starting the running timer again begins the interval anew,
// so the hint ends after the latest call.
void MoJuWizard::startDrawHint(int ms)
{
    drawHintTimer->start(Clock::interval(ms));
}

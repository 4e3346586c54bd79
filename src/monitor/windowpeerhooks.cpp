/*
 * Answers the peer link straight from the window's members and pixels; the global hook pointer is
 * set on construction and cleared on destruction.
 */
#include "monitor/windowpeerhooks.h"

#include <QPixmap>

#include "monitor/mojuwizard.h"

MainWindowPeerHooks::MainWindowPeerHooks(MoJuWizard* window) : QObject(window), window_(window)
{
    gpPeerHooks = this;
}

MainWindowPeerHooks::~MainWindowPeerHooks()
{
    // Another instance may have registered itself since, and its registration must stay.
    if (gpPeerHooks == this)
        gpPeerHooks = nullptr;
}

int MainWindowPeerHooks::runState() const
{
    return window_->runState;
}

int MainWindowPeerHooks::alarmState() const
{
    return window_->alarmState;
}

int MainWindowPeerHooks::cycleTime() const
{
    return cycleTimeSource ? cycleTimeSource() : 0;
}

QImage MainWindowPeerHooks::grabScreen()
{
    return window_->grab().toImage();
}

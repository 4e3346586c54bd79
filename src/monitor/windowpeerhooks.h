#pragma once
// The main window's answers to the peer link (net/peerhooks.h): its run and
// alarm state, the last machine cycle and a grab of the whole window.
// Registered as gpPeerHooks while it exists; a child of the window.

#include <QObject>
#include <functional>

#include "net/peerhooks.h"

class MoJuWizard;

class MainWindowPeerHooks : public QObject, public PeerHooks
{
    Q_OBJECT
public:
    explicit MainWindowPeerHooks(MoJuWizard* window);
    ~MainWindowPeerHooks() override;

    int runState() const override;
    int alarmState() const override;
    int cycleTime() const override;
    QImage grabScreen() override;

    // The last machine cycle in 0.1 s, once the cycle measures it (unset: 0).
    std::function<int()> cycleTimeSource;

private:
    MoJuWizard* window_;
};

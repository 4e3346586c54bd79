#pragma once
// What the peer link and its video share need of the main window, which
// lives in an upper layer: its run and alarm state, the last machine cycle
// and a grab of the screen. Set by the main window while it exists; while
// unset the state reads 0 ("UNKNOW" at the peer) and nothing is grabbed.
// Called on the GUI thread only.

#include <QImage>

class PeerHooks
{
public:
    virtual ~PeerHooks() = default;
    virtual int runState() const = 0;   // 1 detecting, 3 stopped
    virtual int alarmState() const = 0; // 1 OK shown, 2 NG alarm shown, 3 regions edited
    virtual int cycleTime() const = 0;  // last machine cycle in 0.1 s
    // The whole main window as shown; a null image when there is none.
    virtual QImage grabScreen() = 0;
};

extern PeerHooks* gpPeerHooks;

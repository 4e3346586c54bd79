#pragma once
// What the widget kit's boxes and keypads ask of the main window. The main
// window registers itself in gpKitHooks when it is built and withdraws
// when it goes; while the pointer is null the keypads stay closed and the
// boxes do only their own part.

class KitHooks
{
public:
    virtual ~KitHooks() = default;

    // A box appeared: a dark screen comes back on and the screen-off time
    // starts again.
    virtual void wakeScreen() = 0;
    // The product alarm was confirmed: close permit and alarm outputs off,
    // the NG run and the latched alarm cleared.
    virtual void clearProductAlarm() = 0;
    // Before a power-off: the IO watchdog stops being fed.
    virtual void stopWatchdog() = 0;
    // A keypad closed over the main window: repaint it.
    virtual void repaintMain() = 0;
};

extern KitHooks* gpKitHooks;

#pragma once
// The panel's backlight and the stop step of planned shutdowns. The
// backlight is reached through "/dev/led" (gfLED, core/main.h), or through
// the kernel's backlight switch file on 6.x generic kernels.

// Set by the main window's constructor, cleared by StopWTD before a planned
// restart or power-off.
extern bool gisRunWTD;

// Switches the backlight on (on non-zero) or off (0) and keeps the main
// window's isScreenOff in step (1 while off). Results are not examined.
void LCDOnOff(int on);

// Clears gisRunWTD and pauses the calling thread for 1 s.
void StopWTD();

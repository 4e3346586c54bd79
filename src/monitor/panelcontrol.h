#pragma once
// The panel's LEDs and backlight, and the stop steps of planned shutdowns.
// LEDs and backlight are reached through ioctl requests on "/dev/led"
// (gfLED, core/main.h), the backlight on 6.x generic kernels through the
// kernel's backlight switch file instead.

// Set by the main window's constructor, cleared by StopWTD before a planned
// restart or power-off.
extern bool gisRunWTD;

// Sets bit `led` (0 to 7) of the panel's LED byte to the lowest bit of `on`
// and sends the whole byte when "/dev/led" is open. The byte starts as 0xFF.
void LEDOnOff(int led, int on);

// Switches the backlight on (on non-zero) or off (0) and keeps the main
// window's isScreenOff in step (1 while off). Results are not examined.
void LCDOnOff(int on);

// Clears gisRunWTD and pauses the calling thread for 1 s.
void StopWTD();

// The clamp cut on the IO board (ControlPort::cutForEnd), StopWTD, then
// ends the process with `status` at once, without returning to the event
// loop. Callers save the parameters and close the cameras first.
[[noreturn]] void Exit(int status);

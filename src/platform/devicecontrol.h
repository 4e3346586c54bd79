#pragma once
// The one way the system sends ioctl requests to a device (the panel's LED
// and backlight device). Like CommandRunner: on a panel installation the
// request goes to the device; everywhere else it is only recorded, so tests
// and the demo can read what would have been sent.

#include <QList>

namespace DeviceControl {

// Sends `request` (no third argument) on the descriptor when commands run
// for real (CommandRunner::isLive); records it in every installation.
// Returns the ioctl result, 0 when only recorded.
int ioctl(int fd, unsigned long request);

// The requests seen so far, in order.
QList<unsigned long> recorded();
void clearRecorded();

} // namespace DeviceControl

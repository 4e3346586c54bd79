#include "monitor/panelcontrol.h"

#include <QDebug>
#include <QFile>
#include <QRegularExpression>
#include <cstdio>
#include <cstdlib>

#include "core/main.h"
#include "monitor/controlport.h"
#include "monitor/mojuwizard.h"
#include "platform/clock.h"
#include "platform/devicecontrol.h"
#include "platform/syspaths.h"
#include "stats/resstatisticsparam.h"

bool gisRunWTD = false;

namespace {

const unsigned long kLedBase = 0x5A018000UL;
const unsigned long kBacklightOn = 0x5A018B00UL;
const unsigned long kBacklightOff = 0x5A018A00UL;

// One bit per LED; all bits set when the process starts.
unsigned char gLedByte = 0xFF;

// Kernels of the 6.x generic line switch the backlight through sysfs.
bool usesBacklightFile()
{
    static const QRegularExpression re(QStringLiteral("^Linux version 6.\\d+\\.\\d+-\\d+-generic*"));
    return re.match(linux_kernel_proc_version).hasMatch();
}

} // namespace

void LEDOnOff(int led, int on)
{
    if (led < 0 || led > 7)
        return;
    gLedByte = static_cast<unsigned char>((gLedByte & ~(1u << led)) | ((unsigned(on) & 1u) << led));
    if (gfLED > 0)
        DeviceControl::ioctl(gfLED, kLedBase + gLedByte);
}

void LCDOnOff(int on)
{
    const bool sysfs = usesBacklightFile();
    qInfo() << "LCDOnOff isOn" << on << (sysfs ? "true" : "false");
    if (sysfs) {
        // 0 switches the backlight on, 1 off; written straight into the file.
        QFile file(SysPaths::map(QStringLiteral("/sys/class/backlight/intel_backlight/bl_power")));
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(on ? "0\n" : "1\n");
    } else if (gfLED > 0) {
        DeviceControl::ioctl(gfLED, on ? kBacklightOn : kBacklightOff);
    }
    if (gpWin)
        gpWin->isScreenOff = on ? 0 : 1;
}

void StopWTD()
{
    gisRunWTD = false;
    Clock::sleepMs(1000);
}

void Exit(int status)
{
    // First the board: the close is not left permitted while nobody watches.
    if (gpControlIO)
        gpControlIO->cutForEnd();
    // The production counts of the last minute are stored before the
    // process ends without returning to the event loop (a file another
    // program holds is waited for a bounded time only).
    ResStatisticsParam::flushAtEnd();
    if (gpWin)
        gpWin->storeBeforeEnd();
    StopWTD();
    std::fflush(nullptr);
    std::_Exit(status);
}

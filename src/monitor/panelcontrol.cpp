#include "monitor/panelcontrol.h"

#include <QDebug>
#include <QRegularExpression>
#include <sys/ioctl.h>

#include "core/main.h"
#include "monitor/mojuwizard.h"
#include "platform/clock.h"
#include "platform/commandrunner.h"
#include "platform/syspaths.h"

bool gisRunWTD = false;

namespace {

const unsigned long kBacklightOn = 0x5A018B00UL;
const unsigned long kBacklightOff = 0x5A018A00UL;

// Kernels of the 6.x generic line switch the backlight through sysfs.
bool usesBacklightFile()
{
    static const QRegularExpression re(QStringLiteral("^Linux version 6.\\d+\\.\\d+-\\d+-generic*"));
    return re.match(linux_kernel_proc_version).hasMatch();
}

} // namespace

void LCDOnOff(int on)
{
    const bool sysfs = usesBacklightFile();
    qInfo() << "LCDOnOff isOn" << on << (sysfs ? "true" : "false");
    if (sysfs) {
        const QString file = SysPaths::map(QStringLiteral("/sys/class/backlight/intel_backlight/bl_power"));
        CommandRunner::instance().system(QStringLiteral("echo %1 > %2").arg(on ? 0 : 1).arg(file));
    } else if (gfLED > 0) {
        ::ioctl(gfLED, on ? kBacklightOn : kBacklightOff);
    }
    if (gpWin)
        gpWin->isScreenOff = on ? 0 : 1;
}

void StopWTD()
{
    gisRunWTD = false;
    Clock::sleepMs(1000);
}

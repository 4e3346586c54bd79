/*
 * Logs each ioctl request under a mutex, then sends it only when commands run live.
 */
#include "platform/devicecontrol.h"

#include <QMutex>
#include <QMutexLocker>
#include <sys/ioctl.h>

#include "platform/commandrunner.h"

namespace {

QMutex gRecordMutex;
QList<unsigned long> gRecorded;

} // namespace

namespace DeviceControl {

int ioctl(int fd, unsigned long request)
{
    {
        // The block releases the mutex before the device call, so a slow ioctl never holds up
        // recorded().
        QMutexLocker lock(&gRecordMutex);
        gRecorded << request;
    }
    if (!CommandRunner::instance().isLive())
        return 0;
    return ::ioctl(fd, request);
}

QList<unsigned long> recorded()
{
    QMutexLocker lock(&gRecordMutex);
    return gRecorded;
}

void clearRecorded()
{
    QMutexLocker lock(&gRecordMutex);
    gRecorded.clear();
}

} // namespace DeviceControl

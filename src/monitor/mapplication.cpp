/*
 * Watches mouse presses and releases before Qt delivers them, to track user activity and to start
 * the touch calibration. A press starts tscTimer in notify; if it runs out, onLongPress sets
 * isTscArmed and the next release runs the tool and reboots, while an earlier release just stops
 * the timer. The ts_ globals collect the times and the press count for the log line written at
 * that release.
 */
#include "monitor/mapplication.h"

#include <QDateTime>
#include <QDebug>
#include <QEvent>
#include <QTimer>

#include "accounts/accountmanager.h"
#include "core/main.h"
#include "core/wizardpara.h"
#include "monitor/mojuwizard.h"
#include "monitor/panelcontrol.h"
#include "platform/clock.h"
#include "platform/commandrunner.h"
#include "vision/cameramanager.h"
#include "widgets/warnbox.h"

MApplication* MApplication::_instance = nullptr;
QString ts_create;
QString ts_firstpress;
QString ts_calibrate;
int ts_calibrate_times = 0;

namespace {
const char* const kStampFormat = "yyyyMMdd_hhmmss.zzz";

QString stampNow()
{
    return Clock::currentDateTime().toString(QLatin1String(kStampFormat));
}
} // namespace

MApplication::MApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    tscTimer = new QTimer(this);
    connect(
        tscTimer, &QTimer::timeout, this, [this]() { onLongPress(); }, Qt::DirectConnection);
    ts_create = stampNow();
}

MApplication::~MApplication()
{
    if (_instance == this)
        _instance = nullptr;
}

void MApplication::manualStopTscTimeup()
{
    tscTimer->stop();
}

bool MApplication::notify(QObject* receiver, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        // The duplicate-press window is a duration: measured on the
        // monotonic clock, so a clock set back does not hold every press
        // inside it (and leave a dark screen dark) for the jump's length.
        static qint64 lasttouch = 0;
        static bool ts_first_enable = false;
        const qint64 now = Clock::monotonicMs();
        // Qt can pass one touch through notify more than once, for the window and then for the
        // widget. Repeats within 10 ms of the last counted press are delivered but do not count as
        // activity: after a press at 1000 ms, one at 1010 is a repeat and one at 1011 counts.
        if (now - lasttouch <= 10)
            return QApplication::notify(receiver, event);
        lasttouch = now;

        CameraManager* cameras = CameraManager::getInstance();
        if (cameras->isSimulate && !tscTimer->isActive() && !isTscArmed) {
            ++ts_calibrate_times;
            if (!ts_first_enable) {
                // The first press after start only records its time.
                ts_firstpress = stampNow();
                ts_first_enable = true;
                return QApplication::notify(receiver, event);
            }
            tscTimer->start(Clock::interval(5000));
        }

        AccountManager::getInstance()->autoLogoutTimerStart();
        // pydNum is in seconds, so 60 becomes 60000 ms; at 0 the timer is left alone.
        if (gpWPara && gpWin && gpWin->screenOffTimer && gpWPara->pydNum > 0)
            gpWin->screenOffTimer->start(Clock::interval(gpWPara->pydNum * 1000));
        if (gpWin && gpWin->isScreenOff != 0) {
            LCDOnOff(1);
            return true; // the waking press reaches no widget
        }
        return QApplication::notify(receiver, event);
    }

    if (event->type() == QEvent::MouseButtonRelease) {
        if (isTscArmed) {
            ts_calibrate = stampNow();
            qInfo().noquote() << "ts_calibrate: create/press/release,times"
                              << QLatin1Char('"') + ts_create + QLatin1Char('"')
                              << QLatin1Char('"') + ts_firstpress + QLatin1Char('"')
                              << QLatin1Char('"') + ts_calibrate + QLatin1Char('"') << ts_calibrate_times;
            CommandRunner::instance().system(QStringLiteral("./tsc"));
            qInfo() << "isTs Timeout ./tsc running";
            if (gpWin) {
                // The flush has to return before the reboot command is given, which could
                // otherwise cut it off.
                gisRunWTD = false;
                Clock::sleepMs(500);
                gpWin->FLushAll();
                CommandRunner::instance().system(QStringLiteral("reboot"));
                isTscArmed = false;
            }
        } else if (tscTimer->isActive()) {
            tscTimer->stop();
        }
        return QApplication::notify(receiver, event);
    }

    return QApplication::notify(receiver, event);
}

void MApplication::onLongPress()
{
    // A QTimer repeats by default; stopping it here makes one long press fire once.
    tscTimer->stop();
    if (!gpWin)
        return;
    if (CameraManager::getInstance()->isSimulate) {
        // Set before the box opens: exec runs its own event loop, and a release that arrives
        // during it must already find the flag.
        isTscArmed = true;
        WarnBox box;
        box.setText(gaLanStr[370][gLan]);
        box.exec();
    }
}

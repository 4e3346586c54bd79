// Entry of the monitor program: brings the monitor up in its fixed order on
// the GUI thread, then runs the event loop, which is the main loop of the
// whole system.
#include <QDebug>
#include <QFile>
#include <QMetaType>
#include <QMutex>
#include <QPair>
#include <QRect>
#include <QTextCodec>
#include <QThread>
#include <QThreadPool>
#include <QVector>
#include <fcntl.h>
#include <opencv2/core.hpp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/io.h>

#include "platform/sanitizer.h"
#if MM_ADDRESS_SANITIZER
#include <sanitizer/lsan_interface.h>
#endif

#include "accounts/accountmanager.h"
#include "accounts/facelogin.h"
#include "core/dbrecovery.h"
#include "core/logmanager.h"
#include "core/main.h"
#include "core/maininit.h"
#include "core/parametermanager.h"
#include "core/publictools.h"
#include "core/savefile.h"
#include "core/uifont.h"
#include "core/wizardpara.h"
#include "monitor/boardstart.h"
#include "monitor/controlport.h"
#include "monitor/copy2movedisk.h"
#include "monitor/diskmanager.h"
#include "monitor/mapplication.h"
#include "monitor/counters.h"
#include "monitor/mojuwizard.h"
#include "net/apihooks.h"
#include "net/network.h"
#include "platform/clock.h"
#include "platform/commandrunner.h"
#include "platform/syspaths.h"
#include "platform/termsignals.h"
#include "settings/paragroups.h"
#include "settings/settingspages.h"
#include "stats/countrecords.h"
#include "stats/resstatisticsdatabase.h"
#include "stats/resstatisticsparam.h"
#include "vision/camerainterface.h"
#include "vision/cameramanager.h"
#include "widgets/envcheck.h"
#include "widgets/splashframe.h"
#include "widgets/warnbox.h"

Q_DECLARE_METATYPE(cv::Mat)

namespace {

QString translated(const char* text)
{
    return QObject::tr(text);
}

// Exit statuses of the demo installation (MM_DEMO=1), read by
// scripts/demo.sh: a recorded restart of the machine ends the program with
// kDemoRestartStatus (the script starts it again), a recorded power-off
// with kDemoPowerOffStatus (the demo ends).
const int kDemoRestartStatus = 40;
const int kDemoPowerOffStatus = 41;

bool gMainLoopRunning = false;

// The files of the installation our writers swap in whole (QSaveFile,
// QSettings, writeWhole, ImageFiles::saveWhole), where a killed write can
// leave its new file under "<name>.XXXXXX": only those are removed at start.
const QStringList kSwappedFiles = {
    // settings and counters
    QStringLiteral("cnt_net/config.json"),
    QStringLiteral("cnt_net/workspace/count.ini"),
    QStringLiteral("cnt_net/workspace/alarmstate.ini"),
    QStringLiteral("cnt_net/workspace/boardwiring.ini"),
    QStringLiteral("cnt_net/workspace/subscriber.ini"),
    QStringLiteral("resstatistics.json"),
    QStringLiteral("time.txt"),
    QStringLiteral("sysadd.txt"),
    // databases restored from their spare copy
    QStringLiteral("PARAM.db"),
    QStringLiteral("SN.db"),
    QStringLiteral("RECORD.db"),
    // the statistics' running-day file and day files, the operation log's
    // day files and the new day's file it makes beside, all copied from
    // their templates
    QStringLiteral("ResStatistics.db"),
    QStringLiteral("ResStatistics/*.db"),
    QStringLiteral("RECORD/*.db"),
    QStringLiteral("RECORD.db.new"),
    // the list of a parameter-group restore
    QStringLiteral("paraGroup/.restore/.swap"),
    // face pictures of the accounts
    QStringLiteral("account/*.bmp"),
    // templates, ignore masks and the order the templates were written in
    QStringLiteral("cammer*/template*.bmp"),
    QStringLiteral("cammer*/ignorepoint.bmp"),
    QStringLiteral("cammer*/.writeorder"),
    // the save mode's test images
    QStringLiteral("originalimage/cammer*/template*.bmp"),
    // failure images ("<time>.jpg", "<n>_<time>.jpg") and their write order
    QStringLiteral("alarmimage/camera*/detect*/OK/[0-9]*.jpg"),
    QStringLiteral("alarmimage/camera*/detect*/NG/[0-9]*.jpg"),
    QStringLiteral("alarmimage/camera*/detect*/OK/.writeorder"),
    QStringLiteral("alarmimage/camera*/detect*/NG/.writeorder"),
};

// The end of every run: the operation log and the logs written out, then
// the process ends. The singletons and worker threads are never torn down;
// nothing they hold is lost, since every database write is committed when
// it is made. _Exit skips the leak check a sanitized build makes at exit,
// so it is made here (what the singletons and the running threads hold is
// still reachable); leaks found make a normal end's status LeakSanitizer's
// own, 23, while the demo's restart and power-off statuses stay what they
// are.
[[noreturn]] void endProcess(int status)
{
    // First the board: the close is not left permitted while nobody watches.
    if (gpControlIO)
        gpControlIO->cutForEnd();
    // The operation log's records still held in memory go in now when they
    // can; how many are lost is logged.
    if (gpWin) {
        gpWin->storeBeforeEnd();
        gpWin->closeRecordLog();
    }
    LogManager::flush();
#if MM_ADDRESS_SANITIZER
    if (__lsan_do_recoverable_leak_check() != 0 && status == 0)
        status = 23;
#endif
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(status);
}

// SIGTERM, SIGINT, SIGHUP: store the statistics like every planned stop,
// waiting a bounded time for a file another program holds, then leave the
// event loop (main() then ends the process); during the start-up, before
// the main loop runs, end at once.
void endOnSignal(int signalNumber)
{
    qInfo("monitor ends on signal %d (%s)", signalNumber, strsignal(signalNumber));
    ResStatisticsParam::flushAtEnd();
    if (gMainLoopRunning)
        QCoreApplication::exit(0);
    else
        endProcess(0);
}

// The demo plays what the panel would do: a restart or power-off that is
// only recorded ends the program with a status its start script acts on.
void endDemoOnPowerAction(CommandRunner::PowerAction action, const QString& commandLine)
{
    const bool restart = action == CommandRunner::PowerAction::Reboot;
    const int status = restart ? kDemoRestartStatus : kDemoPowerOffStatus;
    qInfo("demo: \"%s\" ends the monitor with status %d (%s)", qPrintable(commandLine), status,
          restart ? "the demo starts it again" : "power-off, the demo ends");
    endProcess(status);
}

} // namespace

int main(int argc, char** argv)
{
    // 0. The IO board, the program's first act: the start's word (the clamp
    //    cut, and the outputs of an alarm that stood at the stop) on the
    //    board with the port and output polarity of the stored parameters
    //    (those kept in the wiring file when the parameters cannot be read
    //    at once; neither known: nothing is sent until they are read), and
    //    the board polled, before the application object, the splash, the
    //    text table, the parameters and the log, any of which may take long
    //    or fail. The IO thread takes pMutexIO; the main window takes the
    //    board over.
    pMutexIO = new QMutex();
    startBoardLink();
    // 1. Kernel version (chooses the backlight method).
    {
        QFile f(SysPaths::map(QStringLiteral("/proc/version")));
        if (f.open(QIODevice::ReadOnly))
            linux_kernel_proc_version = QString::fromUtf8(f.readAll());
    }
    // 2. Value types that travel through queued signals.
    qRegisterMetaType<UPanInfo>("UPanInfo");
    qRegisterMetaType<QVector<UPanInfo>>("QVector<UPanInfo>");
    qRegisterMetaType<CountGroup>("CountGroup");
    qRegisterMetaType<QPair<QString, QString>>("QPair<QString, QString>");
    qRegisterMetaType<_cameraInfo>("cameraInfo");
    qRegisterMetaType<cv::Mat>("cv::Mat");
    qRegisterMetaType<QVector<float>>("QVector<float>");
    qRegisterMetaType<QVector<double>>("QVector<double>");
    qRegisterMetaType<QVector<QRect>>("QVector<QRect>");
    // 3. Locale codec.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));
    // 4. IO privilege: only on the panel; no later step uses port instructions.
    if (CommandRunner::instance().isLive())
        (void)iopl(3);
    // 5. LED and backlight device.
    gfLED = ::open(SysPaths::mapNative(QStringLiteral("/dev/led")).constData(), O_RDWR);
    // 6. Application object.
    if (!MApplication::_instance)
        MApplication::_instance = new MApplication(argc, argv);
    useUiFont();
    // A warning of the start (the parameter file's, raised before the
    // parameters are read) waits for a touch with the board's clamp cut and
    // the board polled since the first act.
    useWarnBoxForUserWarnings();
    if (!TermSignals::install(&endOnSignal))
        qWarning("SIGTERM, SIGINT and SIGHUP keep their default action");
    if (qEnvironmentVariable("MM_DEMO") == QLatin1String("1") && !CommandRunner::instance().isLive())
        CommandRunner::instance().setPowerActionHandler(&endDemoOnPowerAction);
    // Short jobs on the global pool (wait boxes, face recognition, exports)
    // must never queue behind long ones; endless loops have threads of
    // their own.
    QThreadPool::globalInstance()->setMaxThreadCount(qMax(16, QThread::idealThreadCount() * 4));
    // 7. Splash.
    g_splashframe = new SplashFrame();
    startupStep(0, QStringLiteral("启动..."));
    // 8. Text table and screen pictures.
    main_init();
    //    The shared locks (pMutexIO made by the first act).
    pMutexSaveFail = new QMutex();
    for (int i = 0; i < 8; ++i) {
        pMutex[i] = new QMutex();
        phttpMutex[i] = new QMutex();
        isImageFill[i] = false;
    }
    // 9. Parameters, once what a power loss left of a parameter-group backup
    //    or restore is put right (a restore cut off in its swap is taken back);
    //    a set that cannot be read is waited for, never replaced by the
    //    defaults.
    ParaGroups::recoverInterrupted();
    ParameterManager::getInstance()->init();
    gpWPara = ParameterManager::getInstance()->pWPara.get();
    gpWParaBak = ParameterManager::getInstance()->pWParaBak.get();
    // 10. English translator.
    useLanguage(gLan);
    // 11. Logging.
    if (!LogManager::__instance)
        LogManager::__instance = new LogManager();
    //     What a kill left beside the files written beside and swapped in
    //     (the installation's settings, templates, pictures) goes.
    removeSwapLeftovers(QStringLiteral("."), kSwappedFiles);
    //     And the super-journals of a transaction over two files (a day
    //     kept into its day file, the live rows leaving) that a kill cut.
    DbRecovery::removeSuperJournals({QStringLiteral("RECORD"), QStringLiteral("ResStatistics")});
    //     The IO board's word published again with the parameters read (the
    //     link opened now when the first act knew no polarity, or moved to
    //     their port when it opened another), their wiring kept.
    startBoardLink();
    // 12. Environment check: off the panel's platform, start the network-card
    //     script and give the cameras time to come up.
    if (!isOpen_Env()) {
        CommandRunner::instance().system(QStringLiteral("python3 ./cnt_net/velkinpelux_upnetcard.py &"));
        for (int step = 6; step <= 10; ++step) {
            Clock::sleepMs(1000);
            startupStep(step, translated("配置网卡中..."));
        }
        startupStep(15, translated("等待相机开启..."));
        int value = 15;
        for (int i = 1; i <= 10; ++i) {
            Clock::sleepMs(1000);
            value += (i == 3 || i == 6 || i == 9) ? 2 : 3;
            startupStep(value, translated("等待相机开启..."));
        }
    }
    // 13.
    startupStep(50, translated("相机等待完毕..."));
    // 14. Version banner.
    qInfo().noquote() << "*********************** application" << kSoftwareVersion << "***********************";
    // 15. Accounts.
    if (!AccountManager::_instance)
        AccountManager::_instance = new AccountManager();
    AccountManager::getInstance()->init();
    installFaceLogin(*AccountManager::getInstance());
    // 16. Cameras.
    CameraManager::getInstance()->init();
    // 17. (The shared locks were made before the parameters.)
    // 18.
    startupStep(60, translated("加载应用程序..."));
    // 19.
    gAppDirPath = QCoreApplication::applicationDirPath();
    // 20. Main window (sets numCamera and the screen size, takes the IO board driver over).
    static SettingsPages settingsPages;
    gpPageHooks = &settingsPages;
    gpWin = new MoJuWizard();
    // 21.
    startupStep(90, gaLanStr[651][gLan]);
    // 22.
    gDeviceID = getlocal_deviceid();
    // 23.
    writeVersionToJson();
    // 24. Network services; the HTTP API reads the statistics and the main window through its hooks.
    apiHooks().loadCount = [](const QString& start, const QString& finish, QJsonObject& out) {
        ResStatisticsDatabase::loadCount(start, finish, out, QString());
    };
    apiHooks().machineState = []() {
        ApiMachineState s;
        s.runState = gpWin->runState;
        s.alarmState = gpWin->alarmState;
        s.curDetect = gpWin->curDetect;
        for (int c = 0; c < 8; ++c) {
            s.allNum[c] = gAllNum[c].load();
            s.failNum[c] = gFailNum[c].load();
            s.allCycleNum[c] = gAllCycleNum[c].load();
        }
        s.syncNGCycleNum = gSyncNGCycleNum.load();
        return s;
    };
    apiHooks().clearCounters = []() { return gpWin->clearAllCounters(); };
    ZORB_NETMN::getInstance()->initStart();
    // 25. USB copy queue.
    Copy2MoveDisk::getInstance()->daysToKeep = gpWPara->saveImageDays;
    if (gpWPara->isUseDiskSaveImage != 0)
        Copy2MoveDisk::getInstance()->start();
    // 26. USB-disk watcher.
    if (!DiskManager::_instance)
        DiskManager::_instance = new DiskManager();
    DiskManager::_instance->start();
    // 27. The IO thread, polling since the parameters were read, wakes the
    //     cycle tick from now on.
    gpControlIO->InitIOThread();
    // 28.
    gpWin->showFullScreen();
    // 29.
    startupStep(100, gaLanStr[652][gLan]);
    g_splashframe->finish(gpWin);
    g_splashframe->deleteLater();
    // 30.
    CommandRunner::instance().system(QStringLiteral("notify-send \"监视器已开启\""));
    // 31.
    gMainLoopRunning = true;
    const int status = MApplication::_instance->exec();
    qInfo("monitor ends with status %d", status);
    endProcess(status);
}

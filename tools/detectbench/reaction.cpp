// The reaction time of the moulding cycle: from the IO board simulator
// raising the mold-open input to the board receiving the first word after
// it (the clamp cut), and to the frame that gives the clamp permission back
// after an OK, with a detection delay of 0.1 s and one region per camera. The whole main window runs in this process
// on a temporary installation with folder cameras; the simulator is
// mm_iosim beside this program, driven over its control socket from a
// thread of its own while the GUI thread runs the cycle.
#include "reaction.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalSocket>
#include <QMutex>
#include <QProcess>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <vector>

#include "core/installlayout.h"
#include "core/main.h"
#include "core/maininit.h"
#include "core/wizardpara.h"
#include "monitor/controlport.h"
#include "monitor/mojuwizard.h"
#include "platform/commandrunner.h"
#include "platform/syspaths.h"
#include "vision/cameramanager.h"
#include "vision/cammerrecongnize.h"
#include "vision/cammersingleton.h"
#include "vision/cammerwidget.h"

namespace {

const QSize kFrame(1280, 1024);

// One blocking line exchange with the simulator's control socket.
QString ask(QLocalSocket& s, const QByteArray& line)
{
    s.write(line + '\n');
    s.flush();
    while (!s.canReadLine())
        if (!s.waitForReadyRead(5000))
            return QString();
    return QString::fromUtf8(s.readLine()).trimmed();
}

int boardOut(QLocalSocket& s)
{
    const QString stats = ask(s, "stats");
    const int at = stats.indexOf(QLatin1String("out="));
    return at < 0 ? -1 : stats.mid(at + 4).section(QLatin1Char(' '), 0, 0).toInt();
}

struct CycleTimes
{
    double cut = 0;    // ms from "set 0" to the board showing the clamp bit
    double permit = 0; // ms from "set 0" to the board seeing the clamp bit fall again
};

// The times of each cycle; fewer than asked when the simulator stops
// answering or a cycle gives no permit.
std::vector<CycleTimes> driveCycles(const QString& socketName, int cycles, std::atomic<bool>& failed,
                                    const qint64* ticks)
{
    std::vector<CycleTimes> out;
    QLocalSocket s;
    s.connectToServer(socketName);
    if (!s.waitForConnected(5000)) {
        failed = true;
        return out;
    }
    QElapsedTimer t;
    for (int i = 0; i < cycles; ++i) {
        // The tick samples the inputs' levels on the GUI thread, so the mold
        // stays closed long enough for it to see the low level even while it
        // is busy with the last cycle's pictures (a real mold stays closed for
        // seconds).
        const QString cleared = ask(s, "clear 0");
        const qint64 ticksBefore = *ticks;
        QThread::msleep(500);
        const int lowSeen = gDataIn & 1 ? 0 : 1;
        const qint64 ticksLow = *ticks - ticksBefore;
        t.start();
        ask(s, "set 0");
        bool cut = false;
        CycleTimes times;
        for (;;) {
            const int word = boardOut(s);
            if (word < 0 || t.elapsed() > 10000) {
                std::fprintf(stderr, "reaction: cycle %d: %s (output word 0x%03x, permit cut %s)\n", i + 1,
                             word < 0 ? "the simulator stopped answering" : "no permit within 10 s", unsigned(word),
                             cut ? "seen" : "not seen");
                std::fprintf(stderr,
                             "reaction: clear answered \"%s\", input low in the IO word %s, %lld ticks while low\n",
                             qPrintable(cleared), lowSeen ? "yes" : "no", static_cast<long long>(ticksLow));
                failed = true;
                return out;
            }
            if (word & 1) {
                if (!cut)
                    times.cut = double(t.nsecsElapsed()) / 1e6;
                cut = true;
            } else if (cut) {
                break;
            }
        }
        times.permit = double(t.nsecsElapsed()) / 1e6;
        out.push_back(times);
    }
    ask(s, "clear 0");
    return out;
}

ReactionSpread spread(std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    ReactionSpread r;
    r.median = ms[ms.size() / 2];
    r.p95 = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
    r.worst = ms.back();
    return r;
}

} // namespace

bool reactionBench(int cameras, int cycles, int load, ReactionFigures* figures)
{
    QTemporaryDir tmp(QDir::tempPath() + QStringLiteral("/mm-reaction-XXXXXX"));
    LayoutOptions opt;
    opt.buildDir = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral(".."));
    opt.withProgram = false;
    opt.withPlugins = true;
    QString error;
    if (!tmp.isValid() || !InstallLayout::create(tmp.path(), opt, &error)) {
        std::fprintf(stderr, "reaction: no installation: %s\n", qPrintable(error));
        return false;
    }
    const QString previous = QDir::currentPath();
    QDir::setCurrent(tmp.path());
    const QString sysroot = tmp.path() + QStringLiteral("/sysroot");
    SysPaths::setRoot(sysroot);
    CommandRunner::instance().reset();
    QDir().mkpath(sysroot + QStringLiteral("/dev"));

    // Cameras: one grey picture each, 30 frames per second.
    QJsonArray list;
    for (int c = 0; c < cameras; ++c) {
        const QString folder = QStringLiteral("pictures/c%1").arg(c);
        QDir().mkpath(folder);
        QImage img(kFrame, QImage::Format_RGB32);
        img.fill(QColor(90, 90, 90));
        img.save(folder + QStringLiteral("/00.png"));
        list.append(QJsonObject{{QStringLiteral("serial"), QStringLiteral("RB%1").arg(c)},
                                {QStringLiteral("images"), folder},
                                {QStringLiteral("fps"), 30}});
    }
    QDir().mkpath(QStringLiteral("foldercam"));
    QFile config(QStringLiteral("foldercam/cameras.json"));
    config.open(QIODevice::WriteOnly);
    config.write(QJsonDocument(QJsonObject{{QStringLiteral("real"), QJsonObject{{QStringLiteral("cameras"), list}}},
                                           {QStringLiteral("simulated"), QJsonObject{}}})
                     .toJson());
    config.close();

    const QString socketName = tmp.path() + QStringLiteral("/iosim.sock");
    QProcess sim;
    sim.setProgram(QCoreApplication::applicationDirPath() + QStringLiteral("/mm_iosim"));
    sim.setArguments(
        {QStringLiteral("--link"), sysroot + QStringLiteral("/dev/ttyS0"), QStringLiteral("--control"), socketName});
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start();
    bool ok = sim.waitForStarted(5000) && sim.waitForReadyRead(5000) && sim.readLine().startsWith("ready ");

    static QMutex ioMutex, failMutex;
    pMutexIO = &ioMutex;
    pMutexSaveFail = &failMutex;
    main_init();
    WizardPara para;
    para.CheckParamRange();
    para.trigInDelay[1] = 1;
    gpWPara = gpWParaBak = &para;
    gisCOM = 0;
    CameraManager::setApplicationDir(tmp.path());
    auto manager = std::make_unique<CameraManager>();
    manager->init();
    std::unique_ptr<MoJuWizard> win;
    if (!ok)
        std::fprintf(stderr, "reaction: the IO board simulator did not start\n");
    if (ok) {
        win = std::make_unique<MoJuWizard>();
        ok = numCamera == cameras;
        if (!ok)
            std::fprintf(stderr, "reaction: %d of %d cameras opened\n", numCamera, cameras);
    }
    if (ok) {
        // One white-area region per camera over the middle of the frame.
        for (int c = 0; c < numCamera; ++c) {
            CammerWidget& v = *win->camWidgets[c];
            CammerSingleton& m = *v.liveModel;
            m.roiCount[1] = 1;
            m.roiType[1][0] = CammerSingleton::KindRect;
            m.funcType[1][0] = 5;
            m.param1[1][0] = 200;
            m.param2[1][0] = 100;
            ClustomRect& rect = m.rects[1][0];
            rect.rect.setCoords(440, 312, 839, 711);
            rect.setShowA(1.0f, 1.0f);
            rect.setImageRect();
            v.roiMask[1][0] = rect.UpdateMask();
            v.recong->VarTrain(1);
        }
        gpControlIO->InitIOThread();
        std::atomic<bool> failed{false};
        std::atomic<bool> loaded{true};
        std::vector<std::unique_ptr<QThread>> spinners;
        for (int i = 0; i < load; ++i) {
            spinners.emplace_back(QThread::create([&loaded] {
                volatile unsigned x = 0;
                while (loaded.load(std::memory_order_relaxed))
                    x = x * 1664525u + 1013904223u;
            }));
            spinners.back()->start();
        }
        std::vector<CycleTimes> times;
        QThread* driver = QThread::create([&] { times = driveCycles(socketName, cycles, failed, &win->runCount); });
        QEventLoop loop;
        QObject::connect(driver, &QThread::finished, &loop, &QEventLoop::quit);
        driver->start();
        loop.exec();
        driver->wait();
        delete driver;
        loaded = false;
        for (auto& spinner : spinners)
            spinner->wait();
        ok = !failed && int(times.size()) == cycles;
        if (!ok) {
            std::fprintf(stderr, "reaction: the simulator stopped after %d cycles\n", int(times.size()));
            std::fprintf(stderr,
                         "reaction: window state: run %d, alarm %d, re-check %d, detection %d, product alarm %d, "
                         "cameras %s, ticks %lld\n",
                         win->runState, win->alarmState, win->reChecking, win->curDetect, win->productAlarm,
                         win->camerasOk ? "ok" : "lost", static_cast<long long>(win->runCount));
            QString delays;
            for (int d = 0; d < 8; ++d)
                delays += win->delayCounting(d, nullptr) ? QLatin1Char('1') : QLatin1Char('0');
            std::fprintf(stderr, "reaction: input word 0x%03x, delays counting %s\n", unsigned(gDataIn),
                         qPrintable(delays));
        }
        if (ok) {
            std::vector<double> cut, permit;
            for (const CycleTimes& c : times) {
                cut.push_back(c.cut);
                permit.push_back(c.permit);
            }
            figures->cut = spread(cut);
            figures->permit = spread(permit);
        }
    }

    delete gpControlIO; // the IO thread stops before the simulator goes
    win.reset();
    sim.write("quit\n");
    if (!sim.waitForFinished(3000))
        sim.kill();
    gpWPara = gpWParaBak = nullptr;
    manager.reset();
    if (QSqlDatabase::contains(QStringLiteral("dbRecord")))
        QSqlDatabase::removeDatabase(QStringLiteral("dbRecord"));
    QDir::setCurrent(previous);
    return ok;
}

#pragma once
// The moulding cycle of a whole main window, driven through its input word
// and read on its output word: the window fixture over grey folder cameras
// with a white-area region taught on every camera and detection (the grey
// pictures pass a threshold of 200 and fail one of 50), and the output
// words the window publishes, recorded as logical values (output polarity
// taken off) from the end of the build on.

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QList>
#include <QMutexLocker>
#include <QTimer>
#include <QTimerEvent>
#include <QtTest>
#include <array>
#include <memory>
#include <vector>

#include "core/main.h"
#include "monitor/controlport.h"
#include "monitor/drawroiwidget.h"
#include "platform/clock.h"
#include "vision/cammersingleton.h"
#include "vision/cammerwidget.h"
#include "waits.h"
#include "windowfixture.h"

class CycleWindow : public WindowFixture
{
public:
    // The window over `cameras` cameras (each serving `pictures` pictures
    // in turn), every frame in, every detection taught in the live and the
    // edited model, the start's check taken as passed, recording on. Check
    // QTest::currentTestFailed() after it.
    MoJuWizard* start(int cameras, int pictures = 1)
    {
        build(cameras, pictures);
        if (!win || !framesIn())
            return nullptr;
        teachAll();
        passStartCheck();
        record();
        return win;
    }

    // The program stopped (as a kill stops it) and started again on the
    // same installation with the input word `inputs` standing: every
    // detection taught again with the result it had on each camera, the
    // start's hold standing, recording on. Check
    // QTest::currentTestFailed() after it.
    MoJuWizard* restart(int inputs)
    {
        std::vector<std::array<int, 8>> results;
        for (int c = 0; c < numCamera; ++c) {
            results.emplace_back();
            for (int d = 0; d < 8; ++d)
                results.back()[d] = win->camWidgets[c]->liveModel->param1[d][0];
        }
        closeWindow();
        setInputs(inputs);
        if (!buildWindow() || !framesIn())
            return nullptr;
        teachAll();
        for (int c = 0; c < numCamera && c < int(results.size()); ++c)
            for (int d = 0; d < gDNum && d < 8; ++d)
                setNG(c, d, results[c][d] != 200);
        record();
        return win;
    }

    // A white-area region on every detection of every camera (the grey
    // pictures pass it), in the live and the edited model.
    void teachAll()
    {
        for (int d = 0; d < gDNum && d < 8; ++d)
            teachWhiteArea(d);
        modelsTaught();
    }

    // The edited models made the live ones, as the region editor leaves
    // them once saved.
    void modelsTaught()
    {
        for (int c = 0; c < numCamera && c < 8; ++c) {
            CammerWidget& v = *win->camWidgets[c];
            v.editModel->copyFrom(*v.liveModel);
            v.BackMask();
        }
    }

    // Every camera serves pictures of grey `value` from now on; returns
    // once each view holds one (false, the failure recorded, if not).
    bool serveGrey(int value)
    {
        QImage picture(kFrame, QImage::Format_RGB32);
        picture.fill(QColor(value, value, value));
        for (int c = 0; c < numCamera; ++c) {
            const QDir folder(QStringLiteral("pictures/c%1").arg(c));
            // Each picture swapped whole: the camera never reads half of one.
            for (const QString& name : folder.entryList({QStringLiteral("*.png")}, QDir::Files)) {
                if (!picture.save(folder.filePath(QStringLiteral("new.png"))) ||
                    !QFile::remove(folder.filePath(name)) ||
                    !QFile::rename(folder.filePath(QStringLiteral("new.png")), folder.filePath(name)))
                    return false;
            }
        }
        for (int c = 0; c < numCamera; ++c)
            [&] { QTRY_COMPARE_WITH_TIMEOUT(int(win->camWidgets[c]->rawFrame[0]), value, kWaitMs); }();
        return !QTest::currentTestFailed();
    }

    // Detection `step` of `camera` fails (true) or passes, in both models.
    void setNG(int camera, int step, bool ng)
    {
        CammerWidget& v = *win->camWidgets[camera];
        v.liveModel->param1[step][0] = ng ? 50 : 200;
        v.editModel->param1[step][0] = ng ? 50 : 200;
    }

    static void setInputs(int word)
    {
        QMutexLocker lock(pMutexIO);
        gDataIn = word;
    }

    // The published output word as logical values, outputs 0 to 8 (the
    // outputs of up to eight multi-detection steps, the alarm and the
    // reserve output).
    int outs() const
    {
        int raw;
        {
            QMutexLocker lock(pMutexIO);
            raw = gDataOut;
        }
        int polarity = 0;
        for (int n = 0; n < 9; ++n)
            if (para->trigOut[n])
                polarity |= 1 << n;
        return (raw ^ polarity) & 0x1FF;
    }

    // One tick with this input word.
    void tick(int inputs)
    {
        setInputs(inputs);
        win->Run();
    }

    // Input 0 falls and rises: detection 1 (the mould) runs, NG on the
    // cameras of `ngCameras` (bits), OK on the others; true once the alarm
    // stands.
    bool raiseMouldAlarm(int ngCameras)
    {
        for (int c = 0; c < numCamera; ++c)
            setNG(c, 1, ngCameras & (1 << c));
        tick(0);
        tick(1);
        [&] { QTRY_COMPARE_WITH_TIMEOUT(win->alarmState, 2, kWaitMs); }();
        return win->alarmState == 2;
    }

    // The mould mended and re-checked from the alarm's page: true once the
    // alarm is released and the clamp permit and alarm output are back.
    bool releaseMouldAlarm()
    {
        for (int c = 0; c < numCamera; ++c)
            setNG(c, 1, false);
        win->drawROIWidget->SlotReCheck();
        return win->alarmState != 2 && (outs() & 0x5) == 0;
    }

    // Timer t runs out now, as its own time-out would end it, when it
    // counts; a timer that does not count does nothing.
    static void runOut(QTimer* t)
    {
        if (!t || !t->isActive())
            return;
        QTimerEvent event(t->timerId());
        QCoreApplication::sendEvent(t, &event);
    }

    // The IO board simulator on the port the window will open, the cycle
    // at full time; check isReady().
    std::unique_ptr<IoBoardSim> boardOnPort()
    {
        Clock::setScale(1);
        QDir().mkpath(inst->sysroot() + QStringLiteral("/dev"));
        gisCOM = 2;
        para->isCom = 2;
        return std::make_unique<IoBoardSim>(inst->sysroot() + QStringLiteral("/dev/ttyS2"));
    }

    QList<int> words; // every published output word, logical, in order

private:
    bool framesIn()
    {
        for (int c = 0; c < numCamera; ++c)
            [&] { QTRY_VERIFY_WITH_TIMEOUT(win->camWidgets[c]->frameCount > 0, kWaitMs); }();
        return !QTest::currentTestFailed();
    }

    // The output words published from now on go into `words`.
    void record()
    {
        QObject::connect(gpControlIO, &ControlPort::sigIOChange, win, [this] { words << outs(); });
    }
};

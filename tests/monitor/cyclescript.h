#pragma once
// Scripts of the moulding cycle over a CycleWindow: a data row's parameter
// set-up ("name=v name[i]=v ...") and script of tokens (input words, ticks,
// results, waits, checks, camera losses), and the output words the window
// published compared with the row's (not with "-": the tokens' checks are
// the row's).

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <QtTest>
#include <algorithm>
#include <atomic>
#include <functional>
#include <map>
#include <memory>

#include "../vision/camtestutil.h"
#include "core/wizardpara.h"
#include "cycle/cyclesettings.h"
#include "cyclewindow.h"
#include "modalanswerer.h"
#include "monitor/counters.h"
#include "monitor/drawroiwidget.h"
#include "vision/imagefiles.h"
#include "waits.h"
#include "widgets/warnbox.h"

// Script tokens: i<hex> one tick with that input word; t one tick more;
// ng<d> / ok<d> detection d fails / passes on camera 1; w<hex> wait for that
// output word (or its publication since the token before, however short a
// pulse, so that a slow run does not miss it); o<hex> the output word now; a<n> wait for alarm state n;
// d<n> the detection the cycle is on; T<0|1> the input time-out running;
// p every output pulse has run out; c the production quota box is
// confirmed; m<d> the manual snapshot of detection d; e every trigger delay
// has run out; l<c> camera c unplugged, its report not yet taken by the
// view (the next tick is the one that meets the loss); L<c> camera c
// unplugged and its loss taken; R<c> camera c plugged in again and
// delivering; n<a><f> camera 2 counted a cycles, f of them failed; N<a><f>
// the same of camera 1; E every trigger delay runs out now (its count-down
// run by hand); u<d>:<n> n steps of 0.1 s of detection d's delay run by
// hand; y<d> detection d's trigger delay counts, y<d>:<t> with t tenths
// left; f<x> timer x runs out now if it counts (c self-clearing alarm,
// 3 its output 3, C clamp pulse, T ejector pulse, N product NG pulse,
// R ejector release, Q multi-detection re-cut, s OK display); D "Don't
// Detect" for every camera, answered yes; x "Don't Detect" for every camera
// on the region editor's alarm page; r the editor's re-check button;
// f<hex> (three digits or more) every camera serves pictures of that grey
// from now on (run with two pictures a camera); D<d> a defect region on
// detection d of every camera, NG 26 grey levels off its templates; S<hex>
// the program killed and started again with that input word standing (the
// start's hold standing, the results of the detections kept, a defect
// region not); A<d> "Add As Temp" of the recent NG picture of detection d
// of camera 1, X<d>:<n> "Delete Temp" of its template n, each answered yes
// in the region editor, which the area settings open when it is closed
// and which stays open (Z: End Set); v<0|1> camera 1's last check failed
// or passed; h<d>:<hex> template 0 of detection d of camera 1 is of that
// grey in the view and in its file; P<0|1> the settings panel hidden or
// shown; Q "Resample", answered yes; B "Add As Temp" on the NG alarm's
// page from camera 1's live picture, answered yes (the re-check follows);
// b<d> "Add As Temp" on the NG alarm's page from camera 1's recent NG
// picture of detection d, answered yes (the alarm stands);
// s:<name>=<v>[,<name>=<v>...] those settings confirmed on the panel as it
// applies them (the steps derived again, the outputs' word published; a
// step put in use taught).
//
// The cycle's time stands still while a token acts (a tick, a result, a
// command) and passes with the monotonic clock only while a
// token waits (w, a, e, p, a new grey, a camera plugged in, a restart), so
// that a delay's count-down reads the same however fast the build runs.
class CycleScript
{
public:
    explicit CycleScript(CycleWindow& window) : f(window) {}

    // The window's cycle runs on the script's clock from now on.
    void takeClock()
    {
        mNow = f.win->cycleNow();
        f.win->cycleClock = [this] { return cycleNow(); };
    }

    // The current data row ("setup", "script", "words") on a window over
    // `cameras` cameras, each serving `pictures` pictures in turn.
    void run(int cameras, int pictures = 1);
    // Runs one script token; false (with the failure recorded) when a
    // check failed.
    bool step(const QString& token);
    // Notes every loss the window's cameras report, from whatever thread.
    void watchLosses();
    // The region editor open for editing (through the area settings when it
    // is closed) on camera 1, detection `step` and image source `source`.
    bool editorOn(int step, int source);
    // Camera c unplugged (its loss file written); returns once the camera
    // itself has reported the loss, with no event processed meanwhile: the
    // cycle's timers stand still and the report waits in the view's queue.
    // With `deliver` the view then takes the report (and the window its
    // loss). False (with the failure recorded) when that did not happen.
    bool unplug(int camera, bool deliver);
    // Camera c plugged in again: waits until its view works and took a
    // new frame.
    bool plugIn(int camera);

    // The settings "name=v,name[i]=v,..." confirmed on the panel: stored in
    // the set in force, the steps derived again (the step count with
    // them), the word published. A step put in use is taught as a start
    // teaches it. False on an unknown name.
    bool confirmSettings(const QString& settings);
    // "name=v name[i]=v ..." into the parameters; false on an unknown name.
    static bool applySetup(WizardPara& p, const QString& setup, QString* bad);
    // The grey of template 0 of detection `step` of `view` as it holds it,
    // and as its file "cammer1<step+1>/template0.bmp" does (camera 1); -1
    // where it is not one grey.
    static int heldTemplate(const CammerWidget& view, int step);
    static int storedTemplate(int step);
    // Output words as hexadecimal numbers separated by blanks, and back.
    static QList<int> hexList(const QString& text);
    static QString hexText(const QList<int>& words);

    // Runs on the window before each restart (S) stops it: a planned
    // end's own work, say; a kill runs nothing.
    std::function<void(MoJuWizard&)> beforeRestart;

private:
    static int* field(WizardPara& p, const QString& name, int index);

    qint64 cycleNow()
    {
        if (mFlowing) {
            const qint64 real = Clock::monotonicMs();
            mNow += real - mRealMark;
            mRealMark = real;
        }
        return mNow;
    }
    // The cycle's time passes while `wait` runs.
    template <typename F> void flowing(F&& wait)
    {
        mRealMark = Clock::monotonicMs();
        mFlowing = true;
        wait();
        mFlowing = false;
    }

    CycleWindow& f;
    qint64 mNow = 0;
    qint64 mRealMark = 0;
    bool mFlowing = false;
    int mWordsSeen = 0;            // the words published before the current token
    std::atomic<int> mReported{0}; // bit c: camera c reported its loss
};

// A test class's window and script, made afresh for each test function: a
// valid installation, the inputs low, the cycle's timers at a tenth of
// their length (the cycle counts its delays in ticks of its own timers, so
// the order of events does not change).
class CycleScriptTest
{
protected:
    // Check QTest::currentTestFailed() after it.
    void setUpScript()
    {
        f = std::make_unique<CycleWindow>();
        script = std::make_unique<CycleScript>(*f);
        CycleWindow::setInputs(0);
        Clock::setScale(0.1);
        QVERIFY2(f->inst->isValid(), qPrintable(f->inst->error()));
    }
    void tearDownScript()
    {
        f.reset();
        script.reset();
        CycleWindow::setInputs(0);
    }

    std::unique_ptr<CycleWindow> f;
    std::unique_ptr<CycleScript> script;
};

inline bool CycleScript::step(const QString& token)
{
    MoJuWizard& w = *f.win;
    const QChar c = token.at(0);
    const QString rest = token.mid(1);
    bool ok = false;
    const int hex = rest.toInt(&ok, 16);
    if (token.startsWith(QLatin1String("ng")) || token.startsWith(QLatin1String("ok"))) {
        f.setNG(0, token.mid(2).toInt(), token.startsWith(QLatin1String("ng")));
        return true;
    }
    if (c == QLatin1Char('t')) {
        w.Run();
        return true;
    }
    if (token == QLatin1String("c")) {
        gpProductAlarmWarnBox->accept();
        return true;
    }
    if (token == QLatin1String("x")) {
        ModalAnswerer::answerNext(true);
        w.drawROIWidget->SlotNoCheckCur();
        return true;
    }
    if (token == QLatin1String("r")) {
        w.drawROIWidget->SlotReCheck();
        return true;
    }
    if ((c == QLatin1Char('A') || c == QLatin1Char('X')) && token.size() >= 2 && token.at(1).isDigit()) {
        const int colon = token.indexOf(QLatin1Char(':'));
        const int d = token.mid(1, colon < 0 ? -1 : colon - 1).toInt();
        if (!editorOn(d, c == QLatin1Char('A') ? 2 : 0))
            return false;
        DrawROIWidget& e = *w.drawROIWidget;
        if (c == QLatin1Char('A')) {
            ModalAnswerer::answerNext(true);
            e.SlotAddTemp();
            return true;
        }
        const int slot = token.mid(colon + 1).toInt();
        const CammerWidget& v = *w.camWidgets[0];
        for (int n = 0; n < gTempNum && v.curTemp != slot; ++n)
            e.SlotTempNext();
        [&] { QCOMPARE(v.curTemp, slot); }();
        if (QTest::currentTestFailed())
            return false;
        ModalAnswerer::answerNext(true);
        e.SlotTempDeleteCur();
        return true;
    }
    if (token == QLatin1String("Q")) {
        ModalAnswerer::answerNext(true);
        w.SlotReTrain();
        return true;
    }
    if (token == QLatin1String("B") || (c == QLatin1Char('b') && token.size() == 2 && token.at(1).isDigit())) {
        DrawROIWidget& e = *w.drawROIWidget;
        [&] {
            QCOMPARE(w.alarmState, 2);
            QVERIFY(!e.isHidden());
            e.SlotChangeCamera(0);
            if (c == QLatin1Char('b')) {
                e.setSource(2);
                e.SlotChangeDetect(token.mid(1).toInt());
                QCOMPARE(w.editDetect, token.mid(1).toInt());
            }
            QCOMPARE(gSource, c == QLatin1Char('b') ? 2 : 1);
        }();
        if (QTest::currentTestFailed())
            return false;
        ModalAnswerer::answerNext(true);
        e.SlotAddTemp();
        return true;
    }
    if (c == QLatin1Char('P') && token.size() == 2) {
        f.pages.settings->setVisible(token.at(1) == QLatin1Char('1'));
        return true;
    }
    if (c == QLatin1Char('v') && token.size() == 2) {
        [&] { QCOMPARE(w.camWidgets[0]->isOK, token.at(1) == QLatin1Char('1')); }();
        return !QTest::currentTestFailed();
    }
    if (c == QLatin1Char('h') && token.contains(QLatin1Char(':'))) {
        const int colon = token.indexOf(QLatin1Char(':'));
        const int d = token.mid(1, colon - 1).toInt();
        const int grey = token.mid(colon + 1).toInt(nullptr, 16);
        [&] {
            QCOMPARE(heldTemplate(*w.camWidgets[0], d), grey);
            QCOMPARE(storedTemplate(d), grey);
        }();
        return !QTest::currentTestFailed();
    }
    if (token.startsWith(QLatin1String("s:")))
        return confirmSettings(token.mid(2));
    if (token == QLatin1String("Z")) {
        w.drawROIWidget->SlotReturn();
        return true;
    }
    if (c == QLatin1Char('D') && token.size() == 2) {
        f.teachDefect(token.mid(1).toInt(), 230);
        f.modelsTaught();
        return true;
    }
    if (token == QLatin1String("e")) {
        flowing([&] {
            QTRY_VERIFY_WITH_TIMEOUT(
                !w.delayCounting(0, nullptr) && !w.delayCounting(1, nullptr) && !w.delayCounting(2, nullptr), kWaitMs);
        });
        return !QTest::currentTestFailed();
    }
    if (token.size() == 2 && (c == QLatin1Char('l') || c == QLatin1Char('L') || c == QLatin1Char('R'))) {
        const int camera = token.mid(1).toInt();
        if (c != QLatin1Char('R'))
            return unplug(camera, c == QLatin1Char('L'));
        bool in = false;
        flowing([&] { in = plugIn(camera); });
        return in;
    }
    if (c == QLatin1Char('n') && token.size() == 3) {
        [&] {
            QCOMPARE(gAllCycleNum[1].load(), token.mid(1, 1).toInt());
            QCOMPARE(gFailCycleNum[1].load(), token.mid(2, 1).toInt());
        }();
        return !QTest::currentTestFailed();
    }
    if (c == QLatin1Char('N') && token.size() == 3) {
        [&] {
            QCOMPARE(gAllCycleNum[0].load(), token.mid(1, 1).toInt());
            QCOMPARE(gFailCycleNum[0].load(), token.mid(2, 1).toInt());
        }();
        return !QTest::currentTestFailed();
    }
    if (token == QLatin1String("E")) {
        for (int d = 0; d < 8; ++d)
            for (int n = 0; n < 100000 && w.delayCounting(d, nullptr); ++n)
                w.TimerUp(d);
        return true;
    }
    if (c == QLatin1Char('u') && token.contains(QLatin1Char(':'))) {
        const int colon = token.indexOf(QLatin1Char(':'));
        const int d = token.mid(1, colon - 1).toInt();
        for (int n = token.mid(colon + 1).toInt(); n > 0 && w.delayCounting(d, nullptr); --n)
            w.TimerUp(d);
        return true;
    }
    if (c == QLatin1Char('y') && token.size() >= 2 && token.at(1).isDigit()) {
        const int colon = token.indexOf(QLatin1Char(':'));
        const int d = token.mid(1, colon < 0 ? -1 : colon - 1).toInt();
        [&] {
            float remain = 0;
            QVERIFY(w.delayCounting(d, &remain));
            if (colon >= 0)
                QCOMPARE(qRound(remain * 10), token.mid(colon + 1).toInt());
        }();
        return !QTest::currentTestFailed();
    }
    if (c == QLatin1Char('f') && token.size() == 2) {
        using D = Cycle::Engine::Deadline;
        const std::map<QChar, D> deadlines{
            {QLatin1Char('c'), D::SelfClear},      {QLatin1Char('3'), D::ReserveOutput},
            {QLatin1Char('C'), D::ClampPulse},     {QLatin1Char('T'), D::EjectorPulse},
            {QLatin1Char('N'), D::ProductNGPulse}, {QLatin1Char('R'), D::EjectorRelease},
            {QLatin1Char('Q'), D::StepRecut},      {QLatin1Char('s'), D::Show},
        };
        const auto d = deadlines.find(token.at(1));
        if (d == deadlines.end())
            return false;
        w.runOutDeadline(int(d->second));
        return true;
    }
    if (token == QLatin1String("D")) {
        w.curCamera = numCamera;
        ModalAnswerer::answerNext(true);
        w.drawROIWidget->SlotNoCheckCur();
        return true;
    }
    if (c == QLatin1Char('m')) {
        w.SlotManualTrig(token.mid(1).toInt());
        return true;
    }
    if (token == QLatin1String("p")) {
        using D = Cycle::Engine::Deadline;
        const Cycle::Engine& e = *w.cycleEngine;
        flowing([&] {
            for (D d : {D::ClampPulse, D::EjectorPulse, D::ProductNGPulse, D::EjectorRelease, D::StepRecut})
                QTRY_VERIFY_WITH_TIMEOUT(!e.counts(d), kWaitMs);
        });
        return !QTest::currentTestFailed();
    }
    if (!ok)
        return false;
    switch (c.toLatin1()) {
    case 'i':
        f.tick(hex);
        return true;
    case 'f': {
        bool served = false;
        flowing([&] { served = f.serveGrey(hex); });
        return served;
    }
    case 'S': {
        if (beforeRestart)
            beforeRestart(w);
        bool started = false;
        flowing([&] { started = f.restart(hex) != nullptr; });
        if (started)
            takeClock();
        return started;
    }
    case 'w':
        flowing([&] { QTRY_VERIFY_WITH_TIMEOUT(f.outs() == hex || f.words.mid(mWordsSeen).contains(hex), kWaitMs); });
        return !QTest::currentTestFailed();
    case 'o':
        [&] { QCOMPARE(f.outs(), hex); }();
        return !QTest::currentTestFailed();
    case 'a':
        flowing([&] { QTRY_COMPARE_WITH_TIMEOUT(w.alarmState, hex, kWaitMs); });
        return !QTest::currentTestFailed();
    case 'd':
        [&] { QCOMPARE(w.curDetect, hex); }();
        return !QTest::currentTestFailed();
    case 'T':
        [&] { QCOMPARE(w.cycleEngine->counts(Cycle::Engine::Deadline::InputTimeout), hex != 0); }();
        return !QTest::currentTestFailed();
    default:
        return false;
    }
}

inline void CycleScript::run(int cameras, int pictures)
{
    QFETCH(QString, setup);
    QFETCH(QString, script);
    QFETCH(QString, words);
    QString bad;
    QVERIFY2(applySetup(*f.para, setup, &bad), qPrintable(bad));
    QVERIFY(f.start(cameras, pictures));
    takeClock();
    watchLosses();
    mWordsSeen = 0;
    for (const QString& token : script.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const bool ran = step(token);
        mWordsSeen = f.words.size();
        if (QTest::currentTestFailed())
            QFAIL(qPrintable(QStringLiteral("at %1, words so far: %2").arg(token, hexText(f.words))));
        QVERIFY2(ran, qPrintable(QStringLiteral("bad token ") + token));
    }
    if (words != QLatin1String("-"))
        QCOMPARE(hexText(f.words), hexText(hexList(words)));
}

inline bool CycleScript::confirmSettings(const QString& settings)
{
    MoJuWizard& w = *f.win;
    const int before = gDNum;
    QString bad;
    if (!applySetup(*f.para, QString(settings).replace(QLatin1Char(','), QLatin1Char(' ')), &bad))
        return false;
    // The steps in use and their inputs, as the panel derives them.
    WizardPara& p = *f.para;
    Cycle::Settings steps;
    steps.sysFun = p.sysFun;
    steps.isLeftR = p.isLeftR;
    steps.isUse0 = p.isUse0;
    steps.isHalfAuto = p.isHalfAuto;
    Cycle::deriveSteps(steps, std::clamp(p.detectNum, 1, 8), p.CurOutDetectNo, p.CurDetectTrigin);
    std::copy(steps.detectEnable, steps.detectEnable + 8, p.detectEnable);
    std::copy(steps.detectTrigin, steps.detectTrigin + 8, p.detectTrigin);
    std::copy(steps.detectOutNo, steps.detectOutNo + 8, p.detectOutNo);
    if (p.sysFun == 3)
        gDNum = steps.steps;
    if (gDNum != before && w.drawROIWidget)
        w.drawROIWidget->ChangeDetectNum(gDNum);
    for (int d = before; d < gDNum && d < 8; ++d)
        if (w.camWidgets[0]->liveModel->roiCount[d] == 0)
            f.teachWhiteArea(d);
    f.modelsTaught();
    w.publishOutputs();
    return true;
}

inline bool CycleScript::editorOn(int step, int source)
{
    MoJuWizard& w = *f.win;
    DrawROIWidget& e = *w.drawROIWidget;
    [&] {
        if (e.isHidden())
            w.SlotAdjustArea();
        QVERIFY(!e.isHidden());
        QCOMPARE(w.alarmState, 3);
        e.SlotChangeCamera(0);
        e.setSource(0); // the steps are chosen on the templates
        e.SlotChangeDetect(step);
        QCOMPARE(w.editDetect, step);
        e.setSource(source);
        QCOMPARE(gSource, source);
    }();
    return !QTest::currentTestFailed();
}

inline void CycleScript::watchLosses()
{
    mReported = 0;
    for (int c = 0; c < numCamera; ++c)
        if (CameraInterface* camera = f.win->camWidgets[c]->camera.get())
            QObject::connect(
                camera, &CameraInterface::sigCameraLost, camera, [this, c] { mReported |= 1 << c; },
                Qt::DirectConnection);
}

inline bool CycleScript::unplug(int camera, bool deliver)
{
    CammerWidget& v = *f.win->camWidgets[camera];
    [&] {
        QVERIFY(CamTest::setLost(QStringLiteral("C%1").arg(camera), true));
        QElapsedTimer waited;
        waited.start();
        while (!(mReported & (1 << camera)) && waited.elapsed() < kWaitMs)
            QThread::msleep(5);
        QVERIFY(mReported & (1 << camera));
        if (!deliver)
            return;
        QCoreApplication::sendPostedEvents(&v, QEvent::MetaCall);
        QVERIFY(!v.isWorking);
    }();
    return !QTest::currentTestFailed();
}

inline bool CycleScript::plugIn(int camera)
{
    CammerWidget& v = *f.win->camWidgets[camera];
    [&] {
        const int frames = v.frameCount;
        mReported &= ~(1 << camera);
        QVERIFY(CamTest::setLost(QStringLiteral("C%1").arg(camera), false));
        QTRY_VERIFY_WITH_TIMEOUT(v.isWorking && v.frameCount > frames, kWaitMs);
    }();
    return !QTest::currentTestFailed();
}

// Names of the parameters a case sets, each to its field; "name[i]" picks
// entry i of an array.
inline int* CycleScript::field(WizardPara& p, const QString& name, int index)
{
    static const std::map<QString, int WizardPara::*> scalars{
        {"sysFun", &WizardPara::sysFun},
        {"isLeftR", &WizardPara::isLeftR},
        {"isUse0", &WizardPara::isUse0},
        {"isHalfAuto", &WizardPara::isHalfAuto},
        {"ignoreInput2Times", &WizardPara::ignoreInput2Times},
        {"preCut", &WizardPara::preCut},
        {"inTime", &WizardPara::inTime},
        {"isNG0Pulse", &WizardPara::isNG0Pulse},
        {"isOK0NotStop", &WizardPara::isOK0NotStop},
        {"pulse0", &WizardPara::pulse0},
        {"pulse1", &WizardPara::pulse1},
        {"detectNum", &WizardPara::detectNum},
        {"isOrderdetect", &WizardPara::isOrderdetect},
        {"productAlarmCount", &WizardPara::productAlarmCount},
        {"isNG1OK2", &WizardPara::isNG1OK2},
        {"isNG1Pulse", &WizardPara::isNG1Pulse},
        {"isClosePulse", &WizardPara::isClosePulse},
        {"isInputRecheck", &WizardPara::isInputRecheck},
        {"isInput4NocheckCur", &WizardPara::isInput4NocheckCur},
        {"isAllSafeDoor", &WizardPara::isAllSafeDoor},
        {"isNGAlarmPulse1", &WizardPara::isNGAlarmPulse1},
        {"pulse3", &WizardPara::pulse3},
        {"isNG0NoCut", &WizardPara::isNG0NoCut},
        {"isNG0CutT", &WizardPara::isNG0CutT},
        {"isNG1CutT", &WizardPara::isNG1CutT},
        {"isSignalSeparation", &WizardPara::isSignalSeparation},
        {"isCloseCut", &WizardPara::isCloseCut},
        {"isThimblePulse", &WizardPara::isThimblePulse},
        {"isSafeAlarmDetect1", &WizardPara::isSafeAlarmDetect1},
        {"isUpdateTemp", &WizardPara::isUpdateTemp},
    };
    static const std::map<QString, int(WizardPara::*)[8]> arrays{
        {"CurOutDetectNo", &WizardPara::CurOutDetectNo},
        {"CurDetectTrigin", &WizardPara::CurDetectTrigin},
        {"CutOutputMode", &WizardPara::CutOutputMode},
    };
    if (name == QLatin1String("trigInDelay") && index >= 0 && index < 9)
        return &p.trigInDelay[index];
    if (name == QLatin1String("reCheckTimes") && index >= 0 && index < 2)
        return &p.reCheckTimes[index];
    const auto s = scalars.find(name);
    if (s != scalars.end() && index < 0)
        return &(p.*(s->second));
    const auto a = arrays.find(name);
    if (a != arrays.end() && index >= 0 && index < 8)
        return &(p.*(a->second))[index];
    return nullptr;
}

inline bool CycleScript::applySetup(WizardPara& p, const QString& setup, QString* bad)
{
    static const QRegularExpression item(QStringLiteral("^(\\w+)(?:\\[(\\d)\\])?=(-?\\d+)$"));
    for (const QString& part : setup.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = item.match(part);
        int* f = m.hasMatch() ? field(p, m.captured(1), m.captured(2).isEmpty() ? -1 : m.captured(2).toInt()) : nullptr;
        if (!f) {
            *bad = part;
            return false;
        }
        *f = m.captured(3).toInt();
    }
    return true;
}

inline int CycleScript::heldTemplate(const CammerWidget& v, int step)
{
    if (!v.templates[step] || !v.tempValid[step] || !v.tempValid[step][0])
        return -1;
    const unsigned char* t = v.templates[step][0];
    for (int i = 1; i < v.frameLen; ++i)
        if (t[i] != t[0])
            return -1;
    return t[0];
}

inline int CycleScript::storedTemplate(int step)
{
    const ImageFiles::Read read = ImageFiles::readWhole(QStringLiteral("cammer1%1/template0.bmp").arg(step + 1));
    if (read.state != ImageFiles::Read::Whole)
        return -1;
    const QImage grey = read.image.convertToFormat(QImage::Format_Grayscale8);
    const int first = qGray(grey.pixel(0, 0));
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x)
            if (qGray(grey.pixel(x, y)) != first)
                return -1;
    return first;
}

inline QList<int> CycleScript::hexList(const QString& text)
{
    QList<int> out;
    for (const QString& w : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        out << w.toInt(nullptr, 16);
    return out;
}

inline QString CycleScript::hexText(const QList<int>& words)
{
    QStringList out;
    for (int w : words)
        out << QString::number(w, 16);
    return out.join(QLatin1Char(' '));
}

/*
 * Sets the program's globals up around one main window so that tests can drive it, and takes them
 * down again in an order that keeps threads and pointers off freed objects. initProgram() must run
 * before the first fixture, whose constructor already locks pMutexIO. A test then starts cameras,
 * builds the window, waits for frames and teaches regions, or lets build() do the first two.
 * IoBoardSim runs the board simulator as a separate process and talks to it over standard input
 * and output.
 */
#include "windowfixture.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QMutex>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QThreadPool>
#include <QtTest>
#include <unistd.h>

#include "../vision/camtestutil.h"
#include "accounts/accountmanager.h"
#include "accounts/passwordhash.h"
#include "core/failimages.h"
#include "core/main.h"
#include "core/maininit.h"
#include "core/parametermanager.h"
#include "core/wizardpara.h"
#include "modalanswerer.h"
#include "monitor/controlport.h"
#include "monitor/copy2movedisk.h"
#include "monitor/diskmanager.h"
#include "monitor/mojuwizard.h"
#include "monitor/savefailimagethread.h"
#include "monitor/statisticswidget.h"
#include "platform/clock.h"
#include "platform/commandrunner.h"
#include "platform/devicecontrol.h"
#include "stats/resstatisticsparam.h"
#include "vision/cameramanager.h"
#include "vision/cammerrecongnize.h"
#include "vision/cammersingleton.h"
#include "vision/cammerwidget.h"
#include "waits.h"
#include "widgets/numberinput.h"

void WindowFixture::initProgram()
{
    main_init();
    qRegisterMetaType<QList<bool>>();
    // Static, so the mutexes outlive every fixture and the global pointers stay valid between
    // tests.
    static QMutex io;
    static QMutex fail;
    pMutexIO = &io;
    pMutexSaveFail = &fail;
    PasswordHash::setCost(PasswordHash::Cost::Minimal);
}

WindowFixture::WindowFixture(Backup backup)
{
    gLan = 0;
    gfLED = 0;
    inst = std::make_unique<TestInstall>();
    para = std::make_unique<WizardPara>();
    para->CheckParamRange();
    gpWPara = para.get();
    if (backup == Backup::Own) {
        bak = std::make_unique<WizardPara>();
        gpWParaBak = bak.get();
    } else {
        // Both globals now name one object, so a change to the running set is at once the
        // confirmed one; bak stays empty and para alone owns it.
        gpWParaBak = para.get();
    }
    CameraManager::setApplicationDir(inst->dir());
    CommandRunner::instance().clearRecorded();
    DeviceControl::clearRecorded();
    gpPageHooks = &pages;
    setInputs(0);
}

WindowFixture::~WindowFixture()
{
    closeWindow();
    if (gfLED > 0)
        ::close(gfLED);
    gfLED = 0;
    gpPageHooks = nullptr;
    accounts.reset();
    delete ParameterManager::instance;
    cameras.reset();
    // A window built without the fixture's camera manager made the program's
    // own; the next fixture's manager must be the one its window finds.
    delete CameraManager::_instance;
    CameraManager::setApplicationDir(QString());
    gpWPara = nullptr;
    gpWParaBak = nullptr;
    para.reset();
    bak.reset();
    Clock::reset();
    // The folder goes last, after the objects that were using files in it.
    inst.reset();
}

void WindowFixture::closeWindow()
{
    // The image-saving worker hands what it saved to the USB copy queue
    // deleted below: it stops first.
    if (win && win->saveFailThread)
        win->saveFailThread->stop();
    // What the window started on first use, bound to this installation.
    delete StatisticsWidget::instance;
    delete ResStatisticsParam::instance;
    delete Copy2MoveDisk::_instance;
    delete DiskManager::_instance;
    delete win;
    // Cleared so that the destructor's own call does nothing more to a window the test has already
    // closed.
    win = nullptr;
    gpWin = nullptr;
    delete gpControlIO;
    delete gpNumPad;
    delete gpNumCharPad;
    if (QSqlDatabase::contains(QStringLiteral("dbRecord"))) {
        // The false keeps Qt from opening the connection just to close it. The temporary handle is
        // gone by the end of this statement, as removeDatabase() requires that none is still in
        // use.
        QSqlDatabase::database(QStringLiteral("dbRecord"), false).close();
        QSqlDatabase::removeDatabase(QStringLiteral("dbRecord"));
    }
    // The slots are emptied before their buffers are freed below, so no global is left pointing at
    // freed memory.
    for (auto& c : gpFailImage)
        for (auto& d : c)
            d[0] = d[1] = nullptr;
    mFailBuffers.clear();
}

void WindowFixture::startCameras(int n, int pictures, int fps)
{
    QList<QColor> grey;
    for (int p = 0; p < pictures; ++p)
        grey << QColor(90, 90, 90);
    QJsonArray list;
    for (int i = 0; i < n; ++i) {
        const QString folder = QStringLiteral("pictures/c%1").arg(i);
        // A failed QVERIFY returns from startCameras() only; build() would carry on, with cameras
        // still null.
        QVERIFY(CamTest::writeImages(folder, grey, kFrame));
        list.append(CamTest::camera(QStringLiteral("C%1").arg(i), folder, false, fps));
    }
    QVERIFY(CamTest::writeConfig(list));
    cameras = std::make_unique<CameraManager>();
    cameras->init();
}

MoJuWizard* WindowFixture::buildWindow()
{
    para->CheckParamRange();
    // The answer is arranged beforehand because the question comes up inside the constructor,
    // which would otherwise wait for a user.
    if (cameras && cameras->cameras.isEmpty())
        ModalAnswerer::answerNext(false);
    win = new MoJuWizard();
    // The board's first reply, read as the program starts: the levels as
    // the inputs stand then (no edge), before any change a test makes. No
    // input named: no mark is taken (a rise the IO thread saw stays).
    if (gpControlIO)
        gpControlIO->IOInTrigger(-1);
    return win;
}

MoJuWizard* WindowFixture::build(int n, int pictures)
{
    startCameras(n, pictures);
    accounts = std::make_unique<AccountManager>();
    accounts->init();
    return buildWindow();
}

void WindowFixture::awaitFrames()
{
    // The loops below index by numCamera, so it must first agree with the fixture's manager, or be
    // 0 without one.
    QCOMPARE(numCamera, cameras ? cameras->cameras.size() : 0);
    for (int c = 0; c < numCamera; ++c)
        for (int d = 0; d < 8; ++d)
            for (int k = 0; k < 2; ++k) {
                // Four bytes a pixel make 64 * 48 * 4 = 12288 bytes. Growing the vector moves the
                // owning pointers but not the arrays, so the addresses lent to gpFailImage stay
                // good.
                mFailBuffers.push_back(std::make_unique<unsigned char[]>(size_t(kFrame.width() * kFrame.height() * 4)));
                gpFailImage[c][d][k] = mFailBuffers.back().get();
            }
    // The wait runs the event loop, which lets frames from the camera threads reach the widgets.
    for (int c = 0; c < numCamera; ++c)
        QTRY_VERIFY_WITH_TIMEOUT(win->camWidgets[c]->frameCount > 0, kWaitMs);
}

// A fork copies only the calling thread, so a lock held by another would stay locked in the child.
// Nothing here starts the threads again.
void WindowFixture::quietForFork()
{
    if (win && win->saveFailThread)
        win->saveFailThread->stop();
    for (int c = 0; win && c < numCamera; ++c)
        if (win->camWidgets[c] && win->camWidgets[c]->camera)
            win->camWidgets[c]->camera->StopGrab();
    if (DiskManager::_instance)
        DiskManager::_instance->stop();
    if (Copy2MoveDisk::_instance)
        Copy2MoveDisk::_instance->stop();
    if (CameraManager::_instance)
        CameraManager::_instance->stopFindFaceCamera();
    // The pool's threads end too, idle ones included.
    QThreadPool::globalInstance()->waitForDone();
}

// The fixture's own pictures are grey 90, below the level of 200, so they count no pixels and
// pass.
void WindowFixture::teachWhiteArea(int step)
{
    teachWholeFrame(step, 5, 200, 10);
}

// A sensitivity of 200 allows 255 - 200 = 55 levels: against a template of 90, grey 35 to 145
// passes.
void WindowFixture::teachDefect(int step, int sensitivity)
{
    teachWholeFrame(step, 0, sensitivity, 0);
}

void WindowFixture::teachWholeFrame(int step, int type, int param1, int param2)
{
    for (int c = 0; c < numCamera; ++c) {
        CammerWidget& v = *win->camWidgets[c];
        CammerSingleton& m = *v.liveModel;
        // Takes the next free index, so repeated calls add regions to the step instead of
        // replacing the earlier one.
        const int r = m.roiCount[step]++;
        m.roiType[step][r] = CammerSingleton::KindRect;
        m.funcType[step][r] = type;
        m.param1[step][r] = param1;
        m.param2[step][r] = param2;
        ClustomRect& rect = m.rects[step][r];
        // The corners are inclusive: 0, 0 to 63, 47 covers all 64 x 48 pixels.
        rect.rect.setCoords(0, 0, kFrame.width() - 1, kFrame.height() - 1);
        rect.setShowA(1.0f, 1.0f);
        rect.setImageRect();
        v.roiMask[step][r] = rect.UpdateMask();
        // Training comes last, when the region's type, parameters, rectangle and mask are all in
        // place.
        v.recong->VarTrain(step);
    }
}

void WindowFixture::passStartCheck()
{
    win->cycle.startCheckPending = false;
    win->StartDetect();
}

// Needs build() first, or an account manager set by the test: buildWindow() alone creates none.
void WindowFixture::logIn(const QString& name)
{
    accounts->setCurAccountInfo(accounts->getAccountInfoFromName(name));
}

QStringList WindowFixture::records()
{
    QStringList out;
    QSqlQuery q(QSqlDatabase::database(QStringLiteral("dbRecord")));
    // The query names no order, so tests should not count on one. A failed query gives an empty
    // list, just like an empty log.
    q.exec(QStringLiteral("select remarks, recordtype from RECORD"));
    while (q.next())
        out << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString();
    return out;
}

void WindowFixture::setInputs(int word)
{
    QMutexLocker lock(pMutexIO);
    gDataIn = word;
}

int WindowFixture::outs()
{
    QMutexLocker lock(pMutexIO);
    // An output word of 0x25 gives 5: outputs 0 and 2 are on, and bit 5 is masked away.
    return gDataOut & 0xF;
}

IoBoardSim::IoBoardSim(const QString& device)
{
    mSim.setProgram(TestInstall::buildDir() + QStringLiteral("/bin/mm_iosim"));
    mSim.setArguments({QStringLiteral("--link"), device});
    mSim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    mSim.start();
    // Reading the "ready" line here also takes it out of the stream, so the next line() returns
    // the reply to its own command.
    mReady = mSim.waitForStarted(kWaitMs) && line().startsWith(QLatin1String("ready "));
}

IoBoardSim::~IoBoardSim()
{
    // The IO thread stops before the simulator goes.
    delete gpControlIO;
    if (mSim.state() == QProcess::NotRunning)
        return;
    mSim.write("quit\n");
    // A simulator that ignores "quit" for three seconds is killed; the second wait collects it
    // before QProcess is destroyed.
    if (!mSim.waitForFinished(3000))
        mSim.kill();
    mSim.waitForFinished(3000);
}

// Replies are matched to commands by order alone, so each command's line has to be read before the
// next is sent.
QString IoBoardSim::line(const QByteArray& cmd)
{
    if (!cmd.isEmpty())
        mSim.write(cmd + '\n');
    QElapsedTimer t;
    t.start();
    while (!mSim.canReadLine() && t.elapsed() < kWaitMs)
        mSim.waitForReadyRead(100);
    return QString::fromUtf8(mSim.readLine()).trimmed();
}

int IoBoardSim::boardOut()
{
    const QString stats = line("stats");
    const int at = stats.indexOf(QLatin1String("out="));
    // In "out=5 cmd2=12" the text after "out=" is "5 cmd2=12", and its first field gives 5.
    return at < 0 ? -1 : stats.mid(at + 4).section(QLatin1Char(' '), 0, 0).toInt();
}

int IoBoardSim::polls()
{
    const QString stats = line("stats");
    const int at = stats.indexOf(QLatin1String("cmd2="));
    return at < 0 ? -1 : stats.mid(at + 5).section(QLatin1Char(' '), 0, 0).toInt();
}

QString IoBoardSim::receivedWords()
{
    QStringList runs;
    // The first field is skipped as it is not a word. Values 5 5 16 5 become "5 10 5": only
    // neighbouring repeats merge.
    for (const QString& v : line("cmd1").split(QLatin1Char(' '), Qt::SkipEmptyParts).mid(1)) {
        const QString hex = QString::number(v.toInt(), 16);
        if (runs.isEmpty() || runs.last() != hex)
            runs << hex;
    }
    return runs.join(QLatin1Char(' '));
}

bool IoBoardSim::inputRead(int index, bool level)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        {
            // The lock ends with this block, before the sleep, so the IO thread can take the mutex
            // and update gDataIn. An input already at the level returns true at once.
            QMutexLocker lock(pMutexIO);
            if (((gDataIn >> index) & 1) == (level ? 1 : 0))
                return true;
        }
        if (waited.elapsed() > kWaitMs)
            return false;
        QThread::msleep(1);
    }
}

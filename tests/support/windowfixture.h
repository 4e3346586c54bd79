#pragma once
// A main window in a temporary installation, for the tests of the window
// and of what it carries: folder cameras on 64 x 48 grey pictures, the
// account manager with cheap hashes, a page hook of plain widgets, the
// failure-image buffers the views render into, the operation-log rows, and
// the IO board simulator on a pseudo-terminal. One fixture per test
// function; its destructor takes back every global the window and the
// fixture set, so the next test starts from nothing.

#include <QProcess>
#include <QSize>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <vector>

#include "accounts/accountmanager.h"
#include "core/main.h"
#include "core/wizardpara.h"
#include "modalanswerer.h"
#include "monitor/controlport.h"
#include "monitor/mojuwizard.h"
#include "monitor/pagehooks.h"
#include "platform/clock.h"
#include "platform/commandrunner.h"
#include "platform/devicecontrol.h"
#include "testinstall.h"
#include "vision/cameramanager.h"
#include "widgets/numberinput.h"

// Settings pages as plain hidden widgets; showSettings shows the panel.
class FakePages : public PageHooks
{
public:
    void createPages(MoJuWizard*) override {}
    QWidget* settingsPanel() const override { return settings.get(); }
    void showSettings() override
    {
        ++shown;
        settings->show();
    }
    QWidget* helpPage() const override { return help.get(); }
    QWidget* cameraOrderPanel() const override { return order.get(); }
    QWidget* ioNamePanel() const override { return ioNames.get(); }
    int paraGroupCount() const override { return groups.size(); }
    QString paraGroupName(int index) const override { return groups.value(index); }

    std::unique_ptr<QWidget> settings = std::make_unique<QWidget>();
    std::unique_ptr<QWidget> help = std::make_unique<QWidget>();
    std::unique_ptr<QWidget> order = std::make_unique<QWidget>();
    std::unique_ptr<QWidget> ioNames = std::make_unique<QWidget>();
    QStringList groups;
    int shown = 0;
};

class WindowFixture
{
public:
    // The confirmed parameter set (gpWParaBak): a second object, as in the
    // program, or the running set itself.
    enum class Backup
    {
        Own,
        SameAsRunning
    };

    static constexpr QSize kFrame{64, 48}; // the pictures of every folder camera

    // Once per test program: the texts, the IO and image mutexes, the
    // cheapest password hashes.
    static void initProgram();

    // A valid installation as the working directory, default parameters
    // (ranges checked), the camera manager's folder, no recorded commands
    // or device requests, the fake pages as the page hook, language 0.
    explicit WindowFixture(Backup backup = Backup::Own);
    ~WindowFixture();

    // n folder cameras C0, C1, ... on pictures/c<i>, each of `pictures`
    // grey (90) pictures at `fps`, found by a new camera manager.
    void startCameras(int n, int pictures = 1, int fps = 10);
    // The window, built after any parameter changes of the test (their
    // ranges checked). Without cameras the manager falls back to simulated
    // ones and asks whether to clear the saved order: answered no.
    MoJuWizard* buildWindow();
    // startCameras(n, pictures), the account manager and the window.
    MoJuWizard* build(int n, int pictures = 1);
    // Ends the window and what it started, as a stop of the program does;
    // the installation, cameras, accounts and parameters stay, so that
    // buildWindow() starts it again on the files the first one left.
    void closeWindow();
    // Lends a failure-image buffer to every slot of every camera and waits
    // until every camera has delivered a frame.
    void awaitFrames();
    // Stops the window's threads that work by themselves (image saving, the
    // cameras' grabbing, the face camera's search, the USB watcher and copy
    // queue, the global pool's threads), so that none holds
    // a lock (the allocator's, the log's, a mutex of ours) a forked child of
    // this process would wait for for ever (killpoint.h).
    void quietForFork();
    // A white-area region over the whole frame of every camera's live model
    // at `step`: NG when more than 10 pixels are at or above 200.
    void teachWhiteArea(int step);
    // A defect region over the whole frame of every camera's live model at
    // `step`, judged against the step's templates: NG where the picture
    // leaves them by more than 255 - `sensitivity` grey levels.
    void teachDefect(int step, int sensitivity);

    void logIn(const QString& name);
    // The check a start holds the clamp for taken as passed, the outputs
    // published as detection's start leaves them: for the tests of what comes after (the start
    // itself is tested in tst_restart).
    void passStartCheck();

    // remark|type of every row of today's operation log.
    static QStringList records();
    // The input word the IO thread would have read.
    static void setInputs(int word);
    // Outputs 0 to 3 of the published output word.
    static int outs();

    FakePages pages;
    std::unique_ptr<TestInstall> inst;
    std::unique_ptr<WizardPara> para;
    std::unique_ptr<WizardPara> bak;
    std::unique_ptr<CameraManager> cameras;
    std::unique_ptr<AccountManager> accounts;
    MoJuWizard* win = nullptr;

private:
    // A region of `type` over the whole frame of every camera's live model
    // at `step`, trained.
    void teachWholeFrame(int step, int type, int param1, int param2);

    std::vector<std::unique_ptr<unsigned char[]>> mFailBuffers;
};

// The IO board simulator (mm_iosim) linked to a pseudo-terminal at
// `device`, spoken to a line at a time. Quits when it goes.
class IoBoardSim
{
public:
    explicit IoBoardSim(const QString& device);
    ~IoBoardSim();
    // The simulator runs and has said "ready".
    bool isReady() const { return mReady; }
    // Sends cmd (nothing when empty) and returns the next reply line, or an
    // empty string after kWaitMs without one.
    QString line(const QByteArray& cmd = QByteArray());
    // The board's output word from "stats", -1 when there is none.
    int boardOut();
    // The input requests (command 2) the board has taken, -1 when unknown.
    int polls();
    // The words the board received (command 1), in hexadecimal, each run of
    // one word shown once.
    QString receivedWords();
    // Waits, without running the calling thread's events, until the IO
    // thread has read input `index` at `level`; false after kWaitMs.
    static bool inputRead(int index, bool level);

private:
    QProcess mSim;
    bool mReady = false;
};

// The application object's touch hook: debounce, screen-off timer, waking a
// dark screen, and the long press that arms the touch calibration in
// simulated-camera mode.
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "accounts/accountmanager.h"
#include "core/main.h"
#include "monitor/mapplication.h"
#include "core/wizardpara.h"
#include "modalanswerer.h"
#include "monitor/mojuwizard.h"
#include "platform/clock.h"
#include "platform/commandrunner.h"
#include "testinstall.h"
#include "vision/cameramanager.h"
#include "waits.h"

class TestMApplication : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void pressRestartsTimersOnceWithinTenMs();
    void pressOnDarkScreenOnlyWakesIt();
    void noScreenOffWhenDisabled();
    void pressAfterTheClockIsSetWakesTheScreen_data();
    void pressAfterTheClockIsSetWakesTheScreen();
    void longPressArmsCalibrationInSimulatedMode();
    void realCamerasIgnoreLongPress();

private:
    void press(QWidget* w);
    void release(QWidget* w);
    TestInstall* mInst = nullptr;
    WizardPara* mPara = nullptr;
    QPushButton* mButton = nullptr;
    int mClicks = 0;
};

void TestMApplication::init()
{
    mInst = new TestInstall();
    QVERIFY2(mInst->isValid(), qPrintable(mInst->error()));
    Clock::setFrozen(true);
    Clock::advanceMonotonic(1000); // well past any press of an earlier case
    mPara = new WizardPara();
    mPara->pydNum = 30;
    gpWPara = mPara;
    gpWin = new MoJuWizard();
    mButton = new QPushButton(gpWin);
    mClicks = 0;
    connect(mButton, &QPushButton::pressed, this, [this] { ++mClicks; });
    gpWin->show();
    gpWin->screenOffTimer->stop();
    AccountManager::getInstance()->autoLogoutTimer->stop();
    CameraManager::getInstance()->isSimulate = false;
    auto* app = static_cast<MApplication*>(qApp);
    app->tscTimer->stop();
    app->isTscArmed = false;
}

void TestMApplication::cleanup()
{
    delete gpWin;
    gpWin = nullptr;
    gpWPara = nullptr;
    delete mPara;
    delete mInst;
}

void TestMApplication::press(QWidget* w)
{
    QTest::mousePress(w, Qt::LeftButton);
}

void TestMApplication::release(QWidget* w)
{
    QTest::mouseRelease(w, Qt::LeftButton);
}

void TestMApplication::pressRestartsTimersOnceWithinTenMs()
{
    press(mButton);
    release(mButton);
    QVERIFY(gpWin->screenOffTimer->isActive());
    QCOMPARE(gpWin->screenOffTimer->interval(), 30000);
    QVERIFY(AccountManager::getInstance()->autoLogoutTimer->isActive());
    QCOMPARE(mClicks, 1);

    gpWin->screenOffTimer->stop();
    Clock::advanceMonotonic(10); // 10 ms later: the same touch
    press(mButton);
    release(mButton);
    QVERIFY(!gpWin->screenOffTimer->isActive());
    QCOMPARE(mClicks, 2); // still delivered

    Clock::advanceMonotonic(11);
    press(mButton);
    release(mButton);
    QVERIFY(gpWin->screenOffTimer->isActive());
}

void TestMApplication::pressOnDarkScreenOnlyWakesIt()
{
    gpWin->isScreenOff = 1;
    press(mButton);
    release(mButton);
    QCOMPARE(mClicks, 0); // swallowed
    QCOMPARE(gpWin->isScreenOff, 0);
    QVERIFY(gpWin->screenOffTimer->isActive());
    Clock::advanceMonotonic(100);
    press(mButton);
    release(mButton);
    QCOMPARE(mClicks, 1);
}

void TestMApplication::noScreenOffWhenDisabled()
{
    mPara->pydNum = 0;
    press(mButton);
    release(mButton);
    QVERIFY(!gpWin->screenOffTimer->isActive());
    QCOMPARE(mClicks, 1);
}

void TestMApplication::pressAfterTheClockIsSetWakesTheScreen_data()
{
    QTest::addColumn<qint64>("jumpMs");
    QTest::newRow("set back an hour") << qint64(-3600) * 1000;
    QTest::newRow("set back a day") << qint64(-86400) * 1000;
    QTest::newRow("set forward a day") << qint64(86400) * 1000;
}

// Setting the system clock moves no duration: a touch 100 ms after the
// last one is a new touch whatever the clock was set to in between, so it
// wakes the dark screen, restarts both timers and reaches no widget.
void TestMApplication::pressAfterTheClockIsSetWakesTheScreen()
{
    QFETCH(qint64, jumpMs);
    press(mButton);
    release(mButton);
    QCOMPARE(mClicks, 1);
    gpWin->screenOffTimer->stop();
    AccountManager::getInstance()->autoLogoutTimer->stop();
    gpWin->isScreenOff = 1;

    Clock::advance(jumpMs);
    Clock::advanceMonotonic(100);
    press(mButton);
    release(mButton);
    QCOMPARE(gpWin->isScreenOff, 0);
    QCOMPARE(mClicks, 1); // the waking touch reaches no widget
    QVERIFY(gpWin->screenOffTimer->isActive());
    QVERIFY(AccountManager::getInstance()->autoLogoutTimer->isActive());

    Clock::advanceMonotonic(100);
    press(mButton);
    release(mButton);
    QCOMPARE(mClicks, 2);
}

void TestMApplication::longPressArmsCalibrationInSimulatedMode()
{
    Clock::setScale(0.01); // the 5 s hold becomes 50 ms
    auto* app = static_cast<MApplication*>(qApp);
    CameraManager::getInstance()->isSimulate = true;

    // The very first press after start only records its time, even on a dark screen.
    gpWin->isScreenOff = 1;
    press(mButton);
    release(mButton);
    QCOMPARE(mClicks, 1);
    QCOMPARE(gpWin->isScreenOff, 1);
    QVERIFY(!gpWin->screenOffTimer->isActive());
    gpWin->isScreenOff = 0;

    // A short press only runs and stops the timer.
    Clock::advanceMonotonic(100);
    press(mButton);
    QVERIFY(app->tscTimer->isActive());
    release(mButton);
    QVERIFY(!app->tscTimer->isActive());
    QVERIFY(!app->isTscArmed);

    // Held: the box shows text 370 and arms; the release calibrates and restarts.
    gaLanStr[370][gLan] = QStringLiteral("Release hand into TS calibration");
    Clock::advanceMonotonic(100);
    QString seen;
    ModalAnswerer::answerNext(true, 5000, &seen);
    press(mButton);
    QTRY_VERIFY_WITH_TIMEOUT(app->isTscArmed, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(seen, QStringLiteral("Release hand into TS calibration"), kWaitMs);
    QVERIFY(CommandRunner::instance().recorded().filter(QStringLiteral("reboot")).isEmpty());
    release(mButton);
    QVERIFY(!app->isTscArmed);
    const QStringList cmds = CommandRunner::instance().recorded();
    const int tsc = cmds.indexOf(QStringLiteral("./tsc"));
    QVERIFY(tsc >= 0);
    QCOMPARE(cmds.indexOf(QStringLiteral("reboot"), tsc), tsc + 1);
    gaLanStr[370][gLan].clear();
}

void TestMApplication::realCamerasIgnoreLongPress()
{
    auto* app = static_cast<MApplication*>(qApp);
    press(mButton);
    QVERIFY(!app->tscTimer->isActive());
    release(mButton);
    QVERIFY(CommandRunner::instance().recorded().isEmpty());
}

int main(int argc, char** argv)
{
    MApplication app(argc, argv);
    MApplication::_instance = &app;
    TestMApplication t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_mapplication.moc"

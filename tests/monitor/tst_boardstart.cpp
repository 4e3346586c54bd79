// The IO board from the start of the program, as the program's start opens
// it before the main window (startBoardLink), with the IO board simulator
// on a pseudo-terminal: on the port and with the polarity of the stored
// parameters, and polled through the start's long steps. The start asks
// about the cameras (one more camera than the saved order names): while
// the question waits, the board holds the start's outputs (the clamp cut,
// and the outputs of an alarm that stood at the stop) and is polled, also
// longer than the IO thread's watchdog allows a silent program; the mould
// opened for a moment meanwhile runs the first cycle once the window is up.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include "../vision/camtestutil.h"
#include "restartfixture.h"
#include "monitor/boardstart.h"
#include "monitor/counters.h"
#include "monitor/standingstate.h"
#include "testdb.h"
#include "waits.h"

class TestBoardStart : public QObject, public RestartFixture
{
    Q_OBJECT
private slots:
    void initTestCase() { CycleWindow::initProgram(); }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void questionWaitsWithTheBoardHeld_data();
    void questionWaitsWithTheBoardHeld();
    void boardPolledThroughALongStartStep();
    void firstWordWithTheStoredPort_data();
    void firstWordWithTheStoredPort();

private:
    // What the test does while the start's question waits; false (with
    // the failure recorded) when a check failed.
    bool whileTheQuestionWaits(int firstWord);
};

bool TestBoardStart::whileTheQuestionWaits(int firstWord)
{
    [&] {
        // The start's word is on the board and the board is polled.
        QTRY_COMPARE_WITH_TIMEOUT(sim->boardOut(), firstWord, kWaitMs);
        const int before = sim->polls();
        QTRY_VERIFY_WITH_TIMEOUT(sim->polls() > before + 20, kWaitMs);
        // The question waits longer than the IO thread's watchdog lets a
        // silent program go: the start is not watched, the board polled.
        Clock::advanceMonotonic((IOThread::StaleSeconds + 1) * 1000);
        const int later = sim->polls();
        QTRY_VERIFY_WITH_TIMEOUT(sim->polls() > later + 100, kWaitMs);
        // The machine opens the mould for a moment, the GUI thread busy.
        QCOMPARE(sim->line("set 0").left(2), QStringLiteral("ok"));
        QVERIFY(IoBoardSim::inputRead(0, true));
        QCOMPARE(sim->line("clear 0").left(2), QStringLiteral("ok"));
        QVERIFY(IoBoardSim::inputRead(0, false));
        QCOMPARE(sim->boardOut(), firstWord);
    }();
    return !QTest::currentTestFailed();
}

// Words: f1 the clamp cut, f5 cut with the alarm, f0 the close permitted
// (outputs 4 to 7 at their inverted rest level).
void TestBoardStart::questionWaitsWithTheBoardHeld_data()
{
    QTest::addColumn<QString>("standing");
    QTest::addColumn<QString>("words");
    QTest::newRow("nothing stood") << ""
                                   << "f1 f0";
    QTest::newRow("NG alarm of the mold check") << "alarm"
                                                << "f5";
    QTest::newRow("production quota latched") << "quota"
                                              << "f5";
}

void TestBoardStart::questionWaitsWithTheBoardHeld()
{
    QFETCH(QString, standing);
    QFETCH(QString, words);
    f->para->sysFun = 0;
    f->para->isUse0 = 0;
    f->para->productAlarmCount = 3;
    f->para->CheckParamRange();
    // Two cameras, the saved order naming only the first.
    const QString serial = QStringLiteral("SN-START-%1");
    QJsonArray list;
    for (int i = 0; i < 2; ++i) {
        const QString folder = QStringLiteral("pictures/c%1").arg(i);
        QVERIFY(CamTest::writeImages(folder, {QColor(90, 90, 90)}, CycleWindow::kFrame));
        list.append(CamTest::camera(serial.arg(i), folder));
    }
    QVERIFY(CamTest::writeConfig(list));
    CamTest::SnDb().setRows({serial.arg(0)});
    f->cameras = std::make_unique<CameraManager>();
    f->cameras->init();
    f->accounts = std::make_unique<AccountManager>();
    f->accounts->init();
    StandingState kept;
    if (standing == QLatin1String("alarm")) {
        kept.ngDetect = 1;
        kept.ngCameras = 1;
    } else if (standing == QLatin1String("quota")) {
        kept.productOKCount = 3;
        kept.productAlarm = 1;
    }
    QVERIFY(writeStandingState(standingStatePath(QDir::currentPath()), kept));

    startBoardLink();
    const int first = words.section(QLatin1Char(' '), 0, 0).toInt(nullptr, 16);
    QString asked;
    QTimer watch;
    watch.setInterval(20);
    connect(&watch, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!box)
            return;
        watch.stop();
        asked = box->property("text").toString();
        whileTheQuestionWaits(first);
        box->reject();
    });
    watch.start();
    MoJuWizard* w = f->buildWindow();
    QVERIFY(w);
    QVERIFY(!QTest::currentTestFailed());
    QCOMPARE(asked, gaLanStr[360][gLan]);

    teachAgain(false);
    const int cycles = gAllCycleNum[0].load();
    gpControlIO->InitIOThread();
    const int last = words.section(QLatin1Char(' '), -1).toInt(nullptr, 16);
    if (last == 0xF0) {
        // The mould's opening during the question runs the mold check.
        QTRY_COMPARE_WITH_TIMEOUT(gAllCycleNum[0].load(), cycles + 1, kWaitMs);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(w->alarmState == 2 || w->productAlarm, kWaitMs);
        const int ticks = w->runCount;
        QTRY_VERIFY_WITH_TIMEOUT(w->runCount > ticks + 5, kWaitMs);
    }
    QTRY_COMPARE_WITH_TIMEOUT(sim->boardOut(), last, kWaitMs);
    QCOMPARE(sim->receivedWords(), words);
    // The window's ticks keep the board polled from now on.
    Clock::advanceMonotonic((IOThread::StaleSeconds + 1) * 1000);
    const int later = sim->polls();
    QTRY_VERIFY_WITH_TIMEOUT(sim->polls() > later + 100, kWaitMs);
}

// A step of the start that holds the GUI thread longer than the IO
// thread's watchdog allows, without an event loop (eight cameras' views
// built one after the other): the board stays polled, so the inputs of the
// machine are read, and its word stays the start's.
void TestBoardStart::boardPolledThroughALongStartStep()
{
    startBoardLink();
    QTRY_COMPARE_WITH_TIMEOUT(sim->boardOut(), 0xF1, kWaitMs);
    Clock::advanceMonotonic((IOThread::StaleSeconds + 1) * 1000);
    const int later = sim->polls();
    QElapsedTimer waited; // no event of this thread runs meanwhile
    waited.start();
    while (sim->polls() <= later + 100 && waited.elapsed() < kWaitMs)
        QThread::msleep(20);
    QVERIFY2(sim->polls() > later + 100, qPrintable(QString::number(sim->polls() - later)));
    QCOMPARE(sim->line("set 0").left(2), QStringLiteral("ok"));
    QVERIFY(IoBoardSim::inputRead(0, true));
    QCOMPARE(sim->receivedWords(), QStringLiteral("f1"));
}

// The program's first act, before the parameters are read (gpWPara not
// set): the board on the port the stored parameters name gets the start's
// word with their output polarity (here the ejector's inverted: f3). When
// they cannot be read at once (another program holds PARAM.db) the word
// goes out with the defaults, on their port; once the parameters are read
// the link moves to the port they name, where the board then gets the
// start's word and is polled.
void TestBoardStart::firstWordWithTheStoredPort_data()
{
    QTest::addColumn<bool>("held");
    QTest::addColumn<QString>("words");
    QTest::newRow("stored set read") << false << "f3 f1";
    QTest::newRow("PARAM.db held by another program") << true << "f1";
}

void TestBoardStart::firstWordWithTheStoredPort()
{
    QFETCH(bool, held);
    QFETCH(QString, words);
    QVERIFY(editStoredSet(QStringLiteral("PARAM.db"), [](QJsonObject& set) {
        set.insert(QStringLiteral("isCom"), 2);
        QJsonArray polarity = set.value(QStringLiteral("trigOut")).toArray();
        polarity[1] = 1;
        set.insert(QStringLiteral("trigOut"), polarity);
    }));
    std::unique_ptr<TestDb> holder;
    if (held) {
        holder = std::make_unique<TestDb>(QStringLiteral("PARAM.db"), QStringLiteral("holder"));
        holder->exec(QStringLiteral("BEGIN EXCLUSIVE"));
    }
    gisCOM = 0;
    WizardPara* const read = gpWPara;
    gpWPara = nullptr;
    startBoardLink();
    gpWPara = read;
    QCOMPARE(gisCOM, held ? 0 : 2);
    holder.reset();
    if (!held)
        QTRY_COMPARE_WITH_TIMEOUT(sim->boardOut(), 0xF3, kWaitMs);
    startBoardLink(); // the parameters read: port 2, the ejector not inverted
    QCOMPARE(gisCOM, 2);
    QTRY_COMPARE_WITH_TIMEOUT(sim->boardOut(), 0xF1, kWaitMs);
    QCOMPARE(sim->receivedWords(), words);
    const int before = sim->polls();
    QTRY_VERIFY_WITH_TIMEOUT(sim->polls() > before + 20, kWaitMs);
}

QTEST_MAIN(TestBoardStart)
#include "tst_boardstart.moc"

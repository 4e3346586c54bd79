// The IO board from the start of the program, as the program's start opens
// it before the main window (startBoardLink), with the IO board simulator
// on a pseudo-terminal: on the port and with the polarity of the stored
// parameters, and polled through the start's long steps. The start asks
// about the cameras (one more camera than the saved order names): while
// the question waits, the board holds the start's outputs (the clamp cut,
// and the outputs of an alarm that stood at the stop) and is polled, also
// longer than the IO thread's watchdog allows a silent program; the mould
// opened for a moment meanwhile runs the first cycle once the window is up.
// The first word never rests on a guessed port or polarity: when PARAM.db
// cannot be read at the start (another program holds it, a save cut short
// left its journal on a read-only disk) the word has the port and polarity
// a run before kept beside the state file, and without them nothing is
// sent; the start waits until the parameters are read, never running on
// the defaults, and a save a kill cut short is rolled back. Followed on to
// the window's check of the mould, no word permits the close before it passed.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QThread>
#include <QTimer>
#include <QtTest>

#include "../vision/camtestutil.h"
#include "core/parametermanager.h"
#include "cutwrite.h"
#include "diskfaults.h"
#include "restartfixture.h"
#include "monitor/boardstart.h"
#include "monitor/counters.h"
#include "monitor/standingstate.h"
#include "testdb.h"
#include "waits.h"
#include "widgets/warnbox.h"

namespace {

// The rows of both tables of PARAM.db, to compare the settings whole.
QList<QStringList> storedRows()
{
    TestDb db(QStringLiteral("PARAM.db"));
    return db.rows(QStringLiteral("select 's', name, value from sysparam union all "
                                  "select 'c', name, value from cameraparam order by 1, 2"));
}

// A settings save of `set`, with every camera's regions grown, cut off by a
// kill at `at`; true when it was killed there.
bool cutSave(const QJsonObject& set, CutAt at)
{
    return cutWrite(QStringLiteral("PARAM.db"), at, [&](QSqlQuery& q) {
        q.prepare(QStringLiteral("update sysparam set value=? where name='paramsjson'"));
        q.addBindValue(QString::fromUtf8(QJsonDocument(set).toJson()));
        if (!q.exec())
            return false;
        for (int c = 0; c < 8; ++c) {
            q.prepare(QStringLiteral("insert or replace into cameraparam values(?, ?)"));
            q.addBindValue(QStringLiteral("camera%1").arg(c));
            q.addBindValue(QString(100 * 1024, QLatin1Char('a' + c)));
            if (!q.exec())
                return false;
        }
        return true;
    });
}

} // namespace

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
    void firstWordWithTheStoredPort();
    void heldParametersKeepTheStoredPolarity_data();
    void heldParametersKeepTheStoredPolarity();
    void nothingSentWithoutAKnownPolarity();
    void cutSaveRolledBackAtTheStart_data();
    void cutSaveRolledBackAtTheStart();
    void cutSaveOnAReadOnlyDisk();
    void wordsFromTheStartThroughTheStartCheck_data();
    void wordsFromTheStartThroughTheStartCheck();

private:
    // The stored set on port 2 with `edit` applied, `standing` in the state
    // file, and a run before this one that read them (its link gone again),
    // as a program that ran leaves the installation; the board then forgets
    // what it received.
    bool ranBefore(const std::function<void(QJsonObject&)>& edit, const StandingState& standing);
    // The program's first act, before the parameters are read.
    static void firstAct();
    // The parameters read as the start reads them (ParameterManager::init),
    // a wait for them answered by `whileWaiting` (with the box's text),
    // then the board's word published with them; the manager, or null with
    // the failure recorded.
    ParameterManager* readParameters(const std::function<void(const QString&)>& whileWaiting);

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
// word with their output polarity (here the ejector's inverted: f3); once
// the parameters are read it keeps it (f3 becomes f1 as the window's set,
// the ejector not inverted, publishes).
void TestBoardStart::firstWordWithTheStoredPort()
{
    QVERIFY(editStoredSet(QStringLiteral("PARAM.db"), [](QJsonObject& set) {
        set.insert(QStringLiteral("isCom"), 2);
        QJsonArray polarity = set.value(QStringLiteral("trigOut")).toArray();
        polarity[1] = 1;
        set.insert(QStringLiteral("trigOut"), polarity);
    }));
    gisCOM = 0;
    firstAct();
    QCOMPARE(gisCOM, 2);
    QTRY_COMPARE_WITH_TIMEOUT(sim->boardOut(), 0xF3, kWaitMs);
    startBoardLink(); // the window's set: port 2, the ejector not inverted
    QCOMPARE(gisCOM, 2);
    QTRY_COMPARE_WITH_TIMEOUT(sim->boardOut(), 0xF1, kWaitMs);
    QCOMPARE(sim->receivedWords(), QStringLiteral("f3 f1"));
    const int before = sim->polls();
    QTRY_VERIFY_WITH_TIMEOUT(sim->polls() > before + 20, kWaitMs);
}

bool TestBoardStart::ranBefore(const std::function<void(QJsonObject&)>& edit, const StandingState& standing)
{
    [&] {
        QVERIFY(editStoredSet(QStringLiteral("PARAM.db"), [&](QJsonObject& set) {
            set.insert(QStringLiteral("isCom"), 2);
            edit(set);
        }));
        QVERIFY(writeStandingState(standingStatePath(QDir::currentPath()), standing));
        int dnum = 0;
        QString why;
        const std::unique_ptr<WizardPara> read = ParameterManager::readStored(QStringLiteral("PARAM.db"), &dnum, &why);
        QVERIFY2(read, qPrintable(why));
        WizardPara* const window = gpWPara;
        const int windowDNum = gDNum;
        gpWPara = read.get();
        gDNum = dnum;
        startBoardLink();
        gpWPara = window;
        gDNum = windowDNum;
        QTRY_VERIFY_WITH_TIMEOUT(sim->polls() > 5, kWaitMs);
        delete gpControlIO; // the program ends
        QVERIFY(!gpControlIO);
        sim->line("reset");
    }();
    return !QTest::currentTestFailed();
}

void TestBoardStart::firstAct()
{
    WizardPara* const window = gpWPara;
    gpWPara = nullptr;
    startBoardLink();
    gpWPara = window;
}

ParameterManager* TestBoardStart::readParameters(const std::function<void(const QString&)>& whileWaiting)
{
    useWarnBoxForUserWarnings();
    Clock::setScale(0.01); // the waits for a held file and the retries
    bool leftOpen = false;
    QString waited;
    ModalAnswerer::whileWaiting(
        [&](QWidget* box) {
            waited = box->property("text").toString();
            whileWaiting(waited);
        },
        &leftOpen, kWaitMs);
    ParameterManager* pm = ParameterManager::getInstance();
    pm->init();
    Clock::setScale(1);
    [&] {
        QVERIFY2(!waited.isEmpty(), "the start did not wait for the parameters");
        QVERIFY2(!leftOpen, qPrintable(waited));
        QVERIFY(pm->dataBase.isOpen());
        WizardPara* const window = gpWPara;
        gpWPara = pm->pWPara.get();
        startBoardLink();
        gpWPara = window;
    }();
    return QTest::currentTestFailed() ? nullptr : pm;
}

// PARAM.db held by another program past the wait at the start: the board
// on the second port gets the start's word in the polarity the run before
// kept, with a standing alarm's or quota's outputs; the start waits, the
// board polled and its word kept, until the file is free, and reads the
// stored set then, never the defaults. Words: the cut of an inverted clamp
// is bit 0 clear; outputs 4 to 7 rest at 1 unless isNG0Pulse (mode 0).
void TestBoardStart::heldParametersKeepTheStoredPolarity_data()
{
    QTest::addColumn<QList<int>>("polarity"); // trigOut entries set
    QTest::addColumn<int>("ng0Pulse");
    QTest::addColumn<int>("mirrorOn3");
    QTest::addColumn<QString>("standing");
    QTest::addColumn<QString>("word");
    QTest::newRow("clamp inverted, NG alarm standing") << QList<int>{0} << 0 << 0 << "alarm"
                                                       << "f4";
    QTest::newRow("alarm inverted, quota standing") << QList<int>{2} << 0 << 0 << "quota"
                                                    << "f1";
    QTest::newRow("outputs 4 to 7 not inverted") << QList<int>{} << 1 << 0 << ""
                                                 << "1";
    QTest::newRow("every output inverted, output 3 mirroring the clamp")
        << QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8} << 0 << 1 << ""
        << "1f6";
}

void TestBoardStart::heldParametersKeepTheStoredPolarity()
{
    QFETCH(QList<int>, polarity);
    QFETCH(int, ng0Pulse);
    QFETCH(int, mirrorOn3);
    QFETCH(QString, standing);
    QFETCH(QString, word);
    StandingState kept;
    if (standing == QLatin1String("alarm")) {
        kept.ngDetect = 1;
        kept.ngCameras = 1;
    } else if (standing == QLatin1String("quota")) {
        kept.productOKCount = 3;
        kept.productAlarm = 1;
    }
    QJsonObject stored;
    QVERIFY(ranBefore(
        [&](QJsonObject& set) {
            QJsonArray inverted;
            for (int n = 0; n < 9; ++n)
                inverted.append(polarity.contains(n) ? 1 : 0);
            set.insert(QStringLiteral("trigOut"), inverted);
            set.insert(QStringLiteral("isNG0Pulse"), ng0Pulse);
            set.insert(QStringLiteral("isUseBackOut"), mirrorOn3);
            set.insert(QStringLiteral("productAlarmCount"), 3);
            stored = set;
        },
        kept));

    auto holder = std::make_unique<TestDb>(QStringLiteral("PARAM.db"), QStringLiteral("holder"));
    holder->exec(QStringLiteral("BEGIN EXCLUSIVE"));
    firstAct();
    QCOMPARE(gisCOM, 2);
    QTRY_COMPARE_WITH_TIMEOUT(sim->receivedWords(), word, kWaitMs);

    ParameterManager* pm = readParameters([&](const QString& text) {
        QVERIFY2(text.contains(QStringLiteral("占用")), qPrintable(text));
        // Polled while the start waits, the word kept.
        const int before = sim->polls();
        QTRY_VERIFY_WITH_TIMEOUT(sim->polls() > before + 20, kWaitMs);
        QCOMPARE(sim->receivedWords(), word);
        holder.reset(); // the other program lets go
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), kWaitMs);
    });
    QVERIFY(pm);
    // The stored set, whole, as a start loads it.
    QJsonObject read;
    pm->pWPara->GetParamstoJson(read);
    QJsonObject expected;
    ParameterManager::asLoaded(stored, nullptr)->GetParamstoJson(expected);
    QCOMPARE(read, expected);
    QCOMPARE(read.value(QStringLiteral("isCom")).toInt(), 2);
    const int polls = sim->polls();
    QTRY_VERIFY_WITH_TIMEOUT(sim->polls() > polls + 20, kWaitMs);
    QCOMPARE(sim->receivedWords(), word);
    delete pm;
}

// No run before kept the port and polarity (the first start of this
// program on an installation) and PARAM.db is held at the start: nothing
// is sent to the board, whatever port it is on (here the default one),
// until the parameters are read; the wait says so. Their port then gets
// the clamp cut in their polarity (inverted: f0).
void TestBoardStart::nothingSentWithoutAKnownPolarity()
{
    QVERIFY(editStoredSet(QStringLiteral("PARAM.db"), [](QJsonObject& set) {
        set.insert(QStringLiteral("isCom"), 0);
        QJsonArray polarity = set.value(QStringLiteral("trigOut")).toArray();
        polarity[0] = 1;
        set.insert(QStringLiteral("trigOut"), polarity);
    }));
    IoBoardSim board(f->inst->sysroot() + QStringLiteral("/dev/ttyS0"));
    QVERIFY(board.isReady());
    auto holder = std::make_unique<TestDb>(QStringLiteral("PARAM.db"), QStringLiteral("holder"));
    holder->exec(QStringLiteral("BEGIN EXCLUSIVE"));
    firstAct();
    QVERIFY(!gpControlIO);
    ParameterManager* pm = readParameters([&](const QString& text) {
        QVERIFY2(text.contains(QStringLiteral("输出极性未知")), qPrintable(text));
        QCOMPARE(board.polls(), 0);
        QCOMPARE(board.receivedWords(), QString());
        holder.reset();
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), kWaitMs);
    });
    QVERIFY(pm);
    QCOMPARE(gisCOM, 0);
    QTRY_COMPARE_WITH_TIMEOUT(board.receivedWords(), QStringLiteral("f0"), kWaitMs);
    delete pm;
}

// A settings save that a kill (a power loss) cut off before its commit or
// while the commit wrote the file leaves a hot journal; the start rolls it
// back before its first word, which then has the stored polarity (the
// clamp inverted, an NG alarm standing: f4; the journal's half-written set
// or the defaults would give f5, the close permitted), and the settings
// read back whole: the old ones, or the new ones once committed.
void TestBoardStart::cutSaveRolledBackAtTheStart_data()
{
    QTest::addColumn<int>("cut");
    QTest::newRow("killed before the commit") << int(CutAt::BeforeCommit);
    QTest::newRow("killed while the commit writes the file") << int(CutAt::InCommit);
    QTest::newRow("killed after the commit") << int(CutAt::AfterCommit);
}

void TestBoardStart::cutSaveRolledBackAtTheStart()
{
    QFETCH(int, cut);
    StandingState kept;
    kept.ngDetect = 1;
    kept.ngCameras = 1;
    QJsonObject stored;
    QVERIFY(ranBefore(
        [&](QJsonObject& set) {
            QJsonArray polarity = set.value(QStringLiteral("trigOut")).toArray();
            polarity[0] = 1;
            set.insert(QStringLiteral("trigOut"), polarity);
            stored = set;
        },
        kept));
    const QList<QStringList> before = storedRows();
    QJsonObject next = stored;
    next.insert(QStringLiteral("isHalfAuto"), 1);
    QVERIFY(cutSave(next, CutAt(cut)));
    const bool committed = CutAt(cut) == CutAt::AfterCommit;
    QCOMPARE(QFileInfo::exists(QStringLiteral("PARAM.db-journal")), !committed);

    firstAct();
    QTRY_COMPARE_WITH_TIMEOUT(sim->receivedWords(), QStringLiteral("f4"), kWaitMs);
    QVERIFY(!QFileInfo::exists(QStringLiteral("PARAM.db-journal")));
    const QList<QStringList> after = storedRows();
    if (committed)
        QVERIFY(after != before);
    else
        QCOMPARE(after, before);
    {
        TestDb db(QStringLiteral("PARAM.db"));
        QCOMPARE(db.rows(QStringLiteral("PRAGMA integrity_check")), QList<QStringList>{{"ok"}});
    }
    ParameterManager* pm = ParameterManager::getInstance();
    pm->init();
    QCOMPARE(pm->pWPara->isHalfAuto, committed ? 1 : 0);
    delete pm;
}

// The same cut save on a read-only disk: the journal cannot be rolled back
// there, which is no damage. The first word has the polarity the run
// before kept (f4); the start neither restores nor restarts anything and
// waits, saying why, until the disk can be written again; then the save is
// rolled back and the old settings read whole.
void TestBoardStart::cutSaveOnAReadOnlyDisk()
{
    StandingState kept;
    kept.ngDetect = 1;
    kept.ngCameras = 1;
    QJsonObject stored;
    QVERIFY(ranBefore(
        [&](QJsonObject& set) {
            QJsonArray polarity = set.value(QStringLiteral("trigOut")).toArray();
            polarity[0] = 1;
            set.insert(QStringLiteral("trigOut"), polarity);
            stored = set;
        },
        kept));
    const QList<QStringList> before = storedRows();
    QJsonObject next = stored;
    next.insert(QStringLiteral("isHalfAuto"), 1);
    QVERIFY(cutSave(next, CutAt::BeforeCommit));
    const QByteArray journal = TestInstall::readFile(QStringLiteral("PARAM.db-journal"));
    QVERIFY(!journal.isEmpty());

    auto readOnly = std::make_unique<ReadOnlyFolder>(QDir::currentPath());
    QVERIFY2(readOnly->isSet(), qPrintable(readOnly->error()));
    firstAct();
    QTRY_COMPARE_WITH_TIMEOUT(sim->receivedWords(), QStringLiteral("f4"), kWaitMs);
    ParameterManager* pm = readParameters([&](const QString& text) {
        QVERIFY2(text.contains(QStringLiteral("只读")), qPrintable(text));
        QCOMPARE(TestInstall::readFile(QStringLiteral("PARAM.db-journal")), journal);
        const int polls = sim->polls();
        QTRY_VERIFY_WITH_TIMEOUT(sim->polls() > polls + 20, kWaitMs);
        readOnly.reset(); // the disk is writable again
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), kWaitMs);
    });
    QVERIFY(pm);
    QVERIFY(CommandRunner::instance().recorded().isEmpty());
    QCOMPARE(pm->pWPara->isHalfAuto, 0);
    QCOMPARE(storedRows(), before);
    QCOMPARE(sim->receivedWords(), QStringLiteral("f4"));
    delete pm;
}

// From the program's first act through the wait for the parameters and the
// window's check of the mould, as the program starts: a settings save a
// kill cut (rolled back by the first act, or committed before the kill; on
// a read-only disk rolled back once it can be written), or PARAM.db held by
// another program past the wait; the clamp inverted and an NG alarm of the
// mold check standing. Every word the board gets keeps the clamp cut in the
// stored polarity with the alarm on (f4) until the safety door's check:
// with the part still in it fails and the word stays; with the mould
// emptied it passes and the close is permitted (f1; f5, the permit
// published a moment before the alarm's release, may reach the board). The
// window runs on the set read, the new one only once committed.
void TestBoardStart::wordsFromTheStartThroughTheStartCheck_data()
{
    QTest::addColumn<int>("cut");      // -1: no save cut
    QTest::addColumn<QString>("wait"); // "held": PARAM.db held; "read-only": the disk
    QTest::addColumn<bool>("partIn");
    QTest::addColumn<QString>("words");
    const struct
    {
        const char* name;
        int cut;
        const char* wait;
    } starts[] = {{"save cut before its commit", int(CutAt::BeforeCommit), ""},
                  {"save cut while its commit writes", int(CutAt::InCommit), ""},
                  {"save cut after its commit", int(CutAt::AfterCommit), ""},
                  {"save cut before its commit, read-only disk", int(CutAt::BeforeCommit), "read-only"},
                  {"PARAM.db held past the wait", -1, "held"}};
    for (const auto& start : starts) {
        QTest::addRow("%s, part in", start.name) << start.cut << start.wait << true << "f4";
        QTest::addRow("%s, emptied", start.name) << start.cut << start.wait << false << "f4( f5)? f1";
    }
}

void TestBoardStart::wordsFromTheStartThroughTheStartCheck()
{
    QFETCH(int, cut);
    QFETCH(QString, wait);
    QFETCH(bool, partIn);
    QFETCH(QString, words);
    StandingState kept;
    kept.ngDetect = 1;
    kept.ngCameras = 1;
    QJsonObject stored;
    QVERIFY(ranBefore(
        [&](QJsonObject& set) {
            QJsonArray polarity = set.value(QStringLiteral("trigOut")).toArray();
            polarity[0] = 1;
            set.insert(QStringLiteral("trigOut"), polarity);
            set.insert(QStringLiteral("sysFun"), 0);
            set.insert(QStringLiteral("isUse0"), 0);
            stored = set;
        },
        kept));
    const QString disk = QStringLiteral("diskSaveImage");
    const int days = stored.value(disk).toObject().value(QStringLiteral("saveImageDays")).toInt();
    QVERIFY(days > 0);
    if (cut >= 0) {
        QJsonObject next = stored;
        QJsonObject saving = next.value(disk).toObject();
        saving.insert(QStringLiteral("saveImageDays"), days + 1);
        next.insert(disk, saving);
        QVERIFY(cutSave(next, CutAt(cut)));
    }
    std::unique_ptr<TestDb> holder;
    std::unique_ptr<ReadOnlyFolder> readOnly;
    if (wait == QLatin1String("held")) {
        holder = std::make_unique<TestDb>(QStringLiteral("PARAM.db"), QStringLiteral("holder"));
        holder->exec(QStringLiteral("BEGIN EXCLUSIVE"));
    } else if (wait == QLatin1String("read-only")) {
        readOnly = std::make_unique<ReadOnlyFolder>(QDir::currentPath());
        QVERIFY2(readOnly->isSet(), qPrintable(readOnly->error()));
    }

    firstAct();
    QTRY_COMPARE_WITH_TIMEOUT(sim->receivedWords(), QStringLiteral("f4"), kWaitMs);
    ParameterManager* pm = nullptr;
    if (!wait.isEmpty()) {
        pm = readParameters([&](const QString&) {
            QCOMPARE(sim->receivedWords(), QStringLiteral("f4"));
            holder.reset();
            readOnly.reset();
            QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget(), kWaitMs);
        });
        QVERIFY(pm);
    } else {
        pm = ParameterManager::getInstance();
        pm->init();
    }
    // The program's set from here on, as the start makes it.
    gpWPara = pm->pWPara.get();
    gpWParaBak = pm->pWParaBak.get();
    QCOMPARE(gpWPara->saveImageDays, CutAt(cut) == CutAt::AfterCommit ? days + 1 : days);
    QCOMPARE(gpWPara->trigOut[0], 1);
    startBoardLink();
    MoJuWizard* w = f->build(2);
    QVERIFY(w);
    teachAgain(partIn);
    gpControlIO->InitIOThread();
    QTRY_COMPARE_WITH_TIMEOUT(w->alarmState, 2, kWaitMs);
    const int ticks = w->runCount;
    QTRY_VERIFY_WITH_TIMEOUT(w->runCount > ticks + 5, kWaitMs);
    QCOMPARE(sim->receivedWords(), QStringLiteral("f4"));

    // The safety door: the mould checked again, on both cameras (the
    // second one's verdict was OK).
    QVERIFY(w->camWidgets[1]->isOK);
    sim->line("set 1");
    if (partIn)
        QTRY_VERIFY_WITH_TIMEOUT(!w->camWidgets[1]->isOK, kWaitMs);
    else
        QTRY_VERIFY_WITH_TIMEOUT(w->alarmState != 2, kWaitMs);
    sim->line("clear 1");
    QCOMPARE(w->alarmState == 2, partIn);
    const int last = words.section(QLatin1Char(' '), -1).toInt(nullptr, 16);
    QTRY_COMPARE_WITH_TIMEOUT(sim->boardOut(), last, kWaitMs);
    const QString received = sim->receivedWords();
    QVERIFY2(QRegularExpression(QRegularExpression::anchoredPattern(words)).match(received).hasMatch(),
             qPrintable(received + QStringLiteral(" against ") + words));
}

QTEST_MAIN(TestBoardStart)
#include "tst_boardstart.moc"

// The fixed orders of the panel's system buttons, read from one trace of
// the steps and the commands they run (the command runner records them).
#include <QtTest>
#include <memory>

#include "core/main.h"
#include "core/maininit.h"
#include "core/wizardpara.h"
#include "dialogwatch.h"
#include "modalanswerer.h"
#include "platform/commandrunner.h"
#include "platform/systemclock.h"
#include "settings/systemactions.h"
#include "settings/wizardparawidget.h"
#include "testinstall.h"
#include "widgets/indexbutton.h"
#include "widgets/warnbox.h"

Q_DECLARE_METATYPE(SystemClock::SetResult)

namespace {

// Steps that write into a trace; questions take their answers in order
// (missing answers are no).
struct Trace
{
    QStringList lines;
    QList<bool> answers;
    QList<bool> held; // whether the login still holds, asked in turn (then: yes)
    bool timeConfirmed = true;
    bool saved = true;                                          // whether the panel's apply and save goes through
    SystemClock::SetResult clock = SystemClock::SetResult::Set; // how far setting the clock goes

    SystemSteps steps()
    {
        SystemSteps s;
        s.ask = [this](int id) {
            lines << QStringLiteral("ask %1").arg(id);
            return answers.isEmpty() ? false : answers.takeFirst();
        };
        s.held = [this] { return held.isEmpty() || held.takeFirst(); };
        s.record = [this](int id) { lines << QStringLiteral("record %1").arg(id); };
        s.applyAndSave = [this] {
            lines << QString::fromLatin1(saved ? "apply" : "apply failed");
            return saved;
        };
        s.applyAndSaveLanguage = [this](int language) {
            lines << QStringLiteral("apply with language %1%2").arg(language).arg(saved ? "" : " failed");
            return saved;
        };
        s.stopWatchdog = [this] { lines << QStringLiteral("stopwtd"); };
        s.flushAll = [this] { lines << QStringLiteral("flush"); };
        s.tell = [this](int id) { lines << QStringLiteral("tell %1").arg(id); };
        s.stopCameras = [this] { lines << QStringLiteral("cameras"); };
        s.exitProcess = [this](int status) { lines << QStringLiteral("exit %1").arg(status); };
        s.setLanguage = [this](int language) { lines << QStringLiteral("language %1").arg(language); };
        s.editTime = [this] {
            lines << QStringLiteral("edit time");
            return timeConfirmed;
        };
        s.setClock = [this] {
            lines << QString::fromLatin1(clock == SystemClock::SetResult::Set      ? "clock"
                                         : clock == SystemClock::SetResult::NotSet ? "clock not set"
                                                                                   : "clock not kept");
            return clock;
        };
        s.tellClock = [this](SystemClock::SetResult set) {
            lines << QString::fromLatin1(set == SystemClock::SetResult::NotSet ? "tell not set" : "tell not kept");
        };
        s.sleep = [this](int ms) { lines << QStringLiteral("sleep %1").arg(ms); };
        return s;
    }
};

// The parameter sets and shared boxes a settings panel reads, set while
// this lives.
struct PanelGlobals
{
    WizardPara para;
    WizardPara bak;
    WarnBox warn;
    ChooseBox choose{nullptr, 750, 370};
    PanelGlobals()
    {
        gpWPara = &para;
        gpWParaBak = &bak;
        gpWarnBox = &warn;
        gpChooseBox = &choose;
    }
    ~PanelGlobals()
    {
        gpWarnBox = nullptr;
        gpChooseBox = nullptr;
        gpWPara = nullptr;
        gpWParaBak = nullptr;
    }
};

} // namespace

class TestSystemActions : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void orders_data();
    void orders();
    void notSavedEndsTheAction_data();
    void notSavedEndsTheAction();
    void endedLoginEndsTheAction_data();
    void endedLoginEndsTheAction();
    void clockNotSetOrNotKept_data();
    void clockNotSetOrNotKept();
    void panelClockNotSetIsTold();
    void languageOutOfRangeAsksNothing_data();
    void languageOutOfRangeAsksNothing();
    void panelVersionButtonWithoutServer();
    void panelSameLanguageAsksNothing();

private:
    std::unique_ptr<TestInstall> mInst;
    Trace mTrace;
};

void TestSystemActions::initTestCase()
{
    main_init();
    gLan = 1;
    gShowW = 1920;
    gShowH = 1080;
}

void TestSystemActions::init()
{
    mInst = std::make_unique<TestInstall>();
    QVERIFY2(mInst->isValid(), qPrintable(mInst->error()));
    mTrace = Trace{};
    CommandRunner::instance().scriptWith(QStringLiteral(".*"), [this](const QString& line) {
        mTrace.lines << QStringLiteral("cmd ") + line;
        return CommandRunner::Result{};
    });
}

void TestSystemActions::cleanup()
{
    mInst.reset();
}

void TestSystemActions::orders_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QList<bool>>("answers");
    QTest::addColumn<bool>("timeConfirmed");
    QTest::addColumn<QStringList>("trace");

    const QStringList none;
    QTest::newRow("power off declined") << "shutdown" << QList<bool>{false} << true << QStringList{"ask 291"};
    QTest::newRow("restart") << "shutdown" << QList<bool>{true, true} << true
                             << QStringList{"ask 291", "apply",   "record 292", "stopwtd",
                                            "flush",   "ask 293", "cmd reboot"};
    QTest::newRow("power off") << "shutdown" << QList<bool>{true, false} << true
                               << QStringList{"ask 291", "apply",   "record 292", "stopwtd",
                                              "flush",   "ask 293", "cmd init 0"};
    QTest::newRow("language declined") << "language" << QList<bool>{false} << true << QStringList{"ask 318"};
    // The record follows the stored change, in the language still in force;
    // the new one is set only then.
    QTest::newRow("language") << "language" << QList<bool>{true} << true
                              << QStringList{"ask 318",    "apply with language 2",
                                             "record 319", "language 2",
                                             "stopwtd",    "flush",
                                             "cmd reboot"};
    QTest::newRow("exit declined") << "exit" << QList<bool>{false} << true << QStringList{"ask 294"};
    // The record follows the stored settings; no flush on this path.
    QTest::newRow("exit") << "exit" << QList<bool>{true} << true
                          << QStringList{"ask 294", "apply", "record 295", "tell 296", "cameras", "exit 0"};
    QTest::newRow("clock dialog cancelled") << "time" << QList<bool>{} << false << QStringList{"edit time"};
    QTest::newRow("clock declined") << "time" << QList<bool>{false} << true << QStringList{"edit time", "ask 402"};
    QTest::newRow("clock") << "time" << QList<bool>{true} << true
                           << QStringList{"edit time", "ask 402", "clock",      "record 401", "apply",
                                          "stopwtd",   "flush",   "sleep 1000", "cmd reboot"};
    QTest::newRow("calibration") << "calibrate" << QList<bool>{} << true
                                 << QStringList{"cmd ./tsc", "flush", "cmd reboot"};
}

void TestSystemActions::orders()
{
    QFETCH(QString, action);
    QFETCH(QList<bool>, answers);
    QFETCH(bool, timeConfirmed);
    QFETCH(QStringList, trace);
    mTrace.answers = answers;
    mTrace.timeConfirmed = timeConfirmed;
    const SystemSteps steps = mTrace.steps();
    if (action == QLatin1String("shutdown"))
        SystemActions::shutDown(steps);
    else if (action == QLatin1String("language"))
        SystemActions::changeLanguage(steps, 2, 1, 4);
    else if (action == QLatin1String("exit"))
        SystemActions::exitProgram(steps);
    else if (action == QLatin1String("time"))
        SystemActions::modifyTime(steps);
    else
        SystemActions::calibrate(steps);
    QCOMPARE(mTrace.lines, trace);
}

void TestSystemActions::notSavedEndsTheAction_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QStringList>("trace");
    QTest::newRow("restart") << "shutdown" << QStringList{"ask 291", "apply failed"};
    // The new language never comes into force; nothing is recorded.
    QTest::newRow("language") << "language" << QStringList{"ask 318", "apply with language 2 failed"};
    QTest::newRow("exit") << "exit" << QStringList{"ask 294", "apply failed"};
    // The clock is set by then: its record stays.
    QTest::newRow("clock") << "time" << QStringList{"edit time", "ask 402", "clock", "record 401", "apply failed"};
}

// A save that was refused or failed ends the action there: the panel has
// told the operator and keeps the edits; nothing restarts or exits.
void TestSystemActions::notSavedEndsTheAction()
{
    QFETCH(QString, action);
    QFETCH(QStringList, trace);
    mTrace.answers = {true, true};
    mTrace.saved = false;
    const SystemSteps steps = mTrace.steps();
    if (action == QLatin1String("shutdown"))
        SystemActions::shutDown(steps);
    else if (action == QLatin1String("language"))
        QVERIFY(!SystemActions::changeLanguage(steps, 2, 1, 4));
    else if (action == QLatin1String("exit"))
        SystemActions::exitProgram(steps);
    else
        SystemActions::modifyTime(steps);
    QCOMPARE(mTrace.lines, trace);
}

void TestSystemActions::endedLoginEndsTheAction_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QList<bool>>("held");
    QTest::addColumn<QStringList>("trace");
    QTest::newRow("power off") << "shutdown" << QList<bool>{false} << QStringList{"ask 291"};
    QTest::newRow("language") << "language" << QList<bool>{false} << QStringList{"ask 318"};
    QTest::newRow("exit") << "exit" << QList<bool>{false} << QStringList{"ask 294"};
    QTest::newRow("clock, at its dialog") << "time" << QList<bool>{false} << QStringList{"edit time"};
    QTest::newRow("clock, at its question")
        << "time" << QList<bool>{true, false} << QStringList{"edit time", "ask 402"};
}

// The login that pressed the button ended while a deciding question (or the
// clock dialog) waited: a yes given anyway saves, records and runs nothing.
void TestSystemActions::endedLoginEndsTheAction()
{
    QFETCH(QString, action);
    QFETCH(QList<bool>, held);
    QFETCH(QStringList, trace);
    mTrace.answers = {true, true};
    mTrace.held = held;
    const SystemSteps steps = mTrace.steps();
    if (action == QLatin1String("shutdown"))
        SystemActions::shutDown(steps);
    else if (action == QLatin1String("language"))
        QVERIFY(!SystemActions::changeLanguage(steps, 2, 1, 4));
    else if (action == QLatin1String("exit"))
        SystemActions::exitProgram(steps);
    else
        SystemActions::modifyTime(steps);
    QCOMPARE(mTrace.lines, trace);
}

void TestSystemActions::clockNotSetOrNotKept_data()
{
    QTest::addColumn<SystemClock::SetResult>("clock");
    QTest::addColumn<QStringList>("trace");
    // A clock the system refused: told, and nothing saved, recorded or restarted.
    QTest::newRow("not set") << SystemClock::SetResult::NotSet
                             << QStringList{"edit time", "ask 402", "clock not set", "tell not set"};
    // Set, but the hardware clock did not take it: the restart would bring
    // the old time back, so the operator is told and the panel stays up.
    QTest::newRow("not kept") << SystemClock::SetResult::NotKept
                              << QStringList{"edit time",  "ask 402", "clock not kept",
                                             "record 401", "apply",   "tell not kept"};
}

void TestSystemActions::clockNotSetOrNotKept()
{
    QFETCH(SystemClock::SetResult, clock);
    QFETCH(QStringList, trace);
    mTrace.answers = {true};
    mTrace.clock = clock;
    SystemActions::modifyTime(mTrace.steps());
    QCOMPARE(mTrace.lines, trace);
}

// The panel's own steps: a date the system refuses is told in the shared
// box; no record, no restart.
void TestSystemActions::panelClockNotSetIsTold()
{
    PanelGlobals globals;
    CommandRunner::instance().clearScripts();
    CommandRunner::instance().script(QStringLiteral("^date "), 1);
    WizardParaWidget panel(nullptr);
    QStringList seen;
    ModalAnswerer::answerEach({true, true, true}, &seen); // the time, question 402, the message
    panel.SlotModifyTime();
    QCOMPARE(seen.size(), 3);
    QCOMPARE(seen.last(), QStringLiteral("系统时间修改失败"));
    QCOMPARE(CommandRunner::instance().recorded().filter(QRegularExpression(QStringLiteral("^date "))).size(), 1);
    QVERIFY(CommandRunner::instance().recorded().filter(QStringLiteral("hwclock")).isEmpty());
    QVERIFY(CommandRunner::instance().recorded().filter(QStringLiteral("reboot")).isEmpty());
}

void TestSystemActions::languageOutOfRangeAsksNothing_data()
{
    QTest::addColumn<int>("language");
    QTest::newRow("the current one") << 1;
    QTest::newRow("negative") << -1;
    QTest::newRow("beyond the list") << 4;
}

void TestSystemActions::languageOutOfRangeAsksNothing()
{
    QFETCH(int, language);
    mTrace.answers = {true};
    QVERIFY(!SystemActions::changeLanguage(mTrace.steps(), language, 1, 4));
    QVERIFY(mTrace.lines.isEmpty());
}

void TestSystemActions::panelVersionButtonWithoutServer()
{
    // No server address configured: the operator is told, no dialog is
    // shown, and the button is usable again after the message.
    TestInstall::writeFile(mInst->path(QStringLiteral("cnt_net/config.json")), "{}");
    PanelGlobals globals;
    WizardParaWidget panel(nullptr);
    ColorButton* version = nullptr;
    for (ColorButton* b : panel.findChildren<ColorButton*>())
        if (b->text() == gaLanStr[615][gLan])
            version = b;
    QVERIFY(version);
    QString seen;
    ModalAnswerer::answerNext(true, 5000, &seen);
    panel.SlotToVerion();
    QCOMPARE(seen, QStringLiteral("网络异常无法访问"));
    QVERIFY(version->isEnabled());
}

void TestSystemActions::panelSameLanguageAsksNothing()
{
    PanelGlobals globals;
    WizardParaWidget panel(nullptr);
    DialogWatch watch;
    panel.SlotChangeLan(gLan);
    panel.SlotChangeLan(7);
    QCOMPARE(watch.shown, 0);
    QCOMPARE(gLan, 1);
    QVERIFY(mTrace.lines.isEmpty());
}

QTEST_MAIN(TestSystemActions)
#include "tst_systemactions.moc"

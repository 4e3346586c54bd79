// The platform seams: nothing system-changing runs outside a panel
// installation, fixed paths land in the test's own root, time can be stepped.
#include <QDialog>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QSqlQuery>
#include <QtTest>

#include "modalanswerer.h"
#include "platform/clock.h"
#include "platform/commandrunner.h"
#include "platform/syspaths.h"
#include "testdb.h"
#include "testinstall.h"

// CommandRunner, SysPaths and Clock keep their state for the whole process. The tests count on a
// new TestInstall to start them afresh: rebootIsRecordedNotRun, for one, compares the complete
// list of recorded commands. So the installation comes first in each test that uses them.
class TestSeams : public QObject
{
    Q_OBJECT
private slots:
    void rebootIsRecordedNotRun();
    void scriptedAnswers();
    void powerActions_data();
    void powerActions();
    void powerActionHandlerSeesRecordedRestarts();
    void argumentListsAreRecordedQuoted();
    void queriesRunForRealUnlessScripted();
    void fixedPathsMapIntoTheRoot();
    void clockStepsAndScales();
    void layoutHasTheInstallationFiles();
    void modalAnswererPassesThroughExec();
};

void TestSeams::rebootIsRecordedNotRun()
{
    TestInstall inst;
    QVERIFY2(inst.isValid(), qPrintable(inst.error()));
    CommandRunner& r = CommandRunner::instance();
    // Checked before any command is given: on a live runner the lines below would restart the
    // machine.
    QVERIFY(!r.isLive());
    // A marker proves the shell never ran: the command would create it.
    const QString marker = inst.path(QStringLiteral("ran"));
    // A command without a scripted answer counts as successful, so the calling code carries on as
    // if it had run.
    QCOMPARE(r.system(QStringLiteral("touch %1 && reboot").arg(marker)), 0);
    QCOMPARE(r.runShell(QStringLiteral("init 0")).exitCode, 0);
    QVERIFY(r.startDetached(QStringLiteral("poweroff"), {}));
    QVERIFY(!QFile::exists(marker));
    // All three ways of starting a command end up in one list, in the order of the calls. A
    // detached start is marked by " &".
    QCOMPARE(r.recorded(), QStringList({QStringLiteral("touch %1 && reboot").arg(marker), QStringLiteral("init 0"),
                                        QStringLiteral("poweroff &")}));
}

void TestSeams::powerActions_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("action");
    // The values are kept as int so that the table needs no meta type for the enum.
    const int none = int(CommandRunner::PowerAction::None);
    const int reboot = int(CommandRunner::PowerAction::Reboot);
    const int off = int(CommandRunner::PowerAction::PowerOff);
    QTest::newRow("reboot") << "reboot" << reboot;
    // A leading sudo, the directory of the program and its options do not hide the command.
    QTest::newRow("full path, sudo") << "sudo /sbin/reboot -f" << reboot;
    QTest::newRow("init 0") << "init 0" << off;
    QTest::newRow("init 6") << "init 6" << reboot;
    // Only run levels 0 and 6 count as power actions; the number decides, not the word init.
    QTest::newRow("init 3") << "init 3" << none;
    QTest::newRow("poweroff in the background") << "poweroff &" << off;
    QTest::newRow("halt") << "halt" << off;
    QTest::newRow("shutdown now") << "shutdown -h now" << off;
    QTest::newRow("shutdown -r") << "shutdown -r now" << reboot;
    // Cancelling is told apart from shutting down by the option, so this line must not reach the
    // handler.
    QTest::newRow("shutdown cancelled") << "shutdown -c" << none;
    QTest::newRow("systemctl") << "systemctl reboot" << reboot;
    // Each command of a chain is looked at, not only the first.
    QTest::newRow("after other commands") << "sync; ./tsc && reboot" << reboot;
    // If a line holds both, the restart is reported, even though the power-off stands first.
    QTest::newRow("restart wins") << "init 0 || reboot" << reboot;
    QTest::newRow("sync") << "sync" << none;
    // The word counts only where a command is expected, not as an argument or as part of a longer
    // program name.
    QTest::newRow("word inside another") << "echo reboot > /tmp/x" << none;
    QTest::newRow("program named like it") << "./reboot-helper" << none;
    QTest::newRow("empty") << "" << none;
}

void TestSeams::powerActions()
{
    QFETCH(QString, line);
    QFETCH(int, action);
    QCOMPARE(int(CommandRunner::powerActionOf(line)), action);
}

void TestSeams::powerActionHandlerSeesRecordedRestarts()
{
    TestInstall inst;
    CommandRunner& r = CommandRunner::instance();
    QStringList seen;
    // The handler holds references to local variables, so it must be gone before this function
    // ends; reset() below removes it.
    r.setPowerActionHandler([&](CommandRunner::PowerAction action, const QString& line) {
        // Called after the command was recorded, outside the runner's lock.
        QCOMPARE(r.recorded().last(), line);
        seen << QStringLiteral("%1:%2").arg(int(action)).arg(line);
    });
    r.system(QStringLiteral("sync"));
    r.system(QStringLiteral("reboot"));
    r.runShell(QStringLiteral("init 0"));
    QVERIFY(r.startDetached(QStringLiteral("poweroff"), {}));
    r.run(QStringLiteral("ls"), {});
    // 1 is a restart and 2 a power-off. sync and ls are missing because they are no power actions,
    // though they were recorded like the others.
    QCOMPARE(seen,
             (QStringList{QStringLiteral("1:reboot"), QStringLiteral("2:init 0"), QStringLiteral("2:poweroff &")}));
    r.reset(); // a fresh runner calls nothing
    r.system(QStringLiteral("reboot"));
    QCOMPARE(seen.size(), 3);
}

void TestSeams::scriptedAnswers()
{
    TestInstall inst;
    CommandRunner& r = CommandRunner::instance();
    // The pattern is a regular expression tried on the whole command line, and the answer consists
    // of exit code and output.
    r.script(QStringLiteral("^blkid"), 0, QByteArray("/dev/sda1: UUID=\"1234\"\n"));
    r.script(QStringLiteral("^mount "), 32);
    QCOMPARE(r.runShell(QStringLiteral("blkid")).out, QByteArray("/dev/sda1: UUID=\"1234\"\n"));
    // system() returns a wait status as the C function does, with the exit code in the second
    // byte: 32 becomes 8192. runShell() and run() give the plain code, so the two must not be
    // compared directly.
    QCOMPARE(r.system(QStringLiteral("mount /dev/sdb1 /mnt")), 32 << 8);
    QCOMPARE(r.run(QStringLiteral("ls"), {}).exitCode, 0);
}

void TestSeams::argumentListsAreRecordedQuoted()
{
    TestInstall inst;
    CommandRunner::instance().run(QStringLiteral("date"),
                                  {QStringLiteral("-s"), QStringLiteral("2026-01-02 03:04:05")});
    // An argument with a blank is put in quotes so that the record shows where it begins and ends;
    // "-s" stays as it is.
    QCOMPARE(CommandRunner::instance().recorded().value(0), QStringLiteral("date -s \"2026-01-02 03:04:05\""));
}

void TestSeams::queriesRunForRealUnlessScripted()
{
    TestInstall inst;
    CommandRunner& r = CommandRunner::instance();
    // Unlike run(), a query really starts the program in a test installation, which the line feed
    // from echo shows. It is therefore only for commands that change nothing.
    QCOMPARE(r.query(QStringLiteral("echo"), {QStringLiteral("hello")}).out, QByteArray("hello\n"));
    r.script(QStringLiteral("^echo"), 0, "canned");
    QCOMPARE(r.query(QStringLiteral("echo"), {QStringLiteral("hello")}).out, QByteArray("canned"));
    // Both calls are recorded, whether the answer was real or scripted.
    QCOMPARE(r.recorded(), QStringList({QStringLiteral("echo hello"), QStringLiteral("echo hello")}));
}

void TestSeams::fixedPathsMapIntoTheRoot()
{
    TestInstall inst;
    QCOMPARE(SysPaths::map(QStringLiteral("/dev/led")), inst.sysroot() + QStringLiteral("/dev/led"));
    // Only absolute paths are moved; a relative one already lies under the working directory.
    QCOMPARE(SysPaths::map(QStringLiteral("./PARAM.db")), QStringLiteral("./PARAM.db"));
    QVERIFY(TestInstall::writeFile(SysPaths::map(QStringLiteral("/proc/version")), "Linux version 6.1.0-1-generic"));
    QFile f(inst.sysroot() + QStringLiteral("/proc/version"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // An empty root switches the mapping off, as on a real panel. The root applies to the whole
    // process, so it is put back at the end.
    SysPaths::setRoot(QString());
    QCOMPARE(SysPaths::map(QStringLiteral("/dev/led")), QStringLiteral("/dev/led"));
    SysPaths::setRoot(inst.sysroot());
}

void TestSeams::clockStepsAndScales()
{
    TestInstall inst;
    const qint64 before = Clock::nowMs();
    Clock::advance(11000);
    // Not an exact comparison, because real time runs on between the two readings. The next line
    // asks for 10 s of the 11 for the same reason.
    QVERIFY(Clock::nowMs() - before >= 11000);
    QVERIFY(Clock::currentDateTime() > QDateTime::currentDateTime().addSecs(10));
    Clock::setScale(0);
    QElapsedTimer t;
    t.start();
    Clock::sleepMs(15000);
    QVERIFY(t.elapsed() < 1000);
    // Even with scale 0 an interval stays at 1 ms. An interval of 0 would make a Qt timer fire on
    // each pass of the event loop.
    QCOMPARE(Clock::interval(1000), 1);
    Clock::setScale(1);
    QCOMPARE(Clock::interval(1000), 1000);

    // A wall clock set back or forward leaves the monotonic clock alone; a
    // monotonic step never goes back; frozen, both move only when stepped.
    Clock::setFrozen(true);
    const qint64 mono = Clock::monotonicMs();
    const qint64 wall = Clock::nowMs();
    Clock::advance(-3600 * 1000);
    QCOMPARE(Clock::monotonicMs(), mono);
    QCOMPARE(Clock::nowMs(), wall - 3600 * 1000);
    Clock::advanceMonotonic(-5000);
    QCOMPARE(Clock::monotonicMs(), mono);
    Clock::advanceMonotonic(2500);
    QCOMPARE(Clock::monotonicMs(), mono + 2500);
    // The monotonic step has not moved the wall clock: the two are stepped separately.
    QCOMPARE(Clock::nowMs(), wall - 3600 * 1000);
    Clock::setFrozen(false);
    // Letting the clock run again, and the reset after it, must not take back the 2500 ms. Code
    // that holds an earlier reading would otherwise see time run backwards.
    QVERIFY(Clock::monotonicMs() >= mono + 2500);
    Clock::reset();
    QVERIFY(Clock::monotonicMs() >= mono + 2500);
}

void TestSeams::layoutHasTheInstallationFiles()
{
    TestInstall inst;
    QVERIFY2(inst.isValid(), qPrintable(inst.error()));
    for (const char* f :
         {"RECORDNULL.db", "ResStatisticsNULL.db", "paraGroup/default/PARAM.db", "paraGroup/default/SN.db", "PARAM.db",
          "SN.db", "RECORD.db", "ResStatistics.db", "cnt_net/config.json"})
        QVERIFY2(QFile::exists(inst.path(QString::fromLatin1(f))), f);
    for (const char* d : {"Plugins/Cameras", "images", "Translator", "cnt_net/workspace/log"})
        QVERIFY2(QFileInfo(inst.path(QString::fromLatin1(d))).isDir(), d);
    // Every picture the program names by "./images/<file>" is installed.
    QStringList named;
    // Captures the bare file name. Names built at run time do not match, so only pictures written
    // out in the sources are checked.
    const QRegularExpression picture(QStringLiteral("\\./images/([A-Za-z0-9_]+\\.[a-z]+)"));
    QDirIterator sources(QStringLiteral(MM_SOURCE_DIR "/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                         QDir::Files, QDirIterator::Subdirectories);
    while (sources.hasNext()) {
        QFile f(sources.next());
        QVERIFY(f.open(QIODevice::ReadOnly));
        auto it = picture.globalMatch(QString::fromUtf8(f.readAll()));
        while (it.hasNext())
            named << it.next().captured(1);
    }
    named.removeDuplicates();
    // Guards the loop below: if the scan found no sources or the pattern stopped matching, an
    // empty list would pass unnoticed.
    QVERIFY(named.contains(QStringLiteral("CheckBox2.png")));
    for (const QString& name : qAsConst(named))
        QVERIFY2(!QImage(inst.path(QStringLiteral("images/") + name)).isNull(), qPrintable(name));
    TestDb db(inst.path(QStringLiteral("SN.db")));
    QVERIFY(db.isOpen());
    QSqlQuery q = db.query();
    QVERIFY(q.exec(QStringLiteral("select count(*) from sysparam where name like 'serialNB%'")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 8);
}

void TestSeams::modalAnswererPassesThroughExec()
{
    QDialog d;
    // The answer has to be set before exec(), which does not return until the dialog is closed.
    // Each exec() here gets its own.
    ModalAnswerer::answerNext(true);
    QCOMPARE(d.exec(), int(QDialog::Accepted));
    QDialog d2;
    ModalAnswerer::answerNext(false);
    QCOMPARE(d2.exec(), int(QDialog::Rejected));
}

QTEST_MAIN(TestSeams)
#include "tst_seams.moc"

// Log tidying across runs, the folder's budget over runs of the program,
// the lines of outside input a second, the log_stdout prune and a real glog
// run.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QtTest>

#include <memory>

#include "core/logfolder.h"
#include "core/logmanager.h"
#include "core/lograte.h"
#include "platform/clock.h"
#include "diskfaults.h"
#include "logwatch.h"
#include "testinstall.h"

namespace {

const QString kLog = QStringLiteral("cnt_net/workspace/log/");

// Lays out a log folder: "name" is a file holding its own name, "link->target" a symbolic link.
void buildFolder(const TestInstall& inst, const QStringList& entries)
{
    for (const QString& e : entries) {
        const int arrow = e.indexOf(QLatin1String("->"));
        if (arrow >= 0)
            QVERIFY(QFile::link(e.mid(arrow + 2), inst.path(kLog + e.left(arrow))));
        else
            QVERIFY(TestInstall::writeFile(inst.path(kLog + e), e.toUtf8()));
    }
}

// The folder afterwards as "name<-original name" (from each file's content).
QStringList folderContents(const TestInstall& inst)
{
    QStringList out;
    const QFileInfoList files =
        QDir(inst.path(kLog)).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QFileInfo& fi : files) {
        if (fi.isSymLink()) {
            out << fi.fileName() + QStringLiteral("->");
            continue;
        }
        QFile f(fi.filePath());
        f.open(QIODevice::ReadOnly);
        out << fi.fileName() + QStringLiteral("<-") + QString::fromUtf8(f.readAll());
    }
    out.sort();
    return out;
}

QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

class TestLogManager : public QObject
{
    Q_OBJECT
private slots:
    void tidying_data();
    void tidying();
    void budgetAcrossRuns();
    void linesOfAPlaceASecond();
    void glogRun();
};

void TestLogManager::tidying_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<qint64>("budget"); // bytes; 0: the default

    QTest::newRow("empty folder") << QStringList() << QStringList() << qint64(0);

    QTest::newRow("run without errors") << QStringList{"3_LOG_20240101_000000.txt", "LOG_20240301-081500.4711.log",
                                                       "WARNING_20240301-081502.4711.log",
                                                       "mm.INFO->LOG_20240301-081500.4711.log",
                                                       "mm.WARNING->WARNING_20240301-081502.4711.log"}
                                        << QStringList{"1_LOG_20240101_000000.txt<-3_LOG_20240101_000000.txt",
                                                       "2_LOG_20240301_081500.txt<-LOG_20240301-081500.4711.log"}
                                        << qint64(0);

    // 20 kept logs, a run that logged an error, strays and leftovers.
    QStringList before, after;
    for (int i = 1; i <= 20; ++i)
        before << QStringLiteral("%1_LOG_202401%2_080000.txt").arg(i).arg(i, 2, 10, QLatin1Char('0'));
    for (int i = 2; i <= 20; ++i)
        after << QStringLiteral("%1_LOG_202401%2_080000.txt<-%3_LOG_202401%2_080000.txt")
                     .arg(i - 1)
                     .arg(i, 2, 10, QLatin1Char('0'))
                     .arg(i);
    before << "LOG_20240301-081500.4711.log"
           << "WARNING_20240301-081502.4711.log"
           << "ERROR_20240301-081502.4711.log"
           << "mm.INFO->LOG_20240301-081500.4711.log"
           << "mm.WARNING->WARNING_20240301-081502.4711.log"
           << "mm.ERROR->ERROR_20240301-081502.4711.log"
           << "mm.FATAL->gone.log"            // dangling: glog never made a fatal file
           << "notes.txt"                     // stray: deleted
           << "README"                        // no dot: left alone
           << "X_LOG_20240101_000000.txt"     // interrupted tidying: deleted
           << "X_ERROR_20240101_000000.txt"   // the same
           << "LOG_2024xx01-081500.4711.log"; // unreadable time stamp: deleted
    after << "20_ERROR_20240301_081500.txt<-LOG_20240301-081500.4711.log"
          << "README<-README"
          << "mm.FATAL->";
    after.sort();
    QTest::newRow("error run, 20 kept, strays") << before << after << qint64(0);

    // Kept logs of 25 bytes each and the last run's log of 28 (with an
    // error). A budget of 96 gives a share of 12: this run's room, and the
    // most the last run's error log keeps of its end.
    const QStringList overBudget{"1_LOG_20240101_000000.txt",
                                 "2_LOG_20240102_000000.txt",
                                 "3_LOG_20240103_000000.txt",
                                 "LOG_20240301-081500.4711.log",
                                 "ERROR_20240301-081502.4711.log",
                                 "mm.INFO->LOG_20240301-081500.4711.log",
                                 "mm.ERROR->ERROR_20240301-081502.4711.log"};
    QTest::newRow("over the budget: the oldest go, the error log is cut")
        << overBudget
        << QStringList{"1_LOG_20240102_000000.txt<-2_LOG_20240102_000000.txt",
                       "2_LOG_20240103_000000.txt<-3_LOG_20240103_000000.txt",
                       "3_ERROR_20240301_081500.txt<-500.4711.log"}
        << qint64(96);
    // A share of 2: the last run's error log alone stays.
    QTest::newRow("tiny budget: the last run's error log stays, cut")
        << overBudget << QStringList{"1_ERROR_20240301_081500.txt<-og"} << qint64(16);
}

void TestLogManager::tidying()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(qint64, budget);
    TestInstall inst;
    QVERIFY2(inst.isValid(), qPrintable(inst.error()));
    buildFolder(inst, before);
    LogManager::setBudgetBytes(budget);
    const auto defaultBudget = qScopeGuard([]() { LogManager::setBudgetBytes(0); });
    LogManager::clearup_cachelogfile();
    QCOMPARE(folderContents(inst), after);
}

// Runs of the program with a small budget, each writing about twice the
// budget: after every run the folder is within it; the newest lines, this
// run's error log and the last run's error log are kept.
void TestLogManager::budgetAcrossRuns()
{
    TestInstall inst;
    QVERIFY2(inst.isValid(), qPrintable(inst.error()));
    constexpr qint64 kBudget = 256 * 1024;
    const QString dir = inst.path(kLog);
    const struct
    {
        const char* name;
        const char* error;
    } runs[] = {{"r1", "error-last"}, {"r2", ""}, {"r3", ""}, {"r4", ""}, {"r5", "error-last"}, {"r6", "error-first"}};
    for (const auto& r : runs) {
        QProcess p;
        p.start(QStringLiteral(MM_LOGRUN_PROGRAM),
                {QString::number(kBudget), QLatin1String(r.name), QStringLiteral("4000"), QLatin1String(r.error)});
        QVERIFY(p.waitForFinished(120000));
        QVERIFY2(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0, p.readAllStandardError().constData());
        const qint64 held = LogFolder::folderBytes(dir);
        QVERIFY2(held <= kBudget,
                 qPrintable(QStringLiteral("after run %1 the log folder holds %2 bytes, the budget is %3: %4")
                                .arg(QLatin1String(r.name))
                                .arg(held)
                                .arg(kBudget)
                                .arg(QDir(dir).entryList(QDir::Files).join(' '))));
    }

    const QDir logDir(dir);
    const QStringList info = logDir.entryList({QStringLiteral("LOG_*.log")}, QDir::Files, QDir::Name);
    const QStringList errors = logDir.entryList({QStringLiteral("ERROR_*.log")}, QDir::Files, QDir::Name);
    QVERIFY(!info.isEmpty());
    QVERIFY2(readAll(logDir.filePath(info.last())).contains(QLatin1String("r6 line 3999 ")),
             qPrintable(info.join(' ')));
    QCOMPARE(errors.size(), 1);
    QVERIFY(readAll(logDir.filePath(errors.first())).contains(QLatin1String("\tr6 failed")));
    QStringList earlierErrors = logDir.entryList({QStringLiteral("*_ERROR_*.txt")}, QDir::Files, QDir::Name);
    QString lastRunsError;
    for (const QString& name : earlierErrors) {
        if (readAll(logDir.filePath(name)).contains(QLatin1String("\tr5 failed")))
            lastRunsError = name;
    }
    QVERIFY2(!lastRunsError.isEmpty(), qPrintable(logDir.entryList(QDir::Files).join(' ')));
}

// A place writes the first lines of a second and counts the rest; the count
// and the last peer are told by the place's next line in a later second,
// by reportDue once the second is over, or when the place goes. A clock set
// back starts a new second.
void TestLogManager::linesOfAPlaceASecond()
{
    Clock::setFrozen(true);
    const auto restoreClock = qScopeGuard([]() { Clock::reset(); });
    LogWatch log;
    auto place = std::make_unique<LogRate>("test place", 3);
    int passed = 0;
    for (int i = 0; i < 10; ++i)
        passed += place->admit(QStringLiteral("10.0.0.%1:99").arg(i)) ? 1 : 0;
    QCOMPARE(passed, 3);
    Clock::advance(LogRate::kWindowMs - 1);
    LogRate::reportDue();
    QCOMPARE(log.lines(), QStringList());

    Clock::advance(1);
    QVERIFY(place->admit(QStringLiteral("10.0.0.10:99")));
    QCOMPARE(log.lines(), QStringList{"[log rate] 7 lines of \"test place\" left out, the last from 10.0.0.9:99"});

    passed = 0;
    for (int i = 0; i < 5; ++i)
        passed += place->admit(QStringLiteral("10.0.1.%1:7").arg(i)) ? 1 : 0;
    QCOMPARE(passed, 2);
    Clock::advance(LogRate::kWindowMs);
    LogRate::reportDue();
    LogRate::reportDue();
    QCOMPARE(log.lines().size(), 2);
    QCOMPARE(log.lines().last(),
             QStringLiteral("[log rate] 3 lines of \"test place\" left out, the last from 10.0.1.4:7"));

    for (int i = 0; i < 5; ++i)
        place->admit();
    Clock::advance(-60 * 1000);
    QVERIFY(place->admit());
    QCOMPARE(log.lines().last(), QStringLiteral("[log rate] 2 lines of \"test place\" left out"));

    for (int i = 0; i < 4; ++i)
        place->admit(QStringLiteral("10.0.2.1:1"));
    place.reset();
    QCOMPARE(log.lines().size(), 4);
    QCOMPARE(log.lines().last(),
             QStringLiteral("[log rate] 2 lines of \"test place\" left out, the last from 10.0.2.1:1"));
}

// Runs last: glog can be set up once per process.
void TestLogManager::glogRun()
{
    TestInstall inst;
    QVERIFY2(inst.isValid(), qPrintable(inst.error()));

    // 60 files in log_stdout, file i modified i minutes after the first.
    const QDateTime base = QDateTime::currentDateTime().addDays(-1);
    for (int i = 0; i < 60; ++i) {
        const QString p = inst.path(QStringLiteral("cnt_net/workspace/log_stdout/out%1").arg(i));
        QVERIFY(TestInstall::writeFile(p, "x"));
        QFile f(p);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(base.addSecs(60 * i), QFileDevice::FileModificationTime));
    }
    buildFolder(inst, {"LOG_20240301-081500.4711.log"});

    const QtMessageHandler testHandler = qInstallMessageHandler(nullptr);
    LogManager::__instance = new LogManager();
    qDebug("dropped-debug");
    qInfo("plain info \xc3\xbc");
    const int warnLine = __LINE__ + 1;
    qWarning("abc");
    qCritical("crit");
    SignalHandle("*** crash piece ***\n", 20);
    qInstallMessageHandler(testHandler);

    // The prune kept the 50 newest.
    QStringList expectStdout;
    for (int i = 10; i < 60; ++i)
        expectStdout << QStringLiteral("out%1").arg(i);
    expectStdout.sort();
    QCOMPARE(QDir(inst.path(QStringLiteral("cnt_net/workspace/log_stdout"))).entryList(QDir::Files, QDir::Name),
             expectStdout);

    // The earlier run became a kept log; this run has its files and links.
    const QDir logDir(inst.path(kLog));
    QVERIFY(logDir.exists(QStringLiteral("1_LOG_20240301_081500.txt")));
    const QStringList infoFiles = logDir.entryList({QStringLiteral("LOG_*.log")}, QDir::Files);
    const QStringList errorFiles = logDir.entryList({QStringLiteral("ERROR_*.log")}, QDir::Files);
    QCOMPARE(infoFiles.size(), 1);
    QCOMPARE(errorFiles.size(), 1);
    QVERIFY(QRegularExpression(QStringLiteral("^LOG_\\d{8}-\\d{6}\\.\\d+\\.log$")).match(infoFiles.first()).hasMatch());
    const QString exe = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    QVERIFY(QFileInfo(logDir.filePath(exe + QStringLiteral(".INFO"))).isSymLink());

    const QString info = readAll(logDir.filePath(infoFiles.first()));
    const QRegularExpression warnRe(
        QStringLiteral("^I\\d{4,8} \\d\\d:\\d\\d:\\d\\d\\.\\d{6} +\\d+ tst_logmanager\\.cpp:%1\\] ---warning--- abc$")
            .arg(warnLine),
        QRegularExpression::MultilineOption);
    QVERIFY2(warnRe.match(info).hasMatch(), qPrintable(info));
    QVERIFY(info.contains(QStringLiteral("tst_logmanager.cpp:%1] plain info \u00fc").arg(warnLine - 2)));
    QVERIFY(!info.contains(QLatin1String("dropped-debug")));

    const QString error = readAll(logDir.filePath(errorFiles.first()));
    QVERIFY2(
        QRegularExpression(QStringLiteral("^E.* logmanager\\.cpp:\\d+\\] \tcrit$"), QRegularExpression::MultilineOption)
            .match(error)
            .hasMatch(),
        qPrintable(error));
    QVERIFY(error.contains(QLatin1String("*** crash piece ***")));

    // A full disk: the lines are lost and the program goes on; with room
    // again, logging goes on as well.
    const QString infoPath = logDir.filePath(infoFiles.first());
    qInstallMessageHandler(&LogManager::outputMessage);
    {
        const FileSizeLimit full(rlim_t(QFileInfo(infoPath).size()));
        QVERIFY(full.isSet());
        for (int i = 0; i < 50; ++i)
            qInfo("lost line %d", i);
    }
    qInfo("after the full disk");
    qInstallMessageHandler(testHandler);
    const QString after = readAll(infoPath);
    QVERIFY(!after.contains(QLatin1String("lost line")));
    QVERIFY(after.contains(QLatin1String("] after the full disk\n")));
}

QTEST_MAIN(TestLogManager)
#include "tst_logmanager.moc"

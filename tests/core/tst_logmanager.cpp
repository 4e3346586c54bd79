// Log tidying across runs, the log_stdout prune and a real glog run.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtTest>

#include "core/logmanager.h"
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
    void glogRun();
};

void TestLogManager::tidying_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");

    QTest::newRow("empty folder") << QStringList() << QStringList();

    QTest::newRow("run without errors") << QStringList{"3_LOG_20240101_000000.txt", "LOG_20240301-081500.4711.log",
                                                       "WARNING_20240301-081502.4711.log",
                                                       "mm.INFO->LOG_20240301-081500.4711.log",
                                                       "mm.WARNING->WARNING_20240301-081502.4711.log"}
                                        << QStringList{"1_LOG_20240101_000000.txt<-3_LOG_20240101_000000.txt",
                                                       "2_LOG_20240301_081500.txt<-LOG_20240301-081500.4711.log"};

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
    QTest::newRow("error run, 20 kept, strays") << before << after;
}

void TestLogManager::tidying()
{
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    TestInstall inst;
    QVERIFY2(inst.isValid(), qPrintable(inst.error()));
    buildFolder(inst, before);
    LogManager::clearup_cachelogfile();
    QCOMPARE(folderContents(inst), after);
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
}

QTEST_MAIN(TestLogManager)
#include "tst_logmanager.moc"

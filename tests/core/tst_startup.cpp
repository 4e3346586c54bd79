// The start-up: the version file, and the real program started in a laid-out
// installation (offscreen), read back through its log.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QtTest>

#include <csignal>

#include "core/main.h"
#include "core/parametermanager.h"
#include "core/wizardpara.h"
#include "monitor/boardwiring.h"
#include "diskfaults.h"
#include "monitor/standingstate.h"
#include "windowfixture.h"
#include "testdb.h"
#include "testinstall.h"
#include "waits.h"

class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    void versionFile_data();
    void versionFile();
    void versionFileUnwritableFolder();
    void versionFileOnAFullDisk();
    void programStartsInOrder_data();
    void programStartsInOrder();
    void damagedDatabaseSaysWhyOnStandardError_data();
    void damagedDatabaseSaysWhyOnStandardError();
    void boardHeldWhileTheCameraQuestionWaits();
    void boardCutBeforeTheApplicationObject_data();
    void boardCutBeforeTheApplicationObject();
    void signalEndCutsTheClamp();
    void signalEndWithTheStatisticsHeld();
    void heldRecordsAreToldAtTheEnd();

private:
    static QJsonObject readConfig();
    // One real folder camera, so the start asks nothing about the camera count.
    static bool addFolderCamera(const TestInstall& inst);
    // Starts the installed program in `inst` (on the screen platform
    // `platform`, commands recorded); false when it did not start.
    static bool startProgram(QProcess& proc, const TestInstall& inst, bool panelPlatform,
                             const QString& platform = QStringLiteral("offscreen"));
    // Sends `signal` and waits for the end; a program that does not end is
    // killed, so that no test leaves it running, and false is returned.
    static bool endWith(QProcess& proc, int signal);
    // The program's log files in `inst` (information and errors).
    static QString logFiles(const TestInstall& inst);
    // What `proc` wrote since the last call, appended to `output`; returned
    // with the log files of `inst` after it.
    static QString programLog(QProcess& proc, const TestInstall& inst, QString& output);
    // The IO board simulator at "/dev/ttyS<port>" of the sysroot of `inst`.
    static std::unique_ptr<IoBoardSim> boardAt(const TestInstall& inst, int port);
};

QString TestStartup::logFiles(const TestInstall& inst)
{
    QString text;
    const QDir logDir(inst.path(QStringLiteral("cnt_net/workspace/log")));
    for (const QString& name : logDir.entryList({QStringLiteral("LOG_*")}, QDir::Files)) {
        QFile f(logDir.filePath(name));
        if (f.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(f.readAll());
    }
    return text;
}

QString TestStartup::programLog(QProcess& proc, const TestInstall& inst, QString& output)
{
    output += QString::fromUtf8(proc.readAllStandardOutput());
    return output + logFiles(inst);
}

std::unique_ptr<IoBoardSim> TestStartup::boardAt(const TestInstall& inst, int port)
{
    QDir().mkpath(inst.path(QStringLiteral("sysroot/dev")));
    return std::make_unique<IoBoardSim>(inst.path(QStringLiteral("sysroot/dev/ttyS%1").arg(port)));
}

bool TestStartup::startProgram(QProcess& proc, const TestInstall& inst, bool panelPlatform, const QString& platform)
{
    proc.setWorkingDirectory(inst.dir());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
    env.insert(QStringLiteral("MM_SYSROOT"), inst.sysroot());
    env.insert(QStringLiteral("MM_TIME_SCALE"), QStringLiteral("0"));
    env.remove(QStringLiteral("MM_PANEL_INSTALL"));
    env.remove(QStringLiteral("MM_DEMO"));
    if (panelPlatform)
        env.insert(QStringLiteral("QT_QPA_PLATFORM_PLUGIN_PATH"), QStringLiteral("/opt/Qt5.15.7/plugins/platforms"));
    else
        env.remove(QStringLiteral("QT_QPA_PLATFORM_PLUGIN_PATH"));
    proc.setProcessEnvironment(env);
    proc.start(inst.path(QStringLiteral("MoldMonitor")), QStringList());
    return proc.waitForStarted(kWaitMs);
}

bool TestStartup::endWith(QProcess& proc, int signal)
{
    ::kill(pid_t(proc.processId()), signal);
    if (proc.waitForFinished(kProgramWaitMs))
        return true;
    proc.kill();
    proc.waitForFinished();
    return false;
}

bool TestStartup::addFolderCamera(const TestInstall& inst)
{
    QImage frame(64, 48, QImage::Format_Grayscale8);
    frame.fill(90);
    return QDir().mkpath(inst.path(QStringLiteral("foldercam/images/cam0"))) &&
           frame.save(inst.path(QStringLiteral("foldercam/images/cam0/frame_01.png"))) &&
           TestInstall::writeFile(
               inst.path(QStringLiteral("foldercam/cameras.json")),
               R"({"real": {"cameras": [{"serial": "FC20250001", "images": "foldercam/images/cam0", "fps": 10}]}})");
}

QJsonObject TestStartup::readConfig()
{
    QFile f(QStringLiteral("cnt_net/config.json"));
    if (!f.open(QIODevice::ReadOnly))
        return QJsonObject();
    return QJsonDocument::fromJson(f.readAll()).object();
}

void TestStartup::versionFile_data()
{
    QTest::addColumn<QByteArray>("before"); // null: no file
    QTest::addColumn<QStringList>("keys");
    QTest::newRow("no file") << QByteArray() << QStringList{"camcount", "version"};
    QTest::newRow("not an object") << QByteArray("[1, 2]") << QStringList{"camcount", "version"};
    QTest::newRow("not JSON") << QByteArray("{oops") << QStringList{"camcount", "version"};
    QTest::newRow("other keys kept, old values replaced")
        << QByteArray(R"({"devicename": "M7", "version": "1.0", "camcount": "x", "serverport": "10432"})")
        << QStringList{"camcount", "devicename", "serverport", "version"};
}

void TestStartup::versionFile()
{
    QFETCH(QByteArray, before);
    QFETCH(QStringList, keys);
    TestInstall inst;
    QVERIFY2(inst.isValid(), qPrintable(inst.error()));
    QFile::remove(QStringLiteral("cnt_net/config.json"));
    if (!before.isNull())
        QVERIFY(TestInstall::writeFile(inst.path(QStringLiteral("cnt_net/config.json")), before));
    numCamera = 3;
    writeVersionToJson();
    const QJsonObject o = readConfig();
    QCOMPARE(o.keys(), keys);
    QCOMPARE(o.value(QStringLiteral("version")).toString(), QStringLiteral("18.14.1.74"));
    QVERIFY(o.value(QStringLiteral("camcount")).isDouble());
    QCOMPARE(o.value(QStringLiteral("camcount")).toInt(), 3);
    if (o.contains(QStringLiteral("devicename")))
        QCOMPARE(o.value(QStringLiteral("devicename")).toString(), QStringLiteral("M7"));
    numCamera = 0;
}

void TestStartup::versionFileUnwritableFolder()
{
    TestInstall inst;
    QVERIFY(QDir(inst.path(QStringLiteral("cnt_net"))).removeRecursively());
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^cannot write")));
    writeVersionToJson(); // nothing written, no crash
    QVERIFY(!QFile::exists(inst.path(QStringLiteral("cnt_net/config.json"))));
}

// A disk that takes the new file only in part keeps the old one as it was:
// a cut file would switch every network service off at the next start.
void TestStartup::versionFileOnAFullDisk()
{
    TestInstall inst;
    QVERIFY2(inst.isValid(), qPrintable(inst.error()));
    const QByteArray old = R"({"device_workapifunc": true, "version": "1.0"})";
    QVERIFY(TestInstall::writeFile(inst.path(QStringLiteral("cnt_net/config.json")), old));
    {
        const FileSizeLimit full(16);
        QVERIFY(full.isSet());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^cannot write")));
        writeVersionToJson();
    }
    QFile f(inst.path(QStringLiteral("cnt_net/config.json")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), old);
    QCOMPARE(QDir(inst.path(QStringLiteral("cnt_net"))).entryList({"config.json*"}, QDir::Files | QDir::Hidden),
             QStringList{"config.json"});
}

void TestStartup::programStartsInOrder_data()
{
    QTest::addColumn<bool>("panelPlatform");
    QTest::addColumn<QList<int>>("steps");
    QTest::addColumn<int>("endSignal"); // what ends the run afterwards
    const QList<int> passes{0, 50, 60, 71, 75, 80, 85, 90, 90, 100};
    QTest::newRow("environment check passes") << true << passes << int(SIGTERM);
    QTest::newRow("environment check fails") << false << QList<int>{0,  6,  7,  8,  9,  10, 15, 18, 21, 23, 26, 29, 31,
                                                                    34, 37, 39, 42, 50, 60, 71, 75, 80, 85, 90, 90, 100}
                                             << int(SIGINT);
    QTest::newRow("hang-up") << true << passes << int(SIGHUP);
}

void TestStartup::programStartsInOrder()
{
    QFETCH(bool, panelPlatform);
    QFETCH(QList<int>, steps);
    QFETCH(int, endSignal);
    TestInstall inst(true);
    QVERIFY2(inst.isValid(), qPrintable(inst.error()));
    QVERIFY(TestInstall::writeFile(inst.path(QStringLiteral("cnt_net/config.json")),
                                   R"({"devicename": "press-7", "device_workapifunc": false})"));
    QVERIFY(addFolderCamera(inst));

    // A running day whose date is not set yet: the start sets it in memory,
    // only a store of the statistics writes it.
    {
        TestDb db(inst.path(QStringLiteral("ResStatistics.db")));
        db.exec(QStringLiteral("insert into resstatistics values ('statisticsjson', '{\"date\": \"\", "
                               "\"groups\": []}', '')"));
    }

    // What a kill during a swap left beside the files of the last run, where
    // the file system could not hold the new file unnamed.
    const QStringList leftovers{
        "cnt_net/workspace/count.ini.AbCdEf", "cnt_net/workspace/boardwiring.ini.PqRsTu", "cnt_net/config.json.TjBwCN",
        "cammer11/template0.bmp.raZOnp", "alarmimage/camera1/detect2/NG/1_x.jpg.fUNlVQ", "ResStatistics.db.OKExKV",
        "ResStatistics/2026-12-14.db.QwErTy", "RECORD/2026-12-14.db.AsDfGh", "RECORD.db.new.ZxCvBn",
        // super-journals of a transaction a kill cut
        "RECORD/2026-12-14.db-mj1A2B3C9D4", "ResStatistics/2026-12-14.db-mj00FF009AB"};
    for (const QString& name : leftovers)
        QVERIFY(TestInstall::writeFile(inst.path(name), "cut"));
    // Files that only look alike: not beside a file of ours.
    const QStringList lookAlikes{"stats/2026-12-15.db.Backup", "alarmimage/camera1/detect2/NG/notes.jpg.backup",
                                 "sysroot/media/usb/cnt_net/workspace/count.ini.AbCdEf"};
    for (const QString& name : lookAlikes)
        QVERIFY(TestInstall::writeFile(inst.path(name), "kept"));

    QProcess proc;
    proc.setProcessChannelMode(QProcess::MergedChannels);
    QVERIFY(startProgram(proc, inst, panelPlatform));

    // The log of this run: everything before the logging manager starts goes
    // to the standard streams, the rest to the information log.
    auto logText = [&]() { return QString::fromUtf8(proc.readAllStandardOutput()) + logFiles(inst); };
    QString output;
    QString log;
    QTRY_VERIFY_WITH_TIMEOUT((output += QString::fromUtf8(proc.readAllStandardOutput()), log = logText(),
                              log.contains(QLatin1String("command recorded: notify-send"))),
                             kProgramWaitMs);
    // A request to end leaves the event loop and the logs flushed, with no
    // crash report.
    QVERIFY(endWith(proc, endSignal));
    QCOMPARE(proc.exitStatus(), QProcess::NormalExit);
    QCOMPARE(proc.exitCode(), 0);
    output += QString::fromUtf8(proc.readAllStandardOutput());
    log = logText();
    QVERIFY2(log.contains(QStringLiteral("monitor ends on signal %1").arg(endSignal)), qPrintable(log.right(2000)));
    QVERIFY(log.contains(QLatin1String("monitor ends with status 0")));
    // The statistics were stored on the way out, like at every planned stop.
    {
        TestDb db(inst.path(QStringLiteral("ResStatistics.db")));
        const QList<QStringList> rows =
            db.rows(QStringLiteral("select value1 from resstatistics where name = 'statisticsjson'"));
        QCOMPARE(rows.size(), 1);
        const QJsonObject day = QJsonDocument::fromJson(rows.first().first().toUtf8()).object();
        QVERIFY2(
            QDate::fromString(day.value(QStringLiteral("date")).toString(), QStringLiteral("yyyy-MM-dd")).isValid(),
            qPrintable(QJsonDocument(day).toJson()));
    }
    // The error log holds what the run itself reported (here the missing IO
    // board), never a crash report of the signal.
    const QDir logDir(inst.path(QStringLiteral("cnt_net/workspace/log")));
    for (const QString& name : logDir.entryList({QStringLiteral("ERROR_*"), QStringLiteral("FATAL_*")}, QDir::Files)) {
        QFile f(logDir.filePath(name));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray text = f.readAll();
        QVERIFY2(!text.contains("***") && !text.contains("received by PID"), text.constData());
    }
    const QString all = output + log;
    // The board's word is the program's first act, before the splash.
    const int board = output.indexOf(QLatin1String("IO board link opened at the start on port 0"));
    QVERIFY2(board >= 0 && board < output.indexOf(QLatin1String("start-up step 0")), qPrintable(output.left(3000)));

    QList<int> seen;
    const QRegularExpression stepLine(QStringLiteral("start-up step (\\d+)"));
    auto it = stepLine.globalMatch(all);
    while (it.hasNext())
        seen << it.next().captured(1).toInt();
    QCOMPARE(seen, steps);

    QCOMPARE(all.count(QLatin1String("command recorded: python3 ./cnt_net/velkinpelux_upnetcard.py &")),
             panelPlatform ? 0 : 1);
    QVERIFY(all.contains(QLatin1String("*********************** application 18.14.1.74 ***********************")));
    QVERIFY(!all.contains(QRegularExpression(QStringLiteral("command recorded: .*reboot"))));

    for (const QString& name : leftovers)
        QVERIFY2(!QFile::exists(inst.path(name)), qPrintable(name));
    for (const QString& name : lookAlikes)
        QVERIFY2(QFile::exists(inst.path(name)), qPrintable(name));

    const QJsonObject o = readConfig();
    QCOMPARE(o.value(QStringLiteral("devicename")).toString(), QStringLiteral("press-7"));
    QCOMPARE(o.value(QStringLiteral("version")).toString(), QStringLiteral("18.14.1.74"));
    QVERIFY(o.value(QStringLiteral("camcount")).isDouble());
    QCOMPARE(o.value(QStringLiteral("camcount")).toInt(), 1);
}

void TestStartup::damagedDatabaseSaysWhyOnStandardError_data()
{
    QTest::addColumn<bool>("wiringKept"); // by the run before
    QTest::newRow("port and polarity kept by the run before") << true;
    QTest::newRow("nothing kept") << false;
}

void TestStartup::damagedDatabaseSaysWhyOnStandardError()
{
    QFETCH(bool, wiringKept);
    TestInstall inst(true);
    QVERIFY2(inst.isValid(), qPrintable(inst.error()));
    if (wiringKept) {
        int dnum = 0;
        const std::unique_ptr<WizardPara> set = ParameterManager::asLoaded(QJsonObject(), &dnum);
        QVERIFY(writeBoardWiring(boardWiringPath(inst.dir()), BoardWiring::of(*set, dnum)));
    }
    QVERIFY(TestInstall::writeFile(inst.path(QStringLiteral("PARAM.db")), QByteArray(4096, 'z')));
    const std::unique_ptr<IoBoardSim> sim = boardAt(inst, 0);
    IoBoardSim& board = *sim;
    QVERIFY(board.isReady());
    QProcess proc;
    QVERIFY(startProgram(proc, inst, true));
    // The warning waits for a touch before the log is open: a person at the
    // terminal reads why.
    QString err;
    QTRY_VERIFY_WITH_TIMEOUT((err += QString::fromLocal8Bit(proc.readAllStandardError()),
                              err.contains(QLatin1String("MoldMonitor: PARAM.db cannot be read: "))),
                             kProgramWaitMs);
    QVERIFY2(err.contains(QLatin1String("restored from its spare copy")), qPrintable(err));
    if (wiringKept) {
        // Meanwhile the board has the clamp cut in the polarity kept
        // (outputs 4 to 7 at their inverted rest level) and is polled.
        QTRY_COMPARE_WITH_TIMEOUT(board.boardOut(), 0xF1, kWaitMs);
        const int before = board.polls();
        QTRY_VERIFY_WITH_TIMEOUT(board.polls() > before + 200, kWaitMs);
    } else {
        // No polarity known: nothing is sent, not even a request.
        QCOMPARE(board.polls(), 0);
        QCOMPARE(board.receivedWords(), QString());
    }
    // Ending the program while it waits is clean too, and restores nothing.
    QVERIFY(endWith(proc, SIGTERM));
    QCOMPARE(proc.exitStatus(), QProcess::NormalExit);
    QCOMPARE(proc.exitCode(), 0);
    QFile f(inst.path(QStringLiteral("PARAM.db")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray(4096, 'z'));
    if (!wiringKept)
        QCOMPARE(board.polls(), 0);
}

// The last run left the machine permitted to close (the board's output word
// 0); at this start one of the two saved cameras is missing and the start
// asks whether to store the cameras there. Before the question the board
// has the clamp cut, and it is polled while the question waits.
void TestStartup::boardHeldWhileTheCameraQuestionWaits()
{
    TestInstall inst(true);
    QVERIFY2(inst.isValid(), qPrintable(inst.error()));
    QVERIFY(addFolderCamera(inst));
    {
        TestDb db(inst.path(QStringLiteral("SN.db")));
        db.exec(QStringLiteral("update sysparam set value='FC20250001' where name='serialNB0'"));
        db.exec(QStringLiteral("update sysparam set value='FC20250002' where name='serialNB1'"));
    }
    const std::unique_ptr<IoBoardSim> sim = boardAt(inst, 0);
    IoBoardSim& board = *sim;
    QVERIFY(board.isReady());
    QCOMPARE(board.boardOut(), 0);
    QProcess proc;
    proc.setProcessChannelMode(QProcess::MergedChannels);
    QVERIFY(startProgram(proc, inst, true));
    QString output;
    auto logText = [&]() { return programLog(proc, inst, output); };
    QTRY_VERIFY_WITH_TIMEOUT(logText().contains(QLatin1String("camera question waits for the operator")),
                             kProgramWaitMs);

    // The clamp-cut word (outputs 4 to 7 at their inverted rest level) is
    // the first the board received; it went out before the question.
    QTRY_COMPARE_WITH_TIMEOUT(board.boardOut(), 0xF1, kWaitMs);
    QCOMPARE(board.receivedWords().section(QLatin1Char(' '), 0, 0), QStringLiteral("f1"));
    const QString all = logText();
    const int published = all.indexOf(QLatin1String("IO board: the start holds outputs 0x1, word 0xf1 published"));
    QVERIFY2(published >= 0, qPrintable(all.right(3000)));
    QVERIFY(published < all.indexOf(QLatin1String("camera question waits for the operator")));
    // Polled while the question waits; the start goes no further meanwhile.
    const int before = board.polls();
    QTRY_VERIFY_WITH_TIMEOUT(board.polls() > before + 200, kWaitMs);
    QVERIFY(!logText().contains(QLatin1String("start-up step 85")));
    QCOMPARE(board.boardOut(), 0xF1);
    QVERIFY(endWith(proc, SIGTERM));
}

// The start's word is the program's first act: a start whose application
// object cannot be made (no screen platform: the program aborts there) has
// cut the clamp on the board already, the last run's permit (the board's
// word 0) gone. The word has the port and output polarity of the stored
// parameters (here port 3, the ejector inverted: f3), those the run before
// kept when PARAM.db cannot be read at once, none when neither is known
// (then the board gets nothing), and the outputs of an NG alarm that stood
// at the stop (f5).
void TestStartup::boardCutBeforeTheApplicationObject_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<int>("port");
    QTest::addColumn<QString>("words");
    QTest::newRow("stored port and polarity") << "stored" << 3 << "f3";
    QTest::newRow("PARAM.db held, port and polarity kept by the run before") << "held kept" << 3 << "f3";
    QTest::newRow("PARAM.db held, nothing kept") << "held" << 0 << "";
    QTest::newRow("NG alarm stood at the stop") << "alarm" << 0 << "f5";
}

void TestStartup::boardCutBeforeTheApplicationObject()
{
    QFETCH(QString, given);
    QFETCH(int, port);
    QFETCH(QString, words);
    TestInstall inst(true);
    QVERIFY2(inst.isValid(), qPrintable(inst.error()));
    QVERIFY(addFolderCamera(inst));
    const QString params = inst.path(QStringLiteral("PARAM.db"));
    if (given != QLatin1String("alarm") && given != QLatin1String("held")) {
        QVERIFY(editStoredSet(params, [](QJsonObject& set) {
            set.insert(QStringLiteral("isCom"), 3);
            QJsonArray polarity = set.value(QStringLiteral("trigOut")).toArray();
            polarity[1] = 1;
            set.insert(QStringLiteral("trigOut"), polarity);
        }));
    }
    if (given == QLatin1String("held kept")) {
        int dnum = 0;
        QString why;
        const std::unique_ptr<WizardPara> set = ParameterManager::readStored(params, &dnum, &why);
        QVERIFY2(set, qPrintable(why));
        QVERIFY(writeBoardWiring(boardWiringPath(inst.dir()), BoardWiring::of(*set, dnum)));
    }
    std::unique_ptr<TestDb> holder;
    if (given.startsWith(QLatin1String("held"))) {
        holder = std::make_unique<TestDb>(params, QStringLiteral("holder"));
        holder->exec(QStringLiteral("BEGIN EXCLUSIVE"));
    }
    if (given == QLatin1String("alarm")) {
        StandingState kept;
        kept.ngDetect = 1;
        kept.ngCameras = 1;
        QVERIFY(writeStandingState(standingStatePath(inst.dir()), kept));
    }
    const std::unique_ptr<IoBoardSim> sim = boardAt(inst, port);
    IoBoardSim& board = *sim;
    QVERIFY(board.isReady());
    QCOMPARE(board.boardOut(), 0);
    QProcess proc;
    proc.setProcessChannelMode(QProcess::MergedChannels);
    QVERIFY(startProgram(proc, inst, true, QStringLiteral("no-such-screen")));
    QVERIFY(proc.waitForFinished(kProgramWaitMs));
    const QString output = QString::fromUtf8(proc.readAllStandardOutput());
    QVERIFY2(proc.exitStatus() == QProcess::CrashExit || proc.exitCode() != 0, qPrintable(output.right(2000)));
    QVERIFY2(output.contains(QLatin1String("no-such-screen")), qPrintable(output.right(2000)));
    QCOMPARE(board.receivedWords(), words);
    QCOMPARE(board.boardOut(), words.isEmpty() ? 0 : words.toInt(nullptr, 16));
    if (words.isEmpty())
        QCOMPARE(board.polls(), 0);
}

// An end signal after the close was permitted: the last word the board got
// cuts the clamp, and the log says that the board took it.
void TestStartup::signalEndCutsTheClamp()
{
    TestInstall inst(true);
    QVERIFY2(inst.isValid(), qPrintable(inst.error()));
    QVERIFY(addFolderCamera(inst));
    // The mold check alone, on input 0.
    QVERIFY(editStoredSet(inst.path(QStringLiteral("PARAM.db")),
                          [](QJsonObject& set) { set.insert(QStringLiteral("isUse0"), 0); }));
    const std::unique_ptr<IoBoardSim> sim = boardAt(inst, 0);
    IoBoardSim& board = *sim;
    QVERIFY(board.isReady());
    QProcess proc;
    proc.setProcessChannelMode(QProcess::MergedChannels);
    QVERIFY(startProgram(proc, inst, true));
    QString output;
    auto logText = [&]() { return programLog(proc, inst, output); };
    QTRY_VERIFY_WITH_TIMEOUT(logText().contains(QLatin1String("command recorded: notify-send")), kProgramWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(board.boardOut(), 0xF1, kWaitMs);
    // The mould opens, the check passes: the close is permitted.
    QCOMPARE(board.line("set 0").left(2), QStringLiteral("ok"));
    QTRY_COMPARE_WITH_TIMEOUT(board.boardOut(), 0xF0, kProgramWaitMs);
    QVERIFY(endWith(proc, SIGTERM));
    QCOMPARE(proc.exitCode(), 0);
    QCOMPARE(board.boardOut(), 0xF1);
    const QString log = logText();
    QVERIFY2(log.contains(QLatin1String("IO board: the clamp cut before the end (word 0xf1)")),
             qPrintable(log.right(3000)));
}

// A request to end while another program holds the statistics' running-day
// file (a writer in its transaction): the end waits for the store only a
// bounded time, says so, and leaves the file to the next start; it does not
// wait out the database's own 5 s, nor fail a write on the file.
void TestStartup::signalEndWithTheStatisticsHeld()
{
    TestInstall inst(true);
    QVERIFY2(inst.isValid(), qPrintable(inst.error()));
    QVERIFY(addFolderCamera(inst));
    QProcess proc;
    proc.setProcessChannelMode(QProcess::MergedChannels);
    QVERIFY(startProgram(proc, inst, true));
    QTRY_VERIFY_WITH_TIMEOUT(logFiles(inst).contains(QLatin1String("command recorded: notify-send")), kProgramWaitMs);
    auto holder = std::make_unique<TestDb>(inst.path(QStringLiteral("ResStatistics.db")), QStringLiteral("holder"));
    holder->exec(QStringLiteral("BEGIN IMMEDIATE"));
    QVERIFY(endWith(proc, SIGTERM));
    QCOMPARE(proc.exitStatus(), QProcess::NormalExit);
    QCOMPARE(proc.exitCode(), 0);
    const QString log = QString::fromUtf8(proc.readAllStandardOutput()) + logFiles(inst);
    QVERIFY2(log.contains(QLatin1String("statistics: ResStatistics.db not stored within 2000 ms at the end (held by "
                                        "another program?)")),
             qPrintable(log.right(2000)));
    QVERIFY2(!log.contains(QRegularExpression(QStringLiteral("not saved|Upsert failed"))), qPrintable(log.right(2000)));
    QVERIFY(log.contains(QLatin1String("monitor ends with status 0")));
    holder.reset();
    QVERIFY(QFileInfo::exists(inst.path(QStringLiteral("ResStatistics.db"))));
}

// Records that wait in memory when the program is asked to end are stored
// on the way out when they can be, else told as lost; here "time.txt"
// cannot be written (a folder holds its name), so none can be.
void TestStartup::heldRecordsAreToldAtTheEnd()
{
    TestInstall inst(true);
    QVERIFY2(inst.isValid(), qPrintable(inst.error()));
    QVERIFY(addFolderCamera(inst));
    QFile::remove(inst.path(QStringLiteral("time.txt")));
    QVERIFY(QDir().mkpath(inst.path(QStringLiteral("time.txt"))));
    QProcess proc;
    proc.setProcessChannelMode(QProcess::MergedChannels);
    QVERIFY(startProgram(proc, inst, true));
    auto logText = [&]() { return logFiles(inst); };
    QString log;
    QString output;
    QTRY_VERIFY2_WITH_TIMEOUT((output += QString::fromUtf8(proc.readAllStandardOutput()), log = logText(),
                               log.contains(QLatin1String("command recorded: notify-send"))),
                              qPrintable((output + log).right(3000)), kProgramWaitMs);
    QVERIFY(endWith(proc, SIGTERM));
    QCOMPARE(proc.exitStatus(), QProcess::NormalExit);
    log = logText();
    QVERIFY2(log.contains(QRegularExpression(QStringLiteral("\\d+ records could not be stored and are lost"))),
             qPrintable(log.right(2000)));
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"

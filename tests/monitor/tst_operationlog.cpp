// The operation log: rows stored as they are, the daily move into
// "./RECORD" on the clock seam, and the recovery of a missing RECORD.db,
// on the log itself and through the main window's entry points.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "apicall.h"
#include "cutwrite.h"
#include "core/userwarning.h"
#include "userwarnings.h"
#include "diskfaults.h"
#include "killpoint.h"
#include "logwatch.h"
#include "modalanswerer.h"
#include "monitor/recordlog.h"
#include "net/httpapiserver.h"
#include "net/network.h"
#include "platform/clock.h"
#include "platform/commandrunner.h"
#include "recordwriterhold.h"
#include "stats/resstatisticsdatabase.h"
#include "stats/resstatisticsparam.h"
#include "testdb.h"
#include "testinstall.h"
#include "waits.h"
#include "widgets/warnbox.h"
#include "windowfixture.h"

Q_DECLARE_METATYPE(RecordLog::MoveStep)

namespace {

const QString kDay = QStringLiteral("2026-03-14");
const QString kNextDay = QStringLiteral("2026-03-15");

// Every row of a log file, columns joined by "|".
QStringList rowsOf(const QString& file)
{
    QStringList out;
    TestDb db(file);
    for (const QStringList& row :
         db.rows(QStringLiteral("select recordtime, recordpassword, remarks, recordtype, accountName from RECORD")))
        out << row.join(QLatin1Char('|'));
    return out;
}

QStringList remarksOf(const QString& file)
{
    QStringList out;
    TestDb db(file);
    for (const QStringList& row : db.rows(QStringLiteral("select remarks from RECORD")))
        out << row.value(0);
    return out;
}

QString fileText(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<none>");
}

bool writeText(const QString& file, const QByteArray& text)
{
    QFile f(file);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

// A log file of the layout before the "recordtype" and "accountName" columns.
void writeOldLog(const QString& file, const QStringList& remarks)
{
    TestDb db(file);
    db.exec(QStringLiteral("create table RECORD (recordtime TEXT, recordpassword TEXT, remarks TEXT)"));
    for (const QString& r : remarks) {
        QSqlQuery q = db.query();
        q.prepare(QStringLiteral("insert into RECORD values ('01.02.03', 'x', ?)"));
        q.addBindValue(r);
        QVERIFY(q.exec());
    }
}

RecordLog::Row row(const QString& remarks)
{
    return RecordLog::Row{QStringLiteral("10.00.00"), QStringLiteral("r"), remarks, QStringLiteral("info"),
                          QStringLiteral("a")};
}

// A day file of the current layout with rows of remarks, each at 01.02.03.
void writeDayFile(const QString& file, const QStringList& remarks)
{
    TestDb db(file);
    db.exec(QStringLiteral("create table RECORD (recordtime TEXT, recordpassword TEXT, remarks TEXT, recordtype "
                           "TEXT, accountName TEXT)"));
    for (const QString& r : remarks) {
        QSqlQuery q = db.query();
        q.prepare(QStringLiteral("insert into RECORD values ('01.02.03', 'x', ?, 'info', 'a')"));
        q.addBindValue(r);
        QVERIFY(q.exec());
    }
}

// The HTTP API switched on and listening on a free port; its port.
quint16 startApi(const TestInstall& inst)
{
    HttpApiServer::setListenPort(0);
    TestInstall::writeFile(inst.path(QStringLiteral("cnt_net/config.json")),
                           QJsonDocument(QJsonObject{{QStringLiteral("device_workapifunc"), true}}).toJson());
    ZORB_NETMN* net = ZORB_NETMN::getInstance();
    net->initStart();
    return net->httpApi->listenPort();
}

QByteArray recordWindow(const QString& first, const QString& last)
{
    return QStringLiteral(R"({"datetime_start": "%1 00:00:00", "datetime_end": "%2 23:59:59"})")
        .arg(first, last)
        .toUtf8();
}

// "time|remarks" of every row of an answer of the record route.
QStringList answerRows(const ApiAnswer& a)
{
    QStringList out;
    for (const QJsonValue& row : a.result().value(QStringLiteral("record")).toArray())
        out << row.toArray()[0].toString() + QLatin1Char('|') + row.toArray()[2].toString();
    return out;
}

QStringList apiRecords(quint16 port, const QString& day)
{
    return answerRows(callApi(port, QStringLiteral("/v18/http/get_records"), recordWindow(day, day)));
}

// Steps the clock seam to `date` at 12:00 local time and stops it there.
void setToday(const QString& date)
{
    Clock::reset();
    Clock::setFrozen(true);
    const QDateTime target(QDate::fromString(date, QStringLiteral("yyyy-MM-dd")), QTime(12, 0));
    Clock::advance(target.toMSecsSinceEpoch() - Clock::nowMs());
}

} // namespace

class TestOperationLog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { WindowFixture::initProgram(); }
    void init();
    void cleanup() { f.reset(); }

    void valuesAreStoredAsTheyAre_data();
    void valuesAreStoredAsTheyAre();
    void dateFile_data();
    void dateFile();
    void rotation_data();
    void rotation();
    void failedMoveKeepsTheLiveDay_data();
    void failedMoveKeepsTheLiveDay();

    void windowMovesYesterdayBeforeTheStartRecord();
    void windowRecordsAfterMidnightGoToTheNewDay();
    void windowStartOnANewDayFilesTheCameraOrderUnderIt();
    void windowStartAfterClockSetBack_data();
    void windowStartAfterClockSetBack();
    void windowClearsAndFlushes();
    void missingLogIsRestoredThroughTheRecordedCommands_data();
    void missingLogIsRestoredThroughTheRecordedCommands();
    void busyLogAtTheStartIsLeftAsItIs();
    void cutLogWriteOnAReadOnlyDisk();
    void heldRecordsMakeRoomAtTheirCap();
    void heldRecordsAreStoredOrToldAtAPlannedEnd();
    void plannedEndWaitsBoundedForHeldStatistics();
    void plannedEndOnAFullDiskTellsTheStatisticsLoss();
    void rowsWaitingForAMoveAreStoredAtTheEnd();
    void junkTemplateNeverBecomesTheLog_data();
    void junkTemplateNeverBecomesTheLog();
    void missingLogNotRestoredRestartsNothing_data();
    void missingLogNotRestoredRestartsNothing();
    void fullDiskAtTheMoveLosesNoRecord();
    void heldRecordsBoxTellsADamagedLog();
    void fullDiskAtAStartOnANewDayKeepsEachDayApart();
    void unwrittenDateFileNeverMisfilesADay();
    void killedMoveKeepsEveryRowOnce_data();
    void killedMoveKeepsEveryRowOnce();
    void dayFileCutByAKillIsReadAfterTheStart();

    void apiReadsEachRowUnderTheClocksDay();
    void apiAnswerWrittenAcrossTheMoveReadsEachDayFromItsFile();

private:
    void buildWindow() { f->buildWindow(); }

    std::unique_ptr<WindowFixture> f;
};

void TestOperationLog::init()
{
    f = std::make_unique<WindowFixture>(WindowFixture::Backup::SameAsRunning);
    QVERIFY2(f->inst->isValid(), qPrintable(f->inst->error()));
    setToday(kDay);
}

void TestOperationLog::valuesAreStoredAsTheyAre_data()
{
    QTest::addColumn<QString>("remarks");
    QTest::addColumn<QString>("account");
    QTest::newRow("single quotes") << QStringLiteral("camera 'left' saved") << QStringLiteral("O'Brien");
    QTest::newRow("statement in a value") << QStringLiteral("x'); DELETE FROM RECORD; --") << QStringLiteral("a', 'b");
    QTest::newRow("double quotes, percent, line end")
        << QStringLiteral("\"%1\" 100% %2\nnext") << QStringLiteral("\"admin\"");
    QTest::newRow("empty") << QString() << QString();
}

void TestOperationLog::valuesAreStoredAsTheyAre()
{
    QFETCH(QString, remarks);
    QFETCH(QString, account);
    RecordLog log;
    QVERIFY(log.insert(row(QStringLiteral("before"))));
    QVERIFY(log.insert(RecordLog::Row{QStringLiteral("10.00.01"), QStringLiteral("操作员"), remarks,
                                      QStringLiteral("operate"), account}));
    log.close();
    QCOMPARE(rowsOf(RecordLog::kFile),
             (QStringList{QStringLiteral("10.00.00|r|before|info|a"),
                          QStringLiteral("10.00.01|操作员|%1|operate|%2").arg(remarks, account)}));
}

void TestOperationLog::dateFile_data()
{
    QTest::addColumn<QByteArray>("content"); // "<none>": no file
    QTest::addColumn<QString>("date");
    QTest::addColumn<bool>("rewritten");
    QTest::addColumn<int>("limit"); // the largest file the disk takes; 0: no limit
    QTest::newRow("a date") << QByteArray("2026-03-13") << QStringLiteral("2026-03-13") << false << 0;
    QTest::newRow("a date and a line end") << QByteArray("2026-03-13\n") << QStringLiteral("2026-03-13") << false << 0;
    QTest::newRow("no file") << QByteArray("<none>") << kDay << true << 0;
    QTest::newRow("empty") << QByteArray("") << kDay << true << 0;
    QTest::newRow("no such day") << QByteArray("2026-02-30") << kDay << true << 0;
    QTest::newRow("not a date") << QByteArray("../../etc/x") << kDay << true << 0;
    QTest::newRow("other form") << QByteArray("14.03.2026") << kDay << true << 0;
    // Half of today's date fits: the file stays as it was, and that is told.
    QTest::newRow("no such day, full disk") << QByteArray("2026-02-30") << kDay << false << 5;
}

// A date that cannot name a day file is never used: the log takes today.
void TestOperationLog::dateFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, date);
    QFETCH(bool, rewritten);
    QFETCH(int, limit);
    QFile::remove(RecordLog::kDateFile);
    if (content != "<none>")
        QVERIFY(writeText(RecordLog::kDateFile, content));
    RecordLog log;
    LogWatch warnings;
    {
        std::unique_ptr<FileSizeLimit> disk;
        if (limit > 0) {
            disk = std::make_unique<FileSizeLimit>(limit);
            QVERIFY(disk->isSet());
        }
        log.loadDate(kDay);
    }
    QCOMPARE(log.date(), date);
    QCOMPARE(fileText(RecordLog::kDateFile), rewritten ? kDay : QString::fromUtf8(content));
    QCOMPARE(warnings.count(QStringLiteral("time.txt not written")), limit > 0 ? 1 : 0);
    // Nothing to rotate on the day it names.
    QVERIFY(!log.rotate(date));
    QVERIFY(QDir(RecordLog::kDayDir).isEmpty());
}

void TestOperationLog::rotation_data()
{
    QTest::addColumn<QStringList>("earlier"); // rows of an older-layout day file already there; empty: none
    QTest::addColumn<QStringList>("kept");    // rows of RECORD/<day>.db afterwards
    QTest::newRow("moved") << QStringList() << QStringList{QStringLiteral("a"), QStringLiteral("b's")};
    QTest::newRow("added to the day file there (clock set back)")
        << QStringList{QStringLiteral("earlier")}
        << QStringList{QStringLiteral("earlier"), QStringLiteral("a"), QStringLiteral("b's")};
}

void TestOperationLog::rotation()
{
    QFETCH(QStringList, earlier);
    QFETCH(QStringList, kept);
    const QString dayFile = RecordLog::kDayDir + QStringLiteral("/") + kDay + QStringLiteral(".db");
    QDir().mkpath(RecordLog::kDayDir);
    if (!earlier.isEmpty())
        writeOldLog(dayFile, earlier);
    QVERIFY(writeText(RecordLog::kDateFile, kDay.toUtf8()));

    RecordLog log;
    log.loadDate(kDay);
    QVERIFY(log.insert(row(QStringLiteral("a"))));
    QVERIFY(log.insert(row(QStringLiteral("b's"))));
    QVERIFY(log.rotate(kNextDay));
    QCOMPARE(remarksOf(dayFile), kept);
    QCOMPARE(rowsOf(dayFile).constLast(), QStringLiteral("10.00.00|r|b's|info|a"));
    QCOMPARE(log.date(), kNextDay);
    QCOMPARE(fileText(RecordLog::kDateFile), kNextDay);
    // The new day starts from the template and takes the next record.
    QCOMPARE(remarksOf(RecordLog::kFile), QStringList());
    QVERIFY(log.insert(row(QStringLiteral("c"))));
    log.close();
    QCOMPARE(remarksOf(RecordLog::kFile), QStringList{QStringLiteral("c")});
    QCOMPARE(remarksOf(dayFile), kept);
    QVERIFY(QFileInfo::exists(RecordLog::kTemplate));
    QCOMPARE(remarksOf(RecordLog::kTemplate), QStringList());
}

void TestOperationLog::failedMoveKeepsTheLiveDay_data()
{
    QTest::addColumn<bool>("dayFileInTheWay");
    QTest::newRow("no day folder") << false;
    QTest::newRow("day file unreadable") << true;
}

// When the day cannot be put away, the template never replaces it: the rows
// and the date stay, and the next check tries again.
void TestOperationLog::failedMoveKeepsTheLiveDay()
{
    QFETCH(bool, dayFileInTheWay);
    const QString dayFile = RecordLog::kDayDir + QStringLiteral("/") + kDay + QStringLiteral(".db");
    if (dayFileInTheWay) {
        QDir().mkpath(dayFile); // a folder where the day file would be
    } else {
        QDir(RecordLog::kDayDir).removeRecursively();
        QVERIFY(writeText(RecordLog::kDayDir, "not a folder"));
    }
    QVERIFY(writeText(RecordLog::kDateFile, kDay.toUtf8()));
    RecordLog log;
    log.loadDate(kDay);
    QVERIFY(log.insert(row(QStringLiteral("a"))));
    QVERIFY(!log.rotate(kNextDay));
    QCOMPARE(log.date(), kDay);
    QCOMPARE(fileText(RecordLog::kDateFile), kDay);
    QVERIFY(log.insert(row(QStringLiteral("b"))));
    log.close();
    QCOMPARE(remarksOf(RecordLog::kFile), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));

    // Once the way is free, the day goes out whole.
    if (dayFileInTheWay)
        QVERIFY(QDir(dayFile).removeRecursively());
    else
        QVERIFY(QFile::remove(RecordLog::kDayDir));
    QVERIFY(log.rotate(kNextDay));
    QCOMPARE(remarksOf(dayFile), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
}

void TestOperationLog::windowMovesYesterdayBeforeTheStartRecord()
{
    QVERIFY(QFile::remove(RecordLog::kFile));
    writeOldLog(RecordLog::kFile, {QStringLiteral("yesterday's")});
    QVERIFY(writeText(RecordLog::kDateFile, kDay.toUtf8()));
    setToday(kNextDay);
    buildWindow();
    const QString dayFile = RecordLog::kDayDir + QStringLiteral("/") + kDay + QStringLiteral(".db");
    QCOMPARE(remarksOf(dayFile), QStringList{QStringLiteral("yesterday's")});
    QCOMPARE(fileText(RecordLog::kDateFile), kNextDay);
    QCOMPARE(f->win->recordLog->date(), kNextDay);
    f->win->FLushAll();
    QCOMPARE(rowsOf(RecordLog::kFile), QStringList{QStringLiteral("12.00.00|未登录|程序启动，相机数0|info|未登录")});
}

// A record written after midnight but before the minute's check moves the
// ended day away first and starts the new day, in a file whose connection
// reopens by itself; the check then finds nothing to do.
void TestOperationLog::windowRecordsAfterMidnightGoToTheNewDay()
{
    QVERIFY(writeText(RecordLog::kDateFile, kDay.toUtf8()));
    buildWindow();
    Clock::advance(12 * 3600 * 1000); // 00:00:00 of the next day
    f->win->InsertRecord(QStringLiteral("first"), QStringLiteral("run"));
    f->win->SlotCheckDate();
    f->win->InsertRecord(QStringLiteral("second"), QStringLiteral("operate"));
    f->win->FLushAll();
    const QString dayFile = RecordLog::kDayDir + QStringLiteral("/") + kDay + QStringLiteral(".db");
    QCOMPARE(rowsOf(dayFile), QStringList{QStringLiteral("12.00.00|未登录|程序启动，相机数0|info|未登录")});
    QCOMPARE(rowsOf(RecordLog::kFile), (QStringList{QStringLiteral("00.00.00|未登录|first|run|未登录"),
                                                    QStringLiteral("00.00.00|未登录|second|operate|未登录")}));
    QCOMPARE(fileText(RecordLog::kDateFile), kNextDay);
    QCOMPARE(f->win->dateCheckTimer->interval(), 60000);
}

// The first start with the cameras there stores their order and writes a
// record for it before the start's daily check: the ended day moves away
// first, so those records are of the day they were written on.
void TestOperationLog::windowStartOnANewDayFilesTheCameraOrderUnderIt()
{
    QVERIFY(QFile::remove(RecordLog::kFile));
    writeOldLog(RecordLog::kFile, {QStringLiteral("yesterday's")});
    QVERIFY(writeText(RecordLog::kDateFile, kDay.toUtf8()));
    setToday(kNextDay);
    f->build(1);
    const quint16 port = startApi(*f->inst);
    QVERIFY(port != 0);
    QCOMPARE(apiRecords(port, kDay), QStringList{kDay + QStringLiteral(" 01:02:03|yesterday's")});
    QCOMPARE(apiRecords(port, kNextDay), (QStringList{kNextDay + QStringLiteral(" 12:00:00|Save SN 1: C0"),
                                                      kNextDay + QStringLiteral(" 12:00:00|程序启动，相机数1")}));
}

void TestOperationLog::windowStartAfterClockSetBack_data()
{
    QTest::addColumn<QString>("heldDay"); // the day RECORD.db holds at the stop
    QTest::addColumn<QString>("startAt"); // the clock at the start
    QTest::newRow("by hours on the same day") << kNextDay << kNextDay + QStringLiteral(" 09:00:00");
    QTest::newRow("by hours across midnight") << kNextDay << kDay + QStringLiteral(" 23:00:00");
    QTest::newRow("by days") << QStringLiteral("2026-03-17") << kDay + QStringLiteral(" 12:00:00");
}

// Started after the clock was set back: the day RECORD.db holds stays under
// its own date (kept in "./RECORD" when the clock names another day) and the
// log goes on with the clock's day, which is added to its day file kept
// already at the next move.
void TestOperationLog::windowStartAfterClockSetBack()
{
    QFETCH(QString, heldDay);
    QFETCH(QString, startAt);
    const auto dayFile = [](const QString& day) {
        return RecordLog::kDayDir + QStringLiteral("/") + day + QStringLiteral(".db");
    };
    QDir().mkpath(RecordLog::kDayDir);
    writeDayFile(dayFile(kDay), {QStringLiteral("kept before")});
    QVERIFY(QFile::remove(RecordLog::kFile));
    writeDayFile(RecordLog::kFile, {QStringLiteral("held")});
    QVERIFY(writeText(RecordLog::kDateFile, heldDay.toUtf8()));
    const QDateTime start = QDateTime::fromString(startAt, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    Clock::advance(start.toMSecsSinceEpoch() - Clock::nowMs());
    const QString today = start.date().toString(QStringLiteral("yyyy-MM-dd"));
    const QString started = QStringLiteral("程序启动，相机数0");
    buildWindow();
    QCOMPARE(fileText(RecordLog::kDateFile), today);
    if (heldDay == today) {
        QVERIFY(!QFileInfo::exists(dayFile(heldDay)));
    } else {
        QCOMPARE(remarksOf(dayFile(heldDay)), QStringList{QStringLiteral("held")});
        QCOMPARE(remarksOf(dayFile(kDay)), QStringList{QStringLiteral("kept before")});
    }

    Clock::advance(start.secsTo(QDateTime(start.date().addDays(1), QTime(0, 0, 30))) * 1000);
    f->win->SlotCheckDate();
    f->win->FLushAll();
    QStringList todays = heldDay == today ? QStringList{QStringLiteral("held")} : QStringList();
    if (today == kDay)
        todays.prepend(QStringLiteral("kept before"));
    todays << started;
    QCOMPARE(remarksOf(dayFile(today)), todays);
    if (heldDay != today)
        QCOMPARE(remarksOf(dayFile(heldDay)), QStringList{QStringLiteral("held")});
    QCOMPARE(remarksOf(RecordLog::kFile), QStringList());
}

void TestOperationLog::windowClearsAndFlushes()
{
    buildWindow();
    f->win->InsertRecord(QStringLiteral("x"), QStringLiteral("set"));
    QVERIFY(f->win->CheckRoot());
    f->win->ClearRecord();
    f->para->isPswUsed = 1;
    // With the parameter lock on, the login for the system-parameter right
    // is asked; cancelled, the clearing is refused.
    ModalAnswerer::answerNext(false);
    QVERIFY(!f->win->CheckRoot());
    f->win->FLushAll();
    QVERIFY(!f->win->recordLog->isOpen());
    QCOMPARE(remarksOf(RecordLog::kFile), QStringList());
    f->win->InsertRecord(QStringLiteral("after"), QStringLiteral("operate"));
    QVERIFY(f->win->recordLog->isOpen());
    f->win->FLushAll();
    QCOMPARE(remarksOf(RecordLog::kFile), QStringList{QStringLiteral("after")});
}

// A RECORD.db that is not there, or is no log (empty, cut, not a
// database), is put back from the template and the machine restarts.
void TestOperationLog::missingLogIsRestoredThroughTheRecordedCommands_data()
{
    QTest::addColumn<int>("keep"); // bytes of the log left; -1: no file
    QTest::addColumn<QByteArray>("junk");
    QTest::newRow("missing") << -1 << QByteArray();
    QTest::newRow("empty") << 0 << QByteArray();
    QTest::newRow("cut after its header") << 100 << QByteArray();
    QTest::newRow("not a database") << -1 << QByteArray(8192, 'z');
}

void TestOperationLog::missingLogIsRestoredThroughTheRecordedCommands()
{
    QFETCH(int, keep);
    QFETCH(QByteArray, junk);
    const QByteArray log = TestInstall::readFile(RecordLog::kFile);
    QVERIFY(QFile::remove(RecordLog::kFile));
    if (keep >= 0)
        QVERIFY(writeText(RecordLog::kFile, log.left(keep)));
    if (!junk.isEmpty())
        QVERIFY(writeText(RecordLog::kFile, junk));
    QString seen;
    ModalAnswerer::answerNext(true, 5000, &seen);
    buildWindow();
    QCOMPARE(seen, gaLanStr[135][0]);
    QCOMPARE(CommandRunner::instance().recorded(), (QStringList{QStringLiteral("sync"), QStringLiteral("reboot")}));
    // The template is in place, and the window goes on with it until the restart.
    f->win->FLushAll();
    QCOMPARE(remarksOf(RecordLog::kFile), QStringList{QStringLiteral("程序启动，相机数0")});
}

// A RECORD.db that another connection holds through the start is no
// damaged one: it is neither replaced nor a restart asked, and the records
// of the start go in once it is free.
void TestOperationLog::busyLogAtTheStartIsLeftAsItIs()
{
    QVERIFY(writeText(RecordLog::kDateFile, kDay.toUtf8()));
    writeDayFile(QStringLiteral("held.db"), {});
    QVERIFY(QFile::remove(RecordLog::kFile) && QFile::rename(QStringLiteral("held.db"), RecordLog::kFile));
    {
        TestDb holder(RecordLog::kFile, QStringLiteral("holder"));
        holder.exec(QStringLiteral("insert into RECORD values ('01.02.03', 'x', 'before', 'info', 'a')"));
        holder.exec(QStringLiteral("BEGIN EXCLUSIVE"));
        const double scale = Clock::scale();
        Clock::setScale(0); // the wait for the file passes at once
        buildWindow();
        Clock::setScale(scale);
        holder.exec(QStringLiteral("ROLLBACK"));
    }
    QCOMPARE(CommandRunner::instance().recorded().count(QStringLiteral("reboot")), 0);
    f->win->FLushAll();
    QCOMPARE(remarksOf(RecordLog::kFile), (QStringList{QStringLiteral("before"), QStringLiteral("程序启动，相机数0")}));
}

// A write of RECORD.db that a kill cut (its journal beside it) on a disk
// that is read-only at the start is no damaged log: no warning, no
// restore, no restart, the file and its journal as they were and no file
// of the installation removed or renamed; the window starts. The records
// it cannot store wait in memory, told as such on the screen and, at a
// planned end, in the log, never taken for stored. Once the disk can be
// written again the cut write is rolled back and they go in after the rows
// before it.
void TestOperationLog::cutLogWriteOnAReadOnlyDisk()
{
    QVERIFY(writeText(RecordLog::kDateFile, kDay.toUtf8()));
    writeDayFile(QStringLiteral("log.db"), {QStringLiteral("before")});
    QVERIFY(QFile::remove(RecordLog::kFile) && QFile::rename(QStringLiteral("log.db"), RecordLog::kFile));
    QVERIFY(cutWrite(RecordLog::kFile, CutAt::BeforeCommit, [](QSqlQuery& q) {
        q.prepare(QStringLiteral("insert into RECORD values ('01.02.03', 'x', ?, 'info', 'a')"));
        for (int i = 0; i < 200; ++i) {
            q.addBindValue(QString(1000, QLatin1Char('c')));
            if (!q.exec())
                return false;
        }
        return true;
    }));
    const QByteArray file = TestInstall::readFile(RecordLog::kFile);
    const QByteArray journal = TestInstall::readFile(RecordLog::kFile + QStringLiteral("-journal"));
    QVERIFY(!journal.isEmpty());
    const auto listing = [] {
        return QDir().entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    };
    const QStringList files = listing();
    UserWarnings warned;
    LogWatch log;
    {
        ReadOnlyFolder readOnly(QDir::currentPath());
        QVERIFY2(readOnly.isSet(), qPrintable(readOnly.error()));
        QStringList boxes; // answered, should one come
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&] {
            if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                boxes << box->property("text").toString();
                box->reject();
            }
        });
        answer.start(10);
        buildWindow();
        QVERIFY(f->win);
        f->win->InsertRecord(QStringLiteral("while read-only"), QStringLiteral("run"));
        QCOMPARE(boxes, QStringList());
        QCOMPARE(warned.texts, QStringList());
        QCOMPARE(CommandRunner::instance().recorded(), QStringList());
        QCOMPARE(log.count(QStringLiteral("restored|damaged|no log")), 0);
        QCOMPARE(TestInstall::readFile(RecordLog::kFile), file);
        QCOMPARE(TestInstall::readFile(RecordLog::kFile + QStringLiteral("-journal")), journal);
        QCOMPARE(listing(), files);
        // Held, and the operator told so.
        QCOMPARE(f->win->recordLog->heldRows(), 2);
        QVERIFY(f->win->recordsNoticeBox && f->win->recordsNoticeBox->isVisible());
        QVERIFY2(f->win->recordsNoticeBox->text().startsWith(QStringLiteral("操作记录暂时无法保存")),
                 qPrintable(f->win->recordsNoticeBox->text()));
        f->win->FLushAll();
        QCOMPARE(log.count(QStringLiteral("2 records could not be stored and are lost")), 1);
    }
    f->win->InsertRecord(QStringLiteral("writable again"), QStringLiteral("run"));
    QCOMPARE(f->win->recordLog->heldRows(), 0);
    f->win->FLushAll();
    QVERIFY(!QFileInfo::exists(RecordLog::kFile + QStringLiteral("-journal")));
    QCOMPARE(remarksOf(RecordLog::kFile),
             (QStringList{QStringLiteral("before"), QStringLiteral("程序启动，相机数0"),
                          QStringLiteral("while read-only"), QStringLiteral("writable again")}));
    TestDb db(RecordLog::kFile);
    QCOMPARE(db.rows(QStringLiteral("PRAGMA integrity_check")), QList<QStringList>{{"ok"}});
}

// Records wait in memory while no file can take them, up to their cap;
// beyond it a record is lost, and that is logged. Once a file can take them,
// the next record goes in after all of them, not lost at the cap.
void TestOperationLog::heldRecordsMakeRoomAtTheirCap()
{
    QVERIFY(writeText(RecordLog::kDateFile, kDay.toUtf8()));
    const QByteArray templ = TestInstall::readFile(RecordLog::kTemplate);
    QVERIFY(QFile::remove(RecordLog::kFile));
    QVERIFY(QFile::remove(RecordLog::kTemplate)); // nothing to make RECORD.db from
    RecordLog log;
    log.loadDate(kDay);
    QStringList held;
    for (int i = 0; i < RecordLog::kMaxHeldRows; ++i) {
        held << QString::number(i);
        log.insert(row(held.last()));
    }
    QCOMPARE(log.heldRows(), RecordLog::kMaxHeldRows);
    LogWatch watch;
    QVERIFY(!log.insert(row(QStringLiteral("beyond the cap"))));
    QCOMPARE(watch.count(QStringLiteral("further ones are lost")), 1);

    QVERIFY(writeText(RecordLog::kTemplate, templ)); // RECORD.db can be made again
    QVERIFY(log.insert(row(QStringLiteral("next"))));
    QCOMPARE(log.heldRows(), 0);
    log.close();
    QCOMPARE(remarksOf(RecordLog::kFile), held + QStringList{QStringLiteral("next")});
}

// Before a planned restart the records held in memory go in when they can;
// the ones that cannot are told as lost, never dropped without a word.
void TestOperationLog::heldRecordsAreStoredOrToldAtAPlannedEnd()
{
    QVERIFY(writeText(RecordLog::kDateFile, kDay.toUtf8()));
    buildWindow();
    const QByteArray templ = TestInstall::readFile(RecordLog::kTemplate);
    f->win->FLushAll();
    QVERIFY(QFile::remove(RecordLog::kFile));
    QVERIFY(QFile::remove(RecordLog::kTemplate)); // nothing to make RECORD.db from
    f->win->InsertRecord(QStringLiteral("held 1"), QStringLiteral("run"));
    f->win->InsertRecord(QStringLiteral("held 2"), QStringLiteral("run"));
    {
        LogWatch watch;
        f->win->FLushAll();
        QCOMPARE(watch.count(QStringLiteral("2 records could not be stored and are lost")), 1);
    }
    // The file can be made again by the end: they are stored, nothing is lost.
    QVERIFY(writeText(RecordLog::kTemplate, templ));
    LogWatch watch;
    f->win->closeRecordLog();
    QCOMPARE(watch.count(QStringLiteral("could not be stored")), 0);
    QCOMPARE(remarksOf(RecordLog::kFile), (QStringList{QStringLiteral("held 1"), QStringLiteral("held 2")}));
}

// A restart or power-off from the panel stores the statistics first, but
// waits a bounded time only for a ResStatistics.db another program holds:
// the end goes on (the operation log stored, the file left as it is), and
// the store goes through once the file is free while the program still runs.
void TestOperationLog::plannedEndWaitsBoundedForHeldStatistics()
{
    buildWindow();
    f->win->InsertRecord(QStringLiteral("before the restart"), QStringLiteral("operate"));
    auto holder = std::make_unique<TestDb>(ResStatisticsDatabase::kLiveFile, QStringLiteral("holder"));
    holder->exec(QStringLiteral("BEGIN IMMEDIATE"));
    LogWatch log;
    f->win->FLushAll();
    QCOMPARE(log.count(QStringLiteral("^statistics: ResStatistics.db not stored within 2000 ms at the end")), 1);
    QCOMPARE(remarksOf(RecordLog::kFile),
             (QStringList{QStringLiteral("程序启动，相机数0"), QStringLiteral("before the restart")}));
    holder.reset();
    QVERIFY(ResStatisticsParam::flushInstance());
    QCOMPARE(log.count(QStringLiteral("not saved|failed")), 0);
}

// A restart or power-off from the panel on a full disk: the statistics
// store fails and the log says that the counts since the last store are
// lost, as it does for the operation log's rows.
void TestOperationLog::plannedEndOnAFullDiskTellsTheStatisticsLoss()
{
    buildWindow();
    QVERIFY(ResStatisticsParam::flushInstance());
    ResStatisticsParam::getInstance()->addRecord(1, 10, {false}, true); // a count since the last store
    LogWatch log;
    {
        FileSizeLimit full(0);
        QVERIFY(full.isSet());
        f->win->FLushAll();
    }
    QCOMPARE(log.count(QStringLiteral("^statistics: ResStatistics.db not stored at the end; the counts since its "
                                      "last store are lost")),
             1);
    // Room again: stored, nothing more told.
    QVERIFY(ResStatisticsParam::flushAtEnd());
    QCOMPARE(log.count(QStringLiteral("^statistics: ")), 1);
}

// The disk was full at the day change and has room again, but no record
// or check came since: the end makes the move and stores the new day's rows.
void TestOperationLog::rowsWaitingForAMoveAreStoredAtTheEnd()
{
    QVERIFY(writeText(RecordLog::kDateFile, kDay.toUtf8()));
    RecordLog log;
    log.loadDate(kDay);
    QVERIFY(log.insert(row(QStringLiteral("of the day"))));
    {
        const FileSizeLimit full(0);
        QVERIFY(full.isSet());
        QVERIFY(!log.insert(row(QStringLiteral("of the next day")), kNextDay));
    }
    QCOMPARE(log.date(), kDay);
    LogWatch watch;
    QVERIFY(log.flushBeforeEnd());
    QCOMPARE(watch.count(QStringLiteral("could not be stored")), 0);
    log.close();
    QCOMPARE(remarksOf(RecordLog::kDayDir + QStringLiteral("/") + kDay + QStringLiteral(".db")),
             QStringList{QStringLiteral("of the day")});
    QCOMPARE(remarksOf(RecordLog::kFile), QStringList{QStringLiteral("of the next day")});
}

// A template that is no log is never copied into its place: the records
// wait, and go in once it is whole again, where a copy would have held
// them in memory for ever.
void TestOperationLog::junkTemplateNeverBecomesTheLog_data()
{
    QTest::addColumn<bool>("atTheMove"); // else RECORD.db is missing
    QTest::addColumn<QByteArray>("junk");
    QTest::newRow("log missing, empty template") << false << QByteArray();
    QTest::newRow("log missing, template not a database") << false << QByteArray(8192, 'z');
    QTest::newRow("daily move, empty template") << true << QByteArray();
}

void TestOperationLog::junkTemplateNeverBecomesTheLog()
{
    QFETCH(bool, atTheMove);
    QFETCH(QByteArray, junk);
    QVERIFY(writeText(RecordLog::kDateFile, kDay.toUtf8()));
    const QByteArray templ = TestInstall::readFile(RecordLog::kTemplate);
    QVERIFY(writeText(RecordLog::kTemplate, junk));
    RecordLog log;
    log.loadDate(kDay);
    if (atTheMove) {
        QVERIFY(log.insert(row(QStringLiteral("a"))));
        QVERIFY(!log.rotate(kNextDay));
        QCOMPARE(log.date(), kDay);
        QCOMPARE(remarksOf(RecordLog::kFile), QStringList{QStringLiteral("a")});
    } else {
        QVERIFY(QFile::remove(RecordLog::kFile));
        QVERIFY(!log.insert(row(QStringLiteral("a"))));
        QVERIFY(!QFileInfo::exists(RecordLog::kFile));
    }
    QVERIFY(writeText(RecordLog::kTemplate, templ));
    if (atTheMove)
        QVERIFY(log.rotate(kNextDay));
    QVERIFY(log.insert(row(QStringLiteral("b"))));
    QCOMPARE(log.heldRows(), 0);
    log.close();
    if (atTheMove) {
        QCOMPARE(remarksOf(RecordLog::kDayDir + QStringLiteral("/") + kDay + QStringLiteral(".db")),
                 QStringList{QStringLiteral("a")});
        QCOMPARE(remarksOf(RecordLog::kFile), QStringList{QStringLiteral("b")});
    } else {
        QCOMPARE(remarksOf(RecordLog::kFile), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    }
}

// A missing RECORD.db whose template cannot be copied (a full disk, no
// template) restarts nothing: the start goes on, the operator is told which
// file and why, and the log makes the file at its next check once it can,
// with the records written meanwhile.
void TestOperationLog::missingLogNotRestoredRestartsNothing_data()
{
    QTest::addColumn<bool>("diskFull"); // else the template is missing
    QTest::newRow("full disk") << true;
    QTest::newRow("template missing") << false;
}

void TestOperationLog::missingLogNotRestoredRestartsNothing()
{
    QFETCH(bool, diskFull);
    QVERIFY(QFile::remove(RecordLog::kFile));
    QVERIFY(writeText(RecordLog::kDateFile, kDay.toUtf8()));
    const QByteArray templ = TestInstall::readFile(RecordLog::kTemplate);
    QVERIFY(templ.size() > 4096);
    UserWarnings warned;
    QString seen;
    ModalAnswerer::answerNext(true, 5000, &seen);
    {
        std::unique_ptr<FileSizeLimit> full;
        if (diskFull) {
            full = std::make_unique<FileSizeLimit>(4096); // less than the template
            QVERIFY(full->isSet());
        } else {
            QVERIFY(QFile::remove(RecordLog::kTemplate));
        }
        buildWindow();
    }
    QCOMPARE(seen, gaLanStr[135][0]);
    QVERIFY2(!CommandRunner::instance().recorded().contains(QStringLiteral("reboot")),
             qPrintable(CommandRunner::instance().recorded().join(QLatin1Char(' '))));
    QCOMPARE(warned.texts.size(), 1);
    QVERIFY2(warned.texts.first().startsWith(QStringLiteral("RECORD.db ")), qPrintable(warned.texts.first()));
    QVERIFY(!QFileInfo::exists(RecordLog::kFile));

    // Room again (or the template back): the next check makes the log.
    if (!diskFull)
        QVERIFY(writeText(RecordLog::kTemplate, templ));
    Clock::advance(60 * 1000);
    f->win->SlotCheckDate();
    f->win->InsertRecord(QStringLiteral("later"), QStringLiteral("run"));
    f->win->FLushAll();
    QCOMPARE(remarksOf(RecordLog::kFile), (QStringList{QStringLiteral("程序启动，相机数0"), QStringLiteral("later")}));
    QCOMPARE(CommandRunner::instance().recorded().count(QStringLiteral("reboot")), 0);
}

// The disk is full from just before midnight until after the minute's
// check: the ended day stays where it is until the new day's file can be
// made; what is written while nothing can take it waits in memory and is
// stored, each record under the day it was written on, once there is room.
void TestOperationLog::fullDiskAtTheMoveLosesNoRecord()
{
    QVERIFY(writeText(RecordLog::kDateFile, kDay.toUtf8()));
    buildWindow();
    const quint16 port = startApi(*f->inst);
    QVERIFY(port != 0);
    LogWatch log;
    Clock::advance(12 * 3600 * 1000 - 5000); // 23:59:55
    {
        const FileSizeLimit full(0);
        QVERIFY(full.isSet());
        f->win->InsertRecord(QStringLiteral("before midnight"), QStringLiteral("run"));
        Clock::advance(45 * 1000); // 00:00:40 of the next day
        f->win->SlotCheckDate();
        Clock::advance(10 * 1000);
        f->win->InsertRecord(QStringLiteral("while full"), QStringLiteral("run"));
        // The operator is told that records wait.
        const WarnBox* told = f->win->recordsNoticeBox;
        QVERIFY(told && told->isVisible());
        QVERIFY2(told->text().startsWith(QStringLiteral("操作记录暂时无法保存")) &&
                     told->text().contains(QStringLiteral("请腾出磁盘空间")),
                 qPrintable(told->text()));
    }
    Clock::advance(25 * 1000); // 00:01:15, room again
    f->win->InsertRecord(QStringLiteral("API: 清除计数"), QStringLiteral("API"));
    Clock::advance(25 * 1000); // 00:01:40, the next check
    f->win->SlotCheckDate();
    f->win->InsertRecord(QStringLiteral("after the check"), QStringLiteral("run"));

    QCOMPARE(apiRecords(port, kDay), (QStringList{kDay + QStringLiteral(" 12:00:00|程序启动，相机数0"),
                                                  kDay + QStringLiteral(" 23:59:55|before midnight")}));
    QCOMPARE(apiRecords(port, kNextDay), (QStringList{kNextDay + QStringLiteral(" 00:00:50|while full"),
                                                      kNextDay + QStringLiteral(" 00:01:15|API: 清除计数"),
                                                      kNextDay + QStringLiteral(" 00:01:40|after the check")}));
    QCOMPARE(fileText(RecordLog::kDateFile), kNextDay);
    QCOMPARE(log.count(QStringLiteral("record lost")), 0);
}

// RECORD.db and its template both no log at the start: the restore is
// refused and told, and the records of the start wait in memory. Free disk
// space would not help: the box about them names the damaged files.
void TestOperationLog::heldRecordsBoxTellsADamagedLog()
{
    QVERIFY(writeText(RecordLog::kFile, QByteArray(8192, 'z')));
    QVERIFY(writeText(RecordLog::kTemplate, QByteArray(8192, 'z')));
    UserWarnings warned;
    ModalAnswerer::answerNext(true);
    buildWindow();
    QCOMPARE(warned.texts.size(), 1); // the restore's own warning
    QVERIFY(f->win->recordLog->heldRows() > 0);
    // Shown once the window is built.
    QVERIFY(f->win->recordsNoticeBox && f->win->recordsNoticeBox->isVisible());
    const QString text = f->win->recordsNoticeBox->text();
    QVERIFY2(text.startsWith(QStringLiteral("操作记录暂时无法保存")) && text.contains(QStringLiteral("已损坏")) &&
                 !text.contains(QStringLiteral("磁盘空间")),
             qPrintable(text));
}

// A start on a new day with the disk full: the ended day cannot move, and
// the start's records wait for the new day's file, never filed under the
// ended day once there is room.
void TestOperationLog::fullDiskAtAStartOnANewDayKeepsEachDayApart()
{
    QVERIFY(writeText(RecordLog::kDateFile, kDay.toUtf8()));
    {
        RecordLog log;
        log.loadDate(kDay);
        QVERIFY(log.insert(row(QStringLiteral("of the day before"))));
    }
    setToday(kNextDay);
    {
        const FileSizeLimit full(0);
        QVERIFY(full.isSet());
        buildWindow();
        f->win->InsertRecord(QStringLiteral("while full"), QStringLiteral("run"));
    }
    QCOMPARE(f->win->recordLog->date(), kDay);
    Clock::advance(45 * 1000); // room again, the next check
    f->win->SlotCheckDate();
    f->win->InsertRecord(QStringLiteral("after"), QStringLiteral("run"));
    const quint16 port = startApi(*f->inst);
    QVERIFY(port != 0);
    QCOMPARE(apiRecords(port, kDay), QStringList{kDay + QStringLiteral(" 10:00:00|of the day before")});
    QCOMPARE(apiRecords(port, kNextDay), (QStringList{kNextDay + QStringLiteral(" 12:00:00|程序启动，相机数0"),
                                                      kNextDay + QStringLiteral(" 12:00:00|while full"),
                                                      kNextDay + QStringLiteral(" 12:00:45|after")}));
}

// "time.txt" cannot be written when the start moves an earlier day away:
// the new day's records never end up under the earlier day, also after a
// restart.
void TestOperationLog::unwrittenDateFileNeverMisfilesADay()
{
    const QString earlier = QStringLiteral("2026-03-10");
    QVERIFY(writeText(RecordLog::kDateFile, earlier.toUtf8()));
    {
        RecordLog log;
        QVERIFY(log.insert(row(QStringLiteral("of the earlier day"))));
    }
    std::unique_ptr<FileSizeLimit> full;
    RecordLog::setMoveSeam([&](RecordLog::MoveStep step) {
        if (step == RecordLog::MoveStep::NextFileMade)
            full = std::make_unique<FileSizeLimit>(0);
    });
    auto noSeam = qScopeGuard([] { RecordLog::setMoveSeam(nullptr); });
    {
        LogWatch log;
        RecordLog first;
        first.loadDate(kDay);
        QCOMPARE(first.date(), earlier);
        first.rotate(kDay);
        QVERIFY(full);
        QCOMPARE(log.count(QStringLiteral("time.txt not written")), 1);
        full.reset(); // room again
        first.insert(row(QStringLiteral("of today")));
    }
    RecordLog::setMoveSeam(nullptr);

    RecordLog next;
    next.loadDate(kDay);
    next.rotate(kDay);
    next.close();
    const QString earlierFile = RecordLog::kDayDir + QStringLiteral("/") + earlier + QStringLiteral(".db");
    QCOMPARE(remarksOf(earlierFile), QStringList{QStringLiteral("of the earlier day")});
    QCOMPARE(remarksOf(RecordLog::kFile), QStringList{QStringLiteral("of today")});
    QCOMPARE(fileText(RecordLog::kDateFile), kDay);
}

// The program is killed at each step of the daily move: the next start
// keeps every row once and finds the new day's file. When the clock was set
// back to a day kept already, the move adds the live rows to its day file.
void TestOperationLog::killedMoveKeepsEveryRowOnce_data()
{
    QTest::addColumn<int>("keptRows"); // in the day file before the move; -1: no day file
    QTest::addColumn<RecordLog::MoveStep>("step");
    QTest::newRow("new file made") << -1 << RecordLog::MoveStep::NextFileMade;
    QTest::newRow("moved") << -1 << RecordLog::MoveStep::DayKept;
    QTest::newRow("moved, date written") << -1 << RecordLog::MoveStep::DateWritten;
    QTest::newRow("added to the day file there") << 4 << RecordLog::MoveStep::DayKept;
    QTest::newRow("added, date written") << 4 << RecordLog::MoveStep::DateWritten;
}

void TestOperationLog::killedMoveKeepsEveryRowOnce()
{
    QFETCH(int, keptRows);
    QFETCH(RecordLog::MoveStep, step);
    const QString dayFile = RecordLog::kDayDir + QStringLiteral("/") + kDay + QStringLiteral(".db");
    QDir().mkpath(RecordLog::kDayDir);
    QStringList kept;
    for (int i = 0; i < keptRows; ++i)
        kept << QStringLiteral("kept %1").arg(i);
    if (keptRows >= 0)
        writeDayFile(dayFile, kept);
    QVERIFY(writeText(RecordLog::kDateFile, kDay.toUtf8()));
    QStringList live;
    {
        RecordLog log;
        log.loadDate(kDay);
        for (int i = 0; i < 14; ++i) {
            live << QStringLiteral("live %1").arg(i);
            QVERIFY(log.insert(row(live.last())));
        }
    }
    const ChildEnd end = runInChild([step] {
        RecordLog::setMoveSeam([step](RecordLog::MoveStep at) {
            if (at == step)
                killHere();
        });
        RecordLog log;
        log.loadDate(kDay);
        log.rotate(kNextDay);
    });
    QCOMPARE(end, ChildEnd::Killed);
    if (step == RecordLog::MoveStep::NextFileMade)
        QCOMPARE(remarksOf(RecordLog::kFile), live);
    else
        QCOMPARE(remarksOf(dayFile), kept + live);

    // The next start, as the main window makes it: nothing of the cut move
    // is left beside.
    QVERIFY(RecordLog::finishMove());
    QVERIFY(!QFileInfo::exists(RecordLog::kNextFile));
    {
        RecordLog log;
        log.loadDate(kNextDay);
        log.rotate(kNextDay);
        QVERIFY(log.insert(row(QStringLiteral("next day"))));
    }
    QCOMPARE(remarksOf(dayFile), kept + live);
    QCOMPARE(remarksOf(RecordLog::kFile), QStringList{QStringLiteral("next day")});
    QCOMPARE(fileText(RecordLog::kDateFile), kNextDay);
}

// A kill while rows went into a kept day file (held rows, or a day the
// clock was set back to) leaves its journal beside it; the next start rolls
// the cut write back, so the read-only record answers read that day.
void TestOperationLog::dayFileCutByAKillIsReadAfterTheStart()
{
    const QString dayBefore = QStringLiteral("2026-03-13");
    const QString dayFile = RecordLog::kDayDir + QStringLiteral("/") + dayBefore + QStringLiteral(".db");
    QDir().mkpath(RecordLog::kDayDir);
    writeDayFile(dayFile, {QStringLiteral("the day before")});
    const ChildEnd end = runInChild([dayFile] {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("cut"));
        db.setDatabaseName(dayFile);
        if (!db.open())
            return;
        QSqlQuery q(db);
        // A small cache writes the rows into the file before the commit.
        q.exec(QStringLiteral("PRAGMA cache_size=1"));
        q.exec(QStringLiteral("BEGIN"));
        for (int i = 0; i < 2000; ++i)
            q.exec(QStringLiteral("insert into RECORD values ('02.00.00', 'x', '%1', 'info', 'a')")
                       .arg(QString(200, QLatin1Char('r'))));
        killHere();
    });
    QCOMPARE(end, ChildEnd::Killed);
    QVERIFY(QFileInfo::exists(dayFile + QStringLiteral("-journal")));

    QVERIFY(writeText(RecordLog::kDateFile, kDay.toUtf8()));
    buildWindow();
    const quint16 port = startApi(*f->inst);
    QVERIFY(port != 0);
    QCOMPARE(apiRecords(port, dayBefore), QStringList{dayBefore + QStringLiteral(" 01:02:03|the day before")});
    QVERIFY(!QFileInfo::exists(dayFile + QStringLiteral("-journal")));
}

// Each row is answered under the clock's day when it was written: in the
// first seconds after midnight (before the minute's check) and after the
// clock was set back to a day kept already and forward again, without a
// check between. A day kept in "./RECORD" and open again is read from both.
void TestOperationLog::apiReadsEachRowUnderTheClocksDay()
{
    QVERIFY(writeText(RecordLog::kDateFile, kDay.toUtf8()));
    buildWindow();
    const quint16 port = startApi(*f->inst);
    QVERIFY(port != 0);
    const QString started = kDay + QStringLiteral(" 12:00:00|程序启动，相机数0");
    Clock::advance((12 * 3600 + 5) * 1000); // 00:00:05 of the next day
    f->win->InsertRecord(QStringLiteral("after midnight"), QStringLiteral("run"));
    QCOMPARE(apiRecords(port, kDay), QStringList{started});
    QCOMPARE(apiRecords(port, kNextDay), QStringList{kNextDay + QStringLiteral(" 00:00:05|after midnight")});

    // Back to the day that is kept already, and forward again.
    Clock::advance(-24 * 3600 * 1000);
    f->win->InsertRecord(QStringLiteral("set back"), QStringLiteral("operate"));
    Clock::advance(24 * 3600 * 1000 + 10 * 1000);
    f->win->InsertRecord(QStringLiteral("set forward"), QStringLiteral("operate"));
    QCOMPARE(apiRecords(port, kDay), (QStringList{started, kDay + QStringLiteral(" 00:00:05|set back")}));
    QCOMPARE(apiRecords(port, kNextDay), (QStringList{kNextDay + QStringLiteral(" 00:00:05|after midnight"),
                                                      kNextDay + QStringLiteral(" 00:00:15|set forward")}));
}

// An answer is written day by day on a thread of its own: a move of the day
// between two of its days leaves every day read from the file holding it
// then, never the new day's rows under the old date.
void TestOperationLog::apiAnswerWrittenAcrossTheMoveReadsEachDayFromItsFile()
{
    const QString dayBefore = QStringLiteral("2026-03-13");
    QDir().mkpath(RecordLog::kDayDir);
    writeDayFile(RecordLog::kDayDir + QStringLiteral("/") + dayBefore + QStringLiteral(".db"),
                 {QStringLiteral("the day before")});
    QVERIFY(writeText(RecordLog::kDateFile, kDay.toUtf8()));
    buildWindow();
    const quint16 port = startApi(*f->inst);
    QVERIFY(port != 0);
    Clock::advance((12 * 3600 - 2) * 1000); // 23:59:58

    RecordWriterHold writer;
    ApiCall ask(port, QStringLiteral("/v18/http/get_records"), recordWindow(dayBefore, kDay));
    QVERIFY(writer.waitHeld(kWaitMs));
    Clock::advance(22 * 1000); // 00:00:20 of the next day
    f->win->SlotCheckDate();
    f->win->InsertRecord(QStringLiteral("new day"), QStringLiteral("run"));
    writer.release();
    const ApiAnswer a = ask.answer();
    QCOMPARE(a.status, 200);
    QCOMPARE(answerRows(a), (QStringList{dayBefore + QStringLiteral(" 01:02:03|the day before"),
                                         kDay + QStringLiteral(" 12:00:00|程序启动，相机数0")}));
    QCOMPARE(writer.days(), (QStringList{dayBefore, kDay}));
}

QTEST_MAIN(TestOperationLog)
#include "tst_operationlog.moc"

// The statistics export: the files of a range, our exporter run on them
// (arguments, progress), its folders moved onto the disk the export pick
// mounted (under the mapped root), failures reported; and the whole road
// from the export button through the disk question and the date dialog.
#include <QApplication>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPointer>
#include <QtTest>
#include <functional>
#include <memory>

#include "../stats/statsfiles.h"
#include "core/main.h"
#include "core/maininit.h"
#include "diskfaults.h"
#include "fakedisks.h"
#include "logwatch.h"
#include "monitor/exportresultworker.h"
#include "monitor/findau.h"
#include "monitor/statisticswidget.h"
#include "platform/commandrunner.h"
#include "platform/syspaths.h"
#include "stats/resstatisticsparam.h"
#include "testdb.h"
#include "testinstall.h"
#include "waits.h"

namespace {

// The moment most tests set the clock to. Its date decides which day counts as the running one: a
// range that reaches 2024-05-04 also takes in ResStatistics.db, a file outside the folder of
// stored days.
const QString kNow = QStringLiteral("2024-05-04 09:15:00");
// The same moment as kNow, spelled as the worker names its folder on the disk. The two constants
// have to change together, or exportTarget() points at a folder that does not exist.
const QString kStamp = QStringLiteral("2024-05-04_09.15.00");
// Two partitions as blkid prints them. exportButton lists sda2 as already mounted on /, so sdb1 is
// the one left to pick as the export disk.
const QByteArray kBlkid = "/dev/sda2: UUID=\"root\" TYPE=\"ext4\"\n/dev/sdb1: UUID=\"1234-ABCD\" TYPE=\"vfat\"\n";

// Answers the modal dialogs that come up one after another, in order, and
// keeps the text each one showed. A dialog of the text `holdText` is
// answered only once `release` says so; `answered` is told each text
// answered.
struct DialogAnswers
{
    // Holds the texts of answered dialogs; one that is still held back or left open is not in it.
    // Tests compare its order and size with the dialogs they expect.
    QStringList seen;
    // Used up from the front, true for accept and false for reject. Once it is empty, a further
    // dialog stays open, so the list needs one entry for each dialog the tested path brings up.
    QList<bool> answers;
    QTimer timer;
    QString holdText;
    std::function<bool()> release;
    std::function<void(const QString&)> answered;

    explicit DialogAnswers(QList<bool> list) : answers(std::move(list))
    {
        // A modal dialog blocks the test function inside its own event loop, so the answers have
        // to come from a timer that fires in that loop. The lambda keeps the address of this
        // object, which therefore has to stay where it was built; the timer is a member, so the
        // callbacks end with it.
        QObject::connect(&timer, &QTimer::timeout, [this] {
            QWidget* w = QApplication::activeModalWidget();
            auto* d = qobject_cast<QDialog*>(w);
            if (!d || answers.isEmpty())
                return;
            // A message box is known by its "text" property. A dialog without one, such as the
            // date dialog, is recorded under its class name, here "DateSeletDialog".
            const QString text = d->property("text").isValid() ? d->property("text").toString()
                                                               : QString::fromLatin1(d->metaObject()->className());
            if (!holdText.isEmpty() && text == holdText && release && !release())
                return;
            // Recorded before the answer, because accept() and reject() call connected slots at
            // once and those could already look at the list.
            seen << text;
            if (answers.takeFirst())
                d->accept();
            else
                d->reject();
            // Called after the dialog was answered but within the same timer tick, so what it does
            // is done before code waiting behind an exec() goes on.
            if (answered)
                answered(text);
        });
        timer.start(10);
    }
};

// Puts a shell script in the exporter's place in the current directory, so a test decides what the
// worker's child process prints, leaves behind and returns.
bool writeExporter(const QByteArray& script)
{
    const QString path = QLatin1String(kStatisticsExporter);
    // The result is not checked, because there may be nothing to remove: exportButton renames the
    // real exporter away before it calls this.
    QFile::remove(path);
    if (!TestInstall::writeFile(QDir::current().absoluteFilePath(path), script))
        return false;
    // A newly written file has no execute bit, and without it the worker could not start the
    // script.
    return QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Valid only while the clock stands at kNow. summerTimeDayLabels runs at another time and swaps
// the stamp in the returned path.
QString exportTarget(const TestInstall& inst)
{
    return inst.sysroot() + QLatin1String(kExportMountPoint) + QLatin1Char('/') + kStamp;
}

QStringList folders(const QString& path)
{
    // Sorted by name so that the result can be compared with a fixed list. A path that does not
    // exist gives an empty list too, which the rows without any moved folder rely on.
    return QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// The export disk: a tmpfs on the mapped export mount point, as the export
// pick leaves it mounted.
std::unique_ptr<TmpfsDisk> exportDisk(const TestInstall& inst, qint64 bytes = 16 << 20)
{
    // The caller owns the disk and has to keep it for as long as the mount is needed. The default
    // of 16 << 20 is 16777216 bytes, ample for a few reports; pulledOrFullStick asks for 1 << 20
    // to have a small one to fill.
    auto disk = std::make_unique<TmpfsDisk>(inst.sysroot() + QLatin1String(kExportMountPoint), bytes);
    // QTest's checks return from a void function and cannot be used here, so the reason is logged
    // and the caller fails the test with its own isSet() check.
    if (!disk->isSet())
        qWarning().noquote() << disk->error();
    return disk;
}

} // namespace

// Most tests lay in a TestInstall, set the clock, write day files, mount the export disk and call
// ExportResultWorker::work() directly, so its signals have arrived when the call returns.
// exportButton goes through the screen instead and has to wait for them. The installation is the
// current directory while it lives, which is why inst.path("x") and plain "x" name the same file.
class TestStatisticsExport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        main_init();
        // Has to agree with the second index of the gaLanStr[...][1] texts that exportButton
        // expects.
        gLan = 1;
        gShowW = 1920;
        gShowH = 1080;
        // The range travels as a signal argument. QSignalSpy and queued connections find an
        // argument's type by its registered name, which therefore has to match the signal's
        // spelling, without a space after the comma.
        qRegisterMetaType<QPair<QString, QString>>("QPair<QString,QString>");
    }
    void cleanup()
    {
        // Runs after each data row, a failed one included, so neither a fixed clock nor scripted
        // command answers reach the next test.
        Clock::reset();
        CommandRunner::instance().reset();
    }

    void fileList_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("files");
        QTest::newRow("range with today: the running day last")
            << "2024-05-02"
            << "2024-05-04" << QStringList({"R/2024-05-02.old.db", "R/2024-05-03.db", "./ResStatistics.db"});
        QTest::newRow("both ends included") << "2024-05-01"
                                            << "2024-05-02" << QStringList({"R/2024-05-01.db", "R/2024-05-02.old.db"});
        QTest::newRow("one day without a file") << "2024-04-20"
                                                << "2024-04-20" << QStringList();
        QTest::newRow("reversed") << "2024-05-04"
                                  << "2024-05-01" << QStringList();
        // An empty string parses to an invalid QDate, and an invalid end has to give an empty list
        // rather than an open range.
        QTest::newRow("unparsable range") << ""
                                          << "2024-05-04" << QStringList();
    }
    void fileList()
    {
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, files);
        TestInstall inst;
        // Created out of date order, while the expected lists are sorted by day. The names that
        // must not turn up are a month 13, a name that is no date, a day after every range's end
        // and a .txt file.
        for (const char* name : {"2024-05-01.db", "2024-05-03.db", "2024-05-02.old.db", "2024-13-01.db", "notes.db",
                                 "2024-05-05.db", "2024-05-03.txt"})
            QVERIFY(TestInstall::writeFile(inst.path(QStringLiteral("R/") + QLatin1String(name)), "x"));
        const QString format = QStringLiteral("yyyy-MM-dd");
        // The running day is an argument here, so this test does not need to set the clock.
        QCOMPARE(exportFileList(QStringLiteral("R"), QStringLiteral("./ResStatistics.db"),
                                QDate::fromString(from, format), QDate::fromString(to, format), QDate(2024, 5, 4)),
                 files);
    }

    void progressText()
    {
        QCOMPARE(exportProgressText(3, 0), QStringLiteral("生产统计导出中0%"));
        // The percentage is cut, not rounded: 2 * 100 / 3 gives 66.
        QCOMPARE(exportProgressText(3, 2), QStringLiteral("生产统计导出中66%"));
        QCOMPARE(exportProgressText(3, 3), QStringLiteral("生产统计导出中100%"));
        // A total of 0, as an empty range has, must show 0% and not divide by zero.
        QCOMPARE(exportProgressText(0, 0), QStringLiteral("生产统计导出中0%"));
    }

    // Our exporter on two stored days and the running day: one "Done" per
    // file, a folder per file moved onto the disk with the counts in it.
    void exportWithOurExporter()
    {
        TestInstall inst;
        QVERIFY2(inst.isValid(), qPrintable(inst.error()));
        QVERIFY2(QFileInfo(QLatin1String(kStatisticsExporter)).isExecutable(), "exporter not laid in");
        setNow(kNow);
        // The comma in the group's name makes the exporter quote that field; unquoted, it would
        // shift the columns after it.
        CountGroupList day = oneGroupDay(QStringLiteral("2024-05-03"), QStringLiteral("line, A"), 2, 2);
        // Slot 2 of a day that starts at 8 is hour 8 + 2 = 10. The same count goes into the
        // group's total in the next line, so the row of camera 1 and the row over all cameras both
        // end in 10,0,4.
        day.groups.first().datas[1].data[0].NG[2] = 4;
        day.groups.first().total.data[0].NG[2] = 4;
        // No camera holds these 7 cycles, so the row for hour 11 can only come from the stored
        // total and not from adding up the cameras.
        day.groups.first().total.data[1].OK[3] = 7;
        // A day of 26 hours (the morning hour was moved later during it).
        day.groups.first().total.total.OK << 0 << 3;
        QVERIFY(writeDayFile(QStringLiteral("ResStatistics/2024-05-03.db"), day));
        // Outside the range that is exported; if it were picked up, the progress total would be 3
        // instead of 2.
        QVERIFY(writeDayFile(QStringLiteral("ResStatistics/2024-04-01.db"),
                             oneGroupDay(QStringLiteral("2024-04-01"), QStringLiteral("x"), 1, 1)));
        QVERIFY(writeDayFile(QStringLiteral("ResStatistics.db"),
                             oneGroupDay(QStringLiteral("2024-05-04"), QStringLiteral("line B"), 1, 2)));
        const auto disk = exportDisk(inst);
        QVERIFY(disk->isSet());

        ExportResultWorker worker;
        QSignalSpy progress(&worker, &ExportResultWorker::exportProgress);
        QSignalSpy finished(&worker, &ExportResultWorker::finish);
        worker.work({QStringLiteral("2024-05-02"), QStringLiteral("2024-05-04")}, QLatin1String(kExportMountPoint));

        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toBool(), true);
        QList<QPair<int, int>> steps;
        for (const QList<QVariant>& s : progress)
            steps << qMakePair(s.at(0).toInt(), s.at(1).toInt());
        // The pairs are total and done: one report at 0 before the first file, then one more for
        // each file the exporter names as done.
        QCOMPARE(steps, (QList<QPair<int, int>>{{2, 0}, {2, 1}, {2, 2}}));
        const QString target = exportTarget(inst);
        QCOMPARE(folders(target), QStringList({"statistics_2024-05-03", "statistics_ResStatistics"}));
        // The report folders are moved, so none stays in the installation, while the day files
        // they were made from have to survive, as the next check shows.
        QCOMPARE(folders(QStringLiteral("ResStatistics")), QStringList());
        QVERIFY(QFileInfo::exists(QStringLiteral("ResStatistics/2024-05-03.db")));
        QFile csv(target + QStringLiteral("/statistics_2024-05-03/counts.csv"));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(csv.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.first(), QStringLiteral("group,date,camera,detect,hour,ok,ng"));
        QVERIFY(lines.contains(QStringLiteral("\"line, A\",2024-05-03,1,0,10,0,4")));
        // Each detection over all cameras (camera 8), which the camera rows cannot give back.
        QVERIFY(lines.contains(QStringLiteral("\"line, A\",2024-05-03,8,0,10,0,4")));
        QVERIFY(lines.contains(QStringLiteral("\"line, A\",2024-05-03,8,1,11,7,0")));
        // This is slot 25 of the 26-hour day: (8 + 25) % 24 = 9. The hour appears a second time,
        // since slot 1 is hour 9 as well.
        QVERIFY(lines.contains(QStringLiteral("\"line, A\",2024-05-03,8,8,9,3,0")));
        // 24 hours of: the totals, 2 detections over all cameras, 2 cameras with their totals and 2 detections;
        // 2 more hours of the totals.
        QCOMPARE(lines.size(), 1 + 24 * (1 + 2 + 2 * 3) + 2);
        // Data copied to a stick can still sit in the system's cache, so the run has to include a
        // sync before an operator pulls the stick.
        QVERIFY(CommandRunner::instance().recorded().contains(QStringLiteral("sync")));
    }

    // On the days of a change of summer time each slot is labelled with the
    // clock hour it covers: 23 hours on the 27th of March, 25 (02:00 twice)
    // on the 30th of October.
    void summerTimeDayLabels_data()
    {
        QTest::addColumn<QString>("date");
        QTest::addColumn<QList<int>>("hours"); // of slots 0, 1, ...
        QList<int> spring;
        // The day starts at 8 and runs past midnight, so the clock change falls in the night after
        // the named date. Hour 2 is missing here: slot 17 is hour 1 and slot 18 is hour 3.
        for (int h : {8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 0, 1, 3, 4, 5, 6, 7})
            spring << h;
        QList<int> autumn;
        for (int h : {8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 0, 1, 2, 2, 3, 4, 5, 6, 7})
            autumn << h;
        QTest::newRow("23 hours") << "2027-03-27" << spring;
        QTest::newRow("25 hours") << "2027-10-30" << autumn;
    }
    void summerTimeDayLabels()
    {
        QFETCH(QString, date);
        QFETCH(QList<int>, hours);
        // The two dates have 23 and 25 hours only in a zone with European summer time, so the
        // machine's own zone must not decide the result.
        LocalZone zone("Europe/Berlin");
        TestInstall inst;
        QVERIFY2(inst.isValid(), qPrintable(inst.error()));
        // Later than both dates, so each is read as a stored day and not as the running one.
        setNow(QStringLiteral("2027-12-01 09:00:00"));
        CountGroupList day = oneGroupDay(date, QStringLiteral("A"), 1, 1);
        // Slot i holds i + 1 cycles.
        QList<int> ok;
        // A different count in every slot shows a shifted or merged hour. In autumn the two rows
        // of hour 2 are slots 18 and 19 and have to read "2,19" and "2,20".
        for (int i = 0; i < hours.size(); ++i)
            ok << i + 1;
        day.groups.first().total.total.OK = ok;
        QVERIFY(writeDayFile(QStringLiteral("ResStatistics/") + date + QStringLiteral(".db"), day));
        const auto disk = exportDisk(inst);
        QVERIFY(disk->isSet());

        ExportResultWorker worker;
        worker.work({date, date}, QLatin1String(kExportMountPoint));
        QCOMPARE(worker.doneFiles(), 1);
        QFile csv(exportTarget(inst).replace(kStamp, QStringLiteral("2027-12-01_09.00.00")) +
                  QStringLiteral("/statistics_") + date + QStringLiteral("/counts.csv"));
        QVERIFY2(csv.open(QIODevice::ReadOnly), qPrintable(csv.fileName()));
        QStringList totals;
        for (const QString& line : QString::fromUtf8(csv.readAll()).split(QLatin1Char('\n'))) {
            // Camera 8 with detection 8 is the row over all cameras and all detections. Fields 4
            // and 5 of such a line, counted from 0, are the hour and the OK count.
            if (line.startsWith(QStringLiteral("A,") + date + QStringLiteral(",8,8,")))
                totals << line.section(QLatin1Char(','), 4, 5);
        }
        QStringList expected;
        for (int i = 0; i < hours.size(); ++i)
            expected << QStringLiteral("%1,%2").arg(hours[i]).arg(i + 1);
        QCOMPARE(totals, expected);
    }

    // A day file that holds no day, or a value out of its range, is not
    // exported: the export fails and the exporter names the file and why,
    // while the good file of the range still reaches the disk.
    void damagedDayFilesFail_data()
    {
        // The file's bytes, "sql:" + statement on a fresh database, or
        // "json:" + the text of the day's row.
        QTest::addColumn<QByteArray>("content");
        // Becomes the end of a regular expression in the log check, so brackets meant literally
        // need a double backslash.
        QTest::addColumn<QString>("why");
        const QString noDay = QStringLiteral("no statistics in it");
        QTest::newRow("junk") << QByteArray(4096, 'j') << "file is not a database";
        // SQLite opens a file of 0 bytes as an empty database, so the failure shows up as a
        // missing table and not as a file that is no database.
        QTest::newRow("0 bytes") << QByteArray() << "no such table";
        QTest::newRow("database without the table") << QByteArray("sql:create table other (a text)") << "no such table";
        QTest::newRow("table without rows") << QByteArray("sql:") << noDay;
        QTest::newRow("stored day not JSON")
            << QByteArray("sql:insert into resstatistics values ('statisticsjson', 'no json', '')")
            << "the stored day is no JSON object \\(illegal value at offset 1 of 7 bytes\\)";
        QTest::newRow("stored day empty")
            << QByteArray("sql:insert into resstatistics values ('statisticsjson', '', '')") << noDay;
        QTest::newRow("stored day NULL") << QByteArray(
                                                "sql:insert into resstatistics values ('statisticsjson', NULL, '')")
                                         << noDay;
        QTest::newRow("day without groups")
            << QByteArray("json:{\"date\": \"2024-05-02\"}") << "the stored day holds no group";
        // Builds the text of a sound day with one group and lets `change` spoil it, so the spoiled
        // value is the only reason for the export to fail.
        const auto changed = [](const std::function<void(QJsonObject&)>& change) {
            QJsonObject group =
                StuCountGroupToJson(oneGroupDay(QStringLiteral("2024-05-02"), QStringLiteral("B"), 1, 1).groups[0]);
            change(group);
            return "json:" + QJsonDocument(QJsonObject{{"date", "2024-05-02"}, {"groups", QJsonArray{group}}}).toJson();
        };
        // Returns a change that replaces the OK count of slot 3 for camera 0, detection 0. Qt's
        // JSON containers hand out copies, so every level taken out has to be written back up to
        // the group; leaving out one step would lose the change.
        const auto slot3 = [](const QJsonValue& value) {
            return [value](QJsonObject& group) {
                QJsonArray datas = group["datas"].toArray();
                QJsonObject camera = datas[0].toObject();
                QJsonArray data = camera["data"].toArray();
                QJsonObject detect = data[0].toObject();
                QJsonArray ok = detect["OK"].toArray();
                ok[3] = value;
                detect["OK"] = ok;
                data[0] = detect;
                camera["data"] = data;
                datas[0] = camera;
                group["datas"] = datas;
            };
        };
        // 1e12 is far above 2147483647, the largest int. The message has to show the number in
        // full, not cut down to an int.
        QTest::newRow("count beyond the int range")
            << changed(slot3(1e12)) << "group \"B\" camera 0 detection 0 OK slot 3: 1000000000000 is no count";
        QTest::newRow("negative count") << changed(slot3(-1)) << "OK slot 3: -1 is no count";
        QTest::newRow("count that is no number") << changed(slot3("7")) << "OK slot 3: \"7\" is no count";
        QTest::newRow("morning hour out of range") << changed([](QJsonObject& g) { g["morningStart"] = -3; })
                                                   << "group \"B\" \"morningStart\" -3 is no clock hour 0 to 23";
        // 24 is the first value past the last clock hour, 23.
        QTest::newRow("night hour out of range")
            << changed([](QJsonObject& g) { g["nightStart"] = 24; }) << "\"nightStart\" 24 is no clock hour";
        // Values of another type than the stored day has.
        QTest::newRow("group that is no object")
            << QByteArray("json:{\"date\": \"2024-05-02\", \"groups\": [1]}") << "\"groups\" entry 0: 1 is no object";
        QTest::newRow("cameras that are no array")
            << changed([](QJsonObject& g) { g["datas"] = "oops"; }) << "group \"B\" \"datas\": \"oops\" is no array";
        QTest::newRow("date that is no text")
            << QByteArray("json:{\"date\": 20240502, \"groups\": [{}]}") << "\"date\": 20240502 is no text";
        QTest::newRow("hour that is no number") << changed([](QJsonObject& g) { g["morningStart"] = "8"; })
                                                << "group \"B\" \"morningStart\": \"8\" is no number";
        QTest::newRow("detection that is no object") << changed([](QJsonObject& g) {
            QJsonArray datas = g["datas"].toArray();
            QJsonObject camera = datas[0].toObject();
            camera["data"] = QJsonArray{QJsonValue(true)};
            datas[0] = camera;
            g["datas"] = datas;
        }) << "group \"B\" camera 0 \"data\" entry 0: true is no object";
    }
    void damagedDayFilesFail()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, why);
        TestInstall inst;
        QVERIFY2(inst.isValid(), qPrintable(inst.error()));
        setNow(kNow);
        // The sound file of the range. It has to reach the disk although its neighbour fails,
        // which gives 1 file done of 2.
        QVERIFY(writeDayFile(QStringLiteral("ResStatistics/2024-05-01.db"),
                             oneGroupDay(QStringLiteral("2024-05-01"), QStringLiteral("A"), 1, 1)));
        const QString damaged = QStringLiteral("ResStatistics/2024-05-02.db");
        if (content.startsWith("json:")) {
            QVERIFY(writeDayText(damaged, content.mid(5)));
        } else if (content.startsWith("sql:")) {
            const QString sql = QString::fromUtf8(content.mid(4));
            // The template brings the table that an insert needs, and an empty statement leaves
            // that table without rows. For "create table other" nothing is copied, so the database
            // starts without the table.
            if (sql.startsWith(QLatin1String("insert")) || sql.isEmpty())
                QVERIFY(QFile::copy(QStringLiteral("ResStatisticsNULL.db"), damaged));
            // Lives in this branch only, so the connection is closed before the exporter opens the
            // file.
            TestDb db(damaged);
            QVERIFY(db.isOpen());
            if (!sql.isEmpty())
                db.exec(sql);
        } else {
            QVERIFY(TestInstall::writeFile(inst.path(damaged), content));
        }
        const auto disk = exportDisk(inst);
        QVERIFY(disk->isSet());

        ExportResultWorker worker;
        QSignalSpy finished(&worker, &ExportResultWorker::finish);
        // Has to exist before work() runs to catch the exporter's message.
        LogWatch log;
        worker.work({QStringLiteral("2024-05-01"), QStringLiteral("2024-05-02")}, QLatin1String(kExportMountPoint));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toBool(), false);
        QCOMPARE(worker.totalFiles(), 2);
        QCOMPARE(worker.doneFiles(), 1);
        QCOMPARE(folders(exportTarget(inst)), QStringList({"statistics_2024-05-01"}));
        QCOMPARE(log.count(QStringLiteral("cannot export ./ResStatistics/2024-05-02.db: .*") + why), 1);
    }

    // What the exporter is handed, what it reports and leaves, and how a
    // failing exporter or move is reported.
    void exporterRuns_data()
    {
        QTest::addColumn<QByteArray>("script"); // empty: no exporter
        QTest::addColumn<bool>("targetBlocked");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("done");
        QTest::addColumn<QStringList>("moved");
        // Stores the argument count and the first argument, leaves two folders and prints four
        // lines. Two of them count as files done: "not Done" does not begin with the word, "done"
        // has another case, and "Done two" counts although no newline ends it.
        const QByteArray record = "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > args.txt\nmkdir -p ResStatistics/a "
                                  "ResStatistics/b/inner\necho x > ResStatistics/b/inner/f\n"
                                  "echo Done one\necho 'not Done'\necho done\nprintf 'Done two'\n";
        // Succeeds with 2 files reported of 3, so success depends on the exit code and the move,
        // not on the number of reports.
        QTest::newRow("reports and leaves folders") << record + "exit 0\n"
                                                    << false << true << 2 << QStringList({"a", "b"});
        // Folders the exporter left are moved even when it failed, so reports already made are not
        // lost; the export is still reported as failed.
        QTest::newRow("exit code not 0") << record + "exit 3\n" << false << false << 2 << QStringList({"a", "b"});
        QTest::newRow("crash") << record + "kill -SEGV $$\n" << false << false << 2 << QStringList({"a", "b"});
        QTest::newRow("missing") << QByteArray() << false << false << 0 << QStringList();
        QTest::newRow("target cannot be made") << record << true << false << 2 << QStringList();
    }
    void exporterRuns()
    {
        QFETCH(QByteArray, script);
        QFETCH(bool, targetBlocked);
        QFETCH(bool, ok);
        QFETCH(int, done);
        QFETCH(QStringList, moved);
        TestInstall inst;
        setNow(kNow);
        // The scripts do not read the day files, so empty days are enough. With the running day,
        // which lies inside the range, they make the 3 files expected below.
        QVERIFY(writeDayFile(QStringLiteral("ResStatistics/2024-05-01.db"), CountGroupList()));
        QVERIFY(writeDayFile(QStringLiteral("ResStatistics/2024-05-03.db"), CountGroupList()));
        if (script.isEmpty())
            QVERIFY(QFile::remove(QLatin1String(kStatisticsExporter)) ||
                    !QFileInfo::exists(QLatin1String(kStatisticsExporter)));
        else
            QVERIFY(writeExporter(script));
        std::unique_ptr<TmpfsDisk> disk;
        if (targetBlocked) {
            // A plain file stands where the mount point should be, so no folder can be made
            // beneath it.
            QVERIFY(TestInstall::writeFile(inst.sysroot() + QLatin1String(kExportMountPoint), "a file"));
        } else {
            disk = exportDisk(inst);
            QVERIFY(disk->isSet());
        }

        ExportResultWorker worker;
        QSignalSpy finished(&worker, &ExportResultWorker::finish);
        worker.work({QStringLiteral("2024-04-01"), QStringLiteral("2024-05-31")}, QLatin1String(kExportMountPoint));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toBool(), ok);
        QCOMPARE(worker.totalFiles(), 3);
        QCOMPARE(worker.doneFiles(), done);
        if (!script.isEmpty()) {
            // The exporter runs in the installation's folder, so its args.txt is found by its bare
            // name. All files arrive as one argument, joined by commas, with the running day last.
            QFile args(QStringLiteral("args.txt"));
            QVERIFY(args.open(QIODevice::ReadOnly));
            QCOMPARE(QString::fromUtf8(args.readAll()),
                     QStringLiteral("1\n./ResStatistics/2024-05-01.db,./ResStatistics/2024-05-03.db,"
                                    "./ResStatistics.db\n"));
        }
        QCOMPARE(folders(exportTarget(inst)), moved);
        if (!moved.isEmpty()) {
            QCOMPARE(folders(QStringLiteral("ResStatistics")), QStringList());
            QVERIFY(QFileInfo::exists(exportTarget(inst) + QStringLiteral("/b/inner/f")));
        }
        // After a failed move the reports stay where the exporter made them.
        if (targetBlocked)
            QCOMPARE(folders(QStringLiteral("ResStatistics")), QStringList({"a", "b"}));
    }

    // An empty range still starts the exporter, with one empty argument rather than none: the
    // script prints "1|", where a missing argument would give "0|".
    void emptyRangeHandsAnEmptyArgument()
    {
        TestInstall inst;
        setNow(kNow);
        QVERIFY(writeExporter("#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > args.txt\n"));
        ExportResultWorker worker;
        QSignalSpy progress(&worker, &ExportResultWorker::exportProgress);
        worker.work({QStringLiteral("2024-04-20"), QStringLiteral("2024-04-20")}, QLatin1String(kExportMountPoint));
        QCOMPARE(progress.count(), 1);
        QCOMPARE(progress.first(), (QList<QVariant>{0, 0}));
        QFile args(QStringLiteral("args.txt"));
        QVERIFY(args.open(QIODevice::ReadOnly));
        QCOMPARE(args.readAll(), QByteArray("1|"));
    }

    // The stick is pulled or full while the exporter's reports go onto it:
    // the export fails, nothing is left under the bare mount point (the
    // system disk) nor of the export on the stick, and every report stays
    // on the panel for the next export.
    void pulledOrFullStick_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("pullAfter"); // files copied; -1: not pulled
        QTest::newRow("pulled while the exporter runs") << "pulled" << 0;
        QTest::newRow("pulled after the first report file") << "pulled" << 1;
        QTest::newRow("pulled after the last report file") << "pulled" << 2;
        QTest::newRow("stick full") << "full" << -1;
    }
    void pulledOrFullStick()
    {
        QFETCH(QString, fault);
        QFETCH(int, pullAfter);
        TestInstall inst;
        QVERIFY2(inst.isValid(), qPrintable(inst.error()));
        setNow(kNow);
        for (const char* day : {"2024-05-01", "2024-05-03"})
            QVERIFY(writeDayFile(QStringLiteral("ResStatistics/%1.db").arg(QLatin1String(day)),
                                 oneGroupDay(QLatin1String(day), QStringLiteral("A"), 2, 2)));
        const QString mount = inst.sysroot() + QLatin1String(kExportMountPoint);
        const auto disk = exportDisk(inst, 1 << 20);
        QVERIFY(disk->isSet());
        if (fault == QLatin1String("full"))
            QVERIFY(disk->fill(mount + QStringLiteral("/filler"), 2048));
        ExportResultWorker worker;
        int copied = 0;
        // Called during the move after each copied file. With pullAfter at 1 or 2 the disk goes
        // after that file; 0 and -1 never match, because the counter is 1 at the first comparison.
        worker.setAfterEachFile([&] {
            if (++copied == pullAfter)
                disk->pull();
        });
        // Pulled while the exporter runs: before anything goes onto the stick.
        if (pullAfter == 0)
            disk->pull();
        QSignalSpy finished(&worker, &ExportResultWorker::finish);
        worker.work({QStringLiteral("2024-05-01"), QStringLiteral("2024-05-03")}, QLatin1String(kExportMountPoint));
        QCOMPARE(finished.count(), 1);
        QCOMPARE(finished.first().first().toBool(), false);
        // The exporter itself finished both days; what fails is the move onto the stick
        // afterwards.
        QCOMPARE(worker.doneFiles(), 2);
        // Hidden and system entries are listed too, so a half-written temporary file or a broken
        // link would also be noticed. After a pull this path shows the bare folder beneath the
        // mount.
        const QStringList left =
            QDir(mount).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
        QCOMPARE(left, fault == QLatin1String("full") ? QStringList{"filler"} : QStringList());
        QCOMPARE(folders(QStringLiteral("ResStatistics")),
                 QStringList({"statistics_2024-05-01", "statistics_2024-05-03"}));
        QVERIFY(QFileInfo(QStringLiteral("ResStatistics/statistics_2024-05-03/counts.csv")).size() > 0);
    }

    // The export button: no disk asks again; with the disk picked, the date
    // dialog's range goes to the worker, the day check stops meanwhile and
    // the end is told. The box that says the export started and the box of
    // its end come in either order, depending on whether the export ends
    // before the first is answered: both orders are made to happen.
    void exportButton_data()
    {
        QTest::addColumn<bool>("endsFirst");
        QTest::newRow("export ends while the start box shows") << true;
        QTest::newRow("start box answered before the export ends") << false;
    }
    void exportButton()
    {
        QFETCH(bool, endsFirst);
        TestInstall inst;
        QVERIFY2(inst.isValid(), qPrintable(inst.error()));
        setNow(kNow);
        numCamera = 1;
        ResStatisticsParam model;
        model.init(QStringLiteral("default"), 1);
        // Started here so that finding it stopped during the export proves something.
        model.setTimer(true);
        // The shared pointer refers to an object on this function's stack, so it is cleared at the
        // end, after the screen is gone.
        ResStatisticsParam::instance = &model;
        auto screen = std::make_unique<StatisticsWidget>();
        screen->createWidget({QStringLiteral("All detect"), QStringLiteral("Prod")});
        QSignalSpy progress(screen.get(), &StatisticsWidget::sigExportProgress);
        QSignalSpy ended(screen.get(), &StatisticsWidget::sigExportDataFinish);
        QSignalSpy requested(screen.get(), &StatisticsWidget::sigExportData);
        // Starts as true, so the later check also fails if the request signal never came.
        bool timerDuringExport = true;
        connect(screen.get(), &StatisticsWidget::sigExportData, this, [&] { timerDuringExport = model.timerActive(); });

        const auto disk = exportDisk(inst);
        QVERIFY(disk->isSet());
        FakeDisks disks(inst.sysroot());
        disks.install();
        disks.setMounts({QStringLiteral("/dev/sda2 /")});
        int blkidCalls = 0;
        // The first call finds no disk, which brings up the question about it; later calls list
        // the stick. Setting the counter back to 0 further down makes the next call come up empty
        // again.
        CommandRunner::instance().scriptWith(QStringLiteral("^blkid$"), [&](const QString&) {
            CommandRunner::Result r;
            r.out = ++blkidCalls == 1 ? QByteArray() : kBlkid;
            return r;
        });

        // Has to be the same source text as the screen's own, because holdText is compared with
        // the whole text shown.
        const QString startText = StatisticsWidget::tr("开始生产统计数据导出\n导出进度可在主界面右下角查看");
        if (!endsFirst) {
            // Our exporter, run once the start box is answered.
            const QString program = QLatin1String(kStatisticsExporter);
            // The real exporter is kept under another name, and a script that waits for the file
            // "go" takes its place, so the export cannot end before the start box is answered.
            QVERIFY(QFile::rename(program, program + QStringLiteral(".real")));
            QVERIFY(writeExporter("#!/bin/sh\nwhile [ ! -f go ]; do sleep 0.05; done\nexec " + program.toUtf8() +
                                  ".real \"$@\"\n"));
        }
        {
            // One answer each for the retry after no disk was found, the date dialog, the start
            // box and the end box.
            DialogAnswers answers({true, true, true, true});
            answers.holdText = startText;
            // For the first order the start box stays up until the end signal has come; for the
            // second it is answered at once.
            answers.release = [&] { return !endsFirst || !ended.isEmpty(); };
            answers.answered = [&](const QString& text) {
                if (text == startText)
                    QVERIFY(TestInstall::writeFile(inst.path(QStringLiteral("go")), "1"));
            };
            screen->SlotExportData();
            // The end may already have come inside SlotExportData(), whose dialogs run their own
            // event loops. Waiting without looking first would then wait for a second signal.
            QVERIFY(!ended.isEmpty() || ended.wait(kWaitMs));
            QTRY_VERIFY_WITH_TIMEOUT(answers.answers.isEmpty(), kWaitMs);
            // value() gives an empty string for a missing entry, so a dialog that did not come
            // fails the comparison instead of stopping the program.
            QCOMPARE(answers.seen.value(0), gaLanStr[320][1]);
            QCOMPARE(answers.seen.value(1), QStringLiteral("DateSeletDialog"));
            const QStringList boxes =
                endsFirst ? QStringList{gaLanStr[147][1], startText} : QStringList{startText, gaLanStr[147][1]};
            QCOMPARE(answers.seen.mid(2), boxes);
        }
        // A "go" left over would let the waiting exporter scripts further down run straight
        // through.
        QFile::remove(inst.path(QStringLiteral("go")));
        QCOMPARE(requested.count(), 1);
        using Range = QPair<QString, QString>;
        const Range range = requested.first().at(0).value<Range>();
        // The date dialog was accepted untouched, so both ends are the current day, and the
        // running day is the single file exported.
        QCOMPARE(range, qMakePair(QStringLiteral("2024-05-04"), QStringLiteral("2024-05-04")));
        QCOMPARE(requested.first().at(1).toString(), QLatin1String(kExportMountPoint));
        // The mount table keeps the plain mount point, while the files themselves are looked up
        // under the mapped root.
        QCOMPARE(disks.mounts(), QStringList({QStringLiteral("/dev/sda2 /"),
                                              QStringLiteral("/dev/sdb1 ") + QLatin1String(kExportMountPoint)}));
        QVERIFY(!timerDuringExport);
        QVERIFY(!model.timerActive()); // statistics are off in these parameters
        QVERIFY(screen->exportIdle());
        QCOMPARE(ended.first().first().toBool(), true);
        QCOMPARE(progress.last(), (QList<QVariant>{1, 1}));
        QCOMPARE(folders(exportTarget(inst)), QStringList({"statistics_ResStatistics"}));

        // No disk and no retry: nothing starts.
        blkidCalls = 0;
        {
            DialogAnswers answers({false});
            screen->SlotExportData();
            QCOMPARE(answers.seen, QStringList({gaLanStr[320][1]}));
        }
        // The date dialog cancelled: nothing starts.
        {
            DialogAnswers answers({false});
            screen->SlotExportData();
            QCOMPARE(answers.seen, QStringList({"DateSeletDialog"}));
        }
        QCOMPARE(requested.count(), 1);

        // While an export runs (the exporter waits for "go") a second press
        // is refused.
        QVERIFY(writeExporter("#!/bin/sh\nwhile [ ! -f go ]; do sleep 0.05; done\necho Done\n"));
        {
            // The disk is found at once this time, so the first press brings up two dialogs, date
            // and start; the third answer is for the refusal of the second press.
            DialogAnswers answers({true, true, true});
            screen->SlotExportData();
            QCOMPARE(answers.seen.size(), 2);
            QVERIFY(!screen->exportIdle());
            screen->SlotExportData();
            QCOMPARE(answers.seen.value(2), gaLanStr[654][1]);
        }
        QVERIFY(TestInstall::writeFile(inst.path(QStringLiteral("go")), "1"));
        {
            // A new set of answers for the end box, as the earlier one stopped its timer when its
            // block ended.
            DialogAnswers answers({true});
            QTRY_VERIFY_WITH_TIMEOUT(screen->exportIdle(), kWaitMs);
            QCOMPARE(answers.seen, QStringList({gaLanStr[147][1]}));
        }
        QCOMPARE(requested.count(), 2);

        // The stick goes while the exporter runs: the end tells the failure.
        QFile::remove(inst.path(QStringLiteral("go")));
        {
            DialogAnswers answers({true, true, true});
            screen->SlotExportData();
            QCOMPARE(answers.seen.size(), 2);
            // The exporter is still waiting for "go" at this point, so the stick is surely gone
            // before the reports are moved.
            disk->pull();
            QVERIFY(TestInstall::writeFile(inst.path(QStringLiteral("go")), "1"));
            // Waits for both conditions, because the export can be idle before the box that tells
            // the failure has been answered.
            QTRY_VERIFY_WITH_TIMEOUT(screen->exportIdle() && answers.answers.isEmpty(), kWaitMs);
            QCOMPARE(answers.seen.value(2), StatisticsWidget::tr("生产统计数据导出失败！"));
        }
        QCOMPARE(ended.last().first().toBool(), false);
        QVERIFY(QDir(inst.sysroot() + QLatin1String(kExportMountPoint)).isEmpty());
        // The screen goes before the model's shared pointer is cleared, so it does not outlive the
        // statistics it was built on.
        screen.reset();
        ResStatisticsParam::instance = nullptr;
    }
};

// Creates the QApplication the dialogs need and runs the private slots in order, once for each row
// of a matching _data function. The class is defined in this source file, so its moc output has to
// be included below.
QTEST_MAIN(TestStatisticsExport)
#include "tst_statisticsexport.moc"

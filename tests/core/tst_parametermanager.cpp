// PARAM.db: the default set of the installation, load and save, recovery
// of a missing or damaged file, the import of the older row layout, and the
// parameter-group index in "sysadd.txt".
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

#include "core/dbrecovery.h"
#include "core/main.h"
#include "core/parametermanager.h"
#include "core/wizardpara.h"
#include "dialogwatch.h"
#include "diskfaults.h"
#include "modalanswerer.h"
#include "platform/clock.h"
#include "platform/commandrunner.h"
#include "testdb.h"
#include "testinstall.h"
#include "widgets/warnbox.h"

namespace {

// The warning before a restore: one modal box, answered; its text where
// the box shows it in a label.
void expectWarning(const DialogWatch& watch, const QString& seen)
{
    QCOMPARE(watch.shown, 1);
    if (!seen.isEmpty())
        QCOMPARE(seen, QStringLiteral("系统参数文件错误，请还原\n参数组或联系供应商！"));
}

// The restore itself is a file operation of ours; the commands after it.
const QStringList kRecovery{QStringLiteral("sync"), QStringLiteral("reboot")};

} // namespace

class TestParameterManager : public QObject
{
    Q_OBJECT
private slots:
    // The warning before a restore is the kit's box, as in the program.
    void initTestCase() { useWarnBoxForUserWarnings(); }
    void init() { gLan = 0; }
    void cleanup() { delete ParameterManager::instance; }

    void installationHoldsTheDefaultSet();
    void startsOnAFreshInstallation();
    void savesAndLoadsBack();
    void missingFileIsRestored();
    void damagedFileIsRestored_data();
    void damagedFileIsRestored();
    void busyFileIsWaitedFor_data();
    void busyFileIsWaitedFor();
    void unusableSpareRestartsNothing_data();
    void unusableSpareRestartsNothing();
    void restoreOfASpareFile_data();
    void restoreOfASpareFile();
    void importsTheOlderRows();
    void emptyDatabaseGetsDefaultRows();
    void groupIndexFile_data();
    void groupIndexFile();
    void savesGroupIndex();
};

void TestParameterManager::installationHoldsTheDefaultSet()
{
    TestInstall inst;
    QVERIFY2(inst.isValid(), qPrintable(inst.error()));
    QString text;
    {
        TestDb db(inst.path("paraGroup/default/PARAM.db"));
        text = db.value("paramsjson");
        QVERIFY(db.query().exec("select * from cameraparam")); // the tables are kept
    }
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    QVERIFY(doc.isObject());
    // Indented, keys sorted by character code (upper case first).
    QVERIFY(text.startsWith(QStringLiteral("{\n    \"CustomIO\": {\n        \"CurDetectTrigin\": [")));
    WizardPara p;
    p.SetParamfromJson(doc.object());
    WizardPara repaired = p;
    repaired.CheckParamRange();
    QJsonObject a, b;
    p.GetParamstoJson(a);
    repaired.GetParamstoJson(b);
    QCOMPARE(a, b); // nothing to repair
    QCOMPARE(p.passwordBytes(), QByteArray("5917"));
    QCOMPARE(p.isUseTempMatch, 1);
    QCOMPARE(p.exposeTime[0], 30);
    QCOMPARE(p.contrast[7], 120);
    QCOMPARE(p.accuracy, 5);
    QCOMPARE(p.defectSensitivity, 45);
    QCOMPARE(p.sysFun, 0);
    // The working copy is the same file.
    TestDb work(inst.path("PARAM.db"));
    QCOMPARE(work.value("paramsjson"), text);
}

void TestParameterManager::startsOnAFreshInstallation()
{
    TestInstall inst;
    QVERIFY2(inst.isValid(), qPrintable(inst.error()));
    ParameterManager* pm = ParameterManager::getInstance();
    QCOMPARE(ParameterManager::getInstance(), pm);
    pm->init();
    QVERIFY(pm->dataBase.isOpen());
    QCOMPARE(pm->dataBase.connectionName(), QStringLiteral("dbIn"));
    QVERIFY(CommandRunner::instance().recorded().isEmpty());
    QVERIFY(pm->pWPara && pm->pWParaBak && pm->pWPara != pm->pWParaBak);
    QCOMPARE(pm->pWPara->passwordBytes(), QByteArray("5917"));
    QCOMPARE(pm->pWPara->getCurGroupName(), QStringLiteral("default"));
    QCOMPARE(gDNum, 2);
    QFile add(inst.path("sysadd.txt"));
    QVERIFY(add.open(QIODevice::ReadOnly));
    QCOMPARE(add.readAll(), QByteArray("-1"));
    pm->releaseDB();
    QVERIFY(!pm->dataBase.isOpen());
}

void TestParameterManager::savesAndLoadsBack()
{
    TestInstall inst;
    QVERIFY2(inst.isValid(), qPrintable(inst.error()));
    ParameterManager* pm = ParameterManager::getInstance();
    pm->init();
    WizardPara* p = pm->pWPara.get();
    p->setPassword("it's \"x\"; drop table sysparam; --");
    p->cannyT = 8200;
    p->sysFunSaved = 3;
    p->detectNum = 5;
    p->exposeTime[6] = 999;
    p->InputName[7] = 15;
    gLan = 1;
    QVERIFY(p->SaveDatatoDB(pm->query));
    QJsonObject saved;
    p->GetParamstoJson(saved);

    gLan = 0;
    WizardPara q;
    QVERIFY(q.LoadDatafromDB(pm->query));
    QCOMPARE(q.passwordBytes(), QByteArray("it's \"x\"; drop table sysparam; --"));
    QCOMPARE(q.cannyT, 8200);
    QCOMPARE(q.sysFun, 3);
    QCOMPARE(q.sysFunSaved, 3);
    QCOMPARE(gDNum, 5);
    QCOMPARE(gLan, 1);
    QJsonObject loaded;
    q.GetParamstoJson(loaded);
    QCOMPARE(loaded, saved);
    QVERIFY(pm->query.exec("select count(*) from sysparam"));
}

void TestParameterManager::missingFileIsRestored()
{
    TestInstall inst;
    QVERIFY2(inst.isValid(), qPrintable(inst.error()));
    QVERIFY(QFile::remove(inst.path("PARAM.db")));
    QString seen;
    DialogWatch watch;
    ModalAnswerer::answerNext(true, 5000, &seen);
    ParameterManager* pm = ParameterManager::getInstance();
    pm->init();
    expectWarning(watch, seen);
    QCOMPARE(CommandRunner::instance().recorded(), kRecovery);
    // The default group's copy is back in place, and the run goes on with
    // it until the machine is down.
    QCOMPARE(TestInstall::readFile(inst.path("PARAM.db")),
             TestInstall::readFile(inst.path("paraGroup/default/PARAM.db")));
    QCOMPARE(pm->pWPara->detectNum, 2);
    QCOMPARE(pm->pWPara->isUseTempMatch, 1);
    QVERIFY(pm->pWPara->SaveDatatoDB(pm->query));
}

void TestParameterManager::damagedFileIsRestored_data()
{
    QTest::addColumn<QByteArray>("fileContent"); // replaces PARAM.db when not null
    QTest::addColumn<QString>("document");       // else the paramsjson text
    QTest::newRow("not JSON") << QByteArray() << QStringLiteral("{\"isUse0\": 1,");
    QTest::newRow("JSON array") << QByteArray() << QStringLiteral("[1, 2]");
    QTest::newRow("not a database") << QByteArray("this is no database, only text").repeated(100) << QString();
    // SQLite opens an empty file as an empty database: no older layout.
    QTest::newRow("empty file") << QByteArray("") << QString();
    QTemporaryDir dir;
    const QString other = dir.filePath(QStringLiteral("other.db"));
    {
        TestDb db(other);
        db.exec(QStringLiteral("create table accounts (name TEXT, value TEXT)"));
    }
    QTest::newRow("a database without the set's tables") << TestInstall::readFile(other) << QString();
}

void TestParameterManager::damagedFileIsRestored()
{
    QFETCH(QByteArray, fileContent);
    QFETCH(QString, document);
    TestInstall inst;
    QVERIFY2(inst.isValid(), qPrintable(inst.error()));
    if (!fileContent.isNull()) {
        QVERIFY(TestInstall::writeFile(inst.path("PARAM.db"), fileContent));
    } else {
        TestDb db(inst.path("PARAM.db"));
        QSqlQuery q = db.query();
        q.prepare("update sysparam set value=? where name='paramsjson'");
        q.addBindValue(document);
        QVERIFY(q.exec());
    }
    QString seen;
    DialogWatch watch;
    ModalAnswerer::answerNext(true, 5000, &seen);
    ParameterManager* pm = ParameterManager::getInstance();
    pm->init();
    expectWarning(watch, seen);
    QCOMPARE(CommandRunner::instance().recorded(), kRecovery);
    QCOMPARE(pm->pWPara->detectNum, 2);
    // The damaged file was replaced whole by the default group's copy.
    QCOMPARE(TestInstall::readFile(inst.path("PARAM.db")),
             TestInstall::readFile(inst.path("paraGroup/default/PARAM.db")));
    delete ParameterManager::instance;
    ParameterManager* again = ParameterManager::getInstance();
    again->init();
    QCOMPARE(watch.shown, 1); // the next start needs no restore
    QCOMPARE(CommandRunner::instance().recorded(), kRecovery);
}

void TestParameterManager::busyFileIsWaitedFor_data()
{
    QTest::addColumn<bool>("released"); // by the other holder during the wait
    QTest::newRow("free again within the wait") << true;
    QTest::newRow("still busy") << false;
}

// PARAM.db held by another connection at the start is no damaged file: it
// is asked again; still busy, the start waits, saying why, until the file
// is free, and reads it then: nothing is restored or restarted, and the set
// is never the defaults.
void TestParameterManager::busyFileIsWaitedFor()
{
    QFETCH(bool, released);
    TestInstall inst;
    QVERIFY2(inst.isValid(), qPrintable(inst.error()));
    QJsonObject stored;
    {
        TestDb db(inst.path("PARAM.db"));
        stored = QJsonDocument::fromJson(db.value("paramsjson").toUtf8()).object();
        stored.insert(QStringLiteral("isHalfAuto"), 1);
        QSqlQuery q = db.query();
        q.prepare("update sysparam set value=? where name='paramsjson'");
        q.addBindValue(QString::fromUtf8(QJsonDocument(stored).toJson()));
        QVERIFY(q.exec());
    }
    const QByteArray before = TestInstall::readFile(inst.path("PARAM.db"));
    auto lock = std::make_unique<TestDb>(inst.path("PARAM.db"), QStringLiteral("lock"));
    lock->exec(QStringLiteral("BEGIN EXCLUSIVE"));
    Clock::setScale(0.01); // the wait and the retries pass at once
    auto back = qScopeGuard([] { Clock::reset(); });
    DialogWatch watch;
    QString seen;
    // Armed only where a box comes: an answerer left waiting would take the
    // box of a later test.
    if (!released) {
        ModalAnswerer::whileWaiting(
            [&](QWidget* box) {
                seen = box->property("text").toString();
                QCOMPARE(TestInstall::readFile(inst.path("PARAM.db")), before);
                lock.reset(); // the other program lets go
                QTRY_VERIFY_WITH_TIMEOUT(!box->isVisible(), 5000);
            },
            nullptr, 10000);
    }
    bool wasReleased = false;
    ParameterManager* pm = ParameterManager::getInstance();
    {
        const ReleaseWhenBusy release(released ? lock.get() : nullptr);
        pm->init();
        wasReleased = release.released();
    }
    QCOMPARE(wasReleased, released);
    QVERIFY(CommandRunner::instance().recorded().isEmpty());
    QCOMPARE(watch.shown, released ? 0 : 1);
    if (!released)
        QCOMPARE(seen, QStringLiteral("系统参数文件被其他程序占用，无法读取！\n文件可读后继续启动。"));
    QCOMPARE(pm->pWPara->isHalfAuto, 1);
    QVERIFY(pm->pWPara->SaveDatatoDB(pm->query));
}

void TestParameterManager::unusableSpareRestartsNothing_data()
{
    QTest::addColumn<bool>("junk"); // PARAM.db and its spare junk; else both missing
    QTest::newRow("file and spare junk") << true;
    QTest::newRow("file and spare missing") << false;
}

// A spare that cannot be put in place restarts nothing: the restart would
// find the same, again and again. The operator is told which file and why;
// the start then waits, never running on the defaults, with the restore
// offered again (here once a usable spare is back), which then restores and
// restarts.
void TestParameterManager::unusableSpareRestartsNothing()
{
    QFETCH(bool, junk);
    TestInstall inst;
    QVERIFY2(inst.isValid(), qPrintable(inst.error()));
    const QString spare = inst.path("paraGroup/default/PARAM.db");
    const QByteArray usable = TestInstall::readFile(spare);
    const QByteArray junkBytes = QByteArray("no database here, ").repeated(300);
    if (junk) {
        QVERIFY(TestInstall::writeFile(inst.path("PARAM.db"), junkBytes));
        QVERIFY(TestInstall::writeFile(spare, junkBytes));
    } else {
        QVERIFY(QFile::remove(inst.path("PARAM.db")));
        QVERIFY(QFile::remove(spare));
    }
    // Every box answered as the operator would; at the wait the spare is
    // usable again and the restore is asked for.
    QStringList seen;
    QStringList recordedAtTheWait;
    QTimer answer;
    answer.setInterval(10);
    connect(&answer, &QTimer::timeout, this, [&] {
        auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        seen << box->property("text").toString();
        if (seen.size() == 3) {
            recordedAtTheWait = CommandRunner::instance().recorded();
            QVERIFY(TestInstall::writeFile(spare, usable));
        }
        box->accept();
    });
    answer.start();
    ParameterManager* pm = ParameterManager::getInstance();
    pm->init();
    answer.stop();
    QCOMPARE(recordedAtTheWait, QStringList());
    QCOMPARE(seen.size(), 4);
    QCOMPARE(seen[0], QStringLiteral("系统参数文件错误，请还原\n参数组或联系供应商！"));
    QVERIFY2(seen[1].startsWith(QStringLiteral("PARAM.db 无法恢复：./paraGroup/default/PARAM.db ")),
             qPrintable(seen[1]));
    QCOMPARE(seen[2], QStringLiteral("系统参数文件无法读取，也未能还原！\n请再次还原或联系供应商。"));
    QCOMPARE(seen[3], seen[0]);
    QCOMPARE(CommandRunner::instance().recorded(), kRecovery);
    QCOMPARE(TestInstall::readFile(inst.path("PARAM.db")), usable);
    QCOMPARE(pm->pWPara->detectNum, 2);
    QVERIFY(pm->pWPara->SaveDatatoDB(pm->query));
}

void TestParameterManager::restoreOfASpareFile_data()
{
    QTest::addColumn<bool>("spareThere");
    QTest::addColumn<bool>("diskFull");         // a file size limit below the spare's size
    QTest::addColumn<QStringList>("leftovers"); // beside the damaged target
    QTest::newRow("journal of the damaged file removed") << true << false << QStringList{"-journal", "-wal", "-shm"};
    QTest::newRow("no spare: target left as it was") << false << false << QStringList{"-journal"};
    QTest::newRow("disk full: target left as it was") << true << true << QStringList{"-journal"};
}

void TestParameterManager::restoreOfASpareFile()
{
    QFETCH(bool, spareThere);
    QFETCH(bool, diskFull);
    QFETCH(QStringList, leftovers);
    TestInstall inst;
    QVERIFY2(inst.isValid(), qPrintable(inst.error()));
    const QByteArray spare = TestInstall::readFile(inst.path("RECORDNULL.db"));
    QVERIFY(spare.size() > 4096);
    if (!spareThere)
        QVERIFY(QFile::remove(inst.path("RECORDNULL.db")));
    const QByteArray damaged("damaged");
    QVERIFY(TestInstall::writeFile(inst.path("RECORD.db"), damaged));
    for (const QString& suffix : leftovers)
        QVERIFY(TestInstall::writeFile(inst.path("RECORD.db" + suffix), "stale"));

    QString error;
    bool restored = false;
    {
        const std::unique_ptr<FileSizeLimit> full(diskFull ? new FileSizeLimit(4096) : nullptr);
        QVERIFY(!full || full->isSet());
        restored = DbRecovery::restoreFile(QStringLiteral("RECORDNULL.db"), QStringLiteral("RECORD.db"), &error);
    }
    const bool whole = spareThere && !diskFull;
    QCOMPARE(restored, whole);
    QCOMPARE(error.isEmpty(), whole);
    QCOMPARE(TestInstall::readFile(inst.path("RECORD.db")), whole ? spare : damaged);
    for (const QString& suffix : leftovers)
        QCOMPARE(QFile::exists(inst.path("RECORD.db" + suffix)), !whole);
    // No temporary file stays behind.
    const QStringList left = whole ? QStringList{"RECORD.db"} : QStringList{"RECORD.db", "RECORD.db-journal"};
    QCOMPARE(QDir(inst.dir()).entryList({QStringLiteral("RECORD.db*")}, QDir::Files), left);
    QVERIFY(CommandRunner::instance().recorded().isEmpty());
}

void TestParameterManager::importsTheOlderRows()
{
    TestInstall inst;
    QVERIFY2(inst.isValid(), qPrintable(inst.error()));
    const QString file = inst.path("legacy.db");
    {
        TestDb db(file);
        db.exec("create table sysparam (name TEXT, value TEXT)");
        QSqlQuery q = db.query();
        const QList<QPair<QString, QString>> rows{
            {"trigInDelay", "1 2 3 4 5 6 7 8"},
            {"exposeTime", "100 200 -1 0x10"},
            {"numFailDetect", "3 1"},
            {"numAllDetect", "010 11 12 13 14 15 16 17"},
            {"password", QString(100, QLatin1Char('x'))},
            {"system1", "1 1 0 1 0 55 4 300 1"},
            {"system2", "1 20 5 400 6 7 1 0 1 9 9 1 1 2 8100 45 13 77"},
            {"system3", "2 1 3 0 1 0 1 1 9 9 1"},
            {"system4", "1 4 5000"},
            {"system5", "51 52 53 54 55 56 57 58 1 90 1 1 1"},
            {"system7", "4 1 1 1 1 0 1 9 1 1 9 9 9 1 1 1 1 1 1 1"},
            {"system12", "9 1 0 0 0 0 0 0 1 0 1 0 0 0 0 0 0 1 1 1"},
            {"system14", "1 9 25 1 1"},
            {"paramsjson", ""},
        };
        for (const auto& r : rows) {
            q.prepare("insert into sysparam values(?, ?)");
            q.addBindValue(r.first);
            q.addBindValue(r.second);
            QVERIFY(q.exec());
        }
    }
    TestDb db(file);
    WizardPara p;
    QVERIFY(p.LoadDatafromDB(db.query()));
    QCOMPARE((QList<int>(p.trigInDelay, p.trigInDelay + 9)), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 0}));
    QCOMPARE(p.exposeTime[0], 100);
    QCOMPARE(p.exposeTime[2], 30); // -1 repaired
    QCOMPARE(p.exposeTime[3], 16); // hexadecimal
    QCOMPARE(p.gamma[0], 8);       // octal
    QCOMPARE(p.sysFun, 3);
    QCOMPARE(p.isLeftR, 1);
    QCOMPARE(p.isAutoWDR, 0);
    QCOMPARE(p.isUseSURF, 0);
    QCOMPARE(p.passwordBytes(), QByteArray("5917")); // 100 characters: default kept
    QCOMPARE(p.preCut, 55);
    QCOMPARE(p.reCheckTimes[1], 4);
    QCOMPARE(p.numPicOK, 300);
    QCOMPARE(p.isRectToPolygon, 1);
    QCOMPARE(p.numTemp, 20);
    QCOMPARE(p.isCameraDisconnect, 1);
    QCOMPARE(gLan, 1);
    QCOMPARE(p.isUseBackOut, 2);
    QCOMPARE(p.cannyT, 8100);
    QCOMPARE(p.pydNum, 45);
    QCOMPARE(p.inTime, 77);
    QCOMPARE(p.isUseBackIn, 2);
    QCOMPARE(p.isAllSafeDoor, 1);
    QCOMPARE(p.defect_minWH, 4);
    QCOMPARE(p.defect_areaMin, 100); // the import allows 1..1000 only
    QCOMPARE(p.exposeTime[4], 51);
    QCOMPARE(p.contrast[5], 58);
    QCOMPARE(p.angle, 90);
    QCOMPARE(p.isNG1CutT, 1);
    QCOMPARE(p.isCom, 4);
    QCOMPARE((QList<int>(p.trigOut, p.trigOut + 4)), (QList<int>{1, 0, 1, 1}));
    QCOMPARE(p.isShowFactory, 1);
    QCOMPARE(p.isSeparateSampling, 1);
    QCOMPARE(p.isUseWhiteNumber, 1);
    QCOMPARE(p.isHMirror[0], 1);
    QCOMPARE(p.isHMirror[7], 1);
    QCOMPARE(p.isVMirror[1], 1);
    QCOMPARE(p.isSignalSeparation, 1);
    QCOMPARE(p.isNG1Pulse, 1);
    QCOMPARE(p.productAlarmCount, 25);
    QCOMPARE(p.isDrawPolygonOpen, 1);
    QCOMPARE(gDNum, 2); // mode 3; system8 missing keeps detectNum 2
    // The result is stored as the document; missing rows got their defaults.
    const QJsonObject stored = QJsonDocument::fromJson(db.value("paramsjson").toUtf8()).object();
    QCOMPARE(stored.value("cannyT").toInt(), 8100);
    QCOMPARE(stored.value("sysFun").toInt(), 3);
    QCOMPARE(db.value("system8"), QStringLiteral("0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"));
    QCOMPARE(db.value("system7"), QStringLiteral("4 1 1 1 1 0 1 9 1 1 9 9 9 1 1 1 1 1 1 1"));
    QCOMPARE(db.value("sharp"), QStringLiteral("<no row>")); // only system7..14 are inserted
}

void TestParameterManager::emptyDatabaseGetsDefaultRows()
{
    TestInstall inst;
    QVERIFY2(inst.isValid(), qPrintable(inst.error()));
    const QString file = inst.path("empty.db");
    TestDb db(file);
    db.exec("create table sysparam (name TEXT, value TEXT)");
    WizardPara p;
    QVERIFY(p.LoadDatafromDB(db.query()));
    QCOMPARE(db.value("system7"), QStringLiteral("0 0 0 0 0 0 1 0 0 0 0 0 0 0 0 0 0 0 0 0"));
    for (int i = 8; i <= 14; ++i)
        QCOMPARE(db.value(QStringLiteral("system%1").arg(i)),
                 QStringLiteral("0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0"));
    QVERIFY(QJsonDocument::fromJson(db.value("paramsjson").toUtf8()).isObject());
    QCOMPARE(p.isUseTempMatch, 1);
    QCOMPARE(p.defect_areaMin, 100);
    QCOMPARE(p.passwordBytes(), QByteArray("5917"));

    // Without a sysparam table the set cannot be read: it is said, and the
    // set is not loaded from nothing.
    TestDb none(inst.path("none.db"));
    WizardPara r;
    r.detectNum = 5;
    QSqlError error;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^paramsjson cannot be read")));
    QVERIFY(!r.LoadDatafromDB(none.query(), &error));
    QVERIFY2(error.text().contains(QLatin1String("no such table")), qPrintable(error.text()));
    QCOMPARE(r.detectNum, 5);
}

void TestParameterManager::groupIndexFile_data()
{
    QTest::addColumn<QByteArray>("content"); // "<missing>": no file
    QTest::addColumn<QString>("group");
    QTest::addColumn<int>("index");
    QTest::newRow("1") << QByteArray("1") << "b" << 1;
    QTest::newRow("0 with line end") << QByteArray("0\n") << "a" << 0;
    QTest::newRow("2") << QByteArray("2") << "default" << 2;
    QTest::newRow("3 beyond") << QByteArray("3") << "default" << 3;
    QTest::newRow("-1") << QByteArray("-1") << "default" << -1;
    QTest::newRow("empty") << QByteArray("") << "default" << -1;
    QTest::newRow("not a number") << QByteArray("abc") << "a" << 0;
    QTest::newRow("missing") << QByteArray("<missing>") << "default" << -1;
    // The name on the next line decides where the groups moved since.
    QTest::newRow("1 naming b") << QByteArray("1\nb\n") << "b" << 1;
    QTest::newRow("0 naming b, added before it") << QByteArray("0\nb\n") << "b" << 1;
    QTest::newRow("1 naming a group that is gone") << QByteArray("1\ngone\n") << "default" << -1;
    QTest::newRow("0 naming default") << QByteArray("0\ndefault\n") << "default" << -1;
}

void TestParameterManager::groupIndexFile()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, group);
    QFETCH(int, index);
    TestInstall inst;
    QVERIFY2(inst.isValid(), qPrintable(inst.error()));
    QVERIFY(QDir().mkpath(inst.path("paraGroup/b")));
    QVERIFY(QDir().mkpath(inst.path("paraGroup/a")));
    TestInstall::writeFile(inst.path("paraGroup/zfile"), "not a group");
    if (content != "<missing>")
        QVERIFY(TestInstall::writeFile(inst.path("sysadd.txt"), content));
    WizardPara p;
    p.LoadAddFile();
    QCOMPARE(p.groupIndex, index);
    QCOMPARE(p.getCurGroupName(), group);
    if (content == "<missing>") {
        QFile f(inst.path("sysadd.txt"));
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), QByteArray("-1"));
    }
}

void TestParameterManager::savesGroupIndex()
{
    TestInstall inst;
    QVERIFY2(inst.isValid(), qPrintable(inst.error()));
    QVERIFY(QDir().mkpath(inst.path("paraGroup/a")));
    WizardPara p;
    p.groupIndex = 0;
    p.SaveAddFile();
    QCOMPARE(p.getCurGroupName(), QStringLiteral("a"));
    QFile f(inst.path("sysadd.txt"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("0\na\n"));
    f.close();

    // A disk that takes only part of the file keeps the stored index whole.
    p.groupIndex = -1;
    {
        FileSizeLimit disk(1);
        QVERIFY(disk.isSet());
        QVERIFY(!p.SaveAddFile());
    }
    QCOMPARE(TestInstall::readFile(inst.path("sysadd.txt")), QByteArray("0\na\n"));

    // Without "./paraGroup" the folder is made and any index gives "default".
    QVERIFY(QDir(inst.path("paraGroup")).removeRecursively());
    p.groupIndex = 0;
    p.updateGroupName();
    QCOMPARE(p.getCurGroupName(), QStringLiteral("default"));
    QVERIFY(QDir(inst.path("paraGroup")).exists());
}

QTEST_MAIN(TestParameterManager)
#include "tst_parametermanager.moc"

// The demo's set-up program on a laid-out installation: it teaches the
// demo's regions and parameters while no camera has a region, leaves what
// was taught or changed since as it is, leaves a damaged PARAM.db or SN.db
// to the monitor, and stores the language it is asked for.
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QtTest>

#include "testdb.h"
#include "testinstall.h"

namespace {

QByteArray bytes(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArrayLiteral("<none>");
}

QJsonObject json(const QString& text)
{
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// What the demo set-up decides on: the parameter set and the cameras' regions.
struct Stored
{
    QJsonObject params;
    QString camera0;
    QString camera1;
};

Stored stored(const QString& file)
{
    TestDb db(file);
    return Stored{json(db.value(QStringLiteral("paramsjson"))), db.value(QStringLiteral("camera0"), "cameraparam"),
                  db.value(QStringLiteral("camera1"), "cameraparam")};
}

int regionCount(const QString& row)
{
    return json(row).value(QStringLiteral("rois")).toArray().size();
}

} // namespace

class TestDemoSetup : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void newInstallationIsTaught();
    void taughtOrChangedIsKept();
    void damagedFilesAreLeftToTheMonitor_data();
    void damagedFilesAreLeftToTheMonitor();
    void language();

private:
    // Runs the set-up with extra arguments; its exit status, -1 when it did not end.
    int run(const QStringList& extra = {});

    std::unique_ptr<TestInstall> mInst;
    QString mStderr;
    QString mStdout;
};

void TestDemoSetup::init()
{
    mInst = std::make_unique<TestInstall>();
    QVERIFY2(mInst->isValid(), qPrintable(mInst->error()));
}

void TestDemoSetup::cleanup()
{
    mInst.reset();
}

int TestDemoSetup::run(const QStringList& extra)
{
    QProcess p;
    p.start(TestInstall::buildDir() + QStringLiteral("/bin/mm_demo_setup"),
            QStringList{mInst->dir(), TestInstall::buildDir()} + extra);
    if (!p.waitForFinished(120000))
        return -1;
    mStderr = QString::fromUtf8(p.readAllStandardError());
    mStdout = QString::fromUtf8(p.readAllStandardOutput());
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

void TestDemoSetup::newInstallationIsTaught()
{
    QCOMPARE(run(), 0);
    const Stored s = stored(mInst->path("PARAM.db"));
    QCOMPARE(regionCount(s.camera0), 1);
    QCOMPARE(regionCount(s.camera1), 2);
    QCOMPARE(s.params.value("trigInDelay").toArray().at(1).toInt(), 5);
    QCOMPARE(s.params.value("pulse3").toInt(), 30);
    // The demo's self-releasing NG alarm is no machine's setting: it says so
    // at every start while the set has it.
    QVERIFY2(mStdout.contains(QLatin1String("releases itself after 3 s")), qPrintable(mStdout));
    QCOMPARE(run(), 0);
    QVERIFY2(mStdout.contains(QLatin1String("not the default")), qPrintable(mStdout));
    QCOMPARE(json(QString::fromUtf8(bytes(mInst->path("cnt_net/config.json")))).value("device_workapifunc"),
             QJsonValue(true));
    QVERIFY(QFile::exists(mInst->path("foldercam/cameras.json")));
}

// Regions moved, a parameter changed, the API switched off: a later start
// of the demo keeps all of it.
void TestDemoSetup::taughtOrChangedIsKept()
{
    QCOMPARE(run(), 0);
    {
        TestDb db(mInst->path("PARAM.db"));
        QJsonObject params = json(db.value(QStringLiteral("paramsjson")));
        QJsonArray delays = params.value("trigInDelay").toArray();
        delays[1] = 9;
        params.insert("trigInDelay", delays);
        QSqlQuery q = db.query();
        q.prepare("update sysparam set value=? where name='paramsjson'");
        q.addBindValue(QString::fromUtf8(QJsonDocument(params).toJson()));
        QVERIFY(q.exec());
        QJsonObject regions = json(db.value(QStringLiteral("camera1"), "cameraparam"));
        QJsonArray rois = regions.value("rois").toArray();
        rois.removeLast();
        regions.insert("rois", rois);
        q.prepare("update cameraparam set value=? where name='camera1'");
        q.addBindValue(QString::fromUtf8(QJsonDocument(regions).toJson()));
        QVERIFY(q.exec());
        QVERIFY(q.exec("update cameraparam set value='{\"rois\": []}' where name='camera0'"));
    }
    QVERIFY(TestInstall::writeFile(mInst->path("cnt_net/config.json"), "{\"device_workapifunc\": false}\n"));
    const QByteArray before = bytes(mInst->path("PARAM.db"));

    QCOMPARE(run(), 0);
    QCOMPARE(bytes(mInst->path("PARAM.db")), before);
    QCOMPARE(bytes(mInst->path("cnt_net/config.json")), QByteArray("{\"device_workapifunc\": false}\n"));
    const Stored s = stored(mInst->path("PARAM.db"));
    QCOMPARE(regionCount(s.camera0), 0);
    QCOMPARE(regionCount(s.camera1), 1);
    QCOMPARE(s.params.value("trigInDelay").toArray().at(1).toInt(), 9);
}

void TestDemoSetup::damagedFilesAreLeftToTheMonitor_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("content"); // empty: a parameter set that is no JSON object
    QTest::addColumn<bool>("taught");
    QTest::newRow("PARAM.db no database") << "PARAM.db" << QByteArray("broken\n") << false;
    QTest::newRow("PARAM.db empty") << "PARAM.db" << QByteArray("") << false;
    QTest::newRow("PARAM.db parameter set damaged") << "PARAM.db" << QByteArray() << false;
    QTest::newRow("SN.db no database") << "SN.db" << QByteArray("broken\n") << true;
}

void TestDemoSetup::damagedFilesAreLeftToTheMonitor()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, content);
    QFETCH(bool, taught);
    if (content.isNull()) {
        TestDb db(mInst->path(file));
        QVERIFY(db.query().exec("update sysparam set value='[1, 2' where name='paramsjson'"));
    } else {
        QVERIFY(TestInstall::writeFile(mInst->path(file), content));
    }
    const QByteArray before = bytes(mInst->path(file));
    QCOMPARE(run({"--language", "en"}), 0);
    QCOMPARE(bytes(mInst->path(file)), before);
    QVERIFY2(taught || mStderr.contains("left as it is for the monitor to find"), qPrintable(mStderr));
    if (taught)
        QCOMPARE(regionCount(stored(mInst->path("PARAM.db")).camera1), 2);
}

// Asked on a taught installation, the language is stored and nothing else
// changes; an unknown or missing language is refused.
void TestDemoSetup::language()
{
    QCOMPARE(run(), 0);
    const Stored before = stored(mInst->path("PARAM.db"));
    QCOMPARE(before.params.value("lanIndex").toInt(), 0);

    const QList<QPair<QStringList, int>> cases{
        {{"--language", "en"}, 1}, {{"--language", "ja"}, 3}, {{"--language", "xx"}, -1}, {{"--language"}, -1}};
    for (const auto& c : cases) {
        QCOMPARE(run(c.first), c.second < 0 ? 2 : 0);
        const Stored after = stored(mInst->path("PARAM.db"));
        if (c.second >= 0)
            QCOMPARE(after.params.value("lanIndex").toInt(), c.second);
        QJsonObject rest = after.params;
        rest.insert("lanIndex", 0);
        QCOMPARE(rest, before.params);
        QCOMPARE(after.camera0, before.camera0);
        QCOMPARE(after.camera1, before.camera1);
    }
}

QTEST_MAIN(TestDemoSetup)
#include "tst_demosetup.moc"

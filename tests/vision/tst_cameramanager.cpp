// The camera manager on a laid-out installation with the folder camera
// plug-ins: loading, the saved order in SN.db, the simulated fallback, the
// face camera and its search, the start-up questions and storing an order.
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPluginLoader>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QTimer>
#include <QtTest>

#include "camtestutil.h"
#include "core/main.h"
#include "core/mainhooks.h"
#include "core/userwarning.h"
#include "userwarnings.h"
#include "cutwrite.h"
#include "dialogwatch.h"
#include "diskfaults.h"
#include "killpoint.h"
#include "modalanswerer.h"
#include "monitor/mojuwizard.h"
#include "platform/clock.h"
#include "platform/commandrunner.h"
#include "testdb.h"
#include "testinstall.h"
#include "vision/cameramanager.h"
#include "waits.h"

using namespace CamTest;

namespace {

const QString kRealKey = QStringLiteral("com.velkin.orvane.camerainterface.CameraAnalog");
const QString kSimKey = QStringLiteral("com.velkin.orvane.camerainterface.FolderCamera");

QStringList serials(const QVector<_cameraInfo>& list)
{
    QStringList out;
    for (const _cameraInfo& c : list)
        out << c.serial();
    return out;
}

// The positions of the camera list: each camera's serial number, "-" and
// the serial number where the position's camera is missing.
QStringList positions(const CameraManager& m)
{
    QStringList out;
    for (int i = 0; i < m.cameras.size(); ++i)
        out << (m.isMissing(i) ? QStringLiteral("-") : QString()) + m.cameras.at(i).serial();
    return out;
}

// "camcount" of cnt_net/config.json: the cameras of the last run.
void setLastRun(int cameras)
{
    if (cameras > 0)
        QVERIFY(TestInstall::writeFile(QDir::current().filePath(QStringLiteral("cnt_net/config.json")),
                                       QJsonDocument(QJsonObject{{QStringLiteral("camcount"), cameras}}).toJson()));
}

QStringList operationLog()
{
    const TestDb db(QStringLiteral("RECORD.db"));
    QStringList out;
    for (const QStringList& row : db.rows(QStringLiteral("select remarks, recordtype from RECORD order by rowid")))
        out << row.join(QLatin1Char('|'));
    return out;
}

QStringList zeros(int n)
{
    QStringList out;
    for (int i = 0; i < n; ++i)
        out << QStringLiteral("0");
    return out;
}

QJsonArray realCameras(const QStringList& sns)
{
    QJsonArray a;
    for (const QString& sn : sns)
        a.append(camera(sn));
    return a;
}

} // namespace

class TestCameraManager : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void loadsPluginsAndSkipsBrokenFiles();
    void missingOrEmptyPluginFolder();
    void pluginMessagesNameTheirSource();
    void savedOrder_data();
    void savedOrder();
    void damagedSnDatabaseIsRestored_data();
    void damagedSnDatabaseIsRestored();
    void simulatedFallback();
    void faceCameraSetAside();
    void faceCameraSearch();
    void faceCameraSearchStops();
    void checkCameraCount_data();
    void checkCameraCount();
    void resortStoresOrderWithRecords();
    void orderStoreKilledAtEachStatement_data();
    void orderStoreKilledAtEachStatement();
    void cutWriteOnAReadOnlyDisk();
    void orderNotStoredIsToldAndKept_data();
    void orderNotStoredIsToldAndKept();
    void storedOrderNamingACameraTwiceIsNotUsed();

private:
    CameraManager* startManager(TestInstall& install);
    CameraManager* mMgr = nullptr;
};

void TestCameraManager::initTestCase()
{
    {
        // The window starts on an installation of its own (it needs the operation log there).
        TestInstall install(false, false);
        gpWin = new MoJuWizard();
    }
    gShowW = 1920;
    gShowH = 1080;
}

void TestCameraManager::init()
{
    gLan = 1;
    gaLanStr[134][1] = QStringLiteral("question 134");
    gaLanStr[360][1] = QStringLiteral("question 360");
    gaLanStr[160][1] = QStringLiteral("warning 160");
}

void TestCameraManager::cleanup()
{
    delete mMgr;
    mMgr = nullptr;
    CameraManager::setApplicationDir(QString());
    if (QSqlDatabase::contains(QStringLiteral("dbRecord")))
        QSqlDatabase::database(QStringLiteral("dbRecord"), false).close();
}

CameraManager* TestCameraManager::startManager(TestInstall& install)
{
    CameraManager::setApplicationDir(install.dir());
    mMgr = new CameraManager();
    return mMgr;
}

void TestCameraManager::loadsPluginsAndSkipsBrokenFiles()
{
    TestInstall install;
    QVERIFY2(install.isValid(), qPrintable(install.error()));
    QVERIFY(TestInstall::writeFile(install.path(QStringLiteral("Plugins/Cameras/broken.so")), "not a library"));
    QVERIFY(TestInstall::writeFile(install.path(QStringLiteral("Plugins/Cameras/readme.txt")), "not listed"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^Cameras plugins load fail: broken\\.so ")));

    CameraManager* mgr = startManager(install);
    mgr->loadPlugins();

    QCOMPARE(int(mgr->loaders.size()), 3); // both builds and the broken file
    QCOMPARE(mgr->plugins.size(), 2);
    // The plug-ins keep the directory's listing order.
    QStringList listed = QDir(install.path(QStringLiteral("Plugins/Cameras")))
                             .entryList({QStringLiteral("*.so")}, QDir::Files, QDir::Unsorted);
    listed.removeAll(QStringLiteral("broken.so"));
    QStringList keys, expected;
    for (CameraInterface* p : mgr->plugins)
        keys << p->PluginKey();
    for (const QString& f : listed)
        expected << (f == QStringLiteral("libfoldercamreal.so") ? kRealKey : kSimKey);
    QCOMPARE(keys, expected);
    for (CameraInterface* p : mgr->plugins)
        QCOMPARE(p->CameraKind(), p->PluginKey() == kRealKey ? 1 : 0);
}

void TestCameraManager::missingOrEmptyPluginFolder()
{
    TestInstall install(false, false); // no plug-ins copied: "Cameras" is empty
    QVERIFY(install.isValid());
    CameraManager* mgr = startManager(install);
    mgr->loadPlugins();
    QVERIFY(mgr->plugins.isEmpty());
    QVERIFY(mgr->loaders.empty());

    QVERIFY(QDir(install.path(QStringLiteral("Plugins"))).removeRecursively());
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^camera plug-in folder .*/Plugins/Cameras is missing")));
    mgr->loadPlugins();
    QVERIFY(mgr->plugins.isEmpty());
    // No camera at all: simulated, with an empty list.
    mgr->loadCameraSN();
    mgr->findCameras();
    QVERIFY(mgr->isSimulate);
    QVERIFY(mgr->cameras.isEmpty());
    QVERIFY(mgr->createCamera(_cameraInfo()) == nullptr);
}

// What the log writes as "<file>:<line>" comes from the message context,
// which a plug-in fills only when built to.
struct SeenMessage
{
    QString file;
    int line = 0;
    QString text;
};
QList<SeenMessage> gSeen;

void TestCameraManager::pluginMessagesNameTheirSource()
{
    TestInstall install;
    QVERIFY(install.isValid());
    QVERIFY(TestInstall::writeFile(install.path(QStringLiteral("foldercam/cameras.json")), "{ not json"));
    CameraManager* mgr = startManager(install);
    gSeen.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& text) {
            gSeen.append({QString::fromUtf8(context.file), context.line, text});
        });
    mgr->loadPlugins();
    mgr->findCameras();
    qInstallMessageHandler(previous);
    bool found = false;
    for (const SeenMessage& m : qAsConst(gSeen)) {
        if (!m.text.startsWith(QLatin1String("foldercam: foldercam/cameras.json")))
            continue;
        found = true;
        QVERIFY2(m.file.endsWith(QLatin1String("foldercamera.cpp")), qPrintable(m.file));
        QVERIFY(m.line > 0);
    }
    QVERIFY(found);
}

void TestCameraManager::savedOrder_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<int>("lastRun");
    QTest::addColumn<QStringList>("saved");
    QTest::addColumn<QStringList>("order");
    QTest::addColumn<bool>("unknown");

    const QString P = QStringLiteral("PPPP0001"), Q = QStringLiteral("QQQQ0002"), N = QStringLiteral("NNNN0003");
    const QString X = QStringLiteral("XXXX0004");
    QTest::newRow("saved kept, new appended") << QStringList{P, QStringLiteral("0"), Q} << QStringList{Q, N, P} << 0
                                              << QStringList{P, Q} << QStringList{P, Q, N} << false;
    // A missing camera keeps its position: the cameras after it stay on theirs.
    QTest::newRow("saved camera missing") << QStringList{P, N, Q} << QStringList{Q, P} << 0 << QStringList{P, N, Q}
                                          << QStringList{P, QStringLiteral("-") + N, Q} << false;
    QTest::newRow("new camera takes a missing camera's position")
        << QStringList{P, N, Q} << QStringList{Q, X, P} << 0 << QStringList{P, N, Q} << QStringList{P, X, Q} << false;
    QTest::newRow("257 characters ignored")
        << QStringList{QString(257, QLatin1Char('x')), Q, QString(256, QLatin1Char('y'))} << QStringList{P, Q} << 0
        << QStringList{Q, QString(256, QLatin1Char('y'))} << QStringList{Q, P} << false;
    // A short serial number that re-sampling or the camera order stored
    // keeps its camera on its position, and the cameras after it on theirs.
    const QString S = QStringLiteral("CAM5");
    QTest::newRow("a short serial number keeps its position")
        << QStringList{P, S, Q} << QStringList{Q, S, P} << 0 << QStringList{P, S, Q} << QStringList{P, S, Q} << false;
    QTest::newRow("nothing saved") << QStringList{} << QStringList{N, P} << 0 << QStringList{} << QStringList{N, P}
                                   << false;
    QTest::newRow("nothing saved, as many as the last run")
        << QStringList{} << QStringList{N, P} << 2 << QStringList{} << QStringList{N, P} << false;
    // Which camera of the last run is missing cannot be told: no position is known.
    QTest::newRow("nothing saved, fewer than the last run")
        << QStringList{} << QStringList{N, P} << 3 << QStringList{} << QStringList{N, P, QStringLiteral("-")} << true;
}

void TestCameraManager::savedOrder()
{
    QFETCH(QStringList, rows);
    QFETCH(QStringList, listed);
    QFETCH(int, lastRun);
    QFETCH(QStringList, saved);
    QFETCH(QStringList, order);
    QFETCH(bool, unknown);
    TestInstall install;
    QVERIFY(install.isValid());
    QVERIFY(writeConfig(realCameras(listed)));
    SnDb(QStringLiteral("SN.db")).setRows(rows);
    setLastRun(lastRun);

    CameraManager* mgr = startManager(install);
    mgr->init();
    QCOMPARE(QStringList(mgr->savedSerials.toList()), saved);
    QCOMPARE(positions(*mgr), order);
    QCOMPARE(mgr->orderUnknown, unknown);
    QVERIFY(!mgr->isSimulate);
    for (int i = 0; i < mgr->cameras.size(); ++i)
        QCOMPARE(mgr->cameras.at(i).pluginKey, mgr->isMissing(i) ? QString() : kRealKey);

    // Taking the order as it stands (re-sampling) keeps a missing camera's row.
    QStringList rowsTaken;
    for (QString p : order) {
        if (p.startsWith(QLatin1Char('-')))
            p.remove(0, 1);
        if (!p.isEmpty())
            rowsTaken << p;
    }
    mgr->resetCameraSN();
    QCOMPARE(QStringList(mgr->savedSerials.toList()), rowsTaken);
}

void TestCameraManager::damagedSnDatabaseIsRestored_data()
{
    QTest::addColumn<QString>("damage");
    QTest::addColumn<bool>("spareThere");
    QTest::newRow("missing") << "missing" << true;
    QTest::newRow("not a database") << "junk" << true;
    // SQLite opens an empty file as an empty database.
    QTest::newRow("empty file") << "empty" << true;
    // Its schema reads; its rows are gone.
    QTest::newRow("cut short") << "cut" << true;
    // Nothing to restore from: no restart, which would find the same.
    QTest::newRow("missing, spare missing") << "missing" << false;
}

void TestCameraManager::damagedSnDatabaseIsRestored()
{
    QFETCH(QString, damage);
    QFETCH(bool, spareThere);
    TestInstall install;
    QVERIFY(install.isValid());
    const QByteArray whole = TestInstall::readFile(QStringLiteral("SN.db"));
    QVERIFY(whole.size() > 6000);
    QVERIFY(QFile::remove(QStringLiteral("SN.db")));
    if (damage == QLatin1String("junk"))
        QVERIFY(TestInstall::writeFile(install.path(QStringLiteral("SN.db")), QByteArray(4096, 'z')));
    else if (damage == QLatin1String("empty"))
        QVERIFY(TestInstall::writeFile(install.path(QStringLiteral("SN.db")), QByteArray()));
    else if (damage == QLatin1String("cut"))
        QVERIFY(TestInstall::writeFile(install.path(QStringLiteral("SN.db")), whole.left(6000)));
    if (!spareThere)
        QVERIFY(QFile::remove(QStringLiteral("paraGroup/default/SN.db")));
    QVERIFY(writeConfig(realCameras({QStringLiteral("AAAA0001")})));
    UserWarnings warned;

    CameraManager* mgr = startManager(install);
    DialogWatch watch;
    ModalAnswerer::answerNext(true);
    mgr->init();
    QCOMPARE(watch.shown, 1);
    QCOMPARE(serials(mgr->cameras), QStringList{QStringLiteral("AAAA0001")});
    QVERIFY(mgr->savedSerials.isEmpty());
    if (!spareThere) {
        QCOMPARE(CommandRunner::instance().recorded(), QStringList());
        QCOMPARE(warned.texts.size(), 1);
        QVERIFY2(warned.texts.first().startsWith(QStringLiteral("SN.db 无法恢复：./paraGroup/default/SN.db missing")),
                 qPrintable(warned.texts.first()));
        QVERIFY(!mgr->snDatabase.isOpen());
        return;
    }
    QCOMPARE(warned.texts, QStringList());
    QCOMPARE(CommandRunner::instance().recorded(), (QStringList{QStringLiteral("sync"), QStringLiteral("reboot")}));
    // The spare copy is back in place and read (it saves no order).
    QFile restored(QStringLiteral("SN.db"));
    QFile spare(QStringLiteral("paraGroup/default/SN.db"));
    QVERIFY(restored.open(QIODevice::ReadOnly) && spare.open(QIODevice::ReadOnly));
    QCOMPARE(restored.readAll(), spare.readAll());
    QVERIFY(mgr->snDatabase.isOpen());
}

void TestCameraManager::simulatedFallback()
{
    TestInstall install;
    QVERIFY(install.isValid());
    QVERIFY(writeConfig(QJsonArray(), realCameras({QStringLiteral("SIMU0001"), QStringLiteral("SIMU0002")})));
    CameraManager* mgr = startManager(install);
    mgr->init();
    QVERIFY(mgr->isSimulate);
    QCOMPARE(serials(mgr->cameras), (QStringList{QStringLiteral("SIMU0001"), QStringLiteral("SIMU0002")}));
    QCOMPARE(mgr->cameras.first().pluginKey, kSimKey);

    // With a real camera the simulated ones stay out, until the main window
    // asks for them because no real camera opened.
    QVERIFY(writeConfig(realCameras({QStringLiteral("REAL0001")}), realCameras({QStringLiteral("SIMU0001")})));
    mgr->findCameras();
    QVERIFY(!mgr->isSimulate);
    QCOMPARE(serials(mgr->cameras), QStringList{QStringLiteral("REAL0001")});
    mgr->findSumulateCameras();
    QVERIFY(mgr->isSimulate);
    QCOMPARE(serials(mgr->cameras), QStringList{QStringLiteral("SIMU0001")});
}

void TestCameraManager::faceCameraSetAside()
{
    TestInstall install;
    QVERIFY(install.isValid());
    QJsonArray real{camera(QStringLiteral("CAMR0001")), camera(QStringLiteral("FACE0001"), QString(), true),
                    camera(QStringLiteral("CAMR0002")), camera(QStringLiteral("FACE0002"), QString(), true)};
    QVERIFY(writeConfig(real));
    CameraManager* mgr = startManager(install);
    QSignalSpy found(mgr, QOverload<CameraInterface*>::of(&CameraManager::sigFindFaceCamera));
    mgr->init();

    QCOMPARE(serials(mgr->cameras), (QStringList{QStringLiteral("CAMR0001"), QStringLiteral("CAMR0002")}));
    QCOMPARE(mgr->faceCameraInfo.serial(), QStringLiteral("FACE0001")); // the front one
    QVERIFY(mgr->faceCamera);
    QCOMPARE(found.count(), 1); // announced directly, during init
    QCOMPARE(found.first().first().value<CameraInterface*>(), mgr->faceCamera.get());
    QCOMPARE(mgr->faceCamera->PluginKey(), kRealKey);
    // A search asked for afterwards does nothing.
    mgr->findFaceCamera();
    QVERIFY(!mgr->isFindingFaceCamera());
}

void TestCameraManager::faceCameraSearch()
{
    TestInstall install;
    QVERIFY(install.isValid());
    Clock::setScale(0.05);
    QVERIFY(writeConfig(
        QJsonArray{camera(QStringLiteral("CAMR0001")), camera(QStringLiteral("FACE0001"), QString(), true)}));
    QVERIFY(setLost(QStringLiteral("FACE0001"), true)); // not plugged in at start

    CameraManager* mgr = startManager(install);
    QSignalSpy found(mgr, QOverload<CameraInterface*>::of(&CameraManager::sigFindFaceCamera));
    // The account manager starts the search before the plug-ins are loaded.
    mgr->findFaceCamera();
    QVERIFY(mgr->isFindingFaceCamera());
    mgr->init();
    QVERIFY(!mgr->faceCamera);
    QTest::qWait(100);
    QCOMPARE(found.count(), 0);

    QVERIFY(setLost(QStringLiteral("FACE0001"), false));
    QVERIFY(found.wait(5000));
    QCOMPARE(found.count(), 1);
    QVERIFY(mgr->faceCamera);
    QCOMPARE(mgr->faceCameraInfo.serial(), QStringLiteral("FACE0001"));
    QTRY_VERIFY_WITH_TIMEOUT(!mgr->isFindingFaceCamera(), kWaitMs); // the search ended by itself
    QCOMPARE(serials(mgr->cameras), QStringList{QStringLiteral("CAMR0001")});
}

void TestCameraManager::faceCameraSearchStops()
{
    TestInstall install;
    QVERIFY(install.isValid());
    QVERIFY(writeConfig(realCameras({QStringLiteral("CAMR0001")})));
    CameraManager* mgr = startManager(install);
    mgr->init();
    mgr->findFaceCamera(); // never finds one: polls once a second
    mgr->findFaceCamera(); // a second request starts no second search
    QVERIFY(mgr->isFindingFaceCamera());
    QElapsedTimer t;
    t.start();
    mgr->stopFindFaceCamera();
    QVERIFY(!mgr->isFindingFaceCamera());
    QVERIFY(t.elapsed() < 900); // the pause is cut short
    QVERIFY(!mgr->faceCamera);
}

void TestCameraManager::checkCameraCount_data()
{
    QTest::addColumn<QStringList>("saved");
    QTest::addColumn<QStringList>("real");
    QTest::addColumn<int>("lastRun");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("asked");
    QTest::addColumn<QStringList>("rowsAfter");
    QTest::addColumn<QStringList>("commands");

    const QString A = QStringLiteral("AAAA0001"), B = QStringLiteral("BBBB0002"), C = QStringLiteral("CCCC0003");
    const QStringList zeros5 = zeros(5);
    const QStringList reboot{QStringLiteral("reboot")};
    QTest::newRow("two saved, three found, yes")
        << QStringList{A, B} << QStringList{A, B, C} << 0 << true << true << (QStringList{A, B, C} + zeros5) << reboot;
    QTest::newRow("two saved, three found, no") << QStringList{A, B} << QStringList{A, B, C} << 0 << false << true
                                                << (QStringList{A, B} + zeros(6)) << QStringList{};
    QTest::newRow("same count: no question") << QStringList{A, B} << QStringList{B, A} << 0 << true << false
                                             << (QStringList{A, B} + zeros(6)) << QStringList{};
    // A camera missing: yes stores the cameras there, no keeps the positions.
    QTest::newRow("saved camera missing, yes")
        << QStringList{A, B, C} << QStringList{C, A} << 0 << true << true << (QStringList{A, C} + zeros(6)) << reboot;
    QTest::newRow("saved camera missing, no") << QStringList{A, B, C} << QStringList{C, A} << 0 << false << true
                                              << (QStringList{A, B, C} + zeros5) << QStringList{};
    // The first start with every camera there stores the order it found.
    QTest::newRow("nothing saved: the order found is stored")
        << QStringList{} << QStringList{B, A} << 0 << true << false << (QStringList{B, A} + zeros(6)) << QStringList{};
    QTest::newRow("nothing saved, as many as the last run")
        << QStringList{} << QStringList{A, B} << 2 << true << false << (QStringList{A, B} + zeros(6)) << QStringList{};
    // A serial number of 7 characters is stored like any other and read
    // back at its position.
    QTest::newRow("nothing saved, a short serial number: the order found is stored")
        << QStringList{} << QStringList{A, QStringLiteral("SHORT07"), B} << 0 << true << false
        << (QStringList{A, QStringLiteral("SHORT07"), B} + zeros5) << QStringList{};
    QTest::newRow("nothing saved, fewer than the last run, yes")
        << QStringList{} << QStringList{A, B} << 3 << true << true << (QStringList{A, B} + zeros(6)) << reboot;
    QTest::newRow("nothing saved, fewer than the last run, no")
        << QStringList{} << QStringList{A, B} << 3 << false << true << zeros(8) << QStringList{};
    QTest::newRow("simulated, yes clears")
        << QStringList{A, B} << QStringList{} << 0 << true << true << zeros(8) << QStringList{};
    QTest::newRow("simulated, no keeps") << QStringList{A, B} << QStringList{} << 0 << false << true
                                         << (QStringList{A, B} + zeros(6)) << QStringList{};
}

void TestCameraManager::checkCameraCount()
{
    QFETCH(QStringList, saved);
    QFETCH(QStringList, real);
    QFETCH(int, lastRun);
    QFETCH(bool, answer);
    QFETCH(bool, asked);
    QFETCH(QStringList, rowsAfter);
    QFETCH(QStringList, commands);
    TestInstall install;
    QVERIFY(install.isValid());
    Clock::setScale(0);
    QVERIFY(writeConfig(realCameras(real)));
    SnDb(QStringLiteral("SN.db")).setRows(saved);
    setLastRun(lastRun);
    CameraManager* mgr = startManager(install);
    mgr->init();
    QCOMPARE(mgr->isSimulate, real.isEmpty());

    DialogWatch watch;
    QString seen;
    ModalAnswerer::answerNext(answer, asked ? 5000 : 200, &seen);
    mgr->checkCameraCount();
    QCOMPARE(watch.shown, asked ? 1 : 0);
    if (asked && !seen.isEmpty())
        QCOMPARE(seen, real.isEmpty() ? gaLanStr[134][1] : gaLanStr[360][1]);
    QCOMPARE(SnDb(QStringLiteral("SN.db")).rows(), rowsAfter);
    QCOMPARE(CommandRunner::instance().recorded(), commands);
    if (!asked)
        QTest::qWait(250); // let the unused answerer run out
}

void TestCameraManager::resortStoresOrderWithRecords()
{
    TestInstall install;
    QVERIFY(install.isValid());
    // A serial number with a quote is stored as it is.
    const QString quoted = QStringLiteral("CC'0003x");
    QVERIFY(writeConfig(realCameras({QStringLiteral("AAAA0001"), QStringLiteral("BBBB0002"), quoted})));
    CameraManager* mgr = startManager(install);
    mgr->init();
    QCOMPARE(serials(mgr->cameras).size(), 3);

    mgr->resortCameraSN({2, 0, 1});
    const QStringList expectRows =
        QStringList{quoted, QStringLiteral("AAAA0001"), QStringLiteral("BBBB0002")} + zeros(5);
    QCOMPARE(SnDb(QStringLiteral("SN.db")).rows(), expectRows);
    QCOMPARE(operationLog(),
             (QStringList{QStringLiteral("Save SN 1: ") + quoted + QStringLiteral("|info"),
                          QStringLiteral("Save SN 2: AAAA0001|info"), QStringLiteral("Save SN 3: BBBB0002|info")}));
    // The next start applies the stored order.
    delete mMgr;
    mMgr = nullptr;
    CameraManager* again = startManager(install);
    again->init();
    QCOMPARE(serials(again->cameras), (QStringList{quoted, QStringLiteral("AAAA0001"), QStringLiteral("BBBB0002")}));
}

void TestCameraManager::orderStoreKilledAtEachStatement_data()
{
    QTest::addColumn<int>("statement");
    QTest::addColumn<bool>("stored");
    // 0 the transaction begun, 1 to 8 the rows written, 9 committed.
    for (int statement = 0; statement <= 9; ++statement)
        QTest::addRow("killed after statement %d", statement) << statement << (statement == 9);
}

// A power loss while an order is stored: the next start places the cameras
// in the old order or the new one, never in a mix of both.
void TestCameraManager::orderStoreKilledAtEachStatement()
{
    QFETCH(int, statement);
    QFETCH(bool, stored);
    TestInstall install;
    QVERIFY(install.isValid());
    const QString A = QStringLiteral("FC20250001"), B = QStringLiteral("FC20250002"), C = QStringLiteral("FC20250003");
    QVERIFY(writeConfig(realCameras({A, B, C})));
    SnDb().setRows({A, B, C});
    CameraManager::setApplicationDir(install.dir());
    const ChildEnd end = runInChild([statement] {
        gpMainHooks = nullptr; // the operation log's connection is the parent's
        CameraManager::setStoreSeam([statement](int at) {
            if (at == statement)
                killHere();
        });
        CameraManager manager;
        manager.init();
        manager.resortCameraSN({2, 0, 1});
    });
    QCOMPARE(end, ChildEnd::Killed);

    CameraManager* mgr = startManager(install);
    mgr->init();
    const QStringList order = stored ? QStringList{C, A, B} : QStringList{A, B, C};
    QCOMPARE(positions(*mgr), order);
    QCOMPARE(SnDb().rows(), order + zeros(5));
}

// A write of SN.db that a kill cut off before its commit leaves its hot
// journal beside it; on a read-only disk SQLite cannot roll it back, which
// is no damage: the start neither warns of a damaged file nor tries a
// restore, and reads no saved order (the file half written). Once the disk
// can be written the write is rolled back and the order stored before is
// read again.
void TestCameraManager::cutWriteOnAReadOnlyDisk()
{
    TestInstall install;
    QVERIFY(install.isValid());
    const QString A = QStringLiteral("FC20250001"), B = QStringLiteral("FC20250002");
    QVERIFY(writeConfig(realCameras({A, B})));
    SnDb().setRows({A, B});
    QVERIFY(cutWrite(QStringLiteral("SN.db"), CutAt::BeforeCommit, [](QSqlQuery& q) {
        for (int i = 0; i < 8; ++i) {
            q.prepare(QStringLiteral("update sysparam set value=? where name=?"));
            q.addBindValue(QString(20000, QLatin1Char('x')));
            q.addBindValue(QStringLiteral("serialNB%1").arg(i));
            if (!q.exec())
                return false;
        }
        return true;
    }));
    const QByteArray before = TestInstall::readFile(QStringLiteral("SN.db"));
    const QByteArray journal = TestInstall::readFile(QStringLiteral("SN.db-journal"));
    QVERIFY(!journal.isEmpty());
    {
        ReadOnlyFolder readOnly(install.dir());
        QVERIFY2(readOnly.isSet(), qPrintable(readOnly.error()));
        UserWarnings warned;
        QStringList boxes; // answered, should one come
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&] {
            if (auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                boxes << box->property("text").toString();
                box->reject();
            }
        });
        answer.start(10);
        CameraManager* mgr = startManager(install);
        mgr->init();
        QCOMPARE(boxes, QStringList());
        QCOMPARE(warned.texts, QStringList());
        QVERIFY(CommandRunner::instance().recorded().isEmpty());
        QVERIFY(mgr->savedSerials.isEmpty());
        QCOMPARE(TestInstall::readFile(QStringLiteral("SN.db")), before);
        QCOMPARE(TestInstall::readFile(QStringLiteral("SN.db-journal")), journal);
        delete mMgr;
        mMgr = nullptr;
    }
    CameraManager* mgr = startManager(install);
    mgr->init();
    QCOMPARE(positions(*mgr), (QStringList{A, B}));
}

void TestCameraManager::orderNotStoredIsToldAndKept_data()
{
    QTest::addColumn<QString>("caller");
    QTest::addColumn<bool>("readOnly");
    for (const char* caller : {"order page", "question 360", "re-sampling"}) {
        QTest::addRow("%s, full disk", caller) << caller << false;
        QTest::addRow("%s, read-only disk", caller) << caller << true;
    }
}

// An order the disk does not take is told (the file and the reason), is
// not recorded as saved, and leaves the order in force as it was, in the
// file and in memory; question 360 restarts nothing.
void TestCameraManager::orderNotStoredIsToldAndKept()
{
    QFETCH(QString, caller);
    QFETCH(bool, readOnly);
    TestInstall install;
    QVERIFY(install.isValid());
    Clock::setScale(0);
    const QString A = QStringLiteral("FC20250001"), B = QStringLiteral("FC20250002"), C = QStringLiteral("FC20250003");
    QVERIFY(writeConfig(realCameras({A, B, C})));
    SnDb().setRows({A, B});
    CameraManager* mgr = startManager(install);
    mgr->init();
    QCOMPARE(positions(*mgr), (QStringList{A, B, C}));
    const QStringList recordsBefore = operationLog();

    UserWarnings warned;
    auto store = [&] {
        if (caller == QLatin1String("order page")) {
            mgr->resortCameraSN({2, 1, 0});
        } else if (caller == QLatin1String("question 360")) {
            ModalAnswerer::answerNext(true, 5000);
            mgr->checkCameraCount();
        } else {
            mgr->resetCameraSN();
            mgr->saveCameraSN();
        }
    };
    if (readOnly) {
        ReadOnlyFolder disk(QDir::currentPath());
        QVERIFY2(disk.isSet(), qPrintable(disk.error()));
        store();
    } else {
        FileSizeLimit disk(1024);
        QVERIFY(disk.isSet());
        store();
    }
    QCOMPARE(warned.texts.size(), 1);
    QVERIFY2(warned.texts.first().startsWith(QStringLiteral("SN.db 无法保存：")), qPrintable(warned.texts.first()));
    QCOMPARE(mgr->savedSerials, (QVector<QString>{A, B}));
    QCOMPARE(CommandRunner::instance().recorded(), QStringList());
    QCOMPARE(SnDb().rows(), (QStringList{A, B} + zeros(6)));
    // Records held back while the disk was full would follow this one.
    gpMainHooks->InsertRecord(QStringLiteral("probe"), QStringLiteral("info"));
    QCOMPARE(operationLog(), recordsBefore + QStringList{QStringLiteral("probe|info")});

    // Once the disk takes it, the same store goes through.
    mgr->resortCameraSN({2, 1, 0});
    QCOMPARE(SnDb().rows(), (QStringList{C, B, A} + zeros(5)));
    QCOMPARE(warned.texts.size(), 1);
}

// An order that names a camera twice (a file written by an older version
// and cut by a power loss) is told and not used: the cameras are held as of
// unknown place, and question 360 stores the cameras there.
void TestCameraManager::storedOrderNamingACameraTwiceIsNotUsed()
{
    TestInstall install;
    QVERIFY(install.isValid());
    Clock::setScale(0);
    const QString A = QStringLiteral("FC20250001"), B = QStringLiteral("FC20250002"), C = QStringLiteral("FC20250003");
    QVERIFY(writeConfig(realCameras({A, B, C})));
    SnDb().setRows({C, B, C});
    UserWarnings warned;
    CameraManager* mgr = startManager(install);
    mgr->init();
    QCOMPARE(warned.texts.size(), 1);
    QVERIFY2(warned.texts.first().contains(QStringLiteral("SN.db")) && warned.texts.first().contains(C),
             qPrintable(warned.texts.first()));
    QVERIFY(mgr->savedSerials.isEmpty());
    QVERIFY(mgr->orderUnknown);

    QString seen;
    ModalAnswerer::answerNext(true, 5000, &seen);
    mgr->checkCameraCount();
    QCOMPARE(seen, gaLanStr[360][1]);
    QCOMPARE(SnDb().rows(), (QStringList{A, B, C} + zeros(5)));
    QCOMPARE(CommandRunner::instance().recorded(), QStringList{QStringLiteral("reboot")});
}

QTEST_MAIN(TestCameraManager)
#include "tst_cameramanager.moc"

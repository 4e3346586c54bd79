// Every NG alarm keeps its own pictures, however soon the next NG of the
// same camera and detection comes after a release: two cameras (or eight)
// fail the mold check, the alarm is released (by its own timer, a
// re-check, "Don't Detect", input 3 or the safety door), and the next NG
// comes 0 to 1000 ms later, while the saving thread still works on the
// first alarm's pictures; or a kill comes in between. Afterwards every
// alarm row of the operation log has exactly one NG picture per camera,
// named with that alarm's NG time and its first failing region (a
// re-check's release adds its OK picture beside it, under the same alarm),
// and no picture carries a time that is no alarm's.
#include <QRegularExpression>
#include <QSqlQuery>
#include <QtTest>

#include "core/failimages.h"
#include "cycle/cycleengine.h"
#include "killpoint.h"
#include "monitor/drawroiwidget.h"
#include "monitor/savefailimagethread.h"
#include "monitor/standingstate.h"
#include "platform/clock.h"
#include "restartfixture.h"
#include "waits.h"

class TestAlarmImages : public QObject, public RestartFixture
{
    Q_OBJECT
private slots:
    void initTestCase() { CycleWindow::initProgram(); }
    void init()
    {
        mCameras = 2;
        setUp();
    }
    void cleanup() { tearDown(); }

    void nextNgAfterTheRelease_data();
    void nextNgAfterTheRelease();
    void killBetweenTheReleaseAndTheNextNg_data();
    void killBetweenTheReleaseAndTheNextNg();
    void releasedPictureTheDiskRefusedIsSavedAtTheNextStart();

private:
    // The seconds an alarm's NG may carry: from just before it was raised
    // to just after.
    struct Alarm
    {
        QDateTime before;
        QDateTime after;
        bool holds(const QDateTime& t) const
        {
            const qint64 s = t.toSecsSinceEpoch();
            return t.isValid() && s >= before.toSecsSinceEpoch() && s <= after.toSecsSinceEpoch();
        }
    };

    // Every camera fails the mold check: the mould opens on the part.
    Alarm raise();
    // The alarm standing released by `how`.
    void release(const QString& how);
    // Waits until the saving thread has written what it was given (every
    // released copy gone, `pictures` pictures there), then stops it.
    void settle(int pictures);
    // What is wrong with the pictures of every camera against `alarms`
    // and the operation log's alarm rows; empty when nothing is.
    QString wrongPictures(const QVector<Alarm>& alarms, bool withOk) const;

    int mCameras = 2;
};

TestAlarmImages::Alarm TestAlarmImages::raise()
{
    Alarm a;
    a.before = Clock::currentDateTime();
    [&] { QVERIFY(f->raiseMouldAlarm((1 << mCameras) - 1)); }();
    a.after = Clock::currentDateTime();
    return a;
}

void TestAlarmImages::release(const QString& how)
{
    MoJuWizard* w = f->win;
    const bool recheck = how == QLatin1String("re-check") || how == QLatin1String("door");
    if (recheck)
        for (int c = 0; c < mCameras; ++c)
            f->setNG(c, 1, false);
    if (how == QLatin1String("self-clear"))
        w->runOutDeadline(int(Cycle::Engine::Deadline::SelfClear));
    else if (how == QLatin1String("re-check"))
        w->drawROIWidget->SlotReCheck();
    else if (how == QLatin1String("Don't Detect"))
        w->drawROIWidget->notCheckcur();
    else if (how == QLatin1String("input 3"))
        f->tick(1 | 8);
    else if (how == QLatin1String("door"))
        f->tick(1 | 2);
    QTRY_VERIFY_WITH_TIMEOUT(w->alarmState != 2, kWaitMs);
}

void TestAlarmImages::settle(int pictures)
{
    const QDir held(heldImageFolder(QDir::currentPath()));
    const auto written = [this, pictures] {
        int n = 0;
        for (int c = 1; c <= mCameras; ++c)
            n += QDir(QStringLiteral("alarmimage/camera%1/detect2/NG").arg(c))
                     .entryList({QStringLiteral("*.jpg")}, QDir::Files)
                     .size();
        return n >= pictures;
    };
    // Checked as they stand when the wait runs out (wrongPictures says what).
    if (!QTest::qWaitFor([&] { return written() && held.entryList(QDir::Files).isEmpty(); }, kWaitMs))
        qWarning("the pictures asked for are not all written, or a released copy is left");
    f->win->saveFailThread->stop();
}

QString TestAlarmImages::wrongPictures(const QVector<Alarm>& alarms, bool withOk) const
{
    QStringList wrong;
    // The alarm rows of the operation log, each within its alarm's seconds.
    QSqlQuery q(QSqlDatabase::database(QStringLiteral("dbRecord")));
    q.exec(QStringLiteral("select recordtime, remarks from RECORD where recordtype = 'run' order by rowid"));
    int rows = 0;
    while (q.next()) {
        if (!q.value(1).toString().endsWith(QStringLiteral("报警")))
            continue;
        const QString time = q.value(0).toString();
        const Alarm* a = rows < alarms.size() ? &alarms.at(rows) : nullptr;
        if (!a || !a->holds(QDateTime(a->before.date(), QTime::fromString(time, QStringLiteral("hh.mm.ss")))))
            wrong << QStringLiteral("alarm row %1 at %2 is no alarm raised").arg(rows + 1).arg(time);
        ++rows;
    }
    if (rows != alarms.size())
        wrong << QStringLiteral("%1 alarm rows for %2 alarms").arg(rows).arg(alarms.size());

    static const QRegularExpression kName(
        QStringLiteral("^(\\d+)_(\\d{4}-\\d\\d-\\d\\d_\\d\\d\\.\\d\\d\\.\\d\\d)(_\\d+)?\\.jpg$"));
    for (int c = 1; c <= mCameras; ++c) {
        QVector<int> ng(alarms.size()), ok(alarms.size());
        QDirIterator it(QStringLiteral("alarmimage/camera%1").arg(c), {QStringLiteral("*.jpg")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString name = QFileInfo(path).fileName();
            const QRegularExpressionMatch m = kName.match(name);
            const QDateTime named = QDateTime::fromString(m.captured(2), QStringLiteral("yyyy-MM-dd_hh.mm.ss"));
            int alarm = -1;
            for (int i = 0; i < alarms.size() && m.hasMatch(); ++i)
                if (alarms.at(i).holds(named))
                    alarm = i;
            if (!path.contains(QStringLiteral("/detect2/NG/")) || alarm < 0 || m.captured(1) != QLatin1String("1")) {
                wrong << QStringLiteral("%1 is no alarm's NG picture").arg(path);
                continue;
            }
            // The region's outline: red on the NG picture, green on the OK one.
            const QImage image(path);
            const QRgb edge = image.pixel(0, image.height() / 2);
            if (qRed(edge) > qGreen(edge) + 30)
                ++ng[alarm];
            else if (qGreen(edge) > qRed(edge) + 30)
                ++ok[alarm];
            else
                wrong << QStringLiteral("%1 is neither an NG nor an OK picture").arg(path);
        }
        for (int i = 0; i < alarms.size(); ++i) {
            if (ng.at(i) != 1)
                wrong << QStringLiteral("camera %1: %2 NG pictures of alarm %3 (%4)")
                             .arg(c)
                             .arg(ng.at(i))
                             .arg(i + 1)
                             .arg(alarms.at(i).before.toString(QStringLiteral("hh.mm.ss")));
            if (ok.at(i) != (withOk ? 1 : 0))
                wrong << QStringLiteral("camera %1: %2 OK pictures of alarm %3").arg(c).arg(ok.at(i)).arg(i + 1);
        }
    }
    return wrong.join(QLatin1Char('\n'));
}

// Five alarms of every camera, each released the same way, the next NG 0,
// 100, 500 and 1000 ms after a release. The clock is moved on 2 s before
// each next NG, so that each alarm has seconds of its own. Eight cameras
// with a re-check's release hand over the most: an NG and an OK picture of
// each, nearly ten seconds of the saving thread's pauses per alarm.
void TestAlarmImages::nextNgAfterTheRelease_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("cameras");
    for (const char* how : {"self-clear", "re-check", "Don't Detect", "input 3", "door"})
        QTest::newRow(how) << QString::fromLatin1(how) << 2;
    QTest::newRow("re-check, 8 cameras") << QStringLiteral("re-check") << 8;
}

void TestAlarmImages::nextNgAfterTheRelease()
{
    QFETCH(QString, how);
    QFETCH(int, cameras);
    mCameras = cameras;
    f->para->numPicNG = 20;
    f->para->numPicOK = 20;
    f->para->isNGAlarmPulse1 = how == QLatin1String("self-clear") ? 1 : 0;
    f->para->pulse3 = 600; // the self-clear comes when the test says
    f->para->isInput4NocheckCur = how == QLatin1String("input 3") ? 1 : 0;
    QVERIFY(f->start(cameras));

    QVector<Alarm> alarms;
    alarms << raise();
    for (int delay : {0, 100, 500, 1000}) {
        release(how);
        if (delay > 0)
            QTest::qWait(delay);
        Clock::advance(2000);
        alarms << raise();
    }
    release(how);
    const bool withOk = how == QLatin1String("re-check") || how == QLatin1String("door");
    settle(int(alarms.size()) * cameras * (withOk ? 2 : 1));
    const QString wrong = wrongPictures(alarms, withOk);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

// The first alarm released ("Don't Detect") while the saving thread is held
// back; the second NG, then a kill: before the saving thread wrote anything,
// or once it has written what it had. The start raises the second alarm
// again and saves the first one's pictures; the second one's are saved at
// its release.
void TestAlarmImages::killBetweenTheReleaseAndTheNextNg_data()
{
    QTest::addColumn<bool>("writing");
    QTest::newRow("killed before anything was written") << false;
    QTest::newRow("killed once the saving thread wrote what it had") << true;
}

void TestAlarmImages::killBetweenTheReleaseAndTheNextNg()
{
    QFETCH(bool, writing);
    f->para->numPicNG = 20;
    MoJuWizard* w = f->start(2);
    QVERIFY(w);
    QVector<Alarm> alarms;
    alarms << raise();
    w->saveFailThread->stop();
    release(QStringLiteral("Don't Detect"));
    Clock::advance(2000);
    alarms << Alarm{Clock::currentDateTime(), QDateTime()};
    f->quietForFork();
    const ChildEnd end = runInChild([&] {
        f->raiseMouldAlarm(0x3);
        if (writing) {
            SaveFialImageThread& saving = *w->saveFailThread;
            saving.start(); // no thread outlives the fork
            QElapsedTimer waited;
            waited.start();
            while ((saving.writtenNG(0, 1) < 1 || saving.writtenNG(1, 1) < 1) && waited.elapsed() < kWaitMs)
                QThread::msleep(10);
        }
        killHere();
    });
    QCOMPARE(end, ChildEnd::Killed);
    alarms.last().after = Clock::currentDateTime();
    stop(false);
    {
        QMutexLocker lock(pMutexSaveFail);
        std::memset(gFailIndex, 0, sizeof gFailIndex);
        std::memset(gFailTime, 0, sizeof gFailTime);
    }

    w = startAgain(0, true);
    QTRY_COMPARE_WITH_TIMEOUT(w->alarmState, 2, kWaitMs);
    w->drawROIWidget->notCheckcur();
    QVERIFY(w->alarmState != 2);
    settle(4);
    const QString wrong = wrongPictures(alarms, false);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

// Camera 1's NG folder cannot be written to (a file stands in its place)
// when the first alarm is released: that picture's loss is logged and its
// released copy kept. The folder back, the next alarm's pictures are
// written; the copy stays all the same, and the next start saves it.
void TestAlarmImages::releasedPictureTheDiskRefusedIsSavedAtTheNextStart()
{
    f->para->numPicNG = 20;
    MoJuWizard* w = f->start(2);
    QVERIFY(w);
    const QString folder = QStringLiteral("alarmimage/camera1/detect2/NG");
    const QDir held(heldImageFolder(QDir::currentPath()));
    QVector<Alarm> alarms;
    alarms << raise();
    QVERIFY(QDir(folder).removeRecursively());
    QVERIFY(TestInstall::writeFile(folder, "in the way"));
    release(QStringLiteral("Don't Detect"));
    QTRY_COMPARE_WITH_TIMEOUT(w->saveFailThread->writtenNG(1, 1), 1, kWaitMs);
    // The refused picture's copy outlives the second's settling of copies.
    QTRY_COMPARE_WITH_TIMEOUT(held.entryList(QDir::Files).size(), 1, kWaitMs);
    QTest::qWait(1500);
    QCOMPARE(held.entryList(QDir::Files).size(), 1);

    QVERIFY(QFile::remove(folder) && QDir().mkpath(folder));
    Clock::advance(2000);
    alarms << raise();
    release(QStringLiteral("Don't Detect"));
    QTRY_COMPARE_WITH_TIMEOUT(w->saveFailThread->writtenNG(0, 1), 1, kWaitMs);
    QTest::qWait(1500);
    QCOMPARE(held.entryList(QDir::Files).size(), 1);
    stop(true);

    w = startAgain(0, false);
    settle(4);
    const QString wrong = wrongPictures(alarms, false);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

QTEST_MAIN(TestAlarmImages)
#include "tst_alarmimages.moc"

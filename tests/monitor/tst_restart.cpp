// A start of the program after a stop (a kill, a planned stop) on the same
// installation, the IO board simulator kept running across it: the output
// words the board receives from the first one after the start. The clamp
// (output 0) stays cut until the mold check has passed on frames taken
// after the start; an NG alarm and the production quota standing at the
// stop stand again, and the quota's progress is kept. Two folder cameras of
// grey pictures; "the part in" is both cameras' mold check failing.
#include <QtTest>

#include "cyclescript.h"
#include "core/failimages.h"
#include "diskfaults.h"
#include "killpoint.h"
#include "logwatch.h"
#include "modalanswerer.h"
#include "monitor/counters.h"
#include "monitor/drawroiwidget.h"
#include "monitor/savefailimagethread.h"
#include "monitor/standingstate.h"
#include "platform/clock.h"
#include "restartfixture.h"
#include "waits.h"
#include "widgets/warnbox.h"

class TestRestart : public QObject, public RestartFixture
{
    Q_OBJECT
private slots:
    void initTestCase() { CycleWindow::initProgram(); }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void startNeverPermitsBeforeTheCheck_data();
    void startNeverPermitsBeforeTheCheck();
    void quotaOutlivesTheStop_data();
    void quotaOutlivesTheStop();
    void standingStateNotWrittenIsTold();
    void operatorStopReleasesTheClamp();
    void heldImagesSavedAtTheRestoredRelease_data();
    void heldImagesSavedAtTheRestoredRelease();
    void quotaLatchedOnAFullDiskIsStoredOnceRoomReturns_data();
    void quotaLatchedOnAFullDiskIsStoredOnceRoomReturns();
    void killAtTheReleaseKeepsTheHeldImages();
    void releasedImageWrittenJustBeforeTheStopIsSavedOnce_data();
    void releasedImageWrittenJustBeforeTheStopIsSavedOnce();
    void alarmMovedByDontDetectIsStored();
    void restoredAlarmWithoutItsImageIsTold();

private:
    // Runs `work` in a child process killed (SIGKILL) right after it wrote
    // a state file that `at` accepts. The window's own threads stop first
    // (WindowFixture::quietForFork).
    bool killedAfterStateWrite(const std::function<bool(const StandingState&)>& at, const std::function<void()>& work);
    // The texts of the warning boxes shown.
    static QStringList shownBoxTexts();
    // A new program: nothing of the first one's failure images in memory.
    static void forgetFailImages();
    // The NG images saved for camera c (from 0), detection 2.
    QStringList savedNG(int c) const;
};

// The state at the stop: an NG alarm of the mold check, its trigger delay
// counting, or an NG waiting for its re-check. The start with the
// mould-open input (input 0) low or high, the part still in or the mould
// emptied; then the safety door (input 1) releases the alarm with a check,
// or the mould opens. Words (a pattern): f1 clamp cut, f5 cut with the
// alarm, f0 the close permitted (outputs 4 to 7 at their inverted rest
// level); f4, the permit of the passed re-check published a moment before
// the alarm's release, may reach the board or not.
void TestRestart::startNeverPermitsBeforeTheCheck_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("at");
    QTest::addColumn<bool>("planned");
    QTest::addColumn<int>("input");
    QTest::addColumn<bool>("partIn");
    QTest::addColumn<QString>("then");
    QTest::addColumn<QString>("words");

    const QString base = QStringLiteral("sysFun=0 isUse0=0 ");
    const QString delay = base + QStringLiteral("trigInDelay[1]=5");
    const QString recheck = base + QStringLiteral("reCheckTimes[1]=1");
    QTest::newRow("NG alarm, kill, input low, part in") << base << "alarm" << false << 0 << true << ""
                                                        << "f5";
    QTest::newRow("NG alarm, kill, input high, part in") << base << "alarm" << false << 1 << true << ""
                                                         << "f5";
    QTest::newRow("NG alarm, kill, input low, emptied") << base << "alarm" << false << 0 << false << "door"
                                                        << "f5( f4)? f0";
    QTest::newRow("NG alarm, kill, input high, emptied") << base << "alarm" << false << 1 << false << "door"
                                                         << "f5( f4)? f0";
    QTest::newRow("NG alarm, planned, input high, part in") << base << "alarm" << true << 1 << true << ""
                                                            << "f5";
    QTest::newRow("NG alarm, planned, input low, emptied") << base << "alarm" << true << 0 << false << "door"
                                                           << "f5( f4)? f0";
    QTest::newRow("trigger delay, kill, input low, part in") << delay << "delay" << false << 0 << true << "open"
                                                             << "f1 f5";
    QTest::newRow("trigger delay, kill, input low, emptied") << delay << "delay" << false << 0 << false << "open"
                                                             << "f1 f0";
    QTest::newRow("trigger delay, kill, input high, emptied") << delay << "delay" << false << 1 << false << ""
                                                              << "f1 f0";
    QTest::newRow("trigger delay, planned, input low, emptied") << delay << "delay" << true << 0 << false << "open"
                                                                << "f1 f0";
    QTest::newRow("re-check, kill, input high, part in") << recheck << "recheck" << false << 1 << true << ""
                                                         << "f1 f5";
    QTest::newRow("re-check, kill, input high, emptied") << recheck << "recheck" << false << 1 << false << ""
                                                         << "f1 f0";
}

void TestRestart::startNeverPermitsBeforeTheCheck()
{
    QFETCH(QString, setup);
    QFETCH(QString, at);
    QFETCH(bool, planned);
    QFETCH(int, input);
    QFETCH(bool, partIn);
    QFETCH(QString, then);
    QFETCH(QString, words);
    QString bad;
    QVERIFY2(CycleScript::applySetup(*f->para, setup, &bad), qPrintable(bad));
    MoJuWizard* w = f->start(2);
    QVERIFY(w);
    for (int c = 0; c < 2; ++c)
        f->setNG(c, 1, true);
    f->tick(1); // the mould opens on the part
    if (at == QLatin1String("alarm"))
        QCOMPARE(w->alarmState, 2);
    else if (at == QLatin1String("delay"))
        QVERIFY(w->delayCounting(1, nullptr));
    else
        QCOMPARE(w->reChecking, 1);
    stop(planned);

    const int cycles = gAllCycleNum[0].load();
    w = startAgain(input, partIn);
    const int last = words.section(QLatin1Char(' '), -1).toInt(nullptr, 16);
    const QRegularExpression expected(QRegularExpression::anchoredPattern(words));
    if (at == QLatin1String("alarm")) {
        QTRY_COMPARE_WITH_TIMEOUT(w->alarmState, 2, kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(sim->boardOut(), 0xF5, kWaitMs);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(sim->boardOut() >= 0 && !boardWords().isEmpty(), kWaitMs);
    }
    if (then == QLatin1String("door")) {
        sim->line("set 1");
        QTRY_VERIFY_WITH_TIMEOUT(w->alarmState != 2, kWaitMs);
        sim->line("clear 1");
    } else if (then == QLatin1String("open")) {
        sim->line("in 1");
    }
    if (last == 0xF5)
        QTRY_COMPARE_WITH_TIMEOUT(w->alarmState, 2, kWaitMs);
    else if (then != QLatin1String("door"))
        QTRY_VERIFY_WITH_TIMEOUT(gAllCycleNum[0].load() > cycles, kWaitMs); // the check has run
    QTRY_COMPARE_WITH_TIMEOUT(sim->boardOut(), last, kWaitMs);
    const QString received = boardWords();
    QVERIFY2(expected.match(received).hasMatch(), qPrintable(received + QStringLiteral(" against ") + words));
}

// The production quota of three: reached, then a kill and a start (the box
// and the alarm back, no permit; confirmed, the clamp waits for the check);
// two OK cycles, a planned stop and a start (the alarm at the next OK).
void TestRestart::quotaOutlivesTheStop_data()
{
    QTest::addColumn<int>("okBefore");
    QTest::addColumn<bool>("planned");
    QTest::addColumn<QString>("words");

    QTest::newRow("quota reached, kill") << 3 << false << "f5 f1 f0";
    QTest::newRow("two of three, planned stop") << 2 << true << "f1 f5";
}

void TestRestart::quotaOutlivesTheStop()
{
    QFETCH(int, okBefore);
    QFETCH(bool, planned);
    QFETCH(QString, words);
    f->para->productAlarmCount = 3;
    MoJuWizard* w = f->start(2);
    QVERIFY(w);
    for (int i = 0; i < okBefore; ++i) {
        f->tick(1);
        f->tick(0);
    }
    QCOMPARE(w->productAlarm, okBefore == 3 ? 1 : 0);
    stop(planned);

    w = startAgain(0, false);
    QCOMPARE(w->productOKCount, okBefore);
    if (okBefore == 3) {
        QTRY_VERIFY_WITH_TIMEOUT(gpProductAlarmWarnBox->isVisible(), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(sim->boardOut(), 0xF5, kWaitMs);
        gpProductAlarmWarnBox->accept();
        QCOMPARE(w->productOKCount, 0);
        QTRY_COMPARE_WITH_TIMEOUT(sim->boardOut(), 0xF1, kWaitMs);
        sim->line("in 1");
        QTRY_COMPARE_WITH_TIMEOUT(w->productOKCount, 1, kWaitMs);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(sim->boardOut(), 0xF1, kWaitMs);
        sim->line("in 1");
        QTRY_COMPARE_WITH_TIMEOUT(w->productAlarm, 1, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(gpProductAlarmWarnBox->isVisible(), kWaitMs);
    }
    const int last = words.section(QLatin1Char(' '), -1).toInt(nullptr, 16);
    QTRY_COMPARE_WITH_TIMEOUT(sim->boardOut(), last, kWaitMs);
    QCOMPARE(boardWords(), words);
}

// The state file cannot be written (a file size limit of 8 bytes): the
// operator is told with the file and the reason, and the file there is kept.
void TestRestart::standingStateNotWrittenIsTold()
{
    f->para->productAlarmCount = 3;
    MoJuWizard* w = f->start(2);
    QVERIFY(w);
    f->tick(1);
    f->tick(0);
    const QString path = standingStatePath(QDir::currentPath());
    QCOMPARE(readStandingState(path).productOKCount, 1);
    gpWarnBox->hide();
    {
        FileSizeLimit limit(8);
        QVERIFY(limit.isSet());
        f->tick(1);
        f->tick(0);
    }
    QCOMPARE(w->productOKCount, 2);
    QCOMPARE(readStandingState(path).productOKCount, 1);
    // Told in a box of its own, which the counter file's failure on the
    // same full disk does not take over, and in the operation log.
    QVERIFY(w->standingNoticeBox && w->standingNoticeBox->isVisible());
    QVERIFY2(w->standingNoticeBox->text().contains(QStringLiteral("alarmstate.ini")),
             qPrintable(w->standingNoticeBox->text()));
    // Room again: the next change is stored, and at the log's next check so
    // is its row that told the failure (held in memory while the disk was
    // full).
    f->tick(1);
    f->tick(0);
    QCOMPARE(readStandingState(path).productOKCount, 3);
    QCOMPARE(readStandingState(path).productAlarm, 1);
    QVERIFY(!w->standingNoticeBox->isVisible()); // it went with the failure
    w->SlotCheckDate();                          // the log's own check stores what it held
    const QStringList told = WindowFixture::records().filter(QStringLiteral("alarmstate.ini"));
    QCOMPARE(told.size(), 1);
    QVERIFY2(told.first().endsWith(QStringLiteral("|info")), qPrintable(told.first()));
}

// No check since the start: the operator stops detection on the panel (the
// explicit release, recorded) and the outputs rest as a stop leaves them.
void TestRestart::operatorStopReleasesTheClamp()
{
    MoJuWizard* w = f->build(2);
    QVERIFY(w);
    QCOMPARE(f->outs() & 1, 1);
    ModalAnswerer::answerNext(true);
    w->SlotStartStop();
    QCOMPARE(w->runState, 3);
    QCOMPARE(f->outs() & 1, 0);
    QVERIFY(WindowFixture::records().contains(QStringLiteral("启动后模具尚未检测，由操作员放行合模|operate")));
}

// The NG alarm of both cameras, a kill, a start with the part still in and
// the cycle's release of every camera ("Don't Detect"): each NG image the
// alarm held before the stop is saved at the release as it would have been
// without the stop (the held picture, its first failing region in the
// name), and its copy goes with it. A copy that cannot be written (a file
// size limit) changes neither the cycle nor the outputs and is logged; a
// copy cut short is ignored and removed at the start. Either way that
// camera's restored alarm has no image. A released copy stays, marked with
// the release, until the saving thread has written its image: with the
// thread held back at the release it is there, and once the thread runs it
// goes; with a kill before the thread wrote the image, the next start saves
// the image, stamped with the release, as the release would have.
void TestRestart::heldImagesSavedAtTheRestoredRelease_data()
{
    QTest::addColumn<QString>("copies");
    QTest::addColumn<int>("saved");    // bit c: camera c's NG image saved at the release
    QTest::addColumn<QString>("then"); // "saved" at once, "held back" or "killed" before the saving thread wrote

    QTest::newRow("whole") << "whole" << 0x3 << "saved";
    QTest::newRow("not written, file size limit") << "limit" << 0x0 << "saved";
    QTest::newRow("camera 1's cut short") << "cut" << 0x2 << "saved";
    QTest::newRow("saving thread held back at the release") << "whole" << 0x3 << "held back";
    QTest::newRow("killed after the release, before the image was written") << "whole" << 0x3 << "killed";
}

void TestRestart::heldImagesSavedAtTheRestoredRelease()
{
    QFETCH(QString, copies);
    QFETCH(int, saved);
    QFETCH(QString, then);
    f->para->numPicNG = 5;
    MoJuWizard* w = f->start(2);
    QVERIFY(w);
    for (int c = 0; c < 2; ++c)
        f->setNG(c, 1, true);
    {
        LogWatch log;
        // The state file fits, a picture does not.
        std::unique_ptr<FileSizeLimit> limit;
        if (copies == QLatin1String("limit"))
            limit = std::make_unique<FileSizeLimit>(1024);
        f->tick(1); // the mould opens on the part
        QCOMPARE(w->alarmState, 2);
        QCOMPARE(f->outs(), 0x5);
        QCOMPARE(w->imageState[0][1], 3);
        QCOMPARE(w->imageState[1][1], 3);
        QCOMPARE(log.count(QStringLiteral("held NG image of camera \\d detection 2 not kept")),
                 copies == QLatin1String("limit") ? 2 : 0);
    }
    stop(false);
    forgetFailImages();
    const QDir held(QDir::currentPath() + QStringLiteral("/cnt_net/workspace/heldimages"));
    const QStringList kept = held.entryList({QStringLiteral("*.bmp")}, QDir::Files);
    if (copies == QLatin1String("limit"))
        QVERIFY2(kept.isEmpty(), qPrintable(kept.join(QLatin1Char(' '))));
    if (copies == QLatin1String("cut")) {
        QCOMPARE(kept.size(), 2);
        QFile first(held.filePath(kept.first()));
        QVERIFY(first.resize(first.size() / 2));
    }

    w = startAgain(0, true);
    QTRY_COMPARE_WITH_TIMEOUT(w->alarmState, 2, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(sim->boardOut(), 0xF5, kWaitMs);
    if (copies == QLatin1String("cut"))
        QVERIFY(!held.exists(kept.first()));
    const auto copiesLeft = [&held] { return held.entryList(QDir::Files | QDir::Hidden); };
    if (then != QLatin1String("saved"))
        w->saveFailThread->stop(); // the flags stay raised, no image written
    w->drawROIWidget->notCheckcur();
    QVERIFY(w->alarmState != 2);
    if (then != QLatin1String("saved")) {
        // Marked with the release ("Don't Detect", method 4), until
        // written; the NG's time kept in the name.
        const QString left = copiesLeft().join(QLatin1Char(' '));
        QVERIFY2(
            QRegularExpression(
                QStringLiteral("^camera1_detect2_1_at\\d+_released4\\.bmp camera2_detect2_1_at\\d+_released4\\.bmp$"))
                .match(left)
                .hasMatch(),
            qPrintable(left));
        if (then == QLatin1String("killed")) {
            stop(false);
            forgetFailImages();
            w = startAgain(0, false);
            QVERIFY(w->alarmState != 2);
        } else {
            w->saveFailThread->start();
        }
    }
    for (int c = 0; c < 2; ++c) {
        const QDir ng(f->inst->path(QStringLiteral("alarmimage/camera%1/detect2/NG").arg(c + 1)));
        const auto images = [&ng] { return ng.entryList({QStringLiteral("*.jpg")}, QDir::Files); };
        const int expected = (saved >> c) & 1;
        QTRY_COMPARE_WITH_TIMEOUT(images().size(), expected, kWaitMs);
        if (!expected)
            continue;
        const QString name = images().first();
        QVERIFY2(name.startsWith(QStringLiteral("1_")), qPrintable(name));
        // The held picture (the grey frame), not an empty buffer.
        const QImage image(ng.filePath(name));
        QVERIFY(!image.isNull());
        const int grey = qGray(image.pixel(image.width() / 2, image.height() / 2));
        QVERIFY2(qAbs(grey - 90) < 12, qPrintable(QString::number(grey)));
    }
    QTRY_VERIFY2_WITH_TIMEOUT(copiesLeft().isEmpty(), qPrintable(copiesLeft().join(QLatin1Char(' '))), kWaitMs);
    QVERIFY(w->saveFailThread->queued().isEmpty());
}

bool TestRestart::killedAfterStateWrite(const std::function<bool(const StandingState&)>& at,
                                        const std::function<void()>& work)
{
    f->quietForFork();
    const ChildEnd end = runInChild([&] {
        setStandingWrittenSeam([at](const StandingState& s) {
            if (at(s))
                killHere();
        });
        work();
    });
    if (end != ChildEnd::Killed)
        qWarning("the child %s",
                 end == ChildEnd::Finished ? "finished without writing such a state" : "failed or hung");
    return end == ChildEnd::Killed;
}

QStringList TestRestart::shownBoxTexts()
{
    QStringList texts;
    for (QWidget* top : QApplication::allWidgets())
        if (auto* box = qobject_cast<WarnBox*>(top); box && box->isVisible())
            texts << box->text();
    return texts;
}

void TestRestart::forgetFailImages()
{
    QMutexLocker lock(pMutexSaveFail);
    std::memset(gFailIndex, 0, sizeof gFailIndex);
    std::memset(gFailTime, 0, sizeof gFailTime);
}

QStringList TestRestart::savedNG(int c) const
{
    const QDir ng(f->inst->path(QStringLiteral("alarmimage/camera%1/detect2/NG").arg(c + 1)));
    return ng.entryList({QStringLiteral("*.jpg")}, QDir::Files);
}

// The production quota of three reached while the workspace is full: the
// state file and the counter file are not written, each told in a box of
// its own. Room again: both are stored without a further cycle (none runs
// while the quota is latched), by the retry each second or by a planned
// end that comes first; the failures' boxes go, and a kill and a start
// bring the quota back (its box, no permit) with the counts of the three
// cycles.
void TestRestart::quotaLatchedOnAFullDiskIsStoredOnceRoomReturns_data()
{
    QTest::addColumn<bool>("plannedEnd");
    QTest::newRow("stored by the retry") << false;
    // The panel's restart comes before the next second's retry.
    QTest::newRow("planned end at once") << true;
}

void TestRestart::quotaLatchedOnAFullDiskIsStoredOnceRoomReturns()
{
    QFETCH(bool, plannedEnd);
    f->para->productAlarmCount = 3;
    MoJuWizard* w = f->start(2);
    QVERIFY(w);
    const QString path = standingStatePath(QDir::currentPath());
    const QString counts = QDir::currentPath() + QStringLiteral("/cnt_net/workspace/count.ini");
    {
        FileSizeLimit full(8);
        QVERIFY(full.isSet());
        for (int i = 0; i < 3; ++i) {
            f->tick(1);
            f->tick(0);
        }
        QCOMPARE(w->productAlarm, 1);
        QCOMPARE(f->outs(), 0x5);
        if (plannedEnd) {
            // No room at the end either: said in the log.
            LogWatch log;
            w->FLushAll();
            QCOMPARE(log.count(QStringLiteral("^cycle state not stored at the end")), 1);
            QCOMPARE(log.count(QStringLiteral("^production counters not stored at the end")), 1);
        }
        // Both failures in view, neither box taking the other's place.
        const QStringList told = shownBoxTexts();
        QVERIFY2(told.filter(QStringLiteral("alarmstate.ini")).size() == 1 &&
                     told.filter(QStringLiteral("count.ini")).size() == 1,
                 qPrintable(told.join(QStringLiteral(" | "))));
    }
    QCOMPARE(readStandingState(path).productAlarm, 0);
    QCOMPARE(gAllCycleNum[0].load(), 3);
    if (plannedEnd) {
        w->FLushAll();
        QCOMPARE(readStandingState(path).productAlarm, 1);
        QCOMPARE(
            QSettings(counts, QSettings::IniFormat).value(QStringLiteral("list_allcyclenum")).toStringList().value(0),
            QStringLiteral("3"));
    }
    // Room again (the limit gone): stored by the window's own retry.
    QTRY_COMPARE_WITH_TIMEOUT(readStandingState(path).productAlarm, 1, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(
        QSettings(counts, QSettings::IniFormat).value(QStringLiteral("list_allcyclenum")).toStringList().value(0),
        QStringLiteral("3"), kWaitMs);
    // The failures' boxes went with them; the quota's box stands.
    QTRY_COMPARE_WITH_TIMEOUT(shownBoxTexts().filter(QRegularExpression(QStringLiteral("alarmstate.ini|count.ini"))),
                              QStringList(), kWaitMs);
    QVERIFY(gpProductAlarmWarnBox->isVisible());
    QVERIFY(!w->standingPending);
    QVERIFY(!countsUnwritten());
    stop(false);

    w = startAgain(0, false);
    QCOMPARE(gAllCycleNum[0].load(), 3);
    QCOMPARE(gAllCycleNum[1].load(), 3);
    QCOMPARE(w->productOKCount, 3);
    QTRY_VERIFY_WITH_TIMEOUT(gpProductAlarmWarnBox->isVisible(), kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(sim->boardOut(), 0xF5, kWaitMs);
    QCOMPARE(boardWords(), QStringLiteral("f5"));
}

// An NG alarm of both cameras, its images held; the operator releases it
// ("Don't Detect") and a kill comes right after the state file took the
// release, before the held copies were marked released: the next start
// saves both NG images, as the release would have.
void TestRestart::killAtTheReleaseKeepsTheHeldImages()
{
    f->para->numPicNG = 5;
    MoJuWizard* w = f->start(2);
    QVERIFY(w);
    for (int c = 0; c < 2; ++c)
        f->setNG(c, 1, true);
    f->tick(1);
    QCOMPARE(w->alarmState, 2);
    QVERIFY(killedAfterStateWrite([](const StandingState& s) { return s.ngDetect < 0; },
                                  [w] { w->drawROIWidget->notCheckcur(); }));
    stop(false);
    forgetFailImages();

    w = startAgain(0, false);
    QVERIFY(w->alarmState != 2);
    for (int c = 0; c < 2; ++c) {
        QTRY_COMPARE_WITH_TIMEOUT(savedNG(c).size(), 1, kWaitMs);
        QVERIFY2(savedNG(c).first().startsWith(QStringLiteral("1_")), qPrintable(savedNG(c).first()));
    }
    const QDir held(heldImageFolder(QDir::currentPath()));
    QTRY_VERIFY2_WITH_TIMEOUT(held.entryList(QDir::Files).isEmpty(), qPrintable(held.entryList(QDir::Files).join(' ')),
                              kWaitMs);
}

// An NG alarm of both cameras, released ("Don't Detect") ten seconds after
// the NG; the saving thread writes both NG images, and a kill or a planned
// end comes before the released copies were removed (within the second
// after the images were written). The next start saves them again: into
// the same file, named from the NG's time, so that each camera has exactly
// one NG image and no copy is left.
void TestRestart::releasedImageWrittenJustBeforeTheStopIsSavedOnce_data()
{
    QTest::addColumn<bool>("planned");
    QTest::newRow("kill") << false;
    QTest::newRow("planned end") << true;
}

void TestRestart::releasedImageWrittenJustBeforeTheStopIsSavedOnce()
{
    QFETCH(bool, planned);
    f->para->numPicNG = 5;
    MoJuWizard* w = f->start(2);
    QVERIFY(w);
    for (int c = 0; c < 2; ++c)
        f->setNG(c, 1, true);
    const QDateTime before = Clock::currentDateTime();
    f->tick(1);
    const QDateTime after = Clock::currentDateTime();
    QCOMPARE(w->alarmState, 2);
    Clock::advance(10000);
    // The release, and the saving thread's writing of both images waited
    // for with no event handled: no second's settling of the released
    // copies comes between.
    const auto releaseAndWrite = [w] {
        SaveFialImageThread& saving = *w->saveFailThread;
        const int written[2] = {saving.writtenNG(0, 1), saving.writtenNG(1, 1)};
        w->drawROIWidget->notCheckcur();
        QElapsedTimer waited;
        waited.start();
        while ((saving.writtenNG(0, 1) == written[0] || saving.writtenNG(1, 1) == written[1]) &&
               waited.elapsed() < kWaitMs)
            QThread::msleep(10);
    };
    const QDir held(heldImageFolder(QDir::currentPath()));
    if (planned) {
        releaseAndWrite();
        QCOMPARE(held.entryList(QDir::Files).size(), 2);
        stop(true);
    } else {
        f->quietForFork();
        QCOMPARE(runInChild([&] {
                     w->saveFailThread->start(); // no thread outlives the fork
                     releaseAndWrite();
                     killHere();
                 }),
                 ChildEnd::Killed);
        stop(false);
    }
    for (int c = 0; c < 2; ++c)
        QCOMPARE(savedNG(c).size(), 1);
    forgetFailImages();
    Clock::advance(300);

    w = startAgain(0, false);
    QVERIFY(w->alarmState != 2);
    QTRY_VERIFY2_WITH_TIMEOUT(held.entryList(QDir::Files).isEmpty(), qPrintable(held.entryList(QDir::Files).join(' ')),
                              kWaitMs);
    QStringList named;
    for (const QDateTime& t : {before, after})
        named << SaveFialImageThread::baseName(t, 1) + QStringLiteral(".jpg");
    for (int c = 0; c < 2; ++c) {
        const QStringList saved = savedNG(c);
        QVERIFY2(
            saved.size() == 1 && named.contains(saved.first()),
            qPrintable(QStringLiteral("camera %1: %2 (NG at %3)").arg(c + 1).arg(saved.join(' '), named.join(' '))));
    }
}

// The alarm stands on camera 1; the operator releases camera 1 ("Don't
// Detect"), the re-check that follows finds camera 2 NG: the alarm stays,
// now camera 2's. A kill, a start with the part in: the alarm is camera
// 2's, and its release saves camera 2's NG image; camera 1's, released
// before the stop, is saved at the start.
void TestRestart::alarmMovedByDontDetectIsStored()
{
    f->para->numPicNG = 5;
    f->para->numPicOK = 5;
    MoJuWizard* w = f->start(2);
    QVERIFY(w);
    f->setNG(0, 1, true);
    f->tick(1);
    QCOMPARE(w->alarmState, 2);
    QCOMPARE(readStandingState(standingStatePath(QDir::currentPath())).ngCameras, 0x1);
    f->setNG(1, 1, true);
    w->curCamera = 0;
    ModalAnswerer::answerNext(true);
    w->drawROIWidget->SlotNoCheckCur();
    QCOMPARE(w->alarmState, 2);
    QCOMPARE(f->outs(), 0x5);
    QCOMPARE(readStandingState(standingStatePath(QDir::currentPath())).ngCameras, 0x2);
    // The OK image camera 2 had from the cycle is saved, not dropped for the NG one.
    const QDir ok(f->inst->path(QStringLiteral("alarmimage/camera2/detect2/OK")));
    QTRY_COMPARE_WITH_TIMEOUT(ok.entryList({QStringLiteral("*.jpg")}, QDir::Files).size(), 1, kWaitMs);
    stop(false);
    forgetFailImages();

    w = startAgain(0, true);
    QTRY_COMPARE_WITH_TIMEOUT(w->alarmState, 2, kWaitMs);
    QVERIFY(w->camWidgets[0]->isOK);
    QVERIFY(!w->camWidgets[1]->isOK);
    QCOMPARE(w->imageState[1][1], 3);
    QTRY_COMPARE_WITH_TIMEOUT(savedNG(0).size(), 1, kWaitMs);
    w->drawROIWidget->notCheckcur();
    QVERIFY(w->alarmState != 2);
    QTRY_COMPARE_WITH_TIMEOUT(savedNG(1).size(), 1, kWaitMs);
    QVERIFY2(savedNG(1).first().startsWith(QStringLiteral("1_")), qPrintable(savedNG(1).first()));
}

// A kill right after the state file took a new NG alarm, before its images
// were copied beside it: the start raises the alarm again and tells, in
// the log and in the operation log, that its release saves no NG image of
// either camera.
void TestRestart::restoredAlarmWithoutItsImageIsTold()
{
    f->para->numPicNG = 5;
    MoJuWizard* w = f->start(2);
    QVERIFY(w);
    for (int c = 0; c < 2; ++c)
        f->setNG(c, 1, true);
    QVERIFY(killedAfterStateWrite([](const StandingState& s) { return s.ngDetect >= 0; }, [this] { f->tick(1); }));
    QVERIFY(w->alarmState != 2);
    stop(false);
    QVERIFY(QDir(heldImageFolder(QDir::currentPath())).entryList(QDir::Files).isEmpty());

    LogWatch log;
    w = startAgain(0, true);
    QTRY_COMPARE_WITH_TIMEOUT(w->alarmState, 2, kWaitMs);
    QCOMPARE(log.count(QStringLiteral("restored NG alarm has no NG image of camera [12] detection 2")), 2);
    const QStringList told = WindowFixture::records().filter(QStringLiteral("重新启动后恢复的报警没有"));
    QCOMPARE(told, (QStringList{QStringLiteral("重新启动后恢复的报警没有1号相机的NG图片，解除时不保存该图片|info"),
                                QStringLiteral("重新启动后恢复的报警没有2号相机的NG图片，解除时不保存该图片|info")}));
}

QTEST_MAIN(TestRestart)
#include "tst_restart.moc"

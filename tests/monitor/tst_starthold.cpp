// What ends the clamp hold of a start (output 0 cut from the start until
// the mold check has passed on frames taken since) after a stop on the same
// installation, read on the words the IO board simulator receives: each way
// of releasing what stood at the stop, and a multi-detection sequence taken
// up in its middle. While the hold stands without an alarm the panel says
// why and how to go on.
#include <QtTest>

#include "cyclescript.h"
#include "modalanswerer.h"
#include "monitor/drawroiwidget.h"
#include "restartfixture.h"
#include "waits.h"
#include "widgets/warnbox.h"

class TestStartHold : public QObject, public RestartFixture
{
    Q_OBJECT
private slots:
    void initTestCase() { CycleWindow::initProgram(); }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    void releaseAfterTheStartEndsInACheck_data();
    void releaseAfterTheStartEndsInACheck();
    void sequenceGoesOnAtTheMachinesStep_data();
    void sequenceGoesOnAtTheMachinesStep();
};

// A start with the mold check's NG alarm (or the production quota) standing,
// the mould open or closed, the part still in or the mould emptied; then
// the alarm or the quota is released. Unless the operator released the
// unchecked mould on the panel ("Don't Detect" for every camera, at once or
// one by one: recorded), the release runs the mold check on the frames
// taken since the start, at once while the mould is open, at its opening
// while it is closed: the board ends with the permit after a pass, with the
// alarm again after an NG (bit 3, the self-clearing alarm's pulse, aside),
// never with the clamp cut and no alarm. While the clamp is held so the
// panel says why and how to go on. The check is no step of the production
// quota. The turntable's right side opens on input 3 and checks the mould
// with detection 4; multi-detection (two steps on input 0) waits at its
// last step.
void TestStartHold::releaseAfterTheStartEndsInACheck_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("release"); // "self", "input 3", "all", "each", "quota"
    QTest::addColumn<int>("open");        // the input word of the open mould
    QTest::addColumn<bool>("closed");     // closed at the start, opened after the release
    QTest::addColumn<int>("mold");        // the mold check's detection
    QTest::addColumn<bool>("partIn");
    QTest::addColumn<int>("end");
    QTest::addColumn<bool>("byOperator");

    const QString base = QStringLiteral("sysFun=0 isUse0=0 ");
    const QString self = base + QStringLiteral("isNGAlarmPulse1=1 pulse3=10");
    const QString input3 = base + QStringLiteral("isInput4NocheckCur=1");
    const QString quota = base + QStringLiteral("productAlarmCount=1");
    const QString right = QStringLiteral("sysFun=2 isLeftR=1 isUse0=0 isNGAlarmPulse1=1 pulse3=10");
    const QString multi = QStringLiteral("sysFun=3 detectNum=2 isNGAlarmPulse1=1 pulse3=10");
    QTest::newRow("self-clearing, emptied") << self << "self" << 1 << false << 1 << false << 0xF0 << false;
    QTest::newRow("self-clearing, part in") << self << "self" << 1 << false << 1 << true << 0xF5 << false;
    QTest::newRow("input 3, emptied") << input3 << "input 3" << 1 << false << 1 << false << 0xF0 << false;
    QTest::newRow("input 3, part in") << input3 << "input 3" << 1 << false << 1 << true << 0xF5 << false;
    QTest::newRow("input 3, mould closed, emptied") << input3 << "input 3" << 1 << true << 1 << false << 0xF0 << false;
    QTest::newRow("Don't Detect for all, part in") << base << "all" << 1 << false << 1 << true << 0xF0 << true;
    QTest::newRow("Don't Detect camera by camera, part in")
        << base << "each" << 1 << false << 1 << true << 0xF0 << true;
    QTest::newRow("quota confirmed, emptied") << quota << "quota" << 1 << false << 1 << false << 0xF0 << false;
    QTest::newRow("quota confirmed, part in") << quota << "quota" << 1 << false << 1 << true << 0xF5 << false;
    QTest::newRow("quota confirmed, mould closed, part in")
        << quota << "quota" << 1 << true << 1 << true << 0xF5 << false;
    QTest::newRow("turntable right side, self-clearing, emptied")
        << right << "self" << 8 << false << 3 << false << 0xF0 << false;
    QTest::newRow("turntable right side, self-clearing, part in")
        << right << "self" << 8 << false << 3 << true << 0xF5 << false;
    QTest::newRow("multi-detection, self-clearing, emptied")
        << multi << "self" << 1 << false << 1 << false << 0xF0 << false;
    QTest::newRow("multi-detection, self-clearing, part in")
        << multi << "self" << 1 << false << 1 << true << 0xF5 << false;
}

void TestStartHold::releaseAfterTheStartEndsInACheck()
{
    QFETCH(QString, setup);
    QFETCH(QString, release);
    QFETCH(int, open);
    QFETCH(bool, closed);
    QFETCH(int, mold);
    QFETCH(bool, partIn);
    QFETCH(int, end);
    QFETCH(bool, byOperator);
    QString bad;
    QVERIFY2(CycleScript::applySetup(*f->para, setup, &bad), qPrintable(bad));
    const bool quota = release == QLatin1String("quota");
    MoJuWizard* w = f->start(2);
    QVERIFY(w);
    for (int c = 0; c < 2 && !quota; ++c)
        f->setNG(c, mold, true);
    // The mould opens: the part in, or the quota reached (multi-detection
    // replays the input for its second step at the next tick).
    for (int t = 0; t < 2 && w->alarmState != 2 && !w->productAlarm; ++t)
        f->tick(open);
    QCOMPARE(quota ? w->productAlarm : w->alarmState, quota ? 1 : 2);
    stop(false);

    w = startAgain(closed ? 0 : open, false);
    for (int c = 0; c < 2; ++c)
        f->setNG(c, mold, partIn);
    if (quota)
        QTRY_VERIFY_WITH_TIMEOUT(gpProductAlarmWarnBox->isVisible(), kWaitMs);
    else
        QTRY_COMPARE_WITH_TIMEOUT(w->alarmState, 2, kWaitMs);
    for (int c = 0; c < numCamera; ++c) // a frame of the mould as it stands
        QTRY_VERIFY_WITH_TIMEOUT(w->camWidgets[c]->frameCount > 0, kWaitMs);
    const auto alarms = [] { return WindowFixture::records().filter(QStringLiteral("报警|run")).size(); };
    const int raised = alarms();
    if (release == QLatin1String("input 3")) {
        sim->line("set 3");
        QTRY_VERIFY_WITH_TIMEOUT(WindowFixture::records().contains(QStringLiteral("所有相机都不检测本模|run")),
                                 kWaitMs);
        sim->line("clear 3");
    } else if (release == QLatin1String("all")) {
        w->curCamera = numCamera;
        ModalAnswerer::answerNext(true);
        w->drawROIWidget->SlotNoCheckCur();
    } else if (release == QLatin1String("each")) {
        for (int c = 0; c < 2; ++c) {
            w->curCamera = c;
            ModalAnswerer::answerNext(true);
            w->drawROIWidget->SlotNoCheckCur();
            QCOMPARE(w->alarmState == 2, c == 0); // camera 2, re-checked, still NG
        }
    } else if (quota) {
        gpProductAlarmWarnBox->accept();
    }
    if (closed) {
        // Nothing to check until it opens; the panel says why the clamp is
        // held.
        QTRY_VERIFY_WITH_TIMEOUT(w->alarmState != 2 && !w->productAlarm, kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!holdNotice(w).isEmpty(), kWaitMs);
        QTRY_COMPARE_WITH_TIMEOUT(sim->boardOut(), 0xF1, kWaitMs);
        sim->line("in " + QByteArray::number(open));
    }
    if (end == 0xF5)
        QTRY_COMPARE_WITH_TIMEOUT(alarms(), raised + 1, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(sim->boardOut() & ~0x8, end, kWaitMs);
    const bool recorded =
        WindowFixture::records().contains(QStringLiteral("启动后模具尚未检测，由操作员放行合模|operate"));
    QCOMPARE(recorded, byOperator);
    if (end == 0xF0) {
        QVERIFY(!w->cycle.startCheckPending);
        QTRY_VERIFY_WITH_TIMEOUT(holdNotice(w).isEmpty(), kWaitMs);
    }
    if (quota)
        QCOMPARE(w->productOKCount, 0);
}

// Multi-detection in fixed order, three detections on inputs 0, 2 and 3
// (the last one the mold check on the clamp), killed in the middle of the
// sequence: after the start the machine gives the input of its next step,
// not input 0. Each step it gives runs its detection (counted), the last
// one the mold check: a pass permits the clamp, an NG raises the alarm.
void TestStartHold::sequenceGoesOnAtTheMachinesStep_data()
{
    QTest::addColumn<int>("done"); // detections run before the kill
    QTest::addColumn<bool>("partIn");
    QTest::addColumn<int>("end");

    QTest::newRow("killed after detection 1 of 3") << 1 << false << 0xF0;
    QTest::newRow("killed after detection 2 of 3") << 2 << false << 0xF0;
    QTest::newRow("killed after detection 1 of 3, part in at the mold check") << 1 << true << 0xF5;
}

void TestStartHold::sequenceGoesOnAtTheMachinesStep()
{
    QFETCH(int, done);
    QFETCH(bool, partIn);
    QFETCH(int, end);
    QString bad;
    QVERIFY2(CycleScript::applySetup(*f->para,
                                     QStringLiteral("sysFun=3 detectNum=3 isOrderdetect=1 CurOutDetectNo[0]=0 "
                                                    "CurOutDetectNo[1]=1 CurOutDetectNo[2]=2 CurDetectTrigin[0]=0 "
                                                    "CurDetectTrigin[1]=1 CurDetectTrigin[2]=2 CutOutputMode[0]=1 "
                                                    "CutOutputMode[1]=1 CutOutputMode[2]=1"),
                                     &bad),
             qPrintable(bad));
    const int trigger[3] = {0x1, 0x4, 0x8};
    MoJuWizard* w = f->start(2);
    QVERIFY(w);
    for (int s = 0; s < done; ++s) {
        const int before = gAllNum[0].load();
        f->tick(trigger[s]);
        f->tick(0);
        QCOMPARE(gAllNum[0].load(), before + 1);
    }
    QCOMPARE(w->cycle.sequencePos, done - 1);
    stop(false);

    w = startAgain(0, false);
    for (int c = 0; c < 2; ++c)
        f->setNG(c, 2, partIn);
    QTRY_COMPARE_WITH_TIMEOUT(sim->boardOut(), 0xF1, kWaitMs);
    const int steps = gAllNum[0].load();
    for (int s = done; s < 3; ++s) {
        sim->line("in " + QByteArray::number(trigger[s]));
        QTRY_COMPARE_WITH_TIMEOUT(gAllNum[0].load(), steps + s - done + 1, kWaitMs);
        sim->line("in 0");
    }
    QTRY_COMPARE_WITH_TIMEOUT(sim->boardOut(), end, kWaitMs);
    QCOMPARE(w->alarmState == 2, end == 0xF5);
}

QTEST_MAIN(TestStartHold)
#include "tst_starthold.moc"

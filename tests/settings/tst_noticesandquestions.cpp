// The program's notices and questions together on the panel's screen (X11
// without a window manager, as the panel and the demo run them), touched
// as the operator touches them, over the main window with two folder
// cameras, the real settings panel and region editor: a camera lost and
// back while each kind of box waits, each other notice while a question
// waits, the IO board lost and back while a question waits, and a
// question opened under a notice over an NG alarm. Whatever came first,
// the waiting box lies on top, keeps its text and answers, every notice is
// read and confirmed after the answer, the alarm is released by touch, and
// no box is left on screen that nothing answers. Each function runs its
// cases one after the other on one window.
#include <QAbstractButton>
#include <QApplication>
#include <QScreen>
#include <QtTest>
#include <functional>

#include "../monitor/cyclescript.h"
#include "../monitor/cyclewindow.h"
#include "../vision/camtestutil.h"
#include "core/main.h"
#include "core/parametermanager.h"
#include "diskfaults.h"
#include "modalanswerer.h"
#include "monitor/copy2movedisk.h"
#include "monitor/drawroiwidget.h"
#include "screentouch.h"
#include "settings/settingspages.h"
#include "settings/wizardparawidget.h"
#include "vision/cammersingleton.h"
#include "widgets/indexbutton.h"
#include "widgets/warnbox.h"

namespace {

// The visible kit boxes that wait for nothing (shown, not run): notices.
QList<WarnBox*> notices()
{
    QList<WarnBox*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<WarnBox*>(w))
            if (box->isVisible() && !box->isModal())
                out << box;
    return out;
}

// The notice showing `text` (or starting with it), null when none.
WarnBox* notice(const QString& text, bool start = false)
{
    for (WarnBox* box : notices())
        if (start ? box->text().startsWith(text) : box->text() == text)
            return box;
    return nullptr;
}

// Every box on the screen, a line each, for the messages of failures.
QStringList boxesShown()
{
    QStringList out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QDialog*>(w) && w->isVisible())
            out << QStringLiteral("%1 \"%2\"")
                       .arg(QLatin1String(w->metaObject()->className()), w->property("text").toString().simplified());
    return out;
}

// The waiting box lies on top at each of its buttons; a line per one where
// it does not.
QStringList notOnTop(QWidget* box)
{
    QStringList faults;
    for (const QAbstractButton* b : box->findChildren<QAbstractButton*>()) {
        const QWidget* top = windowOnTop(screenCentre(b));
        if (b->isVisible() && top != box)
            faults << QStringLiteral("%1 not on top at %2, under %3")
                          .arg(QLatin1String(box->metaObject()->className()), b->text(),
                               QLatin1String(top ? top->metaObject()->className() : "nothing"));
    }
    return faults;
}

// Confirms every notice on the screen by touch, the one on top first, and
// returns their texts; a notice that lies on top nowhere at its button, or
// that a touch there does not close, is a fault.
QStringList confirmNotices(QStringList& faults)
{
    QStringList texts;
    for (int round = 0; round < 16 && !notices().isEmpty(); ++round) {
        WarnBox* top = nullptr;
        for (WarnBox* box : notices())
            if (windowOnTop(screenCentre(box->button())) == box)
                top = box;
        if (!top) {
            faults << QStringLiteral("no notice can be touched: ") + boxesShown().join(QStringLiteral(", "));
            return texts;
        }
        texts << top->text();
        if (!touchScreen(screenCentre(top->button())) || top->isVisible()) {
            faults << QStringLiteral("a touch does not confirm ") + top->text();
            return texts;
        }
    }
    return texts;
}

} // namespace

class TestNoticesAndQuestions : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void cameraLostAndBackWhileEachBoxWaits();
    void eachNoticeWhileAQuestionWaits();
    void boardLostAndBackWhileAQuestionWaits();
    void questionOpenedUnderANoticeOverAnAlarm();

private:
    // The window over two cameras, shown on the screen, the cameras'
    // losses watched.
    MoJuWizard* start();
    // One box that waits for a touch: `open` opens it (and returns once it
    // is answered), its text is `text`, `answer` names the button touched
    // and `done` tells whether the answer did what it says.
    struct Waiting
    {
        QString name;
        std::function<void()> open;
        QString text;
        std::function<QWidget*(QWidget* box)> answer;
        std::function<bool()> done;
    };
    // The second camera is lost and comes back while `box` waits: the box
    // lies on top all the while, keeps its text and answers the touch; then
    // the return's notice is read and confirmed and nothing is left.
    void lostAndBackWhile(const Waiting& box);
    // One notice brought while the stop question waits: `bring` makes it
    // come, `shown` tells it is there.
    struct NoticeStep
    {
        std::function<void()> bring;
        std::function<bool()> shown;
        QString missing; // the fault when it does not come
    };
    // The stop question opened, each step's notice comes in turn while it
    // waits: the question lies on top after each and its NO answers; then
    // every notice is read and confirmed (into *read).
    void whileTheStopQuestionWaits(const QString& name, const QList<NoticeStep>& steps, QStringList* read);
    // `bring` makes a notice starting with `told` come while the stop
    // question waits; it is among those read after.
    void noticeWhileTheStopQuestionWaits(const QString& name, const std::function<void()>& bring, const QString& told);
    // An NG alarm stands with the notice `told` over it: "Don't Detect",
    // not covered, is touched; its question lies on top and its YES
    // releases the alarm; then the notice is read and confirmed.
    void releaseUnderANotice(const QString& told);

    std::unique_ptr<CycleWindow> f;
    std::unique_ptr<CycleScript> script;
    std::unique_ptr<IoBoardSim> board; // when a function puts one on the port
    SettingsPages pages;
};

void TestNoticesAndQuestions::initTestCase()
{
    QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(1920, 1080));
    CycleWindow::initProgram();
}

void TestNoticesAndQuestions::init()
{
    f = std::make_unique<CycleWindow>();
    QVERIFY2(f->inst->isValid(), qPrintable(f->inst->error()));
    gpPageHooks = &pages;
    ParameterManager::getInstance()->createDB();
    script = std::make_unique<CycleScript>(*f);
    CycleWindow::setInputs(0);
    // The cycle's timers at a tenth of their length; the cameras' own
    // frame and loss checks at full time.
    Clock::setScale(0.1);
}

void TestNoticesAndQuestions::cleanup()
{
    gSource = -1;
    script.reset();
    board.reset(); // stops the IO thread before the window goes
    f.reset();
    CycleWindow::setInputs(0);
}

MoJuWizard* TestNoticesAndQuestions::start()
{
    MoJuWizard* w = f->start(2);
    if (!w)
        return nullptr;
    script->watchLosses();
    w->show();
    if (!QTest::qWaitForWindowExposed(w))
        return nullptr;
    return w;
}

void TestNoticesAndQuestions::lostAndBackWhile(const Waiting& box)
{
    const QString lost = gaLanStr[39][gLan];
    const QString back = gaLanStr[656][gLan];
    QStringList faults;
    bool leftOpen = false;
    ModalAnswerer::whileWaiting(
        [&](QWidget* waiting) {
            if (waiting->property("text").toString() != box.text || !QTest::qWaitForWindowExposed(waiting)) {
                faults << QStringLiteral("not the box: ") + boxesShown().join(QStringLiteral(", "));
                return;
            }
            if (!script->unplug(1, true))
                return;
            if (!QTest::qWaitFor([&] { return notice(lost); }, kWaitMs))
                faults << QStringLiteral("no loss notice: ") + boxesShown().join(QStringLiteral(", "));
            faults << notOnTop(waiting);
            if (!script->plugIn(1))
                return;
            if (!QTest::qWaitFor([&] { return notice(back); }, kWaitMs))
                faults << QStringLiteral("no return notice: ") + boxesShown().join(QStringLiteral(", "));
            if (waiting->property("text").toString() != box.text)
                faults << QStringLiteral("its text became: ") + waiting->property("text").toString();
            faults << notOnTop(waiting);
            touchScreen(screenCentre(box.answer(waiting)));
        },
        &leftOpen);
    box.open();
    QVERIFY2(faults.isEmpty(), qPrintable(box.name + QStringLiteral(": ") + faults.join(QStringLiteral("; "))));
    QVERIFY2(!leftOpen, qPrintable(box.name + QStringLiteral(": the touch did not answer")));
    QVERIFY2(box.done(), qPrintable(box.name));

    QVERIFY(!notice(lost));
    const QStringList read = confirmNotices(faults);
    QVERIFY2(faults.isEmpty(), qPrintable(box.name + QStringLiteral(": ") + faults.join(QStringLiteral("; "))));
    QCOMPARE(read, QStringList{back});
    QVERIFY2(boxesShown().isEmpty(), qPrintable(boxesShown().join(QStringLiteral(", "))));
}

// The second camera is lost and comes back while each kind of box waits
// (one after the other on one window): a message of the shared box (a
// snapshot of a detection not in use), the region editor's question (NO),
// the settings panel's save question (YES: the exposure typed is stored),
// the main window's stop question (YES: detection stops).
void TestNoticesAndQuestions::cameraLostAndBackWhileEachBoxWaits()
{
    f->para->isUse0 = 0;
    MoJuWizard* w = start();
    QVERIFY(w);
    const auto yes = [](QWidget* box) -> QWidget* { return static_cast<ChooseBox*>(box)->yesButton(); };

    lostAndBackWhile({QStringLiteral("the shared box's message"), [w] { w->SlotManualTrig(0); },
                      MoJuWizard::tr("提示：该次检测没有启用！"),
                      [](QWidget* box) -> QWidget* { return static_cast<WarnBox*>(box)->button(); },
                      [] { return true; }});
    if (QTest::currentTestFailed())
        return;

    w->SlotAdjustArea();
    DrawROIWidget* editor = w->drawROIWidget;
    QVERIFY(editor->isVisible());
    editor->SlotChangeCamera(0);
    const CammerSingleton* regions = w->camWidgets[0]->editModel;
    const int step = w->editDetect;
    const int count = regions->roiCount[step];
    QVERIFY(count > 0);
    lostAndBackWhile({QStringLiteral("the region editor's question"), [editor] { editor->SlotDeleteAllROI(); },
                      gaLanStr[67][gLan],
                      [](QWidget* box) -> QWidget* { return static_cast<ChooseBox*>(box)->noButton(); },
                      [regions, step, count] { return regions->roiCount[step] == count; }});
    if (QTest::currentTestFailed())
        return;
    editor->SlotReturn();
    QVERIFY(!editor->isVisible());

    w->SlotSystemPara();
    WizardParaWidget* panel = pages.panel();
    QVERIFY(panel && panel->isVisible());
    const int typed = f->para->exposeTime[0] == 40 ? 41 : 40;
    panel->SetExposeTime(typed);
    lostAndBackWhile({QStringLiteral("the settings panel's save question"), [panel] { panel->accept(); },
                      gaLanStr[234][gLan], yes, [this, typed] { return f->para->exposeTime[0] == typed; }});
    if (QTest::currentTestFailed())
        return;
    QVERIFY(!panel->isVisible());

    lostAndBackWhile({QStringLiteral("the main window's stop question"), [w] { w->SlotStartStop(); },
                      gaLanStr[140][gLan], yes, [w] { return w->runState == 3; }});
}

void TestNoticesAndQuestions::whileTheStopQuestionWaits(const QString& name, const QList<NoticeStep>& steps,
                                                        QStringList* read)
{
    MoJuWizard* w = f->win;
    QStringList faults;
    bool leftOpen = false;
    ModalAnswerer::whileWaiting(
        [&](QWidget* box) {
            if (box != gpChooseBox || !QTest::qWaitForWindowExposed(box))
                return;
            for (const NoticeStep& step : steps) {
                step.bring();
                if (!QTest::qWaitFor(step.shown, kWaitMs))
                    faults << step.missing + QStringLiteral(": ") + boxesShown().join(QStringLiteral(", "));
                faults << notOnTop(box);
            }
            touchScreen(screenCentre(gpChooseBox->noButton()));
        },
        &leftOpen);
    w->SlotStartStop();
    QVERIFY2(faults.isEmpty(), qPrintable(name + QStringLiteral(": ") + faults.join(QStringLiteral("; "))));
    QVERIFY2(!leftOpen, qPrintable(name + QStringLiteral(": the touch on NO did not answer the question")));
    QCOMPARE(w->runState, 1);

    *read = confirmNotices(faults);
    QVERIFY2(faults.isEmpty(), qPrintable(name + QStringLiteral(": ") + faults.join(QStringLiteral("; "))));
    QVERIFY2(boxesShown().isEmpty(), qPrintable(boxesShown().join(QStringLiteral(", "))));
}

void TestNoticesAndQuestions::noticeWhileTheStopQuestionWaits(const QString& name, const std::function<void()>& bring,
                                                              const QString& told)
{
    QStringList read;
    whileTheStopQuestionWaits(name, {{bring, [&] { return notice(told, true); }, QStringLiteral("no notice")}}, &read);
    if (QTest::currentTestFailed())
        return;
    QVERIFY2(std::any_of(read.cbegin(), read.cend(), [&](const QString& t) { return t.startsWith(told); }),
             qPrintable(name + QStringLiteral(": ") + read.join(QStringLiteral(" | "))));
}

// Each other notice comes while the stop question waits (one after the
// other on one window): the save disk pulled, records held in memory (the
// disk full), a template update not stored (an OK cycle on a full disk),
// no input signal (a cycle, then no input for a second).
void TestNoticesAndQuestions::eachNoticeWhileAQuestionWaits()
{
    f->para->isDiskLostAlarm = 1;
    // The mold check's template as grey as the pictures: a defect region
    // taught on it passes them, and only a check judged against a template
    // takes its frame as the new one.
    for (int c = 0; c < 2; ++c) {
        const QString folder = QStringLiteral("cammer%1%2").arg(c + 1).arg(2);
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(CamTest::greyPicture(WindowFixture::kFrame, 90).save(folder + QStringLiteral("/template0.bmp")));
    }
    MoJuWizard* w = start();
    QVERIFY(w);

    noticeWhileTheStopQuestionWaits(
        QStringLiteral("the save disk pulled"), [] { emit Copy2MoveDisk::getInstance()->diskStateChange(false); },
        MoJuWizard::tr("警告：存图磁盘已拔出或是\n接触不良，请确认！"));
    if (QTest::currentTestFailed())
        return;

    noticeWhileTheStopQuestionWaits(
        QStringLiteral("records held"),
        [w] {
            const FileSizeLimit full(0);
            w->InsertRecord(QStringLiteral("while full"), QStringLiteral("run"));
        },
        MoJuWizard::tr("操作记录暂时无法保存，先存在内存中。"));
    if (QTest::currentTestFailed())
        return;

    const QString notStored = MoJuWizard::tr("以下模板或忽略点没有保存，检测仍使用磁盘上原有的：");
    f->para->isUpdateTemp = 1;
    QVERIFY(script->step(QStringLiteral("D1")));
    noticeWhileTheStopQuestionWaits(
        QStringLiteral("a template update not stored"),
        [this, notStored] {
            const FileSizeLimit full(64);
            f->tick(1);
            f->tick(0);
            (void)QTest::qWaitFor([&] { return notice(notStored, true); }, kWaitMs);
        },
        notStored);
    if (QTest::currentTestFailed())
        return;
    f->para->isUpdateTemp = 0;

    f->para->inTime = 1;
    noticeWhileTheStopQuestionWaits(
        QStringLiteral("no input signal"),
        [this] {
            f->tick(1);
            f->tick(0);
        },
        gaLanStr[335][gLan]);
}

// The IO board stops answering and answers again while the stop question
// waits: the question lies on top all the while and its NO answers; the
// loss's notice becomes the return's, which is read and confirmed after.
void TestNoticesAndQuestions::boardLostAndBackWhileAQuestionWaits()
{
    board = f->boardOnPort();
    QVERIFY(board->isReady());
    MoJuWizard* w = start();
    QVERIFY(w);
    gpControlIO->InitIOThread();
    QTRY_VERIFY_WITH_TIMEOUT(board->polls() > 0, kWaitMs);
    const QString lost = MoJuWizard::tr("IO板没有应答，已切断合模！");
    const QString back = MoJuWizard::tr("IO板恢复应答");

    QStringList read;
    whileTheStopQuestionWaits(
        QStringLiteral("the IO board lost and back"),
        {{[this] { board->line("mute 1"); }, [&] { return notice(lost, true); }, QStringLiteral("no loss notice")},
         {[this] { board->line("mute 0"); }, [&] { return notice(back) && !notice(lost, true); },
          QStringLiteral("no return notice in the loss's place")}},
        &read);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(read, QStringList{back});
}

void TestNoticesAndQuestions::releaseUnderANotice(const QString& told)
{
    MoJuWizard* w = f->win;
    QTRY_VERIFY_WITH_TIMEOUT(notice(told), kWaitMs);
    QCOMPARE(w->alarmState, 2);
    QPushButton* dontDetect = w->drawROIWidget->noCheckButton;
    QVERIFY(dontDetect->isVisible());
    QCOMPARE(windowOnTop(screenCentre(dontDetect)), w);

    QStringList faults;
    bool leftOpen = false;
    ModalAnswerer::whileWaiting(
        [&](QWidget* box) {
            auto* choose = qobject_cast<ChooseBox*>(box);
            if (!choose || !QTest::qWaitForWindowExposed(box)) {
                faults << QStringLiteral("not a question: ") + boxesShown().join(QStringLiteral(", "));
                return;
            }
            faults << notOnTop(box);
            touchScreen(screenCentre(choose->yesButton()));
        },
        &leftOpen);
    QVERIFY(touchScreen(screenCentre(dontDetect)));
    QVERIFY2(faults.isEmpty(), qPrintable(told + QStringLiteral(": ") + faults.join(QStringLiteral("; "))));
    QVERIFY2(!leftOpen, qPrintable(told + QStringLiteral(": the touch on YES did not answer the question")));
    QTRY_VERIFY_WITH_TIMEOUT(w->alarmState != 2, kWaitMs);

    const QStringList read = confirmNotices(faults);
    QVERIFY2(faults.isEmpty(), qPrintable(told + QStringLiteral(": ") + faults.join(QStringLiteral("; "))));
    QVERIFY2(read.contains(told), qPrintable(read.join(QStringLiteral(" | "))));
    QVERIFY2(boxesShown().isEmpty(), qPrintable(boxesShown().join(QStringLiteral(", "))));
}

// An NG alarm stands on the alarm page with a notice over it, and the
// operator releases it with "Don't Detect": first the second camera lost
// in the mold check's delay and back, then a plain NG with no input signal
// told over it.
void TestNoticesAndQuestions::questionOpenedUnderANoticeOverAnAlarm()
{
    QString bad;
    QVERIFY2(CycleScript::applySetup(*f->para, QStringLiteral("sysFun=0 isUse0=0 trigInDelay[1]=30"), &bad),
             qPrintable(bad));
    MoJuWizard* w = start();
    QVERIFY(w);
    // A question asked and refused before: the shared question box's
    // window is older than any notice's (without a window manager an older
    // window stays under a newer one when it is shown again).
    ModalAnswerer::answerNext(false);
    w->SlotStartStop();
    QCOMPARE(w->runState, 1);

    f->tick(1); // the mould opens: the mold check's delay counts
    QVERIFY(script->unplug(1, true));
    QTRY_COMPARE_WITH_TIMEOUT(w->alarmState, 2, kWaitMs);
    QVERIFY(script->plugIn(1));
    releaseUnderANotice(gaLanStr[656][gLan]);
    if (QTest::currentTestFailed())
        return;

    // The input time-out, shorter than the mold check's delay, runs out
    // before the check: its notice stands over the alarm that follows.
    f->para->inTime = 1;
    f->setNG(0, 1, true);
    f->tick(0);
    f->tick(1);
    QTRY_COMPARE_WITH_TIMEOUT(w->alarmState, 2, kWaitMs);
    releaseUnderANotice(gaLanStr[335][gLan]);
}

QTEST_MAIN(TestNoticesAndQuestions)
#include "tst_noticesandquestions.moc"

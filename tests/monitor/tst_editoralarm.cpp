// What an NG alarm does to what the region editor has open, over two grey
// folder cameras with white-area regions. A question asked while editing
// (detection runs on) is closed by the alarm that resets the editor, and
// nothing of it is done or recorded; a question of the alarm's page is
// closed when its alarm is released (or replaced), and otherwise acts on
// what it named. Every alarm can still be released. Also the editor after
// the automatic logout, and the statistics screen under an alarm.
#include <QApplication>
#include <QPointer>
#include <QtTest>

#include "../vision/camtestutil.h"
#include "cyclewindow.h"
#include "../accounts/accountsfixture.h"
#include "../accounts/modalscript.h"
#include "core/main.h"
#include "core/paramdefaults.h"
#include "monitor/drawroiwidget.h"
#include "monitor/statisticswidget.h"
#include "monitor/statisticswiring.h"
#include "stats/resstatisticsparam.h"
#include "vision/cammersingleton.h"
#include "vision/cammerwidget.h"
#include "widgets/indexbutton.h"
#include "widgets/numberinput.h"
#include "widgets/warnbox.h"

namespace {

// The rows of today's operation log added since `before`.
QStringList addedRecords(const QStringList& before)
{
    QStringList rows = WindowFixture::records();
    return rows.mid(before.size());
}

// Rows an operator's action writes ("set", "operate").
QStringList operatorRecords(const QStringList& rows)
{
    QStringList out;
    for (const QString& row : rows)
        if (row.endsWith(QLatin1String("|set")) || row.endsWith(QLatin1String("|operate")))
            out << row;
    return out;
}

bool templatesOf(const QString& folder)
{
    return !QDir(folder).entryList({QStringLiteral("template*")}, QDir::Files).isEmpty();
}

} // namespace

class TestEditorAlarm : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { WindowFixture::initProgram(); }
    void init();
    void cleanup();

    void editingQuestionClosedByTheAlarm_data();
    void editingQuestionClosedByTheAlarm();
    void alarmPageQuestionKeepsToItsAlarm_data();
    void alarmPageQuestionKeepsToItsAlarm();
    void automaticLogoutEndsEditing_data();
    void automaticLogoutEndsEditing();
    void statisticsScreenGivesWayToTheAlarm();
    void statisticsQuestionGoesWithTheScreen();
    void keypadGoesWithTheResetEditor();
    void anotherAccountThroughTheEditorsLogin();
    void alarmNoticesGoWithTheAlarm();

private:
    // The window over two cameras, templates 0 and 1 of camera 1's mould
    // detection on the disk.
    MoJuWizard* start();
    // The region editor opened for editing (as the region button does),
    // on camera 1's mould detection.
    DrawROIWidget& openEditor();
    std::unique_ptr<CycleWindow> f;
};

void TestEditorAlarm::init()
{
    f = std::make_unique<CycleWindow>();
    QVERIFY2(f->inst->isValid(), qPrintable(f->inst->error()));
    gSource = -1;
    gFromTrain = 0;
    f->para->isUse0 = 0;
    f->para->detectEnable[0] = 0;
    f->para->trigInDelay[1] = 1;
    f->para->numTemp = 3;
    f->para->isPswUsed = 0;
    f->para->isInput4NocheckCur = 1;
}

void TestEditorAlarm::cleanup()
{
    f.reset();
    gSource = -1;
    gFromTrain = 0;
}

MoJuWizard* TestEditorAlarm::start()
{
    [] { QVERIFY(QDir().mkpath(QStringLiteral("cammer12"))); }();
    for (int slot = 0; slot < 2; ++slot)
        [slot] {
            QVERIFY(CamTest::greyPicture(WindowFixture::kFrame, 90)
                        .save(QStringLiteral("cammer12/template%1.bmp").arg(slot)));
        }();
    MoJuWizard* w = f->start(2);
    if (w)
        [w] { QCOMPARE(w->camWidgets[0]->tempCount[1], 2); }();
    return QTest::currentTestFailed() ? nullptr : w;
}

DrawROIWidget& TestEditorAlarm::openEditor()
{
    MoJuWizard& w = *f->win;
    w.SlotAdjustArea();
    DrawROIWidget& e = *w.drawROIWidget;
    [&] {
        QCOMPARE(w.alarmState, 3);
        QCOMPARE(gSource, 0);
        QCOMPARE(w.curCamera, 0);
        QCOMPARE(w.editDetect, 1);
    }();
    return e;
}

void TestEditorAlarm::editingQuestionClosedByTheAlarm_data()
{
    QTest::addColumn<QString>("question");
    QTest::newRow("Del This ROI") << "delete";
    QTest::newRow("Del All ROI") << "delete all";
    QTest::newRow("Delete Temp") << "delete template";
    QTest::newRow("Add As Temp, recent NG picture") << "add template";
    QTest::newRow("End Set, save question") << "end";
    QTest::newRow("copying a region") << "copy";
}

// The editor is open for editing while the machine runs; a question is
// asked and the mould detection's NG comes before the answer. The question
// closes with the alarm: a touch where it was does nothing, the regions and
// templates stay as stored, nothing is recorded but the alarm, and the
// alarm stands until it is released. Region edits the alarm dropped are
// told.
void TestEditorAlarm::editingQuestionClosedByTheAlarm()
{
    QFETCH(QString, question);
    MoJuWizard* w = start();
    QVERIFY(w);
    DrawROIWidget& e = openEditor();
    QVERIFY(!QTest::currentTestFailed());
    CammerWidget& v = *w->camWidgets[0];
    std::function<void()> ask;
    if (question == QLatin1String("delete")) {
        v.setCurRoi(0);
        ask = [&] { e.SlotDeleteROI(); };
    } else if (question == QLatin1String("delete all")) {
        ask = [&] { e.SlotDeleteAllROI(); };
    } else if (question == QLatin1String("delete template")) {
        v.curTemp = 1;
        ask = [&] { e.SlotTempDeleteCur(); };
    } else if (question == QLatin1String("add template")) {
        v.recentCount[1] = 1; // a black NG picture kept by the cycle
        e.setSource(2);
        ask = [&] { e.SlotAddTemp(); };
    } else if (question == QLatin1String("copy")) {
        v.setCurRoi(0);
        ask = [&] { v.SlotCopyArea(v.rect().center()); };
    } else {
        v.editModel->param2[1][0] = 20; // an edit of camera 1's region
        ask = [&] { e.SlotReturn(); };
    }
    const QStringList before = WindowFixture::records();
    gpWarnBox->hide();

    bool raised = false;
    bool closed = false;
    ModalScript user;
    user.on("ChooseBox", [&](QWidget* box) {
        raised = f->raiseMouldAlarm(0x1);
        closed = !box->isVisible();
        ModalScript::confirmIfShown(box); // a touch where the yes button was
    });
    ask();
    QVERIFY(raised);
    const QStringList recorded = operatorRecords(addedRecords(before));
    QVERIFY2(recorded.isEmpty(), qPrintable(recorded.join(QLatin1Char('\n'))));
    QCOMPARE(w->alarmState, 2);
    QCOMPARE(f->outs() & 0x5, 0x5); // clamp withheld, alarm on
    QCOMPARE(v.liveModel->roiCount[1], 1);
    QCOMPARE(v.liveModel->param2[1][0], 10);
    QCOMPARE(v.editModel->roiCount[1], 1);
    QVERIFY(v.tempValid[1][0] && v.tempValid[1][1]);
    QVERIFY(QFile::exists(QStringLiteral("cammer12/template1.bmp")));
    QVERIFY(!QFile::exists(QStringLiteral("cammer12/template2.bmp")));
    QVERIFY(!templatesOf(QStringLiteral("cammer22")));
    if (question == QLatin1String("end")) {
        QVERIFY(w->editsDroppedNoticeBox && w->editsDroppedNoticeBox->isVisible());
        QCOMPARE(w->editsDroppedNoticeBox->text(), DrawROIWidget::tr("NG报警重置了区域编辑，\n区域的修改没有保存！"));
    }
    QVERIFY2(closed, "the question stayed over the alarm's page");
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(f->releaseMouldAlarm());
}

void TestEditorAlarm::alarmPageQuestionKeepsToItsAlarm_data()
{
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("closes");
    QTest::newRow("Don't Detect (all), released and raised anew") << "all" << true;
    QTest::newRow("Don't Detect (camera 1), released") << "one" << true;
    QTest::newRow("Add As Temp (camera 1), turned to camera 2 by a re-check") << "add" << false;
    QTest::newRow("Re-detected's save question, released") << "recheck" << true;
    QTest::newRow("self-clearing release's save question, released and raised anew") << "self" << true;
}

// A question of the alarm's page while the machine acts on the alarm:
// input 3 releases it (and, in the first row, the next cycle raises a new
// one), or input 1 re-checks it, which passes camera 1 and turns the page
// to camera 2. A release closes the question and nothing of it is done: no
// alarm the operator has not seen is released, no output cut, nothing
// recorded. Under the same alarm it acts on the camera it named. (The
// re-check and the self-clearing release ask to save the region edits
// first.)
void TestEditorAlarm::alarmPageQuestionKeepsToItsAlarm()
{
    QFETCH(QString, question);
    QFETCH(bool, closes);
    MoJuWizard* w = start();
    QVERIFY(w);
    DrawROIWidget& e = *w->drawROIWidget;
    QVERIFY(f->raiseMouldAlarm(question == QLatin1String("add") ? 0x3 : 0x1));
    QCOMPARE(w->curCamera, 2); // all cameras tiled
    if (question == QLatin1String("one") || question == QLatin1String("add"))
        e.cameraCombo->setCurrentIndex(0);
    const bool released = question == QLatin1String("one") || question == QLatin1String("recheck");
    if (question == QLatin1String("self") || question == QLatin1String("recheck"))
        w->camWidgets[0]->editModel->param2[1][0] = 20;
    const QStringList before = WindowFixture::records();

    bool acted = false;
    bool closed = false;
    ModalScript user;
    user.on("ChooseBox", [&](QWidget* box) {
        if (question == QLatin1String("add")) {
            f->setNG(0, 1, false);
            f->tick(0x3); // input 1: the re-check
            acted = w->alarmState == 2 && w->curCamera == 1;
        } else {
            f->tick(0x9); // input 3: "not detect", the alarm released
            acted = w->alarmState != 2;
            if (!released)
                acted = acted && f->raiseMouldAlarm(0x1);
        }
        closed = !box->isVisible();
        ModalScript::confirmIfShown(box);
    });
    if (question == QLatin1String("add")) {
        e.SlotAddTemp();
    } else if (question == QLatin1String("self")) {
        // As the release's time, started by this alarm, running out.
        w->cycleEngine->state().clearNGDue = w->cycleEngine->state().now;
        w->SlotClearNGAlarm();
    } else if (question == QLatin1String("recheck")) {
        e.SlotReCheck();
    } else {
        e.SlotNoCheckCur();
    }
    QVERIFY(acted);
    const QStringList recorded = operatorRecords(addedRecords(before));
    QVERIFY2(recorded.isEmpty(), qPrintable(recorded.join(QLatin1Char('\n'))));
    // Input 3's release, once.
    QCOMPARE(addedRecords(before).count(QStringLiteral("所有相机都不检测本模|run")),
             question == QLatin1String("add") ? 0 : 1);
    QVERIFY(!templatesOf(QStringLiteral("cammer22")));
    QVERIFY(!QFile::exists(QStringLiteral("cammer12/template2.bmp")));
    if (released) {
        QVERIFY(w->alarmState != 2);
        QCOMPARE(f->outs() & 0x5, 0); // nothing cut again
    } else {
        QCOMPARE(w->alarmState, 2);
        QCOMPARE(f->outs() & 0x5, 0x5);
    }
    QCOMPARE(closed, closes);
    QVERIFY(!QApplication::activeModalWidget());
    if (!released)
        QVERIFY(f->releaseMouldAlarm());
}

void TestEditorAlarm::automaticLogoutEndsEditing_data()
{
    QTest::addColumn<bool>("alarm");
    QTest::newRow("editing, a question open") << false;
    QTest::newRow("alarm's page, template source") << true;
}

// With the password lock on, the login that opened the regions ends by
// the automatic logout: the question closes, the edits are dropped, and
// the editor closes (editing) or goes back to the alarm's live picture;
// nothing is recorded and the alarm can be released.
void TestEditorAlarm::automaticLogoutEndsEditing()
{
    QFETCH(bool, alarm);
    f->para->isPswUsed = 1;
    MoJuWizard* w = start();
    QVERIFY(w);
    DrawROIWidget& e = *w->drawROIWidget;
    f->logIn(QStringLiteral("admin"));
    if (alarm) {
        QVERIFY(f->raiseMouldAlarm(0x1));
        e.cameraCombo->setCurrentIndex(0);
        e.setSource(0);
    } else {
        openEditor();
    }
    QCOMPARE(gSource, 0);
    CammerWidget& v = *w->camWidgets[0];
    v.editModel->param2[1][0] = 20;
    const QStringList before = WindowFixture::records();

    bool closed = false;
    ModalScript user;
    user.on("ChooseBox", [&](QWidget* box) {
        f->accounts->autoLogout();
        closed = !box->isVisible();
        ModalScript::confirmIfShown(box);
    });
    e.SlotDeleteAllROI();
    QVERIFY(!f->accounts->isLogin());
    const QStringList recorded = operatorRecords(addedRecords(before));
    QVERIFY2(recorded.isEmpty(), qPrintable(recorded.join(QLatin1Char('\n'))));
    QCOMPARE(v.editModel->roiCount[1], 1);
    QCOMPARE(v.editModel->param2[1][0], 10);
    if (alarm) {
        QCOMPARE(gSource, 1);
        QVERIFY(!e.isHidden());
        QCOMPARE(w->alarmState, 2);
    } else {
        QCOMPARE(gSource, -1);
        QVERIFY(e.isHidden());
        QCOMPARE(w->alarmState, 0);
    }
    QVERIFY(closed);
    if (alarm)
        QVERIFY(f->releaseMouldAlarm());
}

// The statistics screen (full screen) gives way to an alarm's page.
void TestEditorAlarm::statisticsScreenGivesWayToTheAlarm()
{
    MoJuWizard* w = start();
    QVERIFY(w);
    showStatisticsScreen();
    QVERIFY(StatisticsWidget::instance->isVisible());
    QVERIFY(f->raiseMouldAlarm(0x1));
    QVERIFY(!StatisticsWidget::instance->isVisible());
    QVERIFY(!w->drawROIWidget->isHidden());
    QVERIFY(f->releaseMouldAlarm());
}

// The statistics screen asks whether to keep changed shift hours; an alarm
// comes while it waits: the question goes with the screen and the hours
// stay as they were.
void TestEditorAlarm::statisticsQuestionGoesWithTheScreen()
{
    MoJuWizard* w = start();
    QVERIFY(w);
    showStatisticsScreen();
    StatisticsWidget* screen = StatisticsWidget::instance;
    ResStatisticsParam* model = ResStatisticsParam::getInstance();
    const int hour = model->morningsStart;
    ComboBox* morning = nullptr;
    for (ComboBox* box : screen->findChildren<ComboBox*>())
        if (!morning && box->count() == 24)
            morning = box; // the first hour box: the morning shift's start
    QVERIFY(morning);
    morning->setCurrentIndex((hour + 1) % 24);

    bool closed = false;
    ModalScript user;
    user.on("ChooseBox", [&](QWidget* box) {
        QVERIFY(f->raiseMouldAlarm(0x1));
        closed = !box->isVisible();
        ModalScript::confirmIfShown(box);
    });
    screen->SlotConfirm();
    QVERIFY(user.done());
    QCOMPARE(model->morningsStart, hour);
    QVERIFY(closed);
    QVERIFY(!screen->isVisible());
    QVERIFY(f->releaseMouldAlarm());
}

// A keypad typing into the editor floats over nothing once an alarm resets
// the editor: it goes with the page it typed into.
void TestEditorAlarm::keypadGoesWithTheResetEditor()
{
    MoJuWizard* w = start();
    QVERIFY(w);
    w->show();
    openEditor();
    gpNumPad->show(); // typing into a field of the page
    QVERIFY(gpNumPad->isVisible());
    QVERIFY(f->raiseMouldAlarm(0x1));
    QVERIFY(!gpNumPad->isVisible());
    QVERIFY(f->releaseMouldAlarm());
}

// An operator, without the right to add templates, edits a region; the
// login of Add Template brings the administrator. The editor goes on for
// the administrator, the operator's edit dropped (told), so that nothing
// of it is stored under the administrator's name.
void TestEditorAlarm::anotherAccountThroughTheEditorsLogin()
{
    f->para->isPswUsed = 1;
    MoJuWizard* w = start();
    QVERIFY(w);
    f->accounts->isUseFace = false;
    const AccountInfo op = f->accounts->getAccountInfoFromName(QStringLiteral("operator"));
    QVERIFY(f->accounts->setAccuntPermission(op.name, withRight(op.permissions, QStringLiteral("addTemplate"), false)));
    f->logIn(QStringLiteral("operator"));
    DrawROIWidget& e = openEditor();
    CammerWidget& v = *w->camWidgets[0];
    v.editModel->param2[1][0] = 20;
    e.setSource(2); // the NG pictures, from which a template is added
    QCOMPARE(v.editModel->param2[1][0], 20);

    ModalScript user;
    user.on("AccountPassWordDlg",
            [](QWidget* dlg) {
                auto* names = dlg->findChild<QComboBox*>(QStringLiteral("accountComboBox"));
                names->setCurrentIndex(names->findText(QStringLiteral("admin")));
                ModalScript::type(dlg, "passwordEdit", ParamDefaults::builtInAccountPassword(QStringLiteral("admin")));
                ModalScript::press(dlg, "okBtn");
            })
        .answer("ChooseBox", false); // text 108: not added after all
    e.SlotAddTemp();
    QVERIFY(user.done());
    QCOMPARE(f->accounts->curAccountInfo.name, QStringLiteral("admin"));
    QCOMPARE(v.editModel->param2[1][0], 10);
    QVERIFY(!e.isHidden());
    QVERIFY(w->editsDroppedNoticeBox && w->editsDroppedNoticeBox->isVisible());
}

// What the alarm's page told ends with the alarm: the notice that the
// alarm dropped the edits, and the tip to turn to the alarm's camera.
void TestEditorAlarm::alarmNoticesGoWithTheAlarm()
{
    MoJuWizard* w = start();
    QVERIFY(w);
    w->show();
    DrawROIWidget& e = openEditor();
    w->camWidgets[0]->editModel->param2[1][0] = 20; // an edit the alarm drops
    QVERIFY(f->raiseMouldAlarm(0x1));
    QVERIFY(w->editsDroppedNoticeBox && w->editsDroppedNoticeBox->isVisible());
    gpWarnBox->hide();
    w->curCamera = numCamera; // every camera's view
    e.SlotAddTemp();
    QVERIFY(gpWarnBox->isVisible());
    QCOMPARE(gpWarnBox->text(), gaLanStr[107][gLan]);
    QVERIFY(f->releaseMouldAlarm());
    QVERIFY(!gpWarnBox->isVisible());
    QVERIFY(!w->editsDroppedNoticeBox->isVisible());
}

QTEST_MAIN(TestEditorAlarm)

#include "tst_editoralarm.moc"

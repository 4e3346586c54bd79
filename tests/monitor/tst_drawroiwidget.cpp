// The region and template editor in the main window with folder cameras:
// the page's controls per source and alarm state, a refused login that
// keeps the source, the records and the stored model of a save, and the
// alarm-clearing paths (re-check, not detecting) releasing the outputs.
#include <QtTest>

#include "accounts/loginprompt.h"
#include "core/failimages.h"
#include "core/parametermanager.h"
#include "monitor/controlport.h"
#include "monitor/counters.h"
#include "monitor/drawroiwidget.h"
#include "vision/cammerrecongnize.h"
#include "vision/cammersingleton.h"
#include "vision/cammerwidget.h"
#include "waits.h"
#include "widgets/indexbutton.h"
#include "widgets/warnbox.h"
#include "windowfixture.h"

namespace {

// A user who cancels every login dialog.
class RefusingPrompt : public LoginPrompt
{
public:
    bool askAccountPassword(const QStringList&, const AccountCheck&) override { return false; }
    bool askPassword(const PasswordOnlyCheck&) override { return false; }
    int chooseLoginMethod() override { return 1; }
    bool faceLogin(OperateAction, bool& usePassword) override
    {
        usePassword = false;
        return false;
    }
};

} // namespace

class TestDrawROIWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { WindowFixture::initProgram(); }
    void init();
    void cleanup();

    void pageFollowsSourceAndAlarm();
    void refusedLoginKeepsTheSource();
    void saveWritesRecordsAndStoresTheModel();
    void reCheckReleasesTheOutputs();
    void notDetectingReleasesEveryCamera();

private:
    void startCameras(int n) { f->startCameras(n, 2, 50); }
    void buildWindow();
    void teach(int step);
    void setNG(int camera, int step, bool ng);
    // Input 0 rises: the mold detection runs and, NG, raises the alarm.
    void raiseAlarm();
    QStringList visibleControls() const;

    std::unique_ptr<WindowFixture> f;
};

void TestDrawROIWidget::init()
{
    f = std::make_unique<WindowFixture>(WindowFixture::Backup::SameAsRunning);
    QVERIFY2(f->inst->isValid(), qPrintable(f->inst->error()));
    gSource = -1;
    f->para->numPicNG = 5;
    f->para->numPicOK = 5;
    f->accounts = std::make_unique<AccountManager>();
    f->accounts->setLoginPrompt(std::make_unique<RefusingPrompt>());
}

void TestDrawROIWidget::cleanup()
{
    f.reset();
    gSource = -1;
}

void TestDrawROIWidget::buildWindow()
{
    f->buildWindow();
    f->awaitFrames();
    f->passStartCheck();
}

void TestDrawROIWidget::teach(int step)
{
    f->teachWhiteArea(step);
    for (int c = 0; c < numCamera; ++c) {
        CammerWidget& v = *f->win->camWidgets[c];
        v.editModel->copyFrom(*v.liveModel);
        v.BackMask();
    }
}

// The grey 90 pictures pass a threshold of 200 and fail one of 50; both
// models, so that a save finds nothing to ask.
void TestDrawROIWidget::setNG(int camera, int step, bool ng)
{
    CammerWidget& v = *f->win->camWidgets[camera];
    v.liveModel->param1[step][0] = ng ? 50 : 200;
    v.editModel->param1[step][0] = ng ? 50 : 200;
}

void TestDrawROIWidget::raiseAlarm()
{
    f->setInputs(1);
    f->win->Run();
    QTRY_COMPARE_WITH_TIMEOUT(f->win->alarmState, 2, kWaitMs);
}

QStringList TestDrawROIWidget::visibleControls() const
{
    const DrawROIWidget& e = *f->win->drawROIWidget;
    const QList<QPair<QWidget*, const char*>> all{
        {e.sourceCombo, "source"},      {e.cameraCombo, "camera"},       {e.detectCombo, "step"},
        {e.returnButton, "end"},        {e.noCheckButton, "nodetect"},   {e.addTempButton, "addtemp"},
        {e.autoChangeButton, "switch"}, {e.rectButton, "rect"},          {e.copyButton, "copy"},
        {e.deleteAllButton, "delall"},  {e.lastButton, "prev"},          {e.tempDeleteButton, "deltemp"},
        {e.reCheckButton, "recheck"},   {e.showPointButton, "showpoint"}};
    QStringList out;
    for (const auto& c : all)
        if (!c.first->isHidden())
            out << QLatin1String(c.second);
    return out;
}

void TestDrawROIWidget::pageFollowsSourceAndAlarm()
{
    f->para->isUse0 = 0;
    f->para->detectEnable[0] = 0;
    startCameras(2);
    buildWindow();
    MoJuWizard& w = *f->win;
    DrawROIWidget& e = *w.drawROIWidget;
    QVERIFY(e.isHidden());
    QCOMPARE(e.cameraCombo->count(), 3); // two cameras and "all"

    w.alarmState = 3;
    e.Reset(false);
    QVERIFY(!e.isHidden());
    QCOMPARE(gSource, 0);
    QCOMPARE(w.editDetect, 1);
    QCOMPARE(w.curCamera, 0); // the tiled view falls back to camera 0
    QCOMPARE(visibleControls(),
             (QStringList{"source", "camera", "step", "end", "rect", "copy", "delall", "prev", "deltemp"}));
    e.setSource(1);
    QCOMPARE(visibleControls(), (QStringList{"source", "camera", "end"}));
    e.setSource(2);
    QCOMPARE(visibleControls(), (QStringList{"source", "camera", "step", "end", "addtemp", "prev"}));
    e.setSource(4);
    QCOMPARE(visibleControls(), (QStringList{"source", "camera", "step", "end", "prev"}));
    QCOMPARE(e.recordIsOK, 0);

    // Step changes act on a single camera outside the live source only.
    e.setSource(1);
    e.SlotChangeDetect(0);
    QCOMPARE(w.editDetect, 1);

    e.SlotReturn();
    QVERIFY(e.isHidden());
    QCOMPARE(gSource, -1);
    QCOMPARE(w.alarmState, 0);

    teach(1);
    setNG(1, 1, true);
    raiseAlarm();
    QVERIFY(!e.isHidden());
    QCOMPARE(gSource, 1);
    QCOMPARE(w.curCamera, 2); // all cameras tiled
    QCOMPARE(visibleControls(), (QStringList{"source", "camera", "nodetect", "addtemp", "switch", "recheck"}));
    // The live/template switch waits for a single camera.
    e.SlotAutoChange();
    QCOMPARE(gSource, 1);
}

void TestDrawROIWidget::refusedLoginKeepsTheSource()
{
    startCameras(1);
    buildWindow();
    teach(1);
    MoJuWizard& w = *f->win;
    DrawROIWidget& e = *w.drawROIWidget;
    setNG(0, 1, true);
    raiseAlarm();
    QCOMPARE(gSource, 1);

    f->para->isPswUsed = 1;
    e.setSource(0);
    QCOMPARE(gSource, 1);
    QCOMPARE(e.sourceCombo->currentIndex(), 1);
    QCOMPARE(f->outs() & 0x4, 0x4); // the alarm output stays on
    QVERIFY(e.rectButton->isHidden());

    // Without the parameter lock no login is asked.
    f->para->isPswUsed = 0;
    e.setSource(0);
    QCOMPARE(gSource, 0);
    QVERIFY(!e.rectButton->isHidden());
    QCOMPARE(f->outs() & 0x4, 0); // the alarm output is switched off
}

void TestDrawROIWidget::saveWritesRecordsAndStoresTheModel()
{
    f->para->isSamePara = 0;
    ParameterManager::getInstance()->createDB();
    startCameras(2);
    buildWindow();
    teach(1);
    MoJuWizard& w = *f->win;
    DrawROIWidget& e = *w.drawROIWidget;
    w.alarmState = 3;
    e.Reset(false);

    // Camera 2: the region's sensitivity changes and a defect region is added.
    CammerSingleton& m = *w.camWidgets[1]->editModel;
    m.param1[1][0] = 120;
    m.roiCount[1] = 2;
    m.roiType[1][1] = CammerSingleton::KindRect;
    m.funcType[1][1] = 0;
    m.param1[1][1] = 40;
    m.param2[1][1] = 20;
    m.param3[1][1] = 2;
    m.rects[1][1].rect.setCoords(5, 5, 20, 20);

    // Declined: nothing is written, the edits stay in the edited model.
    QString asked;
    ModalAnswerer::answerNext(false, 5000, &asked);
    e.SlotSaveData();
    QCOMPARE(asked, gaLanStr[72][0]);
    QVERIFY(!m.sameAs(*w.camWidgets[1]->liveModel));
    QVERIFY(!WindowFixture::records().join(' ').contains(QStringLiteral("|set")));

    ModalAnswerer::answerNext(true);
    e.SlotSaveData();
    QStringList sets;
    for (const QString& row : WindowFixture::records())
        if (row.endsWith(QLatin1String("|set")))
            sets << row;
    // The white-area region's parameters are not logged; the defect region
    // is, with its sensitivity, filter size and alarm area in that order.
    QCOMPARE(sets, (QStringList{QStringLiteral("2号相机模腔检测增加了矩形区域2，功能是缺陷检测，灵敏度为40，"
                                               "过滤尺寸为2，报警面积为20|set")}));
    QVERIFY(m.sameAs(*w.camWidgets[1]->liveModel));
    QCOMPARE(w.camWidgets[1]->liveModel->roiCount[1], 2);

    // Stored in PARAM.db: a new model loads the two regions back.
    std::unique_ptr<CammerSingleton> loaded(new CammerSingleton(nullptr, 1));
    loaded->LoadDtafromDB(ParameterManager::instance->query);
    QCOMPARE(loaded->roiCount[1], 2);
    QCOMPARE(loaded->param1[1][0], 120);

    // Nothing differs now: no question.
    e.SlotSaveData();
}

void TestDrawROIWidget::reCheckReleasesTheOutputs()
{
    startCameras(2);
    buildWindow();
    teach(1);
    MoJuWizard& w = *f->win;
    DrawROIWidget& e = *w.drawROIWidget;
    setNG(1, 1, true);
    raiseAlarm();
    QCOMPARE(f->outs(), 0x5); // clamp withheld, alarm on

    // Still NG: the alarm stays, the editor turns to the NG camera.
    w.curCamera = 0;
    e.SlotReCheck();
    QCOMPARE(w.alarmState, 2);
    QCOMPARE(f->outs(), 0x5);
    QCOMPARE(w.curCamera, 1);

    // Mended: the re-check releases the clamp and the alarm, the page closes.
    setNG(1, 1, false);
    e.SlotReCheck();
    QVERIFY(w.alarmState != 2);
    QCOMPARE(f->outs(), 0x0);
    QCOMPARE(gSource, -1);
    QVERIFY(e.isHidden());
}

void TestDrawROIWidget::notDetectingReleasesEveryCamera()
{
    startCameras(2);
    buildWindow();
    teach(1);
    MoJuWizard& w = *f->win;
    DrawROIWidget& e = *w.drawROIWidget;
    setNG(0, 1, true);
    setNG(1, 1, true);
    raiseAlarm();
    QCOMPARE(w.imageState[1][1], 3); // held until the alarm is cleared

    // One OK-looking camera chosen while others are NG: refused with a tip.
    w.camWidgets[0]->isOK = true;
    w.curCamera = 0;
    e.SlotNoCheckCur();
    QCOMPARE(gpWarnBox->text(), gaLanStr[107][0]);
    QCOMPARE(w.alarmState, 2);
    QVERIFY(!w.detectReleased[0][1]);

    // Camera 2 alone: released, the rest re-checked; camera 1 still NG.
    w.camWidgets[0]->isOK = false;
    w.curCamera = 1;
    ModalAnswerer::answerNext(true);
    e.SlotNoCheckCur();
    QVERIFY(w.detectReleased[1][1]);
    QCOMPARE(w.alarmState, 2);
    QVERIFY(WindowFixture::records().contains(QStringLiteral("2号相机不检测本模|operate")));

    // The cycle's release without a question: every camera.
    e.notCheckcur();
    QVERIFY(w.alarmState != 2);
    QCOMPARE(f->outs(), 0x0);
    QVERIFY(WindowFixture::records().contains(QStringLiteral("所有相机都不检测本模|run")));
    QVERIFY(e.isHidden());
}

QTEST_MAIN(TestDrawROIWidget)

#include "tst_drawroiwidget.moc"

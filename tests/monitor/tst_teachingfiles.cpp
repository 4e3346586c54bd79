// What the operator taught survives a cut: templates and ignore masks
// rewritten on a full disk (a real file size limit) keep the files that were
// there, so the moulding cycle runs the same after a restart of the window;
// a template cut short anyway is told at the start; templates added in the
// editor replace the slot written first, whatever the clock did. What the
// detection uses after a teaching step is what the disk holds: a generated
// stand-in never counts beside a taught picture, a re-sampling retrains
// whatever the editing login answers, a template comes only from a frame a
// camera delivered, a re-sampling the disk did not take is told, and the
// region editor's edits (regions and the ignore points under deleted ones)
// apply only once stored. The template view shows only slots in use.
#include <QDir>
#include <QFile>
#include <QtTest>

#include "../accounts/modalscript.h"
#include "../vision/camtestutil.h"
#include "accounts/accountmanager.h"
#include "core/parametermanager.h"
#include "diskfaults.h"
#include "logwatch.h"
#include "modalanswerer.h"
#include "monitor/drawroiwidget.h"
#include "monitor/savefailimagethread.h"
#include "vision/cammerrecongnize.h"
#include "vision/cammersingleton.h"
#include "vision/cammerwidget.h"
#include "waits.h"
#include "widgets/warnbox.h"
#include "windowfixture.h"

namespace {

const QSize kFrame = WindowFixture::kFrame;

QByteArray bytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// An 8-bit grey picture of the cameras' size, every pixel `value`.
QImage greyPicture(int value)
{
    return CamTest::greyPicture(kFrame, value);
}

// Where a part left in the mould shows in the pictures of these tests: the
// middle of the frame, inside the white of the generated stand-in.
const QRect kPart(24, 18, 16, 12);
// A second part, beside it.
const QRect kCorner(40, 30, 16, 12);
// The whole frame, and a box around the second part.
const QRect kWhole(QPoint(0, 0), kFrame);
const QRect kAroundCorner(36, 26, 24, 20);

// A picture of grey `value` with `part` at grey `partValue`.
QImage pictureWith(int value, const QRect& part, int partValue)
{
    QImage img = greyPicture(value);
    for (int y = part.top(); y <= part.bottom(); ++y)
        for (int x = part.left(); x <= part.right(); ++x)
            img.setPixel(x, y, uint(partValue));
    return img;
}

} // namespace

class TestTeachingFiles : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { WindowFixture::initProgram(); }
    void init();
    void cleanup();

    void cycleRunsTheSameAfterARewriteOnAFullDisk();
    void templateCutShortIsToldAtTheStart();
    void addedTemplatesReplaceInWriteOrder();
    void addedTemplateTakesTheStandInsPlace();
    void reSamplingWithTheEditingLoginRefused();
    void addFromAnEmptyRecentNgIsRefused();
    void reSamplingOntoAFullDiskIsTold();
    void reSamplingOntoAReadOnlyFolderKeepsWhatTheDiskHolds();
    void ignorePointsNotStoredStayAsOnTheDisk();
    void templateAutoUpdateNotStoredIsToldOnce();
    void regionEditNotStoredKeepsTheStoredRegions_data();
    void regionEditNotStoredKeepsTheStoredRegions();
    void deletedRegionsKeepTheirIgnorePointsUntilStored_data();
    void deletedRegionsKeepTheirIgnorePointsUntilStored();
    void templateViewOpensOnAUsedSlot();
    void templateDeletedInTheAlarmTakesBackItsRelease();
    void addingToEveryCameraTellsEachRefusal();

private:
    MoJuWizard* startWindow();
    // A defect region (difference from the templates) over the whole frame
    // of camera 1 in detection 1, trained.
    void teachDefect();
    // Input 0 rises and falls once the verdict before is no longer shown;
    // true when the mold check passed.
    bool cycle();
    // The verdict of detection 1 of camera 1 on the mould's picture (grey
    // 90) with a part of grey 150 at `part`, as the cycle judges a frame.
    bool judge(const QRect& part);
    // "Resample", yes, and the cycle that takes template 0. The login for
    // editing the regions that follows is cancelled, or (editing) no login
    // is asked and the operator leaves the editor at once.
    // (editing) *shown, when given, receives the first pixel of the
    // picture the editor's template view shows.
    void reSample(bool editing, int* shown = nullptr);
    // Defect regions of camera 1 in detections 1 and 2 as teachDefect's,
    // one per box (frame pixels), stored in PARAM.db and set in both models
    // as a start loads them; trained.
    void teachStored(const QList<QRect>& boxes);
    // The region editor opened on the template source (of detection 2, or
    // of 1 while it is in use).
    DrawROIWidget& openEditor();
    // The window ended and started again on what the disk holds.
    void restart();

    std::unique_ptr<WindowFixture> f;
};

void TestTeachingFiles::init()
{
    f = std::make_unique<WindowFixture>(WindowFixture::Backup::SameAsRunning);
    QVERIFY2(f->inst->isValid(), qPrintable(f->inst->error()));
    f->para->trigInDelay[1] = 1;
    f->para->numTemp = 3;
}

void TestTeachingFiles::cleanup()
{
    gSource = -1;
    gFromTrain = 0;
    f.reset();
}

MoJuWizard* TestTeachingFiles::startWindow()
{
    if (!f->cameras)
        f->startCameras(1);
    f->buildWindow();
    f->win->saveFailThread->stop();
    f->awaitFrames();
    return f->win;
}

void TestTeachingFiles::teachDefect()
{
    CammerWidget& v = *f->win->camWidgets[0];
    CammerSingleton& m = *v.liveModel;
    m.roiCount[1] = 1;
    m.roiType[1][0] = CammerSingleton::KindRect;
    m.funcType[1][0] = 0;
    m.param1[1][0] = 230; // sensitivity: 25 grey levels of tolerance
    m.param2[1][0] = 20;
    m.param3[1][0] = 2;
    ClustomRect& rect = m.rects[1][0];
    rect.rect.setCoords(0, 0, kFrame.width() - 1, kFrame.height() - 1);
    rect.setShowA(1.0f, 1.0f);
    rect.setImageRect();
    v.roiMask[1][0] = rect.UpdateMask();
    v.editModel->copyFrom(m);
    v.BackMask();
    v.recong->VarTrain(1);
}

bool TestTeachingFiles::cycle()
{
    MoJuWizard& w = *f->win;
    // The verdict of the cycle before is shown to its end first.
    [&] { QTRY_VERIFY_WITH_TIMEOUT(w.alarmState != 1, kWaitMs); }();
    f->setInputs(1);
    w.Run();
    f->setInputs(0);
    w.Run();
    [&] { QTRY_VERIFY_WITH_TIMEOUT(w.alarmState == 1 || w.alarmState == 2, kWaitMs); }();
    return w.alarmState == 1 && w.camWidgets[0]->isOK;
}

// The mold check passes on the taught template. With "Template auto
// update" on, the cycle rewrites template 0 after the pass; on a full disk
// that write fails and the old file stays whole, so after a restart the
// same cycle passes again.
void TestTeachingFiles::cycleRunsTheSameAfterARewriteOnAFullDisk()
{
    f->para->isUpdateTemp = 1;
    startWindow();
    CammerWidget& v = *f->win->camWidgets[0];
    v.SaveReTrainImage(1); // taught: the frame is template 0
    const QByteArray taught = bytes(QStringLiteral("cammer12/template0.bmp"));
    QCOMPARE(taught.size(), 1078 + kFrame.width() * kFrame.height());
    teachDefect();
    bool before = false;
    {
        const FileSizeLimit full(2000);
        QVERIFY(full.isSet());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("template not saved")));
        before = cycle();
    }
    QVERIFY(before);
    QCOMPARE(bytes(QStringLiteral("cammer12/template0.bmp")), taught);

    f->closeWindow();
    LogWatch log;
    startWindow();
    teachDefect();
    QCOMPARE(cycle(), before);
    QCOMPARE(log.count(QStringLiteral("not whole")), 0);
    QVERIFY(!f->win->notWholeBox);
}

// A template cut short by something other than this program (here: cut to
// half its rows) is never taken for a picture: it is logged once by name,
// the operator is told that camera 1 must be taught again, and the step
// works on the generated template, as without a file.
void TestTeachingFiles::templateCutShortIsToldAtTheStart()
{
    QVERIFY(QDir().mkpath(QStringLiteral("cammer12")));
    QVERIFY(greyPicture(90).save(QStringLiteral("cammer12/template0.bmp")));
    QFile cut(QStringLiteral("cammer12/template0.bmp"));
    QVERIFY(cut.resize(1078 + kFrame.width() * kFrame.height() / 2));
    LogWatch log;
    MoJuWizard* w = startWindow();
    QCOMPARE(log.count(QStringLiteral("cammer12/template0.bmp")), 1);
    QVERIFY(w->notWholeBox && w->notWholeBox->isVisible());
    QCOMPARE(w->notWholeBox->text(), MoJuWizard::tr("%1号相机的模板文件不完整，\n请重新示教该相机的模板！").arg(1));
    const CammerWidget& v = *w->camWidgets[0];
    QCOMPARE(int(v.templates[1][0][0]), 0);
    QCOMPARE(int(v.templates[1][0][24 * kFrame.width() + 32]), 255);
}

// All three slots used, templates 1 and 2 dated a day ahead (written before
// the clock was set back): the first template added replaces slot 1, the
// next slot 2, not slot 1 again. On a full disk the slot's file is kept
// whole and the operator is told.
void TestTeachingFiles::addedTemplatesReplaceInWriteOrder()
{
    QVERIFY(QDir().mkpath(QStringLiteral("cammer12")));
    const QDateTime now = QDateTime::currentDateTime();
    const QList<QDateTime> times{now.addDays(-1), now.addDays(1), now.addDays(1).addSecs(60)};
    for (int t = 0; t < 3; ++t) {
        const QString name = QStringLiteral("cammer12/template%1.bmp").arg(t);
        QVERIFY(greyPicture(77).save(name));
        QFile file(name);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(times.at(t), QFileDevice::FileModificationTime));
    }
    MoJuWizard& w = *startWindow();
    CammerWidget& v = *w.camWidgets[0];
    QCOMPARE(v.tempCount[1], 3);
    // The recent NG picture of detection 1 (a black frame the cycle stored)
    // is added, twice.
    v.recentCount[1] = 1;
    w.alarmState = 3;
    w.editDetect = 1;
    gSource = 2;
    w.drawROIWidget->AddTemp(0, 1);
    w.drawROIWidget->AddTemp(0, 1);
    QCOMPARE(greyPicture(0).convertToFormat(QImage::Format_Grayscale8),
             QImage(QStringLiteral("cammer12/template1.bmp")).convertToFormat(QImage::Format_Grayscale8));
    QCOMPARE(greyPicture(0).convertToFormat(QImage::Format_Grayscale8),
             QImage(QStringLiteral("cammer12/template2.bmp")).convertToFormat(QImage::Format_Grayscale8));
    QCOMPARE(QImage(QStringLiteral("cammer12/template0.bmp")).pixelIndex(0, 0), 77);

    // The next one goes to slot 1 again, on a full disk.
    const QByteArray slot1 = bytes(QStringLiteral("cammer12/template1.bmp"));
    std::memset(v.recentFrames[1][v.curRecent], 200, size_t(v.frameLen));
    {
        const FileSizeLimit full(2000);
        QVERIFY(full.isSet());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("template not saved")));
        w.drawROIWidget->AddTemp(0, 1);
    }
    QCOMPARE(bytes(QStringLiteral("cammer12/template1.bmp")), slot1);
    QVERIFY(gpWarnBox->isVisible());
    const QString told = gpWarnBox->text();
    QVERIFY2(told.startsWith(DrawROIWidget::tr("%1号相机的模板保存失败！").arg(1)), qPrintable(told));
    QVERIFY2(told.contains(QRegularExpression(QStringLiteral("cammer12/template1\\.bmp \\(.+\\)"))), qPrintable(told));
}

void TestTeachingFiles::teachStored(const QList<QRect>& boxes)
{
    CammerWidget& v = *f->win->camWidgets[0];
    CammerSingleton& m = *v.liveModel;
    for (int d = 0; d < 2; ++d) {
        m.roiCount[d] = int(boxes.size());
        for (int r = 0; r < boxes.size(); ++r) {
            const QRect& b = boxes.at(r);
            m.roiType[d][r] = CammerSingleton::KindRect;
            m.funcType[d][r] = 0;
            m.SetFuncParams(d, r, QJsonArray{230, 20, 2, 0}); // sensitivity, alarm area, filter size
            m.SetRoiInfo(d, r,
                         QJsonArray{qRound(b.x() * v.screenScaleX), qRound(b.y() * v.screenScaleY),
                                    qRound(b.width() * v.screenScaleX), qRound(b.height() * v.screenScaleY)});
        }
    }
    QVERIFY(m.SaveDatatoDB(ParameterManager::instance->query));
    v.editModel->copyFrom(m);
    v.BackMask();
    v.recong->VarTrain(1);
}

DrawROIWidget& TestTeachingFiles::openEditor()
{
    MoJuWizard& w = *f->win;
    w.alarmState = 3;
    w.drawROIWidget->Reset(false);
    [&] {
        QCOMPARE(gSource, 0);
        QCOMPARE(w.editDetect, f->para->isUse0 ? 0 : 1);
    }();
    return *w.drawROIWidget;
}

void TestTeachingFiles::restart()
{
    gSource = -1;
    f->closeWindow();
    startWindow();
}

bool TestTeachingFiles::judge(const QRect& part)
{
    CammerWidget& v = *f->win->camWidgets[0];
    const QImage picture = pictureWith(90, part, 150);
    for (int y = 0; y < kFrame.height(); ++y)
        std::memcpy(v.rawFrame + y * kFrame.width(), picture.constScanLine(y), size_t(kFrame.width()));
    v.recong->ShapeMatch();
    v.recong->Run(1);
    return v.isOK;
}

void TestTeachingFiles::reSample(bool editing, int* shown)
{
    MoJuWizard& w = *f->win;
    f->para->isPswUsed = 0;
    ModalAnswerer::answerNext(true);
    w.SlotReTrain();
    QVERIFY(w.templateMissing[0][1]);
    ModalScript user;
    if (!editing) {
        f->para->isPswUsed = 1;
        f->accounts->isUseFace = false;
        user.on("AccountPassWordDlg", [](QWidget* dlg) { ModalScript::press(dlg, "cancelBtn"); });
    }
    f->setInputs(1);
    w.Run();
    f->setInputs(0);
    w.Run();
    QTRY_VERIFY_WITH_TIMEOUT(!w.templateMissing[0][1], kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(user.done(), kWaitMs);
    if (!editing) {
        QVERIFY(w.alarmState != 3); // no region editing
        QCOMPARE(gFromTrain, 0);
        QCOMPARE(w.runState, 1);
        return;
    }
    QCOMPARE(w.alarmState, 3);
    if (shown)
        *shown = w.camWidgets[0]->dispFrame[0];
    w.drawROIWidget->SlotReturn();
    QCOMPARE(gFromTrain, 0);
}

// A step without template 0 works on the generated stand-in. A template
// added at the NG alarm (the empty mould) takes its place: the stand-in no
// longer counts, so a part left in the mould is NG, at once and after a
// restart.
void TestTeachingFiles::addedTemplateTakesTheStandInsPlace()
{
    MoJuWizard& w = *startWindow();
    CammerWidget& v = *w.camWidgets[0];
    QCOMPARE(v.tempCount[1], 1); // the stand-in
    teachDefect();
    QVERIFY(!cycle()); // the empty mould against the stand-in: NG
    QCOMPARE(w.alarmState, 2);
    w.drawROIWidget->AddTemp(0, 1);
    QVERIFY(QFile::exists(QStringLiteral("cammer12/template1.bmp")));
    QVERIFY(judge(QRect()));
    QVERIFY(!judge(kPart));
    QCOMPARE(v.tempCount[1], 1);

    f->closeWindow();
    startWindow();
    teachDefect();
    QCOMPARE(f->win->camWidgets[0]->tempCount[1], 1);
    QVERIFY(judge(QRect()));
    QVERIFY(!judge(kPart));
}

// Template 0 the empty mould, template 1 a picture with a part (taught by
// mistake), the corner's ignore points: both parts pass. After a
// re-sampling whose login for editing the regions is cancelled, the
// detection uses what the disk holds, template 0 only and no ignore
// points: both parts are NG, as after a restart.
void TestTeachingFiles::reSamplingWithTheEditingLoginRefused()
{
    QVERIFY(QDir().mkpath(QStringLiteral("cammer12")));
    QVERIFY(greyPicture(90).save(QStringLiteral("cammer12/template0.bmp")));
    QVERIFY(pictureWith(90, kPart, 150).save(QStringLiteral("cammer12/template1.bmp")));
    QVERIFY(pictureWith(0, kCorner, 255).save(QStringLiteral("cammer12/ignorepoint.bmp")));
    f->startCameras(1);
    f->accounts = std::make_unique<AccountManager>();
    f->accounts->init();
    startWindow();
    teachDefect();
    QVERIFY(judge(kPart));
    QVERIFY(judge(kCorner));

    reSample(false);
    QVERIFY(!QFile::exists(QStringLiteral("cammer12/template1.bmp")));
    QVERIFY(!judge(kPart));
    QVERIFY(!judge(kCorner));
    QVERIFY(judge(QRect()));

    f->closeWindow();
    startWindow();
    teachDefect();
    QVERIFY(!judge(kPart));
    QVERIFY(!judge(kCorner));
    QVERIFY(judge(QRect()));
}

// After a start no NG frame is stored: "Add As Temp" from "Recent NG" adds
// nothing and says why.
void TestTeachingFiles::addFromAnEmptyRecentNgIsRefused()
{
    QVERIFY(QDir().mkpath(QStringLiteral("cammer12")));
    QVERIFY(greyPicture(90).save(QStringLiteral("cammer12/template0.bmp")));
    MoJuWizard& w = *startWindow();
    CammerWidget& v = *w.camWidgets[0];
    w.alarmState = 3;
    w.editDetect = 1;
    gSource = 2;
    w.drawROIWidget->AddTemp(0, 1);
    QVERIFY(!QFile::exists(QStringLiteral("cammer12/template1.bmp")));
    QCOMPARE(v.tempCount[1], 1);
    QVERIFY(!v.tempValid[1][1]);
    QVERIFY(gpWarnBox->isVisible());
    QCOMPARE(gpWarnBox->text(), DrawROIWidget::tr("%1号相机没有可添加的NG图片！").arg(1));
}

// The old mould's template 0 and ignore points on the disk; the new mould
// in front of the camera. The re-sampling on a full disk stores neither
// the ignore points nor template 0: the operator is told which camera's
// files were not stored, and the detection keeps what the disk holds, so
// the new mould is judged as after a restart.
void TestTeachingFiles::reSamplingOntoAFullDiskIsTold()
{
    QVERIFY(QDir().mkpath(QStringLiteral("cammer12")));
    QVERIFY(greyPicture(200).save(QStringLiteral("cammer12/template0.bmp")));
    QVERIFY(pictureWith(0, kCorner, 255).save(QStringLiteral("cammer12/ignorepoint.bmp")));
    const QByteArray oldTemplate = bytes(QStringLiteral("cammer12/template0.bmp"));
    const QByteArray oldMask = bytes(QStringLiteral("cammer12/ignorepoint.bmp"));
    f->startCameras(1);
    f->accounts = std::make_unique<AccountManager>();
    f->accounts->init();
    MoJuWizard& w = *startWindow();
    teachDefect();
    QVERIFY(!judge(QRect()));
    int shown = -1;
    {
        const FileSizeLimit full(2000);
        QVERIFY(full.isSet());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("ignore mask not saved")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("template not saved")));
        reSample(true, &shown);
    }
    QCOMPARE(shown, 200); // the editor shows the template in force
    QCOMPARE(bytes(QStringLiteral("cammer12/template0.bmp")), oldTemplate);
    QCOMPARE(bytes(QStringLiteral("cammer12/ignorepoint.bmp")), oldMask);
    const bool live = judge(QRect());
    QVERIFY(!live); // the old mould's template 0
    QCOMPARE(int(w.camWidgets[0]->ignoreMask[1][kCorner.y() * kFrame.width() + kCorner.x()]), 255);
    QVERIFY(w.notStoredBox && w.notStoredBox->isVisible());
    const QString told = w.notStoredBox->text();
    QVERIFY2(told.contains(QStringLiteral("cammer12/template0.bmp")), qPrintable(told));
    QVERIFY2(told.contains(QStringLiteral("cammer12/ignorepoint.bmp")), qPrintable(told));
    QVERIFY2(told.contains(MoJuWizard::tr("%1号相机：").arg(1)), qPrintable(told));

    f->closeWindow();
    startWindow();
    teachDefect();
    QCOMPARE(judge(QRect()), live);
    QCOMPARE(int(f->win->camWidgets[0]->ignoreMask[1][kCorner.y() * kFrame.width() + kCorner.x()]), 255);
}

// The folder of camera 1's templates read-only: the re-sampling deletes
// none of its files and stores neither template 0 nor the ignore points.
// The operator is told, and the templates in force stay those on the disk:
// template 1 (with the part) still counts, as after a restart.
void TestTeachingFiles::reSamplingOntoAReadOnlyFolderKeepsWhatTheDiskHolds()
{
    QVERIFY(QDir().mkpath(QStringLiteral("cammer12")));
    QVERIFY(greyPicture(200).save(QStringLiteral("cammer12/template0.bmp")));
    QVERIFY(pictureWith(90, kPart, 150).save(QStringLiteral("cammer12/template1.bmp")));
    f->startCameras(1);
    f->accounts = std::make_unique<AccountManager>();
    f->accounts->init();
    MoJuWizard& w = *startWindow();
    teachDefect();
    QVERIFY(judge(kPart));
    {
        const ReadOnlyFolder readOnly(QStringLiteral("cammer12"));
        QVERIFY2(readOnly.isSet(), qPrintable(readOnly.error()));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("template not deleted")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("ignore mask not saved")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("template not saved")));
        reSample(true);
        QVERIFY(gpWarnBox->isVisible());
        QCOMPARE(gpWarnBox->text(), DrawROIWidget::tr("%1号相机的模板删除失败！").arg(1));
        QVERIFY(w.notStoredBox && w.notStoredBox->isVisible());
    }
    QVERIFY(QFile::exists(QStringLiteral("cammer12/template1.bmp")));
    const CammerWidget& v = *w.camWidgets[0];
    QCOMPARE(v.tempCount[1], 2);
    const bool part = judge(kPart);
    const bool empty = judge(QRect());

    f->closeWindow();
    startWindow();
    teachDefect();
    QCOMPARE(judge(kPart), part);
    QCOMPARE(judge(QRect()), empty);
    QVERIFY(part);
}

// Ignore points taken away at the alarm ("Delete ignore points") on a full
// disk: the points on the disk stay in force, and the operator is told with
// the file and the reason. With room again the same step goes through; the
// operation log records the one that did.
// (The ignore points under deleted regions: deletedRegionsKeepTheir...)
void TestTeachingFiles::ignorePointsNotStoredStayAsOnTheDisk()
{
    QVERIFY(QDir().mkpath(QStringLiteral("cammer12")));
    QVERIFY(pictureWith(0, kCorner, 255).save(QStringLiteral("cammer12/ignorepoint.bmp")));
    MoJuWizard& w = *startWindow();
    CammerWidget& v = *w.camWidgets[0];
    w.curCamera = 0;
    gpWarnBox->hide();
    const auto takeAway = [&] {
        ModalAnswerer::answerNext(true);
        v.isOK = false; // the camera of the NG alarm
        w.curDetect = 1;
        w.drawROIWidget->SlotDeleteIgnorePoint();
    };
    const int corner = kCorner.y() * kFrame.width() + kCorner.x();
    {
        const FileSizeLimit full(2000);
        QVERIFY(full.isSet());
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("ignore mask not saved")));
        takeAway();
    }
    QCOMPARE(int(v.ignoreMask[1][corner]), 255);
    QCOMPARE(int(QImage(QStringLiteral("cammer12/ignorepoint.bmp")).pixelIndex(kCorner.topLeft())), 255);
    QVERIFY(gpWarnBox->isVisible());
    const QString told = gpWarnBox->text();
    QVERIFY2(told.startsWith(DrawROIWidget::tr("%1号相机的忽略点保存失败！").arg(1)), qPrintable(told));
    QVERIFY2(told.contains(QRegularExpression(QStringLiteral("cammer12/ignorepoint\\.bmp \\(.+\\)"))),
             qPrintable(told));

    gpWarnBox->hide();
    takeAway();
    QVERIFY(!gpWarnBox->isVisible());
    QCOMPARE(int(v.ignoreMask[1][corner]), 0);
    QCOMPARE(int(QImage(QStringLiteral("cammer12/ignorepoint.bmp")).pixelIndex(kCorner.topLeft())), 0);
    QCOMPARE(WindowFixture::records().count(gaLanStr[117][0].arg(1) + QStringLiteral("|operate")), 1);
}

// "Template auto update" on a disk that stays full: every cycle passes as
// before and keeps the template the disk holds; the operator is told at
// the first failed update, with the file and the reason, and not again
// while the updates keep failing. After an update that goes through, the
// next failure is told again.
void TestTeachingFiles::templateAutoUpdateNotStoredIsToldOnce()
{
    // Taught a little brighter than the frames (grey 90): within the
    // region's tolerance, so every cycle passes and rewrites template 0.
    QVERIFY(QDir().mkpath(QStringLiteral("cammer12")));
    QVERIFY(greyPicture(100).save(QStringLiteral("cammer12/template0.bmp")));
    f->para->isUpdateTemp = 1;
    MoJuWizard& w = *startWindow();
    CammerWidget& v = *w.camWidgets[0];
    teachDefect();
    const auto failingCycles = [&](int n, int inForce) {
        const QByteArray taught = bytes(QStringLiteral("cammer12/template0.bmp"));
        const FileSizeLimit full(2000);
        QVERIFY(full.isSet());
        for (int i = 0; i < n; ++i) {
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("template not saved")));
            QVERIFY(cycle());
            QCOMPARE(bytes(QStringLiteral("cammer12/template0.bmp")), taught);
            QCOMPARE(int(v.templates[1][0][0]), inForce);
            QCOMPARE(w.updateNoticeBox && w.updateNoticeBox->isVisible(), i == 0);
            if (i == 0) {
                const QString told = w.updateNoticeBox->text();
                QVERIFY2(told.contains(QRegularExpression(QStringLiteral("cammer12/template0\\.bmp \\(.+\\)"))),
                         qPrintable(told));
                w.updateNoticeBox->hide();
            }
        }
    };
    failingCycles(3, 100);
    QVERIFY(cycle()); // room again: the update goes through
    QCOMPARE(int(v.templates[1][0][0]), 90);
    QCOMPARE(QImage(QStringLiteral("cammer12/template0.bmp")).pixelIndex(0, 0), 90);
    QVERIFY(!w.updateNoticeBox->isVisible());
    failingCycles(2, 90);
}

void TestTeachingFiles::regionEditNotStoredKeepsTheStoredRegions_data()
{
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<bool>("samePara"); // the edit made in detection 1, copied to detection 2
    QTest::newRow("read-only installation") << true << false;
    QTest::newRow("full disk") << false << false;
    QTest::newRow("full disk, same parameters") << false << true;
}

// The region's sensitivity lowered in the editor from 230 to 150 (a
// tolerance of 105 grey levels: the part would pass; with same parameters
// the edit of detection 1 is copied to detection 2), End Set answered yes
// while PARAM.db takes nothing: the operator is told, no change is
// recorded, and the detection keeps the region PARAM.db holds, now and
// after a restart; the editor stays open with the edit. Once the disk takes
// it, End Set stores it and it applies, also after a restart.
void TestTeachingFiles::regionEditNotStoredKeepsTheStoredRegions()
{
    QFETCH(bool, readOnly);
    QFETCH(bool, samePara);
    f->para->isUse0 = samePara ? 1 : 0;
    f->para->isSamePara = samePara ? 1 : 0;
    QVERIFY(QDir().mkpath(QStringLiteral("cammer12")));
    QVERIFY(greyPicture(90).save(QStringLiteral("cammer12/template0.bmp")));
    ParameterManager::getInstance()->createDB();
    MoJuWizard* w = startWindow();
    teachStored({kWhole});
    QVERIFY(!judge(kPart));

    const auto lowerSensitivity = [&] {
        DrawROIWidget& e = openEditor();
        w->camWidgets[0]->editModel->param1[w->editDetect][0] = 150;
        gpWarnBox->hide();
        ModalAnswerer::answerNext(true);
        e.SlotReturn();
    };
    {
        std::unique_ptr<ReadOnlyFolder> frozen;
        std::unique_ptr<FileSizeLimit> full;
        if (readOnly) {
            frozen = std::make_unique<ReadOnlyFolder>(QDir::currentPath());
            QVERIFY2(frozen->isSet(), qPrintable(frozen->error()));
        } else {
            full = std::make_unique<FileSizeLimit>(2000);
            QVERIFY(full->isSet());
        }
        lowerSensitivity();
    }
    CammerWidget& v = *w->camWidgets[0];
    std::unique_ptr<CammerSingleton> stored(new CammerSingleton(nullptr, 0));
    stored->LoadDtafromDB(ParameterManager::instance->query);
    QCOMPARE(stored->param1[1][0], 230);
    QCOMPARE(v.liveModel->param1[1][0], 230);
    std::unique_ptr<CammerSingleton> inForce(new CammerSingleton(nullptr, 0));
    inForce->copyFrom(*v.liveModel);
    QVERIFY(!judge(kPart));
    QVERIFY(gpWarnBox->isVisible());
    const QString told = gpWarnBox->text();
    QVERIFY2(told.startsWith(DrawROIWidget::tr("%1号相机的区域参数保存失败！").arg(1)), qPrintable(told));
    QVERIFY2(told.contains(QStringLiteral("PARAM.db (")), qPrintable(told));
    QVERIFY(!w->drawROIWidget->isHidden());
    QCOMPARE(v.editModel->param1[w->editDetect][0], 150);
    QVERIFY(!WindowFixture::records().join(QLatin1Char(' ')).contains(QStringLiteral("|set")));

    restart();
    w = f->win;
    QVERIFY(w->camWidgets[0]->liveModel->sameRegions(*inForce));
    QVERIFY(!judge(kPart));

    lowerSensitivity(); // room: stored, recorded, applied
    QVERIFY(!gpWarnBox->isVisible());
    QVERIFY(w->drawROIWidget->isHidden());
    QCOMPARE(w->camWidgets[0]->liveModel->param1[1][0], 150);
    QVERIFY(judge(kPart));
    QVERIFY(WindowFixture::records().join(QLatin1Char(' ')).contains(QStringLiteral("|set")));
    restart();
    QVERIFY(judge(kPart));
}

void TestTeachingFiles::deletedRegionsKeepTheirIgnorePointsUntilStored_data()
{
    QTest::addColumn<bool>("all");
    QTest::addColumn<bool>("save");
    QTest::addColumn<bool>("folderReadOnly"); // the ignore points cannot be stored
    QTest::addColumn<bool>("cornerPasses");
    QTest::newRow("Del This ROI, answered no") << false << false << false << true;
    QTest::newRow("Del All ROI, answered no") << true << false << false << true;
    QTest::newRow("Del This ROI, answered yes") << false << true << false << false;
    QTest::newRow("Del All ROI, answered yes") << true << true << false << true; // no region left
    // PARAM.db takes the regions, the folder not the points: neither applies.
    QTest::newRow("Del This ROI, yes, points not stored") << false << true << true << true;
}

// Region 1 around the corner's ignore points, region 2 over the whole
// picture: a part at the corner passes. Deleting region 1 (or all) takes
// the points under it away in the editor only: End Set answered no leaves
// regions and points as they were, on the disk and in force; answered yes
// stores and applies both, or (the points not stored) neither, told, the
// editor kept open with the edits. The verdict is the same after a restart.
void TestTeachingFiles::deletedRegionsKeepTheirIgnorePointsUntilStored()
{
    QFETCH(bool, all);
    QFETCH(bool, save);
    QFETCH(bool, folderReadOnly);
    QFETCH(bool, cornerPasses);
    QVERIFY(QDir().mkpath(QStringLiteral("cammer12")));
    QVERIFY(greyPicture(90).save(QStringLiteral("cammer12/template0.bmp")));
    QVERIFY(pictureWith(0, kCorner, 255).save(QStringLiteral("cammer12/ignorepoint.bmp")));
    const QByteArray points = bytes(QStringLiteral("cammer12/ignorepoint.bmp"));
    ParameterManager::getInstance()->createDB();
    MoJuWizard& w = *startWindow();
    teachStored({kAroundCorner, kWhole});
    QVERIFY(judge(kCorner));
    QVERIFY(!judge(kPart));

    CammerWidget& v = *w.camWidgets[0];
    DrawROIWidget& e = openEditor();
    ModalAnswerer::answerNext(true);
    if (all) {
        e.SlotDeleteAllROI();
    } else {
        v.setCurRoi(0);
        e.SlotDeleteROI();
    }
    QCOMPARE(v.editModel->roiCount[1], all ? 0 : 1);
    gpWarnBox->hide();
    {
        std::unique_ptr<ReadOnlyFolder> frozen;
        if (folderReadOnly) {
            frozen = std::make_unique<ReadOnlyFolder>(QStringLiteral("cammer12"));
            QVERIFY2(frozen->isSet(), qPrintable(frozen->error()));
        }
        ModalAnswerer::answerNext(save);
        e.SlotReturn();
    }
    QCOMPARE(judge(kCorner), cornerPasses);
    if (folderReadOnly) {
        QVERIFY(gpWarnBox->isVisible());
        QVERIFY2(gpWarnBox->text().contains(QStringLiteral("cammer12/ignorepoint.bmp (")),
                 qPrintable(gpWarnBox->text()));
        QCOMPARE(v.liveModel->roiCount[1], 2);
        QVERIFY(!e.isHidden());
        QCOMPARE(v.editModel->roiCount[1], 1);
    }
    restart();
    QCOMPARE(judge(kCorner), cornerPasses);
    QCOMPARE(bytes(QStringLiteral("cammer12/ignorepoint.bmp")) == points, !save || folderReadOnly);
}

// "Add As Temp" beside the stand-in puts the template into slot 1 and
// leaves slot 0 unused: the template view opens on slot 1, shows its
// picture, and deletes it when asked.
void TestTeachingFiles::templateViewOpensOnAUsedSlot()
{
    MoJuWizard& w = *startWindow();
    CammerWidget& v = *w.camWidgets[0];
    teachDefect();
    QVERIFY(!cycle());
    w.drawROIWidget->AddTemp(0, 1);
    QVERIFY(!v.tempValid[1][0]);
    QVERIFY(v.tempValid[1][1]);

    DrawROIWidget& e = openEditor();
    QCOMPARE(v.curTemp, 1);
    QCOMPARE(int(v.dispFrame[0]), 90);
    gpWarnBox->hide();
    ModalAnswerer::answerNext(true);
    e.SlotTempDeleteCur();
    QVERIFY(!gpWarnBox->isVisible());
    QVERIFY(!QFile::exists(QStringLiteral("cammer12/template1.bmp")));
    QVERIFY(v.standIn[1]); // the stand-in again, shown
    QCOMPARE(v.curTemp, 0);
}

// A camera released by "Add As Temp" is judged again when that template is
// deleted within the same alarm: the re-check finds it NG.
void TestTeachingFiles::templateDeletedInTheAlarmTakesBackItsRelease()
{
    f->para->isPswUsed = 0;
    MoJuWizard& w = *startWindow();
    CammerWidget& v = *w.camWidgets[0];
    teachDefect();
    QVERIFY(!cycle()); // the empty mould against the stand-in: NG
    QCOMPARE(w.alarmState, 2);
    DrawROIWidget& e = *w.drawROIWidget;
    w.curCamera = 0;
    w.drawROIWidget->AddTemp(0, 1);
    QVERIFY(w.detectReleased[0][1]);

    e.setSource(0); // the template source within the alarm
    QCOMPARE(v.curTemp, 1);
    ModalAnswerer::answerNext(true);
    e.SlotTempDeleteCur();
    e.SlotReCheck();
    QCOMPARE(w.alarmState, 2);
    QVERIFY(!v.isOK);
    QVERIFY(!w.detectReleased[0][1]);
}

// "Add As Temp" on the tiled view of an alarm on two cameras, neither of
// whose folders takes a file: the refusal of each camera is told, in one box.
void TestTeachingFiles::addingToEveryCameraTellsEachRefusal()
{
    f->para->isAddAllCameraTemp = 1;
    f->para->isPswUsed = 0;
    f->startCameras(2);
    MoJuWizard& w = *startWindow();
    f->teachWhiteArea(1);
    for (int c = 0; c < 2; ++c) {
        CammerWidget& v = *w.camWidgets[c];
        v.liveModel->param1[1][0] = 50; // the grey 90 picture is NG
        v.editModel->copyFrom(*v.liveModel);
        v.BackMask();
        v.recong->VarTrain(1);
    }
    QVERIFY(!cycle());
    QCOMPARE(w.curCamera, 2); // all cameras tiled
    QVERIFY(QDir().mkpath(QStringLiteral("cammer12")));
    QVERIFY(QDir().mkpath(QStringLiteral("cammer22")));
    gpWarnBox->hide();
    {
        const ReadOnlyFolder first(QStringLiteral("cammer12"));
        const ReadOnlyFolder second(QStringLiteral("cammer22"));
        QVERIFY2(first.isSet() && second.isSet(), qPrintable(first.error()));
        ModalAnswerer::answerNext(true);
        w.drawROIWidget->SlotAddTemp();
    }
    QVERIFY(gpWarnBox->isVisible());
    const QString told = gpWarnBox->text();
    for (int c = 1; c <= 2; ++c)
        QVERIFY2(told.contains(DrawROIWidget::tr("%1号相机的模板保存失败！").arg(c)), qPrintable(told));
    QCOMPARE(w.alarmState, 2);
}

QTEST_MAIN(TestTeachingFiles)
#include "tst_teachingfiles.moc"

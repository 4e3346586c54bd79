// What the operator taught survives a cut: templates and ignore masks
// rewritten on a full disk (a real file size limit) keep the files that were
// there, so the moulding cycle runs the same after a restart of the window;
// a template cut short anyway is told at the start; templates added in the
// editor replace the slot written first, whatever the clock did.
#include <QDir>
#include <QFile>
#include <QtTest>

#include "../vision/camtestutil.h"
#include "diskfaults.h"
#include "logwatch.h"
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

private:
    MoJuWizard* startWindow();
    // A defect region (difference from the templates) over the whole frame
    // of camera 1 in detection 1, trained.
    void teachDefect();
    // Input 0 rises and falls; true when the mold check passed.
    bool cycle();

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
    v.recong->VarTrain(1);
}

bool TestTeachingFiles::cycle()
{
    MoJuWizard& w = *f->win;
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
    // The recent NG picture of detection 1 (still black) is added, twice.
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
    QCOMPARE(gpWarnBox->text(), DrawROIWidget::tr("%1号相机的模板保存失败！").arg(1));
}

QTEST_MAIN(TestTeachingFiles)
#include "tst_teachingfiles.moc"

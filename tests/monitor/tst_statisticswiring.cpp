// The main window's part of the statistics: the model started for the
// current group, the screen built with the detection names of the machine
// mode, and the export progress shown in the status label.
#include <QLabel>
#include <QListWidget>
#include <QtTest>

#include "../stats/statsfiles.h"
#include "monitor/camerastatisticswidget.h"
#include "monitor/statisticswidget.h"
#include "monitor/statisticswiring.h"
#include "stats/resstatisticsparam.h"
#include "waits.h"
#include "widgets/indexbutton.h"
#include "windowfixture.h"

// Checks how the main window hooks up the production statistics, first by comparing detection
// names as plain data and then by running a whole window. In the window test one model and one
// screen, both reached through their static instances, are followed from start-up through records
// to the labels. Records reach the model directly and through the window's own signal, and the
// open page must count both. The steps build on each other, since each expected count includes the
// records added before it.
class TestStatisticsWiring : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        WindowFixture::initProgram();
        gLan = 1;
    }

    void detectNames_data()
    {
        QTest::addColumn<int>("sysFun");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("names");
        // A list holds one entry more than `count`, because the entry for all detections comes
        // first. The first and last rows share a count of 2, so only `sysFun` can account for
        // their different names.
        QTest::newRow("standard") << 0 << 2 << QStringList({"All detect", "Prod", "Mold"});
        QTest::newRow("two-colour") << 1 << 4
                                    << QStringList(
                                           {"All detect", "Left prod", "Left mold", "Right prod", "Right mold"});
        QTest::newRow("multi-detection") << 3 << 2 << QStringList({"All detect", "1st", "2nd"});
    }
    void detectNames()
    {
        QFETCH(int, sysFun);
        QFETCH(int, count);
        QFETCH(QStringList, names);
        QCOMPARE(statisticsDetectNames(sysFun, count), names);
    }

    void windowStartsAndShowsTheStatistics()
    {
        WindowFixture f(WindowFixture::Backup::SameAsRunning);
        QVERIFY2(f.inst->isValid(), qPrintable(f.inst->error()));
        gLan = 1;
        setNow(QStringLiteral("2024-05-04 09:15:00"));
        // Set before the window is built, because the checks right after it expect a running model
        // that already has this group.
        f.para->isUseStatistics = 1;
        f.para->groupName = QStringLiteral("line A");
        gDNum = 2;
        f.startCameras(0);
        MoJuWizard* win = f.buildWindow();

        ResStatisticsParam* model = ResStatisticsParam::instance;
        StatisticsWidget* screen = StatisticsWidget::instance;
        QVERIFY(model && model->database());
        QVERIFY(model->timerActive());
        QCOMPARE(model->curGroupName, QStringLiteral("line A"));
        QVERIFY(screen && screen->isBuilt());
        QCOMPARE(screen->cameraTabs()->count(), numCamera + 1);
        QCOMPARE(screen->cameraTab(0)->tabText(1), QStringLiteral("Prod"));

        // The screen asks for the running day and follows new records.
        model->addRecord(0, 9, {true}, false);
        model->addRecord(1, 9, {true}, true);
        screen->show();
        // Polled, as the group may appear only after show() returns; the page is read once it has.
        QTRY_COMPARE_WITH_TIMEOUT(screen->groupSelector()->currentText(), QStringLiteral("line A"), kWaitMs);
        auto* tab = qobject_cast<CamereaTabWidget*>(screen->cameraTabs()->currentWidget());
        auto* page = qobject_cast<CameraStatisticsWidget*>(tab->currentWidget());
        QCOMPARE(page->okLabel(AllDay)->text(), QStringLiteral("1"));
        model->addRecord(0, 9, {true}, false);
        model->addRecord(1, 9, {true}, true);
        // Compared without waiting, so the open page must have changed by the time addRecord
        // returns. Each pair of records adds one.
        QCOMPARE(page->okLabel(AllDay)->text(), QStringLiteral("2"));
        // The cycle's hand-off reaches the same counts.
        emit win->sendRecord(0, 9, {true}, false);
        emit win->sendRecord(1, 9, {true}, true);
        QCOMPARE(page->okLabel(AllDay)->text(), QStringLiteral("3"));
        screen->hide();

        // Total first, then the part done: 1 of 4 gives 25%. No export runs here; the test emits
        // the screen's signals itself.
        emit screen->sigExportProgress(4, 1);
        QCOMPARE(win->statusLabel->text(), QStringLiteral("生产统计导出中25%"));
        emit screen->sigExportDataFinish(true);
        QCOMPARE(win->statusLabel->text(), QString());
    }
};

QTEST_MAIN(TestStatisticsWiring)
#include "tst_statisticswiring.moc"

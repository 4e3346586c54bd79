// The main window's part of the statistics: the model started for the
// current group, the screen built with the detection names of the machine
// mode, and the export progress shown in the status label.
#include <QLabel>
#include <QListWidget>
#include <QSqlDatabase>
#include <QtTest>
#include <memory>

#include "../stats/statsfiles.h"
#include "core/main.h"
#include "core/maininit.h"
#include "core/wizardpara.h"
#include "modalanswerer.h"
#include "monitor/camerastatisticswidget.h"
#include "monitor/controlport.h"
#include "monitor/copy2movedisk.h"
#include "monitor/diskmanager.h"
#include "monitor/mojuwizard.h"
#include "monitor/statisticswidget.h"
#include "monitor/statisticswiring.h"
#include "stats/resstatisticsparam.h"
#include "testinstall.h"
#include "vision/cameramanager.h"
#include "widgets/indexbutton.h"
#include "widgets/numberinput.h"

class TestStatisticsWiring : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        main_init();
        gLan = 1;
        pMutexIO = &mIO;
        pMutexSaveFail = &mFail;
    }

    void detectNames_data()
    {
        QTest::addColumn<int>("sysFun");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("names");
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
        TestInstall inst;
        QVERIFY2(inst.isValid(), qPrintable(inst.error()));
        setNow(QStringLiteral("2024-05-04 09:15:00"));
        WizardPara para;
        para.CheckParamRange();
        para.isUseStatistics = 1;
        para.groupName = QStringLiteral("line A");
        gpWPara = &para;
        gpWParaBak = &para;
        gDNum = 2;
        CameraManager::setApplicationDir(inst.dir());
        auto mgr = std::make_unique<CameraManager>();
        mgr->init();
        ModalAnswerer::answerNext(false);
        auto win = std::make_unique<MoJuWizard>();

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
        QTRY_COMPARE(screen->groupSelector()->currentText(), QStringLiteral("line A"));
        auto* tab = qobject_cast<CamereaTabWidget*>(screen->cameraTabs()->currentWidget());
        auto* page = qobject_cast<CameraStatisticsWidget*>(tab->currentWidget());
        QCOMPARE(page->okLabel(AllDay)->text(), QStringLiteral("1"));
        model->addRecord(0, 9, {true}, false);
        model->addRecord(1, 9, {true}, true);
        QCOMPARE(page->okLabel(AllDay)->text(), QStringLiteral("2"));
        // The cycle's hand-off reaches the same counts.
        emit win->sendRecord(0, 9, {true}, false);
        emit win->sendRecord(1, 9, {true}, true);
        QCOMPARE(page->okLabel(AllDay)->text(), QStringLiteral("3"));
        screen->hide();

        emit screen->sigExportProgress(4, 1);
        QCOMPARE(win->statusLabel->text(), QStringLiteral("生产统计导出中25%"));
        emit screen->sigExportDataFinish(true);
        QCOMPARE(win->statusLabel->text(), QString());

        delete StatisticsWidget::instance;
        delete ResStatisticsParam::instance;
        delete Copy2MoveDisk::_instance;
        delete DiskManager::_instance;
        win.reset();
        gpWin = nullptr;
        delete gpControlIO;
        delete gpNumPad;
        delete gpNumCharPad;
        if (QSqlDatabase::contains(QStringLiteral("dbRecord"))) {
            QSqlDatabase::database(QStringLiteral("dbRecord"), false).close();
            QSqlDatabase::removeDatabase(QStringLiteral("dbRecord"));
        }
        mgr.reset();
        CameraManager::setApplicationDir(QString());
        gpWPara = nullptr;
        gpWParaBak = nullptr;
        Clock::reset();
    }

private:
    QMutex mIO;
    QMutex mFail;
};

QTEST_MAIN(TestStatisticsWiring)
#include "tst_statisticswiring.moc"

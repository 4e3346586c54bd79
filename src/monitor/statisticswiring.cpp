/*
 * Ties the statistics model to its screen and to the main window's status label. A chosen day
 * travels from screen to model, and the loaded data comes back as a signal that redraws the page.
 * The model is set up first, because building the screen reads its shift hours.
 */
#include "monitor/statisticswiring.h"

#include <QLabel>

#include "core/main.h"
#include "core/wizardpara.h"
#include "monitor/exportresultworker.h"
#include "monitor/statisticswidget.h"
#include "stats/resstatisticsdatabase.h"
#include "stats/resstatisticsparam.h"
#include "vision/cameramanager.h"

// At most eight detections are named. With sysFun 1 and count 3 the titles are entries 584, 372,
// 373 and 374; a count of 10 gives nine titles.
QStringList statisticsDetectNames(int sysFun, int count)
{
    const int first = sysFun == 0 ? 263 : (sysFun == 1 || sysFun == 2) ? 372 : 477;
    QStringList names{gaLanStr[584][gLan]};
    for (int i = 0; i < count && i < 8; ++i)
        names << gaLanStr[first + i][gLan];
    return names;
}

namespace {

StatisticsWidget* builtScreen()
{
    StatisticsWidget* screen = StatisticsWidget::getInstance();
    if (!screen->isBuilt())
        screen->createWidget(statisticsDetectNames(gpWPara ? gpWPara->sysFun : 0, gDNum));
    return screen;
}

} // namespace

void wireStatistics(QObject* window, QLabel* status)
{
    ResStatisticsParam* model = ResStatisticsParam::getInstance();
    // A model that already has its database is not initialised again.
    if (!model->database())
        model->init(gpWPara ? gpWPara->getCurGroupName() : QStringLiteral("default"), gDNum);
    model->setTimer(gpWPara && gpWPara->isUseStatistics != 0);
    // The lambda asks the camera manager at each call, so the count is the current one and not
    // that of the start.
    ResStatisticsDatabase::setCameraCountSource([] { return CameraManager::getInstance()->cameras.size(); });

    StatisticsWidget* screen = builtScreen();
    connectStatisticsScreen(model, screen);
    // `window` as context ends these connections when it is destroyed; the label is captured as a
    // bare pointer and must live as long.
    QObject::connect(screen, &StatisticsWidget::sigExportDataFinish, window, [status] { status->setText(QString()); });
    QObject::connect(screen, &StatisticsWidget::sigExportProgress, window,
                     [status](int total, int done) { status->setText(exportProgressText(total, done)); });
}

// UniqueConnection makes a repeated call harmless: no slot would run twice for one signal.
void connectStatisticsScreen(ResStatisticsParam* model, StatisticsWidget* screen)
{
    QObject::connect(screen, &StatisticsWidget::sigUpdateRecord, model, &ResStatisticsParam::slotUpdateRecord,
                     Qt::UniqueConnection);
    QObject::connect(model, &ResStatisticsParam::sigLoadFinish, screen, &StatisticsWidget::slotUpdateRecord,
                     Qt::UniqueConnection);
    QObject::connect(model, &ResStatisticsParam::sigRecordAdded, screen, &StatisticsWidget::checkUpdate,
                     Qt::UniqueConnection);
    QObject::connect(model, &ResStatisticsParam::sigDayClosed, screen, &StatisticsWidget::updateList,
                     Qt::UniqueConnection);
    QObject::connect(model, &ResStatisticsParam::sigDayStored, screen, &StatisticsWidget::refreshList,
                     Qt::UniqueConnection);
}

// The page must be built before it is shown, since showEvent fills it and does nothing on an
// unbuilt one.
void showStatisticsScreen()
{
    StatisticsWidget* screen = builtScreen();
    screen->showFullScreen();
    screen->raise();
}

void hideStatisticsScreen()
{
    if (StatisticsWidget* screen = StatisticsWidget::instance)
        screen->hide();
}

#pragma once
// Starts the production statistics for the main window: the model (group,
// detections, day check, camera count of the count query), the statistics
// screen with its detection names, and the connections between them and the
// window's status label.

#include <QStringList>

class QLabel;
class QObject;
class ResStatisticsParam;
class StatisticsWidget;

// The titles of the statistics pages: "all detections", then `count`
// detection names of machine mode sysFun.
QStringList statisticsDetectNames(int sysFun, int count);

// Called once by the main window's constructor; `window` is the context of
// the connections, `status` shows the export progress.
void wireStatistics(QObject* window, QLabel* status);

// The screen connected to the model: it asks for the days it shows and
// follows new records, loaded days, day changes and stored days.
void connectStatisticsScreen(ResStatisticsParam* model, StatisticsWidget* screen);

// The statistics button of the button bar: the screen (built on first use)
// shown full screen and raised.
void showStatisticsScreen();

// An NG alarm's page comes over the statistics screen: the screen is hidden
// (a question of its own stays and acts on what it asked).
void hideStatisticsScreen();

#pragma once
// The statistics screen: a tab per camera (and one for all cameras), each
// with a page per detection step; the list of days (the running day first,
// then the stored days, newest first); the group selector; the four shift
// hours; the return button, which applies changed hours; the export button.
//
// One instance for the process (getInstance), created by the main window.
// The statistics model tells it about new counts (checkUpdate), day changes
// (updateList), stored days (refreshList) and loaded days (slotUpdateRecord). The export worker runs on
// a thread of the screen's own. GUI thread only.

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QWidget>
#include <memory>

class CamereaTabWidget;
class ComboBox;
class ExportResultWorker;
class QDialog;
class QListWidget;
class QListWidgetItem;
class QTabWidget;
class QThread;
class ResStatisticsParam;

// The day list of the screen: the running day, then the names of the
// "*.db" entries of dayFolder without ".db", newest (last in name order)
// first. A stored part of the running day's date (the clock was set back
// over a morning hour) is not listed apart: the running day shows it.
QStringList statisticsDayList(const QString& runningDay, const QString& dayFolder);

class StatisticsWidget : public QWidget
{
    Q_OBJECT
public:
    explicit StatisticsWidget(QWidget* parent = nullptr);
    ~StatisticsWidget() override;

    // The process's screen, created hidden on first use; never destroyed.
    static StatisticsWidget* getInstance();
    static StatisticsWidget* instance;

    // Builds the page once: detectNames = the title of the all-detections
    // page, then one title per detection step.
    void createWidget(QStringList detectNames);
    bool isBuilt() const { return cameraTabWidget != nullptr; }

    void initWidget();
    // The day list rebuilt, the running day shown (a day change).
    void updateList();
    // The day list rebuilt after the day file of `date` was stored; the day
    // shown stays, and is shown anew when it is that date.
    void refreshList(const QString& date);
    void updateGroupsList(bool block);
    // After a new record: follows the live counts while the running day is shown.
    void checkUpdate();

    bool exportIdle() const { return isExportIdle; }
    QTabWidget* cameraTabs() const { return cameraTabWidget; }
    CamereaTabWidget* cameraTab(int index) const;
    ComboBox* groupSelector() const { return groupBox; }
    // The hour selectors in the order morning start, morning end, night start, night end.
    ComboBox* hourSelector(int index) const;
    QListWidget* days() const { return dayList; }
    ExportResultWorker* worker() const { return exportWorker.get(); }

public slots:
    void UpdateRecord(QListWidgetItem* item);
    void slotUpdateRecord(bool ok);
    void SlotConfirm();
    void SlotExportData();

signals:
    void sigUpdateRecord(int row, QString path);
    // First and last day of the export, and where the export disk is mounted.
    void sigExportData(QPair<QString, QString> range, QString mountPoint);
    void sigExportDataFinish(bool ok);
    void sigExportProgress(int total, int done);

protected:
    void showEvent(QShowEvent* event) override;
    // Closed while a question of its own waits (an NG alarm): the question
    // goes with the screen, and its yes does nothing.
    void hideEvent(QHideEvent* event) override;

private:
    // Runs a question or message of the screen's own; a yes counts only
    // when the screen was not hidden meanwhile.
    bool execOwn(QDialog& box);
    void exportFinished(bool ok);
    void redrawCurrentPage();
    void groupChanged(const QString& text);

    std::unique_ptr<QThread> exportThread;
    std::unique_ptr<ExportResultWorker> exportWorker;
    bool isExportIdle = true;
    int mWaits = 0;   // the screen's own questions and messages waiting
    int mHidings = 0; // counts the hidings of the screen
    QTabWidget* cameraTabWidget = nullptr;
    QVector<CamereaTabWidget*> cameraTabList;
    ComboBox* groupBox = nullptr;
    ComboBox* morningStartBox = nullptr;
    ComboBox* morningEndBox = nullptr;
    ComboBox* nightStartBox = nullptr;
    ComboBox* nightEndBox = nullptr;
    QListWidget* dayList = nullptr;
};

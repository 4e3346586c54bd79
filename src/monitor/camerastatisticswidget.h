#pragma once
// The pages of the statistics screen: a CamereaTabWidget per camera (or all
// cameras) holding a CameraStatisticsWidget per detection step (or all
// steps). A page shows the results, OK results and pass rate of the morning
// shift, the night shift and the whole day, and the hourly charts of both
// shifts, all read from the statistics model's shown day and group; the
// pages keep no counts of their own. Index 8 stands for "all".

#include <QStringList>
#include <QTabWidget>
#include <QVector>
#include <QWidget>

class Histogram;
class QLabel;

// The pass rate as shown: ok x 100 / (ok + ng) in at most 4 significant
// digits followed by "%" ("97.5%", "100%", "33.33%"); "0%" without results.
QString passRateText(int ok, int ng);

class CameraStatisticsWidget : public QWidget
{
    Q_OBJECT
public:
    CameraStatisticsWidget(int camera, int detect, QWidget* parent = nullptr);

    // Reads the model and refreshes every label and both charts.
    void updateData();

    int camera() const { return cameraIndex; }
    int detect() const { return detectIndex; }
    Histogram* morningChart() const { return morningHistogram; }
    Histogram* nightChart() const { return nightHistogram; }
    // Total, OK and rate labels of a shift (ShiftType).
    QLabel* totalLabel(int shift) const;
    QLabel* okLabel(int shift) const;
    QLabel* rateLabel(int shift) const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    Histogram* morningHistogram = nullptr;
    Histogram* nightHistogram = nullptr;
    QLabel* morningTotalLabel = nullptr;
    QLabel* morningOKLabel = nullptr;
    QLabel* morningRateLabel = nullptr;
    QLabel* nightTotalLabel = nullptr;
    QLabel* nightOKLabel = nullptr;
    QLabel* nightRateLabel = nullptr;
    QLabel* dayTotalLabel = nullptr;
    QLabel* dayOKLabel = nullptr;
    QLabel* dayRateLabel = nullptr;
    int detectIndex = 8;
    int cameraIndex = 8;
};

class CamereaTabWidget : public QTabWidget
{
    Q_OBJECT
public:
    // Page 1 is the totals (detection 8) titled detectNames[0]; page k the
    // detection k - 2 titled detectNames[k - 1]; at most 9 pages.
    CamereaTabWidget(int camera, QStringList detectNames, QWidget* parent = nullptr);

    // Refreshes the current page only; the others refresh when shown.
    void updateData();
    const QVector<CameraStatisticsWidget*>& pageList() const { return pages; }

private:
    QVector<CameraStatisticsWidget*> pages;
};

#pragma once
// The hourly bar chart of one shift on the statistics pages: per clock hour
// a green OK bar left of its tick and a red NG bar right of it, each half a
// step wide, the counts on top of the bars, a legend at the top right.
//
// histogramLayout() is the whole geometry of a chart, without a screen;
// paintEvent only draws what it gives.

#include <QLine>
#include <QList>
#include <QRect>
#include <QSize>
#include <QVector>
#include <QWidget>

struct HistogramLayout
{
    int step = 0;      // distance of two ticks
    float scale = 0.f; // pixels per count
    QLine xAxis;
    QLine yAxis;
    QVector<QLine> ticks;
    QVector<QRect> xLabels;  // the clock hour under each tick
    QVector<QRect> okBars;   // green, left of the tick
    QVector<QRect> okLabels; // the OK count at the top of its bar
    QVector<QRect> ngBars;   // red, right of the tick
    QVector<QRect> ngLabels;
    QRect okLegendText;
    QRect okSwatch;
    QRect ngLegendText;
    QRect ngSwatch;
};

// The chart of `count` positions on a widget of `size`, bar heights scaled
// so that maxY reaches 60 px below the top (no bars when maxY is 0). Entries
// missing in y1 or y2 count 0.
HistogramLayout histogramLayout(QSize size, int count, int maxY, const QList<int>& y1, const QList<int>& y2);

class Histogram : public QWidget
{
    Q_OBJECT
public:
    Histogram(QWidget* parent, QList<int> x, QList<int> y1, QList<int> y2);

    void modifyDataAxisX(QList<int> x);
    bool modifyDataAxisY1(QList<int> y1);
    bool modifyDataAxisY2(QList<int> y2);
    bool modifyDataAxisY(QList<int> y1, QList<int> y2);
    // maxY = the largest entry of both series, at least 0.
    void clcMaxY();

    const QList<int>& axisX() const { return dataAxisX; }
    const QList<int>& axisY1() const { return dataAxisY1; }
    const QList<int>& axisY2() const { return dataAxisY2; }
    int count() const { return dataCount; }
    int maximum() const { return maxY; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void recount();

    QList<int> dataAxisX;
    QList<int> dataAxisY1;
    QList<int> dataAxisY2;
    int dataCount = 0;
    int maxY = 0;
};

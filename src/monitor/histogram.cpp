/*
 * Turns per-hour counts into bar geometry and paints it. Every setter replaces its series and then
 * calls recount(), which derives the drawable count and the maximum and asks for a repaint.
 * paintEvent computes the layout anew from these values, so no geometry is stored between paints.
 */
#include "monitor/histogram.h"

#include <QPainter>
#include <algorithm>

#include "core/main.h"
#include "widgets/captionfit.h"

namespace {

const QColor kOkColor(0, 255, 0, 200);
const QColor kNgColor(255, 0, 0, 200);

int entry(const QList<int>& list, int i)
{
    return i < list.size() ? list.at(i) : 0;
}

} // namespace

// Example: 1550 x 500 with 12 positions and maxY 200 gives scale 440 / 200 = 2.2 and step 1510 /
// 13 = 116. The first tick is at x 136, and a count of 100 becomes a bar 220 high with its top at
// y 260.
HistogramLayout histogramLayout(QSize size, int count, int maxY, const QList<int>& y1, const QList<int>& y2)
{
    const int w = size.width();
    const int h = size.height();
    HistogramLayout l;
    l.xAxis = QLine(0, h - 20, w, h - 20);
    l.yAxis = QLine(20, 40, 20, h);
    l.scale = maxY > 0 ? float(h - 60) / float(maxY) : 0.f;
    // One step more than there are positions leaves room beside the outer bars; clamping the count
    // keeps the divisor at 1 or more.
    l.step = (w - 40) / (std::max(count, 0) + 1);
    const int half = l.step / 2;
    for (int i = 0; i < count; ++i) {
        const int xc = (i + 1) * l.step + 20;
        l.ticks << QLine(xc, h - 30, xc, h - 20);
        l.xLabels << QRect(xc - half, h - 20, l.step, 20);
        const int hOk = int(float(entry(y1, i)) * l.scale);
        const int tOk = h - hOk - 20;
        l.okBars << QRect(xc - half, tOk, half, hOk);
        // The label starts at the bar's top. For a bar lower than 20 px it is held at h - 40, so
        // it ends on the axis and does not run into the hour below.
        l.okLabels << QRect(xc - half, std::min(h - 40, tOk), half, 20);
        const int hNg = int(float(entry(y2, i)) * l.scale);
        const int tNg = h - hNg - 20;
        l.ngBars << QRect(xc, tNg, half, hNg);
        l.ngLabels << QRect(xc, std::min(h - 40, tNg), half, 20);
    }
    // The legend is laid out from right to left, each part placed from the one before. The
    // swatches are as wide as a bar, so the NG part moves with the step.
    l.okLegendText = QRect(w - 140, 5, 100, 30);
    l.okSwatch = QRect(w - 140 - (half + 5), 5, half, 30);
    l.ngLegendText = QRect(l.okSwatch.x() - 105, 5, 100, 30);
    l.ngSwatch = QRect(l.okSwatch.x() - 105 - (half + 5), 5, half, 30);
    return l;
}

Histogram::Histogram(QWidget* parent, QList<int> x, QList<int> y1, QList<int> y2)
    : QWidget(parent), dataAxisX(std::move(x)), dataAxisY1(std::move(y1)), dataAxisY2(std::move(y2))
{
    recount();
    setFixedSize(1550, 500);
}

void Histogram::recount()
{
    // The shortest list sets the count, which keeps the at() calls in paintEvent in range while
    // the series are replaced one at a time.
    dataCount = std::min({dataAxisX.size(), dataAxisY1.size(), dataAxisY2.size()});
    clcMaxY();
    update();
}

void Histogram::modifyDataAxisX(QList<int> x)
{
    dataAxisX = std::move(x);
    recount();
}

bool Histogram::modifyDataAxisY1(QList<int> y1)
{
    dataAxisY1 = std::move(y1);
    recount();
    return true;
}

bool Histogram::modifyDataAxisY2(QList<int> y2)
{
    dataAxisY2 = std::move(y2);
    recount();
    return true;
}

bool Histogram::modifyDataAxisY(QList<int> y1, QList<int> y2)
{
    // Both series are in place before the single recount, so the maximum never comes from one new
    // and one old series.
    dataAxisY1 = std::move(y1);
    dataAxisY2 = std::move(y2);
    recount();
    return true;
}

void Histogram::clcMaxY()
{
    maxY = 0;
    for (int v : dataAxisY1)
        maxY = std::max(maxY, v);
    for (int v : dataAxisY2)
        maxY = std::max(maxY, v);
}

void Histogram::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event)
    const HistogramLayout l = histogramLayout(size(), dataCount, maxY, dataAxisY1, dataAxisY2);
    QPainter p(this);
    p.setPen(Qt::black);
    QFont font(QStringLiteral("wqy-microhei"));
    font.setPixelSize(15);
    p.setFont(font);
    p.drawLine(l.xAxis);
    p.drawLine(l.yAxis);
    for (int i = 0; i < dataCount; ++i) {
        p.drawLine(l.ticks.at(i));
        p.drawText(l.xLabels.at(i), Qt::AlignCenter, QString::number(dataAxisX.at(i)));
        p.fillRect(l.okBars.at(i), kOkColor);
        p.drawText(l.okLabels.at(i), Qt::AlignCenter, QString::number(dataAxisY1.at(i)));
        p.fillRect(l.ngBars.at(i), kNgColor);
        p.drawText(l.ngLabels.at(i), Qt::AlignCenter, QString::number(dataAxisY2.at(i)));
    }
    font.setPointSize(10);
    p.setFont(font);
    drawFittedText(p, l.okLegendText, Qt::AlignCenter, gaLanStr[589][gLan]);
    p.fillRect(l.okSwatch, kOkColor);
    drawFittedText(p, l.ngLegendText, Qt::AlignCenter, gaLanStr[590][gLan]);
    p.fillRect(l.ngSwatch, kNgColor);
}

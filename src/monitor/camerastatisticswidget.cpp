/*
 * Builds the statistics pages and fills them from the shared ResStatisticsParam model. The
 * constructor of a page only lays out labels and empty charts; the numbers arrive in updateData,
 * which runs when the page is shown or when the tab widget passes a refresh to its current page.
 * Each page asks the model with its own fixed camera and detection index, so pages do not depend
 * on one another.
 */
#include "monitor/camerastatisticswidget.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/main.h"
#include "monitor/histogram.h"
#include "stats/countjson.h"
#include "stats/resstatisticsparam.h"
#include "widgets/captionfit.h"

QString passRateText(int ok, int ng)
{
    // Added as doubles, since the sum of two large int counts could overflow.
    const double total = double(ok) + double(ng);
    if (total <= 0)
        return QStringLiteral("0%");
    // Four significant digits also round up: 99999 OK and 1 NG give 99.999, shown as "100%"
    // although one result failed.
    return QString::number(double(ok) * 100.0 / total, 'g', 4) + QLatin1Char('%');
}

namespace {

QLabel* makeLabel(const QString& text, QSize size, bool value = false)
{
    auto* label = new QLabel(text);
    QFont font(QStringLiteral("wqy-microhei"));
    font.setPixelSize(27);
    label->setFont(font);
    label->setFixedSize(size);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (value)
        label->setStyleSheet(QStringLiteral("color:green;"));
    return label;
}

} // namespace

CameraStatisticsWidget::CameraStatisticsWidget(int camera, int detect, QWidget* parent)
    : QWidget(parent), detectIndex(detect), cameraIndex(camera)
{
    // Builds one shift's block and hands its three value labels back through the pointers, so that
    // updateData can reach them later. Captions are read for the current gLan here and not again,
    // so an existing page keeps the language it was built in.
    auto column = [](int heading, QLabel** total, QLabel** ok, QLabel** rate) {
        auto* box = new QVBoxLayout;
        box->setSpacing(3);
        QLabel* head = makeLabel(gaLanStr[heading][gLan], QSize(150, 50));
        head->setAlignment(Qt::AlignCenter);
        box->addWidget(head, 0, Qt::AlignCenter);
        const QSize size(120, 35);
        *total = makeLabel(QStringLiteral("0"), size, true);
        *ok = makeLabel(QStringLiteral("0"), size, true);
        *rate = makeLabel(QStringLiteral("0%"), size, true);
        box->addWidget(makeLabel(gaLanStr[547][gLan], size), 0, Qt::AlignRight);
        box->addWidget(*total, 0, Qt::AlignRight);
        box->addWidget(makeLabel(gaLanStr[542][gLan], size), 0, Qt::AlignRight);
        box->addWidget(*ok, 0, Qt::AlignRight);
        box->addWidget(makeLabel(gaLanStr[588][gLan], size), 0, Qt::AlignRight);
        box->addWidget(*rate, 0, Qt::AlignRight);
        box->addStretch();
        return box;
    };
    auto* left = new QVBoxLayout;
    left->setSpacing(1);
    left->addLayout(column(545, &morningTotalLabel, &morningOKLabel, &morningRateLabel));
    left->addLayout(column(546, &nightTotalLabel, &nightOKLabel, &nightRateLabel));
    left->addLayout(column(587, &dayTotalLabel, &dayOKLabel, &dayRateLabel));
    left->addStretch();

    // The charts start without data and stay empty until the first updateData.
    morningHistogram = new Histogram(this, {}, {}, {});
    nightHistogram = new Histogram(this, {}, {}, {});
    morningHistogram->setFixedSize(1550, 420);
    nightHistogram->setFixedSize(1550, 420);
    auto* right = new QVBoxLayout;
    right->setSpacing(5);
    right->addWidget(morningHistogram);
    right->addWidget(nightHistogram);
    right->addStretch();

    auto* page = new QHBoxLayout(this);
    page->setSpacing(5);
    page->setContentsMargins(10, 10, 10, 10);
    page->addLayout(left);
    page->addLayout(right);
    page->addStretch();
    // Adding the columns to the page's layout has made the labels children of this widget by now,
    // though makeLabel created them without a parent.
    fitCaptions(this);
}

// A shift other than morning or night falls through to the whole day's label, as in okLabel and
// rateLabel.
QLabel* CameraStatisticsWidget::totalLabel(int shift) const
{
    return shift == MorningShift ? morningTotalLabel : shift == NightShift ? nightTotalLabel : dayTotalLabel;
}

QLabel* CameraStatisticsWidget::okLabel(int shift) const
{
    return shift == MorningShift ? morningOKLabel : shift == NightShift ? nightOKLabel : dayOKLabel;
}

QLabel* CameraStatisticsWidget::rateLabel(int shift) const
{
    return shift == MorningShift ? morningRateLabel : shift == NightShift ? nightRateLabel : dayRateLabel;
}

void CameraStatisticsWidget::updateData()
{
    const ResStatisticsParam* model = ResStatisticsParam::getInstance();
    // The whole day is asked of the model as a shift of its own, not summed here from the other
    // two.
    for (ShiftType shift : {MorningShift, NightShift, AllDay}) {
        const int ok = model->getCount(shift, true, cameraIndex, detectIndex);
        const int ng = model->getCount(shift, false, cameraIndex, detectIndex);
        totalLabel(shift)->setText(QString::number(addCounts(ok, ng)));
        okLabel(shift)->setText(QString::number(ok));
        rateLabel(shift)->setText(passRateText(ok, ng));
    }
    // OK results go in first and NG results second. Only the two shifts have charts; the whole day
    // appears in the labels alone.
    morningHistogram->modifyDataAxisY(model->getRes(MorningShift, true, cameraIndex, detectIndex),
                                      model->getRes(MorningShift, false, cameraIndex, detectIndex));
    morningHistogram->modifyDataAxisX(model->getShiftTimeList(MorningShift));
    nightHistogram->modifyDataAxisY(model->getRes(NightShift, true, cameraIndex, detectIndex),
                                    model->getRes(NightShift, false, cameraIndex, detectIndex));
    nightHistogram->modifyDataAxisX(model->getShiftTimeList(NightShift));
    update();
}

void CameraStatisticsWidget::showEvent(QShowEvent* event)
{
    // Refreshing on show brings a page up to date that was hidden while the model changed, which
    // is why the tab widget may leave hidden pages alone.
    updateData();
    QWidget::showEvent(event);
}

CamereaTabWidget::CamereaTabWidget(int camera, QStringList detectNames, QWidget* parent) : QTabWidget(parent)
{
    // The limit of 9 matches the nine indices 0 to 8; a tenth page would get (10 + 7) % 9 = 8 and
    // repeat the totals.
    for (int k = 1; k <= detectNames.size() && k <= 9; ++k) {
        // Page 1 gets (1 + 7) % 9 = 8, page 2 gets 0 and page 9 gets 7.
        auto* page = new CameraStatisticsWidget(camera, (k + 7) % 9, this);
        pages.append(page);
        addTab(page, detectNames.at(k - 1));
    }
}

void CamereaTabWidget::updateData()
{
    // Without pages currentWidget is null, the cast gives null too and nothing is refreshed.
    if (auto* page = qobject_cast<CameraStatisticsWidget*>(currentWidget()))
        page->updateData();
}

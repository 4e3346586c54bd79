/*
 * Runs the statistics screen on the GUI thread and hands exports to a worker on a second thread.
 * Choosing a day sends sigUpdateRecord with its row and file path; when the answer reaches
 * slotUpdateRecord, the group selector is refilled and the current page redrawn. Row 0 of the day
 * list is the running day, and live counts are followed only while it is selected. createWidget
 * must run once before there is anything to fill, so the refresh methods return early until then.
 * isExportIdle admits one export at a time, and two counters tell a waiting question that the
 * screen was hidden under it.
 */
#include "monitor/statisticswidget.h"

#include <QDir>
#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QThread>
#include <QVBoxLayout>

#include "core/main.h"
#include "core/wizardpara.h"
#include "monitor/camerastatisticswidget.h"
#include "monitor/exportresultworker.h"
#include "monitor/findau.h"
#include "monitor/dateseletdialog.h"
#include "stats/resstatisticsdatabase.h"
#include "stats/resstatisticsparam.h"
#include "widgets/captionfit.h"
#include "widgets/indexbutton.h"
#include "widgets/modalstack.h"
#include "widgets/warnbox.h"

// Null until getInstance is first called. hideStatisticsScreen reads it directly, so that hiding
// does not create a screen.
StatisticsWidget* StatisticsWidget::instance = nullptr;

namespace {

ResStatisticsParam* model()
{
    return ResStatisticsParam::getInstance();
}

QFont captionFont()
{
    QFont font(QStringLiteral("wqy-microhei"));
    font.setPixelSize(33);
    return font;
}

// The items are added in the order 0 to 23, so an item's index is its hour. The rest of the screen
// relies on this: it sets and reads hours through currentIndex alone.
ComboBox* hourBox(int current)
{
    auto* box = new ComboBox;
    box->setFixedSize(100, 50);
    box->setFont(captionFont());
    box->setItemHeight(40);
    for (int h = 0; h < 24; ++h)
        box->addItem(QString::number(h), h);
    box->setCurrentIndex(current);
    return box;
}

QLabel* caption(const QString& text, int width, Qt::Alignment align)
{
    auto* label = new QLabel(text);
    label->setFixedSize(width, 50);
    label->setFont(captionFont());
    label->setAlignment(align);
    giveCaptionRoom(label);
    return label;
}

// The layout has no parent yet; the addLayout call in createWidget gives it one. The closing
// stretch takes up spare width, so the captions and boxes stay together at the left.
QHBoxLayout* shiftRow(const QString& from, ComboBox* start, ComboBox* end)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(caption(from, 125, Qt::AlignRight | Qt::AlignVCenter), 0, Qt::AlignRight);
    row->addWidget(start, 0, Qt::AlignLeft);
    row->addWidget(caption(StatisticsWidget::tr("到"), 100, Qt::AlignCenter), 0, Qt::AlignRight);
    row->addWidget(end, 0, Qt::AlignLeft);
    row->addStretch();
    return row;
}

} // namespace

// The running day comes first whether or not it has a file in the folder, so the list is never
// empty and row 0 can be used unchecked. With "b" running and a.db, b.db and c.db stored, the
// result is b, c, a.
QStringList statisticsDayList(const QString& runningDay, const QString& dayFolder)
{
    QStringList days{runningDay};
    const QStringList names =
        QDir(dayFolder).entryList({QStringLiteral("*.db")}, QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    for (int i = names.size() - 1; i >= 0; --i) {
        const QString day = QString(names.at(i)).remove(QStringLiteral(".db"));
        if (day != runningDay)
            days << day;
    }
    return days;
}

StatisticsWidget::StatisticsWidget(QWidget* parent) : QWidget(parent)
{
    // The signal that starts an export crosses threads with this pair as an argument, and a queued
    // call can only carry types the meta-object system knows by name.
    qRegisterMetaType<QPair<QString, QString>>("QPair<QString,QString>");
    setFixedSize(1920, 1080);
    exportThread = std::make_unique<QThread>();
    exportThread->setObjectName(QStringLiteral("statistics export"));
    exportWorker = std::make_unique<ExportResultWorker>();
    // The worker is created without a parent because Qt does not move an object that has one to
    // another thread.
    exportWorker->moveToThread(exportThread.get());
    // Connected before the worker and run directly in the emitting thread, so the model's timer is
    // off before the export begins. exportFinished sets it again from the configuration.
    connect(this, &StatisticsWidget::sigExportData, this, [] { model()->setTimer(false); });
    connect(this, &StatisticsWidget::sigExportData, exportWorker.get(), &ExportResultWorker::work,
            Qt::QueuedConnection);
    connect(exportWorker.get(), &ExportResultWorker::exportProgress, this, &StatisticsWidget::sigExportProgress,
            Qt::QueuedConnection);
    connect(exportWorker.get(), &ExportResultWorker::finish, this, &StatisticsWidget::exportFinished,
            Qt::QueuedConnection);
    exportThread->start();

    setStyleSheet(QStringLiteral("StatisticsWidget{background-color: #FFFFFF;background: "
                                 "#FFFFFF;}QListWidget {font-size:22px;}QListWidget::item { height: 50px; }"));
    // A subclass of QWidget paints its style sheet background only with this attribute set.
    setAttribute(Qt::WA_StyledBackground, true);
    setWindowFlags(Qt::FramelessWindowHint | Qt::CustomizeWindowHint);
    hide();
}

StatisticsWidget::~StatisticsWidget()
{
    // The worker finishes the export it runs before it goes.
    exportThread->quit();
    // The worker lives in this thread, so it is deleted only once the thread has ended; until then
    // it could still be running work.
    exportThread->wait();
    exportWorker.reset();
    if (instance == this)
        instance = nullptr;
}

StatisticsWidget* StatisticsWidget::getInstance()
{
    if (!instance)
        instance = new StatisticsWidget(nullptr);
    return instance;
}

// The model's hours are read here, so the model should hold its settings before the call. A second
// call would add a second set of widgets, which the assertion stops in debug builds.
void StatisticsWidget::createWidget(QStringList detectNames)
{
    Q_ASSERT(!isBuilt());
    // The integer division comes first: a gShowW of 1920 gives 174 * 10 - 2 = 1738 pixels, about
    // ten elevenths of the width, and the day list gets the remainder.
    const int tabWidth = (gShowW / 11) * 10 - 2;
    cameraTabWidget = new QTabWidget;
    cameraTabWidget->setFixedSize(tabWidth, 980);
    cameraTabWidget->setStyleSheet(QStringLiteral("QTabBar::tab {   width: 200px;   height: 50px;   font-size: "
                                                  "25px;}QTabBar::tab:selected {    background: #ff9900;    "
                                                  "color: white;}"));
    // One tab more than there are cameras. (i + 8) % 9 gives the first tab, for all cameras, the
    // number 8 and the others their camera from 0: i = 1 gives 0, i = 2 gives 1. The position in
    // cameraTabList stays i.
    for (int i = 0; i <= numCamera; ++i) {
        auto* tab = new CamereaTabWidget((i + 8) % 9, detectNames);
        tab->setFixedSize(tabWidth, 980);
        tab->setStyleSheet(QStringLiteral("QTabBar::tab{width: 230px; height: 50px; font-size: 25px;}"));
        cameraTabList.append(tab);
        cameraTabWidget->addTab(tab, i == 0 ? gaLanStr[585][gLan] : gaLanStr[586][gLan].arg(i));
    }
    // Connected after the tabs are in place, because adding the first one already changes the
    // current tab and would redraw a page during the build.
    connect(cameraTabWidget, &QTabWidget::currentChanged, this, [this] { redrawCurrentPage(); });

    dayList = new QListWidget;
    dayList->setFixedHeight(980);
    connect(dayList, &QListWidget::itemClicked, this, &StatisticsWidget::UpdateRecord);

    groupBox = new ComboBox;
    groupBox->setFixedSize(300, 50);
    groupBox->setFont(captionFont());
    groupBox->setItemHeight(50);
    connect(groupBox, &QComboBox::currentTextChanged, this, &StatisticsWidget::groupChanged);

    const ResStatisticsParam* m = model();
    morningStartBox = hourBox(m->morningsStart);
    morningEndBox = hourBox(m->morningsEnd);
    nightStartBox = hourBox(m->nightStart);
    nightEndBox = hourBox(m->nightEnd);

    auto* confirm = new ColorButton(gaLanStr[58][gLan], nullptr, 3);
    confirm->setFixedSize(300, 50);
    connect(confirm, &QPushButton::clicked, this, &StatisticsWidget::SlotConfirm);
    auto* exportButton = new ColorButton(gaLanStr[326][gLan], nullptr, 3);
    exportButton->setFixedSize(300, 50);
    connect(exportButton, &QPushButton::clicked, this, &StatisticsWidget::SlotExportData);

    // 100 px between the items of the top row while it has room; its items
    // and their gaps are wider than the screen, so the gaps give way rather
    // than the items running into each other.
    auto* top = new QHBoxLayout;
    top->setSpacing(0);
    top->setContentsMargins(0, 0, 0, 0);
    auto gap = [top] { top->addSpacerItem(new QSpacerItem(100, 0, QSizePolicy::Maximum, QSizePolicy::Minimum)); };
    top->addWidget(groupBox);
    gap();
    top->addLayout(shiftRow(tr("早班: 从"), morningStartBox, morningEndBox));
    gap();
    top->addLayout(shiftRow(tr("晚班: 从"), nightStartBox, nightEndBox));
    gap();
    top->addWidget(confirm);
    gap();
    top->addWidget(exportButton);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(dayList);
    bottom->addWidget(cameraTabWidget);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addLayout(top);
    layout->addLayout(bottom);
    layout->addStretch();
}

CamereaTabWidget* StatisticsWidget::cameraTab(int index) const
{
    return index >= 0 && index < cameraTabList.size() ? cameraTabList.at(index) : nullptr;
}

ComboBox* StatisticsWidget::hourSelector(int index) const
{
    const ComboBox* const boxes[] = {morningStartBox, morningEndBox, nightStartBox, nightEndBox};
    return index >= 0 && index < 4 ? const_cast<ComboBox*>(boxes[index]) : nullptr;
}

// Every showing starts from the model's hours and the running day, so hours chosen but not applied
// last time are gone.
void StatisticsWidget::showEvent(QShowEvent* event)
{
    initWidget();
    QWidget::showEvent(event);
}

void StatisticsWidget::hideEvent(QHideEvent* event)
{
    // Counted before the modal widgets are closed, so that execOwn, once its exec returns, already
    // sees the new number.
    ++mHidings;
    // While the screen waits the modal widgets are its own.
    if (mWaits > 0)
        closeModalStack(nullptr);
    QWidget::hideEvent(event);
}

// exec runs an event loop of its own, in which an alarm can hide the screen. With mHidings at 4 on
// entry and 5 on return, even an accepted box gives false. mWaits is a count and not a flag, so
// that a nested question does not clear the mark of the outer one.
bool StatisticsWidget::execOwn(QDialog& box)
{
    const int hidings = mHidings;
    ++mWaits;
    const bool yes = box.exec() == QDialog::Accepted;
    --mWaits;
    return yes && hidings == mHidings;
}

void StatisticsWidget::initWidget()
{
    if (!isBuilt())
        return;
    const ResStatisticsParam* m = model();
    morningStartBox->setCurrentIndex(m->morningsStart);
    morningEndBox->setCurrentIndex(m->morningsEnd);
    nightStartBox->setCurrentIndex(m->nightStart);
    nightEndBox->setCurrentIndex(m->nightEnd);
    updateList();
    updateGroupsList(true);
}

void StatisticsWidget::updateList()
{
    if (!isBuilt())
        return;
    dayList->clear();
    dayList->addItems(statisticsDayList(model()->getCurDBDate(), ResStatisticsDatabase::kDayFolder));
    dayList->setCurrentRow(0);
    // itemClicked is emitted for the user's clicks only, so selecting the row in code has to ask
    // for the day itself.
    UpdateRecord(dayList->item(0));
}

// The selection is kept by the day's text and not by its row, since a newly stored day moves the
// rows below it. No selection (row -1) counts as the running day. The day is loaded again only
// when its own file was stored or when the shown day has vanished; otherwise the page is left
// alone.
void StatisticsWidget::refreshList(const QString& date)
{
    if (!isBuilt())
        return;
    const bool running = dayList->currentRow() <= 0;
    // Copied before clear, which deletes the items.
    const QString shown = running ? QString() : dayList->currentItem()->text();
    dayList->clear();
    dayList->addItems(statisticsDayList(model()->getCurDBDate(), ResStatisticsDatabase::kDayFolder));
    const QList<QListWidgetItem*> found = dayList->findItems(shown, Qt::MatchExactly);
    QListWidgetItem* item = running || found.isEmpty() ? dayList->item(0) : found.first();
    dayList->setCurrentItem(item);
    // A stored day no longer listed gives way to the running day.
    if (item->text() == date || (!running && found.isEmpty()))
        UpdateRecord(item);
}

void StatisticsWidget::UpdateRecord(QListWidgetItem* item)
{
    if (!item)
        return;
    const QString path =
        QStringLiteral("%1//%2.db").arg(QDir(ResStatisticsDatabase::kDayFolder).absolutePath(), item->text());
    emit sigUpdateRecord(dayList->row(item), path);
}

void StatisticsWidget::slotUpdateRecord(bool ok)
{
    Q_UNUSED(ok)
    if (!isBuilt())
        return;
    updateGroupsList(true);
    redrawCurrentPage();
}

// With block set, clearing and refilling the box do not reach groupChanged, which would redraw the
// page for passing selections. shownGroupName is therefore set by hand.
void StatisticsWidget::updateGroupsList(bool block)
{
    ResStatisticsParam* m = model();
    {
        const QSignalBlocker blocker(block ? groupBox : nullptr);
        groupBox->clear();
        groupBox->addItems(m->getGroups());
        m->shownGroupName = groupBox->currentText();
    }
    // Outside the blocker on purpose: on the running day the group in production is selected, and
    // a change of text goes through groupChanged, which stores the name and redraws.
    if (dayList->currentRow() == 0)
        groupBox->setCurrentIndex(groupBox->findText(m->curGroupName, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void StatisticsWidget::groupChanged(const QString& text)
{
    model()->shownGroupName = text;
    redrawCurrentPage();
}

// Uses cameraTabWidget unchecked, so callers make sure that the page is built.
void StatisticsWidget::redrawCurrentPage()
{
    if (auto* tab = qobject_cast<CamereaTabWidget*>(cameraTabWidget->currentWidget()))
        tab->updateData();
}

void StatisticsWidget::checkUpdate()
{
    if (!isBuilt() || dayList->currentRow() != 0)
        return;
    model()->showLiveDay();
    redrawCurrentPage();
}

// This is also the way out of the screen: it hides in every case, whether the hours were applied,
// refused or never asked about. applyShiftHours runs only after a yes that execOwn lets count.
void StatisticsWidget::SlotConfirm()
{
    QJsonObject json;
    json.insert(QStringLiteral("morningsStart"), morningStartBox->currentIndex());
    json.insert(QStringLiteral("morningsEnd"), morningEndBox->currentIndex());
    json.insert(QStringLiteral("nightStart"), nightStartBox->currentIndex());
    json.insert(QStringLiteral("nightEnd"), nightEndBox->currentIndex());
    ResStatisticsParam* m = model();
    if (m->checkParam(json)) {
        ChooseBox box(this, 750, 370);
        box.setText(gaLanStr[234][gLan]);
        QString why;
        if (execOwn(box) && !m->applyShiftHours(json, &why)) {
            WarnBox failed(this);
            failed.setText(tr("班次时间未能保存，仍为原来的时间。\n%1").arg(why));
            failed.exec();
        }
    }
    hide();
}

void StatisticsWidget::SlotExportData()
{
    if (!isExportIdle) {
        WarnBox box(nullptr);
        box.setText(gaLanStr[654][gLan]);
        box.exec();
        return;
    }
    // Each round looks for the export disk again. A yes to the question repeats the search, so a
    // disk plugged in meanwhile is found; a no ends the attempt.
    for (;;) {
        const QString mountPoint = FindAU();
        if (mountPoint.isEmpty()) {
            ChooseBox ask(this, 750, 370);
            ask.setText(gaLanStr[320][gLan]);
            if (execOwn(ask))
                continue;
            return;
        }
        DateSeletDialog dialog(nullptr);
        if (execOwn(dialog)) {
            // Cleared before the signal and the message box. The box runs an event loop in which a
            // short export can already finish and set the flag back; clearing it afterwards would
            // block later exports.
            isExportIdle = false;
            emit sigExportData(dialog.getDays(), mountPoint);
            WarnBox box(this);
            box.setText(tr("开始生产统计数据导出\n导出进度可在主界面右下角查看"));
            box.exec();
        }
        return;
    }
}

void StatisticsWidget::exportFinished(bool ok)
{
    // Set before the message box, so a new export is possible even while the result is still on
    // display.
    isExportIdle = true;
    model()->setTimer(gpWPara && gpWPara->isUseStatistics != 0);
    emit sigExportDataFinish(ok);
    WarnBox box(this);
    box.setText(ok ? gaLanStr[147][gLan] : tr("生产统计数据导出失败！"));
    box.exec();
}

// The settings panel's operation-record page: a list of days and the
// chosen day's records, read only.
#include <QDate>
#include <QHeaderView>
#include <QListWidget>
#include <QMutexLocker>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlTableModel>
#include <QTableView>

#include "core/main.h"
#include "monitor/recordlog.h"
#include "net/recordanswer.h"
#include "settings/columnreorderproxymodel.h"
#include "settings/recorddays.h"
#include "settings/wizardparawidget.h"

namespace {

const int kRecordPage = 5;
const QString kDayConnection = QStringLiteral("dbList");

} // namespace

void WizardParaWidget::buildRecordPage()
{
    QFont font(QStringLiteral("wqy-microhei"));
    font.setPixelSize(25);
    recordDays = new QListWidget(this);
    recordDays->setGeometry(5, 50, 200, 795);
    recordDays->setFont(font);
    connect(recordDays, &QListWidget::itemClicked, this, &WizardParaWidget::UpdateRecord);
    recordTable = new QTableView(this);
    recordTable->setGeometry(205, 50, 1600, 795);
    recordTable->setFont(font);
    recordTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    recordTable->verticalScrollBar()->setStyleSheet(QStringLiteral(
        "QScrollBar:vertical{width:30px;background:transparent;background-color:rgb(246, 248, 248);margin:2px,2px,"
        "2px,2px;padding-top:30px;padding-bottom:30px;}QScrollBar::handle{background:lightgray; border:2px solid "
        "transparent; border-radius:5px;}"));
    mPageWidgets.push_back({recordDays, kRecordPage});
    mPageWidgets.push_back({recordTable, kRecordPage});
    // Registered once under its own name, with no file yet; UpdateRecord hands it to
    // RecordDays::openDay when an older day is chosen.
    QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), kDayConnection);
}

// Taken down from the reader to the source: the view lets go of the proxy, the proxy goes before
// the model it reads, and the model before the connection, because Qt warns and breaks queries
// when a connection is removed while still in use. A second call finds nothing left to do.
void WizardParaWidget::closeRecordDays()
{
    if (recordTable)
        recordTable->setModel(nullptr);
    mRecordProxy.reset();
    mRecordModel.reset();
    if (QSqlDatabase::contains(kDayConnection)) {
        // The false keeps Qt from opening the connection just to close it. The handle is a
        // temporary, gone before removeDatabase runs.
        QSqlDatabase::database(kDayConnection, false).close();
        QSqlDatabase::removeDatabase(kDayConnection);
    }
}

void WizardParaWidget::SlotToRecord()
{
    if (curPage == kRecordPage)
        return;
    recordDays->clear();
    // The open log's day, not the clock's: up to a minute after midnight the
    // log still holds the day that has ended.
    QDate open;
    {
        // The lock covers only the copying of the date; the list of days is built after its
        // release.
        QMutexLocker held(&OpenRecordDay::lock());
        open = OpenRecordDay::get();
    }
    recordDays->addItems(RecordDays::list(open.toString(QStringLiteral("yyyy-MM-dd")), RecordLog::kDayDir));
    recordDays->setCurrentRow(0);
    // setCurrentRow does not emit itemClicked, so the first day is loaded by hand. An empty list
    // gives a null item, which leaves the table without a model.
    UpdateRecord(recordDays->item(0));
    curPage = kRecordPage;
    DoChangePage();
}

void WizardParaWidget::UpdateRecord(QListWidgetItem* item)
{
    recordTable->setModel(nullptr);
    mRecordProxy.reset();
    mRecordModel.reset();
    if (!item)
        return;
    // Row 0 is taken for the open day and read over the "dbRecord" connection; a lower row opens
    // the day named by its text.
    if (recordDays->currentRow() == 0) {
        mRecordModel = RecordDays::model(QSqlDatabase::database(QStringLiteral("dbRecord"), false));
    } else {
        QSqlDatabase db = QSqlDatabase::database(kDayConnection, false);
        if (!RecordDays::openDay(db, RecordLog::kDayDir, item->text()))
            return;
        mRecordModel = RecordDays::model(db);
    }
    mRecordProxy = std::make_unique<ColumnReorderProxyModel>();
    mRecordProxy->setSourceModel(mRecordModel.get());
    recordTable->setModel(mRecordProxy.get());
    recordTable->verticalHeader()->hide();
    // Taking the model away dropped the view's columns, so hiding and widths are set again for the
    // new model.
    recordTable->setColumnHidden(4, true);
    const int widths[] = {120, 125, 125, 1205};
    for (int c = 0; c < 4; ++c)
        recordTable->setColumnWidth(c, widths[c]);
}

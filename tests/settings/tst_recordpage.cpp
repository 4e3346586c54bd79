// The operation-record page: the day list, the live log for today, old day
// files upgraded in place, and the column order of the shown table.
#include <QDir>
#include <QListWidget>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

#include "monitor/recordlog.h"
#include "settings/columnreorderproxymodel.h"
#include "settings/recorddays.h"
#include "settings/settingspages.h"
#include "settings/wizardparawidget.h"
#include "testdb.h"
#include "windowfixture.h"

namespace {

// Tests the record page from its parts up to the whole panel: first the column proxy and the day
// list alone, then the page inside a built window. The page tests create SettingsPages, publish it
// through gpPageHooks, build the window, write a row with InsertRecord and then drive the panel's
// slots directly. The helpers here turn lists, tables and database schemas into string lists, so
// that one comparison checks both content and order.
QStringList listed(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

// The shown rows of a table, cells joined by "|", hidden columns left out.
QStringList shownRows(const QTableView* view)
{
    QStringList out;
    const QAbstractItemModel* m = view->model();
    // A view without a model counts as having no rows; the page leaves its table in that state for
    // a day that cannot be read.
    if (!m)
        return out;
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m->columnCount(); ++c) {
            if (!view->isColumnHidden(c))
                cells << m->index(r, c).data().toString();
        }
        out << cells.join(QLatin1Char('|'));
    }
    return out;
}

QStringList columnsOf(const QString& file)
{
    QStringList out;
    TestDb db(file);
    for (const QStringList& row : db.rows(QStringLiteral("pragma table_info(RECORD)")))
        out << row.value(1);
    return out;
}

} // namespace

class TestRecordPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { WindowFixture::initProgram(); }
    void init();
    void cleanup();

    void columnOrder_data();
    void columnOrder();
    void dayList();
    void pageShowsTodayAndUpgradesOldDays();
    void pageListsARowUnderItsDayAfterMidnight();

private:
    std::unique_ptr<WindowFixture> f;
    // Owns the object that gpPageHooks points to; stays null in the tests that need no window.
    std::unique_ptr<SettingsPages> pages;
};

void TestRecordPage::init()
{
    // Runs before every test function and every data row, so no window or parameter state is
    // carried over through the fixture.
    f = std::make_unique<WindowFixture>();
    QVERIFY2(f->inst->isValid(), qPrintable(f->inst->error()));
}

void TestRecordPage::cleanup()
{
    // The window goes before the pages it was built with. Left to member destruction the order
    // would be the reverse, since pages is declared last.
    f.reset();
    pages.reset();
}

void TestRecordPage::columnOrder_data()
{
    QTest::addColumn<int>("shown");
    QTest::addColumn<int>("source");
    // Source column 4 moves to place 1, and source columns 1 to 3 each shift one place right to
    // make room: shown 2 reads source 1. From column 5 on nothing moves.
    QTest::newRow("time") << 0 << 0;
    QTest::newRow("user name") << 1 << 4;
    QTest::newRow("user level") << 2 << 1;
    QTest::newRow("content") << 3 << 2;
    QTest::newRow("type") << 4 << 3;
    QTest::newRow("further column") << 5 << 5;
}

// Data and headers of a shown column come from the same source column, in
// both directions of the mapping.
void TestRecordPage::columnOrder()
{
    QFETCH(int, shown);
    QFETCH(int, source);
    // Six columns, one more than the reordered five, so that a column past the mapping is covered
    // too.
    QStandardItemModel model(2, 6);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 6; ++c)
            model.setItem(r, c, new QStandardItem(QStringLiteral("r%1c%2").arg(r).arg(c)));
    for (int c = 0; c < 6; ++c)
        model.setHeaderData(c, Qt::Horizontal, QStringLiteral("h%1").arg(c));
    ColumnReorderProxyModel proxy;
    proxy.setSourceModel(&model);
    QCOMPARE(proxy.index(1, shown).data().toString(), QStringLiteral("r1c%1").arg(source));
    QCOMPARE(proxy.headerData(shown, Qt::Horizontal).toString(), QStringLiteral("h%1").arg(source));
    QCOMPARE(proxy.mapToSource(proxy.index(1, shown)), model.index(1, source));
    QCOMPARE(proxy.mapFromSource(model.index(1, source)), proxy.index(1, shown));
}

// Today first, then the files newest first, a file named after today
// again among them.
void TestRecordPage::dayList()
{
    QVERIFY(QDir().mkpath("RECORD"));
    // With the folder empty, today is still listed: its entry does not depend on a file.
    QCOMPARE(RecordDays::list("2026-05-02", "RECORD"), QStringList{"2026-05-02"});
    // Opening a TestDb is enough to create the file. The days are made out of order, so creation
    // order cannot pass for the expected sorting.
    for (const char* day : {"2026-04-30", "2026-05-02", "2026-05-01"})
        QVERIFY(TestDb(QStringLiteral("RECORD/%1.db").arg(QLatin1String(day))).isOpen());
    QCOMPARE(RecordDays::list("2026-05-02", "RECORD"),
             (QStringList{"2026-05-02", "2026-05-02", "2026-05-01", "2026-04-30"}));
}

void TestRecordPage::pageShowsTodayAndUpgradesOldDays()
{
    QVERIFY(QDir().mkpath("RECORD"));
    {
        // The old three-column layout, without recordtype and accountName. The block closes this
        // connection before the page opens the same file.
        TestDb old("RECORD/2026-03-12.db");
        old.exec("create table RECORD (recordtime TEXT, recordpassword TEXT, remarks TEXT)");
        old.exec("insert into RECORD values ('08.00.00', 'operator', 'early')");
        old.exec("insert into RECORD values ('09.30.00', 'admin', 'later')");
    }
    QVERIFY(QDir().mkpath("RECORD/2026-03-11.db")); // not a file: shows nothing
    pages = std::make_unique<SettingsPages>();
    // Set before build(1), while pages keeps the ownership.
    gpPageHooks = pages.get();
    f->build(1);
    f->win->InsertRecord(QStringLiteral("live row"), QStringLiteral("operate"));
    WizardParaWidget* panel = pages->panel();

    panel->SlotToRecord();
    QCOMPARE(panel->curPage, 5);
    const QString today = Clock::currentDateTime().date().toString("yyyy-MM-dd");
    QCOMPARE(listed(panel->recordDays), (QStringList{today, "2026-03-12", "2026-03-11"}));
    QCOMPARE(panel->recordDays->currentRow(), 0);
    const QStringList live = shownRows(panel->recordTable);
    // The pattern is anchored at the end because content is the last visible column; the type
    // column after it is hidden and left out by shownRows().
    QVERIFY2(!live.filter(QRegularExpression("\\|live row$")).isEmpty(), qPrintable(live.join('\n')));

    panel->recordDays->setCurrentRow(1);
    panel->UpdateRecord(panel->recordDays->item(1));
    // The upgrade keeps the old columns in place and appends the two new ones, which gives the
    // source order that the column proxy expects.
    QCOMPARE(columnsOf("RECORD/2026-03-12.db"),
             (QStringList{"recordtime", "recordpassword", "remarks", "recordtype", "accountName"}));
    // The later row comes first. The empty second cell is accountName, source column 4, which rows
    // written before the upgrade do not have.
    QCOMPARE(shownRows(panel->recordTable), (QStringList{"09.30.00||admin|later", "08.00.00||operator|early"}));
    const QAbstractItemModel* shown = panel->recordTable->model();
    QCOMPARE(shown->headerData(0, Qt::Horizontal).toString(), gaLanStr[288][gLan]);
    QCOMPARE(shown->headerData(1, Qt::Horizontal).toString(), QStringLiteral("用户名"));
    QCOMPARE(shown->headerData(2, Qt::Horizontal).toString(), gaLanStr[289][gLan]);
    QCOMPARE(shown->headerData(3, Qt::Horizontal).toString(), gaLanStr[290][gLan]);
    // Shown column 4 is recordtype, source column 3.
    QVERIFY(panel->recordTable->isColumnHidden(4));

    // Entering the page again while it is shown changes nothing.
    panel->SlotToRecord();
    // A reload would have put the selection back on today, row 0.
    QCOMPARE(panel->recordDays->currentRow(), 1);
    QCOMPARE(shownRows(panel->recordTable).size(), 2);

    panel->recordDays->setCurrentRow(2);
    panel->UpdateRecord(panel->recordDays->item(2));
    // The model is dropped, so the rows of the day chosen before do not stay on screen under this
    // one.
    QVERIFY(!panel->recordTable->model());
    QVERIFY(QFileInfo("RECORD/2026-03-11.db").isDir());
}

// A row written after midnight, before the log's minute check has come, goes
// under the day on which it was written: the page lists that day first with
// the row, and the ended day without it; the check changes nothing after.
void TestRecordPage::pageListsARowUnderItsDayAfterMidnight()
{
    // Time now moves only through advance(), which keeps the dates below exact.
    Clock::setFrozen(true);
    const QDateTime noon(QDate(2026, 3, 14), QTime(12, 0));
    // Shifts the clock by the distance to noon, which is negative when the current time is already
    // past it.
    Clock::advance(noon.toMSecsSinceEpoch() - Clock::nowMs());
    pages = std::make_unique<SettingsPages>();
    gpPageHooks = pages.get();
    f->build(1);
    // 12 h and 5 s are 43,205,000 ms, which still fits an int.
    Clock::advance((12 * 3600 + 5) * 1000); // 00:00:05 of the next day
    f->win->InsertRecord(QStringLiteral("late"), QStringLiteral("run"));
    WizardParaWidget* panel = pages->panel();
    const QRegularExpression late(QStringLiteral("\\|late$"));

    // The same expectations hold twice: before the date check has run, and after it.
    for (bool checked : {false, true}) {
        if (checked) {
            f->win->SlotCheckDate();
            // Leaves page 5 in name only, so that the next SlotToRecord() enters the page anew
            // instead of keeping what it shows.
            panel->curPage = 0;
        }
        panel->SlotToRecord();
        QCOMPARE(listed(panel->recordDays), (QStringList{"2026-03-15", "2026-03-14"}));
        QCOMPARE(panel->recordDays->currentRow(), 0);
        QVERIFY(!shownRows(panel->recordTable).filter(late).isEmpty());
        // The ended day must not hold the row, or it would be listed under both days.
        panel->recordDays->setCurrentRow(1);
        panel->UpdateRecord(panel->recordDays->item(1));
        QVERIFY(shownRows(panel->recordTable).filter(late).isEmpty());
    }
}

QTEST_MAIN(TestRecordPage)
#include "tst_recordpage.moc"

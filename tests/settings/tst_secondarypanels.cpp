// The help viewer's paging over fixture pages (none included), the
// camera-order panel's refusal of a camera chosen twice and its order the
// disk did not take, and the rows of the configuration list.
#include <QImage>
#include <QScopeGuard>
#include <QtTest>
#include <memory>

#include "core/main.h"
#include "core/maininit.h"
#include "diskfaults.h"
#include "modalanswerer.h"
#include "monitor/pagehooks.h"
#include "settings/hardwareconfigurationwidget.h"
#include "settings/helpwidget.h"
#include "settings/widgetchangecamera.h"
#include "testdb.h"
#include "testinstall.h"
#include "userwarnings.h"
#include "vision/cameramanager.h"
#include "widgets/indexbutton.h"
#include "widgets/warnbox.h"

namespace {

// count pages "p00.png".. in the folder, each a picture of its own width.
void writePages(const QString& folder, int count)
{
    QDir().mkpath(folder);
    for (int k = 0; k < count; ++k) {
        QImage page(10 + k, 10, QImage::Format_RGB32);
        page.fill(Qt::white);
        // The zero-padded number makes name order equal page order: unpadded, p10 would sort
        // before p2.
        page.save(QStringLiteral("%1/p%2.png").arg(folder).arg(k, 2, 10, QLatin1Char('0')));
    }
}

} // namespace

class TestSecondaryPanels : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void helpPaging_data();
    void helpPaging();
    void helpWithoutPages();
    void helpFolderByLanguage();
    void repeatedCamera_data();
    void repeatedCamera();
    void panelRefusesARepeat();
    void panelTellsAnOrderNotStored();
    void configurationRows();

private:
    // Lives for one test or data row: init() builds it and cleanup() drops it, so files written by
    // one case don't reach the next.
    std::unique_ptr<TestInstall> mInst;
};

void TestSecondaryPanels::initTestCase()
{
    main_init();
    // Language 1 selects the help-en folder and the column of gaLanStr that the expected texts are
    // read from.
    gLan = 1;
    gShowW = 1920;
    gShowH = 1080;
}

void TestSecondaryPanels::init()
{
    mInst = std::make_unique<TestInstall>();
    QVERIFY2(mInst->isValid(), qPrintable(mInst->error()));
    // The page index is a global that outlives the widget, so it is put back before each data row.
    gHelpC = 0;
}

void TestSecondaryPanels::cleanup()
{
    mInst.reset();
}

void TestSecondaryPanels::helpPaging_data()
{
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("start");
    QTest::addColumn<QString>("slot");
    QTest::addColumn<int>("page");
    QTest::newRow("next") << 3 << 0 << "SlotNext" << 1;
    QTest::newRow("next on the last wraps") << 3 << 2 << "SlotNext" << 0;
    QTest::newRow("previous on the first wraps") << 3 << 0 << "SlotLast" << 2;
    QTest::newRow("alarm page") << 8 << 0 << "SlotAlarm" << 6;
    // The alarm page is index 6; with 3 pages the last index is 2, so the jump stops there.
    QTest::newRow("alarm with fewer pages: the last") << 3 << 0 << "SlotAlarm" << 2;
    // A plain (6 + 1) % 3 would give 1; the row demands 0, so a stale index past the end goes on
    // to the first page.
    QTest::newRow("index beyond the pages") << 3 << 6 << "SlotNext" << 0;
    // 52 files are written but 50 count: index 49 is the last page, and next gives 0, not 50.
    QTest::newRow("only the first 50 pages") << 52 << 49 << "SlotNext" << 0;
    QTest::newRow("previous within 50") << 52 << 0 << "SlotLast" << 49;
}

void TestSecondaryPanels::helpPaging()
{
    QFETCH(int, pages);
    QFETCH(int, start);
    QFETCH(QString, slot);
    QFETCH(int, page);
    writePages(QStringLiteral("help-en"), pages);
    HelpWidget help(nullptr);
    QCOMPARE(help.pageCount(), std::min(pages, 50));
    // Set after construction, so the row's start holds whatever the constructor does to the index.
    gHelpC = start;
    // Called by name from the data row; invokeMethod returns false for an unknown slot, so a
    // misspelt name fails here.
    QVERIFY(QMetaObject::invokeMethod(&help, slot.toLatin1().constData()));
    QCOMPARE(gHelpC, page);
    QCOMPARE(help.currentPage(), page);
}

void TestSecondaryPanels::helpWithoutPages()
{
    HelpWidget help(nullptr);
    QCOMPARE(help.pageCount(), 0);
    // A start other than 0 shows that the slots leave the index alone when there are no pages.
    gHelpC = 6;
    help.SlotNext();
    help.SlotLast();
    help.SlotAlarm();
    QCOMPARE(gHelpC, 6);
    QCOMPARE(help.currentPage(), 0);
    help.resize(400, 300);
    QImage shot(help.size(), QImage::Format_RGB32);
    shot.fill(Qt::black);
    // DrawChildren alone leaves out the window background, so the black fill survives unless
    // something is really painted.
    help.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
    QCOMPARE(shot.pixelColor(5, 5), QColor(Qt::black)); // no page drawn
}

void TestSecondaryPanels::helpFolderByLanguage()
{
    QCOMPARE(HelpWidget::pageFolder(0), QStringLiteral("./help/"));
    QCOMPARE(HelpWidget::pageFolder(1), QStringLiteral("./help-en/"));
    QCOMPARE(HelpWidget::pageFolder(3), QStringLiteral("./help-en/"));
    writePages(QStringLiteral("help"), 2);
    // A file that is no picture must not show up in the list of pages.
    TestInstall::writeFile(mInst->path(QStringLiteral("help/notes.txt")), "x");
    QCOMPARE(HelpWidget::pageFiles(QStringLiteral("./help/")), (QStringList{"p00.png", "p01.png"}));
}

void TestSecondaryPanels::repeatedCamera_data()
{
    QTest::addColumn<QVector<int>>("order");
    QTest::addColumn<int>("repeated");
    QTest::newRow("distinct") << QVector<int>{2, 0, 1, 3} << -1;
    QTest::newRow("positions 1 and 3") << QVector<int>{2, 1, 0, 1} << 1;
    // Both 3 and 0 occur twice. The result is the camera, 3, not its position, which would be 0.
    QTest::newRow("first pair wins") << QVector<int>{3, 0, 3, 0} << 3;
    QTest::newRow("one camera") << QVector<int>{0} << -1;
}

void TestSecondaryPanels::repeatedCamera()
{
    QFETCH(QVector<int>, order);
    QFETCH(int, repeated);
    QCOMPARE(WidgetChangeCamera::firstRepeated(order), repeated);
}

void TestSecondaryPanels::panelRefusesARepeat()
{
    // Set before the panel is built, as its order is expected to have one entry per camera.
    numCamera = 4;
    auto restore = qScopeGuard([] { numCamera = 1; });
    WarnBox warn;
    gpWarnBox = &warn;
    // Declared after the box, so it runs first and the global never points at a destroyed box,
    // even when a QCOMPARE returns early.
    auto noBox = qScopeGuard([] { gpWarnBox = nullptr; });
    WidgetChangeCamera panel(nullptr, nullptr);
    QCOMPARE(panel.order(), (QVector<int>{0, 1, 2, 3}));
    panel.combo(0)->setCurrentIndex(1);
    panel.combo(2)->setCurrentIndex(1);
    // Position 1 still holds its initial camera 1, so the two changes make three equal entries.
    QCOMPARE(panel.order(), (QVector<int>{1, 1, 1, 3}));
    panel.show();
    QString seen;
    // Armed before SlotOK(), which does not return until its message is answered.
    ModalAnswerer::answerNext(true, 5000, &seen);
    panel.SlotOK();
    // The repeated camera has index 1 and the text carries 2, one higher.
    QCOMPARE(seen, gaLanStr[361][gLan].arg(2));
    QVERIFY(panel.isVisible());
}

// An order the disk does not take is told, and the panel stays open on the
// order in force; the power-off question does not follow.
void TestSecondaryPanels::panelTellsAnOrderNotStored()
{
    numCamera = 3;
    auto restore = qScopeGuard([] {
        numCamera = 1;
        CameraManager::setApplicationDir(QString());
    });
    CameraManager::setApplicationDir(mInst->dir());
    CameraManager cameras;
    cameras.init();
    const QStringList serials{QStringLiteral("FC20250001"), QStringLiteral("FC20250002"), QStringLiteral("FC20250003")};
    // Whatever init() found is replaced by three known cameras, whose serials are then stored as
    // the order in force.
    cameras.cameras.clear();
    for (const QString& sn : serials) {
        _cameraInfo info;
        info.setSerial(sn);
        info.pluginKey = QStringLiteral("folder");
        cameras.cameras << info;
    }
    cameras.resetCameraSN();
    cameras.saveCameraSN();
    auto rows = [] {
        // Opened anew on each call, so the rows come from the database and not from the manager's
        // memory.
        const TestDb db(QStringLiteral("SN.db"));
        QStringList out;
        for (int i = 0; i < 3; ++i)
            out << db.value(QStringLiteral("serialNB%1").arg(i));
        return out;
    };
    QCOMPARE(rows(), serials);

    WidgetChangeCamera panel(nullptr, nullptr);
    // Swapping the outer two gives 2, 1, 0, which has no repeat, so the refusal of repeats does
    // not step in.
    panel.combo(0)->setCurrentIndex(2);
    panel.combo(2)->setCurrentIndex(0);
    QCOMPARE(panel.order(), (QVector<int>{2, 1, 0}));
    panel.show();
    UserWarnings warned;
    {
        // The limit lasts to the closing brace; the later save needs it gone.
        FileSizeLimit full(1024);
        // Without the limit in force the save could succeed and the checks below would test
        // nothing.
        QVERIFY(full.isSet());
        panel.SlotOK();
    }
    QCOMPARE(warned.texts.size(), 1);
    QVERIFY2(warned.texts.first().startsWith(QStringLiteral("SN.db 无法保存：")), qPrintable(warned.texts.first()));
    QVERIFY(panel.isVisible());
    QCOMPARE(panel.order(), (QVector<int>{0, 1, 2}));
    // The order in memory must stay in step with the rows on disk after the failed save.
    QCOMPARE(cameras.savedSerials.toList(), serials);
    QCOMPARE(rows(), serials);

    // The panel fell back to 0, 1, 2, so the swap is chosen again.
    panel.combo(0)->setCurrentIndex(2);
    panel.combo(2)->setCurrentIndex(0);
    panel.SlotOK();
    QVERIFY(!panel.isVisible());
    // Row i holds the serial of the camera chosen at position i: order 2, 1, 0 puts the third
    // serial first.
    QCOMPARE(rows(), (QStringList{serials[2], serials[1], serials[0]}));
    // Still the one warning from the failed attempt; the successful save adds none.
    QCOMPARE(warned.texts.size(), 1);
}

void TestSecondaryPanels::configurationRows()
{
    // Tabs split the fields and underscores become spaces: "Disk_size", "64_GB", "extra" gives
    // "Disk size" and "64 GB", the third field dropped. The blank line makes no row, and a missing
    // value is empty with or without its tab.
    QVERIFY(TestInstall::writeFile(mInst->path(QStringLiteral("conf.txt")),
                                   "CPU\tCore_i5\n\nCount\t\nDisk_size\t64_GB\textra\nNote\n"));
    QList<QPair<QString, QString>> rows;
    HardwareConfigurationWidget::loadConfiguration(rows);
    const QList<QPair<QString, QString>> expected{
        {"CPU", "Core i5"}, {"Count", ""}, {"Disk size", "64 GB"}, {"Note", ""}};
    QCOMPARE(rows, expected);
    HardwareConfigurationWidget list(nullptr);
    QVERIFY(list.isHidden());
}

// Supplies the main() with the QApplication that widgets need; the moc include follows because the
// Q_OBJECT class is declared in this source file.
QTEST_MAIN(TestSecondaryPanels)
#include "tst_secondarypanels.moc"

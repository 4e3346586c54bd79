// The multi-detection IO assignment: the rules of its output boxes and
// trigger inputs, loading stored values, and the page drawn for 4
// detections.
#include <QImage>
#include <QtTest>
#include <memory>

#include "core/main.h"
#include "core/maininit.h"
#include "core/wizardpara.h"
#include "modalanswerer.h"
#include "settings/ioassignment.h"
#include "settings/iowidget.h"
#include "settings/wizardparawidget.h"
#include "testinstall.h"
#include "widgets/indexbutton.h"
#include "widgets/numberinput.h"
#include "widgets/warnbox.h"

namespace {

// The boxes of rows 0..n-1 as text: 'x' owned, '-' disabled, '.' free.
QStringList boxes(const IOAssignment& io)
{
    QStringList rows;
    for (int d = 0; d < io.detectNum; ++d) {
        QString row;
        for (int k = 0; k < io.detectNum; ++k)
            row += io.isOwned(d, k) ? QLatin1Char('x') : io.isDisabled(d, k) ? QLatin1Char('-') : QLatin1Char('.');
        rows << row;
    }
    return rows;
}

} // namespace

class TestIOPage : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void outputRules_data();
    void outputRules();
    void lowerCountDropsAssignments();
    void triggerCascade();
    void triggersTheOrderCanServe_data();
    void triggersTheOrderCanServe();
    void loadRepairsStoredValues();
    void pageForFourDetections();
    void confirmNeedsTheLastOutput();

private:
    std::unique_ptr<TestInstall> mInst;
    std::unique_ptr<WizardPara> mPara;
    std::unique_ptr<WizardPara> mBak;
};

void TestIOPage::initTestCase()
{
    main_init();
    gLan = 1;
}

void TestIOPage::init()
{
    mInst = std::make_unique<TestInstall>();
    QVERIFY2(mInst->isValid(), qPrintable(mInst->error()));
    mPara = std::make_unique<WizardPara>();
    mBak = std::make_unique<WizardPara>();
    gpWPara = mPara.get();
    gpWParaBak = mBak.get();
}

void TestIOPage::cleanup()
{
    gpWPara = nullptr;
    gpWParaBak = nullptr;
    mPara.reset();
    mBak.reset();
    mInst.reset();
}

using Clicks = QVector<QVector<int>>; // detection, output, state
void TestIOPage::outputRules_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<Clicks>("clicks");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("row 1 owns output 2") << 5 << Clicks{{1, 2, 1}}
                                         << QStringList{"..---", "..x..", "---..", "---..", "---.."};
    QTest::newRow("row 1 also owns output 1")
        << 5 << Clicks{{1, 2, 1}, {1, 1, 1}} << QStringList{".----", ".xx..", "---..", "---..", "---.."};
    QTest::newRow("a blocked box cannot be checked")
        << 4 << Clicks{{1, 2, 1}, {0, 3, 1}, {2, 0, 1}} << QStringList{"..--", "..x.", "---.", "---."};
    QTest::newRow("unchecking keeps other blocks")
        << 5 << Clicks{{0, 0, 1}, {2, 3, 1}, {2, 3, 0}} << QStringList{"x....", "-....", "-....", "-....", "-...."};
    QTest::newRow("one owner per output")
        << 4 << Clicks{{3, 3, 1}, {2, 3, 1}} << QStringList{"...-", "...-", "...-", "...x"};
    QTest::newRow("hidden output") << 3 << Clicks{{0, 5, 1}} << QStringList{"...", "...", "..."};
}

void TestIOPage::outputRules()
{
    QFETCH(int, n);
    QFETCH(Clicks, clicks);
    QFETCH(QStringList, expected);
    IOAssignment io;
    io.setDetectNum(n);
    for (const QVector<int>& c : clicks)
        io.setOwned(c[0], c[1], c[2] != 0);
    QCOMPARE(boxes(io), expected);
}

void TestIOPage::lowerCountDropsAssignments()
{
    IOAssignment io;
    io.setDetectNum(5);
    QVERIFY(io.setOwned(0, 0, true));
    QVERIFY(io.setOwned(2, 3, true));
    QVERIFY(io.setOwned(4, 4, true));
    io.setDetectNum(3);
    QCOMPARE(QVector<int>(io.owner, io.owner + 8), (QVector<int>{0, -1, -1, -1, -1, -1, -1, -1}));
    io.setDetectNum(5);
    QCOMPARE(boxes(io), (QStringList{"x....", "-....", "-....", "-....", "-...."}));
    io.reset();
    QVERIFY(!io.lastOutputOwned());
}

void TestIOPage::triggerCascade()
{
    IOAssignment io;
    io.setDetectNum(4);
    io.setTrigger(1, 1);
    io.setTrigger(2, 3);
    QCOMPARE(io.trigger[3], 3);
    io.setTrigger(0, 2);
    QCOMPARE(QVector<int>(io.trigger, io.trigger + 4), (QVector<int>{2, 2, 3, 3}));
    QCOMPARE(io.first[1], 2);
    // An input below the row's list or beyond N is refused.
    io.setTrigger(1, 1);
    io.setTrigger(2, 4);
    QCOMPARE(QVector<int>(io.trigger, io.trigger + 4), (QVector<int>{2, 2, 3, 3}));
    // With N = 2 only inputs 0 and 1 are listed.
    io.setDetectNum(2);
    for (int d = 0; d < 8; ++d)
        QVERIFY(io.trigger[d] <= 1 && io.first[d] <= 1);
}

// In fixed order only input 0 opens a cycle and an input with no cycle open
// does nothing: the rows up to the owner of the first step offer input 0
// alone (a stored trigger beyond it comes back to 0, a pick of it is
// refused); by input every row offers inputs up to N - 1.
void TestIOPage::triggersTheOrderCanServe_data()
{
    QTest::addColumn<int>("ordered");
    QTest::addColumn<QVector<int>>("owners"); // by output, N = its size
    QTest::addColumn<QVector<int>>("stored"); // triggers by row
    QTest::addColumn<QVector<int>>("loaded"); // triggers after loading
    QTest::addColumn<QVector<int>>("last");   // last input offered by row

    QTest::newRow("2 steps, by input") << 0 << QVector<int>{0, 1} << QVector<int>{1, 1} << QVector<int>{1, 1}
                                       << QVector<int>{1, 1};
    QTest::newRow("2 steps, in order") << 1 << QVector<int>{0, 1} << QVector<int>{1, 1} << QVector<int>{0, 1}
                                       << QVector<int>{0, 1};
    QTest::newRow("3 steps, in order, row 0 owns nothing")
        << 1 << QVector<int>{1, 1, 2} << QVector<int>{2, 2, 2} << QVector<int>{0, 0, 2} << QVector<int>{0, 0, 2};
    QTest::newRow("4 steps, in order, row 0 owns two") << 1 << QVector<int>{0, 0, 1, 2} << QVector<int>{1, 2, 3, 3}
                                                       << QVector<int>{0, 2, 3, 3} << QVector<int>{0, 3, 3, 3};
}

void TestIOPage::triggersTheOrderCanServe()
{
    QFETCH(int, ordered);
    QFETCH(QVector<int>, owners);
    QFETCH(QVector<int>, stored);
    QFETCH(QVector<int>, loaded);
    QFETCH(QVector<int>, last);
    const int n = owners.size();
    WizardPara p;
    p.detectNum = n;
    p.isOrderdetect = ordered;
    for (int k = 0; k < 8; ++k) {
        p.CurOutDetectNo[k] = k < n ? owners[k] : -1;
        p.CurDetectTrigin[k] = k < n ? stored[k] : stored.last();
    }
    IOAssignment io;
    io.load(p);
    QCOMPARE(QVector<int>(io.trigger, io.trigger + n), loaded);
    QVector<int> offered;
    for (int d = 0; d < n; ++d)
        offered << io.lastInput(d);
    QCOMPARE(offered, last);
    // A pick beyond the row's list is refused.
    io.setTrigger(0, n - 1);
    QCOMPARE(io.trigger[0], last[0] == 0 ? 0 : n - 1);
    // Switching the order frees the rows.
    io.setOrdered(false);
    for (int d = 0; d < n; ++d)
        QCOMPARE(io.lastInput(d), n - 1);
}

void TestIOPage::loadRepairsStoredValues()
{
    WizardPara p;
    p.detectNum = 12;
    const int owners[8] = {1, 0, 9, -7, 3, 3, 3, 7};
    const int triggers[8] = {3, 1, 20, -2, 5, 5, 6, 7};
    std::copy(owners, owners + 8, p.CurOutDetectNo);
    std::copy(triggers, triggers + 8, p.CurDetectTrigin);
    p.CutOutputMode[2] = 17;
    IOAssignment io;
    io.load(p);
    QCOMPARE(io.detectNum, 8);
    // Output 1's owner 0 would come before output 0's owner 1: dropped.
    QCOMPARE(QVector<int>(io.owner, io.owner + 8), (QVector<int>{1, -1, -1, -1, 3, 3, 3, 7}));
    QCOMPARE(QVector<int>(io.trigger, io.trigger + 8), (QVector<int>{3, 3, 7, 7, 7, 7, 7, 7}));
    QCOMPARE(io.cutMode[2], 0);
}

void TestIOPage::pageForFourDetections()
{
    mPara->sysFun = 3;
    mPara->detectNum = 4;
    const int owners[8] = {0, 1, 1, 3, -1, -1, -1, -1};
    std::copy(owners, owners + 8, mPara->CurOutDetectNo);
    *mBak = *mPara;
    WizardParaWidget panel(nullptr);
    IOWidget* page = panel.ioWidget;
    page->show();
    QCOMPARE(page->countCombo()->currentIndex(), 2);
    for (int d = 0; d < 8; ++d)
        QCOMPARE(page->triggerCombo(d)->isVisibleTo(page), d < 4);
    QVERIFY(page->outputBox(1, 2)->isChecked());
    QVERIFY(!page->outputBox(0, 2)->isCheckable());
    QVERIFY(page->outputBox(3, 3)->isChecked());
    QVERIFY(!page->outputBox(2, 3)->isCheckable()); // between the owners of outputs 2 and 3
    QVERIFY(!page->outputBox(2, 4)->isVisibleTo(page));

    const QImage shot = page->grab().toImage();
    QCOMPARE(shot.size(), QSize(1800, 950));
    // Probes: the band of row 4 (hidden) is one colour; the bands of rows 0
    // and 3 hold drawn widgets; the title band holds text.
    auto uniform = [&shot](QRect r) {
        const QRgb c = shot.pixel(r.topLeft());
        for (int y = r.top(); y <= r.bottom(); y += 3)
            for (int x = r.left(); x <= r.right(); x += 3)
                if (shot.pixel(x, y) != c)
                    return false;
        return true;
    };
    QVERIFY(uniform(QRect(30, 140 + 70 * 4, 1600, 40)));
    QVERIFY(!uniform(QRect(30, 140, 1600, 40)));
    QVERIFY(!uniform(QRect(30, 140 + 70 * 3, 1600, 40)));
    QVERIFY(!uniform(QRect(750, 20, 300, 50)));
    if (qEnvironmentVariableIsSet("MM_SHOT_DIR"))
        shot.save(qEnvironmentVariable("MM_SHOT_DIR") + QStringLiteral("/iopage.png"));
}

void TestIOPage::confirmNeedsTheLastOutput()
{
    mPara->sysFun = 3;
    mPara->detectNum = 3;
    *mBak = *mPara;
    WarnBox warn(nullptr);
    gpWarnBox = &warn;
    auto noBox = qScopeGuard([] { gpWarnBox = nullptr; });
    WizardParaWidget panel(nullptr);
    IOWidget* page = panel.ioWidget;
    page->show();
    page->reset();
    QString seen;
    ModalAnswerer::answerNext(true, 5000, &seen);
    page->accept();
    QCOMPARE(seen, gaLanStr[512][1]);
    QVERIFY(page->isVisible() || !panel.isVisible());
    QCOMPARE(mBak->detectNum, 3);

    page->outputBox(0, 0)->click();
    page->outputBox(1, 2)->click();
    page->cutCombo(1)->setCurrentIndex(4);
    page->countCombo()->setCurrentIndex(1); // 3 detections, unchanged
    page->accept();
    QCOMPARE(mBak->CurOutDetectNo[0], 0);
    QCOMPARE(mBak->CurOutDetectNo[1], -1);
    QCOMPARE(mBak->CurOutDetectNo[2], 1);
    QCOMPARE(mBak->CutOutputMode[1], 4);
    QCOMPARE(mBak->isOrderdetect, 0); // the box shows "not sequential", checked by default
    QVERIFY(!page->isVisible());
}

QTEST_MAIN(TestIOPage)
#include "tst_iopage.moc"

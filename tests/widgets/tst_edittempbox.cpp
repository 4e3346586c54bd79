// Minimum/maximum box and the auto-focus step box.
#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include "kitfixture.h"
#include "padkeys.h"
#include "widgets/edittempbox.h"
#include "widgets/indexbutton.h"

using PadKeys::typeDigit;

// Drives two value boxes through mouse clicks and keypad digits, then reads back field text,
// stored values and emitted signals. Clicking a field makes it the target in the shared pCurEdit,
// and the digits typed next land in that field, so a click has to come before any typing. The two
// tests that click build a KitScreen with a shown page and wait until the window is exposed; the
// other two need no parent and work on values and labels alone.
class TestEditTempBox : public QObject
{
    Q_OBJECT
private slots:
    void typedMaximumClampedOnLeaving();
    void judgeValue_data();
    void judgeValue();
    void scaledDisplay();
    void autoFocusSteps();
};

void TestEditTempBox::typedMaximumClampedOnLeaving()
{
    KitScreen s;
    QWidget page(&s.win);
    page.setGeometry(0, 0, 1920, 1080);
    page.show();
    // The limits are 0 to 100, while the range set below is 10 to 20. The limits bound what the
    // range may become; the range is what the two fields show.
    EditTempBox box(0, 100, 0, 0, &page, QStringLiteral("Temp"), QString(), 0, 1);
    box.move(100, 100);
    box.setValueRange(10, 20);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s.win));
    QCOMPARE(box.minField()->text(), QStringLiteral("10"));

    QTest::mouseClick(box.maxField(), Qt::LeftButton);
    QCOMPARE(pCurEdit, box.maxField());
    typeDigit(1);
    typeDigit(5);
    typeDigit(0);
    // The first digit replaces the old 20 and the rest append: 1, 15, 150. The value may pass the
    // limit of 100 while the field is still being typed in.
    QCOMPARE(box.maxField()->text(), QStringLiteral("150"));
    QCOMPARE(box.getMaxValue(), 150);
    QCOMPARE(box.getMinValue(), 10);

    QTest::mouseClick(box.minField(), Qt::LeftButton); // leaves the maximum field
    // Losing the field is what applies the limit: 150 becomes 100, in the text and in the stored
    // maximum alike.
    QCOMPARE(box.maxField()->text(), QStringLiteral("100"));
    QCOMPARE(box.getMaxValue(), 100);

    // Typing into the minimum field acts on the minimum only.
    typeDigit(7);
    QCOMPARE(box.getMinValue(), 7);
    QCOMPARE(box.getMaxValue(), 100);
}

void TestEditTempBox::judgeValue_data()
{
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("inside");
    QTest::newRow("lower bound") << 10 << true;
    QTest::newRow("upper bound") << 20 << true;
    QTest::newRow("above") << 21 << false;
    QTest::newRow("below") << 9 << false;
}

void TestEditTempBox::judgeValue()
{
    QFETCH(int, value);
    QFETCH(bool, inside);
    EditTempBox box(0, 100, 0, 0, nullptr, QStringLiteral("Temp"), QString(), 0, 1);
    box.setValueRange(10, 20);
    box.setValue(value);
    QCOMPARE(box.judgeValue(), inside);
    // Both start at -1, so a valueRange that wrote nothing would fail the two checks.
    int lo = -1, hi = -1;
    box.valueRange(lo, hi);
    QCOMPARE(lo, 10);
    QCOMPARE(hi, 20);
}

void TestEditTempBox::scaledDisplay()
{
    // The last argument divides for display: 255 shows as 25.5, while set and get calls go on
    // using the undivided number.
    EditTempBox box(0, 1000, 0, 0, nullptr, QStringLiteral("Temp"), QStringLiteral("C"), 2, 10);
    box.setValue(255);
    QCOMPARE(box.valueLabel()->text(), QStringLiteral("25.5"));
    // setValueRange takes values outside the limits as they are, so -50 shows as -5. CheckRange is
    // the step that pulls the range back to 0 and 1000.
    box.setValueRange(-50, 2000);
    QCOMPARE(box.minField()->text(), QStringLiteral("-5"));
    box.CheckRange();
    QCOMPARE(box.getMinValue(), 0);
    QCOMPARE(box.getMaxValue(), 1000);
    QCOMPARE(box.maxField()->text(), QStringLiteral("100"));
}

void TestEditTempBox::autoFocusSteps()
{
    KitScreen s;
    QWidget page(&s.win);
    page.setGeometry(0, 0, 1920, 1080);
    page.show();
    EditAutoFocusBox box(QStringLiteral("Focus"), &page);
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s.win));
    QSignalSpy changes(&box, &EditAutoFocusBox::ValueChange);

    QTest::mouseClick(box.field(), Qt::LeftButton);
    typeDigit(5);
    typeDigit(0);
    typeDigit(0);
    // 500 was typed, yet the field already reads 300 while it still has the focus: this box limits
    // during typing, unlike the maximum field above.
    QCOMPARE(box.field()->text(), QStringLiteral("300"));
    auto* sub = box.findChild<QPushButton*>(QStringLiteral("pCBtnSub"));
    auto* add = box.findChild<QPushButton*>(QStringLiteral("pCBtnAdd"));
    QTest::mouseClick(sub, Qt::LeftButton); // leaving the field reports first
    QTest::mouseClick(add, Qt::LeftButton);
    // Two clicks give three signals. The first argument is the direction, 0 for the edited step
    // itself, -1 and 1 for the two buttons; the second is the step.
    QCOMPARE(changes.size(), 3);
    QCOMPARE(changes.at(0), (QList<QVariant>{0, 300}));
    QCOMPARE(changes.at(1), (QList<QVariant>{-1, 300}));
    QCOMPARE(changes.at(2), (QList<QVariant>{1, 300}));

    // The first argument is a bit mask of the buttons to relabel: 0x01 changes the subtract button
    // and leaves the add button's caption, 0x03 reaches both.
    box.setBtnText(0x01, QStringLiteral("out"), QStringLiteral("in"));
    QCOMPARE(sub->text(), QStringLiteral("out"));
    QCOMPARE(add->text(), QStringLiteral("放大"));
    box.setBtnText(0x03, QStringLiteral("a"), QStringLiteral("b"));
    QCOMPARE(add->text(), QStringLiteral("b"));
}

QTEST_MAIN(TestEditTempBox)
#include "tst_edittempbox.moc"

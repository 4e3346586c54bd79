// Edit fields and the keypad protocol: touching a field makes it the target,
// opens the right pad at the right place, and keys reach the field.
#include <QtTest>

#include "kitfixture.h"
#include "padkeys.h"
#include "widgets/edit.h"
#include "widgets/indexbutton.h"
#include "widgets/numberinput.h"

using PadKeys::typeDigit;

// The tests share the global target pCurEdit and the two pads. Those that touch a pad build their
// own KitScreen, whose end drops the pads, so none inherits a pad's state. Tests of pure text or
// range rules do without a window.
class TestEdit : public QObject
{
    Q_OBJECT
private slots:
    void touchOpensPadBelowAndTypes();
    void padPlacement_data();
    void padPlacement();
    void placementRules_data();
    void placementRules();
    void noFocusFieldNeverTargets();
    void passwordFieldTypesOnShuffledPad();
    void returnTogglesPad();
    void charPadKeepsText();
    void lostPadIsRecreatedAndGoneTargetCleared();
    void rangeClampsText_data();
    void rangeClampsText();
    void deleteValueSetsEmptyFlag_data();
    void deleteValueSetsEmptyFlag();
    void editBoxTypingClamps();
    void editBoxRangeCheck_data();
    void editBoxRangeCheck();
    void editBoxScaledDisplayAndSteps();
    void padLooksAsDrawn();
};

void TestEdit::touchOpensPadBelowAndTypes()
{
    KitScreen s;
    // Covers the whole window, so the pad's position in the page equals its position on the
    // screen.
    QWidget page(&s.win);
    page.setGeometry(0, 0, 1920, 1080);
    page.show();
    Edit field(0, &page, 1);
    field.setGeometry(100, 100, 150, 50);
    field.setText(QStringLiteral("123"));
    field.show();

    QTest::mouseClick(&field, Qt::LeftButton);
    QCOMPARE(pCurEdit, &field);
    QVERIFY(gpNumPad->isVisible());
    QVERIFY(!gpNumCharPad->isVisible());
    QCOMPARE(gpNumPad->parentWidget(), &page);
    // Left edges line up, and the pad starts 5 px under the field: y = 100 + 50 + 5 = 155.
    QCOMPARE(gpNumPad->pos(), QPoint(100, 155));
    QCOMPARE(field.text(), QString()); // opening empties the field

    typeDigit(4);
    QCOMPARE(field.text(), QStringLiteral("4"));
    typeDigit(5);
    QCOMPARE(field.text(), QStringLiteral("45"));
    QTest::mouseClick(gpNumPad->backspaceKey(), Qt::LeftButton);
    QCOMPARE(field.text(), QStringLiteral("4"));
    QTest::mouseClick(gpNumPad->backspaceKey(), Qt::LeftButton);
    // The second backspace has already emptied the field; this one shows that deleting from an
    // empty field does no harm.
    QTest::mouseClick(gpNumPad->backspaceKey(), Qt::LeftButton);
    QCOMPARE(field.text(), QString());
    typeDigit(7); // an emptied field is replaced again
    QCOMPARE(field.text(), QStringLiteral("7"));

    // Confirm ends the typing as a whole: the pad hides, the field loses focus and the target is
    // cleared.
    QTest::mouseClick(gpNumPad->confirmKey(), Qt::LeftButton);
    QVERIFY(!gpNumPad->isVisible());
    QVERIFY(!field.hasFocus());
    QCOMPARE(pCurEdit, nullptr);
}

// Real touches: the pad lands in the reference widget the flags name.
void TestEdit::padPlacement_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<QPoint>("fieldPos");
    QTest::addColumn<QString>("expectedParent");
    QTest::addColumn<QPoint>("expectedPos");
    // The field sits in "inner" (at 40,30 in "mid", which is at 300,200 in "outer").
    QTest::newRow("parent") << 0 << QPoint(10, 20) << "inner" << QPoint(10, 75);
    // Mapped from "inner" into "mid": x = 40 + 10 = 50, y = 30 + 20 + 50 + 5 = 105.
    QTest::newRow("grandparent") << 9 << QPoint(10, 20) << "mid" << QPoint(50, 105);
    // Two levels up: x = 300 + 40 + 10 = 350, y = 200 + 30 + 20 + 55 = 305.
    QTest::newRow("great-grandparent") << 0x10 << QPoint(10, 20) << "outer" << QPoint(350, 305);
    // The pad is 427 wide, and 700 + 427 = 1127 passes the parent's 800, so x is pulled back to
    // 800 - 427 = 373.
    QTest::newRow("right edge of parent") << 0 << QPoint(700, 20) << "inner" << QPoint(800 - 427, 75);
    // The field's top is at 930 in "outer"; below it the pad would end at 985 + 230 = 1215, past
    // the screen, so it moves up to y = 985 - 275 = 710.
    QTest::newRow("bottom of screen") << 0x10 << QPoint(10, 700) << "outer"
                                      << QPoint(350, 200 + 30 + 700 + 55 - 230 - 45);
    // 0x20: "mid" sits at 150,150 in the network dialog; mapped there, x not clamped.
    QTest::newRow("network dialog") << 33 << QPoint(700, 20) << "netdialog" << QPoint(150 + 40 + 700, 150 + 30 + 75);
    // Near the bottom this case has its own rule: the pad ends 5 px above the field, whose top is
    // at 150 + 30 + 700 = 880, so y = 880 - 230 - 5 = 645.
    QTest::newRow("network dialog bottom")
        << 33 << QPoint(10, 700) << "netdialog" << QPoint(200, 150 + 30 + 700 - 230 - 5);
}

void TestEdit::padPlacement()
{
    QFETCH(int, flags);
    QFETCH(QPoint, fieldPos);
    QFETCH(QString, expectedParent);
    QFETCH(QPoint, expectedPos);

    // The widgets below are declared parent first, so they are destroyed child first and no parent
    // deletes an object on the stack.
    KitScreen s;
    QWidget outer(&s.win);
    outer.setObjectName(QStringLiteral("outer"));
    outer.setGeometry(0, 0, 1920, 1080);
    QWidget net(&outer);
    net.setObjectName(QStringLiteral("netdialog"));
    net.setGeometry(100, 50, 1200, 1000);
    // Only the rows with flags 33 put "mid" inside the network dialog; the others leave that
    // dialog empty beside it.
    QWidget mid(flags == 33 ? &net : &outer);
    mid.setObjectName(QStringLiteral("mid"));
    mid.setGeometry(flags == 33 ? QRect(150, 150, 1000, 1000) : QRect(300, 200, 1000, 1000));
    QWidget inner(&mid);
    inner.setObjectName(QStringLiteral("inner"));
    inner.setGeometry(40, 30, 800, 1000);
    Edit field(flags, &inner, 1);
    field.setGeometry(QRect(fieldPos, QSize(100, 50)));
    outer.show();
    // Needed only while the touch places the pad.
    gpNetDialog = &net;

    QTest::mouseClick(&field, Qt::LeftButton);
    // Cleared before the checks, because a failed check returns at once and would leave the global
    // pointing at a destroyed widget.
    gpNetDialog = nullptr;
    QVERIFY(gpNumPad->isVisible());
    // Compared by name, since the data rows are written before the widgets exist.
    QCOMPARE(gpNumPad->parentWidget()->objectName(), expectedParent);
    QCOMPARE(gpNumPad->pos(), expectedPos);
    delete gpNumPad; // it lives in widgets of this test
}

void TestEdit::placementRules_data()
{
    QTest::addColumn<QPoint>("fieldPos");
    QTest::addColumn<QSize>("refSize");
    QTest::addColumn<QPoint>("expected");
    const QSize screen(1920, 1080);
    QTest::newRow("room below") << QPoint(100, 100) << screen << QPoint(100, 155);
    // 1493 + 427 = 1920, which still fits, so x stays.
    QTest::newRow("ends exactly at the right edge") << QPoint(1493, 100) << screen << QPoint(1493, 155);
    // 1494 + 427 = 1921, so x is moved back by the one pixel.
    QTest::newRow("one pixel over the right edge") << QPoint(1494, 100) << screen << QPoint(1493, 155);
    // 745 + 50 + 5 + 230 = 1030 < 1080 - 49: still below; one more pixel moves it up.
    QTest::newRow("last row below") << QPoint(0, 745) << screen << QPoint(0, 800);
    // 746 + 50 + 5 + 230 = 1031 reaches the limit of 1080 - 49 = 1031, so the pad goes up to 526.
    QTest::newRow("first row moved up") << QPoint(0, 746) << screen << QPoint(0, 746 + 55 - 275);
    // The screen has room, but 155 + 230 = 385 passes the reference's height of 300, so y becomes
    // 300 - 230 = 70.
    QTest::newRow("kept inside a short reference") << QPoint(0, 100) << QSize(800, 300) << QPoint(0, 70);
}

void TestEdit::placementRules()
{
    QFETCH(QPoint, fieldPos);
    QFETCH(QSize, refSize);
    QFETCH(QPoint, expected);
    // The placement is a plain function of positions and sizes, so its limits can be checked to
    // the pixel without any window: field 150 x 50, pad 427 x 230, screen height 1080.
    QCOMPARE(keypadPlace(fieldPos, QSize(150, 50), QSize(427, 230), refSize, 1080), expected);
}

void TestEdit::noFocusFieldNeverTargets()
{
    KitScreen s;
    Edit field(0, &s.win, 1);
    field.setGeometry(10, 10, 100, 50);
    // This policy is what shuts the field off from the keypads: a touch then neither sets the
    // target nor opens either pad.
    field.setFocusPolicy(Qt::NoFocus);
    field.show();
    QTest::mouseClick(&field, Qt::LeftButton);
    QCOMPARE(pCurEdit, nullptr);
    QVERIFY(!gpNumPad->isVisible());
    QVERIFY(!gpNumCharPad->isVisible());
}

void TestEdit::passwordFieldTypesOnShuffledPad()
{
    KitScreen s;
    Edit field(0, &s.win, 1);
    field.setGeometry(10, 10, 200, 50);
    field.setEchoMode(QLineEdit::Password);
    field.setText(QStringLiteral("old"));
    field.show();

    // Collects the digit order of each opening. One opening cannot show that the order changes,
    // and five equal orders from an even shuffle are practically impossible.
    QSet<QString> orders;
    for (int opening = 0; opening < 5; ++opening) {
        QTest::mouseClick(&field, Qt::LeftButton);
        QCOMPARE(field.placeholderText(), QStringLiteral("Password:"));
        // The password field is the target without having the keyboard focus, so keys have to
        // reach it through pCurEdit.
        QVERIFY(!field.hasFocus());
        QCOMPARE(pCurEdit, &field);
        QVERIFY(gpNumPad->isVisible());
        QStringList labels = PadKeys::digitLabels(gpNumPad);
        // Stored before sorting, because the order itself is what the set compares; the sorted
        // copy then proves that each digit is there exactly once.
        orders.insert(labels.join(QLatin1Char(' ')));
        labels.sort();
        QCOMPARE(labels, QString::fromLatin1("0 1 2 3 4 5 6 7 8 9").split(QLatin1Char(' ')));

        typeDigit(3);
        typeDigit(9);
        // The first digit replaces what was there: "old" in the first round, the previous "39" in
        // later ones, so the text never grows to "3939".
        QCOMPARE(field.text(), QStringLiteral("39"));
        QTest::mouseClick(gpNumPad->confirmKey(), Qt::LeftButton);
        QVERIFY(!gpNumPad->isVisible());
    }
    QVERIFY2(orders.size() > 1, "the digit order never changed");

    // A plain field afterwards gets the ordered pad back.
    Edit plain(0, &s.win, 1);
    plain.setGeometry(10, 300, 200, 50);
    plain.show();
    // The same pad now serves a plain field, so the shuffled order must not carry over.
    QTest::mouseClick(&plain, Qt::LeftButton);
    QCOMPARE(PadKeys::digitLabels(gpNumPad).join(QLatin1Char(' ')), QStringLiteral("1 2 3 4 5 6 7 8 9 0"));
}

void TestEdit::returnTogglesPad()
{
    KitScreen s;
    Edit field(0, &s.win, 1);
    field.setGeometry(10, 10, 200, 50);
    field.show();
    // Focus alone sets the target but leaves the pad closed; it takes Return, or a touch, to open
    // it.
    field.setFocus();
    QCOMPARE(pCurEdit, &field);
    QVERIFY(!gpNumPad->isVisible());
    QTest::keyClick(&field, Qt::Key_Return);
    QVERIFY(gpNumPad->isVisible());
    QCOMPARE(gpNumPad->pos(), QPoint(10, 65));
    QTest::keyClick(&field, Qt::Key_Return);
    QVERIFY(!gpNumPad->isVisible());

    QSignalSpy dots(&field, &Edit::sig_Dot);
    // The period key is announced by a signal, once per press.
    QTest::keyClick(&field, Qt::Key_Period);
    QCOMPARE(dots.count(), 1);
}

void TestEdit::charPadKeepsText()
{
    KitScreen s;
    // Flag value 2 picks the character pad in place of the number pad.
    Edit field(2, &s.win, 1);
    field.setGeometry(1800, 10, 100, 50);
    field.setText(QStringLiteral("ab"));
    field.show();
    QTest::mouseClick(&field, Qt::LeftButton);
    QVERIFY(gpNumCharPad->isVisible());
    QVERIFY(!gpNumPad->isVisible());
    // The pad is 785 wide and would pass the right edge from x = 1800, so it is moved back to
    // 1135; y = 10 + 50 + 5 = 65.
    QCOMPARE(gpNumCharPad->pos(), QPoint(1920 - 785, 65));
    // Unlike the number pad, opening this one keeps the text, and keys add to its end.
    QCOMPARE(field.text(), QStringLiteral("ab"));
    QTest::mouseClick(gpNumCharPad->charKey(11), Qt::LeftButton); // q
    QCOMPARE(field.text(), QStringLiteral("abq"));
}

void TestEdit::lostPadIsRecreatedAndGoneTargetCleared()
{
    KitScreen s;
    // On the heap, because the test deletes the field while the window lives on.
    auto* field = new Edit(0, &s.win, 1);
    field->setGeometry(10, 10, 200, 50);
    field->show();
    QTest::mouseClick(field, Qt::LeftButton);
    delete gpNumPad;
    // The main window puts a new keypad in its place at once.
    QVERIFY(gpNumPad != nullptr);
    // A repaint with the new pad in place must leave the target as it was.
    field->update();
    QApplication::processEvents();

    QCOMPARE(pCurEdit, field);
    // The global target must not outlive its field, or the next key would go to a deleted object.
    delete field;
    QCOMPARE(pCurEdit, nullptr);
}

void TestEdit::rangeClampsText_data()
{
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("above") << 0 << 255 << "300"
                           << "255";
    QTest::newRow("below") << 0 << 255 << "-4"
                           << "0";
    QTest::newRow("inside") << 0 << 255 << "17"
                            << "17";
    // Text that is not a number passes through unchanged.
    QTest::newRow("letters") << 0 << 255 << "abc"
                             << "abc";
    QTest::newRow("swapped bounds") << 255 << 0 << "300"
                                    << "255";
    // Both bounds at -1 mean no range at all, so 99999 stays.
    QTest::newRow("no range") << -1 << -1 << "99999"
                              << "99999";
}

void TestEdit::rangeClampsText()
{
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    Edit e(0, nullptr, 1);
    // The clamp happens in setText() itself; no pad, focus or parent is needed for it.
    e.setRange(min, max);
    e.setText(typed);
    QCOMPARE(e.text(), shown);
    if (min > max) { // swapped for good on the first change
        QCOMPARE(e.minimum(), max);
        QCOMPARE(e.maximum(), min);
    }
}

void TestEdit::deleteValueSetsEmptyFlag_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("flagBefore");
    QTest::addColumn<bool>("flagAfter");
    // Deleting from an empty field still reports it as empty.
    QTest::newRow("empty") << ""
                           << "" << false << true;
    QTest::newRow("one char") << "7"
                              << "" << false << true;
    QTest::newRow("two chars") << "78"
                               << "7" << false << false;
    // The flag is only ever raised in these rows: one character is left, yet a flag that was
    // already true stays true.
    QTest::newRow("flag kept") << "78"
                               << "7" << true << true;
}

void TestEdit::deleteValueSetsEmptyFlag()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(bool, flagBefore);
    QFETCH(bool, flagAfter);
    Edit e(0, nullptr, 1);
    e.setText(before);
    bool flag = flagBefore;
    // The flag goes in by reference and is read back below.
    e.deleteValue(flag);
    QCOMPARE(e.text(), after);
    QCOMPARE(flag, flagAfter);
    QCOMPARE(e.cursorPosition(), after.length());
}

void TestEdit::editBoxTypingClamps()
{
    KitScreen s;
    QWidget page(&s.win);
    page.setGeometry(0, 0, 1920, 1080);
    page.show();
    EditBox box(0, 100, &page, QStringLiteral("Delay"), QStringLiteral("ms"), 0, 1);
    box.move(200, 300);
    box.show();
    box.setValue(42);
    QCOMPARE(box.field()->text(), QStringLiteral("42"));
    // Created after setValue(42), so it counts only the changes made by typing.
    QSignalSpy changed(&box, &EditBox::valueChanged);

    QTest::mouseClick(box.field(), Qt::LeftButton);
    QVERIFY(gpNumPad->isVisible());
    QCOMPARE(gpNumPad->parentWidget(), &page); // flags 9: the box's parent
    // The pad is placed in the page, so the box's and the field's offsets add up, plus 50 px of
    // field height and a 5 px gap.
    QCOMPARE(gpNumPad->pos(), box.pos() + box.field()->pos() + QPoint(0, 55));
    QCOMPARE(box.field()->text(), QString());
    // Opening empties only the text; the value holds until a key is typed.
    QCOMPARE(box.value(), 42);

    QStringList shown;
    // The range is checked after each digit: 1 and 15 pass, 150 is over the maximum and is shown
    // as 100.
    for (int d : {1, 5, 0}) {
        typeDigit(d);
        shown << box.field()->text();
    }
    QCOMPARE(shown, QStringList({"1", "15", "100"}));
    QCOMPARE(changed.count(), 3);
    QCOMPARE(changed.last().at(0).toInt(), 100);

    // Leaving the field checks once more.
    QTest::mouseClick(gpNumPad->confirmKey(), Qt::LeftButton);
    QCOMPARE(box.value(), 100);
    // One signal for each of the three digits and one for leaving the field, although the value
    // stayed at 100.
    QCOMPARE(changed.count(), 4);

    // Backspace: 15 -> 1, clamped to the lower bound 10.
    box.setRange(10, 1000);
    box.setValue(15);
    QTest::mouseClick(box.field(), Qt::LeftButton);
    QTest::mouseClick(gpNumPad->backspaceKey(), Qt::LeftButton);
    // The clamp is written back to the text as well, so the field shows the value that counts.
    QCOMPARE(box.value(), 10);
    QCOMPARE(box.field()->text(), QStringLiteral("10"));
}

void TestEdit::editBoxRangeCheck_data()
{
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<bool>("use0");
    QTest::addColumn<int>("set");
    QTest::addColumn<int>("result");
    // With use0 set, 0 is accepted although it lies outside 1 to 100.
    QTest::newRow("use0 keeps 0") << 1 << 100 << true << 0 << 0;
    // Only 0 itself is exempt: -3 goes to the lower bound 1, not to 0.
    QTest::newRow("use0 still clamps -3") << 1 << 100 << true << -3 << 1;
    QTest::newRow("0 without use0") << 1 << 100 << false << 0 << 1;
    QTest::newRow("above") << 1 << 100 << false << 101 << 100;
    QTest::newRow("bounds kept") << 1 << 100 << false << 100 << 100;
}

void TestEdit::editBoxRangeCheck()
{
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(bool, use0);
    QFETCH(int, set);
    QFETCH(int, result);
    EditBox box(min, max, nullptr, QStringLiteral("t"));
    // Set before the value, as setValue() applies the range check at once.
    box.setUse0(use0);
    box.setValue(set);
    QCOMPARE(box.value(), result);
    QCOMPARE(box.field()->text(), QString::number(result));
}

void TestEdit::editBoxScaledDisplayAndSteps()
{
    KitScreen s;
    QWidget page(&s.win);
    page.setGeometry(0, 0, 1920, 1080);
    page.show();
    // The last argument scales the display: the box keeps whole numbers and shows them divided by
    // 10, so its maximum of 1000 stands for 100.
    EditBox box(0, 1000, &page, QStringLiteral("Gain"), QString(), 2, 10);
    box.show();
    // Step buttons are looked up by their signed raw step, and their labels are scaled like the
    // value: 5 / 10 = 0.5.
    QCOMPARE(box.stepButton(-5)->text(), QStringLiteral("- 0.5"));
    QCOMPARE(box.stepButton(1)->text(), QStringLiteral("+ 0.1"));
    QTest::mouseClick(box.field(), Qt::LeftButton);
    typeDigit(1);
    typeDigit(5);
    // The typed digits build the raw number, 1 then 5 giving 15, which is shown as 1.5.
    QCOMPARE(box.value(), 15);
    QCOMPARE(box.field()->text(), QStringLiteral("1.5"));
    QTest::mouseClick(box.stepButton(5), Qt::LeftButton);
    // 15 + 5 = 20, shown as "2" with no trailing ".0".
    QCOMPARE(box.field()->text(), QStringLiteral("2"));
    QTest::mouseClick(box.stepButton(-1), Qt::LeftButton);
    // One raw step down, 20 - 1 = 19.
    QCOMPARE(box.value(), 19);

    // Without the scale argument the labels show the raw steps.
    EditBox plain(0, 10, nullptr, QStringLiteral("n"));
    QCOMPARE(plain.stepButton(-5)->text(), QStringLiteral("- 5"));
    QCOMPARE(plain.stepButton(1)->text(), QStringLiteral("+ 1"));
}

void TestEdit::padLooksAsDrawn()
{
    KitScreen s;
    Edit field(0, &s.win, 1);
    field.setGeometry(100, 100, 150, 50);
    field.show();
    QTest::mouseClick(&field, Qt::LeftButton);
    // The window is grabbed, not the pad, so the pad's translucent fill is blended with what lies
    // behind it. The pad is the window's child, so its position is also its place in the picture.
    const QImage shot = s.win.grab().toImage();
    const QPoint at = gpNumPad->pos();
    // The frame line at the pad's top-left corner and its light fill between
    // keys (255, 251, 240 at alpha 200, here over the window's black).
    QCOMPARE(QColor(shot.pixel(at)), QColor(QStringLiteral("#191532")));
    const QColor fill(shot.pixel(at + QPoint(2, 2)));
    // Over black, alpha 200 gives about 200, 197 and 188 for the three channels; the limits sit a
    // little lower to allow for rounding.
    QVERIFY2(fill.red() >= 195 && fill.green() >= 190 && fill.blue() >= 180, qPrintable(fill.name()));
    // The first key starts 5 px in: dark key colour there.
    QCOMPARE(QColor(shot.pixel(at + QPoint(50, 40))), QColor(QStringLiteral("#322f2f")));
}

QTEST_MAIN(TestEdit)
#include "tst_edit.moc"

// The on-screen keypads: replace-then-append on the numeric pad, the three
// label sets of the alphanumeric keyboard, backspace and confirm.
#include <QtTest>

#include "kitfixture.h"
#include "padkeys.h"
#include "widgets/edit.h"
#include "widgets/indexbutton.h"
#include "widgets/numberinput.h"

namespace {

// Joins the labels of consecutive character keys. The indexes are not checked, so the caller must
// stay within the pad's keys.
QString row(NumCharInput* pad, int first, int count)
{
    QString s;
    for (int i = first; i < first + count; ++i)
        s += pad->charKey(i)->text();
    return s;
}

// The three letter rows start at keys 11, 21 and 30 and hold 10, 9 and 7 keys; keys 0 to 10 are
// the digits and the underscore. The bars keep the rows apart, so a label that slips into a
// neighbouring row shows up in a comparison.
QString letters(NumCharInput* pad)
{
    return row(pad, 11, 10) + QLatin1Char('|') + row(pad, 21, 9) + QLatin1Char('|') + row(pad, 30, 7);
}

} // namespace

// Apart from the layout and shuffle tests, the pads are reached as a user reaches them: clicking a
// field opens a shared pad, gpNumPad or gpNumCharPad, and makes the field its target; tapping keys
// then changes the field, whose text or value is read back. An Edit built with flag 0 opens the
// numeric pad, one with flag 2 the character pad. KitScreen comes first in each test that uses a
// pad.
class TestKeypads : public QObject
{
    Q_OBJECT
private slots:
    void numberPadLayout();
    void numberPadReplacesThenAppends();
    void shuffledDigitsArePermutations();
    void charPadLabelSets();
    void charPadBackspaceAndConfirm();
    void backspaceOnEmptyTarget();
};

void TestKeypads::numberPadLayout()
{
    KitScreen s;
    NumberInput pad(nullptr);
    QCOMPARE(pad.size(), QSize(427, 230));
    QCOMPARE(PadKeys::digitLabels(&pad).join(QLatin1Char(' ')), QStringLiteral("1 2 3 4 5 6 7 8 9 0"));
    // Keys of 100 x 70 px stand 106 px apart across and 76 px apart down, from a margin of 5 px.
    // Index 9, the key 0, is in column 1 of row 2, and backspace is next to it at 5 + 2 * 106 =
    // 217.
    QCOMPARE(pad.digitKey(9)->geometry(), QRect(5 + 106, 5 + 152, 100, 70));
    QCOMPARE(pad.backspaceKey()->geometry(), QRect(217, 157, 100, 70));
    QCOMPARE(pad.confirmKey()->text(), QStringLiteral("Confirm"));
    // A key that took the focus would take it away from the field being typed in.
    QCOMPARE(pad.confirmKey()->focusPolicy(), Qt::NoFocus);
    QVERIFY(!pad.isVisible());
}

void TestKeypads::numberPadReplacesThenAppends()
{
    KitScreen s;
    QWidget page(&s.win);
    page.setGeometry(0, 0, 1920, 1080);
    page.show();
    EditBox box(0, 99999, &page, QStringLiteral("Count"));
    box.show();
    // Gives the first digit something to replace: 7 becomes 3, not 73, and the digits after it
    // append.
    box.setValue(7);
    QTest::mouseClick(box.field(), Qt::LeftButton);
    QTest::mouseClick(gpNumPad->digitKey(2), Qt::LeftButton); // 3
    QCOMPARE(box.value(), 3);
    QTest::mouseClick(gpNumPad->digitKey(3), Qt::LeftButton); // 4
    QCOMPARE(box.value(), 34);
    QTest::mouseClick(gpNumPad->digitKey(9), Qt::LeftButton); // 0
    QCOMPARE(box.value(), 340);
    // Reopening arms replace again.
    QTest::mouseClick(gpNumPad->confirmKey(), Qt::LeftButton);
    QTest::mouseClick(box.field(), Qt::LeftButton);
    QTest::mouseClick(gpNumPad->digitKey(0), Qt::LeftButton); // 1
    QCOMPARE(box.value(), 1);
}

void TestKeypads::shuffledDigitsArePermutations()
{
    QSet<QString> seen;
    for (int i = 0; i < 20; ++i) {
        QList<int> d = genRandomNumber();
        QStringList text;
        for (int v : d)
            text << QString::number(v);
        // The order is noted as text before the sort below destroys it. The sorted list must be 0
        // to 9, so no digit is missing or doubled.
        seen.insert(text.join(QString()));
        std::sort(d.begin(), d.end());
        QCOMPARE(d, QList<int>({0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    }
    // Proves that the order changes between calls: a fixed order would pass the sorted check
    // twenty times but leave one entry here.
    QVERIFY(seen.size() > 1);
}

void TestKeypads::charPadLabelSets()
{
    KitScreen s;
    Edit field(2, &s.win, 1);
    field.setGeometry(10, 10, 300, 50);
    field.show();
    QTest::mouseClick(&field, Qt::LeftButton);
    NumCharInput* pad = gpNumCharPad;
    QVERIFY(pad->isVisible());
    const QString lower = QStringLiteral("qwertyuiop|asdfghjkl|zxcvbnm");
    const QString upper = QStringLiteral("QWERTYUIOP|ASDFGHJKL|ZXCVBNM");
    const QString symbols = QStringLiteral("-=[]\\;',./|@#$%^?*()|`~!{}:\"");
    QCOMPARE(row(pad, 0, 11), QStringLiteral("1234567890_"));
    QCOMPARE(letters(pad), lower);
    QCOMPARE(pad->symbolsKey()->text(), QStringLiteral("symbol"));
    // The two keys are labelled in opposite ways. The case key names the state that is on, "Lower"
    // with small letters showing; the symbol key names the set it leads to, "symbol" while letters
    // show.
    QCOMPARE(pad->caseKey()->text(), QStringLiteral("Lower"));

    QTest::mouseClick(pad->caseKey(), Qt::LeftButton);
    QCOMPARE(letters(pad), upper);
    QCOMPARE(pad->caseKey()->text(), QStringLiteral("Capital"));
    // The same key is tapped once in each case, giving Q and then q. Both are checked further
    // down, together with the two symbols.
    QTest::mouseClick(pad->charKey(11), Qt::LeftButton);
    QTest::mouseClick(pad->caseKey(), Qt::LeftButton);
    QCOMPARE(letters(pad), lower);
    QTest::mouseClick(pad->charKey(11), Qt::LeftButton);

    QTest::mouseClick(pad->symbolsKey(), Qt::LeftButton);
    QCOMPARE(letters(pad), symbols);
    QCOMPARE(pad->symbolsKey()->text(), QStringLiteral("character"));
    // The symbols use the letter keys: index 30 is z in the lower-case set and index 36 is m.
    QTest::mouseClick(pad->charKey(30), Qt::LeftButton); // grave accent
    QTest::mouseClick(pad->charKey(36), Qt::LeftButton); // double quote
    QCOMPARE(field.text(), QStringLiteral("Qq`\""));

    // Case key in the symbol set gives capitals.
    QTest::mouseClick(pad->caseKey(), Qt::LeftButton);
    QCOMPARE(letters(pad), upper);
    QTest::mouseClick(pad->symbolsKey(), Qt::LeftButton);
    QCOMPARE(letters(pad), symbols);
    QTest::mouseClick(pad->symbolsKey(), Qt::LeftButton);
    // Leaving the symbols by their own key gives lower case, even though capitals were showing
    // before them.
    QCOMPARE(letters(pad), lower);

    // Shown again after the symbols were last used: lower case.
    QTest::mouseClick(pad->symbolsKey(), Qt::LeftButton);
    // Hides the pad while the symbols are up; clicking the field again is what opens it afresh.
    pad->HideUpdate();
    QTest::mouseClick(&field, Qt::LeftButton);
    QVERIFY(pad->isVisible());
    QCOMPARE(letters(pad), lower);
    QCOMPARE(pad->symbolsKey()->text(), QStringLiteral("symbol"));
}

void TestKeypads::charPadBackspaceAndConfirm()
{
    KitScreen s;
    Edit field(2, &s.win, 1);
    field.setGeometry(10, 10, 300, 50);
    field.setText(QStringLiteral("abc"));
    field.show();
    QTest::mouseClick(&field, Qt::LeftButton);
    QTest::mouseClick(gpNumCharPad->backspaceKey(), Qt::LeftButton);
    QCOMPARE(field.text(), QStringLiteral("ab"));
    QCOMPARE(field.cursorPosition(), 1);
    // Confirm only hides: the field keeps focus and stays the target.
    QTest::mouseClick(gpNumCharPad->confirmKey(), Qt::LeftButton);
    QVERIFY(!gpNumCharPad->isVisible());
    QVERIFY(field.hasFocus());
    QCOMPARE(pCurEdit, &field);
}

void TestKeypads::backspaceOnEmptyTarget()
{
    KitScreen s;
    for (int flags : {0, 2}) {
        Edit field(flags, &s.win, 1);
        field.setGeometry(10, 10, 300, 50);
        field.show();
        QTest::mouseClick(&field, Qt::LeftButton);
        // The flag that picks the pad for the field also picks the one checked here, so both pads
        // go through the same steps.
        QWidget* pad = flags ? static_cast<QWidget*>(gpNumCharPad) : static_cast<QWidget*>(gpNumPad);
        QVERIFY(pad->isVisible());
        QTest::mouseClick(flags ? gpNumCharPad->backspaceKey() : gpNumPad->backspaceKey(), Qt::LeftButton);
        QCOMPARE(field.text(), QString());
        // With nothing to delete, the cursor must stay at 0.
        QCOMPARE(field.cursorPosition(), 0);
        // The field is destroyed at the end of this turn of the loop, so the pad is confirmed
        // while its target still exists.
        QTest::mouseClick(flags ? gpNumCharPad->confirmKey() : gpNumPad->confirmKey(), Qt::LeftButton);
    }
}

QTEST_MAIN(TestKeypads)
#include "tst_keypads.moc"

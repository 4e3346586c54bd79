// Button, drop-down, check box, slider, address and date-time widgets.
#include <QAbstractItemView>
#include <QDateEdit>
#include <QTimeEdit>
#include <QtTest>

#include "kitfixture.h"
#include "core/uifont.h"
#include "platform/clock.h"

#include "platform/commandrunner.h"
#include "waits.h"
#include "widgets/edit.h"
#include "widgets/editdatetime.h"
#include "widgets/editip.h"
#include "widgets/indexbutton.h"

// Works through the small input widgets one after another, setting values or sending mouse and key
// events and reading back what is shown, stored or signalled. Data functions supply the rows for
// captions, slider positions and addresses. The tests share global state: gLan picks the language
// while a button is built and is restored at once, pCurEdit and gpNumPad tie the keypad to the
// focused field, and CommandRunner keeps the commands sent. Tests that depend on focus or the
// keypad make a KitScreen first.
class TestInputWidgets : public QObject
{
    Q_OBJECT
private slots:
    void colorButtonFontSize_data();
    void colorButtonFontSize();
    void colorButtonFitsItsCaption_data();
    void colorButtonFitsItsCaption();
    void comboBoxReportsPressAndOpens();
    void checkBoxValue();
    void sliderJumpsToRelease_data();
    void sliderJumpsToRelease();
    void editIpSetAddress_data();
    void editIpSetAddress();
    void editIpGetAddressAndDot();
    void editIpPadInParent();
    void dateTimeSetsClockThroughCommands();
};

// The size depends on style and language together. Style 3 has 27 px for language 0 and 22 px for
// languages 1 and 3; style 4 has 33 px for language 0 and 30 px for language 2; style 0 has 25 px
// in both languages tried.
void TestInputWidgets::colorButtonFontSize_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("lan");
    QTest::addColumn<int>("px");
    QTest::newRow("3 chinese") << 3 << 0 << 27;
    QTest::newRow("3 english") << 3 << 1 << 22;
    QTest::newRow("3 japanese") << 3 << 3 << 22;
    QTest::newRow("4 chinese") << 4 << 0 << 33;
    QTest::newRow("4 traditional") << 4 << 2 << 30;
    QTest::newRow("0 chinese") << 0 << 0 << 25;
    QTest::newRow("0 english") << 0 << 1 << 25;
}

void TestInputWidgets::colorButtonFontSize()
{
    QFETCH(int, style);
    QFETCH(int, lan);
    QFETCH(int, px);
    const int saved = gLan;
    gLan = lan;
    ColorButton b(QStringLiteral("OK"), nullptr, style);
    // The constructor has already put the size in the style sheet, so the language can go back at
    // once. Doing it before the checks keeps a failing row from passing its language on.
    gLan = saved;
    QVERIFY(b.styleSheet().startsWith(QStringLiteral("QPushButton{outline:0px;border:none;font-size:%1px;").arg(px)));
    QVERIFY(b.testAttribute(Qt::WA_StyledBackground));
}

void TestInputWidgets::colorButtonFitsItsCaption_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("fit");
    QTest::addColumn<QString>("shown"); // the lines drawn
    QTest::addColumn<int>("px");        // 30: the style's size; -1: smaller
    QTest::newRow("fits: as set") << "End Set" << QSize(240, 76) << true << "End Set" << 30;
    QTest::newRow("not fitting, fitting off")
        << "draw quadrilateral" << QSize(160, 76) << false << "draw quadrilateral" << 30;
    // At 240 px a slightly smaller font is enough for one line; in the next row 118 px is too
    // narrow for that, and the caption breaks at its blank.
    QTest::newRow("a little wide: one line, smaller")
        << "draw quadrilateral" << QSize(240, 76) << true << "draw quadrilateral" << -1;
    QTest::newRow("much too wide: two lines")
        << "Previous Template" << QSize(118, 76) << true << "Previous\nTemplate" << -1;
    QTest::newRow("one word a little wide: smaller")
        << "Quadrilateral" << QSize(170, 76) << true << "Quadrilateral" << -1;
    // A single word has no place to break, so shrinking stops at four fifths, 30 * 4 / 5 = 24 px,
    // and the end of the word is cut.
    QTest::newRow("one word far too wide: elided") << "Quadrilateral" << QSize(118, 76) << true << "Quadril..." << 24;
    QTest::newRow("own line breaks kept")
        << "end current\n polygon" << QSize(160, 76) << true << "end current\n polygon" << -1;
    // Here the caption's own break is given up: the words are laid out again on two lines, and
    // what follows the second line's width becomes dots.
    QTest::newRow("own lines too wide: elided")
        << "end current\n polygon" << QSize(90, 76) << true << "end\ncurre..." << 24;
}

// Fitting draws a caption that does not fit in fewer pixels (down to four
// fifths), on two lines (down to two thirds) or elided, inside the caption
// rectangle; one that fits stays as it is.
void TestInputWidgets::colorButtonFitsItsCaption()
{
    QFETCH(QString, text);
    QFETCH(QSize, size);
    QFETCH(bool, fit);
    QFETCH(QString, shown);
    QFETCH(int, px);
    const int saved = gLan;
    gLan = 1;
    // Style 4 in language 1 has 30 px, the size that the px column is measured against.
    ColorButton b(text, nullptr, 4);
    gLan = saved;
    mapUiFontName(); // the screens' font: the widths above are its widths
    b.setFont(QFont(QLatin1String(kUiFontName)));
    b.setFixedSize(size);
    b.setFitCaption(fit);
    QCOMPARE(b.shownText(), shown);
    // Only the drawn text changes. text() still returns the full caption, so code that reads the
    // caption is not affected by breaks or dots.
    QCOMPARE(b.text(), text);
    // A positive px is an exact size and ends the row. The -1 rows go on to measure the lines,
    // since their size follows from the font's widths.
    if (px > 0) {
        QCOMPARE(b.shownFont().pixelSize(), px);
        return;
    }
    QVERIFY(b.shownFont().pixelSize() < 30);
    const QFontMetrics fm(b.shownFont());
    const QStringList lines = shown.split(QLatin1Char('\n'));
    for (const QString& line : lines)
        QVERIFY2(fm.horizontalAdvance(line) <= b.captionRect().width(), qPrintable(line));
    // The first line takes the font's full height and each further one a line spacing, so two
    // lines need height + lineSpacing.
    QVERIFY(fm.height() + fm.lineSpacing() * (lines.size() - 1) <= b.captionRect().height());
    b.grab(); // drawn through the fitted path
}

void TestInputWidgets::comboBoxReportsPressAndOpens()

{
    KitScreen s;
    ComboBox box(&s.win);
    box.addItems({QStringLiteral("a"), QStringLiteral("b")});
    box.setGeometry(10, 10, 200, 50);
    box.show();
    // Without a focus policy, a press on the box leaves the keyboard focus where it was.
    QCOMPARE(box.focusPolicy(), Qt::NoFocus);
    QSignalSpy clicked(&box, &ComboBox::clicked);
    QTest::mouseClick(&box, Qt::LeftButton);
    QCOMPARE(clicked.count(), 1);
    // Polled for up to kWaitMs, as the list need not be open yet when the click returns.
    QTRY_VERIFY_WITH_TIMEOUT(box.view()->isVisible(), kWaitMs);
    box.hidePopup();

    box.setItemHeight(48);
    QCOMPARE(box.styleSheet(),
             QStringLiteral("QComboBox QAbstractItemView::item{height:48px;}QComboBox::tab-bar{border-width:0px;}"));
}

void TestInputWidgets::checkBoxValue()
{
    CheckBox box(nullptr, QStringLiteral("Use"));
    QCOMPARE(box.value(), 0);
    // Any non-zero value would do to tick the box here; it is not stored. Setting 2 therefore
    // reads back as 1.
    box.setValue(2);
    QVERIFY(box.isChecked());
    QCOMPARE(box.value(), 1);
    box.setValue(0);
    QCOMPARE(box.value(), 0);
}

// The slider is 500 px wide with a range of 0 to 100, so a value is x * 100 / 500 rounded down:
// 250 gives 50 and 489 gives 97. Near the ends the value snaps instead: 495 would be 99 and gives
// 100, 5 would be 1 and gives 0.
void TestInputWidgets::sliderJumpsToRelease_data()
{
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("value");
    QTest::newRow("right end zone") << 495 << 100;
    QTest::newRow("left end zone") << 5 << 0;
    QTest::newRow("middle") << 250 << 50;
    QTest::newRow("just inside") << 489 << 97;
}

void TestInputWidgets::sliderJumpsToRelease()
{
    QFETCH(int, x);
    QFETCH(int, value);
    KitScreen s;
    C_Slider slider(&s.win);
    slider.setRange(0, 100);
    slider.setGeometry(0, 0, 500, 40);
    slider.show();
    QSignalSpy changed(&slider, &C_Slider::cChgValue);
    // Only a release is sent, without a press, so the jump depends on the release position alone.
    // It must be signalled once, with the new value.
    QTest::mouseRelease(&slider, Qt::LeftButton, Qt::NoModifier, QPoint(x, 20));
    QCOMPARE(slider.value(), value);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toInt(), value);
    // With a width of 0 the result is the minimum, 3.
    QCOMPARE(C_Slider::valueAt(10, 0, 3, 9), 3); // no width: no division by zero
}

void TestInputWidgets::editIpSetAddress_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QStringList>("octets");
    const QStringList before{"9", "9", "9", "9"};
    QTest::newRow("plain") << "192.168.1.20" << QStringList{"192", "168", "1", "20"};
    QTest::newRow("empty part keeps octet") << "10..3.4" << QStringList{"10", "9", "3", "4"};
    // Parts beyond the fourth land in the last octet: 4 is written there first, then 5 replaces
    // it.
    QTest::newRow("extra part ends in octet 3") << "1.2.3.4.5" << QStringList{"1", "2", "3", "5"};
    QTest::newRow("clamped") << "300.1.1.1" << QStringList{"255", "1", "1", "1"};
    QTest::newRow("empty changes nothing") << "" << before;
    // The empty part before the dot skips octet 0, the 7 goes to octet 1, and octets without a
    // part keep their value.
    QTest::newRow("leading dot") << ".7" << QStringList{"9", "7", "9", "9"};
}

void TestInputWidgets::editIpSetAddress()
{
    QFETCH(QString, address);
    QFETCH(QStringList, octets);
    EditIP ip(QStringLiteral("IP"), 0, nullptr);
    ip.setAddress(QStringLiteral("9.9.9.9"));
    ip.setAddress(address);
    QStringList got;
    for (int i = 0; i < 4; ++i)
        got << ip.octet(i)->text();
    QCOMPARE(got, octets);
}

void TestInputWidgets::editIpGetAddressAndDot()
{
    KitScreen s;
    EditIP ip(QStringLiteral("IP"), 0, &s.win);
    ip.show();
    QSignalSpy changed(&ip, &EditIP::textchange);
    ip.octet(0)->setText(QStringLiteral("10"));
    ip.octet(2)->setText(QStringLiteral("1a"));
    // An octet that is not a number counts as 0 in the address, as "1a" does here, so the result
    // always has four numbers.
    QCOMPARE(ip.getAddress(), QStringLiteral("10.0.0.0"));
    QCOMPARE(changed.last().at(0).toString(), QStringLiteral("10.0.0.0"));
    ip.octet(3)->setText(QStringLiteral("4"));
    QCOMPARE(changed.last().at(0).toString(), QStringLiteral("10.0.0.4"));

    // "." in an octet moves on to the next one, which starts at 0.
    ip.octet(0)->setFocus();
    QTest::keyClick(ip.octet(0), Qt::Key_Period);
    QCOMPARE(ip.octet(1)->text(), QStringLiteral("0"));
    QVERIFY(ip.octet(1)->hasFocus());
    // The keypad target moves along with the focus, so the next digit goes to the new octet.
    QCOMPARE(pCurEdit, ip.octet(1));
}

void TestInputWidgets::editIpPadInParent()
{
    KitScreen s;
    QWidget page(&s.win);
    page.setGeometry(0, 0, 1920, 1080);
    page.show();
    EditIP ip(QStringLiteral("IP"), 0, &page);
    ip.move(100, 200);
    ip.show();
    QTest::mouseClick(ip.octet(2), Qt::LeftButton);
    QCOMPARE(gpNumPad->parentWidget(), &page);
    // The pad is a child of the page, so its position adds the widget's place on the page and the
    // octet's place in the widget, then goes 55 px down.
    QCOMPARE(gpNumPad->pos(), ip.pos() + ip.octet(2)->pos() + QPoint(0, 55));
    // digitKey counts from 0, so index 2 is the key 3. Three taps make 3, 33 and 333.
    QTest::mouseClick(gpNumPad->digitKey(2), Qt::LeftButton);
    QTest::mouseClick(gpNumPad->digitKey(2), Qt::LeftButton);
    QTest::mouseClick(gpNumPad->digitKey(2), Qt::LeftButton);
    QCOMPARE(ip.octet(2)->text(), QStringLiteral("255")); // 333 clamped
    QCOMPARE(ip.getAddress(), QStringLiteral("0.0.255.0"));
}

void TestInputWidgets::dateTimeSetsClockThroughCommands()
{
    TestInstall inst;
    EditDateTime dt(QStringLiteral("Time"), nullptr);
    dt.ShowDateTime();
    QCOMPARE(dt.dateEdit()->date(), Clock::currentDateTime().date());
    QCOMPARE(dt.dateEdit()->displayFormat(), QStringLiteral("yyyy-MM-dd"));
    QCOMPARE(dt.timeEdit()->displayFormat(), QStringLiteral("HH:mm:ss"));

    dt.dateEdit()->setDate(QDate(2026, 3, 4));
    dt.timeEdit()->setTime(QTime(17, 5, 9));
    // Clears what was recorded so far, so that the comparison covers the commands of
    // setSysDateTime alone.
    CommandRunner::instance().clearRecorded();
    QVERIFY(dt.setSysDateTime() == SystemClock::SetResult::Set);
    // The order matters: date sets the system clock, and hwclock then copies the system clock to
    // the hardware clock.
    QCOMPARE(CommandRunner::instance().recorded(),
             QStringList({QStringLiteral("date -s \"2026-03-04 17:05:09\""), QStringLiteral("hwclock --systohc")}));

    // A date the system refuses: the hardware clock is left alone.
    CommandRunner::instance().script(QStringLiteral("^date "), 1);
    CommandRunner::instance().clearRecorded();
    QVERIFY(dt.setSysDateTime() == SystemClock::SetResult::NotSet);
    // With the first command failing, hwclock would have copied a time that was never changed.
    QCOMPARE(CommandRunner::instance().recorded(), QStringList{QStringLiteral("date -s \"2026-03-04 17:05:09\"")});
}

QTEST_MAIN(TestInputWidgets)
#include "tst_inputwidgets.moc"

// Picture slider (drag, +/- 1, keypad entry) and the float zoom slider
// (scaling and the 30 s return to its minimum).
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QtTest>

#include "core/maininit.h"
#include "kitfixture.h"
#include "padkeys.h"
#include "platform/clock.h"
#include "waits.h"
#include "widgets/edit.h"
#include "widgets/indexbutton.h"
#include "widgets/slider.h"

namespace {

// Drives the picture slider and the float slider through mouse events, typed text and timers, and
// checks geometry, value and label. Synthetic events go straight to the slider, so a test can
// choose the exact pixel of a press, move or release. The expected pixels come from one layout, a
// slider 1000 px wide, where 562 px stand for the whole range. Keypad input reaches the slider
// through its hidden field, while the float slider turns positions into values by a scale factor.
// Tests that change the clock scale put it back at their end.
void send(QWidget* w, QEvent::Type type, int x, Qt::MouseButtons buttons = Qt::LeftButton)
{
    // A move has no button of its own, so the held button travels in the buttons mask. A release
    // passes NoButton there, as nothing is held any more.
    QMouseEvent e(type, QPointF(x, 30), type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                  Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

QImage picture(const QString& file)
{
    // Size and format match what icon() in floatSliderHideButton produces, so the two images can
    // be compared with ==.
    return QPixmap(file)
        .scaled(QSize(25, 35), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

} // namespace

using PadKeys::typeDigit;

class TestSliders : public QObject
{
    Q_OBJECT
private slots:
    void geometryOfA1000PxSlider();
    void longNameStaysInItsPlace();
    void fillAndStepMath_data();
    void fillAndStepMath();
    void emptyRangePaintsAndDrags();
    void pressNearHandleStartsDrag_data();
    void pressNearHandleStartsDrag();
    void slowDragAddsUp();
    void plusMinusAndRepeatStopAtBounds();
    void typedTextDrivesValue_data();
    void typedTextDrivesValue();
    void keypadEntry();
    void floatSliderScalesAndReturns();
    void floatSliderHideButton();
};

void TestSliders::geometryOfA1000PxSlider()
{
    Slider s(0, 100, 10, 25, nullptr, QStringLiteral("gain"));
    s.resize(1000, 60);
    // grab() lays out and paints the slider without showing it, so the geometry below is up to
    // date.
    s.grab();
    QCOMPARE(s.trackLength(), 605);
    QCOMPARE(s.fillOffset(), 18);
    QCOMPARE(s.fillSpan(), 562);
    // The track starts at x 315. Adding the fill offset 18 and the fill of 140 px (25 of 100 on
    // 562 px, cut down from 140.5) gives 473.
    QCOMPARE(s.handleRect(), QRect(473, 3, 10, 54));
    QCOMPARE(s.subButton()->pos(), QPoint(240, 10));
    QCOMPARE(s.addButton()->pos(), QPoint(930, 10));
    // The field takes no room on screen; it is there to receive the keypad's text.
    QCOMPARE(s.field()->width(), 0);

    s.Reset(-50, 50, 5, 0, QStringLiteral("area"));
    QCOMPARE(s.objectName(), QStringLiteral("area"));
    QCOMPARE(s.minimum(), -50);
    QCOMPARE(s.value(), 0);
}

// A name a little wider than its 120 px (an English one) is drawn smaller,
// a long word that would need less than four fifths of the size elided;
// a name that fits keeps the 30 px.
void TestSliders::longNameStaysInItsPlace()
{
    Slider s(0, 100, 10, 25, nullptr, QStringLiteral("Min Area"));
    s.resize(1000, 44);
    FittedText name = s.shownName();
    QCOMPARE(name.text, s.objectName());
    QVERIFY(QFontMetrics(name.font).horizontalAdvance(name.text) <= 120);
    // The lower limit of 24 px is four fifths of the normal 30 px.
    QVERIFY(name.font.pixelSize() < 30 && name.font.pixelSize() >= 24);
    s.grab();
    s.Reset(0, 100, 10, 25, QStringLiteral("Sensitivity"));
    name = s.shownName();
    QVERIFY2(name.text.endsWith(QLatin1String("...")), qPrintable(name.text));
    QVERIFY(QFontMetrics(name.font).horizontalAdvance(name.text) <= 120);
    s.Reset(0, 100, 10, 25, QStringLiteral("Area"));
    // A short name after two long ones gets the full size back, so the reduction does not stick.
    QCOMPARE(s.shownName().font.pixelSize(), 30);
    QCOMPARE(s.shownName().text, QStringLiteral("Area"));
}

void TestSliders::fillAndStepMath_data()

{
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("dx");
    QTest::addColumn<int>("span");
    QTest::addColumn<int>("fill");
    QTest::addColumn<int>("step");
    // 25 * 562 / 100 is 140.5 and becomes 140; 3 px are 0.53 of a step and become 0.
    QTest::newRow("quarter") << 0 << 100 << 25 << 3 << 562 << 140 << 0;
    QTest::newRow("one step needs 5.62 px") << 0 << 100 << 100 << 6 << 562 << 562 << 1;
    // -12 * 100 / 562 is -2.13; rounding down would give -3 and make a drag to the left faster
    // than one to the right.
    QTest::newRow("backward truncates toward zero") << 0 << 100 << 0 << -12 << 562 << 0 << -2;
    // max - min is 0 here and must not be used as a divisor.
    QTest::newRow("empty range") << 7 << 7 << 7 << 100 << 562 << 0 << 0;
    QTest::newRow("narrow slider, no span") << 0 << 100 << 50 << 10 << 0 << 0 << 0;
    // The range is 2^32 - 1, too large for int, so the calculation needs a wider type. Zero lies
    // in the middle and fills 281 px, while a drag over the full span is limited to INT_MAX.
    QTest::newRow("full int range") << INT_MIN << INT_MAX << 0 << 562 << 562 << 281 << INT_MAX;
}

void TestSliders::fillAndStepMath()
{
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(int, value);
    QFETCH(int, dx);
    QFETCH(int, span);
    QFETCH(int, fill);
    QFETCH(int, step);
    QCOMPARE(Slider::fillWidth(value, min, max, span), fill);
    QCOMPARE(Slider::dragStep(min, max, dx, span), step);
}

void TestSliders::emptyRangePaintsAndDrags()
{
    Slider s(5, 5, 1, 5, nullptr, QStringLiteral("x"));
    s.resize(1000, 60);
    s.grab();
    // An empty range has no fill, so the handle stands at the start of the fill area.
    QCOMPARE(s.handleRect().x(), 315 + 18);
    send(&s, QEvent::MouseButtonPress, 335);
    send(&s, QEvent::MouseMove, 600);
    send(&s, QEvent::MouseButtonRelease, 600, Qt::NoButton);
    QCOMPARE(s.value(), 5);
}

void TestSliders::pressNearHandleStartsDrag_data()
{
    QTest::addColumn<int>("offset"); // from the handle's right edge (its last pixel)
    QTest::addColumn<bool>("drags");
    // QRect::right() is x + width - 1, which is 482 for a handle from 473 to 482. The rows at 19
    // and 25 px leave the exact limit on this side open.
    QTest::newRow("19 px right") << 19 << true;
    QTest::newRow("25 px right") << 25 << false;
    // 482 - 29 is 453, exactly 20 px before the left edge at 473.
    QTest::newRow("20 px left of the handle") << -29 << true;
    QTest::newRow("21 px left of the handle") << -30 << false;
}

void TestSliders::pressNearHandleStartsDrag()
{
    QFETCH(int, offset);
    QFETCH(bool, drags);
    Slider s(0, 100, 10, 25, nullptr, QStringLiteral("gain"));
    s.resize(1000, 60);
    s.grab();
    send(&s, QEvent::MouseButtonPress, s.handleRect().right() + offset);
    QCOMPARE(s.isDragging(), drags);
    send(&s, QEvent::MouseButtonRelease, 600, Qt::NoButton);
    QVERIFY(!s.isDragging());
}

void TestSliders::slowDragAddsUp()
{
    Slider s(0, 100, 10, 25, nullptr, QStringLiteral("gain"));
    s.resize(1000, 60);
    s.grab();
    const int x0 = s.handleRect().x() + 5;
    send(&s, QEvent::MouseButtonPress, x0);
    // One step is 5.62 px. Cutting each 1 px move to whole steps by itself would lose them all, so
    // the distance has to add up across events.
    for (int dx = 1; dx <= 5; ++dx) { // less than one step: nothing moves
        send(&s, QEvent::MouseMove, x0 + dx);
        QCOMPARE(s.value(), 25);
    }
    send(&s, QEvent::MouseMove, x0 + 6); // the whole step at once
    QCOMPARE(s.value(), 26);
    // 18 px from the press are 3.2 steps, so 25 becomes 28.
    send(&s, QEvent::MouseMove, x0 + 6 + 12);
    QCOMPARE(s.value(), 28);
    send(&s, QEvent::MouseMove, x0 + 1000); // kept in range
    QCOMPARE(s.value(), 100);
    send(&s, QEvent::MouseButtonRelease, x0, Qt::NoButton);
    send(&s, QEvent::MouseMove, x0 - 500); // no drag after the release
    QCOMPARE(s.value(), 100);
}

void TestSliders::plusMinusAndRepeatStopAtBounds()
{
    Slider s(0, 100, 10, 1, nullptr, QStringLiteral("gain"));
    s.resize(1000, 60);
    s.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s));
    // The value starts at 1, so the first click reaches the minimum and the second must change
    // nothing.
    QTest::mouseClick(s.subButton(), Qt::LeftButton);
    QCOMPARE(s.value(), 0);
    QTest::mouseClick(s.subButton(), Qt::LeftButton);
    QCOMPARE(s.value(), 0);

    s.setValue(95);
    // The spy is made after setValue(95), so that change is not counted.
    QSignalSpy changes(&s, &QAbstractSlider::valueChanged);
    QTest::mousePress(s.addButton(), Qt::LeftButton);
    QTest::qWait(1500); // 300 ms delay, then a repeat every 50 ms
    QTest::mouseRelease(s.addButton(), Qt::LeftButton);
    QCOMPARE(s.value(), 100);
    // The wait has room for about 24 repeats, but valueChanged is emitted just for 96 to 100.
    QCOMPARE(changes.size(), 5);
}

void TestSliders::typedTextDrivesValue_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("number") << "42" << 42;
    QTest::newRow("above range") << "250" << 200;
    QTest::newRow("empty") << "" << 10;
    QTest::newRow("not a number") << "4a" << 10;
    QTest::newRow("negative is not unsigned") << "-5" << 10;
    // Too many digits for an int still count as a large number and give the maximum, not the
    // minimum that unreadable text gives.
    QTest::newRow("beyond int") << "99999999999" << 200;
}

void TestSliders::typedTextDrivesValue()
{
    QFETCH(QString, text);
    QFETCH(int, value);
    // Starting at 50 shows that unreadable text moves the value to the minimum instead of keeping
    // the old one.
    Slider s(10, 200, 10, 50, nullptr, QStringLiteral("gain"));
    s.SetText(text);
    QCOMPARE(s.value(), value);
}

void TestSliders::keypadEntry()
{
    KitScreen k;
    QWidget page(&k.win);
    page.setGeometry(0, 0, 1920, 1080);
    page.show();
    // Locals are destroyed in reverse order, so the slider goes before its parent page and the
    // page before the window. Otherwise a parent would delete a child that lives on the stack.
    Slider s(10, 100, 10, 50, &page, QStringLiteral("gain"));
    s.setGeometry(100, 200, 1000, 60);
    s.show();
    QVERIFY(QTest::qWaitForWindowExposed(&k.win));

    send(&s, QEvent::MouseButtonPress, 150);
    send(&s, QEvent::MouseButtonRelease, 150, Qt::NoButton);
    QCOMPARE(pCurEdit, s.field());
    QVERIFY(gpNumPad->isVisible());
    QCOMPARE(gpNumPad->parentWidget(), &page);
    // Opening the keypad does not move the value by itself; the second opening below does, because
    // it clears a field that holds 75.
    QCOMPARE(s.value(), 50);

    typeDigit(7);
    QCOMPARE(s.value(), 10); // 7 lies below the range
    // The field still holds 7 although the value was raised to 10, so the next digit makes 75.
    // Writing 10 back would give 105, limited to 100.
    typeDigit(5);
    QCOMPARE(s.value(), 75);
    QCOMPARE(s.field()->text(), QStringLiteral("75")); // the value is never written back

    // Opening the keypad again empties the field: the minimum until a digit comes.
    send(&s, QEvent::MouseButtonPress, 200);
    send(&s, QEvent::MouseButtonRelease, 200, Qt::NoButton);
    QCOMPARE(s.value(), 10);
    typeDigit(3);
    typeDigit(0);
    QCOMPARE(s.value(), 30);

    // A release beyond the value box opens nothing.
    gpNumPad->hide();
    send(&s, QEvent::MouseButtonPress, 215);
    send(&s, QEvent::MouseButtonRelease, 215, Qt::NoButton);
    QVERIFY(!gpNumPad->isVisible());
}

void TestSliders::floatSliderScalesAndReturns()
{
    {
        FloatSlider normal;
        QCOMPARE(normal.timer->interval(), 30000);
        QVERIFY(normal.timer->isSingleShot());
    }
    // The scale is changed before f is built, because the timer already has its interval when the
    // constructor returns.
    Clock::setScale(0.001); // 30 s become 30 ms
    FloatSlider f;
    f.resize(1000, 35);
    // With a scale of 100 the positions are hundredths: 100 to 500 stand for 1.00 to 5.00.
    f.scale = 100;
    f.slider->setRange(100, 500);
    // setRange() has already moved the position from 0 to 100, so the spy does not see that
    // change.
    QSignalSpy emitted(&f, &FloatSlider::updateValue);

    f.slider->setValue(250);
    QCOMPARE(f.label->text(), QStringLiteral("2.50"));
    QCOMPARE(emitted.last().at(0).toFloat(), 2.5f);
    QVERIFY(f.timer->isActive());

    QTRY_COMPARE_WITH_TIMEOUT(f.label->text(), QStringLiteral("1.00"), kWaitMs);
    QCOMPARE(emitted.last().at(0).toFloat(), 1.0f);
    QCOMPARE(f.slider->value(), 100);
    QCOMPARE(f.value, 1.0f);

    // setValue: position v x scale, label v with two decimals.
    emitted.clear();
    // 325.7 is cut to position 325, while the label rounds to 3.26 and value keeps 3.257. Neither
    // may be worked out again from the position, which would give 3.25.
    f.setValue(3.257f);
    QCOMPARE(f.slider->value(), 325);
    QCOMPARE(f.label->text(), QStringLiteral("3.26"));
    QCOMPARE(f.value, 3.257f);
    QCOMPARE(emitted.size(), 1);
    Clock::reset();
}

void TestSliders::floatSliderHideButton()
{
    TestInstall inst;
    FloatSlider f;
    f.resize(1000, 35);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    QCOMPARE(f.slider->height(), 35);
    QCOMPARE(f.slider->width(), 1000 - f.label->width() - 25 - 10);
    const QImage hide = picture(QStringLiteral("./images/hide.png"));
    const QImage show = picture(QStringLiteral("./images/show.png"));
    // If both pictures were missing or alike, the icon checks below could not tell the two states
    // apart.
    QVERIFY(!hide.isNull() && hide != show);
    // The icon is read anew at each call, since a click on the button swaps it.
    auto icon = [&]() {
        return f.button->icon().pixmap(QSize(25, 35)).toImage().convertToFormat(QImage::Format_ARGB32);
    };
    QCOMPARE(icon(), hide);

    f.slider->setValue(40);
    QTest::mouseClick(f.button, Qt::LeftButton);
    QVERIFY(f.slider->isHidden());
    QCOMPARE(icon(), show);
    QVERIFY(f.label->isVisible());
    QCOMPARE(f.label->text(), QStringLiteral("40.00"));
    QTest::mouseClick(f.button, Qt::LeftButton);
    QVERIFY(!f.slider->isHidden());
    QCOMPARE(icon(), hide);
}

QTEST_MAIN(TestSliders)
#include "tst_sliders.moc"

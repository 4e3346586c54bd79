/*
 * Paints and drives an integer slider by hand, and wraps a QSlider for real values. In the first,
 * resizeEvent derives the track's geometry, paintEvent turns the value into a fill width and
 * records where the handle lies, and mousePressEvent tests against that record, so a grab depends
 * on the last paint. Buttons, typed text and drags end in setValue, which bounds the value,
 * repaints and emits valueChanged. In the second, a move of the inner QSlider runs through
 * updateLabel to the label, the restarted timer and updateValue.
 */
#include "widgets/slider.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <climits>

#include "core/maininit.h"
#include "platform/clock.h"
#include "widgets/edit.h"
#include "widgets/indexbutton.h"
#include "widgets/textfit.h"

// --------------------------------------------------------------------- Slider

Slider::Slider(int min, int max, int pageStep, int value, QWidget* parent, const QString& name)
    : QAbstractSlider(parent)
{
    setOrientation(Qt::Horizontal);
    setObjectName(name);
    setMinimum(min);
    setMaximum(max);
    setPageStep(pageStep);
    // Goes last because setValue bounds the value to the range set above.
    setValue(value);

    mAdd = new ColorButton(tr("+ 1"), this, 3);
    mAdd->setFixedSize(70, 41);
    connect(mAdd, &QPushButton::clicked, this, &Slider::Add);
    mAdd->SetRepeat();

    mSub = new ColorButton(tr("- 1"), this, 3);
    mSub->setFixedSize(70, 41);
    connect(mSub, &QPushButton::clicked, this, &Slider::Sub);
    mSub->SetRepeat();

    mEdit = new Edit(9, this, 1);
    mEdit->setGeometry(0, 0, 0, 60);
    connect(mEdit, &QLineEdit::textChanged, this, &Slider::SetText);
}

// setMinimum and setMaximum each bound the current value anew. Going from 0 to 100 at 50 to a
// range of 200 to 300 therefore emits valueChanged with 200 before the new value arrives.
void Slider::Reset(int min, int max, int pageStep, int value, const QString& name)
{
    setObjectName(name);
    setMinimum(min);
    setMaximum(max);
    setPageStep(pageStep);
    setValue(value);
    mDragX = -1;
    mDragY = -1;
    // A new name alone does not repaint a QAbstractSlider.
    update();
}

int Slider::fillWidth(int value, int min, int max, int span)
{
    if (max <= min)
        return 0;
    // The difference is taken in double because max - min can exceed int. Value 25 in 0 to 100
    // over 930 pixels gives 232.5, cut to 232.
    return int(float(double(value) - min) / float(double(max) - min) * float(span));
}

int Slider::dragStep(int min, int max, int dx, int span)
{
    if (span <= 0)
        return 0;
    const double d = (double(max) - min) * (float(dx) / float(span));
    // Bounded while still a double, as converting one outside the int range is undefined.
    return int(qBound(double(INT_MIN), d, double(INT_MAX)));
}

void Slider::Add()
{
    // At a maximum of 100 the 101 is brought back to 100 and no valueChanged follows.
    setValue(value() + 1);
}

void Slider::Sub()
{
    setValue(value() - 1);
}

void Slider::SetText(const QString& text)
{
    bool ok = false;
    // Empty or non-numeric text clears ok and yields 0, which setValue raises to the minimum where
    // that is higher.
    const qulonglong v = text.toULongLong(&ok, 10);
    // Long digit strings stop at the top of int instead of wrapping around.
    setValue(ok ? int(qMin<qulonglong>(v, qulonglong(INT_MAX))) : 0);
}

FittedText Slider::shownName() const
{
    QFont font(QStringLiteral("wqy-microhei"));
    font.setPixelSize(30);
    return fitText(objectName(), font, QSize(120, height()));
}

void Slider::paintEvent(QPaintEvent*)

{
    const int h = height();
    QPainter p(this);
    p.setPen(Qt::green);
    QFont font(QStringLiteral("wqy-microhei"));
    font.setPixelSize(30);

    const FittedText name = shownName();
    p.setFont(name.font);
    p.drawText(QRect(0, 0, 120, h), Qt::AlignLeft | Qt::AlignVCenter, name.text);
    // The fitted name may have used a smaller font; the value is drawn at 30 pixels again.
    p.setFont(font);

    const QRect box(135, 3, 100, h - 6);
    if (gpPixmapEdit)
        p.drawPixmap(box, *gpPixmapEdit);
    p.drawText(box, Qt::AlignCenter, QString::number(value()));
    if (gpPixmapSliderd)
        p.drawPixmap(QRect(315, 3, mL, h - 6), *gpPixmapSliderd);
    const int fill = fillWidth(value(), minimum(), maximum(), mS);
    if (gpPixmapSlideru)
        p.drawPixmap(QRect(315 + mF, 11, fill, h - 22), *gpPixmapSlideru);
    // Must be set before handleRect() is used below. With a width of 1395, value 25 of 0 to 100
    // puts the handle at 315 + 30 + 232 = 577.
    mHandleX = 315 + mF + fill;
    mHandleY = 3;
    mHandleW = 10;
    mHandleH = h - 6;
    if (gpPixmapSlidert)
        p.drawPixmap(handleRect(), *gpPixmapSlidert);
}

void Slider::resizeEvent(QResizeEvent*)
{
    const int w = width();
    const int h = height();
    // 315 pixels lie left of the track; on the right are the 70 pixel button and a gap of 10. A
    // width of 1395 gives a track of 1000, an offset of 30 and a span of 930. Widths below 395
    // leave no positive span, and dragStep then answers 0.
    mL = w - 395;
    mF = int(0.03 * mL);
    mS = int(0.93 * mL);
    // Centres the 41 pixel high buttons to within a pixel: a height of 60 gives 10.
    const int y = (h - 28) / 2 - 6;
    mSub->move(240, y);
    mAdd->move(w - mAdd->width(), y);
}

void Slider::mousePressEvent(QMouseEvent* e)
{
    const int x = qRound(e->localPos().x());
    const int y = qRound(e->localPos().y());
    // Widens the 10 pixel handle by 20 on both sides, so one at 577 is caught from 557 to 606. The
    // height is not tested.
    if (mHandleX - 20 <= x && x <= mHandleX + mHandleW + 19) {
        mDragX = x;
        mDragY = y;
    } else {
        mDragX = -1;
        mDragY = -1;
    }
}

void Slider::mouseMoveEvent(QMouseEvent* e)
{
    // Moves also arrive when the press missed the handle; -1 marks that case.
    if (mDragX < 1)
        return;
    const int x = qRound(e->localPos().x());
    const int y = qRound(e->localPos().y());
    // For 0 to 100 over 930 pixels, 9 pixels give 0.97, cut to 0, and 10 give 1.
    const int d = dragStep(minimum(), maximum(), x - mDragX, mS);
    if (d == 0)
        return; // slow moves add up until they make a whole step
    // The sum is made in 64 bits so that it cannot overflow before it is bounded.
    setValue(int(qBound<qint64>(INT_MIN, qint64(value()) + d, INT_MAX)));
    // The anchor follows the finger even when setValue stops at an end of the range, so turning
    // back takes effect without first retracing the overshoot.
    mDragX = x;
    mDragY = y;
}

void Slider::mouseReleaseEvent(QMouseEvent* e)
{
    mDragX = -1;
    mDragY = -1;
    const int x = qRound(e->localPos().x());
    if (135 <= x && x <= 214) {
        // Touching the value box: the hidden field becomes the keypad target
        // and opens the numeric keypad.
        QFocusEvent focusIn(QEvent::FocusIn, Qt::MouseFocusReason);
        // sendEvent delivers at once and does not take ownership, so both events can live on the
        // stack.
        QApplication::sendEvent(mEdit, &focusIn);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(0, 0), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(mEdit, &release);
    }
}

// ---------------------------------------------------------------- FloatSlider

FloatSlider::FloatSlider(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QHBoxLayout(this);

    label = new QLabel(QStringLiteral("0.00"), this);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("QLabel{outline:0px;border:none;font-size:25px;color:#00FF00;}"));
    layout->addWidget(label, 0, Qt::AlignCenter);

    button = new QPushButton(this);
    button->setFixedWidth(25);
    button->setFixedHeight(35);
    // Needs the fixed size set first: icon and picture are both scaled to 25 x 35.
    button->setIconSize(button->size());
    setButtonIcon(QStringLiteral("./images/hide.png"));
    // The slider is created further down, but a click can only come after the constructor.
    connect(button, &QPushButton::clicked, this, [this]() {
        slider->setHidden(!slider->isHidden());
        setButtonIcon(slider->isHidden() ? QStringLiteral("./images/show.png") : QStringLiteral("./images/hide.png"));
    });
    layout->addWidget(button, 0, Qt::AlignCenter);

    slider = new QSlider(Qt::Horizontal, this);
    slider->setRange(0, 100);
    slider->setContentsMargins(20, 0, 20, 0);
    layout->addWidget(slider, 0, Qt::AlignCenter);
    layout->addStretch();
    layout->setContentsMargins(0, 0, 0, 0);

    setStyleSheet(QStringLiteral(
        "QSlider::groove:horizontal{border:0px solid #bbb;}"
        "QSlider::sub-page:horizontal{border-image:url(./images/slideru.png);background:rgb(90,49,255);"
        "border-radius:2px;margin-top:8px;margin-bottom:8px;}"
        "QSlider::add-page:horizontal{border-image:url(./images/sliderd.png);background:rgb(255,255, 255);"
        "border:0px solid #777;border-radius:2px;margin-top:9px;margin-bottom:9px;}"
        "QSlider::handle:horizontal{border-image:url(./images/slidert.png);background:rgb(193,204,208);width:25px;"
        "border:1px solid rgb(193,204,208);border-radius:2px;margin-top:1px;margin-bottom:1px;}"));

    connect(slider, &QSlider::valueChanged, this, &FloatSlider::updateLabel);

    timer = new QTimer(this);
    timer->setInterval(Clock::interval(30000));
    timer->setSingleShot(true);
    connect(timer, &QTimer::timeout, this, &FloatSlider::setToMinValue);
}

void FloatSlider::setButtonIcon(const QString& file)
{
    const QPixmap pixmap = QPixmap(file).scaled(button->size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    button->setIcon(QIcon(pixmap));
}

void FloatSlider::setValue(float v)
{
    // Must come before the label and value are written. A changed position runs updateLabel, which
    // stores the truncated value: with scale 10, 1.57 becomes position 15 and updateValue sends
    // 1.5, after which the lines below restore 1.57.
    slider->setValue(int(v * scale));
    label->setText(QString::number(double(v), 'f', 2));
    value = v;
}

void FloatSlider::setToMinValue()
{
    // If this moves the slider, updateLabel starts the timer once more; the next timeout changes
    // nothing and the timer rests.
    setValue(float(slider->minimum()) / scale);
}

void FloatSlider::startTimer()
{
    timer->start();
}

void FloatSlider::updateLabel(int intValue)
{
    value = float(intValue) / scale;
    label->setText(QString::number(double(value), 'f', 2));
    // Starting a running timer begins its interval anew, so the return counts from the last
    // change.
    timer->start();
    emit updateValue(value);
}

void FloatSlider::showEvent(QShowEvent* e)
{
    // Gives the slider what the label and button leave: 400 wide with a label of 60 makes 400 - 60
    // - 25 - 10 = 305.
    slider->setFixedWidth(width() - label->width() - button->width() - 10);
    slider->setFixedHeight(height());
    QWidget::showEvent(e);
}

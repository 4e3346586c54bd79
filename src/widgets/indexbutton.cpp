/*
 * Draws and wires the kit's small controls. For ColorButton and ComboBox, fitText picks a text and
 * font for the available room; Qt draws the control itself when nothing had to change, and
 * otherwise the style draws the frame before the fitted text goes on top. The stored caption or
 * item text is not altered. ComboBox and CheckBox filter their own events to see a press before Qt
 * handles it, while C_Slider turns the release position into a value.
 */
#include "widgets/indexbutton.h"

#include <QEvent>
#include <QListView>
#include <QMouseEvent>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include "core/main.h"
#include "widgets/captionfit.h"
#include "widgets/textfit.h"

// ---------------------------------------------------------------- ColorButton

int ColorButton::fontSizeFor(int style, int lan)
{
    switch (style) {
    case 3:
        return lan == 0 ? 27 : 22;
    case 4:
        return lan == 0 ? 33 : 30;
    default:
        return 25;
    }
}

ColorButton::ColorButton(const QString& text, QWidget* parent, int style) : QPushButton(text, parent), mStyle(style)
{
    // gLan is read once, while the button is built, so a later language change does not by itself
    // alter this button's font size.
    setStyleSheet(
        QStringLiteral(
            "QPushButton{outline:0px;border:none;font-size:%1px;color:white;background-color:#322f2f;border-radius: "
            "8px;}QPushButton:checked{color:#ffffff;background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 "
            "#ed9d11, stop:1 #ff9900);}QPushButton:pressed{color:#ffffff;background: qlineargradient(x1:0, y1:0, "
            "x2:0, y2:1, stop:0 #ed9d11, stop:1 #ff9900);}QPushButton:disabled {  background-color: gray;   color: "
            "white; }")
            .arg(fontSizeFor(style, gLan)));
    setAttribute(Qt::WA_StyledBackground, true);
}

void ColorButton::setFitCaption(bool on)
{
    mFitCaption = on;
    update();
}

QRect ColorButton::captionRect() const
{
    return contentsRect().adjusted(4, 2, -4, -2);
}

ColorButton::Caption ColorButton::fittedCaption() const
{
    // Before the first show font() could still be the default, and the fit would be measured at
    // the wrong size.
    ensurePolished(); // the style sheet's font size
    if (!mFitCaption || text().isEmpty())
        return {text(), font()};
    const FittedText fit = fitText(text(), font(), captionRect().size());
    return {fit.text, fit.font};
}

QString ColorButton::shownText() const
{
    return fittedCaption().text;
}

QFont ColorButton::shownFont() const
{
    return fittedCaption().font;
}

void ColorButton::paintEvent(QPaintEvent* event)
{
    const Caption caption = fittedCaption();
    // An unchanged caption, which includes fitting turned off and an empty text, takes Qt's
    // ordinary path.
    if (caption.text == text() && caption.font == font()) {
        QPushButton::paintEvent(event);
        return;
    }
    // The frame as the style draws it, then the fitted caption in the
    // colour the style sheet gives the text.
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The style would otherwise draw the full caption beneath the fitted one.
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    painter.setFont(caption.font);
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(captionRect(), Qt::AlignCenter, caption.text);
}

void ColorButton::SetRepeat()

{
    setAutoRepeat(true);
    setAutoRepeatDelay(300);
    setAutoRepeatInterval(50);
}

// ------------------------------------------------------------------- ComboBox

ComboBox::ComboBox(QWidget* parent) : QComboBox(parent)
{
    installEventFilter(this);
    setFocusPolicy(Qt::NoFocus);
    mView = new QListView(this);
    setView(mView);
}

void ComboBox::paintEvent(QPaintEvent* event)
{
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // The style draws the text one pixel in from each side of the field.
    const QRect field = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    const FittedText fit = fitText(option.currentText, font(), field.adjusted(1, 0, -1, 0).size());
    if (fit.form == FittedText::AsGiven) {
        QComboBox::paintEvent(event);
        return;
    }
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.setFont(fit.font);
    // Only the copy in option is changed, so currentText() still returns the whole item.
    option.currentText = fit.text;
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

bool ComboBox::eventFilter(QObject* watched, QEvent* event)
{
    // The filter runs before QComboBox's own press handling, so a slot connected directly to
    // clicked() can refill the list before the popup opens.
    if (watched == this && event->type() == QEvent::MouseButtonPress)
        emit clicked();
    return QComboBox::eventFilter(watched, event);
}

void ComboBox::setItemHeight(int h)
{
    // This replaces the widget's whole style sheet, so rules set earlier on the box are lost. The
    // arg call fills only the first string: h 40 gives height:40px.
    setStyleSheet(QStringLiteral("QComboBox QAbstractItemView::item{height:%1px;}").arg(h) +
                  QStringLiteral("QComboBox::tab-bar{border-width:0px;}"));
}

void ComboBox::setItemWidth(int w)
{
    mView->setFixedWidth(w);
}

// ------------------------------------------------------------------- CheckBox

CheckBox::CheckBox(QWidget* parent, const QString& text) : QCheckBox(text, parent)
{
    installEventFilter(this);
    QPalette pal = palette();
    pal.setColor(QPalette::All, QPalette::WindowText, Qt::yellow);
    setPalette(pal);
    QFont f(QStringLiteral("wqy-microhei"));
    f.setPixelSize(28);
    setFont(f);
    // The check mark's path is relative, so it is looked up from the working directory of the
    // process.
    setStyleSheet(QStringLiteral("QCheckBox::indicator {width: %1px; height: %2px;} QCheckBox::indicator:checked "
                                 "{border-radius:5px; background:white; border-image: url(./images/check.png);}")
                      .arg(32)
                      .arg(32));
    fitChoice(this);
}

bool CheckBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::MouseButtonPress)
        mPressed = true;
    return QCheckBox::eventFilter(watched, event);
}

// ---------------------------------------------------------------------- Label

Label::Label(QWidget* parent, const QPixmap& pixmap) : QLabel(parent)
{
    setScaledContents(true);
    setPixmap(pixmap);
}

void Label::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        emit clicked();
    QLabel::mousePressEvent(event);
}

// ------------------------------------------------------------------- C_Slider

C_Slider::C_Slider(QWidget* parent) : QSlider(Qt::Horizontal, parent)
{
    setStyleSheet(
        QStringLiteral("QSlider{border-color: #bcbcbc;}QSlider::groove:horizontal {border: 1px solid #999999;height: "
                       "10px}") +
        QStringLiteral("QSlider::handle:horizontal {width: 8px;background: rgb(0, 160, 230); margin: -7px -7px -7px "
                       "-7px;border-radius: 1px;}") +
        QStringLiteral("QSlider::sub-page:horizontal{background: qlineargradient(spread:pad, x1:0, y1:1, x2:0, y2:0, "
                       "stop:0 #439cf3, stop:0.25 #439cf3, stop:0.5 #439cf3, stop:1 #439cf3);}") +
        QStringLiteral("QSlider::add-page:horizontal{background: qlineargradient(spread:pad, x1:0, y1:1, x2:0, y2:0, "
                       "stop:0 #bcbcbc, stop:0.25 #bcbcbc, stop:0.5 #bcbcbc, stop:1 #bcbcbc);}"));
}

// On width 500 and range 0 to 100 the margin m is 10: x 495 counts as 500 and gives 100, x 5 gives
// 0, and x 258 gives 51, since the division drops the fraction of 51.6.
int C_Slider::valueAt(double x, int w, int minimum, int maximum)
{
    if (w <= 0)
        return minimum;
    // Below width 50 m is 0, and the two tests then only pull positions outside the slider back to
    // its ends.
    const int m = w / 50;
    qint64 px = qRound64(x);
    if (px > w - m)
        px = w;
    else if (px < m)
        px = 0;
    return int(px * (qint64(maximum) - minimum) / w + minimum);
}

void C_Slider::mouseReleaseEvent(QMouseEvent* event)
{
    // The value is set before cChgValue goes out, so receivers and value() agree; the signal comes
    // on every release, even when the value did not change.
    setValue(valueAt(event->localPos().x(), width(), minimum(), maximum()));
    emit cChgValue(value());
    QSlider::mouseReleaseEvent(event);
}

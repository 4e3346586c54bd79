#include "widgets/indexbutton.h"

#include <algorithm>

#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QListView>
#include <QMouseEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

#include "core/main.h"

namespace {

// Smallest pixel size a fitted caption is given; a caption that does not
// fit even so is drawn in it.
const int kMinCaptionPx = 8;

struct Block
{
    int width = 0;
    int height = 0;
};

Block measure(const QStringList& lines, const QFont& font)
{
    const QFontMetrics fm(font);
    Block b;
    for (const QString& line : lines)
        b.width = std::max(b.width, fm.horizontalAdvance(line));
    b.height = fm.height() + fm.lineSpacing() * int(lines.size() - 1);
    return b;
}

bool fits(const QStringList& lines, const QFont& font, const QSize& room)
{
    const Block b = measure(lines, font);
    return b.width <= room.width() && b.height <= room.height();
}

// The largest pixel size from `from` down to kMinCaptionPx at which lines
// fit room; 0 when none does.
int largestFitting(const QStringList& lines, QFont font, int from, const QSize& room)
{
    for (int px = from; px >= kMinCaptionPx; --px) {
        font.setPixelSize(px);
        if (fits(lines, font, room))
            return px;
    }
    return 0;
}

// The two lines of text broken at the space that makes the wider line the
// narrowest; empty when text has no inner space.
QStringList twoLines(const QString& text, const QFont& font)
{
    const QString trimmed = text.trimmed();
    const QFontMetrics fm(font);
    QStringList best;
    int bestWidth = 0;
    for (int at = trimmed.indexOf(QLatin1Char(' ')); at > 0; at = trimmed.indexOf(QLatin1Char(' '), at + 1)) {
        const QStringList lines{trimmed.left(at).trimmed(), trimmed.mid(at + 1).trimmed()};
        const int width = std::max(fm.horizontalAdvance(lines[0]), fm.horizontalAdvance(lines[1]));
        if (best.isEmpty() || width < bestWidth) {
            best = lines;
            bestWidth = width;
        }
    }
    return best;
}

} // namespace

int captionPixelSize(const QFont& font, const QStringList& lines, const QSize& room)
{
    const int own = font.pixelSize() > 0 ? font.pixelSize() : QFontInfo(font).pixelSize();
    return std::max(largestFitting(lines, font, own, room), kMinCaptionPx);
}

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
    ensurePolished(); // the style sheet's font size
    const QFont base = font();
    if (!mFitCaption || text().isEmpty())
        return {text(), base};
    const QSize room = captionRect().size();
    const QStringList given = text().split(QLatin1Char('\n'));
    if (fits(given, base, room))
        return {text(), base};

    const int basePx = base.pixelSize() > 0 ? base.pixelSize() : QFontInfo(base).pixelSize();
    QFont font = base;
    const int onePx = largestFitting(given, base, basePx, room);
    if (onePx * 5 >= basePx * 4 || given.size() > 1) {
        font.setPixelSize(std::max(onePx, kMinCaptionPx));
        return {text(), font};
    }
    const QStringList two = twoLines(text(), base);
    const int twoPx = two.isEmpty() ? 0 : largestFitting(two, base, basePx, room);
    if (twoPx > onePx) {
        font.setPixelSize(twoPx);
        return {two.join(QLatin1Char('\n')), font};
    }
    font.setPixelSize(std::max(onePx, kMinCaptionPx));
    return {text(), font};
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
    if (caption.text == text() && caption.font == font()) {
        QPushButton::paintEvent(event);
        return;
    }
    // The frame as the style draws it, then the fitted caption in the
    // colour the style sheet gives the text.
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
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

bool ComboBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::MouseButtonPress)
        emit clicked();
    return QComboBox::eventFilter(watched, event);
}

void ComboBox::setItemHeight(int h)
{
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
    setStyleSheet(QStringLiteral("QCheckBox::indicator {width: %1px; height: %2px;} QCheckBox::indicator:checked "
                                 "{border-radius:5px; background:white; border-image: url(./images/check.png);}")
                      .arg(32)
                      .arg(32));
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

int C_Slider::valueAt(double x, int w, int minimum, int maximum)
{
    if (w <= 0)
        return minimum;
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
    setValue(valueAt(event->localPos().x(), width(), minimum(), maximum()));
    emit cChgValue(value());
    QSlider::mouseReleaseEvent(event);
}

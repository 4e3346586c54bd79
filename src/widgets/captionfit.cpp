#include "widgets/captionfit.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QStylePainter>
#include <QTextDocument>
#include <algorithm>

#include "widgets/indexbutton.h"
#include "widgets/textfit.h"

namespace {

// Space kept free before a sibling a caption would otherwise run into.
const int kSiblingGap = 6;

bool isPlainText(const QLabel* label)
{
    return label->textFormat() == Qt::PlainText ||
           (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(label->text()));
}

// The rectangle QLabel lays its text out in.
QRect labelTextRect(const QLabel* label)
{
    QRect r = label->contentsRect();
    const int m = label->margin();
    r.adjust(m, m, -m, -m);
    int indent = label->indent();
    if (indent < 0 && label->frameWidth() > 0)
        indent = QFontMetrics(label->font()).horizontalAdvance(QLatin1Char('x')) / 2;
    if (indent > 0) {
        const Qt::Alignment a = QStyle::visualAlignment(label->layoutDirection(), label->alignment());
        if (a & Qt::AlignLeft)
            r.setLeft(r.left() + indent);
        if (a & Qt::AlignRight)
            r.setRight(r.right() - indent);
        if (a & Qt::AlignTop)
            r.setTop(r.top() + indent);
        if (a & Qt::AlignBottom)
            r.setBottom(r.bottom() - indent);
    }
    return r;
}

// Paints a label's text fitted when it does not fit; otherwise the label
// paints itself.
class LabelFitter : public QObject
{
public:
    explicit LabelFitter(QLabel* label) : QObject(label) {}

    // A caption beside a field: its minimum width follows its text, never
    // below least.
    void growFrom(int least) { mLeast = least; }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Polish:
        case QEvent::FontChange:
        case QEvent::StyleChange:
        case QEvent::Show:
        case QEvent::Paint:
            break;
        default:
            return false; // also every event of a label being destroyed
        }
        auto* label = static_cast<QLabel*>(watched);
        if (mLeast >= 0) {
            const int want = std::max(mLeast, label->sizeHint().width());
            if (label->minimumWidth() != want)
                label->setMinimumWidth(want);
        }
        if (event->type() != QEvent::Paint || label->wordWrap() || label->text().isEmpty() || !isPlainText(label))
            return false;
        const Qt::Alignment align = QStyle::visualAlignment(label->layoutDirection(), label->alignment());
        QRect room = labelTextRect(label);
        // A text that grows to the right must not run into what follows.
        if (!(align & (Qt::AlignRight | Qt::AlignHCenter)))
            room = captionRoom(label, room);
        const FittedText fit = fitText(label->text(), label->font(), room.size());
        if (fit.form == FittedText::AsGiven)
            return false;
        QPainter p(label);
        if (label->frameShape() != QFrame::NoFrame) {
            QStyleOptionFrame frame;
            frame.initFrom(label);
            frame.rect = label->frameRect();
            frame.frameShape = label->frameShape();
            frame.lineWidth = label->lineWidth();
            frame.midLineWidth = label->midLineWidth();
            if (label->frameShadow() == QFrame::Sunken)
                frame.state |= QStyle::State_Sunken;
            else if (label->frameShadow() == QFrame::Raised)
                frame.state |= QStyle::State_Raised;
            label->style()->drawControl(QStyle::CE_ShapedFrame, &frame, &p, label);
        }
        p.setFont(fit.font);
        label->style()->drawItemText(&p, room, int(align), label->palette(), label->isEnabled(), fit.text,
                                     label->foregroundRole());
        return true;
    }

private:
    int mLeast = -1;
};

// The option a check box or radio button paints itself with.
QStyleOptionButton choiceOption(const QAbstractButton* button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    if (button->isDown())
        option.state |= QStyle::State_Sunken;
    const auto* box = qobject_cast<const QCheckBox*>(button);
    if (box && box->isTristate() && box->checkState() == Qt::PartiallyChecked)
        option.state |= QStyle::State_NoChange;
    else
        option.state |= button->isChecked() ? QStyle::State_On : QStyle::State_Off;
    if (button->testAttribute(Qt::WA_Hover) && button->underMouse())
        option.state |= QStyle::State_MouseOver;
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    return option;
}

// Paints a check box's or radio button's text fitted when it does not fit
// the room right of its indicator; otherwise the button paints itself.
class ChoiceFitter : public QObject
{
public:
    explicit ChoiceFitter(QAbstractButton* button) : QObject(button) {}

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        auto* button = static_cast<QAbstractButton*>(watched);
        if (button->text().isEmpty())
            return false;
        const bool radio = qobject_cast<QRadioButton*>(button) != nullptr;
        QStyleOptionButton option = choiceOption(button);
        const QRect contents = button->style()->subElementRect(
            radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &option, button);
        const FittedText fit = fitText(button->text(), button->font(), captionRoom(button, contents).size());
        if (fit.form == FittedText::AsGiven)
            return false;
        QStylePainter p(button);
        p.setFont(fit.font);
        option.text = fit.text;
        option.fontMetrics = QFontMetrics(fit.font);
        p.drawControl(radio ? QStyle::CE_RadioButton : QStyle::CE_CheckBox, option);
        return true;
    }
};

template <class Fitter, class W> Fitter* installOnce(W* widget)
{
    // The fitters carry no meta-object, so findChild would take any child
    // (a rich-text label holds one of its own): look by the C++ type.
    for (QObject* child : widget->children()) {
        if (auto* fitter = dynamic_cast<Fitter*>(child))
            return fitter;
    }
    auto* fitter = new Fitter(widget);
    widget->installEventFilter(fitter);
    widget->update();
    return fitter;
}

} // namespace

void fitLabel(QLabel* label)
{
    installOnce<LabelFitter>(label);
}

void fitChoice(QAbstractButton* button)
{
    installOnce<ChoiceFitter>(button);
}

void drawFittedText(QPainter& painter, const QRect& room, int flags, const QString& text)
{
    const FittedText fit = fitText(text, painter.font(), room.size());
    if (fit.form == FittedText::AsGiven) {
        painter.drawText(room, flags, text);
        return;
    }
    const QFont font = painter.font();
    painter.setFont(fit.font);
    painter.drawText(room, flags, fit.text);
    painter.setFont(font);
}

void fitCaptions(QWidget* root)
{
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        if (auto* label = qobject_cast<QLabel*>(w))
            fitLabel(label);
        else if (auto* button = dynamic_cast<ColorButton*>(w))
            button->setFitCaption(true);
        else if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w))
            fitChoice(static_cast<QAbstractButton*>(w));
    }
}

void giveCaptionRoom(QLabel* caption)
{
    // The layout gives the label its text's width before any gap or stretch
    // of the row, and never less than its width now.
    const int least = caption->width();
    caption->setMinimumWidth(least);
    caption->setMaximumWidth(QWIDGETSIZE_MAX);
    caption->setSizePolicy(QSizePolicy::Minimum, caption->sizePolicy().verticalPolicy());
    installOnce<LabelFitter>(caption)->growFrom(least);
}

QRect captionRoom(const QWidget* widget, const QRect& rect)
{
    const QWidget* parent = widget->parentWidget();
    if (!parent || widget->isWindow())
        return rect;
    // In the parent's coordinates: where the widget is and where its text
    // may go, at most the part of the parent that its own ancestors leave
    // visible.
    const QRect own = widget->geometry();
    QRect room = rect.translated(own.topLeft()) & parent->rect();
    for (const QWidget* a = parent; !a->isWindow() && a->parentWidget(); a = a->parentWidget())
        room &= QRect(parent->mapFrom(a->parentWidget(), QPoint(0, 0)), a->parentWidget()->size());
    const int middle = own.center().y();
    for (const QObject* o : parent->children()) {
        const auto* sibling = qobject_cast<const QWidget*>(o);
        if (!sibling || sibling == widget || sibling->isWindow() || !sibling->isVisibleTo(parent))
            continue;
        const QRect g = sibling->geometry();
        if (!g.intersects(own))
            continue;
        if (g.left() > own.left() && g.top() <= middle && g.bottom() >= middle)
            room.setRight(std::min(room.right(), g.left() - kSiblingGap)); // beside it, to the right
        else if (g.top() > middle)
            room.setBottom(std::min(room.bottom(), g.top() - 1)); // reaching into its lower half
        else if (g.bottom() < middle)
            room.setTop(std::max(room.top(), g.bottom() + 1)); // reaching into its upper half
    }
    if (room.width() < 0)
        room.setWidth(0);
    if (room.height() < 0)
        room.setHeight(0);
    return room.translated(-own.topLeft());
}

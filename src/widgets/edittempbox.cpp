/*
 * Builds two composite input rows. In the first, a minimum and a maximum field surround a shown
 * value: digits reach EditTempParam::addValue, which changes the box's chosen bound as an integer,
 * and the box writes the formatted text back into the field. The integers in the box are therefore
 * what counts, and the field texts are only their display. Leaving either field clamps both
 * bounds. The second row surrounds one field with two buttons and only reports steps, leaving the
 * new value to whoever receives ValueChange.
 */
#include "widgets/edittempbox.h"

#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>

#include "widgets/edit.h"
#include "widgets/indexbutton.h"

namespace {

void setTextColor(QWidget* w, const QColor& color)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::WindowText, color);
    w->setPalette(pal);
}

// Appends a digit to a number: 12 and "5" give 125, or just 5 when replace is set. The sum is made
// in 64 bits and held to the int range, so 300000000 and "5" give 2147483647 instead of
// overflowing.
int typed(int current, const QString& key, bool replace)
{
    const int digit = key.toInt();
    const qint64 v = replace ? qint64(digit) : qint64(current) * 10 + digit;
    return int(qBound<qint64>(INT_MIN, v, INT_MAX));
}

} // namespace

// -------------------------------------------------------------- EditTempParam

EditTempParam::EditTempParam(int flags, const QString& unit, EditTempBox* box) : Edit(flags, box, 1), mBox(box)
{
    mUnit = addUnitLabel(this, unit, mUnitFontSize);
    if (mUnit)
        connect(this, &QLineEdit::textChanged, this, &EditTempParam::ChangeLabelP);
    setFocusPolicy(Qt::StrongFocus);
    setAlignment(Qt::AlignCenter);
}

void EditTempParam::addValue(const QString& key, bool replace)
{
    // Despite its name, checkFocus compares pointers: it is true for the maximum field, whichever
    // widget has the focus.
    if (mBox->checkFocus(this))
        mBox->setMaxValue(typed(mBox->getMaxValue(), key, replace));
    else
        mBox->setMinValue(typed(mBox->getMinValue(), key, replace));
}

void EditTempParam::ChangeLabelP(const QString& text)
{
    placeUnitLabel(this, mUnit, text, &mUnitX);
}

void EditTempParam::focusInEvent(QFocusEvent* e)
{
    Edit::focusInEvent(e);
}

void EditTempParam::focusOutEvent(QFocusEvent* e)
{
    // CheckRange runs inside this emit, so the bounds are clamped and both texts rewritten before
    // Edit handles the event.
    emit focusOut();
    Edit::focusOutEvent(e);
}

// ---------------------------------------------------------------- EditTempBox

EditTempBox::EditTempBox(int min, int max, int, int, QWidget* parent, const QString& title, QString unit, int type,
                         int scale)
    : QWidget(parent), mMin(min), mMax(max), mScale(scale), mType(type), mTitleText(title)
{
    if (mScale == 0) {
        qWarning() << "EditTempBox" << title << "given scale 0, using 1";
        mScale = 1;
    }

    mTitle = new QLabel(title, this);
    mTitle->setFixedSize(135, 50);
    mTitle->setFont(kitFont(27));
    setTextColor(mTitle, Qt::black);

    mMinField = new EditTempParam(9, unit, this);
    mMinField->setFixedSize(150, 50);
    mMinField->setFrame(true);
    mMinField->setFont(kitFont(27));

    mValueLabel = new QLabel(this);
    mValueLabel->setFixedSize(135, 50);
    mValueLabel->setAlignment(Qt::AlignCenter);
    mValueLabel->setFont(kitFont(27));
    setTextColor(mValueLabel, Qt::black);

    mMaxField = new EditTempParam(9, unit, this);
    mMaxField->setFixedSize(150, 50);
    mMaxField->setFrame(true);
    mMaxField->setFont(kitFont(27));

    connect(mMinField, &EditTempParam::focusOut, this, &EditTempBox::CheckRange);
    connect(mMaxField, &EditTempParam::focusOut, this, &EditTempBox::CheckRange);

    mLayout = new QHBoxLayout(this);
    mLayout->addWidget(mTitle);
    mLayout->addWidget(mMinField);
    mLayout->addWidget(mValueLabel);
    mLayout->addWidget(mMaxField);
    mLayout->setSpacing(10);
    mLayout->setSizeConstraint(QLayout::SetFixedSize);
}

QString EditTempBox::format(int v) const
{
    // With scale 10, 365 shows as 36.5. Six significant digits are kept, so 1234567 shows as
    // 123457.
    if (mType == 2)
        return QString::number(double(v) / mScale, 'g', 6);
    return QString::number(v);
}

void EditTempBox::showBound(EditTempParam* field, int v)
{
    if (mType == 0 || mType == 2)
        field->setText(format(v));
}

void EditTempBox::setValue(int v)
{
    mValue = v;
    if (mType == 0 || mType == 2)
        mValueLabel->setText(format(v));
}

bool EditTempBox::judgeValue() const
{
    // Both ends count as inside. A chosen minimum above the maximum makes this false for every
    // value, as nothing here puts the two in order.
    return mChosenMin <= mValue && mValue <= mChosenMax;
}

void EditTempBox::setValueRange(int lo, int hi)
{
    mChosenMin = lo;
    mChosenMax = hi;
    // The new bounds are shown as given; clamping waits until a field is left or CheckRange is
    // called.
    setValueRange();
}

void EditTempBox::setValueRange()
{
    showBound(mMinField, mChosenMin);
    showBound(mMaxField, mChosenMax);
}

void EditTempBox::setMinValue(int v)
{
    mChosenMin = v;
    showBound(mMinField, v);
}

void EditTempBox::setMaxValue(int v)
{
    mChosenMax = v;
    showBound(mMaxField, v);
}

void EditTempBox::valueRange(int& lo, int& hi) const
{
    lo = mChosenMin;
    hi = mChosenMax;
}

void EditTempBox::CheckRange()
{
    // The inner qMax keeps the upper limit from falling below the lower one: with mMin 10 and mMax
    // 5 both bounds become 10.
    mChosenMin = qBound(mMin, mChosenMin, qMax(mMin, mMax));
    mChosenMax = qBound(mMin, mChosenMax, qMax(mMin, mMax));
    setValueRange();
}

// ----------------------------------------------------------- EditAutoFocusBox

EditAutoFocusBox::EditAutoFocusBox(const QString& title, QWidget* parent) : QWidget(parent)
{
    setTextColor(this, Qt::yellow);

    auto* titleLabel = new QLabel(title, this);
    titleLabel->setFixedSize(160, 50);
    titleLabel->setFont(kitFont(27));

    auto* sub = new ColorButton(tr("缩小"), this, 3);
    sub->setFixedSize(270, 50);
    sub->SetRepeat();
    // The buttons are not kept as members; setBtnText finds them again by these object names, so
    // both places must agree.
    sub->setObjectName(QStringLiteral("pCBtnSub"));

    mEdit = new Edit(9, this, 1);
    mEdit->setFixedSize(150, 50);
    mEdit->setFont(kitFont(27));
    mEdit->setFrame(true);
    mEdit->setAlignment(Qt::AlignCenter);
    mEdit->setRange(1, 300);

    auto* add = new ColorButton(tr("放大"), this, 3);
    add->setFixedSize(270, 50);
    add->SetRepeat();
    add->setObjectName(QStringLiteral("pCBtnAdd"));

    // The value sent is the one before the step. A held button repeats its click, so this is
    // emitted again at every repeat.
    connect(sub, &QPushButton::clicked, this, [this]() { emit ValueChange(-1, mEdit->value()); });
    connect(add, &QPushButton::clicked, this, [this]() { emit ValueChange(1, mEdit->value()); });
    connect(mEdit, &Edit::focusOut, this, [this]() { emit ValueChange(0, mEdit->value()); });

    auto* layout = new QHBoxLayout(this);
    layout->addWidget(titleLabel);
    layout->addWidget(sub);
    layout->addWidget(mEdit);
    layout->addWidget(add);
    layout->setSpacing(10);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void EditAutoFocusBox::setBtnText(int which, const QString& subText, const QString& addText)
{
    if (which & 0x01) {
        if (auto* b = findChild<QPushButton*>(QStringLiteral("pCBtnSub")))
            b->setText(subText);
    }
    if (which & 0x02) {
        if (auto* b = findChild<QPushButton*>(QStringLiteral("pCBtnAdd")))
            b->setText(addText);
    }
    update();
}

/*
 * Implements the touch fields, the placing of their keypads and the stepped integer box.
 * Edit::event() turns focus changes into the shared target pCurEdit and a mouse release into an
 * open pad, whose keys come back through addValue() and deleteValue(). In a plain Edit the text is
 * the value and SlotRange() clamps it; in an EditBox the integer mValue is the value and the text
 * is just its display. EditParam therefore edits the box, whose CheckRange() clamps, redraws and
 * announces.
 */
#include "widgets/edit.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

#include "core/main.h"
#include "widgets/captionfit.h"
#include "widgets/kithooks.h"
#include "widgets/indexbutton.h"
#include "widgets/numberinput.h"
#include "widgets/publictools_widget.h"

// Sized in pixels, not points, so text keeps its size whatever the screen's DPI; addUnitLabel()
// computes label widths from the same number.
QFont kitFont(int pixelSize)
{
    QFont f(QStringLiteral("wqy-microhei"));
    f.setPixelSize(pixelSize);
    return f;
}

// The width is estimated, not measured: "mm" at 27 px gives 2 * 27 + 10 = 64. That width becomes
// the right text margin, so typed text never runs under the unit. The field owns the label;
// callers must expect null.
QLabel* addUnitLabel(QLineEdit* field, const QString& unit, int fontSize)
{
    if (unit.isEmpty())
        return nullptr;
    auto* label = new QLabel(unit, field);
    label->setFont(kitFont(fontSize));
    label->setAlignment(Qt::AlignCenter);
    label->setFixedSize(unit.length() * fontSize + 10, 50);
    const QMargins m = field->textMargins();
    field->setTextMargins(m.left(), m.top(), label->width(), m.bottom());
    auto* row = new QHBoxLayout(field);
    row->addStretch();
    row->addWidget(label);
    row->setSpacing(0);
    row->setContentsMargins(0, 0, 0, 0);
    return label;
}

// Finds the right end of text centred in the space beside the unit, counting 13.5 px a character.
// Field 150 wide, unit 64, text "120": (150 - 64 + 40) / 2 = 63.
void placeUnitLabel(QLineEdit* field, QLabel* unit, const QString& text, int* unitX)
{
    if (!unit)
        return;
    *unitX = (field->width() - unit->width() + int(13.5 * text.length())) / 2;
    unit->move(*unitX, 1);
}

// Example: field at (500, 500) sized 150x40, pad 300x250, reference 700x600, screen height 768. x
// becomes 700 - 300 = 400; y starts at 545, and as 545 + 250 reaches 719 it becomes 545 - 250 - 45
// = 250, so the pad ends at 500, the top of the field. The height clamp comes last: applied first,
// it would give 350 and cover the field.
QPoint keypadPlace(QPoint fieldPos, QSize fieldSize, QSize padSize, QSize refSize, int screenH)
{
    int x = fieldPos.x();
    int y = fieldPos.y() + fieldSize.height() + 5;
    if (x + padSize.width() > refSize.width())
        x = refSize.width() - padSize.width();
    if (y + padSize.height() >= screenH - 49)
        y = y - padSize.height() - 45;
    if (y + padSize.height() > refSize.height())
        y = refSize.height() - padSize.height();
    return QPoint(x, y);
}

// Flips from the field's own top, leaving a 5 px gap for any field height: y 600, height 50, pad
// 250, screen 768 gives 345, so the pad ends at 595.
QPoint keypadPlaceInNetDialog(QPoint fieldPos, QSize fieldSize, QSize padSize, int screenH)
{
    int y = fieldPos.y() + fieldSize.height() + 5;
    if (y + padSize.height() >= screenH - 49)
        y = fieldPos.y() - padSize.height() - 5;
    return QPoint(fieldPos.x(), y);
}

// ----------------------------------------------------------------------- Edit

Edit* pCurEdit = nullptr;
QWidget* gpNetDialog = nullptr;

Edit::Edit(int flags, QWidget* parent, int style) : QLineEdit(parent), mFlags(flags)
{
    mValidator = new QIntValidator(this);
    connect(this, &QLineEdit::textChanged, this, &Edit::SlotRange);
    if (style == 1)
        C_Type_COM().setTxtQss(this, C_Blue);
}

Edit::~Edit()
{
    // A target that goes away must not stay behind for the keypads.
    if (pCurEdit == this)
        pCurEdit = nullptr;
}

int Edit::value() const
{
    return text().toInt(nullptr, 10);
}

double Edit::valueToDouble() const
{
    return text().toDouble();
}

void Edit::setValue(int v)
{
    setText(QString::number(v));
}

// Six significant digits, so 1234567.0 becomes "1.23457e+06". value() reads 0 from a text such as
// "2.5"; use valueToDouble() there.
void Edit::setValue(double v)
{
    setText(QString::number(v, 'g', 6));
}

// Does not clamp the present text; the range takes effect at the next text change. As -1 switches
// it off, -1 cannot serve as a real bound.
void Edit::setRange(int min, int max)
{
    mMin = min;
    mMax = max;
    mValidator->setRange(min, max);
}

void Edit::addValue(const QString& key, bool replace)
{
    const QByteArray latin1 = key.toLatin1();
    if (latin1.isEmpty())
        return;
    const QChar c = QLatin1Char(latin1.at(0));
    setText(replace ? QString(c) : text() + c);
    // Reads text() again, since setText() has already run SlotRange() and may have left a clamped,
    // shorter or longer text.
    setCursorPosition(text().length());
}

void Edit::deleteValue(bool& empty)
{
    QString t = text();
    if (!t.isEmpty())
        t.chop(1);
    setText(t);
    if (t.isEmpty())
        empty = true;
    setCursorPosition(text().length());
}

// Clamps while typing: with 5 to 50, "99" becomes "50" and a first "1" at once "5". Text that is
// no int, such as an empty field, stays as it is.
void Edit::SlotRange(const QString& text)
{
    if (mMin == -1 || mMax == -1)
        return;
    if (mMax < mMin)
        std::swap(mMin, mMax);
    bool ok = false;
    int v = text.toInt(&ok, 10);
    if (!ok)
        return;
    v = qMax(qMin(v, mMax), mMin);
    const QString clamped = QString::number(v);
    // setText() re-enters this slot; the second pass finds equal text and stops. Comparing strings
    // also turns "007" into "7".
    if (clamped != text)
        setText(clamped);
}

bool Edit::event(QEvent* e)
{
    // The shared pads are created by the first event to reach an Edit; that event gets plain
    // line-edit handling.
    if (!gpNumPad || !gpNumCharPad) {
        if (!gpNumPad)
            gpNumPad = new NumberInput(nullptr);
        if (!gpNumCharPad)
            gpNumCharPad = new NumCharInput(nullptr);
        return QLineEdit::event(e);
    }
    if (focusPolicy() == Qt::NoFocus || !gpKitHooks)
        return QLineEdit::event(e);

    switch (e->type()) {
    case QEvent::FocusIn:
        if (echoMode() == QLineEdit::Password) {
            // A password is always typed afresh, on a shuffled pad and
            // without the field holding the focus.
            setText(QString());
            clearFocus();
            setPlaceholderText(gaLanStr[125][gLan]);
        }
        // Must follow clearFocus(), which sends this field a nested FocusOut that resets pCurEdit.
        // Set afterwards, the target survives and the release can open the pad.
        pCurEdit = this;
        break;
    case QEvent::FocusOut:
        pCurEdit = nullptr;
        gpNumPad->hide();
        gpNumCharPad->hide();
        break;
    case QEvent::MouseButtonRelease:
        if (pCurEdit)
            openPad();
        break;
    default:
        break;
    }
    return QLineEdit::event(e);
}

// Translates the field's position into the widget that will hold the pad by adding up parent
// positions: a field at (20, 10) in a row at (0, 100) is at (20, 110) in the grandparent.
void Edit::openPad()
{
    gpNumPad->hide();
    gpNumCharPad->hide();

    QWidget* pad = nullptr;
    if (mFlags & CharPad) {
        pad = gpNumCharPad;
    } else {
        gpNumPad->eraseAll();
        pad = gpNumPad;
    }

    QWidget* parent = parentWidget();
    QPoint pos = this->pos();
    QWidget* ref = parent;
    bool inNetDialog = false;
    if (mFlags & PadInGrandparent) {
        if (parent) {
            pos += parent->pos();
            ref = parent->parentWidget();
        }
    } else if (mFlags & PadInGreatGrandparent) {
        QWidget* grand = parent ? parent->parentWidget() : nullptr;
        if (grand) {
            pos += parent->pos() + grand->pos();
            ref = grand->parentWidget();
        } else {
            ref = nullptr;
        }
    } else if (mFlags & PadInNetDialog) {
        if (gpNetDialog) {
            pos = gpNetDialog->mapFromGlobal(mapToGlobal(QPoint(0, 0)));
            ref = gpNetDialog;
            inNetDialog = true;
        } else {
            qWarning() << "keypad: the network settings dialog does not exist, placing the pad in the field's parent";
        }
    }
    if (!ref) {
        qWarning() << "keypad: the field has no widget to show the pad in";
        return;
    }

    const QPoint at = inNetDialog ? keypadPlaceInNetDialog(pos, size(), pad->size(), gShowH)
                                  : keypadPlace(pos, size(), pad->size(), ref->size(), gShowH);
    // setParent() hides the pad and makes its position relative to ref, so move() and show() have
    // to follow. ref now owns the pad; Dialog::hideEvent() detaches the numeric one.
    pad->setParent(ref);
    pad->move(at);
    pad->show();
    pad->raise();
    pad->activateWindow();
}

void Edit::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == 46 || e->key() == 13)
        emit sig_Dot();
    // Return works as a toggle: it closes a visible pad, otherwise it sends the field a mouse
    // release, which event() answers by opening one if there is a target.
    if (e->key() == Qt::Key_Return) {
        if (gpNumCharPad && gpNumCharPad->isVisible()) {
            gpNumCharPad->HideUpdate();
        } else if (gpNumPad && gpNumPad->isVisible()) {
            gpNumPad->HideUpdate();
        } else {
            QMouseEvent release(QEvent::MouseButtonRelease, QPointF(0, 0), Qt::LeftButton, Qt::NoButton,
                                Qt::NoModifier);
            QApplication::sendEvent(this, &release);
        }
    }
    QLineEdit::keyPressEvent(e);
}

void Edit::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
}

void Edit::focusOutEvent(QFocusEvent* e)
{
    // By now event() has normally cleared pCurEdit and hidden the pads; EditBox answers this
    // signal with CheckRange().
    emit focusOut();
    QLineEdit::focusOutEvent(e);
}

// ------------------------------------------------------------------ EditParam

EditParam::EditParam(int flags, const QString& unit, EditBox* box) : Edit(flags, box, 1), mBox(box)
{
    mUnit = addUnitLabel(this, unit, mUnitFontSize);
    if (mUnit)
        connect(this, &QLineEdit::textChanged, this, &EditParam::ChangeLabelP);
    setFocusPolicy(Qt::StrongFocus);
    setAlignment(Qt::AlignCenter);
}

// Appends a decimal digit to the box's integer: 12 and "3" give 123. With type 2 and scale 10,
// keys 2 and 5 make 25, shown as 2.5. The 64-bit product cannot overflow before it is bounded to
// int.
void EditParam::addValue(const QString& key, bool replace)
{
    const int digit = key.toInt();
    const qint64 v = replace ? qint64(digit) : qint64(mBox->value()) * 10 + digit;
    mBox->setValue(int(qBound<qint64>(INT_MIN, v, INT_MAX)));
}

// Drops the last digit, 123 to 12. 7 becomes 0, which the box raises to its minimum unless 0 is
// allowed.
void EditParam::deleteValue(bool&)
{
    mBox->setValue(mBox->value() / 10);
}

void EditParam::ChangeLabelP(const QString& text)
{
    placeUnitLabel(this, mUnit, text, &mUnitX);
}

// -------------------------------------------------------------------- EditBox

EditBox::EditBox(int min, int max, QWidget* parent, const QString& title, const QString& unit, int type, int scale)
    : QWidget(parent), mMin(min), mMax(max), mTitleText(title), mScale(scale), mType(type)
{
    if (mScale == 0) {
        qWarning() << "EditBox" << title << "given scale 0, using 1";
        mScale = 1;
    }

    mTitle = new QLabel(title, this);
    mTitle->setFixedSize(160, 50);
    mTitle->setFont(kitFont(27));
    setLabelColor(Qt::yellow);
    fitLabel(mTitle);

    // Captions are in display units, the steps in units of mValue: with scale 10 the step 5 reads
    // "+ 0.5".
    auto makeStep = [this](const char* sign, int step) {
        auto* b = new ColorButton(QStringLiteral("%1 %2").arg(QLatin1String(sign)).arg(double(step) / mScale), this, 3);
        b->setFixedSize(130, 50);
        b->SetRepeat();
        return b;
    };
    mSub5 = makeStep("-", 5);
    mSub1 = makeStep("-", 1);
    mAdd1 = makeStep("+", 1);
    mAdd5 = makeStep("+", 5);
    connect(mSub5, &QPushButton::clicked, this, &EditBox::SubFive);
    connect(mSub1, &QPushButton::clicked, this, &EditBox::SubOne);
    connect(mAdd1, &QPushButton::clicked, this, &EditBox::AddOne);
    connect(mAdd5, &QPushButton::clicked, this, &EditBox::AddFive);

    // 9 contains PadInGrandparent (0x08) but not CharPad, so the numeric pad opens in this box's
    // parent.
    mEdit = new EditParam(9, unit, this);
    mEdit->setFixedSize(150, 50);
    mEdit->setFrame(true);
    mEdit->setFont(kitFont(27));
    connect(mEdit, &Edit::focusOut, this, &EditBox::CheckRange);

    mLayout = new QHBoxLayout(this);
    mLayout->addWidget(mTitle);
    mLayout->addWidget(mSub5);
    mLayout->addWidget(mSub1);
    mLayout->addWidget(mEdit);
    mLayout->addWidget(mAdd1);
    mLayout->addWidget(mAdd5);
    mLayout->setSpacing(10);
    // Keeps the box at its layout's size hint, so it shrinks when step buttons are hidden.
    mLayout->setSizeConstraint(QLayout::SetFixedSize);
}

ColorButton* EditBox::stepButton(int step) const
{
    switch (step) {
    case -5:
        return mSub5;
    case -1:
        return mSub1;
    case 1:
        return mAdd1;
    case 5:
        return mAdd5;
    default:
        return nullptr;
    }
}

void EditBox::setValue(int v)
{
    mValue = v;
    CheckRange();
}

// Refreshes the text from mValue without clamping or signalling; types other than 0 and 2 leave
// the field untouched.
void EditBox::setValue()
{
    if (mType == 0)
        mEdit->setValue(mValue);
    else if (mType == 2)
        mEdit->setValue(double(mValue) / mScale);
}

// With 10 to 100, 150 becomes 100 and 5 becomes 10; 0 stays when mUse0 is set. valueChanged goes
// out even if nothing changed, so a handler that calls setValue(int) on the same box would recurse
// without end.
void EditBox::CheckRange()
{
    if (mValue >= mMin) {
        if (mValue > mMax)
            mValue = mMax;
    } else if (!(mValue == 0 && mUse0)) {
        mValue = mMin;
    }
    setValue();
    emit valueChanged(mValue);
}

void EditBox::AddOne()
{
    setValue(mValue + 1);
}

void EditBox::SubOne()
{
    setValue(mValue - 1);
}

void EditBox::AddFive()
{
    setValue(mValue + 5);
}

void EditBox::SubFive()
{
    setValue(mValue - 5);
}

void EditBox::setText(const QString& text)
{
    mTitle->setText(text);
}

void EditBox::setSampleMode()
{
    mTitle->setFixedWidth(120);
    mSub1->setFixedWidth(90);
    mAdd1->setFixedWidth(90);
    mEdit->setFixedWidth(100);
    mSub5->hide();
    mAdd5->hide();
}

void EditBox::setSampleShow()
{
    mSub5->hide();
    mSub1->hide();
    mAdd1->hide();
    mAdd5->hide();
}

// Sets all colour groups, so the title keeps its colour when disabled or in an inactive window.
void EditBox::setLabelColor(const QColor& color)
{
    QPalette pal = mTitle->palette();
    pal.setColor(QPalette::All, QPalette::WindowText, color);
    mTitle->setPalette(pal);
}

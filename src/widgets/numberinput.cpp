/*
 * Drives the two on-screen keypads, whose keys all act on the Edit that pCurEdit names at the
 * moment of the click. Key clicks reach setContent() through a button group, and the character
 * typed is read from the key's label, so relabelling a key changes what it types. The numeric pad
 * hands its input to the Edit's own addValue() and deleteValue(), while the character pad rewrites
 * the whole text. Showing a pad resets its labels first, so nothing of the last use stays on the
 * keys.
 */
#include "widgets/numberinput.h"

#include <QButtonGroup>
#include <QPainter>
#include <QPaintEvent>
#include <QRandomGenerator>

#include "core/main.h"
#include "widgets/edit.h"
#include "widgets/indexbutton.h"
#include "widgets/kithooks.h"

NumberInput* gpNumPad = nullptr;
NumCharInput* gpNumCharPad = nullptr;

namespace {

// Asked anew for each key, so a pad follows a change of target while it is open. It can be null,
// and every caller checks for that.
Edit* target()
{
    return pCurEdit;
}

void paintPad(QWidget* pad, QPaintEvent* e)
{
    QPainter p(pad);
    p.fillRect(e->rect(), QColor(255, 251, 240, 200));
    p.setPen(QColor(QStringLiteral("#191532")));
    // drawRect() outlines one pixel more than the size it is given: on the 427 wide pad the right
    // edge falls on column 425, still inside the widget.
    p.drawRect(0, 0, pad->width() - 2, pad->height() - 2);
}

ColorButton* makeKey(QWidget* pad, const QString& text)
{
    auto* key = new ColorButton(text, pad, 3);
    // A key that took the focus would pull it away from the Edit being typed into.
    key->setFocusPolicy(Qt::NoFocus);
    return key;
}

} // namespace

// Draws digits and drops those already in the list until ten different ones are there: draws of 3,
// 3, 7 give 3, 7.
QList<int> genRandomNumber()
{
    QList<int> digits;
    while (digits.size() < 10) {
        const int d = int(QRandomGenerator::global()->bounded(10));
        if (!digits.contains(d))
            digits.append(d);
    }
    return digits;
}

// ---------------------------------------------------------------- NumberInput

NumberInput::NumberInput(QWidget* parent) : QWidget(parent)
{
    setWindowFlags(Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint);
    setGeometry(0, 0, 427, 230);

    mGroup = new QButtonGroup(this);
    for (int i = 0; i < 10; ++i) {
        // Keys 0 to 8 read 1 to 9 and key 9 reads 0. With four keys to a row, key 9 stands second
        // in the third row at (111, 157), which leaves the last two places for backspace and
        // confirm.
        mDigits[i] = makeKey(this, QString::number((i + 1) % 10));
        mDigits[i]->setGeometry(5 + 106 * (i % 4), 5 + 76 * (i / 4), 100, 70);
        // The id is the place on the pad, not the digit, since showEvent() may put any digit on
        // any key.
        mGroup->addButton(mDigits[i], i);
    }
    mBackspace = makeKey(this, gaLanStr[157][gLan]);
    mBackspace->setGeometry(217, 157, 100, 70);
    connect(mBackspace, &QPushButton::clicked, this, &NumberInput::eraseContent);
    mConfirm = makeKey(this, gaLanStr[121][gLan]);
    mConfirm->setGeometry(323, 157, 100, 70);
    connect(mConfirm, &QPushButton::clicked, this, &NumberInput::HideUpdate);
    connect(mGroup, &QButtonGroup::idClicked, this, &NumberInput::setContent);

    setFocusPolicy(Qt::NoFocus);
    hide();
}

NumberInput::~NumberInput()
{
    // Destroying some other pad must leave the shared pointer alone.
    if (gpNumPad == this)
        gpNumPad = nullptr;
}

void NumberInput::setContent(int id)
{
    Edit* t = target();
    if (!t || id < 0 || id > 9)
        return;
    t->addValue(mDigits[id]->text(), mReplace);
    // The flag is true at the start and after eraseAll(); once a digit has been passed on it is
    // false for the next one.
    mReplace = false;
}

void NumberInput::eraseContent()
{
    if (Edit* t = target())
        t->deleteValue(mReplace);
}

// Empties the target directly and sets mReplace even when there is no target.
void NumberInput::eraseAll()
{
    if (Edit* t = target()) {
        t->setText(QString());
        t->setCursorPosition(0);
    }
    mReplace = true;
}

void NumberInput::HideUpdate()
{
    if (isVisible()) {
        hide();
        if (gpKitHooks)
            gpKitHooks->repaintMain();
    }
    // Runs for a hidden pad too, so confirming always takes the focus from the target.
    if (Edit* t = target())
        t->clearFocus();
}

void NumberInput::showEvent(QShowEvent* e)
{
    const Edit* t = target();
    if (t && t->echoMode() == QLineEdit::Password) {
        const QList<int> order = genRandomNumber();
        for (int i = 0; i < 10; ++i)
            mDigits[i]->setText(QString::number(order.at(i)));
    } else {
        // Needed because an earlier showing for a password may have left the digits shuffled.
        for (int i = 0; i < 10; ++i)
            mDigits[i]->setText(QString::number((i + 1) % 10));
    }
    QWidget::showEvent(e);
}

void NumberInput::paintEvent(QPaintEvent* e)
{
    paintPad(this, e);
}

// --------------------------------------------------------------- NumCharInput

namespace {

// The three tables share one index: entry i goes on key 11 + i, so entry 10 is "a", "A" or "@" on
// key 21, the first of the second letter row. Each entry is a single Latin-1 character, since
// setContent() types just one.
const char* const kLower[26] = {"q", "w", "e", "r", "t", "y", "u", "i", "o", "p", "a", "s", "d",
                                "f", "g", "h", "j", "k", "l", "z", "x", "c", "v", "b", "n", "m"};
const char* const kUpper[26] = {"Q", "W", "E", "R", "T", "Y", "U", "I", "O", "P", "A", "S", "D",
                                "F", "G", "H", "J", "K", "L", "Z", "X", "C", "V", "B", "N", "M"};
const char* const kSymbols[26] = {"-", "=", "[", "]", "\\", ";", "'", ",", ".", "/", "@", "#", "$",
                                  "%", "^", "?", "*", "(",  ")", "`", "~", "!", "{", "}", ":", "\""};

} // namespace

NumCharInput::NumCharInput(QWidget* parent) : QWidget(parent)
{
    setWindowFlags(Qt::CustomizeWindowHint);
    setGeometry(0, 0, 785, 295);

    for (int i = 0; i < 41; ++i) {
        mKeys[i] = makeKey(this, QString());
        mKeys[i]->hide();
    }

    const char* const row0[11] = {"1", "2", "3", "4", "5", "6", "7", "8", "9", "0", "_"};
    for (int c = 0; c < 11; ++c) {
        mKeys[c]->setGeometry(10 + 70 * c, 10, 65, 65);
        mKeys[c]->setText(QLatin1String(row0[c]));
    }
    for (int c = 0; c < 10; ++c)
        mKeys[11 + c]->setGeometry(42 + 70 * c, 80, 65, 65);
    for (int c = 0; c < 9; ++c)
        mKeys[21 + c]->setGeometry(62 + 70 * c, 150, 65, 65);
    for (int c = 0; c < 7; ++c)
        mKeys[30 + c]->setGeometry(106 + 70 * c, 220, 65, 65);
    for (int i = 0; i < 26; ++i)
        mKeys[11 + i]->setText(QLatin1String(kLower[i]));

    // At x = 695 this key starts just right of its row's last letter, which ends at 687.
    symbolsKey()->setGeometry(width() - 90, 150, 80, 65);
    symbolsKey()->setText(gaLanStr[441][gLan]);
    connect(symbolsKey(), &QPushButton::clicked, this, &NumCharInput::SlotChgChar_Punc);
    caseKey()->setGeometry(10, 220, 80, 65);
    caseKey()->setText(gaLanStr[158][gLan]);
    connect(caseKey(), &QPushButton::clicked, this, &NumCharInput::SlotCap);
    backspaceKey()->setGeometry(width() - 180, 220, 80, 65);
    backspaceKey()->setText(gaLanStr[157][gLan]);
    connect(backspaceKey(), &QPushButton::clicked, this, &NumCharInput::eraseContent);
    confirmKey()->setGeometry(width() - 90, 220, 80, 65);
    confirmKey()->setText(gaLanStr[121][gLan]);
    connect(confirmKey(), &QPushButton::clicked, this, &NumCharInput::HideUpdate);

    // The explicit hide() above would keep the keys hidden even when the pad is shown.
    for (int i = 0; i < 41; ++i)
        mKeys[i]->show();

    mGroup = new QButtonGroup(this);
    // The four function keys, 37 to 40, stay out of the group, so their clicks never arrive in
    // setContent().
    for (int i = 0; i < 37; ++i)
        mGroup->addButton(mKeys[i], i);
    connect(mGroup, &QButtonGroup::idClicked, this, &NumCharInput::setContent);

    setFocusPolicy(Qt::NoFocus);
    hide();
}

NumCharInput::~NumCharInput()
{
    if (gpNumCharPad == this)
        gpNumCharPad = nullptr;
}

void NumCharInput::setContent(int id)
{
    Edit* t = target();
    if (!t || id < 0 || id > 36)
        return;
    const QByteArray latin1 = mKeys[id]->text().toLatin1();
    if (latin1.isEmpty())
        return;
    // The character goes to the end of the text wherever the cursor stood.
    t->setText(t->text() + QLatin1Char(latin1.at(0)));
    t->setCursorPosition(t->text().length());
}

void NumCharInput::eraseContent()
{
    Edit* t = target();
    if (!t)
        return;
    QString text = t->text();
    // Takes the last character, not the one at the cursor; empty text stays empty.
    text.chop(1);
    t->setText(text);
    t->setCursorPosition(qMax(0, t->text().length() - 1));
}

void NumCharInput::HideUpdate()
{
    if (!isVisible())
        return;
    hide();
    if (parentWidget())
        parentWidget()->update();
}

// Relabels keys 11 to 36 and records the set in the labels of the two switch keys, the only place
// where it is kept.
void NumCharInput::showSet(Set set)
{
    const char* const* labels = set == Set::Lower ? kLower : set == Set::Upper ? kUpper : kSymbols;
    for (int i = 0; i < 26; ++i) {
        mKeys[11 + i]->setText(QLatin1String(labels[i]));
        mKeys[11 + i]->update();
    }
    symbolsKey()->setText(gaLanStr[set == Set::Symbols ? 442 : 441][gLan]);
    caseKey()->setText(gaLanStr[set == Set::Upper ? 159 : 158][gLan]);
}

void NumCharInput::SlotChgChar_Punc()
{
    // Text 441 on the key means that symbols are not showing. From upper case the key leads to
    // symbols, and the next press leads to lower case, not back to upper.
    showSet(symbolsKey()->text() == gaLanStr[441][gLan] ? Set::Symbols : Set::Lower);
}

void NumCharInput::SlotCap()
{
    showSet(caseKey()->text() == gaLanStr[158][gLan] ? Set::Upper : Set::Lower);
}

void NumCharInput::showEvent(QShowEvent* e)
{
    // Puts on the label that stands for symbols, so that the slot called below switches to lower
    // case whatever set was showing before.
    symbolsKey()->setText(gaLanStr[442][gLan]);
    caseKey()->setText(gaLanStr[158][gLan]);
    SlotChgChar_Punc();
    QWidget::showEvent(e);
}

void NumCharInput::paintEvent(QPaintEvent* e)
{
    paintPad(this, e);
}

/*
 * Edits an IPv4 address in four number fields divided by dots. setAddress spreads a text over the
 * fields, typing changes them directly, and getAddress reads the four texts back, so the fields
 * hold the address and mAddress is only the last result. A change of a field's text makes the
 * widget emit textchange with the joined address. A sig_Dot from one of the first three fields
 * moves the focus to the next one.
 */
#include "widgets/editip.h"

#include <QHBoxLayout>
#include <QLabel>

#include "widgets/captionfit.h"
#include "widgets/edit.h"

namespace {

void setTextColor(QWidget* w, const QColor& color)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::All, QPalette::WindowText, color);
    w->setPalette(pal);
}

} // namespace

EditIP::EditIP(const QString& title, int mode, QWidget* parent) : QWidget(parent)
{
    setFixedHeight(80);
    QFont f(QStringLiteral("wenquanyi"));
    f.setPixelSize(30);
    setFont(f);

    mLayout = new QHBoxLayout(this);
    mLayout->setContentsMargins(0, 0, 0, 0);
    mLayout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    mTitle = new QLabel(title, this);
    mTitle->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    mTitle->setFixedWidth(160);
    setTextColor(mTitle, mTitleColor);
    fitLabel(mTitle);

    for (QLabel*& dot : mDots) {
        dot = new QLabel(QStringLiteral("."), this);
        dot->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
        setTextColor(dot, mTitleColor);
    }

    const int flags = mode == 1 ? 33 : 9;
    for (Edit*& e : mOctets) {
        e = new Edit(flags, this, 1);
        e->setFixedSize(80, 50);
        e->setRange(0, 255);
        connect(e, &QLineEdit::textChanged, this, [this]() { emit textchange(getAddress()); });
    }
    connect(mOctets[0], &Edit::sig_Dot, this, &EditIP::SlotPressDot_0);
    connect(mOctets[1], &Edit::sig_Dot, this, &EditIP::SlotPressDot_1);
    // The last octet's sig_Dot stays unconnected because no field follows it.
    connect(mOctets[2], &Edit::sig_Dot, this, &EditIP::SlotPressDot_2);

    mLayout->addWidget(mTitle, 10);
    mLayout->addWidget(mOctets[0], 5);
    mLayout->addWidget(mDots[0], 0);
    mLayout->addWidget(mOctets[1], 5);
    mLayout->addWidget(mDots[1], 0);
    mLayout->addWidget(mOctets[2], 5);
    mLayout->addWidget(mDots[2], 0);
    mLayout->addWidget(mOctets[3], 5);
}

// Characters other than "." build the current octet's part, which is put
// into the octet after every character (so its range check clamps it); a
// "." moves on to the next octet, and after the third one only restarts the
// last octet's part. Empty parts leave their octet as it was.
void EditIP::setAddress(const QString& address)
{
    if (address.isEmpty())
        return;
    int k = 0;
    QString part;
    for (const QChar c : address) {
        if (c == QLatin1Char('.')) {
            // Stops at the last index, so "1.2.3.4.5" keeps k at 3 and the last octet receives 4
            // and then 5.
            if (k < 3)
                ++k;
            part.clear();
            continue;
        }
        part += c;
        mOctets[k]->setText(part);
    }
}

void EditIP::clearAddress()
{
    for (Edit* e : mOctets)
        e->clear();
}

QString EditIP::getAddress()
{
    QStringList parts;
    for (const Edit* e : mOctets) {
        QString t = e->text();
        t.remove(QLatin1Char('.'));
        bool ok = false;
        t.toUInt(&ok);
        // The digits go out as typed, so "007" stays "007"; only an empty or non-numeric text
        // becomes "0".
        parts << (ok ? t : QStringLiteral("0"));
    }
    mAddress = parts.join(QLatin1Char('.'));
    return mAddress;
}

void EditIP::moveToOctet(int k)
{
    // The next octet's earlier value is replaced, so a new number starts from 0.
    mOctets[k]->setText(QStringLiteral("0"));
    mOctets[k]->setFocus(Qt::OtherFocusReason);
}

void EditIP::SlotPressDot_0()
{
    moveToOctet(1);
}

void EditIP::SlotPressDot_1()
{
    moveToOctet(2);
}

void EditIP::SlotPressDot_2()
{
    moveToOctet(3);
}

void EditIP::setTitleColor(const QColor& color)
{
    setTextColor(mTitle, color);
}

void EditIP::setGeometry(int x, int y, int w, int h)
{
    mLayout->setGeometry(QRect(x, y, w, h));
    QWidget::setGeometry(x, y, w, h);
}

#include "widgets/warnbox.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/main.h"

WarnBox::WarnBox(QWidget* parent) : QDialog(parent), mLabel(new QLabel(this))
{
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    mLabel->setWordWrap(true);
    layout->addWidget(mLabel);
    auto* ok = new QPushButton(gaLanStr[121][gLan].isEmpty() ? QStringLiteral("OK") : gaLanStr[121][gLan], this);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok);
}

void WarnBox::setText(const QString& text)
{
    mLabel->setText(text);
}

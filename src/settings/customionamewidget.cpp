/*
 * Builds a grid of eight columns, each with an input caption and combo above an output caption and
 * combo, and moves the choices between the combos, the IO page and the working copy. init() reads
 * the IO page's names into the combos, and accept() writes them back to both places. Hiding the
 * panel by another route reports to the settings panel through hideEvent(), and mConfirming tells
 * the two cases apart.
 */
#include "settings/customionamewidget.h"

#include <QGridLayout>
#include <algorithm>
#include <QLabel>
#include <QPainter>

#include "core/ioname.h"
#include "core/main.h"
#include "core/maininit.h"
#include "core/wizardpara.h"
#include "settings/iowidget.h"
#include "settings/wizardparawidget.h"
#include "widgets/indexbutton.h"

// The first index is the grid column, not the number in the caption: the inputs skip 2, so column
// 1 is captioned "Input 3". The output table below skips 3 in the same way, so column 2 there is
// "Output 4".
const char* const gCustomInputName[8][4] = {
    {"输入 1", "Input 1", "", "入力 1"}, {"输入 3", "Input 3", "", "入力 3"}, {"输入 4", "Input 4", "", "入力 4"},
    {"输入 5", "Input 5", "", "入力 5"}, {"输入 6", "Input 6", "", "入力 6"}, {"输入 7", "Input 7", "", "入力 7"},
    {"输入 8", "Input 8", "", "入力 8"}, {"输入 9", "Input 9", "", "入力 9"},
};
const char* const gCustomOutputName[8][4] = {
    {"输出 1", "Output 1", "", "出力 1"}, {"输出 2", "Output 2", "", "出力 2"}, {"输出 4", "Output 4", "", "出力 4"},
    {"输出 5", "Output 5", "", "出力 5"}, {"输出 6", "Output 6", "", "出力 6"}, {"输出 7", "Output 7", "", "出力 7"},
    {"输出 8", "Output 8", "", "出力 8"}, {"输出 9", "Output 9", "", "出力 9"},
};

namespace {

QFont nameFont()
{
    QFont f(QStringLiteral("wqy-microhei"));
    f.setPixelSize(30);
    return f;
}

QLabel* caption(QWidget* parent, const char* text)
{
    auto* label = new QLabel(QString::fromUtf8(text), parent);
    label->setFixedSize(180, 60);
    label->setFont(nameFont());
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("color: yellow;"));
    return label;
}

} // namespace

CustomIONameWidget::CustomIONameWidget(QWidget* window, WizardParaWidget* panel) : QWidget(window), mPanel(panel)
{
    auto* grid = new QGridLayout(this);
    grid->setSpacing(10);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    // Keeps the language inside the four entries of the caption tables.
    const int lan = std::clamp(gLan, 0, 3);
    for (int j = 0; j < 8; ++j) {
        grid->addWidget(caption(this, gCustomInputName[j][lan]), 0, j);
        mIn[j] = new ComboBox(this);
        mIn[j]->setFixedSize(180, 60);
        mIn[j]->setFont(nameFont());
        for (int i = 0; i < kInNameCount; ++i)
            mIn[j]->addItem(inputSignalName(i, lan));
        grid->addWidget(mIn[j], 1, j);
        grid->addWidget(caption(this, gCustomOutputName[j][lan]), 2, j);
        mOut[j] = new ComboBox(this);
        mOut[j]->setFixedSize(180, 60);
        mOut[j]->setFont(nameFont());
        for (int i = 0; i < kOutNameCount; ++i)
            mOut[j]->addItem(outputSignalName(i, lan));
        grid->addWidget(mOut[j], 3, j);
    }
    auto* confirm = new ColorButton(gaLanStr[121][gLan], this, 3);
    confirm->setFixedSize(180, 70);
    grid->addWidget(confirm, 4, 7);
    connect(confirm, &QPushButton::clicked, this, &CustomIONameWidget::accept);
    // Reads the names through mPanel->ioWidget, so the settings panel must already have its IO
    // page when this widget is constructed.
    init();
    // An explicit hide keeps this child from appearing together with its parent window.
    hide();
}

void CustomIONameWidget::init()
{
    for (int j = 0; j < 8; ++j) {
        mIn[j]->setCurrentIndex(mPanel->ioWidget->inputName[j]);
        mOut[j]->setCurrentIndex(mPanel->ioWidget->outputName[j]);
    }
}

void CustomIONameWidget::accept()
{
    // Confirmed only for the login the settings panel stands on; otherwise
    // the names go with the panel's other edits.
    if (!mPanel->loginHeld()) {
        // mConfirming is still false here, so hideEvent() treats this as a close without
        // confirmation and calls ioNamesClosed().
        hide();
        return;
    }
    IOWidget* page = mPanel->ioWidget;
    for (int j = 0; j < 8; ++j) {
        // The combo index is itself the stored name number. Page and working copy are set together
        // so that they cannot differ after Confirm.
        page->inputName[j] = gpWParaBak->InputName[j] = mIn[j]->currentIndex();
        page->outputName[j] = gpWParaBak->OutputName[j] = mOut[j]->currentIndex();
    }
    // hide() delivers hideEvent() before it returns, so the flag has to be set just around this
    // call. Without it a confirmed close would also run ioNamesClosed().
    mConfirming = true;
    hide();
    mConfirming = false;
    // Puts the new names on the IO page's trigger lists and output boxes before the settings panel
    // comes back.
    page->ResetIOName();
    mPanel->showBackFromIONames();
}

void CustomIONameWidget::hideEvent(QHideEvent* event)
{
    // The QPointer reads as null once the settings panel is destroyed, so a hide during shutdown
    // does not reach a dead object.
    if (!mConfirming && mPanel)
        mPanel->ioNamesClosed();
    QWidget::hideEvent(event);
}

void CustomIONameWidget::showEvent(QShowEvent* event)
{
    // The size must be settled first, because the centring below uses width() and height(). The
    // eight 180 px columns and seven 10 px gaps alone take 1510 px.
    adjustSize();
    if (parentWidget())
        move((parentWidget()->width() - width()) / 2, (parentWidget()->height() - height()) / 2);
    QWidget::showEvent(event);
}

void CustomIONameWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (gpPixmapBG)
        painter.drawPixmap(rect(), *gpPixmapBG);
}

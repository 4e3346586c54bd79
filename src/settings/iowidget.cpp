/*
 * Shows an IOAssignment as rows of a trigger list, output boxes and a cut mode list. Most edits go
 * the same way: a slot changes mIO, then refresh() redraws the widgets from it, so mIO and not the
 * widgets holds the state. Signals are blocked during the redraw so that it does not count as
 * another edit. accept() stores the assignment in the working copy and hands control back to the
 * settings panel.
 */
#include "settings/iowidget.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QSignalBlocker>

#include "core/ioname.h"
#include "core/main.h"
#include "core/maininit.h"
#include "core/wizardpara.h"
#include "settings/wizardparawidget.h"
#include "widgets/captionfit.h"
#include "widgets/indexbutton.h"
#include "widgets/warnbox.h"

namespace {

QFont pageFont(int px)
{
    QFont f(QStringLiteral("wqy-microhei"));
    f.setPixelSize(px);
    return f;
}

} // namespace

IOWidget::IOWidget(WizardParaWidget* panel) : QWidget(panel), mPanel(panel)
{
    setGeometry(0, 0, 1800, 950);
    for (int j = 0; j < 8; ++j) {
        // Stored names outside the lists show the first name.
        const int in = gpWPara ? gpWPara->InputName[j] : 0;
        const int out = gpWPara ? gpWPara->OutputName[j] : 0;
        inputName[j] = in >= 0 && in < kInNameCount ? in : 0;
        outputName[j] = out >= 0 && out < kOutNameCount ? out : 0;
    }
    mCount = new ComboBox(this);
    mCount->setFont(pageFont(32));
    mCount->setItemHeight(40);
    // Seven entries for 2 to 8 detections, so the list index is the count minus 2.
    for (int id = 501; id <= 507; ++id)
        mCount->addItem(gaLanStr[id][gLan]);
    mCount->setGeometry(40, 70, 150, 40);
    connect(mCount, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &IOWidget::SlotChangeDetectNum);

    auto* resetButton = new ColorButton(gaLanStr[497][gLan], this, 3);
    resetButton->setGeometry(1320, 855, 200, 75);
    connect(resetButton, &QPushButton::clicked, this, &IOWidget::reset);
    auto* confirm = new ColorButton(gaLanStr[121][gLan], this, 3);
    confirm->setGeometry(1550, 855, 200, 75);
    connect(confirm, &QPushButton::clicked, this, &IOWidget::accept);

    // The position in this array is the cut mode number that mIO.cutMode stores.
    const int cutTexts[IOAssignment::kCutModes] = {474, 475, 523, 672, 673, 674};
    for (int d = 0; d < 8; ++d) {
        mRow[d] = new QWidget(this);
        auto* layout = new QHBoxLayout(mRow[d]);
        layout->setSpacing(10);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSizeConstraint(QLayout::SetFixedSize);
        mTrigger[d] = new ComboBox(mRow[d]);
        mTrigger[d]->setFont(pageFont(28));
        mTrigger[d]->setItemHeight(40);
        mTrigger[d]->setFixedSize(150, 40);
        layout->addWidget(mTrigger[d]);
        // The list starts at first[d], so the item number is turned into an input index here: with
        // first[d] = 2, item 1 means input 3.
        connect(mTrigger[d], QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                [this, d](int item) { SlotChangeTrigin(d, mIO.first[d] + item); });
        for (int k = 0; k < 8; ++k) {
            mBox[d][k] = new CheckBox(mRow[d]);
            mBox[d][k]->setFixedSize(155, 40);
            layout->addWidget(mBox[d][k]);
            connect(mBox[d][k], &QCheckBox::stateChanged, this,
                    [this, d, k](int state) { SlotClickCheckBox(d, k, state); });
        }
        mCut[d] = new ComboBox(mRow[d]);
        mCut[d]->setFont(pageFont(28));
        mCut[d]->setItemHeight(40);
        mCut[d]->setFixedSize(155, 40);
        for (int id : cutTexts)
            mCut[d]->addItem(gaLanStr[id][gLan]);
        layout->addWidget(mCut[d]);
        // A cut mode affects no other widget, so it is stored without a refresh().
        connect(mCut[d], QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                [this, d](int mode) { mIO.cutMode[d] = mode; });
        mRow[d]->move(30, 140 + 70 * d);
    }
    mOrder = new CheckBox(this, gaLanStr[675][gLan]);
    mOrder->setGeometry(280, 70, 450, 40);
    // Runs before the order box is connected, so setting that box during construction does not
    // call its handler.
    initIOWidget();
    // Checked: detections by their input; unchecked: in fixed order.
    connect(mOrder, &QCheckBox::stateChanged, this, [this](int state) {
        mIO.setOrdered(state == 0);
        refresh();
    });
}

// Reloads the page from the stored parameters, dropping unconfirmed changes to the assignment. It
// leaves the page hidden, so the caller has to show it afterwards.
void IOWidget::initIOWidget()
{
    if (gpWPara)
        mIO.load(*gpWPara);
    {
        // Without the blocker, setting the index would run SlotChangeDetectNum() and treat the
        // load as an operator's change.
        const QSignalBlocker block(mCount);
        mCount->setCurrentIndex(mIO.detectNum - 2);
    }
    // The box has the opposite sense to mIO.ordered: fixed order shows it unchecked.
    mOrder->setValue(mIO.ordered ? 0 : 1);
    refresh();
    hide();
}

// Redraws all eight rows from mIO, including the hidden ones. Call it after any change to mIO that
// can move limits, owners or lists, since one edit can enable or disable boxes in other rows.
void IOWidget::refresh()
{
    const int n = mIO.detectNum;
    for (int d = 0; d < 8; ++d) {
        mRow[d]->setVisible(d < n);
        {
            // clear() and setCurrentIndex() would otherwise emit index changes, and
            // SlotChangeTrigin() would alter mIO and start another refresh() in the middle of this
            // one.
            const QSignalBlocker block(mTrigger[d]);
            mTrigger[d]->clear();
            // The items are added blank, one for each input offered; ResetIOName() at the end
            // fills in their texts.
            for (int t = mIO.first[d]; t <= mIO.lastInput(d); ++t)
                mTrigger[d]->addItem(QString());
            // The list position is relative to first[d]: trigger 3 in a list starting at 2 selects
            // item 1.
            mTrigger[d]->setCurrentIndex(mIO.trigger[d] - mIO.first[d]);
        }
        {
            const QSignalBlocker block(mCut[d]);
            mCut[d]->setCurrentIndex(mIO.cutMode[d]);
        }
        for (int k = 0; k < 8; ++k) {
            CheckBox* box = mBox[d][k];
            const QSignalBlocker block(box);
            const bool disabled = mIO.isDisabled(d, k);
            box->setVisible(k < n);
            // Checkable first: switching it clears the check mark.
            box->setCheckable(!disabled);
            box->setValue(mIO.isOwned(d, k) ? 1 : 0);
            box->setStyleSheet(disabled ? QStringLiteral("color: gray;") : QStringLiteral("color: yellow;"));
        }
    }
    ResetIOName();
    update();
}

void IOWidget::ResetOutput()
{
    refresh();
}

// Changes texts only, so it can also be called on its own after the names were edited, as
// CustomIONameWidget::accept() does. With four detections, outputs 0, 1 and 2 take names 1, 2 and
// 3, and output 3 takes name 0.
void IOWidget::ResetIOName()
{
    const int n = mIO.detectNum;
    for (int d = 0; d < 8; ++d) {
        for (int i = 0; i < mTrigger[d]->count(); ++i)
            mTrigger[d]->setItemText(i, inputSignalName(inputName[mIO.first[d] + i], gLan));
        // Output k drives board output 2, 4, 5, ... and the last one output 1.
        for (int i = 0; i < n; ++i)
            mBox[d][i]->setText(outputSignalName(outputName[i + 1 < n ? i + 1 : 0], gLan));
    }
}

// Clears the owners only. The triggers stay, except where the recomputed lists no longer allow
// them.
void IOWidget::reset()
{
    mIO.reset();
    refresh();
}

void IOWidget::SlotChangeDetectNum(int index)
{
    mIO.setDetectNum(index + 2);
    refresh();
}

void IOWidget::SlotClickCheckBox(int detect, int no, int state)
{
    // The request may be refused; refresh() then sets the box back to what mIO holds.
    mIO.setOwned(detect, no, state != 0);
    refresh();
}

// `index` is already the input index, not the position in the list, because the connected lambda
// has added first[detect].
void IOWidget::SlotChangeTrigin(int detect, int index)
{
    mIO.setTrigger(detect, index);
    refresh();
}

// Without an owner for the last output it warns and leaves both the page and the working copy as
// they are. Otherwise the assignment goes to gpWParaBak; the IO names are not part of this step.
void IOWidget::accept()
{
    if (!mIO.lastOutputOwned()) {
        gpWarnBox->setText(gaLanStr[512][gLan]);
        gpWarnBox->exec();
        return;
    }
    mIO.ordered = !mOrder->isChecked();
    // Must come before DoChangePage(), so that the working copy is up to date when the panel moves
    // on.
    mIO.store(*gpWParaBak);
    hide();
    // The text is updated only when both the parameters in use and the working copy have sysFun 3.
    // Its number comes from the count: 2 detections pick text 478, 8 pick 484.
    if (gpWPara->sysFun == 3 && gpWParaBak->sysFun == 3)
        mPanel->ResetReCheck1Text(gaLanStr[511][gLan].arg(gaLanStr[476 + mIO.detectNum][gLan]));
    mPanel->DoChangePage();
}

void IOWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (gpPixmapBG)
        painter.drawPixmap(rect(), *gpPixmapBG);
    else
        painter.fillRect(rect(), QColor(30, 30, 30));
    painter.setFont(pageFont(35));
    painter.setPen(QColor(0, 255, 255));
    // Centres the 300 px wide title box: at the page width of 1800 it starts at x = 750.
    drawFittedText(painter, QRect((width() - 300) / 2, 20, 300, 50), Qt::AlignLeft | Qt::AlignVCenter,
                   gaLanStr[499][gLan]);
}

/*
 * Turns a preset span or two hand-picked dates into the pair of day strings handed to the caller.
 * A click on a radio button stores its id as the mode and refills both date edits through
 * presetRange. An edit of either date runs the other way and clicks the custom button, which
 * changes the mode but leaves the dates alone. The edits therefore hold the result in both cases,
 * and getDays reads only them.
 */
#include "monitor/dateseletdialog.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "platform/clock.h"
#include "widgets/captionfit.h"

// Both ends count, hence the added day: seven days ending on the 10th start on the 4th (10 - 7 +
// 1). Qt clamps a month step to the last day of a shorter month, so one month ending on 31 March
// goes back to the end of February and starts on 1 March.
QPair<QDate, QDate> presetRange(int mode, QDate today)
{
    switch (mode) {
    case DateSeletDialog::OneDay:
        return {today, today};
    case DateSeletDialog::SevenDays:
        return {today.addDays(-7).addDays(1), today};
    case DateSeletDialog::OneMonth:
        return {today.addMonths(-1).addDays(1), today};
    case DateSeletDialog::SixMonths:
        return {today.addMonths(-6).addDays(1), today};
    case DateSeletDialog::OneYear:
        return {today.addYears(-1).addDays(1), today};
    default:
        return {};
    }
}

namespace {

QDate today()
{
    return Clock::currentDateTime().date();
}

QLabel* caption(const QString& text)
{
    auto* label = new QLabel(text);
    label->setFixedSize(150, 50);
    return label;
}

QDateEdit* dateEdit()
{
    auto* edit = new QDateEdit(today());
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    QFont font(QStringLiteral("wenquanyi"));
    font.setPixelSize(30);
    edit->setFont(font);
    edit->setFixedSize(330, 50);
    edit->setAlignment(Qt::AlignCenter);
    // The single arg fills all four %1 markers, making both arrow buttons 50 px squares, as high
    // as the edit.
    edit->setStyleSheet(
        QStringLiteral("QDateEdit::up-button{subcontrol-origin:border;subcontrol-position:right;image: "
                       "url(./images/right.png);width: %1px;height: %1px;}QDateEdit::down-button "
                       "{subcontrol-origin:border;subcontrol-position:left;image: url(./images/left.png);width: "
                       "%1px;height: %1px;}")
            .arg(50));
    return edit;
}

} // namespace

DateSeletDialog::DateSeletDialog(QWidget* parent) : QDialog(parent)
{
    auto* row1 = new QHBoxLayout;
    QLabel* timeCaption = caption(tr("时间："));
    timeCaption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row1->addWidget(timeCaption, 0, Qt::AlignRight);
    buttonGroup = new QButtonGroup(this);
    // The list position becomes the button id and then the mode, so the order must match the
    // Preset values.
    const QStringList captions{tr("自定义"), tr("1天"), tr("7天"), tr("1个月"), tr("6个月"), tr("1年")};
    for (int id = 0; id < captions.size(); ++id) {
        auto* button = new QRadioButton(captions.at(id));
        button->setFixedSize(150, 50);
        buttonGroup->addButton(button, id);
        row1->addWidget(button);
    }

    startDateEdit = dateEdit();
    endDateEdit = dateEdit();
    auto* row2 = new QHBoxLayout;
    row2->addWidget(caption(tr("开始时间")));
    row2->addWidget(startDateEdit);
    auto* row3 = new QHBoxLayout;
    row3->addWidget(caption(tr("结束时间")));
    row3->addWidget(endDateEdit);

    auto toCustom = [this] {
        // Once the mode is custom, further edits need no click.
        if (mode != Custom)
            buttonGroup->button(Custom)->click();
    };
    connect(startDateEdit, &QDateEdit::dateTimeChanged, this, toCustom);
    connect(endDateEdit, &QDateEdit::dateTimeChanged, this, toCustom);
    connect(buttonGroup, &QButtonGroup::idClicked, this, [this](int id) {
        mode = id;
        updateDate();
    });
    // Must follow the connections: idClicked comes from click() but not from setChecked(), which
    // would leave the mode at custom.
    buttonGroup->button(OneDay)->click();

    auto* row4 = new QHBoxLayout;
    auto* ok = new QPushButton(tr("确定"));
    auto* cancel = new QPushButton(tr("取消"));
    ok->setFixedSize(150, 50);
    cancel->setFixedSize(150, 50);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    row4->addWidget(ok);
    row4->addWidget(cancel);

    // The widgets above were made without a parent; adding the rows to the dialog's own layout
    // gives them one.
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row1);
    layout->addLayout(row2);
    layout->addLayout(row3);
    layout->addLayout(row4);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    setStyleSheet(QStringLiteral("QRadioButton{font-size:33px;}QPushButton{font-size:33px;}QLabel{font-size:33px;}"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint);
    fitCaptions(this);
    // Its size before its window is made (see Dialog::setVisible).
    adjustSize();
}

void DateSeletDialog::updateDate()
{
    if (mode == Custom)
        return;
    const QPair<QDate, QDate> range = presetRange(mode, today());
    if (!range.first.isValid())
        return;
    {
        // Without the blockers, setDate would emit dateTimeChanged and switch the preset just
        // chosen to custom.
        const QSignalBlocker blockStart(startDateEdit);
        const QSignalBlocker blockEnd(endDateEdit);
        endDateEdit->setDate(range.second);
        startDateEdit->setDate(range.first);
    }
    update();
}

QPair<QString, QString> DateSeletDialog::getDays() const
{
    const QString format = QStringLiteral("yyyy-MM-dd");
    return {startDateEdit->date().toString(format), endDateEdit->date().toString(format)};
}

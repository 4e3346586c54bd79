/*
 * Lays out a fixed-size dialog with a number field, two check boxes and two buttons, and moves the
 * values to and from a JSON object. The fields are filled by init and read back by save under the
 * same three keys. The buttons only accept or reject the dialog and store nothing, so the caller
 * has to call save itself after an accepted run.
 */
#include "monitor/saveimagesettingdailog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "core/main.h"
#include "widgets/edit.h"
#include "widgets/indexbutton.h"

SaveImageSettingDailog::SaveImageSettingDailog(QWidget* parent) : QDialog(parent)
{
    setFixedSize(600, 300);
    // CustomizeWindowHint turns off the default window hints, so the dialog comes without a title
    // bar and close button.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint);
    setStyleSheet(QStringLiteral("QDialog{background-image: url(./images/background.png);background-color:rgb(110,110,"
                                 "110);outline:0px;border:none;}"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 40, 40, 40);

    auto* daysRow = new QHBoxLayout();
    auto* daysLabel = new QLabel(tr("储存天数"), this);
    daysLabel->setFixedSize(150, 50);
    daysLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    daysLabel->setStyleSheet(QStringLiteral("QLabel{color:white;font-size:33px;}"));
    daysEdit = new Edit(5, this, 1);
    daysEdit->setFixedSize(200, 50);
    daysEdit->setAlignment(Qt::AlignCenter);
    daysEdit->setStyleSheet(QStringLiteral("Edit{color:black;font-size:33px;}"));
    daysRow->addWidget(daysLabel);
    daysRow->addWidget(daysEdit);
    layout->addLayout(daysRow);

    useDiskBox = new CheckBox(this, tr("启用磁盘存储图片记录"));
    useDiskBox->setFixedSize(300, 60);
    useDiskBox->setFont(kitFont(33));
    layout->addWidget(useDiskBox, 0, Qt::AlignHCenter);

    // The text is looked up once, for the language gLan holds now; the dialog does not renew it
    // after a change of language.
    lostDiskBox = new CheckBox(this, gaLanStr[678][gLan]);
    lostDiskBox->setFixedSize(300, 60);
    lostDiskBox->setFont(kitFont(33));
    layout->addWidget(lostDiskBox, 0, Qt::AlignHCenter);

    // The stretch takes the spare height and keeps the button row at the bottom.
    layout->addStretch();

    auto* buttonRow = new QHBoxLayout();
    okButton = new ColorButton(tr("确定"), this, 3);
    okButton->setFixedSize(150, 70);
    cancelButton = new ColorButton(tr("取消"), this, 3);
    cancelButton->setFixedSize(150, 70);
    // The pressed signal comes as the button goes down, so the dialog closes without waiting for
    // the release.
    connect(okButton, &QPushButton::pressed, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::pressed, this, &QDialog::reject);
    buttonRow->addWidget(okButton);
    buttonRow->addWidget(cancelButton);
    layout->addLayout(buttonRow);
}

void SaveImageSettingDailog::init(const QJsonObject& values)
{
    // toInt() gives 0 for a JSON value that is not a number, so the string "7" shows as 0.
    if (values.contains(QLatin1String("days")))
        daysEdit->setText(QString::number(values.value(QLatin1String("days")).toInt()));
    if (values.contains(QLatin1String("useDiskSaveImage")))
        useDiskBox->setValue(values.value(QLatin1String("useDiskSaveImage")).toInt());
    if (values.contains(QLatin1String("lostUpanAlarm")))
        lostDiskBox->setValue(values.value(QLatin1String("lostUpanAlarm")).toInt());
}

void SaveImageSettingDailog::save(QJsonObject& values) const
{
    bool ok = false;
    // Blanks around the number are dropped, so " 7 " gives 7, while an empty field or "7a" leaves
    // ok false.
    const int days = daysEdit->text().trimmed().toInt(&ok);
    values.insert(QStringLiteral("days"), ok ? days : -1);
    values.insert(QStringLiteral("useDiskSaveImage"), useDiskBox->value());
    values.insert(QStringLiteral("lostUpanAlarm"), lostDiskBox->value());
}

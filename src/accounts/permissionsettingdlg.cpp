#include "accounts/permissionsettingdlg.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QVBoxLayout>

#include "widgets/indexbutton.h"
#include "widgets/publictools_widget.h"

PermissionSettingDlg::PermissionSettingDlg(const QString& accountName, const QJsonArray& permissions, QWidget* parent)
    : Dialog(parent)
{
    auto* title = new QLabel(tr("权限设置--%1").arg(accountName), this);
    title->setStyleSheet(QStringLiteral("QLabel{outline:0px;border:none;font-size:30px;color:cyan;}"));

    auto* groups = new QVBoxLayout;
    groups->setSpacing(100);
    groups->setContentsMargins(100, 0, 0, 0);
    for (const QJsonValue& element : permissions) {
        auto* group = new CheckBoxGroup(element.toObject(), this);
        checkBoxGroups.append(group);
        groups->addWidget(group);
    }

    // Both buttons act on the press, not on the release.
    auto* ok = new ColorButton(tr("确定"), this, 3);
    ok->setObjectName(QStringLiteral("okBtn"));
    ok->setFixedSize(150, 70);
    auto* cancel = new ColorButton(tr("取消"), this, 3);
    cancel->setObjectName(QStringLiteral("cancelBtn"));
    cancel->setFixedSize(150, 70);
    connect(ok, &QPushButton::pressed, this, &QDialog::accept);
    connect(cancel, &QPushButton::pressed, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(ok, 0, Qt::AlignBottom);
    buttons->addWidget(cancel, 0, Qt::AlignBottom);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(100);
    layout->setContentsMargins(20, 40, 20, 40);
    layout->addWidget(title, 0, Qt::AlignCenter);
    layout->addLayout(groups);
    layout->addLayout(buttons);
    setFixedSize(1600, 800);
}

QJsonArray PermissionSettingDlg::save() const
{
    QJsonArray out;
    for (const CheckBoxGroup* group : checkBoxGroups) {
        QJsonObject element;
        group->save(element);
        out.append(element);
    }
    return out;
}

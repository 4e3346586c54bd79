/*
 * Shows an account's permission array as groups of check boxes and turns the boxes back into an
 * array. The constructor makes one group per element and lays out title, groups and buttons at a
 * fixed size; save() later walks the same list of groups. The array passed in is not changed, so
 * the opener has to call save() to get the result.
 */
#include "accounts/permissionsettingdlg.h"

#include <QHBoxLayout>
#include <QJsonObject>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "widgets/indexbutton.h"
#include "widgets/publictools_widget.h"

namespace {
const int kWidth = 1600;
}

PermissionSettingDlg::PermissionSettingDlg(const QString& accountName, const QJsonArray& permissions, QWidget* parent)
    : Dialog(parent)
{
    auto* title = new QLabel(tr("权限设置--%1").arg(accountName), this);
    title->setStyleSheet(QStringLiteral("QLabel{outline:0px;border:none;font-size:30px;color:cyan;}"));

    auto* groups = new QVBoxLayout;
    groups->setSpacing(100);
    for (const QJsonValue& element : permissions) {
        // An element that is no object becomes an empty one and still gets a group, so group i
        // stays element i of the saved array.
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

    // A group whose translated captions make it wider than the dialog leaves
    // would run its last column into the frame: the groups give up as much
    // of their indent as that needs.
    const int kSide = 20;
    int widest = 0;
    for (CheckBoxGroup* group : qAsConst(checkBoxGroups)) {
        // Style sheet fonts count in the size hint only once the widget is polished, which
        // otherwise happens when it is first shown.
        group->ensurePolished();
        widest = std::max(widest, group->sizeHint().width());
    }
    // With 1560 left between the side margins, a widest group of 1500 gets an indent of 60, one of
    // 1400 the full 100, and one of 1600 none.
    groups->setContentsMargins(std::clamp(kWidth - 2 * kSide - widest, 0, 100), 0, 0, 0);

    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(100);
    layout->setContentsMargins(kSide, 40, kSide, 40);
    layout->addWidget(title, 0, Qt::AlignCenter);
    layout->addLayout(groups);
    layout->addLayout(buttons);
    setFixedSize(kWidth, 800);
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

#pragma once
// The rights of one account as check boxes: one group per element of its
// permission array. Confirming accepts any state; save() gives the array
// back with the boxes' states.

#include <QJsonArray>
#include <QVector>

#include "widgets/dialog.h"

class CheckBoxGroup;

class PermissionSettingDlg : public Dialog
{
    Q_OBJECT
public:
    PermissionSettingDlg(const QString& accountName, const QJsonArray& permissions, QWidget* parent = nullptr);

    QJsonArray save() const;

    QVector<CheckBoxGroup*> checkBoxGroups; // children of the dialog
};

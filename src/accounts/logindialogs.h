#pragma once
// The choice between the two login methods when both are switched on.

#include "widgets/dialog.h"

class QLabel;

class LoginSelectDlg : public Dialog
{
    Q_OBJECT
public:
    explicit LoginSelectDlg(QWidget* parent = nullptr);

    QLabel* tipLabel = nullptr;
    int loginMode = 0; // after an accepted run: 1 password, 4 face
};

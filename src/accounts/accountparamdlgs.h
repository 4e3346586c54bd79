#pragma once
// The settings dialogs of the account administration: the login options
// (FeatureParamDlg) and the automatic-logout time (ValueParamDlg). Both are
// filled from the manager's JSON (init) and write a new object (save) that
// the opener hands back to the manager.

#include <QJsonObject>

#include "widgets/dialog.h"

class CheckBox;
class EditBox;

class FeatureParamDlg : public Dialog
{
    Q_OBJECT
public:
    explicit FeatureParamDlg(QWidget* parent = nullptr);

    // A box is checked when its key holds the JSON boolean true.
    void init(const QJsonObject& json);
    void save(QJsonObject& json) const;

    CheckBox* useFaceBox = nullptr;
    CheckBox* usePwdBox = nullptr;
    CheckBox* pswNoCheckCurBox = nullptr;
    CheckBox* pswAddTempBox = nullptr;
    CheckBox* pswStartStopBox = nullptr;

private:
    // Accepts when at least one login method is on, warns otherwise.
    void confirm();
};

// The automatic-logout time in seconds: 0 (off) or 10 to 1000.
class ValueParamDlg : public Dialog
{
    Q_OBJECT
public:
    explicit ValueParamDlg(QWidget* parent = nullptr);

    void init(const QJsonObject& json);
    void save(QJsonObject& json) const;

    EditBox* autoLogoutTimeBox = nullptr;
};

#pragma once
// The small dialogs of the login flows: account and password, password
// alone (tried on the built-in accounts by the flow), and the choice between
// password and face login when both are switched on. They only collect
// input and report the OK press; the flows check and decide.

#include "accounts/accountinfo.h"
#include "widgets/dialog.h"

class ColorButton;
class Edit;
class QComboBox;
class QLabel;
class QStringList;

class AccountPassWordDlg : public Dialog
{
    Q_OBJECT
public:
    explicit AccountPassWordDlg(QWidget* parent = nullptr);

    // Appends the names in order, leaving out "root"; the first becomes current.
    void addAccountItems(const QStringList& names);
    // The empty record with the chosen name and the typed password.
    AccountInfo getInfo() const;

    ColorButton* okBtn = nullptr;
    ColorButton* cancelBtn = nullptr;
    QComboBox* accountComboBox = nullptr;
    Edit* passwordEdit = nullptr;

signals:
    void SigCheckPassWork();

public slots:
    void SlotTextChanged(const QString& text);
    void SlotWrongPassWord();
};

class AccountStaticPasswordDlg : public Dialog
{
    Q_OBJECT
public:
    explicit AccountStaticPasswordDlg(QWidget* parent = nullptr);

    QString getPassword() const;

    ColorButton* okBtn = nullptr;
    ColorButton* cancelBtn = nullptr;
    Edit* passwordEdit = nullptr;

signals:
    void SigCheckPassWork();

public slots:
    void SlotTextChanged(const QString& text);
    void SlotWrongPassWord();
};

class LoginSelectDlg : public Dialog
{
    Q_OBJECT
public:
    explicit LoginSelectDlg(QWidget* parent = nullptr);

    QLabel* tipLabel = nullptr;
    int loginMode = 0; // after an accepted run: 1 password, 4 face
};

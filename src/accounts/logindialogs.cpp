/*
 * Builds the three login dialogs from a few shared helpers, so that both password dialogs look and
 * react alike. Pressing OK there only emits SigCheckPassWork and leaves the dialog open; whoever
 * listens reads the input through getInfo or getPassword, then accepts the dialog or calls
 * SlotWrongPassWord. The cancel buttons reject directly. The choice dialog needs no check: it
 * notes the chosen method in loginMode and accepts itself.
 */
#include "accounts/logindialogs.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QVBoxLayout>

#include "core/main.h"
#include "widgets/captionfit.h"
#include "widgets/edit.h"
#include "widgets/indexbutton.h"

namespace {

// Numeric keypad, kit style: the flags of every password field.
constexpr int kPasswordFieldFlags = 5;
// Text ids of the UI text table.
constexpr int kConfirmText = 121;
constexpr int kCancelText = 124;
constexpr int kEnterPasswordText = 125;
constexpr int kWrongPasswordText = 357;

// giveCaptionRoom comes last because it works on a label that already has its text, size and
// style.
QLabel* caption(const QString& text, const QString& styleSheet, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFixedSize(100, 50);
    label->setStyleSheet(styleSheet);
    giveCaptionRoom(label);
    return label;
}

// Language 3 gets a field 420 pixels wide, the others 350. gLan also picks the column of gaLanStr,
// so it has to be set before a dialog is built; a later change does not reach an existing field.
Edit* passwordField(int fontPixels, QWidget* parent)
{
    auto* edit = new Edit(kPasswordFieldFlags, parent, 1);
    edit->setObjectName(QStringLiteral("passwordEdit"));
    edit->setEchoMode(QLineEdit::Password);
    edit->setFixedSize(gLan == 3 ? 420 : 350, 50);
    edit->setFont(kitFont(fontPixels));
    edit->setPlaceholderText(gaLanStr[kEnterPasswordText][gLan]);
    return edit;
}

// textId is the row in gaLanStr. name becomes the object name by which the button can be looked
// up, so it stays the same in every language.
ColorButton* dialogButton(int textId, const char* name, QWidget* parent)
{
    auto* button = new ColorButton(gaLanStr[textId][gLan], parent, 3);
    button->setObjectName(QLatin1String(name));
    button->setFixedSize(220, 100);
    return button;
}

// The stretches on both sides share the spare width and keep the pair in the middle. The row
// starts without a parent; the dialog's layout takes ownership in addLayout.
QHBoxLayout* centredRow(QWidget* label, QWidget* field)
{
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(label);
    row->addWidget(field);
    row->addStretch();
    return row;
}

// The order matters: clearing a filled field emits textChanged at once, which puts the normal
// prompt back through showEnterPassword. Setting the wrong-password text afterwards lets it win.
void showWrongPassword(Edit* edit)
{
    edit->clear();
    edit->setPlaceholderText(gaLanStr[kWrongPasswordText][gLan]);
}

// A placeholder shows only in an empty field, so nothing is done while there is text. When the
// user types after a wrong password and deletes it all again, the field asks for the password as
// at the start.
void showEnterPassword(Edit* edit)
{
    if (edit->text().isEmpty())
        edit->setPlaceholderText(gaLanStr[kEnterPasswordText][gLan]);
}

} // namespace

// Both password dialogs carry one object name: the login flows' scripts
// find "the password dialog" by it.
AccountPassWordDlg::AccountPassWordDlg(QWidget* parent) : Dialog(parent)
{
    setObjectName(QStringLiteral("PasswordLoginDlg"));
    // Half of 850 and half of 370 are taken off the screen's middle to centre the box: on a screen
    // 1280 wide the left edge is 640 - 425 = 215.
    setGeometry(gShowW / 2 - 425, gShowH / 2 - 185, 850, 370);
    const QString style =
        QStringLiteral("QLabel{outline:  0px;border:   none;font-size:%1px;color:    yellow;}").arg(40);
    accountComboBox = new QComboBox(this);
    accountComboBox->setObjectName(QStringLiteral("accountComboBox"));
    accountComboBox->setFixedSize(350, 50);
    accountComboBox->setFont(kitFont(30));
    auto* list = new QListView(accountComboBox);
    list->setFont(kitFont(30));
    list->setStyleSheet(QStringLiteral("QListView::item { min-height: %1px; }").arg(50) +
                        QStringLiteral("QComboBox::tab-bar{border-width:0px;}"));
    // The combo box takes over the list view; its style sheet gives each entry at least 50 pixels
    // of height.
    accountComboBox->setView(list);
    passwordEdit = passwordField(30, this);
    connect(passwordEdit, &QLineEdit::textChanged, this, &AccountPassWordDlg::SlotTextChanged);
    okBtn = dialogButton(kConfirmText, "okBtn", this);
    // Signal to signal: the dialog does not close itself on OK, so a wrong password can be typed
    // again in the same run.
    connect(okBtn, &QPushButton::clicked, this, &AccountPassWordDlg::SigCheckPassWork);
    cancelBtn = dialogButton(kCancelText, "cancelBtn", this);
    connect(cancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(centredRow(caption(tr("账号"), style, this), accountComboBox));
    layout->addLayout(centredRow(caption(tr("密码"), style, this), passwordEdit));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(okBtn);
    buttons->addWidget(cancelBtn);
    layout->addLayout(buttons);
}

// The comparison is exact, so a name such as "Root" is listed. Existing entries stay, and a name
// given twice appears twice.
void AccountPassWordDlg::addAccountItems(const QStringList& names)
{
    for (const QString& name : names) {
        if (name != QLatin1String("root"))
            accountComboBox->addItem(name);
    }
}

// The password is passed on as typed, without trimming. With no names in the chooser the name is
// empty.
AccountInfo AccountPassWordDlg::getInfo() const
{
    AccountInfo info;
    info.name = accountComboBox->currentText();
    info.password = passwordEdit->text();
    return info;
}

void AccountPassWordDlg::SlotTextChanged(const QString&)
{
    showEnterPassword(passwordEdit);
}

void AccountPassWordDlg::SlotWrongPassWord()
{
    showWrongPassword(passwordEdit);
}

// Same place, size and signals as the account dialog, without the chooser. The field's font is 27
// pixels here instead of 30.
AccountStaticPasswordDlg::AccountStaticPasswordDlg(QWidget* parent) : Dialog(parent)
{
    setObjectName(QStringLiteral("PasswordLoginDlg"));
    setGeometry(gShowW / 2 - 425, gShowH / 2 - 185, 850, 370);
    passwordEdit = passwordField(27, this);
    connect(passwordEdit, &QLineEdit::textChanged, this, &AccountStaticPasswordDlg::SlotTextChanged);
    okBtn = dialogButton(kConfirmText, "okBtn", this);
    connect(okBtn, &QPushButton::clicked, this, &AccountStaticPasswordDlg::SigCheckPassWork);
    cancelBtn = dialogButton(kCancelText, "cancelBtn", this);
    connect(cancelBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(centredRow(
        caption(tr("密码"), QStringLiteral("QLabel{outline:0px;border:none;font-size:40px;color:yellow;}"), this),
        passwordEdit));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(okBtn);
    buttons->addWidget(cancelBtn);
    layout->addLayout(buttons);
}

QString AccountStaticPasswordDlg::getPassword() const
{
    return passwordEdit->text();
}

void AccountStaticPasswordDlg::SlotTextChanged(const QString&)
{
    showEnterPassword(passwordEdit);
}

void AccountStaticPasswordDlg::SlotWrongPassWord()
{
    showWrongPassword(passwordEdit);
}

// Each choice sets loginMode before accept, so the value is there when exec returns. Leaving by
// the exit button rejects and does not touch it, which means 0 on a new dialog.
LoginSelectDlg::LoginSelectDlg(QWidget* parent) : Dialog(parent)
{
    setObjectName(QStringLiteral("LoginSelectDlg"));
    tipLabel = new QLabel(tr("请验证人脸或输入密码登录"), this);
    tipLabel->setFont(kitFont(35));
    tipLabel->setFixedHeight(200);
    tipLabel->setAlignment(Qt::AlignCenter);
    tipLabel->setStyleSheet(QStringLiteral("QLabel{color:red;}"));

    auto* passwordBtn = new ColorButton(tr("密码"), this, 3);
    passwordBtn->setObjectName(QStringLiteral("passwordBtn"));
    passwordBtn->setFixedSize(220, 70);
    connect(passwordBtn, &QPushButton::clicked, this, [this] {
        loginMode = 1;
        accept();
    });
    auto* faceBtn = new ColorButton(tr("人脸"), this, 3);
    faceBtn->setObjectName(QStringLiteral("faceBtn"));
    faceBtn->setFixedSize(220, 70);
    connect(faceBtn, &QPushButton::clicked, this, [this] {
        // The same code for the face as LoginPrompt::chooseLoginMethod returns.
        loginMode = 4;
        accept();
    });
    auto* exitBtn = new ColorButton(tr("退出"), this, 3);
    exitBtn->setObjectName(QStringLiteral("cancelBtn"));
    exitBtn->setFixedSize(220, 70);
    connect(exitBtn, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tipLabel);
    auto* row = new QHBoxLayout;
    row->addWidget(faceBtn);
    row->addWidget(passwordBtn);
    row->addWidget(exitBtn);
    layout->addLayout(row);
    layout->setContentsMargins(20, 10, 20, 30);
    setFixedSize(750, 300);
}

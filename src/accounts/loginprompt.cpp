#include "accounts/loginprompt.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QVBoxLayout>

#include "core/main.h"
#include "widgets/dialog.h"
#include "widgets/edit.h"
#include "widgets/indexbutton.h"

namespace {

// Numeric keypad, kit style: the flags of every password field.
constexpr int kPasswordFieldFlags = 5;

// One password dialog, with or without the account chooser. OK runs the
// check given by the flow; the dialog stays open until the check accepts or
// the user cancels.
class PasswordLoginDlg : public Dialog
{
public:
    PasswordLoginDlg(bool withAccount, std::function<PasswordCheck(const QString&, const QString&)> check)
        : Dialog(nullptr), mCheck(std::move(check))
    {
        setObjectName(QStringLiteral("PasswordLoginDlg"));
        setGeometry(gShowW / 2 - 425, gShowH / 2 - 185, 850, 370);
        const QString caption = QStringLiteral("QLabel{outline:0px;border:none;font-size:40px;color:yellow;}");
        auto* layout = new QVBoxLayout(this);
        if (withAccount) {
            auto* row = new QHBoxLayout;
            auto* label = new QLabel(tr("账号"), this);
            label->setFixedSize(100, 50);
            label->setStyleSheet(caption);
            accountComboBox = new QComboBox(this);
            accountComboBox->setObjectName(QStringLiteral("accountComboBox"));
            accountComboBox->setFixedSize(350, 50);
            accountComboBox->setFont(kitFont(30));
            auto* list = new QListView(accountComboBox);
            list->setFont(kitFont(30));
            list->setStyleSheet(
                QStringLiteral("QListView::item { min-height: 50px; }QComboBox::tab-bar{border-width:0px;}"));
            accountComboBox->setView(list);
            row->addStretch();
            row->addWidget(label);
            row->addWidget(accountComboBox);
            row->addStretch();
            layout->addLayout(row);
        }
        auto* row = new QHBoxLayout;
        auto* label = new QLabel(tr("密码"), this);
        label->setFixedSize(100, 50);
        label->setStyleSheet(caption);
        passwordEdit = new Edit(kPasswordFieldFlags, this, 1);
        passwordEdit->setObjectName(QStringLiteral("passwordEdit"));
        passwordEdit->setEchoMode(QLineEdit::Password);
        passwordEdit->setFixedSize(gLan == 3 ? 420 : 350, 50);
        passwordEdit->setFont(kitFont(30));
        passwordEdit->setPlaceholderText(gaLanStr[125][gLan]);
        connect(passwordEdit, &QLineEdit::textChanged, this, [this](const QString&) {
            if (passwordEdit->text().isEmpty())
                passwordEdit->setPlaceholderText(gaLanStr[125][gLan]);
        });
        row->addStretch();
        row->addWidget(label);
        row->addWidget(passwordEdit);
        row->addStretch();
        layout->addLayout(row);

        auto* buttons = new QHBoxLayout;
        auto* okBtn = new ColorButton(gaLanStr[121][gLan], this, 3);
        okBtn->setObjectName(QStringLiteral("okBtn"));
        okBtn->setFixedSize(220, 100);
        auto* cancelBtn = new ColorButton(gaLanStr[124][gLan], this, 3);
        cancelBtn->setObjectName(QStringLiteral("cancelBtn"));
        cancelBtn->setFixedSize(220, 100);
        buttons->addWidget(okBtn);
        buttons->addWidget(cancelBtn);
        layout->addLayout(buttons);
        connect(okBtn, &QPushButton::clicked, this, &PasswordLoginDlg::checkPassword);
        connect(cancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    }

    QComboBox* accountComboBox = nullptr;
    Edit* passwordEdit = nullptr;

private:
    void checkPassword()
    {
        const QString name = accountComboBox ? accountComboBox->currentText() : QString();
        switch (mCheck(name, passwordEdit->text())) {
        case PasswordCheck::Accept:
            accept();
            break;
        case PasswordCheck::Wrong:
            passwordEdit->clear();
            passwordEdit->setPlaceholderText(gaLanStr[357][gLan]);
            break;
        case PasswordCheck::Stay:
            break;
        }
    }

    std::function<PasswordCheck(const QString&, const QString&)> mCheck;
};

} // namespace

bool PasswordLoginPrompt::askAccountPassword(const QStringList& names, const AccountCheck& check)
{
    PasswordLoginDlg dlg(true, check);
    for (const QString& name : names) {
        if (name != QLatin1String("root"))
            dlg.accountComboBox->addItem(name);
    }
    return dlg.exec() == QDialog::Accepted;
}

bool PasswordLoginPrompt::askPassword(const PasswordOnlyCheck& check)
{
    PasswordLoginDlg dlg(false, [&check](const QString&, const QString& password) { return check(password); });
    return dlg.exec() == QDialog::Accepted;
}

int PasswordLoginPrompt::chooseLoginMethod()
{
    return 1;
}

bool PasswordLoginPrompt::faceLogin(OperateAction, bool& usePassword)
{
    usePassword = true;
    return false;
}

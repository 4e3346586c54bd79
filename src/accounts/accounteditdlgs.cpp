/*
 * Builds the account entry dialogs and decides whether the typed input may be accepted. A subclass
 * constructor adds its rows with addRow and then calls finish, which appends the buttons and wires
 * the confirm button to confirm. A press there asks the subclass's problem(), which reads the
 * fields and hands their text to the AccountEntryCheck rules. An empty answer accepts the dialog;
 * a text is shown and the dialog stays open. The opener reads the getters after an accepted run.
 */
#include "accounts/accounteditdlgs.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "accounts/accountmanager.h"
#include "core/main.h"
#include "widgets/captionfit.h"
#include "widgets/edit.h"
#include "widgets/indexbutton.h"
#include "widgets/warnbox.h"

namespace {

// Keypads of the fields: alphanumeric for the account name, numeric for
// passwords and the alias.
constexpr int kNameFlags = 6;
constexpr int kAliasFlags = 4;
constexpr int kPasswordFlags = 5;

} // namespace

// The first failing rule decides the message, so the name is judged before the passwords: "a/b"
// with two different passwords gives the name message only.
QString AccountEntryCheck::newAccount(const QString& name, bool nameTaken, const QString& password,
                                      const QString& confirm)
{
    if (name.isEmpty())
        return QCoreApplication::translate("NewAccountDlg", "账号不能为空，请输入");
    if (!isPlainAccountName(name))
        return QCoreApplication::translate("NewAccountDlg",
                                           "账号名称无效：不能包含“/”、“\\”或控制字符，\n也不能以“.”开头");
    if (nameTaken)
        return QCoreApplication::translate("NewAccountDlg", "该账号已经存在，请重新输入");
    return passwords(password, confirm);
}

// Only two empty fields are handled here; "" against "12" falls through to the mismatch message of
// optionalPasswords.
QString AccountEntryCheck::passwords(const QString& password, const QString& confirm)
{
    if (password.isEmpty() && confirm.isEmpty())
        return QCoreApplication::translate("AccountEditDlg", "密码不能为空，请输入");
    return optionalPasswords(password, confirm);
}

QString AccountEntryCheck::optionalPasswords(const QString& password, const QString& confirm)
{
    // Two empty fields are equal and pass, which is how an unchanged password gets through.
    if (password == confirm)
        return QString();
    return QCoreApplication::translate("AccountEditDlg", "两次输入的密码不一致，\n请确认并重新输入");
}

// The layout is installed on the dialog, which owns it from then on. Rows appear in the order of
// the addRow calls.
AccountEditDlgBase::AccountEditDlgBase(QWidget* parent, int labelWidth)
    : Dialog(parent), mLayout(new QVBoxLayout(this)), mLabelWidth(labelWidth)
{
    mLayout->setSpacing(40);
    mLayout->setContentsMargins(150, 50, 150, 30);
}

// Caption and field are children of the dialog and die with it; the returned pointer is for
// reading the field, not for deleting it.
Edit* AccountEditDlgBase::addRow(const QString& label, int flags, bool password, const QString& placeholder,
                                 const QString& objectName)
{
    auto* row = new QHBoxLayout;
    auto* caption = new QLabel(label, this);
    caption->setFixedSize(mLabelWidth, 50);
    giveCaptionRoom(caption);
    auto* field = new Edit(flags, this, 1);
    field->setObjectName(objectName);
    field->setFixedSize(350, 50);
    field->setFont(kitFont(27));
    if (password)
        field->setEchoMode(QLineEdit::Password);
    field->setPlaceholderText(placeholder);
    // Stretch on both sides keeps caption and field together in the middle of the row.
    row->addStretch();
    row->addWidget(caption);
    row->addWidget(field);
    row->addStretch();
    mLayout->addLayout(row);
    return field;
}

// Must come after the last addRow, because the button row is appended to the same layout and would
// otherwise stand above later rows.
void AccountEditDlgBase::finish(int labelFontPx)
{
    auto* buttons = new QHBoxLayout;
    auto* ok = new ColorButton(gaLanStr[121][gLan], this, 3);
    ok->setObjectName(QStringLiteral("okBtn"));
    ok->setFixedSize(150, 60);
    auto* cancel = new ColorButton(gaLanStr[124][gLan], this, 3);
    cancel->setObjectName(QStringLiteral("cancelBtn"));
    cancel->setFixedSize(150, 60);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    mLayout->addLayout(buttons);
    // The click goes to confirm and not straight to accept, so no input leaves the dialog
    // unchecked.
    connect(ok, &QPushButton::clicked, this, &AccountEditDlgBase::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The label rule is put in front of the existing style sheet, so a rule of equal weight
    // already in that sheet comes later and wins.
    setStyleSheet(QStringLiteral("QLabel{outline:0px;border:none;font-size:%1px;color:yellow;}").arg(labelFontPx) +
                  styleSheet());
}

void AccountEditDlgBase::confirm()
{
    // Asked anew on each press, so it judges the present field contents. A call from the base
    // constructor could not reach the subclass's override.
    const QString message = problem();
    if (message.isEmpty()) {
        accept();
        return;
    }
    WarnBox box(this);
    box.setText(message);
    box.exec();
}

NewAccountDlg::NewAccountDlg(QWidget* parent) : AccountEditDlgBase(parent, 150)
{
    accountEdit = addRow(tr("账号"), kNameFlags, false, tr("请输入账号名称！"), QStringLiteral("accountEdit"));
    passwordEdit = addRow(tr("密码"), kPasswordFlags, true, tr("请输入密码！"), QStringLiteral("passwordEdit"));
    confirmEdit = addRow(tr("确认密码"), kPasswordFlags, true, tr("请输入密码！"), QStringLiteral("confirmEdit"));
    finish(35);
}

AccountInfo NewAccountDlg::getAccountInfo() const
{
    AccountInfo account;
    account.reset();
    account.name = accountEdit->text();
    account.alias = accountEdit->text();
    account.password = passwordEdit->text();
    account.accounttype = int(AccountType::Operator);
    // The tree is derived from accounttype, so this must follow the assignment above; reset()
    // built the tree of type 0, which grants nothing.
    account.resetAllPermission();
    return account;
}

QString NewAccountDlg::problem() const
{
    const QString name = accountEdit->text();
    // The name is compared with the manager's list in memory; addAccountInfo repeats this check
    // when the account is stored.
    const bool taken = AccountManager::getInstance()->isAccountInfoExistForName(name);
    return AccountEntryCheck::newAccount(name, taken, passwordEdit->text(), confirmEdit->text());
}

ModifyAccountDlg::ModifyAccountDlg(const QString& alias, QWidget* parent) : AccountEditDlgBase(parent, 170)
{
    aliasEdit = addRow(tr("姓名"), kAliasFlags, false, QString(), QStringLiteral("aliasEdit"));
    aliasEdit->setText(alias);
    const QString keep = tr("不修改请留空");
    passwordEdit = addRow(tr("新密码"), kPasswordFlags, true, keep, QStringLiteral("passwordEdit"));
    confirmEdit = addRow(tr("确认密码"), kPasswordFlags, true, keep, QStringLiteral("confirmEdit"));
    finish(40);
}

QString ModifyAccountDlg::getNewPassword() const
{
    // After an accepted run both password fields hold the same text, so either could be read.
    return confirmEdit->text();
}

QString ModifyAccountDlg::getNewAlias() const
{
    return aliasEdit->text();
}

QString ModifyAccountDlg::problem() const
{
    return AccountEntryCheck::optionalPasswords(passwordEdit->text(), confirmEdit->text());
}

ModifyPasswordDlg::ModifyPasswordDlg(const QString& accountName, QWidget* parent)
    : AccountEditDlgBase(parent, 170), mName(accountName)
{
    oldPasswordEdit =
        addRow(tr("原密码"), kPasswordFlags, true, tr("请输入原密码！"), QStringLiteral("oldPasswordEdit"));
    passwordEdit = addRow(tr("密码"), kPasswordFlags, true, tr("请输入密码！"), QStringLiteral("passwordEdit"));
    confirmEdit = addRow(tr("确认密码"), kPasswordFlags, true, tr("请输入密码！"), QStringLiteral("confirmEdit"));
    finish(40);
}

QString ModifyPasswordDlg::getNewPassword() const
{
    return confirmEdit->text();
}

QString ModifyPasswordDlg::problem() const
{
    // The old password comes first: while it is wrong, the new ones are not looked at.
    if (!AccountManager::getInstance()->checkPassword(mName, oldPasswordEdit->text()))
        return tr("原密码错误，请重新输入");
    return AccountEntryCheck::passwords(passwordEdit->text(), confirmEdit->text());
}

/*
 * Builds two small settings dialogs that carry values between JSON and widgets and leave the
 * storing to their opener. The opener calls init to fill the widgets, runs the dialog, and calls
 * save to read them back into an object. Both share helpers for the button row and the layout, and
 * differ in what the confirm button does: one checks the choice first, the other accepts directly.
 */
#include "accounts/accountparamdlgs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <climits>

#include "accounts/accountmanager.h"
#include "widgets/edit.h"
#include "widgets/indexbutton.h"
#include "widgets/warnbox.h"

namespace {

const char* const kTitleStyle = "QLabel{font-size:35px;color:cyan;}";

// The confirm and cancel buttons, both acting on the press; returns their row.
QHBoxLayout* buttonRow(QDialog* dlg, const QString& okText, const QString& cancelText, ColorButton** ok)
{
    *ok = new ColorButton(okText, dlg, 3);
    (*ok)->setObjectName(QStringLiteral("okBtn"));
    (*ok)->setFixedSize(150, 70);
    // Cancel means the same in both dialogs, so it is wired here. The confirm button goes back
    // through the pointer unconnected, and each caller must connect it.
    auto* cancel = new ColorButton(cancelText, dlg, 3);
    cancel->setObjectName(QStringLiteral("cancelBtn"));
    cancel->setFixedSize(150, 70);
    QObject::connect(cancel, &QPushButton::pressed, dlg, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addWidget(*ok);
    row->addWidget(cancel);
    return row;
}

// Places the title above the content widgets, in list order, and the button row below them. The
// outer layout is installed on the dialog, so the widgets and nested layouts come under its
// ownership.
void layOut(QDialog* dlg, QLabel* title, const QList<QWidget*>& content, QHBoxLayout* buttons)
{
    auto* column = new QVBoxLayout;
    column->setSpacing(20);
    column->addWidget(title);
    for (QWidget* w : content)
        column->addWidget(w);
    auto* middle = new QHBoxLayout;
    middle->addLayout(column);
    auto* layout = new QVBoxLayout(dlg);
    layout->setSpacing(20);
    layout->setContentsMargins(50, 30, 50, 30);
    layout->addLayout(middle);
    layout->addLayout(buttons);
}

} // namespace

FeatureParamDlg::FeatureParamDlg(QWidget* parent) : Dialog(parent)
{
    auto* title = new QLabel(QStringLiteral("功能设置"), this);
    title->setStyleSheet(QLatin1String(kTitleStyle));
    useFaceBox = new CheckBox(this, tr("启用人脸识别"));
    usePwdBox = new CheckBox(this, tr("启用密码"));
    pswNoCheckCurBox = new CheckBox(this, tr("不检测此模密码保护"));
    pswAddTempBox = new CheckBox(this, tr("添加为模板密码保护"));
    pswStartStopBox = new CheckBox(this, tr("停止检测密码保护"));
    ColorButton* ok = nullptr;
    QHBoxLayout* buttons = buttonRow(this, tr("确定"), tr("取消"), &ok);
    // Confirm goes through a check and not straight to accept, so the dialog cannot be accepted
    // with both login methods off.
    connect(ok, &QPushButton::pressed, this, &FeatureParamDlg::confirm);
    layOut(this, title, {useFaceBox, usePwdBox, pswNoCheckCurBox, pswAddTempBox, pswStartStopBox}, buttons);
}

void FeatureParamDlg::init(const QJsonObject& json)
{
    // The comparison is with the boolean itself, so a missing key, the number 1 or the text "true"
    // all leave the box unchecked.
    const auto on = [&json](const char* key) { return json.value(QLatin1String(key)) == QJsonValue(true); };
    useFaceBox->setChecked(on("isUseFace"));
    usePwdBox->setChecked(on("isUsePWD"));
    pswNoCheckCurBox->setChecked(on("isPswNoCheckCur"));
    pswAddTempBox->setChecked(on("isPswAddTemp"));
    pswStartStopBox->setChecked(on("isPswStartStop"));
}

// Writes all five keys as booleans, including the unchecked ones, so init reads back exactly the
// same ticks.
void FeatureParamDlg::save(QJsonObject& json) const
{
    json.insert(QStringLiteral("isUseFace"), useFaceBox->isChecked());
    json.insert(QStringLiteral("isUsePWD"), usePwdBox->isChecked());
    json.insert(QStringLiteral("isPswNoCheckCur"), pswNoCheckCurBox->isChecked());
    json.insert(QStringLiteral("isPswAddTemp"), pswAddTempBox->isChecked());
    json.insert(QStringLiteral("isPswStartStop"), pswStartStopBox->isChecked());
}

void FeatureParamDlg::confirm()
{
    // Only the face and password boxes count; the three protection boxes do not make up for a
    // missing login method. After the warning the dialog stays open with its ticks as they were.
    if (useFaceBox->isChecked() || usePwdBox->isChecked()) {
        accept();
        return;
    }
    WarnBox box;
    box.setText(tr("参数设置错误，需要人脸\n识别与密码至少选择一种"));
    box.exec();
}

ValueParamDlg::ValueParamDlg(QWidget* parent) : Dialog(parent)
{
    auto* title = new QLabel(QStringLiteral("参数设置"), this);
    title->setStyleSheet(QLatin1String(kTitleStyle));
    autoLogoutTimeBox = new EditBox(AccountManager::kAutoLogoutMin, AccountManager::kAutoLogoutMax, this,
                                    tr("自动登出"), tr("秒"), 0, 1);
    // Zero stands for no automatic logout and lies below the smallest time of 10 seconds, so it
    // has to be permitted apart from the range.
    autoLogoutTimeBox->setUse0(true);
    autoLogoutTimeBox->setSampleMode();
    ColorButton* ok = nullptr;
    QHBoxLayout* buttons = buttonRow(this, tr("确定"), tr("取消"), &ok);
    connect(ok, &QPushButton::pressed, this, &QDialog::accept);
    layOut(this, title, {autoLogoutTimeBox}, buttons);
}

void ValueParamDlg::init(const QJsonObject& json)
{
    const QJsonValue v = json.value(QStringLiteral("autoLogoutTime"));
    // The fallback 0.5 is not a whole number, so a missing or non-numeric value fails the test
    // below as well.
    const double d = v.toDouble(0.5);
    // Only a JSON number that is whole and fits an int is taken. For example 30 gives 30, while
    // 30.5 is cut to 30, differs from itself and gives 0; the text "30" and the number 3000000000
    // give 0 too.
    const bool whole = v.isDouble() && d == double(qint64(d)) && d >= INT_MIN && d <= INT_MAX;
    autoLogoutTimeBox->setValue(whole ? int(d) : 0);
}

void ValueParamDlg::save(QJsonObject& json) const
{
    json.insert(QStringLiteral("autoLogoutTime"), autoLogoutTimeBox->value());
}

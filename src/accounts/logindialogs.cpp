#include "accounts/logindialogs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "widgets/edit.h"
#include "widgets/indexbutton.h"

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

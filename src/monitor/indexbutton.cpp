/*
 * Builds the button column and keeps its visibility, the trigger combo and the account menu in
 * line with gpWPara and the account. isShow is the shared state: the logo toggles it, the timer
 * clears it, checkShowHide() and showEvent() set it, and ShowHide(1) applies it. Account changes
 * all end in resetAccount(), whether they come from the manager's signal, a login here or a
 * logout. The constructor creates every control before Reset(), which touches most of them.
 */
#include "monitor/indexbutton.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidgetAction>

#include "accounts/accountmanager.h"
#include "core/main.h"
#include "core/wizardpara.h"
#include "monitor/mojuwizard.h"
#include "widgets/captionfit.h"
#include "widgets/indexbutton.h"

namespace {

const int kWidth = 240;
const int kRow = 76;

ColorButton* makeButton(const QString& text, QWidget* parent, int w = kWidth)
{
    auto* b = new ColorButton(text, parent, 4);
    b->setFixedSize(w, kRow);
    return b;
}

} // namespace

IndexButton::IndexButton(MoJuWizard* parent) : QWidget(parent)
{
    const QString png = QStringLiteral("./images/logo2.png");
    const QPixmap logo(QFile::exists(png) ? png : QStringLiteral("./images/logo2.bmp"));
    logoButton = new QPushButton(this);
    logoButton->setFixedSize(kWidth, logoHeight);
    // If neither image loads, the button stays without an icon but keeps its size and still
    // toggles the bar.
    if (!logo.isNull())
        logoButton->setIcon(QIcon(logo.scaled(kWidth, logoHeight, Qt::IgnoreAspectRatio)));
    logoButton->setIconSize(QSize(kWidth, logoHeight));
    logoButton->setStyleSheet(
        QStringLiteral("QPushButton {    border: none;    outline: none;    background: transparent;}"));
    connect(logoButton, &QPushButton::clicked, this, [this] {
        isShow = !isShow;
        ShowHide(1);
    });

    multiScreenButton = makeButton(gaLanStr[126][gLan], this);
    startStopButton = makeButton(gaLanStr[127][gLan], this);
    systemParaButton = makeButton(gaLanStr[215][gLan], this);
    reTrainButton = makeButton(gaLanStr[129][gLan], this);
    adjustAreaButton = makeButton(gaLanStr[130][gLan], this);
    statisticsButton = makeButton(gaLanStr[541][gLan], this);
    manualTrig1Button = makeButton(gaLanStr[132][gLan], this);
    manualTrig0Button = makeButton(gaLanStr[131][gLan], this);
    connect(multiScreenButton, &QPushButton::clicked, parent, &MoJuWizard::SlotReturn);
    connect(startStopButton, &QPushButton::clicked, parent, &MoJuWizard::SlotStartStop);
    connect(systemParaButton, &QPushButton::clicked, parent, &MoJuWizard::SlotSystemPara);
    connect(reTrainButton, &QPushButton::clicked, parent, &MoJuWizard::SlotReTrain);
    connect(adjustAreaButton, &QPushButton::clicked, parent, &MoJuWizard::SlotAdjustArea);
    connect(statisticsButton, &QPushButton::clicked, this, [this] {
        // The hook is looked up at the click, so it may be set after the bar is built.
        if (showStatistics)
            showStatistics();
    });
    connect(manualTrig1Button, &QPushButton::clicked, parent, &MoJuWizard::SlotManualTrig1);
    connect(manualTrig0Button, &QPushButton::clicked, parent, &MoJuWizard::SlotManualTrig0);

    muliManualTrigButton = makeButton(tr("抓拍"), this, 115);
    connect(muliManualTrigButton, &QPushButton::clicked, parent, &MoJuWizard::SlotMuliManualTrig);
    trigComboBox = new ComboBox(this);
    trigComboBox->setFixedSize(125, kRow);
    QFont comboFont(QStringLiteral("wqy-microhei"));
    comboFont.setPixelSize(28);
    trigComboBox->setFont(comboFont);
    trigComboBox->setItemHeight(66);
    auto* trigRow = new QHBoxLayout;
    trigRow->setContentsMargins(0, 0, 0, 0);
    trigRow->setSpacing(0);
    trigRow->addWidget(muliManualTrigButton);
    trigRow->addWidget(trigComboBox);

    accountButton = makeButton(tr("未登录"), this);
    connect(accountButton, &QPushButton::clicked, this, &IndexButton::onAccountButton);
    // The account manager must exist before the bar for this connection to be made.
    if (AccountManager* accounts = AccountManager::_instance)
        connect(accounts, &AccountManager::SigLogIn, this, &IndexButton::resetAccount);

    switchAccountAction = new QWidgetAction(&accountMenu);
    modifyPasswordAction = new QWidgetAction(&accountMenu);
    accountManageAction = new QWidgetAction(&accountMenu);
    logoutAction = new QWidgetAction(&accountMenu);
    // The labels take their size from accountButton, so that button has to exist by now.
    addAction(switchAccountAction, tr("切换账号"));
    addAction(modifyPasswordAction, tr("修改密码"));
    addAction(accountManageAction, tr("账号管理"));
    addAction(logoutAction, tr("登出账号"));
    accountMenu.addAction(switchAccountAction);
    accountMenu.addAction(modifyPasswordAction);
    accountMenu.addAction(accountManageAction);
    accountMenu.addAction(logoutAction);
    connect(switchAccountAction, &QAction::triggered, this, &IndexButton::loginAgain);
    connect(modifyPasswordAction, &QAction::triggered, this, [this] {
        if (modifyPassword)
            modifyPassword();
    });
    connect(accountManageAction, &QAction::triggered, this, [this] {
        if (manageAccounts)
            manageAccounts();
    });
    connect(logoutAction, &QAction::triggered, this, [this] {
        AccountManager* accounts = AccountManager::getInstance();
        // The account is read back after logout(), so the button shows what the manager then holds
        // as current.
        accounts->logout();
        resetAccount(accounts->curAccountInfo);
    });

    showHideTimer = new QTimer(this);
    connect(showHideTimer, &QTimer::timeout, this, &IndexButton::SlotShowHideTimeout);

    auto* column = new QVBoxLayout(this);
    column->setSpacing(1);
    column->setContentsMargins(0, 0, 0, 160);
    for (QWidget* w : {static_cast<QWidget*>(logoButton), static_cast<QWidget*>(multiScreenButton),
                       static_cast<QWidget*>(startStopButton), static_cast<QWidget*>(systemParaButton),
                       static_cast<QWidget*>(reTrainButton), static_cast<QWidget*>(adjustAreaButton),
                       static_cast<QWidget*>(statisticsButton), static_cast<QWidget*>(manualTrig1Button),
                       static_cast<QWidget*>(manualTrig0Button)})
        column->addWidget(w);
    column->addLayout(trigRow);
    // The stretch pushes the account button to the lower end, where the bottom margin keeps it 160
    // px above the bar's edge.
    column->addStretch();
    column->addWidget(accountButton);
    setGeometry(gShowW - kWidth, 0, kWidth, gShowH);
    fitCaptions(this);

    Reset();
}

IndexButton::~IndexButton() = default;

void IndexButton::ShowHide(int mode)
{
    const QList<QWidget*> main{multiScreenButton, startStopButton, systemParaButton, reTrainButton, adjustAreaButton};
    if (mode == 0) {
        // Buttons marked visible under a hidden bar appear only when the bar itself is shown, so
        // it comes back with its main buttons. isShow is left alone here.
        setVisible(false);
        for (QWidget* w : main)
            w->setVisible(true);
    } else if (mode == 1) {
        // Showing a hidden bar can run showEvent(), which calls ShowHide(1) again. The bar already
        // counts as shown by then, so the nested call sends no further show event and the
        // recursion ends.
        setVisible(isShow);
        for (QWidget* w : main)
            w->setVisible(isShow);
    } else {
        for (QWidget* w : main)
            w->setVisible(true);
    }
    const WizardPara* p = gpWPara;
    const bool psw = p && p->isPswUsed;
    // Without parameters every flag is false. The later uses of p rely on this: manTrig can be
    // true only when p is set, so p->isUse0 is never read through null.
    const bool manTrig = p && p->isShowManTrig;
    const bool standard = p && p->sysFun == 0;
    accountButton->setVisible(psw);
    // With sysFun 0 the single trigger buttons are used, the first of them only with isUse0; with
    // another sysFun the snapshot button and its combo take their place.
    manualTrig0Button->setVisible(manTrig && p->isUse0 && standard);
    manualTrig1Button->setVisible(manTrig && standard);
    trigComboBox->setVisible(manTrig && !standard);
    muliManualTrigButton->setVisible(manTrig && !standard);
    statisticsButton->setVisible(p && p->isUseStatistics);
    // The menu is a window of its own without a parent, so hiding the bar would not close it.
    if (!isVisible())
        accountMenu.hide();
}

void IndexButton::checkShowHide()
{
    // While the bar is expanded a touch changes nothing, so the visibility work is not repeated.
    if (isShow)
        return;
    isShow = true;
    ShowHide(1);
}

void IndexButton::SlotShowHideTimeout()
{
    isShow = false;
    ShowHide(1);
    // A QTimer repeats by default; stopping it here gives one collapse per start.
    showHideTimer->stop();
}

void IndexButton::Reset()
{
    ShowHide(0);
    ResetComboChooseManualTrig();
}

void IndexButton::ResetComboChooseManualTrig()
{
    // Cleared before the parameters are checked, so without them, or with a sysFun outside 1 to 3,
    // the combo stays empty.
    trigComboBox->clear();
    const WizardPara* p = gpWPara;
    if (!p)
        return;
    if (p->sysFun == 1 || p->sysFun == 2) {
        // The entries follow the detection order, capped at four here and at eight below: a gDNum
        // of 6 adds texts 372 to 375.
        for (int i = 0; i < gDNum && i < 4; ++i)
            trigComboBox->addItem(gaLanStr[372 + i][gLan]);
    } else if (p->sysFun == 3) {
        for (int i = 0; i < p->detectNum && i < 8; ++i)
            trigComboBox->addItem(gaLanStr[477 + i][gLan]);
    }
}

int IndexButton::CurChooseTrig() const
{
    return trigComboBox->currentIndex();
}

void IndexButton::resetAccount(AccountInfo account)
{
    // A menu opened for the account before goes with it: its entries act
    // for the account that opened it.
    accountMenu.hide();
    accountButton->setText(account.name);
    bool password = false;
    bool manage = false;
    // Type 1 may change its password, type 2 may also manage accounts, and type 8 may manage
    // accounts but gets no password entry.
    switch (account.accounttype) {
    case 1:
        password = true;
        break;
    case 2:
        password = manage = true;
        break;
    case 8:
        manage = true;
        break;
    default:
        // Without a menu a press reaches onAccountButton() and starts a login; the entries need no
        // update because they cannot be opened.
        accountButton->setMenu(nullptr);
        return;
    }
    switchAccountAction->setVisible(true);
    modifyPasswordAction->setVisible(password);
    accountManageAction->setVisible(manage);
    logoutAction->setVisible(true);
    accountButton->setMenu(&accountMenu);
}

// Only gives the action its look; the constructor adds it to the menu separately.
void IndexButton::addAction(QWidgetAction* action, QString text)
{
    auto* label = new QLabel(text);
    label->setFixedSize(accountButton->width() - 10, accountButton->height());
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QStringLiteral("QLabel {   font-size:27px;   background-color: white;   padding: 0px;   "
                                        "margin: 0px;   border: 1px solid black;}QLabel:hover {   "
                                        "background-color: lightblue;   color: white;}"));
    // The action takes ownership of the label, which is why the label has no parent.
    action->setDefaultWidget(label);
}

void IndexButton::loginAgain()
{
    AccountManager* accounts = AccountManager::getInstance();
    // When login() returns false, the button and its menu stay as they were.
    if (accounts->login(OperateAction::PlainLogin, true))
        resetAccount(accounts->curAccountInfo);
}

void IndexButton::onAccountButton()
{
    // With a menu attached the press opens the menu instead.
    if (accountButton->menu())
        return;
    loginAgain();
}

void IndexButton::paintEvent(QPaintEvent* event)
{
    (void)event;
}

void IndexButton::showEvent(QShowEvent* event)
{
    // Any show ends in the expanded state, whatever isShow held before, and the flags are applied
    // again in case the parameters changed meanwhile.
    isShow = true;
    ShowHide(1);
    QWidget::showEvent(event);
}

void IndexButton::hideEvent(QHideEvent* event)
{
    // Hidden directly (the region editor opens): no menu stays without its bar.
    accountMenu.hide();
    QWidget::hideEvent(event);
}

#pragma once
// The right button bar: the logo, the operator's everyday actions and the
// account button with its menu. The bar owns only the buttons and their
// visibility; every action except the account functions is a slot of the
// main window, which does the login check and the logging.

#include <QMenu>
#include <QWidget>
#include <functional>

#include "accounts/accountinfo.h"

class ColorButton;
class ComboBox;
class MoJuWizard;
class QPushButton;
class QTimer;
class QWidgetAction;

class IndexButton : public QWidget
{
    Q_OBJECT
public:
    explicit IndexButton(MoJuWizard* parent);
    ~IndexButton() override;

    // 0: bar hidden, the five main buttons marked shown; 1: bar and main
    // buttons shown or hidden together by isShow; otherwise the bar stays as
    // it is and the main buttons are shown. The flag-driven controls then
    // follow the current parameters in every mode.
    void ShowHide(int mode);
    // A camera view was touched while the bar is meant hidden: expand it.
    void checkShowHide();
    // ShowHide(0) and the snapshot combo refilled.
    void Reset();
    void ResetComboChooseManualTrig();
    // Detection chosen for the multi-trigger snapshot.
    int CurChooseTrig() const;
    // Shows an account on the account button and attaches the role's menu;
    // an open menu closes.
    void resetAccount(AccountInfo account);
    void addAction(QWidgetAction* action, QString text);

    ColorButton* startStopButton = nullptr;
    QTimer* showHideTimer = nullptr; // collapses the bar when it fires
    bool isShow = false;
    QPushButton* logoButton = nullptr;
    ColorButton* reTrainButton = nullptr;
    ColorButton* adjustAreaButton = nullptr;
    ColorButton* systemParaButton = nullptr;
    ColorButton* multiScreenButton = nullptr;
    ColorButton* statisticsButton = nullptr;
    ColorButton* manualTrig0Button = nullptr;
    ColorButton* manualTrig1Button = nullptr;
    ComboBox* trigComboBox = nullptr;
    ColorButton* muliManualTrigButton = nullptr;
    ColorButton* accountButton = nullptr;
    QMenu accountMenu; // no parent; owns its entries
    QWidgetAction* switchAccountAction = nullptr;
    QWidgetAction* accountManageAction = nullptr;
    QWidgetAction* logoutAction = nullptr;
    QWidgetAction* modifyPasswordAction = nullptr;
    int logoHeight = 96;

    // Screens and dialogs built in other parts of the program: the
    // statistics screen (shown full screen, built on first use), the
    // password change of the current account and the account administration.
    // While a hook is unset its button or entry does nothing.
    std::function<void()> showStatistics;
    std::function<void()> modifyPassword;
    std::function<void()> manageAccounts;

public slots:
    void SlotShowHideTimeout();

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // Account login without a permission check; on success the button
    // shows the account now current.
    void loginAgain();
    void onAccountButton();
};

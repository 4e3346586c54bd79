#pragma once
// The operator's window for the machine's network: the card rows with their
// link state and receive rate (left), the network services' settings, the
// peer link's state and a ping tool (right). The settings panel makes the
// one dialog on first use (gpNetDialog) and runs it modally each time.
// OK saves the services' settings and restarts the services; Cancel
// discards what was changed since the last save. A card edit accepted in a
// row saves all cards and reruns the card script at once; a stored card
// without a row (absent, or not yet up) is kept as it is stored. A card
// that the system lists later gets its row when the dialog is shown, within
// a second while it shows, and after a save. A save that does not reach the
// disk is told, runs nothing, and leaves the dialog showing what is stored.

#include <QMap>
#include <QString>
#include <functional>

#include "net/serviceconfig.h"
#include "widgets/dialogframe.h"

class Edit;
class EditIP;
class Network_CardItem;
class QCheckBox;
class QLabel;
class QVBoxLayout;
class QProcess;
class QPushButton;
class QTimer;
class TextShowWidget;
struct stu_netinfo;

// Lets the card manager run its jobs in the kit's wait box and idle its
// meter while the network settings dialog is hidden. Idempotent.
void installNetCardHooks();

// Makes gpNetDialog when it is missing and runs it; on OK saves the
// services' settings and restarts the services; stops the touch
// calibration's long-press timer in every case. `held`, when given, is
// asked when the dialog or a card edit in it has been answered: what they
// answered acts only while it says true (the login that opened the
// dialog still stands).
void runNetworkSettingDialog(const std::function<bool()>& held = {});

class NetworkSettingDialog : public CComp_DialogFrame
{
    Q_OBJECT
public:
    using stuconfig = NetServiceConfig;

    explicit NetworkSettingDialog(QWidget* parent = nullptr);
    ~NetworkSettingDialog() override;

    // Whether text may be handed to ping as its one argument: an IP address
    // or a host name (never anything that ping could read as an option).
    static bool isPingTarget(const QString& text);
    // Whether what the dialog and its card edits answered may act: the
    // run's `held` (runNetworkSettingDialog) says true, or the run has none.
    bool mayAct() const { return !mHeld || mHeld(); }

    stuconfig config;
    QMap<QString, Network_CardItem*> cardItems;
    QTimer* chkStateTimer = nullptr;
    QTimer* xeltoStateTimer = nullptr;
    QTimer* pingPollTimer = nullptr;
    QCheckBox* apiFuncBox = nullptr;
    QCheckBox* netFuncBox = nullptr;
    QCheckBox* videoBox = nullptr;
    Edit* deviceNameEdit = nullptr;
    Edit* pingTargetEdit = nullptr;
    EditIP* serverAddrEdit = nullptr;
    QLabel* stateLabel = nullptr;
    QPushButton* pingButton = nullptr;
    TextShowWidget* pingOutput = nullptr;
    QProcess* pingProcess = nullptr;

public slots:
    void slotTimeout_ChKState();
    void slotTimeout_XELTOState();
    void slotUpdateAll();
    void slotUpdateXELTO();
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    bool ininconfig();
    // Adds a row, in name order, for every card of `infos` without one.
    void addCardRows(const QMap<QString, stu_netinfo>& infos);
    // Rows for the stored cards that the system lists and that have none
    // yet: the card list is read again (without running the card script)
    // when the system lists a card without a row that was not looked for
    // since the list was last read, or when `always`.
    void showNewCards(bool always);
    // Puts config into the service widgets.
    void showConfig();
    // A save that did not reach the disk, told in the kit's warning box.
    void tellNotStored(const QString& text);
    void startPing();
    void pollPing();
    void stopPing();

    friend void runNetworkSettingDialog(const std::function<bool()>& held);
    std::function<bool()> mHeld; // for the run under way

    QWidget* mCardList = nullptr;
    QVBoxLayout* mCardLayout = nullptr;
    // Cards of the system without a stored card, as of the last reading of
    // the card list.
    QStringList mUnlisted;
};

#pragma once
// One network card in the network settings dialog: name, hardware address,
// receive rate, address, mask, gateway, description, the priority and
// disabled marks and a link-state border (Network_CardItem), and the dialog
// that edits the card (Network_CardItem_SetDia). An accepted edit is kept in
// the row and, 100 ms later, sigUpdateAll asks the dialog to save all cards.

#include <QWidget>

#include "net/netcards.h"
#include "widgets/dialogframe.h"

class QLabel;
class QStyledItemDelegate;

class Network_CardItem : public QWidget
{
    Q_OBJECT
public:
    Network_CardItem(stu_netinfo info, QWidget* parent = nullptr);

    // Green (up) or red left border.
    void chgHardWare(bool up);
    void updateSpeed(const QString& text);

    stu_netinfo cardInfo;
    QLabel* speedLabel = nullptr;

signals:
    void sigUpdateAll();

public slots:
    void reload_information(stu_netinfo newinfo);
    void slotChgCardInfo();
};

class Network_CardItem_SetDia : public CComp_DialogFrame
{
    Q_OBJECT
public:
    Network_CardItem_SetDia(stu_netinfo info, QWidget* parent = nullptr);

    // The record as the widgets now say.
    stu_netinfo getNetINfo();

    stu_netinfo cardInfo;

private:
    QStyledItemDelegate* mDelegate = nullptr;
};

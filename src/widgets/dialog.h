#pragma once
// Base of the kit's modal boxes: a frameless, always-on-top dialog with the
// background picture. Shown, it centres itself over its parent; hidden, it
// ends typing into the keypad target and detaches the numeric keypad.

#include <QDialog>

class Dialog : public QDialog
{
    Q_OBJECT
public:
    explicit Dialog(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
};

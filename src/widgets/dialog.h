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
    // Gives a box that has no size of its own its laid-out size before its
    // window is made: a window made at the toolkit's default size and
    // resized on showing reaches an X server as two sizes, and a late
    // answer can leave the box at the first, its fields cut.
    void setVisible(bool visible) override;

protected:
    // Moves the box over the middle of its parent, where the parent stands
    // on the screen (the box is a window of its own), or of the screen when
    // it has none.
    void centreOnParent();
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
};

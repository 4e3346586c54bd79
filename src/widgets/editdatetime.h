#pragma once
// Date and time editor that can set the system clock.

#include <QDateTime>
#include <QWidget>

class QDateEdit;
class QLabel;
class QTimeEdit;

class EditDateTime : public QWidget
{
    Q_OBJECT
public:
    explicit EditDateTime(const QString& title, QWidget* parent = nullptr);

    // Puts the current date and time into the editors.
    void ShowDateTime();
    // Sets the system clock, then the hardware clock, to the edited date and
    // time ("date -s", "hwclock --systohc", up to 3 s each, results not
    // examined).
    void setSysDateTime();

    QDateEdit* dateEdit() const { return mDate; }
    QTimeEdit* timeEdit() const { return mTime; }

private:
    QDateEdit* mDate = nullptr;
    QTimeEdit* mTime = nullptr;
    QLabel* mTitle = nullptr;
    QDateTime mDateTime;
};

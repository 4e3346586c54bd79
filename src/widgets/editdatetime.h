#pragma once
// Date and time editor that can set the system clock.

#include <QDateTime>
#include <QWidget>

#include "platform/systemclock.h"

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
    // time ("date -s", then "hwclock --systohc" when the date was taken, up
    // to 3 s each) and says how far that went.
    SystemClock::SetResult setSysDateTime();

    QDateEdit* dateEdit() const { return mDate; }
    QTimeEdit* timeEdit() const { return mTime; }

private:
    QDateEdit* mDate = nullptr;
    QTimeEdit* mTime = nullptr;
    QLabel* mTitle = nullptr;
    QDateTime mDateTime;
};

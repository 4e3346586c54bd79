#pragma once
// The dialog in which the operator picks the days of a statistics export:
// a preset range ending today (1 day, 7 days, 1 month, 6 months, 1 year) or
// a custom first and last day. Changing a date by hand turns the choice
// into the custom range. Today comes from Clock.

#include <QDate>
#include <QDialog>
#include <QPair>
#include <QString>

class QButtonGroup;
class QDateEdit;

// The first and last day of preset `mode` (1 to 5) ending on today: the span
// back from today plus one day, months and years in calendar steps. Mode 0
// (custom) and unknown modes give an invalid pair.
QPair<QDate, QDate> presetRange(int mode, QDate today);

class DateSeletDialog : public QDialog
{
    Q_OBJECT
public:
    enum Preset
    {
        Custom = 0,
        OneDay = 1,
        SevenDays = 2,
        OneMonth = 3,
        SixMonths = 4,
        OneYear = 5
    };

    explicit DateSeletDialog(QWidget* parent = nullptr);

    // Sets both dates from the chosen preset (nothing for the custom one).
    void updateDate();
    // First and last day as "yyyy-MM-dd".
    QPair<QString, QString> getDays() const;

    int preset() const { return mode; }
    QButtonGroup* presets() const { return buttonGroup; }
    QDateEdit* startEdit() const { return startDateEdit; }
    QDateEdit* endEdit() const { return endDateEdit; }

private:
    QButtonGroup* buttonGroup = nullptr;
    QDateEdit* startDateEdit = nullptr;
    QDateEdit* endDateEdit = nullptr;
    int mode = 0;
};

/*
 * Shows a caption with a date and a time editor in one row and hands the edited moment to the
 * system clock. The constructor leaves the editors at Qt's defaults, so ShowDateTime() has to run
 * before the user edits and before setSysDateTime() reads them back.
 */
#include "widgets/editdatetime.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QTimeEdit>

#include "platform/clock.h"

EditDateTime::EditDateTime(const QString& title, QWidget* parent) : QWidget(parent), mDateTime(Clock::currentDateTime())
{
    setFixedHeight(80);
    QFont f(QStringLiteral("wenquanyi"));
    f.setPixelSize(30);
    setFont(f);

    mTitle = new QLabel(title, this);
    QPalette pal = mTitle->palette();
    pal.setColor(QPalette::WindowText, Qt::yellow);
    mTitle->setPalette(pal);
    mTitle->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);

    mDate = new QDateEdit(this);
    mDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    mDate->setFixedSize(330, 60);
    mDate->setAlignment(Qt::AlignCenter);
    // arg() replaces all four %1 marks, giving 60 px square buttons as high as the editor; 330 - 2
    // * 60 leaves 210 px for the text.
    mDate->setStyleSheet(
        QStringLiteral("QDateEdit::up-button{subcontrol-origin:border;subcontrol-position:right;image: "
                       "url(./images/right.png);width: %1px;height: %1px;}QDateEdit::down-button "
                       "{subcontrol-origin:border;subcontrol-position:left;image: url(./images/left.png);width: "
                       "%1px;height: %1px;}")
            .arg(60));

    mTime = new QTimeEdit(this);
    mTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
    mTime->setFixedSize(330, 60);
    mTime->setAlignment(Qt::AlignCenter);
    mTime->setStyleSheet(
        QStringLiteral("QTimeEdit::up-button{subcontrol-origin:border;subcontrol-position:right;image: "
                       "url(./images/right.png);width: %1px;height: %1px;}QTimeEdit::down-button "
                       "{subcontrol-origin:border;subcontrol-position:left;image: url(./images/left.png);width: "
                       "%1px;height: %1px;}")
            .arg(60));

    auto* grid = new QGridLayout(this);
    grid->addWidget(mTitle, 0, 0);
    grid->addWidget(mDate, 0, 1);
    grid->addWidget(mTime, 0, 2);
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(10);
    grid->setSizeConstraint(QLayout::SetFixedSize);
}

// Reads the clock once, so both editors show the same moment; two reads around midnight could pair
// the old date with 00:00:00.
void EditDateTime::ShowDateTime()
{
    const QDateTime now = Clock::currentDateTime();
    mDate->setDate(now.date());
    mTime->setTime(now.time());
}

SystemClock::SetResult EditDateTime::setSysDateTime()
{
    mDateTime.setDate(mDate->date());
    mDateTime.setTime(mTime->time());
    // Case matters in the pattern: MM is the month, mm the minutes, and hh without an AM/PM mark
    // counts 24 hours, as in "2024-03-05 14:07:09". The caller gets the result of the set call and
    // has to handle a failure.
    return SystemClock::set(mDateTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
}

// The export's date range dialog on a fixed today: presets, a date set by
// hand turning into the custom range, and the two buttons.
#include <QButtonGroup>
#include <QDateEdit>
#include <QPushButton>
#include <QtTest>

#include "../stats/statsfiles.h"
#include "monitor/dateseletdialog.h"
#include "testinstall.h"

// Drives the dialog through its preset buttons, date edits and captions, and reads the outcome
// back as a preset number and a pair of ISO date strings. Tests that depend on the date fix the
// clock before they build the dialog, because its opening range is already today's. The data
// functions supply rows, and each row gets a dialog of its own.
class TestDateSeletDialog : public QObject
{
    Q_OBJECT
private slots:
    // Runs after every row, even a failed one, so a fixed date never reaches the next test.
    void cleanup() { Clock::reset(); }

    void presets_data()
    {
        QTest::addColumn<QString>("today");
        QTest::addColumn<int>("preset");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("last");
        QTest::newRow("1 day") << "2024-03-31" << 1 << "2024-03-31"
                               << "2024-03-31";
        QTest::newRow("7 days") << "2024-03-31" << 2 << "2024-03-25"
                                << "2024-03-31";
        // Both ends count, so a range starts the day after the same date one period back. Here 31
        // February clips to 29 February, and the next day is 1 March.
        QTest::newRow("1 month") << "2024-03-31" << 3 << "2024-03-01"
                                 << "2024-03-31";
        QTest::newRow("1 month from the 30th, leap year") << "2024-03-30" << 3 << "2024-03-01"
                                                          << "2024-03-30";
        QTest::newRow("6 months, clipped to 30 September") << "2024-03-31" << 4 << "2023-10-01"
                                                           << "2024-03-31";
        QTest::newRow("1 year") << "2024-03-31" << 5 << "2023-04-01"
                                << "2024-03-31";
        // 29 February 2023 does not exist: the year back clips to 28 February, and the day after
        // is 1 March.
        QTest::newRow("1 year from 29 February") << "2024-02-29" << 5 << "2023-03-01"
                                                 << "2024-02-29";
        QTest::newRow("7 days over the year end") << "2024-01-03" << 2 << "2023-12-28"
                                                  << "2024-01-03";
    }
    void presets()
    {
        QFETCH(QString, today);
        QFETCH(int, preset);
        QFETCH(QString, first);
        QFETCH(QString, last);
        setNow(today + QStringLiteral(" 10:00:00"));
        DateSeletDialog dialog;
        QCOMPARE(dialog.preset(), 1);
        QCOMPARE(dialog.getDays(), qMakePair(today, today));
        // The number serves as both button id and preset value. In the "1 day" row this clicks the
        // button already chosen, which must change nothing.
        dialog.presets()->button(preset)->click();
        QCOMPARE(dialog.preset(), preset);
        QCOMPARE(dialog.getDays(), qMakePair(first, last));
        QVERIFY(dialog.presets()->button(preset)->isChecked());
    }

    void handSetDateIsCustom()
    {
        setNow(QStringLiteral("2024-03-31 10:00:00"));
        DateSeletDialog dialog;
        dialog.presets()->button(DateSeletDialog::SevenDays)->click();
        dialog.startEdit()->setDate(QDate(2024, 3, 10));
        QCOMPARE(dialog.preset(), int(DateSeletDialog::Custom));
        QVERIFY(dialog.presets()->button(DateSeletDialog::Custom)->isChecked());
        QCOMPARE(dialog.getDays(), qMakePair(QStringLiteral("2024-03-10"), QStringLiteral("2024-03-31")));
        // A reversed range is returned as chosen.
        dialog.endEdit()->setDate(QDate(2024, 3, 1));
        QCOMPARE(dialog.getDays(), qMakePair(QStringLiteral("2024-03-10"), QStringLiteral("2024-03-01")));
        // The preset counts from today again, not from the end date set by hand: 31 March less six
        // days is 25 March.
        dialog.presets()->button(DateSeletDialog::SevenDays)->click();
        QCOMPARE(dialog.getDays(), qMakePair(QStringLiteral("2024-03-25"), QStringLiteral("2024-03-31")));
        // Custom has no range to compute, so both dates come back null.
        QCOMPARE(presetRange(DateSeletDialog::Custom, QDate(2024, 3, 31)), qMakePair(QDate(), QDate()));
    }

    void buttons_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("result");
        QTest::newRow("confirm") << QStringLiteral("确定") << int(QDialog::Accepted);
        QTest::newRow("cancel") << QStringLiteral("取消") << int(QDialog::Rejected);
    }
    void buttons()
    {
        QFETCH(QString, caption);
        QFETCH(int, result);
        DateSeletDialog dialog;
        QPushButton* button = nullptr;
        for (QPushButton* b : dialog.findChildren<QPushButton*>())
            if (b->text() == caption)
                button = b;
        QVERIFY(button);
        // Queued before exec(), which blocks until the dialog closes; the click is delivered by
        // the dialog's own event loop.
        QTimer::singleShot(0, button, &QPushButton::click);
        QCOMPARE(dialog.exec(), result);
    }
};

QTEST_MAIN(TestDateSeletDialog)
#include "tst_dateseletdialog.moc"

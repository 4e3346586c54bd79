// The USB image copy settings dialog: filling and reading its fields, and
// its two buttons.
#include <QJsonObject>
#include <QtTest>

#include "monitor/saveimagesettingdailog.h"
#include "testinstall.h"
#include "widgets/edit.h"
#include "widgets/indexbutton.h"

// Drives the dialog through JSON: init() fills the fields from an object, save() writes them into
// another, and the tests compare the two. A fresh TestInstall surrounds each test function and
// each data row, and every test builds its own dialog inside it. The buttons are checked through
// the dialog's result code.
class TestSaveImageSettingDailog : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void roundTrip();
    void missingKeysLeaveFields();
    void days_data();
    void days();
    void buttons();

private:
    TestInstall* mInst = nullptr;
};

void TestSaveImageSettingDailog::init()
{
    mInst = new TestInstall();
    QVERIFY2(mInst->isValid(), qPrintable(mInst->error()));
}

void TestSaveImageSettingDailog::cleanup()
{
    delete mInst;
}

void TestSaveImageSettingDailog::roundTrip()
{
    SaveImageSettingDailog dlg;
    QCOMPARE(dlg.size(), QSize(600, 300));
    dlg.init(QJsonObject{{"days", 45}, {"useDiskSaveImage", 1}, {"lostUpanAlarm", 0}});
    QCOMPARE(dlg.daysEdit->text(), QStringLiteral("45"));
    QJsonObject out;
    dlg.save(out);
    QCOMPARE(out, (QJsonObject{{"days", 45}, {"useDiskSaveImage", 1}, {"lostUpanAlarm", 0}}));
}

void TestSaveImageSettingDailog::missingKeysLeaveFields()
{
    SaveImageSettingDailog dlg;
    dlg.init(QJsonObject{{"days", 7}, {"useDiskSaveImage", 0}, {"lostUpanAlarm", 1}});
    // Only one key is given, and its value flips from 0 to 1, so the result shows both that this
    // second call took effect and that days 7 and alarm 1 stayed from the first.
    dlg.init(QJsonObject{{"useDiskSaveImage", 1}});
    QJsonObject out;
    dlg.save(out);
    QCOMPARE(out, (QJsonObject{{"days", 7}, {"useDiskSaveImage", 1}, {"lostUpanAlarm", 1}}));
}

void TestSaveImageSettingDailog::days_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("days");
    QTest::newRow("number") << "31" << 31;
    // Text that is not a whole number, empty included, is saved as -1.
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("text") << "abc" << -1;
    QTest::newRow("fraction") << "2.5" << -1;
}

void TestSaveImageSettingDailog::days()
{
    QFETCH(QString, text);
    QFETCH(int, days);
    SaveImageSettingDailog dlg;
    dlg.daysEdit->setText(text);
    QJsonObject out;
    dlg.save(out);
    // toInt() gives 0 for a missing or non-numeric value, so the -1 rows pass only if save()
    // really wrote -1.
    QCOMPARE(out.value("days").toInt(), days);
}

void TestSaveImageSettingDailog::buttons()
{
    SaveImageSettingDailog dlg;
    dlg.show();
    // A press without a release is enough to close the dialog.
    QTest::mousePress(dlg.okButton, Qt::LeftButton);
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QVERIFY(!dlg.isVisible());
    // Rejected is 0, also the result of a new dialog, so cancel is tried after OK has left 1.
    dlg.show();
    QTest::mousePress(dlg.cancelButton, Qt::LeftButton);
    QCOMPARE(dlg.result(), int(QDialog::Rejected));
}

QTEST_MAIN(TestSaveImageSettingDailog)
#include "tst_saveimagesettingdailog.moc"

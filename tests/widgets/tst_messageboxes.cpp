// Message and choice boxes: placement, waking a dark screen, long lines
// broken at spaces, answers, the product-alarm and lost-camera
// confirmations.
#include <QGuiApplication>
#include <QScreen>
#include <QSqlDatabase>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

#include "core/main.h"
#include "core/wizardpara.h"
#include "kitfixture.h"
#include "monitor/controlport.h"
#include "modalanswerer.h"
#include "monitor/panelcontrol.h"
#include "platform/clock.h"
#include "platform/commandrunner.h"
#include "testdb.h"
#include "widgets/edit.h"
#include "widgets/editdatetime.h"
#include "widgets/indexbutton.h"
#include "widgets/textwrap.h"
#include "widgets/warnbox.h"

namespace {

// Rows of the operation log in the test installation.
QList<QStringList> records(const QString& file)
{
    TestDb db(file);
    if (!db.isOpen())
        return {};
    return db.rows(QStringLiteral("SELECT recordtime, recordpassword, remarks, recordtype FROM RECORD"));
}

// The rows of an image holding red text pixels.
QRect redArea(const QImage& img)
{
    QRect area;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 80 && c.blue() < 80)
                area |= QRect(x, y, 1, 1);
        }
    return area;
}

} // namespace

class TestMessageBoxes : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void warnBoxPlacement();
    void warnBoxWakesDarkScreen_data();
    void warnBoxWakesDarkScreen();
    void warnBoxLeavesLitScreenAndKeypadTarget();
    void warnBoxTextOnOneLineInUpperPart();
    void linesBrokenAtSpaces_data();
    void linesBrokenAtSpaces();
    void longEnglishMessagesStayInsideTheBoxes();
    void warnBoxRunsModally();
    void productAlarmConfirmResetsAlarm();
    void lostCameraConfirmRecordsAndPowersOff();
    void chooseBoxGeometry();
    void chooseBoxAnswers_data();
    void chooseBoxAnswers();
    void clockAndCalibrationBoxes();

private:
    WizardPara mPara;
};

void TestMessageBoxes::init()
{
    gpWPara = &mPara;
    mPara.pydNum = 0;
    linux_kernel_proc_version.clear();
    gfLED = 0;
    for (int id : {122, 123, 124, 209, 657})
        gaLanStr[id][1] = QStringLiteral("text %1").arg(id);
}

void TestMessageBoxes::cleanup()
{
    gpWPara = nullptr;
    Clock::reset();
}

void TestMessageBoxes::warnBoxPlacement()
{
    KitScreen s;
    WarnBox inPage(&s.win);
    QCOMPARE(inPage.size(), QSize(750, 370));
    QCOMPARE(inPage.pos(), QPoint(585, 355));

    WarnBox alone(nullptr);
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    QCOMPARE(alone.pos(), QPoint((screen.width() - 750) / 2, (screen.height() - 370) / 2));

    // The confirm button sits centred near the bottom.
    inPage.show();
    QVERIFY(QTest::qWaitForWindowExposed(&inPage));
    const QRect b = inPage.button()->geometry();
    QCOMPARE(b.size(), QSize(220, 100));
    QCOMPARE(b.left(), (750 - 220) / 2);
    // Stretches of 20 above and 3 below share the 270 px the button leaves.
    QVERIFY2(qAbs(b.top() - 235) <= 1, qPrintable(QString::number(b.top())));
    QCOMPARE(inPage.button()->text(), QStringLiteral("Confirm"));
}

void TestMessageBoxes::warnBoxWakesDarkScreen_data()
{
    QTest::addColumn<int>("pydNum");
    QTest::addColumn<QString>("kernel");
    QTest::addColumn<QStringList>("commands");
    QTest::newRow("6.x kernel, screen-off 5 s")
        << 5 << "Linux version 6.5.0-35-generic (buildd@lcy02)" << QStringList{};
    QTest::newRow("5.x kernel uses the led device, no timer")
        << 0 << "Linux version 5.15.0-91-generic (buildd)" << QStringList{};
}

void TestMessageBoxes::warnBoxWakesDarkScreen()
{
    QFETCH(int, pydNum);
    QFETCH(QString, kernel);
    QFETCH(QStringList, commands);
    KitScreen s;
    mPara.pydNum = pydNum;
    linux_kernel_proc_version = kernel;
    s.win.isScreenOff = 1;
    s.win.screenOffTimer->stop();
    CommandRunner::instance().clearRecorded();

    WarnBox box(&s.win);
    box.show();
    QCOMPARE(s.win.isScreenOff, 0);
    QCOMPARE(s.win.screenOffTimer->isActive(), pydNum > 0);
    if (pydNum > 0)
        QCOMPARE(s.win.screenOffTimer->interval(), pydNum * 1000);
    QStringList expected;
    for (const QString& c : commands)
        expected << c.arg(s.inst.sysroot());
    QCOMPARE(CommandRunner::instance().recorded(), expected);
}

void TestMessageBoxes::warnBoxLeavesLitScreenAndKeypadTarget()
{
    KitScreen s;
    mPara.pydNum = 5;
    s.win.screenOffTimer->stop();
    CommandRunner::instance().clearRecorded();
    linux_kernel_proc_version = QStringLiteral("Linux version 6.5.0-35-generic");
    Edit field(0, &s.win);
    pCurEdit = &field;

    WarnBox box(&s.win);
    box.show();
    box.hide();
    QCOMPARE(pCurEdit, &field);
    QVERIFY(!s.win.screenOffTimer->isActive());
    QVERIFY(CommandRunner::instance().recorded().isEmpty());
    pCurEdit = nullptr;
}

void TestMessageBoxes::warnBoxTextOnOneLineInUpperPart()
{
    KitScreen s;
    WarnBox box(&s.win);
    box.setText(QString(80, QLatin1Char('W')));
    const QRect red = redArea(box.grab().toImage());
    QVERIFY(!red.isEmpty());
    // A word wider than the box is clipped at both sides rather than
    // broken: one line of a 40 px font.
    QCOMPARE(red.left(), 0);
    QCOMPARE(red.right(), 749);
    QVERIFY2(red.height() < 60, qPrintable(QString::number(red.height())));
    QVERIFY(red.top() >= 5 && red.bottom() <= 2 * 370 / 3 + 4);
}

// Measured at 10 px a character, broken to 100 px.
void TestMessageBoxes::linesBrokenAtSpaces_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("wrapped");
    QTest::newRow("fits") << "short text"
                          << "short text";
    QTest::newRow("at the last space that fits") << "the quick brown fox jumps over"
                                                 << "the quick\nbrown fox\njumps over";
    QTest::newRow("line breaks kept") << "Warning: camera lost,\r\nplease check the cable!"
                                      << "Warning:\ncamera\nlost,\r\nplease\ncheck the\ncable!";
    QTest::newRow("a wider word whole on its own line") << "a supercalifragilistic word"
                                                        << "a\nsupercalifragilistic\nword";
    QTest::newRow("no spaces, as Chinese") << "生产已达设定次数，请确认后复位"
                                           << "生产已达设定次数，请确认后复位";
}

void TestMessageBoxes::linesBrokenAtSpaces()
{
    QFETCH(QString, text);
    QFETCH(QString, wrapped);
    QCOMPARE(TextWrap::atSpaces(text, 100, [](const QString& piece) { return 10 * piece.size(); }), wrapped);
}

// The production quota's message in English and a long question: broken
// into lines that stay clear of the boxes' sides, in the same bands.
void TestMessageBoxes::longEnglishMessagesStayInsideTheBoxes()
{
    KitScreen s;
    QTranslator english;
    QVERIFY(english.load(s.inst.path(QStringLiteral("Translator/trans_en_US.qm"))));
    QCoreApplication::installTranslator(&english);
    ProductAlarmWarnBox quota(&s.win);
    QCoreApplication::removeTranslator(&english);
    QVERIFY(quota.text().startsWith(QLatin1String("The set production count")));
    QRect red = redArea(quota.grab().toImage());
    QVERIFY2(red.left() >= 10 && red.right() <= 739,
             qPrintable(QStringLiteral("%1 to %2").arg(red.left()).arg(red.right())));
    QVERIFY2(red.height() > 60, qPrintable(QString::number(red.height()))); // more than one line
    QVERIFY(red.top() >= 5 && red.bottom() <= 2 * 370 / 3 + 4);

    ChooseBox question(&s.win, 750, 370);
    question.setText(QStringLiteral("Be sure to delete every added template of every camera?"));
    red = redArea(question.grab().toImage());
    QVERIFY2(red.left() >= 10 && red.right() <= 739,
             qPrintable(QStringLiteral("%1 to %2").arg(red.left()).arg(red.right())));
    QVERIFY2(red.height() > 60, qPrintable(QString::number(red.height())));
    QVERIFY2(red.top() >= 0 && red.bottom() <= 134, qPrintable(QString::number(red.bottom())));
}

void TestMessageBoxes::warnBoxRunsModally()
{
    KitScreen s;
    WarnBox box(&s.win);
    box.setText(QStringLiteral("Camera parameter file error!"));
    QString seen;
    ModalAnswerer::answerNext(true, 5000, &seen);
    QCOMPARE(box.exec(), int(QDialog::Accepted));
    QCOMPARE(seen, QStringLiteral("Camera parameter file error!"));
}

void TestMessageBoxes::productAlarmConfirmResetsAlarm()
{
    KitScreen s;
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("IO board port .* could not be opened")));
    ControlPort io; // no board in the test: outputs are only published
    gpControlIO = &io;
    for (int n : {0, 1, 2})
        io.IOSetOut(n, 1);
    io.IOFlashOut();
    s.win.productOKCount = 7;
    s.win.productAlarm = 1;
    ProductAlarmWarnBox box(&s.win);
    QCOMPARE(box.text(), QStringLiteral("生产已达设定次数，请确认后复位"));
    box.show();
    QTest::mouseClick(box.button(), Qt::LeftButton);
    QCOMPARE(box.result(), int(QDialog::Accepted));
    QVERIFY(!box.isVisible());
    QCOMPARE(s.win.productOKCount, 0);
    QCOMPARE(s.win.productAlarm, 0);
    QCOMPARE(gDataOut & 0x7, 0x2); // close permit and alarm off, output 1 untouched
    gpControlIO = nullptr;
}

void TestMessageBoxes::lostCameraConfirmRecordsAndPowersOff()
{
    KitScreen s;
    Clock::setScale(0);
    gisRunWTD = true;
    CommandRunner::instance().clearRecorded();
    LostCameraWarnBox box(&s.win);
    QCOMPARE(box.button()->text(), QStringLiteral("text 209"));
    QCOMPARE(box.text(), QStringLiteral("text 657"));
    box.show();
    QTest::mouseClick(box.button(), Qt::LeftButton);

    QCOMPARE(box.result(), int(QDialog::Accepted));
    QVERIFY(!gisRunWTD);
    QVERIFY(!QSqlDatabase::database(QStringLiteral("dbRecord"), false).isOpen()); // released before the power-off
    QCOMPARE(CommandRunner::instance().recorded(), QStringList{QStringLiteral("init 0")});
    const QList<QStringList> rows = records(s.inst.path(QStringLiteral("RECORD.db")));
    QCOMPARE(rows.size(), 2); // the window's start record, then this one
    QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d\\d$")).match(rows[1][0]).hasMatch());
    QCOMPARE(rows[1][2], QStringLiteral("因丢失相机手动关闭电源"));
    QCOMPARE(rows[1][3], QStringLiteral("operate"));

    // Hiding it does nothing of the kit's dialog handling.
    Edit field(0, &s.win);
    pCurEdit = &field;
    box.show();
    box.hide();
    QCOMPARE(pCurEdit, &field);
    pCurEdit = nullptr;
}

void TestMessageBoxes::chooseBoxGeometry()
{
    KitScreen s;
    ChooseBox box(&s.win, 750, 370);
    QCOMPARE(box.geometry(), QRect(585, 355, 750, 370));
    QCOMPARE(box.yesButton()->geometry(), QRect(105, 235, 220, 100));
    QCOMPARE(box.noButton()->geometry(), QRect(425, 235, 220, 100));
    QCOMPARE(box.yesButton()->text(), QStringLiteral("text 122"));
    QCOMPARE(box.noButton()->text(), QStringLiteral("text 123"));
    QVERIFY(!box.isVisible());

    // The question ends just above the buttons (band y 0 to 134).
    box.setText(QStringLiteral("Delete?"));
    const QRect red = redArea(box.grab().toImage());
    QVERIFY(!red.isEmpty());
    QVERIFY2(red.bottom() <= 134 && red.bottom() > 100, qPrintable(QString::number(red.bottom())));
}

void TestMessageBoxes::chooseBoxAnswers_data()
{
    QTest::addColumn<bool>("yes");
    QTest::addColumn<int>("result");
    QTest::newRow("yes") << true << 1;
    QTest::newRow("no") << false << 0;
}

void TestMessageBoxes::chooseBoxAnswers()
{
    QFETCH(bool, yes);
    QFETCH(int, result);
    KitScreen s;
    ChooseBox box(&s.win, 750, 370);
    box.setText(QStringLiteral("Restart?"));
    QTimer::singleShot(50, &box, [&]() { QTest::mouseClick(yes ? box.yesButton() : box.noButton(), Qt::LeftButton); });
    QCOMPARE(box.exec(), result);
}

void TestMessageBoxes::clockAndCalibrationBoxes()
{
    KitScreen s;
    ModifyTimeWidget time(&s.win);
    QCOMPARE(time.size(), QSize(750, 370));
    QCOMPARE(time.yesButton()->text(), QStringLiteral("Confirm"));
    QCOMPARE(time.noButton()->text(), QStringLiteral("text 124"));
    QCOMPARE(time.editor()->pos(), QPoint(0, 50));

    ChooseCaliNumWidget cali(&s.win);
    QCOMPARE(cali.comboBox()->geometry(), QRect(275, 122, 200, 50));
    QStringList entries;
    for (int i = 0; i < cali.comboBox()->count(); ++i)
        entries << cali.comboBox()->itemText(i);
    QCOMPARE(entries, (QStringList{" 4 ", " 9 ", " 25 "}));
}

QTEST_MAIN(TestMessageBoxes)
#include "tst_messageboxes.moc"

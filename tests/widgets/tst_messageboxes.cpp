// Message and choice boxes: placement, waking a dark screen, long lines
// broken, boxes as tall as their messages, answers, the product-alarm and
// lost-camera confirmations.
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

#include "core/main.h"
#include "core/textstable.h"
#include "core/wizardpara.h"
#include "kitfixture.h"
#include "monitor/controlport.h"
#include "modalanswerer.h"
#include "monitor/panelcontrol.h"
#include "platform/clock.h"
#include "platform/commandrunner.h"
#include "screentexts.h"
#include "testdb.h"
#include "widgets/edit.h"
#include "widgets/editdatetime.h"
#include "widgets/indexbutton.h"
#include "widgets/textwrap.h"
#include "widgets/dialog.h"
#include "widgets/warnbox.h"

namespace {

// Rows of the operation log in the test installation.
QList<QStringList> records(const QString& file)
{
    // A file that cannot be opened gives an empty list, so a caller has to check the size before
    // indexing. The columns are 0 time, 1 password, 2 remarks and 3 type.
    TestDb db(file);
    if (!db.isOpen())
        return {};
    return db.rows(QStringLiteral("SELECT recordtime, recordpassword, remarks, recordtype FROM RECORD"));
}

// The rows of an image holding red text pixels.
QRect redArea(const QImage& img)
{
    // Starts as a null rectangle and grows by each red pixel, so the result is the bounding box of
    // the text. It stays empty for an image without red.
    QRect area;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // Leaves some room for softened glyph edges; pixels blended further into the
            // background do not count.
            if (c.red() > 200 && c.green() < 80 && c.blue() < 80)
                area |= QRect(x, y, 1, 1);
        }
    return area;
}

// A text of the table in one language (0 Chinese, 1 English).
QString tableText(int id, int lan)
{
    // Searches the table from the start. An id that is not there gives an empty string.
    for (int i = 0; i < kUiTextCount; ++i)
        if (kUiTexts[i].id == id)
            return QString::fromUtf8(kUiTexts[i].text[lan]);
    return QString();
}

// A box of the kind asked for, with its text, in the window.
std::unique_ptr<QDialog> boxWith(QWidget* window, bool question, const QString& text)
{
    // The caller owns the box, though the window is its parent too. The box must therefore be
    // destroyed first, which holds where the KitScreen is declared before it; the other way round
    // it would be deleted twice.
    if (question) {
        auto box = std::make_unique<ChooseBox>(window, 750, 370);
        box->setText(text);
        return box;
    }
    auto box = std::make_unique<WarnBox>(window);
    box->setText(text);
    return box;
}

} // namespace

// Builds the boxes over a KitScreen window and checks their geometry, the pixels they draw and
// what answering them does. init and cleanup run around each test and each data row and set up
// globals such as gpWPara and the language table. Colour tells the message from the rest of an
// image: redArea finds the red text. Boxes run with exec need their answer arranged beforehand,
// since exec blocks; the others are shown and clicked directly.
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
    void linesBroken_data();
    void linesBroken();
    void longEnglishMessagesStayInsideTheBoxes();
    void longMessagesMakeTheBoxTaller_data();
    void longMessagesMakeTheBoxTaller();
    void messageLongerThanTheScreenScrolls();
    void chineseBoxesKeepTheirPlace_data();
    void chineseBoxesKeepTheirPlace();
    void warnBoxRunsModally();
    void productAlarmConfirmResetsAlarm();
    void lostCameraConfirmRecordsAndPowersOff();
    void chooseBoxGeometry();
    void chooseBoxAnswers_data();
    void chooseBoxAnswers();
    void clockAndCalibrationBoxes();

private:
    // One instance serves the whole run. init points gpWPara at it and sets pydNum back to 0, and
    // cleanup clears the pointer.
    WizardPara mPara;
};

void TestMessageBoxes::init()
{
    gpWPara = &mPara;
    mPara.pydNum = 0;
    linux_kernel_proc_version.clear();
    gfLED = 0;
    // Placeholder texts for language 1, so that a caption such as "text 209" shows which entry of
    // the table a box used.
    for (int id : {122, 123, 124, 209, 657})
        gaLanStr[id][1] = QStringLiteral("text %1").arg(id);
}

void TestMessageBoxes::cleanup()
{
    gpWPara = nullptr;
    // Done here and not in the test that sets a clock scale, so that it also happens when that
    // test stops at a failed check.
    Clock::reset();
}

void TestMessageBoxes::warnBoxPlacement()
{
    KitScreen s;
    WarnBox inPage(&s.win);
    QCOMPARE(inPage.size(), QSize(750, 370));
    // Centred in the 1920 x 1080 window: (1920 - 750) / 2 = 585 and (1080 - 370) / 2 = 355.
    QCOMPARE(inPage.pos(), QPoint(585, 355));

    WarnBox alone(nullptr);
    // A box without a parent is centred on the primary screen, so the expected place is worked out
    // from that screen's size.
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    QCOMPARE(alone.pos(), QPoint((screen.width() - 750) / 2, (screen.height() - 370) / 2));

    // Over a dialog away from the screen's corner: on the dialog, where it
    // stands, not at the corner; a plain kit dialog likewise when shown.
    Dialog owner(&s.win);
    owner.setFixedSize(900, 600);
    owner.show();
    // Moved after showing, because showing places a kit dialog by itself. The message box is built
    // after the move, as its position is already fixed when its constructor ends.
    owner.move(300, 200);
    WarnBox overDialog(&owner);
    QCOMPARE(overDialog.geometry().center(), owner.geometry().center());
    Dialog inner(&owner);
    inner.setFixedSize(400, 200);
    inner.show();
    QCOMPARE(inner.geometry().center(), owner.geometry().center());

    // The confirm button sits centred near the bottom.
    inPage.show();
    // Waits for the window to be exposed before the button's geometry is read, so that the layout
    // has been applied.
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
    // The command lists are empty in both rows: waking the screen must not send a command,
    // whatever the kernel.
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
    // Stopped first, so that a running timer further down can only have been started by the box.
    s.win.screenOffTimer->stop();
    CommandRunner::instance().clearRecorded();

    WarnBox box(&s.win);
    box.show();
    QCOMPARE(s.win.isScreenOff, 0);
    // The timer is started again only for a positive pydNum, which counts seconds: 5 gives an
    // interval of 5000 ms. With 0 the screen is woken and no timer runs.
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
    // A delay is set here although the screen is lit. The timer must stay stopped all the same:
    // starting it belongs to waking a dark screen.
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
    // The field is about to be destroyed, and the global pointer must not go on pointing at it.
    pCurEdit = nullptr;
}

void TestMessageBoxes::warnBoxTextOnOneLineInUpperPart()
{
    KitScreen s;
    WarnBox box(&s.win);
    // Eighty wide letters without a blank are far wider than the box and offer no place for a
    // break.
    box.setText(QString(80, QLatin1Char('W')));
    const QRect red = redArea(box.grab().toImage());
    QVERIFY(!red.isEmpty());
    // A word wider than the box is clipped at both sides rather than
    // broken: one line of a 40 px font.
    QCOMPARE(red.left(), 0);
    QCOMPARE(red.right(), 749);
    QVERIFY2(red.height() < 60, qPrintable(QString::number(red.height())));
    // The text band goes from y 5 to 250: 2 * 370 / 3 is 246 in whole numbers, plus 4.
    QVERIFY(red.top() >= 5 && red.bottom() <= 2 * 370 / 3 + 4);
}

// Measured at 10 px a character, broken to 100 px.
void TestMessageBoxes::linesBroken_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("wrapped");
    // Ten characters measure exactly 100 px, so a line that just reaches the width still fits.
    QTest::newRow("fits") << "short text"
                          << "short text";
    // "the quick" is 90 px and "the quick brown" would be 150, so the break comes before "brown".
    // The blank at the break disappears.
    QTest::newRow("at the last space that fits") << "the quick brown fox jumps over"
                                                 << "the quick\nbrown fox\njumps over";
    // The \r\n stays as it is and starts a new count, while the breaks put in are a plain \n.
    QTest::newRow("line breaks kept") << "Warning: camera lost,\r\nplease check the cable!"
                                      << "Warning:\ncamera\nlost,\r\nplease\ncheck the\ncable!";
    // The word measures 200 px. It runs over the width instead of being cut, and the words around
    // it do not share its line.
    QTest::newRow("a wider word whole on its own line") << "a supercalifragilistic word"
                                                        << "a\nsupercalifragilistic\nword";
    // With its trailing blank the line would be 110 px. The blank is dropped, so the break already
    // in the text does for both.
    QTest::newRow("a trailing space at the break dropped, no empty line") << "jumps over \r\nthe dog"
                                                                          << "jumps over\r\nthe dog";
    QTest::newRow("every space at a break dropped") << "jumps over   the dog"
                                                    << "jumps over\nthe dog";
    // Needs no blank to break at: the tenth character reaches 100 px and the next one starts the
    // new line.
    QTest::newRow("Chinese between two characters") << "生产已达设定次数，请确认后复位"
                                                    << "生产已达设定次数，请\n确认后复位";
    // The comma would be the eleventh character and start a line, so the character before it moves
    // down too, leaving nine on the first line.
    QTest::newRow("no line begins with a closing mark") << "一二三四五六七八九十，好"
                                                        << "一二三四五六七八九\n十，好";
    // The opening bracket would be the tenth character and end the line, so it goes down to stay
    // with what it opens.
    QTest::newRow("no line ends with an opening mark") << "一二三四五六七八九（十）"
                                                       << "一二三四五六七八九\n（十）";
    QTest::newRow("Japanese, and words beside them") << "IO 設定は 次の画面で変更できます"
                                                     << "IO 設定は 次の画\n面で変更できます";
}

void TestMessageBoxes::linesBroken()
{
    QFETCH(QString, text);
    QFETCH(QString, wrapped);
    // The measuring function is handed in, so the expected breaks do not depend on a font.
    QCOMPARE(TextWrap::wrap(text, 100, [](const QString& piece) { return 10 * piece.size(); }), wrapped);
}

// The production quota's message in English and a long question: broken
// into lines that stay clear of the boxes' sides, in the same bands.
void TestMessageBoxes::longEnglishMessagesStayInsideTheBoxes()
{
    KitScreen s;
    QTranslator english;
    QVERIFY(english.load(s.inst.path(QStringLiteral("Translator/trans_en_US.qm"))));
    // The translator is needed only while the box is built: the constructor fetches the text, and
    // the box keeps it after the translator is removed. The check of the first words shows that
    // the English text was picked up.
    QCoreApplication::installTranslator(&english);
    ProductAlarmWarnBox quota(&s.win);
    QCoreApplication::removeTranslator(&english);
    QVERIFY(quota.text().startsWith(QLatin1String("The set production count")));
    QRect red = redArea(quota.grab().toImage());
    // Leaves 10 px free on either side of the 750 px box, whose columns run from 0 to 749.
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
    // A question has a smaller band than a message, ending at y 134, because the buttons are
    // placed below it.
    QVERIFY2(red.top() >= 0 && red.bottom() <= 134, qPrintable(QString::number(red.bottom())));
}

void TestMessageBoxes::longMessagesMakeTheBoxTaller_data()
{
    QTest::addColumn<bool>("question");
    QTest::addColumn<QString>("text");
    QTest::newRow("update warning of nine lines (668)") << false << tableText(668, 1);
    QTest::newRow("same-parameters note of five lines (371)") << false << tableText(371, 1);
    QTest::newRow("question of four lines")
        << true
        << "The counters of every camera and every detection will be set to zero and cannot be restored. Go on?";
}

// Every line inside the box and clear of its buttons, every word drawn; the
// box stays centred, and a short text after it gets the usual box back.
void TestMessageBoxes::longMessagesMakeTheBoxTaller()
{
    QFETCH(bool, question);
    QFETCH(QString, text);
    KitScreen s;
    const std::unique_ptr<QDialog> box = boxWith(&s.win, question, text);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    QCOMPARE(textFaults(box.get()), QStringList());

    // Starts at the height of the box and takes the highest button, so the same code serves the
    // message box with one button and the choice box with two.
    int buttonTop = box->height();
    for (const ColorButton* b : box->findChildren<ColorButton*>())
        buttonTop = std::min(buttonTop, b->y());
    QStringList drawn;
    for (const ScreenText& t : screenTexts(box.get())) {
        // Captions of the buttons are drawn texts too, but not part of the message.
        if (dynamic_cast<const ColorButton*>(t.widget))
            continue;
        drawn << t.text;
        QVERIFY2(t.rect.top() >= 5 && t.rect.bottom() < buttonTop,
                 qPrintable(QStringLiteral("\"%1\" at %2 to %3, the button at %4")
                                .arg(t.text)
                                .arg(t.rect.top())
                                .arg(t.rect.bottom())
                                .arg(buttonTop)));
    }
    // The lines are joined with blanks and runs of white space reduced to one, so the place of the
    // breaks does not matter while a lost, doubled or swapped word does.
    QCOMPARE(drawn.join(QLatin1Char(' ')).simplified(), text.simplified());
    QVERIFY2(box->height() > 370 && box->height() < 1080, qPrintable(QString::number(box->height())));
    QCOMPARE(box->width(), 750);
    // The left edge stays, and the extra height is shared above and below.
    QCOMPARE(box->pos(), QPoint(585, (1080 - box->height()) / 2));

    // QDialog has no setText, so the box has to be cast back to its own type.
    if (auto* warn = qobject_cast<WarnBox*>(box.get()))
        warn->setText(QStringLiteral("Saved."));
    else
        qobject_cast<ChooseBox*>(box.get())->setText(QStringLiteral("Delete?"));
    QCOMPARE(box->geometry(), QRect(585, 355, 750, 370));
    QCOMPARE(textFaults(box.get()), QStringList());
}

// Taller than the screen: the box takes the screen's height and its message
// scrolls; tapping the scroll bar below its handle brings every line in.
void TestMessageBoxes::messageLongerThanTheScreenScrolls()
{
    KitScreen s;
    QStringList lines;
    for (int i = 1; i <= 40; ++i)
        lines << QStringLiteral("Camera %1 lost").arg(i);
    WarnBox box(&s.win);
    box.setText(lines.join(QLatin1Char('\n')));
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    // Forty lines of text are more than 1080 px can hold. The height stops at the screen's and the
    // box starts at y 0.
    QCOMPARE(box.geometry(), QRect(585, 0, 750, 1080));
    const auto* area = box.findChild<QScrollArea*>();
    QVERIFY(area);
    // The button lies outside the scrolling part, so it can be reached at any scroll position.
    QVERIFY(!area->geometry().intersects(box.button()->geometry()));
    QCOMPARE(textFaults(&box), QStringList());

    QScrollBar* bar = area->verticalScrollBar();
    QVERIFY(bar->isVisible());
    QVERIFY2(bar->width() >= 40, qPrintable(QString::number(bar->width())));
    QSet<QString> seen;
    // The count is a limit for a bar that does not move; the check after the loop then fails
    // instead of the test hanging.
    for (int tap = 0; tap < 40; ++tap) {
        // Collected before the end is tested, so the lines at the last position count as well. A
        // line counts only when it is wholly visible, give or take 1 px at its edges; a tap that
        // scrolled past a line would leave it out of the set.
        for (const ScreenText& t : screenTexts(&box))
            if (t.clip.contains(t.rect.adjusted(1, 1, -1, -1)))
                seen << t.text;
        if (bar->value() == bar->maximum())
            break;
        // A point 5 px above the lower end of the bar, so each tap moves the handle on by a page.
        QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() / 2, bar->height() - 5));
    }
    QCOMPARE(bar->value(), bar->maximum());
    for (const QString& line : qAsConst(lines))
        QVERIFY2(seen.contains(line), qPrintable(line));

    // A short message after it: no scroll area, the usual box.
    box.setText(QStringLiteral("Saved."));
    // The scroll area must be gone as a child as soon as setText returns, not merely hidden.
    QVERIFY(!box.findChild<QScrollArea*>());
    QCOMPARE(box.geometry(), QRect(585, 355, 750, 370));
}

void TestMessageBoxes::chineseBoxesKeepTheirPlace_data()
{
    QTest::addColumn<bool>("question");
    QTest::addColumn<QString>("text");
    QTest::newRow("quota, one line") << false << "生产已达设定次数，请确认后复位";
    // This table text brings its own line breaks, which have to be kept as they are.
    QTest::newRow("lost camera, three own lines") << false << tableText(657, 0);
    QTest::newRow("four own lines")
        << false << "更新时请确认对应版本的\n版本号是否一致？\n如果版本号不是同一\n系列，请不要更新！";
    QTest::newRow("question, one line") << true << tableText(140, 0);
    QTest::newRow("question, two own lines") << true << "确定删除所有模板？\n删除后无法恢复";
}

// A Chinese message that fits the box is drawn exactly as it always has
// been: red, 40 px, centred in the upper two thirds of a 750 x 370 message
// box, or ending just above the buttons of a choice box.
void TestMessageBoxes::chineseBoxesKeepTheirPlace()
{
    QFETCH(bool, question);
    QFETCH(QString, text);
    KitScreen s;
    // The box starts without a text, and its picture is the background on which the expected
    // message is painted by hand.
    const std::unique_ptr<QDialog> box = boxWith(&s.win, question, QString());
    QImage expected = box->grab().toImage();
    {
        // The painter lives in a block of its own, so painting on the image has ended before the
        // image is compared.
        QPainter p(&expected);
        p.setPen(Qt::red);
        QFont font(QStringLiteral("wqy-microhei"));
        font.setPixelSize(40);
        p.setFont(font);
        if (question)
            p.drawText(QRect(QPoint(0, 0), QPoint(749, 134)), Qt::AlignHCenter | Qt::AlignVCenter | Qt::AlignBottom,
                       text);
        else
            p.drawText(QRect(QPoint(0, 5), QPoint(749, 250)), Qt::AlignCenter, text);
    }
    if (auto* warn = qobject_cast<WarnBox*>(box.get()))
        warn->setText(text);
    else
        qobject_cast<ChooseBox*>(box.get())->setText(text);
    QCOMPARE(box->geometry(), QRect(585, 355, 750, 370));
    // Compared pixel by pixel, so a shift of one pixel or another font, size or colour makes the
    // row fail.
    QCOMPARE(box->grab().toImage(), expected);
}

void TestMessageBoxes::warnBoxRunsModally()
{
    KitScreen s;
    WarnBox box(&s.win);
    box.setText(QStringLiteral("Camera parameter file error!"));
    QString seen;
    // Arranged before exec, which does not return until the box has been answered. The text found
    // in the box comes back through the pointer.
    ModalAnswerer::answerNext(true, 5000, &seen);
    QCOMPARE(box.exec(), int(QDialog::Accepted));
    QCOMPARE(seen, QStringLiteral("Camera parameter file error!"));
}

void TestMessageBoxes::productAlarmConfirmResetsAlarm()
{
    KitScreen s;
    // Announced before the port is built, as the message can come from there. The test also fails
    // if the message never appears.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("IO board port .* could not be opened")));
    ControlPort io; // no board in the test: outputs are only published
    gpControlIO = &io;
    // The cycle's own cut of output 1 (the ejector held from the start for
    // the product check to give back).
    gpWPara->isCloseCut = 1;
    gpWPara->isUse0 = 1;
    gpWPara->CheckParamRange(); // the product check is a step in use
    s.win.StartDetect();
    // Bit n of gDataOut is output n, so 0x2 is output 1, which the start has switched on.
    QCOMPARE(gDataOut & 0x2, 0x2);
    // Switches on outputs 0 and 2 as well, so bits 0x1 and 0x4 are there for the confirmation to
    // clear.
    for (int n : {0, 2})
        io.IOSetOut(n, 1);
    io.IOFlashOut();
    // The count and the alarm flag are set by hand to the state in which this box appears.
    s.win.productOKCount = 7;
    s.win.productAlarm = 1;
    s.win.cycle.startCheckPending = false; // the mold checked since the start
    ProductAlarmWarnBox box(&s.win);
    QCOMPARE(box.text(), QStringLiteral("生产已达设定次数，请确认后复位"));
    box.show();
    QTest::mouseClick(box.button(), Qt::LeftButton);
    QCOMPARE(box.result(), int(QDialog::Accepted));
    QVERIFY(!box.isVisible());
    QCOMPARE(s.win.productOKCount, 0);
    QCOMPARE(s.win.productAlarm, 0);
    QCOMPARE(gDataOut & 0x7, 0x2); // close permit and alarm off, output 1 untouched
    // The port is a local object, so the global pointer is cleared before it goes.
    gpControlIO = nullptr;
}

void TestMessageBoxes::lostCameraConfirmRecordsAndPowersOff()
{
    KitScreen s;
    Clock::setScale(0);
    // Set to true first, so that finding it false afterwards is the work of the confirmation.
    gisRunWTD = true;
    CommandRunner::instance().clearRecorded();
    LostCameraWarnBox box(&s.win);
    QCOMPARE(box.button()->text(), QStringLiteral("text 209"));
    QCOMPARE(box.text(), QStringLiteral("text 657"));
    box.show();
    QTest::mouseClick(box.button(), Qt::LeftButton);

    QCOMPARE(box.result(), int(QDialog::Accepted));
    QVERIFY(!gisRunWTD);
    // The second argument stops database() from opening the connection again, which would make the
    // check spoil what it looks at.
    QVERIFY(!QSqlDatabase::database(QStringLiteral("dbRecord"), false).isOpen()); // released before the power-off
    // The shutdown must be the only command sent.
    QCOMPARE(CommandRunner::instance().recorded(), QStringList{QStringLiteral("init 0")});
    const QList<QStringList> rows = records(s.inst.path(QStringLiteral("RECORD.db")));
    // The size is checked before rows[1] is used, so an unreadable log ends the test here.
    QCOMPARE(rows.size(), 2); // the window's start record, then this one
    // The time is stored as three pairs of digits with dots between them. Only the form is
    // compared, since the moment varies.
    QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d\\d$")).match(rows[1][0]).hasMatch());
    QCOMPARE(rows[1][2], QStringLiteral("因丢失相机手动关闭电源"));
    QCOMPARE(rows[1][3], QStringLiteral("operate"));

    // Hiding it does nothing of the kit's dialog handling.
    Edit field(0, &s.win);
    pCurEdit = &field;
    box.show();
    box.hide();
    QCOMPARE(pCurEdit, &field);
    // The field goes out of scope here, so the pointer is taken off it.
    pCurEdit = nullptr;
}

void TestMessageBoxes::chooseBoxGeometry()
{
    KitScreen s;
    ChooseBox box(&s.win, 750, 370);
    QCOMPARE(box.geometry(), QRect(585, 355, 750, 370));
    // Two buttons of 220 px with 100 px between them leave 105 px on either side: 105 + 220 + 100
    // + 220 + 105 = 750.
    QCOMPARE(box.yesButton()->geometry(), QRect(105, 235, 220, 100));
    QCOMPARE(box.noButton()->geometry(), QRect(425, 235, 220, 100));
    QCOMPARE(box.yesButton()->text(), QStringLiteral("text 122"));
    QCOMPARE(box.noButton()->text(), QStringLiteral("text 123"));
    // Building the box does not show it; that is left to show or exec.
    QVERIFY(!box.isVisible());

    // The question ends just above the buttons (band y 0 to 134).
    box.setText(QStringLiteral("Delete?"));
    const QRect red = redArea(box.grab().toImage());
    QVERIFY(!red.isEmpty());
    // The lower limit makes sure that the text sits at the end of its band and not centred in it.
    QVERIFY2(red.bottom() <= 134 && red.bottom() > 100, qPrintable(QString::number(red.bottom())));
}

void TestMessageBoxes::chooseBoxAnswers_data()
{
    // The yes button ends exec with 1 and the no button with 0, the values of QDialog::Accepted
    // and QDialog::Rejected.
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
    // Started before exec, whose event loop then delivers the click. Passing the box as context
    // cancels the click if the box is destroyed first.
    QTimer::singleShot(50, &box, [&]() { QTest::mouseClick(yes ? box.yesButton() : box.noButton(), Qt::LeftButton); });
    QCOMPARE(box.exec(), result);
}

void TestMessageBoxes::clockAndCalibrationBoxes()
{
    KitScreen s;
    ModifyTimeWidget time(&s.win);
    QCOMPARE(time.size(), QSize(750, 370));
    QCOMPARE(time.yesButton()->text(), QStringLiteral("Confirm"));
    // This box uses text 124 for its second button, where the choice box has text 123.
    QCOMPARE(time.noButton()->text(), QStringLiteral("text 124"));
    QCOMPARE(time.editor()->pos(), QPoint(0, 50));

    ChooseCaliNumWidget cali(&s.win);
    // Centred across the 750 px box: (750 - 200) / 2 = 275.
    QCOMPARE(cali.comboBox()->geometry(), QRect(275, 122, 200, 50));
    QStringList entries;
    for (int i = 0; i < cali.comboBox()->count(); ++i)
        entries << cali.comboBox()->itemText(i);
    // The blanks around the numbers are part of the entries, so code that compares an entry's text
    // has to allow for them.
    QCOMPARE(entries, (QStringList{" 4 ", " 9 ", " 25 "}));
}

QTEST_MAIN(TestMessageBoxes)
#include "tst_messageboxes.moc"

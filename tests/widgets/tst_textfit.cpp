// Fitting a text into its place: the forms the measuring function chooses
// (as given, smaller, two lines, elided) with their size limits, and the
// kit's widgets that draw their texts through it: the room a caption has
// beside its siblings, check boxes, combo boxes and labels, and a caption
// beside a field taking the room the field leaves.
#include <QHBoxLayout>
#include <QLabel>
#include <QtTest>

#include "core/uifont.h"
#include "screentexts.h"
#include "waits.h"
#include "widgets/captionfit.h"
#include "widgets/edit.h"
#include "widgets/indexbutton.h"
#include "widgets/textfit.h"

class TestTextFit : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { mapUiFontName(); }

    void forms_data();
    void forms();
    void roomEndsAtSiblings();
    void kitWidgetsFitTheirTexts();
    void captionTakesTheRoomBesideItsField();
};

void TestTextFit::forms_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QSize>("room");
    QTest::addColumn<int>("form");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("px"); // 0: checked only against the limits
    // All in 30 px: one line down to 24 px, two lines down to 20 px.
    QTest::newRow("fits") << "Gain" << QSize(200, 50) << int(FittedText::AsGiven) << "Gain" << 30;
    QTest::newRow("a little wide") << "Number of zoom" << QSize(190, 50) << int(FittedText::Smaller) << "Number of zoom"
                                   << 0;
    QTest::newRow("too wide for one line: balanced two lines")
        << "Image storage disk exception" << QSize(260, 80) << int(FittedText::TwoLines)
        << "Image storage\ndisk exception" << 0;
    QTest::newRow("two lines would need less than two thirds: elided on two lines")
        << "Cut the clamping at fixed time after mold ok" << QSize(200, 60) << int(FittedText::Elided)
        << "Cut the clamping\nat fixed time aft..." << 24;
    QTest::newRow("one line high: elided in four fifths")
        << "Multiple detection IO Settings" << QSize(300, 40) << int(FittedText::Elided)
        << "Multiple detection IO Sett..." << 24;
    QTest::newRow("one long word: elided")
        << "Quadrilateral" << QSize(110, 50) << int(FittedText::Elided) << "Quadril..." << 24;
    QTest::newRow("own lines gathered in two")
        << "When the cavity is NG,\nthe mold closes.\nNo alarm." << QSize(400, 60) << int(FittedText::TwoLines)
        << "When the cavity is NG,\nthe mold closes. No alarm." << 0;
    QTest::newRow("Chinese too long for two lines: elided on two lines")
        << QString::fromUtf8("模腔检测不良时合模并且输出报警脉冲，请检查模具后再继续生产") << QSize(200, 60)
        << int(FittedText::Elided) << QString::fromUtf8("模腔检测不良时合\n模并且输出报警...") << 24;
    QTest::newRow("ideographs gathered without a space")
        << QString::fromUtf8("模腔检测NG时，\n合模并输出脉冲。\n不报警时可能不输出。") << QSize(420, 50)
        << int(FittedText::TwoLines) << QString::fromUtf8("模腔检测NG时，合模并输出脉冲。\n不报警时可能不输出。") << 0;
}

void TestTextFit::forms()
{
    QFETCH(QString, text);
    QFETCH(QSize, room);
    QFETCH(int, form);
    QFETCH(QString, shown);
    QFETCH(int, px);
    const FittedText fit = fitText(text, kitFont(30), room);
    QCOMPARE(fit.text, shown);
    QCOMPARE(int(fit.form), form);
    const int size = fit.font.pixelSize();
    if (px)
        QCOMPARE(size, px);
    QVERIFY(size >= (fit.form == FittedText::Smaller ? 24 : 20));
    // Drawn by a label of the room's size, every line reads whole.
    QLabel label(text);
    label.setFont(kitFont(30));
    label.setAlignment(Qt::AlignCenter);
    label.setFixedSize(room);
    fitLabel(&label);
    // A line of mixed scripts is drawn in pieces, one per font.
    QStringList lines;
    QRect line;
    for (const ScreenText& t : screenTexts(&label)) {
        if (!lines.isEmpty() && t.rect.top() <= line.bottom() && t.rect.bottom() >= line.top()) {
            lines.last() += t.text;
            line |= t.rect;
        } else {
            lines << t.text;
            line = t.rect;
        }
    }
    QCOMPARE(lines.join(QLatin1Char('\n')), shown);
    QCOMPARE(textFaults(&label), QStringList());
}

// A caption's room ends before a sibling that begins to its right at its
// height, and keeps clear of one reaching into its lower half; siblings
// elsewhere and hidden ones take nothing.
void TestTextFit::roomEndsAtSiblings()
{
    QWidget parent;
    parent.resize(1000, 400);
    QWidget caption(&parent);
    caption.setGeometry(100, 100, 800, 50);
    QWidget right(&parent);
    right.setGeometry(500, 110, 100, 30);
    QWidget below(&parent);
    below.setGeometry(100, 140, 200, 50);
    QWidget hidden(&parent);
    hidden.setGeometry(300, 100, 50, 50);
    hidden.hide();
    QWidget elsewhere(&parent);
    elsewhere.setGeometry(200, 300, 100, 50);
    QCOMPARE(captionRoom(&caption, caption.rect()), QRect(QPoint(0, 0), QPoint(500 - 6 - 100, 39)));
    // At most the parent's area.
    caption.setGeometry(700, 10, 800, 50);
    right.hide();
    below.hide();
    QCOMPARE(captionRoom(&caption, caption.rect()), QRect(0, 0, 300, 50));
}

// A check box, a combo box, an edit box's title and an opted-in label draw a
// text that does not fit fitted (a Chinese one broken between two
// characters), and one that fits as before; what they draw reads whole.
void TestTextFit::kitWidgetsFitTheirTexts()
{
    QWidget page;
    page.resize(800, 300);
    auto* box = new CheckBox(&page, QStringLiteral("Cut the ejector at fixed time after Prod ok"));
    box->setGeometry(10, 10, 870, 50); // wider than the page, as on the IO page
    auto* next = new CheckBox(&page, QStringLiteral("Cut ejector"));
    next->setGeometry(460, 10, 300, 50);
    auto* combo = new ComboBox(&page);
    combo->setFont(kitFont(28));
    combo->addItem(QStringLiteral("Left product"));
    combo->setGeometry(10, 80, 125, 76);
    auto* label = new QLabel(QStringLiteral("Number of zoom layers"), &page);
    label->setFont(kitFont(27));
    label->setGeometry(10, 170, 120, 50);
    new QObject(label); // a child of its own, as rich text gives a label
    auto* fits = new QLabel(QStringLiteral("Gain"), &page);
    fits->setFont(kitFont(27));
    fits->setGeometry(200, 170, 120, 50);
    // A Chinese title too long for its place, as on the IO page.
    auto* titled = new EditBox(0, 100, &page, QStringLiteral("防抖消除时间"), QStringLiteral("秒"));
    titled->setSampleMode();
    titled->setGeometry(10, 230, 420, 50);
    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QVERIFY(!textFaults(&page, TextCheck::Cut).isEmpty()); // the labels are not opted in yet
    fitCaptions(&page);
    QCOMPARE(textFaults(&page), QStringList());
    const QVector<ScreenText> texts = screenTexts(&page);
    auto drawn = [&texts](const QWidget* w) {
        QStringList lines;
        for (const ScreenText& t : texts)
            if (t.widget == w)
                lines << t.text;
        return lines.join(QLatin1Char('\n'));
    };
    QCOMPARE(drawn(box), QStringLiteral("Cut the ejector at fixed\ntime after Prod ok"));
    QCOMPARE(drawn(next), QStringLiteral("Cut ejector"));
    QCOMPARE(drawn(label), QStringLiteral("Number of\nzoom layers"));
    QCOMPARE(drawn(fits), QStringLiteral("Gain"));
    QCOMPARE(drawn(titled->titleLabel()), QStringLiteral("防抖消\n除时间"));
    QVERIFY(!drawn(combo).isEmpty());
}

// A caption beside a field gets its text's width from the room the row
// leaves, and keeps its own width when its text is shorter.
void TestTextFit::captionTakesTheRoomBesideItsField()
{
    QWidget dialog;
    dialog.resize(850, 100);
    auto* row = new QHBoxLayout(&dialog);
    auto* longer = new QLabel(QStringLiteral("Password"), &dialog);
    longer->setFont(kitFont(40));
    longer->setFixedSize(100, 50);
    new QObject(longer); // a child of its own: the caption's fitter is still its own
    giveCaptionRoom(longer);
    auto* field = new QWidget(&dialog);
    field->setFixedSize(350, 50);
    auto* shorter = new QLabel(QStringLiteral("ID"), &dialog);
    shorter->setFont(kitFont(40));
    shorter->setFixedSize(100, 50);
    giveCaptionRoom(shorter);
    row->addStretch();
    row->addWidget(longer);
    row->addWidget(field);
    row->addWidget(shorter);
    row->addStretch();
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTRY_VERIFY_WITH_TIMEOUT(longer->width() >= QFontMetrics(longer->font()).horizontalAdvance(longer->text()),
                             kWaitMs);
    QCOMPARE(shorter->width(), 100);
    QCOMPARE(field->width(), 350);
    QCOMPARE(textFaults(&dialog), QStringList());
}

QTEST_MAIN(TestTextFit)
#include "tst_textfit.moc"

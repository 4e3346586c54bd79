// The bottom IO status bar: which lamps stand where in each machine mode,
// the lamps painted by the signal states, the group name and the clock line.
#include <QImage>
#include <QPainter>
#include <QtTest>

#include "core/ioname.h"
#include "core/main.h"
#include "core/maininit.h"
#include "core/wizardpara.h"
#include "monitor/controlport.h"
#include "monitor/iostatuswidget.h"
#include "monitor/pagehooks.h"
#include "testinstall.h"

using Lamps = QList<QPoint>; // (signal, x) per lamp, y checked separately

namespace {

// Stands in for the pages so that the bar can ask for group names. Only the count and the name
// carry data; value() yields an empty string for an index outside the list, so -1 or 2 cannot
// crash the stub itself.
class Groups : public PageHooks
{
public:
    void createPages(MoJuWizard*) override {}
    QWidget* settingsPanel() const override { return nullptr; }
    void showSettings() override {}
    QWidget* helpPage() const override { return nullptr; }
    QWidget* cameraOrderPanel() const override { return nullptr; }
    QWidget* ioNamePanel() const override { return nullptr; }
    int paraGroupCount() const override { return names.size(); }
    QString paraGroupName(int index) const override { return names.value(index); }
    QStringList names;
};

} // namespace

// init and cleanup run around every data row, so each row starts from fresh parameters and a fresh
// install. The mutex and the two pixmaps live as long as the test object, because globals point at
// them.
class TestIOStatusWidget : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void lampsPerMode_data();
    void lampsPerMode();
    void clockText_data();
    void clockText();
    void lampsPaintTheSignalStates();
    void groupName_data();
    void groupName();

private:
    QImage paint();

    QMutex mIOMutex;
    std::unique_ptr<TestInstall> mInst;
    std::unique_ptr<WizardPara> mPara;
    QPixmap mOff;
    QPixmap mOn;
};

void TestIOStatusWidget::initTestCase()
{
    pMutexIO = &mIOMutex;
    // One solid colour per state, red for off and blue for on, lets a single pixel tell how a lamp
    // was painted.
    mOff = QPixmap(70, 80);
    mOff.fill(Qt::red);
    mOn = QPixmap(70, 80);
    mOn.fill(Qt::blue);
}

void TestIOStatusWidget::init()
{
    // Selects the column of the language table that clockText compares against.
    gLan = 0;
    gShowW = 1920;
    gShowH = 1080;
    mInst = std::make_unique<TestInstall>();
    mPara = std::make_unique<WizardPara>();
    gpWPara = mPara.get();
    gpPixmapOUT[0] = &mOff;
    gpPixmapOUT[1] = &mOn;
    // Each entry gets a different name, so a lamp that takes its label from the wrong index fails
    // the comparison.
    for (int i = 0; i < 18; ++i)
        gaName[i] = QStringLiteral("S%1").arg(i);
}

void TestIOStatusWidget::cleanup()
{
    // Runs after a failed row as well, so the port made in lampsPaintTheSignalStates is released
    // here and not in the test. Deleting null is harmless for the rows that made none.
    delete gpControlIO;
    gpControlIO = nullptr;
    // The hooks are a local object of groupName that has ended by now, so the pointer must not
    // survive into the next row.
    gpPageHooks = nullptr;
    gpPixmapOUT[0] = gpPixmapOUT[1] = nullptr;
    gpWPara = nullptr;
    mPara.reset();
    mInst.reset();
}

void TestIOStatusWidget::lampsPerMode_data()
{
    QTest::addColumn<int>("sysFun");
    QTest::addColumn<int>("detections");
    QTest::addColumn<QList<int>>("triggers"); // mode 3: CurDetectTrigin per detection
    QTest::addColumn<bool>("ng0Pulse");
    QTest::addColumn<Lamps>("inputs");
    QTest::addColumn<Lamps>("outputs");
    QTest::addColumn<int>("inputY");
    // Lamps stand 75 px apart. In mode 0 inputs and outputs share the row at y 95, with the
    // outputs starting at 322, 15 px further than the next step after 232. In mode 3 the inputs
    // have their own row at y 10 and the outputs start again at 7.
    QTest::newRow("standard") << 0 << 2 << QList<int>{} << false << Lamps{{0, 7}, {1, 82}, {2, 157}, {3, 232}}
                              << Lamps{{0, 322}, {1, 397}, {2, 472}, {3, 547}} << 95;
    QTest::newRow("standard with the NG pulse outputs")
        << 0 << 2 << QList<int>{} << true << Lamps{{0, 7}, {1, 82}, {2, 157}, {3, 232}}
        << Lamps{{0, 322}, {1, 397}, {2, 472}, {3, 547}, {4, 622}, {5, 697}, {6, 772}, {7, 847}} << 95;
    // Trigger rows 0 and 1 are inputs 0 and 2: input 3 is no trigger.
    QTest::newRow("multi, 2 detections on inputs 0 and 2")
        << 3 << 2 << QList<int>{0, 1} << false << Lamps{{0, 7}, {1, 82}, {2, 157}}
        << Lamps{{0, 7}, {1, 82}, {2, 157}, {3, 232}} << 10;
    // Rows 2 and 4 are inputs 3 and 5; input 5 counts since 6 >= 5.
    QTest::newRow("multi, 6 detections") << 3 << 6 << QList<int>{1, 2, 4, 1, 1, 1} << false
                                         << Lamps{{1, 82}, {2, 157}, {3, 232}, {5, 307}}
                                         << Lamps{{0, 7}, {1, 82}, {2, 157}, {3, 232}, {4, 307}, {5, 382}, {6, 457}}
                                         << 10;
    // No detection uses input 0 here, yet input 1 stays at 82: the place at x 7 is left empty. The
    // pulse outputs follow the four normal ones as signals 4 to 7.
    QTest::newRow("multi, 2 detections with the NG pulse outputs")
        << 3 << 2 << QList<int>{1, 1} << true << Lamps{{1, 82}, {2, 157}}
        << Lamps{{0, 7}, {1, 82}, {2, 157}, {3, 232}, {4, 307}, {5, 382}, {6, 457}, {7, 532}} << 10;
}

void TestIOStatusWidget::lampsPerMode()
{
    QFETCH(int, sysFun);
    QFETCH(int, detections);
    QFETCH(QList<int>, triggers);
    QFETCH(bool, ng0Pulse);
    QFETCH(Lamps, inputs);
    QFETCH(Lamps, outputs);
    QFETCH(int, inputY);
    mPara->sysFun = sysFun;
    mPara->detectNum = detections;
    mPara->isNG0Pulse = ng0Pulse;
    // Detection i is mapped to itself, so entry i of the list is the trigger row of detection i.
    // Mode 0 rows have an empty list and skip this.
    for (int i = 0; i < triggers.size(); ++i) {
        mPara->CurOutDetectNo[i] = i;
        mPara->CurDetectTrigin[i] = triggers.at(i);
    }
    // Must follow the assignments above, so that the lamps are computed from the row's values as
    // the range check leaves them.
    mPara->CheckParamRange();
    const bool multi = sysFun == 3;
    Lamps gotIn;
    Lamps gotOut;
    for (const IOLamp& lamp : ioLamps(*mPara, 180)) {
        if (lamp.output) {
            gotOut << QPoint(lamp.signal, lamp.pos.x());
            QCOMPARE(lamp.pos.y(), 95);
            QCOMPARE(lamp.nameY, multi ? 154 : 157);
            // Counts from the first pulse output. With 8 outputs and the pulse on, 4 are normal,
            // so signal 4 gives 0 and the name " N 1 ", and signal 7 gives " N 4 ". Without the
            // pulse it is negative for every expected output, and the name comes from the table:
            // signal 2 is entry 6 in mode 0 and entry 11 in mode 3.
            const int extra = lamp.signal - (outputs.size() - (ng0Pulse ? 4 : 0));
            QCOMPARE(lamp.name, ng0Pulse && extra >= 0 ? QStringLiteral(" N %1 ").arg(extra + 1)
                                                       : gaName[(multi ? 9 : 4) + lamp.signal]);
        } else {
            gotIn << QPoint(lamp.signal, lamp.pos.x());
            QCOMPARE(lamp.pos.y(), inputY);
            QCOMPARE(lamp.nameY, multi ? 70 : 157);
            QCOMPARE(lamp.name, gaName[lamp.signal]);
        }
    }
    // The checks in the loop see only lamps that were returned. Comparing the whole lists catches
    // missing, surplus and reordered ones.
    QCOMPARE(gotIn, inputs);
    QCOMPARE(gotOut, outputs);
}

void TestIOStatusWidget::clockText_data()
{
    QTest::addColumn<int>("tenths");
    QTest::addColumn<QString>("seconds");
    QTest::newRow("12.3") << 123 << "12.3";
    QTest::newRow("padded to four") << 5 << " 0.5";
    // Four is a minimum width: longer values are neither cut nor padded.
    QTest::newRow("wider than four") << 12345 << "1234.5";
}

void TestIOStatusWidget::clockText()
{
    QFETCH(int, tenths);
    QFETCH(QString, seconds);
    // The phrase is taken from the language table itself, so this row checks the seconds format
    // and not the wording.
    QCOMPARE(ioClockText(QStringLiteral("T"), tenths), gaLanStr[110][gLan].arg(QStringLiteral("T"), seconds));
}

QImage TestIOStatusWidget::paint()
{
    IOStatusWidget bar(nullptr);
    QImage image(bar.size(), QImage::Format_ARGB32);
    image.fill(Qt::black);
    // DrawChildren without DrawWindowBackground leaves out the window background, so pixels the
    // bar does not paint keep the black fill. The widget needs no show() for this.
    bar.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Mode 0: input 1 (safety door) active and the alarm off: the lamp of
// input 1 lit, that of output 2 dark; after an output change the lamps follow.
void TestIOStatusWidget::lampsPaintTheSignalStates()
{
    mPara->CheckParamRange();
    gpControlIO = new ControlPort();
    {
        // The input word is shared state guarded by this mutex. No IO thread is started in this
        // test, so the value stays as set: only bit 1 is high.
        QMutexLocker lock(pMutexIO);
        gDataIn = 1 << 1;
    }
    gpControlIO->IOInTrigger(0);
    gpControlIO->IOResetAllOut();
    // Samples the middle of a 70 by 80 lamp whose top left corner is at (x, 95).
    auto lampColour = [](const QImage& img, int x) { return QColor(img.pixel(x + 35, 95 + 40)); };

    QImage img = paint();
    QCOMPARE(img.size(), QSize(1920, 180));
    QCOMPARE(lampColour(img, 7), QColor(Qt::red));
    QCOMPARE(lampColour(img, 82), QColor(Qt::blue));
    QCOMPARE(lampColour(img, 472), QColor(Qt::red));
    // Nothing fills the background.
    QCOMPARE(QColor(img.pixel(1900, 5)), QColor(Qt::black));

    // No IOFlashOut() follows: the lamp has to show the word as soon as it is set, before it is
    // published for sending.
    gpControlIO->IOSetOut(2, 1);
    img = paint();
    QCOMPARE(lampColour(img, 472), QColor(Qt::blue));
}

void TestIOStatusWidget::groupName_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("drawn");
    QTest::newRow("named group") << 1 << "mold A" << true;
    QTest::newRow("default group") << 0 << "default" << false;
    // The list holds two names, so only 0 and 1 are valid. -1 and 2 lie just outside on either
    // side and must draw nothing.
    QTest::newRow("index -1") << -1 << "mold A" << false;
    QTest::newRow("past the end") << 2 << "mold A" << false;
}

void TestIOStatusWidget::groupName()
{
    QFETCH(int, index);
    QFETCH(QString, name);
    QFETCH(bool, drawn);
    mPara->CheckParamRange();
    Groups groups;
    groups.names = QStringList{QStringLiteral("default"), name};
    if (index == 0)
        groups.names[0] = name;
    // The pointer refers to a local, so the painting has to happen before this function returns.
    gpPageHooks = &groups;
    mPara->groupIndex = index;
    const QImage img = paint();
    // The group text starts 150 px right of the last lamp (x 547 in mode 0).
    bool orange = false;
    // Where the strokes fall depends on the font, so an area is searched instead of a fixed point.
    // One pixel of the exact colour is enough, as smoothed edges blend with the background, and
    // both loops stop at the first hit.
    for (int x = 697; x < 990 && !orange; ++x)
        for (int y = 120; y < 160 && !orange; ++y)
            orange = QColor(img.pixel(x, y)) == QColor(QStringLiteral("#ff9900"));
    QCOMPARE(orange, drawn);
}

QTEST_MAIN(TestIOStatusWidget)
#include "tst_iostatuswidget.moc"

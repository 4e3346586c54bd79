// Start-up splash: the bar never moves back and the step to 100 removes the
// panel with its bar and text.
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QtTest>

#include "platform/clock.h"
#include "testinstall.h"
#include "widgets/splashframe.h"

// Follows a start-up splash from its first text to the removal of its panel, and a smaller splash
// that takes absolute and relative steps. The tests find the bar and label by object name and
// compare them after each flushstep(). Reaching 100 deletes these widgets, so later checks rely on
// shownValue(), which the splash still answers.
class TestSplashFrame : public QObject
{
    Q_OBJECT
private slots:
    void stepsNeverMoveBack();
    void stepTo100RemovesPanel();
    void smallSplashSteps();
};

namespace {
QString labelText(const SplashFrame& s)
{
    auto* l = s.findChild<QLabel*>(QStringLiteral("loadlabel"));
    return l ? l->text() : QStringLiteral("<none>");
}
int barValue(const SplashFrame& s)
{
    auto* b = s.findChild<QProgressBar*>(QStringLiteral("progressbar"));
    return b ? b->value() : -1;
}
} // namespace

void TestSplashFrame::stepsNeverMoveBack()
{
    TestInstall inst;
    SplashFrame splash;
    QVERIFY(splash.isVisible());
    QCOMPARE(splash.pos(), QPoint(0, 0));
    QCOMPARE(labelText(splash), QStringLiteral("程序加载中.."));

    const struct
    {
        int percent;
        const char* text;
        int bar;
        const char* shown;
    } steps[] = {
        {-5, "", 0, "程序加载中.."},                     // clamped; an empty text keeps the label
        {90, "b", 90, "b"},          {90, "a", 90, "a"}, // same value: only the text changes
        {60, "c", 90, "c"},                              // lower value: the bar stays
        {95, "", 95, "c"},
    };
    // The rows share one splash and depend on their order: "c" comes with the refused 60 and is
    // still shown at 95, where the text is empty.
    for (const auto& st : steps) {
        splash.flushstep(st.percent, QString::fromUtf8(st.text));
        QCOMPARE(barValue(splash), st.bar);
        QCOMPARE(labelText(splash), QString::fromUtf8(st.shown));
    }
}

void TestSplashFrame::stepTo100RemovesPanel()
{
    TestInstall inst;
    SplashFrame splash;
    splash.flushstep(40, QString());
    // QPointer turns null when its object is deleted, which makes the removal visible.
    QPointer<QProgressBar> bar = splash.findChild<QProgressBar*>(QStringLiteral("progressbar"));
    QPointer<QLabel> label = splash.findChild<QLabel*>(QStringLiteral("loadlabel"));
    QPointer<QWidget> panel = splash.findChild<QWidget*>(QStringLiteral("progressdialog"));
    QVERIFY(bar && label && panel);
    QSignalSpy barSteps(bar.data(), &QProgressBar::valueChanged);
    QString lastText;
    // The text is copied during the bar's change because the label no longer exists afterwards. It
    // shows that "x" is set before the bar moves.
    connect(bar.data(), &QProgressBar::valueChanged, this, [&]() { lastText = label ? label->text() : QString(); });

    splash.flushstep(150, QStringLiteral("x"));
    // 150 is limited to 100, and the bar goes there from 40 in one change.
    QCOMPARE(barSteps.size(), 1);
    QCOMPARE(barSteps.at(0).at(0).toInt(), 100);
    QCOMPARE(lastText, QStringLiteral("x"));
    // The widgets are gone when flushstep() returns, without another turn of the event loop in the
    // test.
    QVERIFY(!bar && !label && !panel);
    QCOMPARE(splash.shownValue(), 100);

    // A late step finds no panel and changes nothing.
    splash.flushstep(100, QStringLiteral("y"));
    QCOMPARE(splash.shownValue(), 100);
}

void TestSplashFrame::smallSplashSteps()
{
    TestInstall inst;
    // A scale of 0 shrinks the delays that go through Clock to nothing.
    Clock::setScale(0);
    SplashFrameInit splash;
    splash.flushstep(80);
    splash.flushstep(50);
    QCOMPARE(splash.shownValue(), 80);
    // The step is relative: 80 + 30 is 110, limited to 100.
    splash.flushstep_plus(30);
    QCOMPARE(splash.shownValue(), 100);
    splash.flushstep_plus(-30); // only the step upward is limited
    QCOMPARE(splash.shownValue(), 70);
    Clock::reset();
}

QTEST_MAIN(TestSplashFrame)
#include "tst_splashframe.moc"

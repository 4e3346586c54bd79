// The stacking of the kit's boxes on the panel's screen (X11 without a
// window manager, as the panel runs them), touched as the operator touches
// them: a box that waits for a touch (run by exec()) lies above every
// message shown without waiting (a notice), whether the notice came before
// it or while it waits; the waiting box answers, and the notice is read and
// confirmed after it. What belongs to the waiting box (a combo box's list)
// lies above it. A box shown without exec() that waits for a touch lies
// between the two.
#include <QAbstractItemView>
#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "core/main.h"
#include "modalanswerer.h"
#include "screentouch.h"
#include "testinstall.h"
#include "widgets/indexbutton.h"
#include "widgets/warnbox.h"

namespace {

// Runs `inside` while `box` waits in exec() and returns exec()'s result; a
// box `inside` left waiting fails the test.
int whileWaiting(QDialog& box, const std::function<void()>& inside)
{
    bool leftOpen = false;
    ModalAnswerer::whileWaiting(
        [&box, inside](QWidget*) {
            if (QTest::qWaitForWindowExposed(&box))
                inside();
        },
        &leftOpen);
    const int result = box.exec();
    [&] { QVERIFY2(!leftOpen, "no touch answered the box"); }();
    return result;
}

} // namespace

class TestBoxStacking : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase() { inst.reset(); }
    void init();
    void cleanup();

    void waitingBoxAboveANotice_data();
    void waitingBoxAboveANotice();
    void listOfAWaitingBoxStaysAbove();
    void boxThatWaitsWithoutExecBetween();

private:
    std::unique_ptr<TestInstall> inst; // the boxes' pictures
    std::unique_ptr<QWidget> screen;
};

void TestBoxStacking::initTestCase()
{
    QCOMPARE(QGuiApplication::primaryScreen()->geometry().size(), QSize(1920, 1080));
    gShowW = 1920;
    gShowH = 1080;
    inst = std::make_unique<TestInstall>();
    QVERIFY2(inst->isValid(), qPrintable(inst->error()));
}

void TestBoxStacking::init()
{
    // The main window's place: the whole screen, the boxes its children.
    screen = std::make_unique<QWidget>();
    screen->setWindowFlag(Qt::FramelessWindowHint);
    screen->setGeometry(0, 0, gShowW, gShowH);
    screen->show();
    QVERIFY(QTest::qWaitForWindowExposed(screen.get()));
}

void TestBoxStacking::cleanup()
{
    screen.reset();
}

// A question (yes or no) or a message (confirm) waits; a notice of the same
// size at the same place comes while it waits, or came before it (and
// after its last wait). The waiting
// box lies on top at each of its buttons and a touch there answers it;
// then the notice lies on top and a touch on its button confirms it.
void TestBoxStacking::waitingBoxAboveANotice_data()
{
    QTest::addColumn<bool>("question");
    QTest::addColumn<bool>("noticeFirst");
    QTest::newRow("notice while a question waits") << true << false;
    QTest::newRow("question opened over a notice") << true << true;
    QTest::newRow("notice while a message waits") << false << false;
    QTest::newRow("message opened over a notice") << false << true;
}

void TestBoxStacking::waitingBoxAboveANotice()
{
    QFETCH(bool, question);
    QFETCH(bool, noticeFirst);
    WarnBox notice(screen.get());
    notice.setText(QStringLiteral("notice"));
    ChooseBox choose(screen.get(), 750, 370);
    choose.setText(QStringLiteral("question?"));
    WarnBox message(screen.get());
    message.setText(QStringLiteral("message"));
    QDialog& waiting = question ? static_cast<QDialog&>(choose) : message;
    QWidget* answer = question ? static_cast<QWidget*>(choose.noButton()) : message.button();

    if (noticeFirst) {
        // The box has waited before, so its window is older than the
        // notice's: without a window manager an older window stays under a
        // newer one when it is shown again.
        ModalAnswerer::answerNext(false);
        waiting.exec();
        notice.show();
        QVERIFY(QTest::qWaitForWindowExposed(&notice));
    }
    QStringList faults;
    const int result = whileWaiting(waiting, [&] {
        if (!noticeFirst) {
            notice.show();
            QVERIFY(QTest::qWaitForWindowExposed(&notice));
        }
        QCoreApplication::processEvents();
        QList<QWidget*> buttons{answer};
        if (question)
            buttons << choose.yesButton();
        for (QWidget* b : buttons)
            if (windowOnTop(screenCentre(b)) != &waiting)
                faults << QStringLiteral("not on top at %1").arg(b == answer ? "the answer" : "YES");
        if (!touchScreen(screenCentre(answer)))
            faults << QStringLiteral("the touch reached no window");
    });
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    QCOMPARE(result, question ? int(QDialog::Rejected) : int(QDialog::Accepted));

    QVERIFY(notice.isVisible());
    QCOMPARE(windowOnTop(screenCentre(notice.button())), &notice);
    QVERIFY(touchScreen(screenCentre(notice.button())));
    QVERIFY(!notice.isVisible());
}

// A waiting box opens its combo box's list over a notice that stands: the
// list lies on top of the box and takes the touch that picks an entry.
void TestBoxStacking::listOfAWaitingBoxStaysAbove()
{
    WarnBox notice(screen.get());
    notice.setText(QStringLiteral("notice"));
    notice.show();
    QVERIFY(QTest::qWaitForWindowExposed(&notice));
    ChooseCaliNumWidget box(screen.get());
    QStringList faults;
    int picked = -1;
    const int result = whileWaiting(box, [&] {
        ComboBox* combo = box.comboBox();
        combo->showPopup();
        QWidget* list = combo->view()->window();
        if (!QTest::qWaitForWindowExposed(list)) {
            faults << QStringLiteral("the list did not open");
            return;
        }
        const QRect item = combo->view()->visualRect(combo->model()->index(2, 0));
        const QPoint at = combo->view()->viewport()->mapToGlobal(item.center());
        if (windowOnTop(at) != list)
            faults << QStringLiteral("the list is not on top");
        touchScreen(at);
        picked = combo->currentIndex();
        touchScreen(screenCentre(box.yesButton()));
    });
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    QCOMPARE(picked, 2);
    QCOMPARE(result, int(QDialog::Accepted));
    QVERIFY(notice.isVisible());
}

// A box shown without exec() that waits for a touch (the production
// quota's) stands: a notice that comes later lies under it; a question that
// opens, with another notice while it waits, lies above both. The question
// answers, then the quota box is on top and its confirm closes it, then the
// notices are confirmed.
void TestBoxStacking::boxThatWaitsWithoutExecBetween()
{
    ProductAlarmWarnBox quota(screen.get());
    quota.show();
    QVERIFY(QTest::qWaitForWindowExposed(&quota));
    WarnBox first(screen.get());
    first.setText(QStringLiteral("first notice"));
    first.show();
    QVERIFY(QTest::qWaitForWindowExposed(&first));
    QCOMPARE(windowOnTop(screenCentre(quota.button())), &quota);

    ChooseBox question(screen.get(), 750, 370);
    question.setText(QStringLiteral("question?"));
    WarnBox second(screen.get());
    second.setText(QStringLiteral("second notice"));
    QStringList faults;
    const int result = whileWaiting(question, [&] {
        second.show();
        QVERIFY(QTest::qWaitForWindowExposed(&second));
        QCoreApplication::processEvents();
        for (const QWidget* b :
             {static_cast<QWidget*>(question.yesButton()), static_cast<QWidget*>(question.noButton())})
            if (windowOnTop(screenCentre(b)) != &question)
                faults << QStringLiteral("the question is not on top");
        touchScreen(screenCentre(question.yesButton()));
    });
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    QCOMPARE(result, int(QDialog::Accepted));

    QCOMPARE(windowOnTop(screenCentre(quota.button())), &quota);
    QVERIFY(touchScreen(screenCentre(quota.button())));
    QVERIFY(!quota.isVisible());
    for (WarnBox* notice : {&second, &first}) {
        QCOMPARE(windowOnTop(screenCentre(notice->button())), notice);
        QVERIFY(touchScreen(screenCentre(notice->button())));
        QVERIFY(!notice->isVisible());
    }
}

QTEST_MAIN(TestBoxStacking)
#include "tst_boxstacking.moc"

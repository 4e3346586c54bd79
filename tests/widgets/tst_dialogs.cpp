// Dialog base, dialog frame and wait box.
#include <QAtomicInt>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSemaphore>
#include <QThreadPool>
#include <QTimer>
#include <QtTest>

#include "kitfixture.h"
#include "platform/clock.h"
#include "widgets/dialog.h"
#include "widgets/dialogframe.h"
#include "widgets/edit.h"

namespace {

// Replaces the accepting handler with a counter, so a test can tell how often OK reached it
// without the frame closing.
class CountingFrame : public CComp_DialogFrame
{
public:
    using CComp_DialogFrame::CComp_DialogFrame;
    // Public so the test can read it; starts at 0 for each frame.
    int calls = 0;
    void acceptDialog() override { ++calls; }
};

} // namespace

class TestDialogs : public QObject
{
    Q_OBJECT
private slots:
    void dialogCentresOverParent();
    // Qt Test calls this slot first and then runs the slot of the same name without the suffix
    // once for each row added here.
    void dialogHideEndsTyping_data();
    void dialogHideEndsTyping();
    void dialogHiddenBeforeMainWindow();
    void frameOkActsAtPress();
    void frameTitleWidgetsInCallOrder();
    void frameStylePresetAppendsExtra();
    void waitBoxReturnsAfterJob();
    void waitBoxWaitsForBusyPool();
    void waitBoxDestructionWaitsForJob();
};

void TestDialogs::dialogCentresOverParent()
{
    // Declared before the dialog so that it is destroyed after it. The dialog on the stack then
    // leaves its parent window before that window deletes its children.
    KitScreen s;
    Dialog d(&s.win);
    d.resize(750, 370);
    d.show();
    // The centre of 1920 x 1080 for a 750 x 370 dialog: x = (1920 - 750) / 2 = 585, y = (1080 -
    // 370) / 2 = 355.
    QCOMPARE(d.pos(), QPoint(585, 355));
    QVERIFY(d.isWindow());

    // With no parent there is nothing to centre over, so showing must leave the position set by
    // hand alone.
    Dialog alone;
    alone.resize(750, 370);
    alone.move(10, 20);
    alone.show();
    QCOMPARE(alone.pos(), QPoint(10, 20));
}

void TestDialogs::dialogHideEndsTyping_data()
{
    QTest::addColumn<bool>("withTarget");
    QTest::newRow("field being typed into") << true;
    QTest::newRow("no keypad target") << false;
}

void TestDialogs::dialogHideEndsTyping()
{
    QFETCH(bool, withTarget);
    KitScreen s;
    Dialog d(&s.win);
    Edit field(0, &d);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    if (withTarget) {
        // The touch makes the field the keypad's target and gives the pad a parent, so hiding has
        // both to undo.
        QTest::mouseClick(&field, Qt::LeftButton);
        QCOMPARE(pCurEdit, &field);
    } else {
        // A parent set by hand while pCurEdit stays null: hiding must release the pad even when no
        // field is being typed into.
        gpNumPad->setParent(&s.win);
    }
    // Precondition for both rows: without a parent here, the null check after hide() would prove
    // nothing.
    QVERIFY(gpNumPad->parentWidget());

    d.hide();
    QCOMPARE(pCurEdit, nullptr);
    QCOMPARE(gpNumPad->parentWidget(), nullptr);
    QVERIFY(!gpNumPad->isVisible());
    QVERIFY(!field.hasFocus());
}

void TestDialogs::dialogHiddenBeforeMainWindow()
{
    // Boxes shown during the start, before the main window and its keypads.
    Dialog d;
    // No KitScreen exists in this test, so showing and hiding must get by without a main window.
    d.show();
    d.hide();
    QVERIFY(!d.isVisible());
}

void TestDialogs::frameOkActsAtPress()
{
    KitScreen s;
    CountingFrame counting(QStringLiteral("Network"), &s.win);
    counting.show();
    // Press and release are sent apart to pin down the moment: a handler bound to the whole click
    // would still count 0 here, one bound to both halves would count 2 after the release.
    QTest::mousePress(counting.okButton(), Qt::LeftButton);
    QCOMPARE(counting.calls, 1);
    QTest::mouseRelease(counting.okButton(), Qt::LeftButton);
    QCOMPARE(counting.calls, 1);

    CComp_DialogFrame frame(QStringLiteral("Network"), &s.win);
    QVERIFY(frame.isWindow());
    QVERIFY(frame.minimumSize() == QSize(1000, 800));
    frame.show();
    // The frame's own acceptDialog() runs here: the press alone hides the frame and sets the
    // result.
    QTest::mousePress(frame.okButton(), Qt::LeftButton);
    QVERIFY(!frame.isVisible());
    QCOMPARE(frame.result(), int(QDialog::Accepted));
    QTest::mouseRelease(frame.okButton(), Qt::LeftButton);
}

void TestDialogs::frameTitleWidgetsInCallOrder()
{
    CComp_DialogFrame frame(QStringLiteral("Card"));
    auto* a = new QLabel(QStringLiteral("a"));
    auto* b = new QLabel(QStringLiteral("b"));
    frame.addTitleWgt(a);
    frame.addTitleWgt(b);
    QHBoxLayout* l = frame.titleLayout;
    // Title label, stretch, a, b and OK make five items. Added widgets go in before OK and after
    // earlier ones, so OK stays at the right end.
    QCOMPARE(l->count(), 5);
    QCOMPARE(l->itemAt(0)->widget(), frame.titleLabel);
    QVERIFY(l->itemAt(1)->spacerItem());
    QCOMPARE(l->itemAt(2)->widget(), a);
    QCOMPARE(l->itemAt(3)->widget(), b);
    QCOMPARE(l->itemAt(4)->widget(), frame.okButton());

    frame.setTitleText(QStringLiteral("Card 2"));
    QCOMPARE(frame.titleLabel->text(), QStringLiteral("Card 2"));
}

void TestDialogs::frameStylePresetAppendsExtra()
{
    QPushButton b;
    // Colour and size are filled into the preset, and the extra rule comes last, where it wins
    // over an equally specific preset rule for the same property.
    CComp_DialogFrame::setStylePushButton(&b, QStringLiteral("#00BCD4"), 28,
                                          QStringLiteral("QPushButton{width:90px;}"));
    QCOMPARE(b.styleSheet(), QStringLiteral("QPushButton{outline:0px;border:none;font-size:28px;color:white;"
                                            "background-color:#00BCD4;}QPushButton:pressed{color:#ffffff;"
                                            "background:#f1c232;}QPushButton{width:90px;}"));
}

void TestDialogs::waitBoxReturnsAfterJob()
{
    int produced = 0;
    QElapsedTimer t;
    t.start();
    {
        // The box closes itself when the job is done; nothing in this test answers it.
        CComp_DiaWait box([&produced]() { produced = 42; });
        QCOMPARE(box.size(), QSize(64, 64));
        QCOMPARE(box.exec(), int(QDialog::Accepted));
        // Even a job that returns at once leaves the box up for about 100 ms.
        QVERIFY2(t.elapsed() >= 90, qPrintable(QString::number(t.elapsed())));
    }
    QCOMPARE(produced, 42);
}

void TestDialogs::waitBoxWaitsForBusyPool()
{
    QThreadPool* pool = QThreadPool::globalInstance();
    // The pool is shared by the whole process, so its limit is put back at the end.
    const int saved = pool->maxThreadCount();
    pool->setMaxThreadCount(2);
    QSemaphore release;
    QAtomicInt blockersDone = 0;
    for (int i = 0; i < 2; ++i)
        pool->start([&]() {
            // Each blocker holds one of the two pool threads until the semaphore is released,
            // which leaves none for the box's job.
            release.acquire();
            blockersDone.fetchAndAddOrdered(1);
        });

    QAtomicInt jobRan = 0;
    // Starts as true so that the test fails if the timer below never fires.
    bool ranBeforeRelease = true;
    {
        CComp_DiaWait box([&]() { jobRan.storeRelease(1); });
        // Fires inside the box's event loop after 400 ms, notes whether the job has run, then
        // frees both blockers with one permit each.
        QTimer::singleShot(400, &box, [&]() {
            ranBeforeRelease = jobRan.loadAcquire() == 1;
            release.release(2);
        });
        QCOMPARE(box.exec(), int(QDialog::Accepted));
    }
    QVERIFY(!ranBeforeRelease); // no free pool thread: the box stayed up
    QCOMPARE(jobRan.loadAcquire(), 1);
    // The blockers use local variables by reference, so they must have ended before this function
    // returns.
    pool->waitForDone();
    QCOMPARE(blockersDone.loadAcquire(), 2);
    pool->setMaxThreadCount(saved);
}

void TestDialogs::waitBoxDestructionWaitsForJob()
{
    QAtomicInt finished = 0;
    QElapsedTimer t;
    t.start();
    {
        // exec() is never called: the job starts without it, and leaving the block makes the
        // destructor wait for the job, which writes to a local variable.
        CComp_DiaWait box([&finished]() {
            QThread::msleep(300);
            finished.storeRelease(1);
        });
    }
    QCOMPARE(finished.loadAcquire(), 1);
    // 300 ms of job plus at least 50 ms more, so the box's minimum time counts here too.
    QVERIFY(t.elapsed() >= 350);
    // The job's queued finish went with the box.
    QCoreApplication::processEvents();
}

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"

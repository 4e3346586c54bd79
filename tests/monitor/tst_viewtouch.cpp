// Touches on the camera views of the whole window: a tile touched during an
// NG alarm sets the region editor's camera choice, a tap on a region in the
// editor changes nothing that a save would ask about, and a touch that
// brings the button bar back hides the numeric keypad.
#include <QMouseEvent>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QtTest>

#include "cyclewindow.h"
#include "dialogwatch.h"
#include "modalanswerer.h"
#include "monitor/drawroiwidget.h"
#include "monitor/indexbutton.h"
#include "vision/cammersingleton.h"
#include "widgets/indexbutton.h"
#include "widgets/edit.h"
#include "widgets/numberinput.h"

namespace {

void press(QWidget* view, QPoint p)
{
    QMouseEvent e(QEvent::MouseButtonPress, QPointF(p), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &e);
}

void release(QWidget* view, QPoint p)
{
    QMouseEvent e(QEvent::MouseButtonRelease, QPointF(p), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &e);
}

} // namespace

class TestViewTouch : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { CycleWindow::initProgram(); }
    void init();
    void cleanup() { f.reset(); }

    void tileTouchedDuringAlarmSetsTheEditorsCamera();
    void tapOnARegionIsNoChange();
    void barBroughtBackHidesTheKeypad();

private:
    std::unique_ptr<CycleWindow> f;
};

void TestViewTouch::init()
{
    f = std::make_unique<CycleWindow>();
    QVERIFY2(f->inst->isValid(), qPrintable(f->inst->error()));
    CycleWindow::setInputs(0);
}

void TestViewTouch::tileTouchedDuringAlarmSetsTheEditorsCamera()
{
    MoJuWizard* w = f->start(2);
    QVERIFY(w);
    w->show();
    DrawROIWidget& e = *w->drawROIWidget;
    f->setNG(1, 1, true);
    f->tick(1);
    QCOMPARE(w->alarmState, 2);
    QCOMPARE(gSource, 1);
    QCOMPARE(w->curCamera, 2); // tiled
    QCOMPARE(e.cameraCombo->currentIndex(), 2);

    press(w->camWidgets[0], QPoint(10, 10));
    QCOMPARE(w->curCamera, 0);
    QCOMPARE(e.cameraCombo->currentIndex(), 0);
    // "All Camera" chosen in the editor tiles the views again.
    e.cameraCombo->setCurrentIndex(2);
    QCOMPARE(w->curCamera, 2);
    CycleWindow::setInputs(0);
}

// A press on a region selects it; released without a move it is where it
// was: leaving the editor asks nothing and logs nothing.
void TestViewTouch::tapOnARegionIsNoChange()
{
    MoJuWizard* w = f->start(1);
    QVERIFY(w);
    w->show();
    CammerWidget& v = *w->camWidgets[0];
    QVERIFY(v.screenScaleX > 1.0f && v.width() > 400 && v.height() > 300);
    // A rectangle taught on the view as it shows the frame.
    for (CammerSingleton* m : {v.liveModel, v.editModel}) {
        m->roiCount[1] = 1;
        ClustomRect& r = m->rects[1][0];
        r.rect.setCoords(100, 100, 399, 299);
        r.setShowA(v.screenScaleX, v.screenScaleY);
        r.setImageRect();
    }
    DrawROIWidget& e = *w->drawROIWidget;
    w->alarmState = 3;
    e.Reset(false);
    QCOMPARE(gSource, 0);
    QCOMPARE(w->editDetect, 1);

    press(&v, QPoint(200, 200));
    release(&v, QPoint(200, 200));
    QVERIFY(v.editModel->rects[1][0].IsSelected());

    DialogWatch watch;
    ModalAnswerer::answerNext(false, 2000); // only should a question come
    e.SlotReturn();
    QCOMPARE(watch.shown, 0);
    QSqlQuery q(QSqlDatabase::database(QStringLiteral("dbRecord")));
    QVERIFY(q.exec(QStringLiteral("select count(*) from RECORD where recordtype = 'set'")));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toInt(), 0);
    QVERIFY(e.isHidden());
}

// The keypad is put away as its confirm key does it: hidden, and the field
// it typed into gives up the focus and stops being its target. (A press
// that reaches the window only hides the pad.)
void TestViewTouch::barBroughtBackHidesTheKeypad()
{
    MoJuWizard* w = f->start(1);
    QVERIFY(w);
    w->show();
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    Edit field(0, w);
    field.show();
    field.setFocus();
    QVERIFY(field.hasFocus());
    QCOMPARE(pCurEdit, &field);
    w->indexButton->hide();
    gpNumPad->show();
    QVERIFY(gpNumPad->isVisible());

    press(w->camWidgets[0], QPoint(10, 10));
    QVERIFY(w->indexButton->isVisible());
    QVERIFY(!gpNumPad->isVisible());
    QVERIFY(!field.hasFocus());
    QCOMPARE(pCurEdit, nullptr);
}

QTEST_MAIN(TestViewTouch)
#include "tst_viewtouch.moc"

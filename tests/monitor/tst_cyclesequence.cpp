// The moulding cycle's sequence without a window: what a consumed input
// does to the steps due, the position and the replay of a multi-detection
// sequence and to the cycle of the other modes, with and without the
// start's hold; how the hold ends; and the ways in and out of the state.
#include <QStringList>
#include <QtTest>
#include <memory>

#include "core/main.h"
#include "core/wizardpara.h"
#include "monitor/cyclesequence.h"

namespace {

// Multi-detection with one step per board input given ("0 2 3": step 0 on
// input 0, ...), each step on its own output (step 0 output 1, step 1
// output 3, the last step output 0), every output mode "cut self".
std::unique_ptr<WizardPara> multi(const QString& triggers, int order)
{
    auto p = std::make_unique<WizardPara>();
    p->sysFun = p->sysFunSaved = 3;
    p->isOrderdetect = order;
    const QStringList inputs = triggers.split(QLatin1Char(' '));
    p->detectNum = inputs.size();
    for (int i = 0; i < inputs.size(); ++i) {
        p->CurOutDetectNo[i] = i;
        p->CutOutputMode[i] = 1;
        for (int t = 0; t < 8; ++t)
            if (TriginNo[t] - 1 == inputs.at(i).toInt())
                p->CurDetectTrigin[i] = t;
    }
    p->CheckParamRange();
    return p;
}

// "pos 1 due 6 replay 2 hold": the position, the steps due (bit d: step d
// due on camera 1), the replay and whether the hold stands.
CycleSequence stateFrom(const QString& text)
{
    CycleSequence s;
    s.startCheckPending = false;
    const QStringList t = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (int i = 0; i < t.size(); ++i) {
        if (t.at(i) == QLatin1String("hold"))
            s.startCheckPending = true;
        else if (t.at(i) == QLatin1String("pos"))
            s.sequencePos = t.at(++i).toInt();
        else if (t.at(i) == QLatin1String("replay"))
            s.repeatInput = t.at(++i).toInt();
        else if (t.at(i) == QLatin1String("due"))
            for (int d = 0, bits = t.at(++i).toInt(nullptr, 16); d < 8; ++d)
                s.pendingCameras[d] = (bits >> d) & 1;
    }
    return s;
}

QString stateText(const CycleSequence& s)
{
    int due = 0;
    for (int d = 0; d < 8; ++d)
        if (s.pendingCameras[d])
            due |= 1 << d;
    return QStringLiteral("pos %1 due %2 replay %3").arg(s.sequencePos).arg(due, 0, 16).arg(s.repeatInput);
}

QString moveText(const CycleSequence::Move& m)
{
    QStringList t;
    if (m.opened)
        t << QStringLiteral("opened");
    if (m.endTick)
        t << QStringLiteral("end");
    if (m.step >= 0)
        t << QStringLiteral("step %1").arg(m.step);
    if (m.cut)
        t << QStringLiteral("cut %1").arg(m.cutOutputs, 0, 16);
    return t.isEmpty() ? QStringLiteral("nothing") : t.join(QLatin1Char(' '));
}

} // namespace

class TestCycleSequence : public QObject
{
    Q_OBJECT
private slots:
    void multiDetectionInput_data();
    void multiDetectionInput();
};

// One consumed input of a three-step sequence on one camera. The order
// rules: input 0 opens a closed cycle, the next step's input (or the
// replay) runs it, another input ends the tick; with the order free every
// input opens a cycle at the first step it triggers.
void TestCycleSequence::multiDetectionInput_data()
{
    QTest::addColumn<QString>("triggers");
    QTest::addColumn<int>("order");
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("input");
    QTest::addColumn<QString>("move");
    QTest::addColumn<QString>("after");

    const QString own = QStringLiteral("0 2 3");
    const QString shared = QStringLiteral("0 2 2");
    QTest::newRow("input 0 opens a closed cycle") << own << 1 << "pos 2" << 0 << "opened step 0 cut 2"
                                                  << "pos 0 due 7 replay -1";
    QTest::newRow("the next step's input runs it") << own << 1 << "pos 0 due 6" << 2 << "step 1 cut 8"
                                                   << "pos 1 due 6 replay -1";
    QTest::newRow("a later step's input is out of order") << own << 1 << "pos 0 due 6" << 3 << "end"
                                                          << "pos 0 due 6 replay -1";
    QTest::newRow("input 0 does not open an open cycle") << own << 1 << "pos 0 due 6" << 0 << "end"
                                                         << "pos 0 due 6 replay -1";
    QTest::newRow("the replay runs the next step") << shared << 1 << "pos 1 due 4 replay 2" << 2 << "step 2 cut 1"
                                                   << "pos 2 due 4 replay -1";
    QTest::newRow("any input runs the next step while a replay waits")
        << shared << 1 << "pos 1 due 4 replay 2" << 0 << "step 2 cut 1"
        << "pos 2 due 4 replay -1";
    QTest::newRow("no cycle open, no hold: a step's input does nothing") << own << 1 << "pos 2" << 3 << "nothing"
                                                                         << "pos 2 due 0 replay -1";
    QTest::newRow("order free: any input opens at its step") << own << 0 << "pos 0 due 6" << 3 << "opened step 2 cut 1"
                                                             << "pos 2 due 7 replay -1";
    QTest::newRow("order free: an input of no step opens, runs nothing") << own << 0 << "pos 2" << 1 << "opened"
                                                                         << "pos 2 due 7 replay -1";
    QTest::newRow("hold, no cycle open: a later step's input takes the sequence up")
        << own << 1 << "hold pos 2" << 3 << "opened step 2 cut 1"
        << "pos 2 due 4 replay -1";
    QTest::newRow("hold, no cycle open: a shared input takes up its first step")
        << shared << 1 << "hold pos 2" << 2 << "opened step 1 cut 8"
        << "pos 1 due 6 replay -1";
}

void TestCycleSequence::multiDetectionInput()
{
    QFETCH(QString, triggers);
    QFETCH(int, order);
    QFETCH(QString, before);
    QFETCH(int, input);
    QFETCH(QString, move);
    QFETCH(QString, after);
    const auto p = multi(triggers, order);
    CycleSequence s = stateFrom(before);
    const CycleSequence::Move m = s.takeInput(*p, gDNum, 1, input);
    QCOMPARE(moveText(m), move);
    QCOMPARE(stateText(s), after);
}

QTEST_MAIN(TestCycleSequence)
#include "tst_cyclesequence.moc"

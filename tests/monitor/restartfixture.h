#pragma once
// The window with the IO board simulator on its port, and a start of the
// program after a stop (a kill, a planned stop) on the same
// installation, the IO board simulator kept running across it: the window
// over two folder cameras of grey pictures ("the part in" is both cameras'
// mold check failing), the board on the port the window opens, and the
// output words the board receives from the first one after the start. A test
// class derives from it (beside QObject) and calls setUp and tearDown from
// its init and cleanup.

#include <QLabel>
#include <QStringList>
#include <QtTest>
#include <memory>

#include "cyclewindow.h"
#include "stats/resstatisticsparam.h"

class RestartFixture
{
protected:
    void setUp()
    {
        f = std::make_unique<CycleWindow>();
        QVERIFY2(f->inst->isValid(), qPrintable(f->inst->error()));
        CycleWindow::setInputs(0);
        sim = f->boardOnPort();
        QVERIFY(sim->isReady());
    }

    void tearDown()
    {
        sim.reset(); // stops the IO thread before the window goes
        f.reset();
        CycleWindow::setInputs(0);
    }

    // Ends the window as a kill does, or as a planned stop does.
    void stop(bool planned)
    {
        if (planned)
            ResStatisticsParam::flushInstance();
        f->closeWindow();
        CycleWindow::setInputs(0);
    }

    // The regions of a window just built taught again, before the first
    // tick can run, with the part in (both cameras' mold check failing) or not.
    void teachAgain(bool partIn)
    {
        f->teachAll();
        for (int c = 0; c < numCamera; ++c)
            f->setNG(c, 1, partIn);
    }

    // A new window on the same installation, with the regions taught again
    // and the part in (both cameras' mold check failing) or not; the board
    // holds `inputs` and forgets what it received; the IO thread runs.
    MoJuWizard* startAgain(int inputs, bool partIn)
    {
        sim->line(QByteArray("in ") + QByteArray::number(inputs));
        sim->line("reset");
        // The new run reads the board's word afresh: the inputs as they stand.
        CycleWindow::setInputs(inputs);
        MoJuWizard* w = f->buildWindow();
        teachAgain(partIn);
        gpControlIO->InitIOThread();
        return w;
    }

    // The words the board received, each run of one word shown once.
    QString boardWords() { return sim->receivedWords(); }

    // The text the window shows on the clamp held since the start, "" when
    // no such text is shown.
    static QString holdNotice(const MoJuWizard* w)
    {
        for (const QLabel* label : w->findChildren<QLabel*>())
            if (!label->isHidden() && label->text().contains(QStringLiteral("尚未检测")))
                return label->text();
        return QString();
    }

    std::unique_ptr<CycleWindow> f;
    std::unique_ptr<IoBoardSim> sim;
};

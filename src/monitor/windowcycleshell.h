#pragma once
// The main window as the shell the cycle engine steps through: a detection
// run on a camera view, the output word published to the IO board, and the
// region editor's edits stored before the machine releases an alarm.

#include <vector>

#include "cycle/cycleengine.h"

class MoJuWizard;

// What a step of the engine asks of the window while it runs: a detection
// on a camera view, and the output word on the IO board.
class WindowCycleShell : public Cycle::Shell
{
public:
    explicit WindowCycleShell(MoJuWizard* window) : w(*window) {}

    Cycle::Verdict detect(int camera, int detect, int recheckLeft) override;
    void publish(int word, int held) override;
    // Carried out at once, but region editing's login and the releases the
    // machine asks for (the editor's edits are stored first), which wait
    // for the step's end: both may ask a question, during which the cycle
    // runs on.
    void effect(const Cycle::Fx& fx) override;
    // The region editor holds edits of the alarm's page not stored: the
    // release asks whether to store them first.
    bool releaseAsks() override;

    // A step of the engine under way: the tick that comes meanwhile (a
    // question's event loop) waits for its end.
    bool stepping = false;
    // The effects that wait for the step's end.
    std::vector<Cycle::Fx> deferred;

private:
    MoJuWizard& w;
};

/*
 * Reads a machine state and answers what follows from it: the input word it holds, the checks its
 * cycle must pass, the output it waits for and whether it may close. Nothing here changes the
 * state; the answers come from the phase, the inputs given so far and the settings in `wiring`,
 * with `sysFun` picking the rule. readyToClose decides when the inputs are done, and awaitedOutput
 * falls back on it after ruling out the earlier waits.
 */
#include "machine.h"

#include "cycle/cyclerules.h"

namespace Explore {

namespace {

bool given(const Machine& m, int input)
{
    return (m.given >> input) & 1;
}

int sideInput(const Machine& m)
{
    return m.side ? 2 : 3;
}

int tableEnd(const Machine& m)
{
    return m.side ? 0 : 3;
}

} // namespace

bool ejectorDriven(const Cycle::Settings& w)
{
    return w.sysFun == 0 && w.isUse0 && !w.isNG0NoCut && !w.isNG0Pulse && !w.isOK0NotStop && !w.isNG0CutT &&
           !w.isNG1OK2;
}

const char* machineActName(MachineAct a)
{
    switch (a) {
    case MachineAct::OpenGood:
        return "machine opens";
    case MachineAct::OpenPartLeft:
        return "machine opens, a part left in";
    case MachineAct::OpenBadPart:
        return "machine opens, a bad product";
    case MachineAct::StartKey:
        return "start key";
    case MachineAct::SideSignal:
        return "side signal";
    case MachineAct::Eject:
        return "ejector pushes";
    case MachineAct::StepInput:
        return "step input";
    case MachineAct::Close:
        return "machine closes";
    }
    return "?";
}

int machineLevels(const Machine& m)
{
    if (m.phase == Machine::Closed)
        return 0;
    const Cycle::Settings& w = m.wiring;
    int levels = 0;
    switch (w.sysFun) {
    case 0:
        levels = 1 << 0;
        if (given(m, 2))
            levels |= 1 << 2;
        break;
    case 1:
        levels = 1 << 0;
        if (given(m, sideInput(m)))
            levels |= 1 << sideInput(m);
        break;
    case 2:
        levels = 1 << tableEnd(m);
        if (given(m, 2))
            levels |= 1 << 2;
        break;
    default:
        break; // the steps' inputs are pulses
    }
    return levels;
}

int requiredChecks(const Machine& m)
{
    const Cycle::Settings& w = m.wiring;
    if (w.sysFun == 3) {
        int bits = 0;
        for (int d = 0; d < w.steps && d < 8; ++d)
            if (w.detectEnable[d])
                bits |= 1 << d;
        return bits;
    }
    // Bit 1 is required in all these modes, bit 0 only with `isUse0`. The right side of a pair
    // mode has the next two bits, so 0x3 becomes 0xc.
    const int pair = w.isUse0 ? 0x3 : 0x2;
    if (Cycle::pairMode(w) && !m.side)
        return pair << 2;
    return pair;
}

bool readyToClose(const Machine& m)
{
    if (m.phase == Machine::Closed)
        return false;
    const Cycle::Settings& w = m.wiring;
    switch (w.sysFun) {
    case 0:
        // With or without the start key, an ejector-driven cycle is not done until the part has
        // been pushed out.
        if (ejectorDriven(w) && m.phase != Machine::Ejected)
            return false;
        return !w.isHalfAuto || given(m, 2);
    case 1:
        return given(m, sideInput(m));
    case 2:
        return !w.isHalfAuto || given(m, 2);
    default:
        return m.step >= w.steps;
    }
}

int awaitedOutput(const Machine& m)
{
    if (m.phase == Machine::Closed)
        return -1;
    const Cycle::Settings& w = m.wiring;
    if (w.sysFun == 0 && ejectorDriven(w) && m.phase != Machine::Ejected)
        return 1;
    // `step` has already moved past the input given, so the output is that of `step - 1`: with
    // three steps and `step` 1, index 0 is asked for. After the last step the close below applies.
    if (w.sysFun == 3 && m.step > 0 && m.step < w.steps)
        return Cycle::CycleRules::sequenceOutput(m.step - 1, w.steps);
    return readyToClose(m) ? 0 : -1;
}

} // namespace Explore

#pragma once
// The moulding machine as the monitor meets it, per machine mode. It makes
// only what a real installation makes:
//
// - Standard (mode 0): the mould opens (input 0 up while open). With
//   half-auto the operator's start key (input 2) follows. With the product
//   check the ejector pushes the part out once the ejector is permitted
//   (output 1 down). The machine closes once the close is permitted
//   (output 0 down); input 0 and the start key fall with the close.
// - Two-colour (mode 1): the mould opens (input 0), then the side's mould
//   signal comes (input 2 left, input 3 right); the sides alternate when
//   both are monitored.
// - Turntable (mode 2): the table stands at its left end (input 0 up) or
//   right end (input 3 up); half-auto gives the start key (input 2). Once
//   the transfer is permitted (output 0 down) the table turns: the end's
//   input falls and the other end's rises at the next cycle.
// - Multi-detection (mode 3): every step's input comes in its order, as a
//   short pulse; the machine goes on to the next step once the step's own
//   output is permitted, and closes after the last one.
//
// It never opens again before it closed. Each cycle runs by the set-up in
// force when it opened (the machine's wiring follows the panel's settings
// from the next cycle on). What it finds in the mould (a part left in, a
// bad product) is chosen when it opens.

#include <cstdint>
#include <string>

#include "cycle/cyclesettings.h"

namespace Explore {

struct Machine
{
    enum Phase : std::uint8_t
    {
        Closed,  // the mould closed (or the table turning)
        Opening, // open, giving the inputs of its cycle
        Ejected, // standard mode with the product check: the part pushed out
    };
    std::uint8_t phase = Closed;
    // Pair modes: the side (1 left, 0 right) of the mould that opens next
    // or stands open.
    std::uint8_t side = 1;
    // Inputs given in this cycle: bit i.
    std::uint16_t given = 0;
    // Multi-detection: the step whose input comes next.
    std::uint8_t step = 0;
    // Cycles closed so far.
    std::uint16_t closes = 0;
    // The set-up this cycle runs by.
    Cycle::Settings wiring;
};

// One thing the machine can do next.
enum class MachineAct : std::uint8_t
{
    OpenGood,     // opens; the mould and the product are fine
    OpenPartLeft, // opens with a part left in the mould (the mold check fails)
    OpenBadPart,  // opens with a bad product (the product check fails)
    StartKey,     // half-auto: the start key
    SideSignal,   // two-colour: the side's mould signal
    Eject,        // standard with the product check: the ejector pushes
    StepInput,    // multi-detection: the next step's input pulse
    Close,        // closes (turns the table) once permitted, the safety door shut
};

const char* machineActName(MachineAct a);

// The input word the machine holds now (bit i: input i up).
int machineLevels(const Machine& m);

// The detections (bit d) the cycle that stands open must pass before the
// close (modes 0 to 2: the side's pair; multi-detection: every step).
int requiredChecks(const Machine& m);

// The output (0 to 8) the machine waits for before its next move, -1 none.
int awaitedOutput(const Machine& m);

// Standard mode: the ejector waits for its permit (the product check
// drives it).
bool ejectorDriven(const Cycle::Settings& w);

// Whether the machine is done with its inputs and waits to close.
bool readyToClose(const Machine& m);

} // namespace Explore

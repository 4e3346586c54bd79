#pragma once
// The sides of the two-sided machine modes (1 two-colour, 2 turntable),
// where detections 0 and 1 belong to the left mould and 2 and 3 to the
// right one: the side a start takes, the side a turntable standing at one
// end shows, and the mould signal an NG alarm of the product check keeps
// for after its release. Plain functions of the parameter set; the main
// window's cycle applies them. Sides as `MoJuWizard::leftSide` holds them:
// 1 left, 0 right.

#include "cycle/cyclesettings.h"

namespace Cycle {

namespace PairSides {

// The side in force at a start: the one side the machine runs
// (`isLeftR` 0, or 4 and more: left; 1: right), else the side stored at
// the stop.
int sideAtStart(const Settings& p, int stored);

// A turntable running both sides stands at the left end (input 0) or the
// right end (input 3): the side of the one end input that stands;
// `current` when neither or both stand, and in every other mode or side
// setting.
int standingTableSide(const Settings& p, bool input0, bool input3, int current);

// The input an NG alarm of detection `detect` keeps, of the inputs
// `latched` (0 to 3) that came during it, to act on once the alarm is
// released; -1 none. Only a product check's alarm keeps one: input 2
// (the mould signal of modes 0 and 3, the left mould's of the two-colour
// machine, the turntable's start key) and, on the two-colour machine, the
// right mould's input 3 unless input 3 releases the alarm
// (`isInput4NocheckCur`).
int keptInput(const Settings& p, int detect, const bool* latched);

} // namespace PairSides

} // namespace Cycle

#pragma once
// The operator at the panel, as the explorer lets him act at any moment:
//
// - takes a manual snapshot of any detection in use;
// - mends the mould (takes the part out, throws the bad product away): the
//   checks find it fine from then on;
// - during an NG alarm releases it by each of the panel's ways: the region
//   editor's re-check, "Don't Detect" for every camera or for one camera
//   (then a re-check), the release button on input 3 where it is wired;
// - opens and closes the safety door (input 1 falls, then rises);
// - confirms the production quota's box;
// - stops and starts detection on the panel (answering yes);
// - applies settings on the panel (its Confirm and yes), one change at a
//   time: the side, half-auto, the product check, the options of the
//   outputs, the number of steps, a delay.
//
// Each act names what it does in the trace and, where the cycle harness
// has a token for it, in a CycleScript row.

#include <cstdint>
#include <string>
#include <vector>

#include "cycle/cyclesettings.h"

namespace Explore {

enum class OperatorAct : std::uint8_t
{
    Snapshot,      // arg: the detection
    Mend,          // the part taken out, the product thrown away
    ReCheck,       // the region editor's re-check of the alarm
    DontDetect,    // "Don't Detect" for every camera
    DontDetectOne, // "Don't Detect" for camera 1, then its re-check
    Input3,        // the release button wired to input 3
    DoorOpen,      // the safety door opens (input 1 falls)
    DoorClose,     // and closes (input 1 rises)
    ConfirmQuota,
    Stop,  // the panel's stop, answered yes
    Start, // the panel's start
    Apply, // arg: the change (settingChanges)
};

// A change the operator may apply on the panel: its name and what it does
// to the settings (false: it changes nothing in this set-up). `rows`: the
// multi-detection IO rows' trigger choices (step i uses row i).
struct SettingChange
{
    const char* name;
    bool (*apply)(Cycle::Settings& s, const int (&rows)[8]);
};

// The steps' tables of `s` derived from its mode as the IO page derives
// them (multi-detection: step i on row i).
void deriveFor(Cycle::Settings& s, const int (&rows)[8]);

// The changes of the cycle page the explorer's operator applies.
const std::vector<SettingChange>& settingChanges();

const char* operatorActName(OperatorAct a);

} // namespace Explore

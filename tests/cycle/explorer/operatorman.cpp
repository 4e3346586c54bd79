/*
 * Changes settings as an operator could on the panel and names the operator's acts. Each entry of
 * the change table edits the settings in place and returns true, or returns false and leaves them
 * alone where the change does not apply. Entries that alter the side, half-auto, the product check
 * or the step count then run deriveFor, which rebuilds the step data through Cycle::deriveSteps;
 * the others write their own field only.
 */
#include "operatorman.h"

#include <algorithm>
#include <iterator>

namespace Explore {

namespace {

// Any non-zero value becomes 0. The result is always true, so an entry can end with this call.
bool flip(int& v)
{
    v = v ? 0 : 1;
    return true;
}

} // namespace

void deriveFor(Cycle::Settings& s, const int (&rows)[8])
{
    const int identity[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    // Without a fixed order a step is known by its own input: the operator
    // gives a step added a trigger no other step has (two steps on one
    // input leave the later one never run, a set-up the explorer keeps out).
    int own[8];
    // Works on a copy, so the caller's rows keep their triggers and a later change starts from
    // them again.
    std::copy(std::begin(rows), std::end(rows), own);
    if (s.sysFun == 3 && !s.isOrderdetect)
        for (int j = 1; j < s.steps && j < 8; ++j)
            for (int k = 0; k < j; ++k)
                if (own[k] == own[j]) {
                    // Takes the lowest number no earlier step uses. The j earlier steps cannot
                    // fill all of 0 to j, so the search ends: rows 0, 0, 1 become 0, 1, 1 and then
                    // 0, 1, 2.
                    int free = 0;
                    while (std::find(own, own + j, free) != own + j)
                        ++free;
                    own[j] = free;
                    break;
                }
    Cycle::deriveSteps(s, s.steps, identity, own);
}

const std::vector<SettingChange>& settingChanges()
{
    static const std::vector<SettingChange> changes = {
        {"side",
         [](Cycle::Settings& s, const int(&rows)[8]) {
             if (!Cycle::pairMode(s))
                 return false;
             // Goes round through 0, 1, 2 and back to 0.
             s.isLeftR = (s.isLeftR + 1) % 3;
             deriveFor(s, rows);
             return true;
         }},
        {"half-auto",
         [](Cycle::Settings& s, const int(&rows)[8]) {
             if (s.sysFun == 1 || s.sysFun == 3)
                 return false;
             flip(s.isHalfAuto);
             deriveFor(s, rows);
             return true;
         }},
        {"product check",
         [](Cycle::Settings& s, const int(&rows)[8]) {
             if (s.sysFun == 3)
                 return false;
             flip(s.isUse0);
             deriveFor(s, rows);
             return true;
         }},
        {"isNG0NoCut",
         [](Cycle::Settings& s, const int(&)[8]) {
             if (s.sysFun != 0 || !s.isUse0)
                 return false;
             return flip(s.isNG0NoCut);
         }},
        {"steps",
         [](Cycle::Settings& s, const int(&rows)[8]) {
             if (s.sysFun != 3)
                 return false;
             s.steps = s.steps == 2 ? 3 : 2;
             deriveFor(s, rows);
             return true;
         }},
        {"mold check delay",
         [](Cycle::Settings& s, const int(&)[8]) {
             const int last = Cycle::lastStep(s);
             // A delay of 1 becomes 3 and any other becomes 1, so the value changes every time: 0
             // goes to 1, then 3, then 1.
             s.trigInDelay[last] = s.trigInDelay[last] == 1 ? 3 : 1;
             return true;
         }},
    };
    return changes;
}

const char* operatorActName(OperatorAct a)
{
    switch (a) {
    case OperatorAct::Snapshot:
        return "snapshot";
    case OperatorAct::Mend:
        return "mould mended";
    case OperatorAct::ReCheck:
        return "re-check";
    case OperatorAct::DontDetect:
        return "Don't Detect";
    case OperatorAct::DontDetectOne:
        return "Don't Detect camera 1";
    case OperatorAct::Input3:
        return "release button (input 3)";
    case OperatorAct::DoorOpen:
        return "safety door opens";
    case OperatorAct::DoorClose:
        return "safety door closes";
    case OperatorAct::ConfirmQuota:
        return "quota confirmed";
    case OperatorAct::Stop:
        return "stop on the panel";
    case OperatorAct::Start:
        return "start on the panel";
    case OperatorAct::Apply:
        return "settings applied";
    }
    return "?";
}

} // namespace Explore

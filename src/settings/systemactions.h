#pragma once
// The fixed orders of the settings panel's system buttons: power off or
// restart, language change, exit, clock and touch calibration. The panel
// supplies the steps (its questions, the operation record, applying and
// saving the parameters, the flush); the shell commands go through the
// command runner. Declined questions change nothing, and neither does a
// save that was refused or failed (the panel has told the operator and
// keeps the edits): the action stops there.

#include <QString>
#include <functional>

#include "platform/systemclock.h"

struct SystemSteps
{
    std::function<bool(int textId)> ask; // the shared yes/no box; true for yes
    // The login that pressed the button is still logged in with its rights:
    // asked after each question that decides the action (power off, the
    // language, exit, the clock), so that an answer given for a login that
    // ended does nothing. The questions after the confirmation, which logs
    // out, only choose how the decided action ends.
    std::function<bool()> held;
    std::function<void(int textId)> record; // operation record of type "operate"
    std::function<bool()> applyAndSave;     // the panel's accept(), then gpWPara into PARAM.db; false
                                            // when refused or not stored
    // applyAndSave, gpWPara stored with UI language `language`, which it does not put in force
    std::function<bool(int language)> applyAndSaveLanguage;
    std::function<void()> stopWatchdog;            // StopWTD
    std::function<void()> flushAll;                // MoJuWizard::FLushAll
    std::function<void(int textId)> tell;          // the shared message box, modal
    std::function<void()> stopCameras;             // CameraStop, CameraClose of every camera view
    std::function<void(int status)> exitProcess;   // Exit
    std::function<void(int language)> setLanguage; // gLan
    std::function<bool()> editTime;                // the clock dialog; true when confirmed
    std::function<void(int ms)> sleep;
    // "date -s", then "hwclock --systohc" (SystemClock::set)
    std::function<SystemClock::SetResult()> setClock;
    // the shared message box, modal: a clock not set, or set but not kept
    std::function<void(SystemClock::SetResult)> tellClock;
};

namespace SystemActions {

// Asks 291 (held); applies and saves, records 292, flushes; asks 293: yes
// "reboot", otherwise "init 0".
void shutDown(const SystemSteps& steps);
// Ignored when the index equals the current language or lies outside
// [0, count). Asks 318 (held), applies and saves the set with the new language,
// records 319 in the old language, sets the new language, flushes,
// "reboot". True when it restarted. The new language is in force only
// once stored: every box and record before, a failed save's included, is
// in the language in force.
bool changeLanguage(const SystemSteps& steps, int language, int current, int count);
// Asks 294 (held); records 295, applies and saves, tells 296, stops the cameras,
// exits with status 0 (no flush).
void exitProgram(const SystemSteps& steps);
// The clock dialog, then asks 402 (both held); sets the clock, records 401, applies and
// saves, flushes, waits 1 s, "reboot". A clock the system refused is told
// and ends the action (nothing saved or recorded); a clock set whose
// hardware clock could not take it is recorded, applied and saved, then
// told, without the restart, which would bring the old time back from the
// hardware clock.
void modifyTime(const SystemSteps& steps);
// "./tsc" until it ends, the flush of the databases, "reboot"; no question.
void calibrate(const SystemSteps& steps);

} // namespace SystemActions

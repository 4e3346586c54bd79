#include "settings/systemactions.h"

#include "platform/commandrunner.h"

namespace SystemActions {

namespace {

// The touch-calibration tool runs until the operator has finished it.
const int kCalibrationWaitMs = 24 * 60 * 60 * 1000;

void flush(const SystemSteps& steps)
{
    steps.stopWatchdog();
    steps.flushAll();
}

void shell(const char* command)
{
    CommandRunner::instance().system(QString::fromLatin1(command));
}

} // namespace

void shutDown(const SystemSteps& steps)
{
    if (!steps.ask(291) || !steps.held() || !steps.applyAndSave())
        return;
    steps.record(292);
    flush(steps);
    shell(steps.ask(293) ? "reboot" : "init 0");
}

bool changeLanguage(const SystemSteps& steps, int language, int current, int count)
{
    if (language == current || language < 0 || language >= count)
        return false;
    if (!steps.ask(318) || !steps.held())
        return false;
    if (!steps.applyAndSaveLanguage(language))
        return false;
    // Recorded once stored, in the language still in force.
    steps.record(319);
    steps.setLanguage(language);
    flush(steps);
    shell("reboot");
    return true;
}

void exitProgram(const SystemSteps& steps)
{
    if (!steps.ask(294) || !steps.held())
        return;
    if (!steps.applyAndSave())
        return;
    steps.record(295);
    steps.tell(296);
    steps.stopCameras();
    steps.exitProcess(0);
}

void modifyTime(const SystemSteps& steps)
{
    if (!steps.editTime() || !steps.held())
        return;
    if (!steps.ask(402) || !steps.held())
        return;
    const SystemClock::SetResult set = steps.setClock();
    if (set == SystemClock::SetResult::NotSet) {
        steps.tellClock(set);
        return;
    }
    // The clock is changed: recorded while the account that changed it is
    // still logged in (applying the settings logs it out).
    steps.record(401);
    if (!steps.applyAndSave())
        return;
    if (set == SystemClock::SetResult::NotKept) {
        steps.tellClock(set);
        return;
    }
    flush(steps);
    steps.sleep(1000);
    shell("reboot");
}

void calibrate(const SystemSteps& steps)
{
    CommandRunner::instance().run(QStringLiteral("./tsc"), {}, kCalibrationWaitMs);
    steps.flushAll();
    shell("reboot");
}

} // namespace SystemActions

#pragma once
// The IO board from the start of the program: the port opened and polled,
// and the outputs the start holds (the clamp cut, the outputs of an NG alarm
// or a production quota that stood at the stop) on the board, as the
// program's first act, before the application object and everything after
// it. The board never keeps the last run's permit while the start works or
// waits for the operator, and what the machine signals meanwhile is kept
// for the first cycle tick. The main window takes the port over (it becomes
// the port's parent) and replaces the start's outputs with its own word
// once it is whole.

struct StandingState;
class WizardPara;

// The outputs (bit n: output n) the start holds for `kept`, with the
// parameter set `p` and `dnum` detections.
int startHeldOutputs(const StandingState& kept, const WizardPara& p, int dnum);

// Opens the board's port unless it is open (gpControlIO), writes the
// start's outputs to the board at once and starts the IO thread; then
// publishes them with the parameter set in force: gpWPara, or while the
// parameters are not read yet the set stored in "PARAM.db", read straight
// without waiting for a lock (ParameterManager::readStored), else the
// default set (its port and output polarity). Called again once they are
// read, it publishes the word again with them, and moves the link to the
// port they name when it was opened on another.
void startBoardLink();

#pragma once
// The IO board from the start of the program: the port opened and polled,
// and the outputs the start holds (the clamp cut, the outputs of an NG alarm
// or a production quota that stood at the stop) on the board, before any
// question, box or long wait of the start. The board never keeps the last
// run's permit while the start waits for the operator, and what the
// machine signals meanwhile is kept for the first cycle tick. The main
// window takes the port over (it becomes the port's parent) and replaces
// the start's outputs with its own word once it is whole.

struct StandingState;
class WizardPara;

// The outputs (bit n: output n) the start holds for `kept`, with the
// parameter set `p` and `dnum` detections.
int startHeldOutputs(const StandingState& kept, const WizardPara& p, int dnum);

// Opens the board's port unless it is open (gpControlIO), starts the IO
// thread and its stamps until the first tick (ControlPort::
// stampUntilFirstTick), and publishes the start's outputs with the
// parameter set in force: gpWPara, or the default set while the parameters
// are not read yet (its port and output polarity). Called again once they
// are read, it publishes the word again with them.
void startBoardLink();

#pragma once
// The IO board from the start of the program: the port opened and polled,
// and the outputs the start holds (the clamp cut, the outputs of an NG alarm
// or a production quota that stood at the stop) on the board, as the
// program's first act, before the application object and everything after
// it. The board never keeps the last run's permit while the start works or
// waits for the operator, and what the machine signals meanwhile is kept
// for the first cycle tick. The main window takes the port over (it becomes
// the port's parent) and replaces the start's outputs with its own word
// once it is whole. The first word never rests on a guessed port or
// polarity: without the stored set nor a settled wiring file
// (monitor/boardwiring.h) nothing is sent until the parameters are read.

struct BoardWiring;
struct StandingState;

// The outputs (bit n: output n) the start holds for `kept` with `wiring`.
int startHeldOutputs(const StandingState& kept, const BoardWiring& wiring);

// Opens the board's port unless it is open (gpControlIO), writes the
// start's outputs to the board at once and starts the IO thread; then
// publishes them with the parameter set in force: gpWPara, or while the
// parameters are not read yet the set stored in "PARAM.db", read straight
// without waiting for a lock (ParameterManager::readStored, which rolls
// back a write cut short), else the port and output wiring kept in the
// wiring file. When none of them is known the port stays closed and the
// board gets nothing (its own state stands); the start's wait for the
// parameters says so. Called again once they are read, it publishes the
// word again with them (opening the port now when it stayed closed), moves
// the link to the port they name when it was opened on another, and keeps
// their wiring in the wiring file.
void startBoardLink();

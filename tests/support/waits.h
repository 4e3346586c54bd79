#pragma once
// The limit of a test's waits for what happens on its own (QTRY_*). A wait
// ends as soon as its condition holds, so the limit only bounds a failing
// test; it is generous because a loaded machine running the sanitized build
// can take many times longer than a quiet one.
constexpr int kWaitMs = 60000;
// The same for a whole program (the sanitized monitor) to start up or to
// end: tens of seconds each on a loaded machine.
constexpr int kProgramWaitMs = 180000;

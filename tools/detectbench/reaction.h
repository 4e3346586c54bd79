#pragma once
// The moulding cycle's reaction time (see reaction.cpp).

// Milliseconds over the cycles run.
struct ReactionSpread
{
    double median = 0;
    double p95 = 0;
    double worst = 0;
};

struct ReactionFigures
{
    ReactionSpread cut;    // the input's rise to the board showing the clamp cut
    ReactionSpread permit; // the input's rise to the board showing the permit after the OK
};

// Runs `cycles` cycles with `cameras` folder cameras, with `load` threads
// spinning beside the program the whole time; false when the installation,
// the simulator or a cycle failed.
bool reactionBench(int cameras, int cycles, int load, ReactionFigures* figures);

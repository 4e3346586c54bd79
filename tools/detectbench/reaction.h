#pragma once
// The moulding cycle's reaction time (see reaction.cpp).

struct ReactionFigures
{
    double median = 0; // ms
    double worst = 0;  // ms
};

// Runs `cycles` cycles with `cameras` folder cameras; false when the
// installation, the simulator or a cycle failed.
bool reactionBench(int cameras, int cycles, ReactionFigures* figures);

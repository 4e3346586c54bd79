#pragma once
// The set-ups the explorer runs the cycle on: per machine mode, rows of the
// options that shape a cycle, written as the cycle harness's set-up text
// ("name=v name[i]=v ..."), so that a failing sequence prints as a row of
// the table tests. Delays and pulses are a few tenths long.

#include <string>
#include <vector>

#include "cycle/cyclesettings.h"

namespace Explore {

struct SetUp
{
    std::string name;
    std::string text; // the harness's set-up text
    int cameras = 1;
};

// The rows of machine mode `mode` (0 to 3) walked exhaustively.
const std::vector<SetUp>& setUpsOf(int mode);

// The settings a set-up text gives (the steps derived as the panel derives
// them); `rows`: the multi-detection IO rows' trigger choices. False and
// `bad` on a name it does not know.
bool settingsOf(const std::string& text, int cameras, Cycle::Settings& out, int (&rows)[8], std::string* bad);

} // namespace Explore

#pragma once
// Names of the machine's digital inputs and outputs as the screens show
// them, and the names offered for the selectable signals of working mode 3.

#include <QString>

// The IO names on screen. Modes 0..2: entries 0..3 inputs 1..4, 4..7
// outputs 1..4. Mode 3: entries 0..8 inputs 1..9, 9..17 outputs 1..9.
extern QString gaName[18];

// Names offered for the selectable inputs (16) and outputs (14) in working
// mode 3, by language (column = gLan), UTF-8.
constexpr int kInNameCount = 16;
constexpr int kOutNameCount = 14;
extern const char* const gInName[kInNameCount][4];
extern const char* const gOutName[kOutNameCount][4];

// The mode-3 names as QString; an index outside the table or a language
// outside 0..3 gives an empty name.
QString inputSignalName(int index, int lan);
QString outputSignalName(int index, int lan);

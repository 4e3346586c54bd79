#pragma once
// The settings the moulding cycle runs on, taken from a parameter set.

#include "cycle/cyclesettings.h"

class WizardPara;

// `p`'s values for a cycle of `steps` detections (gDNum) on `cameras` cameras.
Cycle::Settings cycleSettingsOf(const WizardPara& p, int steps, int cameras);

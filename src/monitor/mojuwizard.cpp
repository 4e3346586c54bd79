#include "monitor/mojuwizard.h"

// --- touch keypads (widget kit) ---
NumberInput* gpNumPad = nullptr;
NumCharInput* gpNumCharPad = nullptr;
// --- end touch keypads ---

MoJuWizard::MoJuWizard(QWidget* parent) : QWidget(parent) {}

// ---- Shared boxes ----
WarnBox* gpWarnBox = nullptr;

// ---- used by the detection engine (CammerRecong) ----
int gisColor = 0;
int gisGrayHue = 0;
int gTempNum = 0;
// ---- end detection engine ----

// --- IO board link ---
// The cycle tick itself belongs to the moulding cycle; until it is built an
// input change has nothing to run.
void MoJuWizard::Run() {}
// --- end IO board link ---

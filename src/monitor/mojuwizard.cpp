#include "monitor/mojuwizard.h"

// --- touch keypads (widget kit) ---
NumberInput* gpNumPad = nullptr;
NumCharInput* gpNumCharPad = nullptr;
// --- end touch keypads ---

MoJuWizard::MoJuWizard(QWidget* parent) : QWidget(parent) {}

// ---- Shared boxes ----
WarnBox* gpWarnBox = nullptr;

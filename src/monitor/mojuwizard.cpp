#include "monitor/mojuwizard.h"

MoJuWizard::MoJuWizard(QWidget* parent) : QWidget(parent) {}

// --- IO board link ---
// The cycle tick itself belongs to the moulding cycle; until it is built an
// input change has nothing to run.
void MoJuWizard::Run() {}
// --- end IO board link ---

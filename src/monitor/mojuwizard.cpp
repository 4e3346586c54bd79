#include "monitor/mojuwizard.h"

MoJuWizard::MoJuWizard(QWidget* parent) : QWidget(parent) {}

// ---- Shared boxes ----
WarnBox* gpWarnBox = nullptr;

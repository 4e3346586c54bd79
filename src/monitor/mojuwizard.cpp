#include "monitor/mojuwizard.h"

MoJuWizard::MoJuWizard(QWidget* parent) : QWidget(parent) {}

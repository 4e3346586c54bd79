#include "settings/networksettingdialog.h"

QWidget* gpNetDialog = nullptr;

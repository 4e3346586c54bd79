#pragma once
// The network settings dialog.

#include <QWidget>

class NetworkSettingDialog;

// The one network settings dialog, created on first use by the settings
// panel and kept afterwards; null before. Edit fields placed with flag 0x20
// show their keypad in this dialog's coordinates.
extern QWidget* gpNetDialog;

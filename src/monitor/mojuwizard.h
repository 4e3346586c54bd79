#pragma once
// The main window: owns the screens, the timers and the moulding cycle.

#include <QWidget>

class MoJuWizard : public QWidget
{
    Q_OBJECT
public:
    explicit MoJuWizard(QWidget* parent = nullptr);

    // --- used by the parameter set (special features) ---
    // While true the cycle saves every analysed frame as a test image;
    // not stored with the parameters, so off at every start.
    bool isSaveMode = false;
    // --- end parameter set ---
};

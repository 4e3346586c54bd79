#pragma once
// The main window: owns the screens, the timers and the moulding cycle.

#include <QWidget>

class WarnBox;

class MoJuWizard : public QWidget
{
    Q_OBJECT
public:
    explicit MoJuWizard(QWidget* parent = nullptr);

    // ---- Region editing state used by the camera views' region models ----
    int editDetect = 0; // detection step selected in the region editor (0 to 7)
    // ---- end region editing state ----
};

// ---- Shared boxes, created early by the main window; null before ----
extern WarnBox* gpWarnBox;

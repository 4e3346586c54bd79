#pragma once
// The main window: owns the screens, the timers and the moulding cycle.

#include <QWidget>

class MoJuWizard : public QWidget
{
    Q_OBJECT
public:
    explicit MoJuWizard(QWidget* parent = nullptr);
};

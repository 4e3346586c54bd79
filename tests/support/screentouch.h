#pragma once
// Whether a touch reaches what it lands on: for every visible, enabled
// control under a root (buttons, check boxes, combo boxes, line edits,
// sliders, spin boxes, lists and tables), the widget that the control's
// window finds at the centre of the control's visible part
// (QWidget::childAt, as a touch is delivered) must be the control or inside
// it. A control that another widget lies over cannot be touched there.

#include <QStringList>

class QWidget;

// One line per control that a touch at its centre does not reach, naming
// the control, the point and the widget that takes the touch; empty when
// every control takes its touches.
QStringList coveredControls(QWidget* root);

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

class QPoint;

// A touch at a point of the screen as the panel gives it, on the X11
// platform (support/on-panel-screen.sh): the X server delivers it to the
// window that lies on top there (xdotool through the XTest extension), and
// the program handles it as any touch, a window that a modal widget blocks
// taking nothing. Returns once the program has handled the release; false
// when the touch reached none of its windows.
bool touchScreen(const QPoint& at);
// The top-level widget whose window the X server has on top at a point of
// the screen, null when none of the program's.
QWidget* windowOnTop(const QPoint& at);
// The centre of a widget where it stands on the screen.
QPoint screenCentre(const QWidget* w);

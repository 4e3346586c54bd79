#pragma once
// The message and yes-or-no boxes of the camera manager's start-up
// questions, run modally on the widget kit's WarnBox and ChooseBox.

#include <QString>

namespace CameraBoxes {

// A message with one confirm button.
void warn(const QString& text);
// A yes-or-no question the size of the screen; true on yes.
bool ask(const QString& text);

} // namespace CameraBoxes

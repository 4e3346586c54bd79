#pragma once
// The message and yes-or-no boxes of the camera manager's start-up
// questions, run modally. They use the widget kit's WarnBox and ChooseBox
// where the build has them, and a plain dialog of the same behaviour
// otherwise, so the callers never change.

#include <QString>

namespace CameraBoxes {

// A message with one confirm button.
void warn(const QString& text);
// A yes-or-no question the size of the screen; true on yes.
bool ask(const QString& text);

} // namespace CameraBoxes

#include "vision/cameraboxes.h"

#include "core/main.h"
#include "widgets/warnbox.h"

namespace CameraBoxes {

void warn(const QString& text)
{
    WarnBox box(nullptr);
    box.setText(text);
    box.exec();
}

bool ask(const QString& text)
{
    ChooseBox box(nullptr, gShowW, gShowH);
    box.setText(text);
    return box.exec() == QDialog::Accepted;
}

} // namespace CameraBoxes

/*
 * Shows a parentless box and blocks in exec() until it closes; ask() logs before and after, so the
 * log shows a program waiting for its operator.
 */
#include "vision/cameraboxes.h"

#include <QtDebug>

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
    qInfo().noquote() << "camera question waits for the operator:" << text.simplified();
    ChooseBox box(nullptr, gShowW, gShowH);
    box.setText(text);
    const bool yes = box.exec() == QDialog::Accepted;
    qInfo("camera question answered %s", yes ? "yes" : "no");
    return yes;
}

} // namespace CameraBoxes

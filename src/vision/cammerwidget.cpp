#include "vision/cammerwidget.h"

CammerWidget::CammerWidget(QWidget* parent) : QWidget(parent)
{
    for (int s = 0; s < 8; ++s)
        for (int r = 0; r < 100; ++r) {
            roiOK[s][r] = true;
            roiValue[s][r] = 0;
        }
}

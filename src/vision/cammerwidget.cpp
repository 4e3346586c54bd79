#include "vision/cammerwidget.h"

CammerWidget::CammerWidget(QWidget* parent) : QWidget(parent) {}

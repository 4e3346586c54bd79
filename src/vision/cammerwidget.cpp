#include "vision/cammerwidget.h"

#include <QDebug>

#include "vision/cameramanager.h"

int gisColor = 0;
int gisGrayHue = 0;
int gTempNum = 0;

CammerWidget::CammerWidget(QWidget* parent) : QWidget(parent)
{
    clearVerdicts();
}

CammerWidget::CammerWidget(QWidget* parent, int index, _cameraInfo info) : QWidget(parent), cameraInfo(info)
{
    clearVerdicts();
    cameraIndex = index;
    for (CameraInterface* plugin : CameraManager::getInstance()->pluginsCopy()) {
        if (plugin->PluginKey() != info.pluginKey)
            continue;
        camera.reset(plugin->CreateCamera(info));
        break;
    }
    if (!camera) {
        qWarning() << "camera" << index << "has no plug-in" << info.pluginKey;
        return;
    }
    isWorking = camera->Open();
    if (isWorking)
        camera->StartGrab();
    qInfo() << "camera" << index << info.serial() << (isWorking ? "open" : "did not open");
}

CammerWidget::~CammerWidget()
{
    if (camera && camera->IsWorking()) {
        camera->StopGrab();
        camera->Close();
    }
}

void CammerWidget::clearVerdicts()
{
    for (int s = 0; s < 8; ++s)
        for (int r = 0; r < 100; ++r) {
            roiOK[s][r] = true;
            roiValue[s][r] = 0;
        }
}

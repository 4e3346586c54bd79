#include "accounts/accountmanager.h"

#include <QDebug>

#include "platform/clock.h"
#include "vision/camerainterface.h"
#include "vision/cameramanager.h"

AccountManager* AccountManager::_instance = nullptr;

AccountManager::AccountManager(QObject* parent) : QObject(parent)
{
    autoLogoutTimer = new QTimer(this);
    if (!_instance)
        _instance = this;
}

AccountManager::~AccountManager()
{
    if (_instance == this)
        _instance = nullptr;
}

AccountManager* AccountManager::getInstance()
{
    if (!_instance)
        _instance = new AccountManager();
    return _instance;
}

void AccountManager::init()
{
    if (faceLoginOn)
        CameraManager::getInstance()->findFaceCamera();
    autoLogoutTimer->setSingleShot(true);
    connect(autoLogoutTimer, &QTimer::timeout, this, &AccountManager::logout, Qt::UniqueConnection);
    connect(CameraManager::getInstance(), QOverload<CameraInterface*>::of(&CameraManager::sigFindFaceCamera), this,
            &AccountManager::slotFindCamera, Qt::UniqueConnection);
}

void AccountManager::autoLogoutTimerStart()
{
    if (autoLogoutSeconds > 0)
        autoLogoutTimer->start(Clock::interval(autoLogoutSeconds * 1000));
}

void AccountManager::logout()
{
    const bool was = loggedIn;
    loggedIn = false;
    if (was)
        emit SigLogOut();
}

void AccountManager::slotFindCamera(CameraInterface* camera)
{
    if (faceCamera || !camera)
        return;
    faceCamera = camera;
    connect(camera, &CameraInterface::sigCameraLost, this, &AccountManager::slotCameraLoss);
}

void AccountManager::slotCameraLoss()
{
    qInfo() << "face camera disconnect";
    if (faceCamera)
        faceCamera->HandleLost();
}

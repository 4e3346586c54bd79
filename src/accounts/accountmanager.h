#pragma once
// The account manager. So far only what the start-up, the application
// object and the camera manager need of it: the singleton, the automatic
// logout timer and the face camera handed over by the camera manager. The
// account database, roles and login dialogs come with the accounts work.

#include <QObject>
#include <QTimer>

class CameraInterface;

class AccountManager : public QObject
{
    Q_OBJECT
public:
    explicit AccountManager(QObject* parent = nullptr);
    ~AccountManager() override;
    static AccountManager* getInstance();
    static AccountManager* _instance;

    // Start-up: logout timer single-shot and connected to logout, face
    // camera search started when face login is on, the camera manager's
    // find signal connected.
    void init();
    // Restarts the single-shot logout timer when the logout time is above 0.
    void autoLogoutTimerStart();
    bool isLogin() const { return loggedIn; }

    int autoLogoutSeconds = 60; // automatic-logout time
    bool faceLoginOn = true;
    bool passwordLoginOn = true;
    QTimer* autoLogoutTimer = nullptr;
    CameraInterface* faceCamera = nullptr; // lent by the camera manager, which owns it

public slots:
    void logout();
    // Keeps the first camera received as the face camera.
    void slotFindCamera(CameraInterface* camera);
    void slotCameraLoss();

signals:
    void SigLogOut();

private:
    bool loggedIn = false;
};

#pragma once
// The one place that knows which cameras exist: loads the camera plug-ins,
// lists their cameras in the order saved in "SN.db" (connection "dbT"),
// falls back to simulated cameras when no real one is there, sets aside
// the face-login camera and finds it for the account manager.
//
// The camera list is a list of positions: position i is camera view i, with
// the regions, templates and counters of camera i. A camera keeps the
// position its serial number was saved at; a saved camera that is not
// there leaves its position empty (a record with its serial number and no
// plug-in key), so that no later camera moves onto another position's
// regions. New cameras take the empty positions first, then the ones after.

#include <QMutex>
#include <QObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include <QPluginLoader>
#include <QThread>

#include "platform/loopthread.h"
#include "vision/camerainterface.h"

class CameraManager : public QObject
{
    Q_OBJECT
public:
    static CameraManager* _instance;
    // The manager, created on first use (never destroyed in the program).
    static CameraManager* getInstance();

    explicit CameraManager(QObject* parent = nullptr);
    // Only tests destroy a manager: stops the face-camera search and closes
    // the "dbT" connection. Plug-ins stay loaded.
    ~CameraManager() override;

    // Start-up: plug-ins, saved order, camera list, order, face camera.
    void init();
    // A new (unopened) camera from the plug-in whose key equals the record's; null when none matches.
    std::unique_ptr<CameraInterface> createCamera(_cameraInfo info);
    // Starts the face-camera search unless a face camera exists or a search runs.
    void findFaceCamera();
    // The camera list becomes the cameras of the simulated plug-ins.
    void findSumulateCameras();
    // Start-up questions about missing or changed cameras, after the main
    // window has marked the positions whose camera did not open. With no
    // order saved, the order found is stored when every camera listed is
    // there and every serial number can be read back (not "0", at most
    // 256 characters); with fewer cameras than the last run set up the cameras
    // cannot be placed (orderUnknown).
    void checkCameraCount();
    // The saved order becomes the serial numbers of the camera list,
    // positions whose camera is missing included (not stored).
    void resetCameraSN();
    // Position i's camera is missing: listed but it did not open.
    void setMissing(int position);
    // Position i has no camera this run (not found, or it did not open).
    bool isMissing(int position) const;
    int presentCount() const;
    // The saved order becomes the cameras at the given list indexes and is
    // stored (saveCameraSN); false when it was not stored.
    bool resortCameraSN(QVector<int> order);
    // Stores the saved order in "SN.db", all eight rows in one transaction,
    // and writes a "Save SN" record per position once it is stored. On any
    // failure the file keeps the order it held, the saved order goes back
    // to the one stored, the user is told which file and why (a user
    // warning), no record is written and the result is false.
    bool saveCameraSN();
    // Called after each statement of the order's store with its number
    // (from 0), for tests that end the program there; none by default.
    static void setStoreSeam(std::function<void(int statement)> seam);

    // Steps of init.
    void loadPlugins();
    void loadCameraSN();
    void findCameras();
    void sortCamera();
    void initFaceCamera();

    // Ends a running face-camera search and waits for its thread.
    void stopFindFaceCamera();
    bool isFindingFaceCamera() const;
    // The folder below which "Plugins/Cameras" is looked for; the
    // program's own folder unless set (tests and tools set it).
    static void setApplicationDir(const QString& dir);
    static QString applicationDir();

    std::vector<std::unique_ptr<QPluginLoader>> loaders; // every loader created, loaded or not
    QVector<CameraInterface*> plugins; // loaded plug-in objects, in load order (guarded by pluginMutex)
    QVector<_cameraInfo> cameras;      // camera list in display order
    _cameraInfo faceCameraInfo;        // the face-login camera's record; empty until known
    // The face-login camera, lent to the account manager through sigFindFaceCamera.
    std::unique_ptr<CameraInterface> faceCamera;
    QSqlDatabase snDatabase; // "dbT" on "SN.db"
    QSqlQuery snQuery;
    QVector<QString> savedSerials; // saved serial numbers in display order (at most 8)
    bool isSimulate = false;       // no real camera: the simulated cameras are used
    // Cameras the last run set up ("camcount", read by init); 0 unknown.
    int rememberedCount = 0;
    // Nothing saved and fewer cameras than the last run, or a stored order
    // that names a camera twice: which camera belongs to which position is
    // not known this run.
    bool orderUnknown = false;
    bool initDone = false; // init() has run

signals:
    void sigFindFaceCamera(CameraInterface* camera);
    void sigFindFaceCamera(_cameraInfo info);

public:
    // A copy of the plug-in list, safe on any thread.
    QVector<CameraInterface*> pluginsCopy() const;

private:
    // Opens "dbT" on the existing file only; false when missing, unreadable,
    // without its table or damaged (a file cut short).
    bool openSnDatabase();
    // Writes the saved order's eight rows in one transaction; false (the
    // transaction rolled back, `why` set) on any failure.
    bool storeSerials(QString* why);
    // Warning, restore of the spare copy, "sync" and restart (once per run).
    void restoreSnDatabase();
    bool searchFaceCamera(); // one pass of the search thread; false ends it
    void onFaceCameraFound(const _cameraInfo& info);

    mutable QMutex pluginMutex;
    LoopThread mSearch;
    std::atomic<bool> mHaveFaceCamera{false};
    // A find of the last pass, reported after the pause that follows it.
    _cameraInfo mFound;
    bool mHaveFound = false;
    bool mRestored = false;
    // The order as "SN.db" holds it (read at start, or last stored).
    QVector<QString> mStoredSerials;
    // The stored order names a camera twice and is not used this run.
    bool mStoredOrderRefused = false;
    static QString sApplicationDir;
};

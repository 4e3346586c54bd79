#include "vision/cameramanager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>
#include <QSqlError>

#include "core/dbrecovery.h"
#include "core/main.h"
#include "core/mainhooks.h"
#include "platform/commandrunner.h"
#include "vision/cameraboxes.h"

CameraManager* CameraManager::_instance = nullptr;
QString CameraManager::sApplicationDir;

namespace {

const QString kConnection = QStringLiteral("dbT");
const QString kFile = QStringLiteral("SN.db");
// The plug-in among whose cameras the face-camera search looks.
const QString kFaceCameraKey = QStringLiteral("com.velkin.orvane.camerainterface.CameraAnalog");
constexpr int kRows = 8;

QString rowName(int i)
{
    return QStringLiteral("serialNB%1").arg(i);
}

} // namespace

CameraManager* CameraManager::getInstance()
{
    if (!_instance)
        _instance = new CameraManager(nullptr);
    return _instance;
}

CameraManager::CameraManager(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<_cameraInfo>();
    qRegisterMetaType<_cameraInfo>("cameraInfo");
    if (!_instance)
        _instance = this;
    // The search may start (from the account manager) before init; the
    // handler is connected here so that no found record is dropped. Queued
    // with the manager as context: the camera is created on its thread.
    connect(
        this, QOverload<_cameraInfo>::of(&CameraManager::sigFindFaceCamera), this,
        [this](_cameraInfo info) { onFaceCameraFound(info); }, Qt::QueuedConnection);
}

CameraManager::~CameraManager()
{
    stopFindFaceCamera();
    snQuery = QSqlQuery();
    if (snDatabase.isValid())
        snDatabase.close();
    snDatabase = QSqlDatabase();
    if (QSqlDatabase::contains(kConnection))
        QSqlDatabase::removeDatabase(kConnection);
    if (_instance == this)
        _instance = nullptr;
}

void CameraManager::setApplicationDir(const QString& dir)
{
    sApplicationDir = dir;
}

QString CameraManager::applicationDir()
{
    return sApplicationDir.isEmpty() ? QCoreApplication::applicationDirPath() : sApplicationDir;
}

void CameraManager::init()
{
    loadPlugins();
    loadCameraSN();
    findCameras();
    sortCamera();
    initFaceCamera();
    initDone = true;
}

QVector<CameraInterface*> CameraManager::pluginsCopy() const
{
    QMutexLocker lock(&pluginMutex);
    return plugins;
}

// ------------------------------------------------------------ plug-ins

void CameraManager::loadPlugins()
{
    qInfo("Start loading plugins.");
    QDir dir(applicationDir());
    if (!dir.cd(QStringLiteral("Plugins")) || !dir.cd(QStringLiteral("Cameras"))) {
        qWarning("camera plug-in folder %s is missing: no camera plug-in loaded",
                 qPrintable(QDir(applicationDir()).filePath(QStringLiteral("Plugins/Cameras"))));
        return;
    }
    qDebug("Loading camera plugins.");
    const QStringList files = dir.entryList({QStringLiteral("*.so")}, QDir::Files, QDir::Unsorted);
    for (const QString& name : files) {
        loaders.push_back(std::make_unique<QPluginLoader>(dir.absoluteFilePath(name)));
        QPluginLoader* loader = loaders.back().get();
        QObject* root = loader->instance();
        if (!loader->isLoaded())
            qWarning("Cameras plugins load fail: %s %s", qPrintable(name), qPrintable(loader->errorString()));
        if (!root)
            continue;
        if (auto* plugin = qobject_cast<CameraInterface*>(root)) {
            qInfo("Cameras plugins %s load sucess.", qPrintable(name));
            QMutexLocker lock(&pluginMutex);
            plugins.append(plugin);
        }
    }
}

std::unique_ptr<CameraInterface> CameraManager::createCamera(_cameraInfo info)
{
    std::unique_ptr<CameraInterface> camera;
    for (CameraInterface* plugin : pluginsCopy())
        if (plugin->PluginKey() == info.pluginKey)
            camera.reset(plugin->CreateCamera(info));
    return camera;
}

// ------------------------------------------------------------ saved order

bool CameraManager::openSnDatabase()
{
    return DbRecovery::openExisting(snDatabase, snQuery, kConnection, kFile);
}

void CameraManager::restoreSnDatabase()
{
    mRestored = true;
    DbRecovery::reportDamaged(kFile, gaLanStr[160][gLan]);
    CameraBoxes::warn(gaLanStr[160][gLan]);
    DbRecovery::restoreFromSpareAndRestart(QStringLiteral("./paraGroup/default/") + kFile, kFile,
                                           {QStringLiteral("sysparam")});
}

void CameraManager::loadCameraSN()
{
    // A file that another program still holds is no damaged one: it is
    // left as it is and the saved order is not read this run.
    if (!openSnDatabase() && !mRestored && !DbRecovery::busy(kFile)) {
        restoreSnDatabase();
        openSnDatabase();
    }
    if (!snDatabase.isOpen())
        return; // nothing saved can be read while the machine restarts
    for (int i = 0; i < kRows; ++i) {
        snQuery.prepare(QStringLiteral("select value from sysparam where name=?"));
        snQuery.addBindValue(rowName(i));
        if (!snQuery.exec()) {
            qWarning("SN.db: %s", qPrintable(snQuery.lastError().text()));
            continue;
        }
        if (snQuery.next()) {
            const QString value = snQuery.value(0).toString();
            if (value.size() >= 8 && value.size() <= 256)
                savedSerials.append(value);
            continue;
        }
        snQuery.prepare(QStringLiteral("insert into sysparam values(?, ?)"));
        snQuery.addBindValue(rowName(i));
        snQuery.addBindValue(QStringLiteral("0"));
        if (!snQuery.exec())
            qWarning("SN.db: %s", qPrintable(snQuery.lastError().text()));
    }
}

// ------------------------------------------------------------ camera list

void CameraManager::findCameras()
{
    cameras.clear();
    QVector<_cameraInfo> simulated;
    for (CameraInterface* plugin : pluginsCopy()) {
        const QVector<_cameraInfo> found = plugin->FindCameras();
        qInfo("%s find camera count: %d", qPrintable(plugin->PluginKey()), found.size());
        if (plugin->CameraKind() != 0)
            cameras += found;
        else
            simulated += found;
    }
    // From the back, so that of several face cameras the front one is kept.
    for (int i = cameras.size() - 1; i >= 0; --i) {
        if (cameras.at(i).isFaceCamera()) {
            faceCameraInfo = cameras.at(i);
            cameras.remove(i);
        }
    }
    isSimulate = false;
    if (cameras.isEmpty()) {
        cameras = simulated;
        isSimulate = true;
    }
}

void CameraManager::sortCamera()
{
    QVector<_cameraInfo> rest = cameras;
    QVector<_cameraInfo> ordered;
    for (const QString& sn : qAsConst(savedSerials)) {
        for (int i = rest.size() - 1; i >= 0; --i) {
            if (rest.at(i).serial() == sn) {
                ordered.append(rest.at(i));
                rest.remove(i);
            }
        }
    }
    ordered += rest;
    cameras = ordered;
}

void CameraManager::findSumulateCameras()
{
    isSimulate = true;
    cameras.clear();
    for (CameraInterface* plugin : pluginsCopy())
        if (plugin->CameraKind() == 0)
            cameras += plugin->FindCameras();
}

// ------------------------------------------------------------ face camera

void CameraManager::initFaceCamera()
{
    if (faceCamera || faceCameraInfo.pluginKey.isEmpty())
        return;
    faceCamera = createCamera(faceCameraInfo);
    if (!faceCamera) {
        qWarning("face camera %s: no plug-in creates it", qPrintable(faceCameraInfo.serial()));
        return;
    }
    mHaveFaceCamera = true;
    emit sigFindFaceCamera(faceCamera.get());
}

void CameraManager::onFaceCameraFound(const _cameraInfo& info)
{
    if (faceCamera)
        return; // already created from the start-up list or an earlier find
    faceCameraInfo = info;
    faceCamera = createCamera(info);
    if (!faceCamera) {
        qWarning("face camera %s: no plug-in creates it", qPrintable(info.serial()));
        return;
    }
    mHaveFaceCamera = true;
    emit sigFindFaceCamera(faceCamera.get());
}

void CameraManager::findFaceCamera()
{
    if (faceCamera || isFindingFaceCamera())
        return;
    qInfo("start find face camera");
    mHaveFound = false;
    // A thread of its own: the search may poll for the whole run and must
    // not hold a thread of the global pool.
    mSearch.start(QStringLiteral("faceCameraSearch"), 1000, [this] { return searchFaceCamera(); });
}

bool CameraManager::isFindingFaceCamera() const
{
    return mSearch.isRunning();
}

void CameraManager::stopFindFaceCamera()
{
    mSearch.stop();
}

bool CameraManager::searchFaceCamera()
{
    if (mHaveFound) {
        qInfo("finish find face camera %s", qPrintable(mFound.serial()));
        emit sigFindFaceCamera(mFound);
        return false;
    }
    if (mHaveFaceCamera)
        return false;
    for (CameraInterface* plugin : pluginsCopy()) {
        if (plugin->PluginKey() != kFaceCameraKey)
            continue;
        for (const _cameraInfo& info : plugin->FindCameras()) {
            if (info.isFaceCamera()) {
                mFound = info;
                mHaveFound = true;
                return true;
            }
        }
    }
    return true;
}

// ------------------------------------------------------------ order checks

void CameraManager::checkCameraCount()
{
    if (isSimulate) {
        if (CameraBoxes::ask(gaLanStr[134][gLan])) {
            resetCameraSN();
            saveCameraSN();
        }
        return;
    }
    if (!savedSerials.isEmpty() && savedSerials.size() != cameras.size()) {
        if (CameraBoxes::ask(gaLanStr[360][gLan])) {
            resetCameraSN();
            saveCameraSN();
            if (gpMainHooks)
                gpMainHooks->FLushAll();
            CommandRunner::instance().system(QStringLiteral("reboot"));
        }
    }
}

void CameraManager::resetCameraSN()
{
    savedSerials.clear();
    for (const _cameraInfo& info : qAsConst(cameras))
        savedSerials.append(info.serial());
}

void CameraManager::resortCameraSN(QVector<int> order)
{
    savedSerials.clear();
    for (int index : order) {
        if (index < 0 || index >= cameras.size()) {
            qWarning("resortCameraSN: no camera %d", index);
            continue;
        }
        savedSerials.append(cameras.at(index).serial());
    }
    saveCameraSN();
}

void CameraManager::saveCameraSN()
{
    const int n = qMin(savedSerials.size(), kRows);
    for (int i = 0; i < kRows; ++i) {
        const QString value = i < n ? savedSerials.at(i) : QStringLiteral("0");
        snQuery.prepare(QStringLiteral("update sysparam set value=? where name=?"));
        snQuery.addBindValue(value);
        snQuery.addBindValue(rowName(i));
        snQuery.exec();
        if (i < n && gpMainHooks)
            gpMainHooks->InsertRecord(QStringLiteral("Save SN %1: %2").arg(i + 1).arg(value), QStringLiteral("info"));
    }
}

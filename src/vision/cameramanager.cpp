#include "vision/cameramanager.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>
#include <QSqlError>
#include <algorithm>

#include "core/dbrecovery.h"
#include "core/main.h"
#include "core/mainhooks.h"
#include "core/userwarning.h"
#include "platform/commandrunner.h"
#include "vision/cameraboxes.h"

CameraManager* CameraManager::_instance = nullptr;
QString CameraManager::sApplicationDir;

namespace {

const QString kConnection = QStringLiteral("dbT");
const QString kFile = QStringLiteral("SN.db");
const QString kTable = QStringLiteral("sysparam");
// The plug-in among whose cameras the face-camera search looks.
const QString kFaceCameraKey = QStringLiteral("com.velkin.orvane.camerainterface.CameraAnalog");
constexpr int kRows = 8;

QString rowName(int i)
{
    return QStringLiteral("serialNB%1").arg(i);
}

std::function<void(int)>& storeSeam()
{
    static std::function<void(int)> seam;
    return seam;
}

// A stored value names its position's camera unless it is "0" (no camera)
// or empty, or longer than 256 characters. A shorter serial number than
// usual counts too: the camera order and re-sampling store whatever the
// cameras report, and a row skipped at the next start would move the
// cameras after it onto other positions' regions and counters.
bool readableSerial(const QString& value)
{
    return !value.isEmpty() && value != QLatin1String("0") && value.size() <= 256;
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
    rememberedCount = lastCameraCount();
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
    // SQLite takes an empty file for an empty database: without its table
    // the file is a damaged one. A file cut short opens and reads its
    // schema, but its rows are gone or garbage: the check finds it.
    if (!DbRecovery::openExisting(snDatabase, snQuery, kConnection, kFile, {kTable}))
        return false;
    if (snQuery.exec(QStringLiteral("PRAGMA quick_check")) && snQuery.next() &&
        snQuery.value(0).toString() == QLatin1String("ok")) {
        snQuery.finish();
        return true;
    }
    const QString why = snQuery.lastError().isValid() ? snQuery.lastError().text() : snQuery.value(0).toString();
    qWarning("%s is damaged: %s", qPrintable(kFile), qPrintable(why.simplified().left(300)));
    snQuery = QSqlQuery();
    snDatabase.close();
    snQuery = QSqlQuery(snDatabase);
    return false;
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
    // A file that another program still holds, or whose cut write a
    // read-only disk keeps from being rolled back, is no damaged one: it is
    // left as it is and the saved order is not read this run.
    if (!openSnDatabase() && !mRestored && !DbRecovery::leftAsItIs(kFile)) {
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
            if (readableSerial(value))
                savedSerials.append(value);
            continue;
        }
        snQuery.prepare(QStringLiteral("insert into sysparam values(?, ?)"));
        snQuery.addBindValue(rowName(i));
        snQuery.addBindValue(QStringLiteral("0"));
        if (!snQuery.exec())
            qWarning("SN.db: %s", qPrintable(snQuery.lastError().text()));
    }
    // Two positions on one camera would judge a camera with another
    // position's regions, templates and counters: such an order is not
    // used, and the start asks to store the cameras there.
    for (int i = 0; i < savedSerials.size(); ++i) {
        if (savedSerials.indexOf(savedSerials.at(i), i + 1) < 0)
            continue;
        qWarning("SN.db names camera %s at positions %d and %d: the stored camera order is not used",
                 qPrintable(savedSerials.at(i)), i + 1, int(savedSerials.indexOf(savedSerials.at(i), i + 1)) + 1);
        showUserWarning(tr("%1 中的相机顺序有误：相机 %2 被列在两个位置，\n此顺序不使用。请检查相机连接，\n"
                           "并重新设置相机顺序。")
                            .arg(kFile, savedSerials.at(i)));
        savedSerials.clear();
        mStoredOrderRefused = true;
        break;
    }
    mStoredSerials = savedSerials;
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
    orderUnknown = false;
    QVector<_cameraInfo> rest = cameras;
    QVector<_cameraInfo> ordered;
    if (isSimulate) {
        // Simulated cameras have no positions of their own to keep.
        for (const QString& sn : qAsConst(savedSerials)) {
            for (int i = rest.size() - 1; i >= 0; --i) {
                if (rest.at(i).serial() == sn) {
                    ordered.append(rest.at(i));
                    rest.remove(i);
                }
            }
        }
        cameras = ordered + rest;
        return;
    }
    for (int pos = 0; pos < savedSerials.size(); ++pos) {
        const QString& sn = savedSerials.at(pos);
        _cameraInfo placed; // no plug-in key: the position's camera is missing
        placed.setSerial(sn);
        for (int i = rest.size() - 1; i >= 0; --i) {
            if (rest.at(i).serial() == sn) {
                placed = rest.at(i);
                rest.remove(i);
                break;
            }
        }
        if (placed.pluginKey.isEmpty())
            qWarning("camera %s of position %d was not found: the position stays without camera", qPrintable(sn),
                     pos + 1);
        ordered.append(placed);
    }
    // A new camera takes a missing camera's position (a camera replaced
    // by another), then the positions after the saved ones.
    for (int pos = 0; pos < ordered.size() && !rest.isEmpty(); ++pos) {
        if (!ordered.at(pos).pluginKey.isEmpty())
            continue;
        qInfo("new camera %s takes position %d of the missing camera %s", qPrintable(rest.first().serial()), pos + 1,
              qPrintable(ordered.at(pos).serial()));
        ordered[pos] = rest.takeFirst();
    }
    ordered += rest;
    if (mStoredOrderRefused)
        orderUnknown = true;
    // Nothing saved and fewer cameras than the last run set up: which one
    // is missing cannot be told, so neither can any camera's position.
    if (savedSerials.isEmpty() && rememberedCount > ordered.size()) {
        orderUnknown = true;
        qWarning("no camera order saved and %d of the %d cameras of the last run found: positions unknown",
                 ordered.size(), rememberedCount);
        while (ordered.size() < qMin(rememberedCount, kRows))
            ordered.append(_cameraInfo());
    }
    cameras = ordered;
}

void CameraManager::setMissing(int position)
{
    if (position >= 0 && position < cameras.size())
        cameras[position].pluginKey.clear();
}

bool CameraManager::isMissing(int position) const
{
    return position >= 0 && position < cameras.size() && cameras.at(position).pluginKey.isEmpty();
}

int CameraManager::presentCount() const
{
    int n = 0;
    for (int i = 0; i < cameras.size(); ++i)
        if (!isMissing(i))
            ++n;
    return n;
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
    // Clearing the saved order stores the cameras that are there, in their
    // positions, and restarts on it.
    auto takeCamerasThere = [this] {
        savedSerials.clear();
        for (int i = 0; i < cameras.size(); ++i)
            if (!isMissing(i))
                savedSerials.append(cameras.at(i).serial());
        // A store that did not go through was told; a restart would ask again.
        if (!saveCameraSN())
            return;
        if (gpMainHooks)
            gpMainHooks->FLushAll();
        CommandRunner::instance().system(QStringLiteral("reboot"));
    };
    if (!savedSerials.isEmpty() || orderUnknown) {
        if ((orderUnknown || savedSerials.size() != presentCount()) && CameraBoxes::ask(gaLanStr[360][gLan]))
            takeCamerasThere();
        return;
    }
    // The first start with every camera there stores the order found, so
    // that a camera missing at a later start leaves its position empty. A
    // serial number that would not be read back leaves no row, and the
    // cameras after it would move up a position at the next start: then
    // nothing is stored and the order stays the one the plug-ins list.
    const bool readable = std::all_of(cameras.cbegin(), cameras.cend(),
                                      [](const _cameraInfo& info) { return readableSerial(info.serial()); });
    if (!cameras.isEmpty() && presentCount() == cameras.size() && readable) {
        resetCameraSN();
        saveCameraSN();
    }
}

void CameraManager::resetCameraSN()
{
    savedSerials.clear();
    for (const _cameraInfo& info : qAsConst(cameras))
        if (!info.serial().isEmpty())
            savedSerials.append(info.serial());
}

bool CameraManager::resortCameraSN(QVector<int> order)
{
    savedSerials.clear();
    for (int index : order) {
        if (index < 0 || index >= cameras.size()) {
            qWarning("resortCameraSN: no camera %d", index);
            continue;
        }
        savedSerials.append(cameras.at(index).serial());
    }
    return saveCameraSN();
}

bool CameraManager::storeSerials(QString* why)
{
    if (!snDatabase.isOpen()) {
        *why = DbRecovery::problem(kFile);
        return false;
    }
    auto seam = [](int statement) {
        if (storeSeam())
            storeSeam()(statement);
    };
    if (!snDatabase.transaction()) {
        *why = snDatabase.lastError().text();
        return false;
    }
    seam(0);
    const int n = qMin(savedSerials.size(), kRows);
    QSqlQuery query(snDatabase);
    bool ok = true;
    for (int i = 0; i < kRows && ok; ++i) {
        const QString value = i < n ? savedSerials.at(i) : QStringLiteral("0");
        query.prepare(QStringLiteral("update sysparam set value=? where name=?"));
        query.addBindValue(value);
        query.addBindValue(rowName(i));
        ok = query.exec();
        // A row the file lacks is added, so that no position is skipped.
        if (ok && query.numRowsAffected() < 1) {
            query.prepare(QStringLiteral("insert into sysparam values(?, ?)"));
            query.addBindValue(rowName(i));
            query.addBindValue(value);
            ok = query.exec();
        }
        if (!ok)
            *why = query.lastError().text();
        else
            seam(i + 1);
    }
    query.finish();
    if (ok && !snDatabase.commit()) {
        *why = snDatabase.lastError().text();
        ok = false;
    }
    if (!ok) {
        snDatabase.rollback();
        return false;
    }
    seam(kRows + 1);
    return true;
}

bool CameraManager::saveCameraSN()
{
    QString why;
    if (!storeSerials(&why)) {
        qWarning("the camera order could not be stored in %s (%s): the order stored before stays in force",
                 qPrintable(kFile), qPrintable(why));
        savedSerials = mStoredSerials;
        showUserWarning(tr("%1 无法保存：%2\n相机顺序未改变。").arg(kFile, why));
        return false;
    }
    mStoredSerials = savedSerials;
    const int n = qMin(savedSerials.size(), kRows);
    if (gpMainHooks)
        for (int i = 0; i < n; ++i)
            gpMainHooks->InsertRecord(QStringLiteral("Save SN %1: %2").arg(i + 1).arg(savedSerials.at(i)),
                                      QStringLiteral("info"));
    return true;
}

void CameraManager::setStoreSeam(std::function<void(int)> seam)
{
    storeSeam() = std::move(seam);
}

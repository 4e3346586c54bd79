#include "net/network.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

ZORB_NETMN* ZORB_NETMN::__instance = nullptr;

ZORB_NETMN::ZORB_NETMN(QObject* parent) : QObject(parent), viewWatch(new ViewWatch2XELTO(this))
{
    viewWatch->setParent(this);
}

ZORB_NETMN* ZORB_NETMN::getInstance()
{
    if (!__instance)
        __instance = new ZORB_NETMN();
    return __instance;
}

void ZORB_NETMN::initStart()
{
    QFile f(QStringLiteral("cnt_net/config.json"));
    if (!f.open(QIODevice::ReadOnly)) {
        qWarning() << "network services: cannot open cnt_net/config.json";
        return;
    }
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    devicename = o.value(QStringLiteral("devicename")).toString();
    device_worknetfunc = o.value(QStringLiteral("device_worknetfunc")).toBool(false);
    device_workvideo = o.value(QStringLiteral("device_workvideo")).toBool(false);
    device_workapifunc = o.value(QStringLiteral("device_workapifunc")).toBool(false);
    workspace = o.value(QStringLiteral("workspace")).toString(QStringLiteral("./cnt_net/workspace/"));
    if (!QDir(workspace).exists())
        QDir().mkpath(workspace);
    {
        QMutexLocker lock(&roiCacheMutex);
        roiCache.clear();
    }
    qInfo().noquote() << "network services: device" << devicename << "peer link" << device_worknetfunc << "video"
                      << device_workvideo << "api" << device_workapifunc;
    viewWatch->init();
}

void ZORB_NETMN::start_PeriodRecord()
{
    QMutexLocker lock(&roiCacheMutex);
    roiCache.clear();
}

void ZORB_NETMN::finish_PeriodRecord()
{
}

void ZORB_NETMN::clear_PeriodRecord()
{
    QMutexLocker lock(&roiCacheMutex);
    roiCache.clear();
}

void ZORB_NETMN::add_PeriodRecord_Picture(int camera, int detection, bool result, QString path)
{
    Q_UNUSED(camera)
    Q_UNUSED(detection)
    Q_UNUSED(result)
    Q_UNUSED(path)
}

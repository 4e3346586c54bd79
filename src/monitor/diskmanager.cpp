#include "monitor/diskmanager.h"

DiskManager* DiskManager::_instance = nullptr;

DiskManager::DiskManager(QObject* parent) : QObject(parent)
{
    if (!_instance)
        _instance = this;
}

DiskManager::~DiskManager()
{
    stop();
    if (_instance == this)
        _instance = nullptr;
}

DiskManager* DiskManager::getInstance()
{
    if (!_instance)
        _instance = new DiskManager();
    return _instance;
}

void DiskManager::start()
{
    poller.start(QStringLiteral("DiskPoller"), 50, [] { return true; });
}

void DiskManager::stop()
{
    poller.stop();
}

bool DiskManager::isRunning() const
{
    return poller.isRunning();
}

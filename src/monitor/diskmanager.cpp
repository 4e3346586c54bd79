#include "monitor/diskmanager.h"

#include "platform/clock.h"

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
    if (poller && poller->isRunning())
        return;
    isStop = false;
    // An endless poller gets a thread of its own, so it never holds a
    // place of the global pool that short jobs (wait boxes, exports) need.
    poller = QThread::create([this]() {
        while (!isStop)
            Clock::sleepMs(50);
    });
    poller->setObjectName(QStringLiteral("DiskPoller"));
    poller->start();
}

void DiskManager::stop()
{
    isStop = true;
    if (poller) {
        poller->wait();
        delete poller;
        poller = nullptr;
    }
}

bool DiskManager::isRunning() const
{
    return poller && poller->isRunning();
}

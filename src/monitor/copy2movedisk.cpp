#include "monitor/copy2movedisk.h"

#include "platform/clock.h"

Copy2MoveDisk* Copy2MoveDisk::_instance = nullptr;

Copy2MoveDisk* Copy2MoveDisk::getInstance()
{
    if (!_instance)
        _instance = new Copy2MoveDisk();
    return _instance;
}

Copy2MoveDisk::~Copy2MoveDisk()
{
    stop();
    if (_instance == this)
        _instance = nullptr;
}

void Copy2MoveDisk::start()
{
    stopped = false;
    if (worker && worker->isRunning())
        return;
    delete worker;
    // The worker loops until stopped: a thread of its own keeps it off the
    // global pool.
    worker = QThread::create([this]() {
        while (!stopped)
            Clock::sleepMs(50);
    });
    worker->setObjectName(QStringLiteral("UsbCopy"));
    worker->start();
}

void Copy2MoveDisk::stop()
{
    stopped = true;
    if (worker) {
        worker->wait();
        delete worker;
        worker = nullptr;
    }
}

bool Copy2MoveDisk::isRunning() const
{
    return worker && worker->isRunning();
}

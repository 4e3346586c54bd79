#include "monitor/copy2movedisk.h"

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
    worker.start(QStringLiteral("UsbCopy"), 50, [] { return true; });
}

void Copy2MoveDisk::stop()
{
    worker.stop();
}

bool Copy2MoveDisk::isRunning() const
{
    return worker.isRunning();
}

void Copy2MoveDisk::add_map_actqueue(QString folder, QString name, QImage image)
{
    Q_UNUSED(folder)
    Q_UNUSED(name)
    Q_UNUSED(image)
}

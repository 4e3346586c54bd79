#include "camsdk/handlemanager.h"

#include "camsdk/velkincamera.h"

int HandleManager::handle = 0;

HandleManager::HandleManager(QObject* parent) : QObject(parent)
{
    handle = 0;
}

HandleManager::~HandleManager() = default;

HandleManager* HandleManager::instance()
{
    // Never torn down: cameras with running threads must not be deleted at
    // static destruction, after the application object is gone.
    static HandleManager* const registry = new HandleManager;
    return registry;
}

int HandleManager::addHandle(std::unique_ptr<VelkinCamera> camera, int& out)
{
    int candidate = handle + 1;
    while (table_.count(candidate) != 0)
        ++candidate;
    handle = candidate;
    out = candidate;
    table_[candidate] = std::move(camera);
    return 0;
}

VelkinCamera* HandleManager::getCamera(int h) const
{
    const auto it = table_.find(h);
    return it == table_.end() ? nullptr : it->second.get();
}

int HandleManager::getCamera(VelkinCamera* camera, int h) const
{
    Q_UNUSED(camera)
    return table_.count(h) != 0 ? 0 : -1;
}

int HandleManager::deleteHandle(int& h)
{
    const auto it = table_.find(h);
    if (it == table_.end())
        return -1;
    // Out of the table first: the camera's destructor waits for its thread.
    std::unique_ptr<VelkinCamera> camera = std::move(it->second);
    table_.erase(it);
    camera.reset();
    h = -1;
    return 0;
}

#pragma once
// Registry of the opened cameras by handle. It owns the cameras registered
// in it: removing a handle deletes its camera. Handles start at 1 and only
// grow, so a closed camera's number is never given out again.

#include <QObject>

#include <map>
#include <memory>

class VelkinCamera;

class HandleManager : public QObject
{
    Q_OBJECT
public:
    explicit HandleManager(QObject* parent = nullptr);
    ~HandleManager() override;

    // The process-wide registry, made on first use; it lives until the
    // process ends.
    static HandleManager* instance();

    // Registers the camera under the next number, written to handle; 0.
    int addHandle(std::unique_ptr<VelkinCamera> camera, int& handle);
    // The camera under handle, or null.
    VelkinCamera* getCamera(int handle) const;
    // 0 when handle is registered, -1 when not.
    int getCamera(VelkinCamera* camera, int handle) const;
    // Deletes the camera under handle and sets handle to -1: 0; -1 when the
    // handle is not registered.
    int deleteHandle(int& handle);

    // The last number handed out.
    static int handle;

private:
    std::map<int, std::unique_ptr<VelkinCamera>> table_;
};

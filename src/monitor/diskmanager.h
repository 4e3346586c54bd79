#pragma once
// USB-disk watcher. So far only what the start-up needs: the disk record,
// the singleton and a poller that runs on a thread of its own until the
// process ends. Reading the udev records and mounting come with the
// USB-disk work.

#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVector>

#include "platform/loopthread.h"

// One disk partition, passed by value (also through queued signals).
struct UPanInfo
{
    QString uuid;
    QString byPath;
    QString label;
    QString device;
    QString fsType;
    QString bus;
    QString mountPoint;
};
Q_DECLARE_METATYPE(UPanInfo)
Q_DECLARE_METATYPE(QVector<UPanInfo>)

class DiskManager : public QObject
{
    Q_OBJECT
public:
    explicit DiskManager(QObject* parent = nullptr);
    ~DiskManager() override;
    static DiskManager* getInstance();
    static DiskManager* _instance;

    // Starts the poller (every 50 ms) on its own thread; returns at once.
    void start();
    // Ends the poller and waits for it.
    void stop();
    bool isRunning() const;

signals:
    void diskInfoChange(QVector<UPanInfo> infos);

private:
    LoopThread poller;
};

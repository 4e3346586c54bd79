#pragma once
// Queue that copies kept images to a USB disk. So far only what the
// start-up needs: the singleton, the days to keep, and a worker that runs
// on a thread of its own until stopped. The queue itself comes with the
// USB-disk work.

#include <QImage>
#include <QObject>
#include <QString>

#include "platform/loopthread.h"

class Copy2MoveDisk : public QObject
{
    Q_OBJECT
public:
    static Copy2MoveDisk* getInstance();
    static Copy2MoveDisk* _instance;
    ~Copy2MoveDisk() override;

    // Clears the stop flag and starts the copy worker (one image every
    // 50 ms) on its own thread; returns at once.
    void start();
    void stop();
    bool isRunning() const;

    // Queues one kept image: the absolute folder that holds the file, its
    // name without ".jpg" and a copy of the image. Until the queue exists
    // the image is not copied to any disk.
    void add_map_actqueue(QString folder, QString name, QImage image);

    int daysToKeep = 31; // dated folders kept on the USB disk

private:
    Copy2MoveDisk() = default;
    LoopThread worker;
};

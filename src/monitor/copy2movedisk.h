#pragma once
// Copies kept images to a USB disk. The image-saving thread queues each
// image it has written; a worker on a thread of its own writes one queued
// image every 50 ms, taking them in the order of their target paths. On
// the disk the images go below "monitor_<disk uuid>/<yyyyMMdd>/" into the
// same sub-folders as below "./alarmimage"; the worker makes an image's
// folder when it writes the image, and each folder it makes prunes the
// oldest day folder beyond the days to keep. A file of the image's name on
// the disk already (an earlier image: the clock set back brings a day's
// names back) stays; the image takes a free name beside it ("_2", ...).
// The target disk is picked from the USB watcher's table (diskInfoChange).
// Nothing is written while the target's mount point is not mounted (a
// pulled stick before the watcher's next table).
//
// A write that fails for a reason that may pass (a full or read-only
// stick) leaves no file, keeps its image queued and pauses the worker for
// kRetryMs on the monotonic clock; after the pause the images that failed
// least often go first, so an image that keeps failing holds up the others
// for one pause at most; and the current day's folder is made, and prunes,
// if it is not there yet, so that a disk full of the days before
// gets its room back at the day change even while the queue is full of
// images it does not take. The failure is told once (copyFailed) until a
// write succeeds or the target changes. An image that can never be written
// (its day folder was pruned, its folder is refused) is dropped with one
// line in the log.
//
// Threads: add_map_actqueue on the image-saving thread, the worker on its
// own thread, diskInfoChange, start and stop on the GUI thread. The queue,
// the mount path and the disk id are guarded by one lock.

#include <QImage>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QVector>
#include <atomic>

#include "monitor/diskmanager.h"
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
    // Sets the stop flag and waits for the worker; queued images stay and
    // are written after the next start.
    void stop();
    bool isRunning() const;
    bool isStopped() const { return stopped; }

    // Queues one kept image: the absolute folder that holds the file (below
    // "alarmimage"), its name without ".jpg" and a copy of the image.
    // Dropped while stopped, without a target disk or with a full queue
    // (11 entries); a second image for the same target replaces the first.
    // Nothing is made on the disk here.
    void add_map_actqueue(QString folder, QString name, QImage image);
    // One step of the worker: writes the next queued image (of those that
    // failed least often, the one with the smallest target path), making
    // its folder first; or empties the queue while there is no target disk.
    // Images queued for an earlier target are dropped.
    void writeNext();

    QString mountPath() const;
    QString diskId() const;
    // Target paths waiting to be written, in path order.
    QStringList queuedPaths() const;

    static constexpr int kMaxQueued = 11;
    static constexpr qint64 kRetryMs = 10000; // pause after a failed write (monotonic clock)
    std::atomic<int> daysToKeep{31};          // dated folders kept on the USB disk

signals:
    // A target disk appeared (true) or there is none any more (false);
    // emitted only while the queue runs.
    void diskStateChange(bool present);
    // An image could not be written to the target disk (emitted on the
    // worker's thread, once until a write succeeds or the target changes).
    void copyFailed();

public slots:
    // Picks the target disk from the watcher's table: the current one while
    // it is listed with a mount point (following that), else the first
    // mounted entry; entries without a mount point are never a target.
    void diskInfoChange(QVector<UPanInfo> infos);

private:
    struct Queued
    {
        QImage image;
        int failures = 0; // failed writes of this image
    };
    enum class Outcome
    {
        Written,
        Failed,    // may pass: kept for a later try
        Unwritable // will not pass: dropped
    };

    Copy2MoveDisk() = default;
    // Writes one image below base (the disk's "monitor_<id>/" folder),
    // making its folder first; *why receives the reason of a failure.
    Outcome writeQueued(const QString& base, const QString& path, const QImage& image, const QString& mount,
                        QString* why);
    // Whether the day folder `day` is gone and, made again, would be the
    // oldest beyond the days to keep (never the current day).
    bool dayNoLongerKept(const QString& base, const QString& day) const;
    // Removes the oldest day folder when there are more than the days to
    // keep, never the current day's nor `writing` (the day being written);
    // `coming` day folders still to be made count too.
    void pruneDayFolders(const QString& base, const QString& writing, int coming = 0);
    // After a failed write: makes the current day's folder when it is not
    // there yet and prunes, as its first image would (pruning first when
    // the disk has no room for the folder).
    void openDay(const QString& base, const QString& mount);
    // Writes one image whole or not at all; false also when the mount point
    // went while it was written.
    static bool writeImage(const QString& path, const QImage& image, const QString& mount);

    std::atomic<bool> stopped{true};
    LoopThread worker;
    QMap<QString, Queued> queue; // target path -> image
    mutable QMutex mutex;        // guards queue, prepath, deviceId, retryAtMs and failureTold
    QString prepath;             // mount path of the target disk, empty without one
    QString deviceId;            // uuid of the target disk
    qint64 retryAtMs = 0;        // no write before this Clock::monotonicMs() after a failed one
    bool failureTold = false;    // copyFailed emitted since the last good write
};

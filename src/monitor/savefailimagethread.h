#pragma once
// The image-saving worker: the cycle hands it each failure and OK image it
// keeps as a record of its own (FailImageRecord, core/failimages.h), which
// waits in a bounded queue until the worker writes it as a JPEG into the
// folder of its camera, detection and kind below "./alarmimage", keeps the
// folder down to its limit (gPicNumNG, gPicNumOK), then hands the written
// file on: to the USB copy queue and to the network services. All file work
// runs on the worker's own thread; the GUI thread only renders images and
// queues them.

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QMutex>
#include <QSize>
#include <QString>
#include <QVector>
#include <QWaitCondition>
#include <atomic>
#include <deque>
#include <functional>

#include "core/failimages.h"
#include "platform/loopthread.h"

// One image that was written.
struct SavedFailImage
{
    int camera = 0;      // from 0
    int detection = 0;   // from 0
    bool result = false; // true for an OK image
    QString folder;      // absolute, cleaned path of the folder that holds the file
    QString name;        // file name without ".jpg"
    QString path;        // folder + "/" + name + ".jpg"
    QImage image;
};

class SaveFialImageThread
{
public:
    // What became of a record handed to add().
    enum class Outcome
    {
        Waiting, // queued, or being written
        Saved,   // written (or a file of its name held it already), or nothing of its kind is kept
        Lost     // not written: the disk refused it, or the full queue dropped it (both logged)
    };

    // cameraSizes: the frame size of every camera in use, in camera order
    // (at most 8 are looked at, and no more than numCamera). root: the
    // folder of the kept images, made absolute against the working
    // directory now. Creates the USB copy queue and the network manager
    // here, on the calling (GUI) thread, when they do not exist yet.
    explicit SaveFialImageThread(QVector<QSize> cameraSizes, const QString& root = QStringLiteral("./alarmimage"));
    // Stops the worker and waits for it; what is still queued is dropped,
    // each loss logged.
    ~SaveFialImageThread();
    SaveFialImageThread(const SaveFialImageThread&) = delete;
    SaveFialImageThread& operator=(const SaveFialImageThread&) = delete;

    // Starts the worker: one pass, 100 ms pause, and again until stop().
    void start();
    // Ends the worker at its next pause and waits for it; the queue stays.
    void stop();
    bool isRunning() const;

    // Queues one image (any thread; the cycle's is the GUI thread) and
    // returns its serial number (from 1, in the order of queuing), or 0 when
    // it is refused (no picture, a camera or detection not in use, a
    // picture not of its camera's size; logged). Where the pictures waiting
    // would hold more than queueBytes(), the oldest are dropped to make
    // room, each loss logged. `track`: its outcome is kept for takeOutcome.
    quint64 add(FailImageRecord record, bool track = false);
    // The outcome of the tracked image `serial`; a final one (Saved, Lost)
    // is forgotten once told. A serial not tracked, or told already, is Lost.
    Outcome takeOutcome(quint64 serial);
    // The images queued and not yet taken by the worker, oldest first.
    QVector<FailImageRecord> queued() const;
    // The most the pictures waiting hold, in bytes (4 a pixel): by default
    // kQueueBytes, or four pictures of every camera in use where that is
    // more (two alarms' NG and OK pictures). A lower limit applies from the
    // next add; one picture always fits.
    static constexpr qint64 kQueueBytes = 256 * 1024 * 1024;
    qint64 queueBytes() const;
    void setQueueBytes(qint64 bytes);

    // One pass: takes the queued images one by one, oldest first, and
    // writes each under its own name into its folder, NG images and the OK
    // images that go with them into the NG folder. After each file it
    // pauses 200 ms, or 1000 ms between an NG image and its OK image. Ends
    // once the queue is empty (or at stop()). Runs on the worker; tests
    // call it directly.
    void runPass();

    // Where each written image goes; by default the USB copy queue
    // (Copy2MoveDisk::add_map_actqueue) and the network manager
    // (ZORB_NETMN::add_PeriodRecord_Picture). Called on the worker thread,
    // never for a file that could not be written. Set before start().
    std::function<void(const SavedFailImage&)> publish;

    // How many NG images of camera and detection (both from 0) the worker
    // has written so far (a file that could not be written does not
    // count); read on any thread.
    int writtenNG(int camera, int detection) const;

    // Absolute, cleaned folder of camera and detection (both from 0), NG or OK.
    static QString folderPath(const QString& root, int camera, int detection, bool ng);
    // "yyyy-MM-dd_hh.mm.ss" of `time`, with "<failIndex>_" in front when failIndex > 0.
    static QString baseName(const QDateTime& time, int failIndex);
    // `base`, or, when "<base>.jpg" exists in `folder` already (a second image
    // within the same second), "<base>_2", "<base>_3", ... whichever is free.
    static QString freeName(const QString& folder, const QString& base);
    // Keeps the limit - 1 "*.jpg" entries of `folder` written last (in the
    // order noted by writeOne, monitor/writeorder.h; entries not noted count
    // as older, by modification time) and deletes the rest, so that the next
    // file brings it to `limit`. Nothing happens for a limit below 1; failed
    // deletions are ignored.
    static void prune(const QString& folder, int limit);

private:
    struct Queued
    {
        FailImageRecord record;
        quint64 serial = 0;
    };

    // Writes one image: an NG image (and an OK image beside it) is named from
    // its NG's time, any other from now. Saved, Lost, or Saved for a kind
    // of which nothing is kept.
    Outcome save(const FailImageRecord& record);
    // Writes one image under `time`'s name and notes it in the folder's
    // write order; false when the file could not be written.
    // `written` (see FailImageRecord::mayBeWritten): a file of its name
    // holding the same picture stands for it.
    bool writeOne(int camera, int detection, bool toNgFolder, int limit, int failIndex, const QDateTime& time,
                  bool result, const QImage& image, bool written = false);
    // The final outcome of `serial`, when it is tracked; mQueueMutex held.
    void settle(quint64 serial, Outcome outcome);
    // Waits `ms` (through the clock seam) unless the worker is being stopped.
    void pause(int ms);

    QVector<QSize> mSizes;
    QString mRoot;
    LoopThread mWorker;
    std::atomic<bool> mStopping{false};
    std::atomic<int> mWrittenNG[8][8] = {};
    mutable QMutex mQueueMutex; // guards mQueue to mTracked
    std::deque<Queued> mQueue;
    qint64 mQueuedBytes = 0; // of the pictures in mQueue
    quint64 mNextSerial = 1;
    qint64 mMaxQueuedBytes = kQueueBytes;
    QHash<quint64, Outcome> mTracked; // the tracked images' outcomes, until told
    QMutex mPauseMutex;               // with mPauseWake: the pauses within a pass
    QWaitCondition mPauseWake;
};

// The main window's saving worker while the window exists (owned by it).
extern SaveFialImageThread* gpSaveFialImageThread;

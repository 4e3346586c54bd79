#pragma once
// The image-saving worker: takes the failure and OK images that the cycle
// flagged in gisSaveFail (core/failimages.h) out of their buffers under
// pMutexSaveFail, writes each as a JPEG into the folder of its camera,
// detection and kind below "./alarmimage", keeps the folder down to its
// limit (gPicNumNG, gPicNumOK), then hands the written file on: to the USB
// copy queue and to the network services. All file work runs on the
// worker's own thread; the GUI thread only fills buffers and raises flags.

#include <QDateTime>
#include <QImage>
#include <QMutex>
#include <QSize>
#include <QString>
#include <QVector>
#include <QWaitCondition>
#include <atomic>
#include <functional>

#include "platform/loopthread.h"

// One image that was written.
struct SavedFailImage
{
    int camera = 0;      // from 0
    int detection = 0;   // from 0
    bool result = false; // true for the OK image of a cycle whose OK image was asked for
    QString folder;      // absolute, cleaned path of the folder that holds the file
    QString name;        // file name without ".jpg"
    QString path;        // folder + "/" + name + ".jpg"
    QImage image;
};

class SaveFialImageThread
{
public:
    // cameraSizes: the frame size of every camera in use, in camera order
    // (at most 8 are looked at, and no more than numCamera). root: the
    // folder of the kept images, made absolute against the working
    // directory now. Creates the USB copy queue and the network manager
    // here, on the calling (GUI) thread, when they do not exist yet.
    explicit SaveFialImageThread(QVector<QSize> cameraSizes, const QString& root = QStringLiteral("./alarmimage"));
    // Stops the worker and waits for it.
    ~SaveFialImageThread();
    SaveFialImageThread(const SaveFialImageThread&) = delete;
    SaveFialImageThread& operator=(const SaveFialImageThread&) = delete;

    // Starts the worker: one pass, 100 ms pause, and again until stop().
    void start();
    // Ends the worker at its next pause and waits for it; pending flags stay set.
    void stop();
    bool isRunning() const;

    // One pass over every camera and detection in use (numCamera, gDNum):
    // NG image first, then OK image; an OK image that comes with an NG image
    // of the same cycle goes into the NG folder beside it. After each file
    // it pauses 200 ms, or 1000 ms between the NG and the OK image of one
    // cycle. Runs on the worker; tests call it directly.
    void runPass();

    // Where each written image goes; by default the USB copy queue
    // (Copy2MoveDisk::add_map_actqueue) and the network manager
    // (ZORB_NETMN::add_PeriodRecord_Picture). Called on the worker thread,
    // never for a file that could not be written. Set before start().
    std::function<void(const SavedFailImage&)> publish;

    // How many NG images of camera and detection (both from 0) the worker
    // has written so far (a file that could not be written does not
    // count); read on any thread. The main window deletes the copy of a
    // released NG image once this has moved past its value at the release.
    int writtenNG(int camera, int detection) const;

    // The next NG image of camera and detection (both from 0) may have been
    // written already, before a stop (a released NG image saved again at a
    // start): a file of its name (from the NG's time, "_2" ... included)
    // that holds the same picture counts as its writing; it is not written
    // again nor handed on. Call before raising its flag.
    void mayBeWritten(int camera, int detection);

    // Absolute, cleaned folder of camera and detection (both from 0), NG or OK.
    static QString folderPath(const QString& root, int camera, int detection, bool ng);
    // "yyyy-MM-dd_hh.mm.ss" of `time`, with "<failIndex>_" in front when failIndex > 0.
    // An NG image is named from its NG's time (gFailTime), an OK image from its writing.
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
    // Writes one taken image, named from `time`, and notes it in the
    // folder's write order; false when the file could not be written.
    // `written` (see mayBeWritten): a file of its name holding the same
    // picture stands for it.
    bool writeOne(int camera, int detection, bool toNgFolder, int limit, int failIndex, const QDateTime& time,
                  bool result, const QImage& image, bool written = false);
    // Waits `ms` (through the clock seam) unless the worker is being stopped.
    void pause(int ms);

    QVector<QSize> mSizes;
    QString mRoot;
    LoopThread mWorker;
    std::atomic<bool> mStopping{false};
    std::atomic<int> mWrittenNG[8][8] = {};
    std::atomic<quint64> mMayBeWritten{0}; // bit camera * 8 + detection
    QMutex mPauseMutex;                    // with mPauseWake: the pauses within a pass
    QWaitCondition mPauseWake;
};

// The main window's saving worker while the window exists (owned by it).
extern SaveFialImageThread* gpSaveFialImageThread;

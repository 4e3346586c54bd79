#pragma once
// The video share of the peer link: one I420 frame of the screen in a
// System V shared-memory segment, guarded by a System V semaphore (1: the
// frame is free; writer and reader lower it, touch the frame, raise it).
// Keys: ftok("/tmp", 100<camera>) for the segment and ftok("/tmp",
// 200<camera>) for the semaphore set, "/tmp" taken through SysPaths. Both
// objects are made with mode 0600.
//
// A copier thread (VideoThread) writes the newest grab of the main window
// into the segment at most once every 80 ms while the link may report; the
// grab itself runs on the GUI thread (gpPeerHooks).

#include <QImage>
#include <QMap>
#include <QMutex>
#include <QSharedPointer>
#include <QThread>

#include <atomic>

class QTimer;
class ViewWatch2XELTO;

// One System V semaphore set of one semaphore.
class CNT_Semaphore
{
public:
    explicit CNT_Semaphore(int key);
    // Makes or opens the set with count semaphores and sets semaphore 0 to
    // 1; returns the set's id, -1 on failure.
    int create_sem(int count);
    // Opens an existing set; false when there is none.
    bool get_sem();
    // Lowers semaphore 0, waiting at most timeoutMs; true when lowered. The
    // lowering is undone by the system if this process ends before V_sem.
    bool P_sem(int timeoutMs);
    // Raises semaphore 0 again after a successful P_sem (never beyond what
    // this process took).
    void V_sem();

    int key;
    int semid = -1;
};

// An attachment of a segment in this process, detached with the last copy.
class ShmAttachment
{
public:
    explicit ShmAttachment(void* address) : address(address) {}
    ~ShmAttachment();
    ShmAttachment(const ShmAttachment&) = delete;
    ShmAttachment& operator=(const ShmAttachment&) = delete;
    void* const address;
};

struct VideoShareInfo
{
    int cameraid = 0;
    int width = 0;
    int height = 0;
    int size = 0;
    int shmid = -1; // -1: no usable segment
    int semid = -1; // -1: no semaphore
    QSharedPointer<ShmAttachment> attachment;
    QSharedPointer<CNT_Semaphore> semaphore;
    int fps = 20;
};

namespace VideoShare {
// The System V key of "/tmp" (mapped) and the project number "<prefix><camera>".
int keyOf(int prefix, int camera);
// Makes (or opens) the segment and semaphore of one share; failed parts
// are left at -1.
VideoShareInfo create(int camera, int width, int height);
// Removes the share's segment and semaphore set from the system.
void remove(const VideoShareInfo& share);
// The image in the share's size as I420 bytes (width x height luma, then
// the quarter-size U and V planes); empty for a null image.
QByteArray toI420(const QImage& image, int width, int height);
// Writes one frame into the share under its semaphore (bounded wait);
// false when the share is unusable, the frame empty or the wait ran out.
bool write(const VideoShareInfo& share, const QByteArray& frame);
} // namespace VideoShare

class VideoThread : public QThread
{
    Q_OBJECT
public:
    // Starts grabbing (every 80 ms on the creating thread) and copying.
    VideoThread(QMap<int, VideoShareInfo> shares, ViewWatch2XELTO* owner);
    ~VideoThread() override;
    // Stops grabbing and waits for the copier to end.
    void idestory();

public slots:
    void updateData_main2cache();

protected:
    void run() override;

private:
    void UpdateMemory(int camera, const QImage& image);

    std::atomic<bool> running_{true};
    ViewWatch2XELTO* owner_;
    QTimer* grabTimer_;
    QMap<int, VideoShareInfo> shares_;
    QMap<int, QImage> imageCache_;
    QMutex cacheMutex_;
};

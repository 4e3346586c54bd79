#pragma once
// Camera-thread helpers kept beside the camera manager: a thread that
// belongs to a camera view, the search for the four-byte frame mark in a
// raw buffer, and the five-frame time filter.

#include <QThread>
#include <vector>

#include <opencv2/core.hpp>

class CammerWidget;

// A thread owned by a camera view (its Qt parent), which it keeps; its run
// does nothing.
class CameraThread : public QThread
{
    Q_OBJECT
public:
    explicit CameraThread(CammerWidget* view);
    CammerWidget* view() const { return mView; }

protected:
    void run() override;

private:
    CammerWidget* mView; // the owner, not owned
};

// The offset of the first mark 0x73 0x77 0x82 0x70 that lies wholly within
// the first `len` bytes of `buf`; -1 when there is none (or len < 4). A null
// buffer writes "FindMagicNo input buf is NULL" to standard output and
// gives -1.
int FindMagicNo(const unsigned char* buf, int len);

// `out` becomes 0.065, 0.135, 0.6, 0.135 and 0.065 times frames 0 to 4 of
// `frames`, summed, in the frames' own type (rounded, saturated); frames
// past the fifth are not used. Returns false, with `out` emptied, when there
// are fewer than five frames or they differ in size or type, or are empty.
bool TimeFilter(const std::vector<cv::Mat>& frames, cv::Mat& out);

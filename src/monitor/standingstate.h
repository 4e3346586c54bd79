#pragma once
// What of the moulding cycle must outlive a stop of the program (a power
// loss, a kill, a planned restart): the production quota's progress and
// its latched alarm, and the NG alarm standing with the cameras it named.
// Kept in a small file of its own ("cnt_net/workspace/alarmstate.ini"),
// written whole when any of it changes and read at start.

#include <QImage>
#include <QString>
#include <QVector>
#include <algorithm>
#include <functional>
#include <iterator>

struct StandingState
{
    int productOKCount = 0; // OK results of the mold check toward the quota
    int productAlarm = 0;   // the quota's alarm latched
    int ngDetect = -1;      // detection whose NG alarm stands, -1 none
    int ngCameras = 0;      // bit c: camera c was NG in it
    int leftSide = 1;       // modes 1 and 2: the side the alarm stands on
    // The cycle in flight: the cameras its mold check is still due on (0
    // none open) and the cameras it found NG so far, so that a start with
    // its mould still open finishes it, counted once with its verdict.
    int cycleDue = 0;
    int cycleNG = 0;
    // Multi-detection: the step the sequence stood at (-1 none), the step
    // outputs cut for checks not passed yet, the step whose check was in
    // flight (-1 none): a start keeps them cut and runs that check again.
    int sequencePos = -1;
    int stepCut = 0;
    int stepDue = -1;
    // The alarm standing was raised outside the cycle (the start's check,
    // a snapshot): its release counts nothing toward the quota.
    bool ngOutsideCycle = false;
    // The mould standing open was counted already (no opening since): its
    // check after a start counts nothing.
    bool mouldCounted = false;
    // Releases of held NG images whose copies may not be marked released
    // yet (markHeldImageReleased): their detection (-1 none) and, per
    // camera, the release's method (imageState 4 to 7, 0 none). Written
    // with the release, before the marks, so that a start after a stop
    // between the two marks them and saves their images.
    int releasedDetect = -1;
    int releasedWith[8] = {};
    // The NG alarm's announcement to the peer: its uuid ("" not announced)
    // and wall-clock ms, so that the alarm raised again is not announced
    // twice and its finish closes the one announced.
    QString alarmUuid;
    qint64 alarmSinceMs = 0;

    bool operator==(const StandingState& o) const
    {
        return productOKCount == o.productOKCount && productAlarm == o.productAlarm && ngDetect == o.ngDetect &&
               ngCameras == o.ngCameras && leftSide == o.leftSide && cycleDue == o.cycleDue && cycleNG == o.cycleNG &&
               sequencePos == o.sequencePos && stepCut == o.stepCut && stepDue == o.stepDue &&
               ngOutsideCycle == o.ngOutsideCycle && mouldCounted == o.mouldCounted &&
               releasedDetect == o.releasedDetect &&
               std::equal(std::begin(releasedWith), std::end(releasedWith), std::begin(o.releasedWith)) &&
               alarmUuid == o.alarmUuid && alarmSinceMs == o.alarmSinceMs;
    }
    bool operator!=(const StandingState& o) const { return !(*this == o); }
};

// The file's path under the installation folder `root`.
QString standingStatePath(const QString& root);

// Writes `state` whole beside `path` and swaps it in; on any failure the
// old file is kept, `error` says why and the result is false.
bool writeStandingState(const QString& path, const StandingState& state, QString* error = nullptr);

// Test seam: runs each time a state has been written whole and swapped
// in, with that state (unset: nothing).
void setStandingWrittenSeam(std::function<void(const StandingState&)> seam);

// The state in the file; a missing file, or a value out of its range,
// gives that value's rest state (no alarm, count 0).
StandingState readStandingState(const QString& path);

// The NG images the standing alarm holds until its release, kept beside the
// state file as one BMP file per camera and detection
// ("cnt_net/workspace/heldimages/camera<c>_detect<d>_<first failing
// region>_at<the NG's wall-clock ms>.bmp", both from 1; a copy of an older
// program has no "_at" part), so that the alarm raised again at start
// saves them at its release as it would have without the stop.
struct HeldImage
{
    int camera = 0;    // from 0
    int detection = 0; // from 0
    int failIndex = 0; // number of the first failing region, 0 none
    QImage image;
    int releasedWith = 0; // the release's method (imageState 4 to 7) once released, 0 while held
    QString file;         // its name in the folder, as read
    qint64 ngTimeMs = 0;  // wall-clock ms of its NG (gFailTime), 0 not known
};

// The copies' folder under the installation folder `root`.
QString heldImageFolder(const QString& root);

// Writes the copy whole beside its place and swaps it in, then removes the
// pair's copy before it. On any failure no copy of that camera and
// detection is left (an older one would stand for another NG), `error`
// says why and the result is false.
bool writeHeldImage(const QString& folder, const HeldImage& held, QString* error = nullptr);

// Removes the held (not released) copy of camera and detection (both from
// 0), if any.
void removeHeldImage(const QString& folder, int camera, int detection);

// Marks the held copy of camera and detection released with `method` (the
// imageState of the release, 4 to 7): renamed in place to
// "camera<c>_detect<d>_<region>[_at<ms>]_released<method>[_<n>].bmp", kept until the
// saving thread has written its image. Returns the new name, or an empty
// string with `error` set when there is no held copy or the rename failed
// (the copy then stays as it was).
QString markHeldImageReleased(const QString& folder, int camera, int detection, int method, QString* error = nullptr);

// The whole copies in `folder`, held and released; everything else in it
// (a copy cut short, what a killed write left, a name of no copy) is
// removed.
QVector<HeldImage> readHeldImages(const QString& folder);

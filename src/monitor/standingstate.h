#pragma once
// What of the moulding cycle must outlive a stop of the program (a power
// loss, a kill, a planned restart): the production quota's progress and
// its latched alarm, and the NG alarm standing with the cameras it named.
// Kept in a small file of its own ("cnt_net/workspace/alarmstate.ini"),
// written whole when any of it changes and read at start.

#include <QString>

struct StandingState
{
    int productOKCount = 0; // OK results of the mold check toward the quota
    int productAlarm = 0;   // the quota's alarm latched
    int ngDetect = -1;      // detection whose NG alarm stands, -1 none
    int ngCameras = 0;      // bit c: camera c was NG in it
    int leftSide = 1;       // modes 1 and 2: the side the alarm stands on

    bool operator==(const StandingState& o) const
    {
        return productOKCount == o.productOKCount && productAlarm == o.productAlarm && ngDetect == o.ngDetect &&
               ngCameras == o.ngCameras && leftSide == o.leftSide;
    }
    bool operator!=(const StandingState& o) const { return !(*this == o); }
};

// The file's path under the installation folder `root`.
QString standingStatePath(const QString& root);

// Writes `state` whole beside `path` and swaps it in; on any failure the
// old file is kept, `error` says why and the result is false.
bool writeStandingState(const QString& path, const StandingState& state, QString* error = nullptr);

// The state in the file; a missing file, or a value out of its range,
// gives that value's rest state (no alarm, count 0).
StandingState readStandingState(const QString& path);

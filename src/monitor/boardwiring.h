#pragma once
// The IO board's port and the wiring of its outputs, kept in a small file of
// their own beside the cycle's state file ("cnt_net/workspace/
// boardwiring.ini"), so that the program's first word to the board never
// rests on a guess: the start reads it before that word, whether the
// parameter file can be read then or not (another program holds it, a cut
// write waits to be rolled back on a read-only disk, it is damaged). It is
// written whole (beside, flushed, renamed) whenever the parameters in force
// change it. While a save of the parameters that changes it is under way
// the file says so ("unsettled"): PARAM.db may then hold the old set or the
// new one, and a start that cannot read it knows neither.

#include <QString>
#include <functional>
#include <memory>

class WizardPara;

struct BoardWiring
{
    int port = -1;            // n of "/dev/ttyS<n>" (isCom); -1: not known
    int polarity[9] = {};     // trigOut: 1 inverts output n
    int mirrorOn3 = 0;        // isUseBackOut: output 3 mirrors output n - 1 (0: none)
    int shieldAlarm = 0;      // isShieldAlarm: output 2 is never switched on
    int alarmOutputs[8] = {}; // bit n: output n held by an NG alarm of detection d
    int stepOutputs = 0;      // multi-detection: bit n, output n is a step's (0 in other modes)

    bool known() const { return port >= 0; }
    bool operator==(const BoardWiring& o) const;
    bool operator!=(const BoardWiring& o) const { return !(*this == o); }

    // The wiring of the loaded set `p` with `dnum` detections.
    static BoardWiring of(const WizardPara& p, int dnum);
    // The wiring of `p` as a start would load it from PARAM.db once stored
    // (its values repaired and derived as the load does).
    static BoardWiring ofStored(const WizardPara& p);
    // The default parameter set with this wiring: what the port's output
    // rules read while the stored set is not known.
    std::unique_ptr<WizardPara> asParameters() const;
};

// The file's path under the installation folder `root`.
QString boardWiringPath(const QString& root);

// The wiring in the file; not known (port -1) when the file is missing,
// lacks a key, holds a value out of its range, or is unsettled.
BoardWiring readBoardWiring(const QString& path);

// Writes `wiring` whole beside `path` and swaps it in; on any failure the
// old file is kept, `error` says why and the result is false.
bool writeBoardWiring(const QString& path, const BoardWiring& wiring, QString* error = nullptr);

// Stores a parameter set through `store` (true when PARAM.db took it) so
// that the file never names a wiring PARAM.db may not hold: when the set's
// wiring `next` differs from the file's, the file is marked unsettled
// first (when that cannot be written nothing is stored: false, `error`
// says why), and after the store it holds the wiring PARAM.db holds then
// (`next` once stored, else the one before). A file that cannot be settled
// after the store stays unsettled (logged); the next start that reads the
// parameters writes it. Returns the store's result.
bool storeKeepingWiring(const QString& path, const BoardWiring& next, const std::function<bool()>& store,
                        QString* error = nullptr);

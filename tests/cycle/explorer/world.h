#pragma once
// One installation as the explorer runs it: the cycle engine with its
// shell, the machine, the operator's panel and the faults, the clock, and
// the book the promises are checked against. A World is a plain value:
// copying it forks the installation.

#include <cstdint>
#include <string>
#include <vector>

#include "cycle/cycleengine.h"
#include "cycle/inputedges.h"
#include "faults.h"
#include "machine.h"
#include "operatorman.h"
#include "setups.h"

namespace Explore {

// Prints the verdicts and effects as they come (the cycle explorer's
// EXPLORE_DEBUG, while a finding is printed).
extern bool gTrace;

// One thing that can happen next.
struct Act
{
    enum Who : std::uint8_t
    {
        Time,     // what: 0 a tick, 1 the cycle's next deadline comes
        Machine,  // what: MachineAct
        Operator, // what: OperatorAct, arg its argument
        Fault,    // what: FaultAct
    };
    std::uint8_t who = Time;
    std::uint8_t what = 0;
    std::uint8_t arg = 0;
    bool operator==(const Act& o) const { return who == o.who && what == o.what && arg == o.arg; }
};

class World
{
public:
    World(const SetUp& setUp, const Cycle::Settings& settings, const int (&rows)[8]);

    // What may happen now, the machine's moves first.
    std::vector<Act> acts() const;
    // Lets it happen: the engine steps, the promises are checked.
    void apply(const Act& act);

    // A promise broken: its name and what happened ("" none).
    const std::string& broken() const { return mBroken; }
    // A fingerprint of everything that decides what happens next (times
    // as their distance from now, counts as their difference from the
    // book's), so that the walk over sequences stays finite.
    std::uint64_t fingerprint() const;

    std::string describe(const Act& act) const;
    // The act as tokens of the cycle harness ("" none that it can replay).
    std::string tokens(const Act& act) const;
    // The output words published so far (as the board sees them: changes only).
    const std::vector<int>& words() const { return mWords; }

    int closes() const { return mMachine.closes; }
    const Cycle::Engine& engine() const { return mEngine; }
    const Cycle::Standing& stored() const { return mStored; }
    const SetUp& setUp() const { return *mSetUp; }

private:
    friend class WorldShell;

    // The engine's view of the installation: a tick with the inputs as
    // they stand (and `pulse`, inputs up for this tick only).
    void tick(int pulse = 0);
    void wait();
    void machineAct(MachineAct a);
    void operatorAct(OperatorAct a, int arg);
    void faultAct(FaultAct a);
    int inputLevels() const;
    bool permitted(int output) const;
    void restartProgram();
    void opened(MachineAct a);
    void closed();
    // The promises.
    void breakPromise(const char* promise, const std::string& what);
    void checkMove(int output, const char* move);
    void checkQuiet();
    void checkRecut();
    void checkTemplate(int detect);
    void checkCounts();
    void checkQuota();
    // The world once every deadline has run out and two ticks followed,
    // the machine standing still; `moves` true when the machine could go
    // on at some point meanwhile.
    World settled(bool* moves) const;
    // The quota's book: a release of the mold check's NG counts as its pass.
    void releasedForQuota(int detect);
    // The shell's side.
    Cycle::Verdict verdict(int camera, int detect, int recheckLeft);
    void published(int word, int held);
    void effect(const Cycle::Fx& fx);
    int moldCheckOf(int side) const;
    static int moldCheckOfWiring(const Machine& m);
    // A pass (or release) of `detect` is the mold check the quota counts.
    bool quotaCounts(int detect) const;
    bool failsNow(int detect) const;

    const SetUp* mSetUp;
    int mRows[8] = {};
    Cycle::Settings mPanel; // the settings the panel stored
    Cycle::Engine mEngine;
    Cycle::Ms mNow = 1000;
    int mSeenLevels = 0;      // the levels the engine read last
    Cycle::InputEdges mEdges; // the IO thread's edges of the board's words
    Machine mMachine;
    bool mDoorClosed = true;
    bool mCameraLost = false;
    bool mBoardSilent = false;
    int mBoardLevels = 0; // what a silent board last reported
    // What the mould holds: a part left in the mould that stands open (its
    // side), a bad product, the failing steps of multi-detection.
    bool mPartLeft = false;
    bool mBadProduct = false;
    int mFailingSteps = 0;
    // What the last run left stored (the cycle's state file).
    Cycle::Standing mStored;
    // The book.
    struct Opening
    {
        bool open = false;
        bool monitored = false;        // detecting from its opening on, no stop or start of the operator
        bool judged = false;           // a check it requires ran
        bool moldJudged = false;       // its mold check ran
        bool failed = false;           // a check it requires found it NG
        int passed[8] = {};            // per detection: cameras that passed it or were released
        int passedBefore[8] = {};      // the same before the last restart
        bool quotaCounted = false;     // its passed mold check counted toward the quota
        int requiredAfterRestart = -1; // the checks the settings of a restart require, -1 no restart
        bool sharesCheck = false;      // the check the opening before closed without is still due
        bool sequenceLost = false;     // the program killed and started, or the board silent, since
    } mOpening;
    Cycle::Settings mHoldSettings; // the engine's settings after the last act
    bool mClosedUnchecked = false; // the last opening closed before its check (an option let it)
    bool mCountsDue = false;       // a cycle closed: its counts are checked once it settled
    bool mResyncDue = false;       // a cycle closed before its check: what is counted once it settled stands
    int mCounted = 0;              // cycles the engine counted
    int mFailed = 0;               // of them failed
    int mExpected = 0;             // cycles the machine made that count
    int mExpectedFailed = 0;
    int mOkSinceQuota = 0;          // counted OK cycles since the quota was confirmed
    int mAlarmDetect = -1;          // the detection of the alarm raised last
    bool mSnapshotAlarm = false;    // the alarm standing is a snapshot's: its re-check drives no output
    bool mReleasedSnapshot = false; // the alarm released last was a snapshot's
    Cycle::Ms mStepOk[8] = {Cycle::kNever, Cycle::kNever, Cycle::kNever, Cycle::kNever,
                            Cycle::kNever, Cycle::kNever, Cycle::kNever, Cycle::kNever};
    std::vector<int> mWords;
    int mPublished = 0;
    std::string mBroken;
};

} // namespace Explore

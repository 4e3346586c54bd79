// The cycle explorer: runs the cycle engine through what the machine, the
// operator and the faults can make (machine.h, operatorman.h, faults.h)
// and checks the cycle's promises (promises.h) after every act.
//
//   cycle_explorer                 every mode exhaustively, then the fixed
//                                  seeds (what CI runs); exit 1 when a
//                                  promise breaks
//   --mode K                       only machine mode K (0 to 3)
//   --depth D                      whole cycles walked exhaustively (1)
//   --extras E                     operator acts and faults per sequence (2)
//   --seeds N                      N random runs from seed 1 (no walk)
//   --minutes M                    random runs for M minutes (no walk)
//   --seed S                       replays random run S with its trace
//   --steps N                      acts per random run (300)
//   --bench                        engine steps a second on one core
//
// A broken promise is shrunk to the shortest sequence that still breaks it
// and printed with its trace and as a row of the cycle harness's tables
// (tests/monitor/cyclescript.h: setup, script, words).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "setups.h"
#include "world.h"

using namespace Explore;

namespace {

// The seeds that found a fault once: they run in every CI.
const std::vector<std::uint64_t> kKeptSeeds = {
    1,      2,      3,      4,      5,      6,      7,      8,      13,     15,     18,     24,     34,     36,
    37,     42,     46,     48,     49,     50,     52,     54,     60,     61,     63,     64,     65,     66,
    68,     70,     71,     75,     80,     84,     90,     92,     98,     102,    103,    107,    109,    116,
    119,    145,    163,    166,    194,    215,    220,    222,    268,    271,    277,    302,    314,    342,
    425,    447,    452,    456,    458,    462,    541,    544,    590,    671,    690,    857,    871,    894,
    916,    917,    944,    975,    1029,   1054,   1173,   1218,   1238,   1362,   1366,   1389,   1460,   1466,
    1511,   1512,   1567,   1575,   1591,   1637,   1661,   1695,   1696,   1710,   1751,   1763,   1823,   1844,
    1869,   1894,   1956,   1993,   2040,   2092,   2101,   2138,   2139,   2145,   2170,   2202,   2327,   2353,
    2397,   2475,   2487,   2507,   2549,   2595,   2599,   2630,   2643,   2747,   2821,   2863,   2911,   2964,
    3079,   3252,   3259,   3301,   3325,   3454,   3466,   3471,   3472,   3542,   3570,   3578,   3783,   3813,
    3814,   3826,   3843,   3902,   3934,   4023,   4039,   4295,   4395,   4397,   4407,   4455,   4520,   4568,
    4569,   4606,   4611,   4620,   4622,   4652,   4689,   4703,   4734,   4816,   4858,   5078,   5109,   5416,
    5480,   5960,   6059,   6171,   6278,   6893,   6930,   6944,   6980,   7014,   7039,   7059,   7133,   7140,
    7220,   7365,   7827,   8060,   8238,   8252,   8421,   8717,   8747,   9131,   9247,   9293,   9420,   9441,
    9645,   10034,  10587,  10820,  10875,  11077,  11173,  11274,  11520,  11537,  11673,  11787,  11820,  11840,
    12058,  12258,  12476,  12943,  12995,  13519,  13710,  14175,  14303,  14330,  14407,  14586,  14976,  15565,
    16010,  16104,  16383,  16581,  16638,  16813,  16936,  16992,  17478,  17507,  17520,  17662,  17830,  17933,
    18137,  18169,  18254,  18360,  18548,  18732,  19722,  21547,  21941,  22371,  22651,  26284,  27320,  27346,
    27524,  27818,  27874,  28018,  28831,  30114,  31324,  32276,  33165,  33306,  33613,  33701,  34694,  34816,
    36801,  38502,  38828,  39177,  40092,  40272,  40870,  40924,  41013,  41455,  42649,  43278,  43515,  43984,
    44631,  44722,  44862,  46308,  46758,  46934,  47102,  47736,  48282,  49534,  49628,  50807,  50886,  51089,
    51452,  52155,  53427,  53603,  53681,  55112,  57855,  58159,  58521,  59562,  59992,  61490,  61517,  62396,
    62438,  62707,  62919,  64092,  64304,  64758,  65028,  65224,  65514,  65979,  66001,  66636,  67606,  67913,
    67937,  68497,  68635,  69219,  70099,  70164,  70177,  71573,  71983,  72479,  73394,  73790,  73909,  73987,
    74064,  74271,  74783,  75675,  76489,  76500,  76560,  77288,  77626,  78879,  79614,  79841,  83126,  85850,
    89435,  95288,  99430,  101741, 106104, 106729, 106988, 108386, 113396, 120807, 122733, 128819, 129356, 129799,
    139157, 140277, 147342, 153546, 159192, 159221};

// A broken promise with what it takes to replay it: `setUpText` and `cameras` rebuild the start,
// `path` leads to the break, and `broken` is the world's message, whose part before the first
// colon names the promise.
struct Finding
{
    std::string setUpText;
    int cameras = 1;
    std::vector<Act> path;
    std::string broken;
};

// Turns the set-up text into settings and step rows and builds the world at its start. A text that
// settingsOf refuses ends the whole program with exit code 2, so a caller never has to handle a
// failed start.
World startWorld(const SetUp& setUp, const std::string& text, int cameras)
{
    Cycle::Settings s;
    int rows[8];
    std::string bad;
    if (!settingsOf(text, cameras, s, rows, &bad)) {
        std::fprintf(stderr, "cycle explorer: set-up \"%s\": unknown \"%s\"\n", text.c_str(), bad.c_str());
        std::exit(2);
    }
    return World(setUp, s, rows);
}

// Replays `path` from the start; acts no longer possible are passed over.
World replay(const SetUp& setUp, const std::string& text, int cameras, const std::vector<Act>& path,
             std::vector<Act>* taken = nullptr)
{
    World w = startWorld(setUp, text, cameras);
    for (const Act& a : path) {
        // The first break ends the replay, so acts behind it never reach `taken`.
        if (!w.broken().empty())
            break;
        // Leaving out an earlier act can make a later one impossible, so every act is checked
        // against what the world offers at this point.
        const std::vector<Act> possible = w.acts();
        if (std::find(possible.begin(), possible.end(), a) == possible.end())
            continue;
        // Only acts really applied are recorded, which makes `taken` a path that replays without
        // any act being passed over.
        if (taken)
            taken->push_back(a);
        w.apply(a);
    }
    return w;
}

// Cuts the message at its first colon: "a: b" gives "a", and a message without a colon is kept
// whole, since find then returns npos. Comparing this part alone lets two messages with different
// details count as the same promise.
std::string promiseOf(const std::string& broken)
{
    return broken.substr(0, broken.find(':'));
}

// The shortest sequence found that still breaks the same promise.
Finding shrink(const SetUp& setUp, Finding f)
{
    // Leaves out one act at a time and starts again from the front after each success, until no
    // single removal keeps the break. The result is therefore minimal for single removals; two
    // acts that can only go together both stay. Each success shortens the path, so the loop ends.
    const std::string promise = promiseOf(f.broken);
    bool smaller = true;
    while (smaller) {
        smaller = false;
        for (size_t i = 0; i < f.path.size(); ++i) {
            std::vector<Act> shorter = f.path;
            shorter.erase(shorter.begin() + long(i));
            std::vector<Act> taken;
            const World w = replay(setUp, f.setUpText, f.cameras, shorter, &taken);
            // The promise must stay the same, or the finding could drift to a different break
            // while it shrinks.
            if (!w.broken().empty() && promiseOf(w.broken()) == promise) {
                // Taking `taken` instead of `shorter` also drops acts that became impossible or
                // came after the break, so one round may remove several: leaving out one act of
                // ten can yield eight if it made another impossible.
                f.path = taken;
                f.broken = w.broken();
                smaller = true;
                break;
            }
        }
    }
    return f;
}

// Runs the path once more from a fresh world, printing each act and gathering its tokens into the
// script, then prints the table row with the words of that same run. The path must replay without
// gaps, as acts are applied here without asking whether they are possible.
void print(const SetUp& setUp, const Finding& f)
{
    std::printf("\nBROKEN %s\n  set-up: %s (%s, %d camera%s)\n", f.broken.c_str(), setUp.name.c_str(),
                f.setUpText.c_str(), f.cameras, f.cameras == 1 ? "" : "s");
    World w = startWorld(setUp, f.setUpText, f.cameras);
    std::string script;
    bool replayable = true;
    for (const Act& a : f.path) {
        // Tokens and description are asked for before the act is applied, so they are taken from
        // the state the act meets.
        const std::string tokens = w.tokens(a);
        std::printf("  %-40s %s\n", w.describe(a).c_str(), tokens.c_str());
        // Shows the engine before the act. The number after "reopened" packs three flags: 1 for
        // `reopenedInDelay`, 2 for `openedUnseen`, 4 for `boardJustBack`, so 5 means the first and
        // the last.
        if (getenv("EXPLORE_DEBUG"))
            std::printf("    word 0x%x, stored alarm %d, cycle due 0x%x, step %d cut 0x%x due %d, hold %d, pending "
                        "0x%x, side %d%s, isLeftR %d, reopened %d, delays %lld %lld, virtual %d\n",
                        w.engine().publishedWord(), w.stored().ngDetect, w.stored().cycleDue, w.stored().sequencePos,
                        w.stored().stepCut, w.stored().stepDue, int(w.engine().state().seq.startCheckPending),
                        w.engine().state().seq.pendingCameras[1], w.engine().state().leftSide,
                        w.engine().state().mouldSideUnknown ? " unknown" : "", w.engine().settings().isLeftR,
                        int(w.engine().state().reopenedInDelay) | (int(w.engine().state().openedUnseen) << 1) |
                            (int(w.engine().state().boardJustBack) << 2),
                        (long long)w.engine().state().delayDue[0], (long long)w.engine().state().delayDue[1],
                        w.engine().state().virtualInput);
        // An act without tokens leaves a gap in the script; the row is still printed, but labelled
        // as incomplete.
        if (tokens.empty())
            replayable = false;
        script += (script.empty() ? "" : " ") + tokens;
        // The trace is on only while this act is applied and off again afterwards, so the worlds
        // run later stay quiet.
        gTrace = getenv("EXPLORE_DEBUG") != nullptr;
        w.apply(a);
        gTrace = false;
    }
    if (getenv("EXPLORE_DEBUG"))
        std::printf("    at the end: word 0x%x, stored alarm %d, cycle due 0x%x, hold %d, pending 0x%x, run %d, alarm "
                    "%d, levels 0x%x, rises 0x%x, side %d, out 0x%x, isLeftR %d, halfAuto %d\n",
                    w.engine().publishedWord(), w.stored().ngDetect, w.stored().cycleDue,
                    int(w.engine().state().seq.startCheckPending), w.engine().state().seq.pendingCameras[1],
                    w.engine().state().runState, w.engine().state().alarmState, w.engine().state().levels,
                    w.engine().state().pendingRises, w.engine().state().leftSide, w.engine().state().out,
                    w.engine().settings().isLeftR, w.engine().settings().isHalfAuto);
    // Here "reopened" is `reopenedInDelay` alone, 0 or 1, unlike the packed number shown before
    // each act.
    if (getenv("EXPLORE_DEBUG")) {
        const Cycle::State& s = w.engine().state();
        std::printf("    engine: delays %lld %lld, virtual %d, forced %d, kept 0x%x, latched 0x%x, camerasOk %d, "
                    "curDetect %d, moldWaits %d, reChecking %d, reopened %d\n",
                    (long long)s.delayDue[0], (long long)s.delayDue[1], s.virtualInput, s.forcedDetect, s.keptInputs,
                    s.latched, int(s.camerasOk), s.curDetect, int(s.moldWaits), int(s.reChecking),
                    int(s.reopenedInDelay));
    }
    // The words are joined as lower-case hex without a prefix, so 18 is written as 12; the buffer
    // has room for seven digits and the terminator.
    std::string words;
    for (int word : w.words()) {
        char b[8];
        std::snprintf(b, sizeof b, "%x", word);
        words += (words.empty() ? "" : " ") + std::string(b);
    }
    std::printf("  %s: QTest::newRow(\"...\") << \"%s\" << \"%s\" << \"%s\";\n",
                replayable ? "row" : "row (not every act has a token)", f.setUpText.c_str(), script.c_str(),
                words.c_str());
}

// The limits of one walk: a branch ends once `cycles` cycles have closed and takes at most
// `extras` operator acts or faults, while `maxActs` bounds the length of every sequence, whatever
// is still open then.
struct Walk
{
    int cycles = 1;
    int extras = 2;
    int maxActs = 48;
};

// Every sequence of the machine's moves through `walk.cycles` whole cycles
// with up to `walk.extras` operator acts or faults at any point,
// breadth-first, states already met passed over. Returns the states
// visited; the first finding of each promise into `found`.
size_t walkAll(const SetUp& setUp, const Walk& walk, std::vector<Finding>& found)
{
    // The acts form a tree: each node holds the index of the node before it, -1 at the start.
    // Sequences share their beginnings this way, and an open world needs one index instead of a
    // whole path.
    struct Node
    {
        int parent;
        Act act;
    };
    // A world still to be walked on from, the node that led to it and the extras spent on the way.
    struct Open
    {
        World world;
        int node;
        int extras;
    };
    std::vector<Node> nodes;
    std::unordered_set<std::uint64_t> seen;
    std::vector<Open> frontier;
    frontier.push_back(Open{startWorld(setUp, setUp.text, setUp.cameras), -1, 0});
    std::vector<std::string> promisesFound;
    // Follows the parents back to the start and then reverses: node 7 with parent 3 and
    // grandparent 0 gives the acts of 0, 3, 7.
    auto pathOf = [&nodes](int node) {
        std::vector<Act> path;
        for (int n = node; n >= 0; n = nodes[size_t(n)].parent)
            path.push_back(nodes[size_t(n)].act);
        std::reverse(path.begin(), path.end());
        return path;
    };
    // All sequences of one length are tried before any longer one, so the first finding of a
    // promise is already the shortest this walk meets.
    for (int depth = 0; depth < walk.maxActs && !frontier.empty(); ++depth) {
        std::vector<Open> next;
        for (Open& open : frontier) {
            for (const Act& a : open.world.acts()) {
                // Moves of the machine and of time are free; only the operator's acts and the
                // faults use up the allowance.
                const bool extra = a.who == Act::Operator || a.who == Act::Fault;
                if (extra && open.extras >= walk.extras)
                    continue;
                // Every act gets its own copy, because the other acts of this world must start
                // from the same state.
                World w = open.world;
                w.apply(a);
                // The node is added before the checks below, since pathOf needs it to include the
                // act that broke the promise.
                nodes.push_back(Node{open.node, a});
                const int id = int(nodes.size()) - 1;
                if (!w.broken().empty()) {
                    const std::string promise = promiseOf(w.broken());
                    if (std::find(promisesFound.begin(), promisesFound.end(), promise) == promisesFound.end()) {
                        promisesFound.push_back(promise);
                        found.push_back(Finding{setUp.text, setUp.cameras, pathOf(id), w.broken()});
                    }
                    // A broken world is not walked on, even when its promise was already found.
                    continue;
                }
                // This comes after the promise check, so the act that closes the last cycle is
                // still checked before its branch ends.
                if (w.closes() >= walk.cycles)
                    continue;
                // The extras spent are part of the key, because the same world with fewer spent
                // can still go further: with two allowed, fingerprint F gives F*31 with none spent
                // and F*31+2 with both, and the two are walked separately.
                const int extras = open.extras + (extra ? 1 : 0);
                const std::uint64_t key = w.fingerprint() * 31 + std::uint64_t(extras);
                if (seen.insert(key).second)
                    next.push_back(Open{std::move(w), id, extras});
            }
        }
        frontier.swap(next);
    }
    // Counts the distinct keys kept for walking on. The world pushed at the start, broken worlds
    // and those whose last cycle closed are not entered.
    return seen.size();
}

// A random set-up of machine mode `mode`: a row of its table with options
// drawn.
std::pair<std::string, int> randomSetUp(std::mt19937_64& rng, int mode)
{
    // The draws and their order belong to what a seed means: adding, removing or moving one shifts
    // all that follow, and the kept seeds would then run other sequences.
    const std::vector<SetUp>& rows = setUpsOf(mode);
    std::string text = rows[rng() % rows.size()].text;
    auto draw = [&rng](int n) { return int(rng() % std::uint64_t(n)); };
    static const char* const options[] = {"isNG1Pulse",   "isClosePulse",  "isNGAlarmPulse1", "isNG0Pulse",
                                          "isOK0NotStop", "isNG0NoCut",    "isThimblePulse",  "isCloseCut",
                                          "isUpdateTemp", "isAllSafeDoor", "isInputRecheck",  "isSafeAlarmDetect1"};
    // The draw stands first in the test, so each option uses up one number even if the row already
    // names it. An option the row names keeps its value; a missing one is set with a chance of one
    // in four.
    for (const char* o : options)
        if (draw(4) == 0 && text.find(o) == std::string::npos)
            text += std::string(" ") + o + "=1";
    if (text.find("pulse1=") == std::string::npos)
        text += " pulse1=" + std::to_string(1 + draw(3));
    if (text.find("pulse0=") == std::string::npos)
        text += " pulse0=" + std::to_string(1 + draw(3));
    if (text.find("pulse3=") == std::string::npos)
        text += " pulse3=" + std::to_string(1 + draw(3));
    if (draw(3) == 0 && text.find("productAlarmCount") == std::string::npos)
        text += " productAlarmCount=" + std::to_string(1 + draw(3));
    // The first two detections get a delay of 0 to 3 unless the row fixes it; multi-detection rows
    // keep their own delays.
    if (mode != 3)
        for (int d = 0; d < 2; ++d)
            if (text.find("trigInDelay[" + std::to_string(d) + "]") == std::string::npos)
                text += " trigInDelay[" + std::to_string(d) + "]=" + std::to_string(draw(4));
    // Favours few cameras: half of the runs draw from 1 to 2, the other half from 1 to 8.
    const int cameras = 1 + draw(draw(2) ? 2 : 8);
    return {text, cameras};
}

// One random run; true when a promise broke (printed, shrunk).
bool randomRun(std::uint64_t seed, int steps, bool trace)
{
    // One generator, started from the seed alone, draws the mode, the set-up and then every act.
    // mt19937_64 yields the same numbers on every platform, so a seed repeats its run as long as
    // the draws and the order of `acts()` stay the same.
    std::mt19937_64 rng(seed);
    const int mode = int(rng() % 4);
    const auto [text, cameras] = randomSetUp(rng, mode);
    // One object serves all runs and is overwritten by the next, so two runs must not overlap.
    static SetUp randomRow;
    randomRow = SetUp{"random run " + std::to_string(seed), text, cameras};
    World w = startWorld(randomRow, text, cameras);
    std::vector<Act> path;
    for (int n = 0; n < steps && w.broken().empty(); ++n) {
        const std::vector<Act> acts = w.acts();
        std::vector<Act> machine;
        std::vector<Act> others;
        for (const Act& a : acts)
            (a.who == Act::Machine || a.who == Act::Time ? machine : others).push_back(a);
        // When both kinds are possible, the operator's acts and the faults get one turn in eight.
        // When only one kind is possible it is taken without a draw.
        const bool extra = others.empty() ? false : machine.empty() || rng() % 8 == 0;
        const std::vector<Act>& from = extra ? others : machine;
        // Nothing at all is possible any more: the run ends early, and that is no finding.
        if (from.empty())
            break;
        const Act a = from[rng() % from.size()];
        if (trace)
            std::printf("  %s\n", w.describe(a).c_str());
        // Recorded before it is applied, so the path handed to shrink ends with the act that broke
        // the promise.
        path.push_back(a);
        w.apply(a);
    }
    if (w.broken().empty())
        return false;
    std::printf("\nseed %llu, machine mode %d\n", static_cast<unsigned long long>(seed), mode);
    print(randomRow, shrink(randomRow, Finding{text, cameras, path, w.broken()}));
    return true;
}

// Measures speed on machine and time acts alone, without looking at broken promises. It needs at
// least two rows for mode 0. The fixed seed makes the choices repeatable, and a world with no such
// act left is started anew.
void bench()
{
    const SetUp& row = setUpsOf(0)[1];
    World w = startWorld(row, row.text, 8);
    const auto t0 = std::chrono::steady_clock::now();
    long n = 0;
    std::mt19937_64 rng(7);
    // The clock is read once per 1000 rounds to keep its cost out of the rate; the run may pass
    // three seconds a little, so the rate divides by the time measured.
    while (std::chrono::steady_clock::now() - t0 < std::chrono::seconds(3)) {
        for (int i = 0; i < 1000; ++i) {
            std::vector<Act> acts = w.acts();
            std::vector<Act> machine;
            for (const Act& a : acts)
                if (a.who == Act::Machine || a.who == Act::Time)
                    machine.push_back(a);
            if (machine.empty())
                w = startWorld(row, row.text, 8);
            else
                w.apply(machine[rng() % machine.size()]);
            ++n;
        }
    }
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%.0f acts a second (each at least one engine step), 8 cameras\n", double(n) / s);
}

} // namespace

// The first kind of run asked for wins: the benchmark, then a single seed, then random runs, then
// the walk. A value of -1 means the option was not given, so seed 0 can still be replayed.
int main(int argc, char** argv)
{
    int mode = -1;
    Walk walk;
    long seeds = -1;
    double minutes = -1;
    long long one = -1;
    int steps = 300;
    bool benchOnly = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Moves `i` on to the value it returns, so the loop does not read it as an option: for
        // "--mode 2" at 1 and 2, the loop goes on at 3.
        const auto value = [&]() -> std::string {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "cycle explorer: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            return argv[++i];
        };
        if (a == "--mode")
            mode = std::stoi(value());
        else if (a == "--depth")
            walk.cycles = std::stoi(value());
        else if (a == "--extras")
            walk.extras = std::stoi(value());
        else if (a == "--seeds")
            seeds = std::stol(value());
        else if (a == "--minutes")
            minutes = std::stod(value());
        else if (a == "--seed")
            one = std::stoll(value());
        else if (a == "--steps")
            steps = std::stoi(value());
        else if (a == "--bench")
            benchOnly = true;
        else {
            std::fprintf(stderr, "cycle explorer: unknown option %s\n", a.c_str());
            return 2;
        }
    }
    if (benchOnly) {
        bench();
        return 0;
    }
    if (one >= 0)
        return randomRun(std::uint64_t(one), steps, true) ? 1 : 0;

    int broken = 0;
    // With both limits given, the one reached first ends the runs. Time is checked only between
    // runs, so one under way finishes, shrinking included. `mode` has no effect here, as every run
    // draws its own.
    if (seeds >= 0 || minutes >= 0) {
        const auto t0 = std::chrono::steady_clock::now();
        long runs = 0;
        for (std::uint64_t seed = 1;; ++seed) {
            if (seeds >= 0 && long(seed) > seeds)
                break;
            if (minutes >= 0 && std::chrono::steady_clock::now() - t0 > std::chrono::duration<double>(minutes * 60))
                break;
            broken += randomRun(seed, steps, false) ? 1 : 0;
            ++runs;
        }
        std::printf("%ld random runs, %d broke a promise\n", runs, broken);
        return broken ? 1 : 0;
    }

    for (int m = 0; m < 4; ++m) {
        if (mode >= 0 && m != mode)
            continue;
        for (const SetUp& row : setUpsOf(m)) {
            const auto t0 = std::chrono::steady_clock::now();
            std::vector<Finding> found;
            const size_t states = walkAll(row, walk, found);
            // Taken before the findings are shrunk and printed, so the time shown is that of the
            // walk alone.
            const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            std::printf("mode %d, %s: %zu states, %.1f s%s\n", m, row.name.c_str(), states, s,
                        found.empty() ? "" : ", BROKEN");
            for (const Finding& f : found)
                print(row, shrink(row, f));
            // Adds one for each promise broken in this set-up; the same promise broken in another
            // set-up counts again.
            broken += int(found.size());
        }
    }
    // The kept seeds draw their own modes, so they are left out when a single mode was asked for.
    // They also follow `steps`: a lower count can end a run before the act that mattered.
    if (mode < 0)
        for (std::uint64_t seed : kKeptSeeds)
            broken += randomRun(seed, steps, false) ? 1 : 0;
    std::printf("%s\n", broken ? "promises broken" : "every promise kept");
    return broken ? 1 : 0;
}
